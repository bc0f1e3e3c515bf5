/*
 * Maps integration calls to stored outcomes, operation words and JSON fragments, and reads and
 * writes the Oracle tables that describe each API's resources and log its calls. The text and JSON
 * helpers keep no state; the database functions work on the connection the caller passes in and
 * open a fresh query for each statement. Logging ties the pieces together: the status picks the
 * outcome, the resource row is looked up, a sequence supplies the key, and then the log row and
 * the resource's last-run columns are written. No commit is issued here, so the transaction stays
 * with the caller or the connection's settings.
 */
#include "integrations/U_IntegracaoRegistro.h"

#include <cmath>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "core/variant.h"
#include "db/query.h"
#include "routines/Funcoes.h"

namespace integracoes {

namespace {

std::unique_ptr<db::Query> consulta(db::Database& conexao, std::string_view sql) {
    auto q = std::make_unique<db::Query>();
    q->setDatabase(&conexao);
    q->setSql(sql);
    return q;
}

// The workstation's date and time to the second, as the log writes it.
core::DateTime agoraAoSegundo() {
    const core::DateTime agora = core::Clock::now();
    // The value counts days, so multiplying by 86400 gives seconds, which floor cuts to a whole
    // number. The 1e-6 keeps a time stored a hair below a whole second, such as 43199.9999999, at
    // 43200 instead of dropping it to 43199.
    return std::floor(agora * 86400.0 + 1e-6) / 86400.0;
}

} // namespace

// Ranges are tested from the top and include both ends: 204 gives resolve 0, while 404 falls in
// 300 to 414 and gives 1. Only the 2xx range yields 0. A status outside the ranges that is not the
// refused-connection constant takes the last line.
Desfecho DesfechoPorStatus(int status) {
    if (status >= 200 && status <= 299) return {"Integração Concluida", "Integração OK", 0};
    if (status >= 300 && status <= 414) return {"Integração Pendente (Cliente)", "Integração com pendências", 1};
    if (status >= 500 && status <= 511) return {"Integração Pendente (Servidor)", "Integração com pendências", 1};
    if (status == kStatusConexaoRecusada)
        return {"Conexão Recusada (Servidor não está online)", "Não Houve Integração", 1};
    return {"ERRO DESCONHECIDO", "Integração com pendências", 1};
}

// Only the first character counts, and case matters: "I" gives 0 but "insert" gives 4. The numbers
// must stay in step with the cases of PalavraOperacao, where 4 falls to the default word.
int IndiceOperacao(std::string_view operacao) {
    if (operacao.empty()) return 4;
    switch (operacao.front()) {
    case 'I': return 0;
    case 'U': return 1;
    case 'G': return 2;
    case 'D': return 3;
    default: return 4;
    }
}

std::string PalavraOperacao(int indice) {
    switch (indice) {
    case 0: return "INCLUSÃO";
    case 1: return "ALTERAÇÃO";
    case 2: return "CONSULTA";
    case 3: return "EXCLUSÃO";
    default: return "PATCH";
    }
}

// Here an empty operation throws, whereas IndiceOperacao accepts it as 4. Any first letter other
// than 'D' or 'I' becomes "update".
std::string RetornaOperacao(std::string_view operacao) {
    if (operacao.empty()) throw core::Exception("Operação não informada.");
    if (operacao.front() == 'D') return "delete";
    if (operacao.front() == 'I') return "insert";
    return "update";
}

// An empty identifier yields the word alone, with no leading space; "123" with index 0 yields "123
// INCLUSÃO".
std::string IdentificadorLog(const std::string& identificador, int indice) {
    return identificador.empty() ? PalavraOperacao(indice) : identificador + " " + PalavraOperacao(indice);
}

std::string JsonErro(const std::string& texto) {
    nlohmann::ordered_json j;
    j["errorCode"] = "404";
    j["status"] = "Erro";
    j["message"] = texto;
    // The replace handler swaps invalid UTF-8 bytes for the replacement character; the default
    // handler would throw, and an error reply would itself fail. Indent -1 keeps the output on one
    // line.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::ordered_json NumeroJson(const std::string& texto) {
    const std::string t = core::trim(texto);
    if (const auto n = core::tryStrToFloat(t)) {
        // Whole values are stored as integers so that 12 is written as 12 and not 12.0. The 9e15
        // limit lies below 2^53, where a double still holds every integer exactly and the cast
        // cannot overflow.
        if (std::isfinite(*n) && std::floor(*n) == *n && std::fabs(*n) < 9e15) return static_cast<long long>(*n);
        if (std::isfinite(*n)) return *n;
    }
    // Text that does not parse, and infinities or NaN, end up as 0, so the field is always a
    // number.
    return 0;
}

nlohmann::ordered_json RetornaHeadJson(const std::string& documento, const std::string& operacao,
                                       const std::string& idIntegracao) {
    nlohmann::ordered_json j;
    j["documento"] = documento;
    j["operacao"] = operacao;
    j["id_integracao"] = NumeroJson(idIntegracao);
    return j;
}

double ProximaSequencia(db::Database& conexao, std::string_view sequencia) {
    const std::string nome = core::trim(sequencia);
    // A sequence name cannot be a bind parameter and is joined into the SQL text, so this check
    // has to come before the query is built.
    if (!Funcoes::IdentificadorValido(nome)) throw core::Exception("Sequence " + nome + " não existe!");
    try {
        auto q = consulta(conexao, "SELECT " + nome + ".NEXTVAL SEQUENCIAL FROM DUAL");
        q->open();
        // NEXTVAL uses up a number on each call, even if the caller later rolls back, so gaps in
        // the keys are normal.
        return q->fieldByName("SEQUENCIAL").asFloat();
    } catch (const std::exception&) {
        throw core::Exception("Sequence " + nome + " não existe!");
    }
}

// A resource counts as enabled only when its API row has a URL; Oracle stores an empty string as
// NULL, so a blank URL also disables it. The name is compared without regard to case.
bool RecursoHabilitadoCheckout(db::Database& conexao, const std::string& idApi, const std::string& recurso) {
    auto q = consulta(conexao, "SELECT 1 EXISTE FROM VELTA_MAT.INTEGRACAO_API IA "
                               "  JOIN VELTA_MAT.INTEGRACAO_RECURSO IR ON IR.ID_INTEGRACAO_API = IA.ID_INTEGRACAO_API "
                               " WHERE UPPER(IR.NOME_RECURSO) = UPPER(:NOME_RECURSO) "
                               "   AND IA.ID_INTEGRACAO_API = :ID_API AND IA.URL IS NOT NULL");
    q->paramByName("NOME_RECURSO").setAsString(recurso);
    q->paramByName("ID_API").setAsString(idApi);
    q->open();
    return !q->isEmpty();
}

std::string RetornaNomeServicoCheckout(db::Database& conexao, const std::string& idApi, const std::string& recurso) {
    const int id = core::Variant(core::trim(idApi)).toInt();
    auto q = consulta(conexao, "SELECT IR.STORED_PROCEDURE FROM VELTA_MAT.INTEGRACAO_API IA "
                               "  JOIN VELTA_MAT.INTEGRACAO_RECURSO IR ON IR.ID_INTEGRACAO_API = IA.ID_INTEGRACAO_API "
                               " WHERE UPPER(IR.NOME_RECURSO) = UPPER(:NOME_RECURSO) "
                               "   AND IA.ID_INTEGRACAO_API = :ID_API AND IA.URL IS NOT NULL "
                               " ORDER BY IR.ID_INTEGRACAO_RECURSO");
    q->paramByName("NOME_RECURSO").setAsString(recurso);
    q->paramByName("ID_API").setAsInteger(id);
    q->open();
    // The fallback to the resource's own name covers only the case of no matching row. With
    // several matches, the ORDER BY makes the lowest ID_INTEGRACAO_RECURSO win.
    if (q->isEmpty()) return recurso;
    return q->field(0).asString();
}

void GravarLogIntegracaoCheckout(db::Database& conexao, const std::string& idApi, const std::string& recurso,
                                 int indiceOperacao, const std::string& identificador, const std::string& recebido,
                                 const std::string& enviado, const std::string& chave, int status) noexcept {
    try {
        const Desfecho d = DesfechoPorStatus(status);
        auto r = consulta(conexao, "SELECT ID_INTEGRACAO_RECURSO FROM VELTA_MAT.INTEGRACAO_RECURSO "
                                   " WHERE UPPER(NOME_RECURSO) = UPPER(:NOME_RECURSO) AND ID_INTEGRACAO_API = :ID_API "
                                   " ORDER BY ID_INTEGRACAO_RECURSO");
        r->paramByName("NOME_RECURSO").setAsString(recurso);
        r->paramByName("ID_API").setAsString(idApi);
        r->open();
        // An unknown resource leaves no log at all, and returning before the sequence is read
        // spends no number.
        if (r->isEmpty()) return;
        const double idRecurso = r->field(0).asFloat();
        r->close();
        const double id = ProximaSequencia(conexao, "velta_mat.sq_integracao_log");
        // Taken once so that the log row and the resource's PONTEIRO_INTEGRACAO carry the same
        // moment.
        const core::DateTime agora = agoraAoSegundo();
        auto ins = consulta(conexao, "INSERT INTO VELTA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, "
                                     "TIMESTAMP_LOG, IDENTIFICADOR, CHAVE, SITUACAO, RESOLVE_INTEGRACAO) "
                                     "VALUES (:ID, :RECURSO, :MOMENTO, :IDENTIFICADOR, :CHAVE, :SITUACAO, :RESOLVE)");
        ins->paramByName("ID").setAsFloat(id);
        ins->paramByName("RECURSO").setAsFloat(idRecurso);
        ins->paramByName("MOMENTO").setAsDateTime(agora);
        ins->paramByName("IDENTIFICADOR").setAsString(IdentificadorLog(identificador, indiceOperacao));
        ins->paramByName("CHAVE").setAsString(chave);
        ins->paramByName("SITUACAO").setAsString(d.situacao);
        ins->paramByName("RESOLVE").setAsInteger(d.resolve);
        ins->execSQL();
        // The long texts go in by a second statement that finds the row by the same id, so the
        // insert must run first. If this update throws, the insert has already been executed and
        // the resource row is left untouched.
        auto textos = consulta(conexao, "UPDATE VELTA_MAT.INTEGRACAO_LOG SET JSON_ENVIO = :JSON_ENVIO, "
                                        "JSON_RETORNO = :JSON_RETORNO, MENSAGEM_RETORNO = :MENSAGEM_RETORNO "
                                        "WHERE ID_INTEGRACAO_LOG = :ID");
        textos->paramByName("JSON_ENVIO").setAsString(enviado);
        textos->paramByName("JSON_RETORNO").setAsString(recebido);
        textos->paramByName("MENSAGEM_RETORNO").setAsString(recebido);
        textos->paramByName("ID").setAsFloat(id);
        textos->execSQL();
        auto ponteiro = consulta(conexao, "UPDATE VELTA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :MOMENTO, "
                                          "ULTIMA_MENSAGEM = :MENSAGEM WHERE ID_INTEGRACAO_RECURSO = :RECURSO");
        ponteiro->paramByName("MOMENTO").setAsDateTime(agora);
        ponteiro->paramByName("MENSAGEM").setAsString(d.ultimaMensagem);
        ponteiro->paramByName("RECURSO").setAsFloat(idRecurso);
        ponteiro->execSQL();
    } catch (...) {
        // The log never disturbs the call it records.
    }
}

} // namespace integracoes
