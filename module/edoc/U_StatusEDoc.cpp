/*
 * Turns the gateway's text replies into values ready for display: status fields, mode words,
 * emission forms and warnings. A status reader walks its reply from front to back: removeAte drops
 * the text up to and including a marker, antesDe takes what stands before the next one and limpa
 * strips the separators, so markers must be consumed in the order the reply carries them.
 * leServicos finishes the three screen readers, and leStatusPDV makes the same walk for both
 * point-of-sale entries. The functions share no state and may be called in any order.
 */
#include "U_StatusEDoc.h"

#include "core/utf.h"

namespace StatusEDoc {

namespace {

// The rest of the text after the marker and `extra` characters more; the
// text unchanged when the marker is absent.
std::string removeAte(const std::string& s, std::string_view marca, std::size_t extra = 0) {
    const std::size_t p = s.find(marca);
    if (p == std::string::npos) return s;
    // The extra characters are bytes and may run past the end of a short reply; the size test then
    // answers an empty text, where substr would throw for a start beyond the end. With "SCAN=" and
    // 4, "SCAN=107|Ok" leaves "Ok".
    const std::size_t inicio = p + marca.size() + extra;
    return inicio >= s.size() ? std::string() : s.substr(inicio);
}

// The text before the marker; all of it when the marker is absent.
std::string antesDe(const std::string& s, std::string_view marca) {
    const std::size_t p = s.find(marca);
    return p == std::string::npos ? s : s.substr(0, p);
}

// Every "|" and ";" as a blank, then trimmed.
std::string limpa(std::string s) {
    for (char& c : s)
        if (c == '|' || c == ';') c = ' ';
    return core::trim(s);
}

std::string substituiQuebras(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // Only a CR LF pair is replaced, by one blank for its two bytes: "107\r\nOk" becomes "107
        // Ok", so a skip of four still lands on the state's text. A lone CR or LF is copied.
        if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') {
            r += ' ';
            ++i;
        } else {
            r += texto[i];
        }
    }
    return r;
}

bool contem(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

// lblScan and lblSefaz from the text that follows the mode.
void leServicos(std::string s, LeituraStatus& r, bool comScan) {
    if (comScan) {
        s = removeAte(s, "SCAN=", 4);
        r.scan = limpa(antesDe(s, "NORMAL="));
    }
    s = removeAte(s, "NORMAL=", 4);
    r.sefaz = limpa(antesDe(s, "[Estatística]"));
}

} // namespace

LeituraStatus validarStatus(std::string_view retorno, int selecaoAtual) {
    LeituraStatus r;
    std::string s = core::trim(substituiQuebras(retorno));
    s = removeAte(s, "AMBIENTE=");
    r.ambiente = limpa(antesDe(s, "MODOATUAL"));
    s = removeAte(s, "MODOATUAL=");
    r.modo = limpa(antesDe(s, "SCAN="));
    // Set before the comparisons so that an unmatched word keeps the current entry. They are
    // case-sensitive: "normal" read at entry 3 stays at 3, and motivoVisivel, which follows the
    // entry and not the word, is then true.
    r.selecao = selecaoAtual;
    if (r.modo == "Normal") r.selecao = 0;
    else if (r.modo == "FSDA" || r.modo == "FS") r.selecao = 1;
    else if (r.modo == "SVCAN" || r.modo == "SVCRS") r.selecao = 2;
    else if (r.modo == "EPEC") r.selecao = 3;
    r.motivoVisivel = r.selecao != 0;
    leServicos(s, r, true);
    return r;
}

LeituraStatus validarStatusCTe(std::string_view retorno, int selecaoAtual) {
    LeituraStatus r;
    std::string s = removeAte(std::string(retorno), "AMBIENTE=");
    r.ambiente = limpa(antesDe(s, "MODOATUAL"));
    s = removeAte(s, "MODOATUAL=");
    // The search ignores case, but the slice taken from s keeps the reply's spelling. "normal"
    // therefore gives modo "normal", which matches no entry below, and a word not looked for, such
    // as EPEC, leaves modo empty; both keep the current entry.
    const std::string inicio = core::upper(core::copyUtf16(s, 1, 10));
    if (contem(inicio, "NORMAL")) r.modo = core::trim(core::copyUtf16(s, 1, 6));
    else if (contem(inicio, "FSDA")) r.modo = core::trim(core::copyUtf16(s, 1, 4));
    else if (contem(inicio, "SVCRS") || contem(inicio, "SVCSP")) r.modo = core::trim(core::copyUtf16(s, 1, 5));
    r.selecao = selecaoAtual;
    if (r.modo == "Normal") r.selecao = 0;
    else if (r.modo == "FSDA") r.selecao = 1;
    else if (r.modo == "SVCRS") r.selecao = 2;
    else if (r.modo == "SVCSP") r.selecao = 3;
    // The SVC modes need no reason.
    r.motivoVisivel = r.selecao == 1;
    leServicos(s, r, true);
    return r;
}

LeituraStatus validarStatusMDFe(std::string_view retorno, int selecaoAtual) {
    LeituraStatus r;
    (void)selecaoAtual;
    std::string s = removeAte(std::string(retorno), "AMBIENTE=");
    r.ambiente = limpa(antesDe(s, "MODOATUAL"));
    s = removeAte(s, "MODOATUAL=");
    const std::string inicio = core::upper(core::copyUtf16(s, 1, 10));
    // Without NORMAL in the first ten characters the cut is at 12, the length of "CONTINGENCIA".
    // Only the exact spelling "Normal" selects entry 0.
    r.modo = core::trim(core::copyUtf16(s, 1, contem(inicio, "NORMAL") ? 6 : 12));
    r.selecao = r.modo == "Normal" ? 0 : 1;
    r.motivoVisivel = r.selecao == 1;
    leServicos(s, r, false);
    return r;
}

std::optional<std::string> avisoCertificadoVencido(std::string_view retorno) {
    // The search runs on an upper-cased copy, but the notice is cut from the original to keep its
    // spelling. The phrase takes 22 of the 43 characters and " 01/12/2026 10:00:00" another 20,
    // which leaves one for whatever follows.
    const std::string maiusculo = core::upper(retorno);
    const std::size_t p = maiusculo.find("CERTIFICADO VENCIDO EM");
    if (p == std::string::npos) return std::nullopt;
    // Upper-casing keeps the byte length of the letters it changes.
    return "Atenção! " + core::copyUtf16(retorno.substr(std::min(p, retorno.size())), 1, 43);
}

ApresentacaoFalha apresentacaoFalha(const std::string& texto) {
    ApresentacaoFalha a;
    // The length is in UTF-16 units, not bytes, so an accented letter counts once. The short case
    // relies on the struct's defaults for size, weight and alignment.
    if (core::utf16Length(texto) > 99) {
        a.texto = texto;
        a.tamanho = 8;
        a.negrito = false;
        a.centralizado = false;
    } else {
        a.texto = "\r\n\r\n" + texto;
    }
    return a;
}

std::string palavraModoNFe(const std::string& descricao) {
    if (descricao == "FS-DA") return "FSDA";
    if (descricao == "SVC-AN") return "SVCAN";
    if (descricao == "SVC-RS") return "SVCRS";
    return descricao;
}

std::string palavraModoCTe(const std::string& descricao) {
    std::string r;
    for (char c : descricao)
        if (c != '-') r += c;
    return core::trim(r);
}

namespace {
ClienteEDoc::TFormaEmissao forma(int codigo, const char* descricao) {
    ClienteEDoc::TFormaEmissao f;
    f.codigo = static_cast<std::int16_t>(codigo);
    f.descricao = descricao;
    return f;
}
} // namespace

ClienteEDoc::TFormaEmissao formaEmissaoNFe(int indice, const std::string& textoEntrada) {
    // FS-DA goes by index because its entry's text may carry a suffix, as in "FS-DA
    // (Desabilitado)". The others go by text because entry 2 may be either SVC-AN or SVC-RS.
    if (indice == 1) return forma(5, "FS-DA");
    if (textoEntrada == "SVC-AN") return forma(6, "SVC-AN");
    if (textoEntrada == "SVC-RS") return forma(7, "SVC-RS");
    if (textoEntrada == "EPEC") return forma(4, "EPEC");
    return forma(1, "Normal");
}

ClienteEDoc::TFormaEmissao formaEmissaoCTe(int indice) {
    switch (indice) {
        case 1: return forma(5, "FS-DA");
        case 2: return forma(7, "SVC-RS");
        case 3: return forma(8, "SVC-SP");
        default: return forma(1, "Normal");
    }
}

ClienteEDoc::TFormaEmissao formaEmissaoMDFe(int indice) {
    return indice == 1 ? forma(2, "CONTINGENCIA") : forma(1, "NORMAL");
}

ModoCTe lerModoCTe(std::string_view configuracao) {
    ModoCTe m;
    if (!contem(core::upper(configuracao), "MODOOPERACAO=FSDA")) return m;
    m.modo = "CONTINGENCIA";
    const std::size_t p = configuracao.find("AMBIENTE=");
    // 9 is the length of "AMBIENTE=". When the key is missing, npos fails the size test below, as
    // does a key that ends the text, and both give "Produção".
    const std::size_t c = p == std::string_view::npos ? std::string_view::npos : p + 9;
    m.ambiente = c < configuracao.size() && configuracao[c] == '2' ? "Homologação" : "Produção";
    return m;
}

std::string textoModo(std::string_view retorno, std::string_view delimitador) {
    const std::size_t p = delimitador.empty() ? std::string_view::npos : retorno.find(delimitador);
    if (p == std::string_view::npos) return core::trim(retorno);
    return core::trim(retorno.substr(p + delimitador.size()));
}

std::string avisoCertificado(long long dias, long long limite) {
    if (dias > 0 && dias < limite) return "Faltam " + std::to_string(dias) + " Dia(s) para vencer o Certificado Digital!";
    if (dias == 0) return "O Certificado Digital Vence Hoje!";
    if (dias < 0) return "O Certificado Digital expirou!";
    return {};
}

std::string textoDocumentosPendentes(long long quantidade) {
    return "Documentos em Contingência não Autorizados: " + std::to_string(quantidade) + " (Transmitir)";
}

// ---- Point of sale -------------------------------------------------------------------

namespace {

TStatusNFCe leStatusPDV(std::string_view retorno, int modoInicial, bool nfe) {
    TStatusNFCe r;
    r.Modo = modoInicial;
    std::string s = core::trim(substituiQuebras(retorno));
    s = removeAte(s, "AMBIENTE=");
    r.Ambiente = limpa(antesDe(s, "MODOATUAL"));
    s = removeAte(s, "MODOATUAL=");
    // The mode word stands before the contingency service's state.
    const std::string palavra = limpa(antesDe(s, nfe || contem(s, "SCAN=") ? "SCAN=" : "NORMAL="));
    struct Modo {
        const char* palavra;
        int codigo;
        bool soNFe;
    };
    static constexpr Modo modos[] = {
        {"Normal", 0, false}, {"FSDA", 1, false}, {"FS", 1, false}, {"DPEC", 2, false}, {"SCAN", 3, false},
        {"SVCAN", 4, true},   {"EPEC", 4, true},  {"SVCRS", 5, true},
    };
    // Whole words are compared, so "FS" cannot match the "FSDA" row. Rows with soNFe count only
    // for NF-e: "EPEC" gives 4 there and leaves modoInicial for NFC-e.
    for (const Modo& m : modos)
        if (palavra == m.palavra && (nfe || !m.soNFe)) r.Modo = m.codigo;
    const std::size_t salto = nfe ? 13 : 4;
    s = removeAte(s, "SCAN=", salto);
    r.SitScan = limpa(antesDe(s, "NORMAL="));
    s = removeAte(s, "NORMAL=", salto);
    r.SitSefaz = limpa(antesDe(s, "[Estatística]"));
    return r;
}

} // namespace

TStatusNFCe ValidarStatusNFCe(std::string_view retorno, int modoInicial) {
    return leStatusPDV(retorno, modoInicial, false);
}

TStatusNFCe ValidarStatusNFeParametros(std::string_view retorno, int modoInicial) {
    return leStatusPDV(retorno, modoInicial, true);
}

} // namespace StatusEDoc
