#pragma once
// TConexao: the webhook connection. One call creates it, uses it and frees it:
// it opens a database connection of its own beside the module's (same user
// and company; its log rows are committed at once), sends one JSON request to
// an API of the integration registry with HTTP Basic authentication, checks
// the reply against the module's JSON convention ("status" and "message") and
// logs the call in VELTA_MAT.INTEGRACAO_LOG.
//
// The API's user and password travel in the Authorization header only: they
// never appear in a log row, a result or an error text.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "net/http.h"

class TConexao {
public:
    // Opens the connection of its own (framework::AbreConexaoPropria).
    TConexao();
    ~TConexao();
    TConexao(const TConexao&) = delete;
    TConexao& operator=(const TConexao&) = delete;

    // Sends AJson to the path AServico of the API named ANomeApi (its upper-
    // cased name) by the first letter of AOperacao ("I" POST, "U" PUT, "D"
    // DELETE), logs the call under the operation word of AMetodoLog with the
    // key Aid_integracao and returns the reply; with AJsonRetorno "N", "OK"
    // for a reply whose "status" is "OK" (the reply itself when it has no
    // "status"). A status outside 200-299 is handed back as the error body
    // without raising; a malformed reply, a refused or broken connection and
    // a status other than "OK" under "N" are logged and raised
    // (core::Exception with the failure's message).
    std::string RequestJson(const std::string& ANomeApi, const std::string& AOperacao, const std::string& AServico,
                            const std::string& Aid_integracao, const nlohmann::ordered_json& AJson, int& AStatusCode,
                            const std::string& AMetodoLog, const std::string& AJsonRetorno);

    // Registry lookups on the module's connection; an API is named by a
    // fragment of its name (upper-cased, contained) and must have an address.
    bool RecursoHabilitado(const std::string& ANomeApi, const std::string& ANomeRecurso);
    std::string RetornaNomeServico(const std::string& ANomeApi, const std::string& ANomeRecurso);
    std::string RetornaOperacao(const std::string& AOperacao);
    nlohmann::ordered_json RetornaHeadJson(const std::string& ADocumento, const std::string& AOperacao,
                                           const std::string& Aid_integracao);

    db::Database& Conexao() { return *conexao_; }
    net::HttpClient& idHTTP() { return http_; }

private:
    std::string RetornaNomeRecurso(const std::string& ANomeApi, const std::string& AServico);
    void GravarLogIntegracao(const std::string& ANomeApi, const std::string& AServico, int AIndiceOperacao,
                             const std::string& AIdentificador, const std::string& ARecebido,
                             const std::string& AEnviado, const std::string& AChave, int AStatus,
                             const std::string& AMensagem);

    std::unique_ptr<db::Database> conexao_;
    net::HttpClient http_;
};
