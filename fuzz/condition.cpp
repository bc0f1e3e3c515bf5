// The filter criterion: a text is one condition or refused with an Oracle
// error; what is written back reads again as the same text, and put into a
// statement it stays one condition of that statement.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "db/sqlite/parser.h"
#include "db/sqltext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string once;
    try {
        once = db::singleCondition(text);
    } catch (const core::DatabaseError&) {
        return 0;
    }
    try {
        if (db::singleCondition(once) != once) std::abort();
    } catch (const core::DatabaseError&) {
        // Written back close to the nesting limit it may go over it; never anything else.
        return 0;
    }
    try {
        const auto st = db::sqlite::dialect::parse("SELECT * FROM VELTA.T X WHERE (" + once + ") AND (1 = 0)");
        // The condition cannot end the statement, add a clause or another query.
        if (st->kind != db::sqlite::dialect::Statement::Select || st->query->cores.size() != 1 ||
            !st->query->orderBy.empty() || !st->query->cores[0].groupBy.empty() || st->query->cores[0].having)
            std::abort();
    } catch (const core::DatabaseError&) {
    }
    return 0;
}
