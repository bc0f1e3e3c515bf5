// The header's "Financeiro" page (the invoice's financial cost distribution,
// edited row by row in the cost-row screen and checked here before each post)
// and its "Rateio de Frete" page (the freight links this invoice carries,
// edited in the freight-link screen).
#include "framework/CamposLinha.h"
#include "framework/C_EntryGrid2.h"
#include "incoming/costs/ConsultasCustos.h"
#include "framework/Construcao.h"
#include "incoming/costs/RegrasCustos.h"
#include "incoming/costs/SqlCustos.h"
#include "U_NotasEntradaDetalhe.h"
#include "incoming/costs/U_NotasEntradaDetalheCusto.h"
#include "incoming/costs/U_NotasEntradaFrete.h"
#include "framework/U_PesquisaGlobal5.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

// The :OLD_ prefix asks for the key as it was when the row was read, so the statement still finds
// the row after an edit. SEQUENCIAL_NOTA_ENTRADA and ORIGEM are left out of the SET list: a change
// can neither move a cost row to another invoice nor alter its origin, which is written by the
// insert alone.
const char* const SQL_Upd_Distribuicao_Modifica =
    "UPDATE VELTA_MAT.NOTA_ENTRADA_CUSTO\n"
    "   SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO,\n"
    "       CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL, VALOR = :VALOR\n"
    " WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO";
// Each parameter is filled from the dataset field of the same name. The key, the invoice and
// ORIGEM are set in Q_DistribuicaoCustoNewRecord, so a row added by another route must supply them
// itself.
const char* const SQL_Upd_Distribuicao_Insere =
    "INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO\n"
    "  (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, CODIGO_CONTA_CONTABIL,\n"
    "   VALOR, ORIGEM)\n"
    "VALUES (:ID_NOTA_ENTRADA_CUSTO, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO,\n"
    "        :CODIGO_CONTA_CONTABIL, :VALOR, :ORIGEM)";
const char* const SQL_Upd_Distribuicao_Exclui =
    "DELETE FROM VELTA_MAT.NOTA_ENTRADA_CUSTO WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO";

// The invoice's cost rows of a budget account that the items' distribution made.
const char* const SQL_validaAlteracaoDistribuicao =
    "SELECT NC.ID_NOTA_ENTRADA_CUSTO FROM VELTA_MAT.NOTA_ENTRADA_CUSTO NC\n"
    " WHERE NC.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND NC.CODIGO_EMPENHO = :CODIGO_EMPENHO\n"
    "   AND EXISTS (SELECT 1 FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA OC\n"
    "                WHERE OC.SEQUENCIAL_NOTA_ENTRADA = NC.SEQUENCIAL_NOTA_ENTRADA\n"
    "                  AND OC.CODIGO_EMPENHO = NC.CODIGO_EMPENHO)";

// Mind the two roles of an invoice here. The parameter is called SEQUENCIAL_NOTA_ENTRADA but is
// compared with SEQUENCIAL_NOTA_FRETE: the invoice on screen is the freight side. The joined N and
// F describe the other side, the invoice the freight is linked to and its supplier. If invoice 10
// carries the freight of 7 and 8, opening 10 lists 7 and 8, and opening 7 does not list 10.
const char* const SQL_Frete_Nota =
    "SELECT FN.SEQUENCIAL_FRETE_NOTA_ENTRADA, FN.SEQUENCIAL_NOTA_FRETE, FN.SEQUENCIAL_NOTA_ENTRADA,\n"
    "       N.NOTA_ENTRADA, N.SERIE, N.ESPECIE, N.DATA_ENTRADA, N.VALOR_TOTAL, F.RAZAO_SOCIAL, F.CODIGO_FORNECEDOR\n"
    "  FROM VELTA_MAT.FRETE_NOTA_ENTRADA FN\n"
    "  JOIN VELTA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = FN.SEQUENCIAL_NOTA_ENTRADA\n"
    "  JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR\n"
    " WHERE FN.SEQUENCIAL_NOTA_FRETE = :SEQUENCIAL_NOTA_ENTRADA\n"
    " ORDER BY FN.SEQUENCIAL_FRETE_NOTA_ENTRADA";
// Only the link's two invoice numbers are written. The other columns of the freight query come
// from its joins, which is why b_modifica_freteClick reads the query again after a change.
const char* const SQL_Upd_Frete_Modifica =
    "UPDATE VELTA_MAT.FRETE_NOTA_ENTRADA\n"
    "   SET SEQUENCIAL_NOTA_FRETE = :SEQUENCIAL_NOTA_FRETE, SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    " WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA";
const char* const SQL_Upd_Frete_Insere =
    "INSERT INTO VELTA_MAT.FRETE_NOTA_ENTRADA (SEQUENCIAL_FRETE_NOTA_ENTRADA, SEQUENCIAL_NOTA_FRETE,\n"
    "       SEQUENCIAL_NOTA_ENTRADA)\n"
    "VALUES (:SEQUENCIAL_FRETE_NOTA_ENTRADA, :SEQUENCIAL_NOTA_FRETE, :SEQUENCIAL_NOTA_ENTRADA)";
const char* const SQL_Upd_Frete_Exclui =
    "DELETE FROM VELTA_MAT.FRETE_NOTA_ENTRADA WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA";

// ---- checks before a cost row is posted (parameters :CODIGO_EMPENHO,
// :CODIGO_OBJETO_CUSTO, :CODIGO_EMPRESA, :CONTA)

// Classic chart: the cost object linked to the budget account for the
// company and granted to the user.
const char* const SQL_ParClassico = "SELECT 1 FROM VELTA_GER.OBJETO_CUSTO O WHERE O.CODIGO_OBJETO_CUSTO = "
                                    ":CODIGO_OBJETO_CUSTO AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO") " AND "
                                    OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO");
// Unified chart: an active cost object granted to the user, with the account
// numbered like the budget account usable for the company.
const char* const SQL_ParUnificado =
    "SELECT 1 FROM VELTA_GER.OBJETO_CUSTO O, VELTA_FIS.CONTA_CONTABIL C WHERE O.CODIGO_OBJETO_CUSTO = "
    ":CODIGO_OBJETO_CUSTO AND O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO")
    " AND C.CONTA = :CODIGO_EMPENHO AND " CONTA_DA_EMPRESA("C");
// Finds a row only when the budget account's group has TIPO 'D' or 'I'. An account with no group
// fails too, because a null ID_GRUPO_EMPENHO joins to nothing.
const char* const SQL_GrupoDespesa =
    "SELECT 1 FROM VELTA_GER.EMPENHO E, VELTA_GER.GRUPO_EMPENHO G WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO "
    "AND G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')";
// The account of the row's CONTA for the company (childless or not).
const char* const SQL_ContaDaLinha =
    "SELECT C.CODIGO_CONTA_CONTABIL, VELTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) FILHOS "
    "FROM VELTA_FIS.CONTA_CONTABIL C WHERE C.CONTA = :CONTA AND (C.CODIGO_EMPRESA = :CODIGO_EMPRESA OR "
    "C.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM VELTA_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA_FILIAL = "
    ":CODIGO_EMPRESA)) ORDER BY FILHOS";
// Used under the unified chart, where the code of a budget account is also the CONTA number of a
// ledger account. Both halves must hold: the budget account is active with TIPO_EMPENHO_FINANCEIRO
// = 1, and an account with the same number passes the company condition.
const char* const SQL_EmpenhoFinanceiro =
    "SELECT 1 FROM VELTA_GER.EMPENHO E WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.ATIVO = 1 "
    "AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL C WHERE "
    "C.CONTA = E.CODIGO_EMPENHO AND " CONTA_DA_EMPRESA("C") ")";

const char* const SQL_TabelaRateio =
    "SELECT T.ID_TABELA_RATEIO \"Tabela\", T.DESCRICAO \"Descrição\" FROM VELTA_GER.TABELA_RATEIO T";
// The block carries its own commit, so the rows it adds are permanent as soon as it has run, and
// cancelling the header's edit afterwards does not take them back.
const char* const SQL_IncluiRateio =
    " begin     \n"
    "   velta_ger.pkg_tabela_rateio_item.incluir_nota_entrada_custo(:p_id_tabela_rateio, :p_sequencial_nota_entrada); \n"
    "   commit; \n"
    " end;      ";

// Returns a closed query tied to the module's connection, with its SQL set but no parameter
// filled. The caller owns it: the checks keep it in a local variable, while criaDatasetsCusto
// stores it in a member and publishes a plain pointer to it.
std::unique_ptr<db::Query> consulta(const char* nome, const char* sql) {
    auto q = std::make_unique<db::Query>(nome);
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    return q;
}

// Builds the object that writes a query's changes and links the two. The three statements have the
// same type and come in the order change, insert, delete, so the compiler will not notice a swap.
// The result keeps a pointer to q, which therefore has to live at least as long.
std::unique_ptr<db::UpdateSql> atualizacao(const char* nome, db::Query& q, const char* modifica, const char* insere,
                                           const char* exclui) {
    auto u = std::make_unique<db::UpdateSql>(nome);
    u->modifySql().setText(modifica);
    u->insertSql().setText(insere);
    u->deleteSql().setText(exclui);
    u->setDataSet(&q);
    // With cached updates on, a posted row waits in the dataset until the updates are applied, and
    // these three statements then write it. This is needed because a query with joined columns
    // gives no single table to write to directly.
    q.setCachedUpdates(true);
    return u;
}

// Treats null and the empty string alike. Blanks are not trimmed, so a field holding a single
// space counts as filled.
bool vazio(const db::Field& f) { return f.isNull() || f.asString().empty(); }

// Keeps "no date" apart from the number 0, so the date rule can tell a missing setting or entry
// date from a real one.
std::optional<double> dia(const core::Variant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toDouble();
}

// Null stays distinct from 0 here. VerificaPermissaoDistribuicao depends on that and decides for
// itself when a null becomes 0.
std::optional<int> bandeira(const core::Variant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

} // namespace

// ---------------------------------------------------------------- owners seen by the row screens

core::Variant TF_NotasEntradaDetalhe::DonoDistribuicao::EmpresaDocumento() {
    // Read from the header at each call and not kept, so a company changed on the header is seen
    // by the row screen the next time it asks.
    return h_.Nota().fieldByName("CODIGO_EMPRESA").value();
}

void TF_NotasEntradaDetalhe::DonoDistribuicao::AtualizaTotais() {
    // Closing and opening runs the query again with the parameters it already has. This class sets
    // none here, so Q_Total_Custo must have been given its invoice before the first call.
    h_.Q_Total_Custo->close();
    h_.Q_Total_Custo->open();
}

core::Variant TF_NotasEntradaDetalhe::DonoFrete::EmpresaDocumento() {
    return h_.Nota().fieldByName("CODIGO_EMPRESA").value();
}

// ---------------------------------------------------------------- datasets and pages

void TF_NotasEntradaDetalhe::criaDatasetsCusto() {
    // Has to run after Q_DistribuicaoCusto and Q_Total_Custo exist, since both are dereferenced
    // here, and before the page builders. Those pass DS_Total_Custo and DS_Frete_Nota on as plain
    // pointers, so a page built earlier would be bound to whatever the pointer held then.
    updCusto_ = atualizacao("Upd_DistribuicaoCusto", *Q_DistribuicaoCusto, SQL_Upd_Distribuicao_Modifica,
                            SQL_Upd_Distribuicao_Insere, SQL_Upd_Distribuicao_Exclui);
    // The unique_ptr member owns the object and the public pointer is only a view of it. The same
    // pairing is used for the other objects made below, so the public pointers must not be
    // deleted.
    Upd_DistribuicaoCusto = updCusto_.get();
    // The format is set after each opening because it belongs to the field object, looked up by
    // name in the open dataset. It changes the display only: 1234.5 is shown with a thousands
    // separator and two decimals, and the stored value stays 1234.5.
    Q_DistribuicaoCusto->afterOpen = [](db::DataSet& d) {
        if (db::Field* f = d.findField("VALOR")) f->setDisplayFormat(",0.00");
    };
    Q_DistribuicaoCusto->onNewRecord = [this](db::DataSet& d) { Q_DistribuicaoCustoNewRecord(d); };
    // Makes the checks part of posting itself, so they run whichever screen or command posts the
    // row.
    Q_DistribuicaoCusto->beforePost = [this](db::DataSet& d) { Q_DistribuicaoCustoBeforePost(d); };
    Q_DistribuicaoCusto->afterScroll = [this](db::DataSet& d) { Q_DistribuicaoCustoAfterScroll(d); };
    Q_Total_Custo->afterOpen = [](db::DataSet& d) {
        for (const char* c : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
            if (db::Field* f = d.findField(c)) f->setDisplayFormat(",0.00");
    };
    dsTotalCusto_ = std::make_unique<db::DataSource>("DS_Total_Custo", Q_Total_Custo);
    DS_Total_Custo = dsTotalCusto_.get();
    qValidaDistribuicao_ = consulta("Q_validaAlteracaoDistribuicao", SQL_validaAlteracaoDistribuicao);
    Q_validaAlteracaoDistribuicao = qValidaDistribuicao_.get();

    qFrete_ = consulta("Q_Frete_Nota", SQL_Frete_Nota);
    Q_Frete_Nota = qFrete_.get();
    updFrete_ = atualizacao("Upd_Frete_Nota", *Q_Frete_Nota, SQL_Upd_Frete_Modifica, SQL_Upd_Frete_Insere,
                            SQL_Upd_Frete_Exclui);
    Upd_Frete_Nota = updFrete_.get();
    // The handler enables or disables b_modifica_frete, which criaPaginaFrete creates. The freight
    // page must therefore be built before Q_Frete_Nota is first opened.
    Q_Frete_Nota->afterOpen = [this](db::DataSet& d) { Q_Frete_NotaAfterOpen(d); };
    dsFrete_ = std::make_unique<db::DataSource>("DS_Frete_Nota", Q_Frete_Nota);
    DS_Frete_Nota = dsFrete_.get();
}

// Builds the page from the outside in: two panels at the top, the totals at the bottom and the
// grid in the space left. It needs TabSheet9, fonte_, DS_Total_Custo and DS_DistribuicaoCusto to
// be ready.
void TF_NotasEntradaDetalhe::criaPaginaFinanceiro() {
    // The rateio-table panel.
    PanelRateio = construcao::Cria<ui::Panel>(this, TabSheet9, "PanelRateio");
    PanelRateio->setAlign(ui::Align::Top);
    PanelRateio->setHeight(36);
    PanelRateio->setCaption("");
    Label_TabelaRateio = construcao::Cria<ui::Label>(this, PanelRateio, "Label_TabelaRateio", "Tabela de Rateio");
    Label_TabelaRateio->setBounds(6, 11, 90, 14);
    Edit_TabelaRateio = construcao::Cria<ui::Edit>(this, PanelRateio, "Edit_TabelaRateio");
    Edit_TabelaRateio->setBounds(100, 7, 70, 21);
    b_tabela_rateio = construcao::Botao(this, PanelRateio, "b_tabela_rateio", "...");
    b_tabela_rateio->setBounds(172, 7, 23, 22);
    Label_DescricaoRateio = construcao::Cria<ui::Label>(this, PanelRateio, "Label_DescricaoRateio", "");
    Label_DescricaoRateio->setBounds(200, 11, 200, 14);
    b_aplica_rateio = construcao::BotaoComDica(this, PanelRateio, "b_aplica_rateio", "Aplicar Tabela",
                                               "Inclui a distribuição com base na tabela de rateio");
    b_aplica_rateio->setBounds(410, 3, 110, 30);
    b_tabela_rateio->OnClick = [this](ui::Component* s) { b_tabela_rateioClick(s); };
    b_aplica_rateio->OnClick = [this](ui::Component* s) { b_aplica_rateioClick(s); };

    // The button bar.
    PanelBotoesCusto = construcao::Cria<ui::Panel>(this, TabSheet9, "PanelBotoesCusto");
    PanelBotoesCusto->setAlign(ui::Align::Top);
    PanelBotoesCusto->setHeight(38);
    PanelBotoesCusto->setCaption("");
    PanelBotoesCusto->setBevelOuter(ui::BevelCut::None);
    b_adiciona_custo =
        construcao::BotaoComDica(this, PanelBotoesCusto, "b_adiciona_custo", "&Adiciona", "Adiciona uma distribuição");
    b_adiciona_custo->setBounds(4, 3, 80, 32);
    b_modifica_custo =
        construcao::BotaoComDica(this, PanelBotoesCusto, "b_modifica_custo", "M&odifica", "Modifica a distribuição");
    b_modifica_custo->setBounds(88, 3, 80, 32);
    b_exclui_custo =
        construcao::BotaoComDica(this, PanelBotoesCusto, "b_exclui_custo", "E&xclui   ", "Exclui a distribuição");
    b_exclui_custo->setBounds(172, 3, 80, 32);
    b_adiciona_custo->OnClick = [this](ui::Component* s) { b_adiciona_custoClick(s); };
    b_modifica_custo->OnClick = [this](ui::Component* s) { b_modifica_custoClick(s); };
    b_exclui_custo->OnClick = [this](ui::Component* s) { b_exclui_custoClick(s); };
    PopupCusto = new ui::PopupMenu(this);
    PopupCusto->setName("PopupCusto");
    AdicionaCusto1 = construcao::Item(PopupCusto, "AdicionaCusto1", "A&diciona", "Ins");
    ModificaCusto1 = construcao::Item(PopupCusto, "ModificaCusto1", "&Modifica", "Enter");
    ExcluiCusto1 = construcao::Item(PopupCusto, "ExcluiCusto1", "&Exclui", "Ctrl+Del");
    // The menu items go through the buttons instead of calling the handlers, so mouse, menu and
    // shortcut keys share one path. The cost handlers test enabled() on their button themselves,
    // which keeps a disabled command from running by way of the menu.
    AdicionaCusto1->OnClick = [this](ui::Component*) { b_adiciona_custo->click(); };
    ModificaCusto1->OnClick = [this](ui::Component*) { b_modifica_custo->click(); };
    ExcluiCusto1->OnClick = [this](ui::Component*) { b_exclui_custo->click(); };

    // The totals panel.
    PanelTotalCusto = construcao::Cria<ui::Panel>(this, TabSheet9, "PanelTotalCusto");
    PanelTotalCusto->setAlign(ui::Align::Bottom);
    PanelTotalCusto->setHeight(30);
    PanelTotalCusto->setCaption("");
    // Lays out one caption and value pair from a single x. The caption takes 80 pixels and the
    // value 110 more, starting at x + 82. For x = 220 the caption covers 220 to 300 and the value
    // 302 to 412, which leaves 20 pixels before the next pair at 432. A wider value means moving
    // the pairs to its right.
    auto total = [this](const char* nome, const char* rotulo, db::DataSource* fonte, const char* campo, int x) {
        auto* l = construcao::Cria<ui::Label>(this, PanelTotalCusto, std::string("Label_") + nome, rotulo);
        l->setBounds(x, 8, 80, 14);
        auto* t = construcao::Cria<ui::data::DBText>(this, PanelTotalCusto, nome);
        t->setDataSource(fonte);
        t->setDataField(campo);
        t->setAlignment(ui::Alignment::RightJustify);
        t->setBounds(x + 82, 8, 110, 14);
        return t;
    };
    // The invoice total comes from the header's own data source and follows the header record. The
    // two figures beside it come from Q_Total_Custo and change only when that query is run again.
    DBText_ValorNota = total("DBText_ValorNota", "Valor Nota", fonte_, "VALOR_TOTAL", 8);
    DBText_Distribuido = total("DBText_Distribuido", "Distribuído", DS_Total_Custo, "VALOR_DISTRIBUIDO", 220);
    DBText_ADistribuir = total("DBText_ADistribuir", "A Distribuir", DS_Total_Custo, "A_DISTRIBUIR", 432);

    DBGrid_Custo = construcao::Cria<ui::data::DBGrid>(this, TabSheet9, "DBGrid_Custo");
    DBGrid_Custo->setAlign(ui::Align::Client);
    // Nothing is typed in the grid. Rows are changed through the row screen, so the permission and
    // balance checks in the button handlers are not bypassed.
    DBGrid_Custo->setReadOnly(true);
    DBGrid_Custo->setDataSource(DS_DistribuicaoCusto);
    DBGrid_Custo->setPopupMenu(PopupCusto);
    const std::tuple<const char*, const char*, int> colunas[] = {
        {"CODIGO_EMPENHO", "Cód.", 60},         {"DESCRICAO_EMPENHO", "Empenho", 200},
        {"CODIGO_OBJETO_CUSTO", "Cód.", 60},    {"DESCRICAO_OBJETO_CUSTO", "Objeto Custo", 180},
        {"CONTA", "Cód.", 60},                  {"DESCRICAO_CONTA_CONTABIL", "Conta Contábil", 180},
        {"VALOR", "Valor", 100}};
    for (const auto& [c, titulo, largura] : colunas) DBGrid_Custo->addColumn(c, titulo)->setWidth(largura);
    DBGrid_Custo->OnDblClick = [this](ui::Component*) { b_modifica_custo->click(); };
    DBGrid_Custo->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { OrdenaGridPorColuna(DBGrid_Custo, c); };
}

// The invoice's payable titles on a page of their own, which every invoice
// shows: a grid and the add, change and delete commands of the titles.
void TF_NotasEntradaDetalhe::criaVencimentos() {
    // Q_Titulo_Pagar must already exist. The query is shared: VerificaPermissaoDistribuicao
    // reopens it and walks through it, so this grid's current row can move when a cost row is
    // changed or deleted.
    dsTitulo_ = std::make_unique<db::DataSource>("DS_Titulo_Pagar", Q_Titulo_Pagar);
    DS_Titulo_Pagar = dsTitulo_.get();
    GroupBoxVencimentos =
        construcao::Cria<ui::GroupBox>(this, TabSheetVencimentos, "GroupBoxVencimentos", "Vencimentos");
    GroupBoxVencimentos->setAlign(ui::Align::Client);
    auto* barra = construcao::Cria<ui::Panel>(this, GroupBoxVencimentos, "PanelBotoesVencimento");
    barra->setAlign(ui::Align::Top);
    barra->setHeight(38);
    barra->setCaption("");
    barra->setBevelOuter(ui::BevelCut::None);
    b_add_vencimento = construcao::BotaoComDica(this, barra, "b_add_vencimento", "A&diciona", "Adiciona um vencimento");
    b_add_vencimento->setBounds(4, 3, 80, 32);
    b_modifica_vencimento =
        construcao::BotaoComDica(this, barra, "b_modifica_vencimento", "Mo&difica", "Modifica o vencimento");
    b_modifica_vencimento->setBounds(88, 3, 80, 32);
    b_exclui_vencimento =
        construcao::BotaoComDica(this, barra, "b_exclui_vencimento", "Excl&ui   ", "Exclui o vencimento");
    b_exclui_vencimento->setBounds(172, 3, 80, 32);
    b_add_vencimento->OnClick = [this](ui::Component* s) { b_add_vencimentoClick(s); };
    b_modifica_vencimento->OnClick = [this](ui::Component* s) { b_modifica_vencimentoClick(s); };
    b_exclui_vencimento->OnClick = [this](ui::Component* s) { b_exclui_vencimentoClick(s); };
    DBGrid_Vencimentos = construcao::Cria<ui::data::DBGrid>(this, GroupBoxVencimentos, "DBGrid_Vencimentos");
    DBGrid_Vencimentos->setAlign(ui::Align::Client);
    DBGrid_Vencimentos->setReadOnly(true);
    DBGrid_Vencimentos->setDataSource(DS_Titulo_Pagar);
    const std::tuple<const char*, const char*, int> colunas[] = {
        {"NUMERO_TITULO", "Título", 120},       {"DESCRICAO_ESPECIE_TITULO", "Espécie", 140},
        {"DATA_VENCIMENTO", "Vencimento", 90},  {"VALOR", "Valor", 100},
        {"SITUACAO_VENCIMENTO", "Situação", 90}};
    for (const auto& [c, titulo, largura] : colunas) DBGrid_Vencimentos->addColumn(c, titulo)->setWidth(largura);
    // A double click takes the same route as the button, so both end in
    // b_modifica_vencimentoClick.
    DBGrid_Vencimentos->OnDblClick = [this](ui::Component*) { b_modifica_vencimento->click(); };
}

void TF_NotasEntradaDetalhe::criaPaginaFrete() {
    PanelBotoesFrete = construcao::Cria<ui::Panel>(this, TabSheetRateioFrete, "PanelBotoesFrete");
    PanelBotoesFrete->setAlign(ui::Align::Top);
    PanelBotoesFrete->setHeight(38);
    PanelBotoesFrete->setCaption("");
    PanelBotoesFrete->setBevelOuter(ui::BevelCut::None);
    b_modifica_frete = construcao::BotaoComDica(this, PanelBotoesFrete, "b_modifica_frete", "Modifica",
                                                "Modifica o rateio de frete");
    b_modifica_frete->setBounds(4, 3, 80, 32);
    // Starts disabled because no freight link has been read yet. Q_Frete_NotaAfterOpen sets the
    // state again each time the query opens.
    b_modifica_frete->setEnabled(false);
    b_modifica_frete->OnClick = [this](ui::Component* s) { b_modifica_freteClick(s); };
    PopupFrete = new ui::PopupMenu(this);
    PopupFrete->setName("PopupFrete");
    AdicionaFrete1 = construcao::Item(PopupFrete, "AdicionaFrete1", "Adiciona", "Ins");
    ModificaFrete1 = construcao::Item(PopupFrete, "ModificaFrete1", "Modifica", "Enter");
    ExcluiFrete1 = construcao::Item(PopupFrete, "ExcluiFrete1", "Exclui", "Ctrl+Del");
    // Links can only be changed from this page. The add and delete items stay hidden and are given
    // no handler, so showing them again also means writing their commands.
    AdicionaFrete1->setVisible(false);
    ExcluiFrete1->setVisible(false);
    ModificaFrete1->OnClick = [this](ui::Component*) {
        // The test is made here because b_modifica_freteClick looks at the dataset and not at the
        // button's state, unlike the cost handlers.
        if (b_modifica_frete->enabled()) b_modifica_frete->click();
    };
    DBGrid6 = construcao::Cria<ui::data::DBGrid>(this, TabSheetRateioFrete, "DBGrid6");
    DBGrid6->setAlign(ui::Align::Client);
    DBGrid6->setReadOnly(true);
    DBGrid6->setDataSource(DS_Frete_Nota);
    DBGrid6->setPopupMenu(PopupFrete);
    const std::tuple<const char*, const char*, int> colunas[] = {
        {"ESPECIE", "Esp.", 50},           {"NOTA_ENTRADA", "Nota Entrada", 90}, {"SERIE", "Sér.", 50},
        {"CODIGO_FORNECEDOR", "Fornecedor", 80}, {"RAZAO_SOCIAL", "Razão Social", 300}, {"VALOR_TOTAL", "Valor", 110}};
    for (const auto& [c, titulo, largura] : colunas) DBGrid6->addColumn(c, titulo)->setWidth(largura);
}

// ---------------------------------------------------------------- financial distribution

void TF_NotasEntradaDetalhe::gravaCabecalho() {
    // With the header out of edit there is nothing to save, and the call does nothing. Otherwise
    // the header is saved and put back in edit, so the user can go on typing after the cost
    // command that needed the save.
    if (!emEdicao()) return;
    Grava();
    garanteEdicao();
}

void TF_NotasEntradaDetalhe::VerificaDataCusto() {
    // A missing field, a null entry date or an unset parameter reaches the rule as "no date" and
    // not as zero. When the rule finds the entry too early the command ends in recusa. The callers
    // run this first, before the header is saved or a row is created.
    const core::Variant inicio = Funcoes::LeConfiguracao("DATA_SISTEMA_CUSTO_NE");
    const db::Field* entrada = Nota().findField("DATA_ENTRADA");
    if (!custos::EntradaAntesDoCusto(dia(inicio), entrada ? dia(entrada->value()) : std::nullopt)) return;
    recusa("Data de Entrada menor que a Data do Sistema de Custo!!!", ui::MsgDlgType::Warning, nullptr);
}

// Gathers the user's two flags, the approval setting and the titles, and leaves the decision to
// custos::PermissaoAlterarDistribuicao. The exclusao argument selects only the wording of the
// refusal; the rule itself is the same for changing and deleting.
void TF_NotasEntradaDetalhe::VerificaPermissaoDistribuicao(bool exclusao) {
    auto usuario = consulta("Q_UsuarioDistribuicao",
                            "SELECT PERMITE_EXCLUIR_DISTRIB_FIN, ALTERAR_DISTRIBUICAO FROM VELTA_RH.FUNCIONARIO "
                            "WHERE USERNAME = USER");
    usuario->open();
    // Two kinds of absence are kept apart. A database user with no FUNCIONARIO row leaves both
    // values empty, while a row with a null flag gives 0. For example, a row holding null and 1
    // yields permite = 0 and alterar = 1, whereas no row at all yields nothing for either.
    std::optional<int> permite, alterar;
    if (!usuario->isEmpty()) {
        permite = bandeira(usuario->fieldByName("PERMITE_EXCLUIR_DISTRIB_FIN").value());
        if (!permite) permite = 0;
        alterar = bandeira(usuario->fieldByName("ALTERAR_DISTRIBUICAO").value());
        if (!alterar) alterar = 0;
    }
    const bool aprovacao = Funcoes::LeConfiguracao("APROVACAO_PAGAMENTO").toString() == "1";
    std::vector<custos::TituloDistribuicao> titulos;
    // The titles matter only when the approval setting is exactly "1". Otherwise the query is left
    // alone and the rule receives an empty list.
    if (aprovacao) {
        reabre(Q_Titulo_Pagar, [this](db::Query& q) {
            q.paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
        });
        for (Q_Titulo_Pagar->first(); !Q_Titulo_Pagar->eof(); Q_Titulo_Pagar->next()) {
            // A missing column or a null value becomes an empty string, so each title still adds
            // one entry to the list.
            const db::Field* s = Q_Titulo_Pagar->findField("SITUACAO_APROVACAO");
            const db::Field* o = Q_Titulo_Pagar->findField("ORIGEM");
            titulos.push_back({s && !s->isNull() ? s->asString() : "", o && !o->isNull() ? o->asString() : ""});
        }
    }
    // The two refusing cases have no break or return after recusa. They rely on it not coming
    // back, as do the checks in Q_DistribuicaoCustoBeforePost that carry on with the next step
    // after a refusal.
    switch (custos::PermissaoAlterarDistribuicao(permite, alterar, aprovacao, titulos)) {
    case custos::PermissaoDistribuicao::Permitida:
        return;
    case custos::PermissaoDistribuicao::SemPermissao:
        recusa(exclusao ? "Usuário não possui permissão para excluir a Distribuição Financeira !"
                        : "Usuário não possui permissão para alterar a Distribuição Financeira !",
               ui::MsgDlgType::Information, nullptr);
    case custos::PermissaoDistribuicao::TituloAprovado:
        recusa(exclusao ? "Usuário não possui permissão para excluir a Distribuição Financeira de Títulos Aprovados "
                          "ou Vistados !"
                        : "Usuário não possui permissão para alterar a Distribuição Financeira de Títulos Aprovados "
                          "ou Vistados !",
               ui::MsgDlgType::Information, nullptr);
    }
}

void TF_NotasEntradaDetalhe::b_adiciona_custoClick(ui::Component*) {
    if (!b_adiciona_custo->enabled()) return;
    VerificaDataCusto();
    gravaCabecalho();
    // The balance test below needs figures. On first use the totals may still be closed, so they
    // are opened here; if they are already open, the values last read are used.
    if (!Q_Total_Custo->active()) donoDistribuicao_.AtualizaTotais();
    if (custos::SemSaldo(campos::numero(*Q_Total_Custo, "A_DISTRIBUIR"),
                         campos::numero(*Q_Total_Custo, "VALOR_DISTRIBUIDO")))
        recusa("Não há mais Saldo a ser Distribuído!!!", ui::MsgDlgType::Warning, nullptr);
    // Starting the new record fires Q_DistribuicaoCustoNewRecord, which fills the key, the invoice
    // and the proposed value before the user sees the row.
    TelaCusto->NovoRegistro(Q_DistribuicaoCusto);
    donoDistribuicao_.AtualizaTotais();
}

void TF_NotasEntradaDetalhe::Q_DistribuicaoCustoNewRecord(db::DataSet& d) {
    // The key is drawn when the row is started and not when it is saved, so a cancelled row leaves
    // a gap in the numbering.
    d.fieldByName("ID_NOTA_ENTRADA_CUSTO").setAsFloat(Funcoes::ProximoSequencial("VELTA_MAT.SQ_NOTA_ENTRADA_CUSTO"));
    d.fieldByName("SEQUENCIAL_NOTA_ENTRADA").setValue(Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    d.fieldByName("ORIGEM").setAsString("M");
    // The totals must be read again before the next line uses them, since earlier rows may have
    // changed the balance. If A_DISTRIBUIR then reads 300, the new row opens with VALOR 300, and
    // the user lowers it to split the rest among several rows.
    donoDistribuicao_.AtualizaTotais();
    d.fieldByName("VALOR").setAsFloat(campos::numero(*Q_Total_Custo, "A_DISTRIBUIR"));
}

void TF_NotasEntradaDetalhe::b_modifica_custoClick(ui::Component*) {
    if (!Q_DistribuicaoCusto->active() || Q_DistribuicaoCusto->isEmpty()) return;
    // The match is on invoice and budget account, not on the single row. If the items'
    // distribution used budget account 50, every cost row of this invoice with account 50 is
    // refused, whatever its cost object. A row with no budget account matches nothing and passes.
    reabre(Q_validaAlteracaoDistribuicao, [this](db::Query& q) {
        q.paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
        q.paramByName("CODIGO_EMPENHO").setValue(Q_DistribuicaoCusto->fieldByName("CODIGO_EMPENHO").value());
    });
    if (!Q_validaAlteracaoDistribuicao->isEmpty())
        recusa("Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da distribuição do item. "
               "Por favor, altere a distribuição pelo item !",
               ui::MsgDlgType::Information, nullptr);
    if (!b_modifica_custo->enabled()) return;
    VerificaPermissaoDistribuicao(false);
    try {
        // The header is saved before the row screen opens. If the save fails, the handler below
        // shows the reason and still opens the row.
        gravaCabecalho();
        TelaCusto->vchecaFormShow = false;
        TelaCusto->AlteraRegistro(Q_DistribuicaoCusto);
        donoDistribuicao_.AtualizaTotais();
    } catch (const core::Abort&) {
        // Caught ahead of the general handler so that an Abort leaves the command at once, with no
        // warning box and no second opening of the row.
        throw;
    } catch (const std::exception& e) {
        // The header keeps what the user typed: it stays in edit with its
        // unsaved changes, and the row is offered again.
        ui::messageDlgCaption("Atenção", e.what(), ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        garanteEdicao();
        TelaCusto->vchecaFormShow = false;
        // This second attempt is outside the try block, so an error raised here goes to the caller
        // and the row is not offered a third time.
        TelaCusto->AlteraRegistro(Q_DistribuicaoCusto);
        donoDistribuicao_.AtualizaTotais();
    }
}

void TF_NotasEntradaDetalhe::b_exclui_custoClick(ui::Component*) {
    if (!b_exclui_custo->enabled()) return;
    if (!Q_DistribuicaoCusto->active() || Q_DistribuicaoCusto->isEmpty()) return;
    VerificaPermissaoDistribuicao(true);
    TelaCusto->ExcluiRegistro(Q_DistribuicaoCusto);
    donoDistribuicao_.AtualizaTotais();
}

void TF_NotasEntradaDetalhe::Q_DistribuicaoCustoBeforePost(db::DataSet& d) {
    const core::Variant empresa = Nota().fieldByName("CODIGO_EMPRESA").value();
    db::Field& empenho = d.fieldByName("CODIGO_EMPENHO");
    db::Field& objeto = d.fieldByName("CODIGO_OBJETO_CUSTO");
    // One set of values serves several checks. The company comes from the header, so the row is
    // judged by the company the header shows at the moment of posting.
    const custos::Vinculos par = {{"CODIGO_EMPENHO", empenho.value()},
                                  {"CODIGO_OBJETO_CUSTO", objeto.value()},
                                  {"CODIGO_EMPRESA", empresa}};
    const bool unificado = plano_contas_unificado == 1;

    // 1. The pair of budget account and cost object.
    if (!empenho.isNull() && !objeto.isNull()) {
        // A pair that is not found is not refused at once. RecusaNaoEncontrado also weighs the
        // chart in use and the number of cost objects the account has, taken as 0 when the
        // header's Q_ContaContabil is closed or empty.
        if (!custos::Existe(unificado ? SQL_ParUnificado : SQL_ParClassico, par)) {
            const int objetosDaConta = Q_ContaContabil->active() && !Q_ContaContabil->isEmpty()
                                           ? static_cast<int>(campos::numero(*Q_ContaContabil, "POSSUI_OBJETO_CUSTO"))
                                           : 0;
            if (custos::RecusaNaoEncontrado(unificado, objetosDaConta))
                recusa(unificado ? "Objeto Custo e Conta Contábil não cadastrados ou não permitido para o usuário!"
                                 : "Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!",
                       ui::MsgDlgType::Warning, TelaCusto->DBEdit1);
        }
        // Applies to both charts, but only when the row has a budget account and a cost object,
        // because it sits inside the test of the pair.
        if (!custos::Existe(SQL_GrupoDespesa, {{"CODIGO_EMPENHO", empenho.value()}}))
            recusa("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !",
                   ui::MsgDlgType::Error, TelaCusto->DBEdit2);
    }

    // 2.
    if (empenho.isNull()) return;

    // 3. The ledger account typed on the row.
    if (db::Field& conta = d.fieldByName("CONTA"); !vazio(conta)) {
        auto q = consulta("Q_ContaDaLinha", SQL_ContaDaLinha);
        q->paramByName("CONTA").setValue(conta.value());
        q->paramByName("CODIGO_EMPRESA").setValue(empresa);
        q->open();
        if (q->isEmpty()) recusa("Conta Contábil inválida !", ui::MsgDlgType::Error, TelaCusto->DBEdit3);
        // Only the first row needs looking at, because the query sorts by FILHOS. If the number
        // matches one account with children and one without, the childless one (0) comes first and
        // is accepted. A first row other than 0 means that no childless account carries this
        // number.
        if (campos::numero(*q, "FILHOS") != 0)
            recusa("Conta Contábil não é do último nível !", ui::MsgDlgType::Error, TelaCusto->DBEdit3);
        // The user types the account number, but the table stores the account's code, and CONTA
        // appears in neither the insert nor the update. Without this line a newly typed account
        // would be shown and never saved.
        d.fieldByName("CODIGO_CONTA_CONTABIL").setValue(q->fieldByName("CODIGO_CONTA_CONTABIL").value());
    }

    // 4. Under the unified chart the budget account is a ledger account.
    if (TelaCusto->plano_contas_unificado != 1) return;
    // Must come before LeConta, which reads the row screen's Q_ContaContabil; this call passes it
    // the budget account being posted. That query and the flag tested above belong to the row
    // screen, while step 1 uses the header's members of the same names.
    TelaCusto->verifica_conta_contabil(empenho.asFloat());
    const custos::ContaDoEmpenho c = custos::LeConta(*TelaCusto->Q_ContaContabil);
    // Applies when the account has at least one cost object of its own: the row's object must then
    // be found by SQL_ObjetoDaConta. With a count of 0 the test is skipped.
    if (c.possuiObjetoCusto >= 1 && !custos::Existe(custos::SQL_ObjetoDaConta, par))
        recusa("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ",
               ui::MsgDlgType::Error, TelaCusto->DBEdit1);
    // An account without a cost centre takes no cost object, so the field is emptied instead of
    // the row being refused. A row typed with object 15 on such an account is posted with a null
    // object and no message.
    if (c.possuiCentroCusto == 0 && !objeto.isNull()) objeto.clear();
    if (!custos::Existe(SQL_EmpenhoFinanceiro, par))
        recusa("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É necessário "
               "configurá-la no cadastro de Plano de Contas! ",
               ui::MsgDlgType::Error, TelaCusto->DBEdit2);
}

void TF_NotasEntradaDetalhe::Q_DistribuicaoCustoAfterScroll(db::DataSet&) {
    const db::Field* s = Nota().findField("SITUACAO");
    // For an invoice whose SITUACAO is "F" the totals are not read again on each move, and the
    // panel keeps its last figures.
    if (s && !s->isNull() && s->asString() == "F") return;
    // Refreshes totals that are already open and never opens them, so moving through the rows
    // cannot run the query before it has been opened elsewhere.
    if (Q_Total_Custo->active()) donoDistribuicao_.AtualizaTotais();
}

void TF_NotasEntradaDetalhe::b_tabela_rateioClick(ui::Component*) {
    if (Edit_TabelaRateio->canFocus()) Edit_TabelaRateio->setFocus();
    SQL = SQL_TabelaRateio;
    // The search window is created on first use and then shared through the global pointer.
    if (F_PesquisaGlobal5 == nullptr) ui::application().createForm(F_PesquisaGlobal5);
    Result = F_PesquisaGlobal5->Open(SQL, 1, 2, 1, pgWordSearch, "");
    // A null result leaves the table code already in the box unchanged.
    if (!Result.isNull()) Edit_TabelaRateio->setText(Result.toString());
}

void TF_NotasEntradaDetalhe::b_aplica_rateioClick(ui::Component*) {
    VerificaDataCusto();
    // The block run below works inside the database and cannot see values held only on the form,
    // so a header in edit is saved first.
    gravaCabecalho();
    const std::string tabela = core::trim(Edit_TabelaRateio->text());
    if (tabela.empty()) return;
    if (ui::messageDlg("Deseja incluir a Distribuição Financeira com base na Tabela " + Label_DescricaoRateio->caption() +
                           "?",
                       ui::MsgDlgType::Confirmation, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) != ui::mrYes)
        return;
    const double id = core::strToFloat(tabela);   // a text that is no number fails here, before anything is written
    db::Query q("Q_IncluiRateio");
    framework::NaConexaoModulo(q);
    q.setSql(SQL_IncluiRateio);
    q.paramByName("p_id_tabela_rateio").setAsFloat(id);
    q.paramByName("p_sequencial_nota_entrada").setValue(Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    q.execSQL();
    // The package inserted its rows directly in the database, behind the dataset. Reopening brings
    // them into the grid, and the totals are read again after that.
    reabre(Q_DistribuicaoCusto);
    donoDistribuicao_.AtualizaTotais();
}

// ---------------------------------------------------------------- freight links

void TF_NotasEntradaDetalhe::Q_Frete_NotaAfterOpen(db::DataSet& d) {
    // The zeros force at least one whole digit and two decimals, so 0 shows as 0.00 and 1234567.8
    // shows with its groups separated and ends in 80.
    if (db::Field* f = d.findField("VALOR_TOTAL")) f->setDisplayFormat("###,###,##0.00");
    b_modifica_frete->setEnabled(!d.isEmpty());
}

void TF_NotasEntradaDetalhe::b_modifica_freteClick(ui::Component*) {
    if (!Q_Frete_Nota->active() || Q_Frete_Nota->isEmpty()) return;
    TelaFrete->AlteraRegistro(Q_Frete_Nota);
    // The change may point the link at another invoice, whose number, supplier and value come from
    // the joins. Only a new read brings them in, and it also sets the button's state again through
    // Q_Frete_NotaAfterOpen.
    Q_Frete_Nota->close();
    Q_Frete_Nota->open();
}
