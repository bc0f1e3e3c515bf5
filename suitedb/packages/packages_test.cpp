/*
 * Calls the database packages the way the application does, with PL/SQL blocks and Oracle-style
 * queries sent through the session, and reads the effect back by query or through the C++ helpers.
 * Each test starts from a new in-memory database that the fixture fills with companies and one
 * user's rights. Many answers depend on state kept in the session, such as the user, program,
 * company and national settings, so a test sets that state before the query that reads it. The
 * replication and accounting tests also follow that state past a failing block, where a rollback
 * or an exception handler decides what remains.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "suitedb/packages/inconsistencia.h"
#include "suitedb/packages/replicacao.h"
#include "suitedb/documentos.h"
#include "suitedb/suitedb.h"

namespace {

using core::Variant;
using db::sqlite::Session;

// An in-memory database with three companies; ANA may use companies 1 and 3.
class Packages : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so rows and session state never pass from one
    // test to the next. Company 2 exists without a USUARIO_EMPRESA row for ANA, which gives the
    // permission tests a company that is real but denied.
    void SetUp() override {
        suitedb::createSchema(s);
        for (int c : {1, 2, 3})
            s.execute("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:1, :2)",
                      {c, "Empresa " + std::to_string(c)});
        for (int c : {1, 3}) s.execute("INSERT INTO VELTA.USUARIO_EMPRESA (USERNAME, CODIGO_EMPRESA) VALUES ('ANA', :1)", {c});
    }
    // Writes the user straight into the session state without a login; it holds until the next
    // call.
    void as(const std::string& user) { s.state().user = user; }

    // A SQLite ":memory:" database lives only as long as its connection, so the data goes away
    // with the fixture.
    Session s{":memory:"};
};

TEST_F(Packages, SessionCompanyIsSetAndReadAsTheModuleDoes) {
    // Before any SET_EMPRESA the company reads as Null, not 0.
    EXPECT_TRUE(s.selectValue("select VELTA.PKG_VELTA.Get_Empresa EMPRESA from dual").isNull());
    // The company is bound as the double 3.0 and must still read back as the integer 3.
    s.execute("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;", {3.0});
    EXPECT_EQ(s.selectValue("select VELTA.PKG_VELTA.Get_Empresa EMPRESA from dual").toInt(), 3);
    // A session adopting the handle shares the state.
    Session adopted = Session::adopt(s.handle());
    // The adopted session never set a company itself, so the 3 can only come from state tied to
    // the shared handle. The name is written in another case and with empty parentheses, and both
    // spellings must resolve.
    EXPECT_EQ(adopted.selectValue("select VELTA.PKG_VELTA.GET_EMPRESA() from dual").toInt(), 3);
}

TEST_F(Packages, RightsComeFromTheTableByUserAndProgram) {
    s.execute("INSERT INTO VELTA.PERMISSAO_PROGRAMA (USERNAME, PROGRAMA, NO_INSERT, NO_UPDATE, NO_DELETE) "
              "VALUES ('ANA', 'F_NOTASENTRADA', 1, 0, 1)");
    s.execute("INSERT INTO VELTA.PERMISSAO_PROGRAMA (USERNAME, PROGRAMA, NO_INSERT, NO_UPDATE, NO_DELETE) "
              "VALUES ('ANA', 'F_EDOC', 0, 2, NULL)");
    // NVL turns a flag the package leaves Null into 0, so each column can be compared as an
    // integer.
    const char* rights = "SELECT NVL(velta.pkg_velta.get_NO_INSERT,0) NO_INSERT, NVL(velta.pkg_velta.get_NO_UPDATE,0) "
                         "NO_UPDATE, NVL(velta.pkg_velta.get_NO_DELETE,0) NO_DELETE from DUAL";
    // Each case holds the user and program to set, then the three expected flags, where 1 denies
    // the action. F_EDOC stores 0, 2 and Null and expects 0, 0, 0.
    struct Case { const char* user; const char* program; int ins, upd, del; };
    const Case cases[] = {
        {"ANA", "F_NotasEntrada", 1, 0, 1},    // program named in any case
        {"ANA", "F_EDOC", 0, 0, 0},            // only 1 denies
        {"ANA", "F_TITULO_PAGAR", 0, 0, 0},    // no row: nothing denied
        {"ANA", "", 0, 0, 0},                  // no program context
        {"BETO", "F_NOTASENTRADA", 0, 0, 0},   // another user's row does not count
        {"VELTA", "F_NOTASENTRADA", 0, 0, 0},  // the schema owner
    };
    for (const auto& c : cases) {
        as(c.user);
        // The user is set just before the program, so each case reads its rights with its own pair
        // and not with what the previous round left.
        s.execute("BEGIN VELTA.PKG_VELTA.SET_PROGRAMA(:p); END;", {c.program});
        auto row = s.query(rights).rows.at(0);
        EXPECT_EQ(row[0].toInt(), c.ins) << c.user << " " << c.program;
        EXPECT_EQ(row[1].toInt(), c.upd) << c.user << " " << c.program;
        EXPECT_EQ(row[2].toInt(), c.del) << c.user << " " << c.program;
    }
    // This bypasses SET_PROGRAMA, so the lower-case name must match the stored F_NOTASENTRADA
    // without that procedure's help.
    s.state().program = "f_notasentrada";   // set by the host directly
    as("ANA");
    EXPECT_EQ(s.selectValue("SELECT velta.pkg_velta.get_NO_INSERT FROM DUAL").toInt(), 1);
}

TEST_F(Packages, PermittedCompaniesFollowTheSessionUser) {
    // Reads the view anew on each call, so the same lambda follows the changes of user below. The
    // order by number lets the result be compared as a vector.
    auto permitted = [&] {
        std::vector<int> out;
        for (const auto& r : s.query("SELECT CODIGO_EMPRESA FROM VELTA.EMPRESAS_PERMITIDAS ORDER BY 1").rows)
            out.push_back(r[0].toInt());
        return out;
    };
    as("ANA");
    EXPECT_EQ(permitted(), (std::vector<int>{1, 3}));
    EXPECT_EQ(s.selectValue("select velta.permissao_empresa(2) from dual").toInt(), 0);
    // The company comes as a bound double here and as a literal above; both forms must work, and a
    // Null company answers 0.
    EXPECT_EQ(s.selectValue("select velta.permissao_empresa(:1) from dual", {3.0}).toInt(), 1);
    EXPECT_EQ(s.selectValue("select velta.permissao_empresa(NULL) from dual").toInt(), 0);
    // Calls the function once per row inside a WHERE clause: of companies 1, 2 and 3, ANA keeps 1
    // and 3, so the count is 2.
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_FIS.EMPRESA E WHERE VELTA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1")
                  .toInt(),
              2);
    as("BETO");
    EXPECT_TRUE(permitted().empty());
    as("VELTA");
    EXPECT_EQ(permitted(), (std::vector<int>{1, 2, 3}));
    // The schema owner sees all three companies without USUARIO_EMPRESA rows, but company 9 has no
    // EMPRESA row and stays denied.
    EXPECT_EQ(s.selectValue("select velta.permissao_empresa(9) from dual").toInt(), 0);
}

TEST_F(Packages, NationalSettingsBecomeBrazilian) {
    s.execute("BEGIN VELTA.SET_NLS_PARAMETERS; END;");
    // The first character is the decimal separator and the second the group separator. The inserts
    // below depend on this setting, so the procedure has to run first.
    EXPECT_EQ(s.state().nlsValue("NLS_NUMERIC_CHARACTERS"), ",.");
    EXPECT_EQ(s.state().nlsValue("NLS_DATE_FORMAT"), "DD/MM/RRRR");
    // The IN-list routine binds numbers and dates as the platform writes them.
    s.execute("INSERT INTO VELTA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )", {4, "1,5"});
    s.execute("INSERT INTO VELTA.CLAUSULA_IN ( CHAVE , DATA ) VALUES ( :CHAVE , :DADOS )", {4, "25/12/2023"});
    // The text "1,5" was bound to a numeric column and must be stored as 1.5. The two inserts
    // share key 4, so the IS NOT NULL filter picks the row that holds the number.
    EXPECT_DOUBLE_EQ(s.selectValue("SELECT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = 4 AND NUMERO IS NOT NULL").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(s.selectValue("SELECT DATA FROM VELTA.CLAUSULA_IN WHERE CHAVE = 4 AND DATA IS NOT NULL").toDouble(),
                     core::encodeDate(2023, 12, 25));
}

TEST_F(Packages, SoNumeroKeepsTheDigits) {
    // An input without digits, an empty text and Null all answer Null, while leading zeros
    // survive: " 0 1 " gives "01".
    struct Case { Variant in; Variant out; };
    const Case cases[] = {
        {"12.345.678/0001-95", "12345678000195"}, {"abc", Variant()}, {Variant(), Variant()}, {"", Variant()},
        {" 0 1 ", "01"},
    };
    for (const auto& c : cases) {
        auto v = s.selectValue("select velta.so_numero(:1) from dual", {c.in});
        // Nullness is compared first, and the text only when a value is expected.
        EXPECT_EQ(v.isNull(), c.out.isNull()) << c.in.toString();
        if (!c.out.isNull()) {
            EXPECT_EQ(v.toString(), c.out.toString());
        }
    }
}

TEST_F(Packages, ReplicationBracketIsClosedAlsoOnFailure) {
    std::vector<int> seen;
    // The probe procedure runs inside the block and records the mode at that moment, since the
    // mode is off again by the time execute returns. It captures the local vector by reference, so
    // it may only be called within this test.
    s.registry().addProcedure("VELTA_MAT.TESTE_OBSERVA", {}, [&](db::sqlite::CallContext& ctx) {
        seen.push_back(suitedb::packages::replicationMode(ctx.session()) ? 1 : 0);
    });
    // The bracket closes on two paths: the normal one after the UPDATE, and the handler, which
    // switches the mode off and then re-raises so the caller still sees the error.
    const char* block = "BEGIN\n VELTA.PKG_RPL.ENABLE_REPLICATION_MODE;\n VELTA_MAT.TESTE_OBSERVA;\n"
                        " UPDATE VELTA_FIS.EMPRESA SET RAZAO_SOCIAL = :nome WHERE CODIGO_EMPRESA = 1;\n"
                        " VELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
                        "EXCEPTION WHEN OTHERS THEN\n VELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\n RAISE;\nEND;";
    s.execute(block, {"Nova razão"});
    EXPECT_EQ(seen, (std::vector<int>{1}));
    EXPECT_FALSE(suitedb::packages::replicationMode(s));
    EXPECT_THROW(s.execute(block, {Variant()}), core::DatabaseError);   // RAZAO_SOCIAL is required
    // The second 1 shows that the failing run had entered replication mode before its UPDATE
    // failed, so the FALSE below results from the handler.
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));
    EXPECT_FALSE(suitedb::packages::replicationMode(s));
    EXPECT_EQ(s.selectValue("SELECT VELTA.PKG_RPL.IS_REPLICATION_MODE FROM DUAL").toInt(), 0);
}

TEST_F(Packages, AccountingErrorsLeaveTheirInconsistenciesForTheDialog) {
    // Fixes the server's clock at a quarter past midnight in day fractions, that is 06:00. The
    // calls below pass no date, so the stored rows must carry exactly this value.
    s.setServerClock([] { return 45100.25; });
    const char* fails = "BEGIN\n"
                        " VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA(1, 'NFE', '123', 'K1', 'Conta sem centro de custo');\n"
                        " VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA(1, 'NFE', '123', 'K2', 'Histórico ausente');\n"
                        " VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.ERRO_CONTABILIZACAO('nota 123 não contabilizada');\n"
                        "END;";
    // The explicit transaction gives the rollback below something to undo; the recorded
    // inconsistencies must not be part of it.
    s.begin();
    try {
        s.execute(fails);
        FAIL() << "no error raised";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code(), 20998);
        EXPECT_NE(std::string(e.what()).find("CTB_ONLINE"), std::string::npos);
    }
    s.rollback();   // the inconsistencies survive the rollback

    s.execute("BEGIN  VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
    // Both rows share the date and the species, so CHAVE decides the order and K1 comes before K2.
    // The index checks below rely on that.
    auto rows = s.query("SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO FROM "
                        "VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO ORDER BY DATA, ESPECIE, CHAVE").rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), 45100.25);
    EXPECT_EQ(rows[0][2].toString(), "K1");
    EXPECT_EQ(rows[1][5].toString(), "Histórico ausente");

    s.execute("BEGIN  VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO").toInt(), 0);
    // Writing again after the reset must add no row, which shows that zera_inconsistencia emptied
    // the session's list and not only that the table was cleared.
    s.execute("BEGIN  VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
    EXPECT_EQ(s.selectValue("SELECT COUNT(*) FROM VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO").toInt(), 0);

    // The C++ side used by other packages.
    suitedb::packages::registraInconsistencia(s, {2, Variant::dateTime(45000), "K9", "CTE", "9", "Sem conta"});
    // Exactly one is pending, because the two recorded earlier were forgotten by the reset.
    ASSERT_EQ(suitedb::packages::inconsistenciasPendentes(s).size(), 1u);
    EXPECT_THROW(suitedb::packages::erroContabilizacao("x"), core::DatabaseError);
}

TEST_F(Packages, DueDateReleaseAnswersForTheReleasedTitleOnly) {
    // A whole day number, so adding 0.5 gives noon of the same day and adding 1 gives the next
    // day.
    double venc = core::encodeDate(2024, 3, 15);
    s.execute("INSERT INTO VELTA_FIN.LIBERACAO_VENCIMENTO_PAGAR (ID_LIBERACAO_VENCIMENTO, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
              "NUMERO_TITULO, USUARIO_LIBERADO, DATA_VENCIMENTO) VALUES (1, 1, 77, 'NF123-1', 'ANA', :1)",
              {Variant::dateTime(venc)});
    const char* sql = "select\n velta_fin.pkg_titulo_pagar.LiberacaoVencimentoPagar(:codigo_empresa,\n :codigo_fornecedor,\n"
                      " :numero_titulo,\n :usuario_liberado,\n :data_vencimento) liberacao from velta.dual";
    // Every case starts from the one released row. The first must match, the second varies only
    // the user's case and the time of day, and each of the rest changes one part that has to make
    // the answer 0.
    struct Case { double empresa, fornecedor; const char* numero; const char* usuario; double vencimento; int expected; };
    const Case cases[] = {
        {1, 77, "NF123-1", "ANA", venc, 1},
        {1, 77, "NF123-1", "ana", venc + 0.5, 1},   // time of day does not matter
        {1, 77, "NF123-1", "ANA", venc + 1, 0},
        {1, 77, "NF123-2", "ANA", venc, 0},
        {2, 77, "NF123-1", "ANA", venc, 0},
        {1, 77, "NF123-1", "BETO", venc, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.selectValue(sql, {c.empresa, c.fornecedor, c.numero, c.usuario, Variant::dateTime(c.vencimento)}).toInt(),
                  c.expected)
            << c.numero << " " << c.usuario;
}

// The emission form on a note: a note in typing takes the form's digit in
// its key (position 35) with the key's new check digit; a key that carries
// the digit already, a note past typing and a key that is not 44 digits keep
// their key.
TEST_F(Packages, EmissionFormPutsItsDigitInTheKeyOfANoteInTyping) {
    const std::string base = "3526121234567800019955001000000001100000001";   // 43 digits, form digit 1
    const std::string normal = base + std::to_string(suitedb::digitoChaveAcesso(base));
    // Changing the form digit also changes the check digit, so the expected key is computed from
    // the altered 43 digits and not by patching the full key.
    std::string comQuatro43 = base;
    // Index 34 counts from zero and is the key's position 35.
    comQuatro43[34] = '4';
    const std::string comQuatro = comQuatro43 + std::to_string(suitedb::digitoChaveAcesso(comQuatro43));
    struct Case { const char* situacao; std::string chave; int forma; std::string esperada; };
    const Case cases[] = {
        {"D", normal, 1, normal},                   // the digit already there: the key stays
        {"D", normal, 4, comQuatro},                // another form: its digit and a new check digit
        {"D", comQuatro, 1, normal},                // back to the normal form
        {"P", normal, 4, normal},                   // a note past typing keeps its key
        {"D", "35261212345678", 4, "35261212345678"},   // not a whole key
        {"D", normal.substr(0, 43) + "X", 4, normal.substr(0, 43) + "X"},   // not all digits
    };
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        s.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO, CHAVE_ACESSO, "
                  "FORMA_EMISSAO) VALUES (:1, 1, :2, :3, 1)",
                  {id, std::string(c.situacao), c.chave});
        s.execute("BEGIN VELTA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO(p_id_nota => :1, p_forma_emissao => :2, "
                  "p_justificativa => 'Sem internet'); END;",
                  {id, c.forma});
        const auto row = s.query("SELECT CHAVE_ACESSO, FORMA_EMISSAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                 {id})
                             .rows.at(0);
        EXPECT_EQ(row[0].toString(), c.esperada) << c.situacao << " " << c.chave << " " << c.forma;
        // The form column takes the new value in every case, also where the key had to stay as it
        // was.
        EXPECT_EQ(row[1].toInt(), c.forma) << c.chave;
    }
}

} // namespace
