#pragma once
// Reading the screens' rows: a field the row lacks, or Null, reads as empty
// text, 0 or no date; a text holding a number (as a list of looked-up
// columns hands it, with a decimal comma or point) reads as that number.
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "core/utf.h"
#include "core/variant.h"
#include "db/dataset.h"
#include "db/field.h"

namespace campos {

// A value as a number: Null, blank or not a number reads as 0.
inline double numero(const core::Variant& v) {
    if (v.isNull()) return 0.0;
    if (v.isNumeric()) return v.toDouble();
    std::string t = core::trim(v.toString());
    if (t.empty()) return 0.0;
    for (char& c : t)
        if (c == ',') c = '.';
    try {
        return std::stod(t);
    } catch (const std::exception&) {
        return 0.0;
    }
}

// A field that may be missing (null pointer) or Null.
inline std::string texto(const db::Field* f) { return f && !f->isNull() ? f->asString() : std::string(); }
inline double numero(const db::Field* f) { return f && !f->isNull() ? f->asFloat() : 0.0; }
inline int inteiro(const db::Field* f) { return f && !f->isNull() ? f->asInteger() : 0; }

// A field that must be there (as fieldByName hands it, raising for a column
// the row lacks): Null reads as empty text or 0.
inline std::string texto(const db::Field& f) { return texto(&f); }
inline double numero(const db::Field& f) { return numero(&f); }
inline int inteiro(const db::Field& f) { return inteiro(&f); }

// A field of the row by name.
inline std::string texto(const db::DataSet& d, std::string_view campo) { return texto(d.findField(campo)); }
inline double numero(const db::DataSet& d, std::string_view campo) { return numero(d.findField(campo)); }
inline int inteiro(const db::DataSet& d, std::string_view campo) { return inteiro(d.findField(campo)); }

// An integer field with the value a missing field or Null reads as.
inline int inteiro(const db::DataSet& d, std::string_view campo, int seNulo) {
    const db::Field* f = d.findField(campo);
    return f && !f->isNull() ? f->asInteger() : seNulo;
}

// The text of a field without the blanks around it.
inline std::string textoAparado(const db::DataSet& d, std::string_view campo) { return core::trim(texto(d, campo)); }

// Whether the dataset is open on a row. The readers above raise on a closed
// dataset; a screen whose list may not be open yet asks this first.
inline bool temLinha(const db::DataSet& d) { return d.active() && !d.isEmpty(); }

// The column of the current row: empty (0) for a closed or empty dataset, a
// missing column or Null. The text is the value's own (a date-time column
// keeps its time, which the field's display text of a date column drops).
inline std::string textoLinha(const db::DataSet& d, std::string_view campo) {
    if (!temLinha(d)) return {};
    const db::Field* f = d.findField(campo);
    return f && !f->value().isNull() ? f->value().toString() : std::string();
}
inline double numeroLinha(const db::DataSet& d, std::string_view campo) { return temLinha(d) ? numero(d, campo) : 0; }
inline int inteiroLinha(const db::DataSet& d, std::string_view campo) {
    return static_cast<int>(numeroLinha(d, campo));
}
// A column that must be there (a missing one raises), cut to an integer; 0
// while the dataset is not open on a row.
inline int inteiroLinhaExigida(const db::DataSet& d, std::string_view campo) {
    return temLinha(d) ? static_cast<int>(numero(d.fieldByName(campo))) : 0;
}

// The date part of a date-time field.
inline std::optional<core::DateTime> data(const db::DataSet& d, std::string_view campo) {
    const db::Field* f = d.findField(campo);
    if (!f || f->isNull()) return std::nullopt;
    return core::dateOf(f->asDateTime());
}

} // namespace campos
