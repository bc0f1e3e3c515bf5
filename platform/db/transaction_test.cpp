// Transactions of one scope: begun, joined or taken over, committed or rolled
// back as the scope ends; and statements put back to their start after a
// failure.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/errors.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "db/sqlite/statement_reset.h"
#include "db/transaction.h"

namespace {

using Mode = db::Transaction::Mode;

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.open(":memory:");
        host.runScript("CREATE TABLE VELTA.T (A NUMBER);\n");
        base.adopt(host.handle());
    }
    int rows() { return host.selectValue("SELECT COUNT(*) FROM VELTA.T").toInt(); }
    void insert(int a) { base.execute("INSERT INTO VELTA.T VALUES (:1)", {core::Variant(a)}); }

    db::sqlite::Session host;
    db::Database base{"Transacao"};
};

struct ScopeCase {
    const char* name;
    Mode mode;
    bool outer;            // a transaction is active before the scope
    bool fails;            // the scope leaves by an exception instead of commit()
    bool activeAfter;      // a transaction is still active after the scope
    int rowsAfterScope;    // rows of the scope's insert left after the scope
    int rowsAfterOuter;    // rows left after the outer owner rolls back (when outer)
};

const ScopeCase kScopes[] = {
    {"JoinAloneCommits", Mode::Join, false, false, false, 1, 1},
    {"JoinAloneRollsBackOnException", Mode::Join, false, true, false, 0, 0},
    {"JoinedCommitLeavesTheOuterOpen", Mode::Join, true, false, true, 1, 0},
    {"JoinedFailureLeavesTheOuterToItsOwner", Mode::Join, true, true, true, 1, 0},
    {"TakeAloneCommits", Mode::Take, false, false, false, 1, 1},
    {"TakenCommitEndsTheOuter", Mode::Take, true, false, false, 1, 1},
    {"TakenFailureRollsTheOuterBack", Mode::Take, true, true, false, 0, 0},
    {"BeginAloneCommits", Mode::Begin, false, false, false, 1, 1},
    {"BeginAloneRollsBackOnException", Mode::Begin, false, true, false, 0, 0},
};

class TransactionScope : public TransactionTest, public ::testing::WithParamInterface<ScopeCase> {};

TEST_P(TransactionScope, EndsAsItsModeSays) {
    const ScopeCase& c = GetParam();
    if (c.outer) base.startTransaction();
    try {
        db::Transaction t(base, c.mode);
        EXPECT_EQ(t.owns(), !c.outer || c.mode == Mode::Take);
        insert(1);
        if (c.fails) throw std::runtime_error("falha");
        t.commit();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(base.inTransaction(), c.activeAfter);
    EXPECT_EQ(rows(), c.rowsAfterScope);
    if (base.inTransaction()) base.rollback();
    EXPECT_EQ(rows(), c.rowsAfterOuter);
}

INSTANTIATE_TEST_SUITE_P(Modes, TransactionScope, ::testing::ValuesIn(kScopes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransactionTest, BeginRefusesAnActiveTransactionAndLeavesItAlone) {
    base.startTransaction();
    insert(1);
    EXPECT_THROW(db::Transaction(base, Mode::Begin), core::Exception);
    EXPECT_TRUE(base.inTransaction());
    base.commit();
    EXPECT_EQ(rows(), 1);
}

TEST_F(TransactionTest, ExplicitRollbackEndsTheScopeAndASecondCommitIsRefused) {
    db::Transaction t(base);
    insert(1);
    t.rollback();
    EXPECT_TRUE(t.done());
    EXPECT_FALSE(base.inTransaction());
    EXPECT_EQ(rows(), 0);
    EXPECT_THROW(t.commit(), core::Exception);
}

TEST_F(TransactionTest, ASessionClosedInsideTheScopeDoesNotThrowFromTheDestructor) {
    {
        db::Transaction t(base);
        insert(1);
        base.dropHandle();
    }
    EXPECT_FALSE(base.connected());
    EXPECT_TRUE(host.inTransaction()) << "the host's session is its own to end";
    host.rollback();
}

TEST_F(TransactionTest, ApplyUpdatesOfSeveralDatasetsRefusesAnActiveTransaction) {
    base.startTransaction();
    EXPECT_THROW(base.applyUpdates({}), core::Exception);
    EXPECT_TRUE(base.inTransaction());
    base.rollback();
}

TEST_F(TransactionTest, AStatementLeftOnARowIsResetWhenItsScopeEnds) {
    insert(1);
    insert(2);
    db::sqlite::Statement st = host.prepare("SELECT A FROM VELTA.T");
    try {
        db::sqlite::ResetOnExit reset(st);
        ASSERT_TRUE(st.step());
        throw std::runtime_error("falha na leitura");
    } catch (const std::runtime_error&) {
    }
    // A statement still on a row of the table would keep it locked.
    EXPECT_NO_THROW(host.execute("DROP TABLE VELTA.T"));
}

} // namespace
