#pragma once
// Reading the title detail's rows: a field the row lacks, or Null, reads as
// empty text, 0 or no date.
#include <optional>
#include <string>

#include "core/datetime.h"
#include "db/dataset.h"
#include "db/field.h"

namespace campos_titulo {

inline std::string texto(const db::DataSet& d, const char* campo) {
    const db::Field* f = d.findField(campo);
    return f && !f->isNull() ? f->asString() : std::string();
}

inline double numero(const db::DataSet& d, const char* campo) {
    const db::Field* f = d.findField(campo);
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

// The date part of a date-time field.
inline std::optional<core::DateTime> data(const db::DataSet& d, const char* campo) {
    const db::Field* f = d.findField(campo);
    if (!f || f->isNull()) return std::nullopt;
    return core::dateOf(f->asDateTime());
}

} // namespace campos_titulo
