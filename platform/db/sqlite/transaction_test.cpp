// Transactions of a session when the disk fails and when other sessions write
// at the same time: nothing half-written stays, nothing committed is lost.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "core/errors.h"
#include "db/sqlite/session.h"
#include "db/sqlite/testing.h"
#include "db/sqlite/testing/faultvfs.h"

namespace {

namespace fs = std::filesystem;
using db::sqlite::Session;
using db::sqlite::SessionOptions;
using db::sqlite::testing::oraCode;
namespace faults = db::sqlite::testing;

// Gives a test a directory of its own and readers that open a fresh session on a file, so what
// they return comes from the database and not from the state of the session under test.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id make the path unique. The name of a parameterized test contains
        // a slash, which makes the path one level deeper; create_directories builds both levels.
        dir = fs::temp_directory_path() / ("velta_tx_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The armed fault belongs to no session object, and an ASSERT that fails leaves the test
        // before its own disarm. Without this call the fault could hit the next test.
        faults::disarmFault();
        fs::remove_all(dir);
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }

    // Every row of a table as text, read by a session of its own (committed data only).
    static std::string dump(const std::string& path, const std::string& table) {
        Session other(path);
        // Columns are joined by '|' and rows by ';', as in "0|antes;1|novo". The order by the
        // first column makes the text comparable; an empty table gives "".
        return db::sqlite::testing::rows(other, "SELECT * FROM " + table + " ORDER BY 1");
    }
    static std::string integrity(const std::string& path) {
        Session other(path);
        // SQLite answers with the single row "ok" for a sound file and with descriptions of the
        // damage otherwise.
        return other.queryRaw("PRAGMA integrity_check").rows.at(0).at(0).toString();
    }

    fs::path dir;
};

// ---------------------------------------------------------------- a commit that fails

struct CommitFault {
    const char* name;
    // Goes to armFault as its second argument and selects the operation that fails.
    unsigned kind;
};
// Found by GoogleTest through the namespace of the type; a failing case then shows its name
// instead of the raw bytes of the struct.
void PrintTo(const CommitFault& f, std::ostream* os) { *os << f.name; }

class FailedCommit : public TempDir, public ::testing::WithParamInterface<CommitFault> {};

// A commit that fails must end the transaction without a rollback by the caller, and the same
// session must then carry a rolled back transaction and a committed one.
TEST_P(FailedCommit, LeavesTheDatabaseAsBeforeAndNoTransactionOpen) {
    const std::string path = file("t.db");
    {
        Session init(path);
        init.execute("CREATE TABLE VELTA.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(20))");
        // Row 0 is the state every later check compares with, and also the key that the retry
        // collides with.
        init.execute("INSERT INTO VELTA.T VALUES (0, 'antes')");
    }
    Session s(faults::faultyPath(path));
    s.begin();
    for (int i = 1; i <= 200; ++i) s.execute("INSERT INTO VELTA.T VALUES (:1, 'novo')", {i});
    // Armed after the inserts, so the first matching operation from here on, during the commit, is
    // the one that fails.
    faults::armFault(1, GetParam().kind);
    const int code = oraCode([&] { s.commit(); });
    // Without this check a commit that failed for another reason would pass for the injected
    // fault.
    ASSERT_TRUE(faults::faultFired());
    EXPECT_NE(code, 0);
    faults::disarmFault();
    EXPECT_FALSE(s.inTransaction());
    EXPECT_EQ(integrity(path), "ok");
    EXPECT_EQ(dump(path, "VELTA.T"), "0|antes");

    // The retry is a transaction again: a row that fails takes every row with it.
    s.begin();
    EXPECT_TRUE(s.inTransaction());
    int failedAt = 0;
    // At i = 150 the key becomes 0, which row 0 already holds. The primary key refuses it with 149
    // new rows pending, and failedAt ends the loop.
    for (int i = 1; i <= 200 && !failedAt; ++i)
        if (oraCode([&] { s.execute("INSERT INTO VELTA.T VALUES (:1, 'novo')", {i == 150 ? 0 : i}); }) != 0)
            failedAt = i;
    EXPECT_EQ(failedAt, 150);
    // A refused row does not end the transaction as the failed commit did, so the 149 pending rows
    // go by an explicit rollback.
    s.rollback();
    EXPECT_EQ(dump(path, "VELTA.T"), "0|antes");

    // The session that saw both failures must still be able to commit: rows 1 to 3 join row 0.
    s.begin();
    for (int i = 1; i <= 3; ++i) s.execute("INSERT INTO VELTA.T VALUES (:1, 'novo')", {i});
    s.commit();
    EXPECT_EQ(dump(path, "VELTA.T"), "0|antes;1|novo;2|novo;3|novo");
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedCommit,
                         ::testing::Values(CommitFault{"DiskFull", faults::WriteFault},
                                           CommitFault{"SyncError", faults::SyncFault}),
                         [](const auto& info) { return std::string(info.param.name); });

// After some write errors SQLite rolls the transaction back by itself. A session unaware of that
// would run the next statement in autocommit mode, leaving part of the caller's work in the file;
// here the loss is kept until the caller rolls back.
TEST_F(TempDir, ATransactionSQLiteEndedByItselfIsNeitherContinuedNorCommitted) {
    struct FollowUp {
        const char* name;
        std::function<void(Session&)> run;
    };
    // Three ways a caller may go on without noticing the loss: another write, the commit method,
    // and COMMIT sent as SQL text.
    const std::vector<FollowUp> followUps = {
        {"next statement", [](Session& s) { s.execute("INSERT INTO VELTA.T VALUES (99999)"); }},
        {"commit", [](Session& s) { s.commit(); }},
        {"commit statement", [](Session& s) { s.execute("COMMIT"); }},
    };
    for (const auto& f : followUps) {
        SCOPED_TRACE(f.name);
        // The distance from the first element is the index, so the cases use t_0.db, t_1.db and
        // t_2.db and none sees the rows of another.
        const std::string path = file(std::string("t_") + std::to_string(&f - followUps.data()) + ".db");
        {
            Session init(path);
            init.execute("CREATE TABLE VELTA.T (ID NUMBER(10) PRIMARY KEY)");
        }
        Session s(faults::faultyPath(path));
        s.executeRaw("PRAGMA cache_size = 1");   // rows spill to the file while the transaction runs
        s.begin();
        // Armed with the transaction already open, so that the fault meets one of the inserts
        // instead of the setup.
        faults::armFault(1, faults::WriteFault);
        int failedAt = 0;
        for (int i = 1; i <= 2000 && !failedAt; ++i)
            if (oraCode([&] { s.execute("INSERT INTO VELTA.T VALUES (:1)", {i}); }) != 0) failedAt = i;
        faults::disarmFault();
        // Zero would mean that no insert failed, and 1 that nothing had been written before the
        // failure. From 2 on there are earlier rows that could be left behind.
        ASSERT_GT(failedAt, 1);
        if (s.transactionLost()) {
            // SQLite gave the whole transaction up: what comes next says so
            // instead of writing on its own or reporting a commit, again and
            // again until the rollback.
            EXPECT_EQ(oraCode([&] { f.run(s); }), 2091);
            // Asked twice, since reporting the loss must not clear it.
            EXPECT_EQ(oraCode([&] { f.run(s); }), 2091);
            EXPECT_EQ(oraCode([&] { s.begin(); }), 2091);
            // The session still counts as inside a transaction although SQLite has none, so
            // callers that roll back when inTransaction() is true reach the rollback that clears
            // the loss.
            EXPECT_TRUE(s.inTransaction());
        }
        // Needed on both paths: it clears a reported loss, or undoes the earlier rows when SQLite
        // undid just the failing statement.
        s.rollback();
        EXPECT_FALSE(s.inTransaction());
        EXPECT_FALSE(s.transactionLost());
        EXPECT_EQ(dump(path, "VELTA.T"), "");
        EXPECT_EQ(integrity(path), "ok");
        s.begin();
        s.execute("INSERT INTO VELTA.T VALUES (1)");
        s.commit();
        EXPECT_EQ(dump(path, "VELTA.T"), "1");
    }
}

// ---------------------------------------------------------------- every write fails once

// Runs `save` with the n-th write, sync or lock failing, for n = 1, 2, ...
// until it succeeds; each time on a fresh copy of `seed`. After a failure the
// database must hold the state before, pass the integrity check and take the
// same save again.
void sweep(const std::string& seed, const std::string& work, const std::string& table,
           const std::function<void(Session&)>& save, int& failures) {
    // Read in a lambda so that the session on the seed is closed before the file is copied.
    const std::string before = [&] {
        Session s(seed);
        return db::sqlite::testing::rows(s, "SELECT * FROM " + table + " ORDER BY 1");
    }();
    // Table text after the first round; later rounds must end with the same text. Empty means no
    // round has finished yet, so a save has to leave at least one row.
    std::string after;
    // The limit turns a save that never succeeds into a test failure instead of an endless loop.
    for (int n = 1; n < 2000; ++n) {
        fs::remove(work);
        // A log left by the previous round could be applied to the fresh copy, which would then no
        // longer equal the seed.
        fs::remove(work + "-wal");
        fs::remove(work + "-shm");
        fs::copy_file(seed, work);
        bool failed = false;
        {
            Session s(faults::faultyPath(work));
            // Armed once the session is open, so n counts the operations of the save and not those
            // of the constructor.
            faults::armFault(n);
            try {
                save(s);
            } catch (const core::DatabaseError& e) {
                failed = true;
                // An error without a fired fault comes from the save itself and would otherwise be
                // counted as an injected one.
                EXPECT_TRUE(faults::faultFired()) << "n=" << n << ": " << e.what();
                EXPECT_FALSE(s.inTransaction()) << "n=" << n;
            }
            faults::disarmFault();
            if (failed) {
                // Reads through an ordinary path and a second session, so the check sees what is
                // in the files and not what the failed session believes.
                Session check(work);
                EXPECT_EQ(check.queryRaw("PRAGMA integrity_check").rows.at(0).at(0).toString(), "ok") << "n=" << n;
                EXPECT_EQ(db::sqlite::testing::rows(check, "SELECT * FROM " + table + " ORDER BY 1"), before)
                    << "n=" << n;
                // Closed before the retry, so that the save does not run beside another open
                // connection.
                check.close();
                // The retry uses the session that failed, not a new one: the error must leave it
                // usable.
                EXPECT_NO_THROW(save(s)) << "retry after n=" << n;
                ++failures;
            }
        }
        Session check(work);
        const std::string now = db::sqlite::testing::rows(check, "SELECT * FROM " + table + " ORDER BY 1");
        // Holds for a save that went through at once and for one that needed the retry; a save
        // that reports success without changing the table is caught here.
        EXPECT_NE(now, before) << "n=" << n;
        if (!after.empty()) {
            EXPECT_EQ(now, after) << "n=" << n;
        }
        after = now;
        // A save that ran without an error ends the sweep, normally because n has passed its last
        // operation. If a save has k of them, the rounds 1 to k fail and round k + 1 returns.
        if (!failed) return;
    }
    ADD_FAILURE() << "the save never succeeded";
}

// The block deletes, updates and inserts before its COMMIT, so a partial result would show: the
// table may read "1|um;2|dois" or "2|DOIS;3|tres", nothing in between.
TEST_F(TempDir, ABlockWithItsOwnCommitFailsWholeAtAnyWrite) {
    const std::string seed = file("seed.db");
    {
        Session init(seed);
        init.runScript("CREATE TABLE VELTA.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(20));\n"
                       "INSERT INTO VELTA.T VALUES (1, 'um');\n"
                       "INSERT INTO VELTA.T VALUES (2, 'dois');\n");
        // sweep copies the main file alone. The checkpoint moves the rows out of the write-ahead
        // log, which the copy would miss.
        init.executeRaw("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    int failures = 0;
    sweep(seed, file("work.db"), "VELTA.T",
          [](Session& s) {
              s.execute("BEGIN\n"
                        "  DELETE FROM VELTA.T WHERE ID = 1;\n"
                        "  UPDATE VELTA.T SET NOME = 'DOIS' WHERE ID = 2;\n"
                        "  INSERT INTO VELTA.T VALUES (3, 'tres');\n"
                        "  COMMIT;\n"
                        "END;");
          },
          failures);
    // If the fault never reached the block, the first round would succeed and the sweep would have
    // tested nothing.
    EXPECT_GT(failures, 0);
}

// WHEN OTHERS THEN NULL hides an error from the caller. That may hide a failed statement, but not
// the loss of the whole transaction, because the block would then report success for rows that are
// gone.
TEST_F(TempDir, ABlockWhoseHandlerSwallowsTheLossOfItsTransactionFailsWithTheLoss) {
    const std::string seed = file("seed.db");
    {
        Session init(seed);
        init.execute("CREATE TABLE VELTA.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40))");
    }
    const std::string work = file("work.db");
    int lost = 0;
    // Stops at the first round with a failed expectation, since the following rounds would mostly
    // repeat it.
    for (int n = 1; n < 400 && !HasFailure(); ++n) {
        SCOPED_TRACE("n=" + std::to_string(n));
        // The empty suffix removes the database itself. The journal is in the list because this
        // test leaves write-ahead logging; removing a file that does not exist is no error.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(work + suffix);
        fs::copy_file(seed, work);
        Session s(faults::faultyPath(work));
        s.executeRaw("PRAGMA journal_mode = DELETE");
        // With almost no page cache the 300 padded rows reach the file while the loop runs, so
        // faults fall inside the block and not just at its end.
        s.executeRaw("PRAGMA cache_size = 1");
        faults::armFault(n);
        std::string message;
        const int code = oraCode(
            [&] {
                s.execute("BEGIN\n"
                          "  FOR I IN 1..300 LOOP\n"
                          "    INSERT INTO VELTA.T VALUES (I, RPAD('x', 30, 'x'));\n"
                          "  END LOOP;\n"
                          "EXCEPTION WHEN OTHERS THEN NULL;\n"
                          "END;");
            },
            &message);
        faults::disarmFault();
        // The fault was not reached, so n is past the last operation of the block and larger
        // values would add nothing.
        if (!faults::faultFired()) break;
        EXPECT_FALSE(s.inTransaction());
        if (code == 0) continue;   // a failure SQLite undid alone: the handler's to swallow
        if (code == 2091) ++lost;
        // 600 is Oracle's internal error; the loss must come out under a code the caller can act
        // on.
        EXPECT_NE(code, 600) << message;
        EXPECT_EQ(integrity(work), "ok");
        EXPECT_EQ(dump(work, "VELTA.T"), "");
        // A block needs no rollback before it: the failed one must have cleared the loss on its
        // own.
        s.execute("BEGIN INSERT INTO VELTA.T VALUES (1, 'de novo'); END;");
        EXPECT_EQ(dump(work, "VELTA.T"), "1|de novo");
    }
    // Some n must hit the case the test is named for, or the other checks prove nothing about it.
    EXPECT_GT(lost, 0);
}

// ---------------------------------------------------------------- several writers at once

// Each writer process reads the table, then writes a row holding what it read.
// Returns commits and busy failures through `out`; exits non-zero on any other error.
[[noreturn]] void writer(const std::string& path, int id, int transactions, int out) {
    // Exit status: 3 for a database error other than busy, 4 for any other exception, 5 when the
    // counts could not be written, 0 otherwise.
    int commits = 0, busy = 0, status = 0;
    try {
        SessionOptions o;
        o.busyTimeoutMs = 20000;
        Session s(path, o);
        for (int i = 0; i < transactions; ++i) {
            try {
                // Even writers open the transaction themselves and odd ones leave it to a PL/SQL
                // block, so both ways of taking the lock compete with each other.
                if (id % 2 == 0) {
                    s.begin();
                    // The count is read after begin() and stored before commit(). If another
                    // writer could commit in between, two rows would hold the same count.
                    const auto seen = s.selectValue("SELECT COUNT(*) FROM VELTA.T").toInt64();
                    s.execute("INSERT INTO VELTA.T (WRITER, SEQ, SEEN) VALUES (:1, :2, :3)", {id, i, seen});
                    s.commit();
                } else {
                    // A block is a transaction of its own.
                    s.execute("DECLARE\n  N NUMBER;\nBEGIN\n  SELECT COUNT(*) INTO N FROM VELTA.T;\n"
                              "  INSERT INTO VELTA.T (WRITER, SEQ, SEEN) VALUES (:W, :S, N);\nEND;",
                              {id, i});
                }
                ++commits;
            } catch (const core::DatabaseError& e) {
                // When begin() itself fails busy there is no transaction to roll back, hence the
                // test.
                if (s.inTransaction()) s.rollback();
                // 54 is the busy error; it is counted and the writer moves on to its next
                // transaction without repeating this one.
                if (e.code() != 54) {
                    std::fprintf(stderr, "writer %d: %s\n", id, e.what());
                    status = 3;
                    break;
                }
                ++busy;
            }
        }
    } catch (...) {
        status = 4;
    }
    const int counts[2] = {commits, busy};
    // Two integers are far below the size up to which a pipe write is atomic, so the pairs of
    // different writers cannot mix.
    if (write(out, counts, sizeof counts) != static_cast<ssize_t>(sizeof counts)) status = 5;
    // Leaves without the exit handlers and static destructors inherited from the test process, and
    // without returning into the test.
    _exit(status);
}

// Forks writers on one file and compares the table with what they report having committed.
TEST_F(TempDir, ConcurrentWritersCommitOrFailBusyAndLoseNoRow) {
    const std::string path = file("shared.db");
    {
        Session init(path);
        // The setup session is closed at the end of this scope, before fork: an SQLite connection
        // must not be carried into a child process.
        init.execute("CREATE TABLE VELTA.T (WRITER NUMBER(3), SEQ NUMBER(6), SEEN NUMBER(10))");
    }
    constexpr int kWriters = 4, kTransactions = 100;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child keeps just the write end. writer() does not return, so a child never
            // reaches the fork of the next turn.
            close(fds[0]);
            writer(path, w, kTransactions, fds[1]);
        }
        children.push_back(pid);
    }
    // While the parent holds a write end open, the read loop below would wait forever instead of
    // meeting the end of the data.
    close(fds[1]);
    int commits = 0, busy = 0;
    for (pid_t pid : children) {
        int status = 0;
        // The children are awaited before the pipe is read. That cannot block them, since four
        // small pairs fit into the pipe's buffer.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    }
    int counts[2];
    while (read(fds[0], counts, sizeof counts) == static_cast<ssize_t>(sizeof counts)) {
        commits += counts[0];
        busy += counts[1];
    }
    close(fds[0]);
    // Every attempt ends as a commit or as busy: 4 writers with 100 transactions make 400.
    EXPECT_EQ(commits + busy, kWriters * kTransactions);
    // Transactions of a millisecond each never wait 20 seconds: a busy failure
    // here is one that gave up at once instead of waiting for the lock.
    EXPECT_EQ(busy, 0);
    Session check(path);
    EXPECT_EQ(check.selectValue("SELECT COUNT(*) FROM VELTA.T").toInt64(), commits);
    // Every transaction saw the rows committed before it and none of the others:
    // no two read the same count.
    EXPECT_EQ(check.selectValue("SELECT COUNT(DISTINCT SEEN) FROM VELTA.T").toInt64(), commits);
    // The first transaction saw 0 rows and the last saw all but its own. With 400 commits the
    // counts are 0 to 399, and together with the distinct count this leaves no gap.
    EXPECT_EQ(check.selectValue("SELECT MAX(SEEN) FROM VELTA.T").toInt64(), commits - 1);
}

TEST_F(TempDir, AWriterThatCannotHaveTheLockFailsBusyAfterItsTimeout) {
    const std::string path = file("lock.db");
    Session holder(path);
    holder.execute("CREATE TABLE VELTA.T (ID NUMBER)");
    // The holder keeps the write lock from here until its commit, so both attempts of the other
    // session run into it.
    holder.begin();
    holder.execute("INSERT INTO VELTA.T VALUES (1)");
    SessionOptions quick;
    // Short enough to run out while the holder, in the same thread, cannot commit.
    quick.busyTimeoutMs = 20;
    Session other(path, quick);
    EXPECT_EQ(oraCode([&] { other.begin(); }), 54);
    EXPECT_FALSE(other.inTransaction());
    // A block opens its transaction by itself and must report the same busy code as begin().
    EXPECT_EQ(oraCode([&] { other.execute("BEGIN INSERT INTO VELTA.T VALUES (2); END;"); }), 54);
    holder.commit();
    // Neither busy failure may leave anything behind in the session: once the lock is free it
    // writes normally.
    other.begin();
    other.execute("INSERT INTO VELTA.T VALUES (2)");
    other.commit();
    EXPECT_EQ(dump(path, "VELTA.T"), "1;2");
}

// ---------------------------------------------------------------- files and secrets

TEST_F(TempDir, NewDatabaseFilesAreOwnerOnlyAndMissingOnesAreNotCreatedOnRequest) {
    const std::string path = file("novo.db");
    {
        Session s(path);
        s.execute("CREATE TABLE VELTA.T (ID NUMBER)");
        s.execute("INSERT INTO VELTA.T VALUES (1)");
        // Checked while the session is open, because SQLite normally deletes the log when the last
        // connection closes.
        for (const std::string& f : {path, path + "-wal"}) {
            struct stat st {};
            ASSERT_EQ(stat(f.c_str(), &st), 0) << f;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
        }
    }
    SessionOptions existing;
    existing.create = false;
    // Fails with Oracle's code for a connect name that cannot be resolved; the next check makes
    // sure that no empty file was left by the attempt.
    EXPECT_EQ(oraCode([&] { Session s(file("digitado_errado.db"), existing); }), 12154);
    EXPECT_FALSE(fs::exists(file("digitado_errado.db")));
    // The same option must not get in the way of a file that exists.
    Session again(path, existing);
    EXPECT_EQ(again.selectValue("SELECT COUNT(*) FROM VELTA.T").toInt64(), 1);
}

TEST_F(TempDir, TheRoleStatementWithItsPasswordIsNotKeptInTheCache) {
    Session s(":memory:");
    std::string seen;
    // The check receives the password with its quotes removed, which shows that the statement was
    // really carried out and not just skipped by the cache.
    s.setRoleCheck([&](Session&, const std::string&, const std::string& password) { seen = password; });
    const std::string role = "SET ROLE VELTA_USER IDENTIFIED BY \"Segredo-123\"";
    s.execute(role);
    EXPECT_EQ(seen, "Segredo-123");
    EXPECT_FALSE(s.cached(role));
    {
        // The statement ends with this scope before the cache is asked, so one put there on
        // destruction would be found.
        db::sqlite::Statement st = s.prepare(role);
        st.execute();
    }
    EXPECT_FALSE(s.cached(role));
    // The translation is empty, so the password does not pass into SQL text either.
    EXPECT_EQ(s.translate(role), "");
    EXPECT_FALSE(s.cached(role));
    s.execute("SELECT 1 FROM DUAL");
    // The counterpart: an ordinary statement is cached, so the negative answers above are not due
    // to a cache that keeps nothing.
    EXPECT_TRUE(s.cached("SELECT 1 FROM DUAL"));
}

TEST_F(TempDir, AHiddenTableIsNotFoundByTheSessionThatHidesIt) {
    const std::string path = file("h.db");
    Session owner(path);
    owner.runScript("CREATE TABLE VELTA.USUARIO (NOME VARCHAR2(20), HASH VARCHAR2(64));\n"
                    "INSERT INTO VELTA.USUARIO VALUES ('ANA', 'abc');\n");
    Session user(path);
    // Given in lower case while the statements use upper case: the name has to match as an
    // unquoted identifier does.
    user.hideTable("velta.usuario");
    // Covers reads, a subquery inside EXISTS and the three kinds of write. All give 942, the code
    // for a table that does not exist, so the error does not tell that it is hidden.
    for (const char* sql : {"SELECT HASH FROM VELTA.USUARIO", "SELECT COUNT(*) FROM VELTA.USUARIO",
                            "SELECT 1 FROM DUAL WHERE EXISTS (SELECT NOME FROM VELTA.USUARIO)",
                            "UPDATE VELTA.USUARIO SET HASH = 'x'", "DELETE FROM VELTA.USUARIO",
                            "INSERT INTO VELTA.USUARIO VALUES ('EVA', 'x')"})
        EXPECT_EQ(oraCode([&] { user.query(sql); }), 942) << sql;
    // Hiding belongs to one session: the owner still reads the table, and the old value shows that
    // the UPDATE and the DELETE had no effect.
    EXPECT_EQ(owner.selectValue("SELECT HASH FROM VELTA.USUARIO").toString(), "abc");
}

} // namespace
