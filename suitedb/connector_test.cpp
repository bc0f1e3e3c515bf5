/*
 * Exercises the connector through db::Database, on a suite database file built anew for each test.
 * The fixture creates the file and its user and fills in the connection parameters; a test then
 * installs a connector, changes parameters where it needs to, opens, and inspects the session or
 * the error. The connector has to be installed before open(), which is when it runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/errors.h"
#include "db/database.h"
#include "suitedb/connector.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/users.h"

namespace {

using suitedb::testing::kTestIterations;
using suitedb::testing::TempDir;
using suitedb::testing::withRolePassword;

constexpr const char* kUserPassword = "Conexao-Ana-7";
constexpr const char* kRolePassword = "papelConector5";

// A database file with the user ANA and a db::Database pointing at it; the
// connector installed by a test is taken away again afterwards.
class Connector : public ::testing::Test {
protected:
    // The file must exist before the owner session can add the user. That session is local, so it
    // is closed before a test connects.
    void SetUp() override {
        suitedb::create(path);
        db::sqlite::Session owner = suitedb::openOwner(path, {});
        suitedb::createUser(owner, "ana", kUserPassword, true, kTestIterations);
        parametros();
    }
    void parametros() {
        database.setParams({"SERVER NAME=" + path, "USER NAME=ana", std::string("PASSWORD=") + kUserPassword});
    }
    // The connector is set on the class, not on this object, so without the reset it would stay
    // installed for the next test.
    void TearDown() override {
        database.close();
        db::Database::setConnector(nullptr);
    }

    // The database error opening raises, or a failure when it connects.
    core::DatabaseError openError() {
        try {
            database.open();
        } catch (const core::DatabaseError& e) {
            return e;
        }
        ADD_FAILURE() << "connected";
        // ADD_FAILURE records the failure but does not leave the function, so a value is still
        // needed; code 0 matches no error a caller expects.
        return core::DatabaseError(0, "");
    }

    TempDir dir;
    std::string path = dir.file("velta.db");
    db::Database database{"Conector_Teste"};
};

TEST_F(Connector, OpensACheckedSessionWithThePackages) {
    db::Database::setConnector(suitedb::connector(withRolePassword(kRolePassword)));
    bool afterConnect = false;
    // The session is already usable inside this callback, before open() returns. The user was
    // created as "ana" and comes back in upper case.
    database.afterConnect = [&](db::Database& d) {
        afterConnect = true;
        EXPECT_EQ(d.session().state().user, "ANA");
    };
    database.open();
    EXPECT_TRUE(afterConnect);
    ASSERT_TRUE(database.connected());
    EXPECT_FALSE(database.adopted());
    EXPECT_GE(database.session().state().userId, 100);
    // The packages answer and the role check uses the connector's settings.
    database.execute("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(4); END;");
    EXPECT_EQ(database.session().selectValue("SELECT VELTA.PKG_VELTA.GET_EMPRESA FROM DUAL").toInt(), 4);
    database.execute(std::string("SET ROLE VELTA_USER IDENTIFIED BY ") + kRolePassword);
    EXPECT_EQ(database.session().state().role, "VELTA_USER");
}

TEST_F(Connector, AWrongPasswordIsRefusedWithoutShowingIt) {
    db::Database::setConnector(suitedb::connector(withRolePassword(kRolePassword)));
    database.setParamValue("PASSWORD", "Errada_Conexao1");
    const core::DatabaseError e = openError();
    EXPECT_EQ(e.code(), 1017);
    // Both the message and the detail are searched, for the password that was tried and for the
    // user's real one.
    for (const std::string& text : {std::string(e.what()), e.detail()}) {
        EXPECT_EQ(text.find("Errada_Conexao1"), std::string::npos) << text;
        EXPECT_EQ(text.find(kUserPassword), std::string::npos) << text;
    }
    EXPECT_FALSE(database.connected());
}

TEST_F(Connector, MissingParametersAreClearErrors) {
    db::Database::setConnector(suitedb::connector(withRolePassword(kRolePassword)));
    struct Case {
        const char* param;
        const char* value;
        const char* message;
    };
    // The single space checks the trimming: open() reduces it to an empty user name. The empty
    // SERVER NAME has no PATH to fall back on, and the third case passes the parameter checks but
    // names a file that does not exist.
    for (const Case& c : {Case{"SERVER NAME", "", "SERVER NAME"}, Case{"USER NAME", " ", "USER NAME"},
                          Case{"SERVER NAME", "/nao/existe.db", "não encontrado"}}) {
        SCOPED_TRACE(c.param);
        database.setParamValue(c.param, c.value);
        try {
            database.open();
            ADD_FAILURE() << "connected";
        } catch (const core::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find(kUserPassword), std::string::npos);
        }
        EXPECT_FALSE(database.connected());
        // Without this the USER NAME case would still have an empty SERVER NAME, which open()
        // checks first, and would get the wrong message.
        parametros();   // the parameters as they were
    }
}

// The NFS-e gateway's own database has none of the suite's users: a session
// without a user opens it as it is; a suite database still wants its user.
TEST_F(Connector, ADatabaseOfAnotherServerOpensWithoutAUser) {
    db::Database::setConnector(suitedb::connector(withRolePassword(kRolePassword)));
    const std::string outro = dir.file("edocnfse.db");
    {
        // This session may create the file, unlike the connector's own. It closes at the end of
        // the block, before the gateway opens the file, and leaves no VELTA.USUARIO_BANCO there,
        // which is what lets open() accept a missing user.
        db::sqlite::Session s(outro);
        s.execute("CREATE TABLE \"TspdNFSe\" (\"nrps\" VARCHAR2(20))");
        s.execute("INSERT INTO \"TspdNFSe\" (\"nrps\") VALUES ('15')");
    }
    db::Database gateway{"EdocNFSe_Teste"};
    gateway.setParams({"SERVER NAME=" + outro});
    gateway.open();
    EXPECT_EQ(gateway.session().selectValue("SELECT \"nrps\" FROM \"TspdNFSe\"").toString(), "15");
    gateway.close();
    // A file that is not there is not made.
    gateway.setParams({"SERVER NAME=" + dir.file("nenhum.db")});
    EXPECT_ANY_THROW(gateway.open());
    EXPECT_FALSE(std::filesystem::exists(dir.file("nenhum.db")));
    // These parameters hold no USER NAME, so open() gets as far as opening the file, finds the
    // user table and throws instead of returning the plain session.
    database.setParams({"SERVER NAME=" + path});
    try {
        database.open();
        ADD_FAILURE() << "a suite database opened without a user";
    } catch (const core::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("USER NAME"), std::string::npos) << e.what();
    }
}

TEST_F(Connector, PathNamesTheFileWhenThereIsNoServerName) {
    db::Database::setConnector(suitedb::connector(withRolePassword(kRolePassword)));
    database.setParams({"PATH=" + path, "USER NAME=ANA", std::string("PASSWORD=") + kUserPassword});
    database.open();
    EXPECT_EQ(database.session().state().user, "ANA");
}

TEST_F(Connector, TheDefaultSettingsAreReadAtEachConnection) {
    const char* old = std::getenv("VELTA_ROLE_PASSWORD");
    // The value is copied because a later setenv may invalidate getenv's pointer; nullopt keeps
    // "not set" apart from "set but empty".
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    db::Database::setConnector(suitedb::connector());
    ::setenv("VELTA_ROLE_PASSWORD", "primeiraSenha1", 1);
    database.open();
    EXPECT_NO_THROW(database.execute("SET ROLE VELTA_USER IDENTIFIED BY primeiraSenha1"));
    database.close();
    ::setenv("VELTA_ROLE_PASSWORD", "segundaSenha2", 1);
    // The reconnect is what picks up the changed variable, as the connector calls Settings::load
    // on each open. Settings captured when the connector was made would still accept the first
    // password.
    database.open();
    try {
        database.execute("SET ROLE VELTA_USER IDENTIFIED BY primeiraSenha1");
        ADD_FAILURE() << "the old role password was accepted";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code(), 1979);
    }
    EXPECT_NO_THROW(database.execute("SET ROLE VELTA_USER IDENTIFIED BY segundaSenha2"));
    if (saved) ::setenv("VELTA_ROLE_PASSWORD", saved->c_str(), 1);
    else ::unsetenv("VELTA_ROLE_PASSWORD");
}

} // namespace

namespace {

TEST_F(Connector, TheUsersPasswordDigestsAreOutOfReachOfTheUsersSession) {
    db::Database::setConnector(suitedb::connector(withRolePassword(kRolePassword)));
    database.open();
    for (const char* sql : {"SELECT SENHA_HASH FROM VELTA.USUARIO_BANCO",
                            "SELECT COUNT(*) FROM DUAL WHERE EXISTS (SELECT 1 FROM VELTA.USUARIO_BANCO)",
                            "UPDATE VELTA.USUARIO_BANCO SET BLOQUEADO = 0"}) {
        SCOPED_TRACE(sql);
        try {
            database.session().query(sql);
            ADD_FAILURE() << "reached";
        } catch (const core::DatabaseError& e) {
            // ORA-00942 is the answer for a table that does not exist, so the error does not even
            // confirm that the table is there.
            EXPECT_EQ(e.code(), 942) << e.what();
        }
    }
    // The owner finds the row, which shows that the refusals above come from the user's session
    // and not from a missing table.
    db::sqlite::Session owner = suitedb::openOwner(path, {});
    EXPECT_EQ(owner.selectValue("SELECT COUNT(*) FROM VELTA.USUARIO_BANCO WHERE USERNAME = 'ANA'").toInt(), 1);
}

} // namespace
