// What the pages of the e-document screen share about the gateway's state
// box: the service status read into its labels and the change of the
// emission mode asked of the gateway.
#include "edoc/pages/KitEstado.h"

#include "core/errors.h"
#include "ui/dialogs.h"

namespace EDocPagina {

namespace {
const char* const kErroModo = "Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!";
} // namespace

void reinicia(ui::Timer* t) {
    t->setEnabled(false);
    t->setEnabled(true);
}

void aplicaStatus(EDoc::TelaEDoc& tela, const StatusEDoc::LeituraStatus& l) {
    EDoc::BarraEDoc& b = tela.barra();
    b.lblAmbiente->setCaption(l.ambiente);
    if (b.comboModo->itemIndex() != l.selecao) b.comboModo->setItemIndex(l.selecao);
    b.GroupBoxMotivoContingencia->setVisible(l.motivoVisivel);
    if (l.scan) b.lblScan->setCaption(*l.scan);
    b.lblSefaz->setCaption(l.sefaz);
}

void consultaStatusServico(EDoc::TelaEDoc& tela, ClienteEDoc::TipoDocumento tipo, const LeituraStatusEDoc& leitura) {
    EDoc::BarraEDoc& b = tela.barra();
    if (!b.btnAtualizaStatus->enabled()) return;
    try {
        b.btnAtualizaStatus->setEnabled(false);
        tela.exibirLog("Consultando Status do Serviço...", ui::clBlack);
        const std::string retorno = tela.cliente().status(tipo);
        if (tela.verificarCertificadoVencido(retorno)) return;
        tela.cliente().validaException(retorno);
        aplicaStatus(tela, leitura(retorno, b.comboModo->itemIndex()));
        b.RichProgresso->clearLog();
        reinicia(b.TimerAtualizaStatus);
    } catch (const std::exception& e) {
        throw core::Exception(e.what());
    }
}

std::string textoModo(bool contingencia, const std::string& descricao) {
    return contingencia ? "Modo de Emissão alterado com sucesso para Contingência " + descricao +
                              "\nInforme o Motivo da Contingência."
                        : "Modo de Emissão alterado com sucesso para " + descricao;
}

namespace {

// The failure of a mode change: in red in the log (which the box points
// at) and in the box.
void falhaModo(EDoc::TelaEDoc& t, const std::exception& e) {
    const std::string m = t.cliente().ocultaSenha(e.what());
    t.exibirLog(m, ui::clRed);
    ui::messageDlg(std::string(kErroModo) + "\n" + m, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
}

// The mode-change request of a kind, its reply checked and shown in the log.
void pedeAlteracaoModo(EDoc::TelaEDoc& t, ClienteEDoc::TipoDocumento tipo, const std::string& palavra) {
    t.barra().RichProgresso->clearLog();
    t.exibirLog("Solicitando alteração de modo ...", ui::clBlack);
    const std::string retorno = t.cliente().modo(tipo, palavra);
    t.exibirLog("recuperando retorno ...", ui::clBlack);
    t.cliente().validaException(retorno);
    t.exibirLog(StatusEDoc::textoModo(retorno, t.cliente().delimitador()), ui::clBlack);
}

} // namespace

void alteraModo(EDoc::TelaEDoc& t, ClienteEDoc::TipoDocumento tipo, const std::string& palavra, bool contingencia,
                const std::string& texto, const std::function<void()>& depois, const std::function<void()>& aoFalhar) {
    try {
        pedeAlteracaoModo(t, tipo, palavra);
        if (depois) depois();
        t.barra().GroupBoxMotivoContingencia->setVisible(contingencia);
        ui::messageDlg(texto, ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        falhaModo(t, e);
        if (!aoFalhar) return;
        try {
            aoFalhar();
        } catch (const std::exception& s) {
            t.exibirLog(t.cliente().ocultaSenha(s.what()), ui::clRed);
        }
    }
}

} // namespace EDocPagina
