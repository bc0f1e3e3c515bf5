#pragma once
// TF_NotasEntradaDetalheItem: the item screen of an incoming invoice. Its
// controls are bound to the header's item data source (DS_Item_Entrada) and
// edit the header's current item row in place; the header opens it with
// AlteraRegistro on its Q_Item_Entrada and its save posts that row. The
// screen reads the item's columns into the item-tax library's structs, calls
// the library and writes the results back: no formula lives here.
#include <functional>
#include <memory>
#include <vector>
#include <optional>
#include <string>

#include "framework/C_DetailGrid2.h"
#include "incoming/costs/DonoCustos.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/updatesql.h"
#include "incoming/tax/CalculoSobrescrita.h"
#include "incoming/tax/CalculoTributosItem.h"
#include "incoming/tax/U_NotaEntradaRotinas.h"
#include "ui/comctrls.h"
#include "ui/dialogs.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

class TF_NotasEntradaDetalheItemObjetoCustoDetalhe;
namespace item_lembrancas {
class CadeiaLembrada;
class Lembrancas;
} // namespace item_lembrancas

class TF_NotasEntradaDetalheItem : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_NotasEntradaDetalheItem", TF_DetailGrid2)
public:
    // `DS_Item_Entrada` is the header's item data source; `notaEntrada` the
    // invoice row (null: the list's Q_Nota_Entrada).
    TF_NotasEntradaDetalheItem(ui::Component* AOwner, db::DataSource* DS_Item_Entrada,
                               db::DataSet* notaEntrada = nullptr);
    ~TF_NotasEntradaDetalheItem() override;

    // ---- What the header hands over ------------------------------------------
    double V_PossuiRegimeEspecial = 0;
    double vnotaTransferenciaICMS = 0;
    double vRealizaApontamentoRetornoNotaRemessa = 0;
    void setNotaEntrada(db::DataSet* nota) { nota_ = nota; }
    // Binds the screen's data controls (those bound to its item source) to
    // another item source.
    void LigaFonte(db::DataSource* fonte);
    db::DataSet* NotaEntrada() const;
    db::DataSet* Item() const;

    // ---- Top panel -------------------------------------------------------------
    ui::Panel* Panel_Topo = nullptr;
    ui::data::DBEdit* DBEdit11 = nullptr;  // CODIGO_ALMOXARIFADO
    ui::SpeedButton* b_almoxarifado = nullptr;
    ui::data::DBEdit* DBEdit_NomeAlmoxarifado = nullptr;
    ui::GroupBox* GroupBox_Material = nullptr;
    ui::Panel* Panel_CodigoMaterial = nullptr;
    ui::data::DBEdit* DBEdit1 = nullptr;  // CODIGO_MATERIAL
    ui::SpeedButton* b_fornecedor = nullptr;
    ui::data::DBEdit* DBEdit_NomeMaterial = nullptr;
    ui::Panel* Panel_Fabricante = nullptr;
    ui::Edit* Edit1 = nullptr;  // supplier's material code
    ui::Panel* pnlNotaRemessa = nullptr;
    ui::data::DBEdit* edtNotaRemessa = nullptr;
    ui::SpeedButton* btnNotaRemessa = nullptr;
    ui::CheckBox* CheckBox1 = nullptr;  // "Aplicação Direta"

    // ---- Pages -------------------------------------------------------------------
    ui::PageControl* PageControl1 = nullptr;
    ui::TabSheet* TabEntrada = nullptr;
    ui::TabSheet* TabDistribuicao = nullptr;
    ui::TabSheet* TabLote = nullptr;

    // Quantities and values.
    ui::Panel* Panel_Quantidades = nullptr;
    ui::Label* Label_QtdeCaixa = nullptr;
    ui::data::DBEdit* DBEdit19 = nullptr;  // QUANTIDADE_CAIXA
    ui::data::DBEdit* DBEdit_QtdeCompra = nullptr;
    ui::data::DBLookupComboBox* DBLCB_UnidadeCompra = nullptr;
    ui::data::DBEdit* DBEdit_QtdeEstoque = nullptr;
    ui::data::DBLookupComboBox* DBLCB_UnidadeEntrada = nullptr;
    ui::data::DBEdit* DBEdit_ValorUnitarioItem = nullptr;
    ui::data::DBEdit* DBEdit12 = nullptr;  // PERCENTUAL_DESCONTO_ITEM
    ui::data::DBEdit* DBEdit_ValorDescontoItem = nullptr;
    ui::data::DBEdit* DBEdit14 = nullptr;  // VALOR_MERCADORIA
    ui::data::DBEdit* DBEdit_ValorIPI = nullptr;
    ui::data::DBEdit* DBEdit_ValorFrete = nullptr;
    ui::data::DBEdit* DBEdit_ValorTotal = nullptr;

    // Stock.
    ui::GroupBox* GroupBox_Estoque = nullptr;
    ui::data::DBEdit* DBEdit_PercDesconto = nullptr;
    ui::data::DBEdit* DBEdit_ValorDesconto = nullptr;
    ui::data::DBEdit* DBEdit_PercAcrescimo = nullptr;
    ui::data::DBEdit* DBEdit_ValorAcrescimo = nullptr;
    ui::Label* Label_CustoUnitario = nullptr;
    ui::data::DBEdit* DBEdit_CustoUnitario = nullptr;  // VALOR_UNITARIO
    ui::CheckBox* cbIcms = nullptr;
    ui::CheckBox* cbIpi = nullptr;
    ui::CheckBox* cbPis = nullptr;
    ui::CheckBox* cbCofins = nullptr;
    ui::CheckBox* CBICMSST = nullptr;

    // Taxes.
    ui::GroupBox* GroupBox_Tributacao = nullptr;
    ui::data::DBEdit* DBEdit22 = nullptr;  // CFOP
    ui::SpeedButton* b_cfop = nullptr;
    ui::data::DBEdit* DBEdit_DescricaoCfop = nullptr;
    ui::data::DBEdit* DBEdit_Ncm = nullptr;
    ui::data::DBLookupComboBox* DBLCBDief = nullptr;  // OPERACAO_ST_DIEF
    ui::PageControl* PageControl2 = nullptr;
    ui::TabSheet* TabICMS = nullptr;
    ui::TabSheet* TabSheet4 = nullptr;  // "ICMS ST"
    ui::TabSheet* TabIPI = nullptr;
    ui::TabSheet* TabPISCOFINS = nullptr;
    ui::TabSheet* TabISS = nullptr;
    ui::TabSheet* TabIVA = nullptr;
    ui::TabSheet* tbDifal = nullptr;

    // ICMS.
    ui::data::DBEdit* DBEdit23 = nullptr;  // CODIGO_SITUACAO_TRIBUTARIA
    ui::SpeedButton* b_STributaria = nullptr;
    ui::data::DBEdit* DBEdit_DescricaoSituacao = nullptr;
    ui::data::DBEdit* DBEdit18 = nullptr;  // ICMS
    ui::data::DBEdit* DBEdit20 = nullptr;  // REDUCAO_ICMS
    ui::data::DBEdit* DBEdit4 = nullptr;   // BASE_CALCULO_ICMS
    ui::data::DBEdit* DBEdit5 = nullptr;   // VALOR_ICMS_NFE
    ui::CheckBox* chkLiberadaBaseICMS = nullptr;  // TRIBUTACAO_ALTERADA_MANUAL
    ui::CheckBox* chkLiberadoICMS = nullptr;
    ui::data::DBEdit* edtIcmsDiferido = nullptr;
    ui::data::DBEdit* DBEdit25 = nullptr;  // ALIQUOTA_DESONERACAO
    ui::data::DBEdit* DBEdit26 = nullptr;  // VALOR_DESONERACAO
    ui::CheckBox* chkLiberadaValorDesoneracao = nullptr;
    ui::data::DBEdit* edtIcmsDestacado = nullptr;  // VALOR_ICMS_DESTACADO_NFE
    ui::GroupBox* GroupBox_Diferencial = nullptr;
    ui::data::DBEdit* Edt_AliquotaEstadoOrigem = nullptr;
    ui::data::DBEdit* DBEdit37 = nullptr;  // ALIQUOTA_ICMS_INTERNO
    ui::data::DBEdit* DBEdit45 = nullptr;  // DIFERENCIAL_ALIQUOTA
    ui::data::DBEdit* DBEditbasedif = nullptr;
    ui::CheckBox* chkliberadifaliq = nullptr;
    ui::data::DBEdit* Edt_ValorDiferencialAliquota = nullptr;
    ui::CheckBox* cbxDifAliquota = nullptr;  // "DIF(+)"

    // ICMS ST.
    ui::GroupBox* GroupBox_ComCredito = nullptr;
    ui::data::DBEdit* DBEdit_BaseST = nullptr;
    ui::data::DBEdit* DBEdit_AliquotaST = nullptr;
    ui::data::DBEdit* DBEdit_ReducaoST = nullptr;
    ui::data::DBEdit* DbEdtValorAproveitamentoICMSST = nullptr;
    ui::data::DBCheckBox* DBCheckAnulacao = nullptr;
    ui::GroupBox* GroupBox_SemCredito = nullptr;
    ui::data::DBLookupComboBox* DBLCBFormatoICMSST = nullptr;
    ui::data::DBEdit* DBEdit_BaseSTRetido = nullptr;
    ui::data::DBEdit* DBEdit_AliquotaSTRetido = nullptr;
    ui::data::DBEdit* DBEdit_ReducaoSTRetido = nullptr;
    ui::data::DBEdit* DbEdtValorSAproveitamentoICMSST = nullptr;

    // IPI.
    ui::data::DBEdit* DBEdit38 = nullptr;  // SITUACAO_TRIBUTARIA_IPI
    ui::SpeedButton* SpeedButton11 = nullptr;
    ui::data::DBEdit* DBEdit_DescricaoIPI = nullptr;
    ui::data::DBEdit* DBEdit21 = nullptr;  // IPI
    ui::data::DBEdit* DBEdit47 = nullptr;  // BASE_CALCULO_IPI
    ui::data::DBEdit* DBEdit48 = nullptr;  // VALOR_IPI_NFE
    ui::CheckBox* chkLiberadoIPI = nullptr;

    // PIS/COFINS.
    ui::data::DBEdit* DBEdit51 = nullptr;  // SITUACAO_TRIBUTARIA_PIS
    ui::SpeedButton* b_sit_pis_cofins = nullptr;
    ui::data::DBEdit* DBEdit_DescricaoPis = nullptr;
    ui::data::DBEdit* DBEdit52 = nullptr;  // BASE_CALCULO_PIS
    ui::data::DBEdit* DBEdit_BaseCofins = nullptr;
    ui::data::DBEdit* DBEdit53 = nullptr;  // ALIQUOTA_PERCENTUAL_PIS
    ui::data::DBEdit* DBEdit54 = nullptr;  // ALIQUOTA_PERCENTUAL_COFINS
    ui::data::DBEdit* DBEdit56 = nullptr;  // VALOR_PIS_NFE
    ui::data::DBEdit* DBEdit57 = nullptr;  // VALOR_COFINS_NFE
    ui::CheckBox* chkLiberadoPIS = nullptr;
    ui::CheckBox* chkLiberadoCOFINS = nullptr;
    ui::data::DBEdit* DBEdit49 = nullptr;  // CODIGO_BASE_CREDITO
    ui::SpeedButton* b_base_credito = nullptr;
    ui::data::DBText* DBText14 = nullptr;
    ui::data::DBEdit* DBEdit50 = nullptr;  // CODIGO_TIPO_CREDITO
    ui::SpeedButton* b_tipo_credito = nullptr;
    ui::data::DBText* DBText15 = nullptr;

    // ISS.
    ui::data::DBEdit* DBEdit58 = nullptr;  // BASE_CALCULO_ISS
    ui::data::DBEdit* DBEdit59 = nullptr;  // ALIQUOTA_ISS
    ui::data::DBEdit* DBEdit60 = nullptr;  // VALOR_ISS
    ui::CheckBox* chkLiberadoISS = nullptr;

    // IVA.
    ui::data::DBEdit* DBEditRubro = nullptr;
    ui::SpeedButton* B_Rubro = nullptr;
    ui::data::DBEdit* DBEditAliquotaIVA = nullptr;
    ui::data::DBEdit* DBEditBaseIVA = nullptr;
    ui::data::DBEdit* DBEditImpostoIVA = nullptr;
    ui::data::DBEdit* DBEditIvaInciso = nullptr;
    ui::data::DBCheckBox* DBCheckIvaCaixa = nullptr;

    // DIFAL.
    ui::data::DBEdit* edtDifaBaseCalcUFTermino = nullptr;
    ui::data::DBEdit* edtDifaAliquotaUFDestino = nullptr;
    ui::data::DBEdit* edtAliquotaReducaoUfDest = nullptr;
    ui::data::DBEdit* edtDifaPercentualPartilha = nullptr;
    ui::data::DBEdit* edtDifaAliquotaInterEstadual = nullptr;
    ui::data::DBEdit* edtDifaValorICMSInicio = nullptr;
    ui::data::DBEdit* edtDifaValorICMSDestino = nullptr;
    ui::data::DBEdit* edtDifaPercentualPobreza = nullptr;
    ui::data::DBEdit* edtDifaValorCombatePobreza = nullptr;
    ui::Button* btnCalculoDifal = nullptr;

    // Cost distribution and lots.
    ui::data::DBGrid* DBGrid_ObjetoCusto = nullptr;
    ui::data::DBGrid* DBGrid_Lote = nullptr;
    ui::SpeedButton* b_modifica_lote = nullptr;

    // ---- Datasets ------------------------------------------------------------------
    db::Query* Q_Unidade = nullptr;
    db::DataSource* DS_Unidade = nullptr;
    db::Query* Q_UndEquivalente = nullptr;
    db::DataSource* DS_UndEquivalente = nullptr;
    db::Query* Q_FormatoICMSSTRetido = nullptr;
    db::DataSource* DS_FormatoICMSSTRetido = nullptr;
    db::Query* qryDief = nullptr;
    db::DataSource* dsDief = nullptr;
    db::Query* Q_BaseCreditoCFOP = nullptr;
    db::Query* Q_NF_Item = nullptr;
    db::Query* Q_NF_Origem = nullptr;
    db::Query* Q_NF_Complementar = nullptr;
    db::Query* Q_Objeto_Custo_Empenho = nullptr;
    db::DataSource* DS_Objeto_Custo_Empenho = nullptr;
    db::Query* Q_LoteValidade = nullptr;
    db::DataSource* DS_LoteValidade = nullptr;

    // ---- Pages "Distribuição Financeira" and "Lote Validade" -------------------------
    // (U_NotasEntradaDetalheItem_distribuicao.cpp, U_NotasEntradaDetalheItem_lotes.cpp)
    ui::Panel* Panel_Distribuicao = nullptr;
    ui::SpeedButton* b_modify_obj_custo_empenho = nullptr;
    ui::PopupMenu* PopupDistribuicao = nullptr;
    ui::MenuItem* ModificaCusto1 = nullptr;
    db::UpdateSql* UPD_Objeto_Custo_Empenho = nullptr;
    db::Query* Q_Total_Custo = nullptr;
    db::DataSource* DS_Total_Custo = nullptr;
    // The cost-object row screen, created with this screen.
    TF_NotasEntradaDetalheItemObjetoCustoDetalhe* TelaObjetoCusto = nullptr;
    ui::Label* Label_TotalLote = nullptr;
    ui::data::DBText* DBText_TotalLote = nullptr;
    ui::PopupMenu* PopupLote = nullptr;
    ui::MenuItem* AdicionaLote1 = nullptr;
    ui::MenuItem* ExcluiLote1 = nullptr;
    db::UpdateSql* Upd_LoteValidade = nullptr;
    db::Query* Q_TotalLote = nullptr;
    db::DataSource* DS_TotalLote = nullptr;
    db::Query* Q_Verifica_Lote_Compra = nullptr;

    // Distribution: the rows and totals of the item (show), the row screen
    // on the current row, the check of a row before it is posted and the
    // closing check of the distributed total.
    void AbreDistribuicao();
    void b_modify_obj_custo_empenhoClick(ui::Component* Sender);
    void Q_Objeto_Custo_EmpenhoAfterOpen(db::DataSet& d);
    void Q_Objeto_Custo_EmpenhoBeforePost(db::DataSet& d);
    void Q_Total_CustoAfterOpen(db::DataSet& d);
    bool Verifica_Rateio();
    // Lots: the page on show and when it becomes active, the grid's column
    // exits, the writing of each posted lot, add and remove, and the closing
    // check of the lot total.
    void PreparaLotes();
    void MontaAtualizacaoLotes();
    void PageControl1Change(ui::Component* Sender);
    void b_ModificaLoteClick(ui::Component* Sender);
    void DBGrid2ColExit(ui::Component* Sender);
    void Q_LoteValidadeBeforePost(db::DataSet& d);
    void Q_LoteValidadeAfterPost(db::DataSet& d);
    void Q_LoteValidadeAfterOpen(db::DataSet& d);
    void Q_TotalLoteAfterOpen(db::DataSet& d);
    void b_AdicionaLoteClick(ui::Component* Sender);
    void b_ExcluiLoteClick(ui::Component* Sender);
    int ContaProdutosCaixaUnitaria();
    bool VerificaLotesAoFechar();

    // ---- Screen state ------------------------------------------------------------------
    double Qtde_Conv = 0, Qtde_Old = 0;
    double valor_total_Old = 0, valor_total_New = 0;
    double desconto_Old = 0, desconto_New = 0;
    double qtde_caixas_Old = 0, qtde_caixas_New = 0;
    double base_Old = 0, base_New = 0;
    double aliq_Old = 0, aliq_New = 0, aliq_red_Old = 0, aliq_red_New = 0;
    double base_pis_cofins_old = 0, base_pis_cofins_new = 0, aliq_pis_old = 0, aliq_pis_new = 0;
    double aliq_cofins_old = 0, aliq_cofins_new = 0, Base_Calculo_Cofins_old = 0, Base_Calculo_Cofins_new = 0;
    double base_iss_old = 0, base_iss_new = 0, aliq_iss_old = 0, aliq_iss_new = 0;
    double aliq_IPI_Old = 0, aliq_IPI_New = 0, base_ipi_old = 0, base_ipi_New = 0;
    double aliq_Desoneracao_Old = 0, aliq_Desoneracao_New = 0;
    double Valor_Icms_Destacado_Nfe_Old = 0, Valor_Icms_Destacado_Nfe_New = 0;
    double aliq_estado_origem_old = 0, aliq_estado_origem_new = 0;
    double aliq_icms_interno_old = 0, aliq_icms_interno_new = 0;
    double icms_diferido_old = 0, combate_pobreza_old = 0;
    double Cfop_Old = 0;
    std::string sit_trib_Old, sit_trib_New, sitTribIPIOld, sitTribIPINew;
    std::string sit_trib_pis_cofins_old, sit_trib_pis_cofins_new;
    int V_CodigoTipoTributacao = -1;
    double V_Valor_ICMS = 0, V_Valor_Desonerado = 0;
    int V_Codigo_TipoTributacao = 0, V_Diferimento = 0, V_CodigoTipoReducao = 0;
    std::string V_CodigoSituacaoTributaria;
    int LoteValidadeCompra = 0;
    int plano_contas_unificado = 0;
    bool ClickAdiciona = false;

    // ---- Operations -----------------------------------------------------------------
    // The tax recomputation over the row's three codes.
    void verifica_situacao(const std::string& situacao_icms, const std::string& situacao_ipi,
                           const std::string& situacao_pis_cofins, const CalculoItem::FlagsVerificaSituacao& flags);
    // verifica_situacao with the row's current codes.
    void Recalcula(const CalculoItem::FlagsVerificaSituacao& flags);
    void Valor_Total_Item();
    void Valor_Total();
    void Valor_Unitario_Item();
    void Valor_Unitario();
    // The database's round (halves away from zero) and the in-memory one.
    double Redonda(int casasDecimais, double valor);
    double RedondaValores(int Casas, double Vr);
    void configurarDief(const std::string& p_operacao, const std::string& p_localOperacao, double p_valorImposto);
    std::string DefineOperacaoStDief();
    bool ExisteObservacaoImposto(double empresa, double natureza, int tipoImposto);
    void CalculaDiferencialAliquota();
    bool PossuiBeneficioIcms(const std::string& situacao, double empresa);
    std::string BuscaCodAjusteIcmsDesonerado(const std::string& uf, double categoria);
    void HabilitaIcmsDestacado(int tipo);
    void LayoutPorPais();
    void PosicionaNotaRemessa();
    void HabilitaAbaDifal();
    // The rate difference of the group "Diferencial de Alíquota": its form,
    // base and value for the current item.
    void CalculaDiferencialAliquotaItem();
    // CalculaDiferencialAliquotaItem while the row is edited and its material,
    // fiscal class, CFOP and ICMS code are all filled.
    void RecalculaDifalSeCompleto();
    // The split of the page "DIFAL" between the states and the poverty fund.
    void CalculaDifalPartilha();
    // The calculation form of the current item from the parameter rows, the
    // fiscal class's exception and the supplier.
    std::string FormaCalculoDifal();
    void tbDifalShow(ui::Component* Sender);
    // PIS/COFINS credit base and type: the exits check the code against the
    // item's CFOP; the searches list the codes the CFOP admits.
    void DBEdit49Exit(ui::Component* Sender);
    void DBEdit50Exit(ui::Component* Sender);
    void b_base_creditoClick(ui::Component* Sender);
    void b_tipo_creditoClick(ui::Component* Sender);
    void btnCalculoDifalClick(ui::Component* Sender);
    void cbxDifAliquotaClick(ui::Component* Sender);
    void chkliberadifaliqClick(ui::Component* Sender);
    // Releases an override: a marked box is cleared, an unmarked one has its
    // click handling applied.
    void LiberaSobrescrita(ui::CheckBox* caixa);
    // The PIS/COFINS validator on the row's rates and values and the boxes'
    // marks (no value checks): its messages shown, its edit states applied.
    NotaEntradaRotinas::ResultadoValidacaoPISCofins ValidaPisCofinsDaLinha(const std::string& codigo);
    // The click handling of an override box: its column follows the box and
    // its value edit opens or locks.
    void SobrescritaClick(ui::Component* Sender);
    // The PIS/COFINS rule of the item's fiscal class (by its NCM) for its
    // CFOP, the code and the supplier's kind of person; none when the class,
    // the supplier or the rule is missing.
    std::optional<CalculoItem::RegraClassificacaoPisCofins> RegraPisCofinsClassificacao(const std::string& codigo);
    // With such a rule the crediting boxes follow it and a changed code takes
    // its rates (then recomputes with `f`); false without one.
    bool AliquotasPisCofinsPorClassificacao(bool alterado, const CalculoItem::FlagsVerificaSituacao& f);

    // ---- Handlers ------------------------------------------------------------------
    void FormCreate(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender) override;
    void FormClose(ui::Component* Sender, ui::CloseAction& Action) override;
    void B_GravaClick(ui::Component* Sender) override;
    void b_almoxarifadoClick(ui::Component* Sender);
    void DBEdit11Exit(ui::Component* Sender);
    void b_fornecedorClick(ui::Component* Sender);
    void DBEdit1Exit(ui::Component* Sender);
    void Edit1Exit(ui::Component* Sender);
    void CheckBox1Click(ui::Component* Sender);
    void b_cfopClick(ui::Component* Sender);
    void DBEdit22Exit(ui::Component* Sender);
    void b_STributariaClick(ui::Component* Sender);
    void DBEdit23Exit(ui::Component* Sender);
    void btnNotaRemessaClick(ui::Component* Sender);
    void edtNotaRemessaExit(ui::Component* Sender);
    void QuantidadeCompraExit(ui::Component* Sender);
    void QuantidadeEstoqueExit(ui::Component* Sender);
    void UnidadeEntradaExit(ui::Component* Sender);
    void ValoresItemExit(ui::Component* Sender);       // price and item discount value
    void DBEdit12Exit(ui::Component* Sender);          // item discount percentage
    void DBEdit14Exit(ui::Component* Sender);          // goods value
    void IpiFreteExit(ui::Component* Sender);
    void EstoqueExit(ui::Component* Sender);           // stock discount and surcharge
    void CreditoClick(ui::Component* Sender);          // the crediting boxes
    void DBEdit4Exit(ui::Component* Sender);           // ICMS base
    void DBEdit5Exit(ui::Component* Sender);           // ICMS value
    void edtIcmsDiferidoExit(ui::Component* Sender);
    void CombatePobrezaExit(ui::Component* Sender);
    void OrigemExit(ui::Component* Sender);            // origin-state rate
    void BaseCofinsExit(ui::Component* Sender);
    void edtIcmsDestacadoExit(ui::Component* Sender);
    void DBEdit25Exit(ui::Component* Sender);          // relief rate
    void SpeedButton11Click(ui::Component* Sender);    // IPI code search
    void DBEdit38Exit(ui::Component* Sender);          // IPI code
    void ValorSTExit(ui::Component* Sender);           // both ICMS ST value edits
    void DBLCBFormatoICMSSTCloseUp(ui::Component* Sender);
    void B_RubroClick(ui::Component* Sender);
    void DBEditRubroExit(ui::Component* Sender);
    void IvaBaseExit(ui::Component* Sender);
    void IvaAliquotaExit(ui::Component* Sender);
    // The ICMS value into the highlighted ICMS of a taxed code.
    void CopiaIcmsDestacado();
    // The ICMS relief by the configured billing method, and the enabling of
    // its rate and value edits.
    // Exits of the tax edits that recompute the item (ICMS rate and
    // reduction, IPI rate and base, ISS base and rate, internal rate, the
    // rate-difference base and value, the box count).
    void DBEdit19Exit(ui::Component* Sender);
    void DBEdit18Exit(ui::Component* Sender);
    void DBEdit20Exit(ui::Component* Sender);
    void IpiExit(ui::Component* Sender);
    void IssExit(ui::Component* Sender);
    void DBEdit37Exit(ui::Component* Sender);
    void DBEditbasedifExit(ui::Component* Sender);
    void DBEdit45Exit(ui::Component* Sender);
    void b_sit_pis_cofinsClick(ui::Component* Sender);
    void DBEdit51Exit(ui::Component* Sender);          // PIS/COFINS code
    // PIS base, PIS rate and COFINS rate: a change releases the matching
    // overrides, then the values are recomputed and the crediting boxes
    // follow the code.
    void PisCofinsExit(ui::Component* Sender);
    // The crediting boxes from the PIS/COFINS code's type and average-cost
    // flag, both disabled; nothing when the code has no row.
    void AtualizaCreditoPisCofins();
    // Every change of the ICMS value's text: the highlighted ICMS follows
    // (after the recomputation that wrote it).
    void IcmsAlterado();
    void CalculaDesoneracaoIcms();
    void HabilitaCamposDesoneracao(double regime);
    void TeclaPesquisa(ui::Component* Sender, ui::Key& Key, ui::ShiftState Shift);

    // The material search draws a blocked material in red and the selected
    // row of the focused grid in white.
    void CorGridPesquisa(ui::data::DBGrid& grade, db::DataSet& linhas, ui::data::GridDrawState estado);
    // The CFOP kind the invoice's states ask for: "DE", "EI" or "FE".
    std::string TipoNaturezaEsperado() const;

    // Steps of the neighbouring pages (ICMS relief, cost
    // distribution, lots); the screen calls them where its edits and its
    // closing need them. Unset: nothing to do. The checks answer false to keep
    // the screen open.
    std::function<void()> RecalculaDesoneracao;
    std::function<bool()> VerificaRateio;
    std::function<bool()> VerificaLotes;

private:
    double valor(const char* campo) const;            // the item's field, 0 when null or absent
    bool nulo(const char* campo) const;
    std::string texto(const char* campo) const;       // the item's field as text, trimmed
    bool semTexto(const char* campo) const;           // texto(campo).empty(), without the text of a number
    double valorNota(const char* campo) const;
    std::string textoNota(const char* campo) const;
    void poe(const char* campo, const core::Variant& v);
    void poe(const char* campo, double v) { poe(campo, core::Variant(v)); }
    void emEdicao();
    bool editando() const;
    void abreEdicao(ui::WinControl* e, bool aberto);  // $AEFFFF or clBtnFace
    void habilita(ui::WinControl* c, bool sim, ui::Color desligado);
    [[noreturn]] void recusa(const std::string& texto, ui::WinControl* foco, ui::TabSheet* pagina = nullptr,
                             ui::MsgDlgType tipo = ui::MsgDlgType::Error);
    void mostra(const std::vector<NotaEntradaRotinas::Mensagem>& mensagens);
    bool marcada(ui::CheckBox* c) const { return c && c->checked(); }
    // Flags of a recomputation after a change of the item discount or value.
    CalculoItem::FlagsVerificaSituacao flagsValores(bool alterado) const;
    void liberaValores(bool comDesoneracao);
    // The Enter half of an old/new pair: the field's value, 0 when null.
    void lembra(ui::data::DBEdit* e, const char* campo, double& antigo);
    core::Variant pesquisa(const std::string& sql, int coluna, bool marcaBloqueados = false);
    // The first column of the statement's first row (Null when none), the
    // values bound by name.
    static core::Variant valorSql(const std::string& sql,
                                  const std::vector<std::pair<std::string, core::Variant>>& params);
    void reabreUnidades();
    void unidadeCompra();
    // Sets a box from code and runs its handler only when its state changes.
    void sincronizaCaixa(ui::CheckBox* c, bool marcado);
    // The code check of an override box on its edits; false when it changed
    // the box (whose own handling then ran).
    bool sobrescritaValidada(ui::CheckBox* caixa, CalculoItem::ValidacaoSobrescrita v);
    double valorConfig(const char* coluna) const;
    double valorCategoria(const char* coluna) const;
    std::string ufEmpresa() const;
    void focaQuantidade();
    NotaEntradaRotinas::TabelasTributarias& tabelas();

    db::DataSource* fonte_ = nullptr;
    db::DataSet* nota_ = nullptr;
    std::unique_ptr<NotaEntradaRotinas::TabelasTributarias> tabelas_;
    // What the recomputations ask again while the screen shows an item
    // (U_NotasEntradaDetalheItem_lembrancas.h): the fields found by name, the
    // note category's columns, the CFOPs' kinds and the complement chain's
    // answers. esqueceLembrancas drops them with the code tables' answers;
    // FormShow calls it first.
    mutable std::unique_ptr<item_lembrancas::Lembrancas> lembrancas_;
    std::unique_ptr<item_lembrancas::CadeiaLembrada> cadeia_;
    item_lembrancas::Lembrancas& lembrancas() const;
    item_lembrancas::CadeiaLembrada& cadeia();
    void esqueceLembrancas();
    std::unique_ptr<db::Query> qUnidade_, qUndEquivalente_, qFormato_, qDief_, qBaseCredito_, qNfItem_, qNfOrigem_,
        qNfComplementar_, qObjetoCusto_, qLote_;
    std::unique_ptr<db::DataSource> dsUnidade_, dsUndEquivalente_, dsFormato_, dsDief_, dsObjetoCusto_, dsLote_;
    bool sincronizando_ = false;
    void ligaValorSemCredito(std::optional<double> formatoIcmsStRetido);
    // While the screen opens: the messages already shown, each shown once.
    std::vector<std::string>* avisosDaAbertura_ = nullptr;
    bool jaAvisado(const std::string& texto);
    int recalculando_ = 0;        // verifica_situacao calls under way
    bool copiaPendente_ = false;  // the ICMS value changed during one
    void LigaTributos();          // override boxes and PIS/COFINS edits, from the constructor

    // Distribution and lots.
    class DonoDistribuicaoItem : public custos::DonoCusto {
    public:
        explicit DonoDistribuicaoItem(TF_NotasEntradaDetalheItem& t) : t_(t) {}
        db::DataSource* FonteLinhas() override { return t_.DS_Objeto_Custo_Empenho; }
        core::Variant EmpresaDocumento() override;
        db::DataSource* FonteTotais() override { return t_.DS_Total_Custo; }
        void AtualizaTotais() override;

    private:
        TF_NotasEntradaDetalheItem& t_;
    };
    void criaControles();         // the controls, from the tables of U_NotasEntradaDetalheItem_layout.cpp
    void criaPaginaDistribuicao();
    void criaPaginaLotes();
    TF_NotasEntradaDetalheItemObjetoCustoDetalhe& telaObjetoCusto();
    // An item taken in by lot of an invoice that is no transfer, neither cancelled nor denied.
    bool usaLotes() const;
    void reabreLotes();
    void reabreTotalLote();
    double totalLote();
    void gravaLotes();            // applies the list's changes and commits them at once
    void vaiParaColunaLote(int coluna);
    DonoDistribuicaoItem donoDistribuicao_{*this};
    std::unique_ptr<db::UpdateSql> updObjetoCusto_, updLote_;
    std::unique_ptr<db::Query> qTotalCusto_, qTotalLote_, qVerificaLoteCompra_;
    std::unique_ptr<db::DataSource> dsTotalCusto_, dsTotalLote_;
    bool movendoColunaLote_ = false;
};

extern TF_NotasEntradaDetalheItem* F_NotasEntradaDetalheItem;

// Installs this screen as the header's item screen: the header creates it when
// it is created, and its "Modifica" opens it on the header's current item.
void InstalaTelaItemEntradaSuprimentos();

// The statements of the item screen that tests and the header share.
extern const char* const SQL_DiefEntrada;
extern const char* const SQL_NF_Complementar;
extern const char* const SQL_NF_Origem;
extern const char* const SQL_NF_Item;
// The item's lots (own lots, then the lots transferred into it), by
// :SEQUENCIAL_ITEM_ENTRADA.
extern const char* const SQL_LoteValidade;

// The screen's own lists: the purchase units of :material, its equivalent
// units, the withheld-ST formats, and the credit base and type of
// :codigo_natureza_operacao.
namespace item_sql {
extern const char* const SQL_Unidade;
extern const char* const SQL_UndEquivalente;
extern const char* const SQL_FormatoICMSSTRetido;
extern const char* const SQL_BaseCreditoCFOP;
} // namespace item_sql
