/*
 * Turns a clicked column into a reordered query: the column gives its field, the field its
 * dataset, and a missing field or a dataset that is not a query ends the click unchanged.
 */
#include "OrdenaTitulo.h"

#include "C_Global_Form.h"
#include "db/field.h"
#include "ui/application.h"

void ReordenaPorLinhas(db::Query& d, const std::string& linhaOrderBy, ordenacao::MarcadorWhereQuando quando) {
    d.close();
    ordenacao::OrdenaPorLinhas(d.sql(), linhaOrderBy, quando);
    d.open();
}

void OrdenaColunaPorLinhas(ui::data::Column* Column, ordenacao::MarcadorWhereQuando quando) {
    ui::CursorScope ampulheta;
    db::Field* campo = grades::CampoDaColuna(Column);
    if (!campo) return;
    auto* d = dynamic_cast<db::Query*>(&campo->dataSet());
    if (!d) return;
    ReordenaPorLinhas(*d, "ORDER BY " + ordenacao::AspasIdentificador(campo->fieldName()), quando);
}
