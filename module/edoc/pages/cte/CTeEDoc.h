#pragma once
// The CT-e and trip pages of the e-document screen ("CTe", "Viagem"): the CT-e
// of VELTA.CLAUSULA_IN key 15 and the trips of key 14 (or of a shipping
// list), what the two pages do on them, and the pages themselves.
//
// CTeEDoc is the kinds' machinery the two pages share: their lists and grids,
// the marking with the buttons that follow the marked kind, the trip's MDF-e,
// the observations, the send in batches or one by one with the results applied
// to VELTA_FIS.CTE, the resolve, the cancellation, the billing undo, the
// cargo insurance, the conference reports (DACTE), the freight letters and
// fuelling orders, the print, preview, e-mail and XML export, the service
// status and the four emission modes. PaginaCTe and PaginaViagem are the two
// tabs, each answering the screen's buttons through it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edoc/U_eDocAverbacao.h"
#include "db/datasource.h"
#include "db/query.h"
#include "edoc/PaginaEDoc.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "ui/data/gridview.h"

namespace db {
class UpdateSql;
}
namespace report {
class Band;
class DataSetSource;
class Report;
} // namespace report

namespace EDoc {

class PaginaMDFe;

class CTeEDoc {
public:
    // The trip page shows the MDF-e of its trips on `mdfe`.
    CTeEDoc(TelaEDoc& tela, PaginaMDFe& mdfe);
    ~CTeEDoc();
    CTeEDoc(const CTeEDoc&) = delete;
    CTeEDoc& operator=(const CTeEDoc&) = delete;

    // ---- The two tabs ----------------------------------------------------------------------
    // The CT-e tab and the trip tab with their lists, each built where its page
    // stands among the screen's tabs; then the controls they share.
    void montarCTe();
    void montarViagem();
    void montar();
    // The trip tab is the one in front (else the CT-e tab).
    bool naViagem() const;
    // The list and the grid of the tab in front.
    db::Query* listaAtiva() const;
    ui::data::GridDBTableView* gradeAtiva() const;
    // Places the page's own visible buttons of the auxiliary row from `x`
    // on (the screen's row arrangement calls it); the next free position.
    int posicionarBotoes(int x);

    // ---- Entries ---------------------------------------------------------------------------
    // The trips of key 14 or the CT-e of key 15 alone on their page, with the
    // gateway of the first row's emitter; false (after the warning) when
    // nothing is listed.
    bool preparaViagem();
    bool preparaCTe();
    // The trip page on the CT-e of a shipping list's notes (shown when there are any).
    void habilitaEdoc_Nfe_Cte(int sequencial_romaneio);
    // The user turned to the trip page: its list, buttons, gateway, modes and status.
    void aoMostrarViagem();
    void Q_ViagemAfterOpen(db::DataSet& DataSet);
    void Q_ViagemAfterScroll(db::DataSet& DataSet);
    void Q_CteAfterOpen(db::DataSet& DataSet);

    // ---- Selection -------------------------------------------------------------------------
    // The selection buttons on the grid of the tab in front.
    void marcar(Marca m);
    // Key 1 with the CT-e marked on the grid of the tab in front, read back.
    db::Query* selecionarCTe();
    // A SEL ticked on the trip grid or the CT-e grid: key 1 rewritten and the
    // buttons by the last marked CT-e's kind.
    void cxGridDBTViagemSelPropertiesEditValueChanged(ui::Component* Sender);
    void cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(ui::Component* Sender);
    void selecionarCTeViagemGrade();
    void selecionarCTeAvulsoGrade();
    void habilitarBotoesPorEspecieCTe();
    void btnObservacoesViagemClick(ui::Component* Sender);
    bool validarSelecaoObservacaoCTe(db::Query* selecao);

    // ---- Send, results and resolve of the selected CT-e --------------------------------------
    void enviarCTe(db::Query* selecao);
    bool validarSelecaoCTe(const std::string& operacao);
    void enviarLoteCTe(db::Query* selecao, ClienteEDoc::TRetornoManager& retorno);
    void setarFormaEmissaoCTe(ClienteEDoc::TCTe& cte, const std::string& motivo);
    void atualizarSituacaoCTe(ClienteEDoc::TRetornoManager& retorno, bool descartar);
    void salvarXmlCTe(const ClienteEDoc::TRetornoManager& retorno);
    void setarSituacaoCTeProcessamento(int id_cte);
    void setarSituacaoCTeDigitacao(int id_cte);
    void setarSituacaoCTeAutorizado(int id_cte, const ClienteEDoc::TRetornoManager& retorno);
    void setarSituacaoCTeDenegado(int id_cte);
    void setarSituacaoCTeCancelado(const std::string& chave_acesso, const std::string& tipo, double id_cte);
    std::string consultarXmlCancelamentoCTe(const std::string& chave);
    void descartarCTe(const std::string& chave);
    void exibirRetornoCTe(const ClienteEDoc::TRetornoManager& retorno);
    void reselecionarCTe(db::DataSet* selecao);
    void consultarCTePorChave(const std::string& chave, ClienteEDoc::TRetornoManager& retorno, double id_cte);
    void resolverCTeSelecionados(db::Query* selecao);
    void resolverCTe(int id_cte, const std::string& chave, ClienteEDoc::TRetornoManager& retorno);
    bool verificarServicoParalisado(const std::string& resposta);
    // The text of the contingency reason box, trimmed.
    std::string motivoContingenciaCTe() const;

    // What the CT-e pages take from elsewhere: the cargo-insurance
    // registration after a send, resolve or cancellation, the TX2 text of
    // one CT-e (the CT-e builder when empty) and the insurer's registration
    // service (operation 0 register, 1 cancel).
    struct GanchosCTe {
        std::function<void(db::DataSet&)> averbarSeguro;
        std::function<void(ClienteEDoc::TCTe&)> gerarTX2;
        std::function<void(int operacao, EDocAverbacao::TXMLAverbacao&, double id_cte)> averbarCTe;
        // The voiding dialog of CT-e numbers (TF_Inutilizacao_CTe when empty).
        std::function<void()> inutilizarCTe;
        // The conference step of the preview on the CT-e of key 5 or 25
        // (mostrarConferenciaCTe when empty).
        std::function<void(int chave)> conferencia;
    } ganchosCTe;

    // ---- Cancellation, billing undo and cargo insurance ----------------------------------------
    void cancelarCTeFacade();
    // Refuses the selection (warning, then a silent abort).
    void validarCancelamentoCTe(db::Query* selecao);
    void cancelarCTeSelecionados(db::Query* selecao);
    void cancelarCTe(double id_cte);
    std::string validaRetornoCancelamentoCTe(const std::string& retorno, std::string& codigo, double id_cte);
    void cancelarCTeBanco(int id_cte, const std::string& data_cancelamento);
    bool existeTituloReceberBaixadoCTe(double id_cte);
    double documentoEmitidoForaSistema(double id_cte);
    void btnDesfazerFaturamentoCTeClick(ui::Component* Sender);
    void desfaturarCTe(int id_viagem, int id_cte);
    void btnAverbarSeguroClick(ui::Component* Sender);
    void averbarSeguroCTe(db::DataSet& selecao);
    db::Query* selecionarCTeAverbacaoPendente();
    void processarAverbacaoCTe(db::DataSet& selecao);
    void gravarRetornoAverbacao(const EDocAverbacao::TXMLAverbacao& retorno, bool cancelamento, double id_cte);
    // The voiding of CT-e numbers.
    void inutilizarCTe();

    // ---- Service status and emission modes -----------------------------------------------------
    // The probe of the CT-e gateway: "CONTINGENCIA" or "NORMAL" from its
    // configuration (a contingency shown on the state box).
    std::string retornaModoCTe();
    void atualizarStatusServicoCTe();
    void carregarModosCTe();
    ClienteEDoc::TFormaEmissao obterFormaEmissaoCTe() const;
    void alterarModoCTe(const std::string& descricao);

    // ---- Outputs ---------------------------------------------------------------------------
    // The print of the selection by the gateway's default printer, the
    // preview of the gateway's PDFs merged in the user's private folder with
    // the conference of the others, the e-mail resend and the XML export.
    void imprimir();
    void preview();
    void reenviarEmail();
    void exportarXml();
    // The selection these read: the CT-e with their addressee.
    db::Query* selecionarCTeEmail();
    void gerenciaReenvioEmailsCte(db::DataSet& selecao);
    void enviarEmailCTe(const std::string& chave, const std::string& nome, const std::string& numero,
                        double id_entidade);
    void exportarXmlCTe(const std::string& chave, const std::string& caminho);

    // The CT-e conference reports: DacteConferencia for the CT-e of key 5,
    // ppRCT for the hand-typed ones of key 25, one page per CT-e; the header
    // band counts the pages from contadorPaginasDacte.
    std::shared_ptr<report::Report> DacteConferencia, ppRCT;
    db::Query* Q_DacteConferencia = nullptr;
    db::Query* Q_DocDacte = nullptr;
    db::Query* Q_ServicoDacte = nullptr;
    db::Query* Q_DacteTransportador = nullptr;
    int contadorPaginasDacte = 0;
    void Q_DacteConferenciaAfterOpen(db::DataSet& DataSet);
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
    // The conference step of the CT-e preview: the report of the CT-e under
    // key `chave` (5 typed, 25 typed by hand) on the screen, when there are any.
    void mostrarConferenciaCTe(int chave);

    // Freight letters and fuelling orders of the selected CT-e.
    void imprimeCartaFrete(bool p_imprimir);
    void previewAbastecimentoViagem(bool p_imprimir);
    void geraNotaEntradaCartaFrete();
    void reimprimirCartaFrete(bool p_imprimir);
    void registrarImpressaoCartaFrete(double sequencial_carta_frete);
    void qryImpressaocartaFreteAfterInsert(db::DataSet& DataSet);
    void qryImpressaocartaFreteAfterPost(db::DataSet& DataSet);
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

    // ---- The pages' controls and datasets ---------------------------------------------------------
    ui::TabSheet* TabSheetCTe = nullptr;
    ui::TabSheet* TabSheetViagem = nullptr;
    ui::data::Grid* GridCTe = nullptr;
    ui::data::Grid* GridViagem = nullptr;
    ui::data::GridDBTableView* DBTVCTe = nullptr;
    ui::data::GridDBTableView* DBTVViagem = nullptr;
    db::Query* Q_Cte = nullptr;
    db::Query* Q_Viagem = nullptr;
    // The trips of a shipping list's notes' CT-e (the trip page's list on a shipping list).
    db::Query* Q_ViagemCteNfe = nullptr;
    db::DataSource* DS_Cte = nullptr;
    db::DataSource* DS_Viagem = nullptr;
    db::Query* Q_CTeSelecionado = nullptr;
    ui::Button* btnObservacoesViagem = nullptr;
    ui::Button* btnDesfazerFaturamentoCTe = nullptr;
    ui::Button* btnAverbarSeguroManual = nullptr;
    ui::Button* btnAverbarSeguro = nullptr;
    db::Query* Q_CancelamentoCTe = nullptr;
    db::Query* Q_CtePendenteAverbacaoSeguro = nullptr;
    // The message of the last cancellation reply.
    std::string vMensagemRetornoCancelamentoCTe;
    // The shipping-list page's CT-e (opened there); while it has rows the
    // send checks the NF-e of each CT-e.
    db::Query* Q_VerificaFat_NFe_CTe = nullptr;
    db::Query* Q_buscaNotaporCte = nullptr;
    double v_sequencial_viagem_selecionada = 0;
    // The shipping list whose trips the trip page lists (0: the trips of key 14).
    double v_sequencial_romaneio_viagem = 0;

private:
    TelaEDoc& tela;
    BarraEDoc& barra;
    PaginaMDFe& mdfe;

    db::Query* consulta(const char* nome, const std::string& sql);
    void montaCTeCancelamento();
    void montaDacte();
    void montaCartaFrete();
    bool prepararPaginaCTe(ui::TabSheet* pagina, db::Query* lista, const char* vazio);
    void imprimirRelatorioCartaFrete(db::Query& fonte, bool p_imprimir);
    void verificarCabecalhoCartaFrete();
    void exibirEmitenteCartaFrete(report::Band& banda, bool ciot);
    // The emission form of the mode selector as the note pages read it.
    ClienteEDoc::TFormaEmissao formaEmissaoNotas() const;

    std::vector<std::unique_ptr<db::Query>> consultas_;
    std::vector<std::unique_ptr<db::DataSource>> fontes_;
    db::Query* cteEmail_ = nullptr;
    bool retirarCabecalhoCartaFrete_ = false;
    std::shared_ptr<report::DataSetSource> fonteCartaFrete_, fonteCartaFreteImpressa_, fonteAbastecimento_;
    report::DataSetSource* fonteCartaFreteAtual_ = nullptr;
    std::shared_ptr<db::UpdateSql> updImpressaoCartaFrete_;
    bool semValorCartaFrete_ = false;
    bool logoAbastecimento_ = false;
    std::shared_ptr<report::DataSetSource> fonteDacte_;
    bool logoDacte_ = false, logoRCT_ = false;
    bool tratandoSelecaoCTe_ = false;
};

// The CT-e tab: the CT-e of key 15.
class PaginaCTe : public PaginaEDoc {
public:
    PaginaCTe(TelaEDoc& tela, CTeEDoc& cte) : PaginaEDoc(tela), cte(cte) {}

    void montar() override { cte.montarCTe(); }
    ui::TabSheet* aba() const override { return cte.TabSheetCTe; }
    db::Query* lista() const override { return cte.Q_Cte; }
    ClienteEDoc::TipoDocumento tipoDocumento() const override { return ClienteEDoc::TipoDocumento::CTe; }
    void marcar(Marca m) override { cte.marcar(m); }
    // No notes on this page.
    void inserirNotasSelecionadas() override {}
    void enviar() override;
    void resolver() override;
    void cancelar() override { cte.cancelarCTeFacade(); }
    void inutilizar() override { cte.inutilizarCTe(); }
    void imprimir() override { cte.imprimir(); }
    void preview() override { cte.preview(); }
    void reenviarEmail() override { cte.reenviarEmail(); }
    void exportarXml() override { cte.exportarXml(); }
    // The CT-e gateway and its mode; the status follows in the normal mode.
    bool sondarGateway() override;
    void atualizarStatusServico() override { cte.atualizarStatusServicoCTe(); }
    void carregarModos() override { cte.carregarModosCTe(); }
    ClienteEDoc::TFormaEmissao formaEmissao() const override { return cte.obterFormaEmissaoCTe(); }
    void alterarModo() override { cte.alterarModoCTe(cte.obterFormaEmissaoCTe().descricao); }
    // Nothing changes when the user turns to the CT-e tab.
    void aoMostrar() override {}

protected:
    CTeEDoc& cte;
};

// The trip tab: the trips of key 14 or of a shipping list, with their CT-e.
class PaginaViagem : public PaginaCTe {
public:
    using PaginaCTe::PaginaCTe;

    void montar() override { cte.montarViagem(); }
    ui::TabSheet* aba() const override { return cte.TabSheetViagem; }
    db::Query* lista() const override { return cte.Q_Viagem; }
    void aoMostrar() override { cte.aoMostrarViagem(); }
};

} // namespace EDoc

// SQL texts of the CT-e and trip pages.
extern const char* const SQL_eDoc_Cte;
extern const char* const SQL_eDoc_Viagem;
extern const char* const SQL_eDoc_CTeSelecionado;
extern const char* const SQL_eDoc_buscaNotaporCte;
extern const char* const SQL_eDoc_VerificaFat_NFe_CTe;
extern const char* const SQL_eDoc_ViagensRomaneio;
extern const char* const SQL_eDoc_ValidaSelecaoCTe;
extern const char* const SQL_eDoc_CancelamentoCTe;
extern const char* const SQL_eDoc_CtePendenteAverbacaoSeguro;
