#pragma once
// Reading the integrations' queries: the framework's field readers over the
// current row, with one difference. A column the query does not select
// raises (naming the query and the column) where campos:: reads it as empty,
// so a misspelt column fails the send instead of going out blank; Null still
// reads as empty text or 0.
#include <string>
#include <string_view>

#include "db/dataset.h"
#include "db/field.h"
#include "framework/CamposLinha.h"

namespace campos_consulta {

inline std::string texto(const db::DataSet& q, std::string_view coluna) {
    return campos::texto(&q.fieldByName(coluna));
}
inline double numero(const db::DataSet& q, std::string_view coluna) {
    return campos::numero(&q.fieldByName(coluna));
}
inline int inteiro(const db::DataSet& q, std::string_view coluna) {
    return campos::inteiro(&q.fieldByName(coluna));
}

// The text of a query the screen may not have opened yet: a missing, closed or
// empty query reads as empty text.
inline std::string textoDaLinha(const db::DataSet* q, std::string_view coluna) {
    return q && q->active() && !q->isEmpty() ? texto(*q, coluna) : std::string();
}

} // namespace campos_consulta
