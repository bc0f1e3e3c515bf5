/*
 * Builds the invoice header screen in code and decides, from the invoice's origin and category,
 * which pages, fields and commands it offers. The constructor creates the datasets first and the
 * controls bound to them afterwards; FormCreate adds the helper screens that FormDestroy frees.
 * FormShow reopens the datasets for the current invoice, lets MostraFolders and the other layout
 * steps set what is visible, and ends by storing the row as it was opened. The invoice row belongs
 * to the caller's dataset, reached through Nota(), so an edit here is an edit of that row.
 */
#include "U_NotasEntradaDetalhe.h"

#include "framework/C_Filter.h"
#include "framework/Construcao.h"
#include "U_NotasEntrada.h"
#include "framework/U_PesquisaGlobal.h"
#include "incoming/satellites/U_NotasEntradaDetalheItemDevolucao.h"
#include "incoming/satellites/U_NotasEntradaDetalheItemEspecie.h"
#include "incoming/satellites/U_NotasEntradaDetalheItemNota.h"
#include "U_NotasEntradaDetalheOutraTributacao.h"
#include "U_NotasEntradaDetalheTributacao.h"
#include "incoming/costs/U_NotasEntradaDetalheCusto.h"
#include "incoming/costs/U_NotasEntradaFrete.h"
#include "core/errors.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"
#include "ui/data/dbcontrols.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

// Points at the header screen in use. The list sets it when it creates its screen and again before
// each edit, since several lists may each have one.
TF_NotasEntradaDetalhe* F_NotasEntradaDetalhe = nullptr;


namespace {

// The hooks of the item screen live in a static inside the function, so they exist from the first
// call on, whatever the order in which other static objects start. Until something is installed
// the hooks are empty, and the callers test them before use.
TelaItemEntrada& telaItemInstalada() {
    static TelaItemEntrada t;
    return t;
}

// Returns a query with connection and SQL set but not opened. Ownership passes to the caller: a
// member for the screen's own datasets, a local variable for a single lookup.
std::unique_ptr<db::Query> consulta(const char* nome, const char* sql) {
    auto q = std::make_unique<db::Query>(nome);
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    return q;
}

std::unique_ptr<db::DataSource> fonte(const char* nome, db::Query* q) {
    return std::make_unique<db::DataSource>(nome, q);
}

using campos::inteiro;

// Writes the value only when it differs, so that showing the screen leaves an
// unchanged row unmodified.
void atribui(db::Field& f, const core::Variant& v) {
    // Null states are compared as well as texts, because a null and an empty text may print alike.
    // A field holding 1 that is given 1 is not written, while a null field given 0 is.
    if (f.isNull() == v.isNull() && f.value().toString() == v.toString()) return;
    f.setValue(v);
}
// Overload for configuration and lookup values: null counts as 0, so a setting that is not there
// behaves like one that is switched off.
int inteiro(const core::Variant& v) { return v.isNull() ? 0 : v.toInt(); }
using campos::texto;

// VERSAO_XML repeats the version column with '3.10' in place of null. MostraFolders reads that
// alias to choose the freight modes.
const char* const SQL_Parametros =
    "SELECT P.*, NVL(P.VERSAO_XML_NFE, '3.10') VERSAO_XML\n"
    "  FROM VELTA_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA";
// The outer joins keep a cost line that lacks a commitment, a cost object or an account; an inner
// join would drop it from the grid while it still counted in the total below.
const char* const SQL_DistribuicaoCusto =
    "SELECT NC.ID_NOTA_ENTRADA_CUSTO, NC.SEQUENCIAL_NOTA_ENTRADA, NC.CODIGO_OBJETO_CUSTO, NC.CODIGO_EMPENHO,\n"
    "       NC.CODIGO_CONTA_CONTABIL, NC.VALOR, NC.ORIGEM, E.DESCRICAO DESCRICAO_EMPENHO,\n"
    "       O.DESCRICAO DESCRICAO_OBJETO_CUSTO, C.DESCRICAO DESCRICAO_CONTA_CONTABIL, C.CONTA\n"
    "  FROM VELTA_MAT.NOTA_ENTRADA_CUSTO NC\n"
    "  LEFT JOIN VELTA_GER.EMPENHO E ON E.CODIGO_EMPENHO = NC.CODIGO_EMPENHO\n"
    "  LEFT JOIN VELTA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = NC.CODIGO_OBJETO_CUSTO\n"
    "  LEFT JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = NC.CODIGO_CONTA_CONTABIL\n"
    " WHERE NC.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    " ORDER BY NC.ID_NOTA_ENTRADA_CUSTO";
// For an invoice of 1000 with cost lines of 300 and 200 this gives 500 distributed and 500 still
// to distribute. The outer join makes an invoice without cost lines return a row too, with 0 and
// the full total.
const char* const SQL_Total_Custo =
    "SELECT NVL(SUM(NC.VALOR), 0) VALOR_DISTRIBUIDO, N.VALOR_TOTAL - NVL(SUM(NC.VALOR), 0) A_DISTRIBUIR\n"
    "  FROM VELTA_MAT.NOTA_ENTRADA N\n"
    "  LEFT JOIN VELTA_MAT.NOTA_ENTRADA_CUSTO NC ON NC.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
    " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    " GROUP BY N.VALOR_TOTAL";
const char* const SQL_Titulo_Pagar =
    "SELECT T.* FROM VELTA_FIN.V_TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA";
// UNION drops duplicates, so a title linked to the invoice through both tables is listed once.
const char* const SQL_Vencimentos_Nota =
    "SELECT V.SEQUENCIAL_TITULO_PAGAR FROM VELTA_MAT.VENCIMENTOS_NOTA V\n"
    " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    "UNION\n"
    "SELECT T.SEQUENCIAL_TITULO_PAGAR FROM VELTA_FIN.TITULO_PAGAR T\n"
    " WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA";
const char* const SQL_ValidaEmissaoCompra =
    "SELECT NVL(VALIDAR_EMISSAO_ORDEM_COMPRA, 0) VALIDAR\n"
    "  FROM VELTA_MAT.CATEGORIA_NOTA_ENTRADA\n"
    " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA";
// The first branch adds a row with a null key, which lets the combo clear the state. The cast
// gives that null the type of the column. Oracle sorts nulls last in ascending order, so the blank
// row ends the list.
const char* const SQL_UF =
    "SELECT CAST(NULL AS VARCHAR2(2)) UF, ' ' DESCRICAO FROM DUAL\n"
    "UNION ALL\n"
    "SELECT UF, UF DESCRICAO FROM VELTA_MAT.ESTADO\n"
    " ORDER BY 1";
const char* const SQL_TipoLigacao = "SELECT CODIGO, DESCRICAO FROM VELTA_FIS.V_TIPO_LIGACAO ORDER BY CODIGO";
const char* const SQL_GrupoTensao = "SELECT CODIGO, DESCRICAO FROM VELTA_FIS.V_GRUPO_TENSAO ORDER BY CODIGO";
// CODIGO is the key the combo stores: mode 0 becomes 'C', mode 1 becomes 'F' and the others keep
// their number as text. The filter looks at the first digit of the XML version: '3.10' gives 3 and
// leaves the six listed modes, '4.00' gives 4 and lets the whole table through.
const char* const SQL_ModalidadeFrete =
    "SELECT M.CODIGO_MODALIDADE_FRETE,\n"
    "       SUBSTR(M.CODIGO_MODALIDADE_FRETE || ' - ' || M.DESCRICAO, 1, 120) DESCRICAO,\n"
    "       DECODE(M.CODIGO_MODALIDADE_FRETE, 0, 'C', 1, 'F', TO_CHAR(M.CODIGO_MODALIDADE_FRETE)) CODIGO\n"
    "  FROM VELTA_FIS.MODALIDADE_FRETE_NFE M\n"
    " WHERE M.CODIGO_MODALIDADE_FRETE IN (0, 1, 2, 3, 4, 9)\n"
    "    OR TO_NUMBER(SUBSTR(:VERSAO_XML_NFE, 1, 1)) > 3\n"
    " ORDER BY M.CODIGO_MODALIDADE_FRETE";

// The category of the invoice as the page layout reads it.
const char* const SQL_CategoriaPermitida =
    "SELECT C.DESCRICAO, C.NOTA_TRANSFERENCIA_ICMS, NVL(C.POSSUI_REGIME_ESPECIAL, 0) POSSUI_REGIME_ESPECIAL\n"
    "  FROM VELTA_MAT.CATEGORIA_NOTA_ENTRADA C\n"
    " WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA\n"
    "   AND C.ATIVA = 1\n"
    "   AND (NVL(C.UTILIZA_PERMISSAO_USUARIO, 0) = 0\n"
    "        OR (C.UTILIZA_PERMISSAO_USUARIO = 1\n"
    "            AND EXISTS (SELECT 1 FROM VELTA_MAT.CATEGORIA_ENTRADA_USUARIO U\n"
    "                         WHERE U.SEQUENCIAL_CATEGORIA_ENTRADA = C.SEQUENCIAL_CATEGORIA_ENTRADA\n"
    "                           AND U.USUARIO = USER)))";
// Null flags read as 0. Unlike the query above, this one asks neither whether the category is
// active nor whether the user may use it, so an invoice keeps its page layout under a category
// that can no longer be chosen.
const char* const SQL_CategoriaFlags =
    "SELECT NVL(SERVICOS, 0) SERVICOS, NVL(FRETE, 0) FRETE, NVL(ESTOQUE, 0) ESTOQUE,\n"
    "       NVL(LIVRO_FISCAL, 0) LIVRO_FISCAL, NVL(CONTA_DEBITO, 0) CONTA_DEBITO,\n"
    "       NVL(OBJETO_CUSTO_ITEM_NOTA_ENTRADA, 0) OBJETO_CUSTO_ITEM_NOTA_ENTRADA, NVL(DEVOLUCAO, 0) DEVOLUCAO,\n"
    "       NVL(IMPRIME_NOTA_DEVOLUCAO, 0) IMPRIME_NOTA_DEVOLUCAO, NVL(REGISTRO_88_GRF, 0) REGISTRO_88_GRF,\n"
    "       NVL(IMPORTACAO, 0) IMPORTACAO, NVL(NOTA_COMPLEMENTO, 0) NOTA_COMPLEMENTO,\n"
    "       NVL(INFORMAR_EQUIPAMENTO_ITEM, 0) INFORMAR_EQUIPAMENTO_ITEM,\n"
    "       NVL(REALIZAR_APONTAMENTO_RET_REM, 0) REALIZAR_APONTAMENTO_RET_REM\n"
    "  FROM VELTA_MAT.CATEGORIA_NOTA_ENTRADA\n"
    " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA";

} // namespace

// The creation hook is read once, in FormCreate, so it has to be installed before a header screen
// is created. The hook for the substitution ICMS is looked up at each change.
void InstalaTelaItemEntrada(TelaItemEntrada tela) { telaItemInstalada() = std::move(tela); }
const TelaItemEntrada& TelaItemEntradaInstalada() { return telaItemInstalada(); }

// ---------------------------------------------------------------- construction

TF_NotasEntradaDetalhe::TF_NotasEntradaDetalhe(ui::Component* AOwner, db::DataSource* fonteNota)
    : TF_DetailGrid2(AOwner), fonte_(fonteNota) {
    // The passed data source is only kept as a pointer in fonte_. It belongs to the caller and has
    // to outlive this screen.
    filtro::NomeUnico(*this, "F_NotasEntradaDetalhe");
    setCaption("Detalhes Nota Entrada");
    setClientWidth(920);
    setClientHeight(620);
    setBorderStyle(ui::BorderStyle::Single);

    // The screen edits existing invoices only.
    B_Novo->setVisible(false);
    Novo1->setVisible(false);

    // Comes before any control is built: the page builders below bind edits, combos and grids to
    // the data sources this call creates.
    criaDatasets();

    PageControl1 = construcao::Cria<ui::PageControl>(this, this, "PageControl1");
    PageControl1->setAlign(ui::Align::Client);
    // Takes the member by reference and fills it, so each page gets its public pointer and its
    // name in one call. The pages appear in the order of the calls.
    auto pagina = [this](ui::TabSheet*& p, const char* nome, const char* caption) {
        p = construcao::Pagina(this, PageControl1, nome, caption);
    };
    // Five of the pages carry the caption "Itens" and serve different kinds of invoice. FormShow
    // and MostraFolders choose among them by setting tab visibility, so the user sees a page
    // called "Itens" without knowing which one it is.
    pagina(TabSheet1, "TabSheet1", "Dados");
    pagina(TabSheet2, "TabSheet2", "Itens");
    pagina(TabSheet7, "TabSheet7", "Itens");
    pagina(TabSheet8, "TabSheet8", "Itens");
    pagina(TabSheet4, "TabSheet4", "Itens");
    pagina(TabSheet10, "TabSheet10", "Itens");
    pagina(TabSheet3, "TabSheet3", "Impostos");
    pagina(TabSheetVencimentos, "TabSheetVencimentos", "Vencimentos");
    pagina(TabSheet9, "TabSheet9", "Financeiro");
    pagina(TabSheetRateioFrete, "TabSheetRateioFrete", "Rateio de Frete");
    PageControl1->OnChange = [this](ui::Component* s) { PageControl1Change(s); };

    criaDados();
    criaPaginasItens();
    criaPaginaImpostos();
    criaPaginaFinanceiro();
    criaVencimentos();
    criaPaginaFrete();

    // FormShow sets this again each time, so a first field changed while the screen was open does
    // not carry over to the next invoice.
    FirstTabField = DBEdit_Categoria;
}

TF_NotasEntradaDetalhe::~TF_NotasEntradaDetalhe() {
    // Cleared only if it is this object; the screen of another list may be registered there.
    if (F_NotasEntradaDetalhe == this) F_NotasEntradaDetalhe = nullptr;
}

// Each block follows one pattern: a unique_ptr member owns the object, the public raw pointer
// shows it to the other screens, and an UpdateSql object supplies the statements for cached rows.
// Nothing is opened here, because the invoice key is not known before FormShow.
void TF_NotasEntradaDetalhe::criaDatasets() {
    qParametros_ = consulta("Q_Parametros", SQL_Parametros);
    Q_Parametros = qParametros_.get();

    qItem_ = consulta("Q_Item_Entrada", SQL_Item_Entrada);
    Q_Item_Entrada = qItem_.get();
    Q_Item_Entrada->setCachedUpdates(true);
    updItem_ = std::make_unique<db::UpdateSql>("Upd_Item_Entrada");
    Upd_Item_Entrada = updItem_.get();
    Upd_Item_Entrada->modifySql().setText(SQL_Upd_Item_Entrada);
    // Items can be changed and deleted through this object. No insert statement is set, so it has
    // none to use for a new item.
    Upd_Item_Entrada->deleteSql().setText(SQL_Delete_Item_Entrada);
    Upd_Item_Entrada->setDataSet(Q_Item_Entrada);
    dsItem_ = fonte("DS_Item_Entrada", Q_Item_Entrada);
    DS_Item_Entrada = dsItem_.get();
    Q_Item_Entrada->afterOpen = [this](db::DataSet& d) { Q_Item_EntradaAfterOpen(d); };
    Q_Item_Entrada->beforePost = [this](db::DataSet& d) { Q_Item_EntradaBeforePost(d); };
    Q_Item_Entrada->afterPost = [this](db::DataSet& d) { Q_Item_EntradaAfterPost(d); };
    Q_Item_Entrada->afterScroll = [this](db::DataSet& d) { Q_Item_EntradaAfterScroll(d); };
    DS_Item_Entrada->onDataChange = [this](db::DataSource&, db::Field* campo) {
        // Passes a changed VALOR_ICMS_ST on to the item screen, together with the operation and
        // nature of the current item. The event can also come without a field, which is skipped,
        // as are other fields. Without an item screen or an installed hook nothing happens.
        const TelaItemEntrada& item = TelaItemEntradaInstalada();
        if (!campo || campo->fieldName() != "VALOR_ICMS_ST" || !telaItem_ || !item.valorIcmsStAlterado) return;
        const db::DataSet& i = *Q_Item_Entrada;
        item.valorIcmsStAlterado(*telaItem_, texto(i, "OPERACAO"), texto(i, "TIPO_NATUREZA"), campos::numero(campo));
    };

    // The three item datasets from here on are wired like the materials one: cached updates, a
    // modify and a delete statement, no insert statement, and handlers for opening and posting.
    // FormShow opens at most one of them, according to the kind of invoice.
    qItemNota_ = consulta("Q_ItemNotaServico", SQL_ItemNotaServico);
    Q_ItemNotaServico = qItemNota_.get();
    Q_ItemNotaServico->setCachedUpdates(true);
    updItemNota_ = std::make_unique<db::UpdateSql>("Upd_ItemNota");
    Upd_ItemNota = updItemNota_.get();
    Upd_ItemNota->modifySql().setText(SQL_Upd_ItemNota);
    Upd_ItemNota->deleteSql().setText(SQL_Delete_ItemNota);
    Upd_ItemNota->setDataSet(Q_ItemNotaServico);
    dsItemNota_ = fonte("DS_ItemNotaServico", Q_ItemNotaServico);
    DS_ItemNotaServico = dsItemNota_.get();
    Q_ItemNotaServico->afterOpen = [this](db::DataSet& d) { Q_ItemNotaServicoAfterOpen(d); };
    Q_ItemNotaServico->beforePost = [this](db::DataSet& d) { Q_ItemNotaServicoBeforePost(d); };
    qItemEspecie_ = consulta("Q_ItemEspecieNota", SQL_ItemEspecieNota);
    Q_ItemEspecieNota = qItemEspecie_.get();
    Q_ItemEspecieNota->setCachedUpdates(true);
    updItemEspecie_ = std::make_unique<db::UpdateSql>("Upd_ItemEspecieNota");
    Upd_ItemEspecieNota = updItemEspecie_.get();
    Upd_ItemEspecieNota->modifySql().setText(SQL_Upd_ItemEspecieNota);
    Upd_ItemEspecieNota->deleteSql().setText(SQL_Delete_ItemEspecieNota);
    Upd_ItemEspecieNota->setDataSet(Q_ItemEspecieNota);
    dsItemEspecie_ = fonte("DS_ItemEspecieNota", Q_ItemEspecieNota);
    DS_ItemEspecieNota = dsItemEspecie_.get();
    Q_ItemEspecieNota->afterOpen = [this](db::DataSet& d) { Q_ItemEspecieNotaAfterOpen(d); };
    Q_ItemEspecieNota->beforePost = [this](db::DataSet& d) { Q_ItemEspecieNotaBeforePost(d); };
    Q_ItemEspecieNota->afterPost = [this](db::DataSet& d) { Q_ItemEspecieNotaAfterPost(d); };
    qItemDevolucao_ = consulta("Q_Item_Devolucao", SQL_Item_Devolucao);
    Q_Item_Devolucao = qItemDevolucao_.get();
    Q_Item_Devolucao->setCachedUpdates(true);
    updItemDevolucao_ = std::make_unique<db::UpdateSql>("Upd_Item_Devolucao");
    Upd_Item_Devolucao = updItemDevolucao_.get();
    Upd_Item_Devolucao->modifySql().setText(SQL_Upd_Item_Devolucao);
    Upd_Item_Devolucao->deleteSql().setText(SQL_Delete_Item_Devolucao);
    Upd_Item_Devolucao->setDataSet(Q_Item_Devolucao);
    dsItemDevolucao_ = fonte("DS_Item_Devolucao", Q_Item_Devolucao);
    DS_Item_Devolucao = dsItemDevolucao_.get();
    Q_Item_Devolucao->afterOpen = [this](db::DataSet& d) { Q_Item_DevolucaoAfterOpen(d); };
    Q_Item_Devolucao->beforePost = [this](db::DataSet& d) { Q_Item_DevolucaoBeforePost(d); };
    Q_Item_Devolucao->afterPost = [this](db::DataSet& d) { Q_Item_DevolucaoAfterPost(d); };

    qGridTrib_ = consulta("Q_Grid_Tributacao", SQL_Grid_Tributacao);
    Q_Grid_Tributacao = qGridTrib_.get();
    Q_Grid_Tributacao->setCachedUpdates(true);
    updGridTrib_ = std::make_unique<db::UpdateSql>("UPD_grid_Tributacao");
    UPD_grid_Tributacao = updGridTrib_.get();
    // Tax lines can only be modified here; neither an insert nor a delete statement is set for
    // them.
    UPD_grid_Tributacao->modifySql().setText(SQL_Upd_Grid_Tributacao);
    UPD_grid_Tributacao->setDataSet(Q_Grid_Tributacao);
    dsGridTrib_ = fonte("ds_grid_tributacao", Q_Grid_Tributacao);
    ds_grid_tributacao = dsGridTrib_.get();
    Q_Grid_Tributacao->beforePost = [this](db::DataSet& d) { Q_Grid_TributacaoBeforePost(d); };
    // Needs nothing of the form, so it captures nothing. Rates show four decimals and amounts two:
    // a rate of 7.5 appears with 5000 after the separator, an amount of 7.5 with 50.
    Q_Grid_Tributacao->afterOpen = [](db::DataSet& d) {
        for (const char* c : {"ALIQUOTA", "ALIQUOTA_ICMS_CORRESP"})
            if (db::Field* f = d.findField(c)) f->setDisplayFormat("##,###,##0.0000");
        for (const char* c : {"BASE_CALCULO", "IMPOSTO_CREDITADO"})
            if (db::Field* f = d.findField(c)) f->setDisplayFormat("#,###,###,##0.00");
    };

    qOutraTrib_ = consulta("Q_Outra_Tributacao", SQL_Outra_Tributacao);
    Q_Outra_Tributacao = qOutraTrib_.get();
    Q_Outra_Tributacao->setCachedUpdates(true);
    updOutraTrib_ = std::make_unique<db::UpdateSql>("Upd_Outra_Tributacao");
    Upd_Outra_Tributacao = updOutraTrib_.get();
    // The other taxes have all three statements, since the user may add, change and remove them.
    // This is also the dataset with a new-record handler, which runs when a line is added.
    Upd_Outra_Tributacao->modifySql().setText(SQL_Upd_Outra_Tributacao_Modifica);
    Upd_Outra_Tributacao->insertSql().setText(SQL_Upd_Outra_Tributacao_Insere);
    Upd_Outra_Tributacao->deleteSql().setText(SQL_Upd_Outra_Tributacao_Exclui);
    Upd_Outra_Tributacao->setDataSet(Q_Outra_Tributacao);
    dsOutraTrib_ = fonte("DS_Outra_Tributacao", Q_Outra_Tributacao);
    DS_Outra_Tributacao = dsOutraTrib_.get();
    // Starting values only: FormShow sets both parameters from the company's country and the
    // invoice's freight flag before it opens the query.
    Q_Outra_Tributacao->paramByName("CODIGO_PAIS").setAsFloat(55);
    Q_Outra_Tributacao->paramByName("FRETE").setAsFloat(0);
    Q_Outra_Tributacao->afterOpen = [this](db::DataSet& d) { Q_Outra_TributacaoAfterOpen(d); };
    Q_Outra_Tributacao->beforePost = [this](db::DataSet& d) { Q_Outra_TributacaoBeforePost(d); };
    Q_Outra_Tributacao->onNewRecord = [this](db::DataSet& d) { Q_Outra_TributacaoNewRecord(d); };

    qCusto_ = consulta("Q_DistribuicaoCusto", SQL_DistribuicaoCusto);
    Q_DistribuicaoCusto = qCusto_.get();
    Q_DistribuicaoCusto->setCachedUpdates(true);
    dsCusto_ = fonte("DS_DistribuicaoCusto", Q_DistribuicaoCusto);
    DS_DistribuicaoCusto = dsCusto_.get();
    qTotalCusto_ = consulta("Q_Total_Custo", SQL_Total_Custo);
    Q_Total_Custo = qTotalCusto_.get();
    // Called after the cost query and its total exist and before the title queries are made; the
    // remaining datasets of the cost and freight pages are not created in this method.
    criaDatasetsCusto();
    qTitulo_ = consulta("Q_Titulo_Pagar", SQL_Titulo_Pagar);
    Q_Titulo_Pagar = qTitulo_.get();
    Q_Titulo_Pagar->setCachedUpdates(true);   // read again after every command, never applied here
    Q_Titulo_Pagar->afterOpen = [this](db::DataSet& d) { Q_Titulo_PagarAfterOpen(d); };
    Q_Titulo_Pagar->beforePost = [this](db::DataSet& d) { Q_Titulo_PagarBeforePost(d); };
    qVencimentos_ = consulta("Q_Vencimentos_Nota", SQL_Vencimentos_Nota);
    Q_Vencimentos_Nota = qVencimentos_.get();
    dsVencimentos_ = fonte("DS_Vencimentos_Nota", Q_Vencimentos_Nota);
    DS_Vencimentos_Nota = dsVencimentos_.get();
    // This source reacts to state changes, so opening or closing the due-date query is enough to
    // run the handler, without a call from the place that reopens it.
    DS_Vencimentos_Nota->onStateChange = [this](db::DataSource&) { DS_Vencimentos_NotaStateChange(); };

    qContaContabil_ = consulta("Q_ContaContabil", SQL_ContaContabil);
    Q_ContaContabil = qContaContabil_.get();
    qValidaEmissao_ = consulta("Q_ValidaEmissaoCompra", SQL_ValidaEmissaoCompra);
    Q_ValidaEmissaoCompra = qValidaEmissao_.get();
    qUF_ = consulta("Q_UF", SQL_UF);
    Q_UF = qUF_.get();
    dsUF_ = fonte("DS_UF", Q_UF);
    DS_UF = dsUF_.get();
    // The same SQL as Q_UF, in a second query, because each combo's list keeps its own current
    // row. It also lets Valida_UF_Destino close the destination list without emptying the other
    // one.
    qUFDestino_ = consulta("Q_UF_Destino", SQL_UF);
    Q_UF_Destino = qUFDestino_.get();
    dsUFDestino_ = fonte("DS_UF_Destino", Q_UF_Destino);
    DS_UF_Destino = dsUFDestino_.get();
    qTipoLigacao_ = consulta("qryTipoLigacao", SQL_TipoLigacao);
    qryTipoLigacao = qTipoLigacao_.get();
    dsTipoLigacao_ = fonte("dsTipoLigacao", qryTipoLigacao);
    dsTipoLigacao = dsTipoLigacao_.get();
    qGrupoTensao_ = consulta("qryGrupoTensao", SQL_GrupoTensao);
    qryGrupoTensao = qGrupoTensao_.get();
    dsGrupoTensao_ = fonte("dsGrupoTensao", qryGrupoTensao);
    dsGrupoTensao = dsGrupoTensao_.get();
    qModalidadeFrete_ = consulta("Q_ModalidadeFrete", SQL_ModalidadeFrete);
    Q_ModalidadeFrete = qModalidadeFrete_.get();
    // A usable default, so that the query can be opened before MostraFolders has put in the
    // version of the invoice's company.
    Q_ModalidadeFrete->paramByName("VERSAO_XML_NFE").setAsString("3.10");
    dsModalidadeFrete_ = fonte("DS_ModalidadeFrete", Q_ModalidadeFrete);
    DS_ModalidadeFrete = dsModalidadeFrete_.get();
}

namespace {

// A label above a data-aware edit on `pai`.
ui::data::DBEdit* campo(ui::Form* dono, ui::WinControl* pai, db::DataSource* fonte, const std::string& nome,
                        const std::string& rotulo, const std::string& dataField, int x, int y, int largura) {
    // The label's name is "Label_" plus the edit's name. Later code finds labels by that rule, for
    // instance Label_DBEdit_Documento, so renaming an edit breaks the lookup of its label. The
    // label sits at y and the edit 16 lower.
    auto* l = construcao::Cria<ui::Label>(dono, pai, "Label_" + nome, rotulo);
    l->setBounds(x, y, largura, 14);
    auto* e = construcao::Cria<ui::data::DBEdit>(dono, pai, nome);
    e->setBounds(x, y + 16, largura, 21);
    e->setTabStop(true);
    e->setDataSource(fonte);
    e->setDataField(dataField);
    return e;
}

// Takes the same y as the edit it serves and adds the same 16. By the screen's spacing, an edit at
// x 8 with width 40 has its button at 50, leaving a gap of 2.
ui::SpeedButton* busca(ui::Form* dono, ui::WinControl* pai, const std::string& nome, int x, int y) {
    auto* b = construcao::Botao(dono, pai, nome, "...");
    b->setBounds(x, y + 16, 22, 21);
    return b;
}

// The text is 16 high and starts 3 below the top of the 21-high edit beside it, which centres it
// on the edit. It only displays its field.
ui::data::DBText* descricao(ui::Form* dono, ui::WinControl* pai, db::DataSource* fonte, const std::string& nome,
                            const std::string& dataField, int x, int y, int largura) {
    auto* t = construcao::Cria<ui::data::DBText>(dono, pai, nome);
    t->setBounds(x, y + 19, largura, 16);
    t->setDataSource(fonte);
    t->setDataField(dataField);
    return t;
}

// Two sources are involved: `fonte` with `dataField` holds the stored key, while `listSource`
// supplies the rows to choose from, matched by `chave` and shown by `mostra`. The list query has
// to be open for the stored key to show its text.
ui::data::DBLookupComboBox* listaCombo(ui::Form* dono, ui::WinControl* pai, db::DataSource* fonte, const std::string& nome,
                                  const std::string& rotulo, const std::string& dataField, db::DataSource* listSource,
                                  const std::string& chave, const std::string& mostra, int x, int y, int largura) {
    auto* l = construcao::Cria<ui::Label>(dono, pai, "Label_" + nome, rotulo);
    l->setBounds(x, y, largura, 14);
    auto* c = construcao::Cria<ui::data::DBLookupComboBox>(dono, pai, nome);
    c->setBounds(x, y + 16, largura, 21);
    c->setTabStop(true);
    c->setDataSource(fonte);
    c->setDataField(dataField);
    c->setListSource(listSource);
    c->setKeyField(chave);
    c->setListField(mostra);
    return c;
}

} // namespace

void TF_NotasEntradaDetalhe::criaDados() {
    ui::TabSheet* p = TabSheet1;
    db::DataSource* f = fonte_;
    // Joins an edit to its leave handler and its search button. Either handler may be null and is
    // then left out. With `f3` false the key handler is not set, so the edit treats F3 like any
    // other key.
    auto liga = [this](ui::data::DBEdit* e, void (TF_NotasEntradaDetalhe::*saida)(ui::Component*),
                       ui::SpeedButton* b, void (TF_NotasEntradaDetalhe::*clique)(ui::Component*), bool f3 = true) {
        if (saida) e->OnExit = [this, saida](ui::Component* s) { (this->*saida)(s); };
        if (b && clique) b->OnClick = [this, clique](ui::Component* s) { (this->*clique)(s); };
        if (b && f3)
            e->OnKeyDown = [b](ui::Component*, ui::Key& k, ui::ShiftState) {
                // Key code 114 is F3. It presses the button only while that is enabled, so a
                // locked field cannot be changed by keyboard either. Setting the key to 0 marks it
                // as used up.
                if (k == 114 && b->enabled()) {
                    k = 0;
                    b->click();
                }
            };
    };

    // Document.
    PanelDocumento = construcao::Cria<ui::Panel>(this, p, "PanelDocumento");
    PanelDocumento->setBounds(0, 0, 906, 124);
    PanelDocumento->setCaption("");
    PanelDocumento->setBevelOuter(ui::BevelCut::None);
    ui::Panel* d = PanelDocumento;
    DBEdtModeloDocumento = campo(this, d, f, "DBEdtModeloDocumento", "Modelo", "CODIGO_MODELO_DOCUMENTO", 8, 4, 40);
    b_modelo_documento = busca(this, d, "b_modelo_documento", 50, 4);
    DBText_ModeloDocumento = descricao(this, d, f, "DBText_ModeloDocumento", "DESCRICAO_MODELO_DOCUMENTO", 76, 4, 150);
    liga(DBEdtModeloDocumento, &TF_NotasEntradaDetalhe::DBEdtModeloDocumentoExit, b_modelo_documento,
         &TF_NotasEntradaDetalhe::b_modelo_documentoClick);
    // F3 in the model edit presses its button without looking at its state.
    DBEdtModeloDocumento->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == 114) {
            k = 0;
            b_modelo_documentoClick(b_modelo_documento);
        }
    };
    DBEdit_Especie = campo(this, d, f, "DBEdit_Especie", "Espécie", "ESPECIE", 232, 4, 50);
    DBEdit44 = campo(this, d, f, "DBEdit44", "Série", "SERIE", 290, 4, 40);
    DBEdit4 = campo(this, d, f, "DBEdit4", "Número", "NOTA_ENTRADA", 338, 4, 80);
    DBEdit_Documento = campo(this, d, f, "DBEdit_Documento", "Documento", "DOCUMENTO", 426, 4, 80);
    // campo returns only the edit, so a label that later changes its caption, place or visibility
    // is fetched by name right after creation.
    Label_Documento = find<ui::Label>("Label_DBEdit_Documento");
    Label_a = construcao::Cria<ui::Label>(this, d, "Label_a", "a");
    Label_a->setBounds(511, 23, 8, 14);
    DBEdit_Complemento = campo(this, d, f, "DBEdit_Complemento", "", "NUMERO_COMPLEMENTO", 522, 4, 80);
    DBEdit_Emissao = campo(this, d, f, "DBEdit_Emissao", "Emissão", "DATA_EMISSAO", 610, 4, 90);
    DBEdit_Entrada = campo(this, d, f, "DBEdit_Entrada", "Entrada", "DATA_ENTRADA", 708, 4, 90);

    DBEdit5 = campo(this, d, f, "DBEdit5", "Empresa", "CODIGO_EMPRESA", 8, 44, 40);
    b_empresa = busca(this, d, "b_empresa", 50, 44);
    DBText_Empresa = descricao(this, d, f, "DBText_Empresa", "RAZAO_SOCIAL_EMPRESA", 76, 44, 250);
    liga(DBEdit5, &TF_NotasEntradaDetalhe::DBEdit5Exit, b_empresa, &TF_NotasEntradaDetalhe::b_empresaClick);
    DBEdit_Categoria = campo(this, d, f, "DBEdit_Categoria", "Categoria", "SEQUENCIAL_CATEGORIA_ENTRADA", 338, 44, 50);
    b_categoria = busca(this, d, "b_categoria", 390, 44);
    // The longest category name of the suite's own (35 letters) shows whole.
    DBText_Categoria = descricao(this, d, f, "DBText_Categoria", "NOME_CATEGORIA", 416, 44, 246);
    liga(DBEdit_Categoria, &TF_NotasEntradaDetalhe::DBEdit_CategoriaExit, b_categoria,
         &TF_NotasEntradaDetalhe::b_categoriaClick);
    DBEdit_Indice = campo(this, d, f, "DBEdit_Indice", "Índice", "CODIGO_INDICE", 664, 44, 40);
    b_indice = busca(this, d, "b_indice", 706, 44);
    DBText_Indice = descricao(this, d, f, "DBText_Indice", "DESCRICAO_INDICE", 732, 44, 160);
    liga(DBEdit_Indice, &TF_NotasEntradaDetalhe::DBEdit_IndiceExit, b_indice, &TF_NotasEntradaDetalhe::b_indiceClick);

    DBEdit_CgcFornecedor = campo(this, d, f, "DBEdit_CgcFornecedor", "CNPJ/CPF", "CGC_FORNECEDOR", 8, 84, 130);
    b_fornecedor = busca(this, d, "b_fornecedor", 140, 84);
    liga(DBEdit_CgcFornecedor, &TF_NotasEntradaDetalhe::DBEdit_CgcFornecedorExit, b_fornecedor,
         &TF_NotasEntradaDetalhe::b_fornecedorClick);
    DBEdit_Fornecedor = campo(this, d, f, "DBEdit_Fornecedor", "Fornecedor", "CODIGO_CLIENTE_FORNECEDOR", 170, 84, 60);
    // The party is chosen through the CNPJ/CPF edit or its button. Code and name only show the
    // result, so they are read-only and left out of the tab order.
    DBEdit_Fornecedor->setReadOnly(true);
    DBEdit_Fornecedor->setTabStop(false);
    Label_Parte = find<ui::Label>("Label_DBEdit_Fornecedor");
    DBEdit_RazaoSocial = campo(this, d, f, "DBEdit_RazaoSocial", "Razão Social", "RAZAO_SOCIAL_FORNECEDOR", 236, 84, 290);
    DBEdit_RazaoSocial->setReadOnly(true);
    DBEdit_RazaoSocial->setTabStop(false);
    DBCombo_UF = listaCombo(this, d, f, "DBCombo_UF", "UF", "UF", DS_UF, "UF", "DESCRICAO", 534, 84, 50);
    DBCombo_UFDestino = listaCombo(this, d, f, "DBCombo_UFDestino", "UF Destino", "UF_DESTINO", DS_UF_Destino, "UF",
                              "DESCRICAO", 592, 84, 64);
    Label_UFDestino = find<ui::Label>("Label_DBCombo_UFDestino");
    DBEdit_PropriedadeRural =
        campo(this, d, f, "DBEdit_PropriedadeRural", "Propriedade", "ID_PROPRIEDADE_RURAL", 664, 84, 50);
    b_propriedade = busca(this, d, "b_propriedade", 716, 84);
    DBText_PropriedadeRural = descricao(this, d, f, "DBText_PropriedadeRural", "PROPRIEDADE_RURAL", 742, 84, 156);
    liga(DBEdit_PropriedadeRural, &TF_NotasEntradaDetalhe::DBEdit_PropriedadeRuralExit, b_propriedade,
         &TF_NotasEntradaDetalhe::b_propriedadeClick);

    // Access key and accounting.
    DBEdit_ChaveAcessoNFe =
        campo(this, p, f, "DBEdit_ChaveAcessoNFe", "Chave de Acesso", "CHAVE_ACESSO_NFE", 8, 134, 420);
    // Starts disabled; ExibeChaveAcesso enables it for the invoices whose key may be typed.
    DBEdit_ChaveAcessoNFe->setEnabled(false);
    PanelContabil = construcao::Cria<ui::Panel>(this, p, "PanelContabil");
    PanelContabil->setBounds(436, 132, 470, 42);
    PanelContabil->setCaption("");
    PanelContabil->setBevelOuter(ui::BevelCut::None);
    DBEdit_Empenho = campo(this, PanelContabil, f, "DBEdit_Empenho", "Empenho", "CODIGO_EMPENHO", 0, 2, 70);
    Label_Empenho = find<ui::Label>("Label_DBEdit_Empenho");
    b_empenho = busca(this, PanelContabil, "b_empenho", 72, 2);
    DBText_Empenho = descricao(this, PanelContabil, f, "DBText_Empenho", "DESCRICAO_EMPENHO", 98, 2, 140);
    liga(DBEdit_Empenho, &TF_NotasEntradaDetalhe::DBEdit_EmpenhoExit, b_empenho, &TF_NotasEntradaDetalhe::b_empenhoClick);
    DBEdit_ObjetoCusto =
        campo(this, PanelContabil, f, "DBEdit_ObjetoCusto", "Objeto de Custo", "CODIGO_OBJETO_CUSTO", 246, 2, 70);
    b_objeto_custo = busca(this, PanelContabil, "b_objeto_custo", 318, 2);
    DBText_ObjetoCusto = descricao(this, PanelContabil, f, "DBText_ObjetoCusto", "DESCRICAO_OBJETO_CUSTO", 344, 2, 120);
    liga(DBEdit_ObjetoCusto, &TF_NotasEntradaDetalhe::DBEdit_ObjetoCustoExit, b_objeto_custo,
         &TF_NotasEntradaDetalhe::b_objeto_custoClick);

    // Values.
    GroupBoxValores = construcao::Cria<ui::GroupBox>(this, p, "GroupBoxValores", "Valores");
    GroupBoxValores->setBounds(8, 176, 898, 62);
    struct Valor {
        // A pointer to member lets the loop below create the edit and store it in the right public
        // field, so a new value needs only one more line in the table.
        ui::data::DBEdit* TF_NotasEntradaDetalhe::*membro;
        const char* nome;
        const char* rotulo;
        const char* campo;
    };
    const Valor valores[] = {
        {&TF_NotasEntradaDetalhe::DBEdit_TotalProdutos, "DBEdit_TotalProdutos", "Total Produtos", "TOTAL_PRODUTOS"},
        {&TF_NotasEntradaDetalhe::DBEdit_Descontos, "DBEdit_Descontos", "Descontos", "DESCONTOS"},
        {&TF_NotasEntradaDetalhe::DBEdit_Frete, "DBEdit_Frete", "Frete", "FRETE"},
        {&TF_NotasEntradaDetalhe::DBEdit_Despesas, "DBEdit_Despesas", "Despesas Acess.", "DESPESAS_ACESSORIAS"},
        {&TF_NotasEntradaDetalhe::DBEdit_ValorIPI, "DBEdit_ValorIPI", "Valor IPI", "VALOR_IPI"},
        {&TF_NotasEntradaDetalhe::DBEdit_SubstituicaoICMS, "DBEdit_SubstituicaoICMS", "ICMS Subst.", "SUBSTITUICAO_ICMS"},
        {&TF_NotasEntradaDetalhe::DBEdit_ValorServico, "DBEdit_ValorServico", "Valor Serviço", "VALOR_SERVICO"},
        {&TF_NotasEntradaDetalhe::DBEdit_ValorTotal, "DBEdit_ValorTotal", "Valor Total", "VALOR_TOTAL"},
    };
    // Each edit is 102 wide and starts 110 after the one before, which leaves a gap of 8. The
    // eight start at 8, 118 and so on up to 778 and end at 880, within the group's 898. A ninth
    // would not fit.
    int x = 8;
    for (const Valor& v : valores) {
        this->*v.membro = campo(this, GroupBoxValores, f, v.nome, v.rotulo, v.campo, x, 16, 102);
        x += 110;
    }
    DBEdit_Descontos->OnExit = [this](ui::Component* s) { DBEdit_DescontosExit(s); };

    // Complement: transport, purchase order, weights and freight cities.
    GroupBoxComplemento = construcao::Cria<ui::GroupBox>(this, p, "GroupBoxComplemento", "Complemento");
    GroupBoxComplemento->setBounds(8, 240, 898, 172);
    PanelTransporte = construcao::Cria<ui::Panel>(this, GroupBoxComplemento, "PanelTransporte");
    // Both panels of this group are aligned to the top, so the second moves up when the first is
    // hidden. Together they take 80 + 67 = 147 of the group's height of 172.
    PanelTransporte->setAlign(ui::Align::Top);
    PanelTransporte->setHeight(80);
    PanelTransporte->setCaption("");
    PanelTransporte->setBevelOuter(ui::BevelCut::None);
    // Two rows: the freight mode (wide enough for its longest description), the carrier
    // and the plate; below them the transport mode.
    ui::Panel* t = PanelTransporte;
    // The combo compares TIPO_FRETE with the CODIGO column of the list, that is 'C' or 'F' for
    // modes 0 and 1 and the number as text for the others.
    DBCombo_ModalidadeFrete = listaCombo(this, t, f, "DBCombo_ModalidadeFrete", "Modalidade Frete", "TIPO_FRETE",
                                    DS_ModalidadeFrete, "CODIGO", "DESCRICAO", 6, 2, 380);
    Label_ModalidadeFrete = find<ui::Label>("Label_DBCombo_ModalidadeFrete");
    DBEdit_Transportadora =
        campo(this, t, f, "DBEdit_Transportadora", "Transportadora", "SEQUENCIAL_TRANSPORTADORA", 394, 2, 60);
    Label_Transportadora = find<ui::Label>("Label_DBEdit_Transportadora");
    b_transportadora = busca(this, t, "b_transportadora", 456, 2);
    DBText_Transportadora =
        descricao(this, t, f, "DBText_Transportadora", "RAZAO_SOCIAL_TRANSPORTADORA", 482, 2, 230);
    liga(DBEdit_Transportadora, &TF_NotasEntradaDetalhe::DBEdit_TransportadoraExit, b_transportadora,
         &TF_NotasEntradaDetalhe::b_transportadoraClick);
    DBEdit_Placa = campo(this, t, f, "DBEdit_Placa", "Placa Veículo / UF", "PLACA_VEICULO", 720, 2, 70);
    Label_Placa = find<ui::Label>("Label_DBEdit_Placa");
    Label_Placa->setWidth(110);
    DBEdit_UFPlaca = campo(this, t, f, "DBEdit_UFPlaca", "", "UF_PLACA", 794, 2, 36);
    find<ui::Label>("Label_DBEdit_UFPlaca")->setVisible(false);   // the plate label covers both edits
    DBEdit_ModalidadeTransporte = campo(this, t, f, "DBEdit_ModalidadeTransporte", "Modalidade Transporte",
                                        "CODIGO_MODALIDADE_TRANSPORTE", 6, 41, 130);
    Label_ModalidadeTransporte = find<ui::Label>("Label_DBEdit_ModalidadeTransporte");
    b_modalidade_transporte = busca(this, t, "b_modalidade_transporte", 138, 41);
    DBText_ModalidadeTransporte =
        descricao(this, t, f, "DBText_ModalidadeTransporte", "DESCRICAO_MODALIDADE_TRANSP", 164, 41, 300);
    liga(DBEdit_ModalidadeTransporte, &TF_NotasEntradaDetalhe::DBEdit_ModalidadeTransporteExit,
         b_modalidade_transporte, &TF_NotasEntradaDetalhe::b_modalidade_transporteClick);

    PanelOrdemCompra = construcao::Cria<ui::Panel>(this, GroupBoxComplemento, "PanelOrdemCompra");
    PanelOrdemCompra->setAlign(ui::Align::Top);
    PanelOrdemCompra->setHeight(67);
    PanelOrdemCompra->setCaption("");
    PanelOrdemCompra->setBevelOuter(ui::BevelCut::None);
    ui::Panel* o = PanelOrdemCompra;
    DBEdit_OrdemCompra = campo(this, o, f, "DBEdit_OrdemCompra", "Ordem Compra", "ID_ORDEM_COMPRA_GADO", 6, 4, 70);
    Label_OrdemCompra = find<ui::Label>("Label_DBEdit_OrdemCompra");
    b_ordem_compra = busca(this, o, "b_ordem_compra", 78, 4);
    // No leave handler is attached to the purchase order: it has only the button and F3.
    liga(DBEdit_OrdemCompra, nullptr, b_ordem_compra, &TF_NotasEntradaDetalhe::b_ordem_compraClick);
    DBEdit_PesoBruto = campo(this, o, f, "DBEdit_PesoBruto", "Peso Bruto", "PESO_BRUTO", 110, 4, 80);
    DBEdit_PesoLiquido = campo(this, o, f, "DBEdit_PesoLiquido", "Peso Líquido", "PESO_LIQUIDO", 198, 4, 80);
    DBEdit_OrigemFrete = campo(this, o, f, "DBEdit_OrigemFrete", "Origem Frete", "ORIGEM_FRETE", 286, 4, 60);
    b_origem_frete = busca(this, o, "b_origem_frete", 348, 4);
    DBText_OrigemFrete = descricao(this, o, f, "DBText_OrigemFrete", "CID_ORIG_DESC", 374, 4, 150);
    liga(DBEdit_OrigemFrete, &TF_NotasEntradaDetalhe::DBEdit_OrigemFreteExit, b_origem_frete,
         &TF_NotasEntradaDetalhe::b_origem_freteClick);
    DBEdit_DestinoFrete = campo(this, o, f, "DBEdit_DestinoFrete", "Destino Frete", "DESTINO_FRETE", 532, 4, 60);
    b_destino_frete = busca(this, o, "b_destino_frete", 594, 4);
    DBText_DestinoFrete = descricao(this, o, f, "DBText_DestinoFrete", "CID_DEST_DESC", 620, 4, 150);
    // The destination city has no F3 key.
    liga(DBEdit_DestinoFrete, &TF_NotasEntradaDetalhe::DBEdit_DestinoFreteExit, b_destino_frete,
         &TF_NotasEntradaDetalhe::b_destino_freteClick, false);

    // Energy bill and stamped invoice.
    PanelEnergia = construcao::Cria<ui::Panel>(this, p, "PanelEnergia");
    PanelEnergia->setBounds(8, 414, 440, 42);
    PanelEnergia->setCaption("");
    PanelEnergia->setBevelOuter(ui::BevelCut::None);
    DBCombo_TipoLigacao = listaCombo(this, PanelEnergia, f, "DBCombo_TipoLigacao", "Tipo Ligação", "CODIGO_TIPO_LIGACAO",
                                dsTipoLigacao, "CODIGO", "DESCRICAO", 0, 2, 210);
    DBCombo_GrupoTensao = listaCombo(this, PanelEnergia, f, "DBCombo_GrupoTensao", "Grupo Tensão", "CODIGO_GRUPO_TENSAO",
                                dsGrupoTensao, "CODIGO", "DESCRICAO", 218, 2, 210);
    PanelTimbrado = construcao::Cria<ui::Panel>(this, p, "PanelTimbrado");
    PanelTimbrado->setBounds(456, 414, 450, 42);
    PanelTimbrado->setCaption("");
    PanelTimbrado->setBevelOuter(ui::BevelCut::None);
    DBEdit_NumeroTimbrado =
        campo(this, PanelTimbrado, f, "DBEdit_NumeroTimbrado", "Número Timbrado", "NUMERO_TIMBRADO", 0, 2, 120);
    // The stamp number and its validity are read-only here, but leaving the number still runs its
    // handler.
    DBEdit_NumeroTimbrado->setReadOnly(true);
    DBEdit_NumeroTimbrado->OnExit = [this](ui::Component* s) { DBEdit_NumeroTimbradoExit(s); };
    DBEdit_ValidadeTimbrado =
        campo(this, PanelTimbrado, f, "DBEdit_ValidadeTimbrado", "Validade", "DATA_VALIDADE", 128, 2, 90);
    DBEdit_ValidadeTimbrado->setReadOnly(true);
    auto* lp = construcao::Cria<ui::Label>(this, PanelTimbrado, "Label_DBCombo_FormaPagamento", "Forma Pagamento");
    lp->setBounds(226, 2, 120, 14);
    DBCombo_FormaPagamento = construcao::Cria<ui::data::DBComboBox>(this, PanelTimbrado, "DBCombo_FormaPagamento");
    DBCombo_FormaPagamento->setBounds(226, 18, 120, 21);
    // The two texts are stored in the invoice exactly as written here, so changing one changes the
    // stored data and not only the display.
    DBCombo_FormaPagamento->items().add("CONTADO");
    DBCombo_FormaPagamento->items().add("CREDITO");
    DBCombo_FormaPagamento->setDataSource(f);
    DBCombo_FormaPagamento->setDataField("FORMA_PAGAMENTO");

    // Observations.
    auto memo = [this, p, f](const char* nome, const char* rotulo, const char* campoMemo, int x) {
        auto* l = construcao::Cria<ui::Label>(this, p, std::string("Label_") + nome, rotulo);
        l->setBounds(x, 458, 440, 14);
        auto* m = construcao::MemoLigado(this, p, nome, f, campoMemo, x, 474, 440, 64);
        // Tab moves on to the next control instead of being typed into the text.
        m->setWantTabs(false);
        m->setTabStop(true);
        // Both observation columns hold 512 characters.
        m->setMaxLength(512);
        return m;
    };
    DBMemo_Observacoes = memo("DBMemo_Observacoes", "Observação", "OBSERVACOES", 8);
    DBMemo_ObservacaoLivro = memo("DBMemo_ObservacaoLivro", "Observação Livro Fiscal", "OBSERVACAO_MANUAL_LIVRO", 466);
}

void TF_NotasEntradaDetalhe::criaPaginasItens() {
    // The menu is created with this form as its owner, so it is not deleted by hand.
    PopupItens = new ui::PopupMenu(this);
    PopupItens->setName("PopupItens");
    ModificaItem1 = construcao::Item(PopupItens, "ModificaItem1", "&Modifica", "Enter");
    ModificaItem1->OnClick = [this](ui::Component* s) { b_modifica_itemClick(s); };

    struct ColunaItem {
        const char* campo;
        const char* titulo;
        int largura;
        bool servicos;   // also on the services grid
    };
    // One table feeds two grids. All 15 columns go to the materials grid; the services grid leaves
    // out the two marked false and so has 13.
    const ColunaItem colunas[] = {
        {"CODIGO_MATERIAL", "Material", 60, true},
        {"CODIGO_MATERIAL_FORNECEDOR", "Cód Fabricante", 90, false},
        {"NOME_MATERIAL", "Nome", 200, true},
        {"NOTA_REMESSA", "Nota Remessa", 92, false},
        {"CODIGO_ALMOXARIFADO", "Almox.", 46, true},
        {"QUANTIDADE_CONVERSAO", "Quantidade", 80, true},
        {"UNIDADE_ENTRADA", "Und", 36, true},
        {"VALOR_UNITARIO_ITEM", "Unitário", 90, true},
        {"VALOR_TOTAL", "Valor Total", 90, true},
        {"ICMS", "ICMS", 50, true},
        {"PERCENTUAL_DESCONTO", "% Desconto", 80, true},
        {"VALOR_DESCONTO", "Desconto", 70, true},
        {"PERCENTUAL_ACRESCIMO", "% Acréscimo", 84, true},
        {"VALOR_ACRESCIMO", "Acréscimo", 70, true},
        {"CUSTO_MEDIO_1", "Custo Médio", 80, true},
    };
    // Builds a page with a button bar and a grid over the item dataset. Both pages made with it
    // share dataset, menu and handler, so they show the same current item. Only the columns
    // differ, and the title of the material code.
    auto grade = [&](ui::TabSheet* pagina, const char* nome, const char* botao, bool servicos,
                     ui::SpeedButton*& modifica) {
        auto* barra = construcao::Cria<ui::Panel>(this, pagina, std::string("Panel_") + nome);
        barra->setAlign(ui::Align::Top);
        barra->setHeight(40);
        barra->setCaption("");
        barra->setBevelOuter(ui::BevelCut::None);
        modifica = construcao::BotaoComDica(this, barra, botao, "&Modifica", "Modifica o item");
        modifica->setBounds(4, 4, 80, 32);
        // Starts disabled; building the page does not yet say whether there is an item to change.
        modifica->setEnabled(false);
        modifica->OnClick = [this](ui::Component* s) { b_modifica_itemClick(s); };
        auto* g = construcao::Cria<ui::data::DBGrid>(this, pagina, nome);
        g->setAlign(ui::Align::Client);
        g->setReadOnly(true);
        g->setTabStop(true);
        g->setDataSource(DS_Item_Entrada);
        g->setPopupMenu(PopupItens);
        for (const ColunaItem& c : colunas) {
            if (servicos && !c.servicos) continue;
            ui::data::Column* col = g->addColumn(c.campo, servicos && std::string(c.campo) == "CODIGO_MATERIAL"
                                                              ? "Serviço"
                                                              : c.titulo);
            col->setWidth(c.largura);
        }
        g->OnDblClick = [this](ui::Component* s) { b_modifica_itemClick(s); };
        // The grid pointer is captured by value, since the local variable is gone by the time a
        // title is clicked.
        g->OnTitleClick = [g](ui::Component*, ui::data::Column* c) { OrdenaConsultaPorColuna(g, c); };
        return g;
    };
    DBGrid_Itens = grade(TabSheet2, "DBGrid_Itens", "b_modifica_item", false, b_modifica_item);
    DBGrid_Servicos = grade(TabSheet10, "DBGrid_Servicos", "b_modifica_servico", true, b_modifica_servico);

    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
        bool destaque;
    };
    // A builder like the one above for item pages with their own datasets. The handler comes as a
    // pointer to member, so button and double-click run the same method; unlike above, a click on
    // a title does not sort.
    auto pagina = [this](ui::TabSheet* aba, const char* nome, const char* botao, db::DataSource* fonteGrade,
                         ui::PopupMenu* menu, void (TF_NotasEntradaDetalhe::*modifica)(ui::Component*),
                         ui::SpeedButton*& b, std::initializer_list<Coluna> cols) {
        auto* barra = construcao::Cria<ui::Panel>(this, aba, std::string("Panel_") + nome);
        barra->setAlign(ui::Align::Top);
        barra->setHeight(40);
        barra->setCaption("");
        barra->setBevelOuter(ui::BevelCut::None);
        b = construcao::BotaoComDica(this, barra, botao, "&Modifica", "Modifica o item");
        b->setBounds(4, 4, 80, 32);
        b->setEnabled(false);
        b->OnClick = [this, modifica](ui::Component* s) { (this->*modifica)(s); };
        auto* g = construcao::Cria<ui::data::DBGrid>(this, aba, nome);
        g->setAlign(ui::Align::Client);
        g->setReadOnly(true);
        g->setTabStop(true);
        g->setDataSource(fonteGrade);
        // The menu is optional: the page of described items passes none.
        if (menu) g->setPopupMenu(menu);
        for (const Coluna& c : cols) {
            ui::data::Column* col = g->addColumn(c.campo, c.titulo);
            col->setWidth(c.largura);
            // Marks the total column with the information background colour.
            if (c.destaque) col->setColor(ui::clInfoBk);
        }
        g->OnDblClick = [this, modifica](ui::Component* s) { (this->*modifica)(s); };
        return g;
    };
    DBGrid_ItemNota = pagina(TabSheet7, "DBGrid_ItemNota", "b_modifica_item_nota", DS_ItemNotaServico, nullptr,
                             &TF_NotasEntradaDetalhe::b_modifica_item_notaClick, b_modifica_item_nota,
                             {{"DESCRICAO", "Produto", 240, false},
                              {"CODIGO_UNIDADE_MEDIDA", "Unid", 40, false},
                              {"PESO", "Peso", 80, false},
                              {"QUANTIDADE", "Quantidade", 80, false},
                              {"VALOR_UNITARIO", "Valor Unitário", 90, false},
                              {"VALOR_TOTAL", "Valor Total", 90, true},
                              {"ALIQUOTA_ICMS", "Alíquota ICMS", 84, false},
                              {"REDUCAO_ICMS", "Redução ICMS", 84, false}});

    PopupItemEspecie = new ui::PopupMenu(this);
    PopupItemEspecie->setName("PopupItemEspecie");
    ModificaEspecie1 = construcao::Item(PopupItemEspecie, "ModificaEspecie1", "Modifica", "Enter");
    ModificaEspecie1->setEnabled(false);
    ModificaEspecie1->OnClick = [this](ui::Component*) { b_modifica_item_especie->click(); };
    DBGrid_ItemEspecie = pagina(TabSheet8, "DBGrid_ItemEspecie", "b_modifica_item_especie", DS_ItemEspecieNota,
                                PopupItemEspecie, &TF_NotasEntradaDetalhe::b_modifica_item_especieClick,
                                b_modifica_item_especie,
                                {{"DESCRICAO", "Produto", 240, false},
                                 {"CODIGO_UNIDADE_MEDIDA", "Unid", 40, false},
                                 {"QUANTIDADE", "Quantidade", 80, false},
                                 {"VALOR_UNITARIO", "Valor Unitário", 90, false},
                                 {"VALOR_TOTAL", "Valor Total", 90, true},
                                 {"ALIQUOTA_ICMS", "Alíquota ICMS", 84, false}});

    PopupItemDevolucao = new ui::PopupMenu(this);
    PopupItemDevolucao->setName("PopupItemDevolucao");
    AdicionaDevolucao1 = construcao::Item(PopupItemDevolucao, "AdicionaDevolucao1", "&Adiciona", "Ins");
    ModificaDevolucao1 = construcao::Item(PopupItemDevolucao, "ModificaDevolucao1", "&Modifica", "Enter");
    ExcluiDevolucao1 = construcao::Item(PopupItemDevolucao, "ExcluiDevolucao1", "&Exclui", "Ctrl+Del");
    // The inherited menu layout keeps its add and delete entries, but they are hidden and
    // disabled: the items of a return can only be modified here.
    for (ui::MenuItem* m : {AdicionaDevolucao1, ExcluiDevolucao1}) {
        m->setVisible(false);
        m->setEnabled(false);
    }
    ModificaDevolucao1->setEnabled(false);
    ModificaDevolucao1->OnClick = [this](ui::Component* s) { b_modifica_item_devolucaoClick(s); };
    DBGrid_ItemDevolucao = pagina(TabSheet4, "DBGrid_ItemDevolucao", "b_modifica_item_devolucao", DS_Item_Devolucao,
                                  PopupItemDevolucao, &TF_NotasEntradaDetalhe::b_modifica_item_devolucaoClick,
                                  b_modifica_item_devolucao,
                                  {{"CODIGO_PRODUTO", "Produto", 80, false},
                                   {"DESCRICAO_PRODUTO", "Descrição", 220, false},
                                   {"QUANTIDADE", "Quantidade", 80, false},
                                   {"PESO", "Peso", 70, false},
                                   {"CODIGO_UNIDADE_MEDIDA", "Unid", 40, false},
                                   {"VALOR_UNITARIO", "Valor Unitário", 90, false},
                                   {"VALOR_TOTAL", "Valor Total", 90, true}});
}

void TF_NotasEntradaDetalhe::criaPaginaImpostos() {
    GroupBoxTributacao = construcao::Cria<ui::GroupBox>(this, TabSheet3, "GroupBoxTributacao", "ICMS/IPI/PIS/COFINS/ISS");
    // The upper group has a fixed height and the lower one takes the rest of the page.
    // MostraFolders makes the upper one taller, from 208 to 253, for some invoices.
    GroupBoxTributacao->setAlign(ui::Align::Top);
    GroupBoxTributacao->setHeight(208);
    auto* barra = construcao::Cria<ui::Panel>(this, GroupBoxTributacao, "Panel_Tributacao");
    barra->setAlign(ui::Align::Top);
    barra->setHeight(38);
    barra->setCaption("");
    barra->setBevelOuter(ui::BevelCut::None);
    b_update_tributacao = construcao::BotaoComDica(this, barra, "b_update_tributacao", "M&odifica", "Modifica a linha");
    b_update_tributacao->setBounds(4, 3, 80, 32);
    b_update_tributacao->OnClick = [this](ui::Component* s) { b_update_tributacaoClick(s); };
    PopupTributacao = new ui::PopupMenu(this);
    PopupTributacao->setName("PopupTributacao");
    Adicionar1 = construcao::Item(PopupTributacao, "Adicionar1", "Adicionar", "Ins");
    ModificaTributacao1 = construcao::Item(PopupTributacao, "ModificaTributacao1", "Modifica", "Enter");
    Excluir1 = construcao::Item(PopupTributacao, "Excluir1", "Excluir", "Ctrl+Del");
    // Adding and deleting are not offered for these tax lines, in keeping with the dataset, which
    // has only a modify statement.
    Adicionar1->setVisible(false);
    Excluir1->setVisible(false);
    ModificaTributacao1->OnClick = [this](ui::Component*) { b_update_tributacao->click(); };
    DBGrid_Tributacao = construcao::Cria<ui::data::DBGrid>(this, GroupBoxTributacao, "DBGrid_Tributacao");
    DBGrid_Tributacao->setAlign(ui::Align::Client);
    DBGrid_Tributacao->setReadOnly(true);
    DBGrid_Tributacao->setDataSource(ds_grid_tributacao);
    DBGrid_Tributacao->setPopupMenu(PopupTributacao);
    const std::pair<const char*, const char*> colunas[] = {
        {"TIPO_IMPOSTO", "Tipo Imposto"}, {"CODIGO_NATUREZA_OPERACAO", "Natureza"},
        {"DESCRICAO_NATUREZA_OPERACAO", "Descrição"}, {"TRIBUTACAO", "Tipo"}, {"BASE_CALCULO", "Base Cálculo"},
        {"ALIQUOTA", "Aliquota"}, {"IMPOSTO_CREDITADO", "Valor Imposto"}, {"OBSERVACOES", "Observações"}};
    for (const auto& [c, titulo] : colunas) DBGrid_Tributacao->addColumn(c, titulo)->setWidth(100);
    DBGrid_Tributacao->OnDblClick = [this](ui::Component*) {
        // The test matters because FormShow disables the button for one configured country;
        // without it a double-click would get round that lock.
        if (b_update_tributacao->enabled()) b_update_tributacao->click();
    };

    GroupBoxOutrosImpostos = construcao::Cria<ui::GroupBox>(this, TabSheet3, "GroupBoxOutrosImpostos", "Outros Impostos");
    GroupBoxOutrosImpostos->setAlign(ui::Align::Client);
    auto* barra2 = construcao::Cria<ui::Panel>(this, GroupBoxOutrosImpostos, "Panel_OutraTributacao");
    barra2->setAlign(ui::Align::Top);
    barra2->setHeight(38);
    barra2->setCaption("");
    barra2->setBevelOuter(ui::BevelCut::None);
    b_adiciona_outra = construcao::BotaoComDica(this, barra2, "b_adiciona_outra", "A&diciona", "Adiciona um imposto");
    b_adiciona_outra->setBounds(4, 3, 80, 32);
    b_modifica_outra = construcao::BotaoComDica(this, barra2, "b_modifica_outra", "Modifica", "Modifica o imposto");
    b_modifica_outra->setBounds(88, 3, 80, 32);
    b_exclui_outra = construcao::BotaoComDica(this, barra2, "b_exclui_outra", "Exclui   ", "Exclui o imposto");
    b_exclui_outra->setBounds(172, 3, 80, 32);
    // Adding and modifying share one handler, which receives the pressed button as its sender and
    // can tell the two apart by it.
    b_adiciona_outra->OnClick = [this](ui::Component* s) { b_outra_tributacaoClick(s); };
    b_modifica_outra->OnClick = [this](ui::Component* s) { b_outra_tributacaoClick(s); };
    b_exclui_outra->OnClick = [this](ui::Component* s) { b_exclui_outraClick(s); };
    PopupOutraTributacao = new ui::PopupMenu(this);
    PopupOutraTributacao->setName("PopupOutraTributacao");
    Adiciona2 = construcao::Item(PopupOutraTributacao, "Adiciona2", "Adiciona", "Ins");
    Modifica2 = construcao::Item(PopupOutraTributacao, "Modifica2", "Modifica", "Enter");
    Exclui2 = construcao::Item(PopupOutraTributacao, "Exclui2", "Exclui", "Ctrl+Del");
    // The menu entries press the buttons instead of calling the handler, so the handler sees a
    // button as sender whichever way the command was given.
    Adiciona2->OnClick = [this](ui::Component*) { b_adiciona_outra->click(); };
    Modifica2->OnClick = [this](ui::Component*) { b_modifica_outra->click(); };
    Exclui2->OnClick = [this](ui::Component*) { b_exclui_outra->click(); };
    DBGrid_OutraTributacao = construcao::Cria<ui::data::DBGrid>(this, GroupBoxOutrosImpostos, "DBGrid_OutraTributacao");
    DBGrid_OutraTributacao->setAlign(ui::Align::Client);
    DBGrid_OutraTributacao->setReadOnly(true);
    DBGrid_OutraTributacao->setDataSource(DS_Outra_Tributacao);
    DBGrid_OutraTributacao->setPopupMenu(PopupOutraTributacao);
    const std::pair<const char*, const char*> outras[] = {{"NOME_IMPOSTO", "Imposto"},
                                                          {"CODIGO_NATUREZA_OPERACAO", "Natureza"},
                                                          {"BASE_CALCULO", "Base Cálculo"},
                                                          {"ALIQUOTA", "Alíquota"},
                                                          {"IMPOSTO_CREDITADO", "Valor"}};
    for (const auto& [c, titulo] : outras) DBGrid_OutraTributacao->addColumn(c, titulo)->setWidth(120);
    DBGrid_OutraTributacao->OnDblClick = [this](ui::Component*) {
        // FormShow disables this button for a return invoice, and a double-click respects that.
        if (b_modifica_outra->enabled()) b_modifica_outra->click();
    };
}

// ---------------------------------------------------------------- helpers

db::DataSet& TF_NotasEntradaDetalhe::Nota() const {
    // MainTable is preferred once it is set. Before that the dataset of the source given to the
    // constructor is used; FormCreate already depends on this, because it passes the invoice to
    // two of the item screens.
    if (MainTable) return *MainTable;
    return *fonte_->dataSet();
}

// Insert counts as editing too, so callers may write fields in either state without calling edit
// again.
bool TF_NotasEntradaDetalhe::emEdicao() const {
    const db::DataSet& n = Nota();
    return n.state() == db::DataSetState::Edit || n.state() == db::DataSetState::Insert;
}

void TF_NotasEntradaDetalhe::garanteEdicao() {
    // Has to precede any write to an invoice field. On a row already being edited or inserted it
    // does nothing, so repeated calls are harmless.
    if (!emEdicao()) Nota().edit();
}

// Looks at the description of the origin, not at the letter that origem() returns. The two are
// used side by side in FormShow and MostraFolders, and a return is recognised only by this text.
bool TF_NotasEntradaDetalhe::notaDevolucao() const { return texto(Nota().findField("DESC_ORIGEM")) == "DEVOLUCAO"; }

std::string TF_NotasEntradaDetalhe::origem() const { return texto(Nota().findField("ORIGEM")); }

void TF_NotasEntradaDetalhe::reabre(db::Query* q, const std::function<void(db::Query&)>& parametros) {
    // Closing first is what makes the open read again, and the parameters are set in between.
    // Without a parameter function the query keeps the values it had.
    q->close();
    if (parametros) parametros(*q);
    q->open();
}

int TF_NotasEntradaDetalhe::CodigoPaisEmpresa() {
    // Looks up the country of the invoice's own company, joined through its country id.
    // PaisConfiguracao below reads the system-wide setting instead, and the two may differ. A
    // company not found gives 0.
    const core::Variant v = Funcoes::BuscaCampo("velta_fis.pais, velta_fis.empresa", "pais.codigo_pais",
                                                "empresa.codigo_empresa", "pais.id_pais = empresa.id_pais",
                                                Nota().fieldByName("CODIGO_EMPRESA").value());
    return v.isNull() ? 0 : v.toInt();
}

int TF_NotasEntradaDetalhe::PaisConfiguracao() const {
    // The configuration is read through the list screen, which opens that query when it is shown.
    // Without a list, or with the query closed or empty, the answer is 0 and no country rule
    // applies.
    db::Query* c = F_NotasEntrada ? F_NotasEntrada->Q_ConfigVelta : nullptr;
    if (!c || !c->active() || c->isEmpty()) return 0;
    return inteiro(c->findField("CODIGO_PAIS_EMPRESA"));
}

void TF_NotasEntradaDetalhe::recusa(const std::string& textoMensagem, ui::MsgDlgType tipo, ui::WinControl* foco) {
    // The message comes first, then the focus goes to the field concerned if it can take it, and
    // the abort is last, because it ends the running command.
    ui::messageDlg(textoMensagem, tipo, ui::MsgDlgBtn::OK);
    if (foco && foco->canFocus()) foco->setFocus();
    core::abort();
}

// ---------------------------------------------------------------- creation and showing

void TF_NotasEntradaDetalhe::FormCreate(ui::Component* Sender) {
    TF_DetailGrid2::FormCreate(Sender);
    ui::Application& app = ui::application();
    // The item screen is optional: with no creation hook telaItem_ stays null, and the code that
    // uses it tests for that.
    if (const TelaItemEntrada& item = TelaItemEntradaInstalada(); item.cria) telaItem_ = item.cria(&app);
    TelaOutraTributacao = ui::make<TF_NotasEntradaDetalheOutraTributacao>(&app, this);
    // Depends on the datasets from the constructor. This screen and the three item screens get
    // this form as owner, the others the application; FormDestroy frees them all the same way.
    TelaTributacao = ui::make<TF_NotasEntradaDetalheTributacao>(this, ds_grid_tributacao);
    F_NotasEntradaDetalheOutraTributacao = TelaOutraTributacao;
    F_NotasEntradaDetalheTributacao = TelaTributacao;
    TelaItemNota = ui::make<TF_NotasEntradaDetalheItemNota>(this, DS_ItemNotaServico);
    // Receives the invoice dataset as it is now, by address, so that screen keeps working on this
    // dataset for its whole life.
    TelaItemEspecie = ui::make<TF_NotasEntradaDetalheItemEspecie>(this, DS_ItemEspecieNota, &Nota());
    TelaItemDevolucao = ui::make<TF_NotasEntradaDetalheItemDevolucao>(this, DS_Item_Devolucao, &Nota());
    // The cost and freight screens work through small owner objects that are members here, so they
    // must not outlive this form; FormDestroy sees to that.
    TelaCusto = ui::make<TF_NotasEntradaDetalheCusto>(&app, &donoDistribuicao_);
    TelaFrete = ui::make<TF_NotasEntradaFrete>(&app, &donoFrete_);
    F_NotasEntradaDetalheCusto = TelaCusto;
    F_NotasEntradaFrete = TelaFrete;
    OnDestroy = [this](ui::Component* s) { FormDestroy(s); };
}

void TF_NotasEntradaDetalhe::FormDestroy(ui::Component*) {
    try {
        // Puts the database flag set by FormShow back to 0. A failure is swallowed so that the
        // screens below are still freed.
        SetarNotaSuprimento(0);
    } catch (const std::exception&) {
        // The connection may be gone when the program ends.
    }
    // The same steps repeat for each screen: take the pointer, clear the member, clear the global
    // if it is this form's, then free. Clearing first means that code run during the free finds
    // null and not a dying object.
    if (TF_DetailGrid2* item = telaItem_) {
        telaItem_ = nullptr;
        item->free();
    }
    if (TF_NotasEntradaDetalheOutraTributacao* o = TelaOutraTributacao) {
        TelaOutraTributacao = nullptr;
        // The test is needed because a second header screen may have registered its own helper
        // here since.
        if (F_NotasEntradaDetalheOutraTributacao == o) F_NotasEntradaDetalheOutraTributacao = nullptr;
        o->free();
    }
    if (TF_NotasEntradaDetalheTributacao* t = TelaTributacao) {
        TelaTributacao = nullptr;
        if (F_NotasEntradaDetalheTributacao == t) F_NotasEntradaDetalheTributacao = nullptr;
        t->free();
    }
    if (TF_NotasEntradaDetalheItemNota* t = TelaItemNota) {
        TelaItemNota = nullptr;
        t->free();
    }
    if (TF_NotasEntradaDetalheItemEspecie* t = TelaItemEspecie) {
        TelaItemEspecie = nullptr;
        t->free();
    }
    if (TF_NotasEntradaDetalheItemDevolucao* t = TelaItemDevolucao) {
        TelaItemDevolucao = nullptr;
        t->free();
    }
    if (TF_NotasEntradaDetalheCusto* c = TelaCusto) {
        TelaCusto = nullptr;
        if (F_NotasEntradaDetalheCusto == c) F_NotasEntradaDetalheCusto = nullptr;
        c->free();
    }
    if (TF_NotasEntradaFrete* f = TelaFrete) {
        TelaFrete = nullptr;
        if (F_NotasEntradaFrete == f) F_NotasEntradaFrete = nullptr;
        f->free();
    }
}

void TF_NotasEntradaDetalhe::FormShow(ui::Component* Sender) {
    db::DataSet& n = Nota();
    // Sets the invoice key on a query; used as it is where the key is the only parameter and
    // called from longer functions where there are more.
    const auto chaveNota = [&n](db::Query& q) {
        q.paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(n.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    };
    // The freight flag as a number, passed to both tax queries as their FRETE parameter. Null
    // counts as 0.
    const double frete = inteiro(n.findField("EH_FRETE"));

    // Several header screens may exist, each with its own helpers. The globals have to follow the
    // one being shown, or a command would reach the helper of another invoice.
    F_NotasEntradaDetalheOutraTributacao = TelaOutraTributacao;
    F_NotasEntradaDetalheTributacao = TelaTributacao;
    F_NotasEntradaDetalheCusto = TelaCusto;
    F_NotasEntradaFrete = TelaFrete;
    // 1.
    ExibeChaveAcesso();
    // The substitution ICMS is only displayed; the menu colour marks it as locked.
    DBEdit_SubstituicaoICMS->setEnabled(false);
    DBEdit_SubstituicaoICMS->setColor(ui::clMenu);
    PageControl1->setActivePage(TabSheet1);
    FirstTabField = DBEdit_Categoria;
    // The inherited step runs after the first page and the first field are set, so it finds the
    // screen in its starting position.
    TF_DetailGrid2::FormShow(Sender);

    // 2.
    reabre(Q_Parametros, [&n](db::Query& q) {
        q.paramByName("CODIGO_EMPRESA").setValue(n.fieldByName("CODIGO_EMPRESA").value());
    });
    GERAR_ITEM_ENTRADA = inteiro(Funcoes::LeConfiguracao("GERAR_ITEM_ENTRADA"));
    // Starts the invoice as one whose taxes have not been touched; a value left from the previous
    // invoice would otherwise carry over.
    alterou_tributacao = false;

    // 3.
    const bool devolucao = notaDevolucao();
    // A return is addressed to a customer, so caption, document number and name all switch to the
    // customer columns together. MostraFolders decides the same again, taking the category into
    // account.
    Label_Parte->setCaption(devolucao ? "Cliente" : "Fornecedor");
    DBEdit_CgcFornecedor->setDataField(devolucao ? "CGC_CLIENTE" : "CGC_FORNECEDOR");
    DBEdit_RazaoSocial->setDataField(devolucao ? "RAZAO_SOCIAL_CLIENTE" : "RAZAO_SOCIAL_FORNECEDOR");
    if (devolucao) B_Sair->setEnabled(true);

    // 4.
    reabre(Q_Titulo_Pagar, chaveNota);
    // From here the dependent datasets are read for this invoice. They are needed below: the
    // layout steps look at flags and pages, and the totals and grids show their rows.
    reabre(Q_Vencimentos_Nota, chaveNota);
    reabre(Q_Item_Entrada, chaveNota);
    reabre(Q_Frete_Nota, [&n](db::Query& q) {
        q.paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(n.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    });
    reabre(Q_UF);
    reabre(Q_Grid_Tributacao, [&](db::Query& q) {
        chaveNota(q);
        q.paramByName("FRETE").setAsFloat(frete);
    });
    // Read once before the query is reopened; it replaces the starting value 55 set when the
    // dataset was built.
    const int pais = CodigoPaisEmpresa();
    reabre(Q_Outra_Tributacao, [&](db::Query& q) {
        chaveNota(q);
        q.paramByName("CODIGO_PAIS").setAsFloat(pais);
        q.paramByName("FRETE").setAsFloat(frete);
    });

    // 5. Document number, complement and accounting panel by configuration.
    const bool comDocumento = inteiro(Funcoes::LeConfiguracao("DOCUMENTO_NOTA_ENTRADA")) == 1;
    DBEdit_Documento->setVisible(comDocumento);
    Label_Documento->setVisible(comDocumento);
    // Without the document edit, the complement moves from 522 to 426, into the place of the
    // hidden edit, and its "a" from 511 to 418, so no gap is left.
    DBEdit_Complemento->setLeft(comDocumento ? 522 : 426);
    Label_a->setLeft(comDocumento ? 511 : 418);
    // Gives the document edit the complement's place in the tab order, so that Tab goes through
    // them as they stand on screen.
    DBEdit_Documento->setTabOrder(DBEdit_Complemento->tabOrder());
    const bool complemento = inteiro(Funcoes::LeConfiguracao("VISUALIZA_NUMERO_COMPLEMENTO")) == 1;
    DBEdit_Complemento->setVisible(complemento);
    Label_a->setVisible(complemento);
    // Only the starting state: MostraFolders may still hide this panel when the category asks for
    // the cost object on each item.
    PanelContabil->setVisible(inteiro(Funcoes::LeConfiguracao("UTILIZA_OBJETO_CUSTO_ENTRADA")) == 1);

    // 6.
    reabre(qryTipoLigacao);
    reabre(qryGrupoTensao);
    // Runs after both lists have been read, since it may put defaults from them into the invoice.
    ConfiguraLigacaoTensao();

    // 7.
    if (n.state() == db::DataSetState::Edit) numero_antigo = inteiro(n.findField("NOTA_ENTRADA"));

    // 8.
    const std::string org = origem();
    // Disabling the group locks every value in it at once for origin "R". The single fields keep
    // their own state and are set further down.
    GroupBoxValores->setEnabled(org != "R");

    // 9. Item pages.
    const bool produtor = org == "F" || org == "E";
    const int automatica = inteiro(n.findField("AUTOMATICA"));
    // First choice of the item page, by origin alone. Origins "F" and "E" use the species page
    // when AUTOMATICA is not 0 and the described-items page otherwise; other invoices use the
    // materials page. MostraFolders then refines this with the category's flags.
    if (!devolucao) {
        TabSheet4->setTabVisible(false);
        b_adiciona_outra->setEnabled(true);
        b_exclui_outra->setEnabled(true);
        if (!produtor) {
            TabSheet2->setTabVisible(true);
            GroupBoxComplemento->setVisible(true);
            PanelOrdemCompra->setVisible(true);
            PanelOrdemCompra->setHeight(67);
            TabSheet7->setTabVisible(false);
            TabSheet8->setTabVisible(false);
            nota_suprimento = true;
        } else {
            TabSheet2->setTabVisible(false);
            TabSheet8->setTabVisible(automatica != 0);
            TabSheet7->setTabVisible(automatica == 0);
            // Only the dataset of the page in use is read.
            if (automatica != 0) reabre(Q_ItemEspecieNota, chaveNota);
            else reabre(Q_ItemNotaServico, chaveNota);
            nota_suprimento = false;
        }
    } else {
        TabSheet2->setTabVisible(false);
        TabSheet7->setTabVisible(false);
        TabSheet8->setTabVisible(false);
        TabSheet4->setTabVisible(true);
        // A return keeps the taxes it has: adding and deleting are off here, and modifying is
        // switched off further down.
        for (ui::SpeedButton* b : {b_adiciona_outra, b_exclui_outra}) b->setEnabled(false);
        for (ui::MenuItem* m : {Adicionar1, Excluir1, Adiciona2, Exclui2}) m->setEnabled(false);
        reabre(Q_Item_Devolucao, chaveNota);
        nota_suprimento = false;
    }

    // 10.
    MostraFolders();
    // Tells the database package whether this is a supply invoice, 1 for those on the materials
    // page and 0 for the rest. FormDestroy sets it back to 0.
    SetarNotaSuprimento(nota_suprimento ? 1 : 0);

    // 11. Value fields by origin.
    auto totais = [this](bool habilitados) {
        // Product total and invoice total go together, and the colour follows the state so that a
        // locked field also looks locked.
        for (ui::data::DBEdit* e : {DBEdit_TotalProdutos, DBEdit_ValorTotal}) {
            e->setEnabled(habilitados);
            e->setColor(habilitados ? ui::clWindow : ui::clMenu);
        }
    };
    if (produtor) {
        DBEdit_PropriedadeRural->setEnabled(true);
        b_propriedade->setEnabled(true);
        // On origins "F" and "E" the totals may be typed only by users the check allows.
        totais(usuario_autorizado_alterar_notas());
    } else if (org == "D") {
        // For origin "D" the e-document's status decides: at "A" the whole group is locked.
        // Otherwise the group is enabled first and the totals are set afterwards; the other way
        // round, enabling the group would undo the limit on the totals.
        if (texto(n.findField("SITUACAO_NFE")) != "A") {
            Funcoes::HabilitaControles(GroupBoxValores, true);
            DBEdit_PropriedadeRural->setEnabled(false);
            b_propriedade->setEnabled(false);
            GroupBoxComplemento->setVisible(false);
            totais(usuario_autorizado_alterar_notas());
        } else {
            Funcoes::HabilitaControles(GroupBoxValores, false);
        }
    } else if (!devolucao) {
        // For the remaining invoices that are not returns, the rural property does not apply and
        // the totals are free.
        DBEdit_PropriedadeRural->setEnabled(false);
        b_propriedade->setEnabled(false);
        totais(true);
    }

    // 12.
    Valida_UF_Destino();

    // 13.
    plano_contas_unificado = inteiro(Funcoes::LeConfiguracao("PLANO_CONTAS_UNIFICADO"));
    // With a unified chart of accounts the commitment code holds an account, so it is checked on
    // opening, but only for a row in edit.
    if (plano_contas_unificado == 1 && n.state() == db::DataSetState::Edit) {
        db::Field& e = n.fieldByName("CODIGO_EMPENHO");
        verifica_conta_contabil(campos::numero(&e));
    }
    Label_Empenho->setCaption(plano_contas_unificado == 1 ? "Conta Contábil" : "Empenho");

    // 14.
    v_AlterouQuery = false;
    v_ConfirmaAlteracao = false;
    // Comes after MostraFolders, which has the last word on whether the page of returned items is
    // visible.
    if (TabSheet4->tabVisible()) {
        b_adiciona_outra->setEnabled(false);
        b_modifica_outra->setEnabled(false);
        Modifica2->setEnabled(false);
    }

    // 15. The payable titles show on every invoice; the cost distribution by
    // origin and configuration.
    TabSheetVencimentos->setTabVisible(true);
    // A null setting means the date was never configured, and the cost page then stays hidden even
    // for origin "M".
    TabSheet9->setTabVisible(org == "M" && !Funcoes::LeConfiguracao("DATA_SISTEMA_CUSTO_NE").isNull());

    // 16.
    if (plano_contas_unificado == 1) {
        // With the unified chart the account already stands in the commitment column, so that
        // column is renamed and the two account columns are hidden. The other branch restores all
        // of it, because the same screen is shown again for other invoices.
        PanelRateio->setVisible(!TabSheet2->tabVisible());
        if (auto* c = DBGrid_Custo->columnByField("DESCRICAO_EMPENHO")) c->setTitleCaption("Conta Contábil");
        if (auto* c = DBGrid_Custo->columnByField("CONTA")) c->setVisible(false);
        if (auto* c = DBGrid_Custo->columnByField("DESCRICAO_CONTA_CONTABIL")) c->setVisible(false);
    } else {
        PanelRateio->setVisible(false);
        if (auto* c = DBGrid_Custo->columnByField("DESCRICAO_EMPENHO")) c->setTitleCaption("Empenho");
        if (auto* c = DBGrid_Custo->columnByField("CONTA")) c->setVisible(true);
        if (auto* c = DBGrid_Custo->columnByField("DESCRICAO_CONTA_CONTABIL")) c->setVisible(true);
    }

    // 17.
    reabre(Q_DistribuicaoCusto, chaveNota);
    reabre(Q_Total_Custo, chaveNota);
    {
        db::Field* d = n.findField("DESCONTOS");
        // Both copies start equal, so the discount counts as unchanged until the user edits it. A
        // null discount is taken as 0.
        new_descontos = old_descontos = d && !d->isNull() ? d->asFloat() : 0.0;
    }

    // 18. Country rules.
    const bool paraguai = PaisConfiguracao() == 5860;
    PanelTimbrado->setVisible(paraguai);
    GroupBoxTributacao->setCaption(paraguai ? "IVA" : "ICMS/IPI/PIS/COFINS/ISS");
    // Tax lines cannot be modified under this country's rules. The grid's double-click checks the
    // button, so it is blocked as well.
    b_update_tributacao->setEnabled(!paraguai);
    ModificaTributacao1->setEnabled(!paraguai);
    if (auto* c = DBGrid_Itens->columnByField("ICMS")) c->setTitleCaption(paraguai ? "IVA" : "ICMS");

    // What the opening set on the invoice (the category's party and transport
    // rules, the energy-bill defaults) is the screen's own: closing with
    // nothing changed since asks nothing and leaves the invoice as stored.
    GuardaLinhaAberta();
}

void TF_NotasEntradaDetalhe::MostraFolders() {
    // Lays out the pages and panels from the category's flags, the origin and the kind of invoice.
    // The order matters: the item page is chosen before the services page, and the complement
    // group before the freight rule, because the later steps look at what the earlier ones made
    // visible.
    db::DataSet& n = Nota();
    const std::string org = origem();
    const bool produtor = org == "F" || org == "E";
    const bool devolucao = notaDevolucao();

    // 1.
    PanelTransporte->setVisible(false);
    // Both start hidden. If the category is not found the method returns early and they stay so.
    GroupBoxComplemento->setVisible(false);

    const core::Variant categoria = n.fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").value();
    // 2.
    if (emEdicao()) {
        // Looks the category up under its activity and permission rules. If it may not be used,
        // the name is emptied while the code stays, and the two values read from it keep what they
        // had.
        auto q = consulta("Q_CategoriaPermitida", SQL_CategoriaPermitida);
        q->paramByName("SEQUENCIAL_CATEGORIA_ENTRADA").setValue(categoria);
        q->open();
        if (!q->isEmpty()) {
            // Written through atribui, so opening an invoice whose category name is already right
            // does not mark the row as changed.
            atribui(n.fieldByName("NOME_CATEGORIA"), q->fieldByName("DESCRICAO").value());
            vnotaTransferenciaICMS = q->fieldByName("NOTA_TRANSFERENCIA_ICMS").isNull()
                                         ? 0.0
                                         : q->fieldByName("NOTA_TRANSFERENCIA_ICMS").asFloat();
            V_PossuiRegimeEspecial = q->fieldByName("POSSUI_REGIME_ESPECIAL").asFloat();
        } else {
            atribui(n.fieldByName("NOME_CATEGORIA"), core::Variant(std::string()));
        }
    }

    // 3.
    auto q = consulta("Q_CategoriaFlags", SQL_CategoriaFlags);
    q->paramByName("SEQUENCIAL_CATEGORIA_ENTRADA").setValue(categoria);
    q->open();
    // Without a category there are no flags to go by; pages and fields remain as FormShow set
    // them.
    if (q->isEmpty()) return;
    auto flag = [&q](const char* c) { return inteiro(q->findField(c)); };

    // 4.
    if (emEdicao()) atribui(n.fieldByName("IMPRIME_NOTA"), core::Variant(flag("IMPRIME_NOTA_DEVOLUCAO")));

    // 5.
    if (!devolucao) {
        // A category that neither moves stock nor marks a complement has no materials page. Either
        // flag is enough: with ESTOQUE 0 and NOTA_COMPLEMENTO 1 the page still shows.
        if (flag("ESTOQUE") != 1 && flag("NOTA_COMPLEMENTO") != 1) {
            TabSheet2->setTabVisible(false);
        } else if (!produtor) {
            TabSheet2->setTabVisible(true);
        } else {
            TabSheet2->setTabVisible(false);
            // The same choice as in FormShow, repeated because the page may have to be set again
            // from the category.
            const bool especie = inteiro(n.findField("AUTOMATICA")) != 0;
            TabSheet8->setTabVisible(especie);
            TabSheet7->setTabVisible(!especie);
        }
    } else {
        TabSheet2->setTabVisible(false);
        TabSheet7->setTabVisible(false);
        TabSheet8->setTabVisible(false);
        TabSheet4->setTabVisible(true);
    }

    // 6. Complement group.
    GroupBoxComplemento->setVisible(true);
    // Height 0 as well as hidden, and 67 again where the panel is needed.
    PanelOrdemCompra->setVisible(false);
    PanelOrdemCompra->setHeight(0);
    auto modalidadeTransporte = [this](bool v) {
        // The element type is written out because the list mixes labels, edits, buttons and texts;
        // from different pointer types the compiler could not deduce a common one.
        for (ui::Control* c : std::initializer_list<ui::Control*>{Label_ModalidadeTransporte, DBEdit_ModalidadeTransporte,
                                                                  b_modalidade_transporte, DBText_ModalidadeTransporte})
            c->setVisible(v);
    };
    auto transportadoraEPlaca = [this](bool v) {
        for (ui::Control* c : std::initializer_list<ui::Control*>{Label_Transportadora, DBEdit_Transportadora,
                                                                  b_transportadora, DBText_Transportadora, Label_Placa,
                                                                  DBEdit_Placa, DBEdit_UFPlaca})
            c->setVisible(v);
    };
    // For origins "F" and "E" the transport data is shown but locked, without the transport mode.
    if (produtor) {
        PanelTransporte->setVisible(true);
        Label_ModalidadeFrete->setVisible(true);
        DBCombo_ModalidadeFrete->setVisible(true);
        transportadoraEPlaca(true);
        modalidadeTransporte(false);
        Funcoes::HabilitaControles(PanelTransporte, false);
    } else if (flag("IMPORTACAO") == 1 || (flag("REGISTRO_88_GRF") == 1 && org == "M")) {
        PanelTransporte->setVisible(true);
        Label_ModalidadeFrete->setVisible(true);
        DBCombo_ModalidadeFrete->setVisible(true);
        transportadoraEPlaca(true);
        modalidadeTransporte(true);
        Funcoes::HabilitaControles(PanelTransporte, true);
        PanelOrdemCompra->setVisible(true);
        PanelOrdemCompra->setHeight(67);
        // Weights and freight cities show for both kinds of category here, but the purchase order
        // only when it is not an import.
        const bool pedido = flag("IMPORTACAO") != 1;
        for (ui::Control* c : std::initializer_list<ui::Control*>{Label_OrdemCompra, DBEdit_OrdemCompra, b_ordem_compra})
            c->setVisible(pedido);
    } else {
        // No transport data applies, so the hidden fields are emptied as well; otherwise old
        // values would be saved without the user seeing them. Null fields are left alone, which
        // keeps an untouched row unmodified.
        GroupBoxComplemento->setVisible(false);
        if (emEdicao())
            for (const char* c : {"CODIGO_MODALIDADE_TRANSPORTE", "SEQUENCIAL_TRANSPORTADORA", "PLACA_VEICULO", "UF_PLACA",
                                  "DESCRICAO_MODALIDADE_TRANSP", "RAZAO_SOCIAL_TRANSPORTADORA", "PESO_LIQUIDO",
                                  "PESO_BRUTO"})
                if (db::Field* f = n.findField(c); f && !f->isNull()) f->clear();
    }

    // 7.
    reabre(Q_ModalidadeFrete, [this](db::Query& m) {
        // The version comes from the parameters of the invoice's company, which FormShow has
        // opened before. A closed or empty query, or an empty text, gives "3.10".
        const std::string versao =
            Q_Parametros->active() && !Q_Parametros->isEmpty() ? texto(Q_Parametros->findField("VERSAO_XML")) : "3.10";
        m.paramByName("VERSAO_XML_NFE").setAsString(versao.empty() ? "3.10" : versao);
    });
    // A freight category that got no transport panel above still shows the freight mode, alone and
    // locked. When the panel is already visible, this step must not take its fields away.
    if (flag("FRETE") == 1 && !PanelTransporte->visible()) {
        GroupBoxComplemento->setVisible(true);
        PanelTransporte->setVisible(true);
        Label_ModalidadeFrete->setVisible(true);
        DBCombo_ModalidadeFrete->setVisible(true);
        modalidadeTransporte(false);
        transportadoraEPlaca(false);
        Funcoes::HabilitaControles(PanelTransporte, false);
    }
    // Hidden whatever the category; nothing later in this method shows it again.
    TabSheetRateioFrete->setTabVisible(false);

    // 8. Taxes page.
    const int livro = flag("LIVRO_FISCAL"), debito = flag("CONTA_DEBITO");
    // The page appears when either flag is set. The upper group belongs to the fiscal book flag,
    // the lower one to the debit account flag.
    TabSheet3->setTabVisible(livro != 0 || debito != 0);
    if (TabSheet3->tabVisible()) {
        GroupBoxTributacao->setVisible(livro == 1);
        // Grows the upper group from 208 to 253 for the invoices that also show the lower one. The
        // height is not set back here.
        if ((debito == 1 && org == "M") || produtor || devolucao) GroupBoxTributacao->setHeight(253);
        GroupBoxOutrosImpostos->setVisible(debito == 1 || produtor || devolucao);
    }

    // 9.
    if (inteiro(Funcoes::LeConfiguracao("UTILIZA_OBJETO_CUSTO_ENTRADA")) == 1 &&
        flag("OBJETO_CUSTO_ITEM_NOTA_ENTRADA") == 1)
        PanelContabil->setVisible(false);

    // 10. Party.
    garanteEdicao();
    // A party is kept in one of two sets of fields. The number of the kind that does not apply is
    // cleared, so that an invoice never holds a supplier and a customer number together. Both
    // branches write to the invoice, hence the edit state before them.
    if (devolucao || flag("DEVOLUCAO") == 1) {
        Label_Parte->setCaption("Cliente");
        DBEdit_CgcFornecedor->setDataField("CGC_CLIENTE");
        DBEdit_RazaoSocial->setDataField("RAZAO_SOCIAL_CLIENTE");
        if (!n.fieldByName("CGC_FORNECEDOR").isNull()) n.fieldByName("CGC_FORNECEDOR").clear();
    } else {
        Label_Parte->setCaption("Fornecedor");
        DBEdit_CgcFornecedor->setDataField("CGC_FORNECEDOR");
        DBEdit_RazaoSocial->setDataField("RAZAO_SOCIAL_FORNECEDOR");
        if (!n.fieldByName("CGC_CLIENTE").isNull()) n.fieldByName("CGC_CLIENTE").clear();
    }

    // 11. Services page.
    const bool descricaoOuEspecie = TabSheet7->tabVisible() || TabSheet8->tabVisible();
    // The services page takes the place of the materials page, and both show the same items. It
    // gives way to the described-items and species pages, and for a freight category also to the
    // page of returned items. For example SERVICOS 1 on origin "M" shows services and hides
    // materials.
    if ((flag("SERVICOS") == 1 && !descricaoOuEspecie) ||
        (flag("FRETE") == 1 && !TabSheet4->tabVisible() && !descricaoOuEspecie)) {
        TabSheet10->setTabVisible(true);
        TabSheet2->setTabVisible(false);
    } else {
        TabSheet10->setTabVisible(false);
    }
}

void TF_NotasEntradaDetalhe::Valida_UF_Destino() {
    // Reset first, so that a category that is not found leaves 0 and not the value of the previous
    // invoice.
    vRealizaApontamentoRetornoNotaRemessa = 0;
    auto q = consulta("Q_CategoriaUF", SQL_CategoriaFlags);
    q->paramByName("SEQUENCIAL_CATEGORIA_ENTRADA").setValue(Nota().fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").value());
    q->open();
    if (q->isEmpty()) return;
    vRealizaApontamentoRetornoNotaRemessa = inteiro(q->findField("REALIZAR_APONTAMENTO_RET_REM"));
    // The destination state belongs to freight invoices only. Its list is read just when the combo
    // shows, which is why the query is separate from the one for the other state.
    if (inteiro(q->findField("FRETE")) == 1) {
        Label_UFDestino->setVisible(true);
        DBCombo_UFDestino->setVisible(true);
        reabre(Q_UF_Destino);
    } else {
        Label_UFDestino->setVisible(false);
        DBCombo_UFDestino->setVisible(false);
        Q_UF_Destino->close();
        // A state left from an earlier freight category is removed once the combo is hidden. The
        // row goes into edit only when there is something to clear.
        if (db::Field* f = Nota().findField("UF_DESTINO"); f && !f->isNull()) {
            garanteEdicao();
            f->clear();
        }
    }
}

void TF_NotasEntradaDetalhe::ExibeChaveAcesso() {
    db::DataSet& n = Nota();
    const core::Variant eletronico = Funcoes::BuscaCampo("VELTA_FIS.MODELO_DOCUMENTO_EFD", "ELETRONICO",
                                                         "ID_MODELO_DOCUMENTO_EFD", "",
                                                         n.fieldByName("ID_MODELO_DOCUMENTO_EFD").value());
    // The key may be typed only when the document model is electronic and the invoice is not one
    // printed here. With IMPRIME_NOTA 0 and ELETRONICO 1 the edit is open; any other pair locks
    // it.
    const bool habilita = inteiro(n.findField("IMPRIME_NOTA")) == 0 && inteiro(eletronico) == 1;
    DBEdit_ChaveAcessoNFe->setEnabled(habilita);
    DBEdit_ChaveAcessoNFe->setColor(habilita ? ui::clWindow : ui::clMenu);
}

void TF_NotasEntradaDetalhe::ConfiguraLigacaoTensao() {
    db::DataSet& n = Nota();
    // These three document models show the energy panel. The comparison is by text, so the leading
    // zero of "06" counts.
    const std::string modelo = texto(n.findField("CODIGO_MODELO_DOCUMENTO"));
    if (modelo == "06" || modelo == "28" || modelo == "29") {
        PanelEnergia->setVisible(true);
        auto q = consulta("Q_ParametroMateriais",
                          "SELECT CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO FROM VELTA_MAT.PARAMETRO_MATERIAIS\n"
                          " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
        q->paramByName("CODIGO_EMPRESA").setValue(n.fieldByName("CODIGO_EMPRESA").value());
        q->open();
        if (q->isEmpty()) return;
        for (const char* c : {"CODIGO_TIPO_LIGACAO", "CODIGO_GRUPO_TENSAO"}) {
            db::Field& atual = n.fieldByName(c);
            db::Field& padrao = q->fieldByName(c);
            // The company's default fills in only what is missing: a current value of null or 0
            // takes a default of 2, while a current 3 stays. A null or zero default changes
            // nothing, and the row is then not put into edit.
            if ((atual.isNull() || atual.asFloat() == 0) && !padrao.isNull() && padrao.asFloat() > 0) {
                garanteEdicao();
                atual.setValue(padrao.value());
            }
        }
        return;
    }
    PanelEnergia->setVisible(false);
    // A null value counts as 0 already and stays as it is.
    for (const char* c : {"CODIGO_TIPO_LIGACAO", "CODIGO_GRUPO_TENSAO"}) {
        db::Field& f = n.fieldByName(c);
        // Outside the energy models both codes are set to 0, since their combos are hidden and a
        // stored value would go unnoticed.
        if (!f.isNull() && f.asFloat() != 0) {
            garanteEdicao();
            f.setAsInteger(0);
        }
    }
}

void TF_NotasEntradaDetalhe::ExibePlacaVeiculo(bool exibe) {
    // Touches only the plate, its state and their shared label; the carrier keeps its visibility,
    // unlike in the layout step that switches them together.
    Label_Placa->setVisible(exibe);
    DBEdit_Placa->setVisible(exibe);
    DBEdit_UFPlaca->setVisible(exibe);
}

void TF_NotasEntradaDetalhe::SetarNotaSuprimento(int suprimento) {
    // Runs a block that sets the package's value and commits. The commit ends the current
    // transaction of the connection, so this must not be called between writes that have to
    // succeed or fail together.
    db::Query q("Q_SetarNotaSuprimento");
    framework::NaConexaoModulo(q);
    q.setSql("Begin\n"
             "  Velta_mat.pkg_nota_entrada.set_nota_suprimento(:p_nota_suprimento);\n"
             "commit;\n"
             "End;");
    q.paramByName("p_nota_suprimento").setAsInteger(suprimento);
    q.execSQL();
}

void TF_NotasEntradaDetalhe::PageControl1Change(ui::Component*) {
    db::DataSet& n = Nota();
    const auto chaveNota = [&n](db::Query& q) {
        q.paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(n.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    };
    // Costs and their totals are read again at each change of page, so the figures follow what was
    // saved on the others. Rows are fetched by the invoice's key, as in FormShow.
    reabre(Q_DistribuicaoCusto, chaveNota);
    reabre(Q_Total_Custo, chaveNota);
    // The tax lines are read again only on entering their page.
    if (PageControl1->activePage() == TabSheet3)
        reabre(Q_Grid_Tributacao, [&](db::Query& q) {
            chaveNota(q);
            q.paramByName("FRETE").setAsFloat(inteiro(n.findField("EH_FRETE")));
        });
    // Taking the source away and giving it back makes the grid bind to the items afresh.
    DBGrid_Itens->setDataSource(nullptr);
    DBGrid_Itens->setDataSource(DS_Item_Entrada);
    if (PageControl1->activePage() == TabSheet2 && Q_Item_Entrada->active()) {
        // Moving forward and back to the first row raises the dataset's scroll events. The
        // materials page therefore opens on its first item, whichever item was current before.
        Q_Item_Entrada->next();
        Q_Item_Entrada->first();
    }
}
