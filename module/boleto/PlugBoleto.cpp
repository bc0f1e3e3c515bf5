/*
 * Registers payment slips for receivables with a web service, then fetches them as PDF to store,
 * print or open. Registration turns the dataset into a JSON array, posts its objects one by one
 * and writes each returned integration id to the title; both printing routines start from that id,
 * so registration has to come first. Printing queries the id, requests a print, takes the protocol
 * from the answer, waits and downloads by protocol. Each operation builds its own Servico with a
 * copy of the shared configuration. Service answers are parsed without throwing, and a missing
 * member reads as an empty array.
 */
#include "PlugBoleto.h"
#include "U_EdocImpressaoBoleto.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/dataset.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "io/files.h"
#include "io/process.h"
#include "net/http.h"
#include "net/url.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace boleto {

namespace {

using json = nlohmann::ordered_json;

// Base letters of U+00C0..U+00FF and U+0100..U+017F ('?' where none).
const char* const kLatin1 = "AAAAAA?CEEEEIIII?NOOOOO??UUUUY??aaaaaa?ceeeeiiii?nooooo??uuuuy?y";
// Indexed by cp - 0x100: U+0107 gives index 7, the letter 'c'. The order of the letters is the
// lookup itself, so an inserted or removed character shifts every later answer.
const char* const kLatinA =
    "AaAaAaCcCcCcCcDd??EeEeEeEeEeGgGgGgGgHh??IiIiIiIiI???JjKk?LlLlLl????NnNnNn???OoOoOo??RrRrRrSsSsSsSsTtTt??UuUuUuUuUuU"
    "uWwYyYZzZzZz?";

// Encodes one code point as UTF-8. U+00E9 takes the two-byte branch: 0xC0 | 3 gives C3 and 0x80 |
// 0x29 gives A9. A surrogate half is not treated specially.
std::string utf8(char32_t cp) {
    std::string r;
    if (cp < 0x80) {
        r.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        r.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        r.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        r.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        r.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return r;
}

// The ASCII letter of a code point by best fit; 0 when there is none.
char letraBase(char32_t cp) {
    if (cp < 0x80) return static_cast<char>(cp);
    // A '?' in the tables means "no letter" and becomes 0, so callers can tell it from a real
    // question mark, which has already returned through the ASCII branch.
    if (cp >= 0xC0 && cp < 0x100) return kLatin1[cp - 0xC0] == '?' ? 0 : kLatin1[cp - 0xC0];
    if (cp >= 0x100 && cp < 0x180) return kLatinA[cp - 0x100] == '?' ? 0 : kLatinA[cp - 0x100];
    switch (cp) {
    case 0x2018: case 0x2019: case 0xB4: return '\'';
    case 0x201C: case 0x201D: return '"';
    case 0x2013: case 0x2014: return '-';
    case 0xAA: return 'a';
    case 0xBA: return 'o';
    default: return 0;
    }
}

// Tests by trial: Refuse makes the encoder throw on a character without a Windows-1252 byte, and
// the exception is the negative answer.
bool cabeEm1252(const std::string& texto) {
    try {
        net::encodeText(texto, net::BodyCharset::Windows1252, net::Unmappable::Refuse);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Value of one hexadecimal digit, or -1 for any other character, which the caller uses to reject a
// malformed escape.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The field as the grid shows it (its display format), unlike campos::texto;
// empty for a missing field or Null.
std::string texto(const db::DataSet& d, const char* campo) {
    const db::Field* f = d.findField(campo);
    return f && !f->isNull() ? f->displayText() : std::string();
}

// The search resumes after the inserted text, so a replacement that contains the marker is not
// expanded again. The marker must not be empty, because an empty one is found at every position.
void substitui(std::string& s, const std::string& de, const std::string& por) {
    for (std::size_t p = 0; (p = s.find(de, p)) != std::string::npos; p += por.size()) s.replace(p, de.size(), por);
}

// First column of the first row of a query whose only parameter is :CHAVE. No row gives a null
// Variant, and so does an aggregate such as MIN over nothing, so callers test for null and not for
// emptiness.
core::Variant valor(const char* sql, const core::Variant& chave) {
    auto q = framework::ConsultaModulo(sql, "Q_PlugBoleto");
    q->paramByName("CHAVE").setValue(chave);
    q->open();
    return q->isEmpty() ? core::Variant() : q->field(0).value();
}

// An integration id or protocol as the service must give it: a non-empty
// string or an integer; anything else (missing, null, an array or object, a
// blank string) is no id and gives "".
std::string idValido(const json& v) {
    // Trimming serves only the blank test; the id is returned exactly as received, with any
    // surrounding spaces, because it is later sent back to the service.
    if (v.is_string()) return core::trim(v.get<std::string>()).empty() ? std::string() : v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    return {};
}

// A red line in the given progress log, else in the e-document screen's log,
// else in a warning box.
void linhaVermelha(const LogProgresso* log, const std::string& texto) {
    // Both the pointer and the function it points to must be set, as a caller may pass a
    // LogProgresso that holds nothing.
    if (log && *log) (*log)(texto, ui::clRed);
    else if (LogEDoc()) LogEDoc()(texto, ui::clRed);
    else ui::messageDlg(texto, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
}

// The bytes are a PDF document (they open with "%PDF-").
bool ehPdf(const std::string& bytes) { return bytes.rfind("%PDF-", 0) == 0; }

// A value of a query string or a path segment: every character but the
// unreserved ones percent-encoded, so that an id cannot add a parameter or
// move the request to another path.
std::string codifica(const std::string& v) { return net::CodificaURL(v); }
// The same as one path segment (net::CodificaSegmentoURL).
std::string segmento(const std::string& v) { return net::CodificaSegmentoURL(v); }

// Text for showing to the user, not for use as an id: unlike idValido it accepts every kind of
// value and writes arrays, objects and other numbers as JSON.
std::string idTexto(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_null()) return std::string();
    return v.dump();
}

// The client of one operation: the identity headers on every request, the
// statuses handed back, bodies in Windows-1252.
struct Servico {
    // A copy, so a configuration defined while an operation runs does not change its addresses or
    // credentials halfway. Building a Servico can throw, since the first use reads the
    // configuration file. It is declared before the client because the constructor body takes the
    // headers from it.
    ConfiguracaoPlugBoleto c = ConfiguracaoAtualPlugBoleto();
    net::HttpClient http;
    Servico() {
        // An HTTP error comes back as an ordinary response, so each caller has to look at the
        // status itself before it trusts the body.
        http.setThrowOnStatus(false);
        http.setCustomHeaders({{"cnpj-sh", c.cnpjSoftwareHouse},
                               {"token-sh", c.tokenSoftwareHouse},
                               {"cnpj-cedente", c.cnpjCedente}});
    }
    // Sends one request and returns the response whatever its status. Characters outside
    // Windows-1252 are replaced instead of refused, so a rare letter in a name does not stop the
    // request.
    net::Response envia(const std::string& metodo, const std::string& url, const std::string& corpo = {}) {
        net::Request r;
        r.method = metodo;
        r.url = url;
        r.body = corpo;
        // The content type goes through its own field for a POST and as a plain header for other
        // methods, so requests without a body announce JSON as well.
        if (metodo == "POST") r.contentType = "application/json";
        else r.headers.push_back({"Content-Type", "application/json"});
        r.bodyCharset = net::BodyCharset::Windows1252;
        r.unmappable = net::Unmappable::Replace;
        return http.perform(r);
    }
    std::string boletos() const { return c.urlRegistro + "/api/v1/boletos"; }
};

// Zero or a negative time means no wait, which lets the configuration switch the pauses off.
void espera(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One shared empty array with static lifetime, so membro can return a reference even when there is
// nothing to refer to.
const json& vazio() {
    static const json v = json::array();
    return v;
}
// Looks up a member without ever throwing: a missing name, a value that is no object and a failed
// parse all give the empty array. That allows nested calls such as membro(membro(x, "_dados"),
// "protocolo"). The result refers into the object passed in, so it must be copied if that object
// is a temporary.
const json& membro(const json& o, const char* nome) {
    if (!o.is_object()) return vazio();
    auto it = o.find(nome);
    return it == o.end() ? vazio() : *it;
}

// Holder of the process-wide configuration; its content counts only once definida() is true.
ConfiguracaoPlugBoleto& configuracaoDefinida() {
    static ConfiguracaoPlugBoleto c;
    return c;
}
// Kept apart from the configuration so that one defined with empty fields still counts as defined
// and is not overwritten from the file.
bool& definida() {
    static bool d = false;
    return d;
}

} // namespace

// An environment variable that is set but empty counts as unset. Without HOME the path starts at
// the root directory, and the reader then reports that path if no file is there.
std::string CaminhoConfiguracaoPlugBoleto() {
    if (const char* p = std::getenv("VELTA_PLUGBOLETO_CONFIG"); p && *p) return p;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/velta/plugboleto.conf";
}

ConfiguracaoPlugBoleto LeConfiguracaoPlugBoleto(const std::string& caminho) {
    // stat follows symbolic links, so the type, owner and mode checked below are those of the file
    // finally pointed to.
    struct stat st {};
    if (::stat(caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw core::Exception("A configuração do serviço de boletos não foi encontrada: " + caminho);
    // The file holds the service token, so any permission bit for group or others is refused: 0600
    // & 077 is 0 and passes, while 0640 & 077 is 040 and throws. The owner must be the real user
    // of the process.
    if ((st.st_mode & 077) != 0 || st.st_uid != ::getuid())
        throw core::Exception("A configuração do serviço de boletos " + caminho +
                              " deve ser legível somente pelo seu dono.");
    ConfiguracaoPlugBoleto c;
    std::ifstream in(caminho);
    for (std::string linha; std::getline(in, linha);) {
        // Only the first '=' separates name from value, so "token_sh = a=b" gives the value "a=b".
        // Lines without '=' are skipped, and a comment needs its '#' in the first column.
        const std::size_t igual = linha.find('=');
        if (linha.empty() || linha[0] == '#' || igual == std::string::npos) continue;
        const std::string nome = core::trim(linha.substr(0, igual)), v = core::trim(linha.substr(igual + 1));
        // Names not listed here are ignored, a repeated name keeps its last value and an absent
        // one keeps the default of the structure. The two waits go through atoi, so text that is
        // no number becomes 0 and means no wait.
        if (nome == "url_registro") c.urlRegistro = v;
        else if (nome == "url_impressao") c.urlImpressao = v;
        else if (nome == "cnpj_sh") c.cnpjSoftwareHouse = v;
        else if (nome == "token_sh") c.tokenSoftwareHouse = v;
        else if (nome == "cnpj_cedente") c.cnpjCedente = v;
        else if (nome == "espera_impressao_ms") c.esperaImpressaoMs = std::atoi(v.c_str());
        else if (nome == "espera_lote_ms") c.esperaLoteMs = std::atoi(v.c_str());
    }
    return c;
}

// Replaces the shared configuration at once; called before the first use, it also keeps the file
// from being read at all.
void DefineConfiguracaoPlugBoleto(const ConfiguracaoPlugBoleto& c) {
    configuracaoDefinida() = c;
    definida() = true;
}

// Reads the file on first use only. If reading throws, the flag is still false and the next call
// tries again. The reference is to the shared object, whose content changes with a later
// DefineConfiguracaoPlugBoleto.
const ConfiguracaoPlugBoleto& ConfiguracaoAtualPlugBoleto() {
    if (!definida()) DefineConfiguracaoPlugBoleto(LeConfiguracaoPlugBoleto(CaminhoConfiguracaoPlugBoleto()));
    return configuracaoDefinida();
}

std::string TrocaEscapesUnicode(std::string_view j) {
    std::string r;
    r.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (j[i] != '\\' || i + 1 >= j.size()) {
            r.push_back(j[i]);
            continue;
        }
        if (j[i + 1] != 'u' || i + 6 > j.size()) {
            r.push_back(j[i]);
            r.push_back(j[i + 1]);
            ++i;
            continue;
        }
        int cp = 0;
        bool ok = true;
        for (std::size_t k = 2; k < 6; ++k) {
            const int h = hex(j[i + k]);
            if (h < 0) ok = false;
            cp = cp * 16 + (h < 0 ? 0 : h);
        }
        // Control characters, quotes and backslashes stay escaped: JSON needs them so.
        if (!ok || cp < 0x20 || cp == '"' || cp == '\\') {
            // Only the backslash and the 'u' are copied here; the four characters after them pass
            // through the loop as ordinary text, so the escape comes out unchanged.
            r.push_back(j[i]);
            r.push_back(j[i + 1]);
            ++i;
            continue;
        }
        const std::string c = utf8(static_cast<char32_t>(cp));
        if (cabeEm1252(c)) {
            r += c;
        } else {
            const char b = letraBase(static_cast<char32_t>(cp));
            r.push_back(b ? b : '?');
        }
        // Together with the loop's own increment this skips the six characters of the escape.
        i += 5;
    }
    return r;
}

// Reduces text to ASCII, with one output character for each input character: "Título" becomes
// "Titulo", and what has no base letter becomes '?'.
std::string ParaAscii(std::string_view s) {
    std::string r;
    const std::u16string u = core::toUtf16(s);
    for (std::size_t i = 0; i < u.size(); ++i) {
        char32_t cp = u[i];
        // Characters above U+FFFF take two UTF-16 units; consuming both here yields one '?'
        // instead of two.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < u.size()) {
            ++i;
            r.push_back('?');
            continue;
        }
        const char b = letraBase(cp);
        r.push_back(b ? b : '?');
    }
    return r;
}

// Cuts the note into one line per sentence and always returns eight entries, the unused ones
// empty. A sentence ends at any full stop, which stays on its line, and text after the last full
// stop is left out: "Multa de 2%. Obrigado" gives only "Multa de 2%.". Sentences past the eighth
// are dropped too.
std::vector<std::string> LinhasMensagemPlugBoleto(const std::string& observacao) {
    std::vector<std::string> linhas(8);
    std::string resto;
    // Line breaks are removed, not turned into spaces, so only full stops decide where a line
    // ends.
    for (char c : observacao)
        if (c != '\r' && c != '\n') resto.push_back(c);
    if (core::trim(resto).empty()) return linhas;
    for (std::string& linha : linhas) {
        const std::size_t ponto = resto.find('.');
        if (ponto == std::string::npos) break;
        const std::string parte = core::trim(resto.substr(0, ponto + 1));
        // The cut to 70 units is made on the UTF-16 text, before the reduction to ASCII, so an
        // accented letter counts as one and is never split in the middle of its UTF-8 bytes.
        linha = ParaAscii(core::copyUtf16(parte, 1, 70));
        resto.erase(0, ponto + 1);
    }
    return linhas;
}

// Builds one object per receivable, in dataset order, and leaves the dataset at its end.
// RegistrarBoletosPlugBoleto relies on that order to match objects with rows again, so no row may
// be skipped here.
std::string MontarJSONBoletos(db::DataSet& recebiveis, const ListaMapas& mapa, db::Query& observacao) {
    json lista = json::array();
    for (recebiveis.first(); !recebiveis.eof(); recebiveis.next()) {
        json o = json::object();
        LinhaParaJSON(mapa, recebiveis, o);
        // The note query is closed and opened again for each receivable, so that its result is not
        // the one left over from the previous row.
        observacao.close();
        observacao.open();
        std::string obs = observacao.isEmpty() ? std::string() : texto(observacao, "OBSERVACAO_BOLETO");
        const core::Variant titulo = recebiveis.fieldByName("SEQUENCIAL_TITULO_RECEBER").value();
        // A query with no row or a null result gives an empty string, so the marker disappears
        // from the note instead of being printed.
        auto campoDoTitulo = [&](const char* sql) {
            const core::Variant v = valor(sql, titulo);
            return v.isNull() ? std::string() : v.toString();
        };
        // Markers are filled in before the note is cut into lines, so inserted text counts towards
        // the 70 characters and a full stop inside it also ends a line. MIN picks a single number
        // when the title is related to several invoices.
        substitui(obs, "<numero nota>",
                  campoDoTitulo("SELECT MIN(N.NOTA_SAIDA) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                                "JOIN VELTA_MAT.NOTA_SAIDA N ON N.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA "
                                "WHERE R.SEQUENCIAL_TITULO_RECEBER = :CHAVE"));
        substitui(obs, "<numero pedido>",
                  campoDoTitulo("SELECT MIN(P.NUMERO_PEDIDO) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                                "JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO "
                                "WHERE R.SEQUENCIAL_TITULO_RECEBER = :CHAVE"));
        substitui(obs, "<codigo cliente>",
                  campoDoTitulo("SELECT CODIGO_CLIENTE FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :CHAVE"));
        substitui(obs, "<codigo agente>",
                  campoDoTitulo("SELECT CODIGO_REPRESENTANTE FROM VELTA_FIN.TITULO_RECEBER "
                                "WHERE SEQUENCIAL_TITULO_RECEBER = :CHAVE"));
        const double abatimento = campos::numero(recebiveis, "DESCONTO_ABATIMENTO");
        // The whole sentence belongs to the replacement, so with no discount nothing about it
        // remains in the note. The protest days below follow the same rule, while the fine is
        // written even when it is zero.
        substitui(obs, "<valor abatimento>",
                  abatimento > 0 ? " Conceder Abatimento de R$" + core::formatFloat(",0.00", abatimento) +
                                       " sobre o Valor do Título"
                                 : std::string());
        substitui(obs, "<valor_multa>", core::formatFloat("####0.00", campos::numero(recebiveis, "VALOR_MULTA")));
        const double dias = campos::numero(recebiveis, "DIAS_PROTESTO");
        substitui(obs, "<dias protesto>",
                  dias > 0 ? "Sujeito a Protesto após " + core::formatFloat("0", dias) + " dias do Vencimento"
                           : std::string());
        const std::vector<std::string> linhas = LinhasMensagemPlugBoleto(obs);
        // The key number is the line position plus one, so linhas[0] becomes TituloMensagem01. The
        // fixed "0" holds only while there are fewer than ten lines. Empty lines produce no key.
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            if (linhas[i].empty()) continue;
            o["TituloMensagem0" + std::to_string(i + 1)] = linhas[i];
        }
        lista.push_back(std::move(o));
    }
    return lista.dump();
}

// The mapped fields come from the row the dataset stands on, even when the ids cover many rows, so
// the caller must position it first.
std::string MontarJSONImpressao(const db::DataSet& dados, const ListaMapas& mapa, const std::vector<std::string>& ids) {
    json o = json::object();
    LinhaParaJSON(mapa, dados, o);
    json boletos = json::array();
    for (const std::string& id : ids) boletos.push_back(id);
    o["Boletos"] = std::move(boletos);
    return o.dump();
}

// Registers each receivable with its own request and gathers the outcomes, so that a refused slip
// does not stop the others. An exception, from the network or the database for example, does end
// the run.
void RegistrarBoletosPlugBoleto(ui::Form*, db::DataSet& recebiveis, db::Query& observacao, const LogProgresso* log) {
    // All objects are built and parsed before the first request, so a failure while reading the
    // data leaves nothing registered.
    const json objetos = json::parse(TrocaEscapesUnicode(MontarJSONBoletos(recebiveis, MapaTituloPlugBoleto(), observacao)));
    std::vector<std::string> sucessos, erros;
    auto bloco = [](const std::vector<std::string>& linhas) {
        std::string t;
        for (const std::string& l : linhas) t += (t.empty() ? "" : "\n") + l;
        return t;
    };
    // The lines gathered so far, also when a failure ends the run.
    auto escreve = [&] {
        // Errors are written as one red block and successes as one green block. Both lists are
        // cleared afterwards so that no line is written twice.
        if (!log || !*log) return;
        if (!erros.empty()) (*log)(bloco(erros), ui::clRed);
        if (!sucessos.empty()) (*log)(bloco(sucessos), ui::clGreen);
        erros.clear();
        sucessos.clear();
    };
    Servico s;
    // Building the JSON left the dataset at its end; from here its row advances in step with the
    // array.
    recebiveis.first();
    try {
    for (const json& objeto : objetos) {
        const std::string nossoNumero = texto(recebiveis, "NUMERO_TITULO_BANCO");
        // The batch address expects an array, so the object is wrapped in brackets, {"a":1}
        // becoming [{"a":1}]. With a batch of one, the answer for this slip is always the first
        // element.
        const net::Response r =
            s.envia("POST", s.boletos() + "/lote", TrocaEscapesUnicode("[" + objeto.dump() + "]"));
        if (r.status == 200) {
            const json resposta = json::parse(TrocaEscapesUnicode(r.text), nullptr, false);
            const json& dados = membro(resposta, "_dados");
            const json& sucesso = membro(dados, "_sucesso");
            // A success names the slip: without a string or integer id there
            // is nothing to store, and the receivable is not registered here.
            const std::string id =
                sucesso.is_array() && !sucesso.empty() ? idValido(membro(sucesso[0], "idintegracao")) : std::string();
            if (sucesso.is_array() && !sucesso.empty() && id.empty()) {
                erros.push_back("Ocorreu um erro: o serviço de boletos não informou a identificação do boleto com "
                                "título nosso número " + nossoNumero + ".");
            } else if (!id.empty()) {
                sucessos.push_back("Boleto com título nosso número " + nossoNumero + " foi incluído.");
                // The account's remittance type is copied to the title together with the id. The
                // success line is already gathered by now, so it still reaches the log if the
                // update throws.
                const core::Variant tipoRemessa = valor(
                    "SELECT TIPO_REMESSA FROM VELTA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = :CHAVE",
                    recebiveis.fieldByName("SEQ_CONTA_CORRENTE_DEFAULT").value());
                auto u = framework::ConsultaModulo(
                    "UPDATE VELTA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = :ID, TIPO_REMESSA = :TIPO\n"
                    " WHERE SEQUENCIAL_TITULO_RECEBER = :TITULO",
                    "Q_IntegracaoPlugBoleto");
                u->paramByName("ID").setAsString(id);
                u->paramByName("TIPO").setValue(tipoRemessa);
                u->paramByName("TITULO").setValue(recebiveis.fieldByName("SEQUENCIAL_TITULO_RECEBER").value());
                u->execSQL();
            } else if (!resposta.is_object()) {
                // A body that is not JSON parses to a discarded value, which is no object and
                // therefore ends up here.
                erros.push_back("Ocorreu um erro: resposta inesperada do serviço de boletos para o título nosso "
                                "número " + nossoNumero + ".");
            } else {
                // The service's own error list is shown as JSON text without its braces, so
                // {"Conta":"x"} reads "Conta":"x".
                const json& falha = membro(dados, "_falha");
                std::string erro;
                if (falha.is_array() && !falha.empty()) erro = membro(membro(falha[0], "_erro"), "erros").dump();
                std::string limpo;
                for (char c : TrocaEscapesUnicode(erro))
                    if (c != '{' && c != '}') limpo.push_back(c);
                erros.push_back("Ocorreu um erro:" + limpo);
            }
        } else if (r.status == 400) {
            if (log) {
                erros.push_back("Boleto com o título nosso número " + nossoNumero + " não foi incluído. ");
                erros.push_back("Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente Convenio "
                                "Número. Campos Obrigatórios. ");
            } else {
                ui::showMessage(r.text);
            }
            ui::messageDlg(" Boleto " + nossoNumero + " não Gerado, Verifique os campos Cedente Conta Número, " +
                               "Cedente Código Banco e/ou Cedente Convenio Número. Campos Obrigatórios.",
                           ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        } else if (r.status == 403) {
            if (log) {
                erros.push_back("Boleto com título nosso número " + nossoNumero + " não foi incluído. ");
                erros.push_back("Número do Banco, Conta e/ou Dígito Verificador Inválidos. ");
            } else {
                ui::messageDlg(" Boleto " + nossoNumero + " não Gerado, Número do Banco, Conta e/ou Dígito Verificador "
                                                          "Inválidos. ",
                               ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            }
        } else if (r.status >= 400) {
            // Any other refusal (401, 404, a server error) is reported too.
            const std::string linha = "Boleto com título nosso número " + nossoNumero +
                                      " não foi incluído: o serviço de boletos respondeu com o código HTTP " +
                                      std::to_string(r.status) + ".";
            if (log && *log) erros.push_back(linha);
            else ui::messageDlg(linha, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        }
        // Reached after every outcome of a request; a continue added above would pair the
        // remaining objects with the wrong rows.
        recebiveis.next();
    }
    } catch (...) {
        // Slips registered before the failure are already recorded at the service, so their lines
        // are written before the exception goes on.
        escreve();
        throw;
    }
    escreve();
}

// Inserts the PDF as a new row, with key, user and date supplied by the database. A database error
// is shown and not passed on, so a caller in a loop continues with its next slip.
void GravarBoletoPlugBoleto(ui::Form*, const TDadosBoleto& dados, const std::string& origem,
                            const std::string& justificativa) {
    const bool conhecida = origem == "FINANCEIRO" || origem == "GESTAO_VENDAS";
    try {
        auto q = framework::ConsultaModulo(
            "INSERT INTO VELTA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
            "NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO, JUSTIFICATIVA)\n"
            "VALUES (VELTA_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :TITULO, :NOME, :ARQUIVO, USER, SYSDATE, :ORIGEM, "
            ":VALOR, :JUSTIFICATIVA)",
            "Q_GravaBoletoPlugBoleto");
        q->paramByName("TITULO").setAsFloat(dados.sequencialTitulo);
        q->paramByName("NOME").setAsString(dados.nomeArquivo);
        q->paramByName("ARQUIVO").setAsBlob(dados.arquivoBoleto);
        // FINANCEIRO is stored as "M" and GESTAO_VENDAS as "A"; any other origin is stored empty,
        // and its justification is left out as well.
        q->paramByName("ORIGEM").setAsString(origem == "FINANCEIRO" ? "M" : origem == "GESTAO_VENDAS" ? "A" : "");
        q->paramByName("VALOR").setAsFloat(dados.valorBoleto);
        q->paramByName("JUSTIFICATIVA").setAsString(conhecida ? justificativa : std::string());
        q->execSQL();
    } catch (const core::Abort&) {
        // A cancelled operation is passed on to the caller instead of being shown as an error
        // message.
        throw;
    } catch (const std::exception& e) {
        ui::showMessage(e.what());
    }
}

// Handles the slips one at a time. A row without an id, a slip the service does not list, a
// missing protocol or a file that is no PDF only skips that row; an HTTP refusal throws and a
// FALHA answer aborts, and both leave the later rows unprocessed.
void ImprimirBoletoPlugBoleto(ui::Form* tela, db::DataSet& solicitados, const std::string& origem,
                              const std::string& fonte, const std::string& justificativa) {
    Servico s;
    for (solicitados.first(); !solicitados.eof(); solicitados.next()) {
        const db::Field& idCampo = solicitados.fieldByName("ID_INTEGRACAO_PLUGBOLETO");
        if (idCampo.isNull()) continue;
        const std::string id = idCampo.asString();
        const net::Response consulta = s.envia("GET", s.boletos() + "?IdIntegracao=" + codifica(id));
        if (consulta.status >= 400) throw core::Exception("O serviço de boletos recusou a consulta do boleto " + id + ".");
        // The parsed answer is a temporary that membro refers into, so the result is copied into a
        // value and not bound to a reference.
        const json dados = membro(json::parse(consulta.text, nullptr, false), "_dados");
        if (!dados.is_array() || dados.empty()) continue;
        // Every status goes on: a slip the service cannot render answers its
        // print request with FALHA.
        const net::Response pedido =
            s.envia("POST", s.boletos() + "/impressao/lote", MontarJSONImpressao(solicitados, MapaImpressaoPlugBoleto(), {id}));
        // Looked for in the raw text and before the status check, so a refusal that carries the
        // word also leads to the reason, which a second query of the slip supplies.
        if (pedido.text.find("FALHA") != std::string::npos) {
            const net::Response falha = s.envia("GET", s.boletos() + "?idIntegracao=" + codifica(id));
            const json d = membro(json::parse(falha.text, nullptr, false), "_dados");
            const std::string motivo = d.is_array() && !d.empty() ? idTexto(membro(d[0], "motivo")) : std::string();
            ui::messageDlg("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título.",
                           ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            ui::messageDlg(motivo, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            core::abort();
        }
        if (pedido.status >= 400) throw core::Exception("O serviço de boletos recusou a impressão do boleto " + id + ".");
        const std::string protocolo =
            idValido(membro(membro(json::parse(pedido.text, nullptr, false), "_dados"), "protocolo"));
        if (protocolo.empty()) {
            linhaVermelha(nullptr, "O serviço de boletos não informou o protocolo de impressão do boleto " + id +
                                       "; o boleto não foi gravado.");
            continue;
        }
        // A single fixed pause for the service to render the file, with no retry. If it is too
        // short, the status or PDF check below rejects the answer.
        espera(s.c.esperaImpressaoMs);
        const net::Response pdf =
            s.envia("GET", s.c.urlImpressao + "/api/v1/boletos/impressao/lote/" + segmento(protocolo));
        if (pdf.status >= 400) throw core::Exception("O serviço de boletos não entregou o boleto " + id + ".");
        // Only a PDF is stored: anything else would stand for the slip and
        // block every later fetch of it.
        if (!ehPdf(pdf.body)) {
            linhaVermelha(nullptr, "O arquivo do boleto " + id +
                                       " recebido do serviço de boletos não é um PDF; o boleto não foi gravado.");
            continue;
        }
        const double titulo = solicitados.fieldByName("SEQUENCIAL_TITULO_RECEBER").asFloat();
        // From E-DOC a title gets a slip only when it has none stored; from TITULOS_RECEBER each
        // call adds another row. Any other source stores nothing, although the requests have
        // already been made.
        if (fonte == "E-DOC") {
            const core::Variant ja = valor("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO "
                                           "WHERE SEQUENCIAL_TITULO_RECEBER = :CHAVE",
                                           core::Variant(titulo));
            if (!ja.isNull() && ja.toInt() > 0) continue;
        } else if (fonte != "TITULOS_RECEBER") {
            continue;
        }
        TDadosBoleto b;
        b.sequencialTitulo = titulo;
        b.valorBoleto = campos::numero(solicitados, "VALOR");
        // The name joins the current day and the id, as in pb_dd-mm-yyyy_123.pdf, so slips with
        // different ids stored on one day keep different names.
        b.nomeArquivo = "pb_" + core::formatDateTime("dd-mm-yyyy", core::Clock::today()) + "_" + id + ".pdf";
        b.arquivoBoleto = core::Bytes(pdf.body.begin(), pdf.body.end());
        GravarBoletoPlugBoleto(tela, b, origem, justificativa);
    }
}

// Fetches all requested slips as one PDF, writes it to a folder and prints or opens it; nothing is
// stored in the database. Once the service has been contacted, failures end the run through a
// message, and some also abort.
void ImprimirBoletosLotePlugBoleto(ui::Form*, db::DataSet& solicitados, const std::string& acao,
                                   const LogProgresso* log, const std::string& pasta) {
    std::string destino = pasta;
    if (destino.empty()) {
        // Without a given folder, one per user is made under the temporary folder, such as
        // velta-plugboleto-1000/ for user id 1000.
        destino = io::tempFolder() + "velta-plugboleto-" + std::to_string(::getuid()) + "/";
        // An existing folder is normal, left by an earlier run, so it is accepted here and judged
        // by the checks below.
        if (::mkdir(destino.c_str(), 0700) != 0 && errno != EEXIST)
            throw core::Exception("Não foi possível criar a pasta " + destino + ".");
        struct stat st {};
        // lstat does not follow links, so a symbolic link in place of the folder fails the
        // directory test. Owner and mode are checked because mkdir leaves an existing folder as it
        // was.
        if (::lstat(destino.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
            (st.st_mode & 077) != 0)
            throw core::Exception("A pasta " + destino + " não é de uso exclusivo deste usuário.");
    } else if (destino.back() != '/') {
        destino += '/';
    }
    // The name is fixed, so each run replaces the file of the run before it in the same folder.
    const std::string arquivo = destino + "VORTALIXPlugBoleto.pdf";
    // A query is run again to pick up ids written since it was opened; any other dataset is used
    // with the rows it already holds.
    if (auto* q = dynamic_cast<db::Query*>(&solicitados)) {
        q->close();
        q->open();
    }
    std::vector<std::string> ids;
    for (solicitados.first(); !solicitados.eof(); solicitados.next()) {
        const db::Field& f = solicitados.fieldByName("ID_INTEGRACAO_PLUGBOLETO");
        if (!f.isNull()) ids.push_back(f.asString());
    }
    std::string lista;
    for (const std::string& id : ids) {
        if (!lista.empty()) lista += ",";
        std::string semAspas;
        for (char c : id)
            if (c != '"') semAspas.push_back(c);
        // Each id is encoded separately and the commas are added outside, so they stay separators
        // while a comma inside an id does not.
        lista += codifica(semAspas);
    }
    Servico s;
    // Returns true when the caller must stop. Statuses 400, 401, 403 and 404 show a dialog and
    // abort; other errors leave a red line and return normally.
    auto recusado = [log](const net::Response& r) {
        if (r.status == 400 || r.status == 401 || r.status == 403 || r.status == 404) {
            ui::messageDlg("Ocorreu algum Erro ao Solicitar o Processo de Geração de Boletos. ", ui::MsgDlgType::Warning,
                           ui::MsgDlgBtn::OK);
            core::abort();
        }
        if (r.status >= 400)
            linhaVermelha(log, "O serviço de boletos respondeu com o código HTTP " + std::to_string(r.status) +
                                   "; os boletos não foram impressos.");
        return r.status >= 400;
    };
    // Collecting the ids moved the dataset to its end; the print request takes its mapped fields
    // from the first row.
    solicitados.first();
    const net::Response consulta = s.envia("GET", s.boletos() + "?IdIntegracao=" + lista);
    if (recusado(consulta)) return;
    const json dados = membro(json::parse(consulta.text, nullptr, false), "_dados");
    if (log && *log && (!dados.is_array() || dados.empty())) (*log)("Não foi possível solicitar os Boletos", ui::clRed);
    std::vector<std::string> prontos;
    // The print request names the ids the service returned, not those asked for, so slips it does
    // not know are left out.
    if (dados.is_array())
        for (const json& d : dados)
            if (const std::string id = idValido(membro(d, "idintegracao")); !id.empty()) prontos.push_back(id);
    const net::Response pedido =
        s.envia("POST", s.boletos() + "/impressao/lote", MontarJSONImpressao(solicitados, MapaImpressaoPlugBoleto(), prontos));
    if (recusado(pedido)) return;
    const std::string protocolo =
        idValido(membro(membro(json::parse(pedido.text, nullptr, false), "_dados"), "protocolo"));
    if (protocolo.empty()) {
        linhaVermelha(log, "O serviço de boletos não informou o protocolo de impressão; os boletos não foram impressos.");
        return;
    }
    // The batch has a wait of its own, separate from the single slip's, because here one file
    // covers many slips.
    espera(s.c.esperaLoteMs);
    const net::Response pdf =
        s.envia("GET", s.c.urlImpressao + "/api/v1/boletos/impressao/lote/" + segmento(protocolo));
    if (recusado(pdf)) return;
    // Checked before writing, so an error page neither replaces the previous file nor reaches the
    // printer.
    if (!ehPdf(pdf.body)) {
        linhaVermelha(log, "O arquivo dos boletos recebido do serviço de boletos não é um PDF; os boletos não foram "
                           "impressos.");
        return;
    }
    // A new owner-only file renamed over the name: never written through a link standing there.
    io::writeFilePrivate(arquivo, core::Bytes(pdf.body.begin(), pdf.body.end()));
    // Any action other than "Print" and "Open" just leaves the file in the folder.
    if (acao == "Print" && !io::printDocument(arquivo))
        linhaVermelha(log, "Não foi possível imprimir o arquivo " + arquivo + ".");
    else if (acao == "Open" && !io::openDocument(arquivo))
        linhaVermelha(log, "Não foi possível abrir o arquivo " + arquivo + ".");
}

} // namespace boleto
