/*
 * The check box picks one of two print routes: the gateway prints the letter itself on a printer
 * it knows by name, or the PDF is downloaded and handed to the workstation's print command.
 * Showing the form copies the user's preference into the check box and then runs its click
 * handler, which fills the printer combo. Printing reads both controls back, so what counts is
 * their state at the click and not the stored preference.
 */
#include "U_CartaCorrecaoEletronicaImpressao.h"

#include "Construcao.h"
#include "U_CartaCorrecaoEletronica.h"
#include "core/utf.h"
#include "edoc/U_ClienteManagerEDoc.h"
#include "ui/dialogs.h"

TF_CartaCorrecaoEletronicaImpressao* F_CartaCorrecaoEletronicaImpressao = nullptr;

TF_CartaCorrecaoEletronicaImpressao::TF_CartaCorrecaoEletronicaImpressao(TF_CartaCorrecaoEletronica* manager)
    : TF_Single_Form5(nullptr), manager_(manager) {
    setName("F_CartaCorrecaoEletronicaImpressao");
    setCaption("Carta de Correção Eletrônica - Impressão");
    setClientWidth(380);
    setClientHeight(160);
    B_Print = construcao::BotaoComDica(this, ToolBar1, "B_Print", "&Imprime", "Imprimir CCe");
    construcao::AoClicar(B_Print, this, &TF_CartaCorrecaoEletronicaImpressao::B_PrintClick);
    GroupBox1 = construcao::Cria<ui::GroupBox>(this, this, "GroupBox1", "Gerenciador e-Doc");
    GroupBox1->setBounds(8, 56, 364, 96);
    Label1 = construcao::Cria<ui::Label>(this, GroupBox1, "Label1", "Impressão");
    Label1->setBounds(12, 22, 80, 16);
    CheckUtilizaImpressaoEdoc =
        construcao::Cria<ui::CheckBox>(this, GroupBox1, "CheckUtilizaImpressaoEdoc", "Utilizar Gerenciador eDoc");
    CheckUtilizaImpressaoEdoc->setBounds(96, 20, 250, 18);
    CheckUtilizaImpressaoEdoc->OnClick = [this](ui::Component* s) { CheckUtilizaImpressaoEdocClick(s); };
    ComboBoxImpressoras = construcao::Cria<ui::ComboBox>(this, GroupBox1, "ComboBoxImpressoras");
    ComboBoxImpressoras->setStyle(ui::ComboBox::Style::DropDownList);
    ComboBoxImpressoras->setBounds(12, 50, 340, 22);
    ComboBoxImpressoras->setVisible(false);
    construcao::Liga(OnShow, this, &TF_CartaCorrecaoEletronicaImpressao::FormShow);
    v_cte = 0;
}

void TF_CartaCorrecaoEletronicaImpressao::carregarImpressoras(const std::string& lista, const std::string& preferida) {
    ComboBoxImpressoras->items().clear();
    std::string resto = lista;
    int numero = 0, escolhida = 0;
    // A remainder of blanks ends the loop, so a closing ";" adds no piece: "A;B;" yields A as
    // number 0 and B as number 1. With B preferred, the chosen number is 1.
    while (!core::trim(resto).empty()) {
        const auto p = resto.find(';');
        const std::string peca = core::trim(resto.substr(0, p));
        if (!peca.empty()) ComboBoxImpressoras->items().add(peca);
        if (peca == preferida) escolhida = numero;
        ++numero;
        resto = p == std::string::npos ? std::string() : resto.substr(p + 1);
    }
    // Blank pieces count too, so the number can lie past the last entry: the
    // first entry then stands.
    const int n = ComboBoxImpressoras->items().count();
    // An empty list selects nothing. For "A;;B" with B preferred, the number reached is 2 but only
    // two entries exist, so entry 0 is selected.
    ComboBoxImpressoras->setItemIndex(n == 0 ? -1 : escolhida < n ? escolhida : 0);
}

// An index of -1 (no printers) is treated like the first entry, and the gateway then gets an empty
// printer name. With "A;B;C" loaded, index 1 returns "B".
std::string TF_CartaCorrecaoEletronicaImpressao::retornaImpressora() const {
    if (!CheckUtilizaImpressaoEdoc->checked() || ComboBoxImpressoras->itemIndex() <= 0) return {};
    return ComboBoxImpressoras->text();
}

// Each marking rebuilds the list and goes back to the preferred printer, so a choice made before
// unmarking is lost.
void TF_CartaCorrecaoEletronicaImpressao::CheckUtilizaImpressaoEdocClick(ui::Component*) {
    if (!CheckUtilizaImpressaoEdoc->checked()) {
        ComboBoxImpressoras->items().clear();
        ComboBoxImpressoras->setVisible(false);
        return;
    }
    ComboBoxImpressoras->setVisible(true);
    db::Query* par = manager_->Q_Parametros;
    db::Query* pref = manager_->Q_UsuarioPreferencias;
    // A closed or empty settings query counts as an empty list, which leaves the combo shown but
    // with no entry.
    const std::string lista = par->active() && !par->isEmpty() ? par->fieldByName("IMPRESSORAS_EDOC").asString() : "";
    const std::string preferida =
        pref->active() && !pref->isEmpty() ? core::trim(pref->fieldByName("IMPRESSORA").asString()) : "";
    carregarImpressoras(lista, preferida);
}

void TF_CartaCorrecaoEletronicaImpressao::FormShow(ui::Component*) {
    db::Query* pref = manager_->Q_UsuarioPreferencias;
    const bool usa = pref->active() && !pref->isEmpty() && pref->fieldByName("UTILIZA_IMPRESSAO_EDOC").asInteger() != 0;
    CheckUtilizaImpressaoEdoc->setChecked(usa);
    // Called directly so that the combo agrees with the box even if setting it raised no click. A
    // second run gives the same result, since the list is cleared before it is filled.
    CheckUtilizaImpressaoEdocClick(CheckUtilizaImpressaoEdoc);
}

void TF_CartaCorrecaoEletronicaImpressao::B_PrintClick(ui::Component*) {
    // What went wrong, in a warning box: the print dialog and the list under
    // it have no log of their own.
    auto falha = [](const std::string& texto) { ui::messageDlg(texto, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK); };
    if (CheckUtilizaImpressaoEdoc->checked()) {
        // The client has to be set for this invoice's company before the request, and the
        // delimiter used to read a refusal comes from the same setup.
        manager_->setarParametrosCookie();
        ClienteEDoc::ParametrosURL q("?DOCUMENTO=CCE&ChaveNota=");
        q.valor(manager_->Q_NFe->fieldByName("CHAVE_ACESSO").asString())
            .literal("&Impressora=")
            .valor(retornaImpressora())
            .literal("&ModoImpressao=Impressora&quantidade=1&Url=0");
        const std::string retorno = manager_->cliente().imprime(ClienteEDoc::TipoDocumento::NFe, q);
        // A refusal of the gateway is no print.
        if (manager_->cliente().validaExceptionSemRetornarExcecao(retorno)) {
            falha(manager_->cliente().ocultaSenha(
                "Documento não impresso: " + ClienteEDoc::MensagemExcecao(retorno, manager_->cliente().delimitador())));
            return;
        }
    } else {
        // This throws when the gateway refuses or the file is no PDF, so neither message below is
        // shown in that case.
        const std::string arquivo = manager_->baixaPdf();
        // Said printed only when the print command took the file.
        if (!manager_->imprimeArquivo || !manager_->imprimeArquivo(arquivo)) {
            falha("Não foi possível imprimir o arquivo " + arquivo + ".");
            return;
        }
    }
    ui::messageDlg("Documento impresso na impressora padrão!", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
}
