#pragma once
// Rewriting a list's SQL text so that it orders by a clicked column.
//
// The list screens sort their datasets by the column whose title was clicked.
// Every variant quotes the field name as an identifier (double quotes, an inner
// double quote doubled), so a column name can never change the statement.
#include <string>
#include <string_view>

#include "db/sqltext.h"

namespace ordenacao {

// The ordering markers the list statements carry.
inline constexpr const char* MarcadorOrderBy = "/* Clausula ORDER BY */";
inline constexpr const char* MarcadorWhere = "/* Clausula WHERE */";
inline constexpr const char* SufixoAsc = " ASC /* ORDER ASC */";
inline constexpr const char* SufixoDesc = " DESC /* ORDER DESC */";

// "NOME" -> "\"NOME\""; a double quote inside the name is doubled.
std::string AspasIdentificador(std::string_view nome);

// Text form: when the SQL text holds the ORDER BY marker, the text is cut just
// before it; otherwise the whole text is wrapped as "SELECT * FROM (" + text +
// ") X". Then the marker line and `linhaOrderBy` are added.
void OrdenaPorTexto(db::SqlLines& sql, const std::string& linhaOrderBy);

// The direction suffix of an alternating sort: descending when the text
// already orders ascending by that (quoted) field, ascending otherwise.
std::string DirecaoAlternada(const db::SqlLines& sql, const std::string& campoAspas);

// When the WHERE marker line is added by the line form.
enum class MarcadorWhereQuando {
    TextoSemMarcador,     // the text holds no WHERE marker at all
    OrderBySemCorte,      // no ORDER BY marker line was cut (none, or only on the first line)
};

// Line form: finds the last line holding the ORDER BY marker; when it is not
// the first line, that line and every line after it are removed. The WHERE
// marker is added as a line as `quando` says; then the ORDER BY marker line and
// `linhaOrderBy`.
void OrdenaPorLinhas(db::SqlLines& sql, const std::string& linhaOrderBy, MarcadorWhereQuando quando);

} // namespace ordenacao
