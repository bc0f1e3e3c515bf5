#pragma once
// TF_eDoc: the electronic-document screen ("Gerenciador e-Doc"). One page per
// kind of document (NFe, CTe, NFSe, Romaneio, Ordem de Compra, Viagem, MDFe);
// each public entry prepares its page and shows the screen modally. The
// incoming-invoice list opens it on one NF-e through gerenciarNFe.
//
// The screen holds the lists of its pages, the selection of the active page
// (VELTA.CLAUSULA_IN key 1, read back through Q_NFeSelecionada or
// Q_CTeSelecionado), the progress log and the action-button switch. The
// gateway operations that hang on its buttons join this class as they are
// built; their SQL texts arrive with them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "C_Single_Form5.h"
#include "db/datasource.h"
#include "db/query.h"
#include "ui/comctrls.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

namespace report {
class Report;
class TemplateReport;
}
namespace EDoc {
class CTeEDoc;
class NotasEDoc;
class PaginaCTe;
class PaginaMDFe;
class PaginaNFe;
class PaginaNFSe;
class PaginaOrdemCompra;
class PaginaRomaneio;
class PaginaViagem;
} // namespace EDoc
namespace db {
class UpdateSql;
}
namespace report {
class Band;
class DataSetSource;
class Report;
} // namespace report
struct RotinasBoletoEDoc;
enum class TOperacaoBoleto;

namespace ui::data {
class Canvas;
struct Rect;
class DBGrid;
class DBText;
class Grid;
class GridDBTableView;
} // namespace ui::data

// The document records belong to the gateway client's unit.
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "U_eDocAverbacao.h"
#include "edoc/PaginaEDoc.h"
#include "edoc/TelaEDoc.h"

using ClienteEDoc::TCTe;
using ClienteEDoc::TFormaEmissao;
using ClienteEDoc::TMDFe;
using ClienteEDoc::TNFe;
using ClienteEDoc::TRetornoManager;
using ClienteEDoc::TTipoConexao;

class TF_eDoc : public TF_Single_Form5, public EDoc::TelaEDoc, public EDoc::BarraEDoc {
    VELTA_UI_CLASS("TF_eDoc", TF_Single_Form5)
public:
    explicit TF_eDoc(ui::Component* AOwner = nullptr);
    ~TF_eDoc() override;

    // ---- Pages -----------------------------------------------------------------------
    ui::TabSheet* TabSheetNFe = nullptr;
    ui::TabSheet* TabSheetCTe = nullptr;
    ui::TabSheet* TabSheetNFSe = nullptr;
    ui::TabSheet* TabSheetRomaneio = nullptr;
    ui::TabSheet* TabSheetOrdemCompra = nullptr;
    ui::TabSheet* TabSheetViagem = nullptr;
    ui::TabSheet* TabSheetMDFe = nullptr;
    // The same pages under the names the incoming-invoice list's code uses.
    ui::TabSheet* tabNFe = nullptr;
    ui::TabSheet* tabNFSe = nullptr;
    ui::TabSheet* tabCTe = nullptr;
    ui::TabSheet* tabMDFe = nullptr;
    ui::TabSheet* tabOrdemCompra = nullptr;
    ui::TabSheet* tabViagem = nullptr;
    ui::TabSheet* tabRomaneio = nullptr;

    // The NF-e page: the note, its access key (with its pop-up menu) and the
    // cancellation group.
    ui::data::DBGrid* DBGridNFe = nullptr;
    ui::Panel* Panel4 = nullptr;
    ui::Label* LblChave = nullptr;
    ui::data::DBText* DBText4 = nullptr;
    ui::PopupMenu* PopupMenuChave = nullptr;
    ui::MenuItem* CopiarChaveAcesso1 = nullptr;
    ui::GroupBox* GroupCancelamento = nullptr;
    ui::Label* LblProtocoloCancelamento = nullptr;
    ui::data::DBText* DBTextProtocoloCancelamento = nullptr;

    // ---- Panels ------------------------------------------------------------------------
    // Certificate warning across the top.
    ui::Label* lblInfoCertificado = nullptr;
    ui::Label* LblDataCertificado = nullptr;
    ui::Label* lblInfoDataCertificado = nullptr;
    // Contingency banner.
    ui::Panel* pnlAlerta = nullptr;
    ui::Panel* pnlDocumentoContingencia = nullptr;
    ui::Label* lblTextoDocumentosPendentes = nullptr;
    ui::SpeedButton* btnContingencia = nullptr;
    // Selection buttons of the lists.
    ui::Button* b_SelecionarTodos = nullptr;
    ui::Button* b_DesmarcarTodos = nullptr;
    ui::Button* b_InverterSelecao = nullptr;
    // Progress log and the gateway's state.
    ui::Panel* PanelCentro = nullptr;
    ui::GroupBox* GroupBoxProgresso = nullptr;
    ui::GroupBox* GroupBoxEdoc = nullptr;
    ui::Label* LblTituloAmbiente = nullptr;
    ui::Label* LblTituloModo = nullptr;
    ui::Label* LblTituloSefaz = nullptr;
    ui::Label* LblTituloScan = nullptr;
    ui::Panel* pnlStatusComunicacaoManager = nullptr;
    ui::Memo* MemoMensagemFalhaComunicacao = nullptr;
    // The action panel.
    ui::Label* LblDocumento = nullptr;
    ui::Label* LblOutros = nullptr;
    // The printing panel of a company that issues no NF-e.
    ui::Label* LblImpressao = nullptr;

    ui::Timer* TimerStandBy = nullptr;

    // ---- Datasets ----------------------------------------------------------------------
    db::Query* Q_NFe = nullptr;   // the NF-e page's list of the note, and DS_NFe its data source
    db::Query* Q_NFeSelecionada = nullptr;
    db::Query* Q_Observacoes = nullptr;
    db::Query* Q_ParametrosVendas = nullptr;
    db::Query* Q_ParametrosPlugBoleto = nullptr;
    db::Query* Q_NotasPlugBoleto = nullptr;
    db::Query* Q_NotaSaidaPlugBoleto = nullptr;
    db::Query* Q_SolicitaPlugBoleto = nullptr;
    db::Query* Q_Obs_Bancos = nullptr;
    // The invoice and its items for printing (their SQL comes with the printing).
    db::Query* Q_NotaFiscal = nullptr;
    db::Query* Q_ItemNota = nullptr;
    // The company's gateway settings (the client's query).
    db::Query* Q_Parametros = nullptr;
    db::DataSource* DS_NFe = nullptr;
    db::DataSource* DS_NFeSelecionada = nullptr;
    db::DataSource* DS_Observacoes = nullptr;

    // ---- What the pages and the dialogs take from the screen (edoc/TelaEDoc.h) ---------
    ui::Form& formulario() override { return *this; }
    EDoc::BarraEDoc& barra() override { return *this; }
    // The gateway client of this opening.
    ClienteEDoc::ClienteManagerEDoc& cliente() override { return *cliente_; }
    db::Query& notasSelecionadas() override { return *Q_NFeSelecionada; }
    db::Query* listaAtiva() const override { return paginaAtiva().lista(); }
    ClienteEDoc::TFormaEmissao formaEmissao() const override;
    std::string motivoContingencia() const override;
    void atualizarStatusServico() override;
    bool semControle() const override { return FSemControle; }
    db::Query& parametrosVendas() override { return *Q_ParametrosVendas; }
    db::Query& consultaObservacoes() override { return *Q_Observacoes; }
    db::DataSource& fonteObservacoes() override { return *DS_Observacoes; }
    db::Query& consultaNotaFiscal() override { return *Q_NotaFiscal; }
    db::Query& consultaItensNota() override { return *Q_ItemNota; }
    bool notasDeFaturamento() const override { return TabSheetRomaneio && TabSheetRomaneio->tabVisible(); }
    EDoc::DadosCancelamento& respostasCancelamento() override;
    bool confirmarCancelamento(const std::string& reimprime) override;
    // The cancellation dialog of the CT-e and MDF-e pages: shown modally with
    // the reprint value, it hands its answers back through dadosCancelamento;
    // true when the user confirmed (bound with the NF-e operations).
    std::function<bool(EDoc::TelaEDoc&, const std::string& reimprime)> dialogoCancelamento;
    void mostrarSomente(ui::TabSheet* aba) override;
    void posicionaImpressao(const std::string& rotulo, int esquerda) override;
    // The environment of the gateway's NFC-e status, once the NF-e builder
    // asked it for this opening (it asks while lblAmbiente is empty).
    std::optional<std::string> ambienteStatusNFCe;

    // ---- Public entries -----------------------------------------------------------------

    // Shows the NF-e page alone on the NF-e with that key. When it exists, the
    // screen runs modally and the NF-e comes back as it then stands; when it
    // does not, a warning and an empty record.
    TNFe gerenciarNFe(int id_nota_fiscal);
    // Steps 1 to 6 of gerenciarNFe without showing the screen; false (after
    // the warning) when the NF-e is not listed.
    bool preparaNFe(int id_nota_fiscal);

    // The pages of the other kinds of document, hidden by the NF-e entry.
    std::vector<ui::TabSheet*> PaginasOutrosDocumentos() const;

    // ---- The active page ---------------------------------------------------------------

    // The page of the tab in front (the NF-e page when no page's tab is):
    // the buttons of the action panel, the selection, the outputs, the
    // service status and the modes are its own.
    EDoc::PaginaEDoc& paginaAtiva() const;
    // Every page of the screen, in the order of their tabs.
    std::vector<EDoc::PaginaEDoc*> paginas() const;
    EDoc::PaginaNFe& paginaNFe() { return *nfe_; }
    // The grid view of the active page for the selection: none on the NF-e
    // page, DBTVOrdemCompra, DBTVRomaneio, else `padrao`.
    ui::data::GridDBTableView* gridAtiva(ui::data::GridDBTableView* padrao) const;

    // ---- Gateway set-up ----------------------------------------------------------------

    // Reads the settings of the company of the active page's current row and
    // configures the client; a failure shows its error box and returns.
    void setarParametrosEDoc(const core::Variant& cnpj) override;

    // ---- Selection ---------------------------------------------------------------------

    db::Query* selecionarNFe() override;
    // Key 1 with the selected CT-e of the CT-e or the trip page.
    db::Query* selecionarCTe() override;
    // Key 1 with the selected MDF-e of the MDF-e page.
    db::Query* selecionarMDFe() override;
    // Reopens the active page's list and marks again the notes of `selecao`.
    void reselecionarNFe(db::DataSet* selecao) override;

    // ---- Log, buttons, answers -----------------------------------------------------------

    void exibirLog(const std::string& texto, ui::Color cor) override;
    // While one lives, the log's lines take the configuration's country as
    // first read after it began, not read again for every line (a send
    // writes lines for each of its notes).
    class PaisDoLogFixo {
    public:
        explicit PaisDoLogFixo(TF_eDoc& tela);
        ~PaisDoLogFixo();
        PaisDoLogFixo(const PaisDoLogFixo&) = delete;
        PaisDoLogFixo& operator=(const PaisDoLogFixo&) = delete;

    private:
        TF_eDoc& tela_;
    };
    void habilitarBotoes(bool habilitar, bool manterAuxiliares) override;
    void dadosCancelamento(const std::string& justificativa, const std::string& motivo, int reimprime,
                           int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota) override;
    void observacoes();
    void gerenciaObservacoes() {}

    // ---- Lookups on opening -------------------------------------------------------------

    bool permiteContingenciaFSDA(double codigo_empresa);
    void verificarPermissaoFSDA(const core::Variant& empresa) override;
    void carregarMotivosContingencia(const std::string& lista) override;

    // ---- Watches of the gateway ----------------------------------------------------------

    // The probe when the screen is shown: the kind's mode operation, then
    // the status of the page; a failure sets FSemControle and shows the
    // failure panel.
    void verificarComunicacaoManager();
    // The failure panel shown (the action buttons off, the auxiliaries kept)
    // or hidden, with the text laid out by its length.
    void exibirFalhaComunicacao(bool mostrar, const std::string& texto = {}) override;
    // True (and the notice on the failure panel) when the reply reports an
    // expired certificate; false hides the panel.
    bool verificarCertificadoVencido(const std::string& retorno) override;
    void VerificaVencimentoCertificado(const std::string& tipo) override;

    // Service status: the dispatcher of the active page (nothing for country
    // 5860; errors in red in the log) and the queries of each kind.
    void atualizarStatusFacade() override;
    // The NF-e status of the notes' pages (EDoc::NotasEDoc).
    void consultarStatusServicoNFe();
    // Emission modes: the entries of each kind, the change of each kind and
    // the gateway's answer to it.
    void carregarModosEmissao();
    void desabilitarItemModo(ui::ComboBox* combo, int indice, bool desabilitar) override;
    void alterarModoFacade();
    // The mode selector read as the note pages read it (EDoc::NotasEDoc).
    TFormaEmissao obterFormaEmissao() const;

    // The EPEC monitor and its banner.
    void HabilitarControleContingenciaEPEC(bool Habilitar) override;
    void TrataIndicadoresContingencia(const TFormaEmissao& forma);
    // The printing preferences (loaded on show, saved on close).
    void carregarPreferenciasImpressao();
    void gravarPreferenciasImpressao();

    // ---- Event handlers ----------------------------------------------------------------
    void FormCreate(ui::Component* Sender) override;
    virtual void FormShow(ui::Component* Sender);
    virtual void FormClose(ui::Component* Sender, ui::CloseAction& Action);
    virtual void PageControl1Change(ui::Component* Sender);
    virtual void b_SelecionarTodosClick(ui::Component* Sender);
    virtual void b_DesmarcarTodosClick(ui::Component* Sender);
    virtual void b_InverterSelecaoClick(ui::Component* Sender);
    virtual void btnObservacoesCompraGadoClick(ui::Component* Sender);
    virtual void btnObservacoesRomaneioClick(ui::Component* Sender);
    virtual void CopiarChaveAcesso1Click(ui::Component* Sender);
    virtual void DBText4Click(ui::Component* Sender);
    virtual void Q_NFeAfterOpen(db::DataSet& DataSet);
    virtual void Visi(db::DataSet& DataSet);
    virtual void TimerAtualizaStatusTimer(ui::Component* Sender);
    virtual void TimerStandByTimer(ui::Component* Sender);
    virtual void btnAtualizaStatusClick(ui::Component* Sender);
    // Runs the sender bound to the send button (nothing when none is bound).
    virtual void btnEnviaClick(ui::Component* Sender);
    virtual void btnContingenciaClick(ui::Component* Sender);
    virtual void comboModoChange(ui::Component* Sender);
    virtual void comboModoCloseUp(ui::Component* Sender);
    virtual void comboModoDrawItem(ui::Component* Sender, ui::data::Canvas& Canvas, int Index,
                                   const ui::data::Rect& Rect, ui::OwnerDrawState State);

    // ---- State -------------------------------------------------------------------------
    bool FSemControle = false;
    // The company of the note (or of the shipping lists) issues no NF-e: its
    // page prints on pre-printed forms and the gateway is never asked (set
    // by preparaNFe and preparaRomaneio).
    bool FNFeSemGateway = false;
    // The sender of the send button.
    std::function<void()> envio;
    bool vPermiteContigenciaFSDA = true;
    std::string FSQLPlugBoleto;

    // ---- NF-e operations: resolve, cancellation, voiding --------------------------------
    // Bound by EDocOperacoes::ligarOperacoes (U_eDoc_operacoes.h); while
    // unbound the buttons do nothing and the EPEC list cannot transmit.
    std::function<void()> resolucao, cancelamento, inutilizacao;
    std::function<void(db::Query*)> resolucaoNFe;
    virtual void btnResolveClick(ui::Component* Sender);
    virtual void btnCancelaClick(ui::Component* Sender);
    virtual void btnInutilizaClick(ui::Component* Sender);
    // Resolves the notes of the selection from its current row on.
    void resolverNFeFacade(db::Query* Q_Notas) { if (resolucaoNFe) resolucaoNFe(Q_Notas); }
    // ---- end of the NF-e operations ----------------------------------------------------
    // ---- Printing and previews (U_eDoc_saida.cpp) ------------------------------------------
    // The user's gateway printer: the switch and the printers of the gateway
    // (the first entry is the gateway's default printer).
    ui::CheckBox* CheckUtilizaImpressaoEdoc = nullptr;
    ui::ComboBox* ComboBoxImpressoras = nullptr;
    db::Query* Q_UsuarioPreferencias = nullptr;
    virtual void btnImprimeClick(ui::Component* Sender);
    virtual void btnPreviewClick(ui::Component* Sender);
    virtual void CheckUtilizaImpressaoEdocClick(ui::Component* Sender);
    virtual void ComboBoxImpressorasCloseUp(ui::Component* Sender);
    // Prints the selection of the active page (MDF-e, CT-e or trip, NF-e or NFS-e).
    void imprimeFacade();
    // Shows the selection of the active page; a failure is a red log line.
    void previewFacade();
    // The printer sent to the gateway: the chosen entry other than the first
    // while the switch is on; else empty.
    std::string impressoraSelecionada() const override;
    // True unless the switch is on with an entry other than the first chosen.
    bool impressoraPadraoEDoc() const;
    // The entries of `lista` (";"-separated, trimmed, empty ones left out),
    // `preferida` chosen (the first entry when absent).
    void carregarImpressoras(const std::string& lista, const std::string& preferida);
    // The user's private folder for downloaded and merged files ("" when it
    // cannot be made private).
    std::string GetNomeDiretorioTemp() const override;
    // Downloads a document's PDF into the private folder: `nome` is the key
    // (44 digits) or the NFS-e number (digits); only a file that starts as a
    // PDF is kept. The path of the file.
    std::string baixarPdfDocumento(ClienteEDoc::TipoDocumento tipo, const std::string& nome,
                                   const ClienteEDoc::ParametrosURL& consulta) override;
    bool abrirArquivo(const std::string& arquivo) override { return abreArquivo && abreArquivo(arquivo); }
    bool imprimirArquivo(const std::string& arquivo) override { return !imprimeArquivo || imprimeArquivo(arquivo); }
    void mostrarRelatorio(report::Report& relatorio) override;
    void imprimirRelatorio(report::Report& relatorio) override;
    // The desktop's opener and spooler and the printer output of the
    // conference reports (tests replace them).
    std::function<bool(const std::string&)> abreArquivo;
    std::function<bool(const std::string&)> imprimeArquivo;
    std::function<void(report::Report&)> imprimeRelatorio;
    // Builds the printing controls and binds the output buttons.
    void montaImpressao();
    // The preference row as read on show and changed by the controls.
    struct PreferenciaImpressao {
        bool existe = false;
        int utiliza = 0;
        std::string impressora;
        core::Variant entidade;
    } preferenciaImpressao;
    // ---- end of printing and previews -----------------------------------------------------

    // ---- E-mail resend and XML export (U_eDoc_saida.cpp) ----------------------------------
    virtual void btnReenviaClick(ui::Component* Sender);
    virtual void btnExportaClick(ui::Component* Sender);
    // Resends the selected documents of the active page to their billing addresses.
    void reenviarEmailFacade();
    // Saves the XML of the selected documents of the active page into a chosen folder.
    void exportarXmlFacade();
    // What the resend also runs on the shipping-list page (the carrier's
    // e-mail and the expedition file).
    std::function<void(db::DataSet& selecao)> enviarEmailTransportadora;
    std::function<void(db::DataSet& selecao)> enviarLayoutExpedicao;
    // ---- end of e-mail resend and XML export ------------------------------------------------
    // ---- NFS-e page ----------------------------------------------------------------------
    // Shows the NFS-e page alone on the notes another module listed under
    // VELTA.CLAUSULA_IN key `id_nota_fiscal`, modally; a warning when none is.
    void gerenciarNFSe(int id_nota_fiscal);
    // Steps 1 to 4 of gerenciarNFSe without showing the screen; false (after
    // the warning) when no note is listed.
    bool preparaNFSe(int id_nota_fiscal);
    EDoc::PaginaNFSe& paginaNFSe() { return *nfse_; }

    // ---- Shipping-list page ----------------------------------------------------------------
    // Shows the shipping-list page alone on the notes of the shipping lists the
    // caller listed under VELTA.CLAUSULA_IN key 14, modally; key 14 is emptied
    // on return. Nothing is shown when no note is listed.
    void gerenciarRomaneio();
    // Steps 1 to 3 of gerenciarRomaneio without showing the screen; false
    // when no note is listed (key 14 kept).
    bool preparaRomaneio();
    // The shipping-list page (edoc/pages/romaneio).
    EDoc::PaginaRomaneio& paginaRomaneio() { return *romaneio_; }

    // ---- Purchase-order page ---------------------------------------------------------------
    // Shows the purchase-order page alone on the notes of the settlements of a
    // livestock purchase order, modally; a warning when there are none.
    void gerenciarOrdemCompra(int id_ordem_compra);
    // Steps 1 to 3 without showing the screen; false (after the warning) when
    // there are no notes.
    bool preparaOrdemCompra(int id_ordem_compra);
    EDoc::PaginaOrdemCompra& paginaOrdemCompra() { return *ordemCompra_; }

    // ---- Bank slips and the documents button (U_eDoc_boletos.cpp) ---------------------------
    // Entry after a send: the own slips or the slip-registration service by
    // the account's remittance type.
    void gerenciarBoletosAposEnvio(db::DataSet& notas);
    // The own slips of the authorised notes of `notas` (failures in red).
    void gerarBoletos(db::DataSet& notas, TOperacaoBoleto operacao);
    bool boletosHomologados();
    bool titulosReceberBaixados();
    // "SM" (own slips, also when the account has none), "PM" or "PA".
    std::string tipoRemessaBoleto();
    void gerenciarPlugBoleto();
    void gerarNossoNumero(int sequencial_titulo_receber);
    void reabrirNotasPlugBoleto();
    void reabrirParametrosPlugBoleto();
    void imprimirSolicitacaoPlugBoleto();
    void fecharConsultasPlugBoleto();
    // Accepts authorised notes and notes of a contingency form in typing or
    // processing; otherwise the warning and core::Abort.
    void verificaSelecaoAutorizada(db::DataSet& selecao);
    virtual void btnDocumentosClick(ui::Component* Sender);
    virtual void BtnCertificadosClick(ui::Component* Sender);
    db::Query* Q_Documentos_Financeiros = nullptr;
    db::Query* Q_VerificaMarchant = nullptr;
    std::string sql_impressao_duplicata;
    // The slip subsystem as called here, built on first use.
    RotinasBoletoEDoc& rotinasBoleto();
    std::shared_ptr<RotinasBoletoEDoc> rotinasBoleto_;
    // The CT-e documents dialog (TF_eDocImpressaoDocumentos) and the certificate
    // dialog of the selection's current note (TF_Rel_Nota_Avulsa_Certificado_Inspecao),
    // both modal; a test may replace them.
    std::function<void()> imprimirDocumentosCTe;
    std::function<void(db::DataSet& selecao)> imprimirCertificado;
    void montaBoletos();
    // ---- end of bank slips and the documents button ----------------------------------------

    // ---- Invoices on pre-printed forms (U_eDoc_formulario.cpp) -----------------------------
    ui::Button* BtnCancelaIntegral = nullptr;
    ui::Button* btnComprovantePy = nullptr;
    ui::Button* btnDocumentosPy = nullptr;
    virtual void btnImprimeNotaClick(ui::Component* Sender);
    virtual void BtnCancelaIntegralClick(ui::Component* Sender);
    virtual void BtnCancelaFormularioClick(ui::Component* Sender);
    // Up to 50 notes, all in typing; false after the message.
    bool validarSelecaoImpressao(db::DataSet& selecao);
    // Each note by its category's stored layout on the preferred printer, then marked printed ("A").
    void imprimirNotasFormulario(db::DataSet& notas);
    void AtribuiPropriedadesImpressora();
    void CriaNovoReport();
    void prepararDadosNotaFormulario(double id_nota_fiscal);
    void liberarDadosNotaFormulario();
    void marcarNotaImpressa(double id_nota_fiscal);
    void cancelarImpressao(int imprime);
    void habilitaControlesImpressao(bool habilitar, bool habilitarCasoException);
    // The database cancellation of a printed note ("A") once the cancellation
    // dialog confirmed it: `cancelamento` is the note's cancellation query
    // (parameter ID_NOTA_FISCAL), `cancelarBanco` the database's cancellation
    // of a note with its cancellation date; committed, or rolled back and
    // raised again.
    void cancelarNotaImpressa(int id_nota_fiscal, db::Query& cancelamento,
                              const std::function<void(int, const core::Variant&)>& cancelarBanco);
    // The paper of the forms ("Custom", centimetres), the job's own page size.
    struct PapelFormulario {
        std::string nome = "Custom";
        double larguraCm = 18, alturaCm = 18;
    } papelFormulario;
    // The report of the current note, read from its layout.
    std::shared_ptr<report::TemplateReport> CurrentReport;
    // The number-confirmation dialog (true on OK), the cancellation of the
    // selection (0 whole, 1 form) and the printer output (tests replace them).
    std::function<bool(const std::string& numero)> confirmarNumeroNota;
    std::function<void(int imprime)> cancelarSelecaoImpressa;
    // The cancellation check of the selection, asked before the question
    // (false after its own warning).
    std::function<bool()> verificarSelecaoCancelamento;
    std::function<void(report::Report&)> imprimeFormulario;
    void montaFormulario();
    // Binds the print dialog of the receipts (TF_eDoc_Impressao_Comprovantes)
    // and the number confirmation of the forms (TF_eDocValidaNumeroNota) to
    // dialogoComprovantes and confirmarNumeroNota (U_eDoc_formulario_dialogos.cpp).
    void ligarDialogosImpressao();
    // ---- end of invoices on pre-printed forms ----------------------------------------------

    // ---- Delivery receipts and the stub list (U_eDoc_comprovante.cpp) ----------------------
    virtual void btnComprovanteClick(ui::Component* Sender);
    // The receipts of the selected notes, `linhas` item lines a page, on the
    // screen or the printer.
    void imprimeComprovante(int linhas, bool visualiza);
    void imprimirRelacaoCanhotos(bool visualiza);
    // 1 when the order category of the note issues documents without fiscal validity.
    int geraDocSemValidadeFiscal(int id_nota_fiscal);
    // The print dialog's answers: its two boxes and the preview switch.
    struct EscolhaComprovantes {
        bool comprovanteEntrega = true;
        bool relacaoCanhotos = false;
        bool vVisualiza = true;
    };
    // The print dialog (true on OK); tests replace it.
    std::function<bool(EscolhaComprovantes& escolha)> dialogoComprovantes;
    // The copies of each receipt page ("1a. Via", "2a. Via" ...).
    int viasComprovante = 2;
    // The last receipt and stub reports, laid out (for the printer and tests).
    std::shared_ptr<report::Report> ppComprovante;
    std::shared_ptr<report::Report> ppCanhotos;
    // The company's logo of the traceability page, read once per screen (tag 1 once read).
    int tagLogoRastreio = 0;
    std::vector<std::uint8_t> logoRastreio;
    // ---- end of delivery receipts and the stub list ---------------------------------------

private:
    // What the selection buttons do to a row's SEL.
    using Marca = EDoc::Marca;
    void marcar(Marca m);
    // Closes the gaps that hidden buttons leave on the action panel.
    void arrumaBotoes();
    TNFe nfeAtual() const;
    void montaTela();
    void montaPaineis();
    void montaBotoes();

    std::unique_ptr<ClienteEDoc::ClienteManagerEDoc> cliente_;
    // The country's answer for the log while a PaisDoLogFixo lives (depth).
    bool semControleNoLog();
    int paisDoLogFixo_ = 0;
    std::optional<bool> paisDoLog_;
    // The pages of the kinds (edoc/pages).
    std::unique_ptr<EDoc::PaginaMDFe> mdfe_;
    std::unique_ptr<EDoc::NotasEDoc> notas_;
    std::unique_ptr<EDoc::PaginaNFe> nfe_;
    std::unique_ptr<EDoc::PaginaNFSe> nfse_;
    std::unique_ptr<EDoc::PaginaOrdemCompra> ordemCompra_;
    std::unique_ptr<EDoc::PaginaRomaneio> romaneio_;
    std::unique_ptr<EDoc::CTeEDoc> cte_;
    std::unique_ptr<EDoc::PaginaCTe> paginaCTe_;
    std::unique_ptr<EDoc::PaginaViagem> paginaViagem_;
    std::vector<std::unique_ptr<db::Query>> consultas_;
    std::vector<std::unique_ptr<db::DataSource>> fontes_;
    int mouseX_ = 0, mouseY_ = 0;

public:
    // ---- CT-e and trip pages (edoc/pages/cte) ----
    // The entries on the trips of key 14 and on the CT-e of key 15; the
    // prepara... steps are the entries without the modal run (false after the
    // warning when nothing is listed).
    void gerenciarViagem();
    void gerenciarCTe();
    bool preparaViagem();
    bool preparaCTe();
    EDoc::CTeEDoc& cte() { return *cte_; }
    // What the note pages share (edoc/pages/nfe).
    EDoc::NotasEDoc& notas() { return *notas_; }
    // The freight letters (printed, or previewed) and the fuelling report (printed
    // without a dialog, or previewed) of the CT-e selected on the screen.
    void imprimeCartaFrete(bool p_imprimir);
    void previewAbastecimentoViagem(bool p_imprimir);
    // Read by the CT-e voiding screen; nothing writes it.
    double FEmitente_CTe = 0;
    // ---- MDF-e page (edoc/pages/mdfe) ----
    EDoc::PaginaMDFe& paginaMDFe() { return *mdfe_; }
    void gerenciarMDFe();
    bool preparaMDFe();
};

extern TF_eDoc* F_eDoc;

// The cancellation answers of the last cancellation dialog.
using DadosCancelamentoEDoc = EDoc::DadosCancelamento;
extern DadosCancelamentoEDoc vDadosCancelamento;

// SQL texts of the screen.
extern const char* const SQL_eDoc_NFe;
extern const char* const SQL_eDoc_NFeSelecionada;
extern const char* const SQL_eDoc_Observacoes;
extern const char* const SQL_eDoc_ParametrosVendas;
extern const char* const SQL_eDoc_ParametrosPlugBoleto;

