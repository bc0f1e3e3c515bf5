#include <algorithm>
#include "edoc/testing/ManagerEDocFalso.h"

#include "core/datetime.h"
#include "core/format.h"
#include "edoc/testing/Autoridade.h"

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cctype>
#include <functional>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>

namespace ClienteEDoc::testing {

namespace {

// A one-page PDF showing `texto` (Helvetica), with a correct cross-reference
// table, so that viewers and PDF tools take it as it is.
std::string pdfDoDocumento(const std::string& texto) {
    // Parentheses delimit a PDF string and the backslash escapes, so each of them gets a backslash
    // in front. Left bare, an unbalanced parenthesis would end the string early or leave it open.
    std::string escapado;
    for (char c : texto) {
        if (c == '(' || c == ')' || c == '\\') escapado += '\\';
        escapado += c;
    }
    const std::string conteudo = "BT /F1 16 Tf 60 780 Td (" + escapado + ") Tj ET";
    // Object n is objetos[n - 1], and references such as "3 0 R" rely on that order. /Length
    // counts the bytes of the content stream alone, without the line breaks around it.
    const std::string objetos[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(conteudo.size()) + " >>\nstream\n" + conteudo + "\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> posicoes;
    for (std::size_t i = 0; i < 5; ++i) {
        // The offset is taken before the object is appended, since the table must point at the
        // byte where "n 0 obj" begins. The header line has 9 bytes, so object 1 starts at offset
        // 9.
        posicoes.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // Six entries for five objects: entry 0 heads the list of free objects, which the format
    // requires, and /Size in the trailer counts it too.
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (std::size_t p : posicoes) {
        // A table entry must be exactly 20 bytes long, so the offset is padded to ten digits: 9
        // becomes "0000000009". The space before the line break belongs to that width.
        std::string n = std::to_string(p);
        pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// trata cuts this prefix from the path by its length. The route patterns in the constructor spell
// the same text, so they must change together.
constexpr const char* kRaiz = "/ManagerAPIWeb/";

std::string minusculas(std::string s) {
    // The cast keeps bytes of accented UTF-8 letters from reaching std::tolower as negative
    // values, for which its behaviour is undefined.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string maiusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Trims spaces and control characters from both ends. The comparison is unsigned so that UTF-8
// bytes of 0x80 and above are not taken for values below the space and cut off.
std::string apara(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

// Keeps empty pieces: "a,,b" split at "," gives "a", "" and "b", and an empty text gives one empty
// piece, never an empty list. sep must not be empty, or the search would not move forward.
std::vector<std::string> divide(const std::string& s, const std::string& sep) {
    std::vector<std::string> r;
    std::size_t inicio = 0;
    while (true) {
        const auto p = s.find(sep, inicio);
        if (p == std::string::npos) {
            r.push_back(s.substr(inicio));
            return r;
        }
        r.push_back(s.substr(inicio, p - inicio));
        inicio = p + sep.size();
    }
}

// The second argument also turns "+" into a space, as form encoding has it.
std::string decodifica(const std::string& s) { return httplib::detail::decode_url(s, true); }

// name=value pairs separated by "&", each side decoded.
std::vector<std::pair<std::string, std::string>> paresFormulario(const std::string& texto) {
    std::vector<std::pair<std::string, std::string>> r;
    if (texto.empty()) return r;
    // The text is split before it is decoded, so that an encoded "&" or "=" inside a value stays
    // part of it: "a=1%262" gives the value "1&2".
    for (const auto& parte : divide(texto, "&")) {
        if (parte.empty()) continue;
        // Only the first "=" separates name from value, so "Filtro=chave=123" gives the name
        // "Filtro" and the value "chave=123". A piece with no "=" becomes a name with an empty
        // value.
        const auto igual = parte.find('=');
        if (igual == std::string::npos) r.emplace_back(decodifica(parte), std::string());
        else r.emplace_back(decodifica(parte.substr(0, igual)), decodifica(parte.substr(igual + 1)));
    }
    return r;
}

// The whole body decoded, then name=value lines.
std::vector<std::pair<std::string, std::string>> paresTexto(const std::string& corpo) {
    std::vector<std::pair<std::string, std::string>> r;
    // Decoding comes first here, unlike in paresFormulario, because the line breaks that separate
    // the pairs are themselves encoded in the body.
    std::string texto = decodifica(corpo);
    for (auto& l : divide(texto, "\n")) {
        // Lines may end in CRLF or LF. The CR is dropped before the empty test, so that a blank
        // CRLF line is skipped as well.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.empty()) continue;
        const auto igual = l.find('=');
        if (igual == std::string::npos) r.emplace_back(l, std::string());
        else r.emplace_back(l.substr(0, igual), l.substr(igual + 1));
    }
    return r;
}

// Converts the reply for a Latin-1 charset, one output byte per character. What Latin-1 cannot
// hold becomes a single "?", however many bytes it took in UTF-8.
std::string utf8ParaLatin1(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            r += s[i];
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size()) {
            // The lead bytes 0xC2 and 0xC3 cover exactly U+0080 to U+00FF. For "ç", the bytes C3
            // A7 give (3 << 6) | 0x27 = 0xE7, its Latin-1 code.
            r += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F));
            ++i;
        } else {
            // The continuation bytes are skipped with their lead byte, so the three bytes of "€"
            // leave one "?" and not three.
            r += '?';
            while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    return r;
}

// Builds a minimal XML around the key and protocol, or around the number for an NFS-e. An NFC-e
// has no branch of its own and takes the NF-e form at the end.
std::string procXml(const DocumentoFalso& d) {
    if (d.tipo == "cte")
        return "<cteProc versao=\"4.00\"><CTe><infCte Id=\"CTe" + d.chave + "\"/></CTe><protCTe><nProt>" +
               d.protocolo + "</nProt></protCTe></cteProc>";
    if (d.tipo == "mdfe")
        return "<mdfeProc versao=\"3.00\"><MDFe><infMDFe Id=\"MDFe" + d.chave + "\"/></MDFe><protMDFe><nProt>" +
               d.protocolo + "</nProt></protMDFe></mdfeProc>";
    if (d.tipo == "nfse") return "<CompNfse><Numero>" + d.numero + "</Numero></CompNfse>";
    // The additional information carries a "|" on purpose: the XML field may
    // hold the delimiter.
    return "<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe" + d.chave + "\"><infAdic>Pedido 12|3</infAdic>"
           "</infNFe></NFe><protNFe><nProt>" + d.protocolo + "</nProt></protNFe></nfeProc>";
}

// Lets a query column carry XML unescaped. The text given must not itself contain the closing mark
// of the section.
std::string cdata(const std::string& xml) { return "<![CDATA[" + xml + "]]>"; }

// The workstation clock (core::Clock, which tests replace) as the gateway reports its dates.
std::string agora() { return core::formatDateTime("dd/mm/yyyy hh:nn:ss", core::Clock::now()); }

// "NF-e", "CT-e", "MDF-e": the kind a text names.
std::string siglaDe(const std::string& tipo) {
    // An NFC-e, like a type not listed here, gets the NF-e name.
    if (tipo == "cte") return "CT-e";
    if (tipo == "mdfe") return "MDF-e";
    if (tipo == "nfse") return "NFS-e";
    return "NF-e";
}

// Checks the two modulo 11 digits of a CNPJ. For 11111111000191 the first twelve digits add up to
// 46, remainder 2, digit 9; with that 9 included the sum is 65, remainder 10, digit 1; both match
// the text.
bool cnpjComDigitos(const std::string& c) {
    // The size is tested first, so c[0] exists when the last test reads it. That test refuses
    // fourteen equal digits, as "00000000000000" would otherwise pass the arithmetic.
    if (c.size() != 14 || c.find_first_not_of("0123456789") != std::string::npos ||
        c.find_first_not_of(c[0]) == std::string::npos)
        return false;
    auto digito = [&](std::size_t n) {
        int soma = 0, peso = 2;
        // Runs from the digit nearest the check digit to the left, with weights 2 to 9 and then 2
        // again. The condition decrements i, so the body sees n - 1 down to 0.
        for (std::size_t i = n; i-- > 0;) {
            soma += (c[i] - '0') * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        // Remainders 0 and 1 both give the digit 0, since 11 - r would then have two digits.
        const int r = soma % 11;
        return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
    };
    return digito(12) == c[12] && digito(13) == c[13];
}

// The CNPJ of a gateway cookie ("ManagerAPIWeb=cnpj=" + CNPJ + "&grupo=" ...).
std::string cnpjDoCookie(const std::string& cookie) {
    const std::string inicio = "ManagerAPIWeb=cnpj=";
    // A cookie that does not begin with the expected text gives an empty CNPJ, which callers treat
    // as none. Without a "&" the rest of the cookie is taken.
    if (cookie.rfind(inicio, 0) != 0) return {};
    const auto fim = cookie.find('&', inicio.size());
    return cookie.substr(inicio.size(), fim == std::string::npos ? std::string::npos : fim - inicio.size());
}

} // namespace

// Looks the name up without regard to case and returns the first match. A missing field and an
// empty one both give "", so callers cannot tell them apart.
std::string RequisicaoRecebida::campo(const std::string& nome) const {
    const std::string alvo = minusculas(nome);
    for (const auto& [n, v] : campos)
        if (minusculas(n) == alvo) return v;
    return {};
}

struct ManagerEDocFalso::Impl {
    std::string d;   // delimiter
    httplib::Server srv;
    std::thread thread;
    int porta = 0;
    // Atomic because a slow reply in trata reads it while waiting without the mutex, as parar sets
    // it from another thread.
    std::atomic<bool> parando{false};

    // Not recursive: the methods below do not lock it themselves, apart from trata, and code that
    // already holds it must not call a public method that locks.
    mutable std::mutex m;
    // The one set of credentials accepted while empresas is empty; once companies are listed,
    // cookieAceito checks theirs instead.
    std::string grupo = "GRUPO", usuario = "usuario", senha = "senha";
    std::vector<EmpresaFalsa> empresas;
    std::string ambiente = "2";
    // trata calls this while it holds the mutex, so the function must not call back into the
    // locking methods of the gateway.
    std::function<void(const std::string&)> registro;
    bool guardaRequisicoes = true;
    bool ecoaCookie = false;
    // Consulted for the type "nfe" when the submission is not handed to an Autoridade.
    bool exigeCamposNFe = true;
    // When set, the gateway is in strict mode: cookies need a valid CNPJ, and TX2 texts go to this
    // object instead of to leTx2 and the scripts alone.
    std::shared_ptr<Autoridade> autoridade;
    std::shared_ptr<ArmazemNFSe> armazemNFSe;
    bool nfseSemChave = false;
    // 32 shifted left by 20 is 33,554,432 bytes.
    std::size_t limiteCorpo = std::size_t(32) << 20;
    // Keyed by the access key, by IdIntegracao for a SAT coupon, and also by IdIntegracao for an
    // NFS-e whose text gives no key.
    std::map<std::string, Roteiro> roteiros;
    // A fault bound to one document of a route; an empty chave makes it apply to whatever key the
    // request names.
    struct FalhaRota {
        std::string chave;
        Falha falha;
    };
    std::map<std::string, std::vector<FalhaRota>> falhas;
    // Kept in the order of submission, which consulta relies on for "handle desc". Replacing an
    // entry keeps its place, and pointers from acha and achaPor are good only until the list grows
    // or shrinks.
    std::vector<DocumentoFalso> docs;
    std::map<std::string, std::string> statusTexto, configTexto, modos;
    std::map<std::string, bool> modoRecusado;
    std::string vencimento = "31/12/2027";
    std::string charset = "utf-8";
    // Contents by file name, served from memory under /arquivos/. imprime and exportaxml fill it,
    // and so can a test.
    std::map<std::string, std::string> arquivos;
    std::vector<RequisicaoRecebida> recebidas;
    // novoProtocolo increments before use, so the first protocol is 100000000000001. Keeping
    // fifteen digits is what the starting value is for.
    long long contador = 100000000000000LL;
    // Shared by NFS-e handles and SAT coupon numbers, so the two sequences interleave. The first
    // one given is 1001, and respostaGuardada raises it above the handles found in the store.
    int handles = 1000;

    std::string novoProtocolo() { return std::to_string(++contador); }

    // Returns a pointer into docs so that callers can change the entry in place, or null when no
    // document has the key. It must not be kept across a push_back or erase.
    DocumentoFalso* acha(const std::string& chave) {
        for (auto& doc : docs)
            if (doc.chave == chave) return &doc;
        return nullptr;
    }
    DocumentoFalso* achaPor(const std::function<bool(const DocumentoFalso&)>& f) {
        for (auto& doc : docs)
            if (f(doc)) return &doc;
        return nullptr;
    }

    // With "|" as delimiter, a refused login reads "EXCEPTION|EspdManAuthException|Usuário ou
    // senha inválidos". Clients tell a failure from a normal reply by this shape, since the HTTP
    // status does not change.
    std::string excecao(const std::string& nome, const std::string& texto) const {
        return "EXCEPTION" + d + nome + d + texto;
    }
    static std::string naoEncontrado(const std::string& tipo) {
        if (tipo == "cte") return "EspdManCTeHandleNotFoundException";
        if (tipo == "mdfe") return "EspdManMDFeHandleNotFoundException";
        if (tipo == "nfse") return "EspdManNFSeHandleNotFoundException";
        return "EspdManNFeHandleNotFoundException";
    }

    // Writes one outcome into the document. r comes apart from ro because resolve applies
    // depoisDoResolve from the same script that gave the first outcome. Only an authorisation and
    // a denial draw a new protocol; the other outcomes leave protocolo as it was.
    void aplica(DocumentoFalso& doc, Resultado r, const Roteiro& ro) {
        switch (r) {
            case Resultado::Autorizada:
                doc.situacao = "AUTORIZADA";
                // The code is set before the text, because the NFC-e wording depends on it: a
                // script with codigo "150" gets the text for an authorisation out of time.
                doc.cstat = ro.codigo.empty() ? "100" : ro.codigo;
                doc.motivo = doc.tipo == "cte"    ? "Autorizado o uso do CT-e"
                           : doc.tipo == "mdfe"   ? "Autorizado o uso do MDF-e"
                           : doc.tipo == "nfse"   ? "NFS-e autorizada pela prefeitura"
                           : doc.tipo == "nfce"   ? (doc.cstat == "150" ? "Autorizado o uso da NFC-e, autorizacao fora de prazo"
                                                                         : "Autorizado o uso da NFC-e")
                                                  : "Autorizado o uso da NF-e";
                doc.protocolo = novoProtocolo();
                doc.dtAutorizacao = agora();
                break;
            case Resultado::Rejeitada:
                doc.situacao = "REJEITADA";
                doc.cstat = ro.codigo.empty() ? "539" : ro.codigo;
                doc.motivo = ro.motivo.empty() ? "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso"
                                               : ro.motivo;
                break;
            case Resultado::EmProcessamento:
                // "RECEBIDA" is the state that resolve acts on. The script's codigo and motivo are
                // not used for this outcome.
                doc.situacao = "RECEBIDA";
                doc.cstat = "105";
                doc.motivo = "Lote em processamento";
                break;
            case Resultado::Registrada:
                doc.situacao = "REGISTRADA";
                doc.cstat = "999";
                doc.motivo = ro.motivo.empty() ? "Documento registrado em contingencia" : ro.motivo;
                break;
            case Resultado::Denegada:
                doc.situacao = "DENEGADA";
                doc.cstat = ro.codigo.empty() ? "301" : ro.codigo;
                doc.motivo = ro.motivo.empty() ? "Uso Denegado: Irregularidade fiscal do emitente" : ro.motivo;
                doc.protocolo = novoProtocolo();
                break;
        }
    }

    // The document's XML with its authorisation: the authority's in the strict
    // mode ("" for a document it does not hold).
    std::string xmlDe(const DocumentoFalso& doc) const {
        // NFS-e documents are not held by the authority, so their XML is built here in strict mode
        // too.
        if (autoridade && doc.tipo != "nfse") return autoridade->proc(doc.chave);
        return procXml(doc);
    }

    // Gives one column of a query. Names are matched without case or outer spaces, and several are
    // aliases of one member. An unknown name gives "", so the row keeps the number of columns
    // asked for.
    std::string valorCampo(const DocumentoFalso& doc, const std::string& campo) const {
        const std::string c = minusculas(apara(campo));
        if (c == "nprotenvio" || c == "nprotocolo") return doc.protocolo;
        if (c == "chave") return doc.chave;
        if (c == "cstat") return doc.cstat;
        if (c == "xmotivo" || c == "motivo") return doc.motivo;
        if (c == "situacao") return doc.situacao;
        // Derived from the address: a document has been e-mailed once doc.email is set, which the
        // email operation does.
        if (c == "envemail") return doc.email.empty() ? "0" : "1";
        if (c == "email" || c == "emailtomador") return doc.email;
        if (c == "dtcancelamento") return doc.dtCancelamento;
        if (c == "dtautorizacao") return doc.dtAutorizacao;
        if (c == "nnf" || c == "numero" || c == "nct" || c == "nmdf" || c == "nrps") return doc.numero;
        if (c == "serie") return doc.serie;
        if (c == "nprotcanc") return doc.nprotcanc;
        if (c == "dtencerramento") return doc.dtEncerramento;
        if (c == "nprotenc") return doc.nprotenc;
        if (c == "nlote") return doc.lote;
        if (c == "handle") return doc.handle;
        if (c == "idintegracao") return doc.idintegracao;
        // A cancelled or closed document was authorised before, so its XML stays available. One
        // received, rejected or denied gives an empty column.
        const bool autorizado = doc.situacao == "AUTORIZADA" || doc.situacao == "CANCELADA" ||
                                doc.situacao == "ENCERRADA";
        if (c == "xmldestinatario" || c == "xmlcteautorizado") {
            // The empty case is tested before wrapping, so a missing XML gives an empty column and
            // not an empty CDATA section.
            const std::string xml = autorizado ? xmlDe(doc) : "";
            return xml.empty() ? "" : cdata(xml);
        }
        if (c == "xml") return autorizado ? xmlDe(doc) : "";
        // The authority's own cancellation event comes first. When it has none, control falls
        // through to the short XML built below.
        if ((c == "xmlcancdestinatario" || c == "xmlctecancelamento") && autoridade && doc.situacao == "CANCELADA")
            if (std::string p = autoridade->procCancelamento(doc.chave); !p.empty()) return cdata(p);
        if (c == "xmlcancdestinatario") {
            if (doc.situacao != "CANCELADA") return "";
            const std::string tag = doc.tipo == "mdfe" ? "procCancMDFe" : "procCancNFe";
            return cdata("<" + tag + " versao=\"1.00\"><nProt>" + doc.nprotcanc + "</nProt></" + tag + ">");
        }
        if (c == "xmlctecancelamento")
            return doc.situacao == "CANCELADA"
                       ? cdata("<procEventoCTe><nProt>" + doc.nprotcanc + "</nProt></procEventoCTe>")
                       : "";
        return {};
    }

    // Conditions are joined by " and " and must all hold, as in "chave=123 and
    // situacao=autorizada". A condition without "=" matches nothing, which includes an empty
    // filter. Names not listed here do not restrict the result.
    bool atende(const DocumentoFalso& doc, const std::string& filtro) const {
        for (const auto& cond : divide(filtro, " and ")) {
            const auto igual = cond.find('=');
            if (igual == std::string::npos) return false;
            const std::string nome = minusculas(apara(cond.substr(0, igual)));
            const std::string valor = apara(cond.substr(igual + 1));
            if (nome == "chave" && doc.chave != valor) return false;
            if (nome == "lote" && doc.lote != valor) return false;
            if (nome == "handle" && doc.handle != valor) return false;
            if (nome == "idintegracao" && doc.idintegracao != valor) return false;
            if (nome == "nrps" && doc.numero != valor) return false;
            if (nome == "serie" && doc.serie != valor) return false;
            // A document with no CNPJ recorded passes whatever the filter asks; envia records one
            // for NFS-e documents.
            if (nome == "cnpj" && !doc.cnpj.empty() && doc.cnpj != valor) return false;
            if (nome == "situacao" && maiusculas(doc.situacao) != maiusculas(valor)) return false;
        }
        return true;
    }

    // Builds one CRLF-ended row per matching document, its columns in the order of Campos and
    // joined by the delimiter. With no row, a fixed sentence is returned instead of an empty text.
    std::string consulta(const std::string& tipo, const RequisicaoRecebida& q) const {
        const auto campos = divide(q.campo("Campos"), ",");
        const std::string filtro = q.campo("Filtro");
        std::string limiteTexto = q.campo("limite");
        // The limit counts matching rows, not documents looked at, and is 1000 when the request
        // gives none.
        std::size_t limite = 1000;
        if (!limiteTexto.empty()) limite = static_cast<std::size_t>(std::stoul(limiteTexto));
        std::string r;
        std::size_t n = 0;
        // "Ordem=handle desc": the latest submission first.
        std::vector<const DocumentoFalso*> ordem;
        // Pointers are sorted instead of the documents, so the reversal leaves docs in its own
        // order.
        for (const auto& doc : docs) ordem.push_back(&doc);
        if (minusculas(apara(q.campo("Ordem"))) == "handle desc") std::reverse(ordem.begin(), ordem.end());
        for (const DocumentoFalso* p : ordem) {
            const DocumentoFalso& doc = *p;
            if (n >= limite) break;
            if (doc.tipo != tipo || !atende(doc, filtro)) continue;
            std::string linha;
            for (std::size_t i = 0; i < campos.size(); ++i) {
                if (i > 0) linha += d;
                linha += valorCampo(doc, campos[i]);
            }
            r += linha + "\r\n";
            ++n;
        }
        return n == 0 ? std::string("Nenhum registro encontrado") : r;
    }

    // What an NF-e must carry for the authority's schema: the nature of the
    // operation, the municipality of the taxable event, the recipient's id,
    // and each item's description and ICMS situation (CST or CSOSN).
    struct ConferenciaNFe {
        bool natOp = false, cMunFG = false, destinatario = false;
        bool noItem = false, xProd = false, cst = false;
        std::string falta;
        void campo(const std::string& nome, const std::string& valor) {
            // An empty value counts as a missing field, so "natOp_B04=" is still reported as
            // lacking.
            if (valor.empty()) return;
            if (nome == "NATOP_B04") natOp = true;
            else if (nome == "CMUNFG_B12") cMunFG = true;
            else if (nome == "CNPJ_E02" || nome == "CPF_E03" || nome == "IDESTRANGEIRO_E03A") destinatario = true;
            else if (noItem && nome == "XPROD_I04") xProd = true;
            else if (noItem && (nome == "CST_N12" || nome == "CSOSN_N12A")) cst = true;
        }
        // The item flags start again for each item; otherwise the description of item 1 would hide
        // its absence in item 2.
        void abreItem() {
            noItem = true;
            xProd = cst = false;
        }
        void fechaItem() {
            // Only the first gap is kept. Clearing noItem makes a second call harmless, which
            // matters because resultado calls it again.
            if (noItem && falta.empty()) {
                if (!xProd) falta = "xProd_I04";
                else if (!cst) falta = "CST_N12";
            }
            noItem = false;
        }
        std::string resultado() {
            // Closes an item whose SALVARITEM never came. Gaps in items are reported before those
            // of the header, and a text with no item at all is judged by its header alone.
            fechaItem();
            if (!falta.empty()) return falta;
            if (!natOp) return "natOp_B04";
            if (!cMunFG) return "cMunFG_B12";
            if (!destinatario) return "CNPJ_E02";
            return {};
        }
    };

    // The documents of a TX2 text; for an NF-e, `faltas` gets, per document,
    // the first mandatory field it lacks ("" when none).
    std::vector<DocumentoFalso> leTx2(const std::string& tipo, const std::string& texto, std::string& lote,
                                      std::vector<std::string>* faltas = nullptr) {
        std::vector<DocumentoFalso> r;
        DocumentoFalso atual;
        ConferenciaNFe conferencia;
        bool dentro = false, algum = false;
        // The batch header of the CT-e texts ("incluirenviCTe", "idLote=",
        // "versao=", "salvarenviCTe"), whose documents open with "incluirCTe"
        // and keep their groups until the next one.
        bool cabecalho = false;
        // A text without any opening word is read as one single document made of all its lines;
        // with one, lines outside a document are ignored.
        const bool marcado = maiusculas(texto).find("INCLUIR") != std::string::npos;
        // Ends the current document and resets the state. A document is kept only if a field was
        // read, so two opening words in a row add nothing. faltas grows in step with r, which lets
        // envia use the same index for both.
        auto fecha = [&] {
            if (algum) {
                r.push_back(atual);
                if (faltas) faltas->push_back(conferencia.resultado());
            }
            atual = DocumentoFalso{};
            conferencia = ConferenciaNFe{};
            algum = false;
        };
        for (auto& l : divide(texto, "\n")) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            const std::string u = maiusculas(apara(l));
            // The header closes a document still open and takes lines away from documents: until
            // SALVARENVICTE only idLote is read from them.
            if (u == "INCLUIRENVICTE") {
                fecha();
                cabecalho = true;
                dentro = false;
                continue;
            }
            if (u == "SALVARENVICTE") {
                cabecalho = false;
                continue;
            }
            // An MDF-e's batch words hold its main row; its groups follow.
            if (u == "INCLUIRENVIMDFE") {
                // dentro stays true past SALVARENVIMDFE, which is skipped below, so the groups
                // after it are still added to this document.
                fecha();
                dentro = true;
                continue;
            }
            if (u == "SALVARENVIMDFE") continue;
            if (cabecalho) {
                const auto i = l.find('=');
                if (i != std::string::npos && maiusculas(apara(l.substr(0, i))) == "IDLOTE")
                    lote = apara(l.substr(i + 1));
                continue;
            }
            // An NFS-e batch holds its RPS between "INCLUIRRPS" and "SALVARRPS";
            // the invoice and service groups after each RPS belong to no document here.
            if (u == "INCLUIR" || u == "INCLUIRCTE" || u == "INCLUIRMDFE" || (tipo == "nfse" && u == "INCLUIRRPS")) {
                fecha();
                dentro = true;
                continue;
            }
            if (u == "SALVAR" || (tipo == "nfse" && u == "SALVARRPS")) {
                // Lines after the closing word belong to nothing until the next opening word,
                // because dentro is false and the text is marked.
                fecha();
                dentro = false;
                continue;
            }
            // These words set the item state and then fall through; having no "=", they are
            // dropped just below.
            if (u == "INCLUIRITEM") conferencia.abreItem();
            if (u == "SALVARITEM") conferencia.fechaItem();
            const auto igual = l.find('=');
            if (igual == std::string::npos) continue;
            const std::string nome = maiusculas(apara(l.substr(0, igual)));
            const std::string valor = apara(l.substr(igual + 1));
            // The batch number belongs to the whole text, so it is read even outside a document
            // and is not added to tx2.
            if (nome == "NUMLOTE" || nome == "IDLOTE") {
                lote = valor;
                continue;
            }
            // Control lines of the batch, and anything outside a document
            // when the text marks its documents.
            if (nome == "FORMATO" || nome == "IGNORARMODO" || (marcado && !dentro)) continue;
            algum = true;
            atual.tipo = tipo;
            // tx2 gathers the name=value lines with CRLF endings; the opening and closing words
            // are not part of it.
            atual.tx2 += l + "\r\n";
            conferencia.campo(nome, valor);
            // Finds the key in a field such as "Id_A03=NFe" followed by 44 digits. IDINTEGRACAO
            // also begins with "ID" but is a number of the client's, so it is left out.
            if (nome.rfind("ID", 0) == 0 && nome.find("INTEGRACAO") == std::string::npos) {
                std::string digitos;
                // Letters clear the digits gathered so far, which drops a prefix like "NFe". Once
                // 44 digits are there, later characters no longer clear them, so a suffix does no
                // harm.
                for (char c : valor) {
                    if (std::isdigit(static_cast<unsigned char>(c))) digitos += c;
                    else if (digitos.size() < 44) digitos.clear();
                }
                // Shorter runs, such as the digits of IDESTRANGEIRO_E03A, leave the key untouched.
                if (digitos.size() >= 44) atual.chave = digitos.substr(0, 44);
            }
            if (nome.find("IDINTEGRACAO") != std::string::npos) atual.idintegracao = valor;
            // Matched by the start of the name, since the rest is a field code, as in "NNF_B08".
            // When several lines match, the last one gives the number.
            if (nome.rfind("NNF_", 0) == 0 || nome.rfind("NCT_", 0) == 0 || nome.rfind("NMDF_", 0) == 0 ||
                nome.rfind("NUMERORPS", 0) == 0 || (tipo == "nfse" && nome == "NUMERORT"))
                atual.numero = valor;
            if (nome.rfind("SERIE", 0) == 0 || (tipo == "nfse" && nome == "CODIGOSERIERT")) atual.serie = valor;
        }
        // Keeps the last document when no closing word follows it, as in CT-e and MDF-e texts or a
        // text with no marks.
        fecha();
        return r;
    }

    // NFS-e is the type left out: it is answered by the built-in rules even in strict mode.
    static bool daAutoridade(const std::string& tipo) {
        return tipo == "nfe" || tipo == "nfce" || tipo == "cte" || tipo == "mdfe";
    }

    // The document as the authority answered it.
    static void respostaDaAutoridade(DocumentoFalso& doc, const Autoridade::Resposta& a) {
        doc.cstat = a.cstat;
        doc.motivo = a.motivo;
        switch (a.estado) {
            case Autoridade::Resposta::Estado::Autorizado:
                doc.situacao = "AUTORIZADA";
                doc.protocolo = a.protocolo;
                doc.dtAutorizacao = a.dataHora;
                break;
            // Stored as received, not authorised, so that a later resolve sends it to the
            // authority again. The protocol and date are filled in for an authorised answer only.
            case Autoridade::Resposta::Estado::Registrado: doc.situacao = "RECEBIDA"; break;
            case Autoridade::Resposta::Estado::Rejeitado: doc.situacao = "REJEITADA"; break;
        }
    }

    // The batch as the authority answers it: each document authorised (then
    // as scripted for its key, when it is), refused or registered in EPEC.
    std::string enviaRigoroso(const std::string& tipo, const RequisicaoRecebida& q) {
        // The text is parsed here just for its batch number, which the reply repeats; the
        // documents come from the authority's answers.
        std::string lote;
        (void)leTx2(tipo, q.campo("arquivo"), lote);
        std::vector<Autoridade::Resposta> respostas;
        try {
            // Nothing has been stored at this point, so a text the authority throws on leaves docs
            // as it was. The final false differs from resolveRigoroso, where the mode is ignored.
            respostas = autoridade->recebe(q.campo("arquivo"),
                                           Autoridade::Contexto{tipo, cnpjDoCookie(q.cookie), modo(tipo), false});
        } catch (const std::exception& e) {
            return excecao("EspdManTx2Exception", e.what());
        }
        if (respostas.empty()) return excecao("EspdManTx2Exception", "Arquivo TX2 sem documentos");
        std::string r;
        for (const Autoridade::Resposta& a : respostas) {
            DocumentoFalso doc;
            doc.tipo = tipo;
            doc.chave = a.chave;
            doc.numero = a.numero;
            doc.serie = a.serie;
            doc.lote = lote;
            doc.tx2 = a.texto;
            respostaDaAutoridade(doc, a);
            // A script can change only what the authority accepted; a refusal by the authority
            // stands whatever was scripted.
            if (auto it = roteiros.find(doc.chave); it != roteiros.end() && doc.situacao == "AUTORIZADA") {
                aplica(doc, it->second.resultado, it->second);
                // aplica draws a fresh protocol for an authorisation. The authority's own is put
                // back, so that the query shows the one its records have.
                if (doc.situacao == "AUTORIZADA") doc.protocolo = a.protocolo;
            }
            // Keeps one document per key: sending a key again replaces the earlier entry instead
            // of adding a second.
            if (DocumentoFalso* antigo = acha(doc.chave)) *antigo = doc;
            else docs.push_back(doc);
            // One row per document: batch, key, status code and text, with a fifth column only
            // when textoEnvio has something.
            r += lote + d + doc.chave + d + doc.cstat + d + doc.motivo + (a.textoEnvio.empty() ? "" : d + a.textoEnvio) +
                 "\r\n";
        }
        return r;
    }

    // Takes four kinds of submission, tested in this order: a correction letter, a SAT coupon, a
    // strict batch and a plain batch. The letter is tested first because it carries no TX2 text
    // and would otherwise be refused as a batch with no documents.
    std::string envia(const std::string& tipo, const RequisicaoRecebida& q) {
        if (maiusculas(q.campo("DOCUMENTO")) == "CCE") {
            const std::string chave = q.campo("chavenota");
            if (!acha(chave)) return excecao(naoEncontrado(tipo), "Documento não foi encontrado");
            // A scripted rejection answers before the authority is asked, so it holds in both
            // modes. The "0" stands in the place of the protocol.
            auto ro = roteiros.find(chave);
            if (ro != roteiros.end() && ro->second.resultado == Resultado::Rejeitada)
                return "REJEITADA" + d + "0" + d + (ro->second.codigo.empty() ? "573" : ro->second.codigo) + d +
                       (ro->second.motivo.empty() ? "Rejeição: Duplicidade de evento" : ro->second.motivo);
            if (autoridade) {
                std::string quando = q.campo("dhEvento");
                // Nineteen characters is a date and time with no offset, such as
                // "2026-03-05T14:07:09". The offset is then appended from fuso; a longer text is
                // taken to have its own.
                if (quando.size() == 19) quando += q.campo("fuso");
                int sequencia = 0;
                try {
                    sequencia = std::stoi(q.campo("SeqEvento"));
                } catch (const std::exception&) {
                    // A sequence that is not a number is passed on as 0, so the authority answers
                    // it like another bad value and no exception leaves the handler.
                    sequencia = 0;
                }
                const auto e = autoridade->corrige(chave, sequencia, q.campo("correcao"), quando);
                if (!e.registrado) return "REJEITADA" + d + "0" + d + e.cstat + d + e.motivo;
                return "AUTORIZADA" + d + e.protocolo + d + e.motivo;
            }
            return "AUTORIZADA" + d + novoProtocolo() + d + "Evento registrado e vinculado a NF-e";
        }
        // A coupon is told from an NFC-e batch by having no arquivo but an IdIntegracao.
        if (tipo == "nfce" && q.campo("arquivo").empty() && !q.campo("IdIntegracao").empty()) return enviaSat(q);
        if (autoridade && daAutoridade(tipo)) return enviaRigoroso(tipo, q);
        std::string lote;
        std::vector<std::string> faltas;
        auto lidos = leTx2(tipo, q.campo("arquivo"), lote, &faltas);
        if (lidos.empty()) return excecao("EspdManTx2Exception", "Arquivo TX2 sem documentos");
        std::string r;
        for (std::size_t i = 0; i < lidos.size(); ++i) {
            DocumentoFalso& doc = lidos[i];
            doc.lote = lote;
            if (tipo == "nfse") {
                // The number and series identify an RPS whatever its state, so even a rejected one
                // blocks a second submission until descarta removes it. The rest of the batch goes
                // on.
                if (achaPor([&](const DocumentoFalso& o) {
                        return o.tipo == "nfse" && o.numero == doc.numero && o.serie == doc.serie;
                    })) {
                    r += "EspdManNFSeJaExiste: RPS já existe rps(" + doc.numero + ") série(" + doc.serie + ")\r\n";
                    continue;
                }
                // Taken only after the duplicate test, so a refused RPS uses up no handle.
                doc.handle = std::to_string(++handles);
                // An NFS-e has no access key in its text, so the client's id takes that place for
                // scripts and look-ups.
                if (doc.chave.empty()) doc.chave = doc.idintegracao;
                doc.cnpj = cnpjDoCookie(q.cookie);
            } else if (doc.chave.empty()) {
                return excecao("EspdManTx2Exception", "Chave de acesso não informada no arquivo");
            }
            Roteiro ro;
            if (auto it = roteiros.find(doc.chave); it != roteiros.end()) ro = it->second;
            // This replaces the script for the document, so a scripted authorisation cannot hide a
            // missing field. faltas[i] belongs to lidos[i].
            if (tipo == "nfe" && exigeCamposNFe && !faltas[i].empty()) {
                // What the authority's schema refuses, whatever was scripted.
                ro = Roteiro{.resultado = Resultado::Rejeitada, .codigo = "225",
                             .motivo = "Rejeição: Falha no Schema XML da NFe (" + faltas[i] + ")"};
            }
            aplica(doc, ro.resultado, ro);
            // Runs after aplica, so only an RPS that would have been authorised is affected. Once
            // the entry is put in the state "ENVIADA" with a key in protocolo, resolve authorises
            // it.
            if (tipo == "nfse" && nfseSemChave && doc.situacao == "AUTORIZADA") {
                doc.situacao = "REJEITADA";
                doc.cstat.clear();
                doc.protocolo.clear();
                doc.dtAutorizacao.clear();
                doc.motivo = "A prefeitura não retornou a chave da NFS-e: informe a chave consultada na prefeitura";
            }
            // The final state is stored last, after the outcome is applied, and a resent key
            // replaces its earlier document.
            if (DocumentoFalso* antigo = acha(doc.chave)) *antigo = doc;
            else docs.push_back(doc);
            // The NFS-e reply names each RPS by the gateway's handle first.
            if (tipo == "nfse") {
                r += doc.handle + d + doc.idintegracao + d + doc.situacao + d + doc.motivo + "\r\n";
                continue;
            }
            r += lote + d + doc.chave + d + doc.cstat + d + doc.motivo + (ro.textoEnvio.empty() ? "" : d + ro.textoEnvio) +
                 "\r\n";
        }
        return r;
    }

    // A CF-e through the SAT: a key of model 59 and status 06000, or 06001 for
    // a coupon scripted as rejected (the script keyed by its IdIntegracao).
    std::string enviaSat(const RequisicaoRecebida& q) {
        const std::string id = q.campo("IdIntegracao");
        Roteiro ro;
        if (auto it = roteiros.find(id); it != roteiros.end()) ro = it->second;
        // The number is at least four digits long, as handles starts at 1000, and is padded to
        // nine in the key: 1001 becomes "000001001".
        std::string numero = std::to_string(++handles);
        const std::string prot = novoProtocolo();
        // The coupon's key: São Paulo, the current year and month, the company's CNPJ, model 59.
        std::string cnpj = cnpjDoCookie(q.cookie);
        // Falls back to fourteen digits when the cookie has no usable CNPJ. The key's length
        // depends on it, and the check digit needs characters that are digits.
        if (cnpj.size() != 14 || cnpj.find_first_not_of("0123456789") != std::string::npos) cnpj = std::string(14, '1');
        // The parts have 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43 digits; the check digit below makes
        // 44.
        std::string chave = "35" + core::formatDateTime("yymm", core::Clock::now()) + cnpj + "59" + "001" +
                            std::string(9 - numero.size(), '0') + numero + "1" + std::string(8, '0');
        {
            int soma = 0, peso = 2;
            // The same modulo 11 rule as in cnpjComDigitos, over 43 digits: a remainder of 4 gives
            // 7, and a remainder of 0 or 1 gives 0.
            for (std::size_t i = chave.size(); i-- > 0;) {
                soma += (chave[i] - '0') * peso;
                peso = peso == 9 ? 2 : peso + 1;
            }
            chave += static_cast<char>('0' + (soma % 11 < 2 ? 0 : 11 - soma % 11));
        }
        // Returns before a document is made, so a rejected coupon is not found by later queries,
        // though its number and protocol are used up.
        if (ro.resultado == Resultado::Rejeitada)
            return prot + d + chave + d + (ro.codigo.empty() ? "06001" : ro.codigo) + d +
                   (ro.motivo.empty() ? "Codigo de ativacao invalido" : ro.motivo);
        DocumentoFalso doc;
        doc.tipo = "nfce";
        doc.idintegracao = id;
        doc.chave = chave;
        doc.numero = numero;
        doc.situacao = "AUTORIZADA";
        doc.cstat = "06000";
        doc.motivo = "Emitido com sucesso";
        doc.protocolo = prot;
        doc.dtAutorizacao = agora();
        // A coupon has no TX2 file, so its fields are put back into lines; a line of free text has
        // no value and gets no "=".
        for (const auto& [n, v] : q.campos) doc.tx2 += n + (v.empty() ? "" : "=" + v) + "\r\n";
        // Matched by the client's id and not by the key, since each attempt gets a new number and
        // hence a new key.
        if (DocumentoFalso* antigo = achaPor([&](const DocumentoFalso& o) { return o.idintegracao == id; }))
            *antigo = doc;
        else
            docs.push_back(doc);
        return prot + d + chave + d + "06000" + d + "Emitido com sucesso";
    }

    // The document's TX2 sent to the authority again, its mode ignored; "" when
    // answered, else the gateway's exception.
    std::string resolveRigoroso(DocumentoFalso& doc, const RequisicaoRecebida& q) {
        std::vector<Autoridade::Resposta> respostas;
        try {
            // The stored text is sent again with the final flag true. If the authority throws, the
            // document keeps its earlier state.
            respostas = autoridade->recebe(doc.tx2, Autoridade::Contexto{doc.tipo, cnpjDoCookie(q.cookie), modo(doc.tipo), true});
        } catch (const std::exception& e) {
            return excecao("EspdManTx2Exception", e.what());
        }
        for (const Autoridade::Resposta& a : respostas) {
            // The text may yield several answers; only the one for this document's key is used.
            if (a.chave != doc.chave) continue;
            respostaDaAutoridade(doc, a);
            return {};
        }
        return excecao("EspdManTx2Exception", "Arquivo TX2 do documento não tem a sua chave");
    }

    std::string chaveDe(const RequisicaoRecebida& q) const {
        // Operations name the key differently, so three places are tried in turn: chaveNota,
        // chave, and a condition inside Filtro. trata uses the result to match faults, and it may
        // be empty.
        std::string k = q.campo("chaveNota");
        if (k.empty()) k = q.campo("chave");
        if (k.empty()) {
            const std::string f = q.campo("Filtro");
            // The search runs on a lower-case copy and the cut on the original. Positions agree
            // because minusculas maps byte for byte. From "chave=123 and serie=1", skipping 6
            // characters and stopping at the space gives "123".
            const auto p = minusculas(f).find("chave=");
            if (p != std::string::npos) {
                k = f.substr(p + 6);
                k = k.substr(0, k.find(' '));
            }
        }
        return k;
    }

    // The answer, the NFS-e read from their store before and written to it after.
    std::string respostaGuardada(const std::string& tipo, const std::string& op, const RequisicaoRecebida& q) {
        if (tipo != "nfse" || !armazemNFSe) return resposta(tipo, op, q);
        try {
            // The store is the reference: the NFS-e in memory are dropped and read again on each
            // request, so a change made in the store between two requests is seen.
            std::erase_if(docs, [](const DocumentoFalso& d) { return d.tipo == "nfse"; });
            for (DocumentoFalso& d : armazemNFSe->le()) {
                d.tipo = "nfse";
                // Raises the counter to the highest stored handle, so a new RPS cannot get one
                // already taken. A handle that is not a number counts as 0.
                if (const int h = std::atoi(d.handle.c_str()); h > handles) handles = h;
                docs.push_back(std::move(d));
            }
        } catch (const std::exception& e) {
            return excecao("EspdManException", std::string("Falha ao ler as NFS-e do Manager eDoc: ") + e.what());
        }
        std::string texto = resposta(tipo, op, q);
        try {
            std::vector<DocumentoFalso> nfse;
            for (const auto& d : docs)
                if (d.tipo == "nfse") nfse.push_back(d);
            // The whole NFS-e list is written, also after a mere query. If that fails, the client
            // gets the exception in place of the answer, and the next NFS-e request starts from
            // the store again.
            armazemNFSe->grava(nfse);
        } catch (const std::exception& e) {
            return excecao("EspdManException", std::string("Falha ao gravar as NFS-e do Manager eDoc: ") + e.what());
        }
        return texto;
    }

    // Picks the operation by the path after the type; a name that matches nothing ends in the
    // exception at the bottom. It runs with the mutex held, so a document pointer stays good as
    // long as docs is not resized.
    std::string resposta(const std::string& tipo, const std::string& op, const RequisicaoRecebida& q) {
        const std::string chave = chaveDe(q);
        if (op == "envia") return envia(tipo, q);
        if (op == "consulta") return consulta(tipo, q);
        if (op == "consultaoffline") {
            // The SAT's query: key, -, status, -, date, time, number, -, -, description.
            std::string f = q.campo("filtro");
            const auto p = f.find('=');
            // What follows the first "=" is taken as the client's id, whatever name stands before
            // it.
            const std::string id = p == std::string::npos ? "" : f.substr(p + 1);
            DocumentoFalso* doc = achaPor([&](const DocumentoFalso& o) { return o.idintegracao == id; });
            if (!doc) return "Nenhum registro foi encontrado";
            // The cancellation leaves cstat at 06000, so the cancelled status is derived from the
            // situation here.
            const std::string status = doc->situacao == "CANCELADA" ? "07000" : doc->cstat;
            // The coupon's emission: "dd/mm/yyyy hh:mm:ss" as the SAT reports it, "yyyy-mm-dd" and "hhmmss".
            const std::string& e = doc->dtAutorizacao.size() == 19 ? doc->dtAutorizacao : agora();
            const std::string dia = e.substr(6, 4) + "-" + e.substr(3, 2) + "-" + e.substr(0, 2);
            const std::string hora = e.substr(11, 2) + e.substr(14, 2) + e.substr(17, 2);
            return doc->chave + d + "0" + d + status + d + "0" + d + dia + d + hora + d + doc->numero + d + "0" + d +
                   "0" + d + doc->motivo + "\r\n";
        }
        if (op == "resolve") {
            DocumentoFalso* doc = tipo == "nfse"
                                      ? achaPor([&](const DocumentoFalso& o) { return o.handle == q.campo("Handle"); })
                                      : acha(chave);
            if (!doc) return excecao(naoEncontrado(tipo), "Documento não foi encontrado no Manager eDoc");
            // A script takes the document away from the authority's second transmission, so that
            // its depoisDoResolve decides the outcome.
            const bool roteirizado = roteiros.count(doc->chave) > 0;
            if (autoridade && daAutoridade(doc->tipo) && !roteirizado && !doc->tx2.empty() &&
                (doc->situacao == "RECEBIDA" || doc->situacao == "REJEITADA")) {
                // Transmitted again to the authority, whatever the mode: its answer is the document's.
                if (std::string falha = resolveRigoroso(*doc, q); !falha.empty()) return falha;
            } else if (doc->situacao == "RECEBIDA") {
                Roteiro ro;
                // Without a script the default Roteiro gives the outcome. A document in a state
                // that none of these branches covers is left as it is, and the reply just names
                // its situation.
                if (auto it = roteiros.find(doc->chave); it != roteiros.end()) ro = it->second;
                aplica(*doc, ro.depoisDoResolve, ro);
            } else if (doc->tipo == "nfse" && doc->situacao == "ENVIADA") {
                // An RPS whose key was set by hand in the gateway's table: authorised with that key.
                // The table's protocol then reads "<key>_<date> 00:00:00_1_<city>": the key
                // typed is the NFS-e's protocol, the rest this gateway's own record.
                if (const std::size_t fim = doc->protocolo.find('_'); fim != std::string::npos)
                    doc->protocolo.erase(fim);
                doc->situacao = "AUTORIZADA";
                doc->cstat = "100";
                doc->motivo = "NFS-e autorizada pela prefeitura";
                if (doc->dtAutorizacao.empty()) doc->dtAutorizacao = agora();
            }
            return "Documento resolvido: " + doc->situacao;
        }
        if (op == "descarta") {
            const std::string h = q.campo("handle");
            for (auto it = docs.begin(); it != docs.end(); ++it)
                if (it->tipo == tipo && (tipo == "nfse" ? it->handle == h : it->chave == chave)) {
                    docs.erase(it);
                    // Returns at once, because the erase has invalidated the iterator.
                    return "Documento descartado";
                }
            return excecao(naoEncontrado(tipo), "Documento não foi encontrado no Manager eDoc");
        }
        if (op == "cancela") {
            DocumentoFalso* doc =
                tipo == "nfse"
                    ? achaPor([&](const DocumentoFalso& o) { return o.idintegracao == q.campo("IDIntegracao"); })
                    : acha(q.campo("ChaveNota"));
            if (!doc) return excecao(naoEncontrado(tipo), "Documento não foi encontrado no Manager eDoc");
            // A SAT coupon is known by its client id together with status 06000. Its cstat stays
            // the same when cancelled, so a second request comes here again and gets 07007.
            if (!doc->idintegracao.empty() && doc->cstat == "06000") {
                // The SAT's cancellation: protocol, status, description.
                if (doc->situacao == "CANCELADA") return novoProtocolo() + d + "07007" + d + "Cupom ja cancelado";
                doc->situacao = "CANCELADA";
                doc->nprotcanc = novoProtocolo();
                return doc->nprotcanc + d + "07000" + d + "Cupom cancelado com sucesso";
            }
            // Refusals have an empty first column where the protocol would be, hence the leading
            // delimiter. The repeat is tested before the general state test, which would otherwise
            // answer 217 for it.
            if (doc->situacao == "CANCELADA") return d + "573" + d + "Rejeição: Duplicidade de evento";
            if (doc->situacao != "AUTORIZADA") return d + "217" + d + "Rejeição: Documento não consta na base";
            // Tested before the authority is asked, so a scripted refusal holds in strict mode as
            // well and leaves the document authorised.
            if (auto ro = roteiros.find(doc->chave); ro != roteiros.end() && ro->second.recusaCancelamento)
                return d + "501" + d + "Rejeição: Prazo de cancelamento superior ao previsto na Legislação";
            std::string texto = "Evento registrado e vinculado a " + siglaDe(doc->tipo);
            if (autoridade && daAutoridade(doc->tipo)) {
                const auto e = autoridade->cancela(doc->chave, q.campo("Justificativa"));
                // The document changes only after the authority has registered the event.
                if (!e.registrado) return d + e.cstat + d + e.motivo;
                doc->situacao = "CANCELADA";
                doc->nprotcanc = e.protocolo;
                doc->dtCancelamento = e.dataHora;
                doc->justificativa = q.campo("Justificativa");
                doc->cstat = doc->tipo == "mdfe" ? "132" : "101";
                doc->motivo = doc->tipo == "cte"    ? "Cancelamento do CT-e homologado"
                              : doc->tipo == "mdfe" ? "Cancelamento de MDF-e homologado"
                                                    : "Cancelamento de NF-e homologado";
                return e.protocolo + d + e.cstat + d + e.motivo;
            }
            // Outside strict mode cstat and motivo keep the values of the authorisation; only the
            // situation and the cancellation's own data change.
            doc->situacao = "CANCELADA";
            doc->nprotcanc = novoProtocolo();
            doc->dtCancelamento = agora();
            doc->justificativa = q.campo("Justificativa");
            return doc->nprotcanc + d + "135" + d + texto;
        }
        if (op == "inutiliza") {
            if (autoridade && (tipo == "nfe" || tipo == "nfce")) {
                const auto e = autoridade->inutiliza(tipo, q.campo("CNPJ"), q.campo("Ano"), q.campo("Serie"),
                                                     q.campo("NFIni"), q.campo("NFFin"), q.campo("Justificativa"));
                if (!e.registrado) return d + e.cstat + d + e.motivo;
                return e.protocolo + d + e.cstat + d + e.motivo;
            }
            // Outside strict mode the range is neither checked nor remembered; a request is simply
            // accepted with a new protocol.
            return novoProtocolo() + d + "102" + d + "Inutilização de número homologado";
        }
        // Closing and adding a driver share the look-up, the state test and the call to the
        // authority, and part ways after that. A closed document is no longer "AUTORIZADA", so it
        // takes neither again.
        if (op == "encerra" || op == "inccond") {
            DocumentoFalso* doc = acha(q.campo("ChaveNota"));
            if (!doc) return excecao(naoEncontrado(tipo), "Documento não foi encontrado no Manager eDoc");
            if (doc->situacao != "AUTORIZADA")
                return excecao("EspdManMDFeException", "Rejeição: MDF-e não está autorizado");
            // Used as they are outside strict mode; the authority's protocol and date replace them
            // when there is one.
            std::string prot = novoProtocolo();
            std::string quando = agora();
            if (autoridade) {
                const auto e = op == "encerra" ? autoridade->encerra(doc->chave, q.campo("DataEncerramento"),
                                                                     q.campo("CodUfEncerramento"),
                                                                     q.campo("CodMunicipioEncerramento"))
                                               : autoridade->incluiCondutor(doc->chave, q.campo("NomeCondutor"),
                                                                            q.campo("CPFCondutor"));
                if (!e.registrado) return excecao("EspdManMDFeException", e.cstat + " - " + e.motivo);
                prot = e.protocolo;
                quando = e.dataHora;
            }
            if (op == "encerra") {
                // The closing is registered now; the query reports the document as closed.
                doc->situacao = "ENCERRADA";
                doc->nprotenc = prot;
                doc->dtEncerramento = quando;
                doc->cstat = "132";
                doc->motivo = "Encerramento de MDF-e homologado";
                return prot + d + "135" + d + "Evento registrado e vinculado a MDF-e: encerramento";
            }
            // Adding a driver leaves the situation alone, so further drivers can follow until the
            // document is closed.
            doc->condutores.push_back(q.campo("NomeCondutor") + ";" + q.campo("CPFCondutor"));
            return prot + d + "135" + d + "Evento registrado e vinculado a MDF-e: inclusão de condutor";
        }
        if (op == "email") {
            // The reply is the same when the key is unknown; in that case nothing is recorded.
            if (DocumentoFalso* doc = acha(q.campo("ChaveNota"))) doc->email = q.campo("EmailDestinatario");
            return "E-mail enviado com sucesso";
        }
        if (op == "imprime") {
            std::string k = q.campo("ChaveNota");
            if (tipo == "nfse" && k.empty()) k = q.campo("NumRPS");
            if (tipo != "nfse" && !acha(k)) return excecao(naoEncontrado(tipo), "Documento não foi encontrado");
            if (q.campo("url") == "1") {
                const bool carta = maiusculas(q.campo("DOCUMENTO")) == "CCE";
                const bool daAutoridade = autoridade && Impl::daAutoridade(tipo);
                // In strict mode the letter has a file of its own, so it does not overwrite the
                // document's PDF under the same key.
                const std::string nome = k + (carta && daAutoridade ? "-cce" : "") + ".pdf";
                if (daAutoridade) {
                    // The authority's form, drawn again each time (a cancelled document's says so).
                    std::string pdf;
                    try {
                        pdf = autoridade->pdf(k, carta ? "CCE" : "");
                    } catch (const std::exception& e) {
                        return excecao("EspdManException", std::string("Falha ao gerar o PDF: ") + e.what());
                    }
                    // A document the authority does not hold has no form.
                    if (pdf.empty())
                        return excecao(naoEncontrado(tipo), carta ? "Carta de correção não encontrada"
                                                                  : "Documento não foi autorizado");
                    arquivos[nome] = std::move(pdf);
                } else if (!arquivos.count(nome)) {
                    arquivos[nome] = pdfDoDocumento("Documento " + k);
                }
                // The address leads back to this server's /arquivos/ route, so the port must
                // already be known from iniciar.
                return "http://127.0.0.1:" + std::to_string(porta) + "/arquivos/" + nome;
            }
            return "Documento enviado para impressão";
        }
        if (op == "printmanager") return "Documento enviado ao PrintManager";
        if (op == "xml") {
            DocumentoFalso* doc = acha(q.campo("ChaveNota"));
            // The document as it was authorised, also once cancelled or closed.
            if (!doc || (doc->situacao != "AUTORIZADA" && doc->situacao != "CANCELADA" && doc->situacao != "ENCERRADA" &&
                         doc->situacao != "DENEGADA"))
                return excecao(naoEncontrado(tipo), "XML do documento não foi encontrado");
            const std::string xml = xmlDe(*doc);
            if (xml.empty()) return excecao(naoEncontrado(tipo), "XML do documento não foi encontrado");
            return xml;
        }
        if (op == "exportaxml") {
            std::string conteudo = "<NFSes>";
            for (const auto& doc : docs)
                if (doc.tipo == "nfse") conteudo += xmlDe(doc);
            // The same name is used each time, so a new export replaces the last. It includes the
            // NFS-e whatever their situation.
            arquivos["exporta.xml"] = conteudo + "</NFSes>";
            return "http://127.0.0.1:" + std::to_string(porta) + "/arquivos/exporta.xml";
        }
        if (op == "status") {
            // A text set by a test for the type is returned as it is, without the document count.
            if (auto it = statusTexto.find(tipo); it != statusTexto.end()) return it->second;
            return ManagerEDocFalso::textoStatus(modo(tipo), "\r\n", ambiente) + "\r\nDocumentos=" +
                   std::to_string(docs.size()) + "\r\n";
        }
        if (op == "modo") {
            // The first field that is recognised decides the reply, so the order in the request
            // matters when there are several.
            for (const auto& [n, v] : q.campos) {
                const std::string u = maiusculas(n);
                if (u == "MODO") {
                    // The refusal is tested before the assignment, so the old mode stays in force.
                    if (modoRecusado[tipo])
                        return excecao("EspdManModoException", "Modo " + v + " não pode ser ativado");
                    modos[tipo] = v;
                    return "Modo alterado para " + v;
                }
                if (u == "GETCONFIG") {
                    if (auto it = configTexto.find(tipo); it != configTexto.end()) return it->second;
                    return "NumeroAutomatico=0\r\nMODOOPERACAO=" + modo(tipo) + "\r\nAMBIENTE=2\r\n";
                }
                if (u == "GETVENCIMENTOCERTIFICADO") return vencimento;
                if (u == "IMPRIMIRUNIDADETRIBUTADA") return "OK";
            }
            return "Manager eDoc ativo";
        }
        return excecao("EspdManException", "Operação não suportada: " + op);
    }

    // "ManagerAPIWeb=cnpj=" + CNPJ + "&grupo=" + group + "&usuario=" + user +
    // "&senha=" + password + ";", the CNPJ not empty.
    bool cookieAceito(const std::string& cookie) const {
        // The strict gateway takes only a CNPJ: fourteen digits with their check digits.
        if (autoridade && !cnpjComDigitos(cnpjDoCookie(cookie))) return false;
        const std::string esperado = "ManagerAPIWeb=cnpj=";
        auto comCauda = [&](const std::string& g, const std::string& u, const std::string& s) {
            const std::string cauda = "&grupo=" + g + "&usuario=" + u + "&senha=" + s + ";";
            // The length must exceed prefix and tail together, which forces at least one character
            // of CNPJ between them and keeps the two from overlapping. The tail is compared at the
            // end, so the CNPJ itself may be anything here.
            return cookie.rfind(esperado, 0) == 0 && cookie.size() > esperado.size() + cauda.size() &&
                   cookie.compare(cookie.size() - cauda.size(), cauda.size(), cauda) == 0;
        };
        if (empresas.empty()) return comCauda(grupo, usuario, senha);
        for (const auto& e : empresas)
            if (!e.cnpj.empty() && cookie.rfind(esperado + e.cnpj + "&", 0) == 0)
                return cookie == esperado + e.cnpj + "&grupo=" + e.grupo + "&usuario=" + e.usuario +
                                     "&senha=" + e.senha + ";";
        // Reached when no listed company has the cookie's CNPJ; the credentials of one of them are
        // then enough.
        for (const auto& e : empresas)
            if (comCauda(e.grupo, e.usuario, e.senha)) return true;
        return false;
    }

    // A type whose mode was never changed is in "Normal".
    std::string modo(const std::string& tipo) const {
        auto it = modos.find(tipo);
        return it == modos.end() ? std::string("Normal") : it->second;
    }

    // Whether the route's body is the encoded-text shape.
    static bool textoCodificado(const std::string& op) { return op == "email"; }

    void responde(httplib::Response& res, const std::string& texto) {
        // Only this charset converts the body. Another name goes into the header alone, with the
        // text sent in UTF-8.
        const bool latin1 = minusculas(charset) == "iso-8859-1";
        res.set_content(latin1 ? utf8ParaLatin1(texto) : texto, "text/plain; charset=" + charset);
    }

    // Turns the HTTP request into a RequisicaoRecebida, then decides under the lock what to
    // answer. Slow and broken replies are made after the lock is released, so that other requests
    // are not held up.
    void trata(const httplib::Request& req, httplib::Response& res, const std::string& corpo) {
        RequisicaoRecebida q;
        q.metodo = req.method;
        // The routes match only paths that begin with kRaiz and go on, so there is at least one
        // character left.
        q.caminho = req.path.substr(std::string(kRaiz).size());
        const auto interrogacao = req.target.find('?');
        // Taken from the raw target, so the pairs are still encoded when paresFormulario splits
        // them.
        q.query = interrogacao == std::string::npos ? "" : req.target.substr(interrogacao + 1);
        q.corpo = corpo;
        q.cookie = req.get_header_value("Cookie");

        std::string tipo, op = q.caminho;
        // "nfe/envia" gives the type "nfe" and the operation "envia". Without a slash the type
        // stays empty and the whole path is the operation.
        if (const auto barra = q.caminho.find('/'); barra != std::string::npos) {
            tipo = q.caminho.substr(0, barra);
            op = q.caminho.substr(barra + 1);
        }
        // A body encoded as one block (no "=" of its own): the SAT's free text.
        const bool textoLivre = !corpo.empty() && corpo.find('=') == std::string::npos;
        // The shape of the body decides the parser. Parameters in the address of a POST are kept
        // in query but do not become fields.
        if (req.method == "POST")
            q.campos = textoCodificado(op) || textoLivre ? paresTexto(corpo) : paresFormulario(corpo);
        else q.campos = paresFormulario(q.query);

        Falha falha;
        bool temFalha = false;
        std::string texto;
        {
            std::lock_guard<std::mutex> g(m);
            // Recorded before the cookie is checked, so refused requests appear in requisicoes
            // too, a refused POST with an empty body.
            if (guardaRequisicoes) recebidas.push_back(q);
            if (registro) registro(q.metodo + " " + q.caminho);
            if (!cookieAceito(q.cookie)) {
                responde(res, excecao("EspdManAuthException",
                                      ecoaCookie ? "Acesso negado para " + q.cookie : "Usuário ou senha inválidos"));
                return;
            }
            const std::string chave = chaveDe(q);
            // Faults are found by the exact path and tried in the order they were added; the first
            // that fits is used.
            if (auto it = falhas.find(q.caminho); it != falhas.end()) {
                for (auto& fr : it->second) {
                    if (!fr.chave.empty() && fr.chave != chave) continue;
                    // A count of 0 means used up, a positive one goes down with each use, and a
                    // negative one never ends. With 2, two requests fail and the third is answered
                    // normally.
                    if (fr.falha.vezes == 0) continue;
                    if (fr.falha.vezes > 0) --fr.falha.vezes;
                    // Copied, because the reply is built after the lock is gone and the list may
                    // then change.
                    falha = fr.falha;
                    temFalha = true;
                    break;
                }
            }
            if (!temFalha) texto = respostaGuardada(tipo, op, q);
            else if (falha.resposta == Resposta::ComoDada) (void)respostaGuardada(tipo, op, q);
        }
        if (temFalha) {
            switch (falha.resposta) {
                case Resposta::Excecao:
                    responde(res, excecao(falha.nome, falha.texto));
                    return;
                case Resposta::CertificadoVencido:
                    responde(res, excecao("EspdManCertificadoException", "CERTIFICADO VENCIDO EM 01/12/2026"));
                    return;
                case Resposta::ComoDada:
                    responde(res, falha.texto);
                    return;
                case Resposta::Malformada:
                    responde(res, "<html><body><h1>Erro interno do servidor</h1></body></html>");
                    return;
                case Resposta::ErroHttp:
                    res.status = 500;
                    res.set_content("<html><body>Internal Server Error</body></html>", "text/html");
                    return;
                case Resposta::ConexaoCortada:
                    // Announces 1000 bytes but sends 5; returning false on the next call makes the
                    // library drop the connection, so the client sees a body cut short.
                    res.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset > 0) return false;
                        sink.write("EXCEP", 5);
                        return true;
                    });
                    return;
                case Resposta::Lenta: {
                    // The wait is capped at ten seconds and made in slices of 10 ms, so parar is
                    // not held up for long. A delay of 255 ms gives 25 slices, or 250 ms.
                    const int ms = std::min(falha.atrasoMs, 10000);
                    for (int i = 0; i < ms / 10 && !parando; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    // The lock is taken again only after the wait, so the operation sees the
                    // documents as they are by then.
                    std::lock_guard<std::mutex> g(m);
                    texto = respostaGuardada(tipo, op, q);
                    break;
                }
            }
        }
        responde(res, texto);
    }
};

ManagerEDocFalso::ManagerEDocFalso(std::string delimitador) : impl_(std::make_unique<Impl>()) {
    // Set before a request can arrive and not changed later, which is why excecao may read it
    // without the mutex.
    impl_->d = std::move(delimitador);
    // One request per connection: stopping never waits for an idle keep-alive.
    impl_->srv.set_keep_alive_max_count(1);
    // Address reuse only: a port that another server listens on stays taken
    // (the library's default would share it with that server).
    impl_->srv.set_socket_options([](socket_t s) {
        int sim = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof(sim));
    });
    impl_->srv.Get(R"(/ManagerAPIWeb/.+)",
                   [this](const httplib::Request& q, httplib::Response& r) { impl_->trata(q, r, q.body); });
    // The body is read here, as it came (the library would refuse a form
    // body over 8 KB, a batch of documents, before the route saw it), and only
    // once the cookie is accepted: a refused request is answered with its body
    // unread. A body over the limit is refused as too large.
    impl_->srv.set_payload_max_length(impl_->limiteCorpo);
    impl_->srv.Post(R"(/ManagerAPIWeb/.+)",
                    [this](const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& leitor) {
                        bool aceito = false;
                        std::size_t limite = 0;
                        {
                            // The limit is copied under the lock and the body read after it, so a
                            // slow upload does not block other requests.
                            std::lock_guard<std::mutex> g(impl_->m);
                            aceito = impl_->cookieAceito(q.get_header_value("Cookie"));
                            limite = impl_->limiteCorpo;
                        }
                        std::string corpo;
                        if (aceito) {
                            bool grande = false;
                            leitor([&](const char* dados, size_t n) {
                                // Tested before the append, so corpo never grows past the limit;
                                // returning false stops the reading.
                                if (corpo.size() + n > limite) {
                                    grande = true;
                                    return false;
                                }
                                corpo.append(dados, n);
                                return true;
                            });
                            if (grande) {
                                r.status = 413;
                                r.set_content(impl_->excecao("EspdManException",
                                                             "Requisição maior que o limite de " +
                                                                 std::to_string(limite) + " bytes"),
                                              "text/plain; charset=utf-8");
                                return;
                            }
                        }
                        // A refused request comes here too, with an empty body; trata checks the
                        // cookie again and writes the refusal, so its record and text are the same
                        // as for a GET.
                        impl_->trata(q, r, corpo);
                    });
    // Looks the name up in the map and not on disk. No cookie is needed, since the address from
    // imprime is opened by itself.
    impl_->srv.Get(R"(/arquivos/(.+))", [this](const httplib::Request& q, httplib::Response& r) {
        std::lock_guard<std::mutex> g(impl_->m);
        auto it = impl_->arquivos.find(q.matches[1].str());
        if (it == impl_->arquivos.end()) {
            r.status = 404;
            r.set_content("Arquivo não encontrado", "text/plain");
            return;
        }
        const std::string& nome = it->first;
        // The length test comes first, so that the subtraction cannot wrap for a name shorter than
        // the ending.
        r.set_content(it->second, nome.size() > 4 && nome.substr(nome.size() - 4) == ".pdf" ? "application/pdf"
                                                                                             : "application/xml");
    });
}

// The handlers hold this object's address, so the server thread has to be joined before the
// members go.
ManagerEDocFalso::~ManagerEDocFalso() { parar(); }

PortaIndisponivel::PortaIndisponivel(int porta)
    : std::runtime_error("port " + std::to_string(porta) + " on 127.0.0.1 is already in use (or not available)"),
      porta_(porta) {}

void ManagerEDocFalso::iniciar() { iniciar(0); }

// Binds on the caller's thread, so a taken port is reported here as an exception and the number is
// known before serving starts. Port 0 asks the system for a free one.
void ManagerEDocFalso::iniciar(int porta) {
    if (porta < 0 || porta > 65535) throw std::invalid_argument("fake gateway: port out of range");
    if (porta == 0) {
        impl_->porta = impl_->srv.bind_to_any_port("127.0.0.1");
        if (impl_->porta <= 0) throw std::runtime_error("fake gateway: no port on 127.0.0.1");
    } else {
        if (!impl_->srv.bind_to_port("127.0.0.1", porta)) throw PortaIndisponivel(porta);
        impl_->porta = porta;
    }
    impl_->thread = std::thread([this] { impl_->srv.listen_after_bind(); });
    // Waits until the thread is really accepting, at most 400 times 5 ms, or two seconds, so a
    // test can connect as soon as this returns.
    for (int i = 0; i < 400 && !impl_->srv.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!impl_->srv.is_running()) throw std::runtime_error("fake gateway did not start");
}

void ManagerEDocFalso::parar() {
    // Set before the server stops, so slow replies end their wait early and the join does not sit
    // through it. A second call finds no thread to join, which lets the destructor call this after
    // an explicit stop.
    impl_->parando = true;
    impl_->srv.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int ManagerEDocFalso::porta() const { return impl_->porta; }

// caminho must begin with "/". Before iniciar the port is still 0, so the address leads nowhere.
std::string ManagerEDocFalso::url(const std::string& caminho) const {
    return "http://127.0.0.1:" + std::to_string(impl_->porta) + caminho;
}

void ManagerEDocFalso::credenciais(std::string grupo, std::string usuario, std::string senha) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->grupo = std::move(grupo);
    impl_->usuario = std::move(usuario);
    impl_->senha = std::move(senha);
}

// An empty list brings back the single set of credentials given through credenciais.
void ManagerEDocFalso::empresas(std::vector<EmpresaFalsa> lista) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->empresas = std::move(lista);
}

void ManagerEDocFalso::ambiente(std::string texto) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->ambiente = std::move(texto);
}

void ManagerEDocFalso::registro(std::function<void(const std::string&)> f) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->registro = std::move(f);
}

void ManagerEDocFalso::guardaRequisicoes(bool v) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->guardaRequisicoes = v;
}

void ManagerEDocFalso::ecoaCookieNaRecusa(bool v) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->ecoaCookie = v;
}

void ManagerEDocFalso::rigoroso(std::shared_ptr<Autoridade> autoridade) {
    // The forms are drawn on the gateway's threads: what they need is made here, on the caller's.
    if (autoridade) autoridade->preparaImpressao();
    // Taken only after the preparation, so requests go on being answered meanwhile. A null pointer
    // ends strict mode.
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->autoridade = std::move(autoridade);
}

bool ManagerEDocFalso::rigoroso() const {
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->autoridade != nullptr;
}

void ManagerEDocFalso::limiteCorpo(std::size_t bytes) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->limiteCorpo = bytes;
    // Both limits are moved together: the library's own one and the one the POST handler counts
    // against.
    impl_->srv.set_payload_max_length(bytes);
}

void ManagerEDocFalso::exigeCamposObrigatoriosNFe(bool v) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->exigeCamposNFe = v;
}

std::vector<std::string> ManagerEDocFalso::tx2NFe(const std::string& chave, const std::string& numero,
                                                  const std::string& serie) {
    // Holds each field that ConferenciaNFe asks for, so leTx2 reports nothing missing. The key
    // needs 44 digits to be recognised, and the lines are to be joined with line breaks.
    return {"INCLUIR",
            "Id_A03=NFe" + chave,
            "natOp_B04=VENDA DE MERCADORIA",
            "serie_B07=" + serie,
            "nNF_B08=" + numero,
            "cMunFG_B12=3550308",
            "CNPJ_E02=11111111000191",
            "INCLUIRITEM",
            "nItem_H02=1",
            "xProd_I04=PRODUTO",
            "CST_N12=00",
            "SALVARITEM",
            "SALVAR"};
}

void ManagerEDocFalso::roteiro(const std::string& chave, Roteiro r) {
    std::lock_guard<std::mutex> g(impl_->m);
    // One script per key: a later call replaces the earlier one, and it stays in force until then.
    impl_->roteiros[chave] = std::move(r);
}

void ManagerEDocFalso::falha(const std::string& caminho, Falha f, const std::string& chave) {
    std::lock_guard<std::mutex> g(impl_->m);
    // The path is written without the root and the query, as in "nfe/envia". Several faults on one
    // path queue up: when the first is used up, the next takes over.
    impl_->falhas[caminho].push_back({chave, std::move(f)});
}

void ManagerEDocFalso::limpaFalhas() {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->falhas.clear();
}

void ManagerEDocFalso::documento(DocumentoFalso d) {
    std::lock_guard<std::mutex> g(impl_->m);
    // A document with an empty key is always added, as otherwise several without a key would
    // overwrite one another.
    if (DocumentoFalso* antigo = impl_->acha(d.chave); antigo && !d.chave.empty()) *antigo = std::move(d);
    else impl_->docs.push_back(std::move(d));
}

void ManagerEDocFalso::esqueceDocumentos() {
    std::lock_guard<std::mutex> g(impl_->m);
    // Scripts, faults and counters stay. NFS-e kept in a store come back with the next NFS-e
    // request.
    impl_->docs.clear();
}

void ManagerEDocFalso::armazemNFSe(std::shared_ptr<ArmazemNFSe> armazem) {
    std::lock_guard<std::mutex> g(impl_->m);
    // Without a store, the NFS-e live in docs like the other documents.
    impl_->armazemNFSe = std::move(armazem);
}

void ManagerEDocFalso::nfseSemChave(bool v) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->nfseSemChave = v;
}

void ManagerEDocFalso::status(const std::string& tipo, std::string texto) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->statusTexto[tipo] = std::move(texto);
}

void ManagerEDocFalso::configuracao(const std::string& tipo, std::string texto) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->configTexto[tipo] = std::move(texto);
}

void ManagerEDocFalso::vencimentoCertificado(std::string data) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->vencimento = std::move(data);
}

void ManagerEDocFalso::charsetResposta(std::string charset) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->charset = std::move(charset);
}

void ManagerEDocFalso::arquivo(const std::string& nome, std::string conteudo) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->arquivos[nome] = std::move(conteudo);
}

std::vector<RequisicaoRecebida> ManagerEDocFalso::requisicoes() const {
    std::lock_guard<std::mutex> g(impl_->m);
    // Returns a copy, so the caller can go through it while the server goes on recording.
    return impl_->recebidas;
}

std::optional<RequisicaoRecebida> ManagerEDocFalso::ultima() const {
    std::lock_guard<std::mutex> g(impl_->m);
    if (impl_->recebidas.empty()) return std::nullopt;
    return impl_->recebidas.back();
}

void ManagerEDocFalso::limpaRequisicoes() {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->recebidas.clear();
}

std::optional<DocumentoFalso> ManagerEDocFalso::consulta(const std::string& chave) const {
    std::lock_guard<std::mutex> g(impl_->m);
    // A copy of the entry in memory, so later requests do not alter what the caller holds. It does
    // not read the NFS-e store.
    if (DocumentoFalso* d = impl_->acha(chave)) return *d;
    return std::nullopt;
}

std::string ManagerEDocFalso::modoAtual(const std::string& tipo) const {
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->modo(tipo);
}

} // namespace ClienteEDoc::testing

// ---- Service status, modes and certificate ---------------------------------------------------

namespace ClienteEDoc::testing {

std::string ManagerEDocFalso::textoStatus(const std::string& modo, const std::string& separador,
                                          const std::string& ambiente, const std::string& scan,
                                          const std::string& normal) {
    const std::string& s = separador;
    // The caller chooses the separator: the status operation passes CRLF. The texts scan and
    // normal stand on lines of their own after the codes they explain.
    return "AMBIENTE=" + ambiente + s + "MODOATUAL=" + modo + s + "SCAN=107" + s + scan + s + "NORMAL=107" + s +
           normal + s + "[Estatística]";
}

std::string ManagerEDocFalso::textoCertificadoVencido(const std::string& data) {
    // The delimiter is written out as "|" here, whatever one the gateway was built with.
    return "EXCEPTION|EspdManCertificadoException|CERTIFICADO VENCIDO EM " + data;
}

void ManagerEDocFalso::recusaModo(const std::string& tipo, bool recusar) {
    std::lock_guard<std::mutex> g(impl_->m);
    // Stops changes to the mode only; the current one is still reported.
    impl_->modoRecusado[tipo] = recusar;
}

void ManagerEDocFalso::vencimentoCertificadoEmDias(int dias) {
    // Counted from core::Clock, so a test that replaces the clock moves the expiry with it; a
    // negative number gives a date in the past. No lock is taken here, because
    // vencimentoCertificado takes it and the mutex is not recursive.
    const core::DateTime dia = core::Clock::today() + dias;
    vencimentoCertificado(core::formatDateTime("dd/mm/yyyy", dia) + " 10:00:00");
}

} // namespace ClienteEDoc::testing
