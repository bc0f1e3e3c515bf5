/*
 * Shows one species item of an incoming invoice and lets its tax codes and rates be corrected,
 * with controls bound straight to the item's dataset row. Leaving a field runs an exit handler
 * that refreshes a description column, checks the code or calls recalcula. Recalculation goes
 * through verifica_situacao, which copies the row into a CalculoItem structure, has it recomputed,
 * writes the result back and switches edits on or off. Searches go through busca, which ends in
 * the same exit handler as typing. FormShow has to run before the exits, because it records the
 * opening tax codes that two of them compare with.
 */
#include "U_NotasEntradaDetalheItemEspecie.h"

#include "core/errors.h"
#include "incoming/tax/CalculoOutrosItens.h"
#include "framework/CamposLinha.h"
#include "framework/C_Filter.h"
#include "framework/Construcao.h"
#include "core/utf.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"
#include "ui/dialogs.h"

using campos::numero;
using campos::texto;

TF_NotasEntradaDetalheItemEspecie* F_NotasEntradaDetalheItemEspecie = nullptr;

namespace {

// A null INCIDENCIA_TRIB_PIS_COFINS counts as 1 and so selects the non-cumulative rates; other
// values select the cumulative ones. The two tables have no join condition, since each is narrowed
// by its own parameter: the tax situation by its code and the company by its code.
const char* const SQL_AliquotasPadrao =
    "SELECT CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_PIS_NAO_CUMULATIVO\n"
    "            ELSE S.ALIQ_PIS_CUMULATIVO END ALIQ_PIS_DEFAULT,\n"
    "       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_COFINS_NAO_CUMULATIVO\n"
    "            ELSE S.ALIQ_COFINS_CUMULATIVO END ALIQ_COFINS_DEFAULT\n"
    "  FROM VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S, VELTA_FIS.EMPRESA E\n"
    " WHERE S.CODIGO_SITUACAO_PIS_COFINS = :CODIGO_SITUACAO_PIS_COFINS\n"
    "   AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA";

// Takes a snapshot of the row's numbers, so that a calculation can work on a copy while the
// dataset stays untouched. The column names must stay paired with those in Escreve, or a figure
// would be read from one column and written to another.
CalculoItem::ItemEspecie Le(const db::DataSet& d) {
    CalculoItem::ItemEspecie i;
    i.quantidade = numero(d, "QUANTIDADE");
    i.valorUnitario = numero(d, "VALOR_UNITARIO");
    i.valorTotal = numero(d, "VALOR_TOTAL");
    i.aliquotaIcms = numero(d, "ALIQUOTA_ICMS");
    i.reducaoBaseIcms = numero(d, "REDUCAO_BASE_ICMS");
    i.baseCalculoIcms = numero(d, "BASE_CALCULO_ICMS");
    i.valorIcmsNfe = numero(d, "VALOR_ICMS_NFE");
    i.icmsDiferido = numero(d, "ICMS_DIFERIDO");
    i.aliquotaIpiNfe = numero(d, "ALIQUOTA_IPI_NFE");
    i.baseCalculoIpi = numero(d, "BASE_CALCULO_IPI");
    i.valorIpiNfe = numero(d, "VALOR_IPI_NFE");
    i.baseCalculoPis = numero(d, "BASE_CALCULO_PIS");
    i.aliquotaPercentualPis = numero(d, "ALIQUOTA_PERCENTUAL_PIS");
    i.aliquotaPercentualCofins = numero(d, "ALIQUOTA_PERCENTUAL_COFINS");
    i.credPresumido = numero(d, "CRED_PRESUMIDO_PISCOFINS");
    i.valorPisNfe = numero(d, "VALOR_PIS_NFE");
    i.valorCofinsNfe = numero(d, "VALOR_COFINS_NFE");
    return i;
}

// Hands Atualiza both the value from before the calculation (a) and the one after it (n) for each
// column. Quantity and unit price are read by Le but left out here: they are inputs, and a change
// a calculation made to them would not reach the row.
void Escreve(db::DataSet& d, const CalculoItem::ItemEspecie& a, const CalculoItem::ItemEspecie& n) {
    using satelites::Atualiza;
    Atualiza(d, "VALOR_TOTAL", a.valorTotal, n.valorTotal);
    Atualiza(d, "ALIQUOTA_ICMS", a.aliquotaIcms, n.aliquotaIcms);
    Atualiza(d, "REDUCAO_BASE_ICMS", a.reducaoBaseIcms, n.reducaoBaseIcms);
    Atualiza(d, "BASE_CALCULO_ICMS", a.baseCalculoIcms, n.baseCalculoIcms);
    Atualiza(d, "VALOR_ICMS_NFE", a.valorIcmsNfe, n.valorIcmsNfe);
    Atualiza(d, "ICMS_DIFERIDO", a.icmsDiferido, n.icmsDiferido);
    Atualiza(d, "ALIQUOTA_IPI_NFE", a.aliquotaIpiNfe, n.aliquotaIpiNfe);
    Atualiza(d, "BASE_CALCULO_IPI", a.baseCalculoIpi, n.baseCalculoIpi);
    Atualiza(d, "VALOR_IPI_NFE", a.valorIpiNfe, n.valorIpiNfe);
    Atualiza(d, "BASE_CALCULO_PIS", a.baseCalculoPis, n.baseCalculoPis);
    Atualiza(d, "ALIQUOTA_PERCENTUAL_PIS", a.aliquotaPercentualPis, n.aliquotaPercentualPis);
    Atualiza(d, "ALIQUOTA_PERCENTUAL_COFINS", a.aliquotaPercentualCofins, n.aliquotaPercentualCofins);
    Atualiza(d, "CRED_PRESUMIDO_PISCOFINS", a.credPresumido, n.credPresumido);
    Atualiza(d, "VALOR_PIS_NFE", a.valorPisNfe, n.valorPisNfe);
    Atualiza(d, "VALOR_COFINS_NFE", a.valorCofinsNfe, n.valorCofinsNfe);
}

// Looks up one numeric code and falls back to 0 in three cases: an empty key, which skips the
// query, a null column, through NVL, and a null result from the look-up. Callers therefore cannot
// tell a stored 0 from a missing row.
int Inteiro(const std::string& tabela, const std::string& coluna, const std::string& chave, const std::string& codigo,
            const std::string& condicao = "") {
    if (codigo.empty()) return 0;
    const core::Variant v =
        Funcoes::BuscaCampo(tabela, "NVL(" + coluna + ", 0)", chave, condicao, core::Variant(codigo));
    // The value arrives as a double and the cast drops any fraction, so 2.0 gives 2.
    return v.isNull() ? 0 : static_cast<int>(v.toDouble());
}

// Returns an empty string when the look-up gives null, which lets a handler write the result
// directly and so clear an outdated description. Unlike Inteiro it also queries for an empty code;
// handlers that want to avoid that test the code first.
std::string Descricao(const std::string& tabela, const std::string& chave, const std::string& codigo,
                      const std::string& condicao = "") {
    const core::Variant v = Funcoes::BuscaCampo(tabela, "DESCRICAO", chave, condicao, core::Variant(codigo));
    return v.isNull() ? std::string() : v.toString();
}

} // namespace

// Both pointers are only stored: the destructor does not free them, and later handlers dereference
// them without a check. The data source, its dataset and the invoice row must therefore stay alive
// as long as the form does.
TF_NotasEntradaDetalheItemEspecie::TF_NotasEntradaDetalheItemEspecie(ui::Component* AOwner, db::DataSource* fonte,
                                                                     db::DataSet* nota)
    : TF_DetailGrid5(AOwner), fonte_(fonte), nota_(nota) {
    filtro::NomeUnico(*this, "F_NotasEntradaDetalheItemEspecie");
    setCaption("Detalhes dos Itens da Nota de Entrada");
    setClientWidth(640);
    setClientHeight(530);

    using satelites::BotaoBusca;
    using satelites::Campo;
    using satelites::Descricao;
    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Top);
    Panel1->setHeight(104);
    DBEdit1 = Campo(this, Panel1, fonte, "DBEdit1", "Espécie", "ID_ESPECIE_GADO", 12, 8, 60);
    SpeedButton2 = BotaoBusca(this, Panel1, "SpeedButton2", DBEdit1);
    // Inside this constructor, Descricao is the control builder from satelites. The
    // using-declaration hides the look-up function of the same name defined above, which the
    // handlers further down call.
    DBText_Especie = Descricao(this, Panel1, fonte, "DBText_Especie", "DESCRICAO", 100, 8, 520);
    DBEdit2 = Campo(this, Panel1, fonte, "DBEdit2", "Quantidade", "QUANTIDADE", 12, 52, 100);
    DBEdit3 = Campo(this, Panel1, fonte, "DBEdit3", "Valor Unitário", "VALOR_UNITARIO", 124, 52, 100);
    DBEdit5 = Campo(this, Panel1, fonte, "DBEdit5", "Unidade", "CODIGO_UNIDADE_MEDIDA", 236, 52, 60);
    SpeedButton3 = BotaoBusca(this, Panel1, "SpeedButton3", DBEdit5);
    // The unit's description control has no member in the class, so its pointer is held only in a
    // local variable.
    auto* dUnidade = Descricao(this, Panel1, fonte, "DBText_Unidade", "DESC_UNIDADE_MEDIDA", 324, 52, 180);
    (void)dUnidade;
    DBEdit_ValorTotal = Campo(this, Panel1, fonte, "DBEdit_ValorTotal", "Valor Total", "VALOR_TOTAL", 512, 52, 110);

    GroupBox1 = construcao::Cria<ui::GroupBox>(this, this, "GroupBox1", "Tributação");
    GroupBox1->setAlign(ui::Align::Client);
    DBEdit18 = Campo(this, GroupBox1, fonte, "DBEdit18", "CFOP", "CODIGO_NATUREZA_OPERACAO", 12, 18, 60);
    b_cfop = BotaoBusca(this, GroupBox1, "b_cfop", DBEdit18);
    DBText_Cfop = Descricao(this, GroupBox1, fonte, "DBText_Cfop", "DESCRICAO_NATUREZA_OPERACAO", 100, 18, 380);
    DBEdit4 = Campo(this, GroupBox1, fonte, "DBEdit4", "NCM", "NCM", 500, 18, 110);

    PageControl4 = construcao::Cria<ui::PageControl>(this, GroupBox1, "PageControl4");
    PageControl4->setBounds(8, 62, 620, 240);
    auto aba = [this](const char* nome, const char* titulo) {
        return construcao::Pagina(this, PageControl4, nome, titulo);
    };
    TabSheet10 = aba("TabSheet10", "ICMS");
    TabSheet12 = aba("TabSheet12", "IPI");
    TabSheet13 = aba("TabSheet13", "PIS/COFINS");

    DBEdit20 = Campo(this, TabSheet10, fonte, "DBEdit20", "Situação Tributária", "CODIGO_SITUACAO_TRIBUTARIA", 8, 6, 60);
    b_STributaria = BotaoBusca(this, TabSheet10, "b_STributaria", DBEdit20);
    DBText_SituacaoIcms =
        Descricao(this, TabSheet10, fonte, "DBText_SituacaoIcms", "DESCRICAO_SITUACAO_TRIBUTARIA", 98, 6, 510);
    DBEdit6 = Campo(this, TabSheet10, fonte, "DBEdit6", "Alíquota ICMS", "ALIQUOTA_ICMS", 8, 50, 110);
    DBEdit16 = Campo(this, TabSheet10, fonte, "DBEdit16", "Redução Base", "REDUCAO_BASE_ICMS", 128, 50, 110);
    Edt_IcmsDiferido = Campo(this, TabSheet10, fonte, "Edt_IcmsDiferido", "ICMS Diferido", "ICMS_DIFERIDO", 248, 50, 110);
    DBEdit43 = Campo(this, TabSheet10, fonte, "DBEdit43", "Base de Cálculo", "BASE_CALCULO_ICMS", 8, 94, 110);
    DBEdit44 = Campo(this, TabSheet10, fonte, "DBEdit44", "Valor ICMS", "VALOR_ICMS_NFE", 128, 94, 110);

    DBEdit38 = Campo(this, TabSheet12, fonte, "DBEdit38", "Situação Tributária", "SITUACAO_TRIBUTARIA_IPI", 8, 6, 60);
    b_pesquisa_st_ipi = BotaoBusca(this, TabSheet12, "b_pesquisa_st_ipi", DBEdit38);
    DBText_SituacaoIpi = Descricao(this, TabSheet12, fonte, "DBText_SituacaoIpi", "DESCRICAO_SITUACAO_IPI", 98, 6, 510);
    DBEdit8 = Campo(this, TabSheet12, fonte, "DBEdit8", "Alíquota IPI", "ALIQUOTA_IPI_NFE", 8, 50, 110);
    DBEdit47 = Campo(this, TabSheet12, fonte, "DBEdit47", "Base de Cálculo", "BASE_CALCULO_IPI", 128, 50, 110);
    DBEdit48 = Campo(this, TabSheet12, fonte, "DBEdit48", "Valor IPI", "VALOR_IPI_NFE", 248, 50, 110);

    DBEdit49 = Campo(this, TabSheet13, fonte, "DBEdit49", "Base de Crédito", "CODIGO_BASE_CREDITO_PISCOFINS", 8, 6, 60);
    b_base_credito = BotaoBusca(this, TabSheet13, "b_base_credito", DBEdit49);
    DBText_BaseCredito = Descricao(this, TabSheet13, fonte, "DBText_BaseCredito", "DESCRICAO_BASE_CREDITO", 98, 6, 510);
    DBEdit50 = Campo(this, TabSheet13, fonte, "DBEdit50", "Tipo de Crédito", "CODIGO_TIPO_CREDITO_PISCOFINS", 8, 50, 60);
    b_tipo_credito = BotaoBusca(this, TabSheet13, "b_tipo_credito", DBEdit50);
    DBText_TipoCredito = Descricao(this, TabSheet13, fonte, "DBText_TipoCredito", "DESCRICAO_TIPO_CREDITO", 98, 50, 510);
    DBEdit51 = Campo(this, TabSheet13, fonte, "DBEdit51", "Situação Tributária", "SITUACAO_TRIBUTARIA_PIS", 8, 94, 60);
    b_sit_pis_cofins = BotaoBusca(this, TabSheet13, "b_sit_pis_cofins", DBEdit51);
    DBText_SituacaoPisCofins =
        Descricao(this, TabSheet13, fonte, "DBText_SituacaoPisCofins", "DESCRICAO_SITUACAO_PIS_COFINS", 98, 94, 510);
    DBEdit52 = Campo(this, TabSheet13, fonte, "DBEdit52", "Base de Cálculo", "BASE_CALCULO_PIS", 8, 138, 95);
    DBEdit53 = Campo(this, TabSheet13, fonte, "DBEdit53", "Alíquota PIS", "ALIQUOTA_PERCENTUAL_PIS", 110, 138, 95);
    DBEdit54 = Campo(this, TabSheet13, fonte, "DBEdit54", "Alíquota COFINS", "ALIQUOTA_PERCENTUAL_COFINS", 212, 138, 95);
    DBEdit55 = Campo(this, TabSheet13, fonte, "DBEdit55", "Créd. Presumido", "CRED_PRESUMIDO_PISCOFINS", 314, 138, 90);
    DBEdit56 = Campo(this, TabSheet13, fonte, "DBEdit56", "Valor PIS", "VALOR_PIS_NFE", 411, 138, 95);
    DBEdit57 = Campo(this, TabSheet13, fonte, "DBEdit57", "Valor COFINS", "VALOR_COFINS_NFE", 513, 138, 95);
    PageControl4->setActivePage(TabSheet10);

    using T = TF_NotasEntradaDetalheItemEspecie;
    construcao::Liga(DBEdit1->OnExit, this, &T::DBEdit1Exit);
    // Quantity and unit price share one handler because both feed the item's total.
    for (auto* e : {DBEdit2, DBEdit3}) construcao::Liga(e->OnExit, this, &T::DBEdit2Exit);
    // The IPI rate's exit is the unit's look-up: the rate recomputes nothing by itself.
    for (auto* e : {DBEdit5, DBEdit8}) construcao::Liga(e->OnExit, this, &T::DBEdit5Exit);
    for (auto* e : {DBEdit18, DBEdit4}) construcao::Liga(e->OnExit, this, &T::DBEdit18Exit);
    construcao::Liga(DBEdit20->OnExit, this, &T::DBEdit20Exit);
    for (auto* e : {DBEdit6, DBEdit16}) construcao::Liga(e->OnExit, this, &T::DBEdit6Exit);
    construcao::Liga(Edt_IcmsDiferido->OnExit, this, &T::Edt_IcmsDiferidoExit);
    construcao::Liga(DBEdit38->OnExit, this, &T::DBEdit38Exit);
    construcao::Liga(DBEdit49->OnExit, this, &T::DBEdit49Exit);
    construcao::Liga(DBEdit50->OnExit, this, &T::DBEdit50Exit);
    construcao::Liga(DBEdit51->OnExit, this, &T::DBEdit51Exit);
    // These three share a handler that tells them apart by its Sender. The presumed credit and the
    // PIS and COFINS values get no exit handler here, so leaving those edits starts no
    // recalculation.
    for (auto* e : {DBEdit52, DBEdit53, DBEdit54}) construcao::Liga(e->OnExit, this, &T::DBEdit52Exit);
    construcao::AoClicar(SpeedButton2, this, &T::SpeedButton2Click);
    construcao::AoClicar(SpeedButton3, this, &T::SpeedButton3Click);
    construcao::AoClicar(b_cfop, this, &T::b_cfopClick);
    construcao::AoClicar(b_STributaria, this, &T::b_STributariaClick);
    construcao::AoClicar(b_pesquisa_st_ipi, this, &T::b_pesquisa_st_ipiClick);
    construcao::AoClicar(b_base_credito, this, &T::b_base_creditoClick);
    construcao::AoClicar(b_tipo_credito, this, &T::b_tipo_creditoClick);
    construcao::AoClicar(b_sit_pis_cofins, this, &T::b_sit_pis_cofinsClick);
    // F3 runs the search itself, also where the button is disabled (species, unit).
    auto f3 = [this](ui::data::DBEdit* e, void (T::*clique)(ui::Component*)) {
        // The method pointer is captured by value because the handler runs long after the
        // constructor, and with it the local lambda's parameters, has gone.
        satelites::AoF3(e, [this, clique](ui::Component* s) { (this->*clique)(s); });
    };
    f3(DBEdit1, &T::SpeedButton2Click);
    f3(DBEdit5, &T::SpeedButton3Click);
    f3(DBEdit18, &T::b_cfopClick);
    f3(DBEdit4, &T::b_cfopClick);
    f3(DBEdit20, &T::b_STributariaClick);
    f3(DBEdit38, &T::b_pesquisa_st_ipiClick);
    f3(DBEdit49, &T::b_base_creditoClick);
    f3(DBEdit50, &T::b_tipo_creditoClick);
    f3(DBEdit51, &T::b_sit_pis_cofinsClick);
    // FormShow passes Panel1 to HabilitaControles with false, so tabbing begins at the CFOP, the
    // first edit in GroupBox1.
    FirstTabField = DBEdit18;
}

TF_NotasEntradaDetalheItemEspecie::~TF_NotasEntradaDetalheItemEspecie() {
    // Clears the global only if it points at this instance, so destroying one form does not drop a
    // pointer to another that has since taken its place.
    if (F_NotasEntradaDetalheItemEspecie == this) F_NotasEntradaDetalheItemEspecie = nullptr;
}

// Asks the data source for its dataset on each call instead of caching it, so the handlers follow
// the source if its dataset is replaced. The source must have a dataset attached.
db::DataSet& TF_NotasEntradaDetalheItemEspecie::linha() { return *fonte_->dataSet(); }

// Translates the three tax situation codes into numeric types, has CalculoItem recompute a copy of
// the row, then writes back the outcome and sets which edits are available. The codes come as
// arguments, while all the amounts and rates come from the row, so a handler must store a new rate
// in the dataset before calling this.
void TF_NotasEntradaDetalheItemEspecie::verifica_situacao(const std::string& situacao_icms,
                                                          const std::string& situacao_ipi,
                                                          const std::string& situacao_pis_cofins, bool pergunta,
                                                          bool atualiza, bool atualiza_base_ipi,
                                                          bool atualiza_valor_ipi, bool atualiza_pis_cofins) {
    CalculoItem::CodigosEspecie codigos;
    const std::string icms = core::trim(situacao_icms);
    // Three look-ups read three columns of the same situation row. An empty ICMS code makes all
    // three 0 without a query.
    codigos.tipoIcms = Inteiro("VELTA_FIS.SITUACAO_TRIBUTARIA", "CODIGO_TIPO_TRIBUTACAO", "CODIGO_SITUACAO_TRIBUTARIA", icms);
    codigos.tipoReducao = Inteiro("VELTA_FIS.SITUACAO_TRIBUTARIA", "CODIGO_TIPO_REDUCAO", "CODIGO_SITUACAO_TRIBUTARIA", icms);
    codigos.diferimento = Inteiro("VELTA_FIS.SITUACAO_TRIBUTARIA", "DIFERIMENTO", "CODIGO_SITUACAO_TRIBUTARIA", icms);
    codigos.tipoIpi = Inteiro("VELTA_FIS.SITUACAO_TRIBUTARIA_IPI", "CODIGO_TIPO_TRIBUTACAO", "CODIGO_SITUACAO_IPI",
                              core::trim(situacao_ipi));
    codigos.tipoPisCofins = Inteiro("VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "CODIGO_TIPO_TRIBUTACAO",
                                    "CODIGO_SITUACAO_PIS_COFINS", core::trim(situacao_pis_cofins));
    // The flags are filled by position, and all five are bool, so swapping two of them or
    // reordering the structure's members would still build while changing what gets recomputed.
    CalculoItem::FlagsEspecie flags{pergunta, atualiza, atualiza_base_ipi, atualiza_valor_ipi, atualiza_pis_cofins};

    db::DataSet& d = linha();
    const auto antes = Le(d);
    // The calculation alters item in place; antes keeps the starting figures that Escreve needs
    // for its comparison.
    auto item = antes;
    // The question is passed as a callback, so the dialog appears only if the calculation decides
    // to ask. Only the Yes button returns true; any other way of closing the dialog counts as a
    // refusal.
    const auto estado = CalculoItem::VerificaSituacaoEspecie(item, codigos, flags, [] {
        return ui::messageDlg("Este item sofreu alterações que poderão refletir nos campos Base de Cálculo de ICMS e "
                              "Valor Imposto! Deseja reprocessar o valor destes campos? ",
                              ui::MsgDlgType::Confirmation, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) == ui::mrYes;
    });
    Escreve(d, antes, item);
    // The controls are set after each recalculation because a new code can change which figures
    // apply. The ICMS rate and base share one flag, as do the IPI rate and value. The ICMS value,
    // the IPI base and the PIS base are not touched here and keep the state they had.
    satelites::Liga(Edt_IcmsDiferido, estado.diferimentoHabilitado, ui::clMenu);
    satelites::Liga(DBEdit16, estado.reducaoHabilitada);
    satelites::Liga(DBEdit6, estado.icmsHabilitado);
    satelites::Liga(DBEdit43, estado.icmsHabilitado);
    satelites::Liga(DBEdit8, estado.ipiHabilitado);
    satelites::Liga(DBEdit48, estado.ipiHabilitado);
    for (auto* e : {DBEdit53, DBEdit54, DBEdit55, DBEdit56, DBEdit57}) satelites::Liga(e, estado.pisCofinsHabilitado);
}

// Reruns verifica_situacao with the codes now in the row. ipiEPis feeds the IPI base, IPI value
// and PIS/COFINS flags together and defaults to true: recalcula(true, false) gives pergunta true,
// atualiza false and the last three true.
void TF_NotasEntradaDetalheItemEspecie::recalcula(bool pergunta, bool atualiza, bool ipiEPis) {
    db::DataSet& d = linha();
    verifica_situacao(texto(d, "CODIGO_SITUACAO_TRIBUTARIA"), texto(d, "SITUACAO_TRIBUTARIA_IPI"),
                      texto(d, "SITUACAO_TRIBUTARIA_PIS"), pergunta, atualiza, ipiEPis, ipiEPis, ipiEPis);
}

// Compares the field's current number with its old value, not with what it held when the edit got
// focus, so it can stay true on later exits without new typing. Null counts as 0: null to 0 is no
// change, while 12 to 17 is. The edit must be bound to a numeric column; an unknown column gives
// false.
bool TF_NotasEntradaDetalheItemEspecie::mudouDoGravado(ui::data::DBEdit* e) {
    db::Field* f = linha().findField(e->dataField());
    if (f == nullptr) return false;
    const core::Variant antigo = f->oldValue();
    const double a = antigo.isNull() ? 0.0 : antigo.toDouble();
    const double n = f->isNull() ? 0.0 : f->asFloat();
    return a != n;
}

// Prepares the form for the current row. usuario_autorizado_alterar_notas is read here, so the
// caller has to set it before the form is shown.
void TF_NotasEntradaDetalheItemEspecie::FormShow(ui::Component* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    PageControl4->setActivePage(TabSheet10);
    for (auto* e : {DBEdit2, DBEdit3}) satelites::Editavel(e, usuario_autorizado_alterar_notas);
    recalcula(false, true);
    db::DataSet& d = linha();
    // These are the reference codes for DBEdit51Exit and DBEdit20Exit. The handlers update only
    // the _new members, so later exits compare with the codes found at opening, not with those of
    // the previous exit.
    sit_trib_pis_cofins_new = sit_trib_pis_cofins_old = texto(d, "SITUACAO_TRIBUTARIA_PIS");
    codigo_situacao_tributaria_new = codigo_situacao_tributaria_old = texto(d, "CODIGO_SITUACAO_TRIBUTARIA");
    // Runs after Editavel because the quantity and price edits also sit on Panel1; the panel-wide
    // call has the last word on them.
    Funcoes::HabilitaControles(Panel1, false);
    // The opening's recomputation is the screen's own: closing with nothing
    // changed since asks nothing.
    GuardaLinhaAberta();
}

// An empty key leaves the description as it is, whereas a key whose look-up gives null replaces it
// with an empty text.
void TF_NotasEntradaDetalheItemEspecie::DBEdit1Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string chave = texto(d, "ID_ESPECIE_GADO");
    if (chave.empty()) return;
    const core::Variant v =
        Funcoes::BuscaCampo("VELTA_PEC.ESPECIE_GADO", "DESCRICAO", "ID_ESPECIE_GADO", "", core::Variant(chave));
    satelites::PoeTexto(d, "DESCRICAO", v.isNull() ? "" : v.toString());
}

// Works in two stages: first the total, then the taxes that depend on it.
void TF_NotasEntradaDetalheItemEspecie::DBEdit2Exit(ui::Component*) {
    db::DataSet& d = linha();
    if (Funcoes::DadosAlterados(&d)) {
        const auto antes = Le(d);
        auto item = antes;
        CalculoItem::TotalItemEspecie(item);
        // The new total has to be in the row before the next test, since mudouDoGravado reads the
        // dataset and not the local item. With an old total of 500, a new one of 520 triggers the
        // tax recalculation and one of 500 does not.
        Escreve(d, antes, item);
    }
    if (d.isEditing() && mudouDoGravado(DBEdit_ValorTotal)) recalcula(false, true);
}

// Takes the unit code from the row and ignores Sender, so it does the same work whichever of its
// two edits was left.
void TF_NotasEntradaDetalheItemEspecie::DBEdit5Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = texto(d, "CODIGO_UNIDADE_MEDIDA");
    if (codigo.empty()) return;
    satelites::PoeTexto(d, "DESC_UNIDADE_MEDIDA", Descricao("VELTA_MAT.UNIDADE_MEDIDA", "CODIGO_UNIDADE_MEDIDA", codigo));
}

// Checks that the CFOP's kind fits the states of the company and the supplier before showing its
// name. An empty CFOP clears code and description and skips the check.
void TF_NotasEntradaDetalheItemEspecie::DBEdit18Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string cfop = core::trim(texto(d, "CODIGO_NATUREZA_OPERACAO"));
    if (cfop.empty()) {
        satelites::Limpa(d, "CODIGO_NATUREZA_OPERACAO");
        satelites::Limpa(d, "DESCRICAO_NATUREZA_OPERACAO");
        return;
    }
    // This local variable hides the campos namespace for the rest of the method; texto still
    // resolves through the using-declaration at the top.
    auto campos = Funcoes::BuscaCampos("VELTA_MAT.NATUREZA_OPERACAO", "NOME, TIPO_NATUREZA", "CODIGO_NATUREZA_OPERACAO",
                                       "", core::Variant(cfop));
    // A CFOP that is not found yields an empty kind, which still goes through the state check
    // below.
    const std::string tipo = campos ? campos->byName("TIPO_NATUREZA").asString() : std::string();
    const std::string nome = campos ? campos->byName("NOME").asString() : std::string();
    // A filled result is the refusal text. The message and the focus change come before the throw
    // because nothing after it runs: the description keeps its former text, and a search that led
    // here is aborted too.
    if (auto recusa = CalculoItem::ValidaCFOPPorUF(texto(*nota_, "UF_EMPRESA"), texto(*nota_, "UF_CLIENTE_FORNECEDOR"),
                                                   tipo)) {
        satelites::Erro(*recusa);
        if (DBEdit18->canFocus()) DBEdit18->setFocus();
        throw core::Abort();
    }
    satelites::PoeTexto(d, "DESCRICAO_NATUREZA_OPERACAO", nome);
}

// Reacts to a change of the ICMS situation since the form opened: refreshes the description, then
// recalculates.
void TF_NotasEntradaDetalheItemEspecie::DBEdit20Exit(ui::Component*) {
    db::DataSet& d = linha();
    codigo_situacao_tributaria_new = core::trim(texto(d, "CODIGO_SITUACAO_TRIBUTARIA"));
    const bool mudou = codigo_situacao_tributaria_new != codigo_situacao_tributaria_old;
    if (mudou && !codigo_situacao_tributaria_new.empty())
        satelites::PoeTexto(d, "DESCRICAO_SITUACAO_TRIBUTARIA",
                            Descricao("VELTA_FIS.SITUACAO_TRIBUTARIA", "CODIGO_SITUACAO_TRIBUTARIA",
                                      codigo_situacao_tributaria_new));
    // This message does not end the handler, unlike the refusal in DBEdit18Exit. If the code was
    // changed to empty, the recalculation below still runs, with 0 for the three ICMS types.
    if (DBEdit20->text().empty()) {
        satelites::Erro("Informe uma situação tributária válida");
        if (DBEdit20->canFocus()) DBEdit20->setFocus();
    }
    // This is the one recalcula call here that allows the confirmation question, and it passes
    // atualiza as false.
    if (mudou) recalcula(true, false);
}

// Sender decides which column is compared, so the ICMS rate and the base reduction can share this
// method. A Sender that is not a DBEdit fails the cast and nothing happens.
void TF_NotasEntradaDetalheItemEspecie::DBEdit6Exit(ui::Component* Sender) {
    auto* e = dynamic_cast<ui::data::DBEdit*>(Sender);
    if (linha().isEditing() && e != nullptr && mudouDoGravado(e)) recalcula(false, true);
}

// Recalculates on each exit while the row is being edited, without checking whether the deferred
// amount differs from its old value.
void TF_NotasEntradaDetalheItemEspecie::Edt_IcmsDiferidoExit(ui::Component*) {
    if (linha().isEditing()) recalcula(false, true);
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit38Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(texto(d, "SITUACAO_TRIBUTARIA_IPI"));
    if (codigo.empty()) return;
    // Only rows with OPERACAO 'E' count. A code outside them, or one whose description is blank,
    // is rejected with a message and leaves both the old description and the figures alone.
    const std::string descricao =
        Descricao("VELTA_FIS.SITUACAO_TRIBUTARIA_IPI", "CODIGO_SITUACAO_IPI", codigo, "OPERACAO = 'E'");
    if (descricao.empty()) {
        satelites::Erro("Informe uma situação tributária válida");
        if (DBEdit38->canFocus()) DBEdit38->setFocus();
        return;
    }
    satelites::PoeTexto(d, "DESCRICAO_SITUACAO_IPI", descricao);
    // Runs for each accepted code, changed or not, and without a question.
    recalcula(false, false);
}

// The code goes to the look-up even when empty; a null result clears the description.
void TF_NotasEntradaDetalheItemEspecie::DBEdit49Exit(ui::Component*) {
    db::DataSet& d = linha();
    satelites::PoeTexto(d, "DESCRICAO_BASE_CREDITO",
                        Descricao("VELTA_FIS.BASE_CREDITO_PIS_COFINS", "CODIGO_CREDITO",
                                  texto(d, "CODIGO_BASE_CREDITO_PISCOFINS")));
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit50Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = texto(d, "CODIGO_TIPO_CREDITO_PISCOFINS");
    // An empty code clears the description without a query.
    satelites::PoeTexto(d, "DESCRICAO_TIPO_CREDITO",
                        codigo.empty() ? "" : Descricao("VELTA_FIS.TIPO_CREDITO_PIS_COFINS", "CODIGO_CREDITO", codigo));
}

// Has three outcomes. An empty code clears the description and stops; the code found at opening
// only gets its description refreshed; a different one also loads its default rates over those in
// the row and recalculates.
void TF_NotasEntradaDetalheItemEspecie::DBEdit51Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(texto(d, "SITUACAO_TRIBUTARIA_PIS"));
    if (codigo.empty()) {
        satelites::Limpa(d, "DESCRICAO_SITUACAO_PIS_COFINS");
        return;
    }
    satelites::PoeTexto(d, "DESCRICAO_SITUACAO_PIS_COFINS",
                        Descricao("VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "CODIGO_SITUACAO_PIS_COFINS", codigo,
                                  " OPERACAO = 'E' "));
    sit_trib_pis_cofins_new = codigo;
    if (sit_trib_pis_cofins_new == sit_trib_pis_cofins_old) return;
    db::Query q("Q_AliquotasPadrao");
    framework::NaConexaoModulo(q);
    q.setSql(SQL_AliquotasPadrao);
    q.paramByName("CODIGO_SITUACAO_PIS_COFINS").setValue(core::Variant(codigo));
    // The company comes from the invoice row, not from the item, because its tax regime decides
    // which pair of rates the query returns.
    q.paramByName("CODIGO_EMPRESA").setValue(nota_->fieldByName("CODIGO_EMPRESA").value());
    q.open();
    // Without a default row, the rates stay as they are and no recalculation follows.
    if (q.isEmpty()) return;
    // Both rates must be in the row before recalcula, because verifica_situacao reads them from
    // there.
    d.fieldByName("ALIQUOTA_PERCENTUAL_PIS").setValue(q.fieldByName("ALIQ_PIS_DEFAULT").value());
    d.fieldByName("ALIQUOTA_PERCENTUAL_COFINS").setValue(q.fieldByName("ALIQ_COFINS_DEFAULT").value());
    recalcula(false, true);
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit52Exit(ui::Component* Sender) {
    auto* e = dynamic_cast<ui::data::DBEdit*>(Sender);
    if (e != nullptr && mudouDoGravado(e)) recalcula(false, true);
}

// Runs the field's exit handler by hand once a search succeeds, so a picked code gets the same
// checks and recalculation as a typed one. In the calls below, resultado is the 1-based position
// of the code column in the SELECT, for example 2 for the CFOP, where NOME comes first. Reordering
// the columns means changing that number.
void TF_NotasEntradaDetalheItemEspecie::busca(ui::data::DBEdit* edit, const std::string& sql, int resultado,
                                              int padrao, const std::string& ordem, const char* campo,
                                              void (TF_NotasEntradaDetalheItemEspecie::*saida)(ui::Component*)) {
    if (satelites::Busca(edit, linha(), Pesquisa, sql, resultado, padrao, ordem, {campo})) (this->*saida)(edit);
}

void TF_NotasEntradaDetalheItemEspecie::SpeedButton2Click(ui::Component*) {
    busca(DBEdit1,
          "SELECT ID_ESPECIE_GADO \"Código\", DESCRICAO \"Espécie Gado\", 'M/F' \"Sexo\" FROM VELTA_PEC.ESPECIE_GADO", 1, 1,
          "", "ID_ESPECIE_GADO", &TF_NotasEntradaDetalheItemEspecie::DBEdit1Exit);
}

void TF_NotasEntradaDetalheItemEspecie::SpeedButton3Click(ui::Component*) {
    busca(DBEdit5,
          "SELECT CODIGO_UNIDADE_MEDIDA \"Código\", DESCRICAO \"Unidade de Medida\" FROM VELTA_MAT.UNIDADE_MEDIDA", 1, 2,
          "", "CODIGO_UNIDADE_MEDIDA", &TF_NotasEntradaDetalheItemEspecie::DBEdit5Exit);
}

// Lists only CFOPs of the kind expected for the two states, the same pair that DBEdit18Exit checks
// after the pick.
void TF_NotasEntradaDetalheItemEspecie::b_cfopClick(ui::Component*) {
    // The kind is one of three fixed texts chosen from the invoice's states.
    const std::string tipo =
        CalculoItem::TipoNaturezaEsperado(texto(*nota_, "UF_EMPRESA"), texto(*nota_, "UF_CLIENTE_FORNECEDOR"));
    busca(DBEdit18,
          "SELECT NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\" FROM VELTA_MAT.NATUREZA_OPERACAO "
          "WHERE TIPO_NATUREZA = '" + tipo + "'",
          2, 1, "NOME", "CODIGO_NATUREZA_OPERACAO", &TF_NotasEntradaDetalheItemEspecie::DBEdit18Exit);
}

// A pick runs DBEdit20Exit, so choosing a different situation here can lead to the confirmation
// question.
void TF_NotasEntradaDetalheItemEspecie::b_STributariaClick(ui::Component*) {
    busca(DBEdit20,
          "SELECT DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\" FROM VELTA_FIS.SITUACAO_TRIBUTARIA", 2,
          1, "DESCRICAO", "CODIGO_SITUACAO_TRIBUTARIA", &TF_NotasEntradaDetalheItemEspecie::DBEdit20Exit);
}

// The names differ on purpose between the two sides: the table calls the code CODIGO_SITUACAO_IPI,
// while the item row holds it in SITUACAO_TRIBUTARIA_IPI, which is the name busca needs.
void TF_NotasEntradaDetalheItemEspecie::b_pesquisa_st_ipiClick(ui::Component*) {
    busca(DBEdit38,
          "SELECT DESCRICAO \"Descrição\", CODIGO_SITUACAO_IPI \"Código\" FROM VELTA_FIS.SITUACAO_TRIBUTARIA_IPI", 2, 1,
          "DESCRICAO", "SITUACAO_TRIBUTARIA_IPI", &TF_NotasEntradaDetalheItemEspecie::DBEdit38Exit);
}

// The order is given as the quoted alias of the first column, so renaming that alias means
// changing both strings.
void TF_NotasEntradaDetalheItemEspecie::b_base_creditoClick(ui::Component*) {
    busca(DBEdit49,
          "SELECT CODIGO_CREDITO \"Código\", DESCRICAO \"Descrição\" FROM VELTA_FIS.BASE_CREDITO_PIS_COFINS", 1, 2,
          "\"Código\"", "CODIGO_BASE_CREDITO_PISCOFINS", &TF_NotasEntradaDetalheItemEspecie::DBEdit49Exit);
}

void TF_NotasEntradaDetalheItemEspecie::b_tipo_creditoClick(ui::Component*) {
    busca(DBEdit50,
          "SELECT CODIGO_CREDITO \"Código\", DESCRICAO \"Descrição\" FROM VELTA_FIS.TIPO_CREDITO_PIS_COFINS", 1, 2,
          "CODIGO_CREDITO", "CODIGO_TIPO_CREDITO_PISCOFINS", &TF_NotasEntradaDetalheItemEspecie::DBEdit50Exit);
}

// Uses the same OPERACAO 'E' condition as the description look-up in DBEdit51Exit, so a code
// picked from this list also falls within that look-up's filter.
void TF_NotasEntradaDetalheItemEspecie::b_sit_pis_cofinsClick(ui::Component*) {
    busca(DBEdit51,
          "SELECT CODIGO_SITUACAO_PIS_COFINS \"Código\", DESCRICAO \"Descrição\" "
          "FROM VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE OPERACAO = 'E'",
          1, 2, "CODIGO_SITUACAO_PIS_COFINS", "SITUACAO_TRIBUTARIA_PIS", &TF_NotasEntradaDetalheItemEspecie::DBEdit51Exit);
}
