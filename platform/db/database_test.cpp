// Databases: names, parameters, adopting a host's session, connecting by
// parameters, datasets attached, transactions.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "db/query.h"

namespace {

namespace fs = std::filesystem;

// Gives the tests a fresh directory and an open host session with one row in VELTA_SESSION. The
// host plays the part of an application that owns the connection, whose handle a Database adopts.
class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The directory carries the suite and test name, so tests run in parallel processes don't
        // share files; remove_all() clears what an aborted run left.
        dir = fs::temp_directory_path() / ("velta_db_" + std::string(info->test_suite_name()) + "_" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        host.open((dir / "host.db").string());
        host.runScript("CREATE TABLE VELTA.VELTA_SESSION (NAME VARCHAR2(60), N_VALUE NUMBER, C_VALUE VARCHAR2(200));\n"
                       "INSERT INTO VELTA.VELTA_SESSION VALUES ('*BDE*USER NAME', 1, 'operador');\n");
    }
    void TearDown() override {
        // Closed first, since some systems refuse to delete a file that is still open.
        host.close();
        fs::remove_all(dir);
    }
    fs::path dir;
    db::sqlite::Session host;
};

TEST_F(DatabaseFixture, NamesAreFoundWithoutRegardToCaseAndAreUnique) {
    db::Database a("Data_Base");
    EXPECT_EQ(db::Database::find("DATA_BASE"), &a);
    EXPECT_EQ(&db::Database::byName("data_base"), &a);
    // The constructor throws before the object is registered, so the failed attempt leaves no
    // entry behind.
    EXPECT_THROW(db::Database b("data_BASE"), core::Exception);
    db::Database other("Outra");
    EXPECT_EQ(db::Database::find("outra"), &other);
    {
        // The inner scope ends the object's life; the lookup after it shows that the destructor
        // takes the name out of the registry.
        db::Database temp("Temporaria");
        EXPECT_NE(db::Database::find("TEMPORARIA"), nullptr);
    }
    EXPECT_EQ(db::Database::find("TEMPORARIA"), nullptr);
    EXPECT_THROW(db::Database::byName("nenhuma"), core::Exception);
}

TEST_F(DatabaseFixture, ParameterListIsReadAndReplacedWhole) {
    db::Database d("Data_Base");
    d.setParams({"NET PROTOCOL=TNS", "DEFAULT COMPANY=1"});
    EXPECT_EQ(d.paramValue("default company"), "1");
    d.setParamsText("LANGUAGE=3\nCONEXAO=a=b=c\n");
    EXPECT_EQ(d.params().size(), 2u);
    EXPECT_EQ(d.paramValue("LANGUAGE"), "3");
    EXPECT_EQ(d.paramValue("CONEXAO"), "a=b=c");   // the value keeps its own "="
    EXPECT_FALSE(d.hasParam("DEFAULT COMPANY"));
    EXPECT_EQ(d.paramValue("DEFAULT COMPANY"), "");
    // The lower-case name finds the existing line, which keeps its place and spelling; a second
    // line would show in paramsText().
    d.setParamValue("language", "2");
    EXPECT_EQ(d.paramsText(), "LANGUAGE=2\nCONEXAO=a=b=c\n");
    d.setParamsText("");
    EXPECT_TRUE(d.params().empty());
}

TEST_F(DatabaseFixture, AdoptingIsNotConnectingAndDroppingLeavesTheHostOpen) {
    db::Database d("Data_Base");
    int connects = 0;
    // Counts the connect events. The number has to stay 0 through two adoptions, as the session
    // was opened by the host.
    d.afterConnect = [&](db::Database&) { ++connects; };
    d.adopt(host.handle());
    EXPECT_TRUE(d.connected());
    EXPECT_TRUE(d.adopted());
    EXPECT_EQ(connects, 0);

    db::Query q;
    q.setDatabaseName("data_base");
    q.sql().setText("select * from velta.velta_session where name like '*BDE*%' order by n_value");
    q.open();
    EXPECT_EQ(q.fieldByName("C_VALUE").asString(), "operador");
    EXPECT_EQ(d.dataSetCount(), 1);

    d.dropHandle();
    EXPECT_FALSE(q.active());   // datasets close with the handle
    EXPECT_FALSE(d.connected());
    EXPECT_TRUE(host.isOpen());
    EXPECT_EQ(host.selectValue("SELECT COUNT(*) FROM VELTA.VELTA_SESSION").toInt(), 1);

    // Work through the adopted handle shares the host's session.
    d.adopt(host.handle());
    // Runs on the host's own session outside a transaction, so the host sees the row gone at once.
    d.execute("delete velta.velta_session where name like '*BDE*%'");
    EXPECT_EQ(host.selectValue("SELECT COUNT(*) FROM VELTA.VELTA_SESSION").toInt(), 0);
    q.open();
    EXPECT_TRUE(q.isEmpty());
    d.close();
    EXPECT_TRUE(host.isOpen());
    EXPECT_EQ(connects, 0);
}

TEST_F(DatabaseFixture, OpeningItsOwnSessionRunsTheAfterConnectEvent) {
    db::Database d("Data_Base");
    EXPECT_THROW(d.open(), core::Exception);   // no database named in the parameters
    d.setParams({"SERVER NAME=" + (dir / "own.db").string(), "USER NAME=operador", "DEFAULT COMPANY=7"});
    std::string seenUser;
    d.afterConnect = [&](db::Database& self) {
        // The handler can use the session because it is stored before the event. USER comes back
        // in capitals, as open() turns operador into OPERADOR.
        seenUser = self.session().selectValue("SELECT USER FROM DUAL").toString();
        self.session().state().company = core::Variant(std::stod(self.paramValue("DEFAULT COMPANY")));
    };
    d.open();
    EXPECT_TRUE(d.connected());
    EXPECT_FALSE(d.adopted());
    EXPECT_EQ(seenUser, "OPERADOR");
    EXPECT_DOUBLE_EQ(d.session().state().company.toDouble(), 7);

    // A failing after-connect leaves the database closed and raises.
    db::Database e("Second");
    e.setParams({"SERVER NAME=" + (dir / "second.db").string()});
    e.afterConnect = [](db::Database&) { throw core::DatabaseError(1979, "ORA-01979: missing or invalid password for role"); };
    EXPECT_THROW(e.open(), core::DatabaseError);
    EXPECT_FALSE(e.connected());
}

TEST_F(DatabaseFixture, AnInstalledConnectorOpensTheSessionAndItsRefusalRaises) {
    // The connector is shared by the whole process, so a destructor takes it out, also when a
    // failed assertion or an exception leaves the test early. Otherwise later tests would connect
    // through it.
    struct Restore {
        ~Restore() { db::Database::setConnector(nullptr); }
    } restore;
    std::vector<std::string> seenParams;
    db::Database::setConnector([&](const db::Database& d) -> std::unique_ptr<db::sqlite::Session> {
        seenParams = d.params();
        if (d.paramValue("PASSWORD") != "certa")
            throw core::DatabaseError(1017, "ORA-01017: invalid username/password; logon denied");
        auto s = std::make_unique<db::sqlite::Session>();
        db::sqlite::SessionOptions options;
        options.user = "OPERADOR";
        s->open(":memory:", options);
        return s;
    });
    db::Database d("Data_Base");
    bool connectedEvent = false;
    d.afterConnect = [&](db::Database&) { connectedEvent = true; };
    d.setParams({"SERVER NAME=servidor", "USER NAME=operador", "PASSWORD=errada"});
    EXPECT_THROW(d.open(), core::DatabaseError);
    EXPECT_FALSE(d.connected());
    EXPECT_FALSE(connectedEvent);

    d.setParamValue("PASSWORD", "certa");
    d.open();
    EXPECT_TRUE(d.connected());
    EXPECT_TRUE(connectedEvent);
    // Still three lines: setting PASSWORD again replaced its line instead of adding a fourth.
    EXPECT_EQ(seenParams.size(), 3u);
    EXPECT_EQ(d.session().selectValue("SELECT USER FROM DUAL").toString(), "OPERADOR");
}

TEST_F(DatabaseFixture, QueriesOpenTheirDatabaseAndCloseWithIt) {
    db::Database d("Data_Base");
    // Names the file the host has open, so the table and row made in SetUp() are there for the
    // queries.
    d.setParams({"SERVER NAME=" + (dir / "host.db").string()});
    db::Query a, b;
    for (db::Query* q : {&a, &b}) {
        q->setDatabaseName("Data_Base");
        q->sql().setText("SELECT NAME FROM VELTA.VELTA_SESSION");
    }
    a.open();   // connects on demand
    b.open();
    EXPECT_TRUE(d.connected());
    EXPECT_EQ(d.dataSetCount(), 2);
    d.closeDataSets();
    EXPECT_FALSE(a.active());
    EXPECT_FALSE(b.active());
    EXPECT_TRUE(d.connected());
    a.open();
    // Unlike closeDataSets() above, which leaves the connection open, this takes both the dataset
    // and the session down.
    d.close();
    EXPECT_FALSE(a.active());
    EXPECT_FALSE(d.connected());
}

TEST_F(DatabaseFixture, TransactionsAndTwoDatabasesInOneProcess) {
    db::Database one("Um"), two("Dois");
    one.adopt(host.handle());
    two.setParams({"SERVER NAME=" + (dir / "dois.db").string()});
    two.open();
    two.execute("CREATE TABLE VELTA.T (A NUMBER)");

    one.startTransaction();
    EXPECT_TRUE(one.inTransaction());
    EXPECT_FALSE(two.inTransaction());
    EXPECT_THROW(one.startTransaction(), core::Exception);
    one.execute("INSERT INTO VELTA.VELTA_SESSION VALUES ('X', 2, 'y')");
    // Goes to the other session, which has no transaction open, so the rollback on the next line
    // leaves this row in place.
    two.execute("INSERT INTO VELTA.T VALUES (1)");   // commits by itself
    one.rollback();
    // Back to 1, the row of SetUp(): the insert made through the adopted handle was undone in the
    // host's session.
    EXPECT_EQ(host.selectValue("SELECT COUNT(*) FROM VELTA.VELTA_SESSION").toInt(), 1);
    EXPECT_EQ(two.session().selectValue("SELECT COUNT(*) FROM VELTA.T").toInt(), 1);

    one.startTransaction();
    one.execute("INSERT INTO VELTA.VELTA_SESSION VALUES ('X', 2, 'y')");
    one.commit();
    EXPECT_FALSE(one.inTransaction());
    EXPECT_EQ(host.selectValue("SELECT COUNT(*) FROM VELTA.VELTA_SESSION").toInt(), 2);
}

} // namespace
