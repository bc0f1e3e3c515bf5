#pragma once
// Reading the title detail's rows: the framework's field readers (a field the
// row lacks, or Null, reads as empty text, 0 or no date).
#include "framework/CamposLinha.h"

namespace campos_titulo {

using campos::data;
using campos::numero;
using campos::texto;

} // namespace campos_titulo
