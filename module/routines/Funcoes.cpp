/*
 * Gives a module's screens their database helpers: lookups, session and company values, sequences,
 * audit logging, SQL text editing and the check of a 44-character fiscal key. Most helpers build a
 * short-lived query through novaConsulta on the connection named by ConexaoModulo, bind the
 * values, open it and read the first row. Text that must go into the statement itself passes
 * validaTrechoSql or an identifier check in the lookup, setting and sequence helpers. Shared state
 * is small: ListaCriada, the language dispatcher and one lookup cache per thread. The connection
 * name must therefore be set before the first query.
 */
#include "routines/Funcoes.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>

#include "core/errors.h"
#include "core/format.h"
#include "core/settings.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/sqltext.h"
#include "routines/Rotinas.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace Funcoes {

// Starts false, and while it is false GravaLogAuditoria returns before it runs any query.
bool ListaCriada = false;

namespace {

constexpr const char* kQuebra = "\r\n";

// The static lives inside the function, so it is built at the first call and does not depend on
// the order in which globals of different sources are initialised.
ui::Ptr<ui::LangDispatcher>& dispatcherGlobal() {
    static ui::Ptr<ui::LangDispatcher> d;
    return d;
}

// A query of a routine on the module's connection.
std::unique_ptr<db::Query> novaConsulta(std::initializer_list<std::string> linhas) {
    // The query is returned unopened, because the callers still have to bind parameters or add
    // lines, as consultaPorChave does with its condition.
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(ConexaoModulo());
    q->sql().beginUpdate();
    for (const auto& l : linhas) q->sql().add(l);
    q->sql().endUpdate();
    return q;
}

// One part of a name: a letter or underscore first, then letters, digits, "_", "$" or "#", at most
// 128 bytes. So "EMPRESA_1" passes, while "1EMPRESA", an empty part and anything with a blank,
// quote or dot are refused.
bool parteValida(std::string_view p) {
    if (p.empty()) return false;
    // The cast matters: the cctype functions have undefined behaviour for negative values, which a
    // plain char can hold for accented letters.
    const auto c0 = static_cast<unsigned char>(p[0]);
    if (!std::isalpha(c0) && c0 != '_') return false;
    for (char ch : p) {
        const auto c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c) && c != '_' && c != '$' && c != '#') return false;
    }
    return p.size() <= 128;
}

// A piece of SQL text that the calling screen writes (a table list, a column
// expression, a key, a condition): any single expression or list is taken, but
// nothing that could end the statement or hide text in it — a ";", a comment
// or an unclosed quote. Values never travel in it; they are bound.
void validaTrechoSql(std::string_view trecho, std::string_view papel, bool vazioPermitido = false) {
    // This lambda always throws, so the code after a call to it is not reached when a piece is
    // refused.
    auto recusa = [&](const char* motivo) {
        throw core::Exception("Trecho de SQL inválido (" + std::string(papel) + "): " + motivo + ": \"" +
                              std::string(trecho) + "\"");
    };
    if (core::trim(trecho).empty()) {
        if (vazioPermitido) return;
        recusa("vazio");
    }
    // The text is split first so that the same character can be judged by where it stands. "NOME =
    // 'a;b'" passes because the semicolon is inside a string, while "1 = 1; x" is refused.
    for (const db::SqlSpan& parte : db::sqlPieces(trecho)) {
        switch (parte.kind) {
        case db::SqlPiece::LineComment:
        case db::SqlPiece::BlockComment:
            recusa("comentário");
            break;
        case db::SqlPiece::String:
        case db::SqlPiece::QuotedIdent:
            if (!parte.closed) recusa("aspas sem fechamento");
            break;
        case db::SqlPiece::Code:
            // Only code pieces are searched; begin and end are offsets into the whole text, hence
            // the subtraction to get a length.
            if (trecho.substr(parte.begin, parte.end - parte.begin).find(';') != std::string_view::npos)
                recusa("\";\"");
            break;
        }
    }
}

// Replaces in a single pass from left to right and never looks again at what it inserted. That
// lets the new text contain the old one: ":" to "::" turns "a:b" into "a::b" and ends there.
std::string substituiTodos(std::string texto, std::string_view antigo, std::string_view novo) {
    // An empty search text is found at any position without moving forward, so the loop below
    // would never end.
    if (antigo.empty()) return texto;
    std::string r;
    std::size_t pos = 0;
    while (true) {
        const std::size_t achou = texto.find(antigo, pos);
        if (achou == std::string::npos) break;
        r.append(texto, pos, achou - pos);
        r.append(novo);
        pos = achou + antigo.size();
    }
    r.append(texto, pos, std::string::npos);
    return r;
}

// The SELECT of BuscaCampo and BuscaCampos.
std::unique_ptr<db::Query> consultaPorChave(std::string_view tabela, std::string_view campos,
                                            std::string_view chave, std::string_view condicao) {
    // The field list is not checked here. BuscaCampo, its cache and BuscaCampos check it
    // beforehand, each with its own label for the message, and a new caller must do the same.
    validaTrechoSql(tabela, "tabela");
    validaTrechoSql(chave, "chave");
    validaTrechoSql(condicao, "condição", true);
    auto q = novaConsulta({"SELECT " + std::string(campos) + " FROM " + std::string(tabela) + " WHERE " +
                           std::string(chave) + " = :1"});
    // The parentheses keep an OR inside the condition from undoing the key test: "A = 1 OR B = 2"
    // still applies only to rows that match the key.
    if (!condicao.empty()) q->sql().add("AND (" + std::string(condicao) + ")");
    return q;
}

// Characters `inicio`..`inicio + n - 1` (1-based) of the key.
std::string trecho(const std::string& chave, int inicio, int n) { return core::copyUtf16(chave, inicio, n); }

} // namespace

// ---- Deployment settings ---------------------------------------------------------------

std::filesystem::path ArquivoConfiguracao() { return core::moduleSettingsFile(); }

// Returns nothing when the path is empty, the file cannot be found or no line has the key, but
// throws when the file exists with the wrong type, owner or mode. Callers must be ready for both
// outcomes.
std::optional<std::string> SenhaPapelDoArquivo(const std::filesystem::path& arquivo) {
    struct stat st {};
    if (arquivo.empty() || ::stat(arquivo.c_str(), &st) != 0) return std::nullopt;
    // The mask 077 covers the group and other bits. Mode 0640 leaves 040 and is refused; 0600 and
    // 0400 leave zero and pass.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw core::Exception("O arquivo de configuração " + arquivo.string() +
                              " deve pertencer ao usuário e ser legível só por ele (modo 0600).");
    std::ifstream in(arquivo);
    std::string linha;
    while (std::getline(in, linha)) {
        const std::string t = core::trim(linha);
        if (t.empty() || t[0] == '#') continue;
        // Only the first "=" separates key from value, so a value may contain more of them:
        // "Role_Password = a=b" yields "a=b". The key is compared in lower case, blanks around
        // both sides are dropped, and the first matching line wins.
        const std::size_t igual = t.find('=');
        if (igual == std::string::npos) continue;
        if (core::lower(core::trim(t.substr(0, igual))) == "role_password")
            return core::trim(t.substr(igual + 1));
    }
    return std::nullopt;
}

std::optional<std::string> SenhaPapelAplicacao() {
    // The environment variable wins whenever it is defined, even if empty, and the file is then
    // neither read nor checked.
    if (const char* e = std::getenv("VELTA_NOTASENTRADA_ROLE_PASSWORD")) return std::string(e);
    return SenhaPapelDoArquivo(ArquivoConfiguracao());
}

// Collects the connection's PASSWORD parameter and the role password, then replaces their
// occurrences with eight asterisks, whatever the length of the secret. A missing database or
// setting just leaves fewer texts to mask.
std::string OcultaSegredos(std::string texto) {
    std::vector<std::string> segredos;
    if (db::Database* d = db::Database::find(ConexaoModulo())) segredos.push_back(d->paramValue("PASSWORD"));
    try {
        // This can throw for a refused file. Letting that escape would replace the text the caller
        // wanted to show with a different error.
        if (auto s = SenhaPapelAplicacao()) segredos.push_back(*s);
    } catch (const std::exception&) {
        // A refused configuration file holds nothing we could mask.
    }
    for (const std::string& s : segredos)
        if (!s.empty()) texto = substituiTodos(std::move(texto), s, "********");
    return texto;
}

ui::LangDispatcher* DispatcherIdiomas() { return dispatcherGlobal().get(); }
void DefineDispatcherIdiomas(ui::LangDispatcher* dispatcher) { dispatcherGlobal() = dispatcher; }

// ---- Identifiers ---------------------------------------------------------------------

bool IdentificadorValido(std::string_view nome) {
    // Only the first dot splits the name, so at most one qualifier is accepted. In "A.B.C" the
    // second part is "B.C", which fails because a part may not contain a dot.
    const std::size_t ponto = nome.find('.');
    if (ponto == std::string_view::npos) return parteValida(nome);
    return parteValida(nome.substr(0, ponto)) && parteValida(nome.substr(ponto + 1));
}

// For names that become part of the statement text, where a bound parameter cannot stand.
void ValidaIdentificador(std::string_view nome, std::string_view papel) {
    if (!IdentificadorValido(nome))
        throw core::Exception("Identificador inválido (" + std::string(papel) + "): \"" + std::string(nome) + "\"");
}

// ---- Lookups and session values --------------------------------------------------------

namespace {

// The lookups of BuscaCampo, each prepared once per text and run again with the
// next value (a screen looks the same tables up for every row it computes).
// Each is closed once read; one still open is in use further up the stack and
// the nested call makes its own.
class ConsultasPorChave {
public:
    // Returns a query ready for binding, or null when the cached one is still active. The pointer
    // belongs to the cache, and the texts are checked only when the entry is created, since a hit
    // means the same texts passed before.
    db::Query* consulta(std::string_view tabela, std::string_view campo, std::string_view chave,
                        std::string_view condicao) {
        // The connection is part of the key: a query keeps the connection it was made on.
        chave_.clear();
        // The length before each part keeps different splits apart: "ab" and "c" give "2:ab1:c",
        // while "a" and "bc" give "1:a2:bc". Plain joining would give both the same key and return
        // the wrong query.
        for (std::string_view parte : {std::string_view(ConexaoModulo()), tabela, campo, chave, condicao})
            (chave_ += std::to_string(parte.size())) += ':', chave_ += parte;
        auto it = consultas_.find(chave_);
        if (it != consultas_.end()) return it->second->active() ? nullptr : it->second.get();
        // The checks run before anything is stored, so a refused text throws and leaves no entry
        // behind.
        validaTrechoSql(campo, "campo");
        auto q = consultaPorChave(tabela, campo, chave, condicao);
        // The texts come from the code; a bound keeps a caller that builds them from growing this.
        if (consultas_.size() >= kMaximo) consultas_.clear();
        return consultas_.emplace(chave_, std::move(q)).first->second.get();
    }

private:
    static constexpr std::size_t kMaximo = 64;
    std::string chave_;
    std::unordered_map<std::string, std::unique_ptr<db::Query>> consultas_;
};

} // namespace

// Looks up one value by key and returns the first column of the first row, or an empty Variant
// when no row matches. More matching rows are ignored, so the key and condition should identify
// one.
core::Variant BuscaCampo(std::string_view tabela, std::string_view campo, std::string_view chave,
                         std::string_view condicao, const core::Variant& valor) {
    // One cache per thread, so no lock is needed and a query is not shared between threads.
    thread_local ConsultasPorChave consultas;
    std::unique_ptr<db::Query> propria;
    db::Query* q = consultas.consulta(tabela, campo, chave, condicao);
    if (!q) {
        validaTrechoSql(campo, "campo");
        propria = consultaPorChave(tabela, campo, chave, condicao);
        q = propria.get();
    }
    // Closes the query on both returns and on an exception; a cached query left open would look
    // busy to the next lookup. It is declared after propria, so it runs before that query is
    // destroyed, and the returned Variant is already built by then.
    struct Fecha {
        db::Query& q;
        ~Fecha() { q.close(); }
    } fecha{*q};
    q->paramByName("1").setAsString(valor.toString());
    q->open();
    if (q->isEmpty()) return {};
    return q->field(0).value();
}

// Reads several columns of one row into a parameter list named after the fields. A null pointer
// means that no row matched, so callers must test it before use.
std::unique_ptr<db::Params> BuscaCampos(std::string_view tabela, std::string_view campos,
                                        std::string_view chave, std::string_view condicao,
                                        const core::Variant& valor) {
    validaTrechoSql(campos, "campos");
    auto q = consultaPorChave(tabela, campos, chave, condicao);
    q->paramByName("1").setValue(valor);
    q->open();
    if (q->isEmpty()) return nullptr;
    auto lista = std::make_unique<db::Params>();
    for (int i = 0; i < q->fieldCount(); ++i) {
        db::Field& f = q->field(i);
        db::Param& p = lista->add(f.fieldName(), f.dataType(), db::ParamType::InputOutput);
        // The parameter takes the field's data type but its value is stored as text. A null field
        // becomes an empty string, so the two cannot be told apart in the list.
        p.setValue(core::Variant(f.isNull() ? std::string() : f.asString()));
    }
    return lista;
}

// The new query is opened before it replaces the old one, so if opening throws, the caller keeps
// its previous query. On success the old query is destroyed, and references to it or its fields
// must no longer be used.
db::Query& AbreConsulta(std::unique_ptr<db::Query>& consulta, std::string_view sql) {
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(ConexaoModulo());
    q->setSql(sql);
    q->open();
    consulta = std::move(q);
    return *consulta;
}

// The caller owns the opened query; if opening throws, nothing is returned.
std::unique_ptr<db::Query> AbreConsulta(std::string_view sql) {
    std::unique_ptr<db::Query> q;
    AbreConsulta(q, sql);
    return q;
}

// The column name goes into the statement text, so it is checked first. An empty table gives an
// empty Variant.
core::Variant LeConfiguracao(std::string_view coluna) {
    ValidaIdentificador(coluna, "coluna");
    auto q = novaConsulta({"SELECT " + std::string(coluna) + " FROM VELTA.CONFIG_VELTA"});
    q->open();
    if (q->isEmpty()) return {};
    return q->fieldByName(coluna).value();
}

// Takes the time from the database server's clock, not from the local machine. DUAL yields one
// row, so there is no empty case to handle.
core::DateTime DataHoraServidor() {
    auto q = novaConsulta({"SELECT SYSDATE \"Data\" FROM DUAL"});
    q->open();
    return q->fieldByName("Data").asDateTime();
}

std::string UsuarioAtual() {
    // USER is a reserved word in Oracle, so the alias works only in quotes.
    auto q = novaConsulta({"select user \"USER\" from dual"});
    q->open();
    return q->fieldByName("USER").asString();
}

int CodigoUsuarioAtual() {
    auto q = novaConsulta({"select uid \"CODIGO_USER\" from dual"});
    q->open();
    return q->fieldByName("CODIGO_USER").asInteger();
}

core::Variant EmpresaAtual() {
    auto q = novaConsulta({"select VELTA.PKG_VELTA.Get_Empresa EMPRESA from dual"});
    q->open();
    const db::Field& f = q->fieldByName("EMPRESA");
    // A null company stays an empty Variant instead of turning into a number.
    if (f.isNull()) return {};
    return core::Variant(f.asInteger());
}

std::string NomeEmpresa(double codigo) {
    // Zero and negative codes are answered without a query. A positive code with no row gives an
    // empty string instead.
    if (codigo <= 0) return "<Todas>";
    auto q = novaConsulta({"SELECT RAZAO_SOCIAL FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :codigo"});
    q->paramByName("codigo").setAsFloat(codigo);
    q->open();
    if (q->isEmpty()) return {};
    return core::upper(q->fieldByName("RAZAO_SOCIAL").asString());
}

// A missing row, an empty image and a database error all give a null pointer, so a screen can go
// on without a logo but cannot tell the reason.
std::unique_ptr<ui::Picture> LogotipoEmpresa() {
    try {
        auto q = novaConsulta({"SELECT LOGOTIPO FROM VELTA_FIS.EMPRESA",
                               "WHERE CODIGO_EMPRESA = VELTA.PKG_VELTA.GET_EMPRESA"});
        q->open();
        if (q->isEmpty()) return nullptr;
        core::Bytes dados = q->fieldByName("LOGOTIPO").asBytes();
        if (dados.empty()) return nullptr;
        auto figura = std::make_unique<ui::Picture>();
        // The format must be read before the next line moves the bytes away.
        figura->format = ui::sniffImageFormat(dados);
        figura->data = std::move(dados);
        return figura;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::string RamoAtividadeEmpresa(double codigo) {
    auto q = novaConsulta({"SELECT RAMO_ATIVIDADE FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :codigo"});
    q->paramByName("codigo").setAsFloat(codigo);
    q->open();
    if (q->isEmpty()) return {};
    return q->fieldByName("RAMO_ATIVIDADE").asString();
}

std::string NomeParametros() {
    // The aggregate yields one row even when the table is empty, and NAME is then null.
    auto q = novaConsulta({"select UPPER(min(name)) NAME from VELTA.parameters"});
    q->open();
    if (q->isEmpty()) return {};
    return q->fieldByName("NAME").asString();
}

int EntidadeAtiva(double idEntidade) {
    auto q = novaConsulta({"SELECT ATIVA FROM VELTA_VEN.ENTIDADE WHERE ID_ENTIDADE = :id_entidade"});
    q->paramByName("id_entidade").setAsFloat(idEntidade);
    q->open();
    // An unknown entity and a null flag both count as 0.
    if (q->isEmpty() || q->fieldByName("ATIVA").isNull()) return 0;
    return q->fieldByName("ATIVA").asInteger();
}

bool TemPermissao(std::string_view, std::string_view) { return true; }

// Returns the stored rows as "name=value" lines and then deletes them, so a second call finds only
// rows written since. A row named "*BDE*X" with value "1" becomes "X=1"; line breaks go between
// lines, with none after the last.
std::string LeParametrosSessao() {
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(ConexaoModulo());
    q->sql().add("select * from velta.velta_session where name like '*BDE*%' order by n_value");
    q->open();
    std::string texto;
    bool primeiro = true;
    for (q->first(); !q->eof(); q->next()) {
        const std::string nome = substituiTodos(q->fieldByName("NAME").asString(), "*BDE*", "");
        if (!primeiro) texto += kQuebra;
        texto += nome + "=" + q->fieldByName("C_VALUE").asString();
        primeiro = false;
    }
    // The same query object is reused for the delete, so the result set is closed first.
    q->close();
    q->setSql("delete velta.velta_session where name like '*BDE*%'");
    q->execSQL();
    return texto;
}

// ---- Sequences and the IN-list table -------------------------------------------------------

double ProximoSequencial(std::string_view sequencia) {
    const std::string nome = core::trim(sequencia);
    // A name that is not one never reaches the statement; it gets the same
    // message as any other name that has no sequence.
    if (!IdentificadorValido(nome)) throw core::Exception("Sequence " + nome + " não existe!");
    try {
        // The sequence name cannot be bound, hence the check above. Reading NEXTVAL advances the
        // sequence for good; a rollback does not give the number back.
        auto q = novaConsulta({"SELECT " + nome + ".NEXTVAL SEQUENCIAL FROM DUAL"});
        q->open();
        return q->fieldByName("SEQUENCIAL").asFloat();
    } catch (const std::exception&) {
        throw core::Exception("Sequence " + nome + " não existe!");
    }
}

// InsereClausulaIn only adds rows, so those from an earlier use of the same key stay in the list
// until this is called.
void LimpaClausulaIn(int chave) {
    auto q = novaConsulta({"DELETE VELTA.CLAUSULA_IN WHERE CHAVE = :Chave"});
    q->paramByName("Chave").setAsInteger(chave);
    q->execSQL();
}

void InsereClausulaIn(int chave, const core::Variant& valor) {
    using K = core::Variant::Kind;
    // The kind of the value picks the column, and the text also closes the column list: a Text
    // value gives "( CHAVE , CARACTER ) VALUES ( :CHAVE , :DADOS )". Other kinds throw before a
    // statement is built.
    std::string coluna;
    switch (valor.kind()) {
    case K::Integer:
    case K::Float:
    case K::Currency: coluna = "NUMERO ) "; break;
    case K::DateTime: coluna = "DATA )"; break;
    case K::Text: coluna = "CARACTER ) "; break;
    default: throw core::Exception("Tipo de dado inválido!");
    }
    auto q = novaConsulta({"INSERT INTO VELTA.CLAUSULA_IN ( CHAVE , ", coluna, "VALUES ( :CHAVE , :DADOS )"});
    q->paramByName("CHAVE").setAsInteger(chave);
    db::Param& dados = q->paramByName("DADOS");
    if (valor.kind() == K::DateTime) {
        // The mask holds only day, month and year, so the time of day is dropped.
        dados.setAsString(core::formatDateTime("dd/mm/yyyy", valor.toDateTime()));
    } else if (valor.kind() == K::Text) {
        dados.setAsString(valor.text());
    } else {
        // The number travels as a number: the session's decimal comma is then
        // never in the way.
        dados.setAsFloat(valor.toDouble());
    }
    q->execSQL();
}

// ---- Audit and errors ------------------------------------------------------------------

void GravaLogAuditoria(const std::string& texto, const std::string& acao, const std::string& formulario) {
    if (!ListaCriada) return;
    const core::Variant ativa = LeConfiguracao("ativa_log_auditoria");
    if (ativa.isNull() || ativa.toString().empty() || ativa.toDouble() != 0) return;
    // Actions of the VELTA user are not recorded; the name is compared trimmed and in upper case.
    if (core::upper(core::trim(UsuarioAtual())) == "VELTA") return;
    // The inner handler swallows errors of the insert, so a failed log row does not stop the
    // action being logged. The commit covers the whole transaction of the session, so call this
    // only where the caller's pending changes may be committed too.
    auto q = novaConsulta({"begin",
                           " begin",
                           "  insert into VELTA.LOG_VELTA (USUARIO, DATA, FORM, ACTION, OBSERVACAO)",
                           "    values (USER, sysdate, :form, :action, :log ); ",
                           "  commit;",
                           " EXCEPTION WHEN others THEN",
                           "   null;",
                           " end;",
                           "end;"});
    q->paramByName("form").setAsString(formulario);
    q->paramByName("action").setAsString(acao);
    q->paramByName("log").setAsString(texto);
    q->execSQL();
}

std::string TraduzMensagemErro(const std::string& mensagem) {
    auto q = novaConsulta({"select velta.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual"});
    q->paramByName("mensagem").setAsString(mensagem);
    q->open();
    const std::string resposta = q->fieldByName("mensagem").asString();
    // A blank answer from the database falls back to the original message, so the user does not
    // get an empty text.
    return core::trim(resposta).empty() ? mensagem : resposta;
}

// ---- Integrations and payables -----------------------------------------------------------

bool IntegracaoAPIConfigurada(std::string_view nomeApi, std::string_view nomeRecurso) {
    // Every name contains the empty name; the database would read an empty
    // text as Null, so that case leaves the name out of the condition.
    const bool qualquerApi = nomeApi.empty();
    // The resource name must match in full and the API name only in part, both ignoring case, and
    // the API must have an address stored.
    auto q = novaConsulta({"select 1 existe",
                           "  from velta_mat.integracao_api ia",
                           "  join velta_mat.integracao_recurso ir on ir.id_integracao_api = ia.id_integracao_api",
                           " where upper(ir.nome_recurso) = upper(:nome_recurso)",
                           qualquerApi ? "" : "   and instr(upper(ia.nome), upper(:nome_api)) > 0",
                           "   and ia.url is not null"});
    q->paramByName("nome_recurso").setAsString(nomeRecurso);
    // Without the condition line the statement has no nome_api parameter, so this test must stay
    // in step with the one that builds the text.
    if (!qualquerApi) q->paramByName("nome_api").setAsString(nomeApi);
    q->open();
    return !q->isEmpty();
}

bool BoletoHomologado(const std::string& conta, bool avisar, double sequencialContaCorrente,
                      double idEspecieCobranca) {
    auto q = novaConsulta({"select versao_patch, nvl(homologado, 0) homologado, chave_boleto",
                           "  from velta_fin.homologacao_boleto",
                           " where id_especie_cobranca = :id_especie_cobranca",
                           "   and sequencial_conta_corrente = :sequencial_conta_corrente"});
    q->paramByName("id_especie_cobranca").setAsFloat(idEspecieCobranca);
    q->paramByName("sequencial_conta_corrente").setAsFloat(sequencialContaCorrente);
    q->open();
    if (!q->isEmpty()) return true;
    // With avisar false the caller gets only the answer and no dialog appears. In the message the
    // mask pads the charge type to five digits, so 12 shows as 00012.
    if (avisar) {
        ui::messageBox("ATENÇÃO: Não está homologada a impressão de boleto para a conta " + conta +
                           ", espécie de cobrança " + core::formatFloat("00000", idEspecieCobranca) + " " +
                           " e não será possível a emissão do boleto, por favor, contacte o administrador do "
                           "sistema!",
                       ".:: Advertência ::.", ui::MB_OK | ui::MB_ICONWARNING);
    }
    return false;
}

int LiberacaoVencimentoPagar(const std::string& numeroTitulo, const std::string& usuarioLiberado,
                             double codigoEmpresa, double codigoFornecedor, core::DateTime dataVencimento) {
    auto q = novaConsulta({"select velta_fin.pkg_titulo_pagar.LiberacaoVencimentoPagar(:codigo_empresa,",
                           "                                                   :codigo_fornecedor,",
                           "                                                   :numero_titulo,",
                           "                                                   :usuario_liberado,",
                           "                                                   :data_vencimento) liberacao",
                           "  from velta.dual"});
    // Parameters are bound by name, so their order here need not follow the function's own
    // arguments, which come in a different order.
    q->paramByName("codigo_empresa").setAsFloat(codigoEmpresa);
    q->paramByName("codigo_fornecedor").setAsFloat(codigoFornecedor);
    q->paramByName("numero_titulo").setAsString(numeroTitulo);
    q->paramByName("usuario_liberado").setAsString(usuarioLiberado);
    q->paramByName("data_vencimento").setAsDateTime(dataVencimento);
    q->open();
    return q->fieldByName("liberacao").asInteger();
}

void VerificaPermissaoCTe() {
    auto q = novaConsulta({"Select nvl(cte_permitir_faturar,1) cte_permitir_faturar",
                           "  from velta_rh.funcionario",
                           " where username = :username"});
    q->paramByName("username").setAsString(core::trim(UsuarioAtual()));
    q->open();
    // A user with no employee row is refused, while a row with a null flag is allowed, because nvl
    // turns null into 1.
    if (q->isEmpty() || q->fieldByName("cte_permitir_faturar").asInteger() == 0) {
        ui::messageDlg("O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de Funcionário aba "
                       "\"Permissões\" sub-aba \"CTe\". Por Favor Verifique!",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        core::abort();
    }
}

// ---- Datasets and SQL text -------------------------------------------------------------------

bool DadosAlterados(db::DataSet* consulta) {
    // A null or closed dataset counts as unchanged, so callers need not test for it.
    if (!consulta || !consulta->active()) return false;
    const db::DataSetState estado = consulta->state();
    // The row being inserted into an empty dataset is a row too.
    if (consulta->isEmpty() && estado != db::DataSetState::Insert) return false;
    for (int i = 0; i < consulta->fieldCount(); ++i) {
        const db::Field& f = consulta->field(i);
        // Blobs are judged by their modified flag, not by content. Other fields are compared as
        // text with the old value while editing, so typing the same value again is no change;
        // while inserting, any field that is not null counts, including one filled by a default.
        if (f.isBlob()) {
            if (f.blobModified()) return true;
        } else if (estado == db::DataSetState::Edit) {
            if (f.value().toString() != f.oldValue().toString()) return true;
        } else if (estado == db::DataSetState::Insert) {
            if (!f.isNull()) return true;
        }
    }
    return false;
}

void SubstituiTextoSQL(db::Query& consulta, std::string_view antigo, std::string_view novo) {
    db::SqlLines& sql = consulta.sql();
    sql.beginUpdate();
    // Lines are treated one at a time, so a search text that spans a line break is not found.
    for (int i = 0; i < sql.count(); ++i) sql.setLine(i, substituiTodos(sql.line(i), antigo, novo));
    sql.endUpdate();
}

std::string AlternaBlocosTexto(std::string texto, const std::vector<std::string>& nomes, bool ativar) {
    for (const std::string& n : nomes) {
        const std::string inicioAtivo = "/*" + n + "(I)*/";
        const std::string fimAtivo = "/*" + n + "(F)*/";
        const std::string inicioInativo = "/*" + n + "(R)";
        const std::string fimInativo = n + "(R)*/";
        const std::string& procuraInicio = ativar ? inicioInativo : inicioAtivo;
        const std::string& procuraFim = ativar ? fimInativo : fimAtivo;
        const std::string& trocaInicio = ativar ? inicioAtivo : inicioInativo;
        const std::string& trocaFim = ativar ? fimAtivo : fimInativo;
        // Handles one block per turn and ends because the rewritten markers no longer match the
        // search. A start without its end marker is left as it is and stops the work for that
        // name.
        while (true) {
            const std::size_t ini = texto.find(procuraInicio);
            if (ini == std::string::npos) break;
            const std::size_t fim = texto.find(procuraFim, ini + procuraInicio.size());
            if (fim == std::string::npos) break;
            const std::size_t depois = fim + procuraFim.size();
            std::string trecho = texto.substr(ini, depois - ini);
            trecho = substituiTodos(std::move(trecho), procuraInicio, trocaInicio);
            trecho = substituiTodos(std::move(trecho), procuraFim, trocaFim);
            // Colons are doubled inside an inactive block and halved again on activation, so that
            // a round trip restores the parameters.
            trecho = ativar ? substituiTodos(std::move(trecho), "::", ":")
                            : substituiTodos(std::move(trecho), ":", "::");
            texto = texto.substr(0, ini) + trecho + texto.substr(depois);
        }
    }
    return texto;
}

void AlternaBlocosSQL(db::Query& consulta, const std::vector<std::string>& nomes, bool ativar) {
    const std::string antes = consulta.sql().text();
    const std::string depois = AlternaBlocosTexto(antes, nomes, ativar);
    // The text is set only if a block really changed, so a query already in the wanted state is
    // not touched.
    if (depois != antes) consulta.sql().setText(depois);
}

// ---- Fiscal key --------------------------------------------------------------------------

void ValidaChaveAcesso(const std::string& chave, int codigoUF, const std::string& cnpj,
                       core::DateTime dataEmissao, int modelo, int serie, int numero,
                       const std::string& cnpj2, std::string& mensagem) {
    // The result is the message itself: empty means no divergence was found, so text left by an
    // earlier call must be cleared first.
    mensagem.clear();
    // The length test comes first because the steps below cut the key at fixed positions up to 44.
    if (core::utf16Length(chave) != 44) {
        mensagem = std::string("Chave de Acesso deve possuir 44 dígitos") + kQuebra;
        return;
    }
    // The last character must equal the modulo 11 digit computed over the 43 before it.
    if (Rotinas::DVModulo11(trecho(chave, 1, 43), 9, false) != trecho(chave, 44, 1)) {
        mensagem = std::string("Chave de Acesso Inválida!") + kQuebra;
        return;
    }
    // Without a cnpj only the length and the check digit are verified; the fields inside the key
    // are not compared with the note.
    if (cnpj.empty()) return;

    // Divergences are gathered instead of stopping at the first, so the user sees them together.
    std::string lista;
    auto acrescenta = [&](const char* texto) { lista += std::string(texto) + kQuebra; };
    // State, model, series and number are compared as integers, so "001" in the key equals series
    // 1. Month and year are compared as two-digit text.
    if (core::strToInt(trecho(chave, 1, 2)) != codigoUF) acrescenta("   Estado inválido");
    if (trecho(chave, 5, 2) != core::formatDateTime("mm", dataEmissao)) acrescenta("   Mês Inválido");
    if (trecho(chave, 3, 2) != core::formatDateTime("yy", dataEmissao)) acrescenta("   Ano Inválido");
    const std::string emitente = trecho(chave, 7, 14);
    if (emitente != Rotinas::ZerosEsquerda(cnpj, 14) && !cnpj2.empty() && emitente != cnpj2) {
        // A series from 890 to 899 lets a different issuer pass: 895 is accepted, 900 is not. A
        // series that is not a number does not count as special.
        const auto serieChave = core::tryStrToInt(trecho(chave, 23, 3));
        const bool serieEspecial = serieChave && *serieChave >= 890 && *serieChave <= 899;
        if (!serieEspecial) acrescenta("   CNPJ/CPF inválido");
    }
    if (core::strToInt(trecho(chave, 21, 2)) != modelo) acrescenta("   Modelo inválido");
    if (core::strToInt(trecho(chave, 23, 3)) != serie) acrescenta("   Série inválida");
    if (core::strToInt(trecho(chave, 26, 9)) != numero) acrescenta("   Número inválido");

    if (!lista.empty())
        mensagem = std::string("Divergencia entre Chave de Acesso e Informação Digitada na Nota: ") + kQuebra +
                   lista + "Por Favor Corrija a Informação e Tente Novamente!";
}

} // namespace Funcoes
