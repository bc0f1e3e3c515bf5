#pragma once
// Unit Funcoes, database and fiscal half: the small database chores every
// screen of the module repeats (one value by key, the configuration row, the
// server's clock, the session's user and company, sequences, the IN-list
// scratch table, the audit log, error texts, integration and boleto
// settings), two rewrites of a query's SQL text, the test whether a dataset
// row changed and the check of an access key against the typed invoice data.
//
// Every routine runs on the module's connection (routines/ConexaoModulo.h), on
// a query of its own that it frees before returning. Database
// errors reach the caller unless a routine says otherwise. Table, column, key
// and sequence names that a routine writes into its SQL text must be plain
// identifiers (optionally qualified by a schema: "VELTA_FIS.EMPRESA"); any
// other text is refused with core::Exception before the database is asked.
// Values always travel as bound parameters.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "core/variant.h"
#include "db/dataset.h"
#include "db/params.h"
#include "db/query.h"
#include "routines/ConexaoModulo.h"
#include "ui/graphics.h"
#include "ui/language.h"

namespace Funcoes {

// ---- Module-wide state ---------------------------------------------------------

// Set once any list screen of the module was created; the audit log is written
// only after that.
extern bool ListaCriada;

// The module's three-language dispatcher (owned by the data module). Screens
// link their text components to it; null until the data module exists.
ui::LangDispatcher* DispatcherIdiomas();
void DefineDispatcherIdiomas(ui::LangDispatcher* dispatcher);

// ---- Deployment settings -----------------------------------------------------------

// The password the module sends when it enables the application role
// VELTA_USER on a connection of its own. It comes from the environment variable
// VELTA_NOTASENTRADA_ROLE_PASSWORD or, when that is not set, from the line
// "role_password = ..." of the configuration file (VELTA_NOTASENTRADA_CONFIG,
// else $XDG_CONFIG_HOME/velta/notasentrada.conf, else
// ~/.config/velta/notasentrada.conf). The file must be a regular file owned by
// the user running the program and readable by that user only; otherwise it is
// refused with core::Exception. Nothing when neither gives a password. The
// password is never logged, shown or put into an error text.
std::optional<std::string> SenhaPapelAplicacao();
std::filesystem::path ArquivoConfiguracao();
std::optional<std::string> SenhaPapelDoArquivo(const std::filesystem::path& arquivo);

// The text with the secrets of the module's connection (its "PASSWORD"
// parameter and the role's password) masked, for texts that are shown.
std::string OcultaSegredos(std::string texto);

// ---- Identifiers ----------------------------------------------------------------

// A plain identifier ("CODIGO_EMPRESA") or one qualified once
// ("VELTA_FIS.EMPRESA", "ia.nome"): letters, digits, '_', '$' and '#', starting
// with a letter or '_'.
bool IdentificadorValido(std::string_view nome);
// Throws core::Exception "Identificador inválido: ..." when it is not.
void ValidaIdentificador(std::string_view nome, std::string_view papel);

// ---- Lookups and session values ---------------------------------------------------

// "SELECT campo FROM tabela WHERE chave = :1" (plus "AND (condicao)" when the
// condition is not empty), :1 bound as the text of valor. The first column of
// the first row; Null when not found. The table list, column, key and
// condition are SQL written by the calling screen, never a user's value: any
// expression, alias or joined table list is taken, and a text holding a ";"
// outside quotes, a comment or an unclosed quote is refused before the
// database sees it.
core::Variant BuscaCampo(std::string_view tabela, std::string_view campo, std::string_view chave,
                         std::string_view condicao, const core::Variant& valor);

// The same query for a list of columns ("A, B, C", "*" or expressions), :1 bound as the
// variant itself. When found: one in/out parameter per column, named after it,
// with the column's type and its value as text ("" for Null). Nothing (null)
// when not found.
std::unique_ptr<db::Params> BuscaCampos(std::string_view tabela, std::string_view campos,
                                        std::string_view chave, std::string_view condicao,
                                        const core::Variant& valor);

// Creates a query on the module's connection without owner, puts the SQL into
// it, opens it and hands it over (also through `consulta`). The caller frees it.
db::Query& AbreConsulta(std::unique_ptr<db::Query>& consulta, std::string_view sql);
std::unique_ptr<db::Query> AbreConsulta(std::string_view sql);

// The named column of the configuration row (VELTA.CONFIG_VELTA); Null when the
// table is empty.
core::Variant LeConfiguracao(std::string_view coluna);

core::DateTime DataHoraServidor();
std::string UsuarioAtual();
int CodigoUsuarioAtual();
// The session company of the database package.
core::Variant EmpresaAtual();
// "<Todas>" for a code of 0 or less; else the company's legal name in capitals
// ("" when it does not exist).
std::string NomeEmpresa(double codigo);
// The logo of the session company; null when there is none or on any error.
std::unique_ptr<ui::Picture> LogotipoEmpresa();
std::string RamoAtividadeEmpresa(double codigo);
std::string NomeParametros();
// `ativa` of the entity; 0 when it does not exist.
int EntidadeAtiva(double idEntidade);
// Every action is allowed; print screens ask before enabling their buttons.
bool TemPermissao(std::string_view acao, std::string_view formulario);

// The session rows "*BDE*..." of VELTA.VELTA_SESSION as NAME=VALUE lines (in
// the order of n_value, "*BDE*" removed from the names); the rows are consumed.
std::string LeParametrosSessao();

// ---- Sequences and the IN-list table ------------------------------------------------

// The next value of a sequence; every failure raises
// "Sequence <name> não existe!".
double ProximoSequencial(std::string_view sequencia);

void LimpaClausulaIn(int chave);
// Numbers go to NUMERO, dates to DATA, texts to CARACTER; any other kind
// raises "Tipo de dado inválido!" and inserts nothing.
void InsereClausulaIn(int chave, const core::Variant& valor);

// ---- Audit and errors --------------------------------------------------------------

// Writes one row of VELTA.LOG_VELTA when the configuration has
// ativa_log_auditoria = 0, the user is not the schema owner and a list screen
// exists. The block commits the session's pending work and swallows errors of
// the insert.
void GravaLogAuditoria(const std::string& texto, const std::string& acao, const std::string& formulario);

// The database's readable text for an error message, or the message itself
// when the answer is blank.
std::string TraduzMensagemErro(const std::string& mensagem);

// ---- Integrations and payables ---------------------------------------------------------

bool IntegracaoAPIConfigurada(std::string_view nomeApi, std::string_view nomeRecurso);
// True when VELTA_FIN.HOMOLOGACAO_BOLETO has a row for the account and kind of
// collection; otherwise false, after a warning when `avisar`.
bool BoletoHomologado(const std::string& conta, bool avisar, double sequencialContaCorrente,
                      double idEspecieCobranca);
int LiberacaoVencimentoPagar(const std::string& numeroTitulo, const std::string& usuarioLiberado,
                             double codigoEmpresa, double codigoFornecedor, core::DateTime dataVencimento);
// Warns and aborts silently when the user may not manifest a CT-e.
void VerificaPermissaoCTe();

// ---- Datasets and SQL text -------------------------------------------------------------

// Whether the current row of an open, non-empty dataset holds a change.
bool DadosAlterados(db::DataSet* consulta);

// Replaces every occurrence of `antigo` by `novo` in each line of the SQL.
void SubstituiTextoSQL(db::Query& consulta, std::string_view antigo, std::string_view novo);

// Switches the named optional blocks of the SQL on (ativar) or off. An active
// block reads "/*N(I)*/ ... /*N(F)*/"; a switched-off one "/*N(R) ... N(R)*/"
// with every ':' inside doubled.
void AlternaBlocosSQL(db::Query& consulta, const std::vector<std::string>& nomes, bool ativar);
// The same rewrite of a text (what AlternaBlocosSQL stores).
std::string AlternaBlocosTexto(std::string texto, const std::vector<std::string>& nomes, bool ativar);

// ---- Fiscal key ----------------------------------------------------------------------

// Writes into `mensagem` every disagreement between a 44-digit access key and
// the typed data ("" when they agree). A key part that is not a number raises
// core::ConvertError.
void ValidaChaveAcesso(const std::string& chave, int codigoUF, const std::string& cnpj,
                       core::DateTime dataEmissao, int modelo, int serie, int numero,
                       const std::string& cnpj2, std::string& mensagem);

} // namespace Funcoes
