/*
 * Asks for a path and a format and hands the opener's query or report to the global print form,
 * which does the export. The opener sets Q_Registro and ppRelatorio; neither is freed here.
 * FormCreate makes sure a print form exists, B_SalvarClick uses it, and FormDestroy frees it if
 * this dialog created it. The flag criouPrintForm_ carries that ownership between the three.
 */
#include "U_RelatorioExportar.h"

#include "C_Print_Form5.h"
#include "core/utf.h"
#include "ui/application.h"

TF_RelatorioExportar::TF_RelatorioExportar(ui::Component* AOwner) : TF_Consult_Form5(AOwner) {
    setName("F_RelatorioExportar");
    setCaption("Exportar");
    setClientWidth(460);
    setClientHeight(150);
    B_Localizar->setVisible(false);
    B_Detalhes->setVisible(false);
    B_Imprime->setVisible(false);

    B_Salvar = new ui::SpeedButton(this);
    B_Salvar->setName("B_Salvar");
    B_Salvar->setParent(ToolBar1);
    B_Salvar->setCaption("&Salvar");
    B_Salvar->setHint("Salvar");
    B_Salvar->setShowHint(true);
    B_Salvar->setFlat(true);
    // Taking the button off the toolbar and putting it back inserts it again after B_Salvar, so
    // that it comes last.
    B_Sair->setParent(nullptr);
    B_Sair->setParent(ToolBar1);

    Panel_Dados = new ui::Panel(this);
    Panel_Dados->setName("Panel_Dados");
    Panel_Dados->setParent(this);
    Panel_Dados->setAlign(ui::Align::Client);
    Panel_Dados->setCaption("");
    Label_Caminho = new ui::Label(this);
    Label_Caminho->setName("Label_Caminho");
    Label_Caminho->setParent(Panel_Dados);
    Label_Caminho->setCaption("Caminho");
    Label_Caminho->setBounds(8, 8, 60, 13);
    E_Caminho = new ui::Edit(this);
    E_Caminho->setName("E_Caminho");
    E_Caminho->setParent(Panel_Dados);
    E_Caminho->setBounds(8, 24, 400, 21);
    E_Caminho->setTabStop(true);
    Label_Caminho->setFocusControl(E_Caminho);
    B_Caminho = new ui::SpeedButton(this);
    B_Caminho->setName("B_Caminho");
    B_Caminho->setParent(Panel_Dados);
    B_Caminho->setGlyphKind(ui::GlyphKind::Folder);
    B_Caminho->setBounds(412, 23, 23, 22);
    Label_Formato = new ui::Label(this);
    Label_Formato->setName("Label_Formato");
    Label_Formato->setParent(Panel_Dados);
    Label_Formato->setCaption("Formato");
    Label_Formato->setBounds(8, 52, 60, 13);
    CB_Formato = new ui::ComboBox(this);
    CB_Formato->setName("CB_Formato");
    CB_Formato->setParent(Panel_Dados);
    CB_Formato->setStyle(ui::ComboBox::Style::DropDownList);
    CB_Formato->setBounds(8, 68, 120, 21);
    CB_Formato->setTabStop(true);
    CB_Formato->items().add("Excel");
    CB_Formato->items().add("PDF");
    Label_Formato->setFocusControl(CB_Formato);

    SaveDialog1 = new ui::SaveDialog(this);
    SaveDialog1->setName("SaveDialog1");
    SaveDialog1->defaultExt = "xlsx";
    SaveDialog1->title = "Exportar";

    B_Caminho->OnClick = [this](ui::Component* s) { B_CaminhoClick(s); };
    B_Salvar->OnClick = [this](ui::Component* s) { B_SalvarClick(s); };
    OnShow = [this](ui::Component* s) { FormShow(s); };
    OnDestroy = [this](ui::Component* s) { FormDestroy(s); };
}

TF_RelatorioExportar::~TF_RelatorioExportar() = default;

void TF_RelatorioExportar::FormCreate(ui::Component* Sender) {
    TF_Consult_Form5::FormCreate(Sender);
    // The print form whose exports the dialog uses (one already there is shared).
    if (!F_Print_Form5) {
        ui::application().createForm(F_Print_Form5);
        criouPrintForm_ = true;
    }
}

// A print form that was already there belongs to someone else and is left alone. The global is
// cleared before the form is freed, so nothing can reach it through F_Print_Form5 during its
// destruction.
void TF_RelatorioExportar::FormDestroy(ui::Component*) {
    if (criouPrintForm_ && F_Print_Form5) {
        TF_Print_Form5* f = F_Print_Form5;
        F_Print_Form5 = nullptr;
        f->free();
    }
    criouPrintForm_ = false;
}

// Each showing starts again at "Excel", index 0 in the list filled by the constructor, whatever
// was chosen before.
void TF_RelatorioExportar::FormShow(ui::Component*) { CB_Formato->setItemIndex(CB_Formato->items().indexOf("Excel")); }

// The dialog starts from the path already typed and just fills the edit; cancelling leaves the
// text as it was, and no file is written until B_SalvarClick.
void TF_RelatorioExportar::B_CaminhoClick(ui::Component*) {
    SaveDialog1->fileName = E_Caminho->text();
    if (SaveDialog1->execute()) E_Caminho->setText(SaveDialog1->fileName);
}

void TF_RelatorioExportar::B_SalvarClick(ui::Component*) {
    // Takes the focus off the edit before its text is read.
    setActiveControl(nullptr);
    const std::string caminho = core::trim(E_Caminho->text());
    if (caminho.empty()) {
        ui::messageDlg("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!",
                       ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
        if (E_Caminho->canFocus()) E_Caminho->setFocus();
        return;
    }
    // The shared form may have been freed by its owner since FormCreate; a replacement made here
    // is this dialog's to free, hence the flag.
    if (!F_Print_Form5) {
        ui::application().createForm(F_Print_Form5);
        criouPrintForm_ = true;
    }
    if (CB_Formato->text() == "PDF") {
        // The pointer is checked because the opener may have set just one of the two sources;
        // without a report nothing is exported.
        if (ppRelatorio) F_Print_Form5->exportar_pdf(*ppRelatorio, caminho + ".pdf");
    } else if (CB_Formato->text() == "Excel") {
        if (Q_Registro) F_Print_Form5->exportar_excel2(*Q_Registro, caminho);
    }
}
