// Anonymous PL/SQL blocks, the procedure registry and SET ROLE.
#include <gtest/gtest.h>

#include "db/sqlite/errors.h"
#include "db/sqlite/session.h"
#include "db/sqlite/testing.h"

using core::Variant;
using db::sqlite::ParamMode;
using db::sqlite::Session;
using db::sqlite::testing::oraCode;
using db::sqlite::testing::rows;

namespace {

// Each test runs on its own in-memory database, since GoogleTest builds a new fixture object per
// test. SetUp creates both tables, puts rows 1 and 2 in VELTA.T and leaves the log table empty.
// The routines are registered as C++ lambdas that read arguments by position and keep package
// state in the session.
class Blocks : public ::testing::Test {
protected:
    Session s{":memory:"};
    void SetUp() override {
        s.runScript(R"(
CREATE TABLE VELTA.LOG_VELTA (USUARIO VARCHAR2(30), DATA DATE, FORM VARCHAR2(60), ACTION VARCHAR2(20), OBSERVACAO VARCHAR2(400));
CREATE TABLE VELTA.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(20));
INSERT INTO VELTA.T VALUES (1, 'um');
INSERT INTO VELTA.T VALUES (2, 'dois');
)");
        auto& reg = s.registry();
        // SET_EMPRESA and GET_EMPRESA meet in state().company, so a value set inside a block can
        // be read by a later SELECT on the same session.
        reg.addProcedure("VELTA.PKG_VELTA.SET_EMPRESA", {db::sqlite::in("P_EMPRESA")},
                         [](db::sqlite::CallContext& c) { c.state().company = c.arg(0); });
        reg.addProcedure("VELTA.PKG_RPL.SET_REPLICACAO", {db::sqlite::in("P_MODO")},
                         [](db::sqlite::CallContext& c) { c.state().setFlag("REPLICACAO", c.arg(0)); });
        // Out and in-out parameters; the routine runs SQL on the same session.
        reg.addProcedure("VELTA_MAT.CONTA_T",
                         {db::sqlite::in("P_MIN"), db::sqlite::out("P_TOTAL"), db::sqlite::inOut("P_ACUM")},
                         [](db::sqlite::CallContext& c) {
                             // Position 1 has to be written first, because the next line adds it
                             // to the running sum. With P_MIN 2 and P_ACUM 10 the count is 1, so
                             // P_TOTAL becomes 1 and P_ACUM 11.
                             c.arg(1) = c.session().selectValue("SELECT COUNT(*) FROM VELTA.T WHERE ID >= :1", {c.arg(0)});
                             c.arg(2) = c.arg(2).toInt() + c.arg(1).toInt();
                         });
        reg.addFunction("VELTA.PKG_VELTA.GET_EMPRESA", {}, [](db::sqlite::CallContext& c) {
            c.setResult(c.state().company);
        });
    }
};

TEST_F(Blocks, ProcedureCallWithBind) {
    auto st = s.prepare("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;");
    EXPECT_EQ(st.kind(), db::sqlite::StatementKind::Block);
    // Bound as a double and read back as the integer 5; the SELECT below then finds the function
    // through a mixed-case name.
    st.bind("empresa", 5.0);
    st.execute();
    EXPECT_EQ(s.state().company.toInt(), 5);
    EXPECT_EQ(rows(s, "select VELTA.PKG_VELTA.Get_Empresa EMPRESA from dual"), "5");
}

TEST_F(Blocks, AuditBlockWritesAndCommits) {
    const char* audit =
        "begin\n begin\n  insert into VELTA.LOG_VELTA (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
        "    values (USER, sysdate, :form, :action, :log ); \n  commit;\n EXCEPTION WHEN others THEN\n   null;\n"
        " end;\nend;";
    // The transaction is opened outside the block, so that row 3 is still uncommitted work when
    // the block reaches its own COMMIT.
    s.begin();
    s.execute("INSERT INTO VELTA.T VALUES (3, 'tres')");
    auto st = s.prepare(audit);
    st.bind("form", "F_NotasEntradaDetalhe");
    st.bind("action", "update");
    st.bind("log", "texto");
    st.execute();
    // The COMMIT of the block committed the whole session.
    EXPECT_FALSE(s.inTransaction());
    // Nothing is left to undo here: the log row and row 3 both survive, which the two queries
    // below check.
    s.rollback();
    EXPECT_EQ(rows(s, "select usuario, form, action, observacao from velta.log_velta"),
              "VELTA|F_NotasEntradaDetalhe|update|texto");
    EXPECT_EQ(rows(s, "select count(*) from velta.t"), "3");
    // A failing insert is swallowed by the handler.
    s.execute("DROP TABLE VELTA.LOG_VELTA");
    // Binds are given by position this time, in the order form, action, log. The inner handler
    // ends its block normally, so the outer block completes too.
    EXPECT_NO_THROW(s.execute(audit, {"f", "a", "l"}));
}

TEST_F(Blocks, ReplicationBracketResetsAndReraises) {
    const char* bracket =
        "BEGIN\n  VELTA.PKG_RPL.SET_REPLICACAO(1);\n  UPDATE velta.t SET nome = :nome WHERE id = 1;\n"
        "  INSERT INTO velta.t VALUES (2, 'dup');\n  VELTA.PKG_RPL.SET_REPLICACAO(0);\n"
        "EXCEPTION\n  WHEN OTHERS THEN\n    VELTA.PKG_RPL.SET_REPLICACAO(0);\n    RAISE;\nEND;";
    // Id 2 already exists, so the second statement fails with ORA-00001 after the flag was set to
    // 1 and row 1 was updated. The handler clears the flag and RAISE passes on the same error.
    EXPECT_EQ(oraCode([&] { s.execute(bracket, {"novo"}); }), 1);
    // Package state is not undone with the rows: the flag is 0 because the handler set it. The
    // lower-case name finds the flag that was stored in upper case.
    EXPECT_EQ(s.state().flag("replicacao").toInt(), 0);
    // The block failed as a whole: its update is gone too.
    EXPECT_EQ(rows(s, "select nome from velta.t where id = 1"), "um");
}

TEST_F(Blocks, VariablesIfSelectIntoAndOutBinds) {
    auto st = s.prepare(R"(
DECLARE
  v_total NUMBER := 0;
  v_nome  VARCHAR2(20);
  v_acum  NUMBER := 10;
BEGIN
  SELECT count(*), max(nome) INTO v_total, v_nome FROM velta.t WHERE id >= :minimo;
  IF v_total > 1 THEN
    :faixa := 'muitos';
  ELSIF v_total = 1 THEN
    :faixa := 'um';
  ELSE
    :faixa := 'nenhum';
  END IF;
  VELTA_MAT.CONTA_T(:minimo, :total, v_acum);
  :acum := v_acum;
  :nome := v_nome || '!';
END;)");
    // One bind serves both uses of :minimo. With 2 only 'dois' qualifies: the count is 1, the
    // ELSIF branch runs, and CONTA_T turns v_acum from 10 into 11.
    st.bind("minimo", 2);
    st.execute();
    EXPECT_EQ(st.param("faixa").toString(), "um");
    EXPECT_EQ(st.param("total").toInt(), 1);
    EXPECT_EQ(st.param("acum").toInt(), 11);
    EXPECT_EQ(st.param("nome").toString(), "dois!");
    // The same prepared block runs again with a new value; two rows now qualify, so the first
    // branch must replace the earlier :faixa.
    st.bind("minimo", 1);
    st.execute();
    EXPECT_EQ(st.param("faixa").toString(), "muitos");
}

TEST_F(Blocks, ExceptionHandlers) {
    auto st = s.prepare(R"(
DECLARE
  v VARCHAR2(20);
  e_meu EXCEPTION;
BEGIN
  BEGIN
    SELECT nome INTO v FROM velta.t WHERE id = 99;
  EXCEPTION WHEN NO_DATA_FOUND THEN
    :r1 := 'sem dados';
  END;
  BEGIN
    SELECT nome INTO v FROM velta.t;
  EXCEPTION WHEN TOO_MANY_ROWS THEN
    :r2 := 'muitos';
  END;
  BEGIN
    RAISE e_meu;
  EXCEPTION WHEN e_meu THEN
    :r3 := 'meu';
  END;
  BEGIN
    RAISE_APPLICATION_ERROR(-20005, 'falhou');
  EXCEPTION WHEN OTHERS THEN
    :r4 := SQLERRM;
    :r5 := SQLCODE;
  END;
END;)");
    // Every inner block handles its own error, so control reaches the next one and all five out
    // binds get a value in a single run.
    st.execute();
    EXPECT_EQ(st.param("r1").toString(), "sem dados");
    EXPECT_EQ(st.param("r2").toString(), "muitos");
    EXPECT_EQ(st.param("r3").toString(), "meu");
    EXPECT_EQ(st.param("r4").toString(), "ORA-20005: falhou");
    // SQLCODE is negative inside the block, while oraCode in the next test gives the same kind of
    // error as a positive number.
    EXPECT_EQ(st.param("r5").toInt(), -20005);
}

TEST_F(Blocks, UnhandledErrorsReachTheCaller) {
    std::string msg;
    EXPECT_EQ(oraCode([&] { s.execute("BEGIN RAISE_APPLICATION_ERROR(-20001, 'x'); END;"); }, &msg), 20001);
    EXPECT_EQ(msg, "ORA-20001: x");
    // A SELECT INTO that finds no row and has no handler leaves the block as ORA-01403.
    EXPECT_EQ(oraCode([&] { s.execute("DECLARE v NUMBER; BEGIN SELECT id INTO v FROM velta.t WHERE id = 0; END;"); }),
              1403);
    // A declared exception without a handler has no number of its own and surfaces as ORA-06510.
    EXPECT_EQ(oraCode([&] { s.execute("DECLARE e EXCEPTION; BEGIN RAISE e; END;"); }), 6510);
    EXPECT_EQ(oraCode([&] { s.execute("BEGIN VELTA.NAO_EXISTE(1); END;"); }, &msg), 6550);
    EXPECT_NE(msg.find("VELTA.NAO_EXISTE"), std::string::npos);
    EXPECT_EQ(oraCode([&] { s.execute("BEGIN LOOP NULL; END LOOP; END;"); }, &msg), 3001);
    EXPECT_NE(msg.find("LOOP"), std::string::npos);
    // Inside a block a SELECT needs an INTO clause, so this is refused with the same code as an
    // unknown procedure.
    EXPECT_EQ(oraCode([&] { s.execute("BEGIN SELECT 1 FROM dual; END;"); }), 6550);
}

TEST_F(Blocks, RollbackInsideBlock) {
    s.begin();
    s.execute("INSERT INTO velta.t VALUES (5, 'cinco')");
    // ROLLBACK in the block also undoes row 5, inserted before it by the caller; row 6 comes after
    // it and stays.
    s.execute("BEGIN ROLLBACK; INSERT INTO velta.t VALUES (6, 'seis'); END;");
    EXPECT_EQ(rows(s, "select id from velta.t where id > 2 order by id"), "6");
}

TEST_F(Blocks, SetRoleGoesToTheRoleCheck) {
    std::string seenRole, seenPassword;
    s.setRoleCheck([&](Session&, const std::string& role, const std::string& password) {
        seenRole = role;
        seenPassword = password;
        // Raising from the callback is how a role is refused. The role arrives in upper case, the
        // password exactly as typed.
        if (password != "Segredo1") db::sqlite::raiseOra(1979, "missing or invalid password for role '" + role + "'");
    });
    s.execute("SET ROLE velta_user IDENTIFIED BY Segredo1");
    EXPECT_EQ(seenRole, "VELTA_USER");
    EXPECT_EQ(seenPassword, "Segredo1");
    EXPECT_EQ(s.state().role, "VELTA_USER");
    std::string msg;
    EXPECT_EQ(oraCode([&] { s.execute("SET ROLE VELTA_USER IDENTIFIED BY errada"); }, &msg), 1979);
    EXPECT_EQ(msg.find("errada"), std::string::npos);
}

TEST_F(Blocks, CallFromCode) {
    std::vector<Variant> args{1, Variant(), 5};
    // Out values come back in the same vector: two ids are at least 1, so P_TOTAL is 2 and P_ACUM
    // becomes 5 + 2 = 7.
    s.call("velta_mat.conta_t", args);
    EXPECT_EQ(args[1].toInt(), 2);
    EXPECT_EQ(args[2].toInt(), 7);
    // A short name finds the routine of the only schema that has it.
    std::vector<Variant> none;
    // No company was set in this test, so the function returns Null.
    EXPECT_EQ(s.call("PKG_VELTA.GET_EMPRESA", none).isNull(), true);
}

} // namespace
