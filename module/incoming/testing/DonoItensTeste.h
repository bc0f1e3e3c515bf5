#pragma once
// Stands in for the invoice header in the item-screen tests: the header's
// datasets of description, species and return items with their select and
// update statements, their data sources, the invoice row the screens read,
// and the header's before-post checks and after-post writes these rows need.
#include <memory>

#include "db/datasource.h"
#include "db/query.h"
#include "db/updatesql.h"
#include "incoming/header/U_NotasEntradaDetalhe.h"

namespace incoming::testing {

// The header's own statements for the description and species items.
using ::SQL_ItemNotaServico;
using ::SQL_ItemEspecieNota;
extern const char* const SQL_Item_Devolucao;
extern const char* const SQL_NotaItens;

class DonoItensTeste {
public:
    DonoItensTeste();
    ~DonoItensTeste();

    // Opens every dataset on the invoice.
    void abre(long long sequencialNota);

    db::Query* Q_Nota = nullptr;  // the list's row: UF_EMPRESA, UF_CLIENTE_FORNECEDOR, EH_FRETE ...
    db::DataSource* DS_Nota = nullptr;
    db::Query* Q_ItemNotaServico = nullptr;
    db::UpdateSql* Upd_ItemNota = nullptr;
    db::DataSource* DS_ItemNotaServico = nullptr;
    db::Query* Q_ItemEspecieNota = nullptr;
    db::UpdateSql* Upd_ItemEspecieNota = nullptr;
    db::DataSource* DS_ItemEspecieNota = nullptr;
    db::Query* Q_Item_Devolucao = nullptr;
    db::UpdateSql* Upd_Item_Devolucao = nullptr;
    db::DataSource* DS_Item_Devolucao = nullptr;

private:
    struct Partes;
    std::unique_ptr<Partes> p_;
};

} // namespace incoming::testing
