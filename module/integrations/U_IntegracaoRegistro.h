#pragma once
// The integration registry and log: the outside APIs (VELTA_MAT.INTEGRACAO_API),
// their resources with the path each one uses (INTEGRACAO_RECURSO) and one log
// row per call of a registered resource (INTEGRACAO_LOG).
//
// Pieces shared by the connections that call the APIs: the outcome of a call
// by its status, the operation words, the local error object, the sequence
// read, and the checkout connection's lookups and log writer (which run on
// the connection they are given). The webhook connection's own lookups and
// writer are members of TConexao (Webhooks_API_Conn.h).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace integracoes {

// What the log records for a status: the row's SITUACAO, the resource's
// ULTIMA_MENSAGEM and whether the call is still to be resolved.
struct Desfecho {
    std::string situacao;
    std::string ultimaMensagem;
    int resolve = 1;
};
// 200-299 concluded; 300-414 pending on the client; 500-511 pending on the
// server; 10061 refused connection; anything else unknown.
Desfecho DesfechoPorStatus(int status);

// The status of a refused connection in the log (the socket error number).
inline constexpr int kStatusConexaoRecusada = 10061;
// The status of the other local failures.
inline constexpr int kStatusFalhaLocal = 404;

// The operation index of an operation letter by its first character:
// "I" 0, "U" 1, "G" 2, "D" 3, anything else (also an empty text) 4.
int IndiceOperacao(std::string_view operacao);
// The operation word of an index: "INCLUSÃO", "ALTERAÇÃO", "CONSULTA",
// "EXCLUSÃO", "PATCH" (any other index gives "PATCH").
std::string PalavraOperacao(int indice);
// By the first character: "D" "delete", "I" "insert", anything else "update".
// An empty text is refused (core::Exception).
std::string RetornaOperacao(std::string_view operacao);
// What the log's IDENTIFICADOR holds: the identifier, a blank and the word,
// or the word alone when the identifier is empty.
std::string IdentificadorLog(const std::string& identificador, int indice);

// The local error object's text: {"errorCode":"404","status":"Erro","message":texto}.
std::string JsonErro(const std::string& texto);

// {"documento": ..., "operacao": ..., "id_integracao": the id as a number}.
nlohmann::ordered_json RetornaHeadJson(const std::string& documento, const std::string& operacao,
                                       const std::string& idIntegracao);
// The id text as a JSON number: an integer when it is one, else a decimal; 0
// when the text is not a number.
nlohmann::ordered_json NumeroJson(const std::string& texto);

// The next value of a sequence on the connection; any failure (also a name
// that is not an identifier) raises "Sequence <name> não existe!".
double ProximaSequencia(db::Database& conexao, std::string_view sequencia);

// ---- checkout variant: an API named by its id, everything on its connection --

// True when the API of that id has an address and a resource of that name
// (compared upper-cased).
bool RecursoHabilitadoCheckout(db::Database& conexao, const std::string& idApi, const std::string& recurso);
// The path of the first such resource; the resource name itself when there is
// none. An id that is not a number raises core::ConvertError.
std::string RetornaNomeServicoCheckout(db::Database& conexao, const std::string& idApi, const std::string& recurso);
// One log row for a call: inserted without its texts, then one UPDATE fills
// JSON_ENVIO, JSON_RETORNO and MENSAGEM_RETORNO (the received text); the
// resource's pointer and last message follow every written row. No row when
// the resource is not registered. Every failure is swallowed: a call is never
// disturbed by its log.
void GravarLogIntegracaoCheckout(db::Database& conexao, const std::string& idApi, const std::string& recurso,
                                 int indiceOperacao, const std::string& identificador, const std::string& recebido,
                                 const std::string& enviado, const std::string& chave, int status) noexcept;

} // namespace integracoes
