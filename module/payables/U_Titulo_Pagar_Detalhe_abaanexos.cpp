// The attachments of the title on the detail screen's tab "Anexos", and the
// two dialogs of the linked-invoice tab: the attachments of an invoice and of
// its titles, and the titles that settle it.
#include "U_Titulo_Pagar_Detalhe.h"
#include "U_Titulo_Pagar_Detalhe_Anexos.h"

#include "CamposTitulo.h"
#include "core/errors.h"
#include "db/field.h"
#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/shortcut.h"

namespace {

using campos_titulo::numero;
using campos_titulo::texto;

// The identifier is drawn from a sequence when a row is inserted, so this order lists the
// attachments roughly as they were added.
const char* const SQL_TituloPagarAnexos =
    "SELECT A.ID_TITULO_PAGAR_ANEXOS, A.SEQUENCIAL_TITULO_PAGAR, A.DESCRICAO, A.NOME_ARQUIVO\n"
    "  FROM VELTA_FIN.TITULO_PAGAR_ANEXOS A\n"
    " WHERE A.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
    " ORDER BY A.ID_TITULO_PAGAR_ANEXOS";

} // namespace

// Builds the datasets and controls of the attachments tab, then the button bar of the
// linked-invoice tab. TS_Anexos, TS_NotaEntrada, GridNotaEntrada and Q_NotaEntrada must exist
// before it runs, because it places controls on them or hooks their events. The query is created
// here but not opened; AbreAnexos does that once the title is known.
void TF_Titulo_Pagar_Detalhe::MontaAbaAnexos() {
    // release() hands the query over to this screen as a plain pointer, and LiberaAnexos deletes
    // it.
    Q_TituloPagarAnexos = framework::ConsultaModulo(SQL_TituloPagarAnexos, "Q_TituloPagarAnexos").release();
    // Posted rows stay in the dataset's cache until they are applied, and the three statements
    // below say how each kind of change reaches the table.
    Q_TituloPagarAnexos->setCachedUpdates(true);
    UPD_TituloPagarAnexos = new db::UpdateSql("UPD_TituloPagarAnexos");
    UPD_TituloPagarAnexos->insertSql().setText(
        "INSERT INTO VELTA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO,\n"
        "  NOME_ARQUIVO)\n"
        "VALUES (:ID_TITULO_PAGAR_ANEXOS, :SEQUENCIAL_TITULO_PAGAR, :DESCRICAO, :NOME_ARQUIVO)");
    // The row is found by the OLD_ value, the key as it was read, since the statement also writes
    // the key column.
    UPD_TituloPagarAnexos->modifySql().setText(
        "UPDATE VELTA_FIN.TITULO_PAGAR_ANEXOS SET ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS,\n"
        "  SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, DESCRICAO = :DESCRICAO, NOME_ARQUIVO = :NOME_ARQUIVO\n"
        "WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS");
    UPD_TituloPagarAnexos->deleteSql().setText(
        "DELETE FROM VELTA_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS");
    UPD_TituloPagarAnexos->setDataSet(Q_TituloPagarAnexos);
    DS_TituloPagarAnexos = new db::DataSource("DS_TituloPagarAnexos", Q_TituloPagarAnexos);
    Q_TituloPagarAnexos->afterInsert = [this](db::DataSet& d) { Q_TituloPagarAnexosAfterInsert(d); };
    Q_TituloPagarAnexos->beforePost = [this](db::DataSet& d) { Q_TituloPagarAnexosBeforePost(d); };
    // Each reopening refreshes the buttons just as showing the tab does. The handler ignores its
    // sender, so null will do.
    Q_TituloPagarAnexos->afterOpen = [this](db::DataSet&) { tabAnexosShow(nullptr); };

    pAnexosTopo = construcao::Cria<ui::Panel>(this, TS_Anexos, "pAnexosTopo");
    pAnexosTopo->setAlign(ui::Align::Top);
    pAnexosTopo->setHeight(34);
    pAnexosTopo->setCaption("");
    pAnexosTopo->setBevelOuter(ui::BevelCut::None);
    // The buttons are 90 wide and placed 96 apart: one at 8 ends at 98 and the next starts at 104,
    // which leaves a gap of 6.
    auto botao = [this](ui::WinControl* pai, const char* nome, const char* caption, int x) {
        auto* b = construcao::Botao(this, pai, nome, caption);
        b->setBounds(x, 4, 90, 26);
        return b;
    };
    B_AdicionaAnexos = botao(pAnexosTopo, "B_AdicionaAnexos", "&Adiciona", 8);
    B_ModificaAnexos = botao(pAnexosTopo, "B_ModificaAnexos", "&Modifica", 104);
    B_ExcluiAnexos = botao(pAnexosTopo, "B_ExcluiAnexos", "E&xclui   ", 200);
    B_ArquivoAnexos = botao(pAnexosTopo, "B_ArquivoAnexos", "Arquivo", 296);
    construcao::AoClicar(B_AdicionaAnexos, this, &TF_Titulo_Pagar_Detalhe::B_AdicionaAnexosClick);
    construcao::AoClicar(B_ModificaAnexos, this, &TF_Titulo_Pagar_Detalhe::B_ModificaAnexosClick);
    construcao::AoClicar(B_ExcluiAnexos, this, &TF_Titulo_Pagar_Detalhe::B_ExcluiAnexosClick);
    construcao::AoClicar(B_ArquivoAnexos, this, &TF_Titulo_Pagar_Detalhe::B_ArquivoAnexosClick);
    cxGridAnexos = construcao::Cria<ui::data::DBGrid>(this, TS_Anexos, "cxGridAnexos");
    cxGridAnexos->setAlign(ui::Align::Client);
    cxGridAnexos->setDataSource(DS_TituloPagarAnexos);
    cxGridAnexos->setReadOnly(true);
    cxGridAnexos->addColumn("DESCRICAO", "Descrição")->setWidth(420);
    cxGridAnexos->addColumn("NOME_ARQUIVO", "Arquivo")->setWidth(250);
    construcao::Liga(cxGridAnexos->OnDblClick, this, &TF_Titulo_Pagar_Detalhe::cxGridAnexosDBTVDblClick);
    construcao::Liga(GridNotaEntrada->OnDblClick, this, &TF_Titulo_Pagar_Detalhe::cxGridAnexosDBTVDblClick);
    PopupAnexos = new ui::PopupMenu(this);
    PopupAnexos->setName("PopupAnexos");
    auto item = [](ui::PopupMenu* menu, const char* nome, const char* caption, const char* atalho, ui::SpeedButton* b) {
        ui::MenuItem* m = menu->addItem(nome, caption, ui::textToShortCut(atalho));
        // A menu entry clicks its button instead of calling the handler, and tests the button's
        // state when it is chosen. The entries therefore need no enabling of their own: Ctrl+Del
        // on an empty list does nothing because B_ExcluiAnexos is disabled.
        m->OnClick = [b](ui::Component*) {
            if (b->enabled()) b->click();
        };
        return m;
    };
    item(PopupAnexos, "AdicionaAnexo", "Adiciona", "Ins", B_AdicionaAnexos);
    item(PopupAnexos, "ModificaAnexo", "Modifica", "Enter", B_ModificaAnexos);
    item(PopupAnexos, "ExcluiAnexo", "Exclui", "Ctrl+Del", B_ExcluiAnexos);
    cxGridAnexos->setPopupMenu(PopupAnexos);
    TS_Anexos->OnShow = [this](ui::Component* s) { tabAnexosShow(s); };

    pNotaEntradaTopo = construcao::Cria<ui::Panel>(this, TS_NotaEntrada, "pNotaEntradaTopo");
    pNotaEntradaTopo->setAlign(ui::Align::Top);
    pNotaEntradaTopo->setHeight(34);
    pNotaEntradaTopo->setCaption("");
    pNotaEntradaTopo->setBevelOuter(ui::BevelCut::None);
    B_AnexosNotaEntrada = botao(pNotaEntradaTopo, "B_AnexosNotaEntrada", " &Anexos", 8);
    B_Vencimentos = botao(pNotaEntradaTopo, "B_Vencimentos", "&Vencimentos", 104);
    construcao::AoClicar(B_AnexosNotaEntrada, this, &TF_Titulo_Pagar_Detalhe::B_AnexosNotaEntradaClick);
    construcao::AoClicar(B_Vencimentos, this, &TF_Titulo_Pagar_Detalhe::B_VencimentosClick);
    PopupNotaEntrada = new ui::PopupMenu(this);
    PopupNotaEntrada->setName("PopupNotaEntrada");
    Vencimentos1 = item(PopupNotaEntrada, "Vencimentos1", "Vencimentos", "", B_Vencimentos);
    GridNotaEntrada->setPopupMenu(PopupNotaEntrada);
    // Moving between invoices re-evaluates the attachments button. AbreAnexos calls the same
    // handler directly, so the button is also right before any scrolling.
    Q_NotaEntrada->afterScroll = [this](db::DataSet& d) { Q_NotaEntradaAfterScroll(d); };
}

// The order matters: the dialog goes first because it works on the attachments query, then the
// data source and the update statements that refer to the query, and the query last. The three
// deleted pointers are not reset, so this must run only once and nothing may use them afterwards.
void TF_Titulo_Pagar_Detalhe::LiberaAnexos() {
    // The application owns the dialog; it may have gone first.
    if (TF_Titulo_Pagar_Detalhe_Anexos* t = telaAnexos_.get()) t->free();
    telaAnexos_ = nullptr;
    delete DS_TituloPagarAnexos;
    delete UPD_TituloPagarAnexos;
    delete Q_TituloPagarAnexos;
}

// The dialog is created at its first use and kept for later ones. If it has been destroyed in the
// meantime telaAnexos_ reads as null and a new one is made. The global pointer is set along with
// it.
TF_Titulo_Pagar_Detalhe_Anexos* TF_Titulo_Pagar_Detalhe::TelaAnexos() {
    if (!telaAnexos_) {
        auto* t = ui::make<TF_Titulo_Pagar_Detalhe_Anexos>(&ui::application(), this);
        telaAnexos_ = t;
        F_Titulo_Pagar_Detalhe_Anexos = t;
    }
    return telaAnexos_.get();
}

// Loads the attachments of the current title. The query is closed first because a new parameter
// value takes effect only when it is opened again, and opening also updates the buttons through
// afterOpen.
void TF_Titulo_Pagar_Detalhe::AbreAnexos() {
    Q_TituloPagarAnexos->close();
    Q_TituloPagarAnexos->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    Q_TituloPagarAnexos->open();
    Q_NotaEntradaAfterScroll(*Q_NotaEntrada);
}

void TF_Titulo_Pagar_Detalhe::tabAnexosShow(ui::Component*) {
    // An inactive query counts as empty, so before the first load, or for a title without
    // attachments, only B_AdicionaAnexos is enabled.
    const bool tem = Q_TituloPagarAnexos->active() && !Q_TituloPagarAnexos->isEmpty();
    B_AdicionaAnexos->setEnabled(true);
    B_ModificaAnexos->setEnabled(tem);
    B_ExcluiAnexos->setEnabled(tem);
    B_ArquivoAnexos->setEnabled(tem);
}

// The dialog opens only while the title is being edited. Otherwise the click just reloads the list
// and, when AtivaOuDesativa is set and there is a title, puts the title into edit state.
void TF_Titulo_Pagar_Detalhe::B_AdicionaAnexosClick(ui::Component*) {
    if (!B_AdicionaAnexos->enabled()) return;
    db::DataSet& t = Linha();
    if (t.isEditing()) {
        if (t.state() == db::DataSetState::Insert) {
            // An attachment refers to its title by number, so a title still being inserted is
            // saved before it gets one. Saving may end the edit state, which is then taken up
            // again so that the user can go on with the title.
            Grava();
            if (!t.isEditing()) t.edit();
        }
        TelaAnexos()->NovoRegistro(Q_TituloPagarAnexos);
    }
    if (AtivaOuDesativa && !t.isEditing() && !t.isEmpty()) t.edit();
    AbreAnexos();
}

void TF_Titulo_Pagar_Detalhe::B_ModificaAnexosClick(ui::Component*) {
    if (!B_ModificaAnexos->enabled()) return;
    db::DataSet& t = Linha();
    // As when adding, a new title is saved first and returned to edit state. A title that is
    // merely being viewed is left in its state, and the dialog opens all the same.
    if (t.state() == db::DataSetState::Insert) {
        Grava();
        if (!t.isEditing()) t.edit();
    }
    TelaAnexos()->AlteraRegistro(Q_TituloPagarAnexos);
}

void TF_Titulo_Pagar_Detalhe::cxGridAnexosDBTVDblClick(ui::Component* Sender) {
    if (B_ModificaAnexos->enabled()) B_ModificaAnexosClick(Sender);
}

void TF_Titulo_Pagar_Detalhe::B_ExcluiAnexosClick(ui::Component*) {
    if (!B_ExcluiAnexos->enabled()) return;
    TelaAnexos()->ExcluiRegistro(Q_TituloPagarAnexos, true, 0);
    // Reloads the list after the dialog returns, so the grid and the buttons match what is left;
    // removing the last attachment disables B_ExcluiAnexos.
    AbreAnexos();
}

void TF_Titulo_Pagar_Detalhe::B_ArquivoAnexosClick(ui::Component*) {
    if (!Q_TituloPagarAnexos->active() || Q_TituloPagarAnexos->isEmpty()) return;
    AbreArquivoAnexo("T", numero(*Q_TituloPagarAnexos, "ID_TITULO_PAGAR_ANEXOS"));
}

// Gives every new row its key and its title before the user types anything. The title number is
// read from the current row, which is why B_AdicionaAnexosClick saves a new title beforehand.
void TF_Titulo_Pagar_Detalhe::Q_TituloPagarAnexosAfterInsert(db::DataSet& d) {
    d.fieldByName("ID_TITULO_PAGAR_ANEXOS").setAsFloat(Funcoes::ProximoSequencial("VELTA_FIN.SQ_TITULO_PAGAR_ANEXOS"));
    d.fieldByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
}

// Refuses a row without a file or without a description. The file is checked first and only one
// message is shown: with both blank the user hears about the file, and about the description at
// the next attempt. The abort keeps the post from happening.
void TF_Titulo_Pagar_Detalhe::Q_TituloPagarAnexosBeforePost(db::DataSet& d) {
    const char* recusa = nullptr;
    if (texto(d, "NOME_ARQUIVO").empty())
        recusa = "OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique.";
    else if (texto(d, "DESCRICAO").empty())
        recusa = "OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique.";
    if (!recusa) return;
    ui::messageDlg(recusa, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    core::abort();
}

void TF_Titulo_Pagar_Detalhe::Q_NotaEntradaAfterScroll(db::DataSet& d) {
    B_AnexosNotaEntrada->setEnabled(d.active() && !d.isEmpty());
}

void TF_Titulo_Pagar_Detalhe::B_AnexosNotaEntradaClick(ui::Component*) {
    if (!B_AnexosNotaEntrada->enabled() || !Q_NotaEntrada->active() || Q_NotaEntrada->isEmpty()) return;
    auto* dialogo = ui::make<TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada>(this);
    try {
        // The attachments are loaded before the window is shown, so an invoice without any gets a
        // warning instead of an empty dialog.
        dialogo->Abre(numero(*Q_NotaEntrada, "SEQUENCIAL_NOTA_ENTRADA"));
        if (!dialogo->Q_NotaEntradaAnexos->isEmpty())
            dialogo->showModal();
        else
            ui::messageDlg("ATENÇÃO! A Nota Fiscal selecionada não possue anexos.", ui::MsgDlgType::Warning,
                           ui::MsgDlgBtn::OK);
    } catch (...) {
        // The dialog is freed on failure as well, before the error goes on. Otherwise it would
        // stay with its owner, this screen, after each failed call.
        dialogo->free();
        throw;
    }
    dialogo->free();
}

void TF_Titulo_Pagar_Detalhe::B_VencimentosClick(ui::Component*) {
    if (!Q_NotaEntrada->active() || Q_NotaEntrada->isEmpty()) return;
    const double nota = numero(*Q_NotaEntrada, "SEQUENCIAL_NOTA_ENTRADA");
    // A number below 1, such as 0, stands for no invoice, and the dialog is not opened.
    if (nota < 1) return;
    auto* dialogo = ui::make<TF_Titulo_Pagar_Vencimentos_Notas_Entrada>(this);
    try {
        // The dialog takes the invoice as an int, so the number has to fit one, at most 2147483647
        // where int has 32 bits. It is set before showModal, which does not return until the
        // window closes.
        dialogo->pb_Sequencial_Nota_Entrada = static_cast<int>(nota);
        dialogo->showModal();
    } catch (...) {
        dialogo->free();
        throw;
    }
    dialogo->free();
}
