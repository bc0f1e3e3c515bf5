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

constexpr long long kValidadeToken = 7200; // seconds

struct Login {
    std::string base, operador, usuario, senha;
};

enum class Estado { Nova, Confirmada, Liberando, Liberada };

struct Rota {
    std::set<std::string> pontos;
    Estado estado = Estado::Nova;
};

Resposta mensagem(int status, const std::string& texto) { return Json(status, ordered_json{{"message", texto}}); }

class Pathfind : public Servico {
public:
    explicit Pathfind(const std::string& banco) {
        auto s = suitedb::openOwner(banco, suitedb::Settings{});
        const auto apis = s.query("SELECT A.URL, TRIM(A.DOMINIO), TRIM(A.USUARIO), TRIM(A.SENHA) "
                                  "FROM VELTA_MAT.INTEGRACAO_API A WHERE A.URL IS NOT NULL AND A.ID_INTEGRACAO_API IN "
                                  "(SELECT P.ID_API_CARGA_PATHFIND FROM VELTA_VEN.PARAMETROS P) "
                                  "ORDER BY A.ID_INTEGRACAO_API");
        for (const auto& l : apis.rows) {
            urls_.push_back(l[0].toString());
            logins_.push_back({CaminhoBase(l[0].toString()), l[1].isNull() ? "" : l[1].toString(),
                               l[2].isNull() ? "" : l[2].toString(), l[3].isNull() ? "" : l[3].toString()});
        }
        for (const auto& l : s.query("SELECT P.ROTA_MONITORAMENTO_ID, P.ROTA_MONITORAMENTO_POI, "
                                     "       NVL(R.STATUS_MONITORAMENTO, '0') "
                                     "  FROM VELTA_VEN.PEDIDO P "
                                     "  LEFT JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
                                     " WHERE P.ROTA_MONITORAMENTO_ID IS NOT NULL")
                                 .rows) {
            Rota& r = rotas_[l[0].toString()];
            if (!l[1].isNull()) r.pontos.insert(l[1].toString());
            const std::string st = l[2].toString();
            r.estado = st == "1" ? Estado::Confirmada : st == "2" ? Estado::Liberando
                                                      : st == "3" ? Estado::Liberada
                                                                  : Estado::Nova;
        }
    }

    int portaDasLinhas() const override { return PortaUnica(urls_); }
    std::vector<std::string> resumo() const override {
        std::vector<std::string> r;
        for (const auto& l : logins_)
            r.push_back("provider at " + l.base + ", operator " + l.operador + ", user " + l.usuario);
        if (logins_.empty()) r.push_back("no company names a Pathfind API row: every request is refused");
        r.push_back(std::to_string(rotas_.size()) + " routes of the database's orders known at start");
        return r;
    }
    std::vector<std::string> segredos() const override {
        std::vector<std::string> r;
        for (const auto& l : logins_) r.push_back(l.senha);
        return r;
    }
    void instala(net::testing::ServicoFalso& http) override {
        http.atendeDemais([this](const RequisicaoGravada& q) { return atende(q); });
    }

private:
    Resposta atende(const RequisicaoGravada& q) {
        const Login* login = nullptr;
        std::string resto;
        for (const auto& l : logins_)
            if (!login && AposBase(q.caminho, l.base, resto)) login = &l;
        if (!login) return mensagem(404, "Recurso " + q.caminho + " não existe.");
        const std::vector<std::string> p = Partes(resto);
        const json corpo = q.corpo.empty() ? json::object() : LeJson(q);
        if (corpo.is_discarded()) return mensagem(400, "O corpo não é um JSON válido.");
        std::lock_guard<std::mutex> g(m_);
        if (p.size() == 1 && p[0] == "login") {
            if (q.metodo != "POST") return mensagem(405, "Use POST para entrar.");
            for (const auto& l : logins_)
                if (l.base == login->base && Texto(corpo, "operationCode") == l.operador &&
                    Texto(corpo, "userCode") == l.usuario && MesmoSegredo(Texto(corpo, "uuid"), l.senha)) {
                    const std::string token = NovoToken("pf-");
                    tokens_[token] = std::time(nullptr) + kValidadeToken;
                    return Json(200, ordered_json{{"token", token}, {"expiresIn", kValidadeToken}});
                }
            return mensagem(401, "Operador, usuário ou chave inválidos.");
        }
        const std::string token = Bearer(q);
        const auto t = tokens_.find(token);
        if (token.empty() || t == tokens_.end() || t->second < std::time(nullptr))
            return mensagem(401, "Token ausente, inválido ou expirado.");
        if (p.size() == 1 && p[0] == "carregamento" && q.metodo == "POST") return confirma(corpo);
        if (p.size() >= 2 && p.size() <= 3 && p[0] == "rota") return rota(q, p);
        return mensagem(404, "Recurso " + q.caminho + " não existe.");
    }

    Resposta confirma(const json& corpo) {
        if (!corpo.is_array() || corpo.empty()) return mensagem(400, "Informe as rotas a confirmar (uma lista).");
        // Every route is checked before any is confirmed.
        for (const auto& r : corpo) {
            const std::string id = Texto(r, "idRoute");
            const auto it = rotas_.find(id);
            if (it == rotas_.end()) return mensagem(404, "Rota " + id + " não encontrada.");
            if (!r.contains("pois") || !r["pois"].is_array() || r["pois"].empty())
                return mensagem(400, "Informe os pontos (pois) da rota " + id + ".");
            for (const auto& poi : r["pois"])
                if (!poi.is_string() || !it->second.pontos.count(poi.get<std::string>()))
                    return mensagem(400, "O ponto " + (poi.is_string() ? poi.get<std::string>() : poi.dump()) +
                                             " não pertence à rota " + id + ".");
            if (it->second.estado == Estado::Liberando || it->second.estado == Estado::Liberada)
                return mensagem(409, "A rota " + id + " já está em liberação.");
        }
        ordered_json confirmadas = ordered_json::array();
        for (const auto& r : corpo) {
            rotas_[Texto(r, "idRoute")].estado = Estado::Confirmada;
            confirmadas.push_back({{"idRoute", Texto(r, "idRoute")}, {"status", "CONFIRMED"}});
        }
        return Json(200, ordered_json{{"routes", confirmadas}});
    }

    Resposta rota(const RequisicaoGravada& q, const std::vector<std::string>& p) {
        const auto it = rotas_.find(p[1]);
        if (it == rotas_.end()) return mensagem(404, "Rota " + p[1] + " não encontrada.");
        Rota& r = it->second;
        const std::string acao = p.size() == 3 ? p[2] : "";
        if (q.metodo == "POST" && acao == "liberar") {
            if (r.estado == Estado::Nova) return mensagem(409, "O carregamento da rota " + p[1] + " não foi confirmado.");
            if (r.estado == Estado::Liberada)
                return Json(409, ordered_json{{"status", "DONE"}, {"message", "A rota " + p[1] + " já está liberada."}});
            r.estado = Estado::Liberando;
            return Json(202, ordered_json{{"idRoute", p[1]}, {"status", "RUNNING"}});
        }
        if (q.metodo == "GET" && (acao == "liberacao" || acao.empty())) {
            // The release requested is done by the time it is asked for.
            if (r.estado == Estado::Liberando) r.estado = Estado::Liberada;
            const char* status = r.estado == Estado::Liberada ? "DONE"
                                 : r.estado == Estado::Confirmada ? "NOT_REQUESTED"
                                                                  : "NOT_CONFIRMED";
            return Json(200, ordered_json{{"idRoute", p[1]}, {"status", status}});
        }
        if (q.metodo == "POST" && acao == "reverter") {
            if (r.estado != Estado::Liberada)
                return Json(409, ordered_json{{"status", "NOT_RELEASED"},
                                              {"message", "A rota " + p[1] + " não está liberada."}});
            r.estado = Estado::Nova;
            return Json(200, ordered_json{{"idRoute", p[1]}, {"status", "REVERTED"}});
        }
        return mensagem(405, "Operação não aceita em " + q.caminho + ".");
    }

    std::vector<std::string> urls_;
    std::vector<Login> logins_;
    std::mutex m_;
    std::map<std::string, std::time_t> tokens_;
    std::map<std::string, Rota> rotas_;
};

} // namespace

std::unique_ptr<Servico> CriaPathfind(const std::string& banco) { return std::make_unique<Pathfind>(banco); }

} // namespace peers::testing
