#pragma once
// What a satellite row screen needs of the screen that owns its dataset: the
// data sources its controls are bound to and a few facts of the owner's
// document. The invoice header, the invoice item and (later) a payable title
// implement it; the row screens never reach into their owner otherwise.
#include "core/variant.h"
#include "db/datasource.h"

namespace custos {

class DonoLinha {
public:
    virtual ~DonoLinha() = default;
    // The owner's data source of the rows the screen edits (its MainTable's).
    virtual db::DataSource* FonteLinhas() = 0;
    // The company of the owner's document: the one whose accounts, budget
    // account links and invoices count.
    virtual core::Variant EmpresaDocumento() = 0;
};

class DonoCusto : public DonoLinha {
public:
    // The owner's totals: VALOR_DISTRIBUIDO and A_DISTRIBUIR.
    virtual db::DataSource* FonteTotais() = 0;
    // Closes and reopens the owner's totals.
    virtual void AtualizaTotais() = 0;
};

} // namespace custos
