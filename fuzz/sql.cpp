// Any text given to a session as Oracle SQL is understood or refused with an
// Oracle error: no crash, no other exception, no unbounded recursion; a query
// runs to its answer or to an Oracle error. Any text read as a script splits
// into statements without reading outside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.h"
#include "db/sqlite/script.h"
#include "db/sqlite/session.h"

namespace {

db::sqlite::Session& session() {
    static db::sqlite::Session* s = [] {
        auto* p = new db::sqlite::Session(":memory:");
        p->runScript("CREATE TABLE VELTA.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), VALOR NUMBER(15,2), DATA DATE);\n"
                     "CREATE TABLE VELTA.U (ID NUMBER(10), T_ID NUMBER(10), TEXTO VARCHAR2(200));\n"
                     "INSERT INTO VELTA.T VALUES (1, 'um', 10.5, TO_DATE('2024-02-29', 'YYYY-MM-DD'));\n"
                     "INSERT INTO VELTA.T VALUES (2, NULL, -3, NULL);\n"
                     "INSERT INTO VELTA.U VALUES (1, 1, 'texto');\n");
        return p;
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& st : db::sqlite::splitScript(text))
        if (st.text.empty() || st.line < 1) __builtin_trap();   // empty statements are never handed out
    try {
        // Preparing parses, prints and compiles the statement without running it.
        db::sqlite::Statement st = session().prepare(text);
        // Queries run too (they change nothing): the functions see fuzzed
        // arguments. A few rows are enough.
        if (st.isQuery()) {
            std::vector<core::Variant> row;
            for (int i = 0; i < 20 && st.step(); ++i) st.readRow(row);
        }
    } catch (const core::DatabaseError&) {
    }
    return 0;
}
