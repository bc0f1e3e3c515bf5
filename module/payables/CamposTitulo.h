#pragma once
// Reading the title detail's rows: the framework's field readers (a field the
// row lacks, or Null, reads as empty text, 0 or no date).
#include "framework/CamposLinha.h"

namespace campos_titulo {

using campos::data;
using campos::numero;
using campos::texto;

// A bank code or flag of the modality row as a whole number: the column's
// number cut to its whole part, where campos::inteiro rounds it to an int.
inline long long inteiro(const db::Field* f) { return static_cast<long long>(campos::numero(f)); }

} // namespace campos_titulo
