/*
 * Builds the suite's schema in a database session and opens sessions that are ready to use.
 * Scripts are split into statements, classified as Pieces and run in two passes with views last; a
 * finished schema is kept once per process and copied into empty databases. Session tables are
 * recorded in VELTA.TABELA_SESSAO, from which createSessionTables() gives each connection
 * temporary copies that shadow the shared ones. create() makes a file, while connect() and
 * openOwner() open one and pass through attach(), which adds links, packages, the role check and
 * those temporary copies.
 */
#include "suitedb/suitedb.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "core/errors.h"
#include "core/utf.h"
#include "db/sqlite/errors.h"
#include "db/sqlite/lexer.h"
#include "db/sqlite/parser.h"
#include "suitedb/packages/packages.h"
#include "suitedb/packages/contas_pagar.h"
#include "suitedb/schema_files.h"
#include "suitedb/triggers.h"
#include "suitedb/users.h"

namespace suitedb {

namespace {

using db::sqlite::Session;
namespace dialect = db::sqlite::dialect;

// Schemas in the order they are built; any other file follows in name order.
const std::vector<std::string>& schemaOrder() {
    static const std::vector<std::string> order = {
        "VELTA", "VELTA_RH", "VELTA_FIS", "VELTA_FIN", "VELTA_MAT", "VELTA_VEN", "VELTA_NFE",
        "VELTA_GER", "VELTA_PDV", "VELTA_PEC", "VELTA_FRO", "VELTA_PCP", "velta_acad", "VELTA_COOP",
    };
    return order;
}

// Splits a script at the ";" that end its statements (outside quotes and
// comments) and at lines holding only "/".
std::vector<std::string> splitStatements(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    // Ends the current statement. The buffer is emptied even when nothing is kept, so a comment
    // before a lone "/" does not leak into the next statement.
    auto flush = [&] {
        std::string t = core::trim(cur);
        cur.clear();
        // A piece made only of comments is no statement.
        bool onlyComments = true;
        for (const auto& tok : dialect::tokenize(t))
            if (tok.kind != dialect::Tok::End) onlyComments = false;
        if (!t.empty() && !onlyComments) out.push_back(std::move(t));
    };
    bool lineStart = true;
    for (const dialect::Span& piece : dialect::scanPieces(text)) {
        if (piece.kind != dialect::Piece::Code) {
            // Quotes and comments are taken whole: a ";" or "/" in them ends nothing.
            cur.append(text.substr(piece.begin, piece.end - piece.begin));
            // Code after a quote or comment counts as mid-line until a newline is met in code, so
            // a "/" there is an ordinary character.
            lineStart = false;
            continue;
        }
        std::size_t i = piece.begin;
        const std::size_t n = piece.end;
        while (i < n) {
            const char c = text[i];
            if (lineStart) {
                // The line is measured in the whole text, not just in this piece, so a "/"
                // followed by a comment on the same line is not taken for a lone slash.
                const std::size_t e = text.find('\n', i);
                const std::string_view line = text.substr(i, e == std::string_view::npos ? text.size() - i : e - i);
                if (core::trim(line) == "/" && (e == std::string_view::npos || e <= n)) {
                    flush();
                    // Skips the slash and its newline. lineStart stays true, so the next line can
                    // be a lone "/" as well.
                    i = e == std::string_view::npos ? n : e + 1;
                    continue;
                }
            }
            lineStart = false;
            if (c == ';') {
                flush();
                ++i;
                continue;
            }
            cur += c;
            if (c == '\n') lineStart = true;
            ++i;
        }
    }
    // The last statement may have no terminator.
    flush();
    return out;
}

// One statement and how runPieces treats it: view chooses the pass it runs in, and sessionTable
// has its name recorded in VELTA.TABELA_SESSAO.
struct Piece {
    std::string sql;
    bool view = false;
    bool sessionTable = false;
};

// "CREATE GLOBAL TEMPORARY TABLE t (...) ON COMMIT PRESERVE ROWS" becomes a plain
// table that every session shadows with its own temporary copy (see attach).
Piece classify(const std::string& sql) {
    Piece p{sql};
    auto toks = dialect::tokenize(sql);
    // An index past the end simply does not match, so short statements need no length check of
    // their own.
    auto w = [&](std::size_t i, std::string_view word) { return i < toks.size() && toks[i].isWord(word); };
    if (w(0, "CREATE") && w(1, "GLOBAL") && w(2, "TEMPORARY") && w(3, "TABLE")) {
        // Trailing End tokens are left out so that the offsets below count back from the last real
        // word.
        std::size_t end = toks.size();
        while (end > 0 && toks[end - 1].kind == dialect::Tok::End) --end;
        std::size_t cut = sql.size();
        if (end >= 4 && toks[end - 4].isWord("ON") && toks[end - 3].isWord("COMMIT") && toks[end - 1].isWord("ROWS")) {
            if (!toks[end - 2].isWord("PRESERVE"))
                db::sqlite::raiseOra(db::sqlite::ora::Unsupported,
                                     "temporary tables are supported with ON COMMIT PRESERVE ROWS only");
            cut = toks[end - 4].pos;
        }
        // Token 4 is the table name, after CREATE GLOBAL TEMPORARY TABLE. "CREATE GLOBAL TEMPORARY
        // TABLE A.T (ID NUMBER) ON COMMIT PRESERVE ROWS" becomes "CREATE TABLE A.T (ID NUMBER) ";
        // without the ON COMMIT clause the text is kept to its end.
        p.sql = "CREATE TABLE " + sql.substr(toks[4].pos, cut - toks[4].pos);
        p.sessionTable = true;
    } else if (w(0, "CREATE") && (w(1, "VIEW") || (w(1, "OR") && w(2, "REPLACE") && (w(3, "VIEW") || (w(3, "FORCE") && w(4, "VIEW")))) ||
                                  (w(1, "FORCE") && w(2, "VIEW")))) {
        p.view = true;
    }
    return p;
}

// Has to run before runPieces, which inserts into this table for each session table it creates.
void ensureCatalog(Session& s) {
    if (!s.tableExists("VELTA.TABELA_SESSAO")) {
        s.execute("CREATE TABLE VELTA.TABELA_SESSAO (NOME_TABELA VARCHAR2(100) NOT NULL, "
                  "CONSTRAINT PK_TABELA_SESSAO PRIMARY KEY (NOME_TABELA))");
        s.clearCaches();
    }
}

// Runs one of the two passes, keeping script order within it: views false takes everything but
// views, true takes only the views. The first failure stops the pass.
void runPieces(Session& s, const std::vector<Piece>& pieces, bool views) {
    for (const auto& p : pieces) {
        if (p.view != views) continue;
        try {
            s.execute(p.sql);
        } catch (const core::DatabaseError& e) {
            // The error keeps its code and message and gains at most the first 120 bytes of the
            // statement, enough to find it in the script.
            std::string head = p.sql.substr(0, std::min<std::size_t>(p.sql.size(), 120));
            throw core::DatabaseError(e.code(), e.what(), "while running: " + head);
        }
        if (p.sessionTable) {
            // createSessionTables compares this name with tbl_name in the catalogue, so it is
            // taken from the parsed statement that created the table.
            auto st = dialect::parse(p.sql);
            s.execute("INSERT INTO VELTA.TABELA_SESSAO (NOME_TABELA) VALUES (:1)", {st->table.joined()});
        }
    }
    s.clearCaches();
}

std::vector<Piece> piecesOf(std::string_view script) {
    std::vector<Piece> out;
    for (auto& sql : splitStatements(script)) out.push_back(classify(sql));
    return out;
}

// Copies the structure of each recorded table into the connection's temp schema, not its rows.
// SQLite resolves an unqualified name in temp before main, so later statements reach the private
// copy. IF NOT EXISTS lets this run again on the same connection.
void createSessionTables(Session& s) {
    if (!s.tableExists("VELTA.TABELA_SESSAO")) return;
    auto names = s.queryRaw("SELECT \"NOME_TABELA\" FROM \"VELTA.TABELA_SESSAO\"");
    bool created = false;
    for (const auto& row : names.rows) {
        std::string name = row[0].toString();
        // Tables sort before their indexes, since an index needs its table to exist in temp. Rows
        // with null SQL are the indexes SQLite makes itself for constraints; they come back with
        // the table.
        auto defs = s.queryRaw("SELECT type, sql FROM main.sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL "
                               "ORDER BY CASE type WHEN 'table' THEN 0 ELSE 1 END",
                               {name});
        // The stored text is rewritten by its prefix: 13 is the length of "CREATE TABLE " and of
        // "CREATE INDEX ", 20 that of "CREATE UNIQUE INDEX ". Other entries, such as triggers,
        // leave out empty and are passed over.
        for (const auto& d : defs.rows) {
            std::string type = d[0].toString(), sql = d[1].toString();
            std::string out;
            if (type == "table" && sql.rfind("CREATE TABLE ", 0) == 0)
                out = "CREATE TEMP TABLE IF NOT EXISTS " + sql.substr(13);
            else if (type == "index" && sql.rfind("CREATE INDEX ", 0) == 0)
                out = "CREATE INDEX IF NOT EXISTS temp." + sql.substr(13);
            else if (type == "index" && sql.rfind("CREATE UNIQUE INDEX ", 0) == 0)
                out = "CREATE UNIQUE INDEX IF NOT EXISTS temp." + sql.substr(20);
            if (out.empty()) continue;
            s.executeRaw(out);
            created = true;
        }
    }
    if (created) s.clearCaches();
}

// The password moves into shared storage owned by the callback, so it lives as long as the
// callback does, and copies of the callback share one string.
void installRoleCheck(Session& s, Settings settings) {
    auto password = std::make_shared<std::optional<std::string>>(std::move(settings.rolePassword));
    s.setRoleCheck([password](Session& session, const std::string& roleName, const std::string& given) {
        std::string role = core::upper(core::trim(roleName));
        std::string user = core::upper(session.state().user);
        // Only the application role can be granted. The schema owner needs no grant row; other
        // users need one in VELTA.USUARIO_ROLE.
        bool granted = role == kApplicationRole &&
                       (user == kSchemaOwner ||
                        !session.selectValue("SELECT ROLE FROM VELTA.USUARIO_ROLE WHERE USERNAME = :1 AND ROLE = :2",
                                             {user, role}).isNull());
        if (!granted) db::sqlite::raiseOra(db::sqlite::ora::RoleNotGranted,
                                           "role '" + role + "' not granted or does not exist");
        // With no password configured, each attempt is refused, and the test of has_value() also
        // keeps the empty optional from being read.
        const auto& expected = *password;
        // Compare digests so that neither the length nor the content leaks through timing.
        bool ok = expected.has_value() &&
                  passwordDigest(given, "role", 1) == passwordDigest(*expected, "role", 1);
        if (!ok) db::sqlite::raiseOra(db::sqlite::ora::RolePassword,
                                      "missing or invalid password for role '" + role + "'");
        session.state().role = role;
    });
}

} // namespace

std::vector<SchemaFile> schemaFiles() {
    std::vector<SchemaFile> files;
    for (const auto& f : detail::embeddedSchemas()) files.push_back({std::string(f.schema), std::string(f.text)});
    const auto& order = schemaOrder();
    // A schema missing from the list gets rank 14, the list's size, and so sorts after the listed
    // ones; equal ranks fall back to name order. The comparison is case-sensitive, so the list
    // must spell each name exactly as the file does.
    auto rank = [&](const SchemaFile& f) {
        auto it = std::find(order.begin(), order.end(), f.schema);
        return it == order.end() ? order.size() : static_cast<std::size_t>(it - order.begin());
    };
    std::stable_sort(files.begin(), files.end(), [&](const SchemaFile& a, const SchemaFile& b) {
        auto ra = rank(a), rb = rank(b);
        return ra != rb ? ra < rb : a.schema < b.schema;
    });
    return files;
}

namespace {

// The empty schema every new database is copied from: the file the build made
// (VELTA_SUITEDB_MODELO) when it is there, else one built in memory the first
// time it is needed.
struct Modelo {
    // Held while a database is copied, because this one session serves every caller in the
    // process.
    std::mutex lock;
    Session session;
    Modelo() {
        const char* file = std::getenv("VELTA_SUITEDB_MODELO");
        std::error_code ec;
        // The error_code overloads make a missing or unreadable file yield false instead of
        // throwing, which leads to the build in memory.
        if (file && *file && std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0) {
            db::sqlite::SessionOptions o;
            o.create = false;
            o.wal = false;
            session.open(file, o);
            // The catalogue table is the sign that buildSchema made this file. Without it the file
            // is closed and the schema is built in memory.
            if (session.tableExists("VELTA.TABELA_SESSAO")) return;
            session.close();
        }
        session.open(":memory:");
        // This must be buildSchema: createSchema would find an empty database and call modelo()
        // again while its static object is still being constructed.
        buildSchema(session);
    }
};

// Built on the first call. C++ makes other threads wait for a static local's initialisation, so
// the lock is needed only for the copying.
Modelo& modelo() {
    static Modelo m;
    return m;
}

bool emptyDatabase(Session& s) {
    return s.queryRaw("SELECT 1 FROM main.sqlite_master LIMIT 1").rows.empty();
}

} // namespace

void createSchema(Session& s) {
    // Copying suits only an empty database outside a transaction; otherwise the scripts run beside
    // whatever is there.
    if (s.inTransaction() || !emptyDatabase(s)) {
        buildSchema(s);
        return;
    }
    // Packages are registered per session, so the copied schema does not bring them along.
    packages::registerAll(s);
    Modelo& m = modelo();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        s.copyFrom(m.session);
    }
    // Temporary tables belong to one connection, so this session makes its own from the copied
    // list.
    createSessionTables(s);
}

void buildSchema(Session& s) {
    packages::registerAll(s);      // views may call the package functions
    ensureCatalog(s);
    // The statements of all files are gathered before anything runs, so a view may use tables from
    // a schema that comes later in the order.
    std::vector<Piece> all;
    for (const auto& f : schemaFiles()) {
        auto pieces = piecesOf(f.text);
        all.insert(all.end(), pieces.begin(), pieces.end());
    }
    runPieces(s, all, false);
    // The tables exist only after the first pass, so triggers on them cannot be installed earlier.
    installHistoryTriggers(s);
    packages::installTitulosPagarTriggers(s);
    runPieces(s, all, true);
    createSessionTables(s);
}

void runSchemaScript(Session& s, std::string_view script) {
    packages::registerAll(s);
    ensureCatalog(s);
    // The whole script is split and classified before its first statement runs, so an unsupported
    // temporary table is refused before any of the script's objects are created.
    auto pieces = piecesOf(script);
    runPieces(s, pieces, false);
    installHistoryTriggers(s);   // columns a script adds are followed too
    runPieces(s, pieces, true);
    createSessionTables(s);
}

void create(const std::string& path) {
    std::error_code ec;
    // A file of zero bytes is accepted and filled; only one with content is refused.
    if (path != ":memory:" && std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) > 0)
        throw core::Exception("O arquivo " + path + " já existe; o banco de dados não foi criado.");
    Session s(path);
    if (emptyDatabase(s)) {
        // One step: the copy lands whole or not at all.
        createSchema(s);
        return;
    }
    // The scripts run as many statements, so one transaction covers them: a failure rolls
    // everything back and is then rethrown to the caller.
    s.begin();
    try {
        buildSchema(s);
        s.commit();
    } catch (...) {
        s.rollback();
        throw;
    }
}

void attach(Session& s, Settings settings) {
    // The central database as the link MASTER and the other configured links
    // (once per connection).
    if (settings.masterDatabase) settings.databaseLinks["MASTER"] = *settings.masterDatabase;
    // The central database has already been written over any configured link called MASTER, so it
    // wins.
    for (const auto& [nome, arquivo] : settings.databaseLinks) {
        // Read again for each link, so a name added in an earlier round, or by an earlier attach()
        // on this connection, is not added twice.
        const auto links = s.databaseLinks();
        if (std::find(links.begin(), links.end(), core::upper(core::trim(nome))) == links.end())
            s.addDatabaseLink(nome, arquivo);
    }
    packages::registerAll(s);
    // Moves the settings away, so it has to come after the links have been read from them.
    installRoleCheck(s, std::move(settings));
    createSessionTables(s);
}

Session openOwner(const std::string& path, Settings settings) {
    if (path != ":memory:" && !std::filesystem::exists(path))
        throw core::Exception("Banco de dados " + path + " não encontrado.");
    db::sqlite::SessionOptions o;
    o.user = kSchemaOwner;
    o.userId = 0;
    Session s(path, o);
    attach(s, std::move(settings));
    return s;
}

namespace {

// A session of a user the server has authenticated: the password digests out
// of reach, the packages attached, and the grant of further sessions of the
// same user (connections of their own of the module), which need no password.
void setUpAuthenticated(Session& s, const std::string& path, const std::string& user, std::int64_t userId,
                        const Settings& settings) {
    // The users' password digests stay out of reach of the user's own SQL, as
    // the server keeps its user table from ordinary sessions.
    s.hideTable("VELTA.USUARIO_BANCO");
    s.state().user = user;
    s.state().userId = userId;
    attach(s, settings);
    // The callback holds copies of the path, user and settings, so it does not depend on this
    // call's arguments. A granted session goes through the same setup and can therefore grant
    // others in turn.
    s.state().grantSession = [path, user, userId, settings]() {
        // Checked at each grant, because the file may have gone since the first session was
        // opened.
        if (!std::filesystem::exists(path)) throw core::Exception("Banco de dados " + path + " não encontrado.");
        auto granted = std::make_unique<Session>(path);
        setUpAuthenticated(*granted, path, user, userId, settings);
        return granted;
    };
}

} // namespace

Session connect(const std::string& path, const std::string& user, const std::string& password, Settings settings) {
    if (path != ":memory:" && !std::filesystem::exists(path))
        throw core::Exception("Banco de dados " + path + " não encontrado.");
    Session s(path);
    // The password is checked before setUpAuthenticated hides the digest table. From here on the
    // user name and id come from the check's result, not from the name as typed.
    auto check = checkPassword(s, user, password);
    if (!check.ok) db::sqlite::raiseOra(1017, "invalid username/password; logon denied");
    // A ":memory:" database is private to its session: it grants no other.
    setUpAuthenticated(s, path, check.user, check.userId, settings);
    if (path == ":memory:") s.state().grantSession = nullptr;
    return s;
}

std::vector<std::string> sessionTables(Session& s) {
    std::vector<std::string> out;
    // A database without the catalogue has no session tables, which gives an empty list and no
    // error.
    if (!s.tableExists("VELTA.TABELA_SESSAO")) return out;
    for (const auto& r : s.query("SELECT NOME_TABELA FROM VELTA.TABELA_SESSAO ORDER BY NOME_TABELA").rows)
        out.push_back(r[0].toString());
    return out;
}

} // namespace suitedb
