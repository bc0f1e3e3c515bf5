/*
 * Exercises user creation, logon, locking, password change, role activation and granted sessions
 * against a real database file. SetUp builds a new file with ANA and BETO for each test. Sessions
 * from openOwner prepare or inspect rows, while those from connect act as the user who logs on.
 * Most expected failures pass through errorOf, which turns the thrown error into a value whose
 * code and texts can be checked.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/users.h"

namespace {

using db::sqlite::Session;
using suitedb::testing::kTestIterations;
using suitedb::testing::TempDir;
using suitedb::testing::withRolePassword;

// A database file with two users: ANA (granted the application role) and BETO (not).
class Users : public ::testing::Test {
protected:
    // ANA is created from a lower-case name and BETO from an upper-case one. The owner session is
    // local, so it ends before the test body starts.
    void SetUp() override {
        path = dir.file("velta.db");
        suitedb::create(path);
        Session owner = suitedb::openOwner(path, {});
        anaId = suitedb::createUser(owner, "ana", "Senha-da-Ana-1", true, kTestIterations);
        suitedb::createUser(owner, "BETO", "Senha-do-Beto-2", false, kTestIterations);
    }

    // The error a call raises, or a failure when it raises none.
    template <class F> core::DatabaseError errorOf(F f) {
        // Only DatabaseError is caught; another exception type leaves the helper and fails the
        // test by itself.
        try {
            f();
        } catch (const core::DatabaseError& e) {
            return e;
        }
        // ADD_FAILURE does not stop the function, so a value must still be returned. Code 0
        // matches none of the codes the callers expect.
        ADD_FAILURE() << "no database error";
        return core::DatabaseError(0, "");
    }

    TempDir dir;
    std::string path;
    std::int64_t anaId = 0;
    // The mixed case matters: one role case below offers this password in upper case and must be
    // refused.
    const std::string rolePassword = "papelDeTeste9";
};

TEST_F(Users, PasswordsAreStoredAsSaltedDigestsOnly) {
    Session owner = suitedb::openOwner(path, {});
    suitedb::createUser(owner, "CARLA", "Senha-da-Ana-1", true, kTestIterations);   // same password as ANA
    // SELECT * makes the search for plain passwords cover every column of the table, including
    // ones added later.
    auto rows = owner.query("SELECT * FROM VELTA.USUARIO_BANCO ORDER BY USERNAME").rows;
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows)
        for (const auto& v : row) {
            EXPECT_EQ(v.toString().find("Senha-da-Ana-1"), std::string::npos);
            EXPECT_EQ(v.toString().find("Senha-do-Beto-2"), std::string::npos);
        }
    auto hash = [&](const char* u) {
        return owner.selectValue("SELECT SENHA_HASH FROM VELTA.USUARIO_BANCO WHERE USERNAME = :1", {u}).toString();
    };
    EXPECT_NE(hash("ANA"), hash("CARLA"));   // different salts
    // "Ana" is normalised to ANA before the lookup, so it collides with the user from SetUp.
    EXPECT_EQ(errorOf([&] { suitedb::createUser(owner, "Ana", "x", true, kTestIterations); }).code(), 1920);
}

TEST_F(Users, TheRightPasswordOpensASessionOfThatUser) {
    Session s = suitedb::connect(path, "Ana", "Senha-da-Ana-1", withRolePassword(rolePassword));
    EXPECT_EQ(s.selectValue("select user \"USER\" from dual").toString(), "ANA");
    // The uid seen in the session must be the id that createUser returned.
    EXPECT_EQ(s.selectValue("select uid \"CODIGO_USER\" from dual").toInt64(), anaId);
}

TEST_F(Users, WrongCredentialsAreRefusedWithoutTellingWhyOrLogging) {
    struct Case { const char* user; const char* password; };
    // The cases are a password in the wrong letter case, an empty one, an unknown user, and
    // another user's password. All must give the same code and message, so the reply does not
    // reveal whether the user exists.
    for (const Case& c : {Case{"ANA", "senha-da-ana-1"}, Case{"ANA", ""}, Case{"NINGUEM", "Senha-da-Ana-1"},
                          Case{"BETO", "Senha-da-Ana-1"}}) {
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        auto e = errorOf([&] { suitedb::connect(path, c.user, c.password, {}); });
        // Both captures end before the checks, since gtest's own failure messages would otherwise
        // be swallowed with the output.
        std::string err = ::testing::internal::GetCapturedStderr();
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(e.code(), 1017) << c.user;
        EXPECT_STREQ(e.what(), "ORA-01017: invalid username/password; logon denied");
        std::string pw = c.password;
        // Searching for an empty string finds it at position 0, not npos, so the empty password
        // would fail these checks for no reason.
        if (!pw.empty()) {
            EXPECT_EQ(e.detail().find(pw), std::string::npos);
            EXPECT_EQ(err.find(pw), std::string::npos);
            EXPECT_EQ(out.find(pw), std::string::npos);
        }
    }
    Session owner = suitedb::openOwner(path, {});
    EXPECT_EQ(owner.selectValue("SELECT COUNT(*) FROM VELTA.LOG_VELTA").toInt(), 0);
}

TEST_F(Users, ALockedUserCannotLogOn) {
    {
        Session owner = suitedb::openOwner(path, {});
        // The logon below uses the right password, so the lock alone causes the refusal, with the
        // same code as a wrong password.
        owner.execute("UPDATE VELTA.USUARIO_BANCO SET BLOQUEADO = 1 WHERE USERNAME = 'ANA'");
    }
    EXPECT_EQ(errorOf([&] { suitedb::connect(path, "ANA", "Senha-da-Ana-1", {}); }).code(), 1017);
}

TEST_F(Users, ANewPasswordReplacesTheOld) {
    {
        Session owner = suitedb::openOwner(path, {});
        suitedb::setPassword(owner, "ana", "Nova-Senha-3", kTestIterations);
    }
    // The old password is tried as well, because a successful logon with the new one would not
    // prove that the old one stopped working.
    EXPECT_EQ(errorOf([&] { suitedb::connect(path, "ANA", "Senha-da-Ana-1", {}); }).code(), 1017);
    EXPECT_NO_THROW(suitedb::connect(path, "ANA", "Nova-Senha-3", {}));
}

TEST_F(Users, TheApplicationRoleNeedsItsPasswordAndAGrant) {
    struct Case {
        const char* user;
        const char* password;
        std::optional<std::string> configured;
        const char* statement;
        int code;   // 0: accepted
    };
    // The cases keep c_str() pointers into this string, so it must outlive them and stay
    // unchanged.
    const std::string ok = "SET ROLE VELTA_USER IDENTIFIED BY " + rolePassword;
    // 1979 stands for a role password that is wrong or not configured, 1924 for a role the user
    // does not hold. BETO gives the right role password and still gets 1924, so knowing it does
    // not replace the grant.
    const std::vector<Case> cases = {
        {"ANA", "Senha-da-Ana-1", rolePassword, ok.c_str(), 0},
        {"ANA", "Senha-da-Ana-1", rolePassword, "SET ROLE VELTA_USER IDENTIFIED BY papel_errado", 1979},
        {"ANA", "Senha-da-Ana-1", rolePassword, "SET ROLE VELTA_USER IDENTIFIED BY PAPELDETESTE9", 1979},
        {"ANA", "Senha-da-Ana-1", std::nullopt, ok.c_str(), 1979},        // not configured: refused
        {"BETO", "Senha-do-Beto-2", rolePassword, ok.c_str(), 1924},       // not granted
        {"ANA", "Senha-da-Ana-1", rolePassword, "SET ROLE DBA IDENTIFIED BY papel", 1924},
    };
    for (const auto& c : cases) {
        suitedb::Settings settings;
        settings.rolePassword = c.configured;
        // A new session for each case keeps the role enabled by the first one from carrying over
        // into the refusals.
        Session s = suitedb::connect(path, c.user, c.password, settings);
        if (c.code == 0) {
            EXPECT_NO_THROW(s.execute(c.statement)) << c.statement;
            EXPECT_EQ(s.state().role, "VELTA_USER");
            continue;
        }
        ::testing::internal::CaptureStderr();
        auto e = errorOf([&] { s.execute(c.statement); });
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(e.code(), c.code) << c.statement;
        // The statement text itself contains a password, so an error that echoed the statement
        // would be caught here.
        for (const std::string& secret : {rolePassword, std::string("papel_errado")}) {
            EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << c.statement;
            EXPECT_EQ(e.detail().find(secret), std::string::npos) << c.statement;
            EXPECT_EQ(err.find(secret), std::string::npos);
        }
        EXPECT_NE(s.state().role, "VELTA_USER");
    }
}

TEST_F(Users, TheSchemaOwnerHoldsEveryGrant) {
    Session owner = suitedb::openOwner(path, withRolePassword(rolePassword));
    EXPECT_EQ(owner.selectValue("SELECT USER FROM DUAL").toString(), "VELTA");
    // The fixture grants VELTA no role, yet the owner can enable it; the role password is still
    // given.
    EXPECT_NO_THROW(owner.execute("SET ROLE VELTA_USER IDENTIFIED BY " + rolePassword));
}

} // namespace

namespace {

// An authenticated session grants further sessions of its user without the
// password; they see each other's committed rows and keep the digests hidden.
TEST_F(Users, AnAuthenticatedSessionGrantsSessionsOfItsUser) {
    Session s = suitedb::connect(path, "Ana", "Senha-da-Ana-1", withRolePassword(rolePassword));
    // ASSERT rather than EXPECT, because the next line calls it.
    ASSERT_TRUE(s.state().grantSession);
    auto outra = s.state().grantSession();
    EXPECT_EQ(outra->selectValue("select user \"USER\" from dual").toString(), "ANA");
    EXPECT_EQ(outra->selectValue("select uid \"CODIGO_USER\" from dual").toInt64(), anaId);
    EXPECT_EQ(outra->state().role, "");   // the role is enabled by the holder, with its password
    EXPECT_THROW(outra->selectValue("SELECT COUNT(*) FROM VELTA.USUARIO_BANCO"), core::DatabaseError);
    ASSERT_TRUE(outra->state().grantSession);   // and grants in its turn
    // A session two grants away from the logon must still belong to ANA.
    EXPECT_EQ(outra->state().grantSession()->state().user, "ANA");

    Session owner = suitedb::openOwner(path, {});
    EXPECT_FALSE(owner.state().grantSession);    // the owner's tool session was not authenticated
    // Removed last, since the checks above need the file. Sessions are still open on it, so the
    // final check shows that a grant needs the file itself and not just a live session.
    std::filesystem::remove(path);
    EXPECT_THROW(s.state().grantSession(), core::Exception);   // never creates the file anew
}

} // namespace
