#pragma once
// A PDF read back as a user's tools read it, for tests: its text with
// pdftotext and its Code 128 bar codes with zbarimg on the page rasterised
// at 300 dpi (poppler-utils and zbar-tools, installed by scripts/bootstrap).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace ClienteEDoc::testing::autoridade::leitura {

// What a command writes on its standard output.
inline std::string saidaDe(const std::string& comando) {
    std::string r;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(comando.c_str(), "r"), pclose);
    if (!p) return r;
    std::array<char, 4096> b{};
    while (std::size_t n = std::fread(b.data(), 1, b.size(), p.get())) r.append(b.data(), n);
    return r;
}

// The text without its blanks and line breaks (a key printed in groups of four).
inline std::string semEspacos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ' && c != '\n') r += c;
    return r;
}

inline std::string textoDoPdf(const std::string& arquivo) { return saidaDe("pdftotext -layout '" + arquivo + "' -"); }

// The first page's Code 128 bar codes, one a line ("" when none could be read).
inline std::string barrasDoPdf(const std::string& arquivo) {
    const std::string png = arquivo + "-pagina";
    if (std::system(("pdftoppm -r 300 -png -singlefile '" + arquivo + "' '" + png + "'").c_str()) != 0) return {};
    return saidaDe("zbarimg --quiet --raw -Sdisable -Scode128.enable '" + png + ".png'");
}

} // namespace ClienteEDoc::testing::autoridade::leitura
