#include "C_Print_Form.h"

#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/shortcut.h"

void CliqueProtegido(ui::Form& tela, bool& ocupado, const ui::NotifyEvent::Handler& filho, ui::Component* Sender) {
    tela.setActiveControl(nullptr);
    if (ocupado) return;
    ocupado = true;
    try {
        if (filho) filho(Sender);
    } catch (...) {
        ocupado = false;
        throw;
    }
    ocupado = false;
}

TF_Print_Form::TF_Print_Form(ui::Component* AOwner) : TF_Global_Form(AOwner) {
    setName("F_Print_Form");
    setKeyPreview(true);

    auto botao = [this](const std::string& nome, const std::string& caption, const std::string& hint) {
        auto* b = new ui::SpeedButton(this);
        b->setName(nome);
        b->setParent(ToolBar1);
        b->setCaption(caption);
        b->setHint(hint);
        b->setShowHint(true);
        b->setFlat(true);
        return b;
    };
    B_Visualiza = botao("B_Visualiza", "&Visualiza", "Visualiza o relatório");
    B_Imprime = botao("B_Imprime", "&Imprime", "Imprime o relatório");
    B_Sair = botao("B_Sair", "&Sair", "Fechar a tela");
    B_Visualiza->OnClick = [this](ui::Component* s) { B_VisualizaClick(s); };
    B_Imprime->OnClick = [this](ui::Component* s) { B_ImprimeClick(s); };
    B_Sair->OnClick = [this](ui::Component* s) { B_SairClick(s); };

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setName("PopupMenu1");
    Visualiza1 = PopupMenu1->addItem("Visualiza1", "&Visualiza", ui::textToShortCut("Ctrl+L"));
    Imprime1 = PopupMenu1->addItem("Imprime1", "&Imprime", ui::textToShortCut("Ctrl+P"));
    Sair1 = PopupMenu1->addItem("Sair1", "&Sair", ui::textToShortCut("Esc"));
    setPopupMenu(PopupMenu1);

    PrinterSetupDialog1 = new ui::PrinterSetupDialog(this);
    PrinterSetupDialog1->setName("PrinterSetupDialog1");
    PrintDialog1 = new ui::PrintDialog(this);
    PrintDialog1->setName("PrintDialog1");

    OnCreate = [this](ui::Component* s) { FormCreate(s); };
    OnShow = [this](ui::Component* s) { FormShow(s); };
    OnKeyPress = [this](ui::Component* s, ui::KeyChar& k) { FormKeyPress(s, k); };
}

void TF_Print_Form::FormCreate(ui::Component*) {
    ui::application().processMessages();
    EventoVisualizaFilho = B_Visualiza->OnClick.handler();
    EventoImprimeFilho = B_Imprime->OnClick.handler();
    B_Visualiza->OnClick = [this](ui::Component* s) { protegeVisualiza(s); };
    B_Imprime->OnClick = [this](ui::Component* s) { protegeImprime(s); };
    BotaoClicado = false;
}

void TF_Print_Form::protegeVisualiza(ui::Component* Sender) {
    CliqueProtegido(*this, BotaoClicado, EventoVisualizaFilho, Sender);
}

void TF_Print_Form::protegeImprime(ui::Component* Sender) {
    CliqueProtegido(*this, BotaoClicado, EventoImprimeFilho, Sender);
}

void TF_Print_Form::FormShow(ui::Component*) {
    const bool pode = Funcoes::TemPermissao("print", name());
    B_Imprime->setEnabled(pode);
    B_Visualiza->setEnabled(pode);
}

void TF_Print_Form::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, false); }

void TF_Print_Form::B_VisualizaClick(ui::Component*) {}
void TF_Print_Form::B_ImprimeClick(ui::Component*) {}

void TF_Print_Form::ConfiguraImpressoraClick(ui::Component*) {
    PrintDialog1->minPage = 1;
    PrintDialog1->maxPage = 9999;
    PrintDialog1->execute();
}

void TF_Print_Form::B_SairClick(ui::Component*) { close(); }
