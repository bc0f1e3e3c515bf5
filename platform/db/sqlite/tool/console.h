#pragma once
// Steps velta-sql runs on the session it opens, added by the programs linked
// into it that know more of a database (the suite's routines, for example).
#include <functional>
#include <string>

#include "db/sqlite/session.h"

namespace db::sqlite::console {

// A step may refuse the session by throwing; its text is shown.
using Preparation = std::function<void(Session&)>;

// Adds a step; call it from a static initializer. Returns true.
bool addPreparation(Preparation step);

} // namespace db::sqlite::console
