/*
 * Recreates the part of the invoice header that the item screens work on, without creating the
 * header form. The constructor builds the queries, update statements and data sources, publishes
 * them as plain pointers and installs the checks that run before a post. Nothing is open until
 * abre is called with an invoice key, and calling it again moves all four queries to another
 * invoice.
 */
#include "incoming/testing/DonoItensTeste.h"

#include "core/errors.h"
#include "db/field.h"
#include "ui/application.h"

namespace incoming::testing {

// UF_CLIENTE_FORNECEDOR takes the customer's state when the invoice has no supplier CGC, otherwise
// the supplier's. The left joins keep invoices that have no customer or return. The extern
// declaration in the header gives this constant external linkage.
const char* const SQL_NotaItens =
    "SELECT N.*, DV.ID_DEVOLUCAO_CLIENTE,\n"
    "       CASE WHEN N.CGC_FORNECEDOR IS NULL THEN CL.UF ELSE N.UF_FORNECEDOR END UF_CLIENTE_FORNECEDOR,\n"
    "       NVL(CL.BENEFICIO_PIS_COFINS, 0) BENEFICIO_PIS_COFINS, CL.SUFRAMA, CL.DATA_VALIDADE_SUFRAMA,\n"
    "       0 DEDUZ_ICMS_PIS, 0 DEDUZ_ICMS_COFINS\n"
    "  FROM VELTA_MAT.V_NOTA_ENTRADA N\n"
    "  LEFT JOIN VELTA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = N.CODIGO_CLIENTE\n"
    "  LEFT JOIN VELTA_VEN.DEVOLUCAO_CLIENTE DV ON DV.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
    " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA";

namespace {

std::unique_ptr<db::Query> consulta(const char* nome, const char* sql, bool cache) {
    auto q = std::make_unique<db::Query>(nome);
    q->setDatabaseName("Data_Base");
    q->setSql(sql);
    q->setCachedUpdates(cache);
    return q;
}

} // namespace

// Members are destroyed in reverse order, so data sources go first, then update objects, and the
// queries they point to last. Keep the queries declared first.
struct DonoItensTeste::Partes {
    std::unique_ptr<db::Query> nota, descricao, especie, devolucao;
    std::unique_ptr<db::UpdateSql> updDescricao, updEspecie, updDevolucao;
    std::unique_ptr<db::DataSource> dsNota, dsDescricao, dsEspecie, dsDevolucao;
};

DonoItensTeste::DonoItensTeste() : p_(std::make_unique<Partes>()) {
    // The invoice row is only read here, so it gets neither cached updates nor an update object.
    p_->nota = consulta("Q_Nota_Entrada", SQL_NotaItens, false);
    p_->descricao = consulta("Q_ItemNotaServico", SQL_ItemNotaServico, true);
    p_->especie = consulta("Q_ItemEspecieNota", SQL_ItemEspecieNota, true);
    // The leading :: selects the global statement; without it the name would resolve to this
    // namespace's own declaration.
    p_->devolucao = consulta("Q_Item_Devolucao", ::SQL_Item_Devolucao, true);
    p_->updDescricao = std::make_unique<db::UpdateSql>("Upd_ItemNota");
    p_->updDescricao->modifySql().setText(::SQL_Upd_ItemNota);
    p_->updDescricao->deleteSql().setText(
        "DELETE FROM VELTA_PEC.ITEM_DESCRICAO_NOTA WHERE ID_ITEM_DESCRICAO_NOTA = :OLD_ID_ITEM_DESCRICAO_NOTA");
    p_->updDescricao->setDataSet(p_->descricao.get());
    p_->updEspecie = std::make_unique<db::UpdateSql>("Upd_ItemEspecieNota");
    p_->updEspecie->modifySql().setText(::SQL_Upd_ItemEspecieNota);
    p_->updEspecie->deleteSql().setText(
        "DELETE FROM VELTA_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = :OLD_ID_ITEM_ESPECIE_NOTA");
    p_->updEspecie->setDataSet(p_->especie.get());
    p_->updDevolucao = std::make_unique<db::UpdateSql>("Upd_Item_Devolucao");
    p_->updDevolucao->modifySql().setText(::SQL_Upd_Item_Devolucao);
    p_->updDevolucao->deleteSql().setText(
        "DELETE FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :OLD_ID_DEVOLUCAO_CLIENTE_ITEM");
    p_->updDevolucao->setDataSet(p_->devolucao.get());
    p_->dsNota = std::make_unique<db::DataSource>("DS_Nota_Entrada", p_->nota.get());
    p_->dsDescricao = std::make_unique<db::DataSource>("DS_ItemNotaServico", p_->descricao.get());
    p_->dsEspecie = std::make_unique<db::DataSource>("DS_ItemEspecieNota", p_->especie.get());
    p_->dsDevolucao = std::make_unique<db::DataSource>("DS_Item_Devolucao", p_->devolucao.get());

    // These pointers own nothing; they stay valid as long as p_ does.
    Q_Nota = p_->nota.get();
    DS_Nota = p_->dsNota.get();
    Q_ItemNotaServico = p_->descricao.get();
    Upd_ItemNota = p_->updDescricao.get();
    DS_ItemNotaServico = p_->dsDescricao.get();
    Q_ItemEspecieNota = p_->especie.get();
    Upd_ItemEspecieNota = p_->updEspecie.get();
    DS_ItemEspecieNota = p_->dsEspecie.get();
    Q_Item_Devolucao = p_->devolucao.get();
    Upd_Item_Devolucao = p_->updDevolucao.get();
    DS_Item_Devolucao = p_->dsDevolucao.get();

    // The header's checks that these tests lean on: one PIS/COFINS code in
    // both columns, and no species item without a CFOP.
    Q_ItemNotaServico->beforePost = [](db::DataSet& d) {
        // Overwrites whatever COFINS held, null included: PIS 50 with COFINS 01 is posted as 50 in
        // both.
        d.fieldByName("SITUACAO_TRIBUTARIA_COFINS").setValue(d.fieldByName("SITUACAO_TRIBUTARIA_PIS").value());
    };
    Q_ItemEspecieNota->beforePost = [](db::DataSet& d) {
        if (d.fieldByName("CODIGO_NATUREZA_OPERACAO").isNull()) {
            ui::application().messageBox("Atenção! Não é possível gravar sem informar o \"CFOP\", verifique. !",
                                         "Atenção", ui::MB_OK | ui::MB_ICONERROR);
            // Throwing before the post keeps the row from being posted. The message comes first,
            // so a test of this path must expect the dialog.
            throw core::Abort();
        }
    };
}

// Defined here because unique_ptr needs the complete Partes to delete it.
DonoItensTeste::~DonoItensTeste() = default;

// All four statements must have a parameter with this name. Each query is closed before its key
// changes, so the rows come from the new invoice.
void DonoItensTeste::abre(long long sequencialNota) {
    for (db::Query* q : {Q_Nota, Q_ItemNotaServico, Q_ItemEspecieNota, Q_Item_Devolucao}) {
        q->close();
        q->paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(core::Variant(double(sequencialNota)));
        q->open();
    }
}

} // namespace incoming::testing
