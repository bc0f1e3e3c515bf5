#pragma once
// What the slip tests read back from a generated PDF through the system's
// tools (pdftotext, zbarimg): the output of a command line, and a PDF's text.
#include <cstdio>
#include <memory>
#include <string>

namespace boleto::testing {

// The standard output of a shell command line, without its final line breaks.
inline std::string SaidaDoComando(const std::string& comando) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(comando.c_str(), "r"), ::pclose);
    std::string r;
    char buf[4096];
    std::size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p.get())) > 0) r.append(buf, n);
    while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
    return r;
}

// The text of a PDF file with its page layout kept (pdftotext -layout).
inline std::string TextoDoPdf(const std::string& arquivo) {
    return SaidaDoComando("pdftotext -layout '" + arquivo + "' - 2>/dev/null");
}

} // namespace boleto::testing
