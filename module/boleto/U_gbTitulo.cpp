/*
 * Derives the printed parts of a bank slip from its title: document numbers, bank code, barcode
 * with its typed line, and message lines. For the barcode, the title, its cedente and the account
 * are first flattened into one record, which feeds the free field, then the code, then the typed
 * line. These results are worked out afresh at each call and not stored, so they follow later
 * changes to the fields. The folder for the PDFs and the conversion of HTML to plain text stand
 * apart and use none of the title's data.
 */
#include "U_gbTitulo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "BoletoCodigos.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "io/files.h"

// There is no default label: edOutros and a value outside the enumeration both reach the "OU" at
// the end. A new kind also yields "OU" until it gets its own case.
std::string SiglaEspecieDocumento(TEspecieDocumento especie) {
    switch (especie) {
    case TEspecieDocumento::edCheque: return "CH";
    case TEspecieDocumento::edDuplicataMercantil: return "DM";
    case TEspecieDocumento::edDuplicataMercantialIndicacao: return "DMI";
    case TEspecieDocumento::edDuplicataServico: return "DS";
    case TEspecieDocumento::edNotaPromissoria: return "NP";
    case TEspecieDocumento::edRecibo: return "RC";
    case TEspecieDocumento::edFatura: return "FAT";
    case TEspecieDocumento::edOutros: break;
    }
    return "OU";
}

// The count of digits picks the mask; tipo matters only for a 14-digit number starting with 000.
// For a person, "00012345678901" loses the three zeros and gives "123.456.789-01"; for other types
// it keeps the 14-digit mask. A number of another length comes back exactly as passed, punctuation
// included.
std::string FormataCPFCNPJ(TTipoInscricao tipo, const std::string& numero) {
    std::string n = gb::SoDigitos(numero);
    // A number kept in 15 digits has a zero in front of its 14.
    if (n.size() == 15 && n[0] == '0') n.erase(0, 1);
    if (tipo == TTipoInscricao::tiPessoaFisica && n.size() == 14 && n.compare(0, 3, "000") == 0) n.erase(0, 3);
    if (n.size() == 11)
        return n.substr(0, 3) + "." + n.substr(3, 3) + "." + n.substr(6, 3) + "-" + n.substr(9);
    if (n.size() == 14)
        return n.substr(0, 2) + "." + n.substr(2, 3) + "." + n.substr(5, 3) + "/" + n.substr(8, 4) + "-" + n.substr(12);
    return numero;
}

std::string TgbBanco::CodigoComDigito() const {
    // The check digit is worked out on this adjusted code, not on the raw Codigo, so both halves
    // of the result agree.
    const std::string b = gb::AjustaDireita(gb::SoDigitos(Codigo), 3);
    return b + "-" + gb::DigitoBanco(b);
}

gb::DadosCampoLivre TgbTitulo::DadosDoCampoLivre() const {
    const TgbContaBancaria& c = Cedente.ContaBancaria;
    gb::DadosCampoLivre x;
    // A code without digits is passed on as it stands instead of being adjusted to three
    // positions.
    x.banco =
        gb::SoDigitos(c.Banco.Codigo).empty() ? c.Banco.Codigo : gb::AjustaDireita(gb::SoDigitos(c.Banco.Codigo), 3);
    // The digits must be exactly "320". Then agency, account and both their digits switch together
    // to the correspondent's; the bank, the agency post and the contract still come from the
    // account's own fields.
    const bool correspondente = gb::SoDigitos(c.BancoCorrespondente) == "320";
    x.agencia = correspondente ? c.CodigoAgenciaCorrespondente : c.CodigoAgencia;
    x.conta = correspondente ? c.NumeroContaCorrespondente : c.NumeroConta;
    x.digitoConta = correspondente ? c.DigitoContaCorrespondente : c.DigitoConta;
    x.digitoAgencia = correspondente ? c.DigitoAgenciaCorrespondente : c.DigitoAgencia;
    x.postoAgencia = c.PostoAgencia;
    x.carteira = Carteira;
    x.nossoNumero = NossoNumero;
    x.codigoCedente = Cedente.CodigoCedente;
    x.digitoCedente = Cedente.DigitoCodigoCedente;
    x.convenio = Cedente.CodigoConvenio;
    x.tipoContrato = c.TipoContrato;
    x.numeroContrato = c.NumeroContrato;
    x.digitoContrato = c.DigitoContrato;
    x.parcela = Parcela;
    x.numeroDocumento = NumeroDocumento;
    x.documentoCedente = Cedente.NumeroCPFCGC;
    x.dataJuliana = DataJuliana;
    x.vencimento = DataVencimento;
    x.dataDocumento = DataDocumento;
    x.valor = ValorDocumento;
    x.emissaoBanco = EmissaoBoleto == TEmissaoBoleto::ebBancoEmite;
    x.cobrancaRegistrada = CobrancaRegistrada;
    x.tipoIdentificador = TipoIdentificadorBoleto;
    x.cedente7posicoes = Cedente.Cedente7posicoes;
    x.imprimirDigito = c.ImprimirDigitoBoleto;
    x.nossoNumeroRegraPadrao = c.NossoNumeroRegraPadrao;
    return x;
}

// The order is fixed, as each step takes the result of the one before. The bank code comes from
// dados, so free field and barcode use the same adjusted form.
TgbCodigoBarra TgbTitulo::CodigoBarra() const {
    TgbCodigoBarra r;
    const gb::DadosCampoLivre dados = DadosDoCampoLivre();
    r.Campo = gb::MontaCampoLivre(dados);
    r.Codigo = gb::MontaCodigoBarras(dados.banco, DataVencimento, ValorDocumento, r.Campo.campoLivre);
    r.LinhaDigitavel = gb::LinhaDigitavelDoCodigo(r.Codigo);
    r.LinhaDigitavelFormatada = gb::FormataLinhaDigitavel(r.LinhaDigitavel);
    return r;
}

// An amount of zero or less leaves its line out, and the title's own instructions follow last,
// unaltered. The separators come from the global settings: with a dot for thousands and a comma
// for decimals, 1234.5 prints as "1.234,50".
std::vector<std::string> TgbTitulo::MensagemImpressa() const {
    std::vector<std::string> linhas;
    const core::FormatSettings& fs = core::FormatSettings::global();
    if (ValorMoraJuros > 0)
        linhas.push_back("Após o vencimento cobrar mora de R$ " + core::formatFloat(",0.00", ValorMoraJuros, fs) +
                         " ao dia.");
    // The discount sentence always names its limit date, so without a date the line is dropped.
    // The abatement below still prints, only without the "até" part.
    if (ValorDesconto > 0 && DataDesconto > 0)
        linhas.push_back("Conceder desconto de R$ " + core::formatFloat(",0.00", ValorDesconto, fs) + " até " +
                         core::formatDateTime("dd/mm/yyyy", DataDesconto, fs) + ".");
    if (ValorAbatimento > 0)
        linhas.push_back("Conceder abatimento de R$ " + core::formatFloat(",0.00", ValorAbatimento, fs) +
                         (DataAbatimento > 0 ? " até " + core::formatDateTime("dd/mm/yyyy", DataAbatimento, fs) : "") +
                         ".");
    if (DescontoAbatimento > 0)
        linhas.push_back("Conceder abatimento de R$ " + core::formatFloat(",0.00", DescontoAbatimento, fs) +
                         " sobre o valor do título.");
    for (const std::string& l : Instrucoes) linhas.push_back(l);
    return linhas;
}

std::string TgbTitulo::PastaPDF() {
    const std::string pasta = io::tempFolder() + "velta-boletos-" + std::to_string(::getuid()) + "/";
    // The user id in the name gives each user a folder of their own. One left from an earlier call
    // is normal, so EEXIST passes and the checks below decide whether it can be used.
    if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST)
        throw core::Exception("Não foi possível criar a pasta dos boletos " + pasta + ": " + std::strerror(errno));
    // lstat describes a link itself rather than its target, so a link fails the directory test.
    // The mask 077 refuses any right for group or others: 0755 leaves 055 and throws, 0700 leaves
    // 0.
    struct stat st {};
    // A folder of somebody else, or a link put in its place, is not used.
    if (::lstat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        throw core::Exception("A pasta dos boletos " + pasta + " não é de uso exclusivo deste usuário.");
    return pasta;
}

namespace {

// Changes only the bytes A to Z, so the bytes of accented UTF-8 letters stay intact.
std::string minusculas(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The UTF-8 text of a code point.
std::string utf8(unsigned long cp) {
    std::u16string u;
    if (cp < 0x10000) {
        u.push_back(static_cast<char16_t>(cp));
    } else {
        // Above 0xFFFF UTF-16 needs a surrogate pair. For 0x1F600 the rest is 0xF600: its upper
        // bits 0x3D give 0xD83D, its lower ten bits 0x200 give 0xDE00.
        cp -= 0x10000;
        u.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        u.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
    return core::toUtf8(u);
}

// Takes the name between "&" and ";". An empty result means not known, and the caller then keeps
// the source text. Names are case-sensitive, since "aacute" and "Aacute" are different letters.
std::string entidade(const std::string& nome) {
    static const std::pair<const char*, const char*> nomes[] = {
        {"amp", "&"},      {"lt", "<"},       {"gt", ">"},       {"quot", "\""},    {"apos", "'"},
        {"nbsp", " "},     {"aacute", "á"},   {"eacute", "é"},   {"iacute", "í"},   {"oacute", "ó"},
        {"uacute", "ú"},   {"atilde", "ã"},   {"otilde", "õ"},   {"ccedil", "ç"},   {"acirc", "â"},
        {"ecirc", "ê"},    {"ocirc", "ô"},    {"agrave", "à"},   {"Aacute", "Á"},   {"Eacute", "É"},
        {"Iacute", "Í"},   {"Oacute", "Ó"},   {"Uacute", "Ú"},   {"Atilde", "Ã"},   {"Otilde", "Õ"},
        {"Ccedil", "Ç"},   {"Acirc", "Â"},    {"Ecirc", "Ê"},    {"Ocirc", "Ô"},    {"Agrave", "À"},
        {"ordm", "º"},     {"ordf", "ª"},     {"deg", "°"},
    };
    if (nome.size() > 1 && nome[0] == '#') {
        const bool hexa = nome[1] == 'x' || nome[1] == 'X';
        const std::string digitos = nome.substr(hexa ? 2 : 1);
        // Seven digits at most keep cp within 28 bits, so the sum cannot overflow before the range
        // check. "#xE7" gives 14 * 16 + 7 = 231, the same "ç" as "#231".
        if (digitos.empty() || digitos.size() > 7) return {};
        unsigned long cp = 0;
        for (char c : digitos) {
            const int v = c >= '0' && c <= '9'                ? c - '0'
                          : hexa && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hexa && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
            if (v < 0) return {};
            cp = cp * (hexa ? 16 : 10) + static_cast<unsigned long>(v);
        }
        // Control codes are refused, so "&#10;" cannot put a line break into the text; surrogates
        // and values past 0x10FFFF are not characters.
        return cp >= 0x20 && cp < 0x110000 && (cp < 0xD800 || cp > 0xDFFF) ? utf8(cp) : std::string();
    }
    for (const auto& [n, t] : nomes)
        if (nome == n) return t;
    return {};
}

} // namespace

// Works in two passes: tags and entities are first turned into raw text, then blanks and lines are
// tidied. "<p>Ola&nbsp;<b>Ana</b></p><br>Fim" becomes "\nOla Ana\n\nFim" and ends as "Ola
// Ana\nFim".
std::string TextoDoHTML(const std::string& html) {
    static const char* const quebras[] = {"br", "p", "/p", "div", "/div", "tr", "/tr", "li", "/li", "h1", "/h1",
                                          "h2", "/h2", "h3", "/h3", "/table", "table"};
    std::string bruto;
    std::size_t i = 0;
    bool ignorando = false; // inside <script> or <style>
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const std::size_t fim = html.find('>', i);
            // A "<" that is never closed ends the scan; what follows it is left out.
            if (fim == std::string::npos) break;
            std::string tag = minusculas(html.substr(i + 1, fim - i - 1));
            // The name ends at a blank or slash, so "br/" and "br class=x" both give "br". For a
            // closing tag the search starts at 1, which keeps the slash in "/p".
            const std::size_t corte = tag.find_first_of(" \t\r\n/", tag[0] == '/' ? 1 : 0);
            const std::string nome = corte == std::string::npos ? tag : tag.substr(0, corte);
            if (nome == "script" || nome == "style") ignorando = true;
            if (nome == "/script" || nome == "/style") ignorando = false;
            if (std::find(std::begin(quebras), std::end(quebras), nome) != std::end(quebras)) bruto += '\n';
            else if (nome == "td" || nome == "th") bruto += ' ';
            i = fim + 1;
            continue;
        }
        if (ignorando) {
            ++i;
            continue;
        }
        if (c == '&') {
            const std::size_t fim = html.find(';', i);
            // The name may have up to 9 characters, enough for "#x10FFFF". An "&" without a near
            // ";" or with an unknown name is copied as ordinary text.
            if (fim != std::string::npos && fim - i <= 10) {
                const std::string t = entidade(html.substr(i + 1, fim - i - 1));
                if (!t.empty()) {
                    bruto += t;
                    // Goes on after the entity, so decoded text is not read again: "&amp;lt;"
                    // yields "&lt;", and a decoded "<" opens no tag.
                    i = fim + 1;
                    continue;
                }
            }
        }
        // Line breaks of the source count as blanks, so a '\n' in bruto comes only from a tag.
        bruto += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
        ++i;
    }
    // Blank runs folded, each line trimmed, empty lines left out.
    std::string r, linha;
    // Puts the separator before a line and only when r already has text, so the result neither
    // starts nor ends with a line break.
    auto fecha = [&] {
        const std::size_t a = linha.find_first_not_of(' ');
        if (a != std::string::npos) {
            const std::size_t b = linha.find_last_not_of(' ');
            if (!r.empty()) r += '\n';
            r += linha.substr(a, b - a + 1);
        }
        linha.clear();
    };
    for (char c : bruto) {
        if (c == '\n') fecha();
        else if (c != ' ' || (!linha.empty() && linha.back() != ' ')) linha += c;
    }
    // The last line has no '\n' after it when the text does not end in a breaking tag; without
    // this call it would be lost.
    fecha();
    return r;
}
