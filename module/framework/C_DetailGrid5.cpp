/*
 * Drives a modal-style record window over a dataset that the caller passes in: the entry points
 * hand MTable to the shared detalhe::Protocolo steps, and this class adds the translated questions
 * and its own button sequences. MainTable is the state these methods share, so an entry point has
 * to run before the save, insert and close steps have a record to work on. The constructor builds
 * the controls first and calls ligaTela last, when the buttons and texts exist.
 */
#include "C_DetailGrid5.h"

#include "Direitos.h"
#include "OrdenaTitulo.h"
#include "PartesLista.h"
#include "C_Global_Form.h"
#include "ProtocoloDetalhe.h"
#include "OrdenacaoSQL.h"
#include "core/errors.h"
#include "db/field.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

TF_DetailGrid5::TF_DetailGrid5(ui::Component* AOwner) : detalhe::TelaDetalhe(AOwner) {
    construcao::Tela(*this, "F_DetailGrid5", "<Inserir um Título>", 640, 420);
    setBorderStyle(ui::BorderStyle::Single);
    setKeyPreview(true);

    detalhe::Protocolo::criaBarra(*this);
    B_Novo = construcao::BotaoComDica(this, ToolBar1, "B_Novo", "&Novo", "Gravar e inserir um registro");
    ToolButton1 = construcao::Separador(this, ToolBar1, "ToolButton1");
    B_Grava = construcao::BotaoComDica(this, ToolBar1, "B_Grava", "&Grava", "Gravar e fechar a tela");
    ToolButton2 = construcao::Separador(this, ToolBar1, "ToolButton2");
    B_Sair = construcao::BotaoComDica(this, ToolBar1, "B_Sair", "&Sair", "Fechar a janela");
    detalhe::Protocolo::criaComandos(*this);

    siLang_F_DetailGrid5 = new ui::LangTexts(this);
    siLang_F_DetailGrid5->setName("siLang_F_DetailGrid5");
    siLang_F_DetailGrid5->addText("IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
    siLang_F_DetailGrid5->addText("IDS_1", {"Dados alterados. Deseja gravar o registro?", "Desea gravar el registro?",
                                            "Do you save record?"});
    if (ui::LangDispatcher* d = Funcoes::DispatcherIdiomas()) siLang_F_DetailGrid5->setDispatcher(d);

    detalhe::Protocolo::ligaTela(*this);
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::NovoRegistro(db::Query*& MTable) {
    // novoRegistro receives just the form, so MainTable has to be stored before it is called.
    MainTable = MTable;
    AplicaDireitos(*this);
    detalhe::Protocolo::novoRegistro(*this);
}

void TF_DetailGrid5::ConsultaRegistro(db::Query*& MTable) { detalhe::Protocolo::consultaRegistro(*this, MTable, true); }

void TF_DetailGrid5::ExcluiRegistro(db::Query*& MTable, bool Pergunta, int Retorno) {
    // Without a question the caller's answer decides: Retorno 7 leaves here before the dataset is
    // touched, while 6 goes on with a null question text. When Pergunta is true, Retorno is
    // ignored.
    if (!Pergunta && Retorno != ui::mrYes) return;
    const std::string pergunta = siLang_F_DetailGrid5->text("IDS_0");
    detalhe::Protocolo::excluiRegistro(*this, MTable, Pergunta ? &pergunta : nullptr);
}

void TF_DetailGrid5::Novo() {
    if (MainTable) MainTable->insert();
}

void TF_DetailGrid5::Grava() { detalhe::Protocolo::grava(*this); }

void TF_DetailGrid5::FormCreate(ui::Component*) {
    OnCommit = [](int) {};
    OnCancel = [] {};
    FirstTabField = activeControl();
}

void TF_DetailGrid5::FormShow(ui::Component*) {
    if (FirstTabField && FirstTabField->enabled() && FirstTabField->canFocus()) FirstTabField->setFocus();
}

void TF_DetailGrid5::FormClose(ui::Component*, ui::CloseAction& Action) {
    // MainTable is dereferenced from here on, so this exit has to stay ahead of those lines.
    if (!detalhe::Protocolo::fechaComRegistro(*this)) return;
    // Typed values must reach the record before the save question, or a yes would store the old
    // ones.
    if (MainTable->isEditing()) ExecutaOnExit();
    if (!MainTable->cachedUpdates()) return;
    detalhe::Protocolo::perguntaAoFechar(*this, siLang_F_DetailGrid5->text("IDS_1"), Action, [this] { Grava(); });
}

void TF_DetailGrid5::B_NovoClick(ui::Component* Sender) {
    // Pending input goes into the record first, then the record is saved, then a new one is
    // opened. The show handler is called by hand because the window stays visible and raises no
    // show event of its own.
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

void TF_DetailGrid5::CliqueTitulo(ui::data::Column* Column) {
    OrdenaColunaPorLinhas(Column, ordenacao::MarcadorWhereQuando::OrderBySemCorte);
}
