/*
 * Builds two list-and-detail screen pairs over the same table, one on each family of bases. In the
 * first pair the list creates its own query, update statements and data source; in the second it
 * fills in those its base provides. Either way the detail screen receives the list's data source,
 * so its edits show the row the list stands on. The list's buttons then pass MainTable to the
 * detail screen, which inserts, changes or deletes through it.
 */
#include "framework/testing/TelasExemplo.h"

#include "framework/testing/BancoTeste.h"

namespace framework::testing {

// The WHERE clauses look the row up by the OLD_ value of the key because the key itself can be
// edited. When 10 is changed to 11, the stored row is still 10, and a search for 11 would update
// nothing.
void PreparaUpdateSituacao(db::UpdateSql& upd) {
    upd.modifySql().setText(
        "UPDATE VELTA_FIS.SITUACAO_TRIBUTARIA\n"
        "   SET CODIGO_SITUACAO_TRIBUTARIA = :CODIGO_SITUACAO_TRIBUTARIA,\n"
        "       DESCRICAO = :DESCRICAO,\n"
        "       CODIGO_TIPO_TRIBUTACAO = :CODIGO_TIPO_TRIBUTACAO\n"
        " WHERE CODIGO_SITUACAO_TRIBUTARIA = :OLD_CODIGO_SITUACAO_TRIBUTARIA");
    upd.insertSql().setText(
        "INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO)\n"
        "VALUES (:CODIGO_SITUACAO_TRIBUTARIA, :DESCRICAO, :CODIGO_TIPO_TRIBUTACAO)");
    upd.deleteSql().setText(
        "DELETE FROM VELTA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = :OLD_CODIGO_SITUACAO_TRIBUTARIA");
}

void InsereSituacoes(BancoTeste& banco) {
    const char* sql =
        "INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO) "
        "VALUES (:1, :2, :3)";
    banco.executa(sql, {core::Variant("00"), core::Variant("Tributada integralmente"), core::Variant(1)});
    banco.executa(sql, {core::Variant("10"), core::Variant("Com substituição"), core::Variant(1)});
    banco.executa(sql, {core::Variant("40"), core::Variant("Isenta"), core::Variant(2)});
}

namespace {

// A template, so both detail classes can use it. The screen becomes owner and parent of the edit,
// so the returned pointer is for access and callers must not delete it.
template <class Tela>
ui::data::DBEdit* EditLigado(Tela* tela, const char* nome, db::DataSource* fonte, const char* campo) {
    auto* e = new ui::data::DBEdit(tela);
    e->setName(nome);
    e->setParent(tela);
    e->setTabStop(true);
    e->setDataSource(fonte);
    e->setDataField(campo);
    return e;
}

} // namespace

TF_DetalheSituacao::TF_DetalheSituacao(ui::Component* AOwner, db::DataSource* fonte) : TF_DetailGrid2(AOwner) {
    setName("F_DetalheSituacao");
    setCaption("Situação Tributária");
    Edit_Codigo = EditLigado(this, "Edit_Codigo", fonte, "CODIGO_SITUACAO_TRIBUTARIA");
    Edit_Descricao = EditLigado(this, "Edit_Descricao", fonte, "DESCRICAO");
    Edit_Descricao->setWidth(260);   // a whole description shows
    // Counts how often the edit is left, for a test to read. Capturing this is fine while the edit
    // belongs to the same screen.
    Edit_Descricao->OnExit = [this](ui::Component*) { ++saidasDescricao; };
    Edit_Livre = new ui::Edit(this);
    Edit_Livre->setName("Edit_Livre");
    Edit_Livre->setParent(this);
    Edit_Livre->setTabStop(true);
    FirstTabField = Edit_Codigo;
}

TF_ListaSituacao::TF_ListaSituacao(ui::Component* AOwner) : TF_EntryGrid2(AOwner) {
    setName("F_ListaSituacao");
    setCaption("Situações Tributárias");
    q_ = std::make_unique<db::Query>("Q_Situacao");
    Q_Situacao = q_.get();
    Q_Situacao->setDatabaseName("Data_Base");
    Q_Situacao->setSql(SQL_Situacao);
    // Changes stay in the query's cache until they are applied; the statements in Upd_Situacao,
    // linked to the query below, then write them.
    Q_Situacao->setCachedUpdates(true);
    upd_ = std::make_unique<db::UpdateSql>("Upd_Situacao");
    Upd_Situacao = upd_.get();
    PreparaUpdateSituacao(*Upd_Situacao);
    Upd_Situacao->setDataSet(Q_Situacao);
    ds_ = std::make_unique<db::DataSource>("DS_Situacao", Q_Situacao);
    DS_Situacao = ds_.get();
    MainTable = Q_Situacao;

    // Created last, since the detail screen's edits bind to DS_Situacao in their constructor.
    F_DetalheSituacao = ui::make<TF_DetalheSituacao>(this, DS_Situacao);
    B_Novo->OnClick = [this](ui::Component*) { F_DetalheSituacao->NovoRegistro(MainTable); };
}

// The unique_ptr members die before the base destructor runs, so components left to the base would
// outlive the data source they point to.
TF_ListaSituacao::~TF_ListaSituacao() {
    // The detail screen's edits are bound to this screen's data source.
    destroyComponents();
}

// The base handler goes first: if it throws, the detail screen is not reached.
void TF_ListaSituacao::B_AlteraClick(ui::Component* Sender) {
    TF_EntryGrid2::B_AlteraClick(Sender);
    F_DetalheSituacao->AlteraRegistro(MainTable);
}

void TF_ListaSituacao::B_ExcluiClick(ui::Component* Sender) {
    TF_EntryGrid2::B_ExcluiClick(Sender);
    F_DetalheSituacao->ExcluiRegistro(MainTable);
}

TF_DetalheSituacao5::TF_DetalheSituacao5(ui::Component* AOwner, db::DataSource* fonte) : TF_DetailGrid5(AOwner) {
    setName("F_DetalheSituacao5");
    setCaption("Situação Tributária");
    Edit_Codigo = EditLigado(this, "Edit_Codigo", fonte, "CODIGO_SITUACAO_TRIBUTARIA");
    Edit_Descricao = EditLigado(this, "Edit_Descricao", fonte, "DESCRICAO");
    Edit_Descricao->setWidth(260);
    FirstTabField = Edit_Codigo;
}

TF_ListaSituacao5::TF_ListaSituacao5(ui::Component* AOwner) : TF_EntryGrid5(AOwner) {
    setName("F_ListaSituacao5");
    setCaption("Situações Tributárias");
    MainTable->setSql(SQL_Situacao);
    PreparaUpdateSituacao(*UPD_MainTable);
    F_DetalheSituacao5 = ui::make<TF_DetalheSituacao5>(this, DS_MainTable);
    B_Novo->OnClick = [this](ui::Component*) { F_DetalheSituacao5->NovoRegistro(MainTable); };
    // Assigning OnClick replaces any earlier handler, so the lambda has to call B_AlteraClick
    // itself before it opens the detail screen.
    B_Altera->OnClick = [this](ui::Component* s) {
        B_AlteraClick(s);
        F_DetalheSituacao5->AlteraRegistro(MainTable);
    };
    B_Exclui->OnClick = [this](ui::Component* s) {
        B_ExcluiClick(s);
        F_DetalheSituacao5->ExcluiRegistro(MainTable, true, 0);
    };
}

} // namespace framework::testing
