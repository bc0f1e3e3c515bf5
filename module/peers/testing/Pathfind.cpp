// The Pathfind trip-monitoring provider: a JSON login (POST login with
// operationCode, userCode and uuid) gives the bearer token of the other
// requests; the routes and their points are the ones the database's orders
// carry. A route's loading is confirmed (POST carregamento), its release is
// requested (POST rota/<id>/liberar, 202), queried (GET rota/<id>/liberacao or
// rota/<id>: "DONE" once requested) and reverted (POST rota/<id>/reverter,
// "REVERTED"). Each route starts in the state of its load's monitoring status.
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include "core/utf.h"
#include "peers/testing/Servico.h"
#include "suitedb/suitedb.h"

namespace peers::testing {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Answers the Pathfind requests from routes kept in memory, which are read from the database once,
// at construction, and not written back. A request is matched to a login by its path, then either
// exchanges credentials for a token or must carry one, and only then reaches the routes. Each
// route holds a state that the confirm, release, query and revert requests move along, so their
// order matters. One mutex covers both the routes and the tokens for the length of a request.
constexpr long long kValidadeToken = 7200; // seconds

// The usual path is Nova, Confirmada, Liberando, Liberada, and a revert leads back to Nova.
// Liberando means that the release was requested but nobody has asked for its result yet.
enum class Estado { Nova, Confirmada, Liberando, Liberada };

struct Rota {
    // The points of the route's orders; a confirmation may name only these. A set, because several
    // orders can share a point.
    std::set<std::string> pontos;
    Estado estado = Estado::Nova;
};

Resposta mensagem(int status, const std::string& texto) { return Json(status, ordered_json{{"message", texto}}); }

class Pathfind : public ServicoDeLinhas {
public:
    explicit Pathfind(const std::string& banco) {
        auto s = suitedb::openOwner(banco, suitedb::Settings{});
        leLogins(s, "SELECT A.URL, TRIM(A.USUARIO), TRIM(A.SENHA), TRIM(A.DOMINIO) FROM VELTA_MAT.INTEGRACAO_API A "
                    "WHERE A.URL IS NOT NULL AND A.ID_INTEGRACAO_API IN (SELECT P.ID_API_CARGA_PATHFIND "
                    "FROM VELTA_VEN.PARAMETROS P) ORDER BY A.ID_INTEGRACAO_API");
        for (const auto& l :
             s.query("SELECT P.ROTA_MONITORAMENTO_ID, P.ROTA_MONITORAMENTO_POI, "
                     "       NVL(R.STATUS_MONITORAMENTO, '0') "
                     "  FROM VELTA_VEN.PEDIDO P "
                     "  LEFT JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
                     " WHERE P.ROTA_MONITORAMENTO_ID IS NOT NULL")
                 .rows) {
            // Several orders can share a route: the first row creates it and later ones add their
            // points. An order without a point still makes its route known.
            Rota& r = rotas_[l[0].toString()];
            if (!l[1].isNull()) r.pontos.insert(l[1].toString());
            const std::string st = l[2].toString();
            // An order on no load comes out of the LEFT JOIN with a null status, which NVL makes
            // '0', so its route starts as Nova, as with any value other than 1, 2 or 3.
            r.estado = st == "1"   ? Estado::Confirmada
                       : st == "2" ? Estado::Liberando
                       : st == "3" ? Estado::Liberada
                                   : Estado::Nova;
        }
    }

    std::vector<std::string> resumo() const override {
        auto r = resumoLogins("provider", "no company names a Pathfind API row: every request is refused");
        r.push_back(std::to_string(rotas_.size()) + " routes of the database's orders known at start");
        return r;
    }

private:
    Resposta atende(const RequisicaoGravada& q) override {
        std::string resto;
        const Login* de = login(q.caminho, resto);
        if (!de) return mensagem(404, "Recurso " + q.caminho + " não existe.");
        const std::vector<std::string> p = Partes(resto);
        // Requests without a body, such as the queries, count as an empty object instead of
        // failing as invalid JSON. On carregamento that object is then refused for not being a
        // list.
        const json corpo = q.corpo.empty() ? json::object() : LeJson(q);
        if (corpo.is_discarded()) return mensagem(400, "O corpo não é um JSON válido.");
        // Held until the reply is built, so confirma and rota must not lock it again: std::mutex
        // is not recursive.
        std::lock_guard<std::mutex> g(m_);
        if (p.size() == 1 && p[0] == "login") {
            if (q.metodo != "POST") return mensagem(405, "Use POST para entrar.");
            // Several API rows may share one base path, so the credentials of any of them are
            // accepted, not just those of the row that matched the path.
            for (const auto& l : logins_)
                if (l.base == de->base && Texto(corpo, "operationCode") == l.operador &&
                    Texto(corpo, "userCode") == l.usuario && MesmoSegredo(Texto(corpo, "uuid"), l.senha))
                    return Json(200, ordered_json{{"token", tokens_.emite()}, {"expiresIn", tokens_.validade()}});
            return mensagem(401, "Operador, usuário ou chave inválidos.");
        }
        // Placed after the login branch, which has to work without a token.
        if (!tokens_.vale(q)) return mensagem(401, "Token ausente, inválido ou expirado.");
        if (p.size() == 1 && p[0] == "carregamento" && q.metodo == "POST") return confirma(corpo);
        if (p.size() >= 2 && p.size() <= 3 && p[0] == "rota") return rota(q, p);
        return mensagem(404, "Recurso " + q.caminho + " não existe.");
    }

    // Works in two passes so that a refused list changes nothing: with one good and one unknown
    // route the reply is 404 and the good one keeps its state. A route already confirmed may be
    // confirmed again.
    Resposta confirma(const json& corpo) {
        if (!corpo.is_array() || corpo.empty()) return mensagem(400, "Informe as rotas a confirmar (uma lista).");
        // Every route is checked before any is confirmed.
        for (const auto& r : corpo) {
            const std::string id = Texto(r, "idRoute");
            const auto it = rotas_.find(id);
            if (it == rotas_.end()) return mensagem(404, "Rota " + id + " não encontrada.");
            // contains comes first because reading a missing key of a const json is undefined.
            if (!r.contains("pois") || !r["pois"].is_array() || r["pois"].empty())
                return mensagem(400, "Informe os pontos (pois) da rota " + id + ".");
            // A point that is not text is shown with dump(), since get<std::string>() would throw
            // on it.
            for (const auto& poi : r["pois"])
                if (!poi.is_string() || !it->second.pontos.count(poi.get<std::string>()))
                    return mensagem(400, "O ponto " + (poi.is_string() ? poi.get<std::string>() : poi.dump()) +
                                             " não pertence à rota " + id + ".");
            if (it->second.estado == Estado::Liberando || it->second.estado == Estado::Liberada)
                return mensagem(409, "A rota " + id + " já está em liberação.");
        }
        ordered_json confirmadas = ordered_json::array();
        for (const auto& r : corpo) {
            // The first pass found each id, so operator[] creates no route here.
            rotas_[Texto(r, "idRoute")].estado = Estado::Confirmada;
            confirmadas.push_back({{"idRoute", Texto(r, "idRoute")}, {"status", "CONFIRMED"}});
        }
        return Json(200, ordered_json{{"routes", confirmadas}});
    }

    // From Confirmada, liberar answers 202 RUNNING, the next GET answers DONE, and reverter then
    // puts the route back to Nova, after which it has to be confirmed anew. p holds two or three
    // parts here, so p[1] exists.
    Resposta rota(const RequisicaoGravada& q, const std::vector<std::string>& p) {
        const auto it = rotas_.find(p[1]);
        if (it == rotas_.end()) return mensagem(404, "Rota " + p[1] + " não encontrada.");
        Rota& r = it->second;
        const std::string acao = p.size() == 3 ? p[2] : "";
        if (q.metodo == "POST" && acao == "liberar") {
            if (r.estado == Estado::Nova)
                return mensagem(409, "O carregamento da rota " + p[1] + " não foi confirmado.");
            if (r.estado == Estado::Liberada)
                return Json(409,
                            ordered_json{{"status", "DONE"}, {"message", "A rota " + p[1] + " já está liberada."}});
            // Also reached when the release is already pending; the repeated request gets the same
            // 202.
            r.estado = Estado::Liberando;
            return Json(202, ordered_json{{"idRoute", p[1]}, {"status", "RUNNING"}});
        }
        if (q.metodo == "GET" && (acao == "liberacao" || acao.empty())) {
            // The release requested is done by the time it is asked for.
            if (r.estado == Estado::Liberando) r.estado = Estado::Liberada;
            const char* status = r.estado == Estado::Liberada     ? "DONE"
                                 : r.estado == Estado::Confirmada ? "NOT_REQUESTED"
                                                                  : "NOT_CONFIRMED";
            return Json(200, ordered_json{{"idRoute", p[1]}, {"status", status}});
        }
        if (q.metodo == "POST" && acao == "reverter") {
            // A release that was requested but never queried is still Liberando, so reverting it
            // is refused until a GET has completed it.
            if (r.estado != Estado::Liberada)
                return Json(409, ordered_json{{"status", "NOT_RELEASED"},
                                              {"message", "A rota " + p[1] + " não está liberada."}});
            r.estado = Estado::Nova;
            return Json(200, ordered_json{{"idRoute", p[1]}, {"status", "REVERTED"}});
        }
        return mensagem(405, "Operação não aceita em " + q.caminho + ".");
    }

    std::mutex m_;
    Tokens tokens_{"pf-", kValidadeToken};
    std::map<std::string, Rota> rotas_;
};

} // namespace

// Has the signature that DemoServicos::serve takes as its parameter.
std::unique_ptr<Servico> CriaPathfind(const std::string& banco) { return std::make_unique<Pathfind>(banco); }

} // namespace peers::testing
