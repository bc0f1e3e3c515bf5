// The reclassification webhook receiver: POST <base>reclassificacao with HTTP
// Basic authentication, a JSON message {"documento": "Reclassificacao",
// "operacao": insert|update|delete, "id_integracao": N, "dados": {...,
// "itens": [...]}}, answered {"status": "OK"|"Erro", "message": ...}.
#include <map>
#include <mutex>

#include "core/utf.h"
#include "peers/testing/Servico.h"
#include "suitedb/suitedb.h"

namespace peers::testing {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Answers posted reclassification messages and remembers, by id_integracao, which ones have been
// received. Construction reads the accepted logins and seeds that memory from the database; after
// that, atende settles path, method, credentials and JSON form in turn before recebe checks the
// content and changes the memory under a mutex. An update or a delete needs an id already in
// memory, while an insert of a known id replaces its entry. Quantities and weights may come as
// numbers or as text, so numero must accept a value before valor converts it.
bool numero(const json& v) {
    if (v.is_number()) return true;
    if (!v.is_string()) return false;
    const std::string t = core::trim(v.get<std::string>());
    return !t.empty() && t.find_first_not_of("0123456789.,-") == std::string::npos;
}

// The value must have passed numero, because get<std::string> throws on a value that is neither
// number nor text. A decimal comma becomes a period for strtod: "2,5" turns into "2.5" and gives
// 2.5.
double valor(const json& v) {
    if (v.is_number()) return v.get<double>();
    std::string t = core::trim(v.get<std::string>());
    for (char& c : t)
        if (c == ',') c = '.';
    return std::strtod(t.c_str(), nullptr);
}

class Webhooks : public ServicoDeLinhas {
public:
    // The load's number is the key and "ROM" plus that number its document, so load 1 becomes
    // recebidas_[1] = "ROM1". A later insert with id 1 is then answered "atualizada", and a delete
    // of 1 succeeds without a post before it. DISTINCT gives one row for a load with several
    // billed orders.
    explicit Webhooks(const std::string& banco) {
        auto s = suitedb::openOwner(banco, suitedb::Settings{});
        leLogins(s, "SELECT URL, TRIM(USUARIO), TRIM(SENHA) FROM VELTA_MAT.INTEGRACAO_API "
                    "WHERE UPPER(NOME) LIKE '%VORTALIXWEBHOOKS%' AND URL IS NOT NULL ORDER BY ID_INTEGRACAO_API");
        // The loads the database shows billed (an NF-e on an order) with shipped boxes served from a
        // stock entry: their reclassification was posted when they were billed.
        for (const auto& l : s.query("SELECT DISTINCT P.SEQUENCIAL_ROMANEIO FROM VELTA_VEN.PEDIDO P WHERE "
                                     "P.SEQUENCIAL_ROMANEIO IS NOT NULL AND EXISTS (SELECT 1 FROM "
                                     "VELTA_NFE.NOTA_FISCAL N WHERE N.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) AND "
                                     "EXISTS (SELECT 1 FROM VELTA_VEN.ITEM_PEDIDO I JOIN VELTA_VEN.ITEM_PEDIDO_LOTE L "
                                     "ON L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO WHERE "
                                     "I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND I.SEQ_CONTA_CORRENTE_ENTRADA IS "
                                     "NOT NULL) ORDER BY 1")
                                .rows)
            recebidas_[l[0].toInt64()] = "ROM" + l[0].toString();
    }

    std::vector<std::string> resumo() const override {
        auto r = resumoLogins("receiver (reclassificacao)",
                              "no API row named VortalixWebhooks: every request is refused");
        r.push_back(std::to_string(recebidas_.size()) + " reclassifications of billed loads known at start");
        return r;
    }

private:
    static Resposta resposta(int status, const std::string& situacao, const std::string& mensagem) {
        // ordered_json keeps insertion order, so "status" is written before "message"; plain json
        // would sort the keys.
        return Json(status, ordered_json{{"status", situacao}, {"message", mensagem}});
    }

    Resposta atende(const RequisicaoGravada& q) override {
        std::string resto;
        const Login* de = login(q.caminho, resto);
        // What is left of the path after the login's base must be exactly this word, so a longer
        // or shorter path gets 404 whatever its method or credentials.
        if (!de || resto != "reclassificacao")
            return resposta(404, "Erro", "Recurso " + q.caminho + " não existe neste serviço.");
        if (q.metodo != "POST") return resposta(405, "Erro", "Use POST para enviar uma reclassificação.");
        // Credentials come before the body is read: a malformed body without a valid login gets
        // 401, not 400.
        if (!basicDeAlgum(q, *de)) return resposta(401, "Erro", "Usuário ou senha inválidos.");
        const json j = LeJson(q);
        if (j.is_discarded() || !j.is_object()) return resposta(400, "Erro", "O corpo não é um objeto JSON.");
        return recebe(j);
    }

    // The message's checks, then its effect on what was received before.
    Resposta recebe(const json& j) {
        // From here on a refusal is HTTP 200 with "Erro", so the sender has to read "status" to
        // learn the outcome.
        if (Texto(j, "documento") != "Reclassificacao")
            return resposta(200, "Erro", "Documento não suportado: informe \"documento\": \"Reclassificacao\".");
        const std::string operacao = Texto(j, "operacao");
        if (operacao != "insert" && operacao != "update" && operacao != "delete")
            return resposta(200, "Erro", "Operação inválida: use insert, update ou delete.");
        if (!j.contains("id_integracao") || !j["id_integracao"].is_number())
            return resposta(200, "Erro", "O campo id_integracao deve ser um número.");
        // A number written with a fraction loses it: 7.0 and 7.9 both become id 7.
        const long long id = j["id_integracao"].is_number_integer()
                                 ? j["id_integracao"].get<long long>()
                                 : static_cast<long long>(j["id_integracao"].get<double>());
        // A missing dados becomes a null value, which fails is_object, so absent and wrongly typed
        // data share one answer.
        const json dados = j.contains("dados") ? j["dados"] : json();
        if (!dados.is_object()) return resposta(200, "Erro", "O campo dados deve ser um objeto.");
        const std::string documento = Texto(dados, "documento");
        if (!dados.contains("codigo_empresa") || !numero(dados["codigo_empresa"]))
            return resposta(200, "Erro", "Informe o código da empresa (dados.codigo_empresa).");
        if (documento.empty()) return resposta(200, "Erro", "Informe o documento (dados.documento).");
        if (Texto(dados, "data").empty()) return resposta(200, "Erro", "Informe a data (dados.data).");
        // Held until the return, so that looking up an id and changing its entry are one step for
        // concurrent messages.
        std::lock_guard<std::mutex> g(m_);
        // A delete is settled before the items are looked at, so it may leave out itens, but it
        // still needs company, document and date.
        if (operacao == "delete") {
            if (recebidas_.erase(id) == 0)
                return resposta(200, "Erro", "Reclassificação " + std::to_string(id) + " não foi recebida antes.");
            return resposta(200, "OK", "Reclassificação " + std::to_string(id) + " (" + documento + ") excluída.");
        }
        const json itens = dados.contains("itens") ? dados["itens"] : json();
        if (!itens.is_array() || itens.empty())
            return resposta(200, "Erro", "A reclassificação " + documento + " não tem itens (dados.itens).");
        for (std::size_t i = 0; i < itens.size(); ++i) {
            const json& it = itens[i];
            const std::string n = "Item " + std::to_string(i + 1) + ": ";
            if (!it.is_object()) return resposta(200, "Erro", n + "não é um objeto.");
            const std::string origem = Texto(it, "codigo_produto_origem");
            const std::string destino = Texto(it, "codigo_produto_destino");
            if (origem.empty() || destino.empty())
                return resposta(200, "Erro", n + "informe os produtos de origem e de destino.");
            if (origem == destino) return resposta(200, "Erro", n + "produto de origem igual ao de destino.");
            // The order matters: presence, then numero, then valor, which relies on both. "0" is
            // refused here, while a peso of 0 passes below.
            if (!it.contains("quantidade") || !numero(it["quantidade"]) || valor(it["quantidade"]) <= 0)
                return resposta(200, "Erro", n + "a quantidade deve ser maior que zero.");
            if (!it.contains("peso") || !numero(it["peso"]) || valor(it["peso"]) < 0)
                return resposta(200, "Erro", n + "o peso deve ser um número não negativo.");
        }
        // Tested after the items, so an update with a bad item and an unknown id reports the item.
        if (operacao == "update" && !recebidas_.count(id))
            return resposta(200, "Erro", "Reclassificação " + std::to_string(id) + " não foi recebida antes.");
        // Must be taken before the assignment, which adds the key and would make every message
        // look like an update.
        const bool nova = !recebidas_.count(id);
        recebidas_[id] = documento;
        return resposta(200, "OK",
                        "Reclassificação " + std::to_string(id) + " (" + documento + ") " +
                            (nova ? "recebida" : "atualizada") + " com " + std::to_string(itens.size()) +
                            (itens.size() == 1 ? " item." : " itens."));
    }

    std::mutex m_;
    // Whether a key is present decides the answers to update and delete. It lives in memory, so a
    // new receiver starts again from the billed loads.
    std::map<long long, std::string> recebidas_;
};

} // namespace

std::unique_ptr<Servico> CriaWebhooks(const std::string& banco) { return std::make_unique<Webhooks>(banco); }

} // namespace peers::testing
