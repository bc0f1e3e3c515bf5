// The readers of the e-document gateway's replies: whatever the gateway
// answers, each reader returns or refuses the reply with ErroManagerEDoc, and
// what it returns is taken from the reply as it stands.
//
// Input: a first line of one character naming the kind of document ('0' NF-e,
// '1' NFC-e, '2' CT-e, '3' MDF-e, '4' NFS-e; any other byte by its remainder)
// followed by the delimiter (up to 8 bytes, possibly none), then the reply
// text. An input without a line break is a reply with "|" on the NF-e.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "edoc/gateway/U_ClienteManagerEDoc.h"

namespace {

using namespace ClienteEDoc;

std::string_view semFimDeLinha(std::string_view t) {
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
    return t;
}

bool comecaSemCaixa(std::string_view t, std::string_view prefixo) {
    if (t.size() < prefixo.size()) return false;
    for (std::size_t i = 0; i < prefixo.size(); ++i) {
        char c = t[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefixo[i]) return false;
    }
    return true;
}

void campos(std::string_view texto, std::string_view delimitador) {
    for (int maximo : {0, 3, 13}) {
        const auto c = SeparaCampos(texto, delimitador, maximo);
        if (c.empty() || (maximo > 0 && c.size() > static_cast<std::size_t>(maximo))) std::abort();
        std::string junto = c[0];
        for (std::size_t i = 1; i < c.size(); ++i) junto.append(delimitador).append(c[i]);
        if (junto != texto) std::abort();
    }
    for (const auto& l : Linhas(texto))
        if (l.find('\n') != std::string::npos) std::abort();
}

void excecao(std::string_view texto, std::string_view delimitador) {
    bool recusou = false;
    try {
        ValidaExcecao(texto, delimitador);
    } catch (const ErroManagerEDoc&) {
        recusou = true;
    }
    if (recusou != EhExcecao(texto)) std::abort();
    (void)MensagemExcecao(texto, delimitador);
}

void documento(std::string_view texto, std::string_view delimitador, TipoDocumento aba) {
    try {
        const TRetornoManager r = LeRetornoManager(texto, delimitador, 7, aba);
        if (r.id_documento != 7) std::abort();
        if (!delimitador.empty() && r.chaveAcesso != [&] {
                const auto c = SeparaCampos(semFimDeLinha(texto), delimitador, 3);
                return c.size() > 1 ? c[1] : std::string();
            }())
            std::abort();
    } catch (const ErroManagerEDoc&) {
    }
    const std::string xml = ClienteManagerEDoc::extrairXmlProc(std::string(texto), aba);
    if (xml.size() > texto.size()) std::abort();
}

void evento(std::string_view texto, std::string_view delimitador) {
    try {
        const RetornoEvento ev = LeRetornoEvento(texto, delimitador);
        const std::string junto = ev.protocolo + std::string(delimitador) + ev.codigo + std::string(delimitador) +
                                  ev.mensagem;
        if (junto != semFimDeLinha(texto)) std::abort();
    } catch (const ErroManagerEDoc&) {
    }
}

void endereco(std::string_view texto, std::string_view delimitador) {
    try {
        const std::string url = LeEndereco(texto, delimitador);
        if (!(comecaSemCaixa(url, "http://") || comecaSemCaixa(url, "https://")) ||
            url.find('\n') != std::string::npos)
            std::abort();
    } catch (const ErroManagerEDoc&) {
    }
}

void valores(std::string_view texto) {
    const auto pares = LeValores(texto);
    // The first line with a name gives the value of that name.
    if (!pares.empty() && ValorDe(texto, pares.front().first) != pares.front().second) std::abort();
    (void)CertificadoVencido(texto);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view entrada(reinterpret_cast<const char*>(data), size);
    TipoDocumento aba = TipoDocumento::NFe;
    std::string_view delimitador = "|";
    std::string_view texto = entrada;
    if (const auto quebra = entrada.find('\n'); quebra != std::string_view::npos && quebra > 0) {
        const auto k = static_cast<unsigned char>(entrada[0]);
        aba = static_cast<TipoDocumento>((k >= '0' ? k - '0' : k) % 5);
        delimitador = entrada.substr(1, std::min<std::size_t>(quebra - 1, 8));
        texto = entrada.substr(quebra + 1);
    }
    campos(texto, delimitador);
    excecao(texto, delimitador);
    documento(texto, delimitador, aba);
    evento(texto, delimitador);
    endereco(texto, delimitador);
    valores(texto);
    return 0;
}
