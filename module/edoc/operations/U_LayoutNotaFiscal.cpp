/*
 * Lists the invoice layouts in a grid and lets the user design the report template kept in a
 * layout's LAYOUT column. The list owns the detail form and hands it its MainTable, so both work
 * on the same current row. Opening a layout posts the pending row, loads its template or starts an
 * empty report, runs the designer again for as long as the user cancels the close question, and
 * writes the template back on Yes. The description is saved through MainTable and its update SQL,
 * while the template has its own queries, keyed on ID_LAYOUT_NOTA_FISCAL. LoadReport has to run
 * before the designer, since it fills CurrentReport and the query texts.
 */
#include "U_LayoutNotaFiscal.h"

#include <map>
#include <string>
#include <vector>

#include "Construcao.h"
#include "U_GeradorRelatorios.h"
#include <tuple>
#include "ui/data/dbgrid.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "edoc/TelaEDoc.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

// The constructor does not set this pointer; the destructor clears it when it points to the form
// being destroyed.
TF_LayoutNotaFiscal* F_LayoutNotaFiscal = nullptr;

// These names are handed to the template loader and saver and prefix the designer's field names,
// so renaming one would cut stored templates off from their data.
const char* const TF_LayoutNotaFiscalDetalhe::kFonteNota = "RBpp_NotaFiscal";
const char* const TF_LayoutNotaFiscalDetalhe::kFonteItens = "RBpp_ItemNota";
const char* const TF_LayoutNotaFiscalDetalhe::kFonteRetencao = "RBpp_Imprime_Comprovante_Retencao";

namespace {

const char* const kSqlLayouts = "SELECT L.* FROM VELTA_FIS.LAYOUT_NOTA_FISCAL L ORDER BY L.ID_LAYOUT_NOTA_FISCAL";
// The layout's own row, by its key: two rows of one description (kept from
// before descriptions were checked) are still designed each in its own row.
const char* const kSqlReports =
    "SELECT * FROM VELTA_FIS.LAYOUT_NOTA_FISCAL L WHERE L.ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL";
// Another layout of the same description (blanks around it and letter case aside).
const char* const kSqlMesmaDescricao =
    "SELECT COUNT(*) QTD FROM VELTA_FIS.LAYOUT_NOTA_FISCAL L\n"
    " WHERE UPPER(TRIM(L.DESCRICAO)) = UPPER(TRIM(:DESCRICAO)) AND L.ID_LAYOUT_NOTA_FISCAL <> :ID_LAYOUT_NOTA_FISCAL";
// The IVA-retention voucher a layout may print (its tables are the fiscal
// subsystem's; the query is read only when a layout names its source).
const char* const kSqlRetencao =
    "SELECT NULL ID_RELACIONAMENTO_RETENCAO_IVA, NULL NUMERO_COMPROVANTE_RETENCAO, NULL DATA_PAGAMENTO_FATURA,\n"
    "       NULL RAZAO_SOCIAL, NULL CGC, NULL DATA_COMPROVANTE, NULL NUMERO_TITULOS, NULL VALOR_TRANSACAO,\n"
    "       NULL IVA_INCLUIDO, NULL VALOR_TOTAL_TRANSACAO, NULL VALOR_RETENCAO5, NULL VALOR_RETENCAO10,\n"
    "       NULL VALOR_TOTAL_RETENCAO, NULL VALOR_TOTAL_EXTENSO, NULL ID_LAYOUT_COMPROVANTE_RETENCAO,\n"
    "       NULL RETENCAO_ALIQUOTA_5, NULL RETENCAO_ALIQUOTA_10, NULL CIFRA\n"
    "  FROM DUAL WHERE 1 = 0 AND :ID_RELACIONAMENTO_RETENCAO_IVA IS NULL";

// Copies the whole result into memory, so the rows outlive a later close of the query. Values are
// added in the same field order as the column names. An empty result still gives the columns, with
// no rows, and the query is left at its end.
report::MemoryRowSource linhasDe(db::Query& q) {
    std::vector<std::string> colunas;
    for (int i = 0; i < q.fieldCount(); ++i) colunas.push_back(q.field(i).fieldName());
    report::MemoryRowSource r(colunas);
    for (q.first(); !q.eof(); q.next()) {
        std::vector<core::Variant> v;
        for (int i = 0; i < q.fieldCount(); ++i) v.push_back(q.field(i).value());
        r.addRow(std::move(v));
    }
    return r;
}

} // namespace

// ---- Detail ------------------------------------------------------------------------------------

TF_LayoutNotaFiscalDetalhe::TF_LayoutNotaFiscalDetalhe(ui::Component* AOwner, db::DataSource* fonte,
                                                       db::Query* mainTable, EDoc::TelaEDoc& tela)
    : TF_DetailGrid5(AOwner), mainTable_(mainTable), tela_(tela) {
    setName("F_LayoutNotaFiscalDetalhe");
    setCaption("Detalhes Layout Nota Fiscal");
    setClientWidth(420);
    setClientHeight(200);
    Label_Codigo = construcao::Cria<ui::Label>(this, this, "Label_Codigo", "Código");
    Label_Codigo->setBounds(12, 56, 60, 16);
    DBTextCodigo = construcao::Cria<ui::data::DBText>(this, this, "DBTextCodigo");
    DBTextCodigo->setBounds(12, 74, 80, 17);
    DBTextCodigo->setDataSource(fonte);
    DBTextCodigo->setDataField("ID_LAYOUT_NOTA_FISCAL");
    DBEditDescricao = construcao::CampoLigado(this, this, "DBEditDescricao", "Descrição", fonte, "DESCRICAO", 100,
                                               56, 300);
    DBEditDescricao->setMaxLength(40);
    GroupBoxLayout = construcao::Cria<ui::GroupBox>(this, this, "GroupBoxLayout", "Layout");
    GroupBoxLayout->setBounds(12, 110, 388, 64);
    B_AbrirArquivo = construcao::Cria<ui::Button>(this, GroupBoxLayout, "B_AbrirArquivo", "A&brir Arquivo");
    B_AbrirArquivo->setBounds(12, 24, 110, 25);
    construcao::AoClicar(B_AbrirArquivo, this, &TF_LayoutNotaFiscalDetalhe::B_AbrirArquivoClick);
    FirstTabField = DBEditDescricao;

    ppQ_Reports = framework::ConsultaModulo(kSqlReports, "ppQ_Reports");
    Q_NotaFiscal = framework::ConsultaModulo("SELECT 1 FROM DUAL", "Q_NotaFiscal");
    Q_ItemNota = framework::ConsultaModulo("SELECT 1 FROM DUAL", "Q_ItemNota");
    Q_Imprime_Comprovante_Retencao = framework::ConsultaModulo(kSqlRetencao, "Q_Imprime_Comprovante_Retencao");
    // Kept as a replaceable function, so another designer can be plugged in without touching
    // DesignReport. The field list is built at call time, after LoadReport has copied the query
    // texts.
    RB_Designer = [this](report::Report& r) {
        auto* d = new TF_GeradorRelatorios(this, r, camposDasFontes());
        try {
            d->showModal();
        } catch (...) {
            d->free();
            throw;
        }
        // The answer is read before free(), because the form is gone afterwards.
        const bool modificado = d->modificado();
        d->free();
        return modificado;
    };
}

// Opens each source in turn just to read its column names, giving entries such as
// "RBpp_NotaFiscal.NUMERO_DOCUMENTO". The try is inside the loop, so a source whose query fails to
// open adds no columns while the others are still listed.
std::vector<std::string> TF_LayoutNotaFiscalDetalhe::camposDasFontes() {
    std::vector<std::string> r;
    const struct {
        db::Query* q;
        const char* fonte;
    } fontes[] = {{Q_NotaFiscal.get(), kFonteNota},
                  {Q_ItemNota.get(), kFonteItens},
                  {Q_Imprime_Comprovante_Retencao.get(), kFonteRetencao}};
    for (const auto& f : fontes) {
        try {
            // Opened without a document: no row, only its columns.
            f.q->close();
            // A comparison with a null parameter is not true in SQL, so a filter by document key
            // selects nothing but the column list still comes back.
            for (int i = 0; i < f.q->params().count(); ++i) f.q->param(i).clear();
            f.q->open();
            for (int i = 0; i < f.q->fieldCount(); ++i) r.push_back(std::string(f.fonte) + "." + f.q->field(i).fieldName());
            f.q->close();
        } catch (const std::exception&) {
            f.q->close();
        }
    }
    return r;
}

// The data source belongs to the list, so the bound controls let go of it before this form is torn
// down.
TF_LayoutNotaFiscalDetalhe::~TF_LayoutNotaFiscalDetalhe() {
    if (DBTextCodigo) DBTextCodigo->setDataSource(nullptr);
    if (DBEditDescricao) DBEditDescricao->setDataSource(nullptr);
}

void TF_LayoutNotaFiscalDetalhe::B_AbrirArquivoClick(ui::Component*) {
    try {
        if (mainTable_->state() == db::DataSetState::Edit || mainTable_->state() == db::DataSetState::Insert) {
            // A pending insert or edit is posted first: SalvarLayout updates an existing row by
            // key, and the UPDATE would match nothing for a layout that is not yet in the table.
            Grava();
            // Returns the row to edit state, so the user can go on changing the description after
            // the designer closes.
            if (mainTable_->active() && !mainTable_->isEmpty()) mainTable_->edit();
        }
        // Blanks alone count as empty, so a description of " " is refused as well.
        if (core::trim(mainTable_->fieldByName("DESCRICAO").asString()).empty()) {
            ui::messageDlg("É necessário preencher o campo Descrição! Por favor, verifique!", ui::MsgDlgType::Error,
                           ui::MsgDlgBtn::OK);
            // Caught at the end of this method, as is the Abort that LoadReport throws: the user
            // has already seen the message, and the form stays open.
            throw core::Abort();
        }
        DesignReport();
    } catch (const core::Abort&) {
    }
}

// LoadReport calls this first, so a load that aborts leaves no report of an earlier layout behind.
void TF_LayoutNotaFiscalDetalhe::NewReport() { CurrentReport.reset(); }

void TF_LayoutNotaFiscalDetalhe::DestroiFonteDados() {
    for (db::Query* q : {Q_NotaFiscal.get(), Q_ItemNota.get(), Q_Imprime_Comprovante_Retencao.get()}) q->close();
}

void TF_LayoutNotaFiscalDetalhe::AtualizaQuerysReport() {
    // Only the e-document screen's texts and parameter types are taken; its queries stay as they are.
    const auto copia = [](db::Query& origem, db::Query& destino) {
        destino.close();
        destino.setSql(origem.sql().text());
        // Parameters are paired by position, which works because both queries now have the same
        // text. The lower of the two counts bounds the loop.
        for (int i = 0; i < destino.params().count() && i < origem.params().count(); ++i)
            destino.param(i).setDataType(origem.param(i).dataType());
    };
    copia(tela_.consultaNotaFiscal(), *Q_NotaFiscal);
    copia(tela_.consultaItensNota(), *Q_ItemNota);
}

// Builds CurrentReport for the current MainTable row. The order matters: the old report goes
// first, then the data queries are closed and given their texts, and only then is the template
// read.
void TF_LayoutNotaFiscalDetalhe::LoadReport() {
    NewReport();
    DestroiFonteDados();
    AtualizaQuerysReport();
    const std::string descricao = core::trim(mainTable_->fieldByName("DESCRICAO").asString());
    // Closed and reopened on each load, so a template saved a moment ago is read again instead of
    // the earlier result.
    ppQ_Reports->close();
    ppQ_Reports->paramByName("ID_LAYOUT_NOTA_FISCAL").setValue(mainTable_->fieldByName("ID_LAYOUT_NOTA_FISCAL").value());
    ppQ_Reports->open();
    // A row that is not found and a row with a null LAYOUT are treated alike: both start a new
    // report.
    const db::Field* layout = ppQ_Reports->isEmpty() ? nullptr : &ppQ_Reports->fieldByName("LAYOUT");
    if (!layout || layout->isNull()) {
        // A new report runs over the invoice with its items as the detail, and takes the layout's
        // description as its title.
        CurrentReport = std::make_unique<report::TemplateReport>();
        CurrentReport->source = kFonteNota;
        CurrentReport->detailSource = kFonteItens;
        CurrentReport->report.title = descricao;
        return;
    }
    const std::string texto = layout->asString();
    if (!report::isReportTemplate(texto)) {
        ui::messageDlg("O layout \"" + descricao +
                           "\" não está no formato de relatório deste sistema e não pode ser aberto. Layouts de "
                           "outros geradores de relatório não são convertidos.",
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        // Stops DesignReport before the designer opens, so the stored text stays as it is.
        throw core::Abort();
    }
    // The items source is declared as a detail of the invoice source, the same pairing a new
    // report gets above.
    CurrentReport = report::loadReportTemplate(
        texto, {{kFonteNota, ""}, {kFonteItens, kFonteNota}, {kFonteRetencao, ""}},
        [this](const std::string& fonte, const std::map<std::string, core::Variant>&) {
            // The designer's data: the rows its queries hold when opened (none otherwise).
            db::Query& q = fonte == kFonteItens      ? *Q_ItemNota
                           : fonte == kFonteRetencao ? *Q_Imprime_Comprovante_Retencao
                                                     : *Q_NotaFiscal;
            // LoadReport closed these queries at its start and camposDasFontes closes what it
            // opens, so within this flow the designer works with empty sources.
            return q.active() ? linhasDe(q) : report::MemoryRowSource();
        });
    if (CurrentReport->report.title.empty()) CurrentReport->report.title = descricao;
}

void TF_LayoutNotaFiscalDetalhe::DesignReport() {
    LoadReport();
    // Calling an empty std::function would throw, so a missing designer is reported instead.
    if (!RB_Designer) {
        ui::messageDlg("O gerador de relatórios não está disponível nesta instalação.", ui::MsgDlgType::Information,
                       ui::MsgDlgBtn::OK);
        return;
    }
    // The row is written only when the user saves, in a short transaction
    // (none is held while the designer is open).
    while (true) {
        // After Cancel the designer opens again on the same report object, with the changes still
        // in it.
        const bool modificado = RB_Designer(CurrentReport->report);
        if (DesignerClose(modificado)) break;
    }
}

bool TF_LayoutNotaFiscalDetalhe::DesignerClose(bool modificado) {
    if (!modificado) return true;
    // Fills the title from the description if the designer left it empty, before the template can
    // be saved.
    if (CurrentReport->report.title.empty())
        CurrentReport->report.title = core::trim(mainTable_->fieldByName("DESCRICAO").asString());
    const ui::ModalResult r =
        ui::messageDlg("Deseja salvar as alterações?", ui::MsgDlgType::Confirmation,
                       ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No | ui::MsgDlgBtn::Cancel);
    if (r == ui::mrCancel) return false;
    if (r == ui::mrYes) SalvarLayout();
    return true;
}

void TF_LayoutNotaFiscalDetalhe::SalvarLayout() {
    // The text is produced before the transaction starts, so the transaction spans only the
    // UPDATE.
    const std::string texto = report::saveReportTemplate(CurrentReport->report, kFonteNota, kFonteItens);
    db::Transaction t(db::Database::byName(framework::kConexaoModulo), db::Transaction::Mode::Take);
    auto q = framework::ConsultaModulo(
        "UPDATE VELTA_FIS.LAYOUT_NOTA_FISCAL SET LAYOUT = :LAYOUT WHERE ID_LAYOUT_NOTA_FISCAL = :ID", "ppUpd_Reports");
    q->paramByName("LAYOUT").setValue(core::Variant(texto));
    // The key comes from the row LoadReport read, so the template goes back to the layout it was
    // loaded for.
    q->paramByName("ID").setValue(ppQ_Reports->fieldByName("ID_LAYOUT_NOTA_FISCAL").value());
    q->execSQL();
    t.commit();
}

// ---- List --------------------------------------------------------------------------------------

TF_LayoutNotaFiscal::TF_LayoutNotaFiscal(ui::Component* AOwner, EDoc::TelaEDoc& tela) : TF_EntryGrid5(AOwner) {
    setName("F_LayoutNotaFiscal");
    setCaption("Layout Nota Fiscal");
    setClientWidth(520);
    setClientHeight(360);
    MainTable->setSql(kSqlLayouts);
    // Neither the update nor the insert names LAYOUT, so posting a description cannot overwrite a
    // template saved by SalvarLayout.
    UPD_MainTable->modifySql().setText(
        "update velta_fis.layout_nota_fiscal set DESCRICAO = :DESCRICAO where ID_LAYOUT_NOTA_FISCAL = "
        ":OLD_ID_LAYOUT_NOTA_FISCAL");
    UPD_MainTable->insertSql().setText(
        "insert into velta_fis.layout_nota_fiscal (ID_LAYOUT_NOTA_FISCAL, DESCRICAO) values (:ID_LAYOUT_NOTA_FISCAL, "
        ":DESCRICAO)");
    UPD_MainTable->deleteSql().setText(
        "delete from velta_fis.layout_nota_fiscal where ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL");
    MainTable->afterInsert = [this](db::DataSet& d) { MainTableAfterInsert(d); };
    MainTable->beforePost = [this](db::DataSet& d) { MainTableBeforePost(d); };
    for (ui::SpeedButton* b : {B_Pesquisa_Principal, B_Print}) b->setVisible(false);

    DBGrid1 = construcao::GradeConsulta(this, this, "DBGrid1", DS_MainTable);
    DBGrid1->setAlign(ui::Align::Client);
    DBGrid1->setReadOnly(true);
    Grid = DBGrid1;
    for (const auto& [campo, titulo, largura] :
         {std::tuple{"ID_LAYOUT_NOTA_FISCAL", "Código", 80}, std::tuple{"DESCRICAO", "Descrição", 320}}) {
        ui::data::Column* col = DBGrid1->addColumn(campo, titulo);
        col->setWidth(largura);
    }
    F_LayoutNotaFiscalDetalhe = ui::make<TF_LayoutNotaFiscalDetalhe>(this, DS_MainTable, MainTable, tela);
    B_Novo->OnClick = [this](ui::Component*) { F_LayoutNotaFiscalDetalhe->NovoRegistro(MainTable); };
    B_Altera->OnClick = [this](ui::Component* s) {
        B_AlteraClick(s);
        F_LayoutNotaFiscalDetalhe->AlteraRegistro(MainTable);
    };
    // Goes through the button's handler, so a double click and the button follow one path.
    DBGrid1->OnDblClick = [this](ui::Component* s) { B_Altera->OnClick(s); };
    B_Exclui->OnClick = [this](ui::Component* s) {
        B_ExcluiClick(s);
        F_LayoutNotaFiscalDetalhe->ExcluiRegistro(MainTable, true, 0);
    };
}

TF_LayoutNotaFiscal::~TF_LayoutNotaFiscal() {
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
    // Another instance may be registered in the global, and it must stay registered.
    if (F_LayoutNotaFiscal == this) F_LayoutNotaFiscal = nullptr;
}

void TF_LayoutNotaFiscal::FormShow(ui::Component* Sender) {
    TF_EntryGrid5::FormShow(Sender);
    // Reopening reads the rows again each time the list is shown, including those added elsewhere
    // since.
    MainTable->close();
    MainTable->open();
}

void TF_LayoutNotaFiscal::MainTableBeforePost(db::DataSet& d) {
    const db::Field& descricao = d.fieldByName("DESCRICAO");
    // Mirrors the UPPER(TRIM()) of the query: " nota padrao " and "NOTA PADRAO" give the same key,
    // and null counts as empty.
    const auto chave = [](const core::Variant& v) { return v.isNull() ? std::string() : core::upper(core::trim(v.toString())); };
    // A description kept as it was is not looked at again (two rows of one
    // description from before stay designable).
    if (d.state() == db::DataSetState::Edit && chave(descricao.curValue()) == chave(descricao.value())) return;
    auto q = framework::ConsultaModulo(kSqlMesmaDescricao, "Q_MesmaDescricao");
    q->paramByName("DESCRICAO").setValue(core::Variant(d.fieldByName("DESCRICAO").asString()));
    // Leaves the row itself out of the count. The key must not be null here: "<> NULL" is not true
    // for any row, so the count would be 0 and a duplicate would pass.
    q->paramByName("ID_LAYOUT_NOTA_FISCAL").setValue(d.fieldByName("ID_LAYOUT_NOTA_FISCAL").value());
    q->open();
    if (q->fieldByName("QTD").asInteger() == 0) return;
    ui::messageDlg("Já existe um Layout com esta Descrição! Por favor, verifique!", ui::MsgDlgType::Error,
                   ui::MsgDlgBtn::OK);
    // Abandons the post, so the typed text stays in the row for correction.
    throw core::Abort();
}

// Sets the key as soon as the row is inserted, because MainTableBeforePost needs it before the row
// is posted.
void TF_LayoutNotaFiscal::MainTableAfterInsert(db::DataSet& d) {
    d.fieldByName("ID_LAYOUT_NOTA_FISCAL").setValue(
        core::Variant(Funcoes::ProximoSequencial("VELTA_FIS.SQ_LAYOUT_NOTA_FISCAL")));
}

TF_LayoutNotaFiscal::Formulario TF_LayoutNotaFiscal::SetCustomForm(const std::string& FormName, int ax, int ay) {
    return {FormName, double(ax), double(ay)};
}
