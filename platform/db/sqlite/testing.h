#pragma once
// Helpers shared by the engine's tests.
#include <cstdio>
#include <functional>
#include <string>

#include "core/errors.h"
#include "db/sqlite/session.h"

namespace db::sqlite::testing {

// A value as velta-sql prints it.
inline std::string show(const core::Variant& v) {
    using K = core::Variant::Kind;
    switch (v.kind()) {
    case K::Null: return {};
    case K::Integer:
    case K::Int64: return std::to_string(v.toInt64());
    case K::Float: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v.toDouble());
        return buf;
    }
    case K::DateTime: {
        core::DateParts p = core::decodeDate(v.toDouble());
        core::TimeParts t = core::decodeTime(v.toDouble());
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, t.hour, t.minute,
                      t.second);
        return buf;
    }
    default: return v.toString();
    }
}

// Rows as "a|b;c|d".
inline std::string rows(Session& s, const std::string& sql, const std::vector<core::Variant>& binds = {}) {
    Result r = s.query(sql, binds);
    std::string out;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        if (i) out += ';';
        for (std::size_t k = 0; k < r.rows[i].size(); ++k) out += (k ? "|" : "") + show(r.rows[i][k]);
    }
    return out;
}

// The Oracle code of the error `f` raises (0 when none); the text goes to `message`.
inline int oraCode(const std::function<void()>& f, std::string* message = nullptr, std::string* detail = nullptr) {
    try {
        f();
    } catch (const core::DatabaseError& e) {
        if (message) *message = e.what();
        if (detail) *detail = e.detail();
        return e.code();
    }
    return 0;
}

} // namespace db::sqlite::testing
