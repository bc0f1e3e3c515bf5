// Random token soup never crashes the parser: it is either understood or
// refused with an Oracle-style error.
#include <gtest/gtest.h>

#include <random>

#include "core/errors.h"
#include "db/sqlite/session.h"

namespace {

// A round may end in two ways: translate returns, or it throws core::DatabaseError with an ORA-
// message. Another standard exception is recorded as a failure without ending the loop, so one run
// reports every offending text.
TEST(Fuzz, TokenSoupRaisesClearErrors) {
    db::sqlite::Session s(":memory:");
    s.execute("CREATE TABLE VELTA.T (ID NUMBER, NOME VARCHAR2(10))");
    // The "--c\n" entry brings its own line break, so the comment ends there and the words after
    // it still count. The lone quotes do the opposite and draw later words into a string or
    // identifier.
    const std::vector<std::string> vocab = {
        "SELECT", "FROM", "WHERE", "velta.t", "t", "id", "nome", "dual", "(", ")", ",", ".", "*", "+", "-", "/",
        "||", "=", "<>", "<", ">=", "'x'", "''", "1", "2.5", ":b", "AND", "OR", "NOT", "NULL", "IS", "IN",
        "BETWEEN", "LIKE", "CASE", "WHEN", "THEN", "ELSE", "END", "BEGIN", "DECLARE", ";", ":=", "IF", "ELSIF",
        "INSERT", "INTO", "VALUES", "UPDATE", "SET", "DELETE", "UNION", "MINUS", "ALL", "ORDER", "BY", "GROUP",
        "HAVING", "JOIN", "LEFT", "ON", "EXISTS", "nvl", "decode", "to_char", "sysdate", "(+)", "EXCEPTION",
        "OTHERS", "RAISE", "COMMIT", "/*c*/", "--c\n", "\"Q\"", "sq.nextval", "CREATE", "TABLE", "NUMBER",
        "SEQUENCE", "VIEW", "AS", "DISTINCT", "count", "ROLE", "IDENTIFIED", "@", "'", "\"", "$", "#",
    };
    // A fixed seed makes a failing text come back on the next run.
    std::mt19937 rng(20240401);
    // Both bounds are inclusive, hence the minus one.
    std::uniform_int_distribution<std::size_t> pick(0, vocab.size() - 1);
    std::uniform_int_distribution<int> len(1, 14);
    int understood = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string sql;
        int n = len(rng);
        for (int k = 0; k < n; ++k) sql += vocab[pick(rng)] + " ";
        try {
            s.translate(sql);
            ++understood;
        } catch (const core::DatabaseError& e) {
            // rfind with position 0 looks at the start only, so it gives 0 exactly when the
            // message begins with ORA-.
            EXPECT_EQ(std::string(e.what()).rfind("ORA-", 0), 0u) << sql << " -> " << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected exception for: " << sql << " -> " << e.what();
        }
    }
    // The count decides nothing.
    SUCCEED() << understood << " statements understood";
}

} // namespace
