#pragma once
// Database users of the stand-in: VELTA.USUARIO_BANCO keeps a salted
// PBKDF2-HMAC-SHA256 digest of each password, never the password itself.
#include <string>

#include "db/sqlite/session.h"

namespace suitedb {

inline constexpr int kDefaultPasswordIterations = 100000;
inline constexpr const char* kSchemaOwner = "VELTA";
inline constexpr const char* kApplicationRole = "VELTA_USER";

// Hex digest of PBKDF2-HMAC-SHA256(password, salt, iterations), 32 bytes.
std::string passwordDigest(const std::string& password, const std::string& saltHex, int iterations);
// A new random salt (16 bytes from the system's generator) as hex.
std::string newSalt();

// Creates a user (name stored in upper case) and, unless told otherwise, grants
// it the application role. Returns its user id. ORA-01920 when the name exists.
std::int64_t createUser(db::sqlite::Session& s, const std::string& user, const std::string& password,
                        bool grantApplicationRole = true,
                        int iterations = kDefaultPasswordIterations);
void setPassword(db::sqlite::Session& s, const std::string& user, const std::string& password,
                 int iterations = kDefaultPasswordIterations);

struct UserCheck {
    bool ok = false;
    std::string user;        // upper case
    std::int64_t userId = 0;
};
// Checks a user name and password against VELTA.USUARIO_BANCO (a locked user
// fails). Compares digests in constant time.
UserCheck checkPassword(db::sqlite::Session& s, const std::string& user, const std::string& password);

// Grants a role to a user (idempotent).
void grantRole(db::sqlite::Session& s, const std::string& user, const std::string& role);

} // namespace suitedb
