/*
 * Talks over HTTP to the eDoc Manager, a gateway for electronic fiscal documents. A set-up call
 * turns a company's settings row into server address, cookie, time limits and field delimiter;
 * operations then build a query or form, send it through requisita and return the reply raw or
 * read into a structure. The readers are free functions that work on text alone, and client
 * methods wrap them to mask the password in errors. Set-up has to succeed first: requests are
 * refused while the server address is empty, and delimiter, CNPJ and group are kept from it for
 * later calls.
 */
#include "edoc/gateway/U_ClienteManagerEDoc.h"

#include <algorithm>
#include <cctype>

#include "core/ascii.h"
#include "core/utf.h"
#include "net/url.h"

namespace ClienteEDoc {

namespace {

constexpr const char* kQuebra = "\r\n";
// Stands between the server address and an operation's path. It brings both slashes, so paths such
// as "nfe/envia" are written without a leading one.
constexpr const char* kRaiz = "/ManagerAPIWeb/";
constexpr const char* kFormulario = "application/x-www-form-urlencoded";

std::string enc(std::string_view v) { return net::CodificaURL(v); }

// Compares letter case exactly, so callers put the text in capitals first where case must not
// matter. An empty part counts as found, which is why callers test the delimiter for being empty
// beforehand.
bool contem(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

// The text without the line ends after it (read in place: a reply line holds the XML).
std::string_view semFimDeLinha(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    // The view points into the caller's text and must not outlive it. Only line ends are cut:
    // trailing blanks and delimiters may belong to the last fields.
    return s;
}

// The first non-blank line of a reply, shortened for a message.
std::string primeiraLinha(std::string_view texto) {
    for (const auto& l : Linhas(texto)) {
        std::string t = core::trim(l);
        if (t.empty()) continue;
        // Lengths are in UTF-16 units and positions start at 1. A line of 250 units is cut to its
        // first 200 plus three dots.
        if (core::utf16Length(t) > 200) t = core::copyUtf16(t, 1, 200) + "...";
        return t;
    }
    return {};
}

// The text of a failure while reading one document.
std::string problemaDocumento(const std::string& causa) {
    return std::string("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! ") + kQuebra +
           causa;
}

std::string variantTexto(const core::Variant& v) { return v.isNull() ? std::string() : v.toString(); }
// A settings column's text; Null reads as empty.
std::string textoCampo(const db::Field& f) { return f.isNull() ? std::string() : f.asString(); }

// A time in milliseconds from the settings: the default for a missing column,
// Null or a value that is not above 0 and under a day.
int tempoOuPadrao(const db::Field* f, int padrao) {
    const double v = f && !f->isNull() ? f->asFloat() : 0.0;
    // A NaN fails both comparisons and so gives the default too. The ceiling of 86,400,000 ms fits
    // an int, which keeps the cast in range.
    return v > 0 && v < 24.0 * 3600 * 1000 ? static_cast<int>(v) : padrao;
}

bool ehEndereco(std::string_view t) {
    const std::string l = core::lower(t.substr(0, 8));
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

} // namespace

// ---- Kinds ---------------------------------------------------------------------------

const char* Segmento(TipoDocumento tipo) {
    // The result is the first part of the request path, as in "cte/consulta".
    switch (tipo) {
        case TipoDocumento::NFe: return "nfe";
        case TipoDocumento::NFCe: return "nfce";
        case TipoDocumento::CTe: return "cte";
        case TipoDocumento::MDFe: return "mdfe";
        case TipoDocumento::NFSe: return "nfse";
    }
    // Reached by a value that none of the cases names; it is treated as an NF-e, as in Visao.
    return "nfe";
}

const char* Visao(TipoDocumento tipo) {
    switch (tipo) {
        case TipoDocumento::NFe: return "TspdNFe";
        case TipoDocumento::NFCe: return "TspdNFCe";
        case TipoDocumento::CTe: return "TspdCTe";
        case TipoDocumento::MDFe: return "TspdMDFe";
        case TipoDocumento::NFSe: return "TspdNFSe";
    }
    return "TspdNFe";
}

// ---- Building requests -------------------------------------------------------------

ParametrosURL& ParametrosURL::valor(std::string_view v) {
    // Appends a value that comes from data, passed through the URL encoder. Returning the object
    // lets a query be written as one chain of literal and valor calls.
    texto_ += enc(v);
    return *this;
}

// Builds the event line as name=value pairs joined by "&", with only the values encoded. A second
// call replaces the line instead of adding to it, and the line reaches the body only in the form
// TextoEvento.
Formulario& Formulario::evento(const std::vector<std::pair<std::string, std::string>>& pares) {
    eventoLinha_.clear();
    for (const auto& [nome, valor] : pares) {
        if (!eventoLinha_.empty()) eventoLinha_ += "&";
        eventoLinha_ += nome + "=" + enc(valor);
    }
    return *this;
}

// Turns the collected lines into the request body. The forms differ in what is encoded: each value
// on its own, or the whole text at once. Choosing the wrong one changes the "=" and the separators
// that the receiver sees.
std::string Formulario::corpo() const {
    std::string r;
    switch (forma_) {
        case Forma::ValoresCodificados:
            // Each value encoded straight into the body (a batch's file is
            // the size of the whole batch).
            for (const auto& [nome, valor] : linhas_) {
                if (!r.empty()) r += "&";
                r += nome;
                r += '=';
                net::AcrescentaCodificado(r, valor);
            }
            return r;
        // The pairs become lines of "name=value" and the text is encoded in one piece, so names,
        // equal signs and line breaks are encoded along with the values.
        case Forma::TextoCodificado: {
            std::string texto;
            for (const auto& [nome, valor] : linhas_) {
                if (!texto.empty()) texto += kQuebra;
                texto += nome + "=" + valor;
            }
            return enc(texto);
        }
        // Each entry is a ready line held in the first half of the pair; the second half is not
        // used.
        case Forma::TextoLivre: {
            std::string texto;
            for (const auto& l : linhas_) {
                if (!texto.empty()) texto += kQuebra;
                texto += l.first;
            }
            return enc(texto);
        }
        // The event line goes first and the fields follow it, each after "&". Without an event
        // line the body starts directly with the first field.
        case Forma::TextoEvento:
            r = eventoLinha_;
            for (const auto& [nome, valor] : linhas_) {
                if (!r.empty()) r += "&";
                r += nome + "=" + enc(valor);
            }
            return r;
    }
    return r;
}

// ---- Readers -----------------------------------------------------------------------

std::vector<std::string> SeparaCampos(std::string_view texto, std::string_view delimitador, int maximo) {
    std::vector<std::string> campos;
    // An empty delimiter would be found at the same position again and again, and the loop below
    // would not end.
    if (delimitador.empty()) {
        campos.emplace_back(texto);
        return campos;
    }
    std::size_t inicio = 0;
    while (true) {
        // Tested before the search, so a limit of 1 returns the text uncut.
        if (maximo > 0 && static_cast<int>(campos.size()) == maximo - 1) {
            campos.emplace_back(texto.substr(inicio));
            break;
        }
        const auto p = texto.find(delimitador, inicio);
        if (p == std::string_view::npos) {
            campos.emplace_back(texto.substr(inicio));
            break;
        }
        campos.emplace_back(texto.substr(inicio, p - inicio));
        inicio = p + delimitador.size();
    }
    return campos;
}

// Splits at "\n" and drops one "\r" before it. Empty lines in the middle are kept, but a final
// line end adds none: "a\r\n\r\nb\r\n" gives "a", "" and "b". An empty text gives no lines.
std::vector<std::string> Linhas(std::string_view texto) {
    std::vector<std::string> r;
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        const auto p = texto.find('\n', inicio);
        std::string l(texto.substr(inicio, p == std::string_view::npos ? std::string_view::npos : p - inicio));
        if (!l.empty() && l.back() == '\r') l.pop_back();
        r.push_back(std::move(l));
        if (p == std::string_view::npos) break;
        inicio = p + 1;
    }
    return r;
}

// Reads "name=value" lines and skips blank lines, "[section]" headings and lines without an equal
// sign. Sections are not told apart, and a repeated name stays in the list once per line, in the
// order of the text.
std::vector<std::pair<std::string, std::string>> LeValores(std::string_view texto) {
    std::vector<std::pair<std::string, std::string>> r;
    for (const auto& l : Linhas(texto)) {
        const std::string t = core::trim(l);
        if (t.empty() || t.front() == '[') continue;
        // The first equal sign divides the line, so "a=b=c" is name "a" with value "b=c".
        const auto igual = t.find('=');
        if (igual == std::string::npos) continue;
        r.emplace_back(core::trim(t.substr(0, igual)), core::trim(t.substr(igual + 1)));
    }
    return r;
}

// Looks a name up without regard to letter case; the first match wins. A missing name and an empty
// value both give an empty text, so the caller can't tell them apart.
std::string ValorDe(std::string_view texto, std::string_view nome) {
    const std::string alvo = core::upper(nome);
    for (const auto& [n, v] : LeValores(texto))
        if (core::upper(n) == alvo) return v;
    return {};
}

// Takes one document out of a reply field: the CDATA opener is removed and the text ends with the
// first closing tag. "<![CDATA[<nfeProc>x</nfeProc>]]>" cut at "</nfeProc>" gives
// "<nfeProc>x</nfeProc>". Whatever follows the tag is dropped, the CDATA closer included.
std::string CortaXml(std::string_view texto, std::string_view fechamento) {
    constexpr std::string_view abertura = "<![CDATA[";
    std::string_view t = texto;
    // The field arrives wrapped in CDATA; a text without the opener is kept
    // whole rather than losing its first characters.
    if (t.substr(0, abertura.size()) == abertura) t.remove_prefix(abertura.size());
    const auto p = t.find(fechamento);
    if (p != std::string_view::npos) return std::string(t.substr(0, p + fechamento.size()));
    // No closing tag: the text as far as it goes, without the CDATA closer.
    std::string r = core::trimRight(t);
    if (r.size() >= 3 && r.compare(r.size() - 3, 3, "]]>") == 0) r.resize(r.size() - 3);
    return r;
}

// Commas plus one: "a,b,c" counts 3. Applied to the field list of a request, it tells how many
// fields the reply line must have.
int ContaCampos(std::string_view lista) {
    return lista.empty() ? 0 : static_cast<int>(std::count(lista.begin(), lista.end(), ',')) + 1;
}

// Checks the shape of a reply line before its fields are read by position, since one missing or
// extra delimiter would shift every later value. Returns an empty text when the line fits and
// otherwise the reason. With ultimoXml the last field is expected to be a document in CDATA.
std::string ConfereLinhaRetorno(std::string_view linhaRecebida, std::string_view delimitador, int campos,
                                bool ultimoXml) {
    const std::string_view linha = semFimDeLinha(linhaRecebida);
    if (core::trimmedView(linha).empty()) return "retorno vazio";
    if (delimitador.empty()) return "delimitador não configurado";
    // Counts fields as delimiters plus one, stepping over the whole delimiter each time. An empty
    // delimiter has been refused above because the search would not advance.
    auto conta = [&](std::string_view t) {
        int n = 1;
        for (std::size_t p = t.find(delimitador); p != std::string_view::npos;
             p = t.find(delimitador, p + delimitador.size()))
            ++n;
        return n;
    };
    int antes = 0;   // fields before the XML field
    std::string_view ultimo;
    if (ultimoXml) {
        // The XML field is found by its delimiter and opener together, so delimiters inside the
        // document are not counted. For "1|2|<![CDATA[a|b]]>" with 3 fields expected, 2 are
        // counted before the XML and compared with 3 - 1.
        const std::string abertura = std::string(delimitador) + "<![CDATA[";
        const auto p = linha.find(abertura);
        if (p != std::string_view::npos) {
            antes = conta(linha.substr(0, p));
        } else {
            // Without the XML: every field is plain, the last one empty.
            const int n = conta(linha);
            // The full number of plain fields is accepted only if the last one, the place of the
            // XML, is blank.
            if (n == campos) {
                const auto q = linha.rfind(delimitador);
                ultimo = linha.substr(q + delimitador.size());
                if (!core::trimmedView(ultimo).empty()) return "campo XML fora do formato (sem <![CDATA[)";
                return {};
            }
            // The last plain field is taken for the place of the XML and left out. With 3 fields
            // expected and 2 found, 1 is compared with 2 and the line is reported as incomplete.
            antes = n - 1;
        }
        --campos;
    } else {
        antes = conta(linha);
    }
    if (antes < campos)
        return "retorno incompleto: " + std::to_string(antes) + " de " + std::to_string(campos) + " campos";
    if (antes > campos)
        return "campos deslocados: " + std::to_string(antes) + " campos onde se esperavam " +
               std::to_string(campos) + " (um valor traz o delimitador)";
    return {};
}

namespace {

// core::utf16Length and core::copyUtf16, straight on the bytes of an ASCII
// text (a key, as the gateway sends it).
std::size_t comprimentoUtf16(std::string_view t) { return core::ascii::isAscii(t) ? t.size() : core::utf16Length(t); }

// Positions start at 1 and are limited to the text: a start below 1 becomes 1, and a start past
// the end or a count of 0 or less gives an empty text. Start 35 with count 1 reads the byte at
// index 34.
std::string copiaUtf16(std::string_view t, long inicio, long quantos) {
    if (!core::ascii::isAscii(t)) return core::copyUtf16(t, inicio, quantos);
    const long n = static_cast<long>(t.size());
    if (inicio < 1) inicio = 1;
    if (quantos <= 0 || inicio > n) return {};
    // Compared by subtraction, so a very large count can't overflow as inicio + quantos could.
    if (quantos > n - inicio + 1) quantos = n - inicio + 1;
    return std::string(t.substr(static_cast<std::size_t>(inicio - 1), static_cast<std::size_t>(quantos)));
}

bool espaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Bytes from 0x80 up count as name characters, which lets UTF-8 names through without decoding
// them. The cast is needed because isalnum is undefined for a negative char. The first character
// of a name gets no stricter test than the others.
bool letraNome(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

// Scans the text once and keeps the names of the open elements on a stack. It returns true when
// one root element was opened and closed with its contents properly nested. It checks structure
// only: entities, repeated attributes and any schema are not looked at. The names are views into
// x, so nothing is copied.
bool XmlBemFormado(std::string_view x) {
    std::vector<std::string_view> abertos;
    bool raiz = false;   // the root element has been opened
    std::size_t i = 0;
    const std::size_t n = x.size();
    // Near the end of the text substr returns fewer characters, so the comparison simply fails
    // instead of reading past the end.
    auto comeca = [&](std::string_view t) { return x.substr(i, t.size()) == t; };
    auto pula = [&](std::string_view fim) {
        const auto p = x.find(fim, i);
        if (p == std::string_view::npos) return false;
        i = p + fim.size();
        return true;
    };
    while (i < n) {
        if (x[i] != '<') {
            // Text: only inside the root element (blanks anywhere).
            if (abertos.empty() && !espaco(x[i])) return false;
            ++i;
            continue;
        }
        // The order of these tests matters: "<!" is the start of both the comment and the CDATA
        // opener, so it comes after them.
        if (comeca("<?")) {
            if (raiz && abertos.empty()) return false;
            if (!pula("?>")) return false;
        } else if (comeca("<!--")) {
            if (!pula("-->")) return false;
        } else if (comeca("<![CDATA[")) {
            if (abertos.empty() || !pula("]]>")) return false;
        } else if (comeca("<!")) {
            // What is left, such as a DOCTYPE, is accepted only before the root element and ends
            // at the first ">".
            if (raiz || !pula(">")) return false;
        } else if (comeca("</")) {
            i += 2;
            const std::size_t inicio = i;
            while (i < n && letraNome(x[i])) ++i;
            const std::string_view nome = x.substr(inicio, i - inicio);
            while (i < n && espaco(x[i])) ++i;
            // A closing tag must match the innermost open element: in "<a><b></a></b>" the "</a>"
            // meets "b" on top and fails. The empty test stands before back(), which needs an
            // element.
            if (i >= n || x[i] != '>' || abertos.empty() || abertos.back() != nome) return false;
            abertos.pop_back();
            ++i;
        } else {
            if (raiz && abertos.empty()) return false;   // a second root
            ++i;
            const std::size_t inicio = i;
            while (i < n && letraNome(x[i])) ++i;
            const std::string_view nome = x.substr(inicio, i - inicio);
            if (nome.empty()) return false;
            bool fechado = false;
            // Reads attributes until the tag ends with ">" or "/>". Each one must be a name, an
            // equal sign and a quoted value, with blanks allowed between them.
            while (true) {
                while (i < n && espaco(x[i])) ++i;
                if (i >= n) return false;
                if (x[i] == '>') {
                    ++i;
                    break;
                }
                if (comeca("/>")) {
                    i += 2;
                    fechado = true;
                    break;
                }
                const std::size_t atributo = i;
                while (i < n && letraNome(x[i])) ++i;
                // No name character where an attribute should begin, such as a stray quote or a
                // slash without ">". Without this test the loop would go on with an empty name.
                if (i == atributo) return false;
                while (i < n && espaco(x[i])) ++i;
                if (i >= n || x[i] != '=') return false;
                ++i;
                while (i < n && espaco(x[i])) ++i;
                if (i >= n || (x[i] != '"' && x[i] != '\'')) return false;
                const char aspas = x[i++];
                const auto fim = x.find(aspas, i);
                // The value ends at the same kind of quote that opened it, so the other kind may
                // occur inside. A bare "<" in the value is refused.
                if (fim == std::string_view::npos || x.substr(i, fim - i).find('<') != std::string_view::npos)
                    return false;
                i = fim + 1;
            }
            // Set only once the opening tag has been read completely. A self-closed root such as
            // "<a/>" counts as a root but is not pushed, since no closing tag will follow.
            raiz = true;
            if (!fechado) abertos.push_back(nome);
        }
    }
    // False for an empty text, which has no root, and for a text cut off while elements are still
    // open.
    return raiz && abertos.empty();
}

// Decides whether a text is the authorised XML of this key, returning an empty text if so and
// otherwise the reason. It asks in turn for well-formed XML, a root nfeProc holding protNFe, and
// the key in the Id attribute. The search for tags comes after the structure check, so a truncated
// document is reported as such.
std::string ConfereXmlNFeAutorizada(std::string_view xml, std::string_view chave) {
    const std::string_view t = core::trimmedView(xml);
    if (t.empty()) return "XML autorizado ausente";
    if (!XmlBemFormado(t)) return "XML autorizado incompleto ou mal formado";
    // Looks for the root tag: a "<" that begins a declaration or a comment is stepped over and the
    // search goes on to the next one.
    std::size_t raiz = 0;
    while ((raiz = t.find('<', raiz)) != std::string_view::npos && (t.compare(raiz, 2, "<?") == 0 ||
                                                                    t.compare(raiz, 4, "<!--") == 0))
        ++raiz;
    // The blank or ">" after the name is part of the comparison, so a longer name that merely
    // begins with nfeProc does not match.
    if (raiz == std::string_view::npos ||
        (t.compare(raiz, 9, "<nfeProc ") != 0 && t.compare(raiz, 9, "<nfeProc>") != 0) ||
        !contem(t, "<protNFe"))
        return "XML sem a autorização da NF-e (nfeProc com protNFe)";
    // The closing quote is part of the searched text, so the beginning of a longer key does not
    // match. Either kind of quote is accepted, and an empty key is refused outright.
    if (chave.empty() || (!contem(t, "Id=\"NFe" + std::string(chave) + "\"") &&
                          !contem(t, "Id='NFe" + std::string(chave) + "'")))
        return "XML autorizado de outra chave";
    return {};
}

bool CertificadoVencido(std::string_view texto) { return contem(core::upper(texto), "CERTIFICADO VENCIDO EM"); }

// (core::upper turns only ASCII letters into ASCII ones: the word is looked
// for without regard to ASCII case, without a copy of the reply.)
bool EhExcecao(std::string_view retorno) { return core::ascii::containsNoCase(retorno, "EXCEPTION"); }

// Takes the two parts after the first delimiter as the message: "EXCEPTION|Tipo|Texto" becomes
// "Tipo Texto". Further delimiters stay in the second part. With fewer than two delimiters the
// whole reply is returned, trimmed.
std::string MensagemExcecao(std::string_view retorno, std::string_view delimitador) {
    const std::string texto(semFimDeLinha(retorno));
    if (!delimitador.empty()) {
        const auto p1 = texto.find(delimitador);
        if (p1 != std::string::npos) {
            const auto p2 = texto.find(delimitador, p1 + delimitador.size());
            if (p2 != std::string::npos)
                return texto.substr(p1 + delimitador.size(), p2 - p1 - delimitador.size()) + " " +
                       texto.substr(p2 + delimitador.size());
        }
    }
    // Not in the delimited shape: the reply itself tells what went wrong.
    return core::trim(texto);
}

// The word is searched for anywhere in the reply, so a reply that only mentions it in a value is
// treated as a failure too. The delimiter serves just to shape the message.
void ValidaExcecao(std::string_view retorno, std::string_view delimitador) {
    if (EhExcecao(retorno)) throw ErroManagerEDoc(MensagemExcecao(retorno, delimitador));
}

// Reads one result line by field position and turns the gateway's status words into one-letter
// states. Any failure on the way is thrown again as ErroManagerEDoc under a common heading. The
// lookup of the state's description in the database is left to the client method
// interpretarRetornoManager.
TRetornoManager LeRetornoManager(std::string_view linhaRecebida, std::string_view delimitador, double id_documento,
                                 TipoDocumento aba) {
    try {
        const std::string_view linha = semFimDeLinha(linhaRecebida);
        // A line with text but no delimiter is not a result row, so its beginning goes into the
        // error. A blank line passes and gives a result whose fields are empty.
        if (!core::trimmedView(linha).empty() && (delimitador.empty() || !contem(linha, delimitador)))
            throw ErroManagerEDoc("Resposta inesperada do Manager eDoc: " + primeiraLinha(linha));

        const bool mdfe = aba == TipoDocumento::MDFe;
        // Fields 1 to 12, then the rest of the line (the XML), or fields 13
        // and 14 on the MDF-e.
        const auto campos = SeparaCampos(linha, delimitador, mdfe ? 0 : 13);
        // campo returns a reference, so the empty text it gives for a missing field has to live on
        // after the call; hence static.
        static const std::string nenhum;
        // Numbers start at 1, as in the comment above. A line with fewer fields reads as empty
        // ones instead of going past the end of the vector.
        auto campo = [&](std::size_t n) -> const std::string& { return n <= campos.size() ? campos[n - 1] : nenhum; };

        TRetornoManager novo;
        novo.protocolo = campo(1);
        novo.chaveAcesso = campo(2);
        novo.codigoRetorno = campo(3);
        novo.descricaoRetorno = campo(4);
        novo.situacao = campo(5);
        novo.eMailEnviado = campo(6);
        novo.destinatariosEmail = campo(7);
        novo.dataCancelamento = campo(8);
        novo.dataAutorizacao = campo(9);
        novo.numero_documento = campo(10);
        novo.serie_documento = campo(11);
        novo.protocoloCancelamento = campo(12);
        if (mdfe) {
            novo.dataEncerramento = campo(13);
            novo.protocoloEncerramento = campo(14);
        } else if (const std::string& resto = campo(13); !core::trimmedView(resto).empty()) {
            novo.xmlDestinatario = ClienteManagerEDoc::extrairXmlProc(resto, aba);
        }

        const std::string& chave = novo.chaveAcesso;
        const long n = static_cast<long>(comprimentoUtf16(chave));
        // These parts are cut from the access key by position: its last character is the check
        // digit, 35 the form of issue, 21 and 22 the document model. A key too short for a
        // position gives an empty text.
        novo.digitoChaveAcesso = n > 0 ? copiaUtf16(chave, n, 1) : std::string();
        novo.formaEmissao = copiaUtf16(chave, 35, 1);
        novo.modeloDocumento = copiaUtf16(chave, 21, 2);
        // Applies to model 55 only: either the line contains " EPEC " between blanks and in
        // capitals, or the form of issue in the key is 4.
        novo.EPEC = novo.modeloDocumento == "55" && (contem(linha, " EPEC ") || novo.formaEmissao == "4");
        novo.id_documento = id_documento;

        const std::string s = core::upper(novo.situacao);
        const std::string m = core::upper(novo.descricaoRetorno);
        // Found in the description, not in the status word, and also set by EPEC. It changes the
        // letter for some states: "REJEITADA" becomes "P" with it and "D" without it. "RECEBIDA"
        // without it keeps the word as received, as does a status that no branch names.
        const bool autorizado = contem(m, "AUTORIZADO") || novo.EPEC;
        if (s == "ENCERRADA") novo.situacao = "E";
        else if (s == "AUTORIZADA") novo.situacao = "A";
        else if (s == "CANCELADA") novo.situacao = "C";
        else if (s == "DENEGADA") novo.situacao = "G";
        else if (s == "REJEITADA") novo.situacao = autorizado ? "P" : "D";
        else if (s == "INUTILIZADA") { if (!autorizado) novo.situacao = "D"; }
        else if (s == "RECEBIDA") { if (autorizado) novo.situacao = "P"; }

        // These descriptions outrank the status word, so the test must follow the chain above:
        // "REJEITADA" with "DUPLICIDADE" is first set to "D" and ends as "P".
        if (contem(m, "INDEVIDO") || contem(m, "EXISTE CT-E JA AUTORIZADO") || contem(m, "LOTE EM PROCESSAMENTO") ||
            contem(m, "DUPLICIDADE"))
            novo.situacao = "P";
        if (mdfe && contem(m, "POSTERIOR A DATA/HORA")) novo.situacao = "P";

        // For an NFS-e the client skips the description lookup, so the state itself serves as the
        // description.
        if (aba == TipoDocumento::NFSe) novo.descricaoSituacao = novo.situacao;
        return novo;
    } catch (const std::exception& e) {
        throw ErroManagerEDoc(problemaDocumento(e.what()));
    }
}

// Splits the reply into three fields, the third keeping any further delimiters as part of its
// text. Fewer than three is an error rather than a partly filled result.
RetornoEvento LeRetornoEvento(std::string_view retorno, std::string_view delimitador) {
    ValidaExcecao(retorno, delimitador);
    const std::string t(semFimDeLinha(retorno));
    const auto campos = SeparaCampos(t, delimitador, 3);
    if (campos.size() < 3) throw ErroManagerEDoc("Resposta inesperada do Manager eDoc: " + primeiraLinha(t));
    return {campos[0], campos[1], campos[2]};
}

// The whole trimmed reply must be a single http or https address. A line break inside means that
// something else came with it, and the reply is then quoted in the error.
std::string LeEndereco(std::string_view retorno, std::string_view delimitador) {
    ValidaExcecao(retorno, delimitador);
    std::string url = core::trim(retorno);
    if (!ehEndereco(url) || contem(url, "\n"))
        throw ErroManagerEDoc("Resposta inesperada do Manager eDoc: " + primeiraLinha(retorno));
    return url;
}

// ---- Client ----------------------------------------------------------------------------

namespace {
// The settings a set-up requires, in the order they are checked.
struct Exigido {
    const char* coluna;
    const char* mensagem;
};
// Both ways of setting up walk through this table and stop at the first missing column, so its
// order decides which message the user sees.
constexpr Exigido exigidos[] = {
    {"edoc_host", "Atenção! Host não configurado!"},
    {"edoc_porta", "Atenção! Porta não configurada!"},
    {"edoc_grupo", "Atenção! Grupo não configurado!"},
    {"edoc_usuario", "Atenção! Usuario não configurado!"},
    {"edoc_senha", "Atenção! Senha não configurada!"},
    {"edoc_delimitador", "Atenção! Delimitador não configurado!"},
};
} // namespace

// Prepares the query and the HTTP client but reads no settings; until configurar or configurarDe
// succeeds, requisita refuses to send.
ClienteManagerEDoc::ClienteManagerEDoc(std::string nomeBanco)
    : Q_Parametros("Q_Parametros"), nomeBanco_(std::move(nomeBanco)), http_(std::make_unique<net::HttpClient>()) {
    Q_Parametros.setDatabaseName(nomeBanco_);
    // One row per company. The LEFT JOIN keeps a company without financial parameters, whose
    // switch then reads as 0 through NVL. The column svc follows from the state: those listed give
    // SVC-AN, any other one or Null gives SVC-RS.
    Q_Parametros.setSql(
        "SELECT p.edoc_usuario, p.edoc_host, p.edoc_porta, p.edoc_grupo, p.edoc_senha, p.edoc_serie_scan,\n"
        "       p.edoc_motivos_contingencia, p.edoc_delimitador, velta.so_numero(e.cgc) cnpj,\n"
        "       p.impressoras_edoc, p.versao_cte_modal,\n"
        "       CASE WHEN e.uf IN ('AC','AL','AP','DF','ES','MG','PB','RJ','RN','RO','RR','RS','SC','SE','SP','TO')\n"
        "            THEN 'SVC-AN' ELSE 'SVC-RS' END svc,\n"
        "       NVL(p.qtd_dias_notificacao, 50) qtd_dias_notificacao, e.cidade,\n"
        "       NVL(pf.enviar_email_boleto, 0) enviar_email_boleto, p.codigo_empresa,\n"
        "       NVL(p.identificacao_ambiente_nfe, 2) identificacao_ambiente_nfe, p.id_csrt_resp_tecnico,\n"
        "       NVL(p.envia_hash_resp_tecnico, 0) envia_hash_resp_tecnico,\n"
        "       NVL(p.ativa_controle_epec, 0) ativa_controle_epec,\n"
        "       NVL(p.controle_epec_intervalo, 0) controle_epec_intervalo,\n"
        "       p.edoc_tempo_conexao, p.edoc_tempo_leitura\n"
        "  FROM VELTA_NFE.PARAMETROS p\n"
        "  JOIN VELTA_FIS.EMPRESA e ON e.codigo_empresa = p.codigo_empresa\n"
        "  LEFT JOIN VELTA_FIN.PARAMETROS pf ON pf.codigo_empresa = p.codigo_empresa\n"
        " WHERE p.codigo_empresa = :codigo_empresa");
    http_->setAccept("*/*");
    // The library's trace lines pass through log, which masks the password before registro gets
    // them. The callback holds this, so the object must stay at its address while the HTTP client
    // is in use.
    http_->trace = [this](const std::string& l) { log(l); };
}

ClienteManagerEDoc::~ClienteManagerEDoc() = default;

std::string ClienteManagerEDoc::ocultaSenha(std::string texto) const {
    // Every occurrence, whatever the password's length: a short one masks
    // more of the text than it holds, which only a log or a message shows.
    if (senha_.empty()) return texto;
    // The search goes on 4 characters later, behind the inserted asterisks; otherwise a password
    // made of asterisks would be found again without end. An empty password returns above, since
    // an empty text would match at each position.
    for (std::size_t p = texto.find(senha_); p != std::string::npos; p = texto.find(senha_, p + 4))
        texto.replace(p, senha_.size(), "****");
    return texto;
}

// Does nothing when no registro is set. Masking here covers callers that pass raw text.
void ClienteManagerEDoc::log(const std::string& linha) const {
    if (registro) registro(ocultaSenha(linha));
}

// Loads the settings of one company from the database and applies them. The required columns are
// tested before aplica runs, so a missing one throws while address, delimiter and password of an
// earlier set-up are still in place. Q_Parametros, however, already holds the new row by then.
void ClienteManagerEDoc::configurar(const core::Variant& codigoEmpresa, const core::Variant& cnpj) {
    Q_Parametros.close();
    Q_Parametros.paramByName("codigo_empresa").setValue(codigoEmpresa);
    Q_Parametros.open();

    // With no row for the company, every column is missing: the first message holds.
    for (const auto& e : exigidos)
        if (Q_Parametros.isEmpty() || Q_Parametros.fieldByName(e.coluna).isNull())
            throw core::Exception(e.mensagem);

    // A CNPJ passed by the caller takes precedence; the company's own is used only when that one
    // is Null.
    const std::string cnpjCookie = cnpj.isNull() ? textoCampo(Q_Parametros.fieldByName("cnpj")) : variantTexto(cnpj);
    aplica(Q_Parametros, cnpjCookie);
}

// Sets up from a row the caller has already read, which must carry the column names of
// Q_Parametros used here and in aplica. Unlike configurar, it counts a blank text as missing and
// takes the CNPJ from the row.
void ClienteManagerEDoc::configurarDe(const db::DataSet& linha) {
    for (const auto& e : exigidos)
        if (linha.isEmpty() || core::trim(textoCampo(linha.fieldByName(e.coluna))).empty())
            throw core::Exception(e.mensagem);
    aplica(linha, textoCampo(linha.fieldByName("cnpj")));
}

// The common end of both ways of setting up: derives headers, time limits and address from the row
// and keeps what later requests need. It expects the required columns to have been checked.
void ClienteManagerEDoc::aplica(const db::DataSet& linha, const std::string& cnpjCookie) {
    const std::string host = core::trim(linha.fieldByName("edoc_host").asString());
    const std::string porta = linha.fieldByName("edoc_porta").asString();
    const std::string grupo = linha.fieldByName("edoc_grupo").asString();
    const std::string usuario = linha.fieldByName("edoc_usuario").asString();
    const std::string senha = linha.fieldByName("edoc_senha").asString();
    const std::string cookie = "ManagerAPIWeb=cnpj=" + cnpjCookie + "&grupo=" + grupo + "&usuario=" + usuario +
                               "&senha=" + senha + ";";
    // The cookie goes out as the gateway reads it (values not encoded); a
    // line break in a setting would start a header of its own and is refused.
    http_->setCustomHeaders({{"Cookie", cookie}});

    net::Timeouts t;
    t.connectMs = tempoOuPadrao(linha.findField("edoc_tempo_conexao"), TempoConexaoPadrao);
    // A setting of 90000 ms exceeds the minute, so it becomes both the read wait and the total.
    // The test below passes 0 as its default, so a missing or refused setting leaves the total as
    // it is.
    t.readMs = tempoOuPadrao(linha.findField("edoc_tempo_leitura"), TempoLeituraPadrao);
    // The whole exchange has a minute (net::Timeouts), however slowly the
    // reply trickles in; a company that set a longer read wait gets that.
    if (tempoOuPadrao(linha.findField("edoc_tempo_leitura"), 0) > t.totalMs) t.totalMs = t.readMs;
    http_->setTimeouts(t);

    // A non-empty address is what requisita takes as the sign of a completed set-up.
    serverURL_ = "http://" + host + ":" + porta;
    delimitador_ = linha.fieldByName("edoc_delimitador").asString();
    cnpj_ = cnpjCookie;
    grupo_ = grupo;
    senha_ = senha;
}

// The form of configurar that does not let its errors out: a failure is logged, handed to avisar
// if there is one, and reported as false. The text is masked because it may be shown to the user.
bool ClienteManagerEDoc::setarParametrosEDoc(const core::Variant& codigoEmpresa, const core::Variant& cnpj,
                                             const std::function<void(const std::string&)>& avisar) {
    try {
        configurar(codigoEmpresa, cnpj);
        return true;
    } catch (const std::exception& e) {
        const std::string texto = ocultaSenha(
            std::string("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro retornado.") +
            kQuebra + e.what());
        log(texto);
        if (avisar) avisar(texto);
        return false;
    }
}

// ---- Transport ---------------------------------------------------------------------

namespace {
// What a failed request means, in the module's words (the HTTP library's own
// message goes to the log only).
std::string motivoFalha(const net::HttpError& e) {
    // Status is the one kind whose text carries a number, the HTTP code of the answer. The other
    // kinds are told apart by wording alone.
    switch (e.kind()) {
    case net::ErrorKind::Connect: return "o servidor não pôde ser alcançado";
    case net::ErrorKind::Timeout: return "o servidor não respondeu no tempo limite";
    case net::ErrorKind::Transfer: return "a conexão foi interrompida";
    case net::ErrorKind::Status: return "o servidor respondeu com o código HTTP " + std::to_string(e.status());
    case net::ErrorKind::Invalid: return "o endereço do servidor é inválido";
    case net::ErrorKind::Busy: return "outra requisição ainda está em andamento";
    case net::ErrorKind::File: return "o arquivo recebido não pôde ser gravado";
    }
    return "falha desconhecida";
}
} // namespace

// The common way out for GET and POST. A null form means a request without body. The reply is
// returned unmasked and is not tested for an exception text, so a caller that reads it has to call
// validaException.
std::string ClienteManagerEDoc::requisita(const std::string& metodo, const std::string& caminho,
                                          const std::string& query, const Formulario* formulario) {
    // Stops before any network use and reports the same kind as an invalid address.
    if (serverURL_.empty())
        throw ErroComunicacaoEDoc("Falha de comunicação com o Manager eDoc (" + caminho +
                                      "): o cliente não foi configurado",
                                  net::ErrorKind::Invalid);
    net::Request r;
    r.method = metodo;
    // Put together as server address, "/ManagerAPIWeb/", path and query. The query brings its own
    // "?" and is empty for a POST.
    r.url = serverURL_ + kRaiz + caminho + query;
    if (formulario) {
        r.body = formulario->corpo();
        r.contentType = kFormulario;
    }
    try {
        // The reply as the gateway sent it: callers store XML, protocols and
        // dates from it. Only what is logged or shown is masked (the log, the
        // errors raised here and the callers' logs).
        return http_->perform(r).text;
    } catch (const net::HttpError& e) {
        // Names the path without the query, so the message does not show the values that were
        // asked for.
        const std::string m = "Falha de comunicação com o Manager eDoc (" + caminho + "): " + motivoFalha(e);
        log(ocultaSenha(m + " [" + e.what() + "]"));
        // Kind and HTTP status travel with the error, so a caller can tell a timeout from an
        // unreachable server without reading the text.
        throw ErroComunicacaoEDoc(m, e.kind(), e.status());
    }
}

std::string ClienteManagerEDoc::obter(const std::string& caminho, const ParametrosURL& query) {
    return requisita("GET", caminho, query.texto(), nullptr);
}

std::string ClienteManagerEDoc::postar(const std::string& caminho, const Formulario& formulario) {
    return requisita("POST", caminho, {}, &formulario);
}

// Takes a complete address, like the one enderecoPdf returns, and not a path under serverURL_; it
// therefore does not go through requisita. Failures are turned into the same error type, so
// callers handle both alike.
void ClienteManagerEDoc::baixar(const std::string& url, const std::filesystem::path& destino,
                                std::uint64_t limite) {
    try {
        http_->download(core::trim(url), destino, limite);
    } catch (const net::HttpError& e) {
        const std::string m = "Falha ao baixar o arquivo do Manager eDoc: " + motivoFalha(e);
        log(ocultaSenha(m + " [" + e.what() + "]"));
        throw ErroComunicacaoEDoc(m, e.kind(), e.status());
    }
}

// ---- Reply conventions ---------------------------------------------------------------

bool ClienteManagerEDoc::validaExceptionSemRetornarExcecao(const std::string& retorno) const {
    return EhExcecao(retorno);
}

// The client's counterpart of ValidaExcecao: it also logs the message, and masks the password
// before throwing.
void ClienteManagerEDoc::validaException(const std::string& retorno) const {
    if (!validaExceptionSemRetornarExcecao(retorno)) return;
    const std::string m = ocultaSenha(MensagemExcecao(retorno, delimitador_));
    log(m);
    throw ErroManagerEDoc(m);
}

// While an object of this type lives, obterDescricaoSituacao remembers what it has read, which
// saves a query per row in a loop. It keeps a reference to the client and so must end before it
// does.
ClienteManagerEDoc::DescricoesLembradas::DescricoesLembradas(const ClienteManagerEDoc& cliente)
    : cliente_(cliente) {
    ++cliente_.lembraDescricoes_;
}

ClienteManagerEDoc::DescricoesLembradas::~DescricoesLembradas() {
    // Counting allows nested use: with two alive, the end of the inner one takes the count from 2
    // to 1 and keeps the list; the outer one empties it at 0.
    if (--cliente_.lembraDescricoes_ == 0) cliente_.descricoes_.clear();
}

// Asks the database for the text of a state, at most 100 characters long. Without a
// DescricoesLembradas alive, each call runs the query again.
std::string ClienteManagerEDoc::obterDescricaoSituacao(const std::string& situacao) const {
    if (lembraDescricoes_ > 0) {
        for (const auto& [letra, descricao] : descricoes_)
            if (letra == situacao) return descricao;
    }
    // A query of its own, so the open settings row in Q_Parametros is not disturbed.
    db::Query q;
    q.setDatabaseName(nomeBanco_);
    q.setSql("SELECT SUBSTR(velta_nfe.descricao_situacao(:situacao), 1, 100) descricao_situacao FROM dual");
    q.paramByName("situacao").setAsString(situacao);
    q.open();
    std::string descricao = q.isEmpty() ? std::string() : q.fieldByName("descricao_situacao").asString();
    // An empty description is remembered as well; a failing query throws earlier and leaves
    // nothing in the list.
    if (lembraDescricoes_ > 0) descricoes_.emplace_back(situacao, descricao);
    return descricao;
}

// Every kind other than CT-e is cut at the closing tag of the NF-e. If that tag is not in the
// text, CortaXml returns it to its end.
std::string ClienteManagerEDoc::extrairXmlProc(const std::string& texto, TipoDocumento aba) {
    return CortaXml(texto, aba == TipoDocumento::CTe ? "</cteProc>" : "</nfeProc>");
}

// Reads a line with the client's delimiter and adds the description of the state. The result is
// built aside and moved into r at the end, so r keeps its old content when something throws.
void ClienteManagerEDoc::interpretarRetornoManager(const std::string& linha, TRetornoManager& r,
                                                   double id_documento, TipoDocumento aba) const {
    TRetornoManager novo;
    try {
        novo = LeRetornoManager(linha, delimitador_, id_documento, aba);
    } catch (const ErroManagerEDoc& e) {
        throw ErroManagerEDoc(ocultaSenha(e.what()));
    }
    // An empty state has nothing to look up, and an NFS-e already got its description from
    // LeRetornoManager.
    if (!novo.situacao.empty() && aba != TipoDocumento::NFSe) {
        try {
            novo.descricaoSituacao = obterDescricaoSituacao(novo.situacao);
        } catch (const std::exception& e) {
            throw ErroManagerEDoc(ocultaSenha(problemaDocumento(e.what())));
        }
    }
    r = std::move(novo);
}

// Produces the result after a document was sent, either from the reply line itself or, with
// porChave, from a new query by access key. If the line shows a contingency for the given form of
// issue, that outcome replaces code, state and texts. On failure r stays as it was.
void ClienteManagerEDoc::tratarRetornoManager(int id_documento, const std::string& chave, TRetornoManager& r,
                                              bool porChave, const std::string& descricaoFormaEmissao,
                                              const std::string& linha, TipoDocumento aba) {
    try {
        const std::string& f = descricaoFormaEmissao;
        // The line in capitals only for the forms that look into it.
        const std::string l =
            f == "FS-DA" || f == "CONTINGENCIA" || f == "DPEC" || f == "EPEC" ? core::upper(linha) : std::string();
        // Worked out from the reply line even with porChave, where the line is not read for
        // anything else. Each form asks for its own words: DPEC, for example, needs "DPEC", "124"
        // and "RECEBIDO" together. For EPEC, "ENVIAD" covers both ENVIADO and ENVIADA.
        bool contingencia = false;
        if (f == "FS-DA") contingencia = contem(l, "REGISTRADA") && contem(l, "999");
        else if (f == "CONTINGENCIA") contingencia = contem(l, "REGISTRADA");
        else if (f == "DPEC") contingencia = contem(l, "DPEC") && contem(l, "124") && contem(l, "RECEBIDO");
        else if (f == "EPEC")
            contingencia = contem(l, "EPEC") && contem(l, "124") && (contem(l, "RECEBIDO") || contem(l, "ENVIAD"));

        TRetornoManager lido;
        // The by-key methods return a result read by the same interpretarRetornoManager, so the
        // steps below apply to both branches. Kinds other than MDF-e and CT-e go through the NF-e
        // query.
        if (porChave) {
            if (aba == TipoDocumento::MDFe) consultarMDFePorChave(chave, lido, id_documento);
            else if (aba == TipoDocumento::CTe) consultarCTePorChave(chave, lido, id_documento);
            else consultarNFePorChave(chave, lido, id_documento);
        } else {
            interpretarRetornoManager(linha, lido, id_documento, aba);
        }
        lido.id_documento = id_documento;

        // Adds an instruction for the user to return code 468 of an EPEC. If a contingency was
        // found as well, the text set below takes its place.
        if (lido.EPEC && lido.codigoRetorno == "468")
            lido.descricaoRetorno += std::string(kQuebra) +
                                     "Por Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional e "
                                     "Realize a Trasmissão da NFe Novamente.";
        // Must come after the reading, because it overwrites values that the reading filled in.
        // State "P" keeps the document as being processed, whatever state the gateway gave.
        if (contingencia) {
            lido.codigoRetorno = (f == "FS-DA" || f == "CONTINGENCIA") ? "999" : "124";
            lido.situacao = "P";
            lido.descricaoSituacao = "Processamento";
            lido.descricaoRetorno =
                f == "CONTINGENCIA" ? std::string("MDFe emitido em Contingência") : "NFe emitida em Contingência " + f;
            lido.descricaoFormaEmissao = f;
        }
        r = std::move(lido);
    } catch (const std::exception& e) {
        throw ErroManagerEDoc(ocultaSenha(
            std::string("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! ") + kQuebra +
            e.what()));
    }
}

// validaException runs first so that an exception reply is logged. The same test inside
// LeRetornoEvento then finds nothing, and only a reply of the wrong shape reaches the catch.
RetornoEvento ClienteManagerEDoc::lerRetornoEvento(const std::string& retorno) const {
    validaException(retorno);
    try {
        return LeRetornoEvento(retorno, delimitador_);
    } catch (const ErroManagerEDoc& e) {
        throw ErroManagerEDoc(ocultaSenha(e.what()));
    }
}

// ---- Operations ------------------------------------------------------------------------

std::string ClienteManagerEDoc::envia(TipoDocumento tipo, std::string arquivo) {
    // The batch text is taken by value and moved on, which spares a copy of what may be a large
    // file.
    return postar(std::string(Segmento(tipo)) + "/envia", Formulario().campo("arquivo", std::move(arquivo)));
}

// Asks for the documents of one batch; campos lists the wanted columns, separated by commas. The
// reply comes back raw, so the caller must check it for an exception.
std::string ClienteManagerEDoc::consultarLote(TipoDocumento tipo, const std::string& campos, const std::string& lote) {
    return obter(std::string(Segmento(tipo)) + "/consulta",
                 ParametrosURL("?Campos=").literal(campos).literal("&Visao=").literal(Visao(tipo))
                     .literal("&Filtro=lote=").valor(lote));
}

// Limits the answer to one document. With comVisao false the view is left out of the query.
std::string ClienteManagerEDoc::consultarChave(TipoDocumento tipo, const std::string& campos,
                                               const std::string& chave, bool comVisao) {
    ParametrosURL q("?limite=1&Campos=");
    q.literal(campos);
    if (comVisao) q.literal("&Visao=").literal(Visao(tipo));
    q.literal("&Filtro=chave=").valor(chave);
    return obter(std::string(Segmento(tipo)) + "/consulta", q);
}

// Sends the query and hands the reply on. The field list goes to both steps, because the reader
// checks the reply against what was asked.
void ClienteManagerEDoc::lePorChave(TipoDocumento tipo, const char* campos, const std::string& chave,
                                    TRetornoManager& r, double id_documento, bool vazioSemDocumento) {
    lerConsultaPorChave(tipo, campos, chave, consultarChave(tipo, campos, chave), r, id_documento, vazioSemDocumento);
}

// Reads a reply to a query by key, which may also have been obtained elsewhere. Order matters: an
// exception text is raised first, then a missing document is handled, and only a real line is
// checked and interpreted.
void ClienteManagerEDoc::lerConsultaPorChave(TipoDocumento tipo, const char* campos, const std::string& chave,
                                             const std::string& retorno, TRetornoManager& r, double id_documento,
                                             bool vazioSemDocumento) {
    validaException(retorno);
    // The first line with text is taken as the document; anything after it is ignored.
    std::string linha;
    for (const auto& l : Linhas(retorno))
        if (!core::trim(l).empty()) {
            linha = l;
            break;
        }
    // With this switch a document that is not there gives an empty result with key and id instead
    // of an error. "Nenhum registro" counts only in a line without the delimiter, since a real row
    // might hold those words in its description.
    if (vazioSemDocumento &&
        (linha.empty() || (contem(linha, "Nenhum registro") && (delimitador_.empty() || !contem(linha, delimitador_))))) {
        r = TRetornoManager{};
        r.id_documento = id_documento;
        r.chaveAcesso = chave;
        return;
    }
    if (linha.empty())
        throw ErroManagerEDoc("O Manager eDoc não retornou o documento de chave " + chave);
    // The expected count comes from the field list itself, so changing that list keeps the check
    // in step. An NF-e line with a field too few or too many is refused here, before its values
    // are read by position.
    if (tipo == TipoDocumento::NFe)
        if (const std::string erro = ConfereLinhaRetorno(linha, delimitador_, ContaCampos(campos), false);
            !erro.empty())
            throw ErroManagerEDoc(problemaDocumento("Retorno do Manager eDoc fora do formato: " + erro));
    interpretarRetornoManager(linha, r, id_documento, tipo);
}

void ClienteManagerEDoc::consultarNFePorChave(const std::string& chave, TRetornoManager& r, double id_documento) {
    lePorChave(TipoDocumento::NFe, CamposNFeChave, chave, r, id_documento);
}

void ClienteManagerEDoc::consultarCTePorChave(const std::string& chave, TRetornoManager& r, double id_documento) {
    lePorChave(TipoDocumento::CTe, CamposCTeChave, chave, r, id_documento);
}

void ClienteManagerEDoc::consultarMDFePorChave(const std::string& chave, TRetornoManager& r, double id_documento) {
    lePorChave(TipoDocumento::MDFe, CamposMDFeChave, chave, r, id_documento);
}

// Lets the caller see that the gateway lacks the document: r then holds only key and id, and its
// state is empty. NFC-e and NFS-e use the field list of the NF-e.
void ClienteManagerEDoc::consultarPorChaveParaResolver(TipoDocumento tipo, const std::string& chave,
                                                       TRetornoManager& r, double id_documento) {
    const char* campos = tipo == TipoDocumento::MDFe  ? CamposMDFeChave
                         : tipo == TipoDocumento::CTe ? CamposCTeChave
                                                      : CamposNFeChave;
    lePorChave(tipo, campos, chave, r, id_documento, true);
}

// An NFS-e is looked up by handle, integration id or RPS number instead of an access key. These
// three queries return the reply raw, with no test for an exception text.
std::string ClienteManagerEDoc::consultarNFSePorHandle(const std::string& handle) {
    return obter("nfse/consulta", ParametrosURL("?Campos=").literal(CamposNFSe)
                                      .literal("&visao=TspdNFSe&Filtro=handle=").valor(handle));
}

std::string ClienteManagerEDoc::consultarNFSePorIntegracao(const std::string& id) {
    return obter("nfse/consulta", ParametrosURL("?Campos=").literal(CamposNFSe)
                                      .literal("&visao=TspdNFSe&Filtro=idintegracao=").valor(id));
}

// "+and+" joins the conditions of the filter, the plus signs standing for blanks in a query. The
// conditions are literals, while the three values pass through valor.
std::string ClienteManagerEDoc::consultarNFSePorRps(const std::string& cnpj, const std::string& numero,
                                                    const std::string& serie) {
    return obter("nfse/consulta", ParametrosURL("?Campos=").literal(CamposNFSe)
                                      .literal("&Visao=TspdNFSe&Filtro=cnpj=").valor(cnpj)
                                      .literal("+and+nrps=").valor(numero).literal("+and+serie=").valor(serie));
}

// Only the column handle is asked for, so the trimmed reply is the handle itself.
std::string ClienteManagerEDoc::consultarHandleNFSe(const std::string& cnpj, const std::string& idIntegracao) {
    const std::string retorno =
        obter("nfse/consulta", ParametrosURL("?limite=1&Campos=handle&Visao=TspdNFSe&Filtro=cnpj=").valor(cnpj)
                                   .literal("+and+idintegracao=").valor(idIntegracao));
    validaException(retorno);
    // "Nothing found" arrives as ordinary text or as a blank reply. Without this test that text
    // would be returned as if it were a handle.
    if (contem(core::upper(retorno), "NENHUM") || core::trim(retorno).empty())
        throw ErroManagerEDoc("NFSe não encontrada no Manager e-Doc! CNPJ " + cnpj + "Código Integração: " +
                              idIntegracao);
    return core::trim(retorno);
}

// Column, view and closing tag differ by kind and have to be changed together: CortaXml ends the
// document at the tag chosen here. A blank reply gives an empty text, not an error.
std::string ClienteManagerEDoc::consultarXmlCancelamento(TipoDocumento tipo, const std::string& chave) {
    ParametrosURL q;
    const char* fechamento = "</procCancNFe>";
    switch (tipo) {
        case TipoDocumento::MDFe:
            q.literal("?limite=1&Campos=xmlcancdestinatario&Visao=TspdMDFe&Filtro=chave=");
            fechamento = "</procCancMDFe>";
            break;
        case TipoDocumento::CTe:
            q.literal("?limite=1&Campos=xmlctecancelamento&Visao=TspdCTe&Filtro=chave=");
            fechamento = "</procEventoCTe>";
            break;
        // The other kinds ask without a view and keep the closing tag set above.
        default:
            q.literal("?limite=1&Campos=xmlcancdestinatario&Filtro=chave=");
            break;
    }
    q.valor(chave);
    const std::string retorno = obter(std::string(Segmento(tipo)) + "/consulta", q);
    validaException(retorno);
    return CortaXml(semFimDeLinha(retorno), fechamento);
}

std::string ClienteManagerEDoc::consultarXmlMDFe(const std::string& chave) {
    return obter("mdfe/consulta", ParametrosURL("?limite=1&Campos=xml&Visao=TspdMDFe&Filtro=chave=").valor(chave));
}

// Restricted to authorised documents, up to 100 rows with the highest handle first. The reply is
// returned raw.
std::string ClienteManagerEDoc::consultarXmlAutorizado(TipoDocumento tipo, const std::string& chave) {
    return obter(std::string(Segmento(tipo)) + "/consulta",
                 ParametrosURL("?&Campos=xmldestinatario&Visao=").literal(Visao(tipo)).literal("&Filtro=chave=")
                     .valor(chave)
                     .literal("+and+situacao=AUTORIZADA&Limite=100&Inicio=0&Ordem=handle%20desc"));
}

std::string ClienteManagerEDoc::consultarSat(const std::string& idIntegracao) {
    return obter("nfce/consultaoffline", ParametrosURL("?consulta=sat&filtro=idintegracao=").valor(idIntegracao));
}

std::string ClienteManagerEDoc::resolve(TipoDocumento tipo, const std::string& chave) {
    return postar(std::string(Segmento(tipo)) + "/resolve", Formulario().campo("chaveNota", chave));
}

// For an NFS-e the document is named by city and handle, where the other kinds send the access
// key.
std::string ClienteManagerEDoc::resolveNFSe(const std::string& cidade, const std::string& handle) {
    return postar("nfse/resolve", Formulario().campo("NomeCidade", cidade).campo("Handle", handle));
}

std::string ClienteManagerEDoc::descarta(TipoDocumento tipo, const std::string& chave) {
    return postar(std::string(Segmento(tipo)) + "/descarta", Formulario().campo("chaveNota", chave));
}

std::string ClienteManagerEDoc::descartaNFSe(const std::string& cidade, const std::string& handle) {
    return postar("nfse/descarta", Formulario().campo("NomeCidade", cidade).campo("handle", handle));
}

// The event pairs come first and the company's fields after them, giving
// "ChaveNota=..&Justificativa=..&CNPJ=..&Grupo=..". CNPJ and group are those of the last set-up,
// so the client must be configured for the company that issued the document.
std::string ClienteManagerEDoc::cancela(TipoDocumento tipo, const std::string& chave, const std::string& justificativa) {
    Formulario f(Formulario::Forma::TextoEvento);
    f.evento({{"ChaveNota", chave}, {"Justificativa", justificativa}}).campo("CNPJ", cnpj_).campo("Grupo", grupo_);
    return postar(std::string(Segmento(tipo)) + "/cancela", f);
}

// Differs from cancela by the pair fuso, which belongs to the event and so stands before CNPJ and
// group.
std::string ClienteManagerEDoc::cancelaCTe(const std::string& chave, const std::string& justificativa,
                                           const std::string& fuso) {
    Formulario f(Formulario::Forma::TextoEvento);
    f.evento({{"ChaveNota", chave}, {"Justificativa", justificativa}, {"fuso", fuso}})
        .campo("CNPJ", cnpj_)
        .campo("Grupo", grupo_);
    return postar("cte/cancela", f);
}

// Sends the event line alone: no fields are added, so the body has neither CNPJ nor group.
std::string ClienteManagerEDoc::cancelaMDFe(const std::string& chave, const std::string& justificativa,
                                            const std::string& dhEvento) {
    Formulario f(Formulario::Forma::TextoEvento);
    f.evento({{"ChaveNota", chave}, {"Justificativa", justificativa}, {"DHEvento", dhEvento}});
    return postar("mdfe/cancela", f);
}

std::string ClienteManagerEDoc::cancelaNFSe(const std::string& cidade, const std::string& serieRps,
                                            const std::string& numRps, const std::string& idIntegracao) {
    return postar("nfse/cancela", Formulario()
                                      .campo("NomeCidade", cidade)
                                      .campo("SerieRPS", serieRps)
                                      .campo("NumRPS", numRps)
                                      .campo("IDIntegracao", idIntegracao)
                                      .campo("CNPJ", cnpj_)
                                      .campo("Grupo", grupo_));
}

// Sends a range of numbers of one series and year, for the CNPJ of the last set-up. The group is
// added only if the caller asks for it.
std::string ClienteManagerEDoc::inutiliza(TipoDocumento tipo, const std::string& ano, const std::string& serie,
                                          const std::string& numeroInicial, const std::string& numeroFinal,
                                          const std::string& justificativa, bool comGrupo) {
    Formulario f;
    f.campo("Ano", ano).campo("Serie", serie).campo("NFIni", numeroInicial).campo("NFFin", numeroFinal)
        .campo("CNPJ", cnpj_).campo("Justificativa", justificativa);
    if (comGrupo) f.campo("Grupo", grupo_);
    return postar(std::string(Segmento(tipo)) + "/inutiliza", f);
}

// Sends the same pairs twice in one body: as the event line, and as the field arquivo, a text with
// one "name=value" line per pair. Both are built from one list, so they can't differ.
std::string ClienteManagerEDoc::cartaCorrecao(const std::string& chave, const std::string& dhEvento,
                                              const std::string& orgao, int sequencia,
                                              const std::string& correcao, const std::string& fuso) {
    const std::vector<std::pair<std::string, std::string>> pares = {
        {"DOCUMENTO", "CCE"}, {"chavenota", chave}, {"dhEvento", dhEvento}, {"orgao", orgao},
        {"SeqEvento", std::to_string(sequencia)}, {"correcao", correcao}, {"lote", "0"}, {"fuso", fuso}};
    std::string arquivo;
    // The values stay unencoded here because corpo encodes the finished text as the value of
    // arquivo; encoding them now would do it twice.
    for (const auto& [n, v] : pares) arquivo += n + "=" + v + kQuebra;
    Formulario f(Formulario::Forma::TextoEvento);
    f.evento(pares).campo("arquivo", arquivo);
    return postar("nfe/envia", f);
}

// The fields go out as lines of one encoded text, not as separate form values, so their order is
// the order of the list.
std::string ClienteManagerEDoc::email(TipoDocumento tipo,
                                      const std::vector<std::pair<std::string, std::string>>& campos) {
    Formulario f(Formulario::Forma::TextoCodificado);
    for (const auto& [n, v] : campos) f.campo(n, v);
    return postar(std::string(Segmento(tipo)) + "/email", f);
}

std::string ClienteManagerEDoc::imprime(TipoDocumento tipo, const ParametrosURL& query) {
    return obter(std::string(Segmento(tipo)) + "/imprime", query);
}

// For a CT-e the printer name goes out empty and the argument impressora has no effect; the other
// kinds send it encoded.
std::string ClienteManagerEDoc::imprimeNaImpressora(TipoDocumento tipo, const std::string& chave,
                                                    const std::string& impressora) {
    ParametrosURL q("?ChaveNota=");
    q.valor(chave);
    if (tipo == TipoDocumento::CTe)
        q.literal("&Url=2&Impressora=&ModoImpressao=impressora&quantidade=1");
    else
        q.literal("&Impressora=").valor(impressora).literal("&ModoImpressao=Impressora&quantidade=1&Url=0");
    return imprime(tipo, q);
}

// Asks for the address of the PDF instead of the file and checks that the reply really is one. The
// result is a complete address, fit to be passed to baixar.
std::string ClienteManagerEDoc::enderecoPdf(TipoDocumento tipo, const std::string& chave) {
    ParametrosURL q("?ChaveNota=");
    q.valor(chave);
    if (tipo == TipoDocumento::NFe) q.literal("&url=1&ModoImpressao=PDF");
    else if (tipo == TipoDocumento::MDFe) q.literal("&Url=1");
    else q.literal("&url=1");
    const std::string retorno = imprime(tipo, q);
    validaException(retorno);
    try {
        return LeEndereco(retorno, delimitador_);
    } catch (const ErroManagerEDoc& e) {
        throw ErroManagerEDoc(ocultaSenha(e.what()));
    }
}

std::string ClienteManagerEDoc::printManager(const std::string& chave, TipoDocumento tipo) {
    return postar("printmanager", Formulario()
                                      .campo("chave", chave)
                                      .campo("Visao", Visao(tipo))
                                      .campo("sincronizadopm", "0")
                                      .campo("cnpj", cnpj_)
                                      .campo("grupo", grupo_));
}

std::string ClienteManagerEDoc::xml(TipoDocumento tipo, const std::string& chave) {
    return obter(std::string(Segmento(tipo)) + "/xml", ParametrosURL("?ChaveNota=").valor(chave));
}

std::string ClienteManagerEDoc::xmlCTeExportacao(const std::string& chave) {
    return obter("cte/xml", ParametrosURL("?Grupo=").valor(grupo_).literal("&CNPJ=").valor(cnpj_)
                                .literal("&chavenota=").valor(chave));
}

// Like enderecoPdf, expects an address as the reply; the documents themselves are not in it. An
// exception text is raised and logged before the address is read.
std::string ClienteManagerEDoc::exportaXmlNFSe(const std::string& dataInicial, const std::string& dataFinal,
                                               const std::string& numeroInicial, const std::string& numeroFinal,
                                               const std::string& cidade) {
    const std::string retorno = postar("nfse/exportaxml", Formulario()
                                                              .campo("DtInicial", dataInicial)
                                                              .campo("DtFinal", dataFinal)
                                                              .campo("NInicial", numeroInicial)
                                                              .campo("NFinal", numeroFinal)
                                                              .campo("Tipo", "EMISSAO")
                                                              .campo("NomeCidade", cidade)
                                                              .campo("URL", "1")
                                                              .campo("CNPJ", cnpj_));
    validaException(retorno);
    try {
        return LeEndereco(retorno, delimitador_);
    } catch (const ErroManagerEDoc& e) {
        throw ErroManagerEDoc(ocultaSenha(e.what()));
    }
}

std::string ClienteManagerEDoc::status(TipoDocumento tipo) { return obter(std::string(Segmento(tipo)) + "/status"); }

// Returns quietly when the gateway answers without an exception text. A connection failure and an
// exception reply both end in the same message, with the cause on its second line.
void ClienteManagerEDoc::verificarManagerAtivo(TipoDocumento tipo) {
    try {
        validaException(obter(std::string(Segmento(tipo)) + "/modo"));
    } catch (const std::exception& e) {
        throw ErroManagerEDoc(ocultaSenha(
            std::string("Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo.") + kQuebra +
            e.what()));
    }
}

// The path "modo" serves several commands that differ only in the query: none for the check above,
// Modo, GetConfig and the certificate's expiry below.
std::string ClienteManagerEDoc::modo(TipoDocumento tipo, const std::string& m) {
    return obter(std::string(Segmento(tipo)) + "/modo", ParametrosURL("?Modo=").valor(m));
}

std::string ClienteManagerEDoc::configuracao(TipoDocumento tipo) {
    return obter(std::string(Segmento(tipo)) + "/modo", ParametrosURL("?GetConfig=1"));
}

// The city is sent only for an NFS-e. Group and CNPJ come from the last set-up, so the answer is
// about that company.
std::string ClienteManagerEDoc::vencimentoCertificado(TipoDocumento tipo, const std::string& cidade) {
    ParametrosURL q("?GETVENCIMENTOCERTIFICADO");
    if (tipo == TipoDocumento::NFSe) q.literal("&nomecidade=").valor(cidade);
    q.literal("&Grupo=").valor(grupo_).literal("&CNPJ=").valor(cnpj_);
    return obter(std::string(Segmento(tipo)) + "/modo", q);
}

std::string ClienteManagerEDoc::imprimirUnidadeTributada(bool imprimir) {
    return obter("nfe/modo", ParametrosURL(imprimir ? "?ImprimirUnidadeTributada=1" : "?ImprimirUnidadeTributada=0"));
}

// Reads one entry of the gateway's configuration: a line "NumeroAutomatico=1" gives "1", and a
// missing line gives an empty text. The kind is accepted in any letter case and with blanks around
// it; NFS-e is not among those supported.
std::string ClienteManagerEDoc::consultarNumeracaoAutomatica(const std::string& tipo) {
    const std::string t = core::upper(core::trim(tipo));
    TipoDocumento k;
    if (t == "NFE") k = TipoDocumento::NFe;
    else if (t == "NFCE") k = TipoDocumento::NFCe;
    else if (t == "CTE") k = TipoDocumento::CTe;
    else if (t == "MDFE") k = TipoDocumento::MDFe;
    else throw core::Exception("Tipo de documento inválido para a numeração automática: " + tipo);
    const std::string retorno = configuracao(k);
    validaException(retorno);
    return ValorDe(retorno, "NumeroAutomatico");
}

// The data travel as an event line without CNPJ or group, as in cancelaMDFe. The event's sequence
// number is fixed at 1.
std::string ClienteManagerEDoc::encerraMDFe(const std::string& chave, const std::string& dhEvento,
                                            const std::string& protocolo, const std::string& dataEncerramento,
                                            const std::string& codUf, const std::string& codMunicipio) {
    Formulario f(Formulario::Forma::TextoEvento);
    f.evento({{"ChaveNota", chave},
              {"DHEvento", dhEvento},
              {"NumProtocolo", protocolo},
              {"SequenciaEvento", "1"},
              {"DataEncerramento", dataEncerramento},
              {"CodUfEncerramento", codUf},
              {"CodMunicipioEncerramento", codMunicipio}});
    return postar("mdfe/encerra", f);
}

// Built like encerraMDFe but sent to its own path; the driver's name and CPF take the place of the
// closing date and location.
std::string ClienteManagerEDoc::incluiCondutorMDFe(const std::string& chave, const std::string& dhEvento,
                                                   const std::string& protocolo, const std::string& nome,
                                                   const std::string& cpf) {
    Formulario f(Formulario::Forma::TextoEvento);
    f.evento({{"ChaveNota", chave},
              {"DHEvento", dhEvento},
              {"NumProtocolo", protocolo},
              {"SequenciaEvento", "1"},
              {"Documento", "ICO"},
              {"NomeCondutor", nome},
              {"CPFCondutor", cpf}});
    return postar("mdfe/inccond", f);
}

} // namespace ClienteEDoc
