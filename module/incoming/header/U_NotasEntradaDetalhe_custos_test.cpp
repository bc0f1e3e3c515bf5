// The header's financial distribution and freight-link pages on fixture
// invoices: rows added by hand and from a rateio table, the rights of change
// and deletion with the approval rule and the date gate, the checks before a
// cost row is posted under both charts, the total check at close, and the
// freight links edited through the header.
#include <gtest/gtest.h>

#include "U_NotasEntrada.h"
#include "U_NotasEntradaDetalhe.h"
#include "incoming/costs/U_NotasEntradaDetalheCusto.h"
#include "incoming/costs/U_NotasEntradaFrete.h"
#include "core/errors.h"
#include "incoming/testing/BancoNotas.h"
#include "incoming/testing/DonoCustoTeste.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using incoming::testing::CadastroCustos;
using incoming::testing::NotasTeste;
using incoming::testing::PlanoUnificado;
using suitedb::testing::NotaCriada;

// Runs one step and hands whatever it throws to the application's exception handler, so a failing
// exit or click inside a modal script does not unwind through the test. Steps whose exception is
// itself the expected result are called directly under EXPECT_THROW instead, because here it would
// be swallowed.
void evento(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        ui::application().handleException(nullptr, std::current_exception());
    }
}

// Googletest builds a new fixture object for each test, so each one starts with its own company
// data and default invoice n. The helpers read n when they are called, which lets a test put
// another invoice in n before opening the header.
class CustoCabecalho : public NotasTeste {
public:
    CustoCabecalho() {
        // The order matters: cria comes first because the session's company and the invoice both
        // take cad.empresa from it.
        cad.cria(banco, fx);
        empresaDaSessao(cad.empresa);
        // The date gate refuses a new cost row when the invoice's entry date is earlier than this
        // date. Thirty days back keeps the gate open by default; PermissionMatrix moves the date
        // past the entry date to close it.
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET DATA_SISTEMA_CUSTO_NE = SYSDATE - 30");
        n = fx.nota({.empresa = cad.empresa});
    }

    // Opens invoice n from the list and runs passos while the header is on screen. The modal
    // script has to be registered before the click, since the click is what opens the header, and
    // the global F_NotasEntradaDetalhe is dereferenced only when the script runs. Once this
    // returns the header has closed, so queries placed after it see what was left in the database.
    void noCabecalho(const std::function<void(TF_NotasEntradaDetalhe&)>& passos) {
        naLista([&](TF_NotasEntrada& l) {
            vaiPara(l, n.sequencial);
            ui.onModal("F_NotasEntradaDetalhe").verify([&](ui::Form&) { passos(*F_NotasEntradaDetalhe); }).close();
            l.B_Altera->click();
        });
    }
    // The update has no WHERE, so it sets the flags on every employee row, whoever the session's
    // user is. An empty Variant binds NULL, which lets a test cover flags that were never filled.
    // The tests call it before the header is opened.
    void direitos(const core::Variant& permite, const core::Variant& alterar) {
        banco.executa("UPDATE VELTA_RH.FUNCIONARIO SET PERMITE_EXCLUIR_DISTRIB_FIN = :1, ALTERAR_DISTRIBUICAO = :2",
                      {permite, alterar});
    }
    // Inserts the row by SQL, past the screen's checks, so a test can start from a row those
    // checks would refuse, such as one with null account and cost object. The caller picks the ID,
    // and the loops that use ID 1 on each pass empty the table first.
    void linha(int id, const core::Variant& empenho, const core::Variant& objeto, double valor) {
        banco.executa("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
                      "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (:1, :2, :3, :4, :5, 'M')",
                      {core::Variant(id), core::Variant(static_cast<double>(n.sequencial)), empenho, objeto,
                       core::Variant(valor)});
    }
    // Counts only the rows of the current n, read straight from the database and not from the
    // header's query.
    int linhas() {
        return banco.conta("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                           {core::Variant(static_cast<double>(n.sequencial))});
    }

    CadastroCustos cad;
    NotaCriada n;
};

// The invoice totals 100. The first row is proposed at 100 and lowered to 60, leaving 40, so
// closing is refused. The second row is proposed at 40 and brings the rest to 0, after which
// another row is refused and closing passes.
TEST_F(CustoCabecalho, RowAddedByHandTakesTheRestAndClosingChecksTheTotal) {
    noCabecalho([&](TF_NotasEntradaDetalhe& h) {
        ASSERT_TRUE(h.TabSheet9->tabVisible());
        h.PageControl1->selectPage(h.TabSheet9);
        ui.onModal("TF_NotasEntradaDetalheCusto").verify([&](ui::Form&) {
            db::Query& q = *h.Q_DistribuicaoCusto;
            EXPECT_EQ(q.fieldByName("VALOR").asFloat(), 100.0);   // the whole total
            EXPECT_EQ(q.fieldByName("ORIGEM").asString(), "M");
            // Typed and left like a user does, so the exits fill the descriptions and the account.
            TF_NotasEntradaDetalheCusto& t = *h.TelaCusto;
            for (const auto& [e, texto] : {std::pair{t.DBEdit2, "500"}, std::pair{t.DBEdit1, "20"}}) {
                e->setFocus();
                e->setText(texto);
                // Moving the focus to DBEdit4 is what fires the exit of the edit just typed in;
                // setText alone would leave the description and account unfilled. The exit runs
                // under evento because it may throw.
                evento([&] { t.DBEdit4->setFocus(); });
            }
            // Lowers the proposed 100 so that 100 - 60 = 40 is left for the checks that follow.
            q.fieldByName("VALOR").setAsFloat(60);
            EXPECT_EQ(q.fieldByName("DESCRICAO_EMPENHO").asString(), "MATERIAL DE ESCRITORIO");
            evento([&] { t.B_Grava->click(); });
        });
        h.b_adiciona_custoClick(nullptr);
        EXPECT_EQ(h.Q_Total_Custo->fieldByName("A_DISTRIBUIR").asFloat(), 40.0);
        EXPECT_TRUE(ui::testing::screenLooksRight(h, "F_NotasEntradaDetalhe_financeiro"));

        // With 40 left, closing on the page is refused.
        ui::CloseAction acao = ui::CloseAction::Hide;
        ui.onMessage("O total do rateio custo ( 60,00 ) não confere com o \nvalor da nota ( 100,00 ) !");
        // FormClose is called by hand so that the Abort can be caught and the header stays open
        // for the next steps. The scripted text quotes both sides of the comparison, 60
        // distributed against 100 on the invoice.
        EXPECT_THROW(h.FormClose(&h, acao), core::Abort);

        ui.onModal("TF_NotasEntradaDetalheCusto").verify([&](ui::Form&) {
            db::Query& q = *h.Q_DistribuicaoCusto;
            // The proposed value is the remainder, 100 - 60, and is posted as it stands. The two
            // codes are set on the fields and not typed, so no edit exit runs for this row.
            EXPECT_EQ(q.fieldByName("VALOR").asFloat(), 40.0);
            q.fieldByName("CODIGO_EMPENHO").setAsFloat(500);
            q.fieldByName("CODIGO_OBJETO_CUSTO").setAsFloat(10);
            evento([&] { h.TelaCusto->B_Grava->click(); });
        });
        h.b_adiciona_custoClick(nullptr);
        EXPECT_EQ(h.Q_DistribuicaoCusto->recordCount(), 2);

        // With 60 + 40 = 100 nothing is left, and the add must stop at this warning. No row screen
        // is scripted because none should open.
        ui.onMessage("Não há mais Saldo a ser Distribuído!!!").ofType(ui::MsgDlgType::Warning);
        EXPECT_THROW(h.b_adiciona_custoClick(nullptr), core::Abort);
        EXPECT_NO_THROW(h.FormClose(&h, acao));
        h.PageControl1->setActivePage(h.TabSheet1);
    });
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA_CUSTO WHERE CODIGO_EMPENHO = 500 AND "
                          "ORIGEM = 'M' AND VALOR IN (60, 40)"),
              2);
    // Only the 60 row had its edits left one by one, so this is the row that shows the accounting
    // account found by the exits reaching the table.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA_CUSTO WHERE VALOR = 60 AND "
                          "CODIGO_CONTA_CONTABIL = 7"),
              1);
}

// Applies rateio table 7 to an invoice of 100 in three attempts: a code that is not a number, a
// refused confirmation and an accepted one. The first two must leave no rows, so the two rows
// counted at the end can only come from the third.
TEST_F(CustoCabecalho, RateioTableFillsTheDistribution) {
    PlanoUnificado(banco, true);
    // A service invoice has no supply page, so the table panel shows.
    banco.executa("DELETE FROM VELTA_MAT.NOTA_ENTRADA_CUSTO");
    const long long servicos = fx.categoria({.descricao = "SERVICOS TOMADOS", .servicos = 1});
    // Replaces the fixture's invoice; noCabecalho and linhas work on this one from here on.
    n = fx.nota({.empresa = cad.empresa, .categoria = servicos});
    banco.executa("INSERT INTO VELTA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (7, 'ADM E PRODUCAO')");
    // The two items share account 3102 and split it between cost objects 10 and 20. Their shares,
    // 60 and 40, add up to 100, so the invoice ends with rows of 60 and 40 and nothing left to
    // distribute.
    banco.executa("INSERT INTO VELTA_GER.TABELA_RATEIO_ITEM VALUES (1, 7, 3102, 10, 60)");
    banco.executa("INSERT INTO VELTA_GER.TABELA_RATEIO_ITEM VALUES (2, 7, 3102, 20, 40)");
    noCabecalho([&](TF_NotasEntradaDetalhe& h) {
        h.PageControl1->selectPage(h.TabSheet9);
        // Not a number: the conversion fails before anything is written.
        h.Edit_TabelaRateio->setText("7A");
        ui.onMessage("Deseja incluir a Distribuição Financeira com base na Tabela ?").answer(ui::mrYes);
        // The question is answered yes and the call still throws, so the code is converted only
        // after the confirmation. Any std::exception will do; what counts is that no row was
        // written.
        EXPECT_THROW(h.b_aplica_rateioClick(nullptr), std::exception);
        EXPECT_EQ(linhas(), 0);
        // Answered no: nothing either.
        h.Edit_TabelaRateio->setText("7");
        ui.onMessage("Deseja incluir a Distribuição Financeira com base na Tabela ?").answer(ui::mrNo);
        h.b_aplica_rateioClick(nullptr);
        EXPECT_EQ(linhas(), 0);
        ui.onMessage("Deseja incluir a Distribuição Financeira com base na Tabela ?").answer(ui::mrYes);
        h.b_aplica_rateioClick(nullptr);
        EXPECT_EQ(h.Q_DistribuicaoCusto->recordCount(), 2);
        EXPECT_EQ(h.Q_Total_Custo->fieldByName("VALOR_DISTRIBUIDO").asFloat(), 100.0);
        EXPECT_EQ(h.Q_Total_Custo->fieldByName("A_DISTRIBUIR").asFloat(), 0.0);
        EXPECT_TRUE(h.PanelRateio->visible());
        // Under the unified chart the budget account column carries the accounting account's
        // title, and the separate CONTA column is hidden.
        EXPECT_EQ(h.DBGrid_Custo->columnByField("DESCRICAO_EMPENHO")->titleCaption(), "Conta Contábil");
        EXPECT_FALSE(h.DBGrid_Custo->columnByField("CONTA")->visible());
        EXPECT_TRUE(ui::testing::screenLooksRight(h, "F_NotasEntradaDetalhe_financeiro_tabela"));
    });
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA_CUSTO WHERE CODIGO_OBJETO_CUSTO = 10 AND "
                          "VALOR = 60"),
              1);
}

// The rights of change and deletion by the user's flags, the payment
// approval and the entry-date gate.
TEST_F(CustoCabecalho, PermissionMatrix) {
    const std::string semDireitoAlterar = "Usuário não possui permissão para alterar a Distribuição Financeira !";
    const std::string semDireitoExcluir = "Usuário não possui permissão para excluir a Distribuição Financeira !";
    const std::string aprovadoAlterar =
        "Usuário não possui permissão para alterar a Distribuição Financeira de Títulos Aprovados ou Vistados !";
    const std::string aprovadoExcluir =
        "Usuário não possui permissão para excluir a Distribuição Financeira de Títulos Aprovados ou Vistados !";
    const std::string dataCusto = "Data de Entrada menor que a Data do Sistema de Custo!!!";
    struct Caso {
        const char* nome;
        core::Variant permite, alterar;
        int aprovacao;
        const char* origemAprovada;   // origin of the approved second title; "" none
        bool dataPosterior;           // the cost date one day after the entry date
        std::string adiciona, modifica, exclui;   // expected refusal; "" = the row screen opens
    };
    // In these cases the flags and approvals never block adding; only the date gate does, and it
    // blocks nothing else. A missing delete flag refuses modifying as well, even with the change
    // flag set, and null flags count as missing. An approved title refuses change and deletion
    // only when approval is switched on, the title has origin T and the change flag is off.
    const Caso casos[] = {
        {"all rights", 1, 1, 1, "T", false, "", "", ""},
        {"no delete flag", 0, 1, 1, "", false, "", semDireitoAlterar, semDireitoExcluir},
        {"flags null", core::Variant(), core::Variant(), 0, "", false, "", semDireitoAlterar, semDireitoExcluir},
        {"approved title, no change flag", 1, 0, 1, "T", false, "", aprovadoAlterar, aprovadoExcluir},
        {"approved title, approval off", 1, 0, 0, "T", false, "", "", ""},
        {"approved title of origin P", 1, 0, 1, "P", false, "", "", ""},
        {"date gate", 1, 1, 0, "", true, dataCusto, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa("DELETE FROM VELTA_MAT.NOTA_ENTRADA_CUSTO");
        // Titles of the previous case go too, or an approved one would carry its refusal into the
        // next case.
        banco.executa("DELETE FROM VELTA_FIN.TITULO_PAGAR");
        // The row takes 50 of the invoice's 100. The 50 left over keeps the add from being refused
        // for lack of balance, and the row itself gives modify and delete something to act on.
        linha(1, 500, 10, 50);
        direitos(c.permite, c.alterar);
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET APROVACAO_PAGAMENTO = :1", {core::Variant(c.aprovacao)});
        // Both statements take the same single parameter. The second has no use for the invoice
        // number, so its WHERE only consumes the bind and is true for any invoice.
        banco.executa(c.dataPosterior ? "UPDATE VELTA.CONFIG_VELTA SET DATA_SISTEMA_CUSTO_NE = "
                                        "(SELECT DATA_ENTRADA + 1 FROM VELTA_MAT.NOTA_ENTRADA WHERE "
                                        "SEQUENCIAL_NOTA_ENTRADA = :1)"
                                      : "UPDATE VELTA.CONFIG_VELTA SET DATA_SISTEMA_CUSTO_NE = SYSDATE - 30 "
                                        "WHERE :1 IS NOT NULL",
                      {core::Variant(static_cast<double>(n.sequencial))});
        // This title is present in each case and never approved; only the optional second one
        // carries an approval. The refusal must therefore come from one approved title beside an
        // unapproved one.
        fx.titulo({.empresa = cad.empresa, .nota = n.sequencial, .origem = "T"});
        if (*c.origemAprovada) {
            const long long t = fx.titulo({.empresa = cad.empresa, .nota = n.sequencial, .origem = c.origemAprovada});
            banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'A' WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                          {core::Variant(static_cast<double>(t))});
        }
        noCabecalho([&](TF_NotasEntradaDetalhe& h) {
            // Runs one button of the header against its expected outcome. An empty recusa means
            // the action must get through: delete is then answered no at its confirmation, while
            // add and modify open the row screen, which is cancelled. Otherwise the message must
            // appear and the handler must abort.
            const auto acao = [&](const std::string& recusa, void (TF_NotasEntradaDetalhe::*clique)(ui::Component*),
                                  const char* qual) {
                SCOPED_TRACE(qual);
                if (recusa.empty()) {
                    if (clique == &TF_NotasEntradaDetalhe::b_exclui_custoClick)
                        ui.onMessage("Deseja excluir registro?").answer(ui::mrNo);
                    else
                        ui.onModal("TF_NotasEntradaDetalheCusto").run([&](ui::Form&) { h.TelaCusto->Cancela(); }).close();
                    // The inner parentheses are required, since a call binds tighter than the
                    // member pointer operator.
                    EXPECT_NO_THROW((h.*clique)(nullptr));
                } else {
                    ui.onMessage(recusa);
                    EXPECT_THROW((h.*clique)(nullptr), core::Abort);
                }
            };
            acao(c.adiciona, &TF_NotasEntradaDetalhe::b_adiciona_custoClick, "add");
            acao(c.modifica, &TF_NotasEntradaDetalhe::b_modifica_custoClick, "modify");
            acao(c.exclui, &TF_NotasEntradaDetalhe::b_exclui_custoClick, "delete");
        });
        // Each action was refused, cancelled or declined, so the row from linha must still be
        // there. This also guarantees that the delete step had a row to work on.
        EXPECT_EQ(linhas(), 1);
    }
}

TEST_F(CustoCabecalho, RowFromTheItemsDistributionCannotBeModifiedButCanBeDeleted) {
    linha(1, 500, 10, 50);
    direitos(1, 1);
    // The item's distribution has the same account, cost object and value as the header's row.
    // With it in place modifying is refused although direitos(1, 1) grants both rights, so the
    // refusal does not come from the user's flags.
    banco.executa("INSERT INTO VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                  "SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, "
                  "VALOR) VALUES (1, :1, :2, 1, 500, 10, 50)",
                  {core::Variant(static_cast<double>(n.sequencial)), core::Variant(static_cast<double>(cad.material))});
    noCabecalho([&](TF_NotasEntradaDetalhe& h) {
        ui.onMessage("Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da distribuição do "
                     "item. Por favor, altere a distribuição pelo item !")
            .ofType(ui::MsgDlgType::Information);
        EXPECT_THROW(h.b_modifica_custoClick(nullptr), core::Abort);
        ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
        // Deleting the only row brings the distributed total from 50 back to 0, which shows that
        // the header's totals are refreshed after a deletion.
        h.b_exclui_custoClick(nullptr);
        EXPECT_EQ(h.Q_Total_Custo->fieldByName("VALOR_DISTRIBUIDO").asFloat(), 0.0);
    });
    EXPECT_EQ(linhas(), 0);
}

// Each refusal of the checks before a cost row is posted, and the rows that pass.
TEST_F(CustoCabecalho, ChecksBeforeACostRowIsPosted) {
    // Refusal cases leave the last two members at their null default, and they are read only when
    // recusa is empty.
    struct Caso {
        const char* nome;
        bool unificado;
        core::Variant empenho, objeto, conta;
        std::string recusa;          // "" = posted
        core::Variant contaGravada;  // CODIGO_CONTA_CONTABIL written when posted
        core::Variant objetoGravado;
    };
    // An empty pair of braces stands for a null field. The number typed in CONTA is not what gets
    // stored: 500 is written as 7, 3103 as 4 and 3102 as 3 in CODIGO_CONTA_CONTABIL. Account 3103
    // also drops the cost object 10 typed with it.
    const Caso casos[] = {
        {"classic pair not the user's", false, 500, 40, {}, "Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!"},
        {"classic pair not linked", false, 530, 10, {}, "Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!"},
        {"budget account of a revenue group", false, 600, 10, {},
         "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"},
        {"unknown account", false, 500, 10, 9999, "Conta Contábil inválida !"},
        {"account with children", false, 500, 10, 3000, "Conta Contábil não é do último nível !"},
        {"account of another company", false, 500, 10, 3105, "Conta Contábil inválida !"},
        {"classic row passes", false, 500, 10, 500, "", 7, 10},
        {"unified cost object not listed for the account", true, 3101, 20, {},
         "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "},
        {"unified account of another company", true, 3105, {}, {},
         "Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É necessário "
         "configurá-la no cadastro de Plano de Contas! "},
        {"unified account without cost centre clears the cost object", true, 3103, 10, 3103, "", 4, {}},
        {"unified row passes", true, 3102, 20, 3102, "", 3, 20},
    };
    direitos(1, 1);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa("DELETE FROM VELTA_MAT.NOTA_ENTRADA_CUSTO");
        // The row starts with its value but no codes, so modifying opens it and each case has only
        // three fields to fill.
        linha(1, {}, {}, 100);
        // The chart is switched before the header opens, and on each pass, because the cases mix
        // both charts.
        PlanoUnificado(banco, c.unificado);
        noCabecalho([&](TF_NotasEntradaDetalhe& h) {
            ui.onModal("TF_NotasEntradaDetalheCusto")
                .verify([&](ui::Form&) {
                    // The codes go straight to the dataset and the post is called without the
                    // screen's button. The checks are then tested on their own, and their Abort
                    // reaches EXPECT_THROW.
                    db::Query& q = *h.Q_DistribuicaoCusto;
                    q.fieldByName("CODIGO_EMPENHO").setValue(c.empenho);
                    q.fieldByName("CODIGO_OBJETO_CUSTO").setValue(c.objeto);
                    q.fieldByName("CONTA").setValue(c.conta);
                    if (!c.recusa.empty()) {
                        ui.onMessage(c.recusa);
                        EXPECT_THROW(q.post(), core::Abort);
                        EXPECT_TRUE(q.isEditing());   // the typed values stay
                        EXPECT_EQ(q.fieldByName("CODIGO_EMPENHO").value().toString(), c.empenho.toString());
                    } else {
                        EXPECT_NO_THROW(q.post());
                        // Compared as text, so that the fixture's integer and the value read from
                        // the database need not share a numeric type.
                        EXPECT_EQ(q.fieldByName("CODIGO_CONTA_CONTABIL").value().toString(), c.contaGravada.toString());
                        // Only null or not null is compared here, which is enough to tell a
                        // cleared cost object from a kept one.
                        EXPECT_EQ(q.fieldByName("CODIGO_OBJETO_CUSTO").isNull(), c.objetoGravado.isNull());
                    }
                })
                .run([&](ui::Form&) { h.TelaCusto->Cancela(); })
                .close();
            h.b_modifica_custoClick(nullptr);
        });
    }
}

// Invoice n plays the freight invoice and starts out linked to primeira, number 100. Typing a
// number in the link screen must either move the link to the invoice with that number or leave it
// alone.
TEST_F(CustoCabecalho, FreightLinkThroughTheHeader) {
    const long long usina = fx.fornecedor({.razaoSocial = "USINA MODELO S.A."});
    const NotaCriada primeira = fx.nota({.empresa = cad.empresa, .fornecedor = usina, .numero = 100});
    const NotaCriada segunda = fx.nota({.empresa = cad.empresa, .fornecedor = usina, .numero = 200});
    banco.executa("INSERT INTO VELTA_MAT.FRETE_NOTA_ENTRADA VALUES (1, :1, :2)",
                  {core::Variant(static_cast<double>(n.sequencial)), core::Variant(static_cast<double>(primeira.sequencial))});
    // Reads the table without a filter, which works because the test keeps exactly one link in it.
    const auto ligada = [&] {
        return banco.valor("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.FRETE_NOTA_ENTRADA").toInt64();
    };
    struct Caso {
        const char* numero;
        long long esperada;
        std::string mensagem;   // "" = saved
    };
    // The order counts, since both cases work on the same link: the refused number must find it
    // still on primeira, and only then does 200 move it to segunda.
    const Caso casos[] = {
        {"999", primeira.sequencial, MsgNotaFreteNaoEncontrada},   // missing: refused, the link kept
        {"200", segunda.sequencial, ""},                            // found: the link moves
    };
    noCabecalho([&](TF_NotasEntradaDetalhe& h) {
        ASSERT_EQ(h.Q_Frete_Nota->recordCount(), 1);
        EXPECT_TRUE(h.b_modifica_frete->enabled());
        EXPECT_FALSE(h.AdicionaFrete1->visible());
        // The freight page's tab is made visible by hand before the page is selected for the
        // screen check.
        h.TabSheetRateioFrete->setTabVisible(true);
        h.PageControl1->selectPage(h.TabSheetRateioFrete);
        EXPECT_TRUE(ui::testing::screenLooksRight(h, "F_NotasEntradaDetalhe_rateio_frete"));
        for (const auto& c : casos) {
            SCOPED_TRACE(c.numero);
            auto& roteiro = ui.onModal("TF_NotasEntradaFrete").verify([&](ui::Form&) {
                TF_NotasEntradaFrete& t = *h.TelaFrete;
                if (!c.mensagem.empty()) ui.onMessage(c.mensagem);
                t.DBEdit2->setFocus();
                t.DBEdit2->setText(c.numero);
                evento([&] { t.B_Grava->click(); });
                // Checked right after the click and before any cancel, so the refused case shows
                // that nothing was written in the meantime.
                EXPECT_EQ(ligada(), c.esperada);
            });
            // A refused save leaves the link screen open, so the script has to cancel and close
            // it. An accepted save needs no such step.
            if (!c.mensagem.empty()) roteiro.run([&](ui::Form&) { h.TelaFrete->Cancela(); }).close();
            h.b_modifica_freteClick(nullptr);
            // The header's own query must agree with the table once the link screen is gone, both
            // after a move and after a refusal.
            EXPECT_EQ(h.Q_Frete_Nota->fieldByName("SEQUENCIAL_NOTA_ENTRADA").value().toInt64(), c.esperada);
        }
        h.PageControl1->setActivePage(h.TabSheet1);
    });
}

// The counterpart of the freight test: the constructor's invoice has no row in the link table, so
// there is nothing for the modify button to open.
TEST_F(CustoCabecalho, InvoiceWithoutLinksDisablesModify) {
    noCabecalho([&](TF_NotasEntradaDetalhe& h) {
        EXPECT_TRUE(h.Q_Frete_Nota->isEmpty());
        EXPECT_FALSE(h.b_modifica_frete->enabled());
    });
}

} // namespace

namespace {

// A failure while a cost row is modified leaves the header's unsaved changes
// in place and offers the row again.
TEST_F(CustoCabecalho, FailedSaveBeforeModifyingKeepsTheHeadersChanges) {
    linha(1, 500, 10, 100);
    direitos(1, 1);
    noCabecalho([&](TF_NotasEntradaDetalhe& h) {
        db::DataSet& nota = h.Nota();
        // The dataset may already be in edit state when the header opens, so edit is called only
        // when it is not.
        if (nota.state() != db::DataSetState::Edit) nota.edit();
        nota.fieldByName("OBSERVACOES").setAsString("TEXTO DIGITADO");
        // The invoice's row changes its key under the screen: saving the header fails.
        banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET SEQUENCIAL_NOTA_ENTRADA = 999999 WHERE "
                      "SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(static_cast<double>(n.sequencial))});
        int aberturas = 0;
        // The empty text accepts any wording; what the test fixes is that the failed save shows up
        // as a warning.
        ui.onMessageContaining("").ofType(ui::MsgDlgType::Warning);
        ui.onModal("TF_NotasEntradaDetalheCusto")
            .verify([&](ui::Form&) { ++aberturas; })
            .run([&](ui::Form&) { h.TelaCusto->Cancela(); })
            .close();
        // The failure has to end in the warning and not leave the click as an exception. One
        // opening counted in aberturas then shows that the row screen came up in spite of it.
        EXPECT_NO_THROW(h.b_modifica_custoClick(nullptr));
        EXPECT_EQ(aberturas, 1);
        EXPECT_TRUE(nota.state() == db::DataSetState::Edit);
        EXPECT_EQ(nota.fieldByName("OBSERVACOES").asString(), "TEXTO DIGITADO");
        // Gives the invoice its key back before the header closes, so that the rest of the test
        // finds the row under n.sequencial again.
        banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET SEQUENCIAL_NOTA_ENTRADA = :1 WHERE "
                      "SEQUENCIAL_NOTA_ENTRADA = 999999",
                      {core::Variant(static_cast<double>(n.sequencial))});
        // The typed text is still unsaved, so closing the header asks about it. The answer is
        // registered as the last step because the close comes after this function returns, and no
        // discards the text.
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    });
}

} // namespace

namespace {

// Under the unified chart a cost object that the pair lookup does not find is
// refused only while the header's own account lists more than one.
TEST_F(CustoCabecalho, UnifiedUnfoundPairFollowsTheHeadersAccount) {
    PlanoUnificado(banco, true);
    direitos(1, 1);
    struct Caso {
        core::Variant empenhoNota, objetoNota;
        bool recusa;
    };
    // Both cases type the same pair, 3106 with 50, in the cost row. Only the header's account
    // differs: with 3106 the pair is refused, and with none it is posted.
    const Caso casos[] = {{3106, 40, true}, {core::Variant(), core::Variant(), false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.empenhoNota.toString());
        // The row is rebuilt for each case, so nothing posted by one pass is carried into the
        // next.
        banco.executa("DELETE FROM VELTA_MAT.NOTA_ENTRADA_CUSTO");
        linha(1, {}, {}, 100);
        banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET CODIGO_EMPENHO = :1, CODIGO_OBJETO_CUSTO = :2 "
                      "WHERE SEQUENCIAL_NOTA_ENTRADA = :3",
                      {c.empenhoNota, c.objetoNota, core::Variant(static_cast<double>(n.sequencial))});
        noCabecalho([&](TF_NotasEntradaDetalhe& h) {
            ui.onModal("TF_NotasEntradaDetalheCusto")
                .verify([&](ui::Form&) {
                    db::Query& q = *h.Q_DistribuicaoCusto;
                    q.fieldByName("CODIGO_EMPENHO").setAsFloat(3106);
                    q.fieldByName("CODIGO_OBJETO_CUSTO").setAsFloat(50);   // listed for 3106, not the user's
                    if (c.recusa) {
                        ui.onMessage("Objeto Custo e Conta Contábil não cadastrados ou não permitido para o usuário!");
                        EXPECT_THROW(q.post(), core::Abort);
                    } else {
                        EXPECT_NO_THROW(q.post());
                    }
                })
                .run([&](ui::Form&) { h.TelaCusto->Cancela(); })
                .close();
            // The header's account lookup as the last exit of its account edit left it.
            if (!c.empenhoNota.isNull()) h.verifica_conta_contabil(c.empenhoNota.toDouble());
            h.b_modifica_custoClick(nullptr);
        });
    }
}

} // namespace
