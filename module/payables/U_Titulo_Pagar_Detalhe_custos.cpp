// The "Distribuição Financeira" tab of the payable-title detail screen: the
// title's cost rows (cached, edited in place by the cost row screen), their
// totals, who may change them, the checks before a row is posted, the lock
// on titles of incoming invoices, the regeneration of an invoice title's rows
// by the database and the distribution from a predefined table.
#include <cmath>
#include <string>

#include "CamposTitulo.h"
#include "Construcao.h"
#include "U_GerarParcelasContasPagar.h"
#include "U_Titulo_Pagar_Detalhe.h"
#include "U_Titulo_Pagar_Detalhe_Custo.h"
#include "framework/U_PesquisaGlobal5.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/field.h"
#include "framework/ConsultaModulo.h"
#include "framework/ConsultasCustos.h"
#include "framework/SqlCustos.h"
#include "payables/CustoTitulo.h"
#include "payables/Ocorrencias.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

namespace {

using campos_titulo::data;
using campos_titulo::numero;
using campos_titulo::texto;
using custos::Vinculos;

// The joined descriptions are for display only and are not written back by the update statements.
// The commitment is an inner join, so a row whose commitment does not exist drops out of the list,
// while a missing cost object or history keeps its row. The CASE matters because Oracle reads null
// as empty text when joining strings: without it, a row with no object would show "() " instead of
// nothing.
const char* const SQL_Custo_Titulo_Pagar = R"SQL(SELECT C.ID_CUSTO_TITULO_PAGAR, C.SEQUENCIAL_TITULO_PAGAR, C.CODIGO_OBJETO_CUSTO,
       C.CODIGO_EMPENHO, C.VALOR, C.OBSERVACAO, C.ID_HISTORICO, C.ORIGEM,
       CASE WHEN O.CODIGO_OBJETO_CUSTO IS NULL THEN NULL
            ELSE '(' || TRIM(TO_CHAR(O.CODIGO_OBJETO_CUSTO)) || ') ' || TRIM(O.DESCRICAO) END AS DESCRICAO_OBJETO_CUSTO,
       '(' || TRIM(TO_CHAR(E.CODIGO_EMPENHO)) || ') ' || TRIM(E.DESCRICAO) AS DESCRICAO_EMPENHO,
       H.CODIGO_HISTORICO, H.DESCRICAO AS DESCRICAO_HISTORICO
  FROM VELTA_FIN.CUSTO_TITULO_PAGAR C
  JOIN VELTA_GER.EMPENHO E ON E.CODIGO_EMPENHO = C.CODIGO_EMPENHO
  LEFT JOIN VELTA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO
  LEFT JOIN VELTA_FIS.HISTORICO H ON H.ID_HISTORICO = C.ID_HISTORICO
 WHERE C.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 ORDER BY C.CODIGO_OBJETO_CUSTO)SQL";

// Sums the rows stored in the table, not those on the grid. The join repeats the title's value on
// each cost row, so MAX picks it once: a title of 1000 with rows of 300 and 200 gives 500
// distributed and 500 left. Because of the GROUP BY, a title without cost rows yields no row at
// all instead of nulls, and the readers of this query treat that as "the whole title value is
// left".
const char* const SQL_Total_Custo = R"SQL(SELECT SUM(C.VALOR) AS VALOR_DISTRIBUIDO, MAX(T.VALOR) - SUM(C.VALOR) AS A_DISTRIBUIR
  FROM VELTA_FIN.CUSTO_TITULO_PAGAR C
  JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = C.SEQUENCIAL_TITULO_PAGAR
 WHERE C.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 GROUP BY C.SEQUENCIAL_TITULO_PAGAR)SQL";

// USER is the Oracle session user, so the flags belong to whoever is connected to the database,
// and no parameter is needed.
const char* const SQL_Funcionario =
    "SELECT PERMITE_EXCLUIR_DISTRIB_FIN, ALTERAR_DISTRIBUICAO, CODIGO_FUNCIONARIO FROM VELTA_RH.FUNCIONARIO "
    "WHERE USERNAME = USER";

// Links of the database user's cost objects to the row's commitment.
#define USUARIO_OBJETOS                                                                                         \
    "FROM VELTA_GER.OBJETO_CUSTO_FUNCIONARIO OCF JOIN VELTA_RH.FUNCIONARIO FU "                                \
    "ON FU.CODIGO_FUNCIONARIO = OCF.CODIGO_FUNCIONARIO "
// In the classic chart a user reaches a commitment through the objects linked to him and
// EMPENHO_CONTA, which ties object, commitment and company together. A result of 0 means that none
// of his objects leads there.
const char* const SQL_EmpenhoUsuarioClassico =
    "SELECT COUNT(*) AS N " USUARIO_OBJETOS
    "JOIN VELTA_GER.EMPENHO_CONTA EC ON EC.CODIGO_OBJETO_CUSTO = OCF.CODIGO_OBJETO_CUSTO "
    "JOIN VELTA_GER.EMPENHO E ON E.CODIGO_EMPENHO = EC.CODIGO_EMPENHO "
    "WHERE FU.USERNAME = USER AND EC.CODIGO_EMPENHO = :CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA";
// The same path as the previous query, narrowed to the one object on the row.
const char* const SQL_ObjetoUsuarioClassico =
    "SELECT COUNT(*) AS N " USUARIO_OBJETOS
    "JOIN VELTA_GER.EMPENHO_CONTA EC ON EC.CODIGO_OBJETO_CUSTO = OCF.CODIGO_OBJETO_CUSTO "
    "JOIN VELTA_GER.EMPENHO E ON E.CODIGO_EMPENHO = EC.CODIGO_EMPENHO "
    "WHERE FU.USERNAME = USER AND EC.CODIGO_EMPENHO = :CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA "
    "AND OCF.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO";
// With the unified chart the commitment code is compared with CONTA in the chart of accounts. The
// EXISTS is not tied to the user's objects, so an existing account makes this count all his active
// objects, and a missing account makes it 0.
const char* const SQL_EmpenhoUsuarioUnificado =
    "SELECT COUNT(*) AS N " USUARIO_OBJETOS
    "JOIN VELTA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = OCF.CODIGO_OBJETO_CUSTO "
    "WHERE FU.USERNAME = USER AND O.ATIVO = 1 "
    "AND EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL C WHERE C.CONTA = :CODIGO_EMPENHO)";
// Unlike the previous query, the EXISTS here is correlated with the object: the count is above 0
// only if the user holds the row's object, it is active, and it is linked to the account.
const char* const SQL_ObjetoUsuarioUnificado =
    "SELECT COUNT(*) AS N " USUARIO_OBJETOS
    "JOIN VELTA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = OCF.CODIGO_OBJETO_CUSTO "
    "WHERE FU.USERNAME = USER AND O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO "
    "AND EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X JOIN VELTA_FIS.CONTA_CONTABIL C "
    "ON C.CODIGO_CONTA_CONTABIL = X.CODIGO_CONTA_CONTABIL "
    "WHERE X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND C.CONTA = :CODIGO_EMPENHO)";
#undef USUARIO_OBJETOS

// This pair answers whether commitment and object belong together, whoever the user is. The
// unified form looks only at the link table. The classic form also depends on the company and on
// the commitment being active and flagged as financial.
const char* const SQL_EmpenhoComObjetoUnificado =
    "SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X JOIN VELTA_FIS.CONTA_CONTABIL C "
    "ON C.CODIGO_CONTA_CONTABIL = X.CODIGO_CONTA_CONTABIL "
    "WHERE X.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND C.CONTA = :CODIGO_EMPENHO";
const char* const SQL_EmpenhoComObjetoClassico =
    "SELECT 1 FROM VELTA_GER.EMPENHO_CONTA EC JOIN VELTA_GER.EMPENHO E ON E.CODIGO_EMPENHO = EC.CODIGO_EMPENHO "
    "WHERE EC.CODIGO_EMPENHO = :CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA "
    "AND EC.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1";
const char* const SQL_TipoGrupo =
    "SELECT G.TIPO FROM VELTA_GER.EMPENHO E JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO "
    "WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO";
const char* const SQL_ObjetoNaConta =
    "SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X JOIN VELTA_GER.OBJETO_CUSTO O "
    "ON O.CODIGO_OBJETO_CUSTO = X.CODIGO_OBJETO_CUSTO "
    "WHERE X.CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL AND X.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO "
    "AND O.ATIVO = 1";
// The commitment must pass on both sides: active, financial and in a group of type D or I, and
// also present as an account that meets the condition the macro adds for alias C.
const char* const SQL_ContaValida =
    "SELECT 1 FROM VELTA_GER.EMPENHO E JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO "
    "JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO "
    "WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 "
    "AND G.TIPO IN ('D', 'I') AND " CONTA_DA_EMPRESA("C");

// NVL covers a null column only. A company without a parameter row is covered by the value_or(0)
// where this is read.
const char* const SQL_MinimoLocal =
    "SELECT NVL(DIAS_MINIMO_VENCIMENTO, 0) AS DIAS FROM VELTA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA";
// MIN without GROUP BY returns one row even if nothing matches, with a null value. inteiroDe turns
// that into an empty optional, which keeps "no term set for this commitment" distinct from a term
// of 0 days.
const char* const SQL_MinimoDoEmpenho =
    "SELECT MIN(PE.DIAS_MINIMO_VENCIMENTO) AS DIAS FROM VELTA_FIN.PARAMETROS_EMPENHO PE "
    "JOIN VELTA_FIN.PARAMETROS P ON P.ID_PARAMETRO = PE.ID_PARAMETRO "
    "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND PE.CODIGO_EMPENHO = :CODIGO_EMPENHO";

const char* const FormatoGrade = "##,###,##0.00";

// A missing setting counts as false; the comparison is exact, including case.
bool metodoC() {
    const core::Variant v = Funcoes::LeConfiguracao("calculo_faturamento");
    return !v.isNull() && v.toString() == "METODO_C";
}

// Null becomes an empty optional, so each caller decides what absence means: the counts take it as
// 0, the commitment's minimum term keeps it as absent. Numbers come as double and are rounded to
// the nearest integer, not cut.
std::optional<int> inteiroDe(const char* sql, const Vinculos& v, const char* coluna) {
    const core::Variant r = custos::PrimeiroValor(sql, v, coluna);
    if (r.isNull()) return std::nullopt;
    return static_cast<int>(std::lround(r.toDouble()));
}

ui::MsgDlgType tipoDe(Pagar::TipoMensagem t) {
    switch (t) {
    case Pagar::TipoMensagem::Aviso: return ui::MsgDlgType::Warning;
    case Pagar::TipoMensagem::Informacao: return ui::MsgDlgType::Information;
    case Pagar::TipoMensagem::Erro: break;
    }
    return ui::MsgDlgType::Error;
}

// Does not return, so code after a call runs only if the check passed. In the BeforePost and
// BeforeDelete handlers this is what stops the operation. Anything that must happen on refusal has
// to be done before the call, as Verifica_Rateio does.
[[noreturn]] void recusa(const Pagar::Recusa& r) {
    ui::messageDlg(r.mensagem, tipoDe(r.tipo), ui::MsgDlgBtn::OK);
    core::abort();
}

// Compares the field's value before the edit with the current one. Null against a value counts as
// a change, null against null does not, and two values are compared by their text, so 10 against
// 10.5 is a change.
bool mudou(const db::DataSet& d, const char* campo) {
    const db::Field& f = d.fieldByName(campo);
    const core::Variant antigo = f.oldValue(), novo = f.value();
    if (antigo.isNull() != novo.isNull()) return true;
    return !antigo.isNull() && antigo.toString() != novo.toString();
}

// The cost row screen's view of this screen.
class DonoCustoTitulo : public custos::DonoCusto {
public:
    // Keeps references to the screen and to the title's data set, so it must not outlive either.
    // LiberaAbaCusto frees the row screen that uses this object before destroying it.
    DonoCustoTitulo(TF_Titulo_Pagar_Detalhe& t, db::DataSet& linha) : t_(t), linha_(linha) {}
    db::DataSource* FonteLinhas() override { return t_.DS_Custo_Titulo_Pagar; }
    db::DataSource* FonteTotais() override { return t_.DS_Total_Custo; }
    // Read at each call, so the answer follows the title's current company rather than the one
    // present when this object was made.
    core::Variant EmpresaDocumento() override { return linha_.fieldByName("CODIGO_EMPRESA").value(); }
    void AtualizaTotais() override { t_.ReabreTotalCusto(); }

private:
    TF_Titulo_Pagar_Detalhe& t_;
    db::DataSet& linha_;
};

} // namespace

// Builds the tab in dependency order: queries and data sources come first because the labels and
// the grid are bound to them, and the buttons come before the popup menu because its entries hold
// pointers to them.
void TF_Titulo_Pagar_Detalhe::MontaAbaCusto() {
    // release() gives up the smart pointer, so from here the screen owns the query by raw pointer
    // and LiberaAbaCusto must delete it. The same goes for Q_Total_Custo.
    Q_Custo_Titulo_Pagar = framework::ConsultaModulo(SQL_Custo_Titulo_Pagar, "Q_Custo_Titulo_Pagar").release();
    // With cached updates, posted rows are held in the data set, and the statements of
    // Upd_Custo_Titulo_Pagar carry them to the table.
    Q_Custo_Titulo_Pagar->setCachedUpdates(true);
    Upd_Custo_Titulo_Pagar = new db::UpdateSql("Upd_Custo_Titulo_Pagar");
    // A null value is stored as 0 on insert; the update statement has no such replacement. A new
    // column that must be saved has to be added to both statements as well as to the SELECT.
    Upd_Custo_Titulo_Pagar->insertSql().setText(
        "INSERT INTO VELTA_FIN.CUSTO_TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR,\n"
        "  ID_CUSTO_TITULO_PAGAR, OBSERVACAO, ID_HISTORICO)\n"
        "VALUES (:SEQUENCIAL_TITULO_PAGAR, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, NVL(:VALOR, 0),\n"
        "  :ID_CUSTO_TITULO_PAGAR, :OBSERVACAO, :ID_HISTORICO)");
    // The row is found by the OLD_ key, the one it was loaded with. ORIGEM is read by the SELECT
    // but left out of the SET list, so editing a row leaves its stored origin as it was.
    Upd_Custo_Titulo_Pagar->modifySql().setText(
        "UPDATE VELTA_FIN.CUSTO_TITULO_PAGAR SET SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR,\n"
        "  CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO, VALOR = :VALOR,\n"
        "  OBSERVACAO = :OBSERVACAO, ID_HISTORICO = :ID_HISTORICO\n"
        "WHERE ID_CUSTO_TITULO_PAGAR = :OLD_ID_CUSTO_TITULO_PAGAR");
    Upd_Custo_Titulo_Pagar->deleteSql().setText(
        "DELETE FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE ID_CUSTO_TITULO_PAGAR = :OLD_ID_CUSTO_TITULO_PAGAR");
    Upd_Custo_Titulo_Pagar->setDataSet(Q_Custo_Titulo_Pagar);
    DS_Custo_Titulo_Pagar = new db::DataSource("DS_Custo_Titulo_Pagar", Q_Custo_Titulo_Pagar);
    Q_Custo_Titulo_Pagar->afterOpen = [](db::DataSet& d) {
        if (db::Field* f = d.findField("VALOR")) f->setDisplayFormat(FormatoGrade);
    };
    Q_Custo_Titulo_Pagar->afterInsert = [this](db::DataSet& d) { Q_Custo_Titulo_PagarAfterInsert(d); };
    Q_Custo_Titulo_Pagar->beforePost = [this](db::DataSet& d) { Q_Custo_Titulo_PagarBeforePost(d); };
    Q_Custo_Titulo_Pagar->afterPost = [this](db::DataSet& d) { Q_Custo_Titulo_PagarAfterPost(d); };
    Q_Custo_Titulo_Pagar->beforeDelete = [this](db::DataSet& d) { Q_Custo_Titulo_PagarBeforeDelete(d); };
    Q_Custo_Titulo_Pagar->afterDelete = [this](db::DataSet&) { ReabreTotalCusto(); };
    Q_Custo_Titulo_Pagar->afterScroll = [this](db::DataSet& d) { Q_Custo_Titulo_PagarAfterScroll(d); };
    Q_Total_Custo = framework::ConsultaModulo(SQL_Total_Custo, "Q_Total_Custo").release();
    DS_Total_Custo = new db::DataSource("DS_Total_Custo", Q_Total_Custo);
    Q_Total_Custo->afterOpen = [this](db::DataSet& d) { Q_Total_CustoAfterOpen(d); };
    GeraCusto = [this] { RegeraCustoNota(); };

    ui::TabSheet* aba = TS_Distribuicao;
    pCustoTopo = construcao::Cria<ui::Panel>(this, aba, "pCustoTopo");
    pCustoTopo->setAlign(ui::Align::Top);
    pCustoTopo->setHeight(72);
    pCustoTopo->setCaption("");
    pCustoTopo->setBevelOuter(ui::BevelCut::None);
    using construcao::Rotulo;
    using construcao::TextoLigado;
    Rotulo(this, pCustoTopo, "Label_ValorTitulo", "Valor Título", 8, 8, 90);
    // Bound to the list's own title source; without a list the label gets no source.
    DBTextValorTitulo = TextoLigado(this, pCustoTopo, "DBTextValorTitulo", lista_ ? lista_->DS_TituloPagar : nullptr,
                                    "VALOR", 100, 8, 100, 14);
    Rotulo(this, pCustoTopo, "Label_Distribuido", "Distribuído", 8, 28, 90);
    DBTextDistribuido =
        TextoLigado(this, pCustoTopo, "DBTextDistribuido", DS_Total_Custo, "VALOR_DISTRIBUIDO", 100, 28, 100, 14);
    Rotulo(this, pCustoTopo, "Label_ADistribuir", "A Distribuir", 8, 48, 90);
    // A plain label in spite of its name. It is filled by Q_Total_CustoAfterOpen, because a bound
    // label would have no record to show when the title has no cost rows, which is just when the
    // full value is left to distribute.
    DBTextADistribuir = Rotulo(this, pCustoTopo, "DBTextADistribuir", "", 100, 48, 100);
    // The font is a copy: changing its colour has no effect until it is set back on the label.
    ui::Font vermelho = DBTextADistribuir->font();
    vermelho.color = ui::clRed;
    DBTextADistribuir->setFont(vermelho);

    // The distribution table, used with the unified chart of accounts only.
    pTabelaRateio = construcao::Cria<ui::Panel>(this, pCustoTopo, "pTabelaRateio");
    pTabelaRateio->setBounds(214, 0, 256, 72);
    pTabelaRateio->setCaption("");
    pTabelaRateio->setBevelOuter(ui::BevelCut::None);
    Rotulo(this, pTabelaRateio, "Label_Tabela", "Tabela", 6, 8, 50);
    Edit2 = construcao::Cria<ui::Edit>(this, pTabelaRateio, "Edit2");
    Edit2->setBounds(6, 24, 60, 21);
    SpeedButton4 = construcao::Botao(this, pTabelaRateio, "SpeedButton4", "...");
    SpeedButton4->setBounds(68, 24, 22, 21);
    SpeedButton4->setHint("F3 - Pesquisa");
    LabelTabelaRateio = Rotulo(this, pTabelaRateio, "LabelTabelaRateio", "", 94, 28, 150);
    SpeedButton5 = construcao::Botao(this, pTabelaRateio, "SpeedButton5", "Aplicar");
    SpeedButton5->setBounds(6, 46, 84, 22);
    Edit2->OnExit = [this](ui::Component* s) { Edit2Exit(s); };
    Edit2->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3) SpeedButton4->click();
    };
    SpeedButton4->OnClick = [this](ui::Component* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](ui::Component* s) { SpeedButton5Click(s); };

    auto botao = [this](const char* nome, const char* caption, int x) {
        auto* b = construcao::Botao(this, pCustoTopo, nome, caption);
        b->setBounds(x, 24, 90, 26);
        return b;
    };
    b_adiciona = botao("b_adiciona", "A&diciona", 480);
    b_modifica = botao("b_modifica", "M&odifica", 576);
    b_exclui = botao("b_exclui", "E&xclui", 672);
    b_adiciona->OnClick = [this](ui::Component* s) { b_adicionaClick(s); };
    b_modifica->OnClick = [this](ui::Component* s) { b_modificaClick(s); };
    b_exclui->OnClick = [this](ui::Component* s) { b_excluiClick(s); };

    DBGrid2 = construcao::Cria<ui::data::DBGrid>(this, aba, "DBGrid2");
    DBGrid2->setAlign(ui::Align::Client);
    DBGrid2->setDataSource(DS_Custo_Titulo_Pagar);
    // Rows are not typed into the grid. Changes go through the row screen, which the buttons, the
    // popup menu and a double click open.
    DBGrid2->setReadOnly(true);
    DBGrid2->addColumn("VALOR", "Valor")->setWidth(100);
    DBGrid2->addColumn("DESCRICAO_OBJETO_CUSTO", "Objeto Custo")->setWidth(300);
    DBGrid2->addColumn("DESCRICAO_EMPENHO", "Empenho")->setWidth(300);
    DBGrid2->OnDblClick = [this](ui::Component* s) { b_modificaClick(s); };
    PopupCusto = new ui::PopupMenu(this);
    PopupCusto->setName("PopupCusto");
    auto item = [this](const char* nome, const char* caption, const char* atalho, ui::SpeedButton* b) {
        ui::MenuItem* m = PopupCusto->addItem(nome, caption, ui::textToShortCut(atalho));
        // The button pointer is captured by value because the handler outlives this helper.
        // Checking enabled() first makes the shortcuts obey the same rules as the buttons, so
        // AplicaRegrasCusto has no menu entries to update.
        m->OnClick = [b](ui::Component*) {
            if (b->enabled()) b->click();
        };
    };
    item("AdicionaCusto", "Adiciona", "Ins", b_adiciona);
    item("ModificaCusto", "Modifica", "Enter", b_modifica);
    item("ExcluiCusto", "Exclui", "Ctrl+Del", b_exclui);
    DBGrid2->setPopupMenu(PopupCusto);
}

// Teardown runs from user to used: the row screen before the owner object it calls, the data
// sources and the update object before the queries they point to. Changing the order would leave
// something pointing at freed memory.
void TF_Titulo_Pagar_Detalhe::LiberaAbaCusto() {
    // The application owns the row screen; it may have gone first.
    if (TF_Titulo_Pagar_Detalhe_Custo* c = telaCusto_.get()) c->free();
    telaCusto_ = nullptr;
    donoCusto_.reset();
    delete DS_Total_Custo;
    delete Q_Total_Custo;
    delete DS_Custo_Titulo_Pagar;
    delete Upd_Custo_Titulo_Pagar;
    delete Q_Custo_Titulo_Pagar;
    // Clearing the pointers makes a second call harmless, since deleting null does nothing, and
    // the null test in the scroll handler relies on it too.
    DS_Total_Custo = DS_Custo_Titulo_Pagar = nullptr;
    Q_Total_Custo = Q_Custo_Titulo_Pagar = nullptr;
    Upd_Custo_Titulo_Pagar = nullptr;
}

void TF_Titulo_Pagar_Detalhe::AplicaRegrasCusto(const Pagar::EstadoControles& c) {
    b_adiciona->setEnabled(c.custoAdiciona);
    b_modifica->setEnabled(c.custoModifica);
    b_exclui->setEnabled(c.custoExclui);
}

// Creates the row screen on first use and again if it has been freed meanwhile. The owner object
// is kept and reused, so it holds the Linha() reference taken the first time.
TF_Titulo_Pagar_Detalhe_Custo* TF_Titulo_Pagar_Detalhe::TelaCusto() {
    if (!telaCusto_) {
        if (!donoCusto_) donoCusto_ = std::make_unique<DonoCustoTitulo>(*this, Linha());
        auto* c = ui::make<TF_Titulo_Pagar_Detalhe_Custo>(&ui::application(), donoCusto_.get());
        telaCusto_ = c;
        F_Titulo_Pagar_Detalhe_Custo = c;
    }
    return telaCusto_.get();
}

// Closes before setting the key, because the query has to run again to bring the rows of the
// current title. Call it whenever the database has changed the rows by itself, as the two stored
// procedures below do.
void TF_Titulo_Pagar_Detalhe::AbreCustos() {
    const double chave = numero(Linha(), "SEQUENCIAL_TITULO_PAGAR");
    Q_Custo_Titulo_Pagar->close();
    Q_Custo_Titulo_Pagar->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(chave);
    Q_Custo_Titulo_Pagar->open();
    ReabreTotalCusto();
}

// Reopening is what refreshes the figures: it fires Q_Total_CustoAfterOpen, which rewrites the
// remaining amount here and on the row screen.
void TF_Titulo_Pagar_Detalhe::ReabreTotalCusto() {
    Q_Total_Custo->close();
    Q_Total_Custo->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    Q_Total_Custo->open();
}

void TF_Titulo_Pagar_Detalhe::Q_Total_CustoAfterOpen(db::DataSet& d) {
    // The title's own mask is used for the totals, with the grid's format when it has none.
    std::string mascara = texto(Linha(), "MASCARA");
    if (mascara.empty()) mascara = FormatoGrade;
    for (const char* c : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat(mascara);
    // No total row means no cost rows, so the full title value is still to be distributed.
    const double resto = d.isEmpty() ? numero(Linha(), "VALOR") : numero(d, "A_DISTRIBUIR");
    // From here on texto is this string and hides the helper function of that name, so the mask
    // has to be read above.
    const std::string texto = core::formatFloat(mascara, resto);
    DBTextADistribuir->setCaption(texto);
    if (TF_Titulo_Pagar_Detalhe_Custo* c = telaCusto_.get()) c->DBText12->setCaption(texto);
}

// The operation is 0 for add, 1 for modify and 2 for delete, and is cast straight to
// Pagar::OperacaoCusto, so the numbers must stay in step with that enum. It gathers the facts and
// leaves the decision to the Pagar rule; the result is true or no return at all.
bool TF_Titulo_Pagar_Detalhe::VerificaPermissaoDistribuicao(int operacao) {
    const db::DataSet& t = Linha();
    Pagar::PermissaoCusto p;
    auto q = framework::ConsultaModulo(SQL_Funcionario, "Q_Funcionario");
    q->open();
    // For a database user without an employee record both flags stay unset, which the rule can
    // tell from a stored 0.
    if (!q->isEmpty()) {
        auto flag = [&](const char* c) { return std::optional<int>(static_cast<int>(numero(&q->fieldByName(c)))); };
        p.permiteExcluirDistribFin = flag("PERMITE_EXCLUIR_DISTRIB_FIN");
        p.alterarDistribuicao = flag("ALTERAR_DISTRIBUICAO");
    }
    const core::Variant aprovacao = Funcoes::LeConfiguracao("APROVACAO_PAGAMENTO");
    p.aprovacaoPagamento = !aprovacao.isNull() && aprovacao.toInt() == 1;
    p.situacaoAprovacao = texto(t, "SITUACAO_APROVACAO");
    p.origem = texto(t, "ORIGEM");
    if (auto r = Pagar::VerificaPermissaoDistribuicao(static_cast<Pagar::OperacaoCusto>(operacao), p)) recusa(*r);
    return true;
}

// Gets the title ready for a change to its costs and returns whether it had to be saved. With
// tambemEmEdicao a title being edited is saved even if its value is the same; without it, only a
// new title, a changed value or pending updates cause a save.
bool TF_Titulo_Pagar_Detalhe::SalvaTituloParaCusto(bool tambemEmEdicao) {
    db::DataSet& t = Linha();
    // In browse state there is no edit under way, so old and new values are not compared.
    const bool valorMudou = t.state() == db::DataSetState::Browse ? false : mudou(t, "VALOR");
    const bool salva = t.state() == db::DataSetState::Insert || (tambemEmEdicao && t.state() == db::DataSetState::Edit) ||
                       valorMudou || lista_->Q_TituloPagar->updatesPending();
    // The totals query takes the title's value from the table, so a changed value has to be stored
    // before the remainder is worked out.
    if (salva) Gravar();
    // The title ends up in edit state whether or not it was saved.
    if (!t.isEditing()) t.edit();
    return salva;
}

void TF_Titulo_Pagar_Detalhe::b_adicionaClick(ui::Component*) {
    VerificaPermissaoDistribuicao(0);
    if (SalvaTituloParaCusto(true)) TelaCusto()->NovoRegistro(Q_Custo_Titulo_Pagar);
    desabilita_origem_avulso();
}

void TF_Titulo_Pagar_Detalhe::b_modificaClick(ui::Component*) {
    VerificaPermissaoDistribuicao(1);
    // A double click on the grid calls this handler directly, without passing through the button,
    // so the button's state is checked here.
    if (!b_modifica->enabled()) return;
    if (!Q_Custo_Titulo_Pagar->active() || Q_Custo_Titulo_Pagar->isEmpty()) return;
    // Saving the title can leave the cost row out of edit state, so it is put back before the row
    // screen takes it.
    if (SalvaTituloParaCusto(false) && !Q_Custo_Titulo_Pagar->isEditing()) Q_Custo_Titulo_Pagar->edit();
    TelaCusto()->AlteraRegistro(Q_Custo_Titulo_Pagar);
}

void TF_Titulo_Pagar_Detalhe::b_excluiClick(ui::Component*) {
    VerificaPermissaoDistribuicao(2);
    if (!Q_Custo_Titulo_Pagar->active() || Q_Custo_Titulo_Pagar->isEmpty()) return;
    TelaCusto()->ExcluiRegistro(Q_Custo_Titulo_Pagar);
    // The figures read below must be those after the deletion.
    ReabreTotalCusto();
    const bool semLinha = Q_Total_Custo->isEmpty();
    const double falta = semLinha ? numero(Linha(), "VALOR") : numero(*Q_Total_Custo, "A_DISTRIBUIR");
    // Nothing is said when the rest is zero or negative. For a title of 1000 with 400 left in
    // rows, A_DISTRIBUIR is 600 and the warning appears; with no rows left, the warning shows the
    // whole 1000.
    if (!semLinha && falta <= 0) return;
    // The field itself is picked, not just the number, so that the message shows the amount in the
    // field's display format.
    const db::Field& campo =
        semLinha ? Linha().fieldByName("VALOR") : Q_Total_Custo->fieldByName("A_DISTRIBUIR");
    ui::messageDlg(Pagar::MensagemFaltaDistribuir(campo.displayText()), ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
}

// The key is drawn from the sequence at once, as the update and delete statements find the row by
// it.
void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarAfterInsert(db::DataSet& d) {
    d.fieldByName("ID_CUSTO_TITULO_PAGAR").setAsFloat(Funcoes::ProximoSequencial("VELTA_FIN.SQ_CUSTO_TITULO_PAGAR"));
    d.fieldByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    // Refreshed first so that the proposed value is the current remainder: a title of 1000 with
    // 700 stored proposes 300, and one without rows proposes 1000. The user may still change it.
    ReabreTotalCusto();
    d.fieldByName("VALOR").setAsFloat(Q_Total_Custo->isEmpty() ? numero(Linha(), "VALOR")
                                                               : numero(*Q_Total_Custo, "A_DISTRIBUIR"));
}

void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarAfterScroll(db::DataSet&) {
    // The cost query is created before the totals query, and both pointers are cleared on
    // teardown, so the scroll event must allow for there being no totals query.
    if (Q_Total_Custo) ReabreTotalCusto();
}

void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarAfterPost(db::DataSet&) { GeraCustoTituloPagar(); }

// Collects the facts on the title and its incoming invoice and lets Pagar::DistribuicaoDaNota
// decide. A title without an invoice number, or whose invoice is not found, is not locked.
bool TF_Titulo_Pagar_Detalhe::TituloDaNotaBloqueado() {
    const db::DataSet& t = Linha();
    Pagar::TituloDaNota n;
    const double nota = numero(t, "SEQUENCIAL_NOTA_ENTRADA");
    n.temNota = nota != 0;
    if (!n.temNota) return false;
    n.origemTitulo = texto(t, "ORIGEM");
    auto q = framework::ConsultaModulo(
        "SELECT ORIGEM, DATA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA",
        "Q_NotaDoTitulo");
    q->paramByName("SEQUENCIAL_NOTA_ENTRADA").setAsFloat(nota);
    q->open();
    if (q->isEmpty()) return false;
    n.origemNota = texto(*q, "ORIGEM");
    // Times are dropped here and on the start date, so the two compare as whole days. A missing
    // date stays unset for the rule to handle.
    if (auto e = data(*q, "DATA_ENTRADA")) n.dataEntradaNota = core::dateOf(*e);
    const core::Variant inicio = Funcoes::LeConfiguracao("Data_Sistema_Custo_NE");
    if (!inicio.isNull()) n.dataSistemaCustoNE = core::dateOf(inicio.toDateTime());
    return Pagar::DistribuicaoDaNota(n);
}

// Checks run from the row itself outwards: accounts, objects and the user's links, then the
// minimum term, then the invoice lock. Each failure leaves through recusa, so a later step can
// count on the earlier ones having passed. The history is resolved last, once nothing can refuse
// the row.
void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarBeforePost(db::DataSet& d) {
    db::DataSet& t = Linha();
    const core::Variant empresa = t.fieldByName("CODIGO_EMPRESA").value();
    // The account check and its query live on the row screen, so this creates that screen if it is
    // not there yet, even when the user has not opened it.
    TF_Titulo_Pagar_Detalhe_Custo* tela = TelaCusto();
    Pagar::FatosLinhaCusto f;
    f.metodoC = metodoC();
    // Either screen reporting the unified chart is enough. This flag picks the SQL variant for
    // each of the following lookups.
    f.unificado = tela->plano_contas_unificado == 1 || plano_contas_unificado == 1;
    const core::Variant empenho = d.fieldByName("CODIGO_EMPENHO").value();
    // The account may fill in its only cost object: read the row after it.
    custos::ContaDoEmpenho conta;
    if (f.unificado) {
        tela->verifica_conta_contabil(empenho.isNull() ? 0.0 : empenho.toDouble());
        conta = custos::LeConta(*tela->Q_ContaContabil);
    }
    f.temObjeto = !d.fieldByName("CODIGO_OBJETO_CUSTO").isNull();
    f.temEmpenho = !empenho.isNull();
    // A row without an object binds 0 instead of null, so the queries get a number to compare in
    // either case.
    const core::Variant objeto = f.temObjeto ? d.fieldByName("CODIGO_OBJETO_CUSTO").value() : core::Variant(0.0);
    // One parameter list serves the lookups below, though not each query uses all three names.
    const Vinculos v = {{"CODIGO_EMPENHO", empenho}, {"CODIGO_EMPRESA", empresa}, {"CODIGO_OBJETO_CUSTO", objeto}};
    f.possuiObjetoCusto = conta.possuiObjetoCusto;
    f.possuiCentroCusto = conta.possuiCentroCusto;
    f.empenhosDoUsuario =
        inteiroDe(f.unificado ? SQL_EmpenhoUsuarioUnificado : SQL_EmpenhoUsuarioClassico, v, "N").value_or(0);
    f.objetosDoUsuario =
        inteiroDe(f.unificado ? SQL_ObjetoUsuarioUnificado : SQL_ObjetoUsuarioClassico, v, "N").value_or(0);
    f.usuarioUsaObjeto = f.objetosDoUsuario > 0;
    f.empenhoComObjeto = custos::Existe(f.unificado ? SQL_EmpenhoComObjetoUnificado : SQL_EmpenhoComObjetoClassico, v);
    const core::Variant tipo = custos::PrimeiroValor(SQL_TipoGrupo, v, "TIPO");
    f.tipoGrupo = tipo.isNull() ? std::string() : tipo.toString();
    // These two facts exist only for the unified chart; otherwise they keep their defaults, as
    // does conta.
    if (f.unificado) {
        f.objetoNaConta = f.temObjeto && custos::Existe(SQL_ObjetoNaConta, {{"CODIGO_CONTA_CONTABIL", conta.codigoContaContabil},
                                                                            {"CODIGO_OBJETO_CUSTO", objeto}});
        f.contaValida = custos::Existe(SQL_ContaValida, v);
    }
    // The rule can accept the row and still ask for its cost object to be dropped. That is done
    // only after the refusal test, so a refused row keeps what the user entered.
    bool limpaObjeto = false;
    if (auto r = Pagar::VerificaLinhaCusto(f, &limpaObjeto)) recusa(*r);
    if (limpaObjeto) {
        // Code and description are cleared together because the description comes from the join at
        // opening time and would go on showing the old object.
        custos::PoeCampo(d, "CODIGO_OBJETO_CUSTO", {});
        custos::PoeCampo(d, "DESCRICAO_OBJETO_CUSTO", {});
    }

    // The minimum term between issue and due date, unless the database
    // released a shorter one for this title.
    const int local =
        inteiroDe(SQL_MinimoLocal, {{"CODIGO_EMPRESA", t.fieldByName("CODIGO_EMPRESA_LOCAL").value()}}, "DIAS")
            .value_or(0);
    const int minimo = Pagar::PrazoMinimoCusto(local, inteiroDe(SQL_MinimoDoEmpenho, v, "DIAS"));
    const auto emissao = data(t, "DATA_EMISSAO"), vencimento = data(t, "DATA_VENCIMENTO");
    // Counted in whole days, without times: issued on 1 March at 18:00 and due on 11 March gives
    // 10. If either date is missing the term is 0.
    const int prazo = emissao && vencimento
                          ? static_cast<int>(std::lround(core::dateOf(*vencimento) - core::dateOf(*emissao)))
                          : 0;
    // A term equal to the minimum passes: with a minimum of 10, 10 days are accepted and 7 go on
    // to the release check. A due date without an issue date counts as 0 days and so fails any
    // positive minimum. Without a due date the check is skipped, as the release call needs one.
    if (minimo > 0 && prazo < minimo && vencimento) {
        const int liberado = Funcoes::LiberacaoVencimentoPagar(
            texto(t, "NUMERO_TITULO"), core::upper(core::trim(Funcoes::UsuarioAtual())), numero(t, "CODIGO_EMPRESA"),
            numero(t, "CODIGO_FORNECEDOR"), *vencimento);
        // Only a result of 0 refuses; any other value lets the shorter term through.
        if (liberado == 0) recusa(Pagar::PrazoMinimoRecusado(minimo));
    }

    const bool nova = d.state() == db::DataSetState::Insert;
    // On a locked title a new row or a change of commitment or object is refused, while a change
    // of value or note alone is allowed. The lock is tested last so that its queries run only when
    // one of those applies.
    if ((nova || mudou(d, "CODIGO_EMPENHO") || mudou(d, "CODIGO_OBJETO_CUSTO")) && TituloDaNotaBloqueado())
        recusa(Pagar::RecusaDistribuicaoDaNota());

    const core::Variant historico = custos::PrimeiroValor(
        "SELECT ID_HISTORICO FROM VELTA_FIS.HISTORICO WHERE CODIGO_HISTORICO = :CODIGO_HISTORICO",
        {{"CODIGO_HISTORICO", d.fieldByName("CODIGO_HISTORICO").value()}}, "ID_HISTORICO");
    // The row carries the history code, but the table stores the ID. It is written even when the
    // lookup gives null, so clearing the code also clears the link.
    custos::PoeCampo(d, "ID_HISTORICO", historico);
}

void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarBeforeDelete(db::DataSet&) {
    if (TituloDaNotaBloqueado()) recusa(Pagar::RecusaDistribuicaoDaNota());
}

// Has the database rebuild the rows of an invoice title. It leaves early for a read-only screen, a
// title without an invoice, rows that already match an unchanged value, or an issue date before
// the cost system's start date.
void TF_Titulo_Pagar_Detalhe::RegeraCustoNota() {
    // Shown read-only: the value and the costs of the title stay as stored.
    if (!AtivaOuDesativa) return;
    // Focus leaves DBEdit7 before any of the title's values are read below.
    if (DBEdit7 && DBEdit7->focused() && dbMultaPerc->canFocus()) dbMultaPerc->setFocus();
    db::DataSet& t = Linha();
    const double nota = numero(t, "SEQUENCIAL_NOTA_ENTRADA");
    if (nota == 0) return;
    const double chave = numero(t, "SEQUENCIAL_TITULO_PAGAR");
    const core::Variant guardado = custos::PrimeiroValor(
        "SELECT VALOR FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR",
        {{"SEQUENCIAL_TITULO_PAGAR", core::Variant(chave)}}, "VALOR");
    // Compares the stored value with the one on screen, with a small tolerance for rounding noise
    // in doubles: 1000.00 against 1000.01 is a change. A title with nothing stored counts as
    // changed.
    const bool valorMudou = guardado.isNull() || std::fabs(guardado.toDouble() - numero(t, "VALOR")) > 0.0000001;
    // Existing rows are kept while the value is the same, so rows edited by hand are not
    // overwritten for no reason.
    if (TemCusto() && !valorMudou) return;
    const core::Variant inicio = Funcoes::LeConfiguracao("Data_Sistema_Custo_NE");
    const auto emissao = data(t, "DATA_EMISSAO");
    // Here the title's issue date is compared, not the invoice's entry date used by the lock. A
    // title issued on the start date itself goes ahead.
    if (inicio.isNull() || !emissao || core::dateOf(inicio.toDateTime()) > core::dateOf(*emissao)) return;
    // The procedure receives keys and the due date but no amount, so the new value has to be in
    // the table before the call.
    if (t.isEditing()) {
        auto u = framework::ConsultaModulo(
            "UPDATE VELTA_FIN.TITULO_PAGAR SET VALOR = :VALOR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR",
            "Q_ValorTitulo");
        u->paramByName("VALOR").setAsFloat(numero(t, "VALOR"));
        u->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(chave);
        u->execSQL();
        Gravar();
    }
    // A title that is not stored yet has nothing to take the rows.
    const bool guardadoAgora = !custos::PrimeiroValor(
        "SELECT VALOR FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR",
        {{"SEQUENCIAL_TITULO_PAGAR", core::Variant(chave)}}, "VALOR").isNull();
    if (!guardadoAgora) return;
    // The COMMIT inside the block ends the session's transaction, so the value update above
    // becomes permanent together with the new rows, and nothing can be rolled back afterwards.
    auto bloco = framework::ConsultaModulo("BEGIN\n"
                                           "  VELTA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:SEQUENCIAL_NOTA_ENTRADA,\n"
                                           "    :SEQUENCIAL_TITULO_PAGAR, :DATA_VENCIMENTO);\n"
                                           "  COMMIT;\n"
                                           "END;",
                                           "Q_GeraCustoTitulo");
    bloco->paramByName("SEQUENCIAL_NOTA_ENTRADA").setAsFloat(nota);
    bloco->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(chave);
    bloco->paramByName("DATA_VENCIMENTO").setValue(t.fieldByName("DATA_VENCIMENTO").value());
    bloco->execSQL();
    // The rows were changed in the database, so the open query still holds the old ones until it
    // is run again.
    AbreCustos();
}

// Compares the title's value with the sum stored in the table, so the cost rows must have been
// written before this is called. A value of 0 needs no distribution.
void TF_Titulo_Pagar_Detalhe::Verifica_Rateio() {
    if (!AtivaOuDesativa) return;
    db::DataSet& t = Linha();
    const double valor = numero(t, "VALOR");
    if (valor == 0) return;
    const core::Variant obrigatorio = custos::PrimeiroValor(
        "SELECT OBRIGATORIO_RATEIO_CUSTO_PAGAR FROM VELTA_FIN.ESPECIE_TITULO WHERE CODIGO_ESPECIE = :CODIGO_ESPECIE",
        {{"CODIGO_ESPECIE", t.fieldByName("CODIGO_ESPECIE").value()}}, "OBRIGATORIO_RATEIO_CUSTO_PAGAR");
    const core::Variant soma = custos::PrimeiroValor(
        "SELECT NVL(SUM(VALOR), 0) AS SOMA FROM VELTA_FIN.CUSTO_TITULO_PAGAR "
        "WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR",
        {{"SEQUENCIAL_TITULO_PAGAR", t.fieldByName("SEQUENCIAL_TITULO_PAGAR").value()}}, "SOMA");
    // Distribution is mandatory only if the title's kind has the flag set to 1; a null flag means
    // optional.
    const auto r = Pagar::VerificaRateio(!obrigatorio.isNull() && obrigatorio.toInt() == 1, valor,
                                         soma.isNull() ? 0.0 : soma.toDouble());
    if (!r) return;
    // The installments just made are not shown in place of this title.
    if (TF_GerarParcelasContasPagar* p = telaParcelas_.get()) p->v_new_sequencial = 0;
    // Both steps come before recusa because it does not return. Edit state lets the user correct
    // the title straight away.
    if (!t.isEditing()) t.edit();
    recusa(*r);
}

void TF_Titulo_Pagar_Detalhe::SpeedButton4Click(ui::Component*) {
    const core::Variant escolhido = PesquisaGlobal5Unica(
        this, "SELECT ID_TABELA_RATEIO \"Tabela\", DESCRICAO \"Descrição\" FROM VELTA_GER.TABELA_RATEIO", 1, 2, 3,
        pgWordSearch, "");
    if (escolhido.isNull()) return;
    Edit2->setText(escolhido.toString());
    // The text was set by code, so the lookup that normally follows leaving the field is run by
    // hand.
    Edit2Exit(Edit2);
}

void TF_Titulo_Pagar_Detalhe::Edit2Exit(ui::Component*) {
    const std::string codigo = core::trim(Edit2->text());
    if (codigo.empty()) {
        LabelTabelaRateio->setCaption("");
        return;
    }
    const core::Variant descricao = custos::PrimeiroValor(
        "SELECT DESCRICAO FROM VELTA_GER.TABELA_RATEIO WHERE ID_TABELA_RATEIO = :ID_TABELA_RATEIO",
        {{"ID_TABELA_RATEIO", core::Variant(codigo)}}, "DESCRICAO");
    // A code that is not found leaves the label empty rather than showing the previous table's
    // name.
    LabelTabelaRateio->setCaption(descricao.isNull() ? std::string() : descricao.toString());
}

void TF_Titulo_Pagar_Detalhe::SpeedButton5Click(ui::Component*) {
    db::DataSet& t = Linha();
    // A new title is saved in any case, one being edited only if its value changed or it has no
    // DATA_BAIXA. The procedure gets nothing but the title's key, so the title must be stored
    // before it runs.
    const bool salva = t.state() == db::DataSetState::Insert ||
                       (t.state() == db::DataSetState::Edit && (mudou(t, "VALOR") || !data(t, "DATA_BAIXA")));
    if (salva) {
        Grava();
        if (!t.isEditing()) t.edit();
    }
    const std::string codigo = core::trim(Edit2->text());
    if (codigo.empty()) return;
    // Refreshes the label from the code now in the field, since the question below names the table
    // by that label.
    Edit2Exit(Edit2);
    if (ui::messageDlg("Deseja incluir a Distribuição Financeira com base na Tabela " + LabelTabelaRateio->caption() +
                           "?",
                       ui::MsgDlgType::Confirmation, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) != ui::mrYes)
        return;
    // As with the invoice rows, the block commits by itself: once confirmed, the new rows stay
    // even if the user then cancels the title's edit.
    auto bloco = framework::ConsultaModulo("BEGIN\n"
                                           "  velta_ger.pkg_tabela_rateio_item.incluir_custo_titulo_pagar(:p_id_tabela_rateio,\n"
                                           "    :p_sequencial_titulo_pagar);\n"
                                           "  COMMIT;\n"
                                           "END;",
                                           "Q_TabelaRateio");
    bloco->paramByName("p_id_tabela_rateio").setValue(core::Variant(codigo));
    bloco->paramByName("p_sequencial_titulo_pagar").setAsFloat(numero(t, "SEQUENCIAL_TITULO_PAGAR"));
    bloco->execSQL();
    // Brings the rows made by the procedure into the grid and renews the totals.
    AbreCustos();
}
