// The card payment-link checkout: a token by HTTP Basic (POST oauth/token),
// then, with the bearer token, payment links (products, products/<id>), the
// payments of a link (products/<id>/payments), the checkout's orders
// (orders/<n>) with their capture and void (orders/<n>/capture|void[?amount=]).
// A link's page (pagar/<id>) lets the demo's payer authorise the card; the
// links and orders of the database's orders are known at start.
#include <cmath>
#include <ctime>
#include <map>
#include <mutex>

#include "core/datetime.h"
#include "core/utf.h"
#include "peers/testing/Servico.h"
#include "suitedb/suitedb.h"

namespace peers::testing {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Goes to the token store, which hands it back as expires_in, so a client learns from the answer
// when to ask for another token.
constexpr long long kValidadeToken = 1200;            // seconds
// 15 days, 1,296,000 seconds, counted from the creation of a link. The LL keeps the product in
// long long.
constexpr long long kValidadeLink = 15LL * 24 * 3600; // seconds

// A payment link, kept in links_ under its id. Amounts are in cents. A link with an order number
// in pedido counts as paid: it can no longer be changed by PUT, and its page shows the order
// instead of the payment button.
struct Link {
    std::string id, tipo, nome, descricao, softDescriptor, expiracao;
    long long preco = 0, peso = 0;
    std::string pedido; // the checkout order that paid it
    // A deleted link stays in the map with this mark, and both products/<id> and its page then
    // answer 404. Its order is untouched and still answers under orders/<n>.
    bool excluido = false;
};

// An order of the checkout, kept in pedidos_ under its number. The status is one of the codes that
// palavraStatus puts into words; 7, authorised but not captured, is where a new payment starts.
struct Pedido {
    std::string numero, link, criado, finalizado, autorizacao, bandeira = "Visa";
    long long preco = 0;
    int status = 7;
};

// The queries of a link's payments and of an order answer with these words, while the answer to a
// capture or void carries the number itself. Both come from the same status field, so a new code
// needs its word here.
const char* palavraStatus(int s) {
    switch (s) {
    case 1: return "Pending";
    case 2: return "Paid";
    case 3: return "Denied";
    case 4: return "Expired";
    case 5: return "Voided";
    case 6: return "Not Finished";
    case 7: return "Authorized";
    case 8: return "Chargeback";
    default: return "Unknown";
    }
}

// A stored date and time as the checkout writes it (ISO 8601, UTC).
std::string iso(const core::Variant& v) {
    // A row without a date gets the present moment, so the answers built from it still have one.
    if (v.isNull()) return AgoraIso();
    const double d = v.toDouble();
    const auto dp = core::decodeDate(d);
    const auto tp = core::decodeTime(d);
    char b[40];
    // Fixed widths with leading zeros make such texts sort in order of time, which the expiry
    // check of the payment page relies on. The stored value has no zone and is written as UTC
    // without shifting the hour.
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", dp.year, dp.month, dp.day, tp.hour, tp.minute,
                  tp.second);
    return b;
}

// A whole amount in cents, from a number or a text of digits; -1 when it is not one.
long long centavos(const json& j, const char* membro) {
    // The membership test must come first, since operator[] on a const json may not be used with a
    // missing key.
    if (!j.is_object() || !j.contains(membro)) return -1;
    const json& v = j[membro];
    if (v.is_number_integer()) return v.get<long long>();
    // A fractional number is rounded to the nearest cent: 1234.6 gives 1235.
    if (v.is_number()) return std::llround(v.get<double>());
    if (!v.is_string()) return -1;
    const std::string t = core::trim(v.get<std::string>());
    // Digits only, so a sign, a comma or a point makes the text invalid: "12,50" gives -1, "12345"
    // gives 12345. The limit of 15 digits keeps std::stoll from overflowing and throwing.
    if (t.empty() || t.size() > 15 || t.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoll(t);
}

// Names and descriptions of links come from the client, and the page puts them between tags and in
// attributes, so both kinds of quote are replaced along with the ampersand and the angle brackets.
std::string html(const std::string& t) {
    std::string r;
    for (char c : t) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        case '\'': r += "&#39;"; break;
        default: r += c;
        }
    }
    return r;
}

// Cents as Brazilian money text: 12345 gives "R$ 123,45" and 5 gives "R$ 0,05", the %02 keeping
// the zero.
std::string reais(long long c) {
    char b[40];
    std::snprintf(b, sizeof b, "R$ %lld,%02lld", c / 100, c % 100);
    return b;
}

// The history row of an order's latest answer (of the operation `operacao` when given), one column of it.
std::string doHistorico(const std::string& coluna, const std::string& operacao) {
    // A scalar subquery tied to the outer query by the alias P, which must therefore be
    // VELTA_VEN.PEDIDO there. The highest history id counts as the latest answer, and an order
    // without history yields null. Column and operation are joined into the text as they are, so
    // pass only constants.
    return "(SELECT H." + coluna +
           " FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO H WHERE H.ID_HISTORICO_TRANSACAO_CARTAO = "
           "(SELECT MAX(X.ID_HISTORICO_TRANSACAO_CARTAO) FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO X "
           "WHERE X.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO" +
           (operacao.empty() ? std::string() : " AND X.OPERACAO = '" + operacao + "'") + "))";
}

// The checkout's state lives in two maps that point at each other: a link names the order that
// paid it, and an order names its link. The constructor fills them from the database, and from
// then on requests change them in memory only, so nothing here writes a capture or a void back to
// the database. atende takes the lock, checks the token and hands the request to produtos, pedidos
// or pagina, which rely on that lock being held.
class Checkout : public ServicoDeLinhas {
public:
    explicit Checkout(const std::string& banco) {
        auto s = suitedb::openOwner(banco, suitedb::Settings{});
        // Only API rows named by a charge kind with TIPO_INTEGRACAO_API = 1 become logins, and a
        // row without a URL is left out.
        leLogins(s, "SELECT A.URL, TRIM(A.USUARIO), TRIM(A.SENHA) FROM VELTA_MAT.INTEGRACAO_API A "
                    "WHERE A.URL IS NOT NULL AND A.ID_INTEGRACAO_API IN (SELECT E.ID_INTEGRACAO_API "
                    "FROM VELTA_FIN.ESPECIE_COBRANCA E WHERE E.TIPO_INTEGRACAO_API = 1) ORDER BY A.ID_INTEGRACAO_API");
        // The links and checkout orders that the orders carry, in the state of their latest answer.
        const auto pedidos = s.query("SELECT P.NUMERO_PEDIDO, P.ID_LINK, P.ORDER_NUMBER_LINK, P.CARTAO_SITUACAO, " +
                                     doHistorico("VALOR", "A") + ", " + doHistorico("VIGENCIA_AUTORIZACAO", "A") +
                                     ", " + doHistorico("STATUS", "") + ", " + doHistorico("DATA_EVENTO", "") +
                                     " FROM VELTA_VEN.PEDIDO P WHERE P.ID_LINK IS NOT NULL OR "
                                     "P.ORDER_NUMBER_LINK IS NOT NULL ORDER BY P.SEQUENCIAL_PEDIDO");
        // Columns are read by position: 0 order number, 1 link, 2 checkout order, 3 card
        // situation, 4 amount, 5 expiry, 6 status, 7 date of the event. A change in the select
        // list must be followed here.
        for (const auto& l : pedidos.rows) {
            // The history holds the amount in reais, the checkout counts in cents: 123.45 becomes
            // 12345. Rounding is needed because the product of a double may fall just under the
            // whole number.
            const long long preco = l[4].isNull() ? 0 : std::llround(l[4].toDouble() * 100);
            if (!l[1].isNull()) {
                Link k;
                k.id = l[1].toString();
                k.tipo = "Asset";
                k.nome = "Pedido (" + l[0].toString() + ")";
                k.softDescriptor = "Pedido" + l[0].toString();
                k.preco = preco;
                // Without a stored expiry the link gets a full 15 days from the start of the
                // service, as a new link would.
                k.expiracao = l[5].isNull() ? AgoraIso(kValidadeLink) : iso(l[5]);
                if (!l[2].isNull()) k.pedido = l[2].toString();
                // When several rows carry the same link, the last one wins, which the ORDER BY
                // makes the one with the highest SEQUENCIAL_PEDIDO.
                links_[k.id] = k;
            }
            // Tested apart from the link, since a row may have only one of the two. When it has
            // both, the order named by the link is stored here, so a paid link always finds its
            // order in pedidos_.
            if (!l[2].isNull()) {
                Pedido p;
                p.numero = l[2].toString();
                p.link = l[1].isNull() ? "" : l[1].toString();
                p.preco = preco;
                const int status = l[6].isNull() ? 0 : l[6].toInt();
                const std::string cartao = l[3].isNull() ? "" : l[3].toString();
                // The status of the latest answer decides when it is a known code. Otherwise the
                // card situation does: no status and "C" gives 5 (voided), "R" gives 3 (denied),
                // and the rest counts as 7 (authorised).
                p.status = status >= 1 && status <= 8 ? status : cartao == "C" ? 5 : cartao == "R" ? 3 : 7;
                p.criado = iso(l[7]);
                p.finalizado = p.criado;
                // Taken before the insertion, so the first order loaded gets 100000 and the next
                // 100001.
                p.autorizacao = std::to_string(100000 + pedidos_.size());
                pedidos_[p.numero] = p;
            }
        }
    }

    std::vector<std::string> resumo() const override {
        auto r = resumoLogins("checkout", "no charge kind of the checkout names an API row: every request is refused");
        r.push_back(std::to_string(links_.size()) + " payment links and " + std::to_string(pedidos_.size()) +
                    " checkout orders of the database known at start");
        return r;
    }
    void instala(net::testing::ServicoFalso& http) override {
        // Link answers need the full address of the payer's page, and it is known only once the
        // server is given, so it is kept before the base class installs the service.
        endereco_ = http.url();
        ServicoDeLinhas::instala(http);
    }

private:
    // The reason travels in the "message" member of a JSON object, in Portuguese, since the module
    // may pass it on to its user.
    static Resposta erro(int status, const std::string& mensagem) {
        return Json(status, ordered_json{{"message", mensagem}});
    }
    // For answers where the status says it all: 404 for an unknown link or order, 204 after a
    // deletion.
    static Resposta vazio(int status) { return Resposta{.status = status, .corpo = "", .tipo = ""}; }

    Resposta atende(const RequisicaoGravada& q) override {
        std::string resto;
        // login finds the registered login the path belongs to and leaves the remainder in resto,
        // so the routes below are compared without the login's base path.
        const Login* de = login(q.caminho, resto);
        if (!de) return erro(404, "Recurso " + q.caminho + " não existe neste serviço.");
        const std::vector<std::string> p = Partes(resto);
        // Held until the answer is built, because the handlers keep references into the maps while
        // they work. std::mutex is not recursive: none of the handlers may lock it again.
        std::lock_guard<std::mutex> g(m_);
        // Ahead of the token check, because the payer opens the page in a browser and has no
        // bearer token.
        if (!p.empty() && p[0] == "pagar" && p.size() == 2) return pagina(*de, q, p[1]);
        if (p.size() == 2 && p[0] == "oauth" && p[1] == "token") {
            if (q.metodo != "POST") return erro(405, "Use POST para pedir um token.");
            if (!basicDeAlgum(q, *de))
                return Json(401, ordered_json{{"error", "invalid_client"},
                                              {"error_description", "Usuário ou senha do cliente inválidos."}});
            return Json(200, ordered_json{{"access_token", tokens_.emite()},
                                          {"token_type", "bearer"},
                                          {"expires_in", tokens_.validade()}});
        }
        // From here on a valid token is required, and a path that does not exist also gets 401
        // without one.
        if (!tokens_.vale(q)) return erro(401, "Token de acesso ausente, inválido ou expirado.");
        if (!p.empty() && p[0] == "products") return produtos(*de, q, p);
        if (!p.empty() && p[0] == "orders") return pedidos(q, p);
        return erro(404, "Recurso " + q.caminho + " não existe neste serviço.");
    }

    // The page's address joins the server's address, the login's base path and the id, as in
    // /checkout/pagar/LNK-1001 for the base /checkout/. pagina serves that same path.
    ordered_json link(const Login& login, const Link& k) const {
        return ordered_json{{"id", k.id},
                            {"shortUrl", endereco_ + login.base + "pagar/" + k.id},
                            {"link", endereco_ + login.base + "pagar/" + k.id},
                            {"type", k.tipo},
                            {"name", k.nome},
                            {"description", k.descricao},
                            {"showDescription", true},
                            {"price", k.preco},
                            {"weight", k.peso},
                            {"shipping", {{"type", "Free"}}},
                            {"softDescriptor", k.softDescriptor},
                            {"expirationDate", k.expiracao}};
    }

    // The product object of a creation or an update: its checks, then its values.
    std::string lePreenche(const json& j, Link& k) const {
        // Returns the reason for a refusal, or an empty text when all is well. The checks come
        // before the first assignment, so a refused body leaves k as it was.
        if (!j.is_object()) return "O corpo não é um objeto JSON.";
        // Both spellings are accepted, and the capitalised one wins when it is not empty.
        // SoftDescriptor below follows the same rule.
        const std::string tipo = Texto(j, "Type").empty() ? Texto(j, "type") : Texto(j, "Type");
        if (tipo != "Asset" && tipo != "Digital" && tipo != "Service" && tipo != "Payment")
            return "Type deve ser Asset, Digital, Service ou Payment.";
        const std::string nome = Texto(j, "name");
        if (core::trim(nome).empty()) return "Informe o nome (name) do produto.";
        const long long preco = centavos(j, "price");
        // Covers zero as well as the -1 that centavos gives for a missing or malformed price.
        if (preco <= 0) return "O preço (price) deve ser um valor em centavos maior que zero.";
        // A missing member becomes a null json, which the object test on the next line refuses.
        const json frete = j.contains("shipping") ? j["shipping"] : json();
        if (!frete.is_object() || Texto(frete, "type").empty()) return "Informe o tipo de frete (shipping.type).";
        const std::string descritor =
            Texto(j, "SoftDescriptor").empty() ? Texto(j, "softDescriptor") : Texto(j, "SoftDescriptor");
        if (descritor.size() > 13) return "O SoftDescriptor tem no máximo 13 caracteres.";
        const long long peso = centavos(j, "weight");
        k.tipo = tipo;
        k.nome = nome;
        k.descricao = Texto(j, "description");
        k.preco = preco;
        // Weight is optional: a missing or unreadable one counts as 0 and does not refuse the
        // link.
        k.peso = peso < 0 ? 0 : peso;
        k.softDescriptor = descritor;
        return {};
    }

    Resposta produtos(const Login& login, const RequisicaoGravada& q, const std::vector<std::string>& p) {
        if (p.size() == 1) {
            if (q.metodo != "POST") return erro(405, "Use POST para criar um link de pagamento.");
            Link k;
            if (const std::string e = lePreenche(LeJson(q), k); !e.empty()) return erro(400, e);
            // The counter is raised first and shared with the orders, so the first link created is
            // LNK-1001 and, if it is paid next, its order is ORD-1002.
            k.id = "LNK-" + std::to_string(++sequencia_);
            k.expiracao = AgoraIso(kValidadeLink);
            links_[k.id] = k;
            return Json(201, link(login, k));
        }
        auto it = links_.find(p[1]);
        if (it == links_.end() || it->second.excluido) return vazio(404);
        // A reference, so the changes below reach the stored link.
        Link& k = it->second;
        if (p.size() == 3 && p[2] == "payments" && q.metodo == "GET") {
            ordered_json pagamentos = ordered_json::array();
            // An unpaid link answers 200 with an empty list of orders, not an error; that is how a
            // client learns that nobody has paid yet.
            if (!k.pedido.empty() && pedidos_.count(k.pedido)) {
                const Pedido& o = pedidos_[k.pedido];
                pagamentos.push_back({{"$id", "2"},
                                      {"orderNumber", o.numero},
                                      {"createdDate", o.criado},
                                      {"payment",
                                       {{"$id", "3"},
                                        {"price", o.preco},
                                        {"numberOfPayments", 1},
                                        {"createdDate", o.criado},
                                        {"status", palavraStatus(o.status)}}}});
            }
            return Json(
                200,
                ordered_json{{"$id", "1"}, {"productId", k.id}, {"createdDate", AgoraIso()}, {"orders", pagamentos}});
        }
        if (p.size() != 2) return erro(404, "Recurso " + q.caminho + " não existe neste serviço.");
        if (q.metodo == "GET") return Json(200, link(login, k));
        if (q.metodo == "DELETE") {
            k.excluido = true;
            return vazio(204);
        }
        if (q.metodo == "PUT") {
            if (!k.pedido.empty()) return erro(409, "O link " + k.id + " já foi pago e não pode ser alterado.");
            // Filled as a copy, so id, expiry and order number carry over and the stored link
            // changes only once the whole body has passed.
            Link novo = k;
            if (const std::string e = lePreenche(LeJson(q), novo); !e.empty()) return erro(400, e);
            k = novo;
            return Json(200, link(login, k));
        }
        return erro(405, "Método " + q.metodo + " não aceito em " + q.caminho + ".");
    }

    Resposta pedidos(const RequisicaoGravada& q, const std::vector<std::string>& p) {
        if (p.size() < 2) return erro(404, "Informe o número do pedido.");
        // p[1] exists because shorter paths were answered above.
        auto it = pedidos_.find(p[1]);
        if (it == pedidos_.end()) return vazio(404);
        Pedido& o = it->second;
        if (p.size() == 2 && q.metodo == "GET")
            return Json(
                200, ordered_json{
                         {"merchantId", "velta-demo"},
                         {"orderNumber", o.numero},
                         {"softDescriptor", "Pedido"},
                         {"cart",
                          {{"items",
                            ordered_json::array(
                                {{{"name", "Pedido"}, {"unitPrice", o.preco}, {"quantity", 1}, {"type", "Asset"}}})}}},
                         {"payment",
                          {{"status", palavraStatus(o.status)},
                           {"createdDate", o.criado},
                           {"finishedDate", o.finalizado},
                           {"authorizationCode", o.autorizacao},
                           {"brand", o.bandeira},
                           {"numberOfPayments", 1},
                           {"price", o.preco}}}});
        if (p.size() != 3 || q.metodo != "PUT" || (p[2] != "capture" && p[2] != "void"))
            return erro(404, "Recurso " + q.caminho + " não existe neste serviço.");
        // Without an amount the operation is for the full price.
        long long valor = o.preco;
        // The rest of the query must be digits alone: "amount=500" gives 500 cents, while
        // "amount=500&x=1" answers 400.
        if (q.consulta.rfind("amount=", 0) == 0) {
            const std::string t = q.consulta.substr(7);
            if (t.empty() || t.size() > 15 || t.find_first_not_of("0123456789") != std::string::npos)
                return erro(400, "O valor (amount) deve ser um número de centavos.");
            valor = std::stoll(t);
        }
        if (valor <= 0 || valor > o.preco)
            return erro(400, "O valor " + reais(valor) + " é maior que o autorizado (" + reais(o.preco) + ").");
        // Only an authorised order is captured (7 to 2), and the void takes an authorised or a
        // captured one (7 or 2 to 5). In other states the status stays as it is, and the answer
        // shows it, so the caller must read the status and not just the 200.
        if (p[2] == "capture" && o.status == 7) o.status = 2;
        if (p[2] == "void" && (o.status == 7 || o.status == 2)) o.status = 5;
        o.finalizado = AgoraIso();
        return Json(200, ordered_json{{"orderNumber", o.numero}, {"amount", valor}, {"status", o.status}});
    }

    // The payer's page of a link: GET shows it, POST pays it with the demo's card.
    Resposta pagina(const Login& login, const RequisicaoGravada& q, const std::string& id) {
        auto it = links_.find(id);
        const auto pagina = [](int status, const std::string& corpo) {
            return Resposta{.status = status,
                            .corpo = "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
                                     "<title>Link de pagamento de demonstração</title></head><body>" +
                                     corpo + "</body></html>",
                            .tipo = "text/html; charset=utf-8"};
        };
        if (it == links_.end() || it->second.excluido) return pagina(404, "<p>Link de pagamento não encontrado.</p>");
        Link& k = it->second;
        const std::string titulo =
            "<h1>" + html(k.nome) + "</h1><p>" + html(k.descricao) + "</p><p>Valor: " + reais(k.preco) + "</p>";
        // Comes before the expiry and the method, so a paid link still shows its order after
        // expiring, and a second POST shows it again instead of creating another order.
        if (!k.pedido.empty())
            return pagina(200, titulo + "<p>Pago: pedido " + html(k.pedido) + " (" +
                                   palavraStatus(pedidos_[k.pedido].status) + ").</p>");
        // Compared as text, which gives the order of time only while both sides have the same ISO
        // format.
        if (k.expiracao < AgoraIso()) return pagina(410, titulo + "<p>Este link expirou.</p>");
        if (q.metodo == "GET")
            return pagina(200, titulo + "<form method=\"post\" action=\"" + html(login.base) + "pagar/" + html(k.id) +
                                   "\"><button>Pagar com o cartão de demonstração</button></form>"
                                   "<p>Nada é cobrado: é um serviço de demonstração.</p>");
        if (q.metodo != "POST") return pagina(405, "<p>Método não aceito.</p>");
        Pedido o;
        o.numero = "ORD-" + std::to_string(++sequencia_);
        o.link = k.id;
        o.preco = k.preco;
        o.status = 7;
        o.criado = o.finalizado = AgoraIso();
        // Uses the same number as the order: ORD-1002 gets the authorisation 101002.
        o.autorizacao = std::to_string(100000 + sequencia_);
        // The order is stored before the link names it, which keeps the rule that a link's order
        // is found in pedidos_.
        pedidos_[o.numero] = o;
        k.pedido = o.numero;
        return pagina(200, titulo + "<p>Pagamento autorizado: pedido " + html(o.numero) + ".</p>");
    }

    std::string endereco_;
    std::mutex m_;
    // Tokens start with "chk-" and live in memory, so those of an earlier run are not known.
    Tokens tokens_{"chk-", kValidadeToken};
    std::map<std::string, Link> links_;
    std::map<std::string, Pedido> pedidos_;
    long long sequencia_ = 1000;
};

} // namespace

// The class is in an unnamed namespace, so this is how other files get the service. The database
// is read during this call, before any request is served.
std::unique_ptr<Servico> CriaCheckout(const std::string& banco) { return std::make_unique<Checkout>(banco); }

} // namespace peers::testing
