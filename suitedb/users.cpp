/*
 * Keeps database users and their role grants, with names trimmed and put in upper case before they
 * reach the SQL. createUser and setPassword store a digest together with the salt and iteration
 * count that produced it, and checkPassword recomputes it from those stored values, so users with
 * different counts can coexist. The functions issue no begin or commit themselves; transactions
 * are left to the caller.
 */
#include "suitedb/users.h"

#include <cctype>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "core/errors.h"
#include "core/utf.h"
#include "db/sqlite/errors.h"

namespace suitedb {

namespace {

std::string toHex(const unsigned char* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 0xF];
    }
    return out;
}

std::string normalUser(const std::string& user) { return core::upper(core::trim(user)); }

// Accepts 1 to 30 bytes of letters, digits and the four signs below. The loop variable is unsigned
// because isalnum is undefined for negative values.
void validUserName(const std::string& u) {
    bool ok = !u.empty() && u.size() <= 30;
    for (unsigned char c : u)
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '#')) ok = false;
    if (!ok) db::sqlite::raiseOra(1935, "missing user or role name");
}

} // namespace

// The salt goes in as its hex text, not as decoded bytes: a salt from newSalt counts as 32
// characters. Decoding it first would make the stored digests stop matching. The 32 output bytes
// become 64 hex digits.
std::string passwordDigest(const std::string& password, const std::string& saltHex, int iterations) {
    unsigned char out[32];
    if (iterations < 1 ||
        PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(saltHex.data()),
                          static_cast<int>(saltHex.size()), iterations, EVP_sha256(), sizeof out,
                          out) != 1)
        throw core::Exception("Falha ao calcular o resumo da senha.");
    return toHex(out, sizeof out);
}

std::string newSalt() {
    unsigned char salt[16];
    if (RAND_bytes(salt, sizeof salt) != 1) throw core::Exception("Falha ao gerar o sal da senha.");
    return toHex(salt, sizeof salt);
}

std::int64_t createUser(db::sqlite::Session& s, const std::string& user, const std::string& password,
                        bool grantApplicationRole, int iterations) {
    std::string u = normalUser(user);
    validUserName(u);
    if (!s.selectValue("SELECT USERNAME FROM VELTA.USUARIO_BANCO WHERE USERNAME = :1", {u}).isNull())
        db::sqlite::raiseOra(1920, "user name '" + u + "' conflicts with another user or role name");
    // Taken after the duplicate check, so a refused name uses up no sequence number.
    std::int64_t id = s.nextVal("VELTA.SQ_USUARIO_BANCO");
    std::string salt = newSalt();
    s.execute("INSERT INTO VELTA.USUARIO_BANCO (USERNAME, USER_ID, SENHA_HASH, SENHA_SALT, ITERACOES, "
              "BLOQUEADO, DATA_CRIACAO) VALUES (:1, :2, :3, :4, :5, 0, SYSDATE)",
              {u, static_cast<long long>(id), passwordDigest(password, salt, iterations), salt, iterations});
    if (grantApplicationRole) grantRole(s, u, kApplicationRole);
    return id;
}

// Each change draws a fresh salt. BLOQUEADO is not touched, so a locked user stays locked, and an
// update count of zero is how an unknown user is noticed.
void setPassword(db::sqlite::Session& s, const std::string& user, const std::string& password, int iterations) {
    std::string u = normalUser(user);
    std::string salt = newSalt();
    auto n = s.execute("UPDATE VELTA.USUARIO_BANCO SET SENHA_HASH = :1, SENHA_SALT = :2, ITERACOES = :3 "
                       "WHERE USERNAME = :4",
                       {passwordDigest(password, salt, iterations), salt, iterations, u});
    if (n == 0) db::sqlite::raiseOra(1918, "user '" + u + "' does not exist");
}

// Callers must test ok: user is filled in on every return, and userId is set for a known user even
// when the password is wrong.
UserCheck checkPassword(db::sqlite::Session& s, const std::string& user, const std::string& password) {
    UserCheck r;
    r.user = normalUser(user);
    auto res = s.query("SELECT USER_ID, SENHA_HASH, SENHA_SALT, ITERACOES, NVL(BLOQUEADO, 0) "
                       "FROM VELTA.USUARIO_BANCO WHERE USERNAME = :1",
                       {r.user});
    if (res.rows.empty()) {
        // Spend the same work on an unknown user so that timing does not tell.
        passwordDigest(password, "00000000000000000000000000000000", kDefaultPasswordIterations);
        return r;
    }
    const auto& row = res.rows.front();
    std::string expected = row[1].toString();
    std::string actual = passwordDigest(password, row[2].toString(), row[3].toInt());
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be found
    // equal first.
    bool same = expected.size() == actual.size() &&
                CRYPTO_memcmp(expected.data(), actual.data(), actual.size()) == 0;
    r.ok = same && row[4].toInt() == 0;
    r.userId = row[0].toInt64();
    return r;
}

// Both names are normalised, so "velta_user" and "VELTA_USER" are one grant, and a grant already
// present returns before the INSERT.
void grantRole(db::sqlite::Session& s, const std::string& user, const std::string& role) {
    std::string u = normalUser(user), r = normalUser(role);
    if (!s.selectValue("SELECT ROLE FROM VELTA.USUARIO_ROLE WHERE USERNAME = :1 AND ROLE = :2", {u, r}).isNull())
        return;
    s.execute("INSERT INTO VELTA.USUARIO_ROLE (USERNAME, ROLE) VALUES (:1, :2)", {u, r});
}

} // namespace suitedb
