#pragma once
// TVortalixCheckoutConn: the checkout connection. Every checkout operation
// creates one, uses it and frees it: a database connection of its own beside
// the module's (same user and company, opened by its first query, each
// statement committed by itself), one JSON request at a time to an API of the
// integration registry (named by its id) with HTTP Basic or a bearer token,
// the registry lookups by API id and the log row of each call.
//
// RequestJson never raises: it answers "OK" or the local error object's text.
// The API's password and token travel in the Authorization header only; they
// are blanked out of every log row, result and reply this connection passes
// on.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "net/http.h"

// The kind of authentication of a request.
enum class TAutenticacao { BASIC, OAUTH2 };

class TVortalixCheckoutConn {
public:
    TVortalixCheckoutConn();
    ~TVortalixCheckoutConn();
    TVortalixCheckoutConn(const TVortalixCheckoutConn&) = delete;
    TVortalixCheckoutConn& operator=(const TVortalixCheckoutConn&) = delete;

    // The connection of its own, connected on first use from the module's
    // connection; without one (or when it cannot connect) raises
    // core::Exception("Não foi possível conectar ao banco de dados.").
    db::Database& FDConnection();
    // Closes the connection (the caller does so before freeing the module).
    void Fecha();

    // Sends AJson to AServico (+ "/" + AParametro when that is not empty) of
    // the API AIdAPI by the first letter of AOperacao ("I" POST, "G" GET,
    // "U" PUT, "D" DELETE, else PATCH; only POST, PUT and PATCH carry the
    // body), logs the call under ARecurso with the operation of AMetodoLog
    // and the key Aid_integracao. AJsonRetorno gets the reply, AStatusCode
    // its status. A status above 299 fails the call, except a 404 with an
    // empty reply when AVerificaVigencia is set and ADataVigente is not: the
    // reply is then RetornoLinkExpirado() and the call succeeds.
    std::string RequestJson(const std::string& AIdAPI, const std::string& AOperacao, const std::string& AServico,
                            const std::string& ARecurso, const std::string& Aid_integracao,
                            const nlohmann::ordered_json& AJson, const std::string& AParametro, int& AStatusCode,
                            std::string& AJsonRetorno, const std::string& AMetodoLog, TAutenticacao AAutenticacao,
                            bool AVerificaVigencia, bool ADataVigente);

    // Registry lookups (by API id) on this connection.
    bool RecursoHabilitado(const std::string& AIdAPI, const std::string& ANomeRecurso);
    std::string RetornaNomeServico(const std::string& AIdAPI, const std::string& ANomeRecurso);
    std::string RetornaOperacao(const std::string& AOperacao);
    nlohmann::ordered_json RetornaHeadJson(const std::string& ADocumento, const std::string& AOperacao,
                                           const std::string& Aid_integracao);

    // The answer that stands for a payment link the provider no longer
    // knows: every value a string, its dates the workstation's clock (UTC form).
    static std::string RetornoLinkExpirado();

    net::HttpClient& RESTClient() { return http_; }

private:
    std::unique_ptr<db::Database> conexao_;
    net::HttpClient http_;
};
