// The cost distribution of a payable title on the detail screen's tab: the
// proposed value of a new row, the warning after a delete, the checks before
// a row is posted, the lock on invoice titles, the regeneration from the
// invoice, the distribution check and the row screen.
#include "U_Titulo_Pagar_Detalhe.h"
#include "U_Titulo_Pagar_Detalhe_Custo.h"

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/field.h"
#include "framework/U_PesquisaGlobal5.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

// Base of the tests in this file. The constructor seeds the company, the user's permissions and
// the commitments, criaTitulo adds a title and builds the two forms, and altera runs a test's
// steps inside the open detail screen. Tests then change single settings by SQL, so the baseline
// set here decides what each of them proves.
class CustoTitulo : public framework::testing::TelaTeste {
protected:
    // fx is built on the database of the base class, so it is ready before the body runs. The
    // company comes first because its key is used by the permission, by the package call and by
    // the commitment links below.
    CustoTitulo() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {core::Variant(banco.usuario())});
        fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        // The employee row is tied to the database user through USERNAME, written in upper case.
        // Both permission flags start at 1, so a test that wants a refusal has to clear one
        // itself.
        banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, "
                      "PERMITE_EXCLUIR_DISTRIB_FIN, ALTERAR_DISTRIBUICAO) VALUES (1, 'TESTE', :1, 1, 1)",
                      {core::Variant(core::upper(banco.usuario()))});
        // The letter in the last column separates the groups: a commitment of the 'D' group is
        // accepted on a payable title, one of the 'R' group is refused.
        banco.executa("INSERT INTO VELTA_GER.GRUPO_EMPENHO VALUES (1, 'DESPESAS', 'D')");
        banco.executa("INSERT INTO VELTA_GER.GRUPO_EMPENHO VALUES (2, 'RECEITAS', 'R')");
        banco.executa("INSERT INTO VELTA_GER.OBJETO_CUSTO VALUES (10, 'ADMINISTRATIVO', 1)");
        banco.executa("INSERT INTO VELTA_GER.OBJETO_CUSTO VALUES (20, 'PRODUCAO', 1)");
        banco.executa("INSERT INTO VELTA_GER.OBJETO_CUSTO_FUNCIONARIO VALUES (1, 10)");
        banco.executa("INSERT INTO VELTA_GER.OBJETO_CUSTO_FUNCIONARIO VALUES (1, 20)");
        // 500 and 510 go into the expense group and 600 into the revenue group, so 600 fails only
        // through its group.
        for (auto [codigo, grupo] : {std::pair{500, 1}, std::pair{510, 1}, std::pair{600, 2}})
            banco.executa("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ID_GRUPO_EMPENHO, ATIVO, "
                          "TIPO_EMPENHO_FINANCEIRO) VALUES (:1, 'EMPENHO', :2, 1, 1)",
                          {core::Variant(codigo), core::Variant(grupo)});
        // Each commitment is linked to one cost object: 500 to 10, 510 to 20 and 600 to 10. The
        // employee is given both objects above, so a pair such as 500 with 20 is refused for the
        // missing link and not for a missing right to the object.
        for (auto [codigo, objeto] : {std::pair{500, 10}, std::pair{510, 20}, std::pair{600, 10}})
            banco.executa("INSERT INTO VELTA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO) "
                          "VALUES (:1, :2, :3)",
                          {core::Variant(codigo), core::Variant(empresa), core::Variant(objeto)});
        // Baseline configuration: the chart of accounts is not unified, no calculation method is
        // set and there is no date from which titles follow their invoice. Tests that need one of
        // these set it after this point.
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET PLANO_CONTAS_UNIFICADO = 0, CALCULO_FATURAMENTO = NULL, "
                      "DATA_SISTEMA_CUSTO_NE = NULL, APROVACAO_PAGAMENTO = 0");
    }
    // The detail screen is freed before the title form it was built with. Both pointers are
    // checked because a test can end before criaTitulo has created either form.
    ~CustoTitulo() override {
        if (tela) tela->free();
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    // The order matters: the title row must exist before the query is opened on its key, and the
    // title form must exist before the detail screen that receives it. The query is closed before
    // its parameters change, so that open runs with the new ones.
    void criaTitulo(const suitedb::testing::TituloPagar& t) {
        titulo = fx.titulo(t);
        ui::application().createForm(F_Titulo_Pagar);
        tela = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
        F_Titulo_Pagar->setDetalhe(tela);
        db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
        q.close();
        q.paramByName("CHAVE").setAsFloat(double(titulo));
        q.paramByName("EMPRESA").setAsFloat(0);
        q.paramByName("USUARIO").setAsString(banco.usuario());
        q.open();
    }
    // Writes the row straight into the table, past the checks of the tab's dataset. That lets a
    // test start from rows the screen itself would refuse, such as one on an invoice title. The
    // default pair 500 and 10 is a linked one.
    void custo(double valor, int empenho = 500, int objeto = 10) {
        banco.executa("INSERT INTO VELTA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                      "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR) VALUES (VELTA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, "
                      ":1, :2, :3, :4)",
                      {core::Variant(double(titulo)), core::Variant(empenho), core::Variant(objeto),
                       core::Variant(valor)});
    }
    // The modal handler is registered before AlteraRegistro, so it is waiting when the detail
    // screen opens; the steps run there and the screen is then closed. The handler holds passos by
    // reference, so it has to run before altera returns. Expectations for messages and inner
    // screens must be registered before the step that triggers them.
    void altera(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passos) {
        ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) { passos(*tela); }).close();
        tela->setAtivaOuDesativa(1);
        db::Query* q = F_Titulo_Pagar->Q_TituloPagar;
        tela->AlteraRegistro(q);
    }
    // Posts a new row on the tab's dataset; the message shown, "" when accepted.
    std::string posta(TF_Titulo_Pagar_Detalhe& t, int empenho, std::optional<int> objeto) {
        db::Query& q = *t.Q_Custo_Titulo_Pagar;
        // Messages pile up over the whole test, so the count taken here tells a message of this
        // attempt from an older one. If the attempt shows several, only the last is returned.
        const std::size_t antes = ui.messages().size();
        try {
            q.insert();
            q.fieldByName("CODIGO_EMPENHO").setAsFloat(empenho);
            // Without an object the field is left as the insert made it, which is how a test posts
            // a commitment alone.
            if (objeto) q.fieldByName("CODIGO_OBJETO_CUSTO").setAsFloat(*objeto);
            q.post();
        } catch (const core::Abort&) {
        }
        // A refused post leaves the new row in edit state; cancelling it lets the next call insert
        // again. An accepted row stays in the dataset. Only core::Abort is swallowed above, so
        // another exception still reaches the test.
        if (q.isEditing()) q.cancel();
        const auto m = ui.messages();
        return m.size() > antes ? m.back() : std::string();
    }
    // Counts in the table and not in the dataset, so it tells what was really saved, whatever the
    // screen still holds.
    int linhas() {
        return banco.conta("SELECT COUNT(*) FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(double(titulo))});
    }

    suitedb::testing::Fixture fx;
    int empresa = 0;
    long long titulo = 0;
    // Null until criaTitulo runs. The same pointer is handed to the title form by setDetalhe, and
    // the destructor frees it.
    TF_Titulo_Pagar_Detalhe* tela = nullptr;
};

// With 600 of 1000 distributed, the new row must propose 1000 - 600 = 400. Once the 600 row is
// deleted nothing is distributed, so the warning must name the full 1.000,00.
TEST_F(CustoTitulo, NewRowProposesTheRestAndDeletingTheOnlyRowWarnsOfTheWholeValue) {
    criaTitulo({.valor = 1000});
    custo(600);
    // Registered now but run later, when b_adicionaClick opens the row screen on top of the detail
    // screen. It cancels the row, so the proposal is looked at and not saved.
    ui.onModal("TF_Titulo_Pagar_Detalhe_Custo").verify([&](ui::Form&) {
        EXPECT_DOUBLE_EQ(tela->Q_Custo_Titulo_Pagar->fieldByName("VALOR").asFloat(), 400);
        EXPECT_EQ(tela->TelaCusto()->DBText12->caption(), "400,00");
        EXPECT_TRUE(ui::testing::screenLooksRight(*tela->TelaCusto(), "TF_Titulo_Pagar_Detalhe_Custo"));
        EXPECT_TRUE(framework::testing::PasseioDaTela(*tela->TelaCusto()));
        tela->TelaCusto()->Cancela();
    }).close();
    // The delete asks twice: first for confirmation, then with the warning about the missing
    // amount. Both answers must be waiting before the click.
    ui.onMessageContaining("excluir").answer(ui::mrYes);
    ui.onMessageContaining("Atenção! Faltam").answer(ui::mrOk);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        t.PageControl1->setActivePage(t.TS_Distribuicao);
        EXPECT_EQ(t.DBTextADistribuir->caption(), "400,00");
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_Distribuicao"));
        EXPECT_TRUE(framework::testing::PasseioDaTela(t));
        t.b_adicionaClick(t.b_adiciona);
        // Drops a new row that may still be in edit state and reloads, so that the delete below
        // works on the saved 600 row alone.
        if (t.Q_Custo_Titulo_Pagar->isEditing()) t.Q_Custo_Titulo_Pagar->cancel();
        t.AbreCustos();
        // A failed ASSERT leaves only this lambda, skipping the delete; the checks after altera
        // still run.
        ASSERT_EQ(t.Q_Custo_Titulo_Pagar->recordCount(), 1);
        t.b_excluiClick(t.b_exclui);
    });
    EXPECT_EQ(linhas(), 0);
    bool avisou = false;
    // All messages are searched, so the test does not depend on the position of the warning among
    // them.
    for (const auto& m : ui.messages())
        if (m.find("Atenção! Faltam 1.000,00 a serem distribuídos") != std::string::npos) avisou = true;
    EXPECT_TRUE(avisou);
}

TEST_F(CustoTitulo, EachRefusalBeforePost) {
    criaTitulo({.valor = 1000});
    // A null metodo stores NULL as the calculation method, and an empty mensagem means the row
    // must be accepted.
    struct Caso {
        const char* nome;
        const char* metodo;
        int empenho;
        std::optional<int> objeto;
        const char* mensagem;
    };
    // 999 is not seeded at all. 500 with 20 names two existing codes that are not linked, and it
    // appears twice because METODO_C changes the message for the same pair. 600 with 10 is linked,
    // so only its revenue group can refuse it.
    const Caso casos[] = {
        {"accepted", nullptr, 500, 10, ""},
        {"commitment not of the user", nullptr, 999, 10, "Empenho Inexistente ou não permitido para o usuário!"},
        {"object not linked", nullptr, 500, 20, "Objeto Custo Inexistente ou não permitido para o usuário!"},
        {"object not linked, METODO_C", "METODO_C", 500, 20,
         "Empenho não cadastrado ou não permitido para o objeto de custo!"},
        {"group of revenue", nullptr, 600, 10,
         "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"},
    };
    for (const Caso& c : casos) {
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET CALCULO_FATURAMENTO = :1",
                      {c.metodo ? core::Variant(c.metodo) : core::Variant()});
        // The accepted case registers no answer, since it must show no message.
        if (*c.mensagem) ui.onMessage(c.mensagem).answer(ui::mrOk);
    }
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            // The method is written again before each post, NULL included, so that METODO_C does
            // not leak into the revenue case after it. The check has to see the new value while
            // the screen stays open.
            banco.executa("UPDATE VELTA.CONFIG_VELTA SET CALCULO_FATURAMENTO = :1",
                          {c.metodo ? core::Variant(c.metodo) : core::Variant()});
            EXPECT_EQ(posta(t, c.empenho, c.objeto), c.mensagem);
        }
    });
}

// The title falls due in 20 days and the company asks for 30, so the first post is refused. The
// same post passes once a release for this title exists.
TEST_F(CustoTitulo, MinimumTermRefusedUnlessReleased) {
    // Read once, so the due date of the title and that of the release stay equal even if midnight
    // passes during the test.
    const core::DateTime hoje = core::Clock::today();
    criaTitulo({.valor = 1000, .emissao = hoje, .vencimento = hoje + 20});
    banco.executa("INSERT INTO VELTA_FIN.PARAMETROS (ID_PARAMETRO, CODIGO_EMPRESA, DIAS_MINIMO_VENCIMENTO) "
                  "VALUES (1, :1, 30)",
                  {core::Variant(empresa)});
    ui.onMessage("O prazo de vencimento deve ser maior que 30 dias!").answer(ui::mrOk);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_EQ(posta(t, 500, 10), "O prazo de vencimento deve ser maior que 30 dias!");
        // The release takes company, supplier and number from the open title, and the user in
        // upper case as in the employee row, so that it matches the title being edited. It is
        // inserted with the screen open: the second post must find it without a reload.
        const db::DataSet& r = *F_Titulo_Pagar->Q_TituloPagar;
        banco.executa("INSERT INTO VELTA_FIN.LIBERACAO_VENCIMENTO_PAGAR (ID_LIBERACAO_VENCIMENTO, CODIGO_EMPRESA, "
                      "CODIGO_FORNECEDOR, NUMERO_TITULO, USUARIO_LIBERADO, DATA_VENCIMENTO) VALUES (1, :1, :2, :3, :4, :5)",
                      {r.fieldByName("CODIGO_EMPRESA").value(), r.fieldByName("CODIGO_FORNECEDOR").value(),
                       r.fieldByName("NUMERO_TITULO").value(), core::Variant(core::upper(banco.usuario())),
                       core::Variant::dateTime(hoje + 20)});
        EXPECT_EQ(posta(t, 500, 10), "");
    });
}

// The total of 1000.004 differs from the title by 0.004, which disappears at two decimals, so the
// check must pass. Adding 10 gives 1010.004, shown as 1.010,00, and the check must abort.
TEST_F(CustoTitulo, DistributionCheckComparesTheShownAmounts) {
    criaTitulo({.valor = 1000});
    // Makes the cost distribution mandatory for every title kind, so the kind given to the title
    // by the fixture does not matter.
    banco.executa("UPDATE VELTA_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = 1");
    custo(1000.004);
    tela->setAtivaOuDesativa(1);
    EXPECT_NO_THROW(tela->Verifica_Rateio());
    custo(10);
    ui.onMessageContaining("O total do rateio custo ( 1.010,00 ) não confere").answer(ui::mrOk);
    EXPECT_THROW(tela->Verifica_Rateio(), core::Abort);
}

// An invoice title whose invoice was entered after the date from which the
// distribution follows the invoice.
class CustoTituloDaNota : public CustoTitulo {
protected:
    // The invoice and the configuration date are set before the title is created from the invoice
    // key. The invoice total is fixed at 1000 while valor is the title's own, so a title can stand
    // for part of the invoice.
    void criaTituloDaNota(double valor) {
        nota = fx.nota({.empresa = empresa});
        banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET ORIGEM = 'M', DATA_ENTRADA = TRUNC(SYSDATE), "
                      "VALOR_TOTAL = 1000 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(double(nota.sequencial))});
        // The invoice is entered today and the date lies ten days back, both by the database
        // clock, so the invoice falls after it. The base constructor had left this date NULL.
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 10");
        criaTitulo({.nota = nota.sequencial, .origem = "M", .valor = valor});
    }
    // Filled by criaTituloDaNota; its key is not usable before that call.
    suitedb::testing::NotaCriada nota;
};

// Insert, change of commitment and delete are refused with the same message, while value and note
// may still be edited.
TEST_F(CustoTituloDaNota, RowsFollowTheInvoice) {
    criaTituloDaNota(1000);
    // Seeded by SQL because the tab would refuse this row on an invoice title.
    custo(600);
    const char* const msg = "Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de "
                            "Notas de Entrada, é necessário ajustar a Distribuição Financeira da Nota!";
    // One answer for each refusal: the insert, the moved commitment and the delete.
    for (int i = 0; i < 3; ++i) ui.onMessage(msg).answer(ui::mrOk);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_EQ(posta(t, 500, 10), msg);
        db::Query& q = *t.Q_Custo_Titulo_Pagar;
        ASSERT_EQ(q.recordCount(), 1);
        // Moved to another commitment: refused.
        q.edit();
        // 510 with 20 is a linked pair, so the refusal comes from the lock on the invoice title
        // and not from the check of the link.
        q.fieldByName("CODIGO_EMPENHO").setAsFloat(510);
        q.fieldByName("CODIGO_OBJETO_CUSTO").setAsFloat(20);
        EXPECT_THROW(q.post(), core::Abort);
        q.cancel();
        // The value and the note change.
        q.edit();
        q.fieldByName("VALOR").setAsFloat(700);
        q.fieldByName("OBSERVACAO").setAsString("AJUSTE");
        EXPECT_NO_THROW(q.post());
        EXPECT_THROW(q.remove(), core::Abort);
        // Discards the accepted edit to 700, so no change is left pending when the screen closes.
        q.cancelUpdates();
    });
    EXPECT_EQ(linhas(), 1);
}

// The invoice is split 750 and 250 over a total of 1000, and the title is worth 500. The rows must
// add up to the title and not to the invoice; in proportion they would be 375 and 125, but the
// test checks only the count and the sum.
TEST_F(CustoTituloDaNota, RegenerationRewritesTheRowsFromTheInvoice) {
    criaTituloDaNota(500);
    banco.executa("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
                  "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR) VALUES (1, :1, 500, 10, 750)",
                  {core::Variant(double(nota.sequencial))});
    banco.executa("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
                  "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR) VALUES (2, :1, 510, 20, 250)",
                  {core::Variant(double(nota.sequencial))});
    // Called directly, without opening the screen through altera. It must both write the rows and
    // leave the tab's dataset showing them, as the last check asks.
    tela->GeraCustoTituloPagar();
    EXPECT_EQ(linhas(), 2);
    EXPECT_DOUBLE_EQ(banco.valor("SELECT SUM(VALOR) FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                 {core::Variant(double(titulo))})
                         .toDouble(),
                     500);
    EXPECT_EQ(tela->Q_Custo_Titulo_Pagar->recordCount(), 2);
}

// Applying a table must store the pending edit of the title before adding rows. The test proves it
// by cancelling the screen afterwards and still finding the note in the table.
TEST_F(CustoTitulo, TableApplySavesTheTitleFirst) {
    criaTitulo({.valor = 1000});
    banco.executa("INSERT INTO VELTA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (7, 'ADMINISTRACAO')");
    banco.executa("INSERT INTO VELTA_GER.TABELA_RATEIO_ITEM VALUES (1, 7, 500, 10, 100)");
    ui.onMessage("Deseja incluir a Distribuição Financeira com base na Tabela ADMINISTRACAO?").answer(ui::mrYes);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        // A title change not yet saved at this point; it is the marker looked for at the end.
        F_Titulo_Pagar->Q_TituloPagar->fieldByName("OBSERVACAO").setAsString("RATEIO PELA TABELA");
        // The picker writes the chosen code and shows its description.
        ui.onModal("F_PesquisaGlobal5").click("B_OK");
        t.SpeedButton4Click(t.SpeedButton4);
        EXPECT_EQ(t.Edit2->text(), "7");
        EXPECT_EQ(t.LabelTabelaRateio->caption(), "ADMINISTRACAO");
        // Applies the table whose code the picker left in Edit2, so the picker has to run first.
        // The question registered above names the table by its description.
        t.SpeedButton5Click(t.SpeedButton5);
        EXPECT_EQ(t.Q_Custo_Titulo_Pagar->recordCount(), 1);
        // Cancelling must not take back what the apply already saved, neither the note nor the new
        // row.
        t.Cancela();
    });
    EXPECT_EQ(banco.valor("SELECT OBSERVACAO FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                          {core::Variant(double(titulo))})
                  .toString(),
              "RATEIO PELA TABELA");
    EXPECT_EQ(linhas(), 1);
}

// Only the delete flag is cleared and ALTERAR_DISTRIBUICAO stays 1, yet all three buttons must
// refuse, each with its own verb in the message. No row screen is registered, because the abort
// has to come before one opens.
TEST_F(CustoTitulo, PermissionRefusalNamesTheOperation) {
    criaTitulo({.valor = 1000});
    custo(600);
    banco.executa("UPDATE VELTA_RH.FUNCIONARIO SET PERMITE_EXCLUIR_DISTRIB_FIN = 0");
    for (const char* p : {"adicionar", "alterar", "excluir"})
        ui.onMessage(std::string("Usuário não possui permissão para ") + p + " a Distribuição Financeira !")
            .answer(ui::mrOk);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_THROW(t.b_adicionaClick(t.b_adiciona), core::Abort);
        EXPECT_THROW(t.b_modificaClick(t.b_modifica), core::Abort);
        EXPECT_THROW(t.b_excluiClick(t.b_exclui), core::Abort);
        t.Cancela();
    });
    EXPECT_EQ(linhas(), 1);
}

TEST_F(CustoTitulo, RowScreen) {
    criaTitulo({.valor = 1000});
    custo(600);
    // custo does not write ORIGEM, so the row is marked as automatic here.
    banco.executa("UPDATE VELTA_FIN.CUSTO_TITULO_PAGAR SET ORIGEM = 'A'");
    // The key 70 and the code 7 differ on purpose of the test: the user types the code and the row
    // must store the key.
    banco.executa("INSERT INTO VELTA_FIS.HISTORICO VALUES (70, 7, 'PAGAMENTO DE FORNECEDOR')");
    // An automatic row: commitment and object locked, history hidden.
    ui.onModal("TF_Titulo_Pagar_Detalhe_Custo").verify([&](ui::Form&) {
        TF_Titulo_Pagar_Detalhe_Custo& c = *tela->TelaCusto();
        EXPECT_FALSE(c.DBEdit2->enabled());
        EXPECT_FALSE(c.DBEdit3->enabled());
        EXPECT_FALSE(c.PanelHistorico->visible());
        EXPECT_TRUE(c.DBEdit1->enabled());
        c.Cancela();
    }).close();
    // Opens the existing row for change, which runs the handler above. It has to finish before the
    // second handler for the same screen is registered.
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        t.b_modificaClick(t.b_modifica);
        t.Cancela();
    });
    // The history shown, typed by hand; an empty commitment refused.
    banco.executa("INSERT INTO VELTA_FIS.PARAMETRO_CONTABIL (NOME, VALOR_N) VALUES "
                  "('p$_visualiza_historico_titulo_pagar', 1)");
    ui.onMessage("Cadastre um empenho válido!").answer(ui::mrOk);
    ui.onModal("TF_Titulo_Pagar_Detalhe_Custo").verify([&](ui::Form&) {
        TF_Titulo_Pagar_Detalhe_Custo& c = *tela->TelaCusto();
        EXPECT_TRUE(c.PanelHistorico->visible());
        db::Query& q = *tela->Q_Custo_Titulo_Pagar;
        // Setting the field does not leave the input, so the exit handler is called by hand. It
        // must turn code 7 into key 70 and bring the description.
        q.fieldByName("CODIGO_HISTORICO").setAsFloat(7);
        c.DBEdit4Exit(c.DBEdit4);
        EXPECT_DOUBLE_EQ(q.fieldByName("ID_HISTORICO").asFloat(), 70);
        EXPECT_EQ(q.fieldByName("DESCRICAO_HISTORICO").asString(), "PAGAMENTO DE FORNECEDOR");
        // No commitment was entered, so saving must abort. The row has to stay in edit state, so
        // that the user can correct it without typing the rest again.
        EXPECT_THROW(c.B_GravaClick(c.B_Grava), core::Abort);
        EXPECT_TRUE(q.isEditing());
        c.Cancela();
    }).close();
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        t.b_adicionaClick(t.b_adiciona);
        t.Cancela();
    });
    EXPECT_EQ(linhas(), 1);
}

// The account is found by its CONTA, 500, which equals the commitment code, and not by its key 1.
// It allows only object 20 although the commitment is linked to 10, so getting 20 shows that the
// account's own list is used.
TEST_F(CustoTitulo, UnifiedAccountWithOneObjectLocksIt) {
    criaTitulo({.valor = 1000});
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET PLANO_CONTAS_UNIFICADO = 1");
    banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO, "
                  "ID_GRUPO_EMPENHO, POSSUI_CENTRO_CUSTO, ATIVA) VALUES (1, :1, 500, 'DESPESAS ADMINISTRATIVAS', 1, 1, 1)",
                  {core::Variant(empresa)});
    banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO VALUES (1, 20)");
    ui.onModal("TF_Titulo_Pagar_Detalhe_Custo").verify([&](ui::Form&) {
        TF_Titulo_Pagar_Detalhe_Custo& c = *tela->TelaCusto();
        EXPECT_EQ(c.Label_Empenho->caption(), "Conta Contábil");
        EXPECT_FALSE(c.L_Conta_Contabil->visible());
        db::Query& q = *tela->Q_Custo_Titulo_Pagar;
        q.fieldByName("CODIGO_EMPENHO").setAsFloat(500);
        c.DBEdit3Exit(c.DBEdit3);
        EXPECT_DOUBLE_EQ(q.fieldByName("CODIGO_OBJETO_CUSTO").asFloat(), 20);
        EXPECT_FALSE(c.DBEdit2->enabled());
        // The text comes from the commitment, 'EMPENHO', and not from the account's description.
        EXPECT_EQ(q.fieldByName("DESCRICAO_EMPENHO").asString(), "(500) EMPENHO");
        c.Cancela();
    }).close();
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        t.b_adicionaClick(t.b_adiciona);
        t.Cancela();
    });
}

// The account of the typed code sets the cost-object input: its only object
// filled and locked, several left to the user, none (no cost centre) cleared
// and locked.
TEST_F(CustoTitulo, UnifiedAccountSetsTheCostObjectInput) {
    struct Caso {
        const char* nome;
        int possuiCentroCusto;
        std::vector<int> objetos;
        // Empty means the field must be null after the exit handler.
        std::optional<int> objetoDepois;
        bool editavel;
    };
    // Every case starts with object 10 typed in. One object replaces it with 20, several keep it
    // because it is among them, and no cost centre clears it.
    const Caso casos[] = {
        {"one object", 1, {20}, 20, false},
        {"several objects", 1, {10, 20}, 10, true},
        {"no cost centre", 0, {}, std::nullopt, false},
    };
    criaTitulo({.valor = 1000});
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET PLANO_CONTAS_UNIFICADO = 1");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The links are deleted before the accounts they refer to, and both are rebuilt, so each
        // case sees only its own account.
        banco.executa("DELETE FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO");
        banco.executa("DELETE FROM VELTA_FIS.CONTA_CONTABIL");
        banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO, "
                      "ID_GRUPO_EMPENHO, POSSUI_CENTRO_CUSTO, ATIVA) VALUES (1, :1, 500, 'DESPESAS', 1, :2, 1)",
                      {core::Variant(empresa), core::Variant(caso.possuiCentroCusto)});
        for (int objeto : caso.objetos)
            banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO VALUES (1, :1)", {core::Variant(objeto)});
        ui.onModal("TF_Titulo_Pagar_Detalhe_Custo").verify([&](ui::Form&) {
            TF_Titulo_Pagar_Detalhe_Custo& c = *tela->TelaCusto();
            db::Query& q = *tela->Q_Custo_Titulo_Pagar;
            // Object 10 is set before the exit handler runs, so that replaced, kept and cleared
            // give three different results.
            q.fieldByName("CODIGO_OBJETO_CUSTO").setAsFloat(10);
            q.fieldByName("CODIGO_EMPENHO").setAsFloat(500);
            c.DBEdit3Exit(c.DBEdit3);
            if (caso.objetoDepois)
                EXPECT_DOUBLE_EQ(q.fieldByName("CODIGO_OBJETO_CUSTO").asFloat(), *caso.objetoDepois);
            else
                EXPECT_TRUE(q.fieldByName("CODIGO_OBJETO_CUSTO").isNull());
            EXPECT_EQ(c.DBEdit2->enabled(), caso.editavel);
            EXPECT_EQ(c.b_ObjetoCusto->enabled(), caso.editavel);
            c.Cancela();
        }).close();
        // Opens the screen anew for each case, on the same title. The handler refers to caso, so
        // it must run within this turn of the loop.
        altera([&](TF_Titulo_Pagar_Detalhe& t) {
            t.b_adicionaClick(t.b_adiciona);
            t.Cancela();
        });
    }
}

// Under the unified chart a commitment also needs an account with its number. Only 500 has one, so
// 510 is refused as an invalid account.
TEST_F(CustoTitulo, RefusalsBeforePostUnderTheUnifiedChart) {
    criaTitulo({.valor = 1000});
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET PLANO_CONTAS_UNIFICADO = 1");
    banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO, "
                  "ID_GRUPO_EMPENHO, POSSUI_CENTRO_CUSTO, ATIVA) VALUES (1, :1, 500, 'DESPESAS ADMINISTRATIVAS', 1, 1, 1)",
                  {core::Variant(empresa)});
    banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO VALUES (1, 10)");
    // The trailing space is part of the text: posta's result is compared exactly.
    const char* const invalida = "Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário "
                                 "configurá-la no cadastro de Plano de Contas! ";
    const char* const revenda = "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não "
                                "Operacionais' !";
    ui.onMessage(invalida).answer(ui::mrOk);
    ui.onMessage(revenda).answer(ui::mrOk);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_EQ(posta(t, 500, 10), "");
        EXPECT_EQ(posta(t, 510, std::nullopt), invalida);   // no account numbered like it
        // 600 has no account either, but the message expected is that of its revenue group, so
        // that check has to win.
        EXPECT_EQ(posta(t, 600, std::nullopt), revenda);
        // The accepted row of 500 is still in the dataset; it is discarded before the screen is
        // cancelled.
        t.Q_Custo_Titulo_Pagar->cancelUpdates();
        t.Cancela();
    });
}

} // namespace
