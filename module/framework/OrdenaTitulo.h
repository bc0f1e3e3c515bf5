#pragma once
// Title sorting with the line form of the statement's rewrite: the query of a
// clicked column ordered by its field.
#include <string>

#include "OrdenacaoSQL.h"
#include "db/query.h"

namespace ui::data {
class Column;
}

// Sorts the query of the column's field by that field, ascending, with the
// line form of the rewrite; nothing for a column without a field over a query.
void OrdenaColunaPorLinhas(ui::data::Column* Column, ordenacao::MarcadorWhereQuando quando);

// Closes `d`, rewrites its statement with the line form to order by
// `linhaOrderBy`, and opens it again.
void ReordenaPorLinhas(db::Query& d, const std::string& linhaOrderBy, ordenacao::MarcadorWhereQuando quando);
