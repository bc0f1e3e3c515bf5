#include "U_NotasEntradaDetalheCusto.h"

#include "framework/C_Filter.h"
#include "ConsultasCustos.h"
#include "framework/Construcao.h"
#include "SqlCustos.h"
#include "core/errors.h"
#include "db/field.h"
#include "routines/Funcoes.h"
#include "ui/graphics.h"

TF_NotasEntradaDetalheCusto* F_NotasEntradaDetalheCusto = nullptr;

namespace {

using custos::Inteiro;
using custos::PoeCampo;
using custos::Recusa;
using custos::Vazio;
using custos::Vinculos;

const char* const SQL_ConsultaConta = R"SQL(SELECT CONTA, CODIGO_CONTA_CONTABIL, DESCRICAO FROM (
SELECT C.CONTA, C.CODIGO_CONTA_CONTABIL, C.DESCRICAO, 1 ORDEM
  FROM VELTA_GER.EMPENHO E
  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL
 WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO
UNION ALL
SELECT C.CONTA, C.CODIGO_CONTA_CONTABIL, C.DESCRICAO, 2 ORDEM
  FROM VELTA_GER.EMPENHO E
  JOIN VELTA_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO
  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = EC.CODIGO_CONTA_CONTABIL
 WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.CODIGO_CONTA_CONTABIL IS NULL
   AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA AND EC.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO
UNION ALL
SELECT C.CONTA, C.CODIGO_CONTA_CONTABIL, C.DESCRICAO, 3 ORDEM
  FROM VELTA_FIS.CONTA_CONTABIL C
 WHERE C.CONTA = :CODIGO_EMPENHO)
 ORDER BY ORDEM, CODIGO_CONTA_CONTABIL)SQL";

const char* const SQL_EmpenhoUnificado =
    "SELECT E.DESCRICAO FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO AND C.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
    "   AND G.TIPO IN ('D', 'I') AND " CONTA_DA_EMPRESA("C");
const char* const SQL_EmpenhoClassico =
    "SELECT E.DESCRICAO FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO\n"
    " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND " OBJETO_DO_USUARIO("EC.CODIGO_OBJETO_CUSTO") "\n"
    "   AND G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1";

const char* const SQL_ObjetoUnificado =
    "SELECT O.DESCRICAO, NVL(O.ATIVO, 0) ATIVO FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_ObjetoDaConta =
    "SELECT O.DESCRICAO, NVL(O.ATIVO, 0) ATIVO FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_NA_CONTA("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_ObjetoClassico =
    "SELECT O.DESCRICAO, NVL(O.ATIVO, 0) ATIVO FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO");

const char* const SQL_Conta =
    "SELECT C.CODIGO_CONTA_CONTABIL, C.DESCRICAO FROM VELTA_FIS.CONTA_CONTABIL C\n"
    " WHERE C.CONTA = :CONTA AND C.ATIVA = 1 AND " CONTA_DA_EMPRESA("C") "\n"
    " ORDER BY C.CODIGO_CONTA_CONTABIL";

const char* const SQL_PesquisaEmpenhoUnificado =
    "SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\"\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO AND C.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    " WHERE G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND " CONTA_DA_EMPRESA("C");
const char* const SQL_PesquisaEmpenhoClassico =
    "SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código Empenho\"\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO\n"
    "  JOIN VELTA_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO\n"
    " WHERE EC.CODIGO_EMPRESA = :CODIGO_EMPRESA AND " OBJETO_DO_USUARIO("EC.CODIGO_OBJETO_CUSTO") "\n"
    "   AND G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1";
const char* const SQL_PesquisaObjetoUnificado =
    "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Objeto Custo\"\n"
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_PesquisaObjetoDaConta =
    "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Objeto Custo\"\n"
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_NA_CONTA("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_PesquisaObjetoClassico =
    "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Objeto Custo\"\n"
    "  FROM VELTA_GER.OBJETO_CUSTO O\n"
    " WHERE O.ATIVO = 1 AND " OBJETO_DO_USUARIO("O.CODIGO_OBJETO_CUSTO") "\n"
    "   AND " OBJETO_DO_EMPENHO("O.CODIGO_OBJETO_CUSTO");
const char* const SQL_PesquisaConta =
    "SELECT C.CONTA \"Conta\", C.CLASSIFICACAO \"Classificação\", C.DESCRICAO \"Descrição\"\n"
    "  FROM VELTA_FIS.CONTA_CONTABIL C\n"
    " WHERE C.ATIVA = 1 AND " CONTA_DA_EMPRESA("C") "\n"
    " ORDER BY C.CLASSIFICACAO";

} // namespace

TF_NotasEntradaDetalheCusto::TF_NotasEntradaDetalheCusto(ui::Component* AOwner, custos::DonoCusto* dono)
    : TF_DetailGrid2(AOwner), dono_(dono) {
    filtro::NomeUnico(*this, "F_NotasEntradaDetalheCusto");
    setCaption("Detalhes Distribuição Financeira");
    setBorderStyle(ui::BorderStyle::Single);
    setClientWidth(500);
    setClientHeight(218);

    qContaContabil_ = custos::NovaConsulta("Q_ContaContabil", custos::SQL_ContaContabil);
    Q_ContaContabil = qContaContabil_.get();
    qConsultaConta_ = custos::NovaConsulta("Q_ConsultaConta", SQL_ConsultaConta);
    Q_ConsultaConta = qConsultaConta_.get();

    db::DataSource* linhas = dono_ ? dono_->FonteLinhas() : nullptr;
    db::DataSource* totais = dono_ ? dono_->FonteTotais() : nullptr;

    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Client);
    Panel1->setBevelOuter(ui::BevelCut::None);
    Panel1->setCaption("");

    Label_Valor = custos::Rotulo(this, Panel1, "Label_Valor", "Valor", 12, 15, 90);
    DBEdit4 = custos::Edit(this, Panel1, "DBEdit4", linhas, "VALOR", 110, 12, 110);
    Label_Empenho = custos::Rotulo(this, Panel1, "Label_Empenho", "Empenho", 12, 44, 90);
    DBEdit2 = custos::Edit(this, Panel1, "DBEdit2", linhas, "CODIGO_EMPENHO", 110, 41, 90);
    b_empenho = custos::BotaoPesquisa(this, Panel1, "b_empenho", 202, 41);
    DBText_Empenho = custos::Texto(this, Panel1, "DBText_Empenho", linhas, "DESCRICAO_EMPENHO", 230, 44, 260);
    Label_ObjetoCusto = custos::Rotulo(this, Panel1, "Label_ObjetoCusto", "Objeto Custo", 12, 73, 90);
    DBEdit1 = custos::Edit(this, Panel1, "DBEdit1", linhas, "CODIGO_OBJETO_CUSTO", 110, 70, 90);
    b_ObjetoCusto = custos::BotaoPesquisa(this, Panel1, "b_ObjetoCusto", 202, 70);
    DBText_ObjetoCusto = custos::Texto(this, Panel1, "DBText_ObjetoCusto", linhas, "DESCRICAO_OBJETO_CUSTO", 230, 73, 260);

    Panel_Conta = construcao::Cria<ui::Panel>(this, Panel1, "Panel_Conta");
    Panel_Conta->setBounds(0, 96, 500, 32);
    Panel_Conta->setBevelOuter(ui::BevelCut::None);
    Panel_Conta->setCaption("");
    Label_Conta = custos::Rotulo(this, Panel_Conta, "Label_Conta", "Conta Contábil", 12, 6, 96);
    DBEdit3 = custos::Edit(this, Panel_Conta, "DBEdit3", linhas, "CONTA", 110, 3, 90);
    b_ContaContabil = custos::BotaoPesquisa(this, Panel_Conta, "b_ContaContabil", 202, 3);
    DBText_Conta = custos::Texto(this, Panel_Conta, "DBText_Conta", linhas, "DESCRICAO_CONTA_CONTABIL", 230, 6, 260);

    Label_Distribuido = custos::Rotulo(this, Panel1, "Label_Distribuido", "Distribuído R$ ", 12, 142, 90);
    DBText_Distribuido = custos::Texto(this, Panel1, "DBText_Distribuido", totais, "VALOR_DISTRIBUIDO", 110, 142, 110);
    Label_ADistribuir = custos::Rotulo(this, Panel1, "Label_ADistribuir", "A Distribuir R$ ", 250, 142, 90);
    DBText_ADistribuir = custos::Texto(this, Panel1, "DBText_ADistribuir", totais, "A_DISTRIBUIR", 348, 142, 110);
    ui::Font vermelho = DBText_ADistribuir->font();
    vermelho.color = ui::clRed;
    DBText_ADistribuir->setFont(vermelho);

    construcao::Liga(DBEdit2->OnExit, this, &TF_NotasEntradaDetalheCusto::DBEdit2Exit);
    construcao::Liga(DBEdit1->OnExit, this, &TF_NotasEntradaDetalheCusto::DBEdit1Exit);
    construcao::Liga(DBEdit3->OnExit, this, &TF_NotasEntradaDetalheCusto::DBEdit3Exit);
    construcao::AoClicar(b_empenho, this, &TF_NotasEntradaDetalheCusto::b_empenhoClick);
    construcao::AoClicar(b_ObjetoCusto, this, &TF_NotasEntradaDetalheCusto::b_ObjetoCustoClick);
    construcao::AoClicar(b_ContaContabil, this, &TF_NotasEntradaDetalheCusto::b_ContaContabilClick);
    DBEdit2->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { DBEdit2KeyDown(s, k, sh); };
    DBEdit1->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { DBEdit1KeyDown(s, k, sh); };
    DBEdit3->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState sh) { DBEdit3KeyDown(s, k, sh); };

    FirstTabField = DBEdit4;
}

TF_NotasEntradaDetalheCusto::~TF_NotasEntradaDetalheCusto() {
    if (F_NotasEntradaDetalheCusto == this) F_NotasEntradaDetalheCusto = nullptr;
}

db::DataSet& TF_NotasEntradaDetalheCusto::linha() {
    if (MainTable) return *MainTable;
    db::DataSet* d = dono_ && dono_->FonteLinhas() ? dono_->FonteLinhas()->dataSet() : nullptr;
    if (!d) throw core::Exception("A distribuição financeira não está ligada aos dados da nota.");
    return *d;
}

core::Variant TF_NotasEntradaDetalheCusto::empresa() { return dono_ ? dono_->EmpresaDocumento() : core::Variant(); }

void TF_NotasEntradaDetalheCusto::habilitaObjetoCusto(bool habilita) {
    DBEdit1->setEnabled(habilita);
    b_ObjetoCusto->setEnabled(habilita);
    DBEdit1->setColor(habilita ? ui::clWindow : ui::clMenu);
}

void TF_NotasEntradaDetalheCusto::verifica_conta_contabil(double codigo_empenho) {
    db::DataSet& l = linha();
    const custos::ContaDoEmpenho conta = custos::AbreConta(*Q_ContaContabil, codigo_empenho, empresa());
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "CONTA", l.fieldByName("CODIGO_EMPENHO").value());
    switch (conta.entrada()) {
    case custos::EntradaObjetoCusto::Fixa:
        PoeCampo(l, "CODIGO_OBJETO_CUSTO", conta.codigoObjetoCusto);
        PoeCampo(l, "DESCRICAO_OBJETO_CUSTO", conta.descricaoObjetoCusto);
        habilitaObjetoCusto(false);
        break;
    case custos::EntradaObjetoCusto::Livre:
        habilitaObjetoCusto(true);
        break;
    case custos::EntradaObjetoCusto::Fechada:
        PoeCampo(l, "CODIGO_OBJETO_CUSTO", {});
        PoeCampo(l, "DESCRICAO_OBJETO_CUSTO", {});
        habilitaObjetoCusto(false);
        break;
    }
}

void TF_NotasEntradaDetalheCusto::FormShow(ui::Component* Sender) {
    FirstTabField = DBEdit4;
    if (!vchecaFormShow) {
        if (DBEdit4->canFocus()) setActiveControl(DBEdit4);
        vchecaFormShow = true;
    }
    TF_DetailGrid2::FormShow(Sender);
    plano_contas_unificado = Inteiro(Funcoes::LeConfiguracao("PLANO_CONTAS_UNIFICADO"));
    // An input disabled for another row's account does not carry over.
    habilitaObjetoCusto(true);
    if (MainTable && MainTable->state() == db::DataSetState::Edit && plano_contas_unificado == 1)
        verifica_conta_contabil(MainTable->fieldByName("CODIGO_EMPENHO").asFloat());
    Label_Empenho->setCaption(plano_contas_unificado == 1 ? "Conta Contábil" : "Empenho");
    Panel_Conta->setVisible(plano_contas_unificado != 1);
}

void TF_NotasEntradaDetalheCusto::contaDoEmpenho() {
    db::DataSet& l = linha();
    Q_ConsultaConta->close();
    Q_ConsultaConta->paramByName("CODIGO_EMPENHO").setValue(l.fieldByName("CODIGO_EMPENHO").value());
    Q_ConsultaConta->paramByName("CODIGO_EMPRESA").setValue(empresa());
    Q_ConsultaConta->paramByName("CODIGO_OBJETO_CUSTO").setValue(l.fieldByName("CODIGO_OBJETO_CUSTO").value());
    Q_ConsultaConta->open();
    if (Q_ConsultaConta->isEmpty()) return;
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "CONTA", Q_ConsultaConta->fieldByName("CONTA").value());
    DBEdit3Exit(DBEdit3);
}

void TF_NotasEntradaDetalheCusto::DBEdit2Exit(ui::Component*) {
    if (!vchecaFormShow || Vazio(DBEdit2)) return;
    db::DataSet& l = linha();
    const bool unificado = plano_contas_unificado == 1;
    if (unificado) verifica_conta_contabil(l.fieldByName("CODIGO_EMPENHO").asFloat());
    else contaDoEmpenho();

    const core::Variant descricao =
        custos::PrimeiroValor(unificado ? SQL_EmpenhoUnificado : SQL_EmpenhoClassico,
                              {{"CODIGO_EMPENHO", l.fieldByName("CODIGO_EMPENHO").value()}, {"CODIGO_EMPRESA", empresa()}},
                              "DESCRICAO");
    if (descricao.isNull()) {
        Recusa(DBEdit2, unificado ? "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar "
                                    "marcada como visível para o módulo financeiro! Verifique o cadastro de Conta "
                                    "Contábil!"
                                  : "Este empenho pode não estar cadastrado ou então não permitido para o usuário, "
                                    "pode não estar ativo ou não ser um empenho financeiro! Verifique no cadastro de "
                                    "empenho!");
    }
    PoeCampo(l, "DESCRICAO_EMPENHO", descricao);
}

void TF_NotasEntradaDetalheCusto::DBEdit1Exit(ui::Component*) {
    if (!vchecaFormShow || Vazio(DBEdit1)) return;
    db::DataSet& l = linha();
    const bool unificado = plano_contas_unificado == 1;
    const char* sql = SQL_ObjetoClassico;
    if (unificado) {
        verifica_conta_contabil(l.fieldByName("CODIGO_EMPENHO").asFloat());
        sql = custos::LeConta(*Q_ContaContabil).possuiObjetoCusto > 1 ? SQL_ObjetoDaConta : SQL_ObjetoUnificado;
    }
    // The account check may have cleared the cost object.
    if (l.fieldByName("CODIGO_OBJETO_CUSTO").isNull()) return;
    const Vinculos valores = {{"CODIGO_OBJETO_CUSTO", l.fieldByName("CODIGO_OBJETO_CUSTO").value()},
                              {"CODIGO_EMPENHO", l.fieldByName("CODIGO_EMPENHO").value()},
                              {"CODIGO_EMPRESA", empresa()}};
    const core::Variant ativo = custos::PrimeiroValor(sql, valores, "ATIVO");
    if (ativo.isNull()) Recusa(DBEdit1, custos::MsgObjetoNaoPermitido);
    if (Inteiro(ativo) == 0) Recusa(DBEdit1, custos::MsgObjetoInativo);
    PoeCampo(l, "DESCRICAO_OBJETO_CUSTO", custos::PrimeiroValor(sql, valores, "DESCRICAO"));
    if (!unificado) contaDoEmpenho();
}

void TF_NotasEntradaDetalheCusto::DBEdit3Exit(ui::Component*) {
    if (!vchecaFormShow || Vazio(DBEdit3)) return;
    db::DataSet& l = linha();
    const Vinculos valores = {{"CONTA", l.fieldByName("CONTA").value()}, {"CODIGO_EMPRESA", empresa()}};
    const core::Variant chave = custos::PrimeiroValor(SQL_Conta, valores, "CODIGO_CONTA_CONTABIL");
    if (chave.isNull()) Recusa(DBEdit3, "Conta contábil não cadastrada ou inativa!");
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "CODIGO_CONTA_CONTABIL", chave);
    PoeCampo(l, "DESCRICAO_CONTA_CONTABIL", custos::PrimeiroValor(SQL_Conta, valores, "DESCRICAO"));
}

void TF_NotasEntradaDetalheCusto::b_empenhoClick(ui::Component*) {
    const core::Variant escolhido = custos::PesquisaPalavra2(
        plano_contas_unificado == 1 ? SQL_PesquisaEmpenhoUnificado : SQL_PesquisaEmpenhoClassico,
        {{"CODIGO_EMPRESA", empresa()}}, 2, 1, 1);
    if (escolhido.isNull()) return;
    db::DataSet& l = linha();
    if (!l.isEditing()) l.edit();
    l.fieldByName("CODIGO_EMPENHO").setValue(escolhido);
    DBEdit2Exit(DBEdit2);
}

void TF_NotasEntradaDetalheCusto::b_ObjetoCustoClick(ui::Component*) {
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
    DBEdit1Exit(DBEdit1);
}

void TF_NotasEntradaDetalheCusto::b_ContaContabilClick(ui::Component*) {
    const core::Variant escolhido = custos::PesquisaPalavra2(SQL_PesquisaConta, {{"CODIGO_EMPRESA", empresa()}}, 1, 3, 1);
    if (escolhido.isNull()) return;
    db::DataSet& l = linha();
    if (!l.isEditing()) l.edit();
    PoeCampo(l, "CONTA", escolhido);
    DBEdit3Exit(DBEdit3);
}

void TF_NotasEntradaDetalheCusto::DBEdit2KeyDown(ui::Component*, ui::Key& Key, ui::ShiftState) {
    if (Key == ui::VK_F3 && b_empenho->enabled()) b_empenho->click();
}

void TF_NotasEntradaDetalheCusto::DBEdit1KeyDown(ui::Component*, ui::Key& Key, ui::ShiftState) {
    if (Key == ui::VK_F3 && b_ObjetoCusto->enabled()) b_ObjetoCusto->click();
}

void TF_NotasEntradaDetalheCusto::DBEdit3KeyDown(ui::Component*, ui::Key& Key, ui::ShiftState) {
    if (Key == ui::VK_F3 && b_ContaContabil->enabled()) b_ContaContabil->click();
}
