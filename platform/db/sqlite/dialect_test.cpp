// The Oracle dialect, feature family by feature family: Oracle SQL in, rows out.
#include <gtest/gtest.h>

#include "db/sqlite/session.h"
#include "db/sqlite/testing.h"

using db::sqlite::ColumnType;
using db::sqlite::Session;
using db::sqlite::testing::oraCode;
using db::sqlite::testing::rows;

namespace {

// One statement and its whole result as rows() flattens it: "|" between columns, ";" between rows,
// Null as empty text. "1|N;2|?;3|S" is three rows of two columns, and "3|" is one row whose second
// column is Null.
struct Case {
    const char* sql;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter, so a
// failing case shows its SQL instead of the bytes of two pointers.
void PrintTo(const Case& c, std::ostream* os) { *os << c.sql; }

// Holds one session for every test that calls db(), including the DialectColumns tests, which are
// no part of this fixture. Those tests only read, and a new one must do the same: a row added to
// NOTA_ENTRADA would change the counts and lists expected elsewhere, depending on the order of the
// tests.
class Dialect : public ::testing::TestWithParam<Case> {
public:
    // The session is made at the first call, and the static local runs make() once even if calls
    // compete. It is left allocated until the process ends.
    static Session& db() {
        static Session* s = make();
        return *s;
    }

private:
    static Session* make() {
        db::sqlite::SessionOptions opt;
        opt.user = "joao";
        opt.userId = 42;
        auto* s = new Session(":memory:", opt);
        // A fixed clock makes the SYSDATE cases repeatable: SYSDATE is 01/04/2024 09:00, so
        // TRUNC(SYSDATE) + 0.5 must be noon of that day.
        s->setServerClock([] { return core::encodeDateTime(2024, 4, 1, 9, 0, 0); });
        // GET_EMPRESA, registered below, reads this back, which is why the session function cases
        // expect 3.
        s->state().company = 3;
        // The cases lean on details of these rows. Note 2 has an empty OBS, which has to be stored
        // as Null; note 3 has 2.675 for a NUMBER(15,2) column and a time of day after noon;
        // supplier 3 has no note, so it shows up in the outer joins and in NOT IN. The names
        // change letter case between statements and still mean the same tables.
        s->runScript(R"(
CREATE TABLE VELTA_MAT.NOTA_ENTRADA (
  ID NUMBER(10) NOT NULL PRIMARY KEY, NUMERO NUMBER(10), FORNECEDOR NUMBER(10),
  EMISSAO DATE, VALOR NUMBER(15,2), OBS VARCHAR2(60));
CREATE TABLE Velta_fis.Fornecedor (CODIGO NUMBER(10) PRIMARY KEY, NOME VARCHAR2(60) NOT NULL);
CREATE SEQUENCE VELTA_MAT.SQ_X;
INSERT INTO velta_mat.nota_entrada VALUES (1, 100, 1, TO_DATE('15/03/2024','DD/MM/YYYY'), 10.5, 'a');
INSERT INTO velta_mat.nota_entrada VALUES (2, 101, 1, TO_DATE('31/03/2024','DD/MM/YYYY'), 20, '');
INSERT INTO velta_mat.nota_entrada VALUES (3, 102, 2, TO_DATE('29/02/2024 13:30','DD/MM/YYYY HH24:MI'), 2.675, 'c');
INSERT INTO velta_fis.fornecedor VALUES (1, 'Ação Ltda');
INSERT INTO velta_fis.fornecedor VALUES (2, 'Beta');
INSERT INTO velta_fis.fornecedor VALUES (3, 'Gama');
)");
        auto& reg = s->registry();
        reg.addFunction("VELTA.PKG_VELTA.GET_NO_INSERT",
                        [](Session&, const std::vector<core::Variant>&) { return core::Variant(1); });
        // The company is taken from the session handed to the routine at each call, not captured
        // here, so a change of state() would show in the next call.
        reg.addFunction("VELTA.PKG_VELTA.GET_EMPRESA",
                        [](Session& ss, const std::vector<core::Variant>&) { return ss.state().company; });
        // at() throws when the call gives no argument, where operator[] would read past the end of
        // the vector.
        reg.addFunction("VELTA_MAT.F_DOBRO", [](Session&, const std::vector<core::Variant>& a) {
            return core::Variant(a.at(0).toDouble() * 2);
        });
        return s;
    }
};

// The streamed text is evaluated only when the comparison fails, so translate() costs nothing on a
// passing case and shows the SQLite text on a failing one.
TEST_P(Dialect, Rows) {
    const Case& c = GetParam();
    EXPECT_EQ(rows(db(), c.sql), c.expected) << c.sql << "\n  -> " << db().translate(c.sql);
}

// Comments before the select list and at the end of a line must not disturb the statement, and a
// column may be qualified by alias, by table or by schema and table. DUAL answers with its one row
// with or without a schema in front.
INSTANTIATE_TEST_SUITE_P(NamesAndDual, Dialect, ::testing::Values(
    Case{"SELECT dummy FROM dual", "X"},
    Case{"select 1 + 1 from velta.dual", "2"},
    Case{"SELECT /*PRG# 6773*/ numero FROM Velta_Mat.Nota_Entrada WHERE id = 1", "100"},
    Case{"select n.numero -- comment\n from VELTA_MAT.NOTA_ENTRADA n where n.ID = 2", "101"},
    Case{"select nota_entrada.numero from velta_mat.nota_entrada where velta_mat.nota_entrada.id = 3", "102"},
    Case{"select count(*) from (select * from velta_mat.nota_entrada where fornecedor = 1)", "2"},
    Case{"select x.c from (select count(*) c from velta_mat.nota_entrada) x", "3"}));

// An empty text is Null: OBS = '' matches no row while IS NULL finds note 2. Concatenation skips
// Nulls, so 'a' || null || 'b' is "ab", and 'n' || 1.5 || 2 is "n1,52" because the number is
// written with the decimal comma of the session. DECODE, unlike "=", takes Null as equal to Null,
// hence "nulo" for note 2.
INSTANTIATE_TEST_SUITE_P(NullSemantics, Dialect, ::testing::Values(
    Case{"select nvl(obs, 'z') from velta_mat.nota_entrada order by id", "a;z;c"},
    Case{"select count(*) from velta_mat.nota_entrada where obs = ''", "0"},
    Case{"select count(*) from velta_mat.nota_entrada where obs is null", "1"},
    Case{"select 'a' || null || 'b', null || null, 'n' || 1.5 || 2 from dual", "ab||n1,52"},
    Case{"select nvl2(obs, 1, 0) from velta_mat.nota_entrada order by id", "1;0;1"},
    Case{"select decode(fornecedor, 1, 'um', 2, 'dois', 'outro') from velta_mat.nota_entrada order by id", "um;um;dois"},
    Case{"select decode(obs, null, 'nulo', obs) from velta_mat.nota_entrada order by id", "a;nulo;c"},
    Case{"select case when valor > 10 then 'alto' when valor > 5 then 'medio' else 'baixo' end from "
         "velta_mat.nota_entrada order by id", "alto;alto;baixo"},
    Case{"select case fornecedor when 1 then 'um' end from velta_mat.nota_entrada order by id", "um;um;"},
    Case{"select coalesce(null, null, 3), nullif(1, 1) from dual", "3|"}));

// Halves round away from zero in decimal: 2.675 gives 2.68 although its nearest double lies just
// below it, and -0.5 gives -1. MOD keeps the sign of the dividend. 1234567 has seven digits for
// the six of '999G999', so the field is filled with eight signs, seven for the model and one for
// the sign; '000' keeps that sign place as a blank before 005.
INSTANTIATE_TEST_SUITE_P(Numbers, Dialect, ::testing::Values(
    Case{"select round(2.675, 2), round(-0.5), trunc(2.679, 2), round(1234.5, -2) from dual", "2.68|-1|2.67|1200"},
    Case{"select /*PRG #1757*/ round(valor, 2) valor from velta_mat.nota_entrada where id = 3", "2.68"},
    Case{"select 7 / 2, 6 / 2, -7 / 2 from dual", "3.5|3|-3.5"},
    Case{"select mod(10, 3), mod(-10, 3), floor(-1.5), ceil(1.2), abs(-3), sign(-2), power(2, 10) from dual",
         "1|-1|-2|2|3|-1|1024"},
    Case{"select greatest(1, 5, 3), least(4, 2), greatest(1, null) from dual", "5|2|"},
    Case{"select count(*) from velta_mat.nota_entrada where numero = '100'", "1"},
    Case{"select to_number('1.234,5', '9G999D9'), to_number('12,5'), to_number(' 7 ') from dual", "1234.5|12.5|7"},
    Case{"select to_char(1234.5, 'FM999G999G990D00'), to_char(0.5, 'FM990D00'), to_char(-3, 'FM990') from dual",
         "1.234,50|0,50|-3"},
    Case{"select to_char(1234567, '999G999'), to_char(5, '000'), to_char(1.5), to_char(0.25) from dual",
         "########| 005|1,5|,25"}));

// Positions and lengths count characters, not bytes: 'ação' has length 4 in six bytes of UTF-8.
// SUBSTR takes start 0 as 1 and a negative start from the end; results without characters come
// back as Null. TRANSLATE maps a to x and drops b, which has no partner in 'x'. LIKE heeds letter
// case, so 'a%' does not match "Ação Ltda".
INSTANTIATE_TEST_SUITE_P(Text, Dialect, ::testing::Values(
    Case{"select lpad('7', 3, '0'), rpad('ab', 4, '*'), lpad('abcdef', 3), lpad('x', 0) from dual", "007|ab**|abc|"},
    Case{"select substr('abcdef', 2, 3), substr('abcdef', -2), substr('abc', 0, 1), substr('abc', 5) from dual",
         "bcd|ef|a|"},
    Case{"select instr('abcabc', 'b'), instr('abcabc', 'b', 1, 2), instr('abcabc', 'b', -1), instr('abc', 'z') from dual",
         "2|5|5|0"},
    Case{"select length('ação'), upper('ação'), lower('ABC'), initcap('joão da silva') from dual",
         "4|AÇÃO|abc|João Da Silva"},
    Case{"select trim('  x  '), ltrim('xxy', 'x'), rtrim('yxx', 'x'), trim(leading '0' from '007'), trim('  ') from dual",
         "x|y|y|7|"},
    Case{"select replace('a-b-c', '-', ''), replace('a-b', '-'), translate('abc', 'ab', 'x') from dual", "abc|ab|xc"},
    Case{"select nome from velta_fis.fornecedor where nome like 'B%' or nome like 'a%'", "Beta"},
    Case{"select chr(65) || ascii('a') from dual", "A97"}));

// ADD_MONTHS from 31 January lands on 29 February, the last day there is, and MONTHS_BETWEEN of
// two month ends is a whole number, here 1. Rounding 29/02 13:30 moves to the next day because
// noon has passed. Text compared with a date is read as DD/MM/YYYY, and separators may differ from
// those of the model. Only notes 1 and 2 fall between 1 March and SYSDATE.
INSTANTIATE_TEST_SUITE_P(Dates, Dialect, ::testing::Values(
    Case{"select to_char(emissao, 'DD/MM/YYYY HH24:MI:SS') from velta_mat.nota_entrada where id = 3", "29/02/2024 13:30:00"},
    Case{"select to_char(emissao, 'FMDD \"de\" Month \"de\" YYYY') from velta_mat.nota_entrada where id = 1",
         "15 de Março de 2024"},
    Case{"select to_date('01/02/2024', 'DD-MM-YYYY'), to_date('2024-03-05 14:07:09', 'YYYY-MM-DD HH24:MI:SS') from dual",
         "2024-02-01 00:00:00|2024-03-05 14:07:09"},
    Case{"select to_date('05/03/24 02:07 PM', 'DD/MM/YY HH:MI AM'), to_date('5.3.2024', 'DD/MM/YYYY') from dual",
         "2024-03-05 14:07:00|2024-03-05 00:00:00"},
    Case{"select add_months(to_date('31/01/2024','DD/MM/YYYY'), 1), add_months(to_date('15/01/2024','DD/MM/YYYY'), -2),"
         " last_day(to_date('10/02/2023','DD/MM/YYYY')) from dual",
         "2024-02-29 00:00:00|2023-11-15 00:00:00|2023-02-28 00:00:00"},
    Case{"select months_between(to_date('15/03/2024','DD/MM/YYYY'), to_date('15/01/2024','DD/MM/YYYY')),"
         " months_between(to_date('29/02/2024','DD/MM/YYYY'), to_date('31/01/2024','DD/MM/YYYY')) from dual", "2|1"},
    Case{"select trunc(emissao), trunc(emissao, 'MM'), round(emissao), trunc(emissao, 'YYYY') from "
         "velta_mat.nota_entrada where id = 3",
         "2024-02-29 00:00:00|2024-02-01 00:00:00|2024-03-01 00:00:00|2024-01-01 00:00:00"},
    Case{"select emissao - to_date('01/03/2024','DD/MM/YYYY'), emissao + 1 from velta_mat.nota_entrada where id = 1",
         "14|2024-03-16 00:00:00"},
    Case{"select sysdate, trunc(sysdate) + 0.5 from dual", "2024-04-01 09:00:00|2024-04-01 12:00:00"},
    Case{"select count(*) from velta_mat.nota_entrada where emissao = '15/03/2024'", "1"},
    Case{"select count(*) from velta_mat.nota_entrada where emissao between to_date('01/03/2024','DD/MM/YYYY') and sysdate",
         "2"},
    Case{"select to_char(sysdate) from dual", "01/04/2024"},
    Case{"select extract(year from sysdate), extract(month from sysdate) from dual", "2024|4"}));

// Nulls sort last ascending and first descending, unless NULLS FIRST says otherwise. With a Null
// in the list, a value not found is unknown to both IN and NOT IN: for the list (1, 2, 100, null),
// 100 gives "N", while 101 and 102 match neither branch and reach "?". The (+) join keeps supplier
// 3 with an empty note id.
INSTANTIATE_TEST_SUITE_P(QueriesAndJoins, Dialect, ::testing::Values(
    Case{"select fornecedor from velta_mat.nota_entrada minus select codigo from velta_fis.fornecedor where codigo = 2",
         "1"},
    Case{"select codigo from velta_fis.fornecedor union select fornecedor from velta_mat.nota_entrada order by 1", "1;2;3"},
    Case{"select count(*) from (select codigo from velta_fis.fornecedor union all select fornecedor from "
         "velta_mat.nota_entrada)", "6"},
    Case{"select n.numero, f.nome from velta_mat.nota_entrada n join velta_fis.fornecedor f on f.codigo = n.fornecedor "
         "where n.id = 3", "102|Beta"},
    Case{"select f.codigo, count(n.id) from velta_fis.fornecedor f left outer join velta_mat.nota_entrada n on "
         "n.fornecedor = f.codigo group by f.codigo order by f.codigo", "1|2;2|1;3|0"},
    Case{"select f.codigo, n.id from velta_fis.fornecedor f, velta_mat.nota_entrada n where n.fornecedor(+) = f.codigo "
         "and f.codigo = 3", "3|"},
    Case{"select nome from velta_fis.fornecedor f where exists (select 1 from velta_mat.nota_entrada n where "
         "n.fornecedor = f.codigo) order by nome", "Ação Ltda;Beta"},
    Case{"select nome from velta_fis.fornecedor where codigo not in (select fornecedor from velta_mat.nota_entrada)",
         "Gama"},
    Case{"select nome from velta_fis.fornecedor where codigo in (1, 3) order by codigo desc", "Gama;Ação Ltda"},
    Case{"select fornecedor, sum(valor) from velta_mat.nota_entrada group by fornecedor having count(*) > 1", "1|30.5"},
    Case{"select obs from velta_mat.nota_entrada order by obs desc", ";c;a"},
    Case{"select obs from velta_mat.nota_entrada order by obs", "a;c;"},
    Case{"select obs from velta_mat.nota_entrada order by obs nulls first", ";a;c"},
    Case{"select (select max(numero) from velta_mat.nota_entrada) from dual", "102"},
    // Lists of constants outside a condition, Nulls as IN and NOT IN have them.
    Case{"select id, case when obs in ('x', 'y', 'c', 'z') then 'S' when not (obs in ('x', 'y', 'c', 'z')) then 'N' "
         "else '?' end from velta_mat.nota_entrada order by id", "1|N;2|?;3|S"},
    Case{"select id, case when obs not in ('a', 'x', 'y') then 'S' when obs in ('a', 'x', 'y') then 'N' else '?' end "
         "from velta_mat.nota_entrada order by id", "1|N;2|?;3|S"},
    Case{"select id, case when numero not in (1, 2, 100, null) then 'S' when numero in (1, 2, 100, null) then 'N' "
         "else '?' end from velta_mat.nota_entrada order by id", "1|N;2|?;3|?"},
    Case{"select id, case when numero in ('100', '102', '7') then 1 else 0 end from velta_mat.nota_entrada order by id",
         "1|1;2|0;3|1"},
    Case{"select id, case when nvl(obs, 'b') in ('q', 'r', 's', 't', 'b') then 1 else 0 end, "
         "case when substr(lpad(obs, 3, '0'), 3, 1) in ('q', 'c', 's') then 1 else 0 end "
         "from velta_mat.nota_entrada order by id", "1|0|0;2|1|0;3|0|1"}));

// A list of more than two constants in the select list is compared in place:
// no temporary b-tree is built at each run of the statement.
TEST_F(Dialect, ListaDeConstantesForaDaCondicaoSemArvoreTemporaria) {
    // Both lists have more than two constants, five and three, and one is tested with IN and the
    // other with NOT IN.
    const std::string sql = db().translate(
        "select case when nvl(obs, 'b') in ('q', 'r', 's', 't', 'b') then 1 end, "
        "case when numero not in (1, 2, 100) then 1 end from velta_mat.nota_entrada");
    // In SQLite's EXPLAIN output column 1 is the opcode name, and OpenEphemeral is the opcode that
    // creates a temporary b-tree. Each match adds a true, that is 1, so 0 means that neither list
    // builds one.
    int temporarias = 0;
    for (const auto& linha : db().queryRaw("EXPLAIN " + sql).rows)
        temporarias += linha.at(1).toString() == "OpenEphemeral";
    EXPECT_EQ(temporarias, 0) << sql;
}

// A registered function can be called in any letter case, and without parentheses when it takes no
// argument. USER gives JOAO although the session was opened as "joao", and UID gives the userId of
// the options.
INSTANTIATE_TEST_SUITE_P(SessionFunctions, Dialect, ::testing::Values(
    Case{"SELECT NVL(velta.pkg_velta.get_NO_INSERT,0) NO_INSERT from DUAL", "1"},
    Case{"select VELTA.PKG_VELTA.Get_Empresa EMPRESA from dual", "3"},
    Case{"select velta.pkg_velta.get_empresa() from dual", "3"},
    Case{"select velta_mat.f_dobro(21) from dual", "42"},
    Case{"select user, uid from dual", "JOAO|42"}));

// An unquoted name or alias is reported in capitals and a quoted one as written. An expression
// without an alias is named by its own text without blanks and in capitals, except inside a
// literal: nvl(nome, 'x') becomes NVL(NOME,'x').
TEST(DialectColumns, NamesAsOracleReportsThem) {
    Session& s = Dialect::db();
    auto st = s.prepare("select nome, nome apelido, nome \"Apelido\", count(*), nvl(nome, 'x'), f.codigo + 1 "
                        "from velta_fis.fornecedor f group by nome, f.codigo");
    std::vector<std::string> names;
    for (int i = 0; i < st.columnCount(); ++i) names.push_back(st.column(i).name);
    EXPECT_EQ(names, (std::vector<std::string>{"NOME", "APELIDO", "Apelido", "COUNT(*)", "NVL(NOME,'x')", "F.CODIGO+1"}));
    auto star = s.prepare("select * from velta_fis.fornecedor");
    EXPECT_EQ(star.column(0).name, "CODIGO");
    EXPECT_EQ(star.column(1).name, "NOME");
}

// The types are read from the prepared statement before a row is fetched. A declared scale decides
// between the numbers: ID, NUMBER(10), is Integer and VALOR, NUMBER(15,2), is Float. COUNT(*) has
// no declared size and is Float too.
TEST(DialectColumns, TypesOfExpressions) {
    Session& s = Dialect::db();
    auto st = s.prepare("select trunc(sysdate), to_date('01/01/2024','DD/MM/YYYY'), add_months(emissao, 1), "
                        "count(*), 'x' || 'y', emissao, valor, id from velta_mat.nota_entrada group by emissao, valor, id");
    std::vector<ColumnType> types;
    for (int i = 0; i < st.columnCount(); ++i) types.push_back(st.column(i).type);
    EXPECT_EQ(types, (std::vector<ColumnType>{ColumnType::DateTime, ColumnType::DateTime, ColumnType::DateTime,
                                              ColumnType::Float, ColumnType::Text, ColumnType::DateTime,
                                              ColumnType::Float, ColumnType::Integer}));
}

// Uses a database of its own, since it creates and drops objects. With start 5 and step 2 the
// first NEXTVAL is 5 and the second 7; CURRVAL repeats 7 without moving the sequence. After the
// drop the name must fail just as one that was not created.
TEST(DialectSequences, NextvalAndCurrval) {
    Session s(":memory:");
    s.execute("CREATE SEQUENCE VELTA.SQ_A START WITH 5 INCREMENT BY 2");
    EXPECT_EQ(rows(s, "select velta.sq_a.nextval from dual"), "5");
    EXPECT_EQ(rows(s, "SELECT Velta.Sq_A.NEXTVAL SEQUENCIAL FROM DUAL"), "7");
    EXPECT_EQ(rows(s, "select velta.sq_a.currval from dual"), "7");
    EXPECT_EQ(oraCode([&] { s.query("select velta.sq_nada.nextval from dual"); }), 2289);
    EXPECT_EQ(oraCode([&] { s.execute("CREATE SEQUENCE VELTA.SQ_A"); }), 955);
    s.execute("DROP SEQUENCE velta.sq_a");
    EXPECT_EQ(oraCode([&] { s.query("select velta.sq_a.nextval from dual"); }), 2289);
}

// The statements build on each other, so their order matters: the update makes the row visible in
// the view, and the last delete relies on it still having ID 1.
TEST(DialectDml, DeleteUpdateInsertWithOracleForms) {
    Session s(":memory:");
    s.execute("CREATE TABLE VELTA.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(20) DEFAULT 'novo', DATA DATE, "
              "QTD NUMBER(10,2) DEFAULT 0 NOT NULL)");
    s.execute("CREATE UNIQUE INDEX VELTA.T_NOME ON VELTA.T (NOME)");
    s.execute("CREATE VIEW VELTA.V_T AS SELECT id, nome FROM velta.t WHERE qtd > 0");
    // The bound text has to be read day first when stored into the DATE column, giving 2 January.
    // NOME and QTD are left out and take their defaults.
    EXPECT_EQ(s.execute("INSERT INTO velta.t (id, data) VALUES (:id, :data)", {1, "02/01/2024"}), 1);
    EXPECT_EQ(rows(s, "select nome, data, qtd from velta.t"), "novo|2024-01-02 00:00:00|0");
    // SET accepts columns with and without the alias. QTD goes from 0 to 1.5, which satisfies the
    // view's qtd > 0, so the next query finds the row there.
    EXPECT_EQ(s.execute("UPDATE velta.t t SET t.qtd = t.qtd + 1.5, data = '03/01/2024' WHERE t.id = 1"), 1);
    EXPECT_EQ(rows(s, "select id, nome from velta.v_t"), "1|novo");
    // DUAL must look like a real table of one row here too: the update reports one row changed.
    EXPECT_EQ(s.execute("UPDATE DUAL SET DUMMY = DUMMY"), 1);
    s.execute("ALTER TABLE velta.t ADD (EXTRA VARCHAR2(5))");
    EXPECT_EQ(s.execute("update velta.t set extra = 'e'"), 1);
    EXPECT_EQ(s.execute("DELETE velta.t WHERE id = 1"), 1);
    EXPECT_EQ(rows(s, "select count(*) from velta.t"), "0");
}

// The code is the number after "ORA-" without leading zeros or sign, 942 for ORA-00942.
struct ErrorCase {
    const char* sql;
    int code;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.sql; }

class DialectErrors : public ::testing::TestWithParam<ErrorCase> {};

// All cases share one session with two rows. That holds because every statement in the list is
// meant to fail and so leaves the table as it was, whatever the order of the cases.
TEST_P(DialectErrors, CarryOracleCodes) {
    static Session* s = [] {
        auto* ss = new Session(":memory:");
        ss->execute("CREATE TABLE VELTA.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(20) NOT NULL)");
        ss->execute("INSERT INTO VELTA.T VALUES (1, 'a')");
        ss->execute("INSERT INTO VELTA.T VALUES (2, 'b')");
        return ss;
    }();
    std::string message;
    // The call fills message while the comparison is evaluated; the message is streamed only
    // afterwards, so it already holds the error text.
    EXPECT_EQ(oraCode([&] { s->query(GetParam().sql); }, &message), GetParam().code) << message;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", GetParam().code);
    // rfind with position 0 can match at the very start only, which makes it a test for the prefix
    // without searching the rest.
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
}

// An empty text in a NOT NULL column must give the same 1400 as a missing value. The date cases
// tell their causes apart: text left over after the model is 1830, month 13 is 1843 and 30
// February is 1847.
INSTANTIATE_TEST_SUITE_P(All, DialectErrors, ::testing::Values(
    ErrorCase{"select * from velta.nao_existe", 942},
    ErrorCase{"insert into velta.t values (1, 'x')", 1},
    ErrorCase{"insert into velta.t (id) values (3)", 1400},
    ErrorCase{"insert into velta.t values (3, '')", 1400},
    ErrorCase{"select velta.sq_nada.nextval from dual", 2289},
    ErrorCase{"select coluna_nada from velta.t", 904},
    ErrorCase{"select funcao_nada(1) from dual", 904},
    ErrorCase{"select velta.pkg_nada.f(1) from dual", 904},
    ErrorCase{"select from dual", 936},
    ErrorCase{"select 1 from dual xx yy", 933},
    ErrorCase{"frobnicate the table", 900},
    ErrorCase{"select 'abc from dual", 1756},
    ErrorCase{"select level from dual connect by level < 3", 3001},
    ErrorCase{"select 1 / 0 from dual", 1476},
    ErrorCase{"select to_number('abc') from dual", 1722},
    ErrorCase{"select to_date('01/01/2024 10:00', 'DD/MM/YYYY') from dual", 1830},
    ErrorCase{"select to_date('01/13/2024', 'DD/MM/YYYY') from dual", 1843},
    ErrorCase{"select to_date('30/02/2024', 'DD/MM/YYYY') from dual", 1847},
    ErrorCase{"select nvl(1) from dual", 909}));

// The message is Oracle's wording alone, while detail must still carry what SQLite said, so the
// cause can be found.
TEST(DialectErrorsDetail, KeepsTheEngineMessage) {
    Session s(":memory:");
    std::string message, detail;
    EXPECT_EQ(oraCode([&] { s.query("select * from velta.nada"); }, &message, &detail), 942);
    EXPECT_EQ(message, "ORA-00942: table or view does not exist");
    EXPECT_NE(detail.find("no such table"), std::string::npos);
}

} // namespace
