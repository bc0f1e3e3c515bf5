// Linked into velta-sql: a suite database opened in the console gets the
// suite's packages, procedures and functions (and its MASTER link), as the
// schema owner's tools have them.
#include "db/sqlite/tool/console.h"
#include "suitedb/suitedb.h"

namespace {

[[maybe_unused]] const bool installed = db::sqlite::console::addPreparation([](db::sqlite::Session& s) {
    // Only a database built from the suite's schema: other files stay as they are.
    if (!s.tableExists("VELTA.USUARIO_BANCO")) return;
    suitedb::attach(s);
});

} // namespace
