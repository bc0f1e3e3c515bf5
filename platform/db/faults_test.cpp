// Saving cached updates when the disk fails at any write, sync or lock: the
// database keeps the state before the save, the datasets keep their pending
// changes and the values the user typed, and saving again succeeds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/errors.h"
#include "db/database.h"
#include "db/query.h"
#include "db/sqlite/testing.h"
#include "db/sqlite/testing/faultvfs.h"
#include "db/transaction.h"
#include "db/updatesql.h"

namespace {

namespace fs = std::filesystem;
namespace faults = db::sqlite::testing;
using core::Variant;

// Both tables go into one list, each row tagged with its table and sorted by tag and ID, so
// comparing two dumps as strings shows any lost, added or changed row of either table. Item rows
// come first, because 'I' sorts before 'N'.
const char* const kTables = "SELECT 'N', ID, NOME FROM VELTA_MAT.NOTA UNION ALL "
                            "SELECT 'I', ID, TEXTO FROM VELTA_MAT.ITEM ORDER BY 1, 2";

// One dataset of a table with its update object.
struct Tabela {
    // Declared before upd, which is given a pointer to it: members are destroyed in reverse order,
    // so the query outlives its update object.
    db::Query q;
    db::UpdateSql upd;
    Tabela(const std::string& table, const std::string& text) {
        // The query finds its database by this name, so a Database called Base_Falhas has to be
        // open before a Tabela is built; the constructor already opens the query.
        q.setDatabaseName("Base_Falhas");
        q.setCachedUpdates(true);
        q.sql().setText("SELECT ID, " + text + " FROM " + table + " ORDER BY ID");
        upd.setDataSet(&q);
        // For NOTA and NOME this gives UPDATE VELTA_MAT.NOTA SET NOME = :NOME WHERE ID = :OLD_ID.
        // The row is found by the key it was read with, not by the key field's current value.
        upd.modifySql().setText("UPDATE " + table + " SET " + text + " = :" + text + " WHERE ID = :OLD_ID");
        upd.insertSql().setText("INSERT INTO " + table + " (ID, " + text + ") VALUES (:ID, :" + text + ")");
        upd.deleteSql().setText("DELETE FROM " + table + " WHERE ID = :OLD_ID");
        q.open();
    }
    // Deletes row 1, changes row 2 to `novo` and inserts rows 10.. with `novo`.
    void altera(const std::string& campo, const std::string& novo, int inseridas) {
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(q.locate("ID", Variant(1)));
        q.remove();
        ASSERT_TRUE(q.locate("ID", Variant(2)));
        q.edit();
        q.fieldByName(campo).setAsString(novo);
        q.post();
        // The new ids run from 10 to 10 + inseridas - 1: 40 rows end at 49 and 200 rows end at
        // 209, the ids the tests later look for.
        for (int i = 0; i < inseridas; ++i) {
            q.append();
            q.fieldByName("ID").setValue(Variant(10 + i));
            q.fieldByName(campo).setAsString(novo);
            q.post();
        }
        // Leaves the changed row current, so a test can read the typed value after a failed save
        // without moving the dataset.
        ASSERT_TRUE(q.locate("ID", Variant(2)));
    }
};

// The seed database is built once per test and never saved to by the tests. Each fault round works
// on a copy of it, so one round's damage or success cannot reach the next, and `before` is the
// expected content for every failed save.
class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("velta_db_faults_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        seed = (dir / "seed.db").string();
        work = (dir / "work.db").string();
        db::sqlite::Session s(seed);
        s.runScript("CREATE TABLE VELTA_MAT.NOTA (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40) NOT NULL);\n"
                    "CREATE TABLE VELTA_MAT.ITEM (ID NUMBER(10) PRIMARY KEY, TEXTO VARCHAR2(40));\n"
                    "INSERT INTO VELTA_MAT.NOTA VALUES (1, 'nota um');\n"
                    "INSERT INTO VELTA_MAT.NOTA VALUES (2, 'nota dois');\n"
                    "INSERT INTO VELTA_MAT.ITEM VALUES (1, 'item um');\n"
                    "INSERT INTO VELTA_MAT.ITEM VALUES (2, 'item dois');\n");
        // Moves everything committed into the main file and empties the WAL. freshCopy copies the
        // main file alone, so rows still in the WAL would be missing from the copies.
        s.executeRaw("PRAGMA wal_checkpoint(TRUNCATE)");
        before = db::sqlite::testing::rows(s, kTables);
    }
    void TearDown() override {
        // A test that left early through a failed ASSERT may still have a fault armed.
        faults::disarmFault();
        fs::remove_all(dir);
    }

    void freshCopy() {
        // A WAL left by the last round must not be found beside a new main file, and copy_file
        // throws when its target exists. Removing a file that is not there is no error.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(work + suffix);
        fs::copy_file(seed, work);
    }
    std::string stored() {
        // Opens the plain path and not the faulty one, on a connection of its own, so it sees what
        // was really committed and not what the tested connection still holds.
        db::sqlite::Session s(work);
        return db::sqlite::testing::rows(s, kTables);
    }
    std::string integrity() {
        db::sqlite::Session s(work);
        return s.queryRaw("PRAGMA integrity_check").rows.at(0).at(0).toString();
    }

    fs::path dir;
    std::string seed, work, before;
};

// Sweeps the fault over the whole save: round n lets the n-th call fail, checks that nothing was
// lost, then saves again. The first round whose save succeeds ends the sweep.
TEST_F(SaveFaults, ApplyingTwoDatasetsInOneTransactionLosesNothingAtAnyFault) {
    int failures = 0;
    std::string after;
    for (int n = 1; n < 5000; ++n) {
        freshCopy();
        db::Database base("Base_Falhas");
        base.setParams({"SERVER NAME=" + faults::faultyPath(work)});
        base.open();
        Tabela notas("VELTA_MAT.NOTA", "NOME"), itens("VELTA_MAT.ITEM", "TEXTO");
        notas.altera("NOME", "nota nova", 3);
        itens.altera("TEXTO", "item novo", 40);
        // Armed only after opening and editing, so the fault falls in the save and not in the
        // preparation.
        faults::armFault(n);
        bool failed = false;
        try {
            base.applyUpdates({&notas.q, &itens.q});
        } catch (const core::DatabaseError& e) {
            failed = true;
            // An error that the fault did not cause is a failure of the test, not one more fault
            // point.
            EXPECT_TRUE(faults::faultFired()) << "n=" << n << ": " << e.what();
        }
        // Has to come before the checks and the second save, which would otherwise run with the
        // fault still armed.
        faults::disarmFault();
        if (!failed) {
            after = stored();
            EXPECT_EQ(integrity(), "ok");
            break;
        }
        ++failures;
        SCOPED_TRACE("fault at n=" + std::to_string(n));
        // The failed save must have ended its own transaction, since the retry below starts from
        // here.
        EXPECT_FALSE(base.inTransaction());
        EXPECT_EQ(integrity(), "ok");
        EXPECT_EQ(stored(), before);
        EXPECT_TRUE(notas.q.updatesPending());
        EXPECT_TRUE(itens.q.updatesPending());
        EXPECT_EQ(notas.q.fieldByName("NOME").asString(), "nota nova");
        EXPECT_EQ(itens.q.fieldByName("TEXTO").asString(), "item novo");
        // Nothing is edited again before the retry, so it can succeed only from the changes the
        // datasets kept.
        ASSERT_NO_THROW(base.applyUpdates({&notas.q, &itens.q}));
        EXPECT_FALSE(notas.q.updatesPending());
        EXPECT_FALSE(itens.q.updatesPending());
        const std::string now = stored();
        EXPECT_NE(now, before);
        // Whatever call failed, the retry must end in the same content: round 2 is compared with
        // round 1, round 3 with round 2. Only the first round has nothing to compare with.
        if (!after.empty()) {
            EXPECT_EQ(now, after);
        }
        after = now;
        if (HasFailure()) break;
    }
    // Without this, a fault that never fires would let the first save succeed and the test pass
    // with no failure tried.
    EXPECT_GT(failures, 0);
    // One row for each kind of change: row 2 updated, the last of the 40 inserted items (10 + 39 =
    // 49), and row 1 deleted.
    EXPECT_NE(after.find("N|2|nota nova"), std::string::npos);
    EXPECT_NE(after.find("I|49|item novo"), std::string::npos);
    EXPECT_EQ(after.find("item um"), std::string::npos);
}

// The same sweep for a dataset that saves itself with no transaction open around it. Its 200
// inserts must be stored together or not at all.
TEST_F(SaveFaults, ADatasetSavingInItsOwnTransactionLosesNothingAtAnyFault) {
    int failures = 0;
    for (int n = 1; n < 5000; ++n) {
        freshCopy();
        db::Database base("Base_Falhas");
        base.setParams({"SERVER NAME=" + faults::faultyPath(work)});
        base.open();
        Tabela itens("VELTA_MAT.ITEM", "TEXTO");
        itens.altera("TEXTO", "item novo", 200);
        faults::armFault(n);
        bool failed = false;
        try {
            itens.q.applyUpdates();
        } catch (const core::DatabaseError&) {
            failed = true;
        }
        faults::disarmFault();
        if (!failed) break;
        ++failures;
        SCOPED_TRACE("fault at n=" + std::to_string(n));
        EXPECT_FALSE(base.inTransaction());
        EXPECT_EQ(stored(), before);
        EXPECT_TRUE(itens.q.updatesPending());
        // A retry is a transaction of its own again, not row by row.
        ASSERT_NO_THROW(itens.q.applyUpdates());
        // The previous test finds nothing pending after base.applyUpdates alone; a dataset applied
        // by itself gets this separate call.
        itens.q.commitUpdates();
        EXPECT_NE(stored().find("I|209|item novo"), std::string::npos);
        if (HasFailure()) break;
    }
    EXPECT_GT(failures, 0);
}

// ---------------------------------------------------------------- a transaction SQLite gave up

// Where the work after the failure runs: in the owner's scope itself, in a
// scope that joins or takes over the owner's transaction, or in a block
// whose handler swallows the failure.
enum class Depois { Escopo, Join, Take, Bloco };

// One case: how the work after the failure is done, and which kind of call is made to fail.
struct CasoPerdida {
    const char* nome;
    Depois depois;
    unsigned falha;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its bytes.
void PrintTo(const CasoPerdida& c, std::ostream* os) { *os << c.nome; }

class TransacaoPerdida : public SaveFaults, public ::testing::WithParamInterface<CasoPerdida> {};

// The owner writes row 1, then a burst of rows with the n-th write, sync or
// lock failing (the error is caught), then row 2 in the way of the case, and
// commits. Whenever SQLite gave the transaction up, that commit fails with
// ORA-02091 and neither row is stored; a rollback ends the lost transaction.
TEST_P(TransacaoPerdida, NuncaEConfirmadaENenhumEscopoComecaOutra) {
    const CasoPerdida& c = GetParam();
    int perdidas = 0;
    for (int n = 1; n < 400 && !HasFailure(); ++n) {
        SCOPED_TRACE("fault at n=" + std::to_string(n));
        freshCopy();
        db::Database base("Base_Falhas");
        base.setParams({"SERVER NAME=" + faults::faultyPath(work)});
        base.open();
        // Rows spill to the file while the transaction runs; without a WAL
        // the spill also syncs the journal and takes the file's exclusive lock.
        base.session().executeRaw("PRAGMA journal_mode = DELETE");
        base.session().executeRaw("PRAGMA cache_size = 1");
        // The 300 rows of a burst carry 9000 characters, more than one page of SQLite's default
        // 4096 bytes holds, so the burst touches several pages.
        auto insere = [&](int id) {
            base.execute("INSERT INTO VELTA_MAT.ITEM VALUES (:1, :2)", {Variant(id), Variant(std::string(30, 'x'))});
        };
        // Held by pointer so that the owner's scope can be ended in the middle of a round, before
        // the stored rows are checked.
        std::unique_ptr<db::Transaction> dono = std::make_unique<db::Transaction>(base);
        // Written before the fault is armed: the earlier work that must disappear together with
        // the lost transaction.
        insere(1000);
        faults::armFault(n, c.falha);
        int erro = 0;
        if (c.depois == Depois::Bloco) {
            erro = db::sqlite::testing::oraCode([&] {
                base.execute("BEGIN\n"
                             "  FOR I IN 1..300 LOOP\n"
                             "    INSERT INTO VELTA_MAT.ITEM VALUES (2000 + I, RPAD('x', 30, 'x'));\n"
                             "  END LOOP;\n"
                             "EXCEPTION WHEN OTHERS THEN NULL;\n"
                             "END;");
            });
        } else {
            for (int i = 1; i <= 300 && erro == 0; ++i)
                erro = db::sqlite::testing::oraCode([&] { insere(2000 + i); });
        }
        faults::disarmFault();
        if (!faults::faultFired()) break;   // the burst no longer reaches the n-th call
        // Not every fault costs the transaction; an insert may fail alone or not at all. Such a
        // round proves nothing here and is rolled back without being counted.
        if (erro == 0 || !base.transactionLost()) {
            dono->rollback();
            continue;
        }
        ++perdidas;
        // A handler that swallowed the failure does not make the block succeed.
        if (c.depois == Depois::Bloco) {
            EXPECT_EQ(erro, 2091);
        }
        EXPECT_TRUE(base.inTransaction()) << "a lost transaction stays until rolled back";
        // If this insert were accepted after the loss, it could be stored without row 1000, as
        // half of the owner's work.
        auto segunda = [&] { insere(1001); };
        switch (c.depois) {
        case Depois::Escopo:
            EXPECT_EQ(db::sqlite::testing::oraCode(segunda), 2091);
            break;
        case Depois::Join:
        case Depois::Take: {
            // The braces end this scope before the checks after the switch: a Take scope has then
            // rolled the transaction back, a Join scope has left it to the owner.
            db::Transaction escopo(base, c.depois == Depois::Join ? db::Transaction::Mode::Join
                                                                  : db::Transaction::Mode::Take);
            EXPECT_EQ(db::sqlite::testing::oraCode(segunda), 2091);
            EXPECT_EQ(db::sqlite::testing::oraCode([&] { escopo.commit(); }), 2091);
            EXPECT_TRUE(base.inTransaction()) << "no scope ends or begins a transaction inside the lost one";
            break;
        }   // a scope that took the transaction over rolls it back as it ends
        case Depois::Bloco:
            // The block's own handler catches the refused insert, yet the block must fail too, and
            // so must a plain insert after it.
            EXPECT_EQ(db::sqlite::testing::oraCode([&] {
                          base.execute("BEGIN\n  INSERT INTO VELTA_MAT.ITEM VALUES (1001, 'bloco');\n"
                                       "EXCEPTION WHEN OTHERS THEN NULL;\nEND;");
                      }),
                      2091);
            EXPECT_EQ(db::sqlite::testing::oraCode(segunda), 2091);
            break;
        }
        // After a Take there is no transaction left for the owner to commit, so the refused
        // commits are checked only in the other cases.
        if (c.depois == Depois::Take) {
            EXPECT_FALSE(base.inTransaction());
        } else {
            EXPECT_EQ(db::sqlite::testing::oraCode([&] { dono->commit(); }), 2091);
            EXPECT_EQ(db::sqlite::testing::oraCode([&] { base.commit(); }), 2091) << "every commit, until a rollback";
            EXPECT_THROW(db::Transaction(base, db::Transaction::Mode::Begin), core::DatabaseError);
        }
        dono.reset();   // rolls back
        EXPECT_FALSE(base.inTransaction());
        EXPECT_EQ(integrity(), "ok");
        EXPECT_EQ(stored(), before) << "neither row is stored";
        // After the rollback the database takes new work again.
        {
            db::Transaction outra(base);
            insere(1001);
            outra.commit();
        }
        EXPECT_NE(stored().find("I|1001|"), std::string::npos);
    }
    EXPECT_GT(perdidas, 0) << "no fault point made SQLite give the transaction up";
}

// Four ways to go on times three kinds of fault. The names must be unique and made of letters and
// digits, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Casos, TransacaoPerdida,
    ::testing::Values(CasoPerdida{"EscopoGravacao", Depois::Escopo, faults::WriteFault},
                      CasoPerdida{"EscopoSync", Depois::Escopo, faults::SyncFault},
                      CasoPerdida{"EscopoLock", Depois::Escopo, faults::LockFault},
                      CasoPerdida{"JoinGravacao", Depois::Join, faults::WriteFault},
                      CasoPerdida{"JoinSync", Depois::Join, faults::SyncFault},
                      CasoPerdida{"JoinLock", Depois::Join, faults::LockFault},
                      CasoPerdida{"TakeGravacao", Depois::Take, faults::WriteFault},
                      CasoPerdida{"TakeSync", Depois::Take, faults::SyncFault},
                      CasoPerdida{"TakeLock", Depois::Take, faults::LockFault},
                      CasoPerdida{"BlocoGravacao", Depois::Bloco, faults::WriteFault},
                      CasoPerdida{"BlocoSync", Depois::Bloco, faults::SyncFault},
                      CasoPerdida{"BlocoLock", Depois::Bloco, faults::LockFault}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
