#pragma once
// The connection of a database session as it is handed between libraries of
// one process (a host gives its own to the module it loads). Opaque: only the
// database layer opens what it points to.
namespace db::sqlite::detail {
struct Connection;
}

namespace db {

using SessionHandle = sqlite::detail::Connection*;

} // namespace db
