/*
 * The dialog only gathers the text and shows progress; the send belongs to the manager handed to
 * the constructor. During that send the manager's screen calls back into this dialog through the
 * global pointer, to lock the controls, clear the log and add lines to it. OK is one synchronous
 * chain: length check, send, then the manager's status code and e-mail flag choose the closing
 * message, so both are read only after the send has returned.
 */
#include "U_CartaCorrecaoEletronicaDetalhe.h"

#include "Construcao.h"
#include "core/utf.h"
#include "ui/dialogs.h"

TF_CartaCorrecaoEletronicaDetalhe* F_CartaCorrecaoEletronicaDetalhe = nullptr;

TF_CartaCorrecaoEletronicaDetalhe::TF_CartaCorrecaoEletronicaDetalhe(ui::Component* AOwner,
                                                                     EDoc::GerenteCCe* manager)
    : TF_DetailGrid5(AOwner), manager_(manager) {
    setName("F_CartaCorrecaoEletronicaDetalhe");
    setCaption("Carta de Correcao Eletrônica Detalhe");
    setClientWidth(600);
    setClientHeight(420);
    B_Novo->setVisible(false);
    B_Grava->setCaption("&OK");

    Label1 = construcao::Cria<ui::Label>(this, this, "Label1", "Texto da Correção");
    Label1->setBounds(8, 52, 200, 16);
    cxMemoTextoCorrecao = construcao::Cria<ui::Memo>(this, this, "cxMemoTextoCorrecao");
    cxMemoTextoCorrecao->setBounds(8, 70, 584, 140);
    cxMemoTextoCorrecao->setScrollBars(ui::ScrollStyle::Vertical);
    Label2 = construcao::Cria<ui::Label>(this, this, "Label2", "Progresso da Operação");
    Label2->setBounds(8, 218, 200, 16);
    logProgresso = construcao::Cria<ui::ProgressLog>(this, this, "logProgresso");
    logProgresso->setBounds(8, 236, 584, 176);
}

void TF_CartaCorrecaoEletronicaDetalhe::limparFormulario() {
    cxMemoTextoCorrecao->setText("");
    limparLog();
}

void TF_CartaCorrecaoEletronicaDetalhe::limparLog() { logProgresso->clearLog(); }

// The exit button is locked along with OK because logging a line also processes pending messages,
// so a click made during the send would otherwise be handled in the middle of it.
void TF_CartaCorrecaoEletronicaDetalhe::habilitarControles(bool habilitar) {
    B_Grava->setEnabled(habilitar);
    B_Sair->setEnabled(habilitar);
    cxMemoTextoCorrecao->setEnabled(habilitar);
}

void TF_CartaCorrecaoEletronicaDetalhe::acrescentaLog(const std::string& texto, ui::Color cor) {
    logProgresso->addLine(texto, cor, cor == ui::clRed ? ui::FontStyle::Bold : ui::FontStyle::None);
    if (visible() && logProgresso->canFocus()) logProgresso->setFocus();
}

std::vector<std::pair<std::string, ui::Color>> TF_CartaCorrecaoEletronicaDetalhe::linhasLog() const {
    std::vector<std::pair<std::string, ui::Color>> r;
    for (const auto& l : logProgresso->logLines()) r.emplace_back(l.text, l.color);
    return r;
}

bool TF_CartaCorrecaoEletronicaDetalhe::validaTexto() {
    // The length is taken on the cleaned and trimmed text, as it will be posted. Fourteen letters
    // and a carriage return clean to sixteen characters but trim back to fourteen, and are
    // refused. Counting UTF-16 units makes "ã" one character, not two bytes.
    const std::string correcao =
        core::trim(manager_->textoCorrecao(cxMemoTextoCorrecao->text()));
    const std::size_t tamanho = core::utf16Length(correcao);
    if (tamanho >= 15 && tamanho <= 1000) return true;
    ui::messageDlg("O Texto da Correção deve conter de 15 a 1000 caracteres! Por favor, verifique!",
                   ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    if (cxMemoTextoCorrecao->canFocus()) cxMemoTextoCorrecao->setFocus();
    return false;
}

void TF_CartaCorrecaoEletronicaDetalhe::B_GravaClick(ui::Component* Sender) {
    if (!validaTexto()) return;
    manager_->enviarCCE(Sender);
    // Without this code the dialog stays open and keeps the typed text for another try; the send
    // has already reported its own failure.
    if (manager_->getcStat() != "135") return;
    if (manager_->getcStatusEmail())
        ui::messageDlg("Carta de Correção enviada com sucesso! ", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    else
        ui::messageDlg(std::string("Carta de Correção enviada com sucesso! ") + "\r" +
                           "ATENÇÃO: Ocorreu um erro de envio de e-mail do xml ao destinatário. Por favor execute o "
                           "reenvio de e-mail manualmente na tela anterior.",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    close();
}

void TF_CartaCorrecaoEletronicaDetalhe::B_SairClick(ui::Component*) { close(); }
