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
class ConferenciaEDoc;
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
#include "U_ClienteManagerEDoc.h"
#include "U_eDocAverbacao.h"

using ClienteEDoc::TCTe;
using ClienteEDoc::TFormaEmissao;
using ClienteEDoc::TMDFe;
using ClienteEDoc::TNFe;
using ClienteEDoc::TRetornoManager;
using ClienteEDoc::TTipoConexao;

class TF_eDoc : public TF_Single_Form5 {
    VELTA_UI_CLASS("TF_eDoc", TF_Single_Form5)
public:
    explicit TF_eDoc(ui::Component* AOwner = nullptr);
    ~TF_eDoc() override;

    // ---- Pages -----------------------------------------------------------------------
    ui::PageControl* PageControl1 = nullptr;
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

    // The grids of the other pages.
    ui::data::Grid* GridCTe = nullptr;
    ui::data::Grid* GridNFSe = nullptr;
    ui::data::Grid* GridRomaneio = nullptr;
    ui::data::Grid* GridOrdemCompra = nullptr;
    ui::data::Grid* GridViagem = nullptr;
    ui::data::Grid* GridMDFe = nullptr;
    ui::data::GridDBTableView* DBTVCTe = nullptr;
    ui::data::GridDBTableView* DBTVNFSe = nullptr;
    ui::data::GridDBTableView* DBTVRomaneio = nullptr;
    ui::data::GridDBTableView* DBTVOrdemCompra = nullptr;
    ui::data::GridDBTableView* DBTVViagem = nullptr;
    ui::data::GridDBTableView* DBTVMDFe = nullptr;

    // ---- Panels ------------------------------------------------------------------------
    // Certificate warning across the top.
    ui::Panel* pnlVerificaCertificado = nullptr;
    ui::Label* lblInfoCertificado = nullptr;
    ui::Label* LblDataCertificado = nullptr;
    ui::Label* lblInfoDataCertificado = nullptr;
    // Contingency banner.
    ui::Panel* pnlAlerta = nullptr;
    ui::Panel* pnlDocumentoContingencia = nullptr;
    ui::Label* lblTextoDocumentosPendentes = nullptr;
    ui::SpeedButton* btnContingencia = nullptr;
    // Selection buttons of the lists.
    ui::Panel* PanelSelecao = nullptr;
    ui::Button* b_SelecionarTodos = nullptr;
    ui::Button* b_DesmarcarTodos = nullptr;
    ui::Button* b_InverterSelecao = nullptr;
    // Progress log and the gateway's state.
    ui::Panel* PanelCentro = nullptr;
    ui::GroupBox* GroupBoxProgresso = nullptr;
    ui::ProgressLog* RichProgresso = nullptr;
    ui::GroupBox* GroupBoxEdoc = nullptr;
    ui::Label* LblTituloAmbiente = nullptr;
    ui::Label* lblAmbiente = nullptr;
    ui::Label* LblTituloModo = nullptr;
    ui::ComboBox* comboModo = nullptr;
    ui::Label* LblTituloSefaz = nullptr;
    ui::Label* lblSefaz = nullptr;
    ui::Label* LblTituloScan = nullptr;
    ui::Label* lblScan = nullptr;
    ui::Button* btnAtualizaStatus = nullptr;
    ui::GroupBox* GroupBoxMotivoContingencia = nullptr;
    ui::ComboBox* ComboBoxMotivoContingencia = nullptr;
    ui::Panel* pnlStatusComunicacaoManager = nullptr;
    ui::Memo* MemoMensagemFalhaComunicacao = nullptr;
    // The action panel.
    ui::Panel* Panel1 = nullptr;
    ui::Label* LblDocumento = nullptr;
    ui::Label* LblDanfeDacte = nullptr;
    ui::Label* LblOutros = nullptr;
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
    ui::Label* LblImpressao = nullptr;
    ui::Button* btnImprimeNota = nullptr;
    ui::Button* BtnCancelaFormulario = nullptr;

    ui::Timer* TimerAtualizaStatus = nullptr;
    ui::Timer* TimerStandBy = nullptr;

    // ---- Datasets ----------------------------------------------------------------------
    db::Query* Q_NFe = nullptr;
    db::Query* Q_Cte = nullptr;
    db::Query* Q_NFSe = nullptr;
    db::Query* Q_Romaneio = nullptr;
    db::Query* Q_OrdemCompra = nullptr;
    db::Query* Q_Viagem = nullptr;
    db::Query* Q_ViagemCteNfe = nullptr;
    db::Query* Q_MDFe = nullptr;
    db::Query* Q_NFeSelecionada = nullptr;
    db::Query* Q_CTeSelecionado = nullptr;
    db::Query* Q_Observacoes = nullptr;
    db::Query* Q_ParametrosVendas = nullptr;
    db::Query* Q_VerificaControle = nullptr;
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
    db::DataSource* DS_Cte = nullptr;
    db::DataSource* DS_NFSe = nullptr;
    db::DataSource* DS_Romaneio = nullptr;
    db::DataSource* DS_OrdemCompra = nullptr;
    db::DataSource* DS_Viagem = nullptr;
    db::DataSource* DS_MDFe = nullptr;
    db::DataSource* DS_NFeSelecionada = nullptr;
    db::DataSource* DS_Observacoes = nullptr;

    // The gateway client of this opening.
    ClienteEDoc::ClienteManagerEDoc& cliente() { return *cliente_; }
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

    // The list of the active page; `padrao` on any other page.
    db::Query* queryAbaAtiva(db::Query* padrao = nullptr) const;
    bool abaNFSeAtiva() const;
    bool abaMDFeAtiva() const;
    bool abaCTeAtiva() const;
    // The kind of document the gateway client reads for the active page.
    ClienteEDoc::TipoDocumento tipoDocumentoAba() const;
    // The grid view of the active page for the selection: none on the NF-e
    // page, DBTVOrdemCompra, DBTVRomaneio, else `padrao`.
    ui::data::GridDBTableView* gridAtiva(ui::data::GridDBTableView* padrao) const;

    // ---- Gateway set-up ----------------------------------------------------------------

    // Reads the settings of the company of the active page's current row and
    // configures the client; a failure shows its error box and returns.
    void setarParametrosEDoc(const core::Variant& cnpj);

    // ---- Selection ---------------------------------------------------------------------

    db::Query* selecionarNFe();
    db::Query* selecionarNFSe();
    // Key 1 with the selected CT-e of the CT-e or the trip page.
    db::Query* selecionarCTe();
    // Reopens the active page's list and marks again the notes of `selecao`.
    void reselecionarNFe(db::DataSet* selecao);

    // ---- Log, buttons, answers -----------------------------------------------------------

    void exibirLog(const std::string& texto, ui::Color cor);
    void habilitarBotoes(bool habilitar, bool manterAuxiliares);
    void dadosCancelamento(const std::string& justificativa, const std::string& motivo, int reimprime,
                           int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota);
    void observacoes();
    void gerenciaObservacoes() {}
    void habilitaEdoc_Nfe_Cte(int sequencial_romaneio);

    // ---- Lookups on opening -------------------------------------------------------------

    bool existeGuiaRecolhimento(double id_ordem_compra_gado, double codigo_empresa);
    bool apuracaoAbateFechada(double id_ordem_compra_gado);
    bool permiteContingenciaFSDA(double codigo_empresa);
    void carregarMotivosContingencia(const std::string& lista);

    // ---- Watches of the gateway ----------------------------------------------------------

    // The probe when the screen is shown: the kind's mode operation, then
    // the status of the page; a failure sets FSemControle and shows the
    // failure panel.
    void verificarComunicacaoManager();
    // The failure panel shown (the action buttons off, the auxiliaries kept)
    // or hidden, with the text laid out by its length.
    void exibirFalhaComunicacao(bool mostrar, const std::string& texto = {});
    // True (and the notice on the failure panel) when the reply reports an
    // expired certificate; false hides the panel.
    bool verificarCertificadoVencido(const std::string& retorno);
    // "CONTINGENCIA" or "NORMAL" from the CT-e gateway's configuration.
    std::string retornaModoCTe();
    void VerificaVencimentoCertificado(const std::string& tipo);

    // Service status: the dispatcher of the active page (nothing for country
    // 5860; errors in red in the log) and the queries of each kind.
    void atualizarStatusFacade();
    void consultarStatusServicoNFe();
    void atualizarStatusServicoCTe();
    void atualizarStatusServicoMDFe();
    void atualizarStatusServicoNFSe();
    // The status query of the CT-e and MDF-e pages; `validar` reads the reply into the box.
    void atualizarStatusServico(ClienteEDoc::TipoDocumento tipo, void (TF_eDoc::*validar)(const std::string&));
    // The readers applied to the labels, the mode selector and the reason box.
    std::string validarStatus(const std::string& retorno);
    void validarStatusCTe(const std::string& retorno);
    void validarStatusMDFe(const std::string& retorno);

    // Emission modes: the entries of each kind, the change of each kind and
    // the gateway's answer to it.
    void carregarModosEmissao();
    void carregarModosCTe();
    void carregarModosMDFe();
    void desabilitarItemModo(ui::ComboBox* combo, int indice, bool desabilitar);
    void alterarModoFacade();
    void alterarModoNFe(const std::string& descricao);
    void alterarModoCTe(const std::string& descricao);
    void alterarModoMDFe(const std::string& descricao);
    void validarModo(const std::string& retorno);
    TFormaEmissao obterFormaEmissao() const;
    TFormaEmissao obterFormaEmissaoCTe() const;
    TFormaEmissao obterFormaEmissaoMDFe() const;

    // The EPEC monitor and its banner.
    void HabilitarControleContingenciaEPEC(bool Habilitar);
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
    virtual void CopiarChaveAcesso1Click(ui::Component* Sender);
    virtual void DBText4Click(ui::Component* Sender);
    virtual void Q_NFeAfterOpen(db::DataSet& DataSet);
    virtual void Q_VerificaControleBeforeOpen(db::DataSet& DataSet);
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
    // The note's company issues no NF-e: its page prints on pre-printed
    // forms and the gateway is never asked (set by preparaNFe).
    bool FNFeSemGateway = false;
    // The sender of the send button.
    std::function<void()> envio;
    bool utilizaSistemaMonitoramento = false;
    bool utilizaIntegracaoSafeTrace = false;
    bool V_ExistGuiaRecolhimento = false;
    bool V_ValidaSigSifApuracaoFechamentoAbate = false;
    bool vPermiteContigenciaFSDA = true;
    int V_QtdeReentradaSelecionado = 0;
    std::string FSQLPlugBoleto;
    double v_sequencial_romaneio_viagem = 0;
    double FEmitente_CTe = 0;

    // ---- NF-e operations: resolve, cancellation, voiding --------------------------------
    // Bound by EDocOperacoes::ligarOperacoes (U_eDoc_operacoes.h); while
    // unbound the buttons do nothing and the EPEC list cannot transmit.
    std::function<void()> resolucao, cancelamento, inutilizacao;
    std::function<void(db::Query*)> resolucaoNFe;
    virtual void btnResolveClick(ui::Component*) { if (resolucao) resolucao(); }
    virtual void btnCancelaClick(ui::Component*) { if (cancelamento) cancelamento(); }
    virtual void btnInutilizaClick(ui::Component*) { if (inutilizacao) inutilizacao(); }
    // Resolves the notes of the selection from its current row on.
    void resolverNFeFacade(db::Query* Q_Notas) { if (resolucaoNFe) resolucaoNFe(Q_Notas); }
    // ---- end of the NF-e operations ----------------------------------------------------
    // ---- Printing and previews (U_eDoc_impressao.cpp, U_eDoc_conferencia.cpp) ----------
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
    void previewNFe();
    void previewNFSe();
    void previewCTe();
    void previewMDFe();
    // The printer sent to the gateway: the chosen entry other than the first
    // while the switch is on; else empty.
    std::string impressoraSelecionada() const;
    // True unless the switch is on with an entry other than the first chosen.
    bool impressoraPadraoEDoc() const;
    // Tells the gateway whether the tributary unit is printed (the notes of key 1).
    void configurarUnidadeTributada();
    // The entries of `lista` (";"-separated, trimmed, empty ones left out),
    // `preferida` chosen (the first entry when absent).
    void carregarImpressoras(const std::string& lista, const std::string& preferida);
    // The user's private folder for downloaded and merged files ("" when it
    // cannot be made private).
    std::string GetNomeDiretorioTemp() const;
    // Downloads a document's PDF into the private folder: `nome` is the key
    // (44 digits) or the NFS-e number (digits); only a file that starts as a
    // PDF is kept. The path of the file.
    std::string baixarPdfDocumento(ClienteEDoc::TipoDocumento tipo, const std::string& nome,
                                   const ClienteEDoc::ParametrosURL& consulta);
    // The desktop's opener and spooler and the printer output of the
    // conference reports (tests replace them).
    std::function<bool(const std::string&)> abreArquivo;
    std::function<bool(const std::string&)> imprimeArquivo;
    std::function<void(report::Report&)> imprimeRelatorio;
    // The conference reports of the screen, built on first use.
    ConferenciaEDoc& conferencia();
    // Builds the printing controls and binds the output buttons.
    void montaImpressao();
    // The preference row as read on show and changed by the controls.
    struct PreferenciaImpressao {
        bool existe = false;
        int utiliza = 0;
        std::string impressora;
        core::Variant entidade;
    } preferenciaImpressao;
    std::shared_ptr<ConferenciaEDoc> conferencia_;
    db::Query* mdfeSaida_ = nullptr;
    db::Query* cteEmail_ = nullptr;
    // ---- end of printing and previews -----------------------------------------------------

    // ---- E-mail resend and XML export (U_eDoc_email.cpp) ----------------------------------
    virtual void btnReenviaClick(ui::Component* Sender);
    virtual void btnExportaClick(ui::Component* Sender);
    // Resends the selected documents of the active page to their billing addresses.
    void reenviarEmailFacade();
    // Saves the XML of the selected documents of the active page into a chosen folder.
    void exportarXmlFacade();
    // The checks of a selection before an e-mail or an export: only documents
    // whose state begins with A or C; the refused numbers, or an empty
    // selection, in a warning, and false.
    enum class ChecagemSelecao {
        ReenviarEmail, ReenviarEmailCTe, ReenviarEmailNFSe, ReenviarEmailMDFe,
        ExportaXml, ExportaXMLCTe, ExportaXMLMDFe
    };
    bool verificaSelecao(ChecagemSelecao checagem, db::DataSet& selecao);
    // The loops over a selection and the member of one document; a failing
    // document is a red line and the next goes on.
    void gerenciaReenvioemails(db::DataSet& selecao);
    void gerenciaReenvioEmailsCte(db::DataSet& selecao);
    void gerenciaReenvioemailsNFSe(db::DataSet& selecao);
    void gerenciaEnvioemailsNFSe(db::DataSet& selecao);
    void gerenciaReenvioEmailsMDFe(db::DataSet& selecao);
    void enviarEmailNFe(const std::string& chave, const std::string& nome, const std::string& numero,
                        double id_entidade);
    void enviarEmailCTe(const std::string& chave, const std::string& nome, const std::string& numero,
                        double id_entidade);
    void enviarEmailNFSe(int id_nota_fiscal, const std::string& nome, const std::string& numero, double id_entidade);
    void enviarEmailMDFe(const std::string& chave, int id_mdfe, const std::string& numero);
    // The export loop (stops at the first failing document) and its members,
    // which show "Problemas ao exportar XML!" and raise.
    void gerenciaExportacao(db::DataSet& selecao, const std::string& caminho);
    void exportarXmlNFe(const std::string& chave, const std::string& caminho, double id_nota_fiscal);
    void exportarXmlCTe(const std::string& chave, const std::string& caminho);
    void exportarXmlMDFe(const std::string& chave, const std::string& caminho);
    // The selections these read: the CT-e with their addressee, the MDF-e of the page.
    db::Query* selecionarCTeEmail();
    db::Query* selecionarMDFeSaida();
    // What the resend also runs on the shipping-list page (the carrier's
    // e-mail and the expedition file) and the re-send of the notes' bank slips.
    std::function<void(db::DataSet& selecao)> enviarEmailTransportadora;
    std::function<void(db::DataSet& selecao)> enviarLayoutExpedicao;
    std::function<void(db::DataSet& selecao)> reenviarBoletos;
    // ---- end of e-mail resend and XML export ------------------------------------------------
    // ---- NFS-e page ----------------------------------------------------------------------
    // Shows the NFS-e page alone on the notes another module listed under
    // VELTA.CLAUSULA_IN key `id_nota_fiscal`, modally; a warning when none is.
    void gerenciarNFSe(int id_nota_fiscal);
    // Steps 1 to 4 of gerenciarNFSe without showing the screen; false (after
    // the warning) when no note is listed.
    bool preparaNFSe(int id_nota_fiscal);
    // The mode selector holds "Normal" alone.
    void carregarModosNFSe();
    virtual void Q_NFSeAfterOpen(db::DataSet& DataSet);

    // ---- Shipping-list page ----------------------------------------------------------------
    // Shows the shipping-list page alone on the notes of the shipping lists the
    // caller listed under VELTA.CLAUSULA_IN key 14, modally; key 14 is emptied
    // on return. Nothing is shown when no note is listed.
    void gerenciarRomaneio();
    // Steps 1 to 3 of gerenciarRomaneio without showing the screen; false
    // when no note is listed (key 14 kept).
    bool preparaRomaneio();
    virtual void Q_RomaneioAfterOpen(db::DataSet& DataSet);
    virtual void Q_RomaneioAfterScroll(db::DataSet& DataSet);
    // The CT-e trip of a shipping list's notes, for the trip page.
    void verificarViagemRomaneio(double sequencial_romaneio);
    virtual void btnExportaRomaneioExcelClick(ui::Component* Sender);
    virtual void btnObservacoesRomaneioClick(ui::Component* Sender);
    virtual void btnTermoCompromissoClick(ui::Component* Sender);
    // An order of the shipping list carries reclassified products (an entry
    // account of a product whose material has an EFD item type, with boxes).
    bool romaneioComReclassificacao(double sequencial_romaneio);
    // Replaces the trip page's MDF-e lookup of a shipping list (tests record it).
    std::function<void(double sequencial_romaneio, double id_viagem)> aoVerificarMDFeViagem;
    // Prints the document model with the shipping lists (joined by CR LF) as
    // its parameter SEQUENCIAL_ROMANEIO, without showing the print form.
    std::function<void(double id_documento, const std::string& romaneios)> imprimirTermoCompromisso;
    double v_sequencial_romaneio_selecionado = 0;
    double v_id_viagem_romaneio = 0;
    // Billing undo of the marked notes' orders ("Desfazer Faturamento"), one
    // transaction per marked row.
    ui::Button* btnDesfazer = nullptr;
    virtual void btnDesfazerClick(ui::Component* Sender);
    // Accepts the selection, or shows its warning and aborts.
    void verificaSelecaoFaturamento(db::DataSet& notas);
    void enviarReclassificacao(const std::string& id_reclassificacao, const std::string& operacao);
    void recalcularControleICMSSTRetido(const std::string& sequencial_nota_saida);
    void excluirControleICMSSTRetido(double sequencial_nota_saida);
    // The reclassification webhook's post (TReclassificacao unless replaced); its result.
    std::function<std::string(const std::string& id, const std::string& operacao)> postarReclassificacao;

    // ---- Purchase-order page ---------------------------------------------------------------
    // Shows the purchase-order page alone on the notes of the settlements of a
    // livestock purchase order, modally; a warning when there are none.
    void gerenciarOrdemCompra(int id_ordem_compra);
    // Steps 1 to 3 without showing the screen; false (after the warning) when
    // there are no notes.
    bool preparaOrdemCompra(int id_ordem_compra);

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
    enum class Marca { Todos, Nenhum, Inverter };
    void marcar(Marca m);
    // Selects by the grid's records in display order: `coluna` is the grid
    // column read, `campo` the list's field located.
    void marcarPorGrade(db::Query* lista, ui::data::GridDBTableView* grade, const std::string& coluna,
                        const std::string& campo, Marca m, bool reabrir);
    void marcarRomaneio(Marca m);
    void defineSel(db::DataSet& lista, int valor);
    void posicionaImpressao(const std::string& rotulo, int esquerda);
    // Closes the gaps that hidden buttons leave on the action panel.
    void arrumaBotoes();
    TNFe nfeAtual() const;
    void montaTela();
    void montaPaineis();
    void montaBotoes();

    std::unique_ptr<ClienteEDoc::ClienteManagerEDoc> cliente_;
    std::vector<std::unique_ptr<db::Query>> consultas_;
    std::vector<std::unique_ptr<db::DataSource>> fontes_;
    int mouseX_ = 0, mouseY_ = 0;

public:
    // ---- CT-e and trip pages (U_eDoc_cte.cpp) ----------------------------------------
    // The entries on the trips of key 14 and on the CT-e of key 15; the
    // prepara... steps are the entries without the modal run (false after the
    // warning when nothing is listed).
    void gerenciarViagem();
    void gerenciarCTe();
    bool preparaViagem();
    bool preparaCTe();
    // The MDF-e of a shipping list or trip on the MDF-e page.
    void verificarMDFeViagem(int sequencial_romaneio, int id_cte_viagem);
    void habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem);
    virtual void Q_ViagemAfterOpen(db::DataSet& DataSet);
    virtual void Q_ViagemAfterScroll(db::DataSet& DataSet);
    virtual void Q_CteAfterOpen(db::DataSet& DataSet);
    virtual void btnObservacoesViagemClick(ui::Component* Sender);
    bool validarSelecaoObservacaoCTe(db::Query* selecao);
    // A SEL ticked on the trip grid or the CT-e grid: key 1 rewritten and the
    // buttons by the last marked CT-e's kind.
    virtual void cxGridDBTViagemSelPropertiesEditValueChanged(ui::Component* Sender);
    virtual void cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(ui::Component* Sender);
    void selecionarCTeViagemGrade();
    void selecionarCTeAvulsoGrade();
    void habilitarBotoesPorEspecieCTe();

    // Send, results and resolve of the selected CT-e.
    void enviarCTe(db::Query* selecao);
    bool validarSelecaoCTe(const std::string& operacao);
    void enviarLoteCTe(db::Query* selecao, TRetornoManager& retorno);
    void setarFormaEmissaoCTe(TCTe& cte, const std::string& motivo);
    void atualizarSituacaoCTe(TRetornoManager& retorno, bool descartar);
    void salvarXmlCTe(const TRetornoManager& retorno);
    void setarSituacaoCTeProcessamento(int id_cte);
    void setarSituacaoCTeDigitacao(int id_cte);
    void setarSituacaoCTeAutorizado(int id_cte, const TRetornoManager& retorno);
    void setarSituacaoCTeDenegado(int id_cte);
    void setarSituacaoCTeCancelado(const std::string& chave_acesso, const std::string& tipo, double id_cte);
    std::string consultarXmlCancelamentoCTe(const std::string& chave);
    void descartarCTe(const std::string& chave);
    void exibirRetornoCTe(const TRetornoManager& retorno);
    void reselecionarCTe(db::DataSet* selecao);
    void consultarCTePorChave(const std::string& chave, TRetornoManager& retorno, double id_cte);
    void consultarPorChaveAbaAtiva(const std::string& chave, TRetornoManager& retorno, double id);
    void resolverCTeSelecionados(db::Query* selecao);
    void resolverCTe(int id_cte, const std::string& chave, TRetornoManager& retorno);
    bool verificarServicoParalisado(const std::string& resposta);
    // The text of the contingency reason box, trimmed.
    std::string motivoContingenciaCTe() const;

    // What the CT-e pages take from elsewhere: the cargo-insurance
    // registration after a send, resolve or cancellation, and the TX2 text
    // of one CT-e (the CT-e builder when empty).
    struct GanchosCTe {
        std::function<void(db::DataSet&)> averbarSeguro;
        std::function<void(TCTe&)> gerarTX2;
        // The cancellation dialog: shown modally with the reprint value, it
        // hands its answers back through dadosCancelamento; true when the
        // user confirmed.
        std::function<bool(TF_eDoc&, const std::string& reimprime)> dialogoCancelamento;
        // The insurer's registration service (operation 0 register, 1 cancel).
        std::function<void(int operacao, EDocAverbacao::TXMLAverbacao&, double id_cte)> averbarCTe;
    } ganchosCTe;

    // Cancellation, billing undo and cargo insurance of CT-e (U_eDoc_cte_cancelamento.cpp).
    void cancelarCTeFacade();
    // Refuses the selection (warning, then a silent abort).
    void validarCancelamentoCTe(db::Query* selecao);
    void cancelarCTeSelecionados(db::Query* selecao);
    void cancelarCTe(double id_cte);
    std::string validaRetornoCancelamentoCTe(const std::string& retorno, std::string& codigo, double id_cte);
    void cancelarCTeBanco(int id_cte, const std::string& data_cancelamento);
    bool existeTituloReceberBaixadoCTe(double id_cte);
    double documentoEmitidoForaSistema(double id_cte);
    virtual void btnDesfazerFaturamentoCTeClick(ui::Component* Sender);
    void desfaturarCTe(int id_viagem, int id_cte);
    virtual void btnAverbarSeguroClick(ui::Component* Sender);
    void averbarSeguroCTe(db::DataSet& selecao);
    db::Query* selecionarCTeAverbacaoPendente();
    void processarAverbacaoCTe(db::DataSet& selecao);
    void gravarRetornoAverbacao(const EDocAverbacao::TXMLAverbacao& retorno, bool cancelamento, double id_cte);
    // ---- MDF-e page (U_eDoc_mdfe.cpp) ----
    void gerenciarMDFe();
    bool preparaMDFe();
    db::Query* selecionarMDFe();
    void reselecionarMDFe(db::DataSet* selecao);
    void marcarTodosMDFe(int valor);
    void inverterSelecaoMDFe();
    void enviarMDFe(db::Query* selecao);
    bool validarSelecaoMDFe(const std::string& operacao);
    void enviarLoteMDFe(db::Query* selecao, TRetornoManager& retorno);
    double gerarNumeroLoteMDFe();
    void setarFormaEmissaoMDFe(TMDFe& mdfe);
    void setarSituacaoMDFeProcessamento(double id_mdfe);
    void atualizarSituacaoMDFe(TRetornoManager& retorno, bool resolvendo);
    void salvarXmlMDFe(const TRetornoManager& retorno);
    void setarSituacaoMDFeAutorizado(const TRetornoManager& retorno);
    void setarSituacaoMDFeEncerrado(const TRetornoManager& retorno);
    void setarSituacaoMDFeCancelado(double id_mdfe, const std::string& chave_acesso);
    void setarSituacaoMDFeDenegado(double id_mdfe);
    void setarSituacaoMDFeDigitacao(double id_mdfe);
    void consultarMDFePorChave(const std::string& chave, TRetornoManager& retorno, double id_mdfe);
    std::string consultarXmlCancelamentoMDFe(const std::string& chave);
    void descartarMDFe(const std::string& chave);
    void exibirRetornoMDFe(const TRetornoManager& retorno);
    db::Query* Q_MDFeSelecionado = nullptr;
    // The TX2 text of one MDF-e for a batch (the MDF-e builder when empty)
    // and the choice of a driver (the employee search when empty).
    struct GanchosMDFe {
        std::function<void(TMDFe&, double lote)> gerarTX2;
        std::function<core::Variant()> escolherCondutor;
    } ganchosMDFe;

    // Resolve, cancellation, closing, drivers and observations of MDF-e (U_eDoc_mdfe_eventos.cpp).
    void resolverMDFeSelecionados(db::Query* selecao);
    void resolverMDFe(int id_mdfe, const std::string& chave, TRetornoManager& retorno);
    void cancelarMDFeFacade();
    // Refuses the selection (warning, then a silent abort).
    void validarSelecaoCancelamentoMDFe(db::Query* selecao);
    void cancelarMDFeSelecionados(db::Query* selecao);
    void cancelarMDFe(double id_mdfe);
    std::string validaRetornoCancelamentoMDFe(const std::string& retorno, double id_mdfe);
    virtual void btnEncerraClick(ui::Component* Sender);
    void encerrarFacade();
    void encerrarMDFeSelecionados(db::Query* selecao);
    void encerrarMDFe(double id_mdfe);
    virtual void btnInserirCondutorClick(ui::Component* Sender);
    core::Variant escolherCondutor();
    void inserirCondutorMDFe();
    void gravarCondutorMDFe(db::Query& condutor, double id_mdfe);
    virtual void btnObservacaoMDFeClick(ui::Component* Sender);
    bool validarSelecaoObservacaoMDFe(db::Query* selecao);
    ui::Button* btnObservacaoMDFe = nullptr;
    db::Query* Q_CancelamentoMDFe = nullptr;
    db::Query* Q_EncerramentoMDFe = nullptr;
    db::Query* Q_DadosCondutorMDFe = nullptr;
    std::string vMensagemRetornoCancelamentoMDFe;

    // The CT-e conference reports (U_eDoc_cte_dacte.cpp): DacteConferencia for
    // the CT-e of key 5, ppRCT for the hand-typed ones of key 25, one page per
    // CT-e; the header band counts the pages from contadorPaginasDacte.
    std::shared_ptr<report::Report> DacteConferencia, ppRCT;
    db::Query* Q_DacteConferencia = nullptr;
    db::Query* Q_DocDacte = nullptr;
    db::Query* Q_ServicoDacte = nullptr;
    db::Query* Q_DacteTransportador = nullptr;
    int contadorPaginasDacte = 0;
    virtual void Q_DacteConferenciaAfterOpen(db::DataSet& DataSet);
    void DacteConferenciaBeforePrint();
    void ppRCTBeforePrint();
    void ppHeaderBand1BeforePrint(report::Report& relatorio, report::Band& banda, bool& imprime);
    void ppDetailBand4BeforePrint(report::Report& relatorio, report::Band& banda, bool& imprime);
    void ppDetailBand6BeforePrint(report::Report& relatorio, report::Band& banda, bool& imprime);
    // The conference of the selected CT-e that the gateway has no image of (not
    // A nor C, not FS-DA): to the screen, the printer or, with `arquivo`, PDF
    // files (the hand-typed ones' report in arquivo + ".1.pdf" when both print).
    // False when none of the selection needs it.
    bool conferenciaCTe(db::DataSet& selecao, bool imprimir, const std::string& arquivo);
    // Preview of the selected CT-e: the gateway's PDF of the others into the
    // temporary folder (pdfsBaixadosCTe), joined into "Dactes.pdf" and opened,
    // then the conference.
    void previewCTe(db::Query* selecao);
    std::vector<std::string> pdfsBaixadosCTe;
    // The print of the selected CT-e and MDF-e by the gateway's printer (a
    // Normal-form document not authorised nor cancelled refused and named),
    // and the MDF-e preview (the PDFs joined into "MDFe.pdf" and opened).
    void imprimirCTe(db::Query* selecao);
    void imprimirMDFe(db::Query* selecao);
    void previewMDFe(db::Query* selecao);
    std::vector<std::string> pdfsBaixadosMDFe;
    // Opens a file on the desktop (Funcoes::AbreArquivo when empty).
    std::function<bool(const std::string&)> abrirArquivoEDoc;
    // The closing message of a print: refused documents and whether anything went out.
    void mensagemImpressaoEDoc(bool saida, const std::string& recusados);

    // Freight letters and fuelling orders of the selected CT-e (U_eDoc_cte_carta.cpp).
    void imprimeCartaFrete(bool p_imprimir);
    void previewAbastecimentoViagem(bool p_imprimir);
    void geraNotaEntradaCartaFrete();
    void reimprimirCartaFrete(bool p_imprimir);
    void registrarImpressaoCartaFrete(double sequencial_carta_frete);
    virtual void qryImpressaocartaFreteAfterInsert(db::DataSet& DataSet);
    virtual void qryImpressaocartaFreteAfterPost(db::DataSet& DataSet);
    void ppCartaFreteBeforePrint(report::Band& banda, bool& imprime);
    void ppRViagemAbastecimentoBeforePrint(report::Report& relatorio);
    db::Query* Q_CartaFrete = nullptr;
    db::Query* Q_CartaFreteImpressa = nullptr;
    db::Query* Q_CTE_Viagem_Abastecimento = nullptr;
    db::Query* qryImpressaocartaFrete = nullptr;
    std::shared_ptr<report::Report> ppCartaFrete, ppRViagemAbastecimento;
    // When set, the reports go to PDF files named after it instead of the
    // printer or the viewer (the letters, ".reimpressa.pdf", ".abastecimento.pdf").
    std::string arquivoCartaFrete;

    ui::Button* btnDesfazerFaturamentoCTe = nullptr;
    ui::Button* btnAverbarSeguroManual = nullptr;
    ui::Button* btnAverbarSeguro = nullptr;
    db::Query* Q_CancelamentoCTe = nullptr;
    db::Query* Q_CtePendenteAverbacaoSeguro = nullptr;
    // The message of the last cancellation reply.
    std::string vMensagemRetornoCancelamentoCTe;

    ui::Button* btnObservacoesViagem = nullptr;
    db::Query* Q_VerificaFatVia_MDFe = nullptr;
    db::Query* Q_MDFeRomaneioViagem = nullptr;
    // The shipping-list page's CT-e (opened there); while it has rows the
    // send checks the NF-e of each CT-e.
    db::Query* Q_VerificaFat_NFe_CTe = nullptr;
    db::Query* Q_buscaNotaporCte = nullptr;
    double v_sequencial_viagem_selecionada = 0;

private:
    void montaCTe();
    void montaCTeLayout();
    void montaCTeCancelamento();
    void montaMDFe();
    void montaMDFeEventos();
    void montaDacte();
    void montaCartaFrete();
    void imprimirRelatorioCartaFrete(db::Query& fonte, bool p_imprimir);
    void verificarCabecalhoCartaFrete();
    void exibirEmitenteCartaFrete(report::Band& banda, bool ciot);
    bool retirarCabecalhoCartaFrete_ = false;
    std::shared_ptr<report::DataSetSource> fonteCartaFrete_, fonteCartaFreteImpressa_, fonteAbastecimento_;
    report::DataSetSource* fonteCartaFreteAtual_ = nullptr;
    std::shared_ptr<db::UpdateSql> updImpressaoCartaFrete_;
    bool semValorCartaFrete_ = false;
    bool logoAbastecimento_ = false;
    void avisoDacte(const std::string& mensagem);
    std::shared_ptr<report::DataSetSource> fonteDacte_;
    bool logoDacte_ = false, logoRCT_ = false;
    std::string reimpressaoCancelamentoMDFe_ = "0";
    bool prepararPaginaCTe(ui::TabSheet* pagina, db::Query* lista, const char* vazio);
    bool tratandoSelecaoCTe_ = false;
};

extern TF_eDoc* F_eDoc;

// The cancellation answers of the last cancellation dialog.
struct DadosCancelamentoEDoc {
    std::string justificativa;
    std::string motivo;
    int reimprime = 0;
    int id_recepcao_produto = 0;
    int sequencial_pedido_destino = 0;
    bool cancelamento_nota = false;
};
extern DadosCancelamentoEDoc vDadosCancelamento;

// SQL texts of the screen.
extern const char* const SQL_eDoc_NFe;
extern const char* const SQL_eDoc_NFeSelecionada;
extern const char* const SQL_eDoc_CTeSelecionado;
extern const char* const SQL_eDoc_Observacoes;
extern const char* const SQL_eDoc_ParametrosVendas;
extern const char* const SQL_eDoc_ParametrosPlugBoleto;
extern const char* const SQL_eDoc_VerificaControle;

// ---- E-mail resend and XML export (U_eDoc_email.cpp) ------------------------------------------
// The folder dialog of the export: the chosen folder without a trailing
// separator; false when cancelled.
bool siSelecionaPasta(const std::string& titulo, std::string& pasta);
// ---- end of e-mail resend and XML export --------------------------------------------------------
// ---- CT-e and trip pages: SQL texts (U_eDoc_cte_sql.cpp) ----
extern const char* const SQL_eDoc_Cte;
extern const char* const SQL_eDoc_Viagem;
extern const char* const SQL_eDoc_VerificaFatVia_MDFe;
extern const char* const SQL_eDoc_MDFeRomaneioViagem;
extern const char* const SQL_eDoc_buscaNotaporCte;
extern const char* const SQL_eDoc_ValidaSelecaoCTe;
extern const char* const SQL_eDoc_CancelamentoCTe;
extern const char* const SQL_eDoc_MDFe;
extern const char* const SQL_eDoc_MDFeSelecionado;
extern const char* const SQL_eDoc_VerificaNotasMDFe;
extern const char* const SQL_eDoc_CancelamentoMDFe;
extern const char* const SQL_eDoc_EncerramentoMDFe;
extern const char* const SQL_eDoc_DadosCondutorMDFe;
extern const char* const SQL_eDoc_CtePendenteAverbacaoSeguro;

// The billing-undo check of a selection: a row may be undone in typing, with
// a billed order on its outgoing note, imported from a third party or a
// redelivery; otherwise (or with no row) the page's warning and an abort.
void verificaSelecaoFaturamento(TF_eDoc& tela, db::DataSet& notas);
// NFS-e page: the list of the notes under a VELTA.CLAUSULA_IN key (parameter ID_NOTA_FISCAL).
extern const char* const SQL_eDoc_NFSe;

// Shipping-list page: the notes of the shipping lists under VELTA.CLAUSULA_IN key 14.
extern const char* const SQL_eDoc_Romaneio;
// Purchase-order page: the notes of a livestock purchase order's settlements (parameter ID_ORDEM_COMPRA_GADO).
extern const char* const SQL_eDoc_OrdemCompra;
