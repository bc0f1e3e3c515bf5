#pragma once
// What the pages of the e-document screen and the dialogs it opens take from
// the screen: the controls of its frame that a page switches (BarraEDoc) and
// the operations they call back (TelaEDoc). The screen TF_eDoc implements
// both; a page or a dialog never reaches into the screen otherwise, so that
// neither includes the screen's header.
#include <string>

#include "core/variant.h"
#include "db/datasource.h"
#include "db/query.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/graphics.h"
#include "ui/stdctrls.h"

namespace report {
class Report;
}

namespace EDoc {

// The answers of the last cancellation dialog, kept by the screen until the
// next dialog: the justification, the motive, the reprint switch, the
// reception and destination order of the shipped boxes and whether the user
// confirmed.
struct DadosCancelamento {
    std::string justificativa;
    std::string motivo;
    int reimprime = 0;
    int id_recepcao_produto = 0;
    int sequencial_pedido_destino = 0;
    bool cancelamento_nota = false;
};

// The frame's controls: the page control, the action and printing panels
// with their buttons and the print group's label, the certificate panel, the
// gateway's state box (mode selector, reason box, labels, status button and
// its timer) and the progress log. The screen builds them; the page in front
// shows, enables and places them.
struct BarraEDoc {
    ui::PageControl* PageControl1 = nullptr;
    ui::Panel* PanelSelecao = nullptr;
    ui::Panel* pnlVerificaCertificado = nullptr;
    // The action panel: the document row, the outputs under the print group's
    // label, and the auxiliary row.
    ui::Panel* Panel1 = nullptr;
    ui::Label* LblDanfeDacte = nullptr;
    ui::Button* btnEnvia = nullptr;
    ui::Button* btnResolve = nullptr;
    ui::Button* btnCancela = nullptr;
    ui::Button* btnImprime = nullptr;
    ui::Button* btnPreview = nullptr;
    ui::Button* btnReenvia = nullptr;
    ui::Button* btnExporta = nullptr;
    ui::Button* btnInutiliza = nullptr;
    ui::Button* btnEncerra = nullptr;
    ui::Button* btnInserirCondutor = nullptr;
    ui::Button* btnDocumentos = nullptr;
    ui::Button* btnComprovante = nullptr;
    ui::Button* btnTermoCompromisso = nullptr;
    ui::Button* btnObservacoesRomaneio = nullptr;
    ui::Button* btnObservacoesCompraGado = nullptr;
    ui::Button* BtnCertificados = nullptr;
    ui::Button* BtnMonitoramento = nullptr;
    ui::Button* btnExportaRomaneioExcel = nullptr;
    // The printing panel of a company that issues no NF-e.
    ui::Panel* Pnl_Impressao = nullptr;
    ui::Button* btnImprimeNota = nullptr;
    ui::Button* BtnCancelaFormulario = nullptr;
    // The gateway's state.
    ui::Label* lblAmbiente = nullptr;
    ui::ComboBox* comboModo = nullptr;
    ui::Label* lblSefaz = nullptr;
    ui::Label* lblScan = nullptr;
    ui::Button* btnAtualizaStatus = nullptr;
    ui::Timer* TimerAtualizaStatus = nullptr;
    ui::GroupBox* GroupBoxMotivoContingencia = nullptr;
    ui::ComboBox* ComboBoxMotivoContingencia = nullptr;
    ui::ProgressLog* RichProgresso = nullptr;
};

class TelaEDoc {
public:
    virtual ~TelaEDoc() = default;

    // The screen's form (the owner of its dialogs) and its frame.
    virtual ui::Form& formulario() = 0;
    virtual BarraEDoc& barra() = 0;
    // The gateway client of this opening (its Q_Parametros holds the company's settings).
    virtual ClienteEDoc::ClienteManagerEDoc& cliente() = 0;

    // ---- Selection -------------------------------------------------------------------
    // Key 1 with the notes (CT-e) marked on the page in front, read back.
    virtual db::Query* selecionarNFe() = 0;
    virtual db::Query* selecionarCTe() = 0;
    // Key 1 with the MDF-e marked on the MDF-e page, read back.
    virtual db::Query* selecionarMDFe() = 0;
    // The page's list reopened with the notes of `selecao` marked again.
    virtual void reselecionarNFe(db::DataSet* selecao) = 0;
    // The selected notes as the last selection left them (Q_NFeSelecionada).
    virtual db::Query& notasSelecionadas() = 0;
    // The list of the page in front (null when it has none).
    virtual db::Query* listaAtiva() const = 0;

    // ---- Buttons, log, answers --------------------------------------------------------
    virtual void habilitarBotoes(bool habilitar, bool manterAuxiliares) = 0;
    virtual void exibirLog(const std::string& texto, ui::Color cor) = 0;
    virtual void dadosCancelamento(const std::string& justificativa, const std::string& motivo, int reimprime,
                                   int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota) = 0;
    // The answers as the dialog left them (a cancellation clears the justification first).
    virtual DadosCancelamento& respostasCancelamento() = 0;
    // The cancellation dialog, shown modally with the reprint value; true when
    // the user confirmed (the answers are then in respostasCancelamento).
    virtual bool confirmarCancelamento(const std::string& reimprime) = 0;

    // ---- Emission mode, reasons and the gateway's watches -----------------------------
    // The emission form the mode selector stands on, read as the page in front reads it.
    virtual ClienteEDoc::TFormaEmissao formaEmissao() const = 0;
    // The contingency reason chosen, without the blanks around it.
    virtual std::string motivoContingencia() const = 0;
    // True (with the notice on the failure panel) when the reply says the certificate expired.
    virtual bool verificarCertificadoVencido(const std::string& retorno) = 0;
    // The service status of the page in front; a failure raises.
    virtual void atualizarStatusServico() = 0;
    // The status button: the service status of the page in front, a failure
    // written in red (nothing where the configuration's country is 5860).
    virtual void atualizarStatusFacade() = 0;
    // The probe at show failed: send, resolve and cancel refuse.
    virtual bool semControle() const = 0;
    // The failure panel shown (the action buttons off, the auxiliaries kept) or hidden.
    virtual void exibirFalhaComunicacao(bool mostrar, const std::string& texto = {}) = 0;

    // ---- The gateway of the page's documents -----------------------------------------
    // Configures the client from the settings of the company of the page's
    // current row (`cnpj` replaces the company's when not Null); a failure
    // shows its error box.
    virtual void setarParametrosEDoc(const core::Variant& cnpj) = 0;
    // The certificate's expiry warning for the kind ("nfe", "cte", "mdfe", "nfse").
    virtual void VerificaVencimentoCertificado(const std::string& tipo) = 0;
    // The contingency reasons of the settings text (";"-separated).
    virtual void carregarMotivosContingencia(const std::string& lista) = 0;
    // The FS-DA entry of the mode selector marked disabled when the company does not allow it.
    virtual void desabilitarItemModo(ui::ComboBox* combo, int indice, bool desabilitar) = 0;
    // Whether the company (Null: none) allows the FS-DA mode, read for the mode selector.
    virtual void verificarPermissaoFSDA(const core::Variant& empresa) = 0;
    // The EPEC monitor armed (its interval from the company's settings) or stopped.
    virtual void HabilitarControleContingenciaEPEC(bool habilitar) = 0;

    // ---- The frame -------------------------------------------------------------------
    // The page control shows this tab alone, in front.
    virtual void mostrarSomente(ui::TabSheet* aba) = 0;
    // The print group's label (and the print button beside it) at `esquerda`,
    // the outputs following it.
    virtual void posicionaImpressao(const std::string& rotulo, int esquerda) = 0;

    // ---- Outputs -----------------------------------------------------------------------
    // The printer sent to the gateway: the chosen entry other than the first while
    // the gateway-printer switch is on; else empty.
    virtual std::string impressoraSelecionada() const = 0;
    // The user's private folder of downloaded and merged files ("" when it cannot be made private).
    virtual std::string GetNomeDiretorioTemp() const = 0;
    // A document's PDF downloaded from the gateway into the private folder (checked to be a PDF).
    virtual std::string baixarPdfDocumento(ClienteEDoc::TipoDocumento tipo, const std::string& nome,
                                           const ClienteEDoc::ParametrosURL& consulta) = 0;
    // The desktop's opener and spooler (false when they fail) and a report on the screen's viewer.
    virtual bool abrirArquivo(const std::string& arquivo) = 0;
    virtual bool imprimirArquivo(const std::string& arquivo) = 0;
    virtual void mostrarRelatorio(report::Report& relatorio) = 0;
    // A report on the printer, without a preview.
    virtual void imprimirRelatorio(report::Report& relatorio) = 0;

    // ---- The screen's datasets the dialogs read ----------------------------------------
    virtual db::Query& parametrosVendas() = 0;
    virtual db::Query& consultaObservacoes() = 0;
    virtual db::DataSource& fonteObservacoes() = 0;
    // The invoice and its items as the pre-printed forms read them.
    virtual db::Query& consultaNotaFiscal() = 0;
    virtual db::Query& consultaItensNota() = 0;
    // The shipping-list page is shown: the notes are shipment invoices.
    virtual bool notasDeFaturamento() const = 0;
};

} // namespace EDoc
