#pragma once
// TF_Titulo_Pagar_Detalhe ("Título Pagar Detalhe"): one payable title. The
// screen owns no title row: its controls are bound to the list's
// DS_TituloPagar and edit the list's current row of Q_TituloPagar in place.
// Around the row it shows the linked invoices and the tabs of the satellite
// screens (cost, payee, modalities, history, occurrences, attachments).
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "C_DetailGrid2.h"
#include "TelaModalidadeTitulo.h"
#include "U_Titulo_Pagar.h"
#include "db/datasource.h"
#include "framework/DonoCustos.h"
#include "db/query.h"
#include "payables/EncargosTitulo.h"
#include "db/updatesql.h"
#include "payables/HabilitacaoTitulo.h"
#include "ui/comctrls.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

namespace report {
class Report;
class DataSetSource;
class Label;
class Band;
} // namespace report

class TF_Titulo_Pagar_Detalhe_Modalidade;
class TF_Titulo_Pagar_Detalhe_Custo;
class TF_GerarParcelasContasPagar;
class TF_Titulo_Pagar_Detalhe_Ocorrencia;
class TF_Titulo_Pagar_Detalhe_Anexos;

class TF_Titulo_Pagar_Detalhe : public TF_DetailGrid2, public DetalheTituloPagar {
    VELTA_UI_CLASS("TF_Titulo_Pagar_Detalhe", TF_DetailGrid2)
public:
    // `lista` is the list screen whose Q_TituloPagar the screen edits.
    TF_Titulo_Pagar_Detalhe(ui::Component* AOwner, TF_Titulo_Pagar* lista);
    ~TF_Titulo_Pagar_Detalhe() override;

    // State (see the list screen for AtivaOuDesativa).
    bool AtivaOuDesativa = true;
    int oldOrigem = 0;
    int gerou_parcela = 0;
    // The title's automatic save of this showing was refused (its message
    // was shown): the modality rows' reopening does not try it again.
    bool gravacaoAutomaticaRecusada = false;
    int plano_contas_unificado = 0;
    bool altera_distribuicao = false;
    // The title belongs to a closed incoming invoice (its invoice is "F"):
    // the modality screen opens locked. Read each time the modality screen
    // is opened (NotaEntradaFechada).
    bool v_nota_entrada_fechado = false;
    // Whether the title's invoice (its SEQUENCIAL_NOTA_ENTRADA) is closed, as stored.
    bool NotaEntradaFechada();

    ui::Panel* PanelCabecalho = nullptr;
    ui::data::DBText* DBTextChave = nullptr;
    ui::data::DBEdit* DBEdit20 = nullptr;   // company
    ui::SpeedButton* b_Empresa = nullptr;
    ui::data::DBEdit* DBEdit15 = nullptr;   // species
    ui::SpeedButton* B_Especie = nullptr;
    ui::data::DBEdit* DBEdit1 = nullptr;    // number
    ui::data::DBEdit* DBEdit2 = nullptr;    // supplier
    ui::SpeedButton* b_Fornecedor = nullptr;
    ui::data::DBEdit* DBEdit13 = nullptr;   // collection location
    ui::SpeedButton* B_Local = nullptr;
    ui::Label* LabelEmissaoLocal = nullptr;
    ui::Label* LabelContrato = nullptr;
    ui::data::DBEdit* DBEdit18 = nullptr;   // contract
    ui::SpeedButton* b_Contrato = nullptr;
    ui::Label* LabelDocumento = nullptr;
    ui::data::DBEdit* dbdtDocumento = nullptr;
    ui::SpeedButton* b_Matricula = nullptr;
    ui::data::DBRadioGroup* RG_Origem = nullptr;

    ui::PageControl* PageControl1 = nullptr;
    ui::TabSheet* TS_Documento = nullptr;
    ui::TabSheet* TS_Distribuicao = nullptr;
    ui::TabSheet* TS_Favorecido = nullptr;
    ui::TabSheet* TS_Modalidade = nullptr;
    ui::TabSheet* TS_HistoricoPagamento = nullptr;
    ui::TabSheet* TS_Ocorrencias = nullptr;
    ui::TabSheet* TS_Anexos = nullptr;
    ui::TabSheet* TS_NotaEntrada = nullptr;
    ui::TabSheet* TS_CancelamentoPagFor = nullptr;
    ui::TabSheet* TS_Conversao = nullptr;
    ui::TabSheet* TS_Adiantamentos = nullptr;
    ui::TabSheet* TS_CancelamentoBaixa = nullptr;

    ui::Label* LabelEmissao = nullptr;
    ui::data::DBEdit* DBDateEdit1 = nullptr;   // issue date
    ui::data::DBEdit* DBDateEdit2 = nullptr;   // original due date
    ui::data::DBEdit* DBDateEdit3 = nullptr;   // due date
    ui::data::DBEdit* DBEdit7 = nullptr;       // value
    ui::data::DBEdit* DBEdit4 = nullptr;       // index
    ui::SpeedButton* b_indice = nullptr;
    ui::data::DBText* DBTextValorAtualizado = nullptr;
    ui::data::DBText* DBTextLiquido = nullptr;
    ui::data::DBEdit* DBEdit8 = nullptr;       // fine
    ui::data::DBEdit* dbMultaPerc = nullptr;
    ui::data::DBEdit* DBEdit9 = nullptr;       // daily interest
    ui::data::DBEdit* dbMoraPerc = nullptr;
    ui::data::DBEdit* DBEdit12 = nullptr;      // interest value
    ui::data::DBEdit* DBEdit14 = nullptr;      // expenses
    ui::data::DBEdit* DBEdit11 = nullptr;      // bank's title number
    ui::data::DBEdit* DBEdit10 = nullptr;      // bank
    ui::SpeedButton* b_Banco = nullptr;
    ui::data::DBEdit* dbEdtTaxaBoleto = nullptr;
    ui::data::DBEdit* DBEditDesconto = nullptr;
    ui::data::DBComboBox* DBComboBox1 = nullptr;
    ui::data::DBEdit* DBDateEdit4 = nullptr;   // discount date
    ui::data::DBEdit* DBEdit16 = nullptr;      // daily discount
    ui::data::DBMemo* edmObservacao = nullptr;
    ui::data::DBMemo* edmObservacaoPagEletronico = nullptr;
    ui::SpeedButton* b_parcela = nullptr;

    db::Query* Q_NotaEntrada = nullptr;
    db::DataSource* DS_NotaEntrada = nullptr;
    ui::data::DBGrid* GridNotaEntrada = nullptr;

    // DetalheTituloPagar
    void setAtivaOuDesativa(int valor) override { AtivaOuDesativa = valor != 0; }
    void habilitaParcela(bool ativo) override;
    void NovoRegistro(db::Query* tabela) override;
    void AlteraRegistro(db::Query* tabela) override;
    void ExcluiRegistro(db::Query* tabela) override;
    void MostraSomenteLeitura() override;
    void ReabreTotal(double chave) override;
    bool TemCusto() override;
    void GeraCustoTituloPagar() override;
    void BloqueiaEmpresa() override;
    bool AdiantamentoFornecedorDetalhe() override;
    void HabilitaOrigens(const Pagar::OrigensHabilitadas& origens) override;
    void desabilita_origem_avulso() override;
    ui::WinControl* EditDoCampo(const std::string& coluna) override;

    void FormCreate(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender) override;
    void FormClose(ui::Component* Sender, ui::CloseAction& Action) override;
    void B_NovoClick(ui::Component* Sender) override;
    void B_GravaClick(ui::Component* Sender) override;
    // Refused while the title is shown read-only (AtivaOuDesativa 0).
    void Grava() override;
    void b_parcelaClick(ui::Component* Sender);
    void DBEdit1Exit(ui::Component* Sender);
    void DBEdit15Exit(ui::Component* Sender);
    void RG_OrigemEnter(ui::Component* Sender);
    void RG_OrigemClick(ui::Component* Sender);
    void RG_OrigemChange(ui::Component* Sender);
    void PageControl1Change(ui::Component* Sender);

    // The enabling rules for the current row, state and switches, applied.
    void AtivaDesativaControle();
    void habilita_origem_previsao();
    void HabilitaDataEmissao();
    // Net value and updated value of the row in edit or insert.
    void Calcula_Valor_Liquido();
    // Saves the row outside a transaction; back to edit in every case.
    void Gravar();
    // Reloads the title row from the database (after an occurrence changed it).
    void RecarregaTitulo();
    // The rule inputs of the current row.
    Pagar::EntradaHabilitacao EntradaDasRegras() const;
    void AplicaRegras(const Pagar::EstadoControles& c);
    // Whether the invoices linked to the title are removed by the next save.
    bool DesvinculaNaGravacao() const { return desvincula_; }
    // The invoice header keeps the origin of the titles it opens: the group
    // stays read-only whatever the rules say.
    void TravaOrigem() {
        origemTravada_ = true;
        RG_Origem->setReadOnly(true);
    }

    // ---- Payment history (U_Titulo_Pagar_Detalhe_baixas.cpp) ----
    db::Query* Q_Baixa = nullptr;
    db::DataSource* DSQ_Baixa = nullptr;
    db::Query* Q_ConfigVelta = nullptr;
    db::Query* Q_Resumo = nullptr;
    db::DataSource* DS_Resumo = nullptr;
    std::string sql_baixa;   // the history's own text, reloaded before every open
    ui::data::DBGrid* DBGrid1 = nullptr;
    ui::Panel* pHistoricoRodape = nullptr;
    ui::Panel* pMoedaNacional = nullptr;
    ui::Panel* pMoedaEstrangeira = nullptr;
    ui::Panel* pCotacao = nullptr;
    ui::Panel* pLegenda = nullptr;
    ui::Label* lbMoedaNacional = nullptr;
    ui::Label* lbMoedaEstrangeira = nullptr;
    ui::Label* lbLiquidadoN = nullptr;
    ui::data::DBText* DBTextLiquidadoN = nullptr;
    ui::Label* lbLiquidado1 = nullptr;
    ui::data::DBText* DBTextLiquidado1 = nullptr;
    ui::Label* lbLiquidado2 = nullptr;
    ui::data::DBText* DBTextLiquidado2 = nullptr;
    ui::Label* lbEmAberto = nullptr;
    ui::Label* TextEmAberto = nullptr;
    ui::SpeedButton* b_imprimir = nullptr;
    ui::PopupMenu* PopupHistorico = nullptr;
    ui::MenuItem* MenuItem6 = nullptr;
    std::unique_ptr<report::Report> RB_Relatorio;

    // The title's payments, reversals subtracted, that no modality pays; the
    // history is left filtered until its next open.
    double TotalBaixas();
    // Opens the history unfiltered, then the configuration and the summary.
    void AbreHistorico();
    void ReabreBaixa();
    void ExibePaineisMoeda(bool estrangeira);
    void LegendasMoeda();
    void HistoricoPagamentoShow();
    void Q_BaixaAfterOpen(db::DataSet& d);
    void Q_ResumoAfterOpen(db::DataSet& d);
    void DBGrid1DrawColumnCell(ui::Component* Sender, const ui::data::Rect& Rect, int DataCol,
                               ui::data::Column* Column, ui::data::GridDrawState State);
    void b_imprimirClick(ui::Component* Sender);
    void MenuItem6Click(ui::Component* Sender);
    void RB_RelatorioBeforePrint();

    // ---- Modality rows (U_Titulo_Pagar_Detalhe_modalidades.cpp) ----
    db::Query* Q_Titulo_Modalidade = nullptr;
    db::UpdateSql* Upd_Titulo_Modalidade = nullptr;
    db::DataSource* DS_Titulo_Modalidade = nullptr;
    db::Query* Q_Total_Modalidade = nullptr;
    ui::Panel* pModalidadeTopo = nullptr;
    ui::data::DBText* DBTextValorCarteira = nullptr;
    ui::SpeedButton* SpeedButton1 = nullptr;   // "Ad&iciona"
    ui::SpeedButton* SpeedButton2 = nullptr;   // "&Modifica"
    ui::SpeedButton* SpeedButton3 = nullptr;   // "Excl&ui"
    ui::data::DBGrid* DBGrid3 = nullptr;
    ui::PopupMenu* PopupModalidade = nullptr;
    // The modality screen; set to a test double or created on first use.
    TelaModalidadeTitulo* telaModalidade = nullptr;

    void AbreModalidades();
    void ReabreModalidades();
    void Q_Titulo_ModalidadeAfterOpen(db::DataSet& d);
    void Q_Titulo_ModalidadeAfterInsert(db::DataSet& d);
    void Q_Titulo_ModalidadeBeforePost(db::DataSet& d);
    void ValidaFavorecidoModalidade();
    void SpeedButton1Click(ui::Component* Sender);
    void SpeedButton2Click(ui::Component* Sender);
    void SpeedButton3Click(ui::Component* Sender);

    // ---- Cost distribution (U_Titulo_Pagar_Detalhe_custos.cpp) ----
    db::Query* Q_Custo_Titulo_Pagar = nullptr;
    db::UpdateSql* Upd_Custo_Titulo_Pagar = nullptr;
    db::DataSource* DS_Custo_Titulo_Pagar = nullptr;
    db::Query* Q_Total_Custo = nullptr;
    db::DataSource* DS_Total_Custo = nullptr;
    ui::Panel* pCustoTopo = nullptr;
    ui::Panel* pTabelaRateio = nullptr;   // shown with the unified chart of accounts
    ui::data::DBText* DBTextValorTitulo = nullptr;
    ui::data::DBText* DBTextDistribuido = nullptr;
    ui::Label* DBTextADistribuir = nullptr;   // "A Distribuir": the rest, else the title's value
    ui::SpeedButton* b_adiciona = nullptr;
    ui::SpeedButton* b_modifica = nullptr;
    ui::SpeedButton* b_exclui = nullptr;
    ui::data::DBGrid* DBGrid2 = nullptr;
    ui::PopupMenu* PopupCusto = nullptr;
    ui::Edit* Edit2 = nullptr;                // distribution table
    ui::SpeedButton* SpeedButton4 = nullptr;
    ui::Label* LabelTabelaRateio = nullptr;
    ui::SpeedButton* SpeedButton5 = nullptr;
    // The row screen; created on first use, released with this screen.
    TF_Titulo_Pagar_Detalhe_Custo* TelaCusto();

    void AbreCustos();
    void ReabreTotalCusto();
    // Whether the user may do the operation (0 add, 1 change, 2 delete);
    // otherwise shows the refusal and aborts.
    bool VerificaPermissaoDistribuicao(int operacao);
    // The distribution of a species that requires one must add up to the
    // value; otherwise the refusal and an abort.
    void Verifica_Rateio();
    void b_adicionaClick(ui::Component* Sender);
    void b_modificaClick(ui::Component* Sender);
    void b_excluiClick(ui::Component* Sender);
    void Q_Custo_Titulo_PagarAfterInsert(db::DataSet& d);
    void Q_Custo_Titulo_PagarBeforePost(db::DataSet& d);
    void Q_Custo_Titulo_PagarAfterPost(db::DataSet& d);
    void Q_Custo_Titulo_PagarBeforeDelete(db::DataSet& d);
    void Q_Custo_Titulo_PagarAfterScroll(db::DataSet& d);
    void Q_Total_CustoAfterOpen(db::DataSet& d);
    void Edit2Exit(ui::Component* Sender);
    void SpeedButton4Click(ui::Component* Sender);
    void SpeedButton5Click(ui::Component* Sender);
    // The regeneration of an invoice title's distribution by the database.
    void RegeraCustoNota();

    // Hooks of the satellite screens that arrive later; empty until installed.
    std::function<void()> GeraParcelas;
    std::function<void()> GeraCusto;

    // Header pickers and exits, charge fields and currency of the title.
    ui::Panel* pnlFechamentoCambio = nullptr;
    ui::data::DBEdit* DBEditDataFechamento = nullptr;   // exchange-closing date
    ui::data::DBEdit* DBEdit3 = nullptr;                // exchange-closing rate
    ui::Label* LabelCotacaoDia = nullptr;
    ui::data::DBText* DBTextCotacaoDia = nullptr;
    void b_EmpresaClick(ui::Component* Sender);
    void B_LocalClick(ui::Component* Sender);
    void B_EspecieClick(ui::Component* Sender);
    void b_FornecedorClick(ui::Component* Sender);
    void b_BancoClick(ui::Component* Sender);
    void b_indiceClick(ui::Component* Sender);
    void b_MatriculaClick(ui::Component* Sender);
    void DBEdit20Exit(ui::Component* Sender);
    void DBEdit13Exit(ui::Component* Sender);
    void DBEdit2Exit(ui::Component* Sender);
    void DBEdit10Exit(ui::Component* Sender);
    void DBEdit4Exit(ui::Component* Sender);
    void DBEdit7Exit(ui::Component* Sender);
    void dbMultaPercExit(ui::Component* Sender);
    void DBEdit8Exit(ui::Component* Sender);
    void dbMoraPercExit(ui::Component* Sender);
    void DBEdit12Exit(ui::Component* Sender);
    void DBEdit9Exit(ui::Component* Sender);
    void DBEdit16Exit(ui::Component* Sender);
    void DBEditDescontoExit(ui::Component* Sender);
    void DBComboBox1Exit(ui::Component* Sender);
    void dbEdtTaxaBoletoExit(ui::Component* Sender);
    void DBDateEdit2Exit(ui::Component* Sender);
    void ExibeFechamentoCambio();
    std::string CifraMoeda(double codigo);
    double ValorIndice(double indice);
    void BuscaLocalCobranca();
    // Raises "Empresa não permitida!" (focus on `controle`) for a company the
    // user may not use.
    void VerificaEmpresaPermitida(int codigo, ui::WinControl* controle);
    // The minimum term on closing: false (after its message) keeps the screen open.
    bool VerificaPrazoMinimo();

    // ---- Installments (U_Titulo_Pagar_Detalhe_parcelas.cpp) ----
    // The installment dialog; created on first use, released with this screen.
    TF_GerarParcelasContasPagar* TelaParcelas();
    // Prepares and shows the installment dialog, then reopens the list on the
    // last installment stored (or on the current title when none was).
    void MostraGerarParcelas();
    // The list reopened on one key, in edit, with the cost rows of that key.
    void ReabreListaNaChave(double chave);
    // The list back to its open titles after installments were generated.
    void AtualizaListaAposParcelas();

    // ---- Occurrences and cancelled settlements (U_Titulo_Pagar_Detalhe_ocorrencias.cpp) ----
    db::Query* Q_HistoricoOcorrencia = nullptr;
    db::UpdateSql* Upd_HistoricoOcorrencia = nullptr;
    db::DataSource* DS_HistoricoOcorrencia = nullptr;
    ui::Panel* pOcorrenciaTopo = nullptr;
    ui::SpeedButton* b_add_ocorrencia = nullptr;
    ui::SpeedButton* b_del_ocorrencia = nullptr;
    ui::data::DBGrid* DBGridOcorrencias = nullptr;
    ui::PopupMenu* PopupOcorrencia = nullptr;
    db::Query* Q_HistoricoCancelamento = nullptr;
    db::DataSource* DS_HistoricoCancelamento = nullptr;
    ui::data::DBGrid* DBGridCancelamento = nullptr;
    // The occurrence dialog; created on first use, released with this screen.
    TF_Titulo_Pagar_Detalhe_Ocorrencia* TelaOcorrencia();
    void AbreOcorrencias();
    void AbreHistoricoCancelamento();
    void b_add_ocorrenciaClick(ui::Component* Sender);
    void b_del_ocorrenciaClick(ui::Component* Sender);
    void Q_HistoricoOcorrenciaAfterInsert(db::DataSet& d);
    void Q_HistoricoOcorrenciaBeforePost(db::DataSet& d);
    void Q_HistoricoOcorrenciaBeforeDelete(db::DataSet& d);
    void Q_HistoricoCancelamentoAfterOpen(db::DataSet& d);
    // A click on the "Descrição" column shows the occurrence's observation.
    void DBGridOcorrenciasCellClick(ui::Component* Sender, ui::data::Column* Column);

    // ---- Attachments and the invoices' dialogs (U_Titulo_Pagar_Detalhe_abaanexos.cpp) ----
    db::Query* Q_TituloPagarAnexos = nullptr;
    db::UpdateSql* UPD_TituloPagarAnexos = nullptr;
    db::DataSource* DS_TituloPagarAnexos = nullptr;
    ui::Panel* pAnexosTopo = nullptr;
    ui::SpeedButton* B_AdicionaAnexos = nullptr;
    ui::SpeedButton* B_ModificaAnexos = nullptr;
    ui::SpeedButton* B_ExcluiAnexos = nullptr;
    ui::SpeedButton* B_ArquivoAnexos = nullptr;   // the grid's "Arquivo": opens the file
    ui::data::DBGrid* cxGridAnexos = nullptr;
    ui::PopupMenu* PopupAnexos = nullptr;
    ui::Panel* pNotaEntradaTopo = nullptr;
    ui::SpeedButton* B_AnexosNotaEntrada = nullptr;
    ui::SpeedButton* B_Vencimentos = nullptr;
    ui::PopupMenu* PopupNotaEntrada = nullptr;
    ui::MenuItem* Vencimentos1 = nullptr;
    // The attachment dialog; created on first use, released with this screen.
    TF_Titulo_Pagar_Detalhe_Anexos* TelaAnexos();
    void AbreAnexos();
    void tabAnexosShow(ui::Component* Sender);
    void B_AdicionaAnexosClick(ui::Component* Sender);
    void B_ModificaAnexosClick(ui::Component* Sender);
    void B_ExcluiAnexosClick(ui::Component* Sender);
    void B_ArquivoAnexosClick(ui::Component* Sender);
    void cxGridAnexosDBTVDblClick(ui::Component* Sender);
    void Q_TituloPagarAnexosAfterInsert(db::DataSet& d);
    void Q_TituloPagarAnexosBeforePost(db::DataSet& d);
    void Q_NotaEntradaAfterScroll(db::DataSet& d);
    void B_AnexosNotaEntradaClick(ui::Component* Sender);
    void B_VencimentosClick(ui::Component* Sender);

    // ---- Contract, payee, exchange rate, conversions, advances and cancelled
    // electronic payments (U_Titulo_Pagar_Detalhe_vinculos.cpp) ----
    ui::Label* lblFavorecido = nullptr;
    ui::data::DBEdit* edtFavorecido = nullptr;      // CODIGO_FAVORECIDO
    ui::SpeedButton* btnFavorecido = nullptr;
    ui::data::DBText* DBTextRazaoFavorecido = nullptr;
    ui::Label* lblCNPJ = nullptr;
    ui::data::DBEdit* edtCGCFavorecido = nullptr;   // CGC_FAVORECIDO
    ui::data::DBText* DBTextBancoFav = nullptr;
    ui::data::DBText* DBTextAgenciaFav = nullptr;
    ui::data::DBText* DBTextContaFav = nullptr;
    db::Query* Q_Aux = nullptr;
    db::Query* Q_Cotacao = nullptr;
    db::DataSource* DS_Cotacao = nullptr;
    db::Query* Q_Conversao = nullptr;
    db::Query* Q_ConversaoOrigem = nullptr;
    db::Query* Q_ConversaoDestino = nullptr;
    db::DataSource* DS_ConversaoOrigem = nullptr;
    db::DataSource* DS_ConversaoDestino = nullptr;
    ui::Panel* pConversaoTopo = nullptr;
    ui::Label* lblConversaoNumero = nullptr;
    ui::Label* lblConversaoData = nullptr;
    ui::Label* lblConversaoValor = nullptr;
    ui::data::DBGrid* dbg_Origem = nullptr;
    ui::data::DBGrid* dbg_Destino = nullptr;
    db::Query* Q_Total = nullptr;
    db::DataSource* DS_Total = nullptr;
    db::Query* Q_TipoBaixa = nullptr;
    db::DataSource* DS_TipoBaixa = nullptr;
    ui::Panel* p_Total = nullptr;
    ui::GroupBox* gbTipoBaixa = nullptr;
    ui::data::DBGrid* DBGridTipoBaixa = nullptr;
    db::Query* Q_TitulosAdiantamento = nullptr;
    db::DataSource* DS_TitulosAdiantamento = nullptr;
    ui::data::DBGrid* DBGridTitulosAdiantamento = nullptr;
    db::Query* Q_HistoricoCancelamentoPagFor = nullptr;
    db::DataSource* DS_HistoricoCancelamentoPagFor = nullptr;
    ui::data::DBGrid* DBGridCancelamentoPagFor = nullptr;
    void B_ContratoClick(ui::Component* Sender);
    void DBEdit18Exit(ui::Component* Sender);
    void btnFavorecidoClick(ui::Component* Sender);
    void edtFavorecidoExit(ui::Component* Sender);
    // The document label and mask of the payee for a person kind ("J" or other).
    void MostraDocumentoFavorecido(const std::string& tipoPessoa);
    void Q_CotacaoBeforeOpen(db::DataSet& d);
    // Reopens the exchange rate, the conversion, the advance lists and the
    // cancelled electronic payments of the current title.
    void AbreVinculos();
    void dbg_OrigemDrawColumnCell(ui::Component* Sender, const ui::data::Rect& Rect, int DataCol,
                                  ui::data::Column* Column, ui::data::GridDrawState State);
    void dbg_DestinoDrawColumnCell(ui::Component* Sender, const ui::data::Rect& Rect, int DataCol,
                                   ui::data::Column* Column, ui::data::GridDrawState State);

private:
    void MontaAbaHistorico();
    void MontaAbaModalidade();
    void MontaAbaCusto();
    void LiberaAbaCusto();
    void AplicaRegrasCusto(const Pagar::EstadoControles& c);
    // Saves the title row when it is new or its value changed.
    bool SalvaTituloParaCusto(bool tambemEmEdicao);
    bool TituloDaNotaBloqueado();
    ui::Ptr<TF_Titulo_Pagar_Detalhe_Custo> telaCusto_;
    friend class TF_GerarParcelasContasPagar;
    ui::Ptr<TF_GerarParcelasContasPagar> telaParcelas_;
    void LiberaParcelas();
    friend class TF_Titulo_Pagar_Detalhe_Ocorrencia;
    ui::Ptr<TF_Titulo_Pagar_Detalhe_Ocorrencia> telaOcorrencia_;
    void MontaAbaOcorrencias();
    void LiberaOcorrencias();
    friend class TF_Titulo_Pagar_Detalhe_Anexos;
    ui::Ptr<TF_Titulo_Pagar_Detalhe_Anexos> telaAnexos_;
    void MontaAbaAnexos();
    void LiberaAnexos();
    void MontaAbasVinculos();
    void LiberaVinculos();
    void DesenhaConversao(ui::data::DBGrid* grade, db::DataSet& d, const ui::data::Rect& Rect, int DataCol,
                          ui::data::Column* Column, ui::data::GridDrawState State);
    std::unique_ptr<custos::DonoCusto> donoCusto_;
    void LiberaAbas();
    TF_Titulo_Pagar_Detalhe_Modalidade* TelaModalidade();
    std::unique_ptr<report::DataSetSource> fonteBaixa_;
    report::Label* rbLiquidadoN_ = nullptr;
    report::Label* rbValorLiquidadoN_ = nullptr;
    report::Label* rbLiquidado1_ = nullptr;
    report::Label* rbValorLiquidado1_ = nullptr;
    report::Label* rbEmAberto_ = nullptr;
    report::Label* rbValorEmAberto_ = nullptr;
    report::Label* rbCabecalho_[5] = {};
    db::DataSet& Linha() const;
    void ReabreNotas();
    void MostraAbasComRegistros();
    void AoGravar();
    TF_Titulo_Pagar* lista_ = nullptr;
    bool desvincula_ = false;
    bool origemTravada_ = false;
    bool notasRemovidas_ = false;   // unlinked by the last save, not yet reread
    bool parcelaHabilitada_ = true;
    void LigaCabecalho();
    void escreveEscolha(ui::data::DBEdit* edit, const char* campo, const core::Variant& valor,
                        void (TF_Titulo_Pagar_Detalhe::*saida)(ui::Component*));
    std::optional<int> MoedaConfigurada(const char* coluna) const;
    void MostraCotacaoDia();
    bool TemLocalCobrancaPadrao() const;
    void AplicaEncargo(void (*regra)(Pagar::Encargos&));
    void MostraDesconto(bool focaTipo);
};

extern TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe;
