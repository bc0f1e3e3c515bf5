#include "U_Titulo_Pagar_Detalhe_Custo.h"

#include "C_Filter.h"
#include "Construcao.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/field.h"
#include "framework/ConsultasCustos.h"
#include "framework/SqlCustos.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo = nullptr;

namespace {

using custos::Inteiro;
using custos::PoeCampo;
using custos::Recusa;
using custos::Vazio;
using custos::Vinculos;

const char* const SQL_EmpenhoUnificado =
    "SELECT '(' || TRIM(TO_CHAR(E.CODIGO_EMPENHO)) || ') ' || TRIM(E.DESCRICAO) AS DESCRICAO\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
    "   AND G.TIPO IN ('D', 'I')\n"
    "   AND EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL C WHERE C.CONTA = E.CODIGO_EMPENHO AND "
    CONTA_DA_EMPRESA("C") ")";
const char* const SQL_EmpenhoClassico =
    "SELECT '(' || TRIM(TO_CHAR(E.CODIGO_EMPENHO)) || ') ' || TRIM(E.DESCRICAO) AS DESCRICAO\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND G.TIPO IN ('D', 'I') AND E.ATIVO = 1\n"
    "   AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
    "   AND EXISTS (SELECT 1 FROM VELTA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO\n"
    "                  AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA AND " OBJETO_DO_USUARIO("EC.CODIGO_OBJETO_CUSTO") ")";

#define OBJETO_ATIVO_DO_USUARIO                                                                                 \
    "SELECT '(' || TRIM(TO_CHAR(O.CODIGO_OBJETO_CUSTO)) || ') ' || TRIM(O.DESCRICAO) AS DESCRICAO\n"            \
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"                                                                         \
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND O.ATIVO = 1 AND "                                 \
    OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO")
const char* const SQL_ObjetoUnificado = OBJETO_ATIVO_DO_USUARIO;
const char* const SQL_ObjetoDaConta = OBJETO_ATIVO_DO_USUARIO " AND " OBJETO_NA_CONTA("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_ObjetoClassico = OBJETO_ATIVO_DO_USUARIO " AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO");
#undef OBJETO_ATIVO_DO_USUARIO

const char* const SQL_Conta =
    "SELECT C.CONTA, C.DESCRICAO FROM VELTA_FIS.CONTA_CONTABIL C\n"
    " WHERE C.CODIGO_CONTA_CONTABIL = VELTA_FIN.PROCURA_CONTA_EMPENHO(:CODIGO_EMPENHO, :CODIGO_EMPRESA,\n"
    "                                                                 :CODIGO_OBJETO_CUSTO)";

const char* const SQL_PesquisaEmpenhoUnificado =
    "SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\"\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO\n"
    " WHERE G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND " CONTA_DA_EMPRESA("C");
const char* const SQL_PesquisaEmpenhoClassico =
    "SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Empenho\"\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO\n"
    " WHERE EC.CODIGO_EMPRESA = :CODIGO_EMPRESA AND " OBJETO_DO_USUARIO("EC.CODIGO_OBJETO_CUSTO") "\n"
    "   AND G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1";
#define PESQUISA_OBJETO                                                                                         \
    "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Objeto Custo\"\n"                               \
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"                                                                         \
    " WHERE O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO")
const char* const SQL_PesquisaObjetoUnificado = PESQUISA_OBJETO;
const char* const SQL_PesquisaObjetoDaConta = PESQUISA_OBJETO " AND " OBJETO_NA_CONTA("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_PesquisaObjetoClassico = PESQUISA_OBJETO " AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO");
#undef PESQUISA_OBJETO
const char* const SQL_PesquisaHistorico =
    "SELECT CODIGO_HISTORICO \"Código\", DESCRICAO \"Descrição\" FROM VELTA_FIS.HISTORICO ORDER BY DESCRICAO";

} // namespace

TF_Titulo_Pagar_Detalhe_Custo::TF_Titulo_Pagar_Detalhe_Custo(ui::Component* AOwner, custos::DonoCusto* dono)
    : TF_DetailGrid2(AOwner), dono_(dono) {
    filtro::NomeUnico(*this, "F_Titulo_Pagar_Detalhe_Custo");
    setCaption("Distribuição Financeira");
    setBorderStyle(ui::BorderStyle::Single);
    setClientWidth(520);
    setClientHeight(300);

    qContaContabil_ = custos::NovaConsulta("Q_ContaContabil", custos::SQL_ContaContabil);
    Q_ContaContabil = qContaContabil_.get();

    db::DataSource* linhas = dono_ ? dono_->FonteLinhas() : nullptr;
    db::DataSource* totais = dono_ ? dono_->FonteTotais() : nullptr;

    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Client);
    Panel1->setBevelOuter(ui::BevelCut::None);
    Panel1->setCaption("");

    custos::Rotulo(this, Panel1, "Label_Valor", "Valor", 12, 15, 90);
    DBEdit1 = custos::Edit(this, Panel1, "DBEdit1", linhas, "VALOR", 110, 12, 110);
    Label_ObjetoCusto = custos::Rotulo(this, Panel1, "Label_ObjetoCusto", "Objeto Custo", 12, 44, 90);
    DBEdit2 = custos::Edit(this, Panel1, "DBEdit2", linhas, "CODIGO_OBJETO_CUSTO", 110, 41, 90);
    b_ObjetoCusto = custos::BotaoPesquisa(this, Panel1, "b_ObjetoCusto", 202, 41);
    DBText_ObjetoCusto = custos::Texto(this, Panel1, "DBText_ObjetoCusto", linhas, "DESCRICAO_OBJETO_CUSTO", 230, 44, 280);
    Label_Empenho = custos::Rotulo(this, Panel1, "Label_Empenho", "Empenho", 12, 73, 90);
    DBEdit3 = custos::Edit(this, Panel1, "DBEdit3", linhas, "CODIGO_EMPENHO", 110, 70, 90);
    b_Empenho = custos::BotaoPesquisa(this, Panel1, "b_Empenho", 202, 70);
    DBText_Empenho = custos::Texto(this, Panel1, "DBText_Empenho", linhas, "DESCRICAO_EMPENHO", 230, 73, 280);
    L_Conta_Contabil = custos::Rotulo(this, Panel1, "L_Conta_Contabil", "", 110, 96, 400);

    custos::Rotulo(this, Panel1, "Label_Observacao", "Observação", 12, 118, 90);
    DBMemo1 = construcao::Cria<ui::data::DBMemo>(this, Panel1, "DBMemo1");
    DBMemo1->setBounds(110, 116, 400, 60);
    DBMemo1->setDataSource(linhas);
    DBMemo1->setDataField("OBSERVACAO");
    DBMemo1->setMaxLength(500);

    PanelHistorico = construcao::Cria<ui::Panel>(this, Panel1, "PanelHistorico");
    PanelHistorico->setBounds(0, 182, 520, 30);
    PanelHistorico->setBevelOuter(ui::BevelCut::None);
    PanelHistorico->setCaption("");
    custos::Rotulo(this, PanelHistorico, "Label_Historico", "Histórico", 12, 6, 90);
    DBEdit4 = custos::Edit(this, PanelHistorico, "DBEdit4", linhas, "CODIGO_HISTORICO", 110, 3, 90);
    b_Historico = custos::BotaoPesquisa(this, PanelHistorico, "b_Historico", 202, 3);
    DBText_Historico = custos::Texto(this, PanelHistorico, "DBText_Historico", linhas, "DESCRICAO_HISTORICO", 230, 6, 280);

    custos::Rotulo(this, Panel1, "Label_Distribuido", "Distribuído", 12, 224, 90);
    DBText11 = custos::Texto(this, Panel1, "DBText11", totais, "VALOR_DISTRIBUIDO", 110, 224, 110);
    custos::Rotulo(this, Panel1, "Label_ADistribuir", "A Distribuir", 250, 224, 90);
    DBText12 = custos::Rotulo(this, Panel1, "DBText12", "", 348, 224, 110);
    ui::Font vermelho = DBText12->font();
    vermelho.color = ui::clRed;
    DBText12->setFont(vermelho);

    construcao::Liga(DBEdit2->OnExit, this, &TF_Titulo_Pagar_Detalhe_Custo::DBEdit2Exit);
    construcao::Liga(DBEdit3->OnExit, this, &TF_Titulo_Pagar_Detalhe_Custo::DBEdit3Exit);
    construcao::Liga(DBEdit4->OnExit, this, &TF_Titulo_Pagar_Detalhe_Custo::DBEdit4Exit);
    construcao::AoClicar(b_ObjetoCusto, this, &TF_Titulo_Pagar_Detalhe_Custo::b_ObjetoCustoClick);
    construcao::AoClicar(b_Empenho, this, &TF_Titulo_Pagar_Detalhe_Custo::b_EmpenhoClick);
    construcao::AoClicar(b_Historico, this, &TF_Titulo_Pagar_Detalhe_Custo::b_HistoricoClick);
    DBEdit2->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3 && b_ObjetoCusto->enabled()) b_ObjetoCusto->click();
    };
    DBEdit3->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3) b_EmpenhoClick(b_Empenho);
    };
    DBEdit4->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3 && b_Historico->enabled()) b_Historico->click();
    };
    FirstTabField = DBEdit1;
}

TF_Titulo_Pagar_Detalhe_Custo::~TF_Titulo_Pagar_Detalhe_Custo() {
    if (F_Titulo_Pagar_Detalhe_Custo == this) F_Titulo_Pagar_Detalhe_Custo = nullptr;
}

db::DataSet& TF_Titulo_Pagar_Detalhe_Custo::linha() {
    if (MainTable) return *MainTable;
    db::DataSet* d = dono_ && dono_->FonteLinhas() ? dono_->FonteLinhas()->dataSet() : nullptr;
    if (!d) throw core::Exception("A distribuição financeira não está ligada aos dados do título.");
    return *d;
}

core::Variant TF_Titulo_Pagar_Detalhe_Custo::empresa() { return dono_ ? dono_->EmpresaDocumento() : core::Variant(); }

bool TF_Titulo_Pagar_Detalhe_Custo::origemAutomatica() {
    const db::Field* f = linha().findField("ORIGEM");
    return f && !f->isNull() && f->asString() == "A";
}

void TF_Titulo_Pagar_Detalhe_Custo::habilitaObjetoCusto(bool habilita) {
    habilita = habilita && !origemAutomatica();
    DBEdit2->setEnabled(habilita);
    b_ObjetoCusto->setEnabled(habilita);
    DBEdit2->setColor(habilita ? ui::clWindow : ui::clMenu);
}

void TF_Titulo_Pagar_Detalhe_Custo::verifica_conta_contabil(double codigo_empenho) {
    db::DataSet& l = linha();
    const custos::ContaDoEmpenho conta = custos::AbreConta(*Q_ContaContabil, codigo_empenho, empresa());
    switch (conta.entrada()) {
    case custos::EntradaObjetoCusto::Fixa:
        if (!l.isEditing()) l.edit();
        PoeCampo(l, "CODIGO_OBJETO_CUSTO", conta.codigoObjetoCusto);
        PoeCampo(l, "DESCRICAO_OBJETO_CUSTO", conta.descricaoObjetoCusto);
        habilitaObjetoCusto(false);
        break;
    case custos::EntradaObjetoCusto::Livre:
        habilitaObjetoCusto(true);
        break;
    case custos::EntradaObjetoCusto::Fechada:
        if (!l.fieldByName("CODIGO_OBJETO_CUSTO").isNull()) {
            if (!l.isEditing()) l.edit();
            PoeCampo(l, "CODIGO_OBJETO_CUSTO", {});
            PoeCampo(l, "DESCRICAO_OBJETO_CUSTO", {});
        }
        habilitaObjetoCusto(false);
        break;
    }
}

void TF_Titulo_Pagar_Detalhe_Custo::mostraConta(bool exigeVinculo) {
    db::DataSet& l = linha();
    const Vinculos v = {{"CODIGO_EMPENHO", l.fieldByName("CODIGO_EMPENHO").value()},
                        {"CODIGO_EMPRESA", empresa()},
                        {"CODIGO_OBJETO_CUSTO", l.fieldByName("CODIGO_OBJETO_CUSTO").value()}};
    if (exigeVinculo &&
        !custos::Existe("SELECT 1 FROM DUAL WHERE " OBJETO_DO_EMPENHO(":CODIGO_OBJETO_CUSTO"), v)) {
        L_Conta_Contabil->setCaption("");
        return;
    }
    const core::Variant conta = custos::PrimeiroValor(SQL_Conta, v, "CONTA");
    const core::Variant descricao = custos::PrimeiroValor(SQL_Conta, v, "DESCRICAO");
    L_Conta_Contabil->setCaption(conta.isNull() ? std::string()
                                                : conta.toString() + " - " + (descricao.isNull() ? "" : descricao.toString()));
}

void TF_Titulo_Pagar_Detalhe_Custo::FormShow(ui::Component* Sender) {
    FirstTabField = DBEdit1;
    TF_DetailGrid2::FormShow(Sender);
    B_Grava->setEnabled(true);
    B_Novo->setEnabled(true);
    plano_contas_unificado = Inteiro(Funcoes::LeConfiguracao("PLANO_CONTAS_UNIFICADO"));
    const bool livre = !origemAutomatica();
    for (ui::Control* c : std::initializer_list<ui::Control*>{DBEdit2, DBEdit3, b_ObjetoCusto, b_Empenho})
        c->setEnabled(livre);
    if (MainTable && MainTable->state() == db::DataSetState::Insert) L_Conta_Contabil->setCaption("");
    else DBEdit2Exit(DBEdit2);
    if (MainTable && MainTable->state() == db::DataSetState::Edit && plano_contas_unificado == 1)
        verifica_conta_contabil(MainTable->fieldByName("CODIGO_EMPENHO").asFloat());
    Label_Empenho->setCaption(plano_contas_unificado == 1 ? "Conta Contábil" : "Empenho");
    L_Conta_Contabil->setVisible(plano_contas_unificado != 1);
    const core::Variant historico = custos::PrimeiroValor(
        "SELECT VALOR_N FROM VELTA_FIS.PARAMETRO_CONTABIL WHERE NOME = :NOME",
        {{"NOME", core::Variant(std::string("p$_visualiza_historico_titulo_pagar"))}}, "VALOR_N");
    PanelHistorico->setVisible(Inteiro(historico) == 1);
}

void TF_Titulo_Pagar_Detalhe_Custo::FormClose(ui::Component* Sender, ui::CloseAction& Action) {
    TF_DetailGrid2::FormClose(Sender, Action);
    if (dono_) dono_->AtualizaTotais();
}

void TF_Titulo_Pagar_Detalhe_Custo::B_GravaClick(ui::Component* Sender) {
    if (Vazio(DBEdit3)) {
        ui::messageDlg("Cadastre um empenho válido!", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
        if (DBEdit3->canFocus()) DBEdit3->setFocus();
        core::abort();
    }
    TF_DetailGrid2::B_GravaClick(Sender);
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit2Exit(ui::Component*) {
    db::DataSet& l = linha();
    if (!DBEdit2->enabled()) {
        mostraConta(true);
        return;
    }
    if (Vazio(DBEdit2)) return;
    const bool unificado = plano_contas_unificado == 1;
    const char* sql = SQL_ObjetoClassico;
    if (unificado) {
        verifica_conta_contabil(l.fieldByName("CODIGO_EMPENHO").asFloat());
        sql = custos::LeConta(*Q_ContaContabil).possuiObjetoCusto > 1 ? SQL_ObjetoDaConta : SQL_ObjetoUnificado;
    }
    if (l.fieldByName("CODIGO_OBJETO_CUSTO").isNull()) return;
    const core::Variant descricao = custos::PrimeiroValor(
        sql,
        {{"CODIGO_OBJETO_CUSTO", l.fieldByName("CODIGO_OBJETO_CUSTO").value()},
         {"CODIGO_EMPENHO", l.fieldByName("CODIGO_EMPENHO").value()},
         {"CODIGO_EMPRESA", empresa()}},
        "DESCRICAO");
    if (descricao.isNull())
        Recusa(DBEdit2, unificado ? "Este objeto de custo pode não estar cadastrado ou então não permitido para o "
                                    "usuário, pode não estar ativo ou não pertencer a esta conta contábil! Verifique "
                                    "no cadastro de Conta Contábil!"
                                  : "Este objeto de custo pode não estar cadastrado ou então não permitido para o "
                                    "usuário, pode não estar ativo ou não pertencer a este empenho! Verifique no "
                                    "cadastro de empenho!");
    if (!l.isEditing() && MainTable) l.edit();
    if (l.isEditing()) PoeCampo(l, "DESCRICAO_OBJETO_CUSTO", descricao);
    mostraConta(false);
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit3Exit(ui::Component*) {
    if (!DBEdit3->enabled() || Vazio(DBEdit3)) return;
    db::DataSet& l = linha();
    const bool unificado = plano_contas_unificado == 1;
    if (unificado) verifica_conta_contabil(l.fieldByName("CODIGO_EMPENHO").asFloat());
    const core::Variant descricao = custos::PrimeiroValor(
        unificado ? SQL_EmpenhoUnificado : SQL_EmpenhoClassico,
        {{"CODIGO_EMPENHO", l.fieldByName("CODIGO_EMPENHO").value()}, {"CODIGO_EMPRESA", empresa()}}, "DESCRICAO");
    if (descricao.isNull())
        Recusa(DBEdit3, unificado ? "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar "
                                    "marcada como visível para o módulo financeiro! Verifique o cadastro de Conta "
                                    "Contábil!"
                                  : "Este empenho pode não estar cadastrado ou então não permitido para o usuário, "
                                    "pode não estar ativo ou não ser um empenho financeiro! Verifique no cadastro de "
                                    "empenho!");
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "DESCRICAO_EMPENHO", descricao);
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit4Exit(ui::Component*) {
    db::DataSet& l = linha();
    const core::Variant codigo = l.fieldByName("CODIGO_HISTORICO").value();
    core::Variant descricao, chave;
    if (!codigo.isNull()) {
        descricao = Funcoes::BuscaCampo("VELTA_FIS.HISTORICO", "DESCRICAO", "CODIGO_HISTORICO", "", codigo);
        chave = Funcoes::BuscaCampo("VELTA_FIS.HISTORICO", "ID_HISTORICO", "CODIGO_HISTORICO", "", codigo);
    }
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "DESCRICAO_HISTORICO", descricao);
    PoeCampo(l, "ID_HISTORICO", chave);
}

void TF_Titulo_Pagar_Detalhe_Custo::b_ObjetoCustoClick(ui::Component*) {
    db::DataSet& l = linha();
    const char* sql = SQL_PesquisaObjetoClassico;
    if (plano_contas_unificado == 1) {
        verifica_conta_contabil(l.fieldByName("CODIGO_EMPENHO").asFloat());
        sql = custos::LeConta(*Q_ContaContabil).possuiObjetoCusto > 1 ? SQL_PesquisaObjetoDaConta
                                                                      : SQL_PesquisaObjetoUnificado;
    }
    const core::Variant escolhido = custos::PesquisaPalavra2(
        sql, {{"CODIGO_EMPRESA", empresa()}, {"CODIGO_EMPENHO", l.fieldByName("CODIGO_EMPENHO").value()}}, 2, 1, 1);
    if (escolhido.isNull()) return;
    if (!l.isEditing()) l.edit();
    l.fieldByName("CODIGO_OBJETO_CUSTO").setValue(escolhido);
    DBEdit2Exit(DBEdit2);
}

void TF_Titulo_Pagar_Detalhe_Custo::b_EmpenhoClick(ui::Component*) {
    const core::Variant escolhido = custos::PesquisaPalavra2(
        plano_contas_unificado == 1 ? SQL_PesquisaEmpenhoUnificado : SQL_PesquisaEmpenhoClassico,
        {{"CODIGO_EMPRESA", empresa()}}, 2, 1, 1);
    if (escolhido.isNull()) return;
    db::DataSet& l = linha();
    if (!l.isEditing()) l.edit();
    l.fieldByName("CODIGO_EMPENHO").setValue(escolhido);
    DBEdit3Exit(DBEdit3);
}

void TF_Titulo_Pagar_Detalhe_Custo::b_HistoricoClick(ui::Component*) {
    const core::Variant escolhido = custos::PesquisaPalavra2(SQL_PesquisaHistorico, {}, 1, 2, 3);
    if (escolhido.isNull()) return;
    db::DataSet& l = linha();
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "CODIGO_HISTORICO", escolhido);
    DBEdit4Exit(DBEdit4);
}
