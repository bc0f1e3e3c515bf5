/*
 * Sends JSON to an API found by name in the registry and keeps a log of the calls in the database.
 * The constructor opens a private connection that serves the API row and the log; the lookups of
 * names go through framework::ConsultaModulo. RequestJson performs the call, masks the credentials
 * in the reply, checks its shape and logs it through GravarLogIntegracao before giving a result. A
 * reply outside 200 to 299 is returned as text, while transport and format failures are logged and
 * raised as core::Exception. A missing URL or unsupported operation returns an error object before
 * anything is sent or logged.
 */
#include "integrations/Webhooks_API_Conn.h"

#include <cmath>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/query.h"
#include "framework/ConexaoPropria.h"
#include "framework/ConsultaModulo.h"
#include "integrations/U_IntegracaoRegistro.h"
#include "routines/Funcoes.h"

namespace {

constexpr const char* kMensagemForaDoPadrao =
    "Atenção Json fora do padrão esperado pelo Vortalix ERP! Campos esperados: status e message, por favor "
    "verifique!";

// A failure of the call that is logged and raised; `mensagem` is its text.
struct Falha {
    std::string mensagem;
    bool conexaoRecusada = false;
};
// A reply without "status" and "message": logged already, raised as it is.
struct ForaDoPadrao {};

// A refused connection: the client's kind, or the socket error number at
// characters 16 to 20 of the message (as other clients word it).
bool recusada(const Falha& f) {
    // "Socket Error # 10061" has its number at offset 15, so it matches. The length test comes
    // first because compare throws when the offset lies past the end.
    const std::string t = core::trim(f.mensagem);
    return f.conexaoRecusada || (t.size() >= 20 && t.compare(15, 5, "10061") == 0);
}

std::unique_ptr<db::Query> naConexao(db::Database& conexao, std::string_view sql) {
    auto q = std::make_unique<db::Query>();
    q->setDatabase(&conexao);
    q->setSql(sql);
    return q;
}

// A day counts as 1.0, so the value is cut to whole seconds. The 1e-6 rescues a second that
// floating point stored slightly low: 43200.9999999 gives 43201 rather than 43200.
core::DateTime agoraAoSegundo() { return std::floor(core::Clock::now() * 86400.0 + 1e-6) / 86400.0; }

// Every occurrence of a secret in a text the server sent back replaced, so
// that an echo of the credentials reaches no log row and no result.
std::string semSegredos(std::string texto, const std::vector<std::string>& segredos) {
    for (const auto& s : segredos) {
        if (s.size() < 4) continue;
        for (std::size_t p = texto.find(s); p != std::string::npos; p = texto.find(s, p + 3))
            texto.replace(p, s.size(), "***");
    }
    return texto;
}

} // namespace

// The connection is opened at construction, so the methods below use conexao_ without testing it.
TConexao::TConexao() : conexao_(framework::AbreConexaoPropria("Conexao")) {
    http_.setThrowOnStatus(false);
    http_.setAccept("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
}

TConexao::~TConexao() = default;

// The API name matches by containment and without regard to case: "checkout" finds "CHECKOUT V2".
// An API without a URL counts as not enabled.
bool TConexao::RecursoHabilitado(const std::string& ANomeApi, const std::string& ANomeRecurso) {
    auto q = framework::ConsultaModulo(
        "SELECT 1 EXISTE FROM VELTA_MAT.INTEGRACAO_API IA "
        "  JOIN VELTA_MAT.INTEGRACAO_RECURSO IR ON IR.ID_INTEGRACAO_API = IA.ID_INTEGRACAO_API "
        " WHERE UPPER(IR.NOME_RECURSO) = UPPER(:NOME_RECURSO) "
        "   AND INSTR(UPPER(IA.NOME), UPPER(:NOME_API)) > 0 AND IA.URL IS NOT NULL");
    q->paramByName("NOME_RECURSO").setAsString(ANomeRecurso);
    q->paramByName("NOME_API").setAsString(ANomeApi);
    q->open();
    return !q->isEmpty();
}

std::string TConexao::RetornaNomeServico(const std::string& ANomeApi, const std::string& ANomeRecurso) {
    auto q = framework::ConsultaModulo(
        "SELECT IR.STORED_PROCEDURE FROM VELTA_MAT.INTEGRACAO_API IA "
        "  JOIN VELTA_MAT.INTEGRACAO_RECURSO IR ON IR.ID_INTEGRACAO_API = IA.ID_INTEGRACAO_API "
        " WHERE UPPER(IR.NOME_RECURSO) = UPPER(:NOME_RECURSO) "
        "   AND INSTR(UPPER(IA.NOME), UPPER(:NOME_API)) > 0 AND IA.URL IS NOT NULL "
        " ORDER BY IR.ID_INTEGRACAO_RECURSO");
    q->paramByName("NOME_RECURSO").setAsString(ANomeRecurso);
    q->paramByName("NOME_API").setAsString(ANomeApi);
    q->open();
    // An unregistered resource serves as its own service name. When several rows match, the lowest
    // ID_INTEGRACAO_RECURSO wins.
    if (q->isEmpty()) return ANomeRecurso;
    return q->field(0).asString();
}

std::string TConexao::RetornaNomeRecurso(const std::string& ANomeApi, const std::string& AServico) {
    auto q = framework::ConsultaModulo(
        "SELECT IR.NOME_RECURSO FROM VELTA_MAT.INTEGRACAO_API IA "
        "  JOIN VELTA_MAT.INTEGRACAO_RECURSO IR ON IR.ID_INTEGRACAO_API = IA.ID_INTEGRACAO_API "
        " WHERE UPPER(IR.STORED_PROCEDURE) = UPPER(:SERVICO) "
        "   AND INSTR(UPPER(IA.NOME), UPPER(:NOME_API)) > 0 AND IA.URL IS NOT NULL "
        " ORDER BY IR.ID_INTEGRACAO_RECURSO");
    q->paramByName("SERVICO").setAsString(AServico);
    q->paramByName("NOME_API").setAsString(ANomeApi);
    q->open();
    // The service itself is the fallback, so GravarLogIntegracao still has a name to search for.
    if (q->isEmpty()) return AServico;
    return q->field(0).asString();
}

std::string TConexao::RetornaOperacao(const std::string& AOperacao) { return integracoes::RetornaOperacao(AOperacao); }

nlohmann::ordered_json TConexao::RetornaHeadJson(const std::string& ADocumento, const std::string& AOperacao,
                                                 const std::string& Aid_integracao) {
    return integracoes::RetornaHeadJson(ADocumento, AOperacao, Aid_integracao);
}

void TConexao::GravarLogIntegracao(const std::string& ANomeApi, const std::string& AServico, int AIndiceOperacao,
                                   const std::string& AIdentificador, const std::string& ARecebido,
                                   const std::string& AEnviado, const std::string& AChave, int AStatus,
                                   const std::string& AMensagem) {
    const std::string identificador = integracoes::IdentificadorLog(AIdentificador, AIndiceOperacao);
    const integracoes::Desfecho d = integracoes::DesfechoPorStatus(AStatus);
    const std::string mensagem = AMensagem.empty() ? ARecebido : AMensagem;

    auto recurso = naConexao(*conexao_, "SELECT ID_INTEGRACAO_RECURSO FROM VELTA_MAT.INTEGRACAO_RECURSO "
                                        " WHERE UPPER(NOME_RECURSO) = UPPER(:NOME_RECURSO) "
                                        "   AND INSTR(UPPER(STORED_PROCEDURE), UPPER(:SERVICO)) > 0 "
                                        "   AND ROWNUM = 1");
    recurso->paramByName("NOME_RECURSO").setAsString(RetornaNomeRecurso(ANomeApi, AServico));
    recurso->paramByName("SERVICO").setAsString(AServico);
    recurso->open();
    // A service with no registered resource gets no log row; the call itself goes on unaffected.
    if (recurso->isEmpty()) return;
    const double idRecurso = recurso->field(0).asFloat();
    recurso->close();

    // The sequence is read on the module's connection, the rows written on this one.
    const double id = Funcoes::ProximoSequencial("velta_mat.sq_integracao_log");

    auto supera = naConexao(*conexao_,
                            "UPDATE VELTA_MAT.INTEGRACAO_LOG SET ID_RESOLVE_INTEGRACAO = :NOVO, RESOLVE_INTEGRACAO = 0 "
                            " WHERE ID_INTEGRACAO_RECURSO = :RECURSO AND ID_INTEGRACAO_LOG < :NOVO "
                            "   AND IDENTIFICADOR = :IDENTIFICADOR AND CHAVE = :CHAVE AND RESOLVE_INTEGRACAO = 1");
    // With a new id of 120, an open row 95 of the same resource, identifier and key gets
    // RESOLVE_INTEGRACAO 0 and ID_RESOLVE_INTEGRACAO 120. Run before the insert, and limited to
    // lower ids, the update cannot touch the new row.
    supera->paramByName("NOVO").setAsFloat(id);
    supera->paramByName("RECURSO").setAsFloat(idRecurso);
    supera->paramByName("IDENTIFICADOR").setAsString(identificador);
    supera->paramByName("CHAVE").setAsString(AChave);
    supera->execSQL();
    const bool superou = supera->rowsAffected() > 0;

    // One moment serves both the log row and the resource's pointer.
    const core::DateTime agora = agoraAoSegundo();
    auto ins = naConexao(*conexao_,
                         "INSERT INTO VELTA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, "
                         "TIMESTAMP_LOG, IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO, "
                         "RESOLVE_INTEGRACAO) VALUES (:ID, :RECURSO, :MOMENTO, :IDENTIFICADOR, :CHAVE, :SITUACAO, "
                         ":JSON_ENVIO, :JSON_RETORNO, :MENSAGEM_RETORNO, :RESOLVE)");
    ins->paramByName("ID").setAsFloat(id);
    ins->paramByName("RECURSO").setAsFloat(idRecurso);
    ins->paramByName("MOMENTO").setAsDateTime(agora);
    ins->paramByName("IDENTIFICADOR").setAsString(identificador);
    ins->paramByName("CHAVE").setAsString(AChave);
    ins->paramByName("SITUACAO").setAsString(d.situacao);
    ins->paramByName("JSON_ENVIO").setAsString(AEnviado);
    ins->paramByName("JSON_RETORNO").setAsString(ARecebido);
    ins->paramByName("MENSAGEM_RETORNO").setAsString(mensagem);
    ins->paramByName("RESOLVE").setAsInteger(d.resolve);
    ins->execSQL();

    // When older rows were superseded, the resource keeps its pointer and last message; they move
    // only for a call that replaced nothing.
    if (!superou) {
        auto ponteiro = naConexao(*conexao_, "UPDATE VELTA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :MOMENTO, "
                                             "ULTIMA_MENSAGEM = :MENSAGEM WHERE ID_INTEGRACAO_RECURSO = :RECURSO");
        ponteiro->paramByName("MOMENTO").setAsDateTime(agora);
        ponteiro->paramByName("MENSAGEM").setAsString(d.ultimaMensagem);
        ponteiro->paramByName("RECURSO").setAsFloat(idRecurso);
        ponteiro->execSQL();
    }
}

// AJsonRetorno is a switch here, not an output: "N" asks for "OK" or an exception, any other value
// for the reply text itself. The reply status comes back through AStatusCode, which stays
// untouched when no reply arrives.
std::string TConexao::RequestJson(const std::string& ANomeApi, const std::string& AOperacao,
                                  const std::string& AServico, const std::string& Aid_integracao,
                                  const nlohmann::ordered_json& AJson, int& AStatusCode, const std::string& AMetodoLog,
                                  const std::string& AJsonRetorno) {
    const std::string enviado = AJson.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const int indice = integracoes::IndiceOperacao(AMetodoLog);

    // TDadosAPI: the API row by its upper-cased name.
    auto dados = naConexao(*conexao_, "SELECT ID_INTEGRACAO_API, NOME, URL, TRIM(USUARIO) USUARIO, TRIM(SENHA) SENHA "
                                      "  FROM VELTA_MAT.INTEGRACAO_API WHERE UPPER(NOME) = UPPER(:NOME_API)");
    dados->setName("TDadosAPI");
    // This needs the full name, unlike the lookups above, which accept a part of it.
    dados->paramByName("NOME_API").setAsString(ANomeApi);
    dados->open();
    if (dados->isEmpty() || dados->fieldByName("URL").isNull()) return integracoes::JsonErro("URL API não informado.");
    std::string url = dados->fieldByName("URL").asString();
    if (!url.empty() && url.back() == '/') url.pop_back();
    net::BasicCredentials credenciais{dados->fieldByName("USUARIO").asString(), dados->fieldByName("SENHA").asString()};
    dados->close();
    // The second entry is the form in which Basic authentication sends the pair, so an echoed
    // header is masked as well.
    const std::vector<std::string> segredos = {credenciais.password,
                                               net::base64(credenciais.user + ":" + credenciais.password)};

    net::Request pedido;
    // Only the first letter counts: "INSERT" gives POST, while "GET" returns the error "Operação
    // não suportada: G".
    const char letra = AOperacao.empty() ? '\0' : AOperacao.front();
    if (letra == 'I')
        pedido.method = "POST";
    else if (letra == 'U')
        pedido.method = "PUT";
    else if (letra == 'D')
        pedido.method = "DELETE";
    else
        return integracoes::JsonErro("Operação não suportada: " + AOperacao.substr(0, 1));
    pedido.url = url + "/" + AServico;
    // DELETE carries the body too.
    pedido.body = enviado;
    pedido.contentType = "application/json; charset=utf-8";
    pedido.headers = {{"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}};
    pedido.basic = credenciais;

    // Logs a failure with the local error object as received text and
    // message, then raises its message.
    auto falhou = [&](const Falha& f) {
        // Every path ends in an exception: if writing the log fails, that error leaves in place of
        // f's message.
        const std::string erro = integracoes::JsonErro(f.mensagem);
        GravarLogIntegracao(ANomeApi, AServico, indice, "", erro, enviado, Aid_integracao,
                            recusada(f) ? integracoes::kStatusConexaoRecusada : integracoes::kStatusFalhaLocal, erro);
        throw core::Exception(f.mensagem);
    };

    std::string resposta;
    try {
        try {
            net::Response r = http_.perform(pedido);
            AStatusCode = r.status;
            // Returned, not raised, so the caller must look at AStatusCode to tell this from a
            // success.
            if (r.status < 200 || r.status > 299) {
                // The server refused the request: its error body is the result.
                const std::string corpo = semSegredos(r.text, segredos);
                const std::string resultado = r.status == 403 && core::trim(corpo).empty()
                                                  ? integracoes::JsonErro("403 : Permissão negada")
                                                  : corpo;
                // Received text and message are both logged empty; the row shows the refusal only
                // through its status.
                GravarLogIntegracao(ANomeApi, AServico, indice, "", "", enviado, Aid_integracao, r.status, "");
                return resultado;
            }
            resposta = semSegredos(r.text, segredos);
        } catch (const net::HttpError& e) {
            throw Falha{e.what(), e.kind() == net::ErrorKind::Connect};
        }
        // The quoted key is 10 characters long. Only its first occurrence is renamed, before the
        // check, the log and the return, so all three see "message".
        if (const auto p = resposta.find("\"mensagem\""); p != std::string::npos)
            resposta.replace(p, 10, "\"message\"");
        // A plain text search, not a parse: the words may stand anywhere in the reply, which is
        // why the keys are tested again further down.
        if (resposta.find("status") == std::string::npos || resposta.find("message") == std::string::npos) {
            // A blank reply goes through falhou, which logs an error object; a non-blank one is
            // logged as received, so its text can be examined.
            if (core::trim(resposta).empty()) throw Falha{kMensagemForaDoPadrao};
            GravarLogIntegracao(ANomeApi, AServico, indice, "", resposta, enviado, Aid_integracao,
                                integracoes::kStatusFalhaLocal, kMensagemForaDoPadrao);
            throw ForaDoPadrao{};
        }
        GravarLogIntegracao(ANomeApi, AServico, indice, "", resposta, enviado, Aid_integracao, AStatusCode, "");
        // The call is already logged with its HTTP status; a Falha thrown from here on adds
        // another row through falhou.
        if (AJsonRetorno != "N") return resposta;
        const auto j = nlohmann::json::parse(resposta, nullptr, false);
        if (j.is_discarded() || !j.is_object()) throw Falha{"A resposta do serviço não é um objeto JSON."};
        if (!j.contains("status")) return resposta;
        // Anything but the exact string "OK" fails: {"status":"ERRO","message":"sem saldo"} raises
        // "sem saldo", and a message that is not a string is raised as its JSON text.
        if (j["status"].is_string() && j["status"].get<std::string>() == "OK") return "OK";
        std::string mensagem;
        if (j.contains("message"))
            mensagem = j["message"].is_string() ? j["message"].get<std::string>() : j["message"].dump();
        throw Falha{mensagem};
    } catch (const ForaDoPadrao&) {
        throw core::Exception(kMensagemForaDoPadrao);
    } catch (const Falha& f) {
        // An exception thrown from a handler is not caught by the handlers beside it, so falhou
        // runs once for a failure.
        falhou(f);
    } catch (const std::exception& e) {
        // A database error, also of the log of the call itself.
        falhou(Falha{e.what()});
    }
    return {};
}
