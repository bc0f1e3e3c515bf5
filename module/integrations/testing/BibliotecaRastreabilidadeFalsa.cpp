// A stand-in for the traceability service's client library: it appends its
// four arguments to the file named by VELTA_RASTREABILIDADE_FALSA_REGISTRO
// (one line per call, fields separated by "|", the XML's line breaks as "\n")
// and answers the text of VELTA_RASTREABILIDADE_FALSA_RESPOSTA ("OK" unset).
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string resposta;

std::string linha(const char* t) {
    std::string s;
    for (const char* p = t; p && *p; ++p) {
        if (*p == '\r') s += "\\r";
        else if (*p == '\n') s += "\\n";
        else s += *p;
    }
    return s;
}
} // namespace

extern "C" __attribute__((visibility("default"))) const char* envioXML(const char* url, const char* xml,
                                                                       const char* user, const char* password) {
    if (const char* arquivo = std::getenv("VELTA_RASTREABILIDADE_FALSA_REGISTRO")) {
        if (FILE* f = std::fopen(arquivo, "ab")) {
            const std::string l = linha(url) + "|" + linha(xml) + "|" + linha(user) + "|" + linha(password) + "\n";
            std::fwrite(l.data(), 1, l.size(), f);
            std::fclose(f);
        }
    }
    const char* r = std::getenv("VELTA_RASTREABILIDADE_FALSA_RESPOSTA");
    resposta = r ? r : "OK";
    return resposta.c_str();
}
