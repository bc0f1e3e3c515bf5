/*
 * Drives a Cielo Checkout payment link through its life for one order: create, update, query,
 * delete, look up the payment, capture and cancel. The public operations all go through Executa,
 * which loads the order with LePedido, checks it, builds the URL parameter, makes sure a token is
 * valid, sends the request and hands the reply to one of the GravarRetorno writers. Each writer
 * updates the order and adds a history row in one PL/SQL block. The history matters later: its
 * newest value is what LePedido reports as the amount sent. Failures travel as exceptions inside
 * and leave Executa as text; "OK" means success.
 */
#include "integrations/Cielo_API_Checkout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/query.h"
#include "integrations/CamposConsulta.h"
#include "integrations/VortalixCheckout_API_Conn.h"
#include "net/url.h"

namespace {

using json = nlohmann::json;

// 360 / 24 gives 15.0. It is added straight to a DateTime, whose unit is the day, so the value
// must stay in days despite the constant's name.
constexpr double kHorasVigencia = 360.0 / 24.0; // days a link or authorisation stays valid
constexpr const char* kRetornoVazio = "Retorno da API vazio. Por favor verifique.";

// The query keeps working on the caller's connection, so the database must outlive the returned
// object.
std::unique_ptr<db::Query> naConexao(db::Database& conexao, std::string_view sql) {
    auto q = std::make_unique<db::Query>();
    q->setDatabase(&conexao);
    q->setSql(sql);
    return q;
}

// Blank, non-numeric, partly numeric or non-finite text gives 0 instead of an error, and a
// fraction is rounded: "12.6" becomes 13, "12a" becomes 0. Executa relies on the later lookup to
// report an order number that cannot be found.
long long numeroPedido(const std::string& texto) {
    const std::string t = core::trim(texto);
    if (t.empty()) return 0;
    char* fim = nullptr;
    const double v = std::strtod(t.c_str(), &fim);
    // The end pointer must have reached the terminator, otherwise text that merely starts with
    // digits would be taken for an order number.
    if (fim == nullptr || *fim != '\0' || !std::isfinite(v)) return 0;
    return std::llround(v);
}

// A reply member as text (strings as they are, numbers as written).
std::string texto(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    // Numbers, booleans, objects and arrays are serialised back to JSON text, so the number 10
    // gives "10".
    return v.dump();
}
// A reply member as a number (a string holding one, or a number).
double numero(const json& v) {
    if (v.is_number()) return v.get<double>();
    const std::string t = core::trim(texto(v));
    char* fim = nullptr;
    const double d = std::strtod(t.c_str(), &fim);
    // A null or blank member reaches this point as empty text and throws, so a missing amount can
    // never pass for zero. Trailing characters are refused too: "10 BRL" is an error.
    if (t.empty() || fim == nullptr || *fim != '\0') throw core::Exception("Valor inválido no retorno da API: " + t);
    return d;
}
// Returns a reference into the given object, so the parsed document has to stay alive while the
// result is used. A member that exists with a null value counts as present; the caller's texto or
// numero decides what null means.
const json& membro(const json& o, const char* nome) {
    if (!o.is_object() || !o.contains(nome)) throw core::Exception(std::string("Retorno da API sem ") + nome + ".");
    return o.at(nome);
}

// An ISO 8601 date and time ("2026-12-19T10:30:00.123Z"), read as UTC.
core::DateTime dataIso(const std::string& t) {
    int a = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    // The field widths stop each number at its digits, and anything after the seconds, such as
    // ".123Z", is not read. A plain "2026-12-19" matches three fields and is accepted as midnight,
    // because the time variables start at zero.
    const int lidos = std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &a, &m, &d, &h, &mi, &s);
    // Empty text makes sscanf return a negative count, so it fails the first test and throws like
    // any other malformed date.
    if (lidos < 3 || !core::isValidDate(a, m, d) || h > 23 || mi > 59 || s > 59)
        throw core::Exception("Data inválida no retorno da API: " + t);
    return core::encodeDateTime(a, m, d, h, mi, s);
}

// The writers read their replies through this. Blank text gets its own message, and parsing runs
// with exceptions turned off, so malformed JSON comes back as a discarded value and ends in the
// same error as a reply that is an array or a bare value.
json leJson(const std::string& AJsonRetorno) {
    if (core::trim(AJsonRetorno).empty()) throw core::Exception(kRetornoVazio);
    json j = json::parse(AJsonRetorno, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw core::Exception("Retorno da API não é um objeto JSON.");
    return j;
}

// Every ASCII letter upper-cased; other characters kept.
std::string maiusculasAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Binds an explicit null for empty text. That is what lets NVL in the SQL fall back to the stored
// value, as with ORDER_NUMBER.
void bindOpcional(db::Query& q, const char* nome, const std::string& valor) {
    if (valor.empty())
        q.paramByName(nome).clear();
    else
        q.paramByName(nome).setAsString(valor);
}

// A fragment, not a complete statement: it is spliced between BEGIN and END after an UPDATE and
// must keep its closing semicolon. Its :PEDIDO and :LINK names are shared with the surrounding
// statements, so bindHistorico supplies those values for the whole block.
constexpr const char* kInsereHistorico =
    "  INSERT INTO VELTA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, "
    "  OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, BANDEIRA, CODIGO_AUTORIZACAO, "
    "  LINK_PREAUTORIZACAO) VALUES (VELTA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :PEDIDO, :OPERACAO, :AGORA, "
    "  :DATA_EVENTO, :VIGENCIA, :VALOR, :STATUS, :BANDEIRA, :CODIGO_AUTORIZACAO, :LINK); ";

// The history row's values; empty texts and absent dates go as nulls.
struct Historico {
    // The writers store "A" for a link, "V" for a capture, "P" for a payment found through the
    // link, "F" for one found by order number, and "C" for a deletion, cancellation, refusal or
    // expiry. PreAutorizacaoVigente searches for the "A" rows, so that letter must stay in step
    // with its SQL.
    std::string operacao;
    // The time of recording, while evento is when the event took place. They are equal unless the
    // reply carries a creation date for the payment.
    core::DateTime agora = 0;
    core::DateTime evento = 0;
    std::optional<core::DateTime> vigencia;
    std::optional<double> valor;
    // Uses the numbering of CodigoStatusPagamento, 1 to 8.
    int status = 0;
    std::string bandeira, codigoAutorizacao, link;
};
// Sets every parameter of kInsereHistorico. Parameters that only the surrounding UPDATE uses, such
// as CARTAO or ID_LINK, are left to the caller, which must bind them before running the block.
void bindHistorico(db::Query& q, const std::string& pedido, const Historico& h) {
    q.paramByName("PEDIDO").setAsFloat(static_cast<double>(numeroPedido(pedido)));
    q.paramByName("OPERACAO").setAsString(h.operacao);
    q.paramByName("AGORA").setAsDateTime(h.agora);
    q.paramByName("DATA_EVENTO").setAsDateTime(h.evento);
    if (h.vigencia)
        q.paramByName("VIGENCIA").setAsDateTime(*h.vigencia);
    else
        q.paramByName("VIGENCIA").clear();
    if (h.valor)
        q.paramByName("VALOR").setAsFloat(*h.valor);
    else
        q.paramByName("VALOR").clear();
    q.paramByName("STATUS").setAsInteger(h.status);
    bindOpcional(q, "BANDEIRA", h.bandeira);
    bindOpcional(q, "CODIGO_AUTORIZACAO", h.codigoAutorizacao);
    bindOpcional(q, "LINK", h.link);
}

// Reads back the text made by TextoCentavos, still in cents: "1050" gives 1050.0. Writers divide
// by 100 before storing the amount.
double centavos(const std::string& t) { return std::strtod(t.c_str(), nullptr); }

} // namespace

// ---- reply members ----------------------------------------------------------------

namespace {

// Both sides of a name comparison must go through this; procuraMembro normalises only the keys and
// expects its search name already normalised.
std::string nomeComparavel(const std::string& nome) { return maiusculasAscii(core::trim(nome)); }

// Depth-first search that stops at the first match. Keys are visited in sorted order, not in the
// order of the text, and a nested object is searched before the next sibling: in
// {"a":{"id":1},"id":2} a search for ID finds 1. The pointer refers into the given document and is
// null when nothing matches.
const json* procuraMembro(const json& o, const std::string& nome) {
    if (!o.is_object()) return nullptr;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (nomeComparavel(it.key()) == nome) return &it.value();
        const json* dentro = nullptr;
        if (it.value().is_object())
            dentro = procuraMembro(it.value(), nome);
        else if (it.value().is_array() && !it.value().empty())
            dentro = procuraMembro(it.value().front(), nome);
        if (dentro != nullptr) return dentro;
    }
    return nullptr;
}

} // namespace

// Looks a member up by name at any depth, ignoring ASCII case and surrounding blanks, and returns
// it as text. Invalid JSON, a root that is not an object, a missing member and a null one all give
// empty text, so the caller cannot tell them apart.
std::string TCieloCheckout::getCamposJsonString(const std::string& jsonTexto, const std::string& value) {
    // Every byte outside ASCII becomes "?" (a multi-byte character gives one "?").
    std::string ascii;
    for (std::size_t i = 0; i < jsonTexto.size(); ++i) {
        const auto c = static_cast<unsigned char>(jsonTexto[i]);
        if (c < 0x80) {
            ascii += static_cast<char>(c);
        } else if ((c & 0xC0) != 0x80) {
            // UTF-8 continuation bytes have the top bits 10 and are dropped; only the lead byte
            // leaves a mark. The two bytes C3 A9 therefore give a single "?".
            ascii += '?';
        }
    }
    const json j = json::parse(ascii, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return {};
    const json* m = procuraMembro(j, nomeComparavel(value));
    return m == nullptr ? std::string() : texto(*m);
}

// ---- order -------------------------------------------------------------------

std::string TCieloCheckout::TextoCentavos(double valor, int casas) {
    // Three places scale by 1000 and any other count scales by 100. An amount of 10.50 becomes
    // "1050"; a weight of 1.5 kg with three places becomes "1500".
    const double escala = casas == 3 ? 1000.0 : 100.0;
    const long long v = std::llround(valor * escala);
    return std::to_string(v);
}

// Fills p from two queries, one for the order with its charge type and amounts and one for its
// items. Returns false with p untouched when the order does not exist. The sent amount is the
// value on the newest history row, or 0 without one, so each row a writer adds changes what the
// next operation compares against.
bool TCieloCheckout::LePedido(db::Database& conexao, long long pedido, TPedido& p) {
    auto q = naConexao(conexao,
                       "SELECT P.NUMERO_PEDIDO, P.SEQUENCIAL_PEDIDO, P.ID_LINK, P.ORDER_NUMBER_LINK, P.SITUACAO, "
                       "       P.CARTAO_SITUACAO, E.PREC_ACRESC_PRE_AUTORIZADO, E.TIPO_INTEGRACAO_API, "
                       "       E.ID_INTEGRACAO_API, E.ID_AUTO_TEXTO_INTEGRACAO, "
                       "       NVL((SELECT H.VALOR FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO H "
                       "             WHERE H.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                       "               AND H.ID_HISTORICO_TRANSACAO_CARTAO = "
                       "                   (SELECT MAX(H2.ID_HISTORICO_TRANSACAO_CARTAO) "
                       "                      FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO H2 "
                       "                     WHERE H2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)), 0) VALOR_ENVIADO, "
                       "       (SELECT SUM(T.VALOR) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                       "          JOIN VELTA_FIN.TITULO_RECEBER T "
                       "            ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
                       "         WHERE R.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) VALOR_TITULOS, "
                       "       NVL(VELTA_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO(P.SEQUENCIAL_PEDIDO), 0) "
                       "         VALOR_TOTAL "
                       "  FROM VELTA_VEN.PEDIDO P "
                       "  LEFT JOIN VELTA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA "
                       " WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO");
    q->setName("TPedido");
    q->paramByName("PEDIDO").setAsFloat(static_cast<double>(pedido));
    q->open();
    if (q->isEmpty()) return false;
    p.NUMERO_PEDIDO = q->fieldByName("NUMERO_PEDIDO").asString();
    p.SEQUENCIAL_PEDIDO = q->fieldByName("SEQUENCIAL_PEDIDO").asString();
    p.ID_LINK = q->fieldByName("ID_LINK").asString();
    p.ORDER_NUMBER_LINK = q->fieldByName("ORDER_NUMBER_LINK").asString();
    p.SITUACAO = q->fieldByName("SITUACAO").asString();
    p.CARTAO_SITUACAO = q->fieldByName("CARTAO_SITUACAO").asString();
    p.PREC_ACRESC_PRE_AUTORIZADO = q->fieldByName("PREC_ACRESC_PRE_AUTORIZADO").asFloat();
    p.TIPO_INTEGRACAO_API = campos_consulta::inteiro(*q, "TIPO_INTEGRACAO_API");
    p.ID_INTEGRACAO_API = q->fieldByName("ID_INTEGRACAO_API").asString();
    p.ID_AUTO_TEXTO_INTEGRACAO = q->fieldByName("ID_AUTO_TEXTO_INTEGRACAO").asString();
    const double enviado = q->fieldByName("VALOR_ENVIADO").asFloat();
    // Without linked receivable titles the sum is null, and the sent amount stands in for it. The
    // two then compare equal in Executa, so a capture or cancellation goes out for the full amount
    // with no "?amount=".
    const double titulos =
        q->fieldByName("VALOR_TITULOS").isNull() ? enviado : q->fieldByName("VALOR_TITULOS").asFloat();
    // Amounts are kept as whole cents in text, which makes the later comparisons exact and gives
    // the form the request body and the URL use.
    p.VALOR_ENVIADO = TextoCentavos(enviado);
    p.VALOR_TOTAL_NOTA = TextoCentavos(titulos);
    p.VALOR_TOTAL = TextoCentavos(q->fieldByName("VALOR_TOTAL").asFloat());
    q->close();

    // The items: weight in kilograms by the shipped/unit-type rule, the
    // description entry's weight (shipped items by weight only when packed
    // 'L') and the item's value.
    auto itens = naConexao(
        conexao,
        "SELECT RPAD(SUBSTR(NVL(X.DESCRICAO, ' '), 1, 20), 20, ' ') || ' - ' || TO_CHAR(X.PESO_DESCRICAO, "
        "'9G999D000') || '(KG) - ' || TO_CHAR(X.VALOR_ITEM, 'L999G999D00') || '|' ENTRADA, X.PESO_ITEM "
        "  FROM (SELECT I.SEQUENCIAL_ITEM_PEDIDO, PR.DESCRICAO, "
        "               CASE WHEN I.EXPEDIDO = 1 THEN "
        "                      CASE WHEN NVL(I.QUANTIDADE_PESO, 0) <> 0 THEN I.QUANTIDADE_PESO "
        "                           ELSE NVL(I.QUANTIDADE, 0) END "
        "                    WHEN I.TIPO_UNIDADE = 'U' THEN "
        "                      NVL(I.QUANTIDADE, 0) * NVL(I.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0)) "
        "                    ELSE NVL(I.QUANTIDADE, 0) END PESO_ITEM, "
        "               CASE WHEN I.EXPEDIDO = 1 AND I.EMBALAGEM = 'L' THEN "
        "                      CASE WHEN NVL(I.QUANTIDADE_PESO, 0) <> 0 THEN I.QUANTIDADE_PESO "
        "                           ELSE NVL(I.QUANTIDADE, 0) END "
        "                    WHEN I.TIPO_UNIDADE = 'U' THEN "
        "                      NVL(I.QUANTIDADE, 0) * NVL(I.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0)) "
        "                    ELSE NVL(I.QUANTIDADE, 0) END PESO_DESCRICAO, "
        "               ROUND(NVL(I.VALOR_UNITARIO, 0) * "
        "                 CASE WHEN I.TIPO_UNIDADE = 'U' "
        "                       AND NVL(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG' THEN "
        "                        CASE WHEN I.EXPEDIDO = 1 AND NVL(I.QUANTIDADE_PESO, 0) <> 0 THEN I.QUANTIDADE_PESO "
        "                             ELSE NVL(I.QUANTIDADE, 0) * NVL(I.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0)) "
        "                        END "
        "                      WHEN I.TIPO_UNIDADE = 'U' THEN "
        "                        CASE WHEN NVL(I.QUANTIDADE_EXPEDIDO, 0) <> 0 THEN I.QUANTIDADE_EXPEDIDO "
        "                             ELSE NVL(I.QUANTIDADE, 0) END "
        "                      ELSE CASE WHEN NVL(I.QUANTIDADE_PESO, 0) <> 0 THEN I.QUANTIDADE_PESO "
        "                                ELSE NVL(I.QUANTIDADE, 0) END "
        "                 END, 2) VALOR_ITEM "
        "          FROM VELTA_VEN.ITEM_PEDIDO I "
        "          LEFT JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
        "         WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO) X "
        " ORDER BY X.SEQUENCIAL_ITEM_PEDIDO");
    itens->paramByName("PEDIDO").setAsFloat(static_cast<double>(pedido));
    itens->open();
    double peso = 0;
    std::string lista;
    for (; !itens->eof(); itens->next()) {
        // Each entry already ends in "|", so joining with a comma gives "A|,B|", which the
        // clean-up after the cut turns into "A|B|". The cut comes first, so the final list can be
        // shorter than 512 characters and its last entry may be incomplete.
        if (!lista.empty()) lista += ",";
        lista += itens->fieldByName("ENTRADA").asString();
        // The total uses PESO_ITEM, not the weight printed in the entry. The two differ for
        // shipped items that are not packed 'L': there the total takes the shipped weight or
        // quantity, while the printed figure follows the unit type.
        peso += itens->fieldByName("PESO_ITEM").asFloat();
    }
    itens->close();
    // At most 512 characters (not bytes), then the list's "|," joints become "|".
    lista = core::copyUtf16(lista, 1, 512);
    for (std::size_t pos = lista.find("|,"); pos != std::string::npos; pos = lista.find("|,", pos + 1))
        lista.erase(pos + 1, 1);
    p.DESCRICAO_PRODUTOS = lista;
    // Three places turn kilograms into whole grams.
    p.PESO = TextoCentavos(peso, 3);
    return true;
}

// Maps the Portuguese and English status words onto one numbering, ignoring ASCII case but not
// surrounding blanks. An unknown word gives 0. The payment writers record nothing for 0, 1 and 6,
// since none of these is a final outcome for the order.
int TCieloCheckout::CodigoStatusPagamento(const std::string& AStatus) {
    const std::string s = maiusculasAscii(AStatus);
    if (s == "PENDENTE" || s == "PENDING") return 1;
    if (s == "PAGO" || s == "PAID") return 2;
    if (s == "NEGADO" || s == "DENIED") return 3;
    if (s == "EXPIRADO" || s == "EXPIRED") return 4;
    if (s == "CANCELADO" || s == "CANCELED" || s == "ANULADO" || s == "VOIDED") return 5;
    if (s == "NÃO FINALIZADO" || s == "NOT FINISHED") return 6;
    if (s == "AUTORIZADO" || s == "AUTHORIZED") return 7;
    if (s == "CHARGEBACK") return 8;
    return 0;
}

// ---- token -------------------------------------------------------------------

std::string TCieloCheckout::GerarToken(const std::string& idApi, const std::string& AIdPedido, std::string& token,
                                       double& validade) {
    constexpr const char* kFalha = "Falha ao gerar o Token de Autenticação.";
    TVortalixCheckoutConn conn;
    std::string resultado = kFalha;
    try {
        if (conn.RecursoHabilitado(idApi, "Token")) {
            const std::string path = conn.RetornaNomeServico(idApi, "Token");
            int status = 0;
            std::string retorno;
            // No resource name: the token request writes no log row.
            const std::string r = conn.RequestJson(idApi, "I", path, "", AIdPedido, json::object(), "", status,
                                                   retorno, "I", TAutenticacao::BASIC, false, false);
            if (r == "OK" && status >= 200 && status <= 299) {
                const json j = json::parse(retorno, nullptr, false);
                if (j.is_object() && j.contains("access_token") && j["access_token"].is_string()) {
                    token = j["access_token"].get<std::string>();
                    const std::string tipo = j.contains("token_type") ? texto(j["token_type"]) : std::string();
                    (void)tipo;
                    const double segundos = j.contains("expires_in") ? std::floor(numero(j["expires_in"])) : 0.0;
                    // The lifetime arrives in seconds and DateTime counts days: 1200 seconds add
                    // about 0.0139 days, or 20 minutes. If expires_in is absent the lifetime is
                    // zero, so the next validation asks for another token.
                    validade = core::Clock::now() + segundos / 86400.0;
                    resultado = "OK";
                }
            }
        }
    } catch (const std::exception&) {
        resultado = kFalha;
    }
    conn.Fecha();
    return resultado;
}

// Makes sure the integration row holds an unexpired token, renewing it when needed. The token is
// not returned, only stored, so this has to run before the OAUTH2 request. Any failure to obtain
// or save one comes back as text, not as an exception, and Executa turns it into one.
std::string TCieloCheckout::ValidarToken(TVortalixCheckoutConn& conn, const std::string& idApi,
                                         const std::string& AIdPedido) {
    auto q = naConexao(conn.FDConnection(), "SELECT ID_INTEGRACAO_API, NOME, TRIM(USUARIO) USUARIO, VALIDADE_TOKEN "
                                            "  FROM VELTA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :ID_API");
    q->setName("TDadosAPI");
    q->paramByName("ID_API").setAsString(idApi);
    q->open();
    // The order of the tests matters: the field is read only when there is a row, and its date
    // only when it is not null. A token counts as expired at the exact moment of its expiry.
    const bool vencido = q->isEmpty() || q->fieldByName("VALIDADE_TOKEN").isNull() ||
                         core::Clock::now() >= q->fieldByName("VALIDADE_TOKEN").asDateTime();
    q->close();
    if (!vencido) return "OK";
    try {
        std::string token;
        double validade = 0;
        if (GerarToken(idApi, AIdPedido, token, validade) != "OK") return "Falha ao gerar novo token.";
        auto u = naConexao(conn.FDConnection(), "UPDATE VELTA_MAT.INTEGRACAO_API SET TOKEN = :TOKEN, "
                                                "VALIDADE_TOKEN = :VALIDADE WHERE ID_INTEGRACAO_API = :ID_API");
        u->paramByName("TOKEN").setAsString(token);
        u->paramByName("VALIDADE").setAsDateTime(validade);
        u->paramByName("ID_API").setAsString(idApi);
        u->execSQL();
    } catch (const std::exception&) {
        return "Falha ao gerar novo token.";
    }
    return "OK";
}

// Tells whether the order's latest link validity has not passed yet. The 'A' rows come from
// GravarRetornoLink; when none of them has a validity date, the order's delivery date is used. No
// such rows, or no date at all, gives false, since a comparison with null falls to the ELSE
// branch.
bool TCieloCheckout::PreAutorizacaoVigente(db::Database& conexao, const std::string& AIdPedido) {
    auto q = naConexao(conexao,
                       "SELECT CASE WHEN COUNT(*) > 0 AND NVL(MAX(H.VIGENCIA_AUTORIZACAO), "
                       "         (SELECT P.DATA_ENTREGA FROM VELTA_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO)) "
                       "         >= SYSDATE THEN 1 ELSE 0 END VIGENTE "
                       "  FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO H "
                       " WHERE H.SEQUENCIAL_PEDIDO = :PEDIDO AND H.OPERACAO = 'A'");
    q->paramByName("PEDIDO").setAsFloat(static_cast<double>(numeroPedido(AIdPedido)));
    q->open();
    // An aggregate without GROUP BY yields one row even when no history matches, so no empty check
    // is needed before reading the field.
    return q->fieldByName("VIGENTE").asInteger() == 1;
}

// ---- writers -----------------------------------------------------------------

void TCieloCheckout::GravarRetornoLink(db::Database& conexao, const TPedido& p, char operacao,
                                       const std::string& AJsonRetorno) {
    Historico h;
    h.agora = core::Clock::now();
    h.evento = h.agora;
    // A deletion leaves value, validity and link null in the history. That newest row has no
    // value, so LePedido then reports a sent amount of 0.
    if (operacao == 'D') {
        h.operacao = "C";
        h.status = 5;
        auto b = naConexao(conexao, std::string("BEGIN "
                                                "  UPDATE VELTA_VEN.PEDIDO SET ID_LINK = NULL, URL_LINK = NULL, "
                                                "         CARTAO_SITUACAO = 'C' WHERE SEQUENCIAL_PEDIDO = :PEDIDO; ") +
                                        kInsereHistorico + "END;");
        bindHistorico(*b, p.SEQUENCIAL_PEDIDO, h);
        b->execSQL();
        return;
    }
    const json j = leJson(AJsonRetorno);
    // The link is the order's from now on: a reply that names none (null, a
    // number, an empty text) is refused, not recorded as a link-less order.
    const json& idLido = membro(j, "id");
    if (!idLido.is_string() || core::trim(idLido.get<std::string>()).empty())
        throw core::Exception("Retorno da API sem o id do link de pagamento.");
    const std::string id = idLido.get<std::string>();
    // The member must exist, but a null is accepted and stored as a null URL.
    const std::string url = texto(membro(j, "shortUrl"));
    h.operacao = "A";
    h.status = 1;
    // The price comes in cents: 1050 is stored as 10.50.
    h.valor = numero(membro(j, "price")) / 100.0;
    // A reply without an expiry date gets 15 days counted from now.
    h.vigencia = j.contains("expirationDate") && !j["expirationDate"].is_null()
                     ? dataIso(texto(j["expirationDate"]))
                     : h.agora + kHorasVigencia;
    h.link = url;
    // :LINK feeds both URL_LINK on the order and the link column in the history; bindHistorico
    // binds it once for the two.
    auto b = naConexao(conexao, std::string("BEGIN "
                                            "  UPDATE VELTA_VEN.PEDIDO SET ID_LINK = :ID_LINK, URL_LINK = :LINK, "
                                            "         SITUACAO = 'E', CARTAO_SITUACAO = 'P' "
                                            "   WHERE SEQUENCIAL_PEDIDO = :PEDIDO; ") +
                                    kInsereHistorico +
                                    "  VELTA_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO(:PEDIDO); "
                                    "END;");
    bindHistorico(*b, p.SEQUENCIAL_PEDIDO, h);
    bindOpcional(*b, "ID_LINK", id);
    b->execSQL();
}

// Records a capture or a cancellation. The stored value is the amount of the titles, which becomes
// the sent amount for the next operation. After a link of 120.00 is captured for 100.00, a
// cancellation reads 100.00 on both sides and sends no partial amount.
void TCieloCheckout::GravarRetornoTransacao(db::Database& conexao, const TPedido& p, bool captura,
                                            const std::string& AJsonRetorno) {
    const json j = leJson(AJsonRetorno);
    const double lido = numero(membro(j, "status"));
    const int status = static_cast<int>(std::trunc(lido));
    if (captura) {
        const char* falha = nullptr;
        // For a capture, only 2 and 7 get past both this switch and the range check below. The
        // exceptions leave before any SQL runs, so the order keeps its card situation.
        switch (status) {
        case 1:
        case 6: falha = "Transação em processamento"; break;
        case 3: falha = "Transação não autorizada"; break;
        case 4: falha = "Transação expirada"; break;
        case 5: falha = "Transação cancelada pelo logista"; break;
        case 8: falha = "Transação cancelada pelo cliente"; break;
        default: break;
        }
        if (falha != nullptr) throw core::Exception(std::string("Erro ao capturar a transação: ") + falha);
    }
    // A status outside the table is no outcome the system knows: not an "OK".
    if (status < 1 || status > 8 || lido != std::trunc(lido))
        throw core::Exception(std::string(captura ? "Erro ao capturar a transação: " : "Erro ao cancelar a transação: ") +
                              "situação " + texto(membro(j, "status")) + " desconhecida.");
    Historico h;
    h.agora = core::Clock::now();
    h.evento = h.agora;
    h.operacao = captura ? "V" : "C";
    h.status = status;
    h.valor = centavos(p.VALOR_TOTAL_NOTA) / 100.0;
    auto b = naConexao(conexao, std::string("BEGIN "
                                            "  UPDATE VELTA_VEN.PEDIDO SET CARTAO_SITUACAO = :CARTAO "
                                            "   WHERE SEQUENCIAL_PEDIDO = :PEDIDO; ") +
                                    kInsereHistorico + "END;");
    bindHistorico(*b, p.SEQUENCIAL_PEDIDO, h);
    b->paramByName("CARTAO").setAsString(captura ? "A" : "C");
    b->execSQL();
}

// Records a payment looked up by order number. Only the card situation of the order changes, not
// SITUACAO, and the history row also carries the card brand and authorisation code when the reply
// has them.
void TCieloCheckout::GravarRetornoPagamentoOrderNumber(db::Database& conexao, const TPedido& p,
                                                       const std::string& AJsonRetorno) {
    const json j = leJson(AJsonRetorno);
    const json& itens = membro(membro(j, "cart"), "items");
    if (!itens.is_array() || itens.empty()) throw core::Exception("Retorno da API sem itens.");
    const json& item = itens.at(0);
    // The amount is the unit price of the first cart item, in cents; a missing member gives 0, but
    // a null one throws.
    const double preco = item.is_object() && item.contains("unitPrice") ? numero(item["unitPrice"]) : 0.0;
    const json& pagamento = membro(j, "payment");
    const std::string criado = texto(membro(pagamento, "createdDate"));
    // The member must be present, but its date is parsed only after the switch. A pending payment
    // with a null finishedDate therefore returns quietly instead of failing on the date.
    const std::string finalizado = texto(membro(pagamento, "finishedDate"));
    const int codigo = CodigoStatusPagamento(texto(membro(pagamento, "status")));
    std::string cartao, operacao;
    switch (codigo) {
    case 3: cartao = "R", operacao = "C"; break;
    case 4:
    case 5:
    case 8: cartao = "C", operacao = "C"; break;
    case 2:
    case 7: cartao = "A", operacao = "F"; break;
    // Pending, unfinished and unknown statuses are no error: nothing is written and Executa still
    // answers "OK".
    default: return;
    }
    Historico h;
    h.agora = core::Clock::now();
    h.evento = dataIso(criado);
    // Validity runs 15 days from the end of the payment, whereas GravarRetornoPagamentoIDLink
    // counts from the moment of recording.
    h.vigencia = dataIso(finalizado) + kHorasVigencia;
    h.valor = preco / 100.0;
    h.status = codigo;
    h.operacao = operacao;
    h.bandeira = pagamento.contains("brand") ? texto(pagamento["brand"]) : std::string();
    h.codigoAutorizacao = pagamento.contains("authorizationCode") ? texto(pagamento["authorizationCode"]) : std::string();
    // The IS NULL test is needed because in SQL a null compared with <> is not true, and an order
    // without a card situation would never be updated. The condition governs only the UPDATE; the
    // history insert does not depend on it.
    auto b = naConexao(conexao, std::string("BEGIN "
                                            "  UPDATE VELTA_VEN.PEDIDO SET CARTAO_SITUACAO = :CARTAO "
                                            "   WHERE SEQUENCIAL_PEDIDO = :PEDIDO "
                                            "     AND (CARTAO_SITUACAO IS NULL OR CARTAO_SITUACAO <> :CARTAO); ") +
                                    kInsereHistorico + "END;");
    bindHistorico(*b, p.SEQUENCIAL_PEDIDO, h);
    b->paramByName("CARTAO").setAsString(cartao);
    b->execSQL();
}

// Records a payment looked up through the link, reading only the first order in the reply. It
// changes both SITUACAO and the card situation and stores the order number, which the order-number
// query, the capture and the cancellation all require.
void TCieloCheckout::GravarRetornoPagamentoIDLink(db::Database& conexao, const TPedido& p,
                                                  const std::string& AJsonRetorno) {
    const json j = leJson(AJsonRetorno);
    // A link nobody has used yet has no orders; that is a normal answer, so nothing is recorded
    // and no error is raised.
    if (!j.contains("orders") || !j["orders"].is_array() || j["orders"].empty()) return;
    const json& pedido = j["orders"].at(0);
    const std::string orderNumber = texto(membro(pedido, "orderNumber"));
    const json& pagamento = membro(pedido, "payment");
    const std::string criado = texto(membro(pagamento, "createdDate"));
    const int codigo = CodigoStatusPagamento(texto(membro(pagamento, "status")));
    const double preco = numero(membro(pagamento, "price"));
    std::string situacao, cartao, operacao;
    // Paid or authorised approves the order ('A', 'A'). A denial closes it with card situation
    // 'R', while expiry, cancellation and chargeback give 'C'.
    switch (codigo) {
    case 3: situacao = "C", cartao = "R", operacao = "C"; break;
    case 4:
    case 5:
    case 8: situacao = "C", cartao = "C", operacao = "C"; break;
    case 2:
    case 7: situacao = "A", cartao = "A", operacao = "P"; break;
    default: return;
    }
    Historico h;
    h.agora = core::Clock::now();
    h.evento = dataIso(criado);
    h.vigencia = h.agora + kHorasVigencia;
    h.valor = preco / 100.0;
    h.status = codigo;
    h.operacao = operacao;
    // The COMMIT sits inside the block, before replication mode is switched off, so the changes
    // are committed while that mode is on. It also commits whatever else is pending on this
    // connection. NVL keeps the stored order number when the reply has an empty one.
    auto b = naConexao(conexao, std::string("BEGIN "
                                            "  VELTA.PKG_RPL.ENABLE_REPLICATION_MODE; "
                                            "  UPDATE VELTA_VEN.PEDIDO "
                                            "     SET ORDER_NUMBER_LINK = NVL(:ORDER_NUMBER, ORDER_NUMBER_LINK), "
                                            "         SITUACAO = :SITUACAO, CARTAO_SITUACAO = :CARTAO, "
                                            "         DATA_ALTERACAO = :AGORA "
                                            "   WHERE SEQUENCIAL_PEDIDO = :PEDIDO; ") +
                                    kInsereHistorico +
                                    "  COMMIT; "
                                    "  VELTA.PKG_RPL.DISABLE_REPLICATION_MODE; "
                                    "END;");
    bindHistorico(*b, p.SEQUENCIAL_PEDIDO, h);
    bindOpcional(*b, "ORDER_NUMBER", orderNumber);
    b->paramByName("SITUACAO").setAsString(situacao);
    b->paramByName("CARTAO").setAsString(cartao);
    b->execSQL();
}

// ---- operations ----------------------------------------------------------------

std::string TCieloCheckout::Executa(Tipo tipo, const std::string& AIdPedido, std::string& AJsonRetorno) {
    static constexpr struct {
        const char* recurso;
        const char* letra;
    } kOperacoes[] = {
        {"CriarLinkPagamento", "I"},
        {"AtualizarLinkPagamento", "U"},
        {"ConsultarLinkPagamento", "G"},
        {"ExcluirLinkPagamento", "D"},
        {"ConsultarPagamentoIDLink", "G"},
        {"ConsultarPagamentoCheckoutOrderNumber", "G"},
        {"CapturarTransacao", "U"},
        {"CancelarTransacao", "U"},
    };
    const auto& op = kOperacoes[static_cast<int>(tipo)];
    TVortalixCheckoutConn conn;
    std::string resultado;
    try {
        db::Database& conexao = conn.FDConnection();
        const long long idPedido = numeroPedido(AIdPedido);
        // Runs before LePedido so that the order is read with whatever this procedure changes. A
        // blank or "0" order number skips the call.
        if (tipo == Tipo::Criar && !core::trim(AIdPedido).empty() && core::trim(AIdPedido) != "0") {
            auto a = naConexao(conexao, "BEGIN VELTA_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO(:PEDIDO); END;");
            a->paramByName("PEDIDO").setAsFloat(static_cast<double>(idPedido));
            a->execSQL();
        }
        TPedido p;
        // An order text that numeroPedido could not read arrives here as 0 and normally ends in
        // this message.
        if (!LePedido(conexao, idPedido, p)) throw core::Exception("Pedido não foi encontrado, Verifique.");
        if (p.TIPO_INTEGRACAO_API != 1)
            throw core::Exception("Espécie de Cobrança não configurada para Checkout Cielo, Verifique.");

        std::string parametro;
        // Six of the operations fall in one of these two groups besides PagamentoIDLink itself;
        // Criar is in neither, because no link exists yet, and its parameter stays empty.
        const bool porLink = tipo == Tipo::Atualizar || tipo == Tipo::ConsultarLink || tipo == Tipo::Excluir ||
                             tipo == Tipo::PagamentoIDLink;
        const bool porOrderNumber =
            tipo == Tipo::PagamentoOrderNumber || tipo == Tipo::Capturar || tipo == Tipo::Cancelar;
        if (porLink) {
            if (core::trim(p.ID_LINK).empty())
                throw core::Exception("ID Link Checkout Cielo não localizado, Verifique.");
            // The stored link and order number each stay one segment of the
            // path, whatever they hold; only the system's own "/payments",
            // "/capture", "/void" and "?amount=" follow them.
            parametro = net::CodificaSegmentoURL(p.ID_LINK);
            if (tipo == Tipo::PagamentoIDLink) parametro += "/payments";
        }
        if (porOrderNumber) {
            if (p.ORDER_NUMBER_LINK.empty())
                throw core::Exception("Order Number Link não gerado para o pedido, Verifique.");
            // The order number is stored by a successful payment lookup through the link, so that
            // lookup has to come before a capture or cancellation.
            parametro = net::CodificaSegmentoURL(p.ORDER_NUMBER_LINK);
        }
        if (tipo == Tipo::Cancelar && p.CARTAO_SITUACAO == "C")
            throw core::Exception("A Transação já está cancelado no sistema Cielo, Verifique.");
        if (tipo == Tipo::Capturar || tipo == Tipo::Cancelar) {
            // The invoiced total may not exceed the amount sent: 9000 against 10000 is refused.
            // With 12000 sent and 10000 invoiced the capture ends in "/capture?amount=10000";
            // equal amounts send no amount at all.
            if (centavos(p.VALOR_ENVIADO) < centavos(p.VALOR_TOTAL_NOTA))
                throw core::Exception("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento "
                                      "Cartão de Crédito, Verifique.");
            parametro += tipo == Tipo::Capturar ? "/capture" : "/void";
            if (centavos(p.VALOR_ENVIADO) != centavos(p.VALOR_TOTAL_NOTA)) parametro += "?amount=" + p.VALOR_TOTAL_NOTA;
        }

        // Checked after the order rules, so an invalid order is reported even when the resource is
        // switched off.
        if (!conn.RecursoHabilitado(p.ID_INTEGRACAO_API, op.recurso)) {
            // Nothing sent, so there is no answer to record.
            conn.Fecha();
            return "OK";
        }
        bool vigente = false;
        // Only the payment lookup through the link needs this; the other operations pass false.
        if (tipo == Tipo::PagamentoIDLink) vigente = PreAutorizacaoVigente(conexao, AIdPedido);
        const std::string token = ValidarToken(conn, p.ID_INTEGRACAO_API, AIdPedido);
        if (token != "OK") throw core::Exception(token);
        const std::string path = conn.RetornaNomeServico(p.ID_INTEGRACAO_API, op.recurso);

        // An ordered object keeps the members in the order they are added here. Queries, deletion,
        // capture and cancellation send it empty.
        nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
        if (tipo == Tipo::Criar || tipo == Tipo::Atualizar) {
            corpo["Type"] = "Asset";
            corpo["name"] = "Pedido (" + p.NUMERO_PEDIDO + ")";
            corpo["description"] = p.DESCRICAO_PRODUTOS;
            if (tipo == Tipo::Criar) corpo["showDescription"] = "true";
            // Price and weight go as text without a decimal point: 10.50 is "1050" in cents and
            // 1.5 kg is "1500" in grams.
            corpo["price"] = p.VALOR_TOTAL;
            corpo["weight"] = p.PESO;
            corpo["shipping"] = {{"type", "Free"}};
            corpo["SoftDescriptor"] = "Pedido" + p.NUMERO_PEDIDO;
        }
        int status = 0;
        resultado = conn.RequestJson(p.ID_INTEGRACAO_API, op.letra, path, op.recurso, AIdPedido, corpo, parametro,
                                     status, AJsonRetorno, op.letra, TAutenticacao::OAUTH2,
                                     tipo == Tipo::PagamentoIDLink, vigente);
        // Any other result skips the writers and is returned to the caller as it is, leaving the
        // order and its history unchanged.
        if (resultado == "OK") {
            switch (tipo) {
            case Tipo::Criar: GravarRetornoLink(conexao, p, 'I', AJsonRetorno); break;
            case Tipo::Atualizar: GravarRetornoLink(conexao, p, 'U', AJsonRetorno); break;
            case Tipo::ConsultarLink: GravarRetornoLink(conexao, p, 'G', AJsonRetorno); break;
            case Tipo::Excluir: GravarRetornoLink(conexao, p, 'D', AJsonRetorno); break;
            case Tipo::PagamentoIDLink: GravarRetornoPagamentoIDLink(conexao, p, AJsonRetorno); break;
            case Tipo::PagamentoOrderNumber: GravarRetornoPagamentoOrderNumber(conexao, p, AJsonRetorno); break;
            case Tipo::Capturar: GravarRetornoTransacao(conexao, p, true, AJsonRetorno); break;
            case Tipo::Cancelar: GravarRetornoTransacao(conexao, p, false, AJsonRetorno); break;
            }
        }
    } catch (const std::exception& e) {
        // No standard exception leaves this method; its message becomes the result, which callers
        // must compare with "OK".
        resultado = e.what();
    }
    // A failure while closing is swallowed so that it cannot replace the result of the operation.
    try {
        conn.Fecha();
    } catch (...) {
    }
    return resultado;
}

// On success the order holds the new link, with SITUACAO 'E' and card situation 'P'.
std::string TCieloCheckout::CriarLinkPagamento(const std::string& AIdPedido, std::string& AJsonRetorno) {
    return Executa(Tipo::Criar, AIdPedido, AJsonRetorno);
}
// Needs a stored link, and sends the order's current description, price and weight again.
std::string TCieloCheckout::AtualizarLinkPagamento(const std::string& AIdPedido, std::string& AJsonRetorno) {
    return Executa(Tipo::Atualizar, AIdPedido, AJsonRetorno);
}
// Not a read-only query: a good reply rewrites the link on the order and adds a history row, just
// as creation does.
std::string TCieloCheckout::ConsultarLinkPagamento(const std::string& AIdPedido, std::string& AJsonRetorno) {
    return Executa(Tipo::ConsultarLink, AIdPedido, AJsonRetorno);
}
// On success the link fields are cleared, so operations that need a link fail until a new one is
// created.
std::string TCieloCheckout::ExcluirLinkPagamento(const std::string& AIdPedido, std::string& AJsonRetorno) {
    return Executa(Tipo::Excluir, AIdPedido, AJsonRetorno);
}
// Besides reporting the payment, this can change the order's situation and supplies the order
// number for later steps.
std::string TCieloCheckout::ConsultarPagamentoIDLink(const std::string& AIdPedido, std::string& AJsonRetorno) {
    return Executa(Tipo::PagamentoIDLink, AIdPedido, AJsonRetorno);
}
// Needs the order number saved by ConsultarPagamentoIDLink.
std::string TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber(const std::string& AIdPedido,
                                                                  std::string& AJsonRetorno) {
    return Executa(Tipo::PagamentoOrderNumber, AIdPedido, AJsonRetorno);
}
// Captures the title total, in part when it is below the amount sent, and sets the card situation
// to 'A'.
std::string TCieloCheckout::CapturarTransacao(const std::string& AIdPedido, std::string& AJsonRetorno) {
    return Executa(Tipo::Capturar, AIdPedido, AJsonRetorno);
}
// Refused when the card situation is already 'C'; otherwise it follows the same amount rules as a
// capture.
std::string TCieloCheckout::CancelarTransacao(const std::string& AIdPedido, std::string& AJsonRetorno) {
    return Executa(Tipo::Cancelar, AIdPedido, AJsonRetorno);
}
