#include "C_DetailGrid5.h"

#include "C_EntryGrid2.h"
#include "C_Global_Form.h"
#include "OrdenacaoSQL.h"
#include "core/errors.h"
#include "db/field.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/shortcut.h"

TF_DetailGrid5::TF_DetailGrid5(ui::Component* AOwner) : ui::Form(AOwner), SavedObjects(SavedObjectsCapacidade) {
    setName("F_DetailGrid5");
    setCaption("<Inserir um Título>");
    setPosition(ui::Position::ScreenCenter);
    setBorderStyle(ui::BorderStyle::Single);
    setKeyPreview(true);
    setClientWidth(640);
    setClientHeight(420);

    Panel_ToolBar = new ui::Panel(this);
    Panel_ToolBar->setName("Panel_ToolBar");
    Panel_ToolBar->setParent(this);
    Panel_ToolBar->setAlign(ui::Align::Top);
    Panel_ToolBar->setBevelOuter(ui::BevelCut::None);
    Panel_ToolBar->setCaption("");
    Panel_ToolBar->setHeight(44);

    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setName("ToolBar1");
    ToolBar1->setParent(Panel_ToolBar);
    ToolBar1->setAlign(ui::Align::Client);
    ToolBar1->setFlat(true);
    ToolBar1->setShowCaptions(true);
    ToolBar1->setButtonWidth(60);
    ToolBar1->setButtonHeight(40);

    auto botao = [this](const char* nome, const char* caption, const char* hint) {
        auto* b = new ui::SpeedButton(this);
        b->setName(nome);
        b->setParent(ToolBar1);
        b->setCaption(caption);
        b->setHint(hint);
        b->setShowHint(true);
        b->setFlat(true);
        return b;
    };
    auto separador = [this](const char* nome) {
        auto* t = new ui::ToolButton(this);
        t->setName(nome);
        t->setParent(ToolBar1);
        t->setStyle(ui::ToolButton::Style::Separator);
        t->setWidth(8);
        return t;
    };
    B_Novo = botao("B_Novo", "&Novo", "Gravar e inserir um registro");
    ToolButton1 = separador("ToolButton1");
    B_Grava = botao("B_Grava", "&Grava", "Gravar e fechar a tela");
    ToolButton2 = separador("ToolButton2");
    B_Sair = botao("B_Sair", "&Sair", "Fechar a janela");
    B_Novo->OnClick = [this](ui::Component* s) { B_NovoClick(s); };
    B_Grava->OnClick = [this](ui::Component* s) { B_GravaClick(s); };
    B_Sair->OnClick = [this](ui::Component* s) { B_SairClick(s); };

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setName("PopupMenu1");
    Novo1 = PopupMenu1->addItem("Novo1", "&Novo", ui::textToShortCut("Ins"));
    Grava1 = PopupMenu1->addItem("Grava1", "&Grava", ui::textToShortCut("Ctrl+S"));
    N1 = PopupMenu1->addSeparator("N1");
    Sair1 = PopupMenu1->addItem("Sair1", "&Sair", ui::textToShortCut("Esc"));
    Novo1->OnClick = [this](ui::Component* s) { Novo1Click(s); };
    Grava1->OnClick = [this](ui::Component* s) { Grava1Click(s); };
    Sair1->OnClick = [this](ui::Component* s) { Sair1Click(s); };
    setPopupMenu(PopupMenu1);

    PopupMenu2 = new ui::PopupMenu(this);
    PopupMenu2->setName("PopupMenu2");
    Adiciona1 = PopupMenu2->addItem("Adiciona1", "&Adiciona", ui::textToShortCut("Ins"));
    Modifica1 = PopupMenu2->addItem("Modifica1", "&Modifica", ui::textToShortCut("Alt+Enter"));
    Exclui1 = PopupMenu2->addItem("Exclui1", "&Exclui", ui::textToShortCut("Ctrl+Del"));

    siLang_F_DetailGrid5 = new ui::LangTexts(this);
    siLang_F_DetailGrid5->setName("siLang_F_DetailGrid5");
    siLang_F_DetailGrid5->addText("IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
    siLang_F_DetailGrid5->addText("IDS_1", {"Dados alterados. Deseja gravar o registro?", "Desea gravar el registro?",
                                            "Do you save record?"});
    if (ui::LangDispatcher* d = Funcoes::DispatcherIdiomas()) siLang_F_DetailGrid5->setDispatcher(d);

    OnCreate = [this](ui::Component* s) { FormCreate(s); };
    OnShow = [this](ui::Component* s) { FormShow(s); };
    OnActivate = [this](ui::Component* s) { FormActivate(s); };
    OnClose = [this](ui::Component* s, ui::CloseAction& a) { FormClose(s, a); };
    OnKeyPress = [this](ui::Component* s, ui::KeyChar& k) { FormKeyPress(s, k); };
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::leDireitos() {
    const DireitosTela d = LeDireitos();
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;
}

void TF_DetailGrid5::aposModal() {
    if (MainTable && MainTable->isEditing()) MainTable->cancel();
}

void TF_DetailGrid5::NovoRegistro(db::Query*& MTable) {
    MainTable = MTable;
    leDireitos();
    congelamento().descongela();
    SaveObjectsNow = false;
    Novo();
    try {
        showModal();
    } catch (...) {
        aposModal();
        throw;
    }
    aposModal();
}

void TF_DetailGrid5::AlteraRegistro(db::Query*& MTable) {
    MainTable = MTable;
    leDireitos();
    if (!NO_Update) congelamento().descongela();
    else congelamento().devolveOnShow();
    SaveObjectsNow = NO_Update;
    Altera();
    try {
        showModal();
    } catch (...) {
        aposModal();
        throw;
    }
    aposModal();
}

void TF_DetailGrid5::ConsultaRegistro(db::Query*& MTable) {
    MainTable = MTable;
    const bool jaEditando = MainTable && MainTable->isEditing();
    const bool grava = B_Grava->enabled(), novo = B_Novo->enabled();
    const bool grava1 = Grava1->enabled(), novo1 = Novo1->enabled();
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    consultando_ = true;
    auto termina = [&] {
        consultando_ = false;
        // Nothing typed while consulting reaches the row.
        if (!jaEditando && MainTable && MainTable->isEditing()) MainTable->cancel();
        B_Grava->setEnabled(grava);
        B_Novo->setEnabled(novo);
        Grava1->setEnabled(grava1);
        Novo1->setEnabled(novo1);
    };
    try {
        showModal();
    } catch (...) {
        termina();
        throw;
    }
    termina();
}

void TF_DetailGrid5::ExcluiRegistro(db::Query*& MTable, bool Pergunta, int Retorno) {
    if (!Pergunta && Retorno != ui::mrYes) return;
    MainTable = MTable;
    if (!MainTable) return;
    leDireitos();
    detalhe::VerificaDireitoExclusao(NO_Delete);
    if (Pergunta &&
        ui::messageDlg(siLang_F_DetailGrid5->text("IDS_0"), ui::MsgDlgType::Confirmation, ui::mbYesNo) != ui::mrYes)
        return;
    detalhe::ExcluiTransacao(*MainTable, OnCommit);
}

void TF_DetailGrid5::Novo() {
    if (MainTable) MainTable->insert();
}

void TF_DetailGrid5::Altera() {
    if (MainTable) MainTable->edit();
}

void TF_DetailGrid5::Cancela() {
    if (MainTable) MainTable->cancelUpdates();
}

void TF_DetailGrid5::ExecutaOnExit() { detalhe::ExecutaOnExit(*this); }

void TF_DetailGrid5::Grava() {
    if (!MainTable) return;
    if (consultando_) core::abort();
    detalhe::VerificaDireitoGravacao(*MainTable, NO_Insert, NO_Update);
    detalhe::GravaTransacao(*MainTable, OnCommit);
}

void TF_DetailGrid5::FormCreate(ui::Component*) {
    OnCommit = [](int) {};
    OnCancel = [] {};
    FirstTabField = activeControl();
}

void TF_DetailGrid5::FormShow(ui::Component*) {
    if (FirstTabField && FirstTabField->enabled() && FirstTabField->canFocus()) FirstTabField->setFocus();
}

void TF_DetailGrid5::FormActivate(ui::Component*) {
    if (!SaveObjectsNow) return;
    congelamento().congela();
    SaveObjectsNow = false;
}

void TF_DetailGrid5::FormClose(ui::Component*, ui::CloseAction& Action) {
    if (!MainTable || NO_Update || consultando_) return;
    if (MainTable->isEditing()) ExecutaOnExit();
    if (!MainTable->cachedUpdates()) return;
    if (!MainTable->updatesPending() && !Funcoes::DadosAlterados(MainTable)) return;
    const ui::ModalResult r =
        ui::messageDlg(siLang_F_DetailGrid5->text("IDS_1"), ui::MsgDlgType::Confirmation, ui::mbYesNoCancel);
    if (r == ui::mrYes) {
        Grava();
    } else if (r == ui::mrNo) {
        Cancela();
    } else {
        Action = ui::CloseAction::None;
    }
}

void TF_DetailGrid5::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, true); }

void TF_DetailGrid5::B_NovoClick(ui::Component* Sender) {
    ExecutaOnExit();
    Grava();
    Novo();
    OnShow(Sender);
}

void TF_DetailGrid5::B_GravaClick(ui::Component*) {
    ExecutaOnExit();
    Grava();
    close();
}

void TF_DetailGrid5::B_SairClick(ui::Component*) { close(); }

void TF_DetailGrid5::Novo1Click(ui::Component*) { ClicaBotao(B_Novo); }
void TF_DetailGrid5::Grava1Click(ui::Component*) { ClicaBotao(B_Grava); }
void TF_DetailGrid5::Sair1Click(ui::Component*) { ClicaBotao(B_Sair); }

void TF_DetailGrid5::CliqueTitulo(ui::data::Column* Column) {
    ui::CursorScope ampulheta;
    db::Field* campo = grades::CampoDaColuna(Column);
    if (!campo) return;
    auto* d = dynamic_cast<db::Query*>(&campo->dataSet());
    if (!d) return;
    d->close();
    ordenacao::OrdenaPorLinhas(d->sql(), "ORDER BY " + ordenacao::AspasIdentificador(campo->fieldName()),
                               ordenacao::MarcadorWhereQuando::OrderBySemCorte);
    d->open();
}
