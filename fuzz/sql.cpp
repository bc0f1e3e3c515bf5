// Any text given to a session as Oracle SQL is understood or refused with an
// Oracle error: no crash, no other exception, no unbounded recursion.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/errors.h"
#include "db/sqlite/session.h"

namespace {

db::sqlite::Session& session() {
    static db::sqlite::Session* s = [] {
        auto* p = new db::sqlite::Session(":memory:");
        p->runScript("CREATE TABLE VELTA.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), VALOR NUMBER(15,2), DATA DATE);\n"
                     "CREATE TABLE VELTA.U (ID NUMBER(10), T_ID NUMBER(10), TEXTO VARCHAR2(200));\n");
        return p;
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        // Preparing parses, prints and compiles the statement without running it.
        db::sqlite::Statement st = session().prepare(text);
        (void)st.translated();
    } catch (const core::DatabaseError&) {
    }
    return 0;
}
