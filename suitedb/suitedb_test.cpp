/*
 * Tests the built schema and the sessions opened on it, from creating a file to statements in the
 * style the module sends. One group compares copied databases with one built by the scripts and
 * covers refused files, build order and later scripts. Another opens several connections to one
 * file to show who sees the rows of session tables. The rest run on ":memory:" databases filled by
 * createSchema().
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/errors.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/users.h"

namespace {

using db::sqlite::Session;
using suitedb::testing::TempDir;

TEST(SuitedbCreate, BuildsEverySchemaObjectOnAFreshFile) {
    TempDir dir;
    std::string path = dir.file("velta.db");
    suitedb::create(path);
    ASSERT_TRUE(std::filesystem::exists(path));

    // Empty settings are passed so that load(), the default argument, does not bring in the
    // environment or configuration file of the machine running the tests.
    Session s = suitedb::openOwner(path, {});
    for (const char* t : {"velta.velta_session", "VELTA.CONFIG_VELTA", "VELTA.CLAUSULA_IN", "VELTA.LOG_VELTA",
                          "VELTA.parameters", "VELTA_FIS.EMPRESA", "VELTA_FIS.FILIAL", "VELTA_RH.FUNCIONARIO",
                          "velta_ven.entidade", "VELTA_VEN.ENTIDADE_EMAIL", "velta_mat.integracao_api",
                          "velta_mat.integracao_recurso", "velta_fin.homologacao_boleto", "Velta_fis.Situacao_Tributaria",
                          "VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO", "VELTA.NOTIFICACAO", "velta.notificacao_anexo",
                          "VELTA.PROCESSO_NOTIFICACAO", "VELTA.AUTO_TEXTO", "VELTA.EMPRESAS_PERMITIDAS",
                          "VELTA_MAT.FORNECEDOR", "VELTA_FIN.CLIENTE", "VELTA_VEN.TRANSPORTADORA", "VELTA_MAT.MATERIAL"})
        EXPECT_TRUE(s.tableExists(t)) << t;

    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA.CONFIG_VELTA").toInt(), 1);
    // The table holds exactly one row: a second ID is refused, and so is a repeat of the first.
    EXPECT_THROW(s.execute("INSERT INTO VELTA.CONFIG_VELTA (ID_CONFIG) VALUES (2)"), core::DatabaseError);
    EXPECT_THROW(s.execute("INSERT INTO VELTA.CONFIG_VELTA (ID_CONFIG) VALUES (1)"), core::DatabaseError);
    EXPECT_EQ(s.selectValue("SELECT DUMMY FROM DUAL").toString(), "X");
    EXPECT_EQ(s.selectValue("SELECT DUMMY FROM VELTA.DUAL").toString(), "X");
    // A new sequence starts at 1 and each NEXTVAL moves it on. The other sequence still gives 1
    // afterwards, so the counters are separate.
    EXPECT_EQ(s.selectValue("SELECT VELTA.SQ_NOTIFICACAO.NEXTVAL SEQUENCIAL FROM DUAL").toInt(), 1);
    EXPECT_EQ(s.selectValue("SELECT VELTA.SQ_NOTIFICACAO.NEXTVAL SEQUENCIAL FROM DUAL").toInt(), 2);
    EXPECT_EQ(s.selectValue("SELECT VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL FROM DUAL").toInt(), 1);
}

// New databases are copies of one schema built once: a copy holds every object
// and every row the scripts make, exactly as a database the scripts built.
TEST(SuitedbCreate, ACopiedDatabaseIsTheDatabaseTheScriptsBuild) {
    // Lists each object with its DDL, sorted by type and name, so two databases compare equal
    // whatever order their objects were created in.
    auto objetos = [](Session& s, const char* catalogo) {
        std::vector<std::string> out;
        for (const auto& r : s.queryRaw(std::string("SELECT type, name, tbl_name, sql FROM ") + catalogo +
                                        " ORDER BY type, name").rows)
            out.push_back(r[0].toString() + " " + r[1].toString() + " " + r[2].toString() + " " + r[3].toString());
        return out;
    };
    auto linhas = [](Session& s) {
        std::vector<std::string> out;
        for (const auto& t : s.queryRaw("SELECT name FROM main.sqlite_master WHERE type = 'table' ORDER BY name").rows) {
            const std::string nome = t[0].toString();
            // The main. prefix matters: a bare name would reach the temporary copy of a session
            // table and hide what the shared one holds.
            for (const auto& r : s.queryRaw("SELECT * FROM main.\"" + nome + "\" ORDER BY 1").rows) {
                std::string linha = nome;
                // Each line starts with the table name, so equal rows in different tables stay
                // distinct.
                for (const auto& v : r) linha += "|" + v.toString();
                out.push_back(linha);
            }
        }
        return out;
    };
    // The reference is built by running the scripts directly in this session, while the two below
    // go through createSchema().
    Session construido(":memory:");
    suitedb::buildSchema(construido);
    TempDir dir;
    const std::string path = dir.file("copia.db");
    suitedb::create(path);
    Session arquivo = suitedb::openOwner(path, {});
    Session memoria(":memory:");
    suitedb::createSchema(memoria);
    for (Session* copia : {&arquivo, &memoria}) {
        EXPECT_EQ(objetos(*copia, "main.sqlite_master"), objetos(construido, "main.sqlite_master"));
        // The temp catalogue must match too, which shows that each route created the session
        // tables on its own connection.
        EXPECT_EQ(objetos(*copia, "temp.sqlite_master"), objetos(construido, "temp.sqlite_master"));
        EXPECT_EQ(linhas(*copia), linhas(construido));
        EXPECT_EQ(suitedb::sessionTables(*copia), suitedb::sessionTables(construido));
    }
    // The history triggers and the packages answer on the copy.
    EXPECT_FALSE(memoria.queryRaw("SELECT 1 FROM main.sqlite_master WHERE type = 'trigger'").rows.empty());
    // A call from SQL proves that the package functions were registered on the session that
    // received the copy.
    EXPECT_EQ(memoria.selectValue("SELECT VELTA_NFE.DESCRICAO_FORMA_EMISSAO(1) FROM DUAL").toString(), "NORMAL");
}

// A database that already holds objects gets the scripts run on it.
TEST(SuitedbCreate, ASessionWithObjectsOfItsOwnGetsTheScripts) {
    Session s(":memory:");
    // One table is enough to make the database non-empty, which sends createSchema() down the path
    // that runs the scripts.
    s.execute("CREATE TABLE VELTA_MAT.PROPRIA (ID NUMBER)");
    suitedb::createSchema(s);
    EXPECT_TRUE(s.tableExists("VELTA_MAT.PROPRIA"));
    EXPECT_TRUE(s.tableExists("VELTA_MAT.NOTA_ENTRADA"));
}

TEST(SuitedbCreate, RefusesAnExistingFileAndLeavesItAlone) {
    TempDir dir;
    std::string path = dir.file("outro.db");
    { std::ofstream(path) << "dados de outra pessoa"; }
    // The file is refused for its size before a session is opened on it, so its bytes stay as they
    // were.
    EXPECT_THROW(suitedb::create(path), core::Exception);
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "dados de outra pessoa");
}

TEST(SuitedbCreate, SchemaFilesComeInBuildOrder) {
    auto files = suitedb::schemaFiles();
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.schema);
    // The full list is compared, so a newly embedded schema file fails this test until its place
    // is added here.
    std::vector<std::string> expected = {"VELTA", "VELTA_RH", "VELTA_FIS", "VELTA_FIN", "VELTA_MAT", "VELTA_VEN", "VELTA_NFE",
                                         "VELTA_GER", "VELTA_PDV", "VELTA_PEC", "VELTA_FRO", "VELTA_PCP", "velta_acad", "VELTA_COOP"};
    EXPECT_EQ(names, expected);
}

TEST(SuitedbCreate, ALaterScriptAddsItsOwnObjects) {
    Session s(":memory:");
    suitedb::createSchema(s);
    // One script mixes a comment with accents, a table, a view, a sequence and a session table.
    // The view runs in the second pass, after the statements that follow it here.
    suitedb::runSchemaScript(s,
                             "-- objetos de um módulo\n"
                             "CREATE TABLE VELTA_MAT.TESTE_X (ID NUMBER(10) NOT NULL, NOME VARCHAR2(30));\n"
                             "CREATE OR REPLACE VIEW VELTA_MAT.V_TESTE_X AS SELECT ID, NOME FROM VELTA_MAT.TESTE_X;\n"
                             "CREATE SEQUENCE VELTA_MAT.SQ_TESTE_X START WITH 10;\n"
                             "CREATE GLOBAL TEMPORARY TABLE VELTA_MAT.TMP_X (ID NUMBER) ON COMMIT PRESERVE ROWS;\n");
    // The sequence starts at 10, which is the ID read back through the view. The ";" inside the
    // literal must not end the statement.
    s.execute("INSERT INTO VELTA_MAT.TESTE_X (ID, NOME) VALUES (VELTA_MAT.SQ_TESTE_X.NEXTVAL, 'a;b')");
    EXPECT_EQ(s.selectValue("SELECT ID FROM VELTA_MAT.V_TESTE_X WHERE NOME = 'a;b'").toInt(), 10);
    auto tables = suitedb::sessionTables(s);
    EXPECT_NE(std::find(tables.begin(), tables.end(), "VELTA_MAT.TMP_X"), tables.end());
    // classify() rejects ON COMMIT DELETE ROWS, because the temporary copies keep their rows
    // across commits.
    EXPECT_THROW(suitedb::runSchemaScript(s, "CREATE GLOBAL TEMPORARY TABLE VELTA_MAT.TMP_Y (ID NUMBER) ON COMMIT DELETE ROWS;"),
                 core::DatabaseError);
}

// Rows of the session tables belong to the session (connection) that wrote them,
// and to every session that adopts its handle.
class SessionTables : public ::testing::TestWithParam<const char*> {
protected:
    // Each parameter gets a folder and a database file of its own, so no rows carry over between
    // the cases.
    void SetUp() override {
        path = dir.file("velta.db");
        suitedb::create(path);
    }
    TempDir dir;
    std::string path;
};

TEST_P(SessionTables, RowsArePrivateToTheWritingSession) {
    std::string table = GetParam();
    // The three tables share no columns, so each needs its own INSERT; the last branch serves the
    // remaining parameter.
    std::string insert =
        table == "VELTA.CLAUSULA_IN" ? "INSERT INTO VELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 42)"
        : table == "velta.velta_session" ? "INSERT INTO velta.velta_session (name, n_value, c_value) VALUES ('*BDE*USER NAME', 1, 'ANA')"
                                         : "INSERT INTO VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, CHAVE) VALUES (1, 'K')";
    std::string count = "SELECT COUNT(*) FROM " + table;

    // Two connections to one file. The row goes to the temporary table of the first, so the second
    // still counts 0.
    Session a = suitedb::openOwner(path, {});
    Session b = suitedb::openOwner(path, {});
    a.execute(insert);
    EXPECT_EQ(a.selectValue(count).toInt(), 1);
    EXPECT_EQ(b.selectValue(count).toInt(), 0);

    {
        // The adopted session uses the same connection and so sees its temporary tables. Its end
        // must leave the handle open, since the first session goes on using it.
        Session adopted = Session::adopt(a.handle());
        EXPECT_EQ(adopted.selectValue(count).toInt(), 1);
    }

    // Kept across commits, undone by a rollback, gone with the connection.
    a.begin();
    a.execute(insert);
    a.rollback();
    // The count would be 2 had the second insert survived; the first was made outside the
    // transaction and stays.
    EXPECT_EQ(a.selectValue(count).toInt(), 1);
    a.close();
    Session c = suitedb::openOwner(path, {});
    EXPECT_EQ(c.selectValue(count).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tables, SessionTables,
                         ::testing::Values("VELTA.CLAUSULA_IN", "velta.velta_session",
                                           "VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO"));

TEST(SessionTablesUse, ClausulaInFeedsASubSelect) {
    Session s(":memory:");
    suitedb::createSchema(s);
    s.execute("DELETE VELTA.CLAUSULA_IN WHERE CHAVE = :Chave", {1});
    // The repeated 5 checks that DISTINCT folds duplicates: three inserts give two rows. The
    // numbers are bound as text and must still compare and sort as numbers.
    for (int n : {3, 5, 5})
        s.execute("INSERT INTO VELTA.CLAUSULA_IN ( CHAVE , \nNUMERO ) \nVALUES ( :CHAVE , :DADOS )", {1, std::to_string(n)});
    // This row has another key and fills the text column, so the query on key 1 must not return
    // it.
    s.execute("INSERT INTO VELTA.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )", {2, "x"});
    auto r = s.query("select distinct numero from velta.clausula_in where chave = 1 order by numero");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0].toInt(), 3);
    EXPECT_EQ(r.rows[1][0].toInt(), 5);
}

TEST(SessionParameters, HostRowsAreReadAndConsumed) {
    Session s(":memory:");
    suitedb::createSchema(s);
    s.execute("INSERT INTO velta.velta_session (name, n_value, c_value) VALUES ('*BDE*LANGUAGE', 2, '3')");
    s.execute("INSERT INTO velta.velta_session (name, n_value, c_value) VALUES ('*BDE*USER NAME', 1, 'ANA')");
    s.execute("INSERT INTO velta.velta_session (name, n_value, c_value) VALUES ('OUTRO', 0, 'x')");
    // The rows were inserted in the opposite order of n_value, so getting the user name first
    // proves the sort. The third row does not match the pattern.
    auto r = s.query("select * from velta.velta_session where name like '*BDE*%' order by n_value");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0].toString(), "*BDE*USER NAME");
    s.execute("delete velta.velta_session where name like '*BDE*%'");
    // Only the row named OUTRO is left, since the delete uses the same pattern as the query.
    EXPECT_EQ(s.selectValue("select count(*) from velta.velta_session").toInt(), 1);
}

TEST(AuditLog, TheModulesBlockWritesUserAndDate) {
    Session s(":memory:");
    suitedb::createSchema(s);
    // USER and SYSDATE inside the block are answered from the session's state and clock, so both
    // are fixed here to values the test can compare.
    s.state().user = "ANA";
    s.setServerClock([] { return 45000.5; });
    // The block swallows any error in its handler, so a failed insert would not throw. The row
    // count asserted below is what reveals it.
    s.execute("begin\n begin\n  insert into VELTA.LOG_VELTA (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
              "    values (USER, sysdate, :form, :action, :log ); \n  commit;\n EXCEPTION WHEN others THEN\n"
              "   null;\n end;\nend;",
              {"F_NotasEntradaDetalhe", "update", "renumerada"});
    auto r = s.query("SELECT USUARIO, DATA, FORM, ACTION, OBSERVACAO FROM VELTA.LOG_VELTA");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toString(), "ANA");
    // 45000.5 is exact in binary, so the date must come back without any rounding.
    EXPECT_DOUBLE_EQ(r.rows[0][1].toDouble(), 45000.5);
    EXPECT_EQ(r.rows[0][2].toString(), "F_NotasEntradaDetalhe");
}

} // namespace
