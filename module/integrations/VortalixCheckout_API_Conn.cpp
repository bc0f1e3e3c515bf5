/*
 * Sends one JSON request to an API registered in the database and turns the outcome into "OK" or
 * an error object. RequestJson reads the URL and credentials over FDConnection, which opens a
 * private connection when needed, then performs the HTTP call and judges status and body. Failures
 * found on the way are thrown as Falha to a handler that masks the secrets, writes the log row and
 * returns the error text. Fecha closes the private connection; a later FDConnection call opens a
 * new one. The remaining methods hand over to the integracoes functions, apart from
 * RetornoLinkExpirado, which builds a fixed answer.
 */
#include "integrations/VortalixCheckout_API_Conn.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/query.h"
#include "framework/ConexaoPropria.h"
#include "framework/ConsultaModulo.h"
#include "integrations/U_IntegracaoRegistro.h"

namespace {

constexpr const char* kSemConexao = "Não foi possível conectar ao banco de dados.";

// A failure of the request with its message.
struct Falha {
    std::string mensagem;
};

// Every occurrence of a secret in a text blanked out.
std::string semSegredos(std::string texto, const std::vector<std::string>& segredos) {
    for (const auto& s : segredos) {
        // Short texts are passed over: an empty one would match at every position while the text
        // grew by 3, so the loop would not end, and a tiny one would blank unrelated words.
        if (s.size() < 4) continue;
        // The search resumes after the three asterisks just written, so a secret made of asterisks
        // cannot match its own replacement. With "abcd" as the secret, "x=abcd;" becomes "x=***;".
        for (std::size_t p = texto.find(s); p != std::string::npos; p = texto.find(s, p + 3))
            texto.replace(p, s.size(), "***");
    }
    return texto;
}

// Pads each field with zeros, so 5 March at 7:08:09 and 4 ms gives "-03-05T07:08:09.004Z" after
// the year. With a four-digit year that is 24 characters, inside the 40 of the buffer; snprintf
// would cut a longer text.
std::string agoraIso() {
    const core::DateTime agora = core::Clock::now();
    const auto d = core::decodeDate(agora);
    const auto t = core::decodeTime(agora);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year, d.month, d.day, t.hour, t.minute,
                  t.second, t.msec);
    return buf;
}

} // namespace

// Error statuses must come back as ordinary replies, because RequestJson reads the body of a 404
// before judging it.
TVortalixCheckoutConn::TVortalixCheckoutConn() { http_.setThrowOnStatus(false); }

TVortalixCheckoutConn::~TVortalixCheckoutConn() = default;

db::Database& TVortalixCheckoutConn::FDConnection() {
    // A closed connection is replaced, which destroys the old object, so a reference obtained
    // earlier must not be kept across calls.
    if (!conexao_ || !conexao_->connected()) {
        db::Database* modulo = db::Database::find(framework::kConexaoModulo);
        if (modulo == nullptr || !modulo->connected()) throw core::Exception(kSemConexao);
        try {
            conexao_ = framework::AbreConexaoPropria("VortalixCheckoutConn");
        } catch (const std::exception&) {
            throw core::Exception(kSemConexao);
        }
    }
    return *conexao_;
}

void TVortalixCheckoutConn::Fecha() {
    if (conexao_) conexao_->close();
}

bool TVortalixCheckoutConn::RecursoHabilitado(const std::string& AIdAPI, const std::string& ANomeRecurso) {
    return integracoes::RecursoHabilitadoCheckout(FDConnection(), AIdAPI, ANomeRecurso);
}

std::string TVortalixCheckoutConn::RetornaNomeServico(const std::string& AIdAPI, const std::string& ANomeRecurso) {
    return integracoes::RetornaNomeServicoCheckout(FDConnection(), AIdAPI, ANomeRecurso);
}

std::string TVortalixCheckoutConn::RetornaOperacao(const std::string& AOperacao) {
    return integracoes::RetornaOperacao(AOperacao);
}

nlohmann::ordered_json TVortalixCheckoutConn::RetornaHeadJson(const std::string& ADocumento,
                                                              const std::string& AOperacao,
                                                              const std::string& Aid_integracao) {
    return integracoes::RetornaHeadJson(ADocumento, AOperacao, Aid_integracao);
}

std::string TVortalixCheckoutConn::RetornoLinkExpirado() {
    const std::string agora = agoraIso();
    nlohmann::ordered_json pagamento = {{"$id", "3"},
                                        {"price", "0"},
                                        {"numberOfPayments", "1"},
                                        {"createdDate", agora},
                                        {"status", "EXPIRED"}};
    nlohmann::ordered_json pedido = {{"$id", "2"}, {"orderNumber", ""}, {"createdDate", agora}, {"payment", pagamento}};
    nlohmann::ordered_json r = {{"$id", "1"},
                                {"productId", ""},
                                {"createdDate", agora},
                                {"orders", nlohmann::ordered_json::array({pedido})}};
    return r.dump();
}

// AStatusCode is set only when the URL is missing or a reply arrives. After a transport failure it
// keeps the caller's value, which the log row then shows.
std::string TVortalixCheckoutConn::RequestJson(const std::string& AIdAPI, const std::string& AOperacao,
                                               const std::string& AServico, const std::string& ARecurso,
                                               const std::string& Aid_integracao, const nlohmann::ordered_json& AJson,
                                               const std::string& AParametro, int& AStatusCode,
                                               std::string& AJsonRetorno, const std::string& AMetodoLog,
                                               TAutenticacao AAutenticacao, bool AVerificaVigencia,
                                               bool ADataVigente) {
    AJsonRetorno.clear();
    // Invalid UTF-8 is replaced; the default handler would throw here, outside the try block.
    const std::string enviado = AJson.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const int indice = integracoes::IndiceOperacao(AMetodoLog);
    std::vector<std::string> segredos, enviados;
    // The status the log row is written with: the reply's, or the module's
    // 404 of a local failure (a reply that cannot be read is no concluded call).
    std::optional<int> statusLog;
    // Uses conexao_ directly, not FDConnection, so that logging a failed connection does not try
    // to connect again. It captures by reference and so sees the secrets and status as they are
    // when it is called.
    auto registra = [&](const std::string& recebido) {
        if (conexao_ && conexao_->connected())
            integracoes::GravarLogIntegracaoCheckout(*conexao_, AIdAPI, ARecurso, indice, "",
                                                     semSegredos(recebido, segredos), enviado, Aid_integracao,
                                                     statusLog.value_or(AStatusCode));
    };
    try {
        // TDadosAPI: the API row by its id.
        db::Query dados("TDadosAPI");
        dados.setDatabase(&FDConnection());
        dados.setSql("SELECT ID_INTEGRACAO_API, NOME, URL, TRIM(USUARIO) USUARIO, TRIM(SENHA) SENHA, "
                     "TRIM(TOKEN) TOKEN FROM VELTA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :ID_API");
        dados.paramByName("ID_API").setAsString(AIdAPI);
        dados.open();
        if (dados.isEmpty() || dados.fieldByName("URL").isNull()) {
            AStatusCode = 500;
            AJsonRetorno = integracoes::JsonErro("URL API não informado.");
            throw Falha{"URL API não informado."};
        }
        std::string url = dados.fieldByName("URL").asString();
        // "base/" with service "links" and parameter "7" gives "base/links/7", without a doubled
        // slash.
        if (!url.empty() && url.back() == '/') url.pop_back();
        net::Request pedido;
        const net::BasicCredentials c{dados.fieldByName("USUARIO").asString(), dados.fieldByName("SENHA").asString()};
        const std::string token = dados.fieldByName("TOKEN").asString();
        // Whichever is sent, neither the password nor the token reaches a log
        // row or a result. The reply handed back loses what was sent: a token
        // request's reply keeps its token (which may be the stored one again).
        segredos = {c.password, net::base64(c.user + ":" + c.password), token};
        if (AAutenticacao == TAutenticacao::BASIC) {
            pedido.basic = c;
            enviados = {c.password, net::base64(c.user + ":" + c.password)};
        } else {
            pedido.bearerToken = token;
            enviados = segredos;
        }
        dados.close();

        const char letra = AOperacao.empty() ? '\0' : AOperacao.front();
        // The match is case-sensitive; an empty operation or a lower-case "i" ends as PATCH.
        pedido.method = letra == 'I' ? "POST" : letra == 'G' ? "GET" : letra == 'U' ? "PUT" : letra == 'D' ? "DELETE"
                                                                                                          : "PATCH";
        if (pedido.method != "GET" && pedido.method != "DELETE") {
            pedido.body = enviado;
            pedido.contentType = "application/json";
        }
        pedido.url = url + "/" + (AParametro.empty() ? AServico : AServico + "/" + AParametro);
        pedido.followRedirects = true;

        std::string resposta;
        try {
            net::Response r = http_.perform(pedido);
            resposta = semSegredos(r.text, enviados);
            // Set before the status is judged, so the caller also has the body of a failed call.
            AJsonRetorno = resposta;
            AStatusCode = r.status;
        } catch (const std::exception&) {
            throw Falha{"Erro ao executar "};
        }
        if (AStatusCode > 299) {
            if (AVerificaVigencia && resposta.empty() && AStatusCode == 404 && !ADataVigente) {
                // Only the caller gets this substitute: the log row below still records the empty
                // reply with status 404.
                AJsonRetorno = RetornoLinkExpirado();
            } else {
                throw Falha{"Erro ao executar " + resposta};
            }
        } else if (!core::trim(resposta).empty() && nlohmann::json::parse(resposta, nullptr, false).is_discarded()) {
            // A success status whose reply is not JSON (an HTML page, a cut
            // text): nothing can be read from it.
            statusLog = 404;
            throw Falha{"Erro ao executar: retorno da API ilegível. " + resposta};
        }
        // Still inside the try: an error while logging turns the result into an error object,
        // although the API answered.
        registra(resposta);
        return "OK";
    } catch (const Falha& f) {
        // Masks with the full list, since the message may quote a reply from which only the sent
        // secrets were removed.
        const std::string erro = integracoes::JsonErro(semSegredos(f.mensagem, segredos));
        registra(erro);
        return erro;
    } catch (const std::exception& e) {
        const std::string erro = integracoes::JsonErro(semSegredos(e.what(), segredos));
        registra(erro);
        return erro;
    }
}
