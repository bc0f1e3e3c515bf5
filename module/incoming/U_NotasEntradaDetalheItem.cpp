/*
 * Runs the dialog that shows and recomputes one item of an entry invoice. The constructor builds
 * queries, pages and event links, and FormShow loads the row's state. Enter handlers remember a
 * value; exit handlers compare it, release the override boxes concerned and call Recalcula, which
 * copies the row into plain structs, runs the calculation and writes back what changed.
 * Valor_Unitario then refreshes the unit cost. The handlers share the row from Item and the
 * invoice from NotaEntrada, while sincronizando_ and recalculando_ keep programmatic changes from
 * setting off further ones.
 */
#include "U_NotasEntradaDetalheItem.h"

#include <cmath>

#include "C_Filter.h"
#include "ConsultasCustos.h"
#include "Construcao.h"
#include "U_NotasEntrada.h"
#include "U_NotasEntradaDetalhe.h"
#include "U_PesquisaGlobal5.h"
#include "core/errors.h"
#include "db/database.h"
#include "incoming/Arredondamento.h"
#include "incoming/CalculoDesoneracao.h"
#include "incoming/CalculoDifal.h"
#include "incoming/CalculoOutrosItens.h"
#include "incoming/CalculoValoresItem.h"
#include "incoming/TabelasTributariasBanco.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"

// Set by the creation hook in InstalaTelaItemEntradaSuprimentos and cleared by the destructor when
// it still points to the screen being destroyed.
TF_NotasEntradaDetalheItem* F_NotasEntradaDetalheItem = nullptr;

// The first branch adds a null row so that the combo can go back to no choice. For operation 'E'
// and type 'FE' with a value of 10 the list is null and 1; with a value of 0 it is null, 2, 3, 4
// and 5. Type 'DE' with 0 leaves out 2. Another type gives the null row alone, and an operation
// other than 'E' gives no rows.
const char* const SQL_DiefEntrada =
    "SELECT /*PRG# 6775*/ NULL CODIGO, 'NULL' DESCRITIVO FROM DUAL WHERE :p_operacao = 'E'\n"
    "UNION ALL\n"
    "SELECT CODIGO, CODIGO || ' - ' || DESCRICAO DESCRITIVO\n"
    "  FROM VELTA_FIS.V_OP_ST_DIEF_ENTRADA\n"
    " WHERE :p_operacao = 'E'\n"
    "   AND ((:p_tipo IN ('DE', 'FE') AND :p_valor > 0 AND CODIGO = 1)\n"
    "     OR (:p_tipo = 'DE' AND :p_valor <= 0 AND CODIGO IN (3, 4, 5))\n"
    "     OR (:p_tipo = 'FE' AND :p_valor <= 0 AND CODIGO IN (2, 3, 4, 5)))";

// Steps forward in the complement chain: finds the invoices whose complement number and series
// name the given invoice. The devolucao parameter picks the party to match, supplier for 0 and
// customer otherwise. COD_CLI_FOR and DEVOLUCAO come back in the form the same query expects, so
// one result can be the input of the next step. The reader takes the first row, which the ORDER BY
// makes the lowest sequence number.
const char* const SQL_NF_Complementar =
    "SELECT /*PRG# 6775*/ C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_EMPRESA, C.NOTA_ENTRADA, C.SERIE,\n"
    "       C.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE,\n"
    "       CASE WHEN NVL(CC.DEVOLUCAO, 0) = 0 THEN C.CODIGO_FORNECEDOR ELSE C.CODIGO_CLIENTE END COD_CLI_FOR,\n"
    "       NVL(CC.DEVOLUCAO, 0) DEVOLUCAO\n"
    "  FROM VELTA_MAT.NOTA_ENTRADA N, VELTA_MAT.NOTA_ENTRADA C, VELTA_MAT.CATEGORIA_NOTA_ENTRADA CC\n"
    " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
    "   AND N.CODIGO_EMPRESA = :empresa\n"
    "   AND C.NOTA_COMPLEMENTO = N.NOTA_ENTRADA\n"
    "   AND C.SERIE_COMPLEMENTO = N.SERIE\n"
    "   AND CC.SEQUENCIAL_CATEGORIA_ENTRADA = C.SEQUENCIAL_CATEGORIA_ENTRADA\n"
    "   AND ((:devolucao = 0 AND C.CODIGO_FORNECEDOR = :cli_for) OR (:devolucao <> 0 AND C.CODIGO_CLIENTE = :cli_for))\n"
    " ORDER BY C.SEQUENCIAL_NOTA_ENTRADA";

// The step in the other direction: the given invoice's own complement number and series lead to
// the invoice it completes. Parameters and the columns that CadeiaDaTela reads match
// SQL_NF_Complementar, which lets one function run both; keep the names equal when changing
// either.
const char* const SQL_NF_Origem =
    "SELECT /*PRG# 6775*/ O.SEQUENCIAL_NOTA_ENTRADA, O.CODIGO_EMPRESA, O.NOTA_ENTRADA, O.SERIE,\n"
    "       CASE WHEN NVL(CO.DEVOLUCAO, 0) = 0 THEN O.CODIGO_FORNECEDOR ELSE O.CODIGO_CLIENTE END COD_CLI_FOR,\n"
    "       NVL(CO.DEVOLUCAO, 0) DEVOLUCAO\n"
    "  FROM VELTA_MAT.NOTA_ENTRADA N, VELTA_MAT.NOTA_ENTRADA O, VELTA_MAT.CATEGORIA_NOTA_ENTRADA CO\n"
    " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
    "   AND N.CODIGO_EMPRESA = :empresa\n"
    "   AND O.NOTA_ENTRADA = N.NOTA_COMPLEMENTO\n"
    "   AND O.SERIE = N.SERIE_COMPLEMENTO\n"
    "   AND CO.SEQUENCIAL_CATEGORIA_ENTRADA = O.SEQUENCIAL_CATEGORIA_ENTRADA\n"
    "   AND ((:devolucao = 0 AND O.CODIGO_FORNECEDOR = :cli_for) OR (:devolucao <> 0 AND O.CODIGO_CLIENTE = :cli_for))\n"
    " ORDER BY O.SEQUENCIAL_NOTA_ENTRADA";

// Brings the invoice's totals, discounts, expenses and freight together with the item, because the
// unit cost spreads invoice amounts over items. If an invoice holds the material in several items,
// the ORDER BY decides that the one with the lowest sequence number is read.
const char* const SQL_NF_Item =
    "SELECT /*PRG# 6775*/ N.CODIGO_INDICE, N.DATA_EMISSAO, N.CODIGO_EMPRESA, N.TOTAL_PRODUTOS TOTAL_PRODUTOS_NOTA,\n"
    "       N.DESCONTOS DESCONTOS_NOTA, N.DESPESAS_ACESSORIAS DESPESAS_ACESSORIAS_NOTA, N.FRETE FRETE_NOTA, I.*\n"
    "  FROM VELTA_MAT.NOTA_ENTRADA N, VELTA_MAT.ITEM_ENTRADA I\n"
    " WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
    "   AND I.CODIGO_MATERIAL = :codigo_material\n"
    " ORDER BY I.SEQUENCIAL_ITEM_ENTRADA";

namespace {

// The inner match on CONVERSAO_UNIDADE limits the purchase units to those with a conversion for
// the material; a unit without one does not appear in the combo.
const char* const SQL_Unidade =
    "SELECT /*PRG# 6775*/ U.CODIGO_UNIDADE_MEDIDA, U.DESCRICAO\n"
    "  FROM VELTA_MAT.UNIDADE_MEDIDA U, VELTA_MAT.CONVERSAO_UNIDADE C\n"
    " WHERE C.UNIDADE_MEDIDA_CONVERSAO = U.CODIGO_UNIDADE_MEDIDA\n"
    "   AND C.CODIGO_MATERIAL = :material\n"
    " ORDER BY U.CODIGO_UNIDADE_MEDIDA";

// UNION, not UNION ALL: a unit present both as an equivalent and as a conversion is listed once.
const char* const SQL_UndEquivalente =
    "SELECT /*PRG# 6775*/ E.CODIGO_UNIDADE_MEDIDA FROM VELTA_MAT.UNIDADE_EQUIVALENTE E WHERE E.CODIGO_MATERIAL = :material\n"
    "UNION\n"
    "SELECT C.UNIDADE_MEDIDA_CONVERSAO FROM VELTA_MAT.CONVERSAO_UNIDADE C WHERE C.CODIGO_MATERIAL = :material\n"
    " ORDER BY 1";

// The null row lets the user return to no format. ValorSTExit and verifica_situacao treat that
// null apart from a format number, so it must stay null and not become 0.
const char* const SQL_FormatoICMSSTRetido =
    "SELECT /*PRG# 6775*/ NULL CODIGO, '' DESCRICAO FROM DUAL\n"
    "UNION ALL\n"
    "SELECT CODIGO, DESCRICAO FROM VELTA_FIS.VW_FORMATO_ICMS_ST_RETIDO";

// MIN reduces several codes of one CFOP to a single suggestion: base codes 3 and 7 give 3, and the
// join still yields one row. The last condition lets a CFOP through with just one of the two
// codes; DBEdit22Exit then finds the other one null and refuses the CFOP.
const char* const SQL_BaseCreditoCFOP =
    "SELECT /*PRG# 6775*/ B.CODIGO_BASE_CREDITO, BC.DESCRICAO DESCRICAO_BASE_CREDITO,\n"
    "       T.CODIGO_TIPO_CREDITO, TC.DESCRICAO DESCRICAO_TIPO_CREDITO\n"
    "  FROM VELTA_MAT.NATUREZA_OPERACAO N\n"
    "  LEFT JOIN (SELECT CODIGO_NATUREZA_OPERACAO, MIN(CODIGO_BASE_CREDITO) CODIGO_BASE_CREDITO\n"
    "               FROM VELTA_FIS.BASE_CREDITO_CFOP GROUP BY CODIGO_NATUREZA_OPERACAO) B\n"
    "    ON B.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO\n"
    "  LEFT JOIN (SELECT CODIGO_NATUREZA_OPERACAO, MIN(CODIGO_TIPO_CREDITO) CODIGO_TIPO_CREDITO\n"
    "               FROM VELTA_FIS.TIPO_CREDITO_CFOP GROUP BY CODIGO_NATUREZA_OPERACAO) T\n"
    "    ON T.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO\n"
    "  LEFT JOIN VELTA_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = B.CODIGO_BASE_CREDITO\n"
    "  LEFT JOIN VELTA_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = T.CODIGO_TIPO_CREDITO\n"
    " WHERE N.CODIGO_NATUREZA_OPERACAO = :codigo_natureza_operacao\n"
    "   AND (B.CODIGO_BASE_CREDITO IS NOT NULL OR T.CODIGO_TIPO_CREDITO IS NOT NULL)";

// Colours of the computed edits.
constexpr ui::Color CorLiberada = 0xFFFFAE;  // $AEFFFF

// The caller owns the returned query. Opening is left to the methods that use it, since the
// parameters depend on the row shown.
std::unique_ptr<db::Query> consulta(const char* nome, const char* sql) {
    auto q = std::make_unique<db::Query>(nome);
    q->setDatabaseName("Data_Base");
    q->setSql(sql);
    return q;
}

// Trims spaces and tabs at both ends. For " 12 " the first kept position is 1 and the last is 2,
// so two characters are copied. A text of blanks alone becomes empty, which lets callers test for
// a missing code with empty().
std::string apara(std::string s) {
    const auto i = s.find_first_not_of(" \t");
    if (i == std::string::npos) return {};
    return s.substr(i, s.find_last_not_of(" \t") - i + 1);
}

// A number read from the database; a text holding a number (as a list of
// looked-up columns hands it) is read as one, anything else as 0.
double numero(const core::Variant& v) {
    // Null is 0 here, so a caller that must tell a missing value from a real zero has to test for
    // null before converting.
    if (v.isNull()) return 0.0;
    if (v.isNumeric()) return v.toDouble();
    std::string t = apara(v.toString());
    if (t.empty()) return 0.0;
    // std::stod is given a decimal point, so a text such as "12,5" is turned into "12.5" first.
    for (char& c : t)
        if (c == ',') c = '.';
    try {
        // std::stod throws on a text that does not start with a number and on one out of range;
        // both end as 0 instead of stopping the screen.
        return std::stod(t);
    } catch (const std::exception&) {
        return 0.0;
    }
}

// The complement chain over the screen's three queries.
class CadeiaDaTela : public CalculoItem::CadeiaComplemento {
public:
    // Keeps references to the screen's queries, so an object of this class must not outlive the
    // screen. Valor_Unitario makes one on the stack for a single calculation.
    CadeiaDaTela(db::Query& complementar, db::Query& origem, db::Query& item)
        : complementar_(complementar), origem_(origem), item_(item) {}
    std::optional<CalculoItem::NotaCadeia> NotaComplementar(const CalculoItem::NotaCadeia& n) override {
        return le(complementar_, n);
    }
    std::optional<CalculoItem::NotaCadeia> NotaOrigem(const CalculoItem::NotaCadeia& n) override {
        return le(origem_, n);
    }
    // Loads the cost inputs of the first matching item. An invoice without the material gives an
    // empty optional, so the calculation can tell "no such item" from an item whose amounts are 0.
    // On that path the query stays open; the close at the top of the next call takes care of it.
    std::optional<CalculoItem::LinhaCusto> ItemDaNota(double sequencial, const std::string& material) override {
        item_.close();
        item_.paramByName("sequencial_nota_entrada").setValue(core::Variant(sequencial));
        item_.paramByName("codigo_material").setValue(core::Variant(material));
        item_.open();
        if (item_.isEmpty()) return std::nullopt;
        // Null columns arrive as 0 through numero, the same reading that valor gives the edited
        // row, so saved and edited items enter the calculation alike.
        auto f = [this](const char* c) { return numero(item_.fieldByName(c).value()); };
        CalculoItem::LinhaCusto l;
        l.valorMercadoria = f("VALOR_MERCADORIA");
        l.quantidadeUnd = f("QUANTIDADE_UND");
        l.totalProdutosNota = f("TOTAL_PRODUTOS_NOTA");
        l.descontosNota = f("DESCONTOS_NOTA");
        l.despesasAcessoriasNota = f("DESPESAS_ACESSORIAS_NOTA");
        l.freteNota = f("FRETE_NOTA");
        l.percentualDesconto = f("PERCENTUAL_DESCONTO");
        l.valorDesconto = f("VALOR_DESCONTO");
        l.percentualAcrescimo = f("PERCENTUAL_ACRESCIMO");
        l.valorAcrescimo = f("VALOR_ACRESCIMO");
        l.ipi = f("IPI");
        l.valorIpi = f("VALOR_IPI");
        l.icms = f("ICMS");
        l.reducaoIcms = f("REDUCAO_ICMS");
        l.valorPisNfe = f("VALOR_PIS_NFE");
        l.valorCofinsNfe = f("VALOR_COFINS_NFE");
        l.valorIcmsSt = f("VALOR_ICMS_ST");
        l.valorDiferencialAliquota = f("VALOR_DIFERENCIAL_ALIQUOTA");
        l.creditaIcms = f("CREDITA_ICMS");
        l.creditaIpi = f("CREDITA_IPI");
        l.creditaPis = f("CREDITA_PIS");
        l.creditaCofins = f("CREDITA_COFINS");
        l.creditaDiferencialAliquota = f("CREDITA_DIFERENCIAL_ALIQUOTA");
        item_.close();
        return l;
    }

private:
    // Shared by both directions of the chain, because their queries have the same parameters and
    // result columns. The closing before the parameters are set makes repeated calls work on fresh
    // rows; no row gives an empty optional, which ends the chain on that side.
    static std::optional<CalculoItem::NotaCadeia> le(db::Query& q, const CalculoItem::NotaCadeia& n) {
        q.close();
        q.paramByName("sequencial_nota_entrada").setValue(core::Variant(n.sequencial));
        q.paramByName("empresa").setValue(core::Variant(n.empresa));
        q.paramByName("devolucao").setValue(core::Variant(n.devolucao));
        q.paramByName("cli_for").setValue(core::Variant(n.cliFor));
        q.open();
        std::optional<CalculoItem::NotaCadeia> r;
        if (!q.isEmpty()) {
            // The four values follow the member order of NotaCadeia: sequence, company, return
            // flag, party. Valor_Unitario fills its starting invoice in the same order, so a
            // reordered struct has to be matched in both places. They are copied out before the
            // query closes.
            r = CalculoItem::NotaCadeia{numero(q.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value()),
                                        numero(q.fieldByName("CODIGO_EMPRESA").value()),
                                        numero(q.fieldByName("DEVOLUCAO").value()),
                                        numero(q.fieldByName("COD_CLI_FOR").value())};
        }
        q.close();
        return r;
    }
    db::Query& complementar_;
    db::Query& origem_;
    db::Query& item_;
};

} // namespace

// The order of the parts matters: queries come first, then the data sources over them, then the
// controls that take those sources, and the events last, when the controls they touch exist.
// fonte_ may still be null here, in which case the edits are bound to nothing until LigaFonte runs
// in the first FormShow. A null notaEntrada makes NotaEntrada fall back on the list's invoice row.
TF_NotasEntradaDetalheItem::TF_NotasEntradaDetalheItem(ui::Component* AOwner, db::DataSource* DS_Item_Entrada,
                                                       db::DataSet* notaEntrada)
    : TF_DetailGrid2(AOwner), fonte_(DS_Item_Entrada), nota_(notaEntrada) {
    filtro::NomeUnico(*this, "F_NotasEntradaDetalheItem");
    setCaption("Detalhes Item Entrada - Suprimentos");
    setClientWidth(820);
    setClientHeight(660);
    // A fixed dialog: its pages are laid out for this size.
    setBorderStyle(ui::BorderStyle::Single);

    // Each query below has an owning member and a public plain pointer to the same object. The
    // plain pointer is a view for other code and must not be deleted.
    qUnidade_ = consulta("Q_Unidade", SQL_Unidade);
    Q_Unidade = qUnidade_.get();
    qUndEquivalente_ = consulta("Q_UndEquivalente", SQL_UndEquivalente);
    Q_UndEquivalente = qUndEquivalente_.get();
    qFormato_ = consulta("Q_FormatoICMSSTRetido", SQL_FormatoICMSSTRetido);
    Q_FormatoICMSSTRetido = qFormato_.get();
    qDief_ = consulta("qryDief", SQL_DiefEntrada);
    qryDief = qDief_.get();
    qBaseCredito_ = consulta("Q_BaseCreditoCFOP", SQL_BaseCreditoCFOP);
    Q_BaseCreditoCFOP = qBaseCredito_.get();
    qNfItem_ = consulta("Q_NF_Item", SQL_NF_Item);
    Q_NF_Item = qNfItem_.get();
    qNfOrigem_ = consulta("Q_NF_Origem", SQL_NF_Origem);
    Q_NF_Origem = qNfOrigem_.get();
    qNfComplementar_ = consulta("Q_NF_Complementar", SQL_NF_Complementar);
    Q_NF_Complementar = qNfComplementar_.get();
    qObjetoCusto_ = consulta("Q_Objeto_Custo_Empenho", custos::SQL_Objeto_Custo_Empenho);
    Q_Objeto_Custo_Empenho = qObjetoCusto_.get();
    qLote_ = consulta("Q_LoteValidade", SQL_LoteValidade);
    Q_LoteValidade = qLote_.get();
    // The data source is stored in the member passed in, which owns it; the returned pointer is
    // again a view. The queries are still closed at this point.
    auto fonte = [](std::unique_ptr<db::DataSource>& ds, db::DataSet* d) {
        ds = std::make_unique<db::DataSource>();
        ds->setDataSet(d);
        return ds.get();
    };
    DS_Unidade = fonte(dsUnidade_, Q_Unidade);
    DS_UndEquivalente = fonte(dsUndEquivalente_, Q_UndEquivalente);
    DS_FormatoICMSSTRetido = fonte(dsFormato_, Q_FormatoICMSSTRetido);
    dsDief = fonte(dsDief_, qryDief);
    DS_Objeto_Custo_Empenho = fonte(dsObjetoCusto_, Q_Objeto_Custo_Empenho);
    DS_LoteValidade = fonte(dsLote_, Q_LoteValidade);

    // Builders: a label above a bound edit, a check box, a search button.
    auto campo = [this](ui::WinControl* pai, const std::string& nome, const std::string& rotulo,
                        const std::string& dataField, int x, int y, int largura) {
        // An empty caption makes no label, for name fields beside a code and for edits that get
        // their own caption. The edit still goes 16 below y, so the calls in the small panels pass
        // y = -10 to land at a top of 6, level with their buttons.
        if (!rotulo.empty()) {
            auto* l = construcao::Cria<ui::Label>(this, pai, "Label_" + nome, rotulo);
            l->setBounds(x, y, largura, 14);
        }
        auto* e = construcao::Cria<ui::data::DBEdit>(this, pai, nome);
        e->setBounds(x, y + 16, largura, 21);
        e->setTabStop(true);
        e->setDataSource(fonte_);
        e->setDataField(dataField);
        return e;
    };
    // These boxes are not bound to a column. FormShow and verifica_situacao set them from the row,
    // and their click handlers write the row, so code that changes a column has to bring its box
    // along itself.
    auto caixa = [this](ui::WinControl* pai, const std::string& nome, const std::string& rotulo, int x, int y,
                        int largura) {
        auto* c = construcao::Cria<ui::CheckBox>(this, pai, nome, rotulo);
        c->setBounds(x, y, largura, 17);
        return c;
    };
    auto botao = [this](ui::WinControl* pai, const std::string& nome, int x, int y) {
        auto* b = construcao::Botao(this, pai, nome, "...");
        b->setBounds(x, y, 22, 21);
        return b;
    };
    auto pagina = [this](ui::PageControl* pc, const std::string& nome, const std::string& rotulo) {
        auto* t = new ui::TabSheet(this);
        t->setName(nome);
        t->setCaption(rotulo);
        t->setPageControl(pc);
        return t;
    };
    // The combo stores the key column in the item and shows the text column of the list. Its list
    // is a copy of the query's rows: after a query is reopened, refreshList has to be called, as
    // configurarDief and reabreUnidades do.
    auto combo = [this](ui::WinControl* pai, const std::string& nome, const std::string& rotulo,
                        const std::string& dataField, db::DataSource* lista, const std::string& chave,
                        const std::string& texto, int x, int y, int largura) {
        auto* l = construcao::Cria<ui::Label>(this, pai, "Label_" + nome, rotulo);
        l->setBounds(x, y, largura, 14);
        auto* c = construcao::Cria<ui::data::DBLookupComboBox>(this, pai, nome);
        c->setBounds(x, y + 16, largura, 21);
        c->setDataSource(fonte_);
        c->setDataField(dataField);
        c->setListSource(lista);
        c->setKeyField(chave);
        c->setListField(texto);
        return c;
    };

    // ---- Top panel: warehouse and material.
    Panel_Topo = construcao::Cria<ui::Panel>(this, this, "Panel_Topo");
    Panel_Topo->setAlign(ui::Align::Top);
    Panel_Topo->setHeight(112);
    DBEdit11 = campo(Panel_Topo, "DBEdit11", "Almoxarifado", "CODIGO_ALMOXARIFADO", 8, 4, 60);
    b_almoxarifado = botao(Panel_Topo, "b_almoxarifado", 70, 20);
    DBEdit_NomeAlmoxarifado = campo(Panel_Topo, "DBEdit_NomeAlmoxarifado", "", "NOME_ALMOXARIFADO", 94, 4, 320);
    DBEdit_NomeAlmoxarifado->setReadOnly(true);
    DBEdit_NomeAlmoxarifado->setTabStop(false);
    CheckBox1 = caixa(Panel_Topo, "CheckBox1", "Aplicação Direta", 430, 22, 130);
    GroupBox_Material = construcao::Cria<ui::GroupBox>(this, Panel_Topo, "GroupBox_Material", "Material");
    GroupBox_Material->setBounds(4, 46, 810, 60);
    Panel_CodigoMaterial = construcao::Cria<ui::Panel>(this, GroupBox_Material, "Panel_CodigoMaterial");
    Panel_CodigoMaterial->setBounds(6, 18, 400, 34);
    DBEdit1 = campo(Panel_CodigoMaterial, "DBEdit1", "", "CODIGO_MATERIAL", 4, -10, 70);
    b_fornecedor = botao(Panel_CodigoMaterial, "b_fornecedor", 76, 6);
    DBEdit_NomeMaterial = campo(Panel_CodigoMaterial, "DBEdit_NomeMaterial", "", "NOME_MATERIAL", 100, -10, 294);
    DBEdit_NomeMaterial->setReadOnly(true);
    DBEdit_NomeMaterial->setTabStop(false);
    pnlNotaRemessa = construcao::Cria<ui::Panel>(this, GroupBox_Material, "pnlNotaRemessa");
    pnlNotaRemessa->setBounds(410, 18, 176, 34);
    auto* rotuloRemessa = construcao::Cria<ui::Label>(this, pnlNotaRemessa, "Label_NotaRemessa", "Nota Remessa");
    rotuloRemessa->setBounds(4, 10, 80, 14);
    edtNotaRemessa = campo(pnlNotaRemessa, "edtNotaRemessa", "", "NOTA_REMESSA", 88, -10, 60);
    btnNotaRemessa = botao(pnlNotaRemessa, "btnNotaRemessa", 150, 6);
    Panel_Fabricante = construcao::Cria<ui::Panel>(this, GroupBox_Material, "Panel_Fabricante");
    Panel_Fabricante->setBounds(590, 18, 206, 34);
    auto* rotuloFabricante = construcao::Cria<ui::Label>(this, Panel_Fabricante, "Label_Fabricante", "Código Fabricante");
    rotuloFabricante->setBounds(4, 10, 100, 14);
    Edit1 = construcao::Cria<ui::Edit>(this, Panel_Fabricante, "Edit1");
    Edit1->setBounds(108, 6, 92, 21);

    // ---- Pages.
    PageControl1 = construcao::Cria<ui::PageControl>(this, this, "PageControl1");
    PageControl1->setAlign(ui::Align::Client);
    TabEntrada = pagina(PageControl1, "TabEntrada", "Entrada");
    TabDistribuicao = pagina(PageControl1, "TabDistribuicao", "Distribuição Financeira");
    TabLote = pagina(PageControl1, "TabLote", "Lote Validade");

    Panel_Quantidades = construcao::Cria<ui::Panel>(this, TabEntrada, "Panel_Quantidades");
    Panel_Quantidades->setAlign(ui::Align::Top);
    Panel_Quantidades->setHeight(88);
    // Created without a caption because its label is kept as the member Label_QtdeCaixa: FormShow
    // hides the edit and the label together when the invoice category does not count boxes.
    DBEdit19 = campo(Panel_Quantidades, "DBEdit19", "", "QUANTIDADE_CAIXA", 8, 4, 150);
    Label_QtdeCaixa = construcao::Cria<ui::Label>(this, Panel_Quantidades, "Label_QtdeCaixa",
                                                  "Quantidade Caixas / Peças");
    Label_QtdeCaixa->setBounds(8, 4, 150, 14);
    DBEdit_QtdeCompra = campo(Panel_Quantidades, "DBEdit_QtdeCompra", "Quantidade Compra", "QUANTIDADE_CONVERSAO",
                              166, 4, 115);
    DBLCB_UnidadeCompra = combo(Panel_Quantidades, "DBLCB_UnidadeCompra", "Und. Compra", "CODIGO_UNIDADE_MEDIDA",
                                DS_Unidade, "CODIGO_UNIDADE_MEDIDA", "CODIGO_UNIDADE_MEDIDA", 289, 4, 80);
    DBEdit_QtdeEstoque = campo(Panel_Quantidades, "DBEdit_QtdeEstoque", "Quantidade Estoque", "QUANTIDADE_UND",
                               377, 4, 115);
    DBLCB_UnidadeEntrada = combo(Panel_Quantidades, "DBLCB_UnidadeEntrada", "Und. Estoque", "UNIDADE_ENTRADA",
                                 DS_UndEquivalente, "CODIGO_UNIDADE_MEDIDA", "CODIGO_UNIDADE_MEDIDA", 500, 4, 80);
    DBEdit_ValorUnitarioItem = campo(Panel_Quantidades, "DBEdit_ValorUnitarioItem", "Valor Unitário",
                                     "VALOR_UNITARIO_ITEM", 588, 4, 110);
    DBEdit12 = campo(Panel_Quantidades, "DBEdit12", "% Desconto", "PERCENTUAL_DESCONTO_ITEM", 8, 44, 70);
    DBEdit_ValorDescontoItem = campo(Panel_Quantidades, "DBEdit_ValorDescontoItem", "Desconto",
                                     "VALOR_DESCONTO_ITEM", 86, 44, 90);
    DBEdit14 = campo(Panel_Quantidades, "DBEdit14", "Valor Total", "VALOR_MERCADORIA", 184, 44, 110);
    DBEdit_ValorIPI = campo(Panel_Quantidades, "DBEdit_ValorIPI", "Valor IPI", "VALOR_IPI", 302, 44, 100);
    DBEdit_ValorFrete = campo(Panel_Quantidades, "DBEdit_ValorFrete", "Valor Frete", "VALOR_FRETE", 410, 44, 100);
    DBEdit_ValorTotal = campo(Panel_Quantidades, "DBEdit_ValorTotal", "Total Item", "VALOR_TOTAL", 518, 44, 110);
    DBEdit_ValorTotal->setReadOnly(true);
    DBEdit_ValorTotal->setTabStop(false);

    // Stock.
    GroupBox_Estoque = construcao::Cria<ui::GroupBox>(this, TabEntrada, "GroupBox_Estoque", "Estoque");
    GroupBox_Estoque->setBounds(4, 92, 262, 166);
    DBEdit_PercDesconto = campo(GroupBox_Estoque, "DBEdit_PercDesconto", "% Desconto", "PERCENTUAL_DESCONTO", 8, 16,
                                60);
    DBEdit_ValorDesconto = campo(GroupBox_Estoque, "DBEdit_ValorDesconto", "Desconto", "VALOR_DESCONTO", 84, 16, 76);
    DBEdit_PercAcrescimo = campo(GroupBox_Estoque, "DBEdit_PercAcrescimo", "% Acréscimo", "PERCENTUAL_ACRESCIMO", 8,
                                 58, 60);
    DBEdit_ValorAcrescimo = campo(GroupBox_Estoque, "DBEdit_ValorAcrescimo", "Acréscimo", "VALOR_ACRESCIMO", 84, 58,
                                  76);
    Label_CustoUnitario = construcao::Cria<ui::Label>(this, GroupBox_Estoque, "Label_CustoUnitario",
                                                      "Custo Médio Unitário");
    Label_CustoUnitario->setBounds(8, 116, 116, 14);
    // Built by hand because the label stands to the left of the edit (8 against 128) and not above
    // it, as the helper would place it. LayoutPorPais moves the two together.
    DBEdit_CustoUnitario = construcao::Cria<ui::data::DBEdit>(this, GroupBox_Estoque, "DBEdit_CustoUnitario");
    DBEdit_CustoUnitario->setBounds(128, 113, 124, 21);
    DBEdit_CustoUnitario->setDataSource(fonte_);
    DBEdit_CustoUnitario->setDataField("VALOR_UNITARIO");
    DBEdit_CustoUnitario->setReadOnly(true);
    DBEdit_CustoUnitario->setTabStop(false);
    cbIcms = caixa(GroupBox_Estoque, "cbIcms", "ICMS(-)", 166, 16, 92);
    cbIpi = caixa(GroupBox_Estoque, "cbIpi", "IPI(+)", 166, 34, 92);
    cbPis = caixa(GroupBox_Estoque, "cbPis", "PIS(-)", 166, 52, 92);
    cbCofins = caixa(GroupBox_Estoque, "cbCofins", "COFINS(-)", 166, 70, 92);
    CBICMSST = caixa(GroupBox_Estoque, "CBICMSST", "ICMS ST(+)", 166, 88, 92);

    // Taxes.
    GroupBox_Tributacao = construcao::Cria<ui::GroupBox>(this, TabEntrada, "GroupBox_Tributacao", "Tributação");
    GroupBox_Tributacao->setBounds(270, 92, 542, 312);
    DBEdit22 = campo(GroupBox_Tributacao, "DBEdit22", "CFOP", "CODIGO_NATUREZA_OPERACAO", 8, 16, 56);
    b_cfop = botao(GroupBox_Tributacao, "b_cfop", 66, 32);
    DBEdit_DescricaoCfop = campo(GroupBox_Tributacao, "DBEdit_DescricaoCfop", "", "DESCRICAO_NATUREZA_OPERACAO", 90,
                                 16, 250);
    DBEdit_DescricaoCfop->setReadOnly(true);
    DBEdit_DescricaoCfop->setTabStop(false);
    DBEdit_Ncm = campo(GroupBox_Tributacao, "DBEdit_Ncm", "NCM", "NCM_ITEM", 348, 16, 80);
    DBLCBDief = combo(GroupBox_Tributacao, "DBLCBDief", "Operação ST DIEF", "OPERACAO_ST_DIEF", dsDief, "CODIGO",
                      "DESCRITIVO", 436, 16, 100);
    PageControl2 = construcao::Cria<ui::PageControl>(this, GroupBox_Tributacao, "PageControl2");
    PageControl2->setBounds(6, 60, 530, 246);
    TabICMS = pagina(PageControl2, "TabICMS", "ICMS");
    // VALOR_ICMS_ST on this page feeds the item total, the unit cost and the choice of the DIEF
    // operation, which is why leaving its edits runs more than a recomputation; see ValorSTExit.
    TabSheet4 = pagina(PageControl2, "TabSheet4", "ICMS ST");
    TabIPI = pagina(PageControl2, "TabIPI", "IPI");
    TabPISCOFINS = pagina(PageControl2, "TabPISCOFINS", "PIS/COFINS");
    TabISS = pagina(PageControl2, "TabISS", "ISS");
    TabIVA = pagina(PageControl2, "TabIVA", "IVA");
    tbDifal = pagina(PageControl2, "tbDifal", "DIFAL");

    // ICMS.
    DBEdit23 = campo(TabICMS, "DBEdit23", "Situação Tributária", "CODIGO_SITUACAO_TRIBUTARIA", 8, 4, 50);
    b_STributaria = botao(TabICMS, "b_STributaria", 60, 20);
    DBEdit_DescricaoSituacao = campo(TabICMS, "DBEdit_DescricaoSituacao", "", "DESCRICAO_SITUACAO_TRIBUTARIA", 84, 4,
                                     424);   // as wide as the page: long situations show whole
    DBEdit_DescricaoSituacao->setReadOnly(true);
    DBEdit_DescricaoSituacao->setTabStop(false);
    DBEdit18 = campo(TabICMS, "DBEdit18", "% ICMS", "ICMS", 8, 46, 60);
    DBEdit20 = campo(TabICMS, "DBEdit20", "% Redução", "REDUCAO_ICMS", 76, 46, 70);
    DBEdit4 = campo(TabICMS, "DBEdit4", "Base Cálculo", "BASE_CALCULO_ICMS", 154, 46, 90);
    chkLiberadaBaseICMS = caixa(TabICMS, "chkLiberadaBaseICMS", "Liberar base", 154, 86, 96);
    DBEdit5 = campo(TabICMS, "DBEdit5", "Valor ICMS", "VALOR_ICMS_NFE", 252, 46, 90);
    chkLiberadoICMS = caixa(TabICMS, "chkLiberadoICMS", "Liberar valor", 252, 86, 96);
    edtIcmsDiferido = campo(TabICMS, "edtIcmsDiferido", "% Diferido", "ICMS_DIFERIDO", 350, 46, 70);
    edtIcmsDestacado = campo(TabICMS, "edtIcmsDestacado", "ICMS Destacado", "VALOR_ICMS_DESTACADO_NFE", 428, 46, 96);
    DBEdit25 = campo(TabICMS, "DBEdit25", "% Desoneração", "ALIQUOTA_DESONERACAO", 8, 108, 84);
    DBEdit26 = campo(TabICMS, "DBEdit26", "Valor Desoneração", "VALOR_DESONERACAO", 100, 108, 110);
    chkLiberadaValorDesoneracao = caixa(TabICMS, "chkLiberadaValorDesoneracao", "Liberar desoneração", 96, 148, 140);
    GroupBox_Diferencial =
        construcao::Cria<ui::GroupBox>(this, TabICMS, "GroupBox_Diferencial", "Diferencial de Alíquota");
    GroupBox_Diferencial->setBounds(236, 104, 284, 106);
    Edt_AliquotaEstadoOrigem = campo(GroupBox_Diferencial, "Edt_AliquotaEstadoOrigem", "% Origem",
                                     "ALIQUOTA_ESTADO_ORIGEM", 8, 16, 64);
    DBEdit37 = campo(GroupBox_Diferencial, "DBEdit37", "% Interno", "ALIQUOTA_ICMS_INTERNO", 80, 16, 64);
    DBEdit45 = campo(GroupBox_Diferencial, "DBEdit45", "% Diferencial", "DIFERENCIAL_ALIQUOTA", 152, 16, 70);
    DBEdit45->setReadOnly(true);
    // The difference's base with its release box, its value and its crediting box.
    DBEditbasedif = campo(GroupBox_Diferencial, "DBEditbasedif", "Base Diferencial", "BASE_DIFERENCIAL_ALIQUOTA", 8,
                          58, 90);
    chkliberadifaliq = caixa(GroupBox_Diferencial, "chkliberadifaliq", "", 100, 76, 17);
    chkliberadifaliq->setHint("Alterar o valor da base de cálculo diferencial aliquota");
    chkliberadifaliq->setShowHint(true);
    Edt_ValorDiferencialAliquota = campo(GroupBox_Diferencial, "Edt_ValorDiferencialAliquota", "Valor Diferencial",
                                         "VALOR_DIFERENCIAL_ALIQUOTA", 122, 58, 90);
    cbxDifAliquota = caixa(GroupBox_Diferencial, "cbxDifAliquota", "DIF(+)", 216, 76, 64);

    // ICMS ST.
    GroupBox_ComCredito = construcao::Cria<ui::GroupBox>(this, TabSheet4, "GroupBox_ComCredito",
                                                         "Aproveitamento de Crédito");
    GroupBox_ComCredito->setBounds(4, 4, 262, 150);
    DBEdit_BaseST = campo(GroupBox_ComCredito, "DBEdit_BaseST", "Base ST", "BASE_CALCULO_ICMS_ST", 8, 16, 90);
    DBEdit_AliquotaST = campo(GroupBox_ComCredito, "DBEdit_AliquotaST", "% ST", "ALIQUOTA_ICMS_ST", 106, 16, 60);
    DBEdit_ReducaoST = campo(GroupBox_ComCredito, "DBEdit_ReducaoST", "% Redução", "ALIQUOTA_REDUCAO_ICMS_ST", 174,
                             16, 78);
    DbEdtValorAproveitamentoICMSST = campo(GroupBox_ComCredito, "DbEdtValorAproveitamentoICMSST", "Valor ST",
                                           "VALOR_ICMS_ST", 8, 58, 90);
    DBCheckAnulacao = construcao::Cria<ui::data::DBCheckBox>(this, GroupBox_ComCredito, "DBCheckAnulacao");
    DBCheckAnulacao->setCaption("Anulação proporcional");
    DBCheckAnulacao->setBounds(104, 78, 154, 17);
    DBCheckAnulacao->setDataSource(fonte_);
    DBCheckAnulacao->setDataField("ANULACAO_PROPORCIONAL");
    GroupBox_SemCredito = construcao::Cria<ui::GroupBox>(this, TabSheet4, "GroupBox_SemCredito",
                                                         "Sem Aproveitamento de Crédito");
    GroupBox_SemCredito->setBounds(270, 4, 250, 150);
    DBLCBFormatoICMSST = combo(GroupBox_SemCredito, "DBLCBFormatoICMSST", "Formato", "FORMATO_ICMS_ST_RETIDO",
                               DS_FormatoICMSSTRetido, "CODIGO", "DESCRICAO", 8, 16, 234);
    DBEdit_BaseSTRetido = campo(GroupBox_SemCredito, "DBEdit_BaseSTRetido", "Base retido",
                                "BASE_CALCULO_ICMS_ST_RETIDO", 8, 58, 80);
    DBEdit_AliquotaSTRetido = campo(GroupBox_SemCredito, "DBEdit_AliquotaSTRetido", "% Retido",
                                    "ALIQUOTA_ICMS_ST_RETIDO", 96, 58, 70);
    DBEdit_ReducaoSTRetido = campo(GroupBox_SemCredito, "DBEdit_ReducaoSTRetido", "% Redução",
                                   "ALIQUOTA_RED_ICMS_ST_RETIDO", 174, 58, 68);
    DbEdtValorSAproveitamentoICMSST = campo(GroupBox_SemCredito, "DbEdtValorSAproveitamentoICMSST", "Valor retido",
                                            "VALOR_ICMS_ST_RETIDO", 8, 100, 90);

    // IPI.
    DBEdit38 = campo(TabIPI, "DBEdit38", "Situação IPI", "SITUACAO_TRIBUTARIA_IPI", 8, 4, 50);
    SpeedButton11 = botao(TabIPI, "SpeedButton11", 60, 20);
    DBEdit_DescricaoIPI = campo(TabIPI, "DBEdit_DescricaoIPI", "", "DESCRICAO_SITUACAO_IPI", 84, 4, 424);
    DBEdit_DescricaoIPI->setReadOnly(true);
    DBEdit_DescricaoIPI->setTabStop(false);
    DBEdit21 = campo(TabIPI, "DBEdit21", "% IPI", "IPI", 8, 46, 60);
    DBEdit47 = campo(TabIPI, "DBEdit47", "Base IPI", "BASE_CALCULO_IPI", 76, 46, 90);
    DBEdit48 = campo(TabIPI, "DBEdit48", "Valor IPI", "VALOR_IPI_NFE", 174, 46, 90);
    chkLiberadoIPI = caixa(TabIPI, "chkLiberadoIPI", "Liberar valor", 174, 86, 100);

    // PIS/COFINS.
    DBEdit51 = campo(TabPISCOFINS, "DBEdit51", "Situação PIS/COFINS", "SITUACAO_TRIBUTARIA_PIS", 8, 4, 50);
    b_sit_pis_cofins = botao(TabPISCOFINS, "b_sit_pis_cofins", 60, 20);
    DBEdit_DescricaoPis = campo(TabPISCOFINS, "DBEdit_DescricaoPis", "", "DESCRICAO_SITUACAO_PIS_COFINS", 84, 4,
                                424);   // the longest credit description shows whole
    DBEdit_DescricaoPis->setReadOnly(true);
    DBEdit_DescricaoPis->setTabStop(false);
    DBEdit52 = campo(TabPISCOFINS, "DBEdit52", "Base PIS", "BASE_CALCULO_PIS", 8, 46, 84);
    DBEdit53 = campo(TabPISCOFINS, "DBEdit53", "% PIS", "ALIQUOTA_PERCENTUAL_PIS", 100, 46, 60);
    DBEdit56 = campo(TabPISCOFINS, "DBEdit56", "Valor PIS", "VALOR_PIS_NFE", 168, 46, 84);
    chkLiberadoPIS = caixa(TabPISCOFINS, "chkLiberadoPIS", "Liberar PIS", 260, 66, 100);
    DBEdit_BaseCofins = campo(TabPISCOFINS, "DBEdit_BaseCofins", "Base COFINS", "BASE_CALCULO_COFINS", 8, 88, 84);
    DBEdit54 = campo(TabPISCOFINS, "DBEdit54", "% COFINS", "ALIQUOTA_PERCENTUAL_COFINS", 100, 88, 60);
    DBEdit57 = campo(TabPISCOFINS, "DBEdit57", "Valor COFINS", "VALOR_COFINS_NFE", 168, 88, 84);
    chkLiberadoCOFINS = caixa(TabPISCOFINS, "chkLiberadoCOFINS", "Liberar COFINS", 260, 108, 116);
    DBEdit49 = campo(TabPISCOFINS, "DBEdit49", "Base de Crédito", "CODIGO_BASE_CREDITO", 8, 130, 40);
    b_base_credito = botao(TabPISCOFINS, "b_base_credito", 50, 146);
    DBText14 = construcao::Cria<ui::data::DBText>(this, TabPISCOFINS, "DBText14");
    // The credit descriptions run long: they wrap in the room below.
    DBText14->setBounds(76, 150, 176, 56);
    DBText14->setWordWrap(true);
    DBText14->setDataSource(fonte_);
    DBText14->setDataField("DESCRICAO_BASE_CREDITO");
    DBEdit50 = campo(TabPISCOFINS, "DBEdit50", "Tipo de Crédito", "CODIGO_TIPO_CREDITO", 260, 130, 40);
    b_tipo_credito = botao(TabPISCOFINS, "b_tipo_credito", 302, 146);
    DBText15 = construcao::Cria<ui::data::DBText>(this, TabPISCOFINS, "DBText15");
    DBText15->setBounds(328, 150, 196, 56);
    DBText15->setWordWrap(true);
    DBText15->setDataSource(fonte_);
    DBText15->setDataField("DESCRICAO_TIPO_CREDITO");

    // ISS.
    DBEdit58 = campo(TabISS, "DBEdit58", "Base ISS", "BASE_CALCULO_ISS", 8, 4, 90);
    DBEdit59 = campo(TabISS, "DBEdit59", "% ISS", "ALIQUOTA_ISS", 106, 4, 60);
    DBEdit60 = campo(TabISS, "DBEdit60", "Valor ISS", "VALOR_ISS", 174, 4, 90);
    chkLiberadoISS = caixa(TabISS, "chkLiberadoISS", "Liberar valor", 174, 44, 100);

    // IVA: the ICMS columns under the country's names.
    DBEditRubro = campo(TabIVA, "DBEditRubro", "Rubro", "CODIGO_SITUACAO_TRIBUTARIA", 8, 4, 50);
    B_Rubro = botao(TabIVA, "B_Rubro", 60, 20);
    DBEditAliquotaIVA = campo(TabIVA, "DBEditAliquotaIVA", "% IVA", "ICMS", 8, 46, 60);
    DBEditBaseIVA = campo(TabIVA, "DBEditBaseIVA", "Base IVA", "BASE_CALCULO_ICMS", 76, 46, 90);
    DBEditImpostoIVA = campo(TabIVA, "DBEditImpostoIVA", "Valor IVA", "VALOR_ICMS_NFE", 174, 46, 90);
    DBEditIvaInciso = campo(TabIVA, "DBEditIvaInciso", "Inciso", "IVA_INCISO", 272, 46, 60);
    DBCheckIvaCaixa = construcao::Cria<ui::data::DBCheckBox>(this, TabIVA, "DBCheckIvaCaixa");
    DBCheckIvaCaixa->setCaption("IVA Caixa");
    DBCheckIvaCaixa->setBounds(340, 66, 90, 17);
    DBCheckIvaCaixa->setDataSource(fonte_);
    DBCheckIvaCaixa->setDataField("IVA_CAIXA");

    // DIFAL.
    edtDifaBaseCalcUFTermino = campo(tbDifal, "edtDifaBaseCalcUFTermino", "Base UF Destino",
                                     "DIFAL_BASE_ICMS_DESTINO", 8, 4, 96);
    edtDifaAliquotaUFDestino = campo(tbDifal, "edtDifaAliquotaUFDestino", "% UF Destino",
                                     "DIFAL_ALIQUOTA_ICMS_DESTINO", 112, 4, 80);
    edtAliquotaReducaoUfDest = campo(tbDifal, "edtAliquotaReducaoUfDest", "% Redução Destino",
                                     "DIFAL_ALIQUOTA_REDUCAO_DESTINO", 200, 4, 100);
    edtDifaPercentualPartilha = campo(tbDifal, "edtDifaPercentualPartilha", "% Partilha",
                                      "DIFAL_PERCENTUAL_PARTILHA", 308, 4, 80);
    edtDifaAliquotaInterEstadual = campo(tbDifal, "edtDifaAliquotaInterEstadual", "% Interestadual",
                                         "DIFAL_ALIQUOTA_INTERESTADUAL", 396, 4, 90);
    edtDifaValorICMSInicio = campo(tbDifal, "edtDifaValorICMSInicio", "ICMS Início", "DIFAL_VALOR_ICMS_INICIO", 8,
                                   46, 96);
    edtDifaValorICMSDestino = campo(tbDifal, "edtDifaValorICMSDestino", "ICMS Destino", "DIFAL_VALOR_ICMS_DESTINO",
                                    112, 46, 80);
    edtDifaPercentualPobreza = campo(tbDifal, "edtDifaPercentualPobreza", "% Pobreza", "DIFAL_PERCENTUAL_POBREZA",
                                     200, 46, 100);
    edtDifaValorCombatePobreza = campo(tbDifal, "edtDifaValorCombatePobreza", "Combate Pobreza",
                                       "DIFAL_VALOR_COMBATE_POBREZA", 308, 46, 80);
    btnCalculoDifal = construcao::Cria<ui::Button>(this, tbDifal, "btnCalculoDifal", "Calcular DIFAL");
    btnCalculoDifal->setBounds(396, 104, 120, 25);

    // Cost distribution and lots.
    criaPaginaDistribuicao();
    criaPaginaLotes();

    // The base screen's "Novo" is not offered.
    B_Novo->setVisible(false);
    Novo1->setVisible(false);

    // ---- Events.
    using T = TF_NotasEntradaDetalheItem;
    using construcao::AoClicar;
    using construcao::Liga;
    AoClicar(b_almoxarifado, this, &T::b_almoxarifadoClick);
    Liga(DBEdit11->OnExit, this, &T::DBEdit11Exit);
    AoClicar(b_fornecedor, this, &T::b_fornecedorClick);
    Liga(DBEdit1->OnExit, this, &T::DBEdit1Exit);
    Liga(Edit1->OnExit, this, &T::Edit1Exit);
    AoClicar(CheckBox1, this, &T::CheckBox1Click);
    AoClicar(b_cfop, this, &T::b_cfopClick);
    Liga(DBEdit22->OnExit, this, &T::DBEdit22Exit);
    Liga(DBEdit_Ncm->OnExit, this, &T::DBEdit22Exit);
    // The CFOP on entry is kept so that DBEdit22Exit can tell a new CFOP, which replaces the
    // credit codes, from the old one, which leaves codes the user has chosen.
    DBEdit22->OnEnter = [this](ui::Component*) { Cfop_Old = valor("CODIGO_NATUREZA_OPERACAO"); };
    // The NCM edit shares both handlers with the CFOP edit: leaving it checks the CFOP again,
    // against the CFOP remembered when the NCM edit was entered.
    DBEdit_Ncm->OnEnter = DBEdit22->OnEnter;
    AoClicar(b_STributaria, this, &T::b_STributariaClick);
    Liga(DBEdit23->OnExit, this, &T::DBEdit23Exit);
    DBEdit23->OnEnter = [this](ui::Component*) { sit_trib_Old = texto("CODIGO_SITUACAO_TRIBUTARIA"); };
    AoClicar(btnNotaRemessa, this, &T::btnNotaRemessaClick);
    Liga(edtNotaRemessa->OnExit, this, &T::edtNotaRemessaExit);
    Liga(DBEdit_QtdeCompra->OnExit, this, &T::QuantidadeCompraExit);
    Liga(DBLCB_UnidadeCompra->OnExit, this, &T::QuantidadeCompraExit);
    Liga(DBEdit_QtdeEstoque->OnExit, this, &T::QuantidadeEstoqueExit);
    Liga(DBLCB_UnidadeEntrada->OnExit, this, &T::UnidadeEntradaExit);
    Liga(DBEdit_ValorUnitarioItem->OnExit, this, &T::ValoresItemExit);
    Liga(DBEdit_ValorDescontoItem->OnExit, this, &T::ValoresItemExit);
    // From here on the pairs work together: lembra installs an enter handler that stores the
    // column's value, and the exit handler compares with it. An exit handler linked without its
    // enter partner would compare against the value of an earlier visit or of the opening.
    lembra(DBEdit12, "PERCENTUAL_DESCONTO_ITEM", desconto_Old);
    Liga(DBEdit12->OnExit, this, &T::DBEdit12Exit);
    lembra(DBEdit14, "VALOR_MERCADORIA", valor_total_Old);
    Liga(DBEdit14->OnExit, this, &T::DBEdit14Exit);
    Liga(DBEdit_ValorIPI->OnExit, this, &T::IpiFreteExit);
    Liga(DBEdit_ValorFrete->OnExit, this, &T::IpiFreteExit);
    for (auto* e : {DBEdit_PercDesconto, DBEdit_ValorDesconto, DBEdit_PercAcrescimo, DBEdit_ValorAcrescimo})
        Liga(e->OnExit, this, &T::EstoqueExit);
    for (auto* c : {cbIcms, cbIpi, cbPis, cbCofins, CBICMSST}) AoClicar(c, this, &T::CreditoClick);
    lembra(DBEdit4, "BASE_CALCULO_ICMS", base_Old);
    Liga(DBEdit4->OnExit, this, &T::DBEdit4Exit);
    Liga(DBEdit5->OnExit, this, &T::DBEdit5Exit);
    // A change handler, not an exit handler, because the value also changes when the recomputation
    // writes it. The copy to the highlighted ICMS is then put off until verifica_situacao has
    // finished.
    DBEdit5->OnChange = [this](ui::Component*) { IcmsAlterado(); };
    LigaTributos();
    lembra(edtIcmsDiferido, "ICMS_DIFERIDO", icms_diferido_old);
    Liga(edtIcmsDiferido->OnExit, this, &T::edtIcmsDiferidoExit);
    lembra(edtDifaValorCombatePobreza, "DIFAL_VALOR_COMBATE_POBREZA", combate_pobreza_old);
    Liga(edtDifaValorCombatePobreza->OnExit, this, &T::CombatePobrezaExit);
    lembra(Edt_AliquotaEstadoOrigem, "ALIQUOTA_ESTADO_ORIGEM", aliq_estado_origem_old);
    Liga(Edt_AliquotaEstadoOrigem->OnExit, this, &T::OrigemExit);
    lembra(DBEdit_BaseCofins, "BASE_CALCULO_COFINS", Base_Calculo_Cofins_old);
    Liga(DBEdit_BaseCofins->OnExit, this, &T::BaseCofinsExit);
    lembra(edtIcmsDestacado, "VALOR_ICMS_DESTACADO_NFE", Valor_Icms_Destacado_Nfe_Old);
    Liga(edtIcmsDestacado->OnExit, this, &T::edtIcmsDestacadoExit);
    lembra(DBEdit25, "ALIQUOTA_DESONERACAO", aliq_Desoneracao_Old);
    Liga(DBEdit25->OnExit, this, &T::DBEdit25Exit);
    for (auto* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoPIS, chkLiberadoCOFINS,
                    chkLiberadoISS, chkLiberadaValorDesoneracao})
        AoClicar(c, this, &T::SobrescritaClick);
    AoClicar(chkliberadifaliq, this, &T::chkliberadifaliqClick);
    AoClicar(cbxDifAliquota, this, &T::cbxDifAliquotaClick);
    AoClicar(btnCalculoDifal, this, &T::btnCalculoDifalClick);
    Liga(DBEdit49->OnExit, this, &T::DBEdit49Exit);
    Liga(DBEdit50->OnExit, this, &T::DBEdit50Exit);
    AoClicar(b_base_credito, this, &T::b_base_creditoClick);
    AoClicar(b_tipo_credito, this, &T::b_tipo_creditoClick);
    Liga(tbDifal->OnShow, this, &T::tbDifalShow);
    lembra(DBEdit19, "QUANTIDADE_CAIXA", qtde_caixas_Old);
    Liga(DBEdit19->OnExit, this, &T::DBEdit19Exit);
    lembra(DBEdit18, "ICMS", aliq_Old);
    Liga(DBEdit18->OnExit, this, &T::DBEdit18Exit);
    lembra(DBEdit20, "REDUCAO_ICMS", aliq_red_Old);
    Liga(DBEdit20->OnExit, this, &T::DBEdit20Exit);
    lembra(DBEdit21, "IPI", aliq_IPI_Old);
    Liga(DBEdit21->OnExit, this, &T::IpiExit);
    lembra(DBEdit47, "BASE_CALCULO_IPI", base_ipi_old);
    Liga(DBEdit47->OnExit, this, &T::IpiExit);
    lembra(DBEdit58, "BASE_CALCULO_ISS", base_iss_old);
    Liga(DBEdit58->OnExit, this, &T::IssExit);
    lembra(DBEdit59, "ALIQUOTA_ISS", aliq_iss_old);
    Liga(DBEdit59->OnExit, this, &T::IssExit);
    lembra(DBEdit37, "ALIQUOTA_ICMS_INTERNO", aliq_icms_interno_old);
    Liga(DBEdit37->OnExit, this, &T::DBEdit37Exit);
    Liga(DBEditbasedif->OnExit, this, &T::DBEditbasedifExit);
    Liga(DBEdit45->OnExit, this, &T::DBEdit45Exit);
    AoClicar(b_sit_pis_cofins, this, &T::b_sit_pis_cofinsClick);
    DBEdit51->OnEnter = [this](ui::Component*) { sit_trib_pis_cofins_old = texto("SITUACAO_TRIBUTARIA_PIS"); };
    Liga(DBEdit51->OnExit, this, &T::DBEdit51Exit);
    AoClicar(SpeedButton11, this, &T::SpeedButton11Click);
    DBEdit38->OnEnter = [this](ui::Component*) { sitTribIPIOld = texto("SITUACAO_TRIBUTARIA_IPI"); };
    Liga(DBEdit38->OnExit, this, &T::DBEdit38Exit);
    Liga(DbEdtValorAproveitamentoICMSST->OnExit, this, &T::ValorSTExit);
    Liga(DbEdtValorSAproveitamentoICMSST->OnExit, this, &T::ValorSTExit);
    Liga(DBLCBFormatoICMSST->OnCloseUp, this, &T::DBLCBFormatoICMSSTCloseUp);
    AoClicar(B_Rubro, this, &T::B_RubroClick);
    DBEditRubro->OnEnter = [this](ui::Component*) { sit_trib_Old = texto("CODIGO_SITUACAO_TRIBUTARIA"); };
    Liga(DBEditRubro->OnExit, this, &T::DBEditRubroExit);
    // base_Old and aliq_Old are shared with the ICMS page's edits. That works because the two
    // pages are not shown together, so a visit to one cannot fall between entering and leaving the
    // other.
    lembra(DBEditBaseIVA, "BASE_CALCULO_ICMS", base_Old);
    Liga(DBEditBaseIVA->OnExit, this, &T::IvaBaseExit);
    lembra(DBEditAliquotaIVA, "ICMS", aliq_Old);
    Liga(DBEditAliquotaIVA->OnExit, this, &T::IvaAliquotaExit);
    // The edits that have a search button send their keys to TeclaPesquisa. An edit added here
    // also needs its branch there, or the key does nothing.
    for (ui::WinControl* e : std::initializer_list<ui::WinControl*>{DBEdit1, DBEdit11, DBEdit23, DBEdit22,
                                                                     edtNotaRemessa, DBEdit38, DBEditRubro,
                                                                     DBEdit51, DBEdit49, DBEdit50}) {
        e->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { TeclaPesquisa(s, k, sh); };
    }

    FirstTabField = DBEdit_QtdeCompra;
    // The exit handlers call the relief computation through this callable and test it first, so an
    // empty one simply leaves the relief alone.
    RecalculaDesoneracao = [this] { CalculaDesoneracaoIcms(); };
}

TF_NotasEntradaDetalheItem::~TF_NotasEntradaDetalheItem() {
    // A newer screen may already have taken the global; in that case it is left as it stands.
    if (F_NotasEntradaDetalheItem == this) F_NotasEntradaDetalheItem = nullptr;
}

// ---------------------------------------------------------------- helpers

core::Variant TF_NotasEntradaDetalheItem::valorSql(const std::string& sql,
                                                   const std::vector<std::pair<std::string, core::Variant>>& params) {
    // Returns the first column of the first row. No row and a null value both come back as a null
    // Variant, so a caller that must tell them apart needs a query of its own. Values go in as
    // named parameters; the SQL text itself comes from the caller.
    db::Query q;
    q.setDatabaseName("Data_Base");
    q.setSql(sql);
    for (const auto& [nome, v] : params) q.paramByName(nome).setValue(v);
    q.open();
    core::Variant r = q.isEmpty() ? core::Variant() : q.field(0).value();
    q.close();
    return r;
}

// MainTable wins once it is set; until then the row comes from the data source. The result can be
// null, for instance before LigaFonte has run, and the readers below turn that into null, 0 or an
// empty text.
db::DataSet* TF_NotasEntradaDetalheItem::Item() const {
    if (MainTable) return MainTable;
    return fonte_ ? fonte_->dataSet() : nullptr;
}

// The dataset given to the constructor wins over the list's current invoice. With neither, the
// result is null and valorNota reads 0.
db::DataSet* TF_NotasEntradaDetalheItem::NotaEntrada() const {
    if (nota_) return nota_;
    return F_NotasEntrada ? F_NotasEntrada->Q_Nota_Entrada : nullptr;
}

// Made on the first call and kept, so the database is looked up when a check first needs it and
// not while the screen is built.
NotaEntradaRotinas::TabelasTributarias& TF_NotasEntradaDetalheItem::tabelas() {
    if (!tabelas_)
        tabelas_ = std::make_unique<NotaEntradaRotinas::TabelasTributariasBanco>(db::Database::byName("Data_Base"));
    return *tabelas_;
}

// A column that the dataset does not have counts as null, as does a missing dataset. Optional
// columns can therefore be read without a test for their existence.
bool TF_NotasEntradaDetalheItem::nulo(const char* campo) const {
    db::DataSet* d = Item();
    db::Field* f = d ? d->findField(campo) : nullptr;
    return !f || f->isNull();
}

// Null, a missing column and a missing dataset all read as 0. Where 0 is a real value, as with the
// origin rate in FormShow, nulo has to be asked as well.
double TF_NotasEntradaDetalheItem::valor(const char* campo) const {
    db::DataSet* d = Item();
    db::Field* f = d ? d->findField(campo) : nullptr;
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

// The text is trimmed, so a column padded with blanks compares equal to a typed code, and a blank
// column tests as empty.
std::string TF_NotasEntradaDetalheItem::texto(const char* campo) const {
    db::DataSet* d = Item();
    db::Field* f = d ? d->findField(campo) : nullptr;
    return f && !f->isNull() ? apara(f->asString()) : std::string();
}

double TF_NotasEntradaDetalheItem::valorNota(const char* campo) const {
    db::DataSet* d = NotaEntrada();
    db::Field* f = d ? d->findField(campo) : nullptr;
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

std::string TF_NotasEntradaDetalheItem::textoNota(const char* campo) const {
    db::DataSet* d = NotaEntrada();
    db::Field* f = d ? d->findField(campo) : nullptr;
    return f && !f->isNull() ? apara(f->asString()) : std::string();
}

// A write puts the row into edit state, and then closing the screen may have a change to deal
// with. Callers that only confirm a value therefore compare before calling this. A column the
// dataset lacks is skipped without an error, so a misspelt name would go unnoticed.
void TF_NotasEntradaDetalheItem::poe(const char* campo, const core::Variant& v) {
    db::DataSet* d = Item();
    db::Field* f = d ? d->findField(campo) : nullptr;
    if (!f) return;
    emEdicao();
    f->setValue(v);
}

void TF_NotasEntradaDetalheItem::emEdicao() {
    db::DataSet* d = Item();
    if (d && !d->isEditing()) d->edit();
}

// Handlers that write as a side effect ask this first and leave a row alone that is merely being
// viewed, whereas poe would open it for editing.
bool TF_NotasEntradaDetalheItem::editando() const {
    db::DataSet* d = Item();
    return d && d->isEditing();
}

double TF_NotasEntradaDetalheItem::valorConfig(const char* coluna) const {
    return numero(Funcoes::LeConfiguracao(coluna));
}

// The column goes into the lookup as text, so an expression works too: Valor_Unitario passes
// "NVL(DEVOLUCAO, 0)". An invoice without a category is looked up as 0, and a null result counts
// as 0.
double TF_NotasEntradaDetalheItem::valorCategoria(const char* coluna) const {
    return numero(Funcoes::BuscaCampo("VELTA_MAT.CATEGORIA_NOTA_ENTRADA", coluna, "SEQUENCIAL_CATEGORIA_ENTRADA", "",
                                      core::Variant(valorNota("SEQUENCIAL_CATEGORIA_ENTRADA"))));
}

// The invoice row's own state is preferred; the company table is asked when the row has no such
// column or holds nothing. An empty text means that neither knew it.
std::string TF_NotasEntradaDetalheItem::ufEmpresa() const {
    std::string uf = textoNota("UF_EMPRESA");
    if (!uf.empty()) return uf;
    const core::Variant v = Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "",
                                                core::Variant(valorNota("CODIGO_EMPRESA")));
    return v.isNull() ? std::string() : apara(v.toString());
}

// Locks by read-only and colour while the control stays enabled, so its value can still be
// focused. habilita, by contrast, disables the control. A control that is not a DBEdit gets just
// the colours.
void TF_NotasEntradaDetalheItem::abreEdicao(ui::WinControl* e, bool aberto) {
    if (!e) return;
    if (auto* d = dynamic_cast<ui::data::DBEdit*>(e)) d->setReadOnly(!aberto);
    e->setColor(aberto ? CorLiberada : ui::clBtnFace);
    e->fontRef().color = aberto ? ui::clBlack : ui::clGrayText;
    e->fontChanged();
}

// The colour for the disabled state is a parameter because the callers use different ones: clMenu
// for locks set by code checks, clInactiveBorder for those set by the recomputation.
void TF_NotasEntradaDetalheItem::habilita(ui::WinControl* c, bool sim, ui::Color desligado) {
    if (!c) return;
    c->setEnabled(sim);
    c->setColor(sim ? ui::clWindow : desligado);
}

namespace {
// Walks up the parents, so a control nested several panels deep is found too. The container is not
// counted as lying inside itself, and a null control gives false.
bool dentroDe(const ui::Control* c, const ui::WinControl* recipiente) {
    for (const ui::WinControl* p = c ? c->parent() : nullptr; p; p = p->parent())
        if (p == recipiente) return true;
    return false;
}
} // namespace

// Outside the opening the list pointer is null and the answer is false, so a message is shown each
// time. During the opening the first call with a text records it and returns false; a second call
// with the same text returns true, and the caller stays silent.
bool TF_NotasEntradaDetalheItem::jaAvisado(const std::string& texto) {
    if (!avisosDaAbertura_) return false;
    for (const std::string& t : *avisosDaAbertura_)
        if (t == texto) return true;
    avisosDaAbertura_->push_back(texto);
    return false;
}

// Does not return: core::abort raises core::Abort, and callers rely on that, such as DBEdit22Exit,
// which uses its lookup result right after a refusal for a missing one. The page is activated
// before the focus is set, because an edit on a page that is not showing cannot take it. A text
// already told during the opening still aborts.
void TF_NotasEntradaDetalheItem::recusa(const std::string& texto, ui::WinControl* foco, ui::TabSheet* pagina,
                                        ui::MsgDlgType tipo) {
    if (!jaAvisado(texto)) ui::messageDlg(texto, tipo, ui::MsgDlgBtn::OK);
    if (pagina && PageControl2) PageControl2->setActivePage(pagina);
    if (foco && foco->canFocus()) foco->setFocus();
    core::abort();
}

// Shows the messages and returns. Whether the code was accepted is a separate part of the
// validation result, which the caller must test itself.
void TF_NotasEntradaDetalheItem::mostra(const std::vector<NotaEntradaRotinas::Mensagem>& mensagens) {
    for (const auto& m : mensagens) {
        const auto tipo = m.icone == NotaEntradaRotinas::Mensagem::Icone::Erro ? ui::MsgDlgType::Error
                                                                               : ui::MsgDlgType::Warning;
        if (jaAvisado(m.texto)) continue;
        if (m.titulo.empty())
            ui::messageDlg(m.texto, tipo, ui::MsgDlgBtn::OK);
        else
            ui::messageDlgCaption(m.titulo, m.texto, tipo, ui::MsgDlgBtn::OK);
    }
}

// The handler keeps a reference to antigo and the bare pointer campo. So antigo has to be a member
// of the screen, not a local variable, and campo a string literal.
void TF_NotasEntradaDetalheItem::lembra(ui::data::DBEdit* e, const char* campo, double& antigo) {
    e->OnEnter = [this, campo, &antigo](ui::Component*) { antigo = valor(campo); };
}

// Runs a search dialog and returns the value of the chosen column, counted from 1 as the SQL lists
// them. A null result means that nothing was chosen, and the callers then leave the row untouched.
// The last argument switches on the colouring of blocked materials.
core::Variant TF_NotasEntradaDetalheItem::pesquisa(const std::string& sql, int coluna, bool marcaBloqueados) {
    auto dialogo = ui::make<TF_PesquisaGlobal5>(this);
    TF_PesquisaGlobal5* d = dialogo;
    if (marcaBloqueados) {
        d->DBGrid1->OnDrawColumnCell = [this, d](ui::Component*, const ui::data::Rect& r, int col, ui::data::Column* c,
                                                 ui::data::GridDrawState estado) {
            // The font colour must be on the canvas before the default drawing, which puts the
            // text there.
            CorGridPesquisa(*d->DBGrid1, *d->Query1, estado);
            d->DBGrid1->defaultDrawColumnCell(r, col, c, estado);
        };
    }
    core::Variant r;
    try {
        r = d->Open(sql, coluna, 1, 1, pgWordSearch, "");
    } catch (...) {
        // The dialog must be freed when the search fails too. The failure is passed on unchanged
        // afterwards.
        d->DBGrid1->OnDrawColumnCell = nullptr;
        d->free();
        throw;
    }
    // The drawing rule goes with the search.
    d->DBGrid1->OnDrawColumnCell = nullptr;
    d->free();
    return r;
}

// A material for which the database function answers "B" is drawn in red. The selection test comes
// second on purpose of order: in a focused grid the selected row turns white again, so that it
// stays readable on the highlight. Rows without a CODIGO_MATERIAL column skip the lookup.
void TF_NotasEntradaDetalheItem::CorGridPesquisa(ui::data::DBGrid& grade, db::DataSet& linhas,
                                                 ui::data::GridDrawState estado) {
    db::Field* f = linhas.findField("CODIGO_MATERIAL");
    if (f && !f->isNull()) {
        const core::Variant b = valorSql("SELECT /*PRG# 6775*/ VELTA.VERIFICA_BLOQUEIO(:MATERIAL, 'M') BLOQUEADO FROM DUAL",
                                         {{"MATERIAL", f->value()}});
        if (!b.isNull() && apara(b.toString()) == "B") grade.canvas().font.color = ui::clRed;
    }
    if (ui::data::has(estado, ui::data::GridDrawState::Selected) && grade.focused())
        grade.canvas().font.color = ui::clWhite;
}

// The box is set just when its state differs, because the click handler writes the crediting
// column and recomputes the unit cost. With sincronizando_ on, that handler returns at once and
// the column is not written, so this helper is for use outside such a section.
void TF_NotasEntradaDetalheItem::sincronizaCaixa(ui::CheckBox* c, bool marcado) {
    if (c->checked() != marcado) c->setChecked(marcado);  // runs its handler
}

// Both unit lists depend on the material. The combos are refreshed after both queries are open
// again, or they would go on offering the units of the former material.
void TF_NotasEntradaDetalheItem::reabreUnidades() {
    for (db::Query* q : {Q_Unidade, Q_UndEquivalente}) {
        q->close();
        q->paramByName("material").setValue(core::Variant(valor("CODIGO_MATERIAL")));
        q->open();
    }
    DBLCB_UnidadeCompra->refreshList();
    DBLCB_UnidadeEntrada->refreshList();
}

void TF_NotasEntradaDetalheItem::unidadeCompra() {
    // A failure of the purchase-unit function leaves the unit as it is.
    try {
        const core::Variant u = valorSql(
            "SELECT /*PRG# 6775*/ VELTA_MAT.F_UNIDADE_COMPRA(:SEQUENCIAL_NOTA_ENTRADA, :CODIGO_MATERIAL) UNIDADE FROM DUAL",
            {{"SEQUENCIAL_NOTA_ENTRADA", core::Variant(valorNota("SEQUENCIAL_NOTA_ENTRADA"))},
             {"CODIGO_MATERIAL", core::Variant(valor("CODIGO_MATERIAL"))}});
        if (!u.isNull()) poe("CODIGO_UNIDADE_MEDIDA", u);
    } catch (const core::Abort&) {
        // An abort is the signal that stops the user's action, so it passes through while other
        // failures end here.
        throw;
    } catch (const std::exception&) {
    }
}

// The box count takes the focus where it is shown, otherwise the purchase quantity. On another
// page nothing happens, so a material check run from elsewhere does not pull the user back.
void TF_NotasEntradaDetalheItem::focaQuantidade() {
    if (PageControl1->activePage() != TabEntrada) return;
    ui::WinControl* alvo = DBEdit19->visible() ? static_cast<ui::WinControl*>(DBEdit19) : DBEdit_QtdeCompra;
    if (alvo->canFocus()) alvo->setFocus();
}

// ---------------------------------------------------------------- showing and closing

void TF_NotasEntradaDetalheItem::FormCreate(ui::Component* Sender) {
    TF_DetailGrid2::FormCreate(Sender);
    telaObjetoCusto();
}

// Controls are recognised by still pointing to the old source, so fonte_ must be replaced last.
// The list sources of the combos are separate properties and stay as they are, and so do controls
// bound to something else.
void TF_NotasEntradaDetalheItem::LigaFonte(db::DataSource* fonte) {
    for (ui::Component* c : components()) {
        auto* d = dynamic_cast<ui::data::DataBound*>(c);
        if (d && d->dataSource() == fonte_) d->setDataSource(fonte);
    }
    fonte_ = fonte;
}

// Brings the screen into line with the row. The numbered steps depend on one another: flags from
// the header come first, remembered values before the recomputation, boxes before the locks that
// read them, and the code checks after the boxes. The snapshot of the row closes the method,
// because the earlier steps may write columns themselves.
void TF_NotasEntradaDetalheItem::FormShow(ui::Component* Sender) {
    // Made through the header's hook: the header's item source and flags.
    if (TF_NotasEntradaDetalhe* cabecalho = F_NotasEntradaDetalhe) {
        // A screen created while the header was not yet the global has no source; the edits are
        // bound now, before the row is first read.
        if (!fonte_) LigaFonte(cabecalho->DS_Item_Entrada);
        if (fonte_ == cabecalho->DS_Item_Entrada) {
            V_PossuiRegimeEspecial = cabecalho->V_PossuiRegimeEspecial;
            vnotaTransferenciaICMS = cabecalho->vnotaTransferenciaICMS;
            vRealizaApontamentoRetornoNotaRemessa = cabecalho->vRealizaApontamentoRetornoNotaRemessa;
        }
    }
    db::DataSet* item = Item();
    // Read before anything is written: poe below can move a browsed row into edit state, and it
    // would then be taken for a row the user had opened to change.
    const bool inserindo = item && item->state() == db::DataSetState::Insert;
    const bool alterando = item && item->state() == db::DataSetState::Edit;
    // The recomputation and the code checks of the opening meet the same
    // faults of the row: each is told once.
    std::vector<std::string> avisos;
    // The member points to a local vector, so it has to be reset on the way out, exceptions
    // included. Otherwise the next message check would use a list that is gone.
    struct Avisos {
        std::vector<std::string>*& alvo;
        ~Avisos() { alvo = nullptr; }
    } fimDosAvisos{avisosDaAbertura_};
    avisosDaAbertura_ = &avisos;

    // 1-2
    PageControl1->setActivePage(TabEntrada);
    TabEntrada->setEnabled(true);
    configurarDief(texto("OPERACAO"), texto("TIPO_NATUREZA"), valor("VALOR_ICMS_ST"));
    Q_FormatoICMSSTRetido->close();
    Q_FormatoICMSSTRetido->open();
    DBLCBFormatoICMSST->refreshList();

    // 3-4: the warehouse of an existing item cannot change.
    DBEdit1->setEnabled(true);
    if (!inserindo) {
        habilita(DBEdit11, false, ui::clMenu);
        b_almoxarifado->setEnabled(false);
    }
    const bool usaCaixas = valorCategoria("UTILIZA_QUANTIDADE_CAIXA") == 1;
    // Three cases: with COMPRA_GRADE other than 1 the material is open and the focus starts at a
    // quantity; with 1 and an existing item the material is locked and the focus starts at the
    // warehouse; with 1 and a new item the constructor's settings stand.
    if (valorConfig("COMPRA_GRADE") != 1) {
        habilita(DBEdit1, true, ui::clMenu);
        b_fornecedor->setEnabled(true);
        FirstTabField = usaCaixas ? static_cast<ui::WinControl*>(DBEdit19) : DBEdit_QtdeCompra;
    } else if (!inserindo) {
        habilita(DBEdit1, false, ui::clMenu);
        b_fornecedor->setEnabled(false);
        FirstTabField = DBEdit11;
    }

    // 5: an origin rate of 0 (not null) stays.
    if (nulo("ALIQUOTA_ESTADO_ORIGEM") && valor("ALIQUOTAESTADOORIGEM") > 0)
        poe("ALIQUOTA_ESTADO_ORIGEM", core::Variant(valor("ALIQUOTAESTADOORIGEM")));

    // 6
    valor_total_Old = valor_total_New = valor("VALOR_MERCADORIA");
    // Old and new values start out equal, so a handler that runs without its edit having been
    // entered, as the checks further down do, finds no change and does not release overrides.
    desconto_Old = desconto_New = valor("PERCENTUAL_DESCONTO_ITEM");
    qtde_caixas_Old = qtde_caixas_New = valor("QUANTIDADE_CAIXA");
    base_Old = base_New = valor("BASE_CALCULO_ICMS");
    // aliq_New has a second use: verifica_situacao passes it to the calculation as the remembered
    // rate. It must be loaded before the Recalcula of step 8.
    aliq_Old = aliq_New = valor("ICMS");
    aliq_red_Old = aliq_red_New = valor("REDUCAO_ICMS");
    sit_trib_Old = sit_trib_New = texto("CODIGO_SITUACAO_TRIBUTARIA");
    sitTribIPIOld = sitTribIPINew = texto("SITUACAO_TRIBUTARIA_IPI");
    sit_trib_pis_cofins_old = sit_trib_pis_cofins_new = texto("SITUACAO_TRIBUTARIA_PIS");
    aliq_Desoneracao_Old = aliq_Desoneracao_New = valor("ALIQUOTA_DESONERACAO");
    aliq_estado_origem_old = aliq_estado_origem_new = valor("ALIQUOTA_ESTADO_ORIGEM");
    aliq_icms_interno_old = aliq_icms_interno_new = valor("ALIQUOTA_ICMS_INTERNO");

    // 7
    V_CodigoTipoTributacao = texto("CODIGO_SITUACAO_TRIBUTARIA").empty()
                                 ? -1
                                 : static_cast<int>(valor("CODIGO_TIPO_TRIBUTACAO"));
    // Without a code the kind is -1, a value that differs from the 1 for which CopiaIcmsDestacado
    // copies the ICMS value.
    HabilitaIcmsDestacado(V_CodigoTipoTributacao);

    // 8
    if (alterando) Recalcula({});

    // 9-10
    TF_DetailGrid2::FormShow(Sender);
    // A blank use gets the default "C" here. On a row that was only being viewed this write starts
    // the edit, which the snapshot comparison in FormClose later recognises as the opening's own
    // change.
    if (texto("UTILIZACAO").empty()) poe("UTILIZACAO", core::Variant(std::string("C")));

    // 11-14
    reabreUnidades();
    // The purchase quantity is rounded to four places before it is remembered.
    // QuantidadeCompraExit and QuantidadeEstoqueExit compare the current quantity with it to
    // decide whether a new conversion is due.
    Qtde_Old = Redonda(4, valor("QUANTIDADE_CONVERSAO"));
    AbreDistribuicao();
    LoteValidadeCompra = 0;

    // 15-18
    const double objetoCusto = valorCategoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA");
    // The distribution page shows when the category asks for cost objects on items or when the
    // item is marked for direct application; either one is enough.
    TabDistribuicao->setTabVisible(objetoCusto != 0 || valor("APLICACAO_DIRETA") == 1);
    PreparaLotes();
    ClickAdiciona = false;
    Label_QtdeCaixa->setVisible(usaCaixas);
    DBEdit19->setVisible(usaCaixas);
    sincronizando_ = true;
    CheckBox1->setChecked(valor("APLICACAO_DIRETA") == 1);
    sincronizando_ = false;

    // 19: an item of a return note is only looked at.
    const bool deRetorno = textoNota("ORIGEM") == "R";
    Panel_Topo->setEnabled(!deRetorno);
    TabEntrada->setEnabled(!deRetorno);
    TabDistribuicao->setEnabled(!deRetorno);
    b_modifica_lote->setEnabled(!deRetorno);

    // 20
    plano_contas_unificado = static_cast<int>(valorConfig("PLANO_CONTAS_UNIFICADO"));
    // Index 2 is the third column, hence the test for more than two columns before its title is
    // changed.
    if (DBGrid_ObjetoCusto->columnCount() > 2)
        DBGrid_ObjetoCusto->column(2)->setTitleCaption(plano_contas_unificado == 1 ? "Conta Contábil" : "Empenho");

    // 21
    MontaAtualizacaoLotes();

    // 22: warehouse, material and quantities are shown, not typed, here.
    Funcoes::HabilitaControles(GroupBox_Material, false);
    Funcoes::HabilitaControles(Panel_Topo, false);
    Funcoes::HabilitaControles(Panel_Quantidades, false);
    // ... and look so: the edits made read-only take the locked colour.
    for (ui::WinControl* painel : {static_cast<ui::WinControl*>(GroupBox_Material), static_cast<ui::WinControl*>(Panel_Topo),
                                   static_cast<ui::WinControl*>(Panel_Quantidades)})
        for (ui::Component* c : components())
            if (auto* e = dynamic_cast<ui::data::DBEdit*>(c); e && e->readOnly() && dentroDe(e, painel))
                e->setColor(ui::clMenu);

    // 23: the override boxes lock or open their edits.
    sincronizando_ = true;
    // Ties each override box to the column it mirrors. The boxes are set with sincronizando_ on,
    // so that setting them does not count as a click by the user; the loop further down then calls
    // SobrescritaClick once for each box to set the locks.
    struct Caixa {
        ui::CheckBox* caixa;
        const char* campo;
    };
    for (const Caixa& c : {Caixa{chkLiberadaBaseICMS, "TRIBUTACAO_ALTERADA_MANUAL"},
                           Caixa{chkLiberadoICMS, "LIBERADO_VALOR_ICMS_NFE"},
                           Caixa{chkLiberadoIPI, "LIBERADO_VALOR_IPI_NFE"},
                           Caixa{chkLiberadoPIS, "LIBERADO_VALOR_PIS_NFE"},
                           Caixa{chkLiberadoCOFINS, "LIBERADO_VALOR_COFINS_NFE"},
                           Caixa{chkLiberadoISS, "LIBERADO_VALOR_ISS"},
                           Caixa{chkliberadifaliq, "LIBERA_BASE_DIF_ALIQUOTA"},
                           Caixa{chkLiberadaValorDesoneracao, "LIBERA_VALOR_DESONERACAO"}})
        c.caixa->setChecked(valor(c.campo) == 1);
    for (auto* c : {cbIcms, cbIpi, cbPis, cbCofins, CBICMSST}) c->setChecked(false);
    cbIcms->setChecked(valor("CREDITA_ICMS") == 1);
    cbIpi->setChecked(valor("CREDITA_IPI") == 1);
    cbPis->setChecked(valor("CREDITA_PIS") == 1);
    cbCofins->setChecked(valor("CREDITA_COFINS") == 1);
    CBICMSST->setChecked(valor("CREDITA_ICMS_ST") == 1);
    cbxDifAliquota->setChecked(valor("CREDITA_DIFERENCIAL_ALIQUOTA") == 1);
    sincronizando_ = false;
    // Reads the state of chkLiberadaValorDesoneracao, so it has to follow the loop that sets the
    // boxes from the row.
    HabilitaCamposDesoneracao(V_PossuiRegimeEspecial);
    for (auto* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoPIS, chkLiberadoCOFINS,
                    chkLiberadoISS, chkliberadifaliq, chkLiberadaValorDesoneracao})
        SobrescritaClick(c);

    // 24: the ICMS and IPI codes are checked as if they had been typed.
    try {
        // The old code is set to the current one, so the check sees no change: it refreshes locks,
        // description and kind but does not release overrides. A refusal aborts; it is caught here
        // so that an item with a bad code can still be opened and corrected. The IPI and
        // PIS/COFINS checks below follow the same pattern.
        sit_trib_Old = texto("CODIGO_SITUACAO_TRIBUTARIA");
        DBEdit23Exit(nullptr);
    } catch (const core::Abort&) {
    }
    try {
        sitTribIPIOld = texto("SITUACAO_TRIBUTARIA_IPI");
        DBEdit38Exit(nullptr);
    } catch (const core::Abort&) {
    }
    try {
        sit_trib_pis_cofins_old = texto("SITUACAO_TRIBUTARIA_PIS");
        DBEdit51Exit(nullptr);
    } catch (const core::Abort&) {
    }

    // 25-27
    LayoutPorPais();
    HabilitaAbaDifal();
    CopiaIcmsDestacado();
    PosicionaNotaRemessa();
    abreEdicao(DBEdit26, chkLiberadaValorDesoneracao->checked());
    // Taken last, when the opening has made its own changes. FormClose compares the row with this
    // copy to find out whether the user changed something.
    linhaAberta_ = linhaAtual();
}

// An inactive or missing dataset gives an empty vector. FormClose treats an empty snapshot as
// unknown and then does not cancel the edit.
std::vector<core::Variant> TF_NotasEntradaDetalheItem::linhaAtual() const {
    std::vector<core::Variant> r;
    const db::DataSet* item = Item();
    if (!item || !item->active()) return r;
    r.reserve(static_cast<std::size_t>(item->fieldCount()));
    for (int i = 0; i < item->fieldCount(); ++i) r.push_back(item->field(i).value());
    return r;
}

// One country code switches the layout: the stock group shrinks from 166 to 45, with the unit cost
// moved up into it, and the IVA page replaces the ICMS, ST, IPI, PIS/COFINS and ISS pages. The
// hidden controls stay bound, so their columns keep their values.
void TF_NotasEntradaDetalheItem::LayoutPorPais() {
    const bool paraguai = valorConfig("CODIGO_PAIS_EMPRESA") == 5860;
    for (ui::Control* c : std::initializer_list<ui::Control*>{
             cbIcms, cbIpi, cbPis, cbCofins, CBICMSST, DBEdit_PercDesconto, DBEdit_ValorDesconto, DBEdit_PercAcrescimo,
             DBEdit_ValorAcrescimo})
        c->setVisible(!paraguai);
    for (const char* rotulo : {"Label_DBEdit_PercDesconto", "Label_DBEdit_ValorDesconto", "Label_DBEdit_PercAcrescimo",
                               "Label_DBEdit_ValorAcrescimo"})
        if (auto* l = find<ui::Label>(rotulo)) l->setVisible(!paraguai);
    // In the short group the edit sits just below the group's caption.
    Label_CustoUnitario->setTop(paraguai ? 21 : 116);
    DBEdit_CustoUnitario->setTop(paraguai ? 18 : 113);
    GroupBox_Estoque->setHeight(paraguai ? 45 : 166);
    for (ui::TabSheet* t : {TabICMS, TabSheet4, TabIPI, TabPISCOFINS, TabISS}) t->setTabVisible(!paraguai);
    TabIVA->setTabVisible(paraguai);
    // Follows the visibility changes, so that the active page is one that shows.
    PageControl2->setActivePage(paraguai ? TabIVA : TabICMS);
}

// Lays the panels from left to right. The material panel ends at 6 + 400, and with a gap of 4 the
// remittance panel starts at 410; its width of 176 and another gap put the maker's panel at 590.
// Without a remittance the maker's panel moves up to 410 and leaves no hole.
void TF_NotasEntradaDetalheItem::PosicionaNotaRemessa() {
    const bool comRemessa = vRealizaApontamentoRetornoNotaRemessa == 1;
    pnlNotaRemessa->setVisible(comRemessa);
    const int direita = Panel_CodigoMaterial->left() + Panel_CodigoMaterial->width() + 4;
    if (comRemessa) {
        pnlNotaRemessa->setLeft(direita);
        Panel_Fabricante->setLeft(direita + pnlNotaRemessa->width() + 4);
    } else {
        Panel_Fabricante->setLeft(direita);
    }
}

void TF_NotasEntradaDetalheItem::HabilitaAbaDifal() {
    // The DIFAL page belongs to the rate-difference computation; it shows for
    // entries from another state.
    const std::string cfop = nulo("CODIGO_NATUREZA_OPERACAO")
                                 ? std::string()
                                 : std::to_string(static_cast<long long>(valor("CODIGO_NATUREZA_OPERACAO")));
    const bool visivel = CalculoItem::AbaDifalVisivel(cfop);
    tbDifal->setEnabled(visivel);
    tbDifal->setTabVisible(visivel);
}

namespace {

// The base and the value of the difference by the item package's functions.
class FuncoesDifalBanco : public NotaEntradaRotinas::FuncoesDifal {
public:
    // The formula is held by the database package; this class only hands over the inputs by name.
    // A null result becomes 0 through numero. The release flag and the current base go along
    // because the package function takes them into account for a base set by hand.
    double BaseDiferencialAliquota(const std::string& forma, double valorMercadoria, double diferencialAliquota,
                                   double aliquotaOrigem, double aliquotaInterno, int baseLiberada,
                                   double baseAtual) override {
        return numero(umValor(
            "SELECT velta_mat.pkg_item_entrada.calcula_base_dif_aliquota(:p_forma_calculo_difal, "
            ":p_valor_mercadoria, :p_diferencial_aliquota, :p_aliquota_estado_origem, :p_aliquota_icms_interno, "
            ":p_libera_base_dif_aliquota, :p_base_diferencial_aliquota) BASE FROM VELTA.DUAL",
            {{"p_forma_calculo_difal", core::Variant(forma)},
             {"p_valor_mercadoria", core::Variant(valorMercadoria)},
             {"p_diferencial_aliquota", core::Variant(diferencialAliquota)},
             {"p_aliquota_estado_origem", core::Variant(aliquotaOrigem)},
             {"p_aliquota_icms_interno", core::Variant(aliquotaInterno)},
             {"p_libera_base_dif_aliquota", core::Variant(baseLiberada)},
             {"p_base_diferencial_aliquota", core::Variant(baseAtual)}}));
    }
    double ValorDiferencialAliquota(const std::string& forma, double valorMercadoria, double base,
                                    double diferencialAliquota, double aliquotaInterno,
                                    double aliquotaOrigem) override {
        return numero(umValor(
            "SELECT velta_mat.pkg_item_entrada.calcula_valor_dif_aliquota(:p_forma_calculo_difal, "
            ":p_valor_mercadoria, :p_base_diferencial_aliquota, :p_diferencial_aliquota, :p_aliquota_icms_interno, "
            ":p_aliquota_estado_origem) VALOR FROM VELTA.DUAL",
            {{"p_forma_calculo_difal", core::Variant(forma)},
             {"p_valor_mercadoria", core::Variant(valorMercadoria)},
             {"p_base_diferencial_aliquota", core::Variant(base)},
             {"p_diferencial_aliquota", core::Variant(diferencialAliquota)},
             {"p_aliquota_icms_interno", core::Variant(aliquotaInterno)},
             {"p_aliquota_estado_origem", core::Variant(aliquotaOrigem)}}));
    }

private:
    static core::Variant umValor(const std::string& sql,
                                 const std::vector<std::pair<std::string, core::Variant>>& params) {
        db::Query q("Q_Difal");
        q.setDatabaseName("Data_Base");
        q.setSql(sql);
        for (const auto& [nome, v] : params) q.paramByName(nome).setValue(v);
        q.open();
        return q.isEmpty() ? core::Variant() : q.field(0).value();
    }
};

} // namespace

// Collects the invoice and item facts from which the computation form is chosen. It writes
// nothing; the callers store the result in FORMA_CALCULO_DIFAL. A missing database connection
// raises an exception instead of yielding a default form.
std::string TF_NotasEntradaDetalheItem::FormaCalculoDifal() {
    db::Database* banco = db::Database::find("Data_Base");
    if (!banco) throw core::Exception("Database 'Data_Base' not found");
    NotaEntradaRotinas::ItemDifal item;
    item.situacaoTributaria = texto("CODIGO_SITUACAO_TRIBUTARIA");
    item.ufOrigem = textoNota("UF_CLIENTE_FORNECEDOR");
    item.ufDestino = textoNota("UF_EMPRESA");
    // An empty optional stands for a null or missing column, so the rule can tell "not informed"
    // from the value 0, which valorNota would merge. The lambda after it does the same for the
    // item.
    auto talvezNota = [this](const char* campo) -> std::optional<double> {
        db::DataSet* nota = NotaEntrada();
        db::Field* f = nota ? nota->findField(campo) : nullptr;
        if (!f || f->isNull()) return std::nullopt;
        return f->asFloat();
    };
    auto talvezItem = [this](const char* campo) -> std::optional<double> {
        if (nulo(campo)) return std::nullopt;
        return valor(campo);
    };
    item.naturezaEstabelecimento = talvezNota("NATUREZA_ESTABELECIMENTO");
    item.enquadramento = talvezNota("ENQUADRAMENTO");
    item.categoria = talvezNota("SEQUENCIAL_CATEGORIA_ENTRADA");
    item.classificacaoFiscal = talvezItem("ID_CLASSIFICACAO_FISCAL");
    item.cfop = talvezItem("CODIGO_NATUREZA_OPERACAO");
    item.dataEntrada = valorNota("DATA_ENTRADA");
    return NotaEntradaRotinas::FormaCalculoDifal(*banco, item, valorNota("CODIGO_FORNECEDOR"),
                                                 valor("CODIGO_MATERIAL"));
}

// Computes the base and the value of the rate difference, while CalculaDiferencialAliquota
// computes the percentage from the two rates. When a rate has changed, the percentage must come
// first, because it is an input here. The release flag is read from the box and not from its
// column.
void TF_NotasEntradaDetalheItem::CalculaDiferencialAliquotaItem() {
    const std::string forma = FormaCalculoDifal();
    poe("FORMA_CALCULO_DIFAL", core::Variant(forma));
    CalculoItem::DiferencialItem d;
    d.valorMercadoria = valor("VALOR_MERCADORIA");
    d.baseCalculoIcms = valor("BASE_CALCULO_ICMS");
    d.diferencialAliquota = valor("DIFERENCIAL_ALIQUOTA");
    d.aliquotaEstadoOrigem = valor("ALIQUOTA_ESTADO_ORIGEM");
    d.aliquotaIcmsInterno = valor("ALIQUOTA_ICMS_INTERNO");
    d.baseLiberada = chkliberadifaliq->checked();
    d.baseDiferencialAliquota = valor("BASE_DIFERENCIAL_ALIQUOTA");
    d.valorDiferencialAliquota = valor("VALOR_DIFERENCIAL_ALIQUOTA");
    FuncoesDifalBanco funcoes;
    // On false the base and the value in the row stay as they were, but the form chosen above has
    // been stored already.
    if (!CalculoItem::CalculaDiferencialAliquotaItem(d, funcoes, forma)) return;
    poe("VALOR_DIFERENCIAL_ALIQUOTA", d.valorDiferencialAliquota);
    poe("BASE_DIFERENCIAL_ALIQUOTA", d.baseDiferencialAliquota);
}

// The form depends on the material, its fiscal class, the CFOP and the ICMS code, so nothing is
// computed until all four are present. This runs at the end of each recomputation, which would
// otherwise compute with a half-typed item.
void TF_NotasEntradaDetalheItem::RecalculaDifalSeCompleto() {
    if (!editando()) return;
    if (texto("CODIGO_MATERIAL").empty() || texto("ID_CLASSIFICACAO_FISCAL").empty() ||
        texto("CODIGO_NATUREZA_OPERACAO").empty() || texto("CODIGO_SITUACAO_TRIBUTARIA").empty())
        return;
    CalculaDiferencialAliquotaItem();
}

void TF_NotasEntradaDetalheItem::CalculaDifalPartilha() {
    const std::string forma = valorNota("SOLICITAR_BOLETIM_OCORRENCIA") == 1
                                  ? (nulo("FORMA_CALCULO_DIFAL") ? std::string()
                                                                 : MainTable->fieldByName("FORMA_CALCULO_DIFAL").asString())
                                  : FormaCalculoDifal();
    CalculoItem::PartilhaDifal d;
    d.baseIcmsDestino = valor("DIFAL_BASE_ICMS_DESTINO");
    d.aliquotaIcmsDestino = valor("DIFAL_ALIQUOTA_ICMS_DESTINO");
    d.aliquotaReducaoDestino = valor("DIFAL_ALIQUOTA_REDUCAO_DESTINO");
    d.percentualPartilha = valor("DIFAL_PERCENTUAL_PARTILHA");
    d.aliquotaInterestadual = valor("DIFAL_ALIQUOTA_INTERESTADUAL");
    d.valorIcmsInicio = valor("DIFAL_VALOR_ICMS_INICIO");
    d.valorIcmsDestino = valor("DIFAL_VALOR_ICMS_DESTINO");
    d.percentualPobreza = valor("DIFAL_PERCENTUAL_POBREZA");
    d.valorCombatePobreza = valor("DIFAL_VALOR_COMBATE_POBREZA");
    FuncoesDifalBanco funcoes;
    // The struct goes in with the row's values and comes back changed. The result code tells
    // whether there is anything to write; the form is stored in either case.
    const auto r = CalculoItem::CalculaDifalPartilha(d, funcoes, forma, valor("BASE_CALCULO_ICMS"),
                                                     valor("VALOR_MERCADORIA"));
    if (r != CalculoItem::ResultadoPartilhaDifal::NaoCalculada) {
        const std::pair<const char*, double> colunas[] = {
            {"DIFAL_PERCENTUAL_PARTILHA", d.percentualPartilha},
            {"DIFAL_PERCENTUAL_POBREZA", d.percentualPobreza},
            {"DIFAL_BASE_ICMS_DESTINO", d.baseIcmsDestino},
            {"DIFAL_VALOR_ICMS_INICIO", d.valorIcmsInicio},
            {"DIFAL_VALOR_ICMS_DESTINO", d.valorIcmsDestino},
            {"DIFAL_VALOR_COMBATE_POBREZA", d.valorCombatePobreza},
        };
        // A null column is written even when the result is 0: valor reads null as 0, so comparing
        // values alone would leave the column null. Equal values are skipped, which keeps an
        // unchanged row unchanged.
        for (const auto& [campo, v] : colunas)
            if (nulo(campo) || valor(campo) != v) poe(campo, v);
    }
    poe("FORMA_CALCULO_DIFAL", core::Variant(forma));
}

// Checks the base credit code against the CFOP. The description is replaced before the verdict is
// looked at, so after a refusal it no longer belongs to the former code. An empty edit is let pass
// without touching the description.
void TF_NotasEntradaDetalheItem::DBEdit49Exit(ui::Component*) {
    if (apara(DBEdit49->text()).empty()) return;
    const auto r = NotaEntradaRotinas::ValidaBaseCreditoCFOP(tabelas(), texto("CODIGO_BASE_CREDITO"),
                                                             valor("CODIGO_NATUREZA_OPERACAO"));
    if (texto("DESCRICAO_BASE_CREDITO") != r.descricao) poe("DESCRICAO_BASE_CREDITO", core::Variant(r.descricao));
    if (r.mensagem) mostra({*r.mensagem});
    if (r.aceito) return;
    if (DBEdit49->canFocus()) DBEdit49->setFocus();
    core::abort();
}

// Works like the base credit check, but an empty code also clears the description, so that no text
// of an earlier code remains. On refusal it aborts without setting the focus itself.
void TF_NotasEntradaDetalheItem::DBEdit50Exit(ui::Component*) {
    if (nulo("CODIGO_TIPO_CREDITO")) {
        if (!nulo("DESCRICAO_TIPO_CREDITO")) poe("DESCRICAO_TIPO_CREDITO", core::Variant());
        return;
    }
    const auto r = NotaEntradaRotinas::ValidaTipoCreditoCFOP(tabelas(), texto("CODIGO_TIPO_CREDITO"),
                                                             valor("CODIGO_NATUREZA_OPERACAO"));
    if (texto("DESCRICAO_TIPO_CREDITO") != r.descricao) poe("DESCRICAO_TIPO_CREDITO", core::Variant(r.descricao));
    if (r.mensagem) mostra({*r.mensagem});
    if (!r.aceito) core::abort();
}

namespace {

// The credit codes of `tabela` that the CFOP admits by `tabelaCfop`. The CFOP
// is a number of the item row, written as an integer.
std::string SqlCreditoDaCfop(const char* tabela, const char* tabelaCfop, const char* colunaCfop, double cfop) {
    // The CFOP becomes an integer text, for instance 1102.0 gives "1102", so no decimal sign can
    // reach the SQL. Table and column names are inserted as they stand; the two callers pass
    // literals.
    return std::string("SELECT t.codigo_credito \"Código\", t.descricao \"Descrição\" FROM ") + tabela +
           " t WHERE t.codigo_credito IN (SELECT c." + colunaCfop + " FROM " + tabelaCfop +
           " c WHERE c.codigo_natureza_operacao = " + std::to_string(static_cast<long long>(cfop)) +
           ") ORDER BY t.codigo_credito";
}

} // namespace

// The pattern of the search buttons: focus the edit, search, write the chosen code and run the
// edit's own exit check. A picked code thus goes through the same validation as a typed one.
// Column 1 is the code here, because the SQL lists it before the description.
void TF_NotasEntradaDetalheItem::b_base_creditoClick(ui::Component*) {
    if (DBEdit49->canFocus()) DBEdit49->setFocus();
    const core::Variant r = pesquisa(SqlCreditoDaCfop("velta_fis.base_credito_pis_cofins", "velta_fis.base_credito_cfop",
                                                      "codigo_base_credito",
                                                      valor("CODIGO_NATUREZA_OPERACAO")),
                                     1);
    if (r.isNull()) return;
    poe("CODIGO_BASE_CREDITO", r);
    DBEdit49Exit(DBEdit49);
}

void TF_NotasEntradaDetalheItem::b_tipo_creditoClick(ui::Component*) {
    if (DBEdit50->canFocus()) DBEdit50->setFocus();
    const core::Variant r = pesquisa(SqlCreditoDaCfop("velta_fis.tipo_credito_pis_cofins", "velta_fis.tipo_credito_cfop",
                                                      "codigo_tipo_credito",
                                                      valor("CODIGO_NATUREZA_OPERACAO")),
                                     1);
    if (r.isNull()) return;
    poe("CODIGO_TIPO_CREDITO", r);
    DBEdit50Exit(DBEdit50);
}

void TF_NotasEntradaDetalheItem::tbDifalShow(ui::Component*) {
    if (edtDifaBaseCalcUFTermino->canFocus()) edtDifaBaseCalcUFTermino->setFocus();
}

void TF_NotasEntradaDetalheItem::btnCalculoDifalClick(ui::Component*) {
    // With the three amounts at 0 or below there is nothing to lose, and the calculation runs at
    // once. If one of them is above 0, the user is asked first, since the page's values will be
    // overwritten.
    if (valor("DIFAL_VALOR_ICMS_INICIO") <= 0 && valor("DIFAL_VALOR_ICMS_DESTINO") <= 0 &&
        valor("DIFAL_VALOR_COMBATE_POBREZA") <= 0) {
        CalculaDifalPartilha();
    } else if (ui::messageDlg("Deseja recalcular o DIFAL? Os valores da aba DIFAL serão atualizados.",
                              ui::MsgDlgType::Confirmation, ui::mbYesNo) == ui::mrYes) {
        CalculaDifalPartilha();
    }
    // The poverty-fund amount is an input of the PIS/COFINS recomputation, so with the injunction
    // switch on and a highlighted ICMS present the base is computed again. PIS or COFINS values
    // released by hand are left alone.
    if (valorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1 && valor("VALOR_ICMS_DESTACADO_NFE") > 0) {
        CalculoItem::FlagsVerificaSituacao f;
        f.atualizaBasePisCofins = true;
        f.atualizaValorPis = !marcada(chkLiberadoPIS);
        f.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
        Recalcula(f);
    }
}

// Setting the box from code must not write the row, hence the sincronizando_ test. The column is
// written before Valor_Unitario, which reads it and computes the difference afresh when it is 1.
void TF_NotasEntradaDetalheItem::cbxDifAliquotaClick(ui::Component*) {
    if (sincronizando_ || !editando()) return;
    poe("CREDITA_DIFERENCIAL_ALIQUOTA", core::Variant(cbxDifAliquota->checked() ? 1 : 0));
    Valor_Unitario();
}

void TF_NotasEntradaDetalheItem::chkliberadifaliqClick(ui::Component* Sender) {
    if (!sincronizando_ && editando() && !chkliberadifaliq->checked() && DBEditbasedif->canFocus())
        CalculaDiferencialAliquotaItem();
    SobrescritaClick(Sender);
}

// The edit is both disabled and read-only when the kind does not allow a highlighted ICMS. The
// kind is passed in because FormShow and DBEdit23Exit have just determined it.
void TF_NotasEntradaDetalheItem::HabilitaIcmsDestacado(int tipo) {
    const bool aberto = CalculoItem::IcmsDestacadoHabilitado(tipo);
    habilita(edtIcmsDestacado, aberto, ui::clMenu);
    edtIcmsDestacado->setReadOnly(!aberto);
    edtIcmsDestacado->fontRef().color = aberto ? ui::clBlack : ui::clWindowText;
    edtIcmsDestacado->fontChanged();
}

// Applies to kind 1 alone, where the highlighted ICMS follows the ICMS value. The null test is
// needed because a null column reads as 0 and would look equal to an ICMS value of 0. The
// recomputation afterwards lets PIS and COFINS follow; their base changes just with the injunction
// switch on.
void TF_NotasEntradaDetalheItem::CopiaIcmsDestacado() {
    if (!editando() || V_CodigoTipoTributacao != 1) return;
    if (valor("VALOR_ICMS_DESTACADO_NFE") != valor("VALOR_ICMS_NFE") || nulo("VALOR_ICMS_DESTACADO_NFE"))
        poe("VALOR_ICMS_DESTACADO_NFE", valor("VALOR_ICMS_NFE"));
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaBasePisCofins = valorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1;
    f.atualizaValorPis = !marcada(chkLiberadoPIS);
    f.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
    Recalcula(f);
}

void TF_NotasEntradaDetalheItem::FormClose(ui::Component* Sender, ui::CloseAction& Action) {
    const double objetoCusto = valorCategoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA");
    // An empty callable means that there is no check to run. When the distribution does not add up
    // to what the check wants, Action None keeps the dialog open.
    if (VerificaRateio && (objetoCusto == 1 || CheckBox1->checked()) && !VerificaRateio()) {
        Action = ui::CloseAction::None;
        return;
    }
    // Lots are checked for a material that uses them, on an invoice that is not a transfer and
    // whose situation is neither C nor R. The call stands last in the condition, so it runs just
    // when the other tests hold.
    if (VerificaLotes && texto("UTILIZA_LOTE_VALIDADE") == "S" && valorNota("TRANSFERENCIA") == 0 &&
        textoNota("SITUACAO") != "C" && textoNota("SITUACAO") != "R" && !VerificaLotes()) {
        Action = ui::CloseAction::None;
        return;
    }
    // Nothing the user typed: the opening's own changes are let go unasked.
    db::DataSet* item = Item();
    // All the tests are needed. A new item is in Insert state and is not discarded here; pending
    // updates are work already done; an empty snapshot cannot prove anything. Only a row equal to
    // its copy from the opening is cancelled, before the base class would ask about saving it.
    if (item && item->state() == db::DataSetState::Edit && !item->updatesPending() && !linhaAberta_.empty() &&
        linhaAtual() == linhaAberta_)
        item->cancel();
    TF_DetailGrid2::FormClose(Sender, Action);
}

void TF_NotasEntradaDetalheItem::B_GravaClick(ui::Component* Sender) {
    // The total and the unit cost are brought up to date before the base class saves, because a
    // save can start without the exit handler of the current edit having refreshed them. The total
    // comes first, then the cost.
    Valor_Total();
    Valor_Unitario();
    try {
        TF_DetailGrid2::B_GravaClick(Sender);
    } catch (...) {
        // The header marks the item written as soon as it is posted; a save
        // that fails after that was rolled back and must not regenerate the
        // invoice's tax lines when the screen closes.
        if (F_NotasEntradaDetalhe) F_NotasEntradaDetalhe->v_ConfirmaAlteracao = false;
        throw;
    }
}

// ---------------------------------------------------------------- warehouse and material

void TF_NotasEntradaDetalheItem::b_almoxarifadoClick(ui::Component*) {
    if (DBEdit11->canFocus()) DBEdit11->setFocus();
    // The company is a number of the invoice row, never typed text.
    const std::string sql = "SELECT NOME \"Nome\", CODIGO_ALMOXARIFADO \"Código\" FROM VELTA_MAT.V_ALMOXARIFADO "
                            "WHERE CODIGO_EMPRESA = " +
                            std::to_string(static_cast<long long>(valorNota("CODIGO_EMPRESA")));
    auto dialogo = ui::make<TF_PesquisaGlobal5>(this);
    // Column 2 is the warehouse code, since the SQL lists the name first. This search opens the
    // dialog itself because it uses the pgSingle mode, while pesquisa has a fixed mode.
    const core::Variant r = dialogo->Open(sql, 2, 1, 1, pgSingle, "");
    dialogo->free();
    if (r.isNull()) return;
    poe("CODIGO_ALMOXARIFADO", r);
    DBEdit11Exit(DBEdit11);
}

// A null or zero code is let pass without a check. A code without a name in the view is removed
// from the row before the abort, so the row does not keep a warehouse that does not exist.
void TF_NotasEntradaDetalheItem::DBEdit11Exit(ui::Component*) {
    const double codigo = valor("CODIGO_ALMOXARIFADO");
    if (codigo == 0) return;
    const core::Variant nome =
        Funcoes::BuscaCampo("VELTA_MAT.V_ALMOXARIFADO", "NOME", "CODIGO_ALMOXARIFADO", "", core::Variant(codigo));
    if (nome.isNull()) {
        ui::messageDlg("Almoxarifado não cadastrado ou inativo no Sistema !", ui::MsgDlgType::Error,
                       ui::MsgDlgBtn::OK);
        poe("CODIGO_ALMOXARIFADO", core::Variant());
        core::abort();
    }
    poe("NOME_ALMOXARIFADO", nome);
}

void TF_NotasEntradaDetalheItem::b_fornecedorClick(ui::Component*) {
    if (DBEdit1->canFocus()) DBEdit1->setFocus();
    std::string sql;
    const double fornecedor = valorNota("CODIGO_FORNECEDOR");
    // With supplier 15 the condition becomes NVL(MF.CODIGO_FORNECEDOR, 15) = 15. A material linked
    // to 15 qualifies, and so does one without a supplier link, whose null becomes 15. One linked
    // to supplier 20 alone is left out. A supplier of 0 falls back on the full list.
    if (valorConfig("UTILIZA_MATERIAL_FORNECEDOR") == 1 && fornecedor != 0) {
        // The supplier is the invoice's numeric key.
        const std::string f = std::to_string(static_cast<long long>(fornecedor));
        sql = "SELECT M.NOME \"Nome\", M.CODIGO_MATERIAL \"Código\", MF.CODIGO_MATERIAL_FORNECEDOR \"Código Fornecedor\" "
              "FROM VELTA_MAT.MATERIAL M LEFT JOIN VELTA_MAT.MATERIAL_FORNECEDOR MF "
              "ON MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL WHERE NVL(MF.CODIGO_FORNECEDOR, " +
              f + ") = " + f;
    } else {
        sql = "SELECT NOME \"Nome\", CODIGO_MATERIAL \"Código\" FROM VELTA_MAT.MATERIAL";
    }
    const core::Variant r = pesquisa(sql, 2, true);
    if (r.isNull()) return;
    // A read-only code, as set for changing an existing item, keeps its value, yet the exit check
    // still runs.
    if (!DBEdit1->readOnly()) poe("CODIGO_MATERIAL", r);
    DBEdit1Exit(DBEdit1);
}

// Two units are set: UNIDADE_ENTRADA takes the material's own unit, and unidadeCompra may then put
// the purchase unit into CODIGO_UNIDADE_MEDIDA. The unit lists are reopened after the material is
// settled, and the focus moves on to the quantity last.
void TF_NotasEntradaDetalheItem::DBEdit1Exit(ui::Component*) {
    if (texto("CODIGO_MATERIAL").empty() || !Funcoes::DadosAlterados(Item())) return;
    auto m = Funcoes::BuscaCampos("VELTA_MAT.MATERIAL", "NVL(NOME, DESCRICAO) NOME, CODIGO_UNIDADE_MEDIDA, "
                                  "ID_CLASSIFICACAO_FISCAL", "CODIGO_MATERIAL", "",
                                  core::Variant(valor("CODIGO_MATERIAL")));
    if (m) {
        poe("NOME_MATERIAL", m->byName("NOME").value());
        poe("UNIDADE_ENTRADA", m->byName("CODIGO_UNIDADE_MEDIDA").value());
        poe("ID_CLASSIFICACAO_FISCAL", m->byName("ID_CLASSIFICACAO_FISCAL").value());
    }
    unidadeCompra();
    reabreUnidades();
    focaQuantidade();
}

void TF_NotasEntradaDetalheItem::Edit1Exit(ui::Component*) {
    const std::string codigo = apara(Edit1->text());
    if (codigo.empty()) return;
    // The supplier's own code is matched within the invoice's supplier, since two suppliers may
    // use the same code for different materials. The typed text is bound as a value; the supplier
    // number is added to the condition as an integer.
    auto achado = Funcoes::BuscaCampos(
        "VELTA_MAT.MATERIAL_FORNECEDOR MF, VELTA_MAT.MATERIAL M", "M.CODIGO_MATERIAL, NVL(M.NOME, M.DESCRICAO) NOME",
        "MF.CODIGO_MATERIAL_FORNECEDOR",
        "MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND MF.CODIGO_FORNECEDOR = " +
            std::to_string(static_cast<long long>(valorNota("CODIGO_FORNECEDOR"))),
        core::Variant(codigo));
    if (achado) {
        if (!DBEdit1->readOnly()) {
            poe("NOME_MATERIAL", achado->byName("NOME").value());
            poe("CODIGO_MATERIAL", achado->byName("CODIGO_MATERIAL").value());
        }
        poe("CODIGO_MATERIAL_FORNECEDOR", core::Variant(codigo));
        focaQuantidade();
    } else {
        ui::messageDlg("Código Material Fornecedor não Cadastrado !", ui::MsgDlgType::Error,
                       ui::MsgDlgBtn::OK);
        if (DBEdit1->canFocus()) DBEdit1->setFocus();
    }
    const core::Variant unidade = Funcoes::BuscaCampo("VELTA_MAT.MATERIAL", "CODIGO_UNIDADE_MEDIDA", "CODIGO_MATERIAL",
                                                      "", core::Variant(valor("CODIGO_MATERIAL")));
    if (!unidade.isNull()) poe("UNIDADE_ENTRADA", unidade);
    poe("CODIGO_MATERIAL_FORNECEDOR", core::Variant(codigo));
    unidadeCompra();
    reabreUnidades();
}

void TF_NotasEntradaDetalheItem::CheckBox1Click(ui::Component*) {
    TabDistribuicao->setTabVisible(CheckBox1->checked());
}

// Key 114 presses the search button that belongs to the focused edit, and a disabled button is not
// pressed. The remittance button's handler is called directly because it tests its enabled state
// itself.
void TF_NotasEntradaDetalheItem::TeclaPesquisa(ui::Component* Sender, ui::Key& Key, ui::ShiftState) {
    if (Key != 114) return;
    auto clica = [](ui::SpeedButton* b) {
        if (b->enabled()) b->click();
    };
    if (Sender == DBEdit1) clica(b_fornecedor);
    else if (Sender == DBEdit11) clica(b_almoxarifado);
    else if (Sender == DBEdit23) clica(b_STributaria);
    else if (Sender == DBEdit22) clica(b_cfop);
    else if (Sender == DBEdit38) clica(SpeedButton11);
    else if (Sender == DBEdit51) clica(b_sit_pis_cofins);
    else if (Sender == DBEdit49) clica(b_base_credito);
    else if (Sender == DBEdit50) clica(b_tipo_credito);
    else if (Sender == DBEditRubro) clica(B_Rubro);
    else if (Sender == edtNotaRemessa) btnNotaRemessaClick(btnNotaRemessa);
}

// ---------------------------------------------------------------- tax recomputation

namespace {

// The item's columns the recomputation reads and writes.
struct ColunaTributo {
    const char* campo;
    double CalculoItem::ItemTributos::*membro;
};
// One line here makes a column both an input and an output of verifica_situacao, because the
// loading and the writing loop use this table through the member pointers. The names must exist in
// the dataset: a misspelt one would read as 0 and never be written. FORMATO_ICMS_ST_RETIDO is
// handled apart because it can be null.
const ColunaTributo ColunasTributos[] = {
    {"VALOR_MERCADORIA", &CalculoItem::ItemTributos::valorMercadoria},
    {"VALOR_TOTAL", &CalculoItem::ItemTributos::valorTotal},
    {"VALOR_IPI", &CalculoItem::ItemTributos::valorIpi},
    {"ICMS", &CalculoItem::ItemTributos::icms},
    {"REDUCAO_ICMS", &CalculoItem::ItemTributos::reducaoIcms},
    {"BASE_CALCULO_ICMS", &CalculoItem::ItemTributos::baseCalculoIcms},
    {"VALOR_ICMS_NFE", &CalculoItem::ItemTributos::valorIcmsNfe},
    {"ICMS_DIFERIDO", &CalculoItem::ItemTributos::icmsDiferido},
    {"IPI", &CalculoItem::ItemTributos::ipi},
    {"BASE_CALCULO_IPI", &CalculoItem::ItemTributos::baseCalculoIpi},
    {"VALOR_IPI_NFE", &CalculoItem::ItemTributos::valorIpiNfe},
    {"BASE_CALCULO_PIS", &CalculoItem::ItemTributos::baseCalculoPis},
    {"BASE_CALCULO_COFINS", &CalculoItem::ItemTributos::baseCalculoCofins},
    {"ALIQUOTA_PERCENTUAL_PIS", &CalculoItem::ItemTributos::aliquotaPercentualPis},
    {"ALIQUOTA_PERCENTUAL_COFINS", &CalculoItem::ItemTributos::aliquotaPercentualCofins},
    {"VALOR_PIS_NFE", &CalculoItem::ItemTributos::valorPisNfe},
    {"VALOR_COFINS_NFE", &CalculoItem::ItemTributos::valorCofinsNfe},
    {"ALIQUOTA_PIS", &CalculoItem::ItemTributos::aliquotaPis},
    {"ALIQUOTA_COFINS", &CalculoItem::ItemTributos::aliquotaCofins},
    {"BASE_CALCULO_ISS", &CalculoItem::ItemTributos::baseCalculoIss},
    {"ALIQUOTA_ISS", &CalculoItem::ItemTributos::aliquotaIss},
    {"VALOR_ISS", &CalculoItem::ItemTributos::valorIss},
    {"BASE_CALCULO_ICMS_ST", &CalculoItem::ItemTributos::baseCalculoIcmsSt},
    {"ALIQUOTA_ICMS_ST", &CalculoItem::ItemTributos::aliquotaIcmsSt},
    {"ALIQUOTA_REDUCAO_ICMS_ST", &CalculoItem::ItemTributos::aliquotaReducaoIcmsSt},
    {"ANULACAO_PROPORCIONAL", &CalculoItem::ItemTributos::anulacaoProporcional},
    {"VALOR_ICMS_ST", &CalculoItem::ItemTributos::valorIcmsSt},
    {"BASE_CALCULO_ICMS_ST_RETIDO", &CalculoItem::ItemTributos::baseCalculoIcmsStRetido},
    {"ALIQUOTA_ICMS_ST_RETIDO", &CalculoItem::ItemTributos::aliquotaIcmsStRetido},
    {"ALIQUOTA_RED_ICMS_ST_RETIDO", &CalculoItem::ItemTributos::aliquotaRedIcmsStRetido},
    {"VALOR_ICMS_ST_RETIDO", &CalculoItem::ItemTributos::valorIcmsStRetido},
    {"CREDITA_ICMS", &CalculoItem::ItemTributos::creditaIcms},
    {"CREDITA_ICMS_ST", &CalculoItem::ItemTributos::creditaIcmsSt},
    {"CREDITA_IPI", &CalculoItem::ItemTributos::creditaIpi},
    {"CREDITA_PIS", &CalculoItem::ItemTributos::creditaPis},
    {"CREDITA_COFINS", &CalculoItem::ItemTributos::creditaCofins},
    {"ALIQUOTA_DESONERACAO", &CalculoItem::ItemTributos::aliquotaDesoneracao},
    {"VALOR_DESONERACAO", &CalculoItem::ItemTributos::valorDesoneracao},
    {"VALOR_ICMS_DESTACADO_NFE", &CalculoItem::ItemTributos::valorIcmsDestacadoNfe},
    {"DIFAL_VALOR_COMBATE_POBREZA", &CalculoItem::ItemTributos::difalValorCombatePobreza},
    {"POSSUI_EXCECAO_BASE_PIS_COFINS", &CalculoItem::ItemTributos::possuiExcecaoBasePisCofins},
};

} // namespace

// Takes the three tax codes from the row. The flags say which bases and values may be replaced;
// the callers derive them from the override boxes and from whether the edited value changed.
void TF_NotasEntradaDetalheItem::Recalcula(const CalculoItem::FlagsVerificaSituacao& flags) {
    verifica_situacao(texto("CODIGO_SITUACAO_TRIBUTARIA"), texto("SITUACAO_TRIBUTARIA_IPI"),
                      texto("SITUACAO_TRIBUTARIA_PIS"), flags);
}

// The centre of the screen. It loads the row and the invoice into structs, resolves the three tax
// codes, lets the calculation change the item struct and writes the differences back. It then sets
// locks and boxes from the returned state and, from the updated row, refreshes the rate difference
// and, when asked, the unit cost. It may call itself again through CopiaIcmsDestacado.
void TF_NotasEntradaDetalheItem::verifica_situacao(const std::string& situacao_icms, const std::string& situacao_ipi,
                                                   const std::string& situacao_pis_cofins,
                                                   const CalculoItem::FlagsVerificaSituacao& flags) {
    // A change of the ICMS value written here is copied to the highlighted
    // ICMS once the recomputation is over (IcmsAlterado).
    struct Nivel {
        // Counts how deep the recomputation is nested. The destructor lowers the count even when a
        // lookup throws; without that the count would stay above 1 in later calls and the pending
        // copy would not be made again.
        int& n;
        ~Nivel() { --n; }
    } nivel{++recalculando_};
    CalculoItem::ItemTributos item;
    // Null columns enter as 0, and the same reading is kept in antes. A null column whose result
    // is 0 therefore shows no difference and stays null.
    for (const auto& c : ColunasTributos) item.*c.membro = valor(c.campo);
    if (!nulo("FORMATO_ICMS_ST_RETIDO")) item.formatoIcmsStRetido = valor("FORMATO_ICMS_ST_RETIDO");
    const CalculoItem::ItemTributos antes = item;

    CalculoItem::NotaTributos nota;
    nota.descontos = valorNota("DESCONTOS");
    nota.despesasAcessorias = valorNota("DESPESAS_ACESSORIAS");
    nota.frete = valorNota("FRETE");
    nota.totalProdutos = valorNota("TOTAL_PRODUTOS");
    nota.valorServico = valorNota("VALOR_SERVICO");
    nota.transferenciaICMS = vnotaTransferenciaICMS;
    nota.regimeEspecial = V_PossuiRegimeEspecial;
    nota.liminarExcluirIcmsBasePis = valorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS");

    CalculoItem::CodigosTributacao codigos;
    codigos.codigoIcms = situacao_icms;
    // An empty or unknown code leaves the defaults of the struct in place, so the calculation runs
    // without a kind instead of failing. The same holds for the IPI and PIS/COFINS codes.
    if (!situacao_icms.empty()) {
        if (auto s = tabelas().BuscaSituacaoICMS(situacao_icms)) {
            codigos.tipoIcms = s->tipoTributacao;
            codigos.substituicaoTributaria = s->substituicaoTributaria;
            codigos.tipoReducao = s->tipoReducao;
            codigos.diferimento = s->diferimento;
        }
    }
    if (!situacao_ipi.empty())
        if (auto s = tabelas().BuscaSituacaoIPI(situacao_ipi)) codigos.tipoIpi = s->tipoTributacao;
    if (!situacao_pis_cofins.empty())
        if (auto s = tabelas().BuscaSituacaoPISCofins(situacao_pis_cofins)) codigos.tipoPisCofins = s->tipoTributacao;
    // The kind of CFOP is read from its table and not from the row's TIPO_NATUREZA, so it is right
    // even before DBEdit22Exit has filled that column.
    if (!nulo("CODIGO_NATUREZA_OPERACAO")) {
        const core::Variant t = Funcoes::BuscaCampo("VELTA_MAT.NATUREZA_OPERACAO", "TIPO_NATUREZA",
                                                    "CODIGO_NATUREZA_OPERACAO", "",
                                                    core::Variant(valor("CODIGO_NATUREZA_OPERACAO")));
        codigos.tipoNatureza = t.isNull() ? std::string() : apara(t.toString());
    }
    // These members are kept for CalculaDesoneracaoIcms, which has to run after this method to see
    // the current code. Mind the two similar names: V_Codigo_TipoTributacao is set here, while
    // V_CodigoTipoTributacao, which the relief computation reads, is set by FormShow and
    // DBEdit23Exit.
    V_Codigo_TipoTributacao = codigos.tipoIcms;
    V_Diferimento = codigos.diferimento;
    V_CodigoTipoReducao = codigos.tipoReducao;
    V_CodigoSituacaoTributaria = situacao_icms;

    CalculoItem::ContextoVerificaSituacao contexto;
    contexto.aliquotaLembrada = aliq_New;
    contexto.linhaEmEdicao = editando();
    // Handed over as a callable, so the question appears just when the calculation decides that it
    // is needed. An answer other than Yes counts as no.
    contexto.confirmaReprocessamento = [] {
        return ui::messageDlg("Este item sofreu alterações que poderão refletir nos campos Base de Cálculo de ICMS e "
                              "Valor Imposto! Deseja reprocessar o valor destes campos? ",
                              ui::MsgDlgType::Confirmation,
                              ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) == ui::mrYes;
    };
    const CalculoItem::EstadoTributos estado = CalculoItem::VerificaSituacao(item, nota, codigos, flags, contexto);

    // Only what the recomputation changed is written, so an unchanged row
    // stays unchanged.
    for (const auto& c : ColunasTributos)
        if (item.*c.membro != antes.*c.membro) poe(c.campo, item.*c.membro);
    // Two optionals are compared, so a change between no format and a number is seen even when
    // that number is 0. An empty result is written back as null.
    if (item.formatoIcmsStRetido != antes.formatoIcmsStRetido)
        poe("FORMATO_ICMS_ST_RETIDO",
            item.formatoIcmsStRetido ? core::Variant(*item.formatoIcmsStRetido) : core::Variant());

    V_Valor_ICMS = estado.valorIcmsRegime;
    V_Valor_Desonerado = estado.valorDesoneradoRegime;
    habilita(DBEdit37, estado.aliquotaInternoHabilitada, ui::clInactiveBorder);
    habilita(edtIcmsDiferido, estado.diferimentoHabilitado, ui::clInactiveBorder);
    habilita(DBEdit20, estado.reducaoHabilitada, ui::clInactiveBorder);
    // The group and its edits are switched separately, because disabling the group alone would not
    // change the colours of the edits in it.
    GroupBox_ComCredito->setEnabled(estado.grupoComCreditoST);
    for (ui::WinControl* e : std::initializer_list<ui::WinControl*>{DBEdit_BaseST, DBEdit_AliquotaST, DBEdit_ReducaoST,
                                                                     DbEdtValorAproveitamentoICMSST})
        habilita(e, estado.grupoComCreditoST, ui::clInactiveBorder);
    GroupBox_SemCredito->setEnabled(estado.grupoSemCreditoST);
    // The withheld value goes with the format, as its base, rate and reduction do.
    for (ui::WinControl* e : std::initializer_list<ui::WinControl*>{DBEdit_BaseSTRetido, DBEdit_AliquotaSTRetido,
                                                                     DBEdit_ReducaoSTRetido,
                                                                     DbEdtValorSAproveitamentoICMSST})
        habilita(e, estado.edicoesRetidoHabilitadas, ui::clInactiveBorder);

    // The crediting boxes follow their columns without running their handlers.
    sincronizando_ = true;
    // Read from the row after the write-back, so the boxes show the computed crediting flags and
    // not the former ones.
    cbIcms->setChecked(valor("CREDITA_ICMS") == 1);
    cbIpi->setChecked(valor("CREDITA_IPI") == 1);
    cbPis->setChecked(valor("CREDITA_PIS") == 1);
    cbCofins->setChecked(valor("CREDITA_COFINS") == 1);
    CBICMSST->setChecked(valor("CREDITA_ICMS_ST") == 1);
    sincronizando_ = false;
    // The rate difference reads the ICMS base and the merchandise value from the row, so it runs
    // after the write-back. The unit cost follows, because it may include that difference.
    RecalculaDifalSeCompleto();
    if (estado.recalculaCustoUnitario) Valor_Unitario();
    // Only the outermost call, at count 1, makes the copy. The flag is cleared beforehand because
    // CopiaIcmsDestacado recomputes again: that inner call runs at count 2 and skips this branch,
    // which ends the recursion.
    if (recalculando_ == 1 && copiaPendente_) {
        copiaPendente_ = false;
        CopiaIcmsDestacado();
    }
}

// ---------------------------------------------------------------- override boxes
// SobrescritaClick and LiberaSobrescrita: U_NotasEntradaDetalheItem_tributos.cpp.

CalculoItem::FlagsVerificaSituacao TF_NotasEntradaDetalheItem::flagsValores(bool alterado) const {
    // For a changed amount the IPI, PIS/COFINS and ISS bases are recomputed and the question may
    // be asked. The ICMS base depends on its own override box instead. Each tax value is
    // recomputed unless its box is marked, so an amount the user released keeps what was typed.
    // The relief is left out; its callers handle it.
    CalculoItem::FlagsVerificaSituacao f;
    f.pergunta = alterado;
    f.atualizaBase = !marcada(chkLiberadaBaseICMS);
    f.atualizaValorImposto = !marcada(chkLiberadoICMS);
    f.atualizaBaseIpi = alterado;
    f.atualizaValorIpi = !marcada(chkLiberadoIPI);
    f.atualizaBasePisCofins = alterado;
    f.atualizaBaseIss = alterado;
    f.atualizaValorPis = !marcada(chkLiberadoPIS);
    f.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
    f.atualizaValorIss = !marcada(chkLiberadoISS);
    f.atualizaValorDesoneracao = false;
    return f;
}

// Used when quantity, discount or total has changed, so that amounts fixed by hand for the former
// total do not survive it. The boxes are treated before flagsValores is evaluated, because that
// function reads them.
void TF_NotasEntradaDetalheItem::liberaValores(bool comDesoneracao) {
    for (ui::CheckBox* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoCOFINS, chkLiberadoPIS,
                            chkLiberadoISS})
        LiberaSobrescrita(c);
    if (comDesoneracao) SobrescritaClick(chkLiberadaValorDesoneracao);
}

// ---------------------------------------------------------------- values and unit cost

double TF_NotasEntradaDetalheItem::Redonda(int casasDecimais, double v) {
    // The database does the rounding, so each call is a query, and a null result becomes 0.
    // RedondaValores below is the local counterpart that needs no database.
    return numero(valorSql("select /*PRG #1757*/ round(:valor,:casas_decimais) valor from dual",
                           {{"valor", core::Variant(v)}, {"casas_decimais", core::Variant(casasDecimais)}}));
}

double TF_NotasEntradaDetalheItem::RedondaValores(int Casas, double Vr) { return CalculoItem::RedondaValores(Casas, Vr); }

// Derives the merchandise value from purchase quantity, unit price and discount. An empty result
// leaves the present value in place instead of writing 0.
void TF_NotasEntradaDetalheItem::Valor_Total_Item() {
    const auto vm = CalculoItem::ValorMercadoria(valor("QUANTIDADE_CONVERSAO"), valor("VALOR_UNITARIO_ITEM"),
                                                 valor("PERCENTUAL_DESCONTO_ITEM"), valor("VALOR_DESCONTO_ITEM"));
    if (vm) poe("VALOR_MERCADORIA", *vm);
}

// Unlike Valor_Unitario, this does not skip a row that is only being viewed; it puts the row into
// edit state. It reads VALOR_MERCADORIA, so Valor_Total_Item has to run first when price or
// quantity has changed.
void TF_NotasEntradaDetalheItem::Valor_Total() {
    emEdicao();
    poe("VALOR_TOTAL", CalculoItem::ValorTotal(valor("VALOR_MERCADORIA"), valor("VALOR_IPI"), valor("VALOR_ICMS_ST")));
}

// The way back from a typed total to the unit price. It must not be combined with Valor_Total_Item
// in one handler without care, since each writes what the other reads.
void TF_NotasEntradaDetalheItem::Valor_Unitario_Item() {
    const auto p = CalculoItem::ValorUnitarioItem(valor("VALOR_MERCADORIA"), valor("VALOR_UNITARIO_ITEM"),
                                                  valor("PERCENTUAL_DESCONTO_ITEM"), valor("VALOR_DESCONTO_ITEM"),
                                                  valor("QUANTIDADE_CONVERSAO"));
    if (p) poe("VALOR_UNITARIO_ITEM", *p);
}

// Recomputes the unit cost from the row, the invoice and the chain of complementary invoices.
// Invoice amounts are copied into the item first. A row not in edit state is left alone, so
// viewing an item does not change it.
void TF_NotasEntradaDetalheItem::Valor_Unitario() {
    if (!editando()) return;
    const double devolucao = valorCategoria("NVL(DEVOLUCAO, 0)");
    // The party follows the kind of category: a return, with DEVOLUCAO other than 0, is matched by
    // customer, another entry by supplier. The chain queries apply the same distinction.
    CalculoItem::NotaCadeia editada{valorNota("SEQUENCIAL_NOTA_ENTRADA"), valorNota("CODIGO_EMPRESA"), devolucao,
                                    devolucao != 0 ? valorNota("CODIGO_CLIENTE") : valorNota("CODIGO_FORNECEDOR")};
    // The item carries its invoice's amounts.
    poe("CODIGO_EMPRESA", valorNota("CODIGO_EMPRESA"));
    poe("TOTAL_PRODUTOS_NOTA", valorNota("TOTAL_PRODUTOS"));
    poe("DESCONTOS_NOTA", valorNota("DESCONTOS"));
    poe("DESPESAS_ACESSORIAS_NOTA", valorNota("DESPESAS_ACESSORIAS"));
    poe("FRETE_NOTA", valorNota("FRETE"));
    // Must come before the struct below is filled, which takes the value of the difference from
    // the row.
    if (valor("CREDITA_DIFERENCIAL_ALIQUOTA") == 1) CalculaDiferencialAliquotaItem();

    // The edited item is read from the screen because its changes may not be saved yet.
    // CadeiaDaTela::ItemDaNota fills the same members from the database for the other invoices; a
    // new cost input has to be added in both places.
    CalculoItem::LinhaCusto l;
    l.valorMercadoria = valor("VALOR_MERCADORIA");
    l.quantidadeUnd = valor("QUANTIDADE_UND");
    l.totalProdutosNota = valorNota("TOTAL_PRODUTOS");
    l.descontosNota = valorNota("DESCONTOS");
    l.despesasAcessoriasNota = valorNota("DESPESAS_ACESSORIAS");
    l.freteNota = valorNota("FRETE");
    l.percentualDesconto = valor("PERCENTUAL_DESCONTO");
    l.valorDesconto = valor("VALOR_DESCONTO");
    l.percentualAcrescimo = valor("PERCENTUAL_ACRESCIMO");
    l.valorAcrescimo = valor("VALOR_ACRESCIMO");
    l.ipi = valor("IPI");
    l.valorIpi = valor("VALOR_IPI");
    l.icms = valor("ICMS");
    l.reducaoIcms = valor("REDUCAO_ICMS");
    l.valorPisNfe = valor("VALOR_PIS_NFE");
    l.valorCofinsNfe = valor("VALOR_COFINS_NFE");
    l.valorIcmsSt = valor("VALOR_ICMS_ST");
    l.valorDiferencialAliquota = valor("VALOR_DIFERENCIAL_ALIQUOTA");
    l.creditaIcms = valor("CREDITA_ICMS");
    l.creditaIpi = valor("CREDITA_IPI");
    l.creditaPis = valor("CREDITA_PIS");
    l.creditaCofins = valor("CREDITA_COFINS");
    l.creditaDiferencialAliquota = valor("CREDITA_DIFERENCIAL_ALIQUOTA");

    CadeiaDaTela cadeia(*Q_NF_Complementar, *Q_NF_Origem, *Q_NF_Item);
    try {
        poe("VALOR_UNITARIO", CalculoItem::CustoUnitario(cadeia, editada, l, texto("CODIGO_MATERIAL")));
    } catch (const CalculoItem::ErroCadeiaComplemento&) {
        // A chain that comes back to an invoice leaves the cost as it was.
        ui::messageDlg("As notas complementares desta nota formam um ciclo; o custo unitário não foi recalculado.",
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    }
}

// The stock quantity is converted again only when the purchase quantity is not 0 and differs from
// the one remembered at the opening. With a factor of 12, a new purchase quantity of 5 gives 60 in
// stock. The totals are refreshed in either case, since the unit may have changed.
void TF_NotasEntradaDetalheItem::QuantidadeCompraExit(ui::Component*) {
    const double qc = valor("QUANTIDADE_CONVERSAO");
    if (qc != 0 && CalculoItem::QuantidadeCompraAlterada(qc, Qtde_Old)) {
        const double fator = numero(
            valorSql("SELECT /*PRG# 6775*/ velta_mat.f_fator_conversao_compra(:cod_material,:unidade) FATOR_CONVERSAO "
                     "FROM Dual",
                     {{"cod_material", core::Variant(valor("CODIGO_MATERIAL"))},
                      {"unidade", core::Variant(texto("CODIGO_UNIDADE_MEDIDA"))}}));
        Qtde_Conv = fator * qc;
        poe("QUANTIDADE_UND", Qtde_Conv);
    }
    Valor_Total_Item();
    Valor_Unitario();
}

void TF_NotasEntradaDetalheItem::QuantidadeEstoqueExit(ui::Component*) {
    double inteira = 0;
    // std::modf returns the fractional part. A remembered conversion of 12.5 is replaced by the
    // quantity now in the row, while a whole one such as 60 is kept for the test below.
    if (std::modf(Qtde_Conv, &inteira) != 0) Qtde_Conv = valor("QUANTIDADE_UND");
    const double qc = valor("QUANTIDADE_CONVERSAO");
    // A stock quantity equal to a changed purchase quantity is taken as not yet converted. With 5
    // bought, 5 in stock and a remembered conversion of 60, the 60 is put back.
    if (CalculoItem::QuantidadeCompraAlterada(qc, Qtde_Old) && valor("QUANTIDADE_UND") == qc) {
        poe("QUANTIDADE_UND", Qtde_Conv);
        Valor_Unitario();
    }
    std::string tipo;
    // When the material's type cannot be read, the text stays empty and the quantity is still
    // checked, just without knowing the type.
    try {
        const core::Variant t = Funcoes::BuscaCampo("velta_mat.material", "tipo_material", "codigo_material", "",
                                                    core::Variant(valor("CODIGO_MATERIAL")));
        if (!t.isNull()) tipo = apara(t.toString());
    } catch (const std::exception&) {
    }
    if (const auto recusada = CalculoItem::ValidaQuantidadeEstoque(valor("QUANTIDADE_UND"), tipo))
        recusa(*recusada, DBEdit_QtdeCompra);
    Valor_Total_Item();
    Valor_Unitario();
}

void TF_NotasEntradaDetalheItem::UnidadeEntradaExit(ui::Component*) {
    // The quantity in the base unit comes from the database. Where no conversion is returned, the
    // purchase quantity is used, so QUANTIDADE is not left null.
    const core::Variant q =
        valorSql("SELECT VELTA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:MATERIAL,:QUANTIDADE,:UNIDADE) "
                 "QUANTIDADE FROM DUAL",
                 {{"MATERIAL", core::Variant(valor("CODIGO_MATERIAL"))},
                  {"QUANTIDADE", core::Variant(valor("QUANTIDADE_UND"))},
                  {"UNIDADE", core::Variant(texto("UNIDADE_ENTRADA"))}});
    poe("QUANTIDADE", q.isNull() ? core::Variant(valor("QUANTIDADE_CONVERSAO")) : q);
    Valor_Total_Item();
}

// The order follows the data: the merchandise value is computed first, the item total is built on
// it, and the unit cost reads the finished row.
void TF_NotasEntradaDetalheItem::ValoresItemExit(ui::Component*) {
    Valor_Total_Item();
    Valor_Total();
    Valor_Unitario();
}

// A changed discount alters the merchandise value, so the amounts are refreshed before the taxes
// are recomputed on them. Overrides are released just for a real change; leaving the edit
// untouched recomputes with the flags of an unchanged value.
void TF_NotasEntradaDetalheItem::DBEdit12Exit(ui::Component*) {
    Valor_Total_Item();
    Valor_Total();
    Valor_Unitario();
    desconto_New = valor("PERCENTUAL_DESCONTO_ITEM");
    const bool alterado = desconto_New != desconto_Old;
    if (alterado) liberaValores(false);
    Recalcula(flagsValores(alterado));
}

// Here the total is what the user typed, so the unit price is derived from it and Valor_Total_Item
// is not called: it would replace the typed total by price times quantity. Passing true to
// liberaValores includes the relief, which is computed from the merchandise value.
void TF_NotasEntradaDetalheItem::DBEdit14Exit(ui::Component*) {
    Valor_Total();
    Valor_Unitario();
    Valor_Unitario_Item();
    valor_total_New = valor("VALOR_MERCADORIA");
    const bool alterado = valor_total_New != valor_total_Old;
    if (alterado) liberaValores(true);
    Recalcula(flagsValores(alterado));
}

void TF_NotasEntradaDetalheItem::IpiFreteExit(ui::Component*) {
    Valor_Total();
    Valor_Unitario();
}

void TF_NotasEntradaDetalheItem::EstoqueExit(ui::Component*) { Valor_Unitario(); }

// One handler serves the five crediting boxes. The last alternative of the chain stands for
// CBICMSST, so a sixth box linked to this handler would need its own branch before it.
void TF_NotasEntradaDetalheItem::CreditoClick(ui::Component* Sender) {
    if (sincronizando_ || !editando()) return;
    auto* c = dynamic_cast<ui::CheckBox*>(Sender);
    if (!c) return;
    const char* campo = c == cbIcms     ? "CREDITA_ICMS"
                        : c == cbIpi    ? "CREDITA_IPI"
                        : c == cbPis    ? "CREDITA_PIS"
                        : c == cbCofins ? "CREDITA_COFINS"
                                        : "CREDITA_ICMS_ST";
    poe(campo, core::Variant(c->checked() ? 1 : 0));
    Valor_Unitario();
    // The crediting rate follows the box: with a PIS rate of 1.65, ticking stores 1.65 in
    // ALIQUOTA_PIS and unticking stores 0. COFINS works the same way on the next line.
    if (c == cbPis) poe("ALIQUOTA_PIS", c->checked() ? valor("ALIQUOTA_PERCENTUAL_PIS") : 0.0);
    if (c == cbCofins) poe("ALIQUOTA_COFINS", c->checked() ? valor("ALIQUOTA_PERCENTUAL_COFINS") : 0.0);
}

// ---------------------------------------------------------------- CFOP, ICMS code and the tax edits

void TF_NotasEntradaDetalheItem::configurarDief(const std::string& p_operacao, const std::string& p_localOperacao,
                                                double p_valorImposto) {
    // Type 'EI' has no DIEF operation, so the combo is disabled and an old value removed. The
    // query is reopened even then, so that the list does not keep rows of the former type.
    DBLCBDief->setEnabled(p_localOperacao != "EI");
    if (p_localOperacao == "EI" && !nulo("OPERACAO_ST_DIEF")) poe("OPERACAO_ST_DIEF", core::Variant());
    qryDief->close();
    qryDief->paramByName("p_operacao").setValue(core::Variant(p_operacao));
    qryDief->paramByName("p_tipo").setValue(core::Variant(p_localOperacao));
    qryDief->paramByName("p_valor").setValue(core::Variant(p_valorImposto));
    qryDief->open();
    DBLCBDief->refreshList();
}

// Each CFOP carries two operations, one for items with ICMS ST and one for items without. If both
// the ST value and the withheld value are 0 or less, the "SEM" column is used; one positive value
// is enough for the other. An unknown CFOP gives an empty text, which DBEdit22Exit stores as null.
std::string TF_NotasEntradaDetalheItem::DefineOperacaoStDief() {
    auto n = Funcoes::BuscaCampos("VELTA_MAT.NATUREZA_OPERACAO", "OPERACAO_ST_DIEF, OPERACAO_ST_DIEF_SEM",
                                  "CODIGO_NATUREZA_OPERACAO", "", core::Variant(valor("CODIGO_NATUREZA_OPERACAO")));
    if (!n) return {};
    const bool semST = valor("VALOR_ICMS_ST") <= 0 && valor("VALOR_ICMS_ST_RETIDO") <= 0;
    return apara(n->byName(semST ? "OPERACAO_ST_DIEF_SEM" : "OPERACAO_ST_DIEF").asString());
}

// A rule without a company holds for all companies, hence the OR. A failed lookup counts as "no
// rule", which leaves the tax uncredited, while an abort is passed on.
bool TF_NotasEntradaDetalheItem::ExisteObservacaoImposto(double empresa, double natureza, int tipoImposto) {
    try {
        return numero(valorSql("SELECT /*PRG# 6775*/ COUNT(*) FROM velta_mat.observacao_imposto "
                               "WHERE sequencial_natureza_operacao = :natureza AND codigo_tipo_imposto = :tipo "
                               "AND (codigo_empresa = :empresa OR codigo_empresa IS NULL)",
                               {{"natureza", core::Variant(natureza)},
                                {"tipo", core::Variant(tipoImposto)},
                                {"empresa", core::Variant(empresa)}})) > 0;
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// Computes the percentage only. A missing rate is passed as an empty optional and not as 0,
// because an unknown rate and a zero rate need not give the same difference.
void TF_NotasEntradaDetalheItem::CalculaDiferencialAliquota() {
    if (!editando()) return;
    auto opcional = [this](const char* c) { return nulo(c) ? std::optional<double>() : std::optional(valor(c)); };
    poe("DIFERENCIAL_ALIQUOTA", NotaEntradaRotinas::DiferencialAliquota(opcional("ALIQUOTA_ICMS_INTERNO"),
                                                                        opcional("ALIQUOTA_ESTADO_ORIGEM")));
}

bool TF_NotasEntradaDetalheItem::PossuiBeneficioIcms(const std::string& situacao, double empresa) {
    return numero(valorSql("SELECT /*PRG# 6775*/ COUNT(codigo_beneficio) FROM velta_fis.empresa_beneficio_icms "
                           "WHERE codigo_empresa = :empresa AND codigo_situacao_tributaria = :situacao",
                           {{"empresa", core::Variant(empresa)}, {"situacao", core::Variant(situacao)}})) > 0;
}

// No adjustment configured for this state and category gives an empty text, the same as a null
// code.
std::string TF_NotasEntradaDetalheItem::BuscaCodAjusteIcmsDesonerado(const std::string& uf, double categoria) {
    const core::Variant v =
        valorSql("SELECT /*PRG# 6775*/ codigo_ajuste FROM velta_mat.categoria_ajustes_efd "
                 "WHERE uf = :uf AND finalidade = 'ID' AND sequencial_categoria_entrada = :categoria",
                 {{"uf", core::Variant(uf)}, {"categoria", core::Variant(categoria)}});
    return v.isNull() ? std::string() : apara(v.toString());
}

std::string TF_NotasEntradaDetalheItem::TipoNaturezaEsperado() const {
    return CalculoItem::TipoNaturezaEsperado(ufEmpresa(), textoNota("UF_CLIENTE_FORNECEDOR"));
}

void TF_NotasEntradaDetalheItem::b_cfopClick(ui::Component*) {
    if (DBEdit22->canFocus()) DBEdit22->setFocus();
    // A freight invoice searches the whole table. For another invoice the list is narrowed to the
    // kind that fits the two states, in line with the state check in DBEdit22Exit, so that the
    // user is not offered a CFOP that would be refused.
    std::string sql = "SELECT NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\" FROM VELTA_MAT.NATUREZA_OPERACAO";
    // The kind is one of three fixed texts, never typed.
    if (valorNota("EH_FRETE") != 1) sql += " WHERE TIPO_NATUREZA = '" + TipoNaturezaEsperado() + "'";
    const core::Variant r = pesquisa(sql, 2);
    if (r.isNull()) return;
    poe("CODIGO_NATUREZA_OPERACAO", r);
    DBEdit22Exit(DBEdit22);
}

// Validates the CFOP and carries its consequences into the row: description, kind, operation, PIS
// and COFINS crediting, the DIEF operation and the credit codes. A refusal aborts, so the later
// steps work on an accepted CFOP. ValorSTExit also runs it, since the DIEF operation depends on
// the ST values.
void TF_NotasEntradaDetalheItem::DBEdit22Exit(ui::Component*) {
    // A destructor, so the DIFAL page follows the CFOP on each way out: the early return, an abort
    // and the normal end.
    struct NoFim {
        TF_NotasEntradaDetalheItem* tela;
        ~NoFim() { tela->HabilitaAbaDifal(); }
    } noFim{this};

    if (nulo("CODIGO_NATUREZA_OPERACAO")) {
        // Without a CFOP there is no rule that grants credit, so both boxes are cleared; a box
        // that was ticked runs its handler and updates the row.
        sincronizaCaixa(cbPis, false);
        sincronizaCaixa(cbCofins, false);
        return;
    }
    const double cfop = valor("CODIGO_NATUREZA_OPERACAO");
    const auto valida = NotaEntradaRotinas::ValidaCFOPEntrada(tabelas(), cfop);
    if (!valida.aceito) {
        if (valida.mensagem) mostra({*valida.mensagem});
        poe("DESCRICAO_NATUREZA_OPERACAO", core::Variant());
        core::abort();
    }
    auto natureza = Funcoes::BuscaCampos("VELTA_MAT.NATUREZA_OPERACAO", "TIPO_NATUREZA, NOME, OPERACAO",
                                         "CODIGO_NATUREZA_OPERACAO", "", core::Variant(cfop));
    // recusa does not come back, so natureza can be used below without a further test.
    if (!natureza) recusa("CFOP inexistente !", DBEdit22);
    const std::string tipo = apara(natureza->byName("TIPO_NATUREZA").asString());
    const std::string operacao = apara(natureza->byName("OPERACAO").asString());
    if (valorNota("EH_FRETE") == 0) {
        if (auto r = CalculoItem::ValidaCFOPPorUF(ufEmpresa(), textoNota("UF_CLIENTE_FORNECEDOR"), tipo))
            recusa(*r, DBEdit22);
    }
    // Written once the kind has passed the state check, so a refused CFOP does not leave its name
    // and kind in the row.
    poe("DESCRICAO_NATUREZA_OPERACAO", natureza->byName("NOME").value());
    poe("TIPO_NATUREZA", core::Variant(tipo));
    poe("OPERACAO", core::Variant(operacao));

    const double empresa = valorNota("CODIGO_EMPRESA");
    // Tax kinds 3 and 4 of the observation table decide the PIS and the COFINS box. A box whose
    // state changes runs CreditoClick, which stores the flag and refreshes the unit cost.
    sincronizaCaixa(cbPis, ExisteObservacaoImposto(empresa, cfop, 3));
    sincronizaCaixa(cbCofins, ExisteObservacaoImposto(empresa, cfop, 4));

    // The list is reopened for the new operation and kind before the value is set, so the combo
    // can find the text of the value it receives.
    configurarDief(operacao, tipo, valor("VALOR_ICMS_ST"));
    const std::string dief = DefineOperacaoStDief();
    poe("OPERACAO_ST_DIEF", dief.empty() ? core::Variant() : core::Variant(std::stod(dief)));

    Q_BaseCreditoCFOP->close();
    Q_BaseCreditoCFOP->paramByName("codigo_natureza_operacao").setValue(core::Variant(cfop));
    Q_BaseCreditoCFOP->open();
    // Both credit codes must be configured for the CFOP; having one of them is not enough. The
    // four columns are blanked before the refusal, because the abort in recusa leaves no later
    // chance to remove the codes of the former CFOP.
    if (Q_BaseCreditoCFOP->isEmpty() || Q_BaseCreditoCFOP->fieldByName("CODIGO_BASE_CREDITO").isNull() ||
        Q_BaseCreditoCFOP->fieldByName("CODIGO_TIPO_CREDITO").isNull()) {
        Q_BaseCreditoCFOP->close();
        emEdicao();
        for (const char* c : {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO",
                              "DESCRICAO_TIPO_CREDITO"})
            poe(c, core::Variant());
        recusa("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza de Operação, "
               "para o CFOP " +
                   std::to_string(static_cast<long long>(cfop)) + "! Por favor, verifique!",
               DBEdit22);
    }
    emEdicao();
    // A new CFOP replaces both credit codes. With the same CFOP just the missing ones are filled
    // in: if the user has set another type code and the base code is null, the base is supplied
    // and the type stays.
    const bool outroCfop = cfop != Cfop_Old;
    if (outroCfop || nulo("CODIGO_BASE_CREDITO")) {
        poe("CODIGO_BASE_CREDITO", Q_BaseCreditoCFOP->fieldByName("CODIGO_BASE_CREDITO").value());
        poe("DESCRICAO_BASE_CREDITO", Q_BaseCreditoCFOP->fieldByName("DESCRICAO_BASE_CREDITO").value());
    }
    if (outroCfop || nulo("CODIGO_TIPO_CREDITO")) {
        poe("CODIGO_TIPO_CREDITO", Q_BaseCreditoCFOP->fieldByName("CODIGO_TIPO_CREDITO").value());
        poe("DESCRICAO_TIPO_CREDITO", Q_BaseCreditoCFOP->fieldByName("DESCRICAO_TIPO_CREDITO").value());
    }
    Q_BaseCreditoCFOP->close();
}

void TF_NotasEntradaDetalheItem::b_STributariaClick(ui::Component*) {
    if (DBEdit23->canFocus()) DBEdit23->setFocus();
    const core::Variant r = pesquisa(
        "SELECT DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\" FROM VELTA_FIS.SITUACAO_TRIBUTARIA", 2);
    if (r.isNull()) return;
    poe("CODIGO_SITUACAO_TRIBUTARIA", r);
    DBEdit23Exit(DBEdit23);
}

// Checks the ICMS code, applies what the check decides about rate, override box and value edit,
// and recomputes. FormShow runs it with old and new code equal, to set the locks without counting
// a change. An empty code clears the description and returns without a message.
void TF_NotasEntradaDetalheItem::DBEdit23Exit(ui::Component*) {
    const std::string codigo = texto("CODIGO_SITUACAO_TRIBUTARIA");
    if (codigo.empty()) {
        if (!nulo("DESCRICAO_SITUACAO_TRIBUTARIA")) poe("DESCRICAO_SITUACAO_TRIBUTARIA", core::Variant());
        return;
    }
    sit_trib_New = codigo;
    const bool alterado = sit_trib_New != sit_trib_Old;
    // Comes before the input struct is filled, because the struct takes the state of this box.
    if (alterado) LiberaSobrescrita(chkLiberadoICMS);

    NotaEntradaRotinas::EntradaValidaICMS e;
    e.codigo = codigo;
    e.verificaValores = false;
    // Rate and value are passed only when they are present, so the validator can tell an empty
    // edit from a typed 0.
    if (!nulo("ICMS")) e.aliquota = valor("ICMS");
    e.regimeEspecial = V_PossuiRegimeEspecial;
    e.marca = chkLiberadoICMS->checked();
    if (!nulo("VALOR_ICMS_NFE")) e.valor = valor("VALOR_ICMS_NFE");
    e.transferenciaICMS = vnotaTransferenciaICMS;
    const auto r = NotaEntradaRotinas::ValidaTributacaoICMS(tabelas(), e);
    mostra(r.mensagens);
    // Each part of the result is optional; an absent part means that the control stays as it is.
    if (r.aliquota) {
        habilita(DBEdit18, r.aliquota->habilitada, ui::clMenu);
        if (r.aliquota->zera) {
            // The zero is written only over another value, so checking an item at its opening does
            // not change a row that already holds 0.
            if (valor("ICMS") != 0) poe("ICMS", 0.0);
            if (valor("VALOR_ICMS_NFE") != 0) poe("VALOR_ICMS_NFE", 0.0);
        }
    }
    if (r.marca) {
        chkLiberadoICMS->setEnabled(r.marca->habilitada);
        if (chkLiberadoICMS->checked() != r.marca->marcada) chkLiberadoICMS->setChecked(r.marca->marcada);
    }
    if (r.valor) abreEdicao(DBEdit5, r.valor->aberto);
    // The page is shown before the focus is set, then the abort stops the exit. The locks decided
    // above have been applied already, also for a refused code.
    if (!r.aceito) {
        PageControl2->setActivePage(TabICMS);
        if (DBEdit23->canFocus()) DBEdit23->setFocus();
        core::abort();
    }

    auto situacao = Funcoes::BuscaCampos("Velta_fis.Situacao_tributaria", "descricao, codigo_tipo_tributacao",
                                         "codigo_situacao_tributaria", "", core::Variant(codigo));
    if (situacao) {
        const core::Variant d = situacao->byName("descricao").value();
        if (texto("DESCRICAO_SITUACAO_TRIBUTARIA") != apara(d.isNull() ? std::string() : d.toString()))
            poe("DESCRICAO_SITUACAO_TRIBUTARIA", d);
        // HabilitaIcmsDestacado, CopiaIcmsDestacado and the relief computation depend on this
        // kind, so it is updated before they run further down. If the code has no row, the former
        // kind stays.
        V_CodigoTipoTributacao = static_cast<int>(numero(situacao->byName("codigo_tipo_tributacao").value()));
    }
    if (apara(DBEdit23->text()).empty()) {
        ui::messageDlg("Informe uma situação tributária válida", ui::MsgDlgType::Error,
                       ui::MsgDlgBtn::OK);
        if (DBEdit23->canFocus()) DBEdit23->setFocus();
    }
    HabilitaCamposDesoneracao(V_PossuiRegimeEspecial);
    CalculoItem::FlagsVerificaSituacao f;
    // The base is rebuilt for a new code only; the tax value is recomputed also for the same code
    // unless its override box is marked.
    f.atualizaBase = alterado;
    f.atualizaValorImposto = !marcada(chkLiberadoICMS);
    Recalcula(f);
    Valor_Unitario();
    if (DBEdit18->canFocus() && DBEdit18->enabled()) DBEdit18->setFocus();
    if (alterado) poe("VALOR_ICMS_DESTACADO_NFE", 0.0);
    HabilitaIcmsDestacado(V_CodigoTipoTributacao);
    if (alterado && valorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1) {
        CalculoItem::FlagsVerificaSituacao p;
        p.atualizaBasePisCofins = true;
        p.atualizaValorPis = !marcada(chkLiberadoPIS);
        p.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
        Recalcula(p);
    }
    // The relief comes after the recomputation, because it reads the base from the row and the
    // deferral and reduction kind that verifica_situacao has just stored.
    if (alterado && RecalculaDesoneracao) RecalculaDesoneracao();
    // Leaving the edit again without entering it anew, or the button's second call, then no longer
    // counts as a change.
    sit_trib_Old = sit_trib_New;
}

namespace {
CalculoItem::FlagsVerificaSituacao soIcms(bool valorLivre) {
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorImposto = valorLivre;
    return f;
}
// With base left false the PIS and COFINS values are computed on the base already in the row,
// which suits handlers where the base itself was typed.
CalculoItem::FlagsVerificaSituacao soPisCofins(bool pisLivre, bool cofinsLivre, bool base = false) {
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaBasePisCofins = base;
    f.atualizaValorPis = pisLivre;
    f.atualizaValorCofins = cofinsLivre;
    return f;
}
} // namespace

// A new base invalidates an ICMS value fixed by hand, so its override is released before the flag
// is read. The base just typed is not recomputed, since soIcms leaves that flag off. The rate
// difference follows unless its own base has been released.
void TF_NotasEntradaDetalheItem::DBEdit4Exit(ui::Component*) {
    Valor_Unitario();
    base_New = valor("BASE_CALCULO_ICMS");
    if (base_New != base_Old) LiberaSobrescrita(chkLiberadoICMS);
    Recalcula(soIcms(!marcada(chkLiberadoICMS)));
    if (valor("LIBERA_BASE_DIF_ALIQUOTA") == 0 && editando()) CalculaDiferencialAliquotaItem();
}

// A typed ICMS value is final, so no recomputation of the ICMS starts here; the copy to the
// highlighted ICMS carries it on to PIS and COFINS.
void TF_NotasEntradaDetalheItem::DBEdit5Exit(ui::Component*) {
    Valor_Unitario();
    CopiaIcmsDestacado();
}

void TF_NotasEntradaDetalheItem::edtIcmsDiferidoExit(ui::Component*) {
    Recalcula(soIcms(!marcada(chkLiberadoICMS)));
}

// The poverty-fund amount matters to the PIS/COFINS base just when the injunction excludes ICMS
// from it and there is a highlighted ICMS; otherwise there is nothing to recompute.
void TF_NotasEntradaDetalheItem::CombatePobrezaExit(ui::Component*) {
    if (valorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1 && valor("VALOR_ICMS_DESTACADO_NFE") > 0)
        Recalcula(soPisCofins(!marcada(chkLiberadoPIS), !marcada(chkLiberadoCOFINS), true));
}

// The percentage of the difference is renewed before its base and value, which are computed from
// it. An unchanged rate returns early and leaves the row as it is.
void TF_NotasEntradaDetalheItem::OrigemExit(ui::Component*) {
    aliq_estado_origem_new = valor("ALIQUOTA_ESTADO_ORIGEM");
    if (aliq_estado_origem_new == aliq_estado_origem_old) return;
    CalculaDiferencialAliquota();
    RecalculaDifalSeCompleto();
}

// A COFINS value fixed by hand belonged to the former base, so a new base releases it. The PIS
// override is not touched.
void TF_NotasEntradaDetalheItem::BaseCofinsExit(ui::Component*) {
    Base_Calculo_Cofins_new = valor("BASE_CALCULO_COFINS");
    if (Base_Calculo_Cofins_new != Base_Calculo_Cofins_old) LiberaSobrescrita(chkLiberadoCOFINS);
    Recalcula(soPisCofins(!marcada(chkLiberadoPIS), !marcada(chkLiberadoCOFINS)));
}

void TF_NotasEntradaDetalheItem::edtIcmsDestacadoExit(ui::Component*) {
    Valor_Icms_Destacado_Nfe_New = valor("VALOR_ICMS_DESTACADO_NFE");
    if (Valor_Icms_Destacado_Nfe_New != Valor_Icms_Destacado_Nfe_Old)
        Recalcula(soPisCofins(!marcada(chkLiberadoPIS), !marcada(chkLiberadoCOFINS)));
}

// The override is released before the flag is read from it. The relief computation runs last and
// only for a new rate, because it may itself change the rate, the value and the override.
void TF_NotasEntradaDetalheItem::DBEdit25Exit(ui::Component*) {
    aliq_Desoneracao_New = valor("ALIQUOTA_DESONERACAO");
    const bool alterado = aliq_Desoneracao_New != aliq_Desoneracao_Old;
    if (alterado) LiberaSobrescrita(chkLiberadaValorDesoneracao);
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorDesoneracao = !marcada(chkLiberadaValorDesoneracao);
    Recalcula(f);
    if (alterado && RecalculaDesoneracao) RecalculaDesoneracao();
}

// ---------------------------------------------------------------- shipment note

namespace {
// The outgoing storage remittances of the invoice's supplier that carry the
// material; supplier and material are the row's numeric keys.
std::string candidatasRemessa(long long fornecedor, long long material) {
    // Supplier and customer are matched through their shared ID_ENTIDADE, because the remittance
    // was issued to the party as a customer. The column aliases are part of the contract:
    // edtNotaRemessaExit wraps this text as a subquery and filters by "Nota Saída". The third
    // column is the key it stores.
    return "SELECT DISTINCT NS.NOTA_SAIDA \"Nota Saída\", NS.DATA_SAIDA \"Data Saída\", NS.SEQUENCIAL_NOTA_SAIDA "
           "FROM VELTA_MAT.NOTA_SAIDA NS "
           "JOIN VELTA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO "
           "JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE "
           "JOIN VELTA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = C.ID_ENTIDADE "
           "WHERE NS.SITUACAO = 'I' AND CP.REMESSA_ARMAZENAGEM = 1 AND F.CODIGO_FORNECEDOR = " +
           std::to_string(fornecedor) +
           " AND EXISTS (SELECT 1 FROM VELTA_VEN.ITEM_SAIDA_PRODUTO IP "
           "JOIN VELTA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO "
           "WHERE IP.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND P.CODIGO_MATERIAL = " +
           std::to_string(material) + ")";
}
} // namespace

void TF_NotasEntradaDetalheItem::btnNotaRemessaClick(ui::Component*) {
    // Needed because TeclaPesquisa calls this handler directly, without going through the button.
    if (!btnNotaRemessa->enabled()) return;
    if (edtNotaRemessa->canFocus()) edtNotaRemessa->setFocus();
    const core::Variant r =
        pesquisa(candidatasRemessa(static_cast<long long>(valorNota("CODIGO_FORNECEDOR")),
                                   static_cast<long long>(valor("CODIGO_MATERIAL"))),
                 1);
    if (r.isNull()) return;
    poe("NOTA_REMESSA", r);
    edtNotaRemessaExit(edtNotaRemessa);
}

// Turns the typed number into the key of the outgoing invoice. It searches the same candidates as
// the button, so a typed number is held to the same conditions of supplier, material and
// situation. An emptied edit removes the key too.
void TF_NotasEntradaDetalheItem::edtNotaRemessaExit(ui::Component*) {
    const std::string numeroNota = apara(edtNotaRemessa->text());
    if (numeroNota.empty()) {
        if (!nulo("SEQUENCIAL_NOTA_SAIDA")) poe("SEQUENCIAL_NOTA_SAIDA", core::Variant());
        return;
    }
    const std::string sql = "SELECT X.SEQUENCIAL_NOTA_SAIDA FROM (" +
                            candidatasRemessa(static_cast<long long>(valorNota("CODIGO_FORNECEDOR")),
                                              static_cast<long long>(valor("CODIGO_MATERIAL"))) +
                            ") X WHERE X.\"Nota Saída\" = :NOTA";
    const core::Variant chave = valorSql(sql, {{"NOTA", core::Variant(numeroNota)}});
    if (chave.isNull()) {
        // Cleared before the refusal, because recusa aborts and the row would otherwise keep the
        // key of the former remittance beside the new number.
        poe("SEQUENCIAL_NOTA_SAIDA", core::Variant());
        recusa("Atenção! Nota Remessa não localizada. Por favor verifique.", edtNotaRemessa, nullptr,
               ui::MsgDlgType::Information);
    }
    poe("SEQUENCIAL_NOTA_SAIDA", chave);
}

// ---------------------------------------------------------------- the header's hook

void InstalaTelaItemEntradaSuprimentos() {
    // Gives the header three functions for an item screen whose class it does not need to know:
    // one to create it, one to prepare it for changing an item, and one to tell it that the ST
    // value has changed. The casts rely on the screen passed in being the one that cria makes.
    TelaItemEntrada tela;
    tela.cria = [](ui::Component* dono) -> TF_DetailGrid2* {
        // The header being created is not yet its global; its item source is
        // bound when the screen is first shown.
        db::DataSource* fonte = F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->DS_Item_Entrada : nullptr;
        F_NotasEntradaDetalheItem = ui::make<TF_NotasEntradaDetalheItem>(dono, fonte);
        return F_NotasEntradaDetalheItem;
    };
    tela.preparaAlteracao = [](TF_DetailGrid2& t) {
        auto& item = static_cast<TF_NotasEntradaDetalheItem&>(t);
        item.DBEdit11->setEnabled(true);
        item.b_almoxarifado->setEnabled(true);
        item.b_fornecedor->setEnabled(false);
        item.DBEdit1->setReadOnly(true);
    };
    tela.valorIcmsStAlterado = [](TF_DetailGrid2& t, const std::string& operacao, const std::string& tipoNatureza,
                                  double valorIcmsSt) {
        static_cast<TF_NotasEntradaDetalheItem&>(t).configurarDief(operacao, tipoNatureza, valorIcmsSt);
    };
    InstalaTelaItemEntrada(std::move(tela));
}

// ---------------------------------------------------------------- IPI code, ICMS ST and the IVA page

void TF_NotasEntradaDetalheItem::SpeedButton11Click(ui::Component*) {
    if (DBEdit38->canFocus()) DBEdit38->setFocus();
    const core::Variant r = pesquisa("SELECT DESCRICAO \"Descrição\", CODIGO_SITUACAO_IPI \"Código\" "
                                     "FROM VELTA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE OPERACAO = 'E' ORDER BY DESCRICAO",
                                     2);
    if (r.isNull()) return;
    poe("SITUACAO_TRIBUTARIA_IPI", r);
    DBEdit38Exit(DBEdit38);
}

// The IPI counterpart of DBEdit23Exit, with one difference: an empty code aborts here instead of
// returning, so the steps after the check do not run for the caller. FormShow catches that abort.
void TF_NotasEntradaDetalheItem::DBEdit38Exit(ui::Component*) {
    sitTribIPINew = texto("SITUACAO_TRIBUTARIA_IPI");
    if (sitTribIPINew.empty()) {
        if (!nulo("DESCRICAO_SITUACAO_IPI")) poe("DESCRICAO_SITUACAO_IPI", core::Variant());
        core::abort();
    }
    const bool alterado = sitTribIPINew != sitTribIPIOld;
    // Released before the struct is filled below, which reads the box; an IPI value fixed for the
    // former code would otherwise be checked as still released.
    if (alterado) LiberaSobrescrita(chkLiberadoIPI);
    NotaEntradaRotinas::EntradaValidaIPI e;
    e.codigo = sitTribIPINew;
    e.verificaValores = false;
    if (!nulo("IPI")) e.aliquota = valor("IPI");
    e.marca = chkLiberadoIPI->checked();
    if (!nulo("VALOR_IPI_NFE")) e.valor = valor("VALOR_IPI_NFE");
    const auto r = NotaEntradaRotinas::ValidaTributacaoIPI(tabelas(), e);
    mostra(r.mensagens);
    if (r.aliquota) {
        habilita(DBEdit21, r.aliquota->habilitada, ui::clMenu);
        if (r.aliquota->zera) {
            if (valor("IPI") != 0) poe("IPI", 0.0);
            if (valor("VALOR_IPI_NFE") != 0) poe("VALOR_IPI_NFE", 0.0);
        }
    }
    // The check may both lock the box and change its state. chkLiberadoIPI is read again for the
    // flags at the end, so this has to be settled before the recomputation.
    if (r.marca) {
        chkLiberadoIPI->setEnabled(r.marca->habilitada);
        if (chkLiberadoIPI->checked() != r.marca->marcada) chkLiberadoIPI->setChecked(r.marca->marcada);
    }
    if (r.valor) abreEdicao(DBEdit48, r.valor->aberto);
    if (!r.aceito) {
        PageControl2->setActivePage(TabIPI);
        if (DBEdit38->canFocus()) DBEdit38->setFocus();
        core::abort();
    }
    const core::Variant d = Funcoes::BuscaCampo("VELTA_FIS.SITUACAO_TRIBUTARIA_IPI", "DESCRICAO", "CODIGO_SITUACAO_IPI",
                                                "", core::Variant(sitTribIPINew));
    if (texto("DESCRICAO_SITUACAO_IPI") != (d.isNull() ? std::string() : apara(d.toString())))
        poe("DESCRICAO_SITUACAO_IPI", d);
    CalculoItem::FlagsVerificaSituacao f;
    // A new code rebuilds the IPI base, while the same code keeps it. The value is recomputed
    // unless it is released.
    f.atualizaBaseIpi = alterado;
    f.atualizaValorIpi = !marcada(chkLiberadoIPI);
    Recalcula(f);
}

// In formats 1 and 2 the withheld value is also the item's ST value, so it is copied before the
// cost is computed. The CFOP check is then repeated because the list and the choice of the DIEF
// operation depend on whether the ST values are above 0.
void TF_NotasEntradaDetalheItem::ValorSTExit(ui::Component* Sender) {
    const double formato = valor("FORMATO_ICMS_ST_RETIDO");
    if (!nulo("FORMATO_ICMS_ST_RETIDO") && (formato == 1 || formato == 2))
        poe("VALOR_ICMS_ST", valor("VALOR_ICMS_ST_RETIDO"));
    Valor_Unitario();
    DBEdit22Exit(Sender);
}

void TF_NotasEntradaDetalheItem::DBLCBFormatoICMSSTCloseUp(ui::Component*) { Recalcula({}); }

void TF_NotasEntradaDetalheItem::B_RubroClick(ui::Component*) {
    if (DBEditRubro->canFocus()) DBEditRubro->setFocus();
    const core::Variant r = pesquisa(
        "SELECT DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\" FROM VELTA_FIS.SITUACAO_TRIBUTARIA "
        "ORDER BY DESCRICAO",
        2);
    if (r.isNull()) return;
    poe("CODIGO_SITUACAO_TRIBUTARIA", r);
    DBEditRubroExit(DBEditRubro);
}

// The ICMS code check as the IVA page needs it: the same validator and columns, but the rate edit
// and the page of the IVA. An empty code is validated as well, and then asked for by message
// without an abort.
void TF_NotasEntradaDetalheItem::DBEditRubroExit(ui::Component*) {
    const std::string codigo = texto("CODIGO_SITUACAO_TRIBUTARIA");
    NotaEntradaRotinas::EntradaValidaICMS e;
    e.codigo = codigo;
    if (!nulo("ICMS")) e.aliquota = valor("ICMS");
    e.regimeEspecial = V_PossuiRegimeEspecial;
    if (!nulo("VALOR_ICMS_NFE")) e.valor = valor("VALOR_ICMS_NFE");
    e.transferenciaICMS = vnotaTransferenciaICMS;
    const auto r = NotaEntradaRotinas::ValidaTributacaoICMS(tabelas(), e);
    mostra(r.mensagens);
    if (r.aliquota) {
        habilita(DBEditAliquotaIVA, r.aliquota->habilitada, ui::clMenu);
        if (r.aliquota->zera) {
            if (valor("ICMS") != 0) poe("ICMS", 0.0);
            if (valor("VALOR_ICMS_NFE") != 0) poe("VALOR_ICMS_NFE", 0.0);
        }
    }
    if (!r.aceito) {
        PageControl2->setActivePage(TabIVA);
        if (DBEditRubro->canFocus()) DBEditRubro->setFocus();
        core::abort();
    }
    if (!codigo.empty()) {
        const core::Variant d = Funcoes::BuscaCampo("Velta_fis.Situacao_tributaria", "descricao",
                                                    "codigo_situacao_tributaria", "", core::Variant(codigo));
        if (texto("DESCRICAO_SITUACAO_TRIBUTARIA") != (d.isNull() ? std::string() : apara(d.toString())))
            poe("DESCRICAO_SITUACAO_TRIBUTARIA", d);
    } else {
        ui::messageDlg("Informe uma situação tributária válida", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        if (DBEditRubro->canFocus()) DBEditRubro->setFocus();
    }
    sit_trib_New = codigo;
    CalculoItem::FlagsVerificaSituacao f;
    // A first code does not count as a change: from empty to "10" no flag is set, from "10" to
    // "20" the base and the value are both rebuilt.
    if (!sit_trib_Old.empty() && sit_trib_New != sit_trib_Old) {
        f.atualizaBase = true;
        f.atualizaValorImposto = true;
    }
    Recalcula(f);
    Valor_Unitario();
}

void TF_NotasEntradaDetalheItem::IvaBaseExit(ui::Component*) {
    Valor_Unitario();
    base_New = valor("BASE_CALCULO_ICMS");
    CalculoItem::FlagsVerificaSituacao f;
    // The IVA page has no override boxes, so the comparison alone decides. A typed base leads to a
    // new tax value and is not itself recomputed.
    f.atualizaValorImposto = base_New != base_Old;
    Recalcula(f);
}

void TF_NotasEntradaDetalheItem::IvaAliquotaExit(ui::Component*) {
    Valor_Unitario();
    // Updated before Recalcula, because verifica_situacao passes aliq_New to the calculation.
    aliq_New = valor("ICMS");
    CalculoItem::FlagsVerificaSituacao f;
    if (aliq_New != aliq_Old) {
        f.atualizaBase = true;
        f.atualizaValorImposto = true;
    }
    Recalcula(f);
}

// ---------------------------------------------------------------- ICMS relief

void TF_NotasEntradaDetalheItem::CalculaDesoneracaoIcms() {
    // Follows the scheme of verifica_situacao: load the row into a struct, keep a copy, let the
    // calculation change the struct and write the differences. It relies on the kinds stored by
    // the last code check and recomputation, so it must not run before them.
    CalculoItem::DesoneracaoItem d;
    d.aliquota = valor("ALIQUOTA_DESONERACAO");
    d.valor = valor("VALOR_DESONERACAO");
    // Reason and adjustment code are optional, so the calculation can tell a missing one from a
    // given one and can remove one by emptying it; an emptied one is written as null.
    if (!nulo("MOTIVO_DESONERACAO_ICMS")) d.motivo = valor("MOTIVO_DESONERACAO_ICMS");
    if (!texto("COD_AJUSTE_ICMS_DESONERADO").empty()) d.codAjuste = texto("COD_AJUSTE_ICMS_DESONERADO");
    d.liberaValor = valor("LIBERA_VALOR_DESONERACAO");
    d.baseCalculoIcms = valor("BASE_CALCULO_ICMS");
    d.valorMercadoria = valor("VALOR_MERCADORIA");
    d.reducaoIcms = valor("REDUCAO_ICMS");
    d.possuiResolucaoSefaz = valor("POSSUI_RESOLUCAO_ICMS_SEFAZ");
    const CalculoItem::DesoneracaoItem antes = d;

    CalculoItem::NotaDesoneracao n;
    if (!textoNota("SUFRAMA").empty()) n.suframa = textoNota("SUFRAMA");
    db::DataSet* nota = NotaEntrada();
    // Gives an empty optional for a missing or null date. The entry date falls back on
    // DateTime(0), while a missing SUFRAMA expiry stays empty, so that the calculation can see
    // that none was given.
    auto data = [nota](const char* campo) -> std::optional<core::DateTime> {
        db::Field* f = nota ? nota->findField(campo) : nullptr;
        if (!f || f->isNull()) return std::nullopt;
        return f->value().toDateTime();
    };
    n.dataEntrada = data("DATA_ENTRADA").value_or(core::DateTime(0));
    n.dataValidadeSuframa = data("DATA_VALIDADE_SUFRAMA");
    n.orgaoPublico = valorNota("ORGAO_PUBLICO");
    n.exigeBeneficioFiscal = valorNota("EXIGE_BENEFICIO_FISCAL_ICMS");
    const CalculoItem::CodigoDesoneracao codigo{V_CodigoTipoTributacao, V_Diferimento, V_CodigoTipoReducao};
    const core::Variant metodo = Funcoes::LeConfiguracao("CALCULO_FATURAMENTO");
    const double empresa = valorNota("CODIGO_EMPRESA");
    const double categoria = valorNota("SEQUENCIAL_CATEGORIA_ENTRADA");
    // The two lookups are passed as callables, so they cost a query just when the calculation
    // reaches the case that needs them. The ICMS code for the first one is the code of the last
    // recomputation.
    CalculoItem::CalculaDesoneracaoIcms(
        d, n, codigo, metodo.isNull() ? std::string() : apara(metodo.toString()),
        [&] { return PossuiBeneficioIcms(V_CodigoSituacaoTributaria, empresa); },
        [&] { return BuscaCodAjusteIcmsDesonerado(ufEmpresa(), categoria); });

    if (d.aliquota != antes.aliquota) poe("ALIQUOTA_DESONERACAO", d.aliquota);
    if (d.valor != antes.valor) poe("VALOR_DESONERACAO", d.valor);
    if (d.motivo != antes.motivo)
        poe("MOTIVO_DESONERACAO_ICMS", d.motivo ? core::Variant(*d.motivo) : core::Variant());
    if (d.codAjuste != antes.codAjuste)
        poe("COD_AJUSTE_ICMS_DESONERADO", d.codAjuste ? core::Variant(*d.codAjuste) : core::Variant());
    if (d.liberaValor != antes.liberaValor) {
        poe("LIBERA_VALOR_DESONERACAO", d.liberaValor);
        // The box is set silently, then SobrescritaClick is called explicitly. This sets the lock
        // once, even if the box already had the right state and would not have fired.
        sincronizando_ = true;
        chkLiberadaValorDesoneracao->setChecked(d.liberaValor == 1);
        sincronizando_ = false;
        SobrescritaClick(chkLiberadaValorDesoneracao);
    }
}

void TF_NotasEntradaDetalheItem::HabilitaCamposDesoneracao(double regime) {
    db::DataSet* nota = NotaEntrada();
    // The invoice's own switch is used if the dataset has that column, even when it is null and
    // reads as 0. The category is asked only when the column itself is missing.
    const double boletim = nota && nota->findField("SOLICITAR_BOLETIM_OCORRENCIA")
                               ? valorNota("SOLICITAR_BOLETIM_OCORRENCIA")
                               : valorCategoria("SOLICITAR_BOLETIM_OCORRENCIA");
    const auto e = CalculoItem::HabilitaCamposDesoneracao(boletim, !texto("MOTIVO_DESONERACAO_ICMS").empty(),
                                                          valorNota("EXIGE_BENEFICIO_FISCAL_ICMS"), regime,
                                                          chkLiberadaValorDesoneracao->checked());
    habilita(DBEdit25, e.aliquotaHabilitada, ui::clMenu);
    habilita(DBEdit26, e.valorHabilitado, ui::clMenu);
    // Where relief is not allowed, the rate and the value go to 0. Writing just when they differ
    // from 0 matters because FormShow calls this, and an untouched row should stay so.
    if (e.zera) {
        if (valor("VALOR_DESONERACAO") != 0) poe("VALOR_DESONERACAO", 0.0);
        if (valor("ALIQUOTA_DESONERACAO") != 0) poe("ALIQUOTA_DESONERACAO", 0.0);
    }
}

// ---------------------------------------------------------------- tax edits that recompute

void TF_NotasEntradaDetalheItem::DBEdit19Exit(ui::Component*) {
    qtde_caixas_New = valor("QUANTIDADE_CAIXA");
    // The first count entered does not count as a change of an existing one: from 0 to 10 nothing
    // is released, from 10 to 12 the overrides go and the taxes are recomputed.
    if (qtde_caixas_New != qtde_caixas_Old && qtde_caixas_Old > 0) {
        liberaValores(false);
        CalculoItem::FlagsVerificaSituacao f = flagsValores(true);
        Recalcula(f);
    }
    const std::string codigo = texto("SITUACAO_TRIBUTARIA_PIS");
    auto situacao = codigo.empty() ? nullptr
                                   : Funcoes::BuscaCampos("VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS",
                                                          "CODIGO_TIPO_TRIBUTACAO, INCIDE_CUSTO_MEDIO",
                                                          "CODIGO_SITUACAO_PIS_COFINS", "", core::Variant(codigo));
    if (situacao) {
        const core::Variant incide = situacao->byName("INCIDE_CUSTO_MEDIO").value();
        // An empty text counts as "not stated", like null, and is passed as an empty optional;
        // numero would make a 0 of it, which is a statement of its own.
        const bool semIncidencia = incide.isNull() || apara(incide.toString()).empty();
        const bool credita = CalculoItem::CreditaPisCofins(
            static_cast<int>(numero(situacao->byName("CODIGO_TIPO_TRIBUTACAO").value())),
            semIncidencia ? std::optional<double>() : std::optional<double>(numero(incide)));
        sincronizaCaixa(cbPis, credita);
        sincronizaCaixa(cbCofins, credita);
        // The tax code decides the crediting, so the boxes are locked after they are set; the user
        // changes them by choosing another code.
        cbPis->setEnabled(false);
        cbCofins->setEnabled(false);
    }
}

void TF_NotasEntradaDetalheItem::DBEdit18Exit(ui::Component*) {
    Valor_Unitario();
    // aliq_New must be current before Recalcula, because it travels with the calculation as the
    // remembered rate. A new rate releases an ICMS value fixed by hand, or that value would stay
    // unchanged.
    aliq_New = valor("ICMS");
    if (aliq_New != aliq_Old) LiberaSobrescrita(chkLiberadoICMS);
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorImposto = !marcada(chkLiberadoICMS);
    Recalcula(f);
}

void TF_NotasEntradaDetalheItem::DBEdit20Exit(ui::Component*) {
    Valor_Total_Item();
    Valor_Total();
    Valor_Unitario();
    aliq_red_New = valor("REDUCAO_ICMS");
    const bool alterado = aliq_red_New != aliq_red_Old;
    if (alterado) LiberaSobrescrita(chkLiberadoICMS);
    // Unlike a new rate, a new reduction also changes the ICMS base, so both flags are set, each
    // subject to its own override box. The relief follows because the reduction is one of its
    // inputs.
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorImposto = !marcada(chkLiberadoICMS);
    f.atualizaBase = !marcada(chkLiberadaBaseICMS);
    Recalcula(f);
    if (alterado && RecalculaDesoneracao) RecalculaDesoneracao();
}

// Serves the IPI rate and the IPI base; the sender selects which pair of remembered values is
// used. An edit other than DBEdit21 is treated as the base. The base flag stays off, so a typed
// base is not overwritten.
void TF_NotasEntradaDetalheItem::IpiExit(ui::Component* Sender) {
    const bool taxa = Sender == DBEdit21;
    const double novo = valor(taxa ? "IPI" : "BASE_CALCULO_IPI");
    (taxa ? aliq_IPI_New : base_ipi_New) = novo;
    if (novo != (taxa ? aliq_IPI_Old : base_ipi_old)) LiberaSobrescrita(chkLiberadoIPI);
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorIpi = !marcada(chkLiberadoIPI);
    Recalcula(f);
}

// The same scheme for ISS, with the roles turned round: DBEdit58 is the base, another sender is
// taken as the rate.
void TF_NotasEntradaDetalheItem::IssExit(ui::Component* Sender) {
    const bool base = Sender == DBEdit58;
    const double novo = valor(base ? "BASE_CALCULO_ISS" : "ALIQUOTA_ISS");
    (base ? base_iss_new : aliq_iss_new) = novo;
    if (novo != (base ? base_iss_old : aliq_iss_old)) LiberaSobrescrita(chkLiberadoISS);
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorIss = !marcada(chkLiberadoISS);
    Recalcula(f);
}

void TF_NotasEntradaDetalheItem::DBEdit37Exit(ui::Component*) {
    aliq_icms_interno_new = valor("ALIQUOTA_ICMS_INTERNO");
    if (aliq_icms_interno_new == aliq_icms_interno_old) return;
    // First the percentage from the two rates, then the base and value that depend on it; the
    // second step does nothing until the item has its four codes.
    CalculaDiferencialAliquota();
    RecalculaDifalSeCompleto();
}

void TF_NotasEntradaDetalheItem::DBEditbasedifExit(ui::Component*) {
    CalculaDiferencialAliquota();
    RecalculaDifalSeCompleto();
}

void TF_NotasEntradaDetalheItem::DBEdit45Exit(ui::Component*) { Valor_Unitario(); }

// ---------------------------------------------------------------- PIS/COFINS code

void TF_NotasEntradaDetalheItem::b_sit_pis_cofinsClick(ui::Component*) {
    if (DBEdit51->canFocus()) DBEdit51->setFocus();
    const core::Variant r = pesquisa("SELECT S.CODIGO_SITUACAO_PIS_COFINS \"Código\", S.DESCRICAO \"Descrição\" "
                                     "FROM VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S WHERE S.OPERACAO = 'E' "
                                     "ORDER BY S.CODIGO_SITUACAO_PIS_COFINS",
                                     1);
    if (r.isNull()) return;
    poe("SITUACAO_TRIBUTARIA_PIS", r);
    DBEdit51Exit(DBEdit51);
}

// Checks the PIS/COFINS code and recomputes, then sets the crediting and, for a new code, the
// default rates. One code governs both taxes, so a change releases both overrides. As with the
// IPI, an empty code clears the description and aborts.
void TF_NotasEntradaDetalheItem::DBEdit51Exit(ui::Component*) {
    sit_trib_pis_cofins_new = texto("SITUACAO_TRIBUTARIA_PIS");
    if (sit_trib_pis_cofins_new.empty()) {
        if (!nulo("DESCRICAO_SITUACAO_PIS_COFINS")) poe("DESCRICAO_SITUACAO_PIS_COFINS", core::Variant());
        core::abort();
    }
    const bool alterado = sit_trib_pis_cofins_new != sit_trib_pis_cofins_old;
    if (alterado) {
        LiberaSobrescrita(chkLiberadoPIS);
        LiberaSobrescrita(chkLiberadoCOFINS);
    }
    const auto r = ValidaPisCofinsDaLinha(sit_trib_pis_cofins_new);
    // Applies one optional verdict to a box; no verdict leaves the box alone. setChecked is called
    // only for another state, so the click handler does not run without need.
    auto caixa = [](ui::CheckBox* c, const std::optional<NotaEntradaRotinas::EstadoMarca>& m) {
        if (!m) return;
        c->setEnabled(m->habilitada);
        if (c->checked() != m->marcada) c->setChecked(m->marcada);
    };
    caixa(chkLiberadoPIS, r.marcaPIS);
    caixa(chkLiberadoCOFINS, r.marcaCofins);
    if (r.valorPIS) abreEdicao(DBEdit56, r.valorPIS->aberto);
    if (r.valorCofins) abreEdicao(DBEdit57, r.valorCofins->aberto);
    if (!r.aceito) {
        PageControl2->setActivePage(TabPISCOFINS);
        if (DBEdit51->canFocus()) DBEdit51->setFocus();
        core::abort();
    }
    // The description is limited to entry codes (OPERACAO = 'E'), the same filter that the search
    // button uses.
    const core::Variant d = Funcoes::BuscaCampo("VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "DESCRICAO",
                                                "CODIGO_SITUACAO_PIS_COFINS", "OPERACAO = 'E'",
                                                core::Variant(sit_trib_pis_cofins_new));
    if (texto("DESCRICAO_SITUACAO_PIS_COFINS") != (d.isNull() ? std::string() : apara(d.toString())))
        poe("DESCRICAO_SITUACAO_PIS_COFINS", d);
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorPis = !marcada(chkLiberadoPIS);
    f.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
    f.atualizaBasePisCofins = alterado;
    Recalcula(f);
    // A rule of the fiscal class takes precedence: when the call answers true, it has dealt with
    // the rates and the code's own defaults below are not applied.
    if (AliquotasPisCofinsPorClassificacao(alterado, f)) return;

    // Without a rule of the fiscal class, the code's own row with the
    // company's regime gives the crediting boxes, the base deductions and, for
    // a new code, the default rates.
    auto codigo = Funcoes::BuscaCampos(
        "VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S, VELTA_FIS.EMPRESA E",
        "S.CODIGO_TIPO_TRIBUTACAO, S.INCIDE_CUSTO_MEDIO, S.ALIQ_PIS_NAO_CUMULATIVO, S.ALIQ_PIS_CUMULATIVO, "
        "S.ALIQ_COFINS_NAO_CUMULATIVO, S.ALIQ_COFINS_CUMULATIVO, S.POSSUI_EXCECAO_BASE_PIS_COFINS, "
        "S.DEDUZ_ICMS_BASE_PIS, S.DEDUZ_ICMS_BASE_COFINS, S.DEDUZ_FECP_BASE_PIS, S.DEDUZ_FECP_BASE_COFINS, "
        "E.INCIDENCIA_TRIB_PIS_COFINS",
        "S.CODIGO_SITUACAO_PIS_COFINS",
        "E.CODIGO_EMPRESA = " + std::to_string(static_cast<long long>(valorNota("CODIGO_EMPRESA"))),
        core::Variant(sit_trib_pis_cofins_new));
    if (!codigo) return;
    auto n = [&codigo](const char* c) { return numero(codigo->byName(c).value()); };
    // Separates "not stated" from 0: null and blank text give an empty optional. The regime and
    // the cost flag need this, whereas the rates read through the other lambda can be 0.
    auto opc = [&codigo](const char* c) {
        const core::Variant v = codigo->byName(c).value();
        return v.isNull() || apara(v.toString()).empty() ? std::optional<double>() : std::optional<double>(numero(v));
    };
    const bool credita = CalculoItem::CreditaPisCofins(static_cast<int>(n("CODIGO_TIPO_TRIBUTACAO")),
                                                       opc("INCIDE_CUSTO_MEDIO"));
    sincronizaCaixa(cbPis, credita);
    sincronizaCaixa(cbCofins, credita);
    cbPis->setEnabled(false);
    cbCofins->setEnabled(false);
    // Copies the code's base deductions to the item. Equal values are skipped, and a null column
    // counts as 0 in the comparison, so the opening check does not alter a row that already
    // agrees.
    for (const char* c : {"POSSUI_EXCECAO_BASE_PIS_COFINS", "DEDUZ_ICMS_BASE_PIS", "DEDUZ_ICMS_BASE_COFINS",
                          "DEDUZ_FECP_BASE_PIS", "DEDUZ_FECP_BASE_COFINS"})
        if (!nulo(c) || n(c) != 0)
            if (valor(c) != n(c)) poe(c, n(c));
    // The same code keeps the rates in the row, which may have been typed; the defaults below are
    // for a newly chosen code.
    if (!alterado) return;
    const auto aliquotas = CalculoItem::AliquotasPadraoPisCofins(
        opc("INCIDENCIA_TRIB_PIS_COFINS"), n("ALIQ_PIS_NAO_CUMULATIVO"), n("ALIQ_PIS_CUMULATIVO"),
        n("ALIQ_COFINS_NAO_CUMULATIVO"), n("ALIQ_COFINS_CUMULATIVO"));
    poe("ALIQUOTA_PERCENTUAL_PIS", aliquotas.pis);
    poe("ALIQUOTA_PERCENTUAL_COFINS", aliquotas.cofins);
    // Recomputed a second time because the first run, further up, still used the rates of the
    // former code.
    Recalcula(f);
}
