// Queries, update objects and cached updates on a real SQLite database file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/errors.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "db/query.h"
#include "db/storedproc.h"
#include "db/updatesql.h"

namespace {

namespace fs = std::filesystem;
using core::Variant;
using db::DataSetState;
using db::FieldType;

// Gives each test a new SQLite file with three NOTA rows, a query q with cached updates over them,
// and an update object upd that writes q's changes back. The tests drive q as a screen would
// (edit, post, applyUpdates, commitUpdates) and then look at the outcome twice: in the dataset
// itself, and through stored or storedNames, which open a second session on the same file. grava
// and exclui hold the save and delete sequences that several tests run with failing steps.
class QueryFixture : public ::testing::Test {
public:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The suite and test names keep the files of different tests apart. For a parameterized
        // test both names contain slashes, so the path gets extra levels, which is why
        // create_directories is used below rather than create_directory.
        dir = fs::temp_directory_path() / ("velta_db_" + std::string(info->test_suite_name()) + "_" + info->name());
        // A directory left by an interrupted run would still hold the tables, and the CREATE TABLE
        // statements below would then fail.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "velta.db").string();
        database.setParams({"SERVER NAME=" + path, "USER NAME=velta"});
        database.open();
        // The rows are chosen for their gaps: row 2 has no VALOR, row 3 has no DATA. DATA is
        // stored as a day number with the time as its fraction, so 45000 is 15/03/2023 and
        // 45001.25 is six in the morning of the day after. Many tests depend on the names Ana,
        // Bia, Caio in ID order.
        database.session().runScript(
            "CREATE TABLE VELTA_MAT.NOTA (ID NUMBER(10) NOT NULL PRIMARY KEY, NOME VARCHAR2(40) NOT NULL,\n"
            "  VALOR NUMBER(15,2), DATA DATE);\n"
            "CREATE TABLE VELTA_MAT.HISTORICO (ID NUMBER(10), TEXTO VARCHAR2(60));\n"
            "INSERT INTO VELTA_MAT.NOTA (ID, NOME, VALOR, DATA) VALUES (1, 'Ana', 10.5, 45000);\n"
            "INSERT INTO VELTA_MAT.NOTA (ID, NOME, VALOR, DATA) VALUES (2, 'Bia', NULL, 45001.25);\n"
            "INSERT INTO VELTA_MAT.NOTA (ID, NOME, VALOR, DATA) VALUES (3, 'Caio', 2.75, NULL);\n");
        // The database is registered as "Data_Base"; the lower-case spelling here makes every test
        // depend on the case-insensitive lookup.
        q.setDatabaseName("data_base");
        q.setCachedUpdates(true);
        // The marker comments get lines of their own, so that a test can find one by its line
        // index and cut the SQL there.
        q.sql().add("SELECT /*PRG# 1*/ N.ID, N.NOME, N.VALOR, N.DATA");
        q.sql().add("FROM VELTA_MAT.NOTA N");
        q.sql().add("/* Clausula WHERE */");
        q.sql().add("WHERE N.ID >= :MINIMO");
        q.sql().add("/* Clausula ORDER BY */");
        q.sql().add("ORDER BY N.ID");
        // The parameter exists only once the SQL naming it has been added, so this must follow the
        // sql() lines. With 0 all three rows pass the WHERE; left without a value, the query would
        // refuse to open.
        q.paramByName("MINIMO").setAsFloat(0);
        upd.setDataSet(&q);
        // :ID is the field's current value and :OLD_ID the value the row had when read. The WHERE
        // uses the old one so that a row whose key was edited is still found.
        upd.modifySql().setText("UPDATE VELTA_MAT.NOTA SET ID = :ID, NOME = :NOME, VALOR = :VALOR, DATA = :DATA\n"
                                "WHERE ID = :OLD_ID");
        upd.insertSql().setText("INSERT INTO VELTA_MAT.NOTA (ID, NOME, VALOR, DATA) VALUES (:ID, :NOME, :VALOR, :DATA)");
        upd.deleteSql().setText("DELETE VELTA_MAT.NOTA WHERE ID = :OLD_ID");
    }
    void TearDown() override {
        // The query is closed before its database, and the database before its file is removed,
        // since some platforms do not delete a file that is still open.
        q.close();
        database.close();
        fs::remove_all(dir);
    }

    // What another connection sees (committed data only).
    Variant stored(const std::string& sql) {
        // A separate session is opened for each call, so the value is read from the file as it is
        // now and not from the connection under test, which would also see its own uncommitted
        // writes.
        db::sqlite::Session other(path);
        return other.selectValue(sql);
    }
    std::string storedNames() {
        db::sqlite::Session other(path);
        std::string r;
        // The separator is added only once the result has text, so the three seed rows give
        // "Ana,Bia,Caio". ORDER BY ID makes the string comparable whatever order the rows were
        // written in.
        for (const auto& row : other.query("SELECT NOME FROM VELTA_MAT.NOTA ORDER BY ID").rows)
            r += (r.empty() ? "" : ",") + row.at(0).toString();
        return r;
    }

    // The save pattern of a detail screen.
    void grava(db::Query& t, const std::function<void(int)>& onCommit) {
        // A transaction the caller already opened is joined instead of nested. It is then also
        // ended here, by the commit or the rollback, together with whatever the caller wrote in it
        // before.
        if (!database.inTransaction()) database.startTransaction();
        try {
            // The post is inside the try because its beforePost and afterPost handlers may throw.
            // It only puts the row in the cache; applyUpdates sends it to the database, and
            // onCommit runs last so that it can still refuse the whole save.
            t.post();
            t.applyUpdates();
            onCommit(0);
            if (database.inTransaction()) database.commit();
        } catch (...) {
            // The rollback undoes the database side only. The cache still holds the user's values,
            // and edit() puts the row back in the Edit state with them, whether the failure came
            // before the post, after it or while applying.
            if (database.inTransaction()) database.rollback();
            t.edit();
            throw;
        }
        // Reached only after a successful commit. commitUpdates drops the pending changes and
        // makes the current values the old ones, so calling it before the commit would leave
        // nothing to save again after a failure.
        t.commitUpdates();
    }

    // The delete pattern of a detail screen.
    void exclui(db::Query& t, const std::function<void(int)>& onCommit) {
        // Follows the same order as grava: remove only marks the row in the cache, applyUpdates
        // runs the DELETE, and the hook gets 1 instead of 0 while the transaction is still open.
        if (!database.inTransaction()) database.startTransaction();
        try {
            t.remove();
            t.applyUpdates();
            onCommit(1);
            if (database.inTransaction()) database.commit();
        } catch (...) {
            if (database.inTransaction()) database.rollback();
            // A failed delete has no edit to go back to, so the cache is cancelled. That returns
            // the deleted row, and it also discards every other change that was pending in the
            // dataset.
            t.cancelUpdates();
            throw;
        }
        t.commitUpdates();
    }

    fs::path dir;
    std::string path;
    // Members are destroyed in reverse order: the update object first, then the query it is
    // attached to, then the database the query reads from. Moving the database below the query
    // would turn that around.
    db::Database database{"Data_Base"};
    db::Query q{"Q_Nota"};
    db::UpdateSql upd{"Upd_Nota"};
};

TEST_F(QueryFixture, FieldsAreTypedFromTheTableAndFoundByAnyCase) {
    q.open();
    EXPECT_EQ(q.fieldCount(), 4);
    const db::Field& nome = q.fieldByName("nome");
    EXPECT_EQ(nome.dataType(), FieldType::String);
    // The length comes from the declaration VARCHAR2(40), not from the longest name read.
    EXPECT_EQ(nome.size(), 40);
    EXPECT_EQ(nome.origin(), "VELTA_MAT.NOTA.NOME");
    EXPECT_EQ(q.fieldByName("Valor").dataType(), FieldType::Float);
    EXPECT_EQ(q.field(3).dataType(), FieldType::DateTime);
    EXPECT_EQ(q.field(0).fieldName(), "ID");
    // A whole day number is shown as a date alone. The next row's 45001.25 has a fraction, 0.25 of
    // 24 hours, and so is shown with 06:00:00.
    EXPECT_EQ(q.fieldByName("DATA").displayText(), "15/03/2023");
    q.next();
    EXPECT_TRUE(q.fieldByName("VALOR").isNull());
    EXPECT_EQ(q.fieldByName("DATA").displayText(), "16/03/2023 06:00:00");
    // The cursor is on the second row here, yet the count covers the whole result.
    EXPECT_EQ(q.recordCount(), 3);
}

// The update statement gets each value as its field has it (normalized to the
// field's type), also where the row is stored in another type: here VALOR is
// declared Integer over a NUMBER(15,2) column, so a row applied writes the
// field's value, not the 10.5 read; an untouched empty key still finds its row.
TEST_F(QueryFixture, AppliedRowsBindTheValuesAsTheirFieldsHaveThem) {
    db::FieldDef valor;
    valor.name = "VALOR";
    valor.type = FieldType::Integer;
    q.declareField(valor);
    q.open();
    ASSERT_EQ(q.fieldByName("VALOR").value().kind(), Variant::Kind::Integer);
    // The integer is taken from the field rather than written as 10 or 11, so the test does not
    // depend on how 10.5 is rounded. It only demands that the stored value equals what the field
    // showed.
    const std::int64_t asField = q.fieldByName("VALOR").asInteger();
    // Only NOME is edited, but the modify statement sets all four columns, so VALOR is written as
    // well, from the field's integer.
    q.edit();
    q.fieldByName("NOME").setAsString("Ana Maria");
    q.post();
    q.append();
    q.fieldByName("ID").setAsInteger(4);
    q.fieldByName("NOME").setAsString("Duda");
    q.fieldByName("VALOR").setAsFloat(7.0);
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(stored("SELECT NOME FROM VELTA_MAT.NOTA WHERE ID = 1").toString(), "Ana Maria");
    EXPECT_EQ(stored("SELECT VALOR FROM VELTA_MAT.NOTA WHERE ID = 1").toDouble(), static_cast<double>(asField));
    EXPECT_EQ(stored("SELECT VALOR FROM VELTA_MAT.NOTA WHERE ID = 4").toDouble(), 7.0);
    // DATA was never assigned in the appended row, so the insert statement must bind it as Null
    // instead of refusing it as a parameter without a value.
    EXPECT_TRUE(stored("SELECT DATA FROM VELTA_MAT.NOTA WHERE ID = 4").isNull());
}

TEST_F(QueryFixture, DeclaredFieldsOverrideTheResultType) {
    db::FieldDef id;
    // Written in lower case although the column is ID, to show that a declared field is matched to
    // its column without regard to case.
    id.name = "id";
    id.type = FieldType::Integer;
    q.declareField(id);
    q.open();
    EXPECT_EQ(q.fieldByName("ID").dataType(), FieldType::Integer);
    EXPECT_EQ(q.fieldByName("ID").value().kind(), Variant::Kind::Integer);
    EXPECT_STREQ(q.fieldByName("ID").className(), "TIntegerField");
    q.close();

    // A declared field with no column in the result must make the opening fail. The earlier
    // declaration of ID is still in force, so the list now holds one field that matches and one
    // that does not.
    db::FieldDef missing;
    missing.name = "NAO_EXISTE";
    missing.type = FieldType::String;
    q.declareField(missing);
    EXPECT_THROW(q.open(), core::Exception);
    EXPECT_FALSE(q.active());
    // The failed opening left no field of the result behind (only the declared ones).
    EXPECT_EQ(q.findField("NOME"), nullptr);
    ASSERT_NE(q.findField("NAO_EXISTE"), nullptr);
    // With the declarations gone the same query opens again and builds its fields from the result,
    // so the failed opening did no lasting harm.
    q.clearDeclaredFields();
    q.open();
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Ana");
}

// A closed query opened again with the same statement keeps its fields (the
// same objects, found by the same names); what it reads is always the
// database as it is now, and a change of SQL, database or columns makes the
// fields and the names found anew.
TEST_F(QueryFixture, AReopenKeepsItsFieldsOnlyWhileItsColumnsStay) {
    q.setCachedUpdates(false);
    q.open();
    // The address is kept to prove that the reopened query has the very same Field object, which
    // callers holding a pointer or reference depend on.
    db::Field* nome = &q.fieldByName("NOME");
    const std::uint64_t version = q.fieldsVersion();
    q.close();
    // The row changes while the query is closed, so the kept fields must show new data: another
    // name, and a Null where 10.5 was read before.
    database.session().execute("UPDATE VELTA_MAT.NOTA SET NOME = 'Ana Maria', VALOR = NULL WHERE ID = 1");
    q.open();
    EXPECT_EQ(&q.fieldByName("NOME"), nome);
    EXPECT_EQ(q.fieldsVersion(), version);
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Ana Maria");
    EXPECT_TRUE(q.fieldByName("VALOR").isNull());
    q.close();

    struct Caso {
        const char* what;
        std::function<void()> change;
        const char* first;      // name of field 0 afterwards
        const char* gone;       // a name no longer found ("" for none)
        std::string firstValue;
        // False for the case whose SQL differs but whose columns do not. There the test leaves
        // open whether the fields are kept or made anew, and checks only names and values.
        bool newFields = true;   // the fields are made anew
    };
    // Declared before the cases because their lambdas capture it by reference, and because the
    // query points at it once the last case has run.
    db::Database other{"Outra_Base"};
    const std::string otherPath = (dir / "outra.db").string();
    // The cases run in order on the same query, each starting from what the one before left. For
    // example the third expects NOME to be gone because the second had it, and the fourth reuses
    // the third's SQL unchanged.
    const Caso casos[] = {
        {"other columns", [&] { q.sql().setText("SELECT NOME, ID FROM VELTA_MAT.NOTA ORDER BY ID"); }, "NOME",
         "VALOR", "Ana Maria"},
        {"same columns, other SQL",
         [&] { q.sql().setText("SELECT NOME, ID FROM VELTA_MAT.NOTA WHERE ID > 1 ORDER BY ID"); }, "NOME", "VALOR",
         "Bia", false},
        {"a column added to the table",
         [&] {
             // The open and close in this case give the query fields for the two-column table.
             // ALTER TABLE then adds EXTRA while the SQL text stays the same, so a reopen cannot
             // go by the text alone.
             q.sql().setText("SELECT * FROM VELTA_MAT.HISTORICO");
             database.session().execute("INSERT INTO VELTA_MAT.HISTORICO (ID, TEXTO) VALUES (7, 'primeiro')");
             q.open();
             q.close();
             database.session().runScript("ALTER TABLE VELTA_MAT.HISTORICO ADD (EXTRA VARCHAR2(10));\n");
             database.session().execute("UPDATE VELTA_MAT.HISTORICO SET EXTRA = 'novo'");
         },
         "ID", "NOME", "7"},
        {"another database",
         [&] {
             // This database has a table of the same name whose first column is CODIGO instead of
             // ID. The SQL is not touched, so the switch of database alone has to bring new
             // fields.
             other.setParams({"SERVER NAME=" + otherPath});
             other.open();
             other.session().runScript("CREATE TABLE VELTA_MAT.HISTORICO (CODIGO VARCHAR2(5), TEXTO VARCHAR2(60));\n"
                                       "INSERT INTO VELTA_MAT.HISTORICO (CODIGO, TEXTO) VALUES ('X1', 'outra');\n");
             q.setDatabase(&other);
         },
         "CODIGO", "EXTRA", "X1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = q.fieldsVersion();
        c.change();
        q.open();
        ASSERT_GT(q.fieldCount(), 0);
        EXPECT_EQ(q.field(0).fieldName(), c.first);
        EXPECT_EQ(q.findField(c.gone), nullptr);
        EXPECT_EQ(q.field(0).asString(), c.firstValue);
        // Looks up each field by its own name and expects the same object at the same position. A
        // name index left from the previous columns would return another field or none.
        for (int i = 0; i < q.fieldCount(); ++i) {
            EXPECT_EQ(q.findField(q.field(i).fieldName()), &q.field(i));
            EXPECT_EQ(q.field(i).index(), i);
        }
        if (c.newFields) {
            EXPECT_NE(q.fieldsVersion(), before);
        }
        q.close();
    }
    // The added column is read with its value.
    q.setDatabase(&database);
    q.sql().setText("SELECT * FROM VELTA_MAT.HISTORICO");
    q.open();
    ASSERT_NE(q.findField("EXTRA"), nullptr);
    EXPECT_EQ(q.fieldByName("EXTRA").asString(), "novo");
    q.close();
    // The query was moved back to the fixture's database before this one is closed, so nothing
    // still reads from it when it goes out of scope.
    other.close();
}

TEST_F(QueryFixture, ParametersAreOnePerNameAndSurviveSqlSurgery) {
    q.sql().setText("SELECT ID, NOME FROM VELTA_MAT.NOTA\n/* Clausula WHERE */\n"
                    "WHERE (ID >= :MINIMO OR :minimo IS NULL) AND NOME <> :1\n/* Clausula ORDER BY */\nORDER BY ID");
    // Four things look like names but :MINIMO and :minimo are one parameter, whatever their case,
    // and :1 is one named "1". Parameters are numbered by first appearance, so "1" has index 1.
    ASSERT_EQ(q.paramCount(), 2);
    EXPECT_EQ(q.param(1).name(), "1");
    EXPECT_DOUBLE_EQ(q.paramByName("minimo").asFloat(), 0);   // kept from the earlier text
    q.paramByName("MINIMO").setAsFloat(2);
    q.param(1).setAsString("Zé");
    q.open();
    // IDs from 2 up leave Bia and Caio, and neither is named Zé.
    EXPECT_EQ(q.recordCount(), 2);

    // Title-click sort: cut at the last ORDER BY marker and add a new ordering.
    const int at = q.sql().lastIndexOf("/* Clausula ORDER BY */");
    ASSERT_GT(at, 0);
    q.sql().truncate(at);
    EXPECT_FALSE(q.active());   // changing the SQL closes the query
    q.sql().add("/* Clausula ORDER BY */");
    q.sql().add("ORDER BY \"NOME\" DESC");
    // Both parameters are named in the lines that were kept, so they hold their values through the
    // truncation and both additions. The reopened query still returns two rows, now with Caio
    // first.
    EXPECT_DOUBLE_EQ(q.paramByName("MINIMO").asFloat(), 2);
    EXPECT_EQ(q.paramByName("1").asString(), "Zé");
    q.open();
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Caio");

    // A block switched off hides its parameter from the statement.
    q.sql().setText("SELECT COUNT(*) N FROM VELTA_MAT.NOTA WHERE 1 = 1 /*F(R) AND ID = ::FILTRO F(R)*/");
    // The doubled colon in ::FILTRO stands for a plain colon, so it names no parameter, and the
    // condition sits in a comment. The count is therefore over all three rows.
    EXPECT_EQ(q.paramCount(), 0);
    q.open();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 3);
    EXPECT_EQ(q.fieldByName("N").dataType(), FieldType::Float);
}

TEST_F(QueryFixture, AnUnboundParameterRefusesToRun) {
    q.sql().setText("SELECT * FROM VELTA_MAT.NOTA WHERE ID = :NOVO");
    // A parameter that was never given a value is not treated as Null: opening throws. Clearing it
    // is a deliberate Null, and since ID = NULL is true for no row, the query then opens empty.
    EXPECT_THROW(q.open(), core::Exception);
    q.paramByName("NOVO").clear();   // explicitly Null
    q.open();
    EXPECT_TRUE(q.isEmpty());
}

TEST_F(QueryFixture, BookmarksAndLocateAcrossAReopen) {
    q.open();
    // The search for "BIA" leaves the cursor on Bia, row 2. Reopening starts from the first row
    // again, so reaching ID 2 afterwards is the work of the bookmark, which must outlive the
    // close.
    ASSERT_TRUE(q.locate("NOME", Variant("BIA"), {.caseInsensitive = true}));
    const db::Bookmark b = q.bookmark();
    q.close();
    q.open();
    q.gotoBookmark(b);
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 2);
}

TEST_F(QueryFixture, SavePatternWritesAndCommits) {
    q.open();
    // Record numbers start at 1, so this is the row with ID 2.
    q.setRecNo(2);
    int hooks = 0;
    q.edit();
    q.fieldByName("NOME").setAsString("Beatriz");
    q.fieldByName("VALOR").setAsFloat(7.25);
    // The hook is expected to run once, with the transaction still open. After grava returns, the
    // transaction must be closed and the cache empty, and the second session must see both new
    // values.
    grava(q, [&](int kind) {
        EXPECT_EQ(kind, 0);
        EXPECT_TRUE(database.inTransaction());
        ++hooks;
    });
    EXPECT_EQ(hooks, 1);
    EXPECT_FALSE(database.inTransaction());
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(q.state(), DataSetState::Browse);
    EXPECT_EQ(stored("SELECT NOME FROM VELTA_MAT.NOTA WHERE ID = 2").toString(), "Beatriz");
    EXPECT_DOUBLE_EQ(stored("SELECT VALOR FROM VELTA_MAT.NOTA WHERE ID = 2").toDouble(), 7.25);
}

// Every failure of the save rolls back and returns to edit with the user's values.
struct SaveFailure {
    // Also the suffix of the generated test name, so it may hold only letters, digits and
    // underscores, and the value by which the test recognizes the CommitHook case.
    const char* name;
    std::function<void(QueryFixture&, db::Query&)> arm;       // installs the fault
    std::function<void(db::Query&)> fix;                      // removes it
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failing
// case would be shown as the raw bytes of the struct.
void PrintTo(const SaveFailure& c, std::ostream* os) { *os << c.name; }

class SavePatternFailure : public QueryFixture, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(SavePatternFailure, RollsBackAndReturnsToEditWithTheUsersValues) {
    const SaveFailure& c = GetParam();
    q.open();
    q.edit();
    q.fieldByName("NOME").setAsString("Ana Paula");
    q.fieldByName("VALOR").setAsFloat(99);
    bool hookFails = false;
    c.arm(*this, q);
    // The hook is a lambda inside the test that arm cannot reach, so this case is switched on by
    // its name and its arm and fix do nothing.
    if (std::string(c.name) == "CommitHook") hookFails = true;
    database.startTransaction();   // a transaction the caller opened is used and rolled back too
    // Written in the caller's transaction before the save starts. The count of 0 in HISTORICO
    // further down shows that the rollback took this row along with the failed update.
    database.execute("INSERT INTO VELTA_MAT.HISTORICO (ID, TEXTO) VALUES (1, 'antes')");
    EXPECT_ANY_THROW(grava(q, [&](int) {
        if (hookFails) throw core::DatabaseError(20001, "ORA-20001: recusado");
    }));
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Ana Paula");
    EXPECT_DOUBLE_EQ(q.fieldByName("VALOR").asFloat(), 99);
    EXPECT_EQ(storedNames(), "Ana,Bia,Caio");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM VELTA_MAT.HISTORICO").toInt(), 0);

    c.fix(q);
    hookFails = false;
    // The dataset is still in Edit with the typed values, so a second save works without entering
    // them again. The earlier transaction is gone, so this time grava opens its own.
    grava(q, [](int) {});
    EXPECT_EQ(storedNames(), "Ana Paula,Bia,Caio");
    EXPECT_FALSE(q.updatesPending());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SavePatternFailure,
    ::testing::Values(
        SaveFailure{"BeforePostAborts",
                    [](QueryFixture&, db::Query& t) { t.beforePost = [](db::DataSet&) { core::abort(); }; },
                    [](db::Query& t) { t.beforePost = nullptr; }},
        SaveFailure{"AfterPostProcedureFails",
                    [](QueryFixture&, db::Query& t) {
                        // Runs after the row has gone into the cache, so the save fails with the
                        // dataset out of Edit and edit() has to bring it back. The beforePost case
                        // fails earlier, before anything is cached.
                        t.afterPost = [](db::DataSet&) {
                            throw core::DatabaseError(20002, "ORA-20002: procedimento falhou");
                        };
                    },
                    [](db::Query& t) { t.afterPost = nullptr; }},
        SaveFailure{"ApplyViolatesAConstraint",
                    [](QueryFixture& f, db::Query&) {
                        // NOME is a NOT NULL column, so the statement is valid SQL but fails when
                        // it runs, which puts the failure in applyUpdates and not in the post.
                        f.upd.modifySql().setText("UPDATE VELTA_MAT.NOTA SET NOME = NULL WHERE ID = :OLD_ID");
                    },
                    [](db::Query& t) {
                        // Only the query is passed in, so the update object is reached through it.
                        // The static_cast is unchecked and relies on the fixture having attached
                        // an UpdateSql.
                        auto* u = static_cast<db::UpdateSql*>(t.updateObject());
                        u->modifySql().setText("UPDATE VELTA_MAT.NOTA SET NOME = :NOME WHERE ID = :OLD_ID");
                    }},
        SaveFailure{"CommitHook", [](QueryFixture&, db::Query&) {}, [](db::Query&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryFixture, AConstraintViolationMidApplyWritesNothingAndKeepsTheCache) {
    q.open();
    for (int id : {1, 2, 3}) {
        ASSERT_TRUE(q.locate("ID", Variant(id)));
        q.edit();
        q.fieldByName("NOME").setAsString("Nome " + std::to_string(id));
        // The dataset accepts the Null and the post succeeds; the column's NOT NULL is enforced by
        // the database when the change is applied. Rows 1 and 3 are valid, so the failure has good
        // changes around it.
        if (id == 2) q.fieldByName("NOME").clear();   // NOT NULL column
        q.post();
    }
    try {
        q.applyUpdates();
        FAIL() << "the apply should fail";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code(), 1400);
    }
    // No transaction was open before the call, so applyUpdates has to undo its own work and leave
    // none behind. The unchanged names show that no valid row was written on its own.
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(storedNames(), "Ana,Bia,Caio");
    EXPECT_TRUE(q.updatesPending());
    q.first();
    // Both sides of the change are still there after the failure: the new value, and the old one
    // that the next attempt needs.
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Nome 1");
    EXPECT_EQ(q.fieldByName("NOME").oldValue().toString(), "Ana");

    // Only the refused row is corrected. The next apply writes all three, since the changes to
    // rows 1 and 3 never left the cache.
    ASSERT_TRUE(q.locate("ID", Variant(2)));
    q.edit();
    q.fieldByName("NOME").setAsString("Nome 2");
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(storedNames(), "Nome 1,Nome 2,Nome 3");
    EXPECT_FALSE(q.updatesPending());
}

TEST_F(QueryFixture, OldKeysFindTheRowAfterAKeyChange) {
    q.open();
    q.edit();
    // The update binds :ID as 10 and :OLD_ID as 1, so it finds the stored row by the key it still
    // has.
    q.fieldByName("ID").setAsFloat(10);
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(stored("SELECT COUNT(*) FROM VELTA_MAT.NOTA WHERE ID = 1").toInt(), 0);
    EXPECT_EQ(stored("SELECT NOME FROM VELTA_MAT.NOTA WHERE ID = 10").toString(), "Ana");

    // After the commit the new key is the row's original key.
    q.edit();
    q.fieldByName("ID").setAsFloat(11);
    q.post();
    // commitUpdates made 10 the old value. Had it stayed 1, the second update would look for a row
    // that no longer exists, and applying a change that matches no row is an error.
    EXPECT_DOUBLE_EQ(q.fieldByName("ID").oldValue().toDouble(), 10);
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(stored("SELECT NOME FROM VELTA_MAT.NOTA WHERE ID = 11").toString(), "Ana");
}

TEST_F(QueryFixture, DeletePathWritesOrBringsTheRowBack) {
    q.open();
    ASSERT_TRUE(q.locate("ID", Variant(2)));
    exclui(q, [](int kind) { EXPECT_EQ(kind, 1); });
    EXPECT_EQ(storedNames(), "Ana,Caio");
    EXPECT_EQ(q.recordCount(), 2);

    // A failing commit hook: rolled back, the deleted row returns, other
    // pending changes of the dataset are dropped with it.
    q.first();
    // Leaves a change to Ana pending while another row, Caio, is deleted. When the hook refuses,
    // both go: Caio returns, and Ana reads as it did before the edit.
    q.edit();
    q.fieldByName("NOME").setAsString("Ana Changed");
    q.post();
    q.last();
    EXPECT_THROW(exclui(q, [](int) { throw core::Exception("recusado"); }), core::Exception);
    EXPECT_EQ(storedNames(), "Ana,Caio");
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_FALSE(q.updatesPending());
    q.first();
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Ana");
}

TEST_F(QueryFixture, InsertThroughTheCache) {
    q.open();
    q.append();
    q.fieldByName("ID").setAsFloat(4);
    q.fieldByName("NOME").setAsString("Davi");
    // A whole day number, which comes back unchanged as 45100 from the column. VALOR is not
    // assigned and goes in as Null.
    q.fieldByName("DATA").setAsDateTime(45100);
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(storedNames(), "Ana,Bia,Caio,Davi");
    EXPECT_DOUBLE_EQ(stored("SELECT DATA FROM VELTA_MAT.NOTA WHERE ID = 4").toDouble(), 45100);
}

TEST_F(QueryFixture, CommentOnlyStatementsKeepChangesInTheCache) {
    db::Query crit("Q_Criterio");
    crit.setDatabase(&database);
    crit.setCachedUpdates(true);
    // The condition 1 = 0 gives no rows but still gives the columns their names and types, so the
    // query serves as an empty table to be filled in memory.
    crit.sql().setText("select  rpad(' ',2) conector, rpad(' ',30) campo from dual where 1 = 0");
    db::UpdateSql onlyComments;
    // A statement made only of comments changes no row, and the apply must accept that. This
    // differs from a real UPDATE that finds no row, which is an error.
    onlyComments.modifySql().setText("/* inserido para permitir alterar */");
    onlyComments.insertSql().setText("/* inserido para permitir inserir */");
    onlyComments.deleteSql().setText("/* inserido para permitir excluir */");
    onlyComments.setDataSet(&crit);
    crit.open();
    EXPECT_TRUE(crit.isEmpty());
    crit.append();
    crit.fieldByName("CAMPO").setAsString("NOME");
    crit.post();
    crit.append();
    crit.fieldByName("CAMPO").setAsString("VALOR");
    crit.post();
    crit.first();
    // Removes the first of the two appended rows, the one with NOME, so the VALOR row is what must
    // remain once the updates are committed.
    crit.remove();
    crit.applyUpdates();
    crit.commitUpdates();
    EXPECT_EQ(crit.recordCount(), 1);
    EXPECT_EQ(crit.fieldByName("campo").asString(), "VALOR");
    EXPECT_FALSE(crit.updatesPending());
}

TEST_F(QueryFixture, ReplacedModifyStatementAcceptsARowWithoutWritingIt) {
    // Refresh of the current row from the database without re-running the list.
    q.open();
    // Changes the stored row while q is open; q goes on showing "Ana" until the values are copied
    // into it below.
    database.execute("UPDATE VELTA_MAT.NOTA SET NOME = 'Ana (nova)' WHERE ID = 1");
    db::Query one;
    one.setDatabaseName("DATA_BASE");
    // q's own SQL becomes a subquery, so the refreshed row has the same columns in the same order.
    // Its :MINIMO comes along and must be given q's value, or this query would refuse to open.
    one.sql().add("SELECT * FROM ( " + q.sql().text() + " )");
    one.sql().add(" WHERE ID = :pChaveUnica");
    one.paramByName("MINIMO").assignValue(q.paramByName("MINIMO"));
    one.paramByName("pChaveUnica").setValue(q.fieldByName("ID").value());
    one.open();
    ASSERT_FALSE(one.isEmpty());
    const std::string kept = upd.modifySql().text();
    // Changes nothing that matters but does update a row of DUAL, so the apply counts the change
    // as written. The values came from the database, so writing them back would be pointless.
    upd.modifySql().setText("UPDATE DUAL SET DUMMY = DUMMY");
    q.edit();
    // Copies by position, which is valid because both queries return the same columns. There is no
    // post after it: applyUpdates is called with the row still in edit, and the copied values must
    // be included.
    for (int i = 0; i < q.fieldCount(); ++i) q.field(i).setValue(one.field(i).value());
    q.applyUpdates();
    q.commitUpdates();
    // The real statement is put back after the apply, so later edits of q are written again.
    upd.modifySql().setText(kept);
    EXPECT_EQ(q.fieldByName("NOME").asString(), "Ana (nova)");
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(q.fieldByName("NOME").oldValue().toString(), "Ana (nova)");
}

TEST_F(QueryFixture, ARowThatIsGoneFailsTheUpdate) {
    q.open();
    // The row disappears behind the dataset, so the modify statement runs without an SQL error but
    // changes 0 rows. That must be reported as a failure, with the change left pending, rather
    // than pass as saved.
    database.execute("DELETE VELTA_MAT.NOTA WHERE ID = 1");
    q.edit();
    q.fieldByName("NOME").setAsString("X");
    q.post();
    EXPECT_THROW(q.applyUpdates(), core::DatabaseError);
    EXPECT_TRUE(q.updatesPending());
}

TEST_F(QueryFixture, AfterPostMayRunStatementsAndApplyItsOwnCache) {
    q.open();
    db::Query hist("Q_Hist");
    hist.setDatabaseName("Data_Base");
    hist.sql().setText("BEGIN\n INSERT INTO VELTA_MAT.HISTORICO (ID, TEXTO) VALUES (:ID, :TEXTO);\nEND;");
    // Called from within post, so the dataset must already be in a state where its cache can be
    // applied and committed. The history row is written first, then the change itself.
    q.afterPost = [&](db::DataSet& d) {
        hist.paramByName("ID").setAsFloat(d.fieldByName("ID").asFloat());
        hist.paramByName("TEXTO").setAsString("posted " + d.fieldByName("NOME").asString());
        hist.execSQL();
        d.applyUpdates();
        d.commitUpdates();
    };
    // The handler's insert and the update share this transaction and become visible together at
    // the commit. Since the handler already emptied the cache, nothing is pending right after the
    // post.
    database.startTransaction();
    q.edit();
    q.fieldByName("NOME").setAsString("Ana Lima");
    q.post();
    EXPECT_FALSE(q.updatesPending());
    database.commit();
    EXPECT_EQ(storedNames(), "Ana Lima,Bia,Caio");
    EXPECT_EQ(stored("SELECT TEXTO FROM VELTA_MAT.HISTORICO WHERE ID = 1").toString(), "posted Ana Lima");
}

TEST_F(QueryFixture, WithoutCachedUpdatesEveryPostIsWrittenAtOnce) {
    q.setCachedUpdates(false);
    q.open();
    q.edit();
    q.fieldByName("NOME").setAsString("Direto");
    q.post();
    // Read through the second session with no applyUpdates or commit in the test, so the post
    // itself wrote and committed the change.
    EXPECT_EQ(stored("SELECT NOME FROM VELTA_MAT.NOTA WHERE ID = 1").toString(), "Direto");
    q.last();
    q.remove();
    EXPECT_EQ(storedNames(), "Direto,Bia");

    db::Query readOnly;
    readOnly.setDatabase(&database);
    readOnly.sql().setText("SELECT * FROM VELTA_MAT.NOTA");
    readOnly.open();
    // This query has neither cached updates nor an update object, so there is no way to write a
    // change, and it refuses at edit instead of at the post.
    EXPECT_THROW(readOnly.edit(), core::Exception);
}

TEST_F(QueryFixture, BlocksAssignTheirParameters) {
    db::Query b;
    b.setDatabaseName("Data_Base");
    b.sql().setText("BEGIN\n  SELECT NOME INTO :NOME FROM VELTA_MAT.NOTA WHERE ID = :ID;\nEND;");
    b.paramByName("ID").setAsFloat(3);
    // NOME has no value to pass in; as an output it is filled by the block's SELECT INTO, here
    // with the name of row 3.
    b.paramByName("NOME").setParamType(db::ParamType::Output);
    b.execSQL();
    EXPECT_EQ(b.paramByName("NOME").asString(), "Caio");

    b.sql().setText("UPDATE VELTA_MAT.NOTA SET VALOR = :V WHERE ID >= :ID");
    // ID is named in both texts and keeps its 3, while V is new and needs a value. With ID set to
    // 2 the update then changes rows 2 and 3, hence 2 rows affected.
    EXPECT_DOUBLE_EQ(b.paramByName("ID").asFloat(), 3);   // kept across the change
    b.paramByName("V").setAsFloat(1);
    b.paramByName("ID").setAsFloat(2);
    b.execSQL();
    EXPECT_EQ(b.rowsAffected(), 2);
}

TEST_F(QueryFixture, StoredProceduresAndFunctions) {
    auto& reg = database.session().registry();
    reg.addProcedure("VELTA_NFE.DESCRICAO_SITUACAO_TELAS",
                     {db::sqlite::inOut("SITUACAO"), db::sqlite::out("COR_LABEL")}, [](db::sqlite::CallContext& c) {
                         // The input is copied before argument 0 is overwritten, because the
                         // colour on the next line depends on the original "C" and not on the text
                         // that replaces it.
                         const std::string s = c.arg(0).toString();
                         c.arg(0) = s == "C" ? "* Canceladas" : "* Outras";
                         c.arg(1) = s == "C" ? "clRed" : "clBlack";
                     });
    reg.addFunction("VELTA.PKG_VELTA.GET_DOBRO",
                    [](db::sqlite::Session&, const std::vector<Variant>& a) { return Variant(a.at(0).toDouble() * 2); });

    db::StoredProc sp("SP_DESCRICAO_SITUACAO_TELAS");
    sp.setDatabaseName("Data_Base");
    sp.setStoredProcName("VELTA_NFE.DESCRICAO_SITUACAO_TELAS");
    // prepare fills the parameter list from the registered procedure, so the two parameters can be
    // set by name without being added first. The function below skips this and adds its own.
    sp.prepare();
    ASSERT_EQ(sp.paramCount(), 2);
    sp.paramByName("SITUACAO").setAsString("C");
    sp.execProc();
    EXPECT_EQ(sp.paramByName("SITUACAO").asString(), "* Canceladas");
    EXPECT_EQ(sp.paramByName("COR_LABEL").asString(), "clRed");

    db::StoredProc fn;
    fn.setDatabase(&database);
    // Registered with the prefix VELTA and called here without it; the shorter name must still be
    // found. The result, 42, comes back in the parameter of type Result.
    fn.setStoredProcName("PKG_VELTA.GET_DOBRO");
    fn.params().add("VALOR", FieldType::Float, db::ParamType::Input).setAsFloat(21);
    fn.params().add("Result", FieldType::Float, db::ParamType::Result);
    fn.execProc();
    EXPECT_DOUBLE_EQ(fn.paramByName("Result").asFloat(), 42);

    db::Query sel;
    sel.setDatabaseName("Data_Base");
    sel.sql().setText("SELECT VELTA.PKG_VELTA.GET_DOBRO(:V) DOBRO FROM DUAL");
    sel.paramByName("V").setAsFloat(4);
    sel.open();
    EXPECT_DOUBLE_EQ(sel.fieldByName("DOBRO").asFloat(), 8);
}

} // namespace

namespace {

// What a reader of field texts must see through textView, and through the
// current row read field by field: asString's text, and false exactly for a
// Null with no text.
void esperaTextosComoAsString(const db::Query& t, const std::string& onde) {
    const db::DataSet::RowReader linha = t.currentRow();
    ASSERT_EQ(linha.fieldCount(), t.fieldCount()) << onde;
    for (int i = 0; i < t.fieldCount(); ++i) {
        const db::Field& f = t.field(i);
        EXPECT_EQ(&linha.field(i), &f) << onde;
        // Each reader gets a buffer of its own, because a view may point into the buffer passed
        // with it. A shared one would let the second call change what the first view shows.
        std::string scratch, scratchLinha;
        std::string_view v, vLinha;
        const bool temValor = f.textView(v, scratch);
        const bool temValorLinha = linha.textView(i, vLinha, scratchLinha);
        const std::string esperado = f.asString();
        EXPECT_EQ(std::string(v), esperado) << onde << ", " << f.fieldName();
        EXPECT_EQ(temValor, !(esperado.empty() && f.isNull())) << onde << ", " << f.fieldName();
        EXPECT_EQ(std::string(vLinha), esperado) << onde << ", row reader, " << f.fieldName();
        EXPECT_EQ(temValorLinha, temValor) << onde << ", row reader, " << f.fieldName();
    }
}

} // namespace

TEST_F(QueryFixture, TextViewsReadEachFieldAsItsTextInEveryState) {
    q.open();
    for (q.first(); !q.eof(); q.next()) esperaTextosComoAsString(q, "row " + q.fieldByName("ID").asString());

    // A text field of a row as read is viewed in place, not copied.
    q.first();
    std::string scratch;
    std::string_view nome;
    // The buffer stays empty because the view points straight at the row's text. Such a view is
    // only good while that row is kept as it is.
    ASSERT_TRUE(q.fieldByName("NOME").textView(nome, scratch));
    EXPECT_EQ(nome, "Ana");
    EXPECT_TRUE(scratch.empty());

    // The edit buffer, with a text made empty (Null) and a number cleared.
    q.edit();
    q.fieldByName("NOME").setAsString("Nova");
    q.fieldByName("VALOR").clear();
    esperaTextosComoAsString(q, "editing");
    // An empty text counts as Null, so here textView must return false with an empty view, as for
    // a field that was cleared.
    q.fieldByName("NOME").setAsString("");
    esperaTextosComoAsString(q, "emptied");
    q.fieldByName("NOME").setAsString("Ana Maria");
    q.post();
    // The changed row now holds variants.
    esperaTextosComoAsString(q, "posted");
    EXPECT_TRUE(q.fieldByName("NOME").textView(nome, scratch));
    EXPECT_EQ(nome, "Ana Maria");
    // Drops the posted change, which the test never writes.
    q.cancelUpdates();
}

// Statements are parsed once per text and the form kept: every text keeps
// its own parameters and statement text, also beyond the number kept.
TEST_F(QueryFixture, EachStatementTextKeepsItsOwnParametersAcrossQueries) {
    // Builds texts that differ in their parameter names. The last name stands after "--" and still
    // counts as a parameter, while the colons inside the literal do not: texto(3) has P3, Q and 2,
    // and texto(7) has P7, Q and 1.
    const auto texto = [](int i) {
        return "SELECT ID FROM VELTA_MAT.NOTA WHERE ID >= :P" + std::to_string(i) +
               " AND (:Q IS NULL OR NOME = 'a::b') -- :" + std::to_string(i % 7 == 0 ? 1 : 2);
    };
    // The first round goes through all 700 texts, the second repeats every 97th (0, 97, up to
    // 679). Texts seen long ago and ones seen recently must both give their own names again.
    for (int volta = 0; volta < 2; ++volta) {
        for (int i = 0; i < 700; i += (volta == 0 ? 1 : 97)) {
            db::Query t;
            t.setDatabaseName("data_base");
            t.setSql(texto(i));
            ASSERT_EQ(t.paramCount(), 3) << i;
            EXPECT_EQ(t.param(0).name(), "P" + std::to_string(i));
            EXPECT_EQ(t.param(1).name(), "Q");
            EXPECT_EQ(t.param(2).name(), i % 7 == 0 ? "1" : "2");
            // The escaped colon inside the literal stays as written there.
            EXPECT_NE(t.statementText().find("'a::b'"), std::string::npos);
        }
    }
    // The same text on a query that had other SQL reads it anew.
    db::Query t;
    t.setDatabaseName("data_base");
    t.setSql("SELECT ID FROM VELTA_MAT.NOTA WHERE ID = :A");
    t.paramByName("A").setAsInteger(2);
    t.open();
    EXPECT_EQ(t.recordCount(), 1);
    t.setSql(texto(3));
    EXPECT_EQ(t.paramCount(), 3);
    // Nothing of the earlier SQL may remain in the statement, and going back to the first text
    // must bring back its single parameter.
    EXPECT_EQ(t.statementText().find(":A"), std::string::npos);
    t.setSql("SELECT ID FROM VELTA_MAT.NOTA WHERE ID = :A");
    EXPECT_EQ(t.paramCount(), 1);
}

TEST_F(QueryFixture, AMemoHandedOverIsStoredWhole) {
    database.session().runScript("CREATE TABLE VELTA_MAT.TEXTO (ID NUMBER(10), CORPO CLOB);\n");
    std::string corpo;
    for (int i = 0; corpo.size() < 300000; ++i) corpo += "linha " + std::to_string(i) + "\r\n";
    // Taken before the text is moved into the parameter, since corpo can no longer be relied on
    // after the move.
    const std::string copia = corpo;
    db::Query ins;
    ins.setDatabaseName("data_base");
    ins.setSql("INSERT INTO VELTA_MAT.TEXTO (ID, CORPO) VALUES (:ID, :CORPO)");
    ins.paramByName("ID").setAsInteger(1);
    ins.paramByName("CORPO").setAsMemo(std::move(corpo));
    ins.execSQL();
    // Run again from the value the parameter kept.
    ins.paramByName("ID").setAsInteger(2);
    // Only ID was set again, so row 2 is written from the text the parameter still holds. The run
    // must not use it up, although it was handed over by move.
    ins.execSQL();
    ins.paramByName("ID").setAsInteger(3);
    ins.paramByName("CORPO").setAsMemo("curto");
    ins.execSQL();
    EXPECT_EQ(ins.paramByName("CORPO").value().text(), "curto");

    db::Query sel;
    sel.setDatabaseName("data_base");
    sel.setSql("SELECT ID, CORPO FROM VELTA_MAT.TEXTO ORDER BY ID");
    sel.open();
    ASSERT_EQ(sel.recordCount(), 3);
    EXPECT_EQ(sel.fieldByName("CORPO").dataType(), FieldType::Memo);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 300,000
    // characters.
    EXPECT_TRUE(sel.fieldByName("CORPO").asString() == copia);
    sel.next();
    EXPECT_TRUE(sel.fieldByName("CORPO").asString() == copia);
    sel.next();
    EXPECT_EQ(sel.fieldByName("CORPO").asString(), "curto");
}

// Rows read compactly hold texts of every length (in the row while it has
// room, out of it beyond), bytes with zeros, Nulls and numbers; each value
// reads back as written, after a locate, an edit and its cancel, and a reopen.
TEST_F(QueryFixture, EveryValueOfAWideRowReadsBackWhereverItIsKept) {
    // Enough columns for the sum of the texts to matter as well as each length: 24 texts of 4000
    // characters make 96,000 for one row, while 24 of 7 make only 168.
    constexpr int kTextos = 24;
    std::string colunas, valores;
    for (int i = 0; i < kTextos; ++i) {
        colunas += ", T" + std::to_string(i) + " CLOB";
        valores += ", :T" + std::to_string(i);
    }
    database.session().runScript("CREATE TABLE VELTA_MAT.LARGA (ID NUMBER(10), V NUMBER(15,2), B BLOB" + colunas +
                                 ");\n");
    struct Linha {
        const char* caso;
        std::size_t tamanho;     // of every text (0: Null)
        bool comValores;         // V and B set, else Null
    };
    const Linha linhas[] = {
        {"curtos", 7, true},
        {"um pouco maiores", 300, false},
        {"longos que o limite da linha tira dela", 4000, true},
        {"acima do limite de cada texto", 4097, true},
        {"vazios", 0, false},
        {"muito longos", 70000, true},
    };
    // Repeats a mark made of the row and column and cuts it to length, so row 0, column 0 at
    // length 7 is "0.0;0.0". Every column differs from its neighbours, and a value read from the
    // wrong place shows up.
    const auto texto = [](int linha, int coluna, std::size_t tamanho) {
        std::string t;
        const std::string marca = std::to_string(linha) + "." + std::to_string(coluna) + ";";
        while (t.size() < tamanho) t += marca;
        t.resize(tamanho);
        return t;
    };
    const auto bytes = [](int linha) {
        // Zeros at the start, inside and at the end would cut the value short if any step treated
        // it as a zero-terminated text.
        return core::Bytes{0, 1, static_cast<std::uint8_t>(linha), 0, 255, 0};
    };
    db::Query ins;
    ins.setDatabaseName("data_base");
    std::string nomes;
    for (int i = 0; i < kTextos; ++i) nomes += ", T" + std::to_string(i);
    ins.setSql("INSERT INTO VELTA_MAT.LARGA (ID, V, B" + nomes + ") VALUES (:ID, :V, :B" + valores + ")");
    for (int l = 0; l < static_cast<int>(std::size(linhas)); ++l) {
        const Linha& c = linhas[l];
        ins.paramByName("ID").setAsInteger(l + 1);
        // The fraction .25 and its multiples are exact in binary, so the value can be compared
        // with EXPECT_EQ after the round trip.
        ins.paramByName("V").setValue(c.comValores ? Variant(-1234567.25 * (l + 1)) : Variant());
        ins.paramByName("B").setValue(c.comValores ? Variant(bytes(l)) : Variant());
        for (int i = 0; i < kTextos; ++i)
            ins.paramByName("T" + std::to_string(i))
                .setValue(c.tamanho ? Variant(texto(l, i, c.tamanho)) : Variant());
        ins.execSQL();
    }

    db::Query sel;
    sel.setDatabaseName("data_base");
    sel.setCachedUpdates(true);
    // Its statements stay empty. It is attached so that the rows can be edited, and the test
    // cancels its changes instead of applying them.
    db::UpdateSql nada;
    nada.setDataSet(&sel);
    sel.setSql("SELECT ID, V, B" + nomes + " FROM VELTA_MAT.LARGA ORDER BY ID");
    const auto confere = [&](const std::string& onde) {
        // The expected row is worked out from the ID and not from the loop, so the same check
        // serves after a locate, in edit and after a cancel.
        const int l = sel.fieldByName("ID").asInteger() - 1;
        ASSERT_GE(l, 0);
        const Linha& c = linhas[l];
        SCOPED_TRACE(onde + ": " + c.caso);
        EXPECT_EQ(sel.fieldByName("V").isNull(), !c.comValores);
        if (c.comValores) {
            EXPECT_EQ(sel.fieldByName("V").asFloat(), -1234567.25 * (l + 1));
            EXPECT_EQ(sel.fieldByName("B").asBytes(), bytes(l));
        } else {
            EXPECT_TRUE(sel.fieldByName("B").isNull());
        }
        std::string scratch;
        for (int i = 0; i < kTextos; ++i) {
            const db::Field& f = sel.fieldByName("T" + std::to_string(i));
            const std::string esperado = texto(l, i, c.tamanho);
            EXPECT_EQ(f.isNull(), c.tamanho == 0) << f.fieldName();
            EXPECT_TRUE(f.asString() == esperado) << f.fieldName();
            EXPECT_TRUE(f.value().toString() == esperado) << f.fieldName();
            std::string_view visto;
            EXPECT_EQ(f.textView(visto, scratch), c.tamanho != 0) << f.fieldName();
            EXPECT_TRUE(visto == esperado) << f.fieldName();
        }
    };
    // The second round opens the same query again after a close, so values kept from the first
    // round would be noticed.
    for (int volta = 0; volta < 2; ++volta) {
        sel.open();
        ASSERT_EQ(sel.recordCount(), static_cast<int>(std::size(linhas)));
        for (sel.first(); !sel.eof(); sel.next()) confere("lida, volta " + std::to_string(volta));
        // Found by a text kept out of its row.
        ASSERT_TRUE(sel.locate("T23", Variant(texto(3, 23, 4097))));
        EXPECT_EQ(sel.fieldByName("ID").asInteger(), 4);
        // Index 2 is the row with texts of 4000, so ID 3. The search above uses length 4097, which
        // belongs to index 3 and ID 4.
        ASSERT_TRUE(sel.locate("T23", Variant(texto(2, 23, 4000))));
        EXPECT_EQ(sel.fieldByName("ID").asInteger(), 3);
        // Edited, then cancelled: the other values stay as they were.
        sel.edit();
        confere("em edição");
        sel.fieldByName("T0").setAsString("trocado");
        sel.post();
        EXPECT_EQ(sel.fieldByName("T0").asString(), "trocado");
        // Changing T0 gives the row a new form, and the long text of another column must come
        // through that unchanged.
        EXPECT_TRUE(sel.fieldByName("T23").asString() == texto(2, 23, 4000));
        sel.cancelUpdates();
        // The cancel may leave the cursor elsewhere, so the row is looked up again before its
        // values are checked against the original ones.
        sel.locate("ID", Variant(3));
        confere("desfeita");
        sel.close();
    }
}

namespace {

// Locate finds the same rows whether the rows are kept packed (as read) or as
// variants (read under a filter), over texts, numbers, Nulls and key lists.
struct LocateCase {
    const char* fields;
    std::vector<Variant> values;
    db::LocateOptions options;
    int id;   // the row found, 0 for none
};

void PrintTo(const LocateCase& c, std::ostream* os) {
    *os << c.fields << " =";
    // Null is printed as a word, since its text is empty and would not show in the test's output.
    for (const Variant& v : c.values) *os << ' ' << (v.isNull() ? std::string("Null") : v.toString());
}

class LocateRows : public QueryFixture, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(LocateRows, FindTheSameRowKeptEitherWay) {
    database.session().runScript(
        "CREATE TABLE VELTA_MAT.BUSCA (ID NUMBER(10), TEXTO VARCHAR2(20), NUMERO NUMBER(15,2));\n"
        "INSERT INTO VELTA_MAT.BUSCA VALUES (1, 'Ana', 10.5);\n"
        "INSERT INTO VELTA_MAT.BUSCA VALUES (2, NULL, NULL);\n"
        "INSERT INTO VELTA_MAT.BUSCA VALUES (3, 'ana', 3);\n"
        "INSERT INTO VELTA_MAT.BUSCA VALUES (4, 'Anabela', 0);\n");
    const LocateCase& c = GetParam();
    for (const bool filtered : {false, true}) {
        db::Query b;
        b.setDatabaseName("Data_Base");
        b.setSql("SELECT ID, TEXTO, NUMERO FROM VELTA_MAT.BUSCA ORDER BY ID");
        if (filtered) {
            // Accepts every record, so both rounds hold the same four rows and differ only in how
            // these are kept.
            b.onFilterRecord = [](db::DataSet&) { return true; };
            b.setFiltered(true);
        }
        b.open();
        // Starting from the last row shows that the search covers the whole result and does not
        // just look forward from the cursor.
        b.last();   // away from the row a search would find first
        const bool found = b.locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.id != 0) << c.fields << (filtered ? " (variants)" : " (packed)");
        if (found) {
            EXPECT_EQ(b.fieldByName("ID").asInteger(), c.id) << c.fields << (filtered ? " (variants)" : "");
        }
    }
}

// The rows are set up so that near misses count: "Ana" and "ana" differ only in case, partial "An"
// fits rows 1, 3 and 4 in part and must give the first, and a key longer than the text finds
// nothing. Null and the empty text both find row 2, but the number 0 finds row 4 and not the Null.
// A text that is no number, "x", finds nothing instead of throwing.
INSTANTIATE_TEST_SUITE_P(
    Values, LocateRows,
    ::testing::Values(LocateCase{"TEXTO", {Variant("Ana")}, {}, 1}, LocateCase{"TEXTO", {Variant("ana")}, {}, 3},
                      LocateCase{"TEXTO", {Variant("ANA")}, {.caseInsensitive = true}, 1},
                      LocateCase{"TEXTO", {Variant("ANA")}, {}, 0},
                      LocateCase{"TEXTO", {Variant("Anab")}, {.partialKey = true}, 4},
                      LocateCase{"TEXTO", {Variant("An")}, {.partialKey = true}, 1},
                      LocateCase{"TEXTO", {Variant("anab")}, {.caseInsensitive = true, .partialKey = true}, 4},
                      LocateCase{"TEXTO", {Variant("Anabela e mais")}, {.partialKey = true}, 0},
                      LocateCase{"TEXTO", {Variant()}, {}, 2}, LocateCase{"TEXTO", {Variant("")}, {}, 2},
                      LocateCase{"TEXTO", {Variant("Zé")}, {}, 0}, LocateCase{" TEXTO ", {Variant("ana")}, {}, 3},
                      LocateCase{"NUMERO", {Variant(3)}, {}, 3}, LocateCase{"NUMERO", {Variant(10.5)}, {}, 1},
                      LocateCase{"NUMERO", {Variant(0)}, {}, 4}, LocateCase{"NUMERO", {Variant("3")}, {}, 3},
                      LocateCase{"NUMERO", {Variant()}, {}, 2}, LocateCase{"NUMERO", {Variant("x")}, {}, 0},
                      LocateCase{"ID;TEXTO", {Variant(3), Variant("ana")}, {}, 3},
                      LocateCase{"ID;TEXTO", {Variant(1), Variant("ana")}, {}, 0},
                      LocateCase{"TEXTO;NUMERO", {Variant("Anabela"), Variant(0.0)}, {}, 4}));

TEST_F(QueryFixture, LocateRefusesNamesAndValuesThatDoNotPair) {
    q.open();
    // No field name, two names with one value, and a name the result does not have: each is an
    // error of the caller and throws, unlike a value that is not found, which returns false.
    EXPECT_THROW(q.locate("", Variant(1)), core::Exception);
    EXPECT_THROW(q.locate("ID;NOME", Variant(1)), core::Exception);
    EXPECT_THROW(q.locate("NADA", Variant(1)), core::Exception);
}

// Parameters are found by name whatever order they are asked for in, also
// when a list holds a name twice (the first one wins).
TEST(QueryParams, FoundByNameInAnyOrderAndTheFirstOfTwinsWins) {
    db::Params p;
    p.add("A").setAsInteger(1);
    p.add("bb").setAsInteger(2);
    p.add("CCC").setAsInteger(3);
    // Goes forward, asks for one name twice, goes backward and jumps, so a lookup that remembers
    // its last position is tried from every side. A leading colon is accepted as part of the name
    // asked for.
    const std::pair<const char*, int> asked[] = {{"a", 1},   {"BB", 2}, {"ccc", 3}, {"ccc", 3},
                                                 {"bb", 2},  {"A", 1},  {":CCC", 3}, {"a", 1}};
    for (const auto& [name, value] : asked) EXPECT_EQ(p.byName(name).asInteger(), value) << name;
    EXPECT_EQ(p.find("D"), nullptr);
    // The twin gets index 3 and the value 4, yet the name must go on giving index 1 and the value
    // 2.
    p.add("bb").setAsInteger(4);   // a twin: the first keeps the name
    EXPECT_EQ(p.byName("A").asInteger(), 1);
    EXPECT_EQ(p.byName("BB").asInteger(), 2);
    EXPECT_EQ(p.indexOf("bb"), 1);
    // rebuild keeps both spellings of X as separate entries, which is why Y is at index 2 and not
    // 1.
    p.rebuild({"X", "x", "Y"});
    EXPECT_EQ(p.indexOf("X"), 0);
    EXPECT_EQ(p.indexOf("x"), 0);
    EXPECT_EQ(p.indexOf("Y"), 2);
}

} // namespace
