#pragma once
// TF_NotasEntradaDetalhe: the invoice header screen. It edits the current row
// of the list's Q_Nota_Entrada through controls bound to the list's
// DS_Nota_Entrada and saves it with the detail protocol (Grava). Its pages
// follow the invoice's origin and category: "Dados" (document, parties,
// values, transport, accounting, energy bill), one item page (supply,
// services, description, species or return items), "Impostos" (main-tax and
// other-tax lines) and "Financeiro". The screen owns the datasets of those
// pages; the satellite screens bind their controls to its data sources.
#include <functional>
#include <memory>
#include <string>

#include "framework/C_DetailGrid2.h"
#include "incoming/costs/DonoCustos.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/updatesql.h"
#include "ui/comctrls.h"
#include "ui/dialogs.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/stdctrls.h"

class TF_NotasEntradaDetalheItem;
class TF_NotasEntradaDetalheTributacao;
class TF_NotasEntradaDetalheOutraTributacao;
class TF_NotasEntradaDetalheItemNota;
class TF_NotasEntradaDetalheItemEspecie;
class TF_NotasEntradaDetalheItemDevolucao;
class TF_NotasEntradaDetalheCusto;
class TF_NotasEntradaFrete;

// How the header makes and drives the item screen, which lives in a unit of
// its own: that unit installs the hook (InstalaTelaItemEntrada) and the
// header creates the screen with it when the header is created. Without a
// hook the header has no item screen and "Modifica" does nothing.
struct TelaItemEntrada {
    // Creates the item screen (owned by `dono`) and sets its global instance.
    std::function<TF_DetailGrid2*(ui::Component* dono)> cria;
    // Before a change of an existing item: the warehouse edit and its search
    // opened, the material search closed, the material code read-only.
    std::function<void(TF_DetailGrid2& tela)> preparaAlteracao;
    // The current item's VALOR_ICMS_ST changed: its CFOP's operation and kind
    // (OPERACAO, TIPO_NATUREZA of the row, as text) and the new value.
    std::function<void(TF_DetailGrid2& tela, const std::string& operacao, const std::string& tipoNatureza,
                       double valorIcmsSt)>
        valorIcmsStAlterado;
};

// The display formats the header gives the item columns when its items open.
void FormataItensEntrada(db::DataSet& itens);

void InstalaTelaItemEntrada(TelaItemEntrada tela);
const TelaItemEntrada& TelaItemEntradaInstalada();

class TF_NotasEntradaDetalhe : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_NotasEntradaDetalhe", TF_DetailGrid2)
public:
    // `fonte` is the list's DS_Nota_Entrada.
    TF_NotasEntradaDetalhe(ui::Component* AOwner, db::DataSource* fonte);
    ~TF_NotasEntradaDetalhe() override;

    // ---- pages
    ui::PageControl* PageControl1 = nullptr;
    ui::TabSheet* TabSheet1 = nullptr;    // "Dados"
    ui::TabSheet* TabSheet2 = nullptr;    // supply items
    ui::TabSheet* TabSheet7 = nullptr;    // description items
    ui::TabSheet* TabSheet8 = nullptr;    // species items
    ui::TabSheet* TabSheet4 = nullptr;    // customer-return items
    ui::TabSheet* TabSheet10 = nullptr;   // service items
    ui::TabSheet* TabSheet3 = nullptr;    // "Impostos"
    ui::TabSheet* TabSheetVencimentos = nullptr;   // "Vencimentos": the payable titles, on every invoice
    ui::TabSheet* TabSheet9 = nullptr;    // "Financeiro"
    ui::TabSheet* TabSheetRateioFrete = nullptr;   // "Rateio de Frete"

    // ---- "Dados": document and parties
    ui::Panel* PanelDocumento = nullptr;
    ui::data::DBEdit* DBEdtModeloDocumento = nullptr;
    ui::SpeedButton* b_modelo_documento = nullptr;
    ui::data::DBText* DBText_ModeloDocumento = nullptr;
    ui::data::DBEdit* DBEdit_Especie = nullptr;
    ui::data::DBEdit* DBEdit44 = nullptr;           // SERIE
    ui::data::DBEdit* DBEdit4 = nullptr;            // NOTA_ENTRADA
    ui::Label* Label_Documento = nullptr;
    ui::data::DBEdit* DBEdit_Documento = nullptr;   // DOCUMENTO
    ui::Label* Label_a = nullptr;
    ui::data::DBEdit* DBEdit_Complemento = nullptr; // NUMERO_COMPLEMENTO
    ui::data::DBEdit* DBEdit5 = nullptr;            // CODIGO_EMPRESA
    ui::SpeedButton* b_empresa = nullptr;
    ui::data::DBText* DBText_Empresa = nullptr;
    ui::data::DBEdit* DBEdit_Categoria = nullptr;
    ui::SpeedButton* b_categoria = nullptr;
    ui::data::DBText* DBText_Categoria = nullptr;
    ui::Label* Label_Parte = nullptr;               // "Fornecedor" / "Cliente"
    ui::data::DBEdit* DBEdit_CgcFornecedor = nullptr;   // the party edit (CGC)
    ui::SpeedButton* b_fornecedor = nullptr;
    ui::data::DBEdit* DBEdit_Fornecedor = nullptr;  // CODIGO_CLIENTE_FORNECEDOR
    ui::data::DBEdit* DBEdit_RazaoSocial = nullptr; // the party's name
    ui::data::DBEdit* DBEdit_Emissao = nullptr;
    ui::data::DBEdit* DBEdit_Entrada = nullptr;
    ui::data::DBEdit* DBEdit_ChaveAcessoNFe = nullptr;
    ui::data::DBEdit* DBEdit_PropriedadeRural = nullptr;
    ui::SpeedButton* b_propriedade = nullptr;
    ui::data::DBText* DBText_PropriedadeRural = nullptr;
    ui::Label* Label_UFDestino = nullptr;
    ui::data::DBLookupComboBox* DBCombo_UFDestino = nullptr;
    ui::data::DBLookupComboBox* DBCombo_UF = nullptr;
    ui::data::DBEdit* DBEdit_Indice = nullptr;
    ui::SpeedButton* b_indice = nullptr;
    ui::data::DBText* DBText_Indice = nullptr;

    // ---- "Dados": values
    ui::GroupBox* GroupBoxValores = nullptr;
    ui::data::DBEdit* DBEdit_TotalProdutos = nullptr;
    ui::data::DBEdit* DBEdit_Descontos = nullptr;
    ui::data::DBEdit* DBEdit_Frete = nullptr;
    ui::data::DBEdit* DBEdit_Despesas = nullptr;
    ui::data::DBEdit* DBEdit_ValorIPI = nullptr;
    ui::data::DBEdit* DBEdit_SubstituicaoICMS = nullptr;
    ui::data::DBEdit* DBEdit_ValorServico = nullptr;
    ui::data::DBEdit* DBEdit_ValorTotal = nullptr;

    // ---- "Dados": accounting, energy bill, stamped invoice
    ui::Panel* PanelContabil = nullptr;
    ui::Label* Label_Empenho = nullptr;
    ui::data::DBEdit* DBEdit_Empenho = nullptr;
    ui::SpeedButton* b_empenho = nullptr;
    ui::data::DBText* DBText_Empenho = nullptr;
    ui::data::DBEdit* DBEdit_ObjetoCusto = nullptr;
    ui::SpeedButton* b_objeto_custo = nullptr;
    ui::data::DBText* DBText_ObjetoCusto = nullptr;
    ui::Panel* PanelEnergia = nullptr;
    ui::data::DBLookupComboBox* DBCombo_TipoLigacao = nullptr;
    ui::data::DBLookupComboBox* DBCombo_GrupoTensao = nullptr;
    ui::Panel* PanelTimbrado = nullptr;
    ui::data::DBEdit* DBEdit_NumeroTimbrado = nullptr;
    ui::data::DBEdit* DBEdit_ValidadeTimbrado = nullptr;
    ui::data::DBComboBox* DBCombo_FormaPagamento = nullptr;

    // ---- "Dados": complement (transport, purchase order, weights) and observations
    ui::GroupBox* GroupBoxComplemento = nullptr;
    ui::Panel* PanelTransporte = nullptr;
    ui::Label* Label_ModalidadeFrete = nullptr;
    ui::data::DBLookupComboBox* DBCombo_ModalidadeFrete = nullptr;
    ui::Label* Label_Transportadora = nullptr;
    ui::data::DBEdit* DBEdit_Transportadora = nullptr;
    ui::SpeedButton* b_transportadora = nullptr;
    ui::data::DBText* DBText_Transportadora = nullptr;
    ui::Label* Label_Placa = nullptr;
    ui::data::DBEdit* DBEdit_Placa = nullptr;
    ui::data::DBEdit* DBEdit_UFPlaca = nullptr;
    ui::Label* Label_ModalidadeTransporte = nullptr;
    ui::data::DBEdit* DBEdit_ModalidadeTransporte = nullptr;
    ui::SpeedButton* b_modalidade_transporte = nullptr;
    ui::data::DBText* DBText_ModalidadeTransporte = nullptr;
    ui::Panel* PanelOrdemCompra = nullptr;
    ui::Label* Label_OrdemCompra = nullptr;
    ui::data::DBEdit* DBEdit_OrdemCompra = nullptr;
    ui::SpeedButton* b_ordem_compra = nullptr;
    ui::data::DBEdit* DBEdit_PesoBruto = nullptr;
    ui::data::DBEdit* DBEdit_PesoLiquido = nullptr;
    ui::data::DBEdit* DBEdit_OrigemFrete = nullptr;
    ui::SpeedButton* b_origem_frete = nullptr;
    ui::data::DBText* DBText_OrigemFrete = nullptr;
    ui::data::DBEdit* DBEdit_DestinoFrete = nullptr;
    ui::SpeedButton* b_destino_frete = nullptr;
    ui::data::DBText* DBText_DestinoFrete = nullptr;
    ui::data::DBMemo* DBMemo_Observacoes = nullptr;
    ui::data::DBMemo* DBMemo_ObservacaoLivro = nullptr;

    // ---- item pages
    ui::data::DBGrid* DBGrid_Itens = nullptr;          // supply items
    ui::SpeedButton* b_modifica_item = nullptr;
    ui::data::DBGrid* DBGrid_Servicos = nullptr;       // service items
    ui::SpeedButton* b_modifica_servico = nullptr;
    ui::data::DBGrid* DBGrid_ItemNota = nullptr;       // description items
    ui::data::DBGrid* DBGrid_ItemEspecie = nullptr;    // species items
    ui::data::DBGrid* DBGrid_ItemDevolucao = nullptr;  // return items
    ui::PopupMenu* PopupItens = nullptr;
    ui::MenuItem* ModificaItem1 = nullptr;
    ui::SpeedButton* b_modifica_item_nota = nullptr;       // description items
    ui::SpeedButton* b_modifica_item_especie = nullptr;    // species items
    ui::SpeedButton* b_modifica_item_devolucao = nullptr;  // return items
    ui::PopupMenu* PopupItemEspecie = nullptr;
    ui::MenuItem* ModificaEspecie1 = nullptr;
    ui::PopupMenu* PopupItemDevolucao = nullptr;
    ui::MenuItem* AdicionaDevolucao1 = nullptr;            // hidden and disabled
    ui::MenuItem* ModificaDevolucao1 = nullptr;
    ui::MenuItem* ExcluiDevolucao1 = nullptr;              // hidden and disabled

    // ---- "Impostos"
    ui::GroupBox* GroupBoxTributacao = nullptr;        // main taxes
    ui::data::DBGrid* DBGrid_Tributacao = nullptr;
    ui::SpeedButton* b_update_tributacao = nullptr;
    ui::PopupMenu* PopupTributacao = nullptr;
    ui::MenuItem* Adicionar1 = nullptr;
    ui::MenuItem* ModificaTributacao1 = nullptr;
    ui::MenuItem* Excluir1 = nullptr;
    ui::GroupBox* GroupBoxOutrosImpostos = nullptr;    // "Outros Impostos"
    ui::data::DBGrid* DBGrid_OutraTributacao = nullptr;
    ui::SpeedButton* b_adiciona_outra = nullptr;
    ui::SpeedButton* b_modifica_outra = nullptr;
    ui::SpeedButton* b_exclui_outra = nullptr;
    ui::PopupMenu* PopupOutraTributacao = nullptr;
    ui::MenuItem* Adiciona2 = nullptr;
    ui::MenuItem* Modifica2 = nullptr;
    ui::MenuItem* Exclui2 = nullptr;

    // ---- "Financeiro"
    ui::Panel* PanelRateio = nullptr;
    ui::data::DBGrid* DBGrid_Custo = nullptr;
    ui::Panel* PanelBotoesCusto = nullptr;
    ui::SpeedButton* b_adiciona_custo = nullptr;
    ui::SpeedButton* b_modifica_custo = nullptr;
    ui::SpeedButton* b_exclui_custo = nullptr;
    ui::PopupMenu* PopupCusto = nullptr;
    ui::MenuItem* AdicionaCusto1 = nullptr;
    ui::MenuItem* ModificaCusto1 = nullptr;
    ui::MenuItem* ExcluiCusto1 = nullptr;
    ui::Panel* PanelTotalCusto = nullptr;
    ui::data::DBText* DBText_ValorNota = nullptr;     // the invoice's VALOR_TOTAL
    ui::data::DBText* DBText_Distribuido = nullptr;   // VALOR_DISTRIBUIDO
    ui::data::DBText* DBText_ADistribuir = nullptr;   // A_DISTRIBUIR
    ui::Label* Label_TabelaRateio = nullptr;
    ui::Edit* Edit_TabelaRateio = nullptr;
    ui::SpeedButton* b_tabela_rateio = nullptr;
    ui::Label* Label_DescricaoRateio = nullptr;       // read by the apply confirmation; nothing fills it
    ui::SpeedButton* b_aplica_rateio = nullptr;

    // ---- "Rateio de Frete"
    ui::data::DBGrid* DBGrid6 = nullptr;
    ui::Panel* PanelBotoesFrete = nullptr;
    ui::SpeedButton* b_modifica_frete = nullptr;
    ui::PopupMenu* PopupFrete = nullptr;
    ui::MenuItem* AdicionaFrete1 = nullptr;
    ui::MenuItem* ModificaFrete1 = nullptr;
    ui::MenuItem* ExcluiFrete1 = nullptr;

    // ---- "Vencimentos": the invoice's payable titles
    ui::GroupBox* GroupBoxVencimentos = nullptr;       // "Vencimentos"
    ui::data::DBGrid* DBGrid_Vencimentos = nullptr;    // over Q_Titulo_Pagar
    ui::SpeedButton* b_add_vencimento = nullptr;
    ui::SpeedButton* b_modifica_vencimento = nullptr;
    ui::SpeedButton* b_exclui_vencimento = nullptr;
    db::DataSource* DS_Titulo_Pagar = nullptr;

    // ---- datasets
    db::Query* Q_Parametros = nullptr;
    db::Query* Q_Item_Entrada = nullptr;
    db::UpdateSql* Upd_Item_Entrada = nullptr;
    db::DataSource* DS_Item_Entrada = nullptr;
    db::Query* Q_ItemNotaServico = nullptr;
    db::DataSource* DS_ItemNotaServico = nullptr;
    db::UpdateSql* Upd_ItemNota = nullptr;
    db::Query* Q_ItemEspecieNota = nullptr;
    db::DataSource* DS_ItemEspecieNota = nullptr;
    db::UpdateSql* Upd_ItemEspecieNota = nullptr;
    db::Query* Q_Item_Devolucao = nullptr;
    db::DataSource* DS_Item_Devolucao = nullptr;
    db::UpdateSql* Upd_Item_Devolucao = nullptr;
    db::Query* Q_Grid_Tributacao = nullptr;
    db::UpdateSql* UPD_grid_Tributacao = nullptr;
    db::DataSource* ds_grid_tributacao = nullptr;
    db::Query* Q_Outra_Tributacao = nullptr;
    db::UpdateSql* Upd_Outra_Tributacao = nullptr;
    db::DataSource* DS_Outra_Tributacao = nullptr;
    db::Query* Q_DistribuicaoCusto = nullptr;
    db::DataSource* DS_DistribuicaoCusto = nullptr;
    db::UpdateSql* Upd_DistribuicaoCusto = nullptr;
    db::Query* Q_Total_Custo = nullptr;
    db::DataSource* DS_Total_Custo = nullptr;
    db::Query* Q_validaAlteracaoDistribuicao = nullptr;
    db::Query* Q_Frete_Nota = nullptr;
    db::UpdateSql* Upd_Frete_Nota = nullptr;
    db::DataSource* DS_Frete_Nota = nullptr;
    db::Query* Q_Titulo_Pagar = nullptr;
    db::Query* Q_Vencimentos_Nota = nullptr;
    db::DataSource* DS_Vencimentos_Nota = nullptr;
    db::Query* Q_ContaContabil = nullptr;
    db::Query* Q_ValidaEmissaoCompra = nullptr;
    db::Query* Q_UF = nullptr;
    db::DataSource* DS_UF = nullptr;
    db::Query* Q_UF_Destino = nullptr;
    db::DataSource* DS_UF_Destino = nullptr;
    db::Query* qryTipoLigacao = nullptr;
    db::DataSource* dsTipoLigacao = nullptr;
    db::Query* qryGrupoTensao = nullptr;
    db::DataSource* dsGrupoTensao = nullptr;
    db::Query* Q_ModalidadeFrete = nullptr;
    db::DataSource* DS_ModalidadeFrete = nullptr;

    // ---- screen state
    int GERAR_ITEM_ENTRADA = 0;
    bool alterou_tributacao = false;
    int numero_antigo = 0;
    std::string Log_Velta, Usuario;
    double new_descontos = 0, old_descontos = 0;
    double vnotaTransferenciaICMS = 0;
    double V_PossuiRegimeEspecial = 0;
    int plano_contas_unificado = 0;
    int vRealizaApontamentoRetornoNotaRemessa = 0;
    bool v_AlterouQuery = false, v_ConfirmaAlteracao = false;
    bool nota_suprimento = false;

    // The satellite screens this header made (the global instances point to
    // those of the header shown last).
    TF_NotasEntradaDetalheOutraTributacao* TelaOutraTributacao = nullptr;
    TF_NotasEntradaDetalheTributacao* TelaTributacao = nullptr;
    // The item screens of producer notes and customer returns, made with the
    // header and released with it.
    TF_NotasEntradaDetalheItemNota* TelaItemNota = nullptr;
    TF_NotasEntradaDetalheItemEspecie* TelaItemEspecie = nullptr;
    TF_NotasEntradaDetalheItemDevolucao* TelaItemDevolucao = nullptr;
    TF_NotasEntradaDetalheCusto* TelaCusto = nullptr;
    TF_NotasEntradaFrete* TelaFrete = nullptr;
    // The search text and the answer of the last rateio-table search.
    std::string SQL;
    core::Variant Result;

    // The item screen made through the installed hook (null without one).
    TF_DetailGrid2* TelaItem() const { return telaItem_; }

    // ---- operations
    void MostraFolders();
    void Valida_UF_Destino();
    void ExibeChaveAcesso();
    void ConfiguraLigacaoTensao();
    void ExibePlacaVeiculo(bool exibe);
    void SetarNotaSuprimento(int nota_suprimento);
    bool usuario_autorizado_alterar_notas();
    // True when the invoice's category asks for the check of purchase-order
    // emission dates; false otherwise, a missing category included.
    bool validar_emissao_compra();
    // Reopens Q_ContaContabil for the account and the invoice's company and
    // sets the invoice's cost object accordingly.
    void verifica_conta_contabil(double codigo_empenho);
    // Refuses (error and silent abort) an NCM that no fiscal classification has.
    void validaNcm(const std::string& ncm);
    // The invoice's items sum of ST values into SUBSTITUICAO_ICMS.
    void SOMAICMSST();
    // The discount re-apportion of a changed discount.
    void Valor_Total();
    void rateioValor();
    // The cost total against the invoice total when the financial page is on view.
    void VerificaRateioCusto();
    // Refuses (warning, silent abort) adding cost rows to an invoice entered
    // before the configured start of the cost distribution.
    void VerificaDataCusto();
    // Refuses (information, silent abort) a change or a deletion of the cost
    // rows that the user's flags and the approved payable titles forbid.
    void VerificaPermissaoDistribuicao(bool exclusao);

    // ---- handlers
    void FormCreate(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender) override;
    void FormClose(ui::Component* Sender, ui::CloseAction& Action) override;
    void FormDestroy(ui::Component* Sender);
    void B_NovoClick(ui::Component* Sender) override;
    void B_GravaClick(ui::Component* Sender) override;
    // "Sim" to the close question: the titles' total is checked as "Grava" does.
    void GravaAoFechar() override;
    void PageControl1Change(ui::Component* Sender);

    // Lookups and checks of the "Dados" page.
    void DBEdit_CgcFornecedorExit(ui::Component* Sender);
    void DBEdit5Exit(ui::Component* Sender);
    void DBEdit_CategoriaExit(ui::Component* Sender);
    void DBEdit_PropriedadeRuralExit(ui::Component* Sender);
    void DBEdit_TransportadoraExit(ui::Component* Sender);
    void DBEdit_ModalidadeTransporteExit(ui::Component* Sender);
    void DBEdit_OrigemFreteExit(ui::Component* Sender);
    void DBEdit_DestinoFreteExit(ui::Component* Sender);
    void DBEdit_IndiceExit(ui::Component* Sender);
    void DBEdtModeloDocumentoExit(ui::Component* Sender);
    void DBEdit_EmpenhoExit(ui::Component* Sender);
    void DBEdit_ObjetoCustoExit(ui::Component* Sender);
    void DBEdit_NumeroTimbradoExit(ui::Component* Sender);
    void DBEdit_DescontosExit(ui::Component* Sender);
    void b_fornecedorClick(ui::Component* Sender);
    void b_empresaClick(ui::Component* Sender);
    void b_categoriaClick(ui::Component* Sender);
    void b_propriedadeClick(ui::Component* Sender);
    void b_ordem_compraClick(ui::Component* Sender);
    void b_transportadoraClick(ui::Component* Sender);
    void b_modalidade_transporteClick(ui::Component* Sender);
    void b_origem_freteClick(ui::Component* Sender);
    void b_destino_freteClick(ui::Component* Sender);
    void b_indiceClick(ui::Component* Sender);
    void b_modelo_documentoClick(ui::Component* Sender);
    void b_empenhoClick(ui::Component* Sender);
    void b_objeto_custoClick(ui::Component* Sender);
    void DS_Vencimentos_NotaStateChange();

    // Items.
    void b_modifica_itemClick(ui::Component* Sender);
    void Q_Item_EntradaAfterOpen(db::DataSet& DataSet);
    void Q_Item_EntradaBeforePost(db::DataSet& DataSet);
    void Q_Item_EntradaAfterPost(db::DataSet& DataSet);
    void Q_Item_EntradaAfterScroll(db::DataSet& DataSet);

    // Producer-note items (description and species) and customer-return items.
    void b_modifica_item_notaClick(ui::Component* Sender);
    void b_modifica_item_especieClick(ui::Component* Sender);
    void b_modifica_item_devolucaoClick(ui::Component* Sender);
    // The description-item screen's commit hook: regenerates the producer
    // note's tax lines inside that screen's transaction.
    void GeraTributacaoGadoAvulsa(int);
    void Q_ItemNotaServicoAfterOpen(db::DataSet& DataSet);
    void Q_ItemNotaServicoBeforePost(db::DataSet& DataSet);
    void Q_ItemEspecieNotaAfterOpen(db::DataSet& DataSet);
    void Q_ItemEspecieNotaBeforePost(db::DataSet& DataSet);
    void Q_ItemEspecieNotaAfterPost(db::DataSet& DataSet);
    void Q_Item_DevolucaoAfterOpen(db::DataSet& DataSet);
    void Q_Item_DevolucaoBeforePost(db::DataSet& DataSet);
    void Q_Item_DevolucaoAfterPost(db::DataSet& DataSet);
    // The recalculation of a return invoice after its items changed.
    void CalculaValores();
    void AtualizaValorNota();

    // Taxes.
    void b_update_tributacaoClick(ui::Component* Sender);
    void b_outra_tributacaoClick(ui::Component* Sender);
    void b_exclui_outraClick(ui::Component* Sender);
    void Q_Grid_TributacaoBeforePost(db::DataSet& DataSet);
    void Q_Outra_TributacaoAfterOpen(db::DataSet& DataSet);
    void Q_Outra_TributacaoBeforePost(db::DataSet& DataSet);
    void Q_Outra_TributacaoNewRecord(db::DataSet& DataSet);

    // Financial cost distribution.
    void b_adiciona_custoClick(ui::Component* Sender);
    void b_modifica_custoClick(ui::Component* Sender);
    void b_exclui_custoClick(ui::Component* Sender);
    void b_tabela_rateioClick(ui::Component* Sender);
    void b_aplica_rateioClick(ui::Component* Sender);
    void Q_DistribuicaoCustoNewRecord(db::DataSet& DataSet);
    void Q_DistribuicaoCustoBeforePost(db::DataSet& DataSet);
    void Q_DistribuicaoCustoAfterScroll(db::DataSet& DataSet);

    // Freight links.
    void b_modifica_freteClick(ui::Component* Sender);
    void Q_Frete_NotaAfterOpen(db::DataSet& DataSet);
    // Payable titles of the invoice: add, change, delete or detach one through
    // the title screens, and the titles' total against the invoice total.
    std::string flag;
    void b_add_vencimentoClick(ui::Component* Sender);
    void b_modifica_vencimentoClick(ui::Component* Sender);
    void b_exclui_vencimentoClick(ui::Component* Sender);
    void Verifica_Vencimento();
    void Q_Titulo_PagarAfterOpen(db::DataSet& d);
    void Q_Titulo_PagarBeforePost(db::DataSet& d);
    static void devolveCabecalho(TF_NotasEntradaDetalhe& t, db::Query* cabecalho);

    // The list's current invoice row.
    db::DataSet& Nota() const;
    // The company's country code (VELTA_FIS.PAIS of the invoice's company).
    int CodigoPaisEmpresa();
    // The configuration row's CODIGO_PAIS_EMPRESA as the list holds it.
    int PaisConfiguracao() const;

private:
    void criaDados();
    void criaPaginasItens();
    void criaPaginaImpostos();
    void criaPaginaFinanceiro();
    void criaVencimentos();
    void criaPaginaFrete();
    void criaDatasetsCusto();
    // Saves a header in edit or insert and puts it back into edit.
    void gravaCabecalho();
    // What the cost-row and freight-link screens see of this header.
    class DonoDistribuicao : public custos::DonoCusto {
    public:
        explicit DonoDistribuicao(TF_NotasEntradaDetalhe& h) : h_(h) {}
        db::DataSource* FonteLinhas() override { return h_.DS_DistribuicaoCusto; }
        core::Variant EmpresaDocumento() override;
        db::DataSource* FonteTotais() override { return h_.DS_Total_Custo; }
        void AtualizaTotais() override;

    private:
        TF_NotasEntradaDetalhe& h_;
    };
    class DonoFrete : public custos::DonoLinha {
    public:
        explicit DonoFrete(TF_NotasEntradaDetalhe& h) : h_(h) {}
        db::DataSource* FonteLinhas() override { return h_.DS_Frete_Nota; }
        core::Variant EmpresaDocumento() override;

    private:
        TF_NotasEntradaDetalhe& h_;
    };
    DonoDistribuicao donoDistribuicao_{*this};
    DonoFrete donoFrete_{*this};
    std::unique_ptr<db::Query> qValidaDistribuicao_, qFrete_;
    std::unique_ptr<db::UpdateSql> updCusto_, updFrete_;
    std::unique_ptr<db::DataSource> dsTotalCusto_, dsFrete_;
    void criaDatasets();
    // Reopens a dataset with its parameters set by `parametros`.
    static void reabre(db::Query* q, const std::function<void(db::Query&)>& parametros = {});
    // Opens a search dialog's result into the edit's field and runs its exit.
    void resultadoBusca(ui::data::DBEdit* edit, const core::Variant& valor, void (TF_NotasEntradaDetalhe::*saida)(ui::Component*));
    // Refuses with a message and a silent abort, the focus on the control.
    [[noreturn]] void recusa(const std::string& texto, ui::MsgDlgType tipo, ui::WinControl* foco);
    bool emEdicao() const;
    void garanteEdicao();
    bool notaDevolucao() const;
    std::string origem() const;

    db::DataSource* fonte_ = nullptr;
    TF_DetailGrid2* telaItem_ = nullptr;
    std::unique_ptr<db::Query> qParametros_, qItem_, qItemNota_, qItemEspecie_, qItemDevolucao_, qGridTrib_,
        qOutraTrib_, qCusto_, qTotalCusto_, qTitulo_, qVencimentos_, qContaContabil_, qValidaEmissao_, qUF_,
        qUFDestino_, qTipoLigacao_, qGrupoTensao_, qModalidadeFrete_;
    std::unique_ptr<db::UpdateSql> updItem_, updGridTrib_, updOutraTrib_;
    std::unique_ptr<db::UpdateSql> updItemNota_, updItemEspecie_, updItemDevolucao_;
    std::unique_ptr<db::DataSource> dsItem_, dsItemNota_, dsItemEspecie_, dsItemDevolucao_, dsGridTrib_,
        dsOutraTrib_, dsCusto_, dsVencimentos_, dsTitulo_, dsUF_, dsUFDestino_, dsTipoLigacao_, dsGrupoTensao_,
        dsModalidadeFrete_;
};

extern TF_NotasEntradaDetalhe* F_NotasEntradaDetalhe;

extern const char* const SQL_ContaContabil;
extern const char* const SQL_Item_Entrada;
extern const char* const SQL_Upd_Item_Entrada;
extern const char* const SQL_Grid_Tributacao;
extern const char* const SQL_Outra_Tributacao;
extern const char* const SQL_Delete_Item_Entrada;
extern const char* const SQL_Upd_Grid_Tributacao;
extern const char* const SQL_Upd_Outra_Tributacao_Modifica;
extern const char* const SQL_Upd_Outra_Tributacao_Insere;
extern const char* const SQL_Upd_Outra_Tributacao_Exclui;
extern const char* const SQL_ItemNotaServico;
extern const char* const SQL_Upd_ItemNota;
extern const char* const SQL_Delete_ItemNota;
extern const char* const SQL_ItemEspecieNota;
extern const char* const SQL_Upd_ItemEspecieNota;
extern const char* const SQL_Delete_ItemEspecieNota;
extern const char* const SQL_Item_Devolucao;
extern const char* const SQL_Upd_Item_Devolucao;
extern const char* const SQL_Delete_Item_Devolucao;
