// What links a payable title to other records on its detail screen: the
// contract check, the payee's account with its document label and mask, the
// exchange rate, the advance balance from each of its sources, the
// conversion, advances and cancelled-payment tabs.
#include "U_Titulo_Pagar_Detalhe.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "db/field.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

// Tests share one pair of screens: abre builds them the first time it runs, and altera then runs a
// test's steps inside the modal detail screen. The member titulo decides which row abre loads, so
// a test sets it before calling abre.
class VinculosTitulo : public framework::testing::TelaTeste {
protected:
    // The fixture works on the database object of the base class, which C++ builds before the
    // members here. The company comes first because the permission, the session call and the
    // titles all need its id.
    VinculosTitulo() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {Variant(empresa)});
        // Ties species 1 to the same database user that abre later passes to the title query as
        // USUARIO.
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {Variant(banco.usuario())});
        fornecedor = fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        // There is no WHERE, so every configuration row gets these values and the tests start from
        // the same settings, whatever the base data held.
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET PLANO_CONTAS_UNIFICADO = 0, CALCULO_FATURAMENTO = NULL, "
                      "APROVACAO_PAGAMENTO = 0");
    }
    // The detail screen goes first because it was made on top of the list form. Both pointers are
    // checked, since a test that stops before abre has built neither.
    ~VinculosTitulo() override {
        if (tela) tela->free();
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    // For a title that can be opened at once. A test whose links must exist before the screen
    // reads them either calls fx.titulo and abre itself or calls abre again afterwards.
    void criaTitulo(const suitedb::testing::TituloPagar& t) {
        titulo = fx.titulo(t);
        abre();
    }
    // Can be called repeatedly in one test: the forms are built only when absent, while the title
    // query is reopened each time for the current titulo.
    void abre() {
        if (!F_Titulo_Pagar) ui::application().createForm(F_Titulo_Pagar);
        if (!tela) {
            // The list form needs to exist by now: the detail is constructed with it and then
            // registered on it through setDetalhe.
            tela = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
            F_Titulo_Pagar->setDetalhe(tela);
        }
        db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
        // Closed before the parameters change, so that open runs the query again with the new key
        // instead of keeping the rows of the previous title.
        q.close();
        q.paramByName("CHAVE").setAsFloat(double(titulo));
        q.paramByName("EMPRESA").setAsFloat(0);
        q.paramByName("USUARIO").setAsString(banco.usuario());
        q.open();
    }
    // The handler is registered before AlteraRegistro because that call brings up the modal screen
    // in which passos runs. A failed ASSERT inside passos leaves only that lambda: its remaining
    // steps, Cancela among them, are skipped, and the test goes on after altera.
    void altera(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passos) {
        ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) { passos(*tela); }).close();
        tela->setAtivaOuDesativa(1);
        db::Query* q = F_Titulo_Pagar->Q_TituloPagar;
        tela->AlteraRegistro(q);
    }
    db::DataSet& linha() { return *F_Titulo_Pagar->Q_TituloPagar; }
    // The caller takes the message count before the action. With antes = 2 and three messages now,
    // the third comes back; with still two, the empty string says that nothing was shown. Of
    // several new messages only the last is returned.
    std::string ultimaMensagem(std::size_t antes) {
        const auto m = ui.messages();
        return m.size() > antes ? m.back() : std::string();
    }
    // Bank accounts are stored by entity and not by supplier code, so the payee test translates
    // each code through this lookup.
    double entidade(long long codigo) {
        return banco.valor("SELECT ID_ENTIDADE FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                           {Variant(double(codigo))})
            .toDouble();
    }

    suitedb::testing::Fixture fx;
    int empresa = 0;
    // The supplier that owns the titles under test; other suppliers are created inside the tests
    // that need them.
    long long fornecedor = 0;
    // Key of the title abre loads. Tests that loop over cases overwrite it in each round.
    long long titulo = 0;
    // Null until the first abre, which both abre and the destructor rely on.
    TF_Titulo_Pagar_Detalhe* tela = nullptr;
};

// Starts from a title that already has a valid contract, types four others in turn through the
// field's exit handler, and then picks one through the search button.
TEST_F(VinculosTitulo, TheContractMustBeOfTheSupplierAndOfAPayableKind) {
    const long long outro = fx.fornecedor({.razaoSocial = "OUTRO FORNECEDOR LTDA"});
    // Kinds 91 and 92 differ in their type code, FO against LR, and name no supplier, so a
    // contract of either has to carry its own.
    banco.executa("INSERT INTO VELTA_FIN.TIPO_CONTRATO VALUES (91, 'FORNECIMENTO', 'FO', NULL)");
    banco.executa("INSERT INTO VELTA_FIN.TIPO_CONTRATO VALUES (92, 'LOCACAO A RECEBER', 'LR', NULL)");
    // A kind whose contracts name no supplier of their own: the kind's stands for them.
    banco.executa("INSERT INTO VELTA_FIN.TIPO_CONTRATO VALUES (93, 'DESPESA FIXA', 'DP', :1)", {Variant(double(fornecedor))});
    // Contract 13 has 0 as its owner, which the insert below turns into a null supplier. Only its
    // kind, 93, then links it to the supplier.
    for (auto [id, dono, tipo] : {std::tuple{10, fornecedor, 91}, std::tuple{11, outro, 91}, std::tuple{12, fornecedor, 92},
                                  std::tuple{13, 0LL, 93}})
        banco.executa("INSERT INTO VELTA_FIN.CONTRATO (ID_CONTRATO, CODIGO_EMPRESA, CODIGO_FORNECEDOR, ID_TIPO_CONTRATO, "
                      "VALOR) VALUES (:1, :2, :3, :4, 5000)",
                      {Variant(id), Variant(empresa), dono ? Variant(double(dono)) : Variant(), Variant(tipo)});
    // The contract is written before abre, so that the screen opens on a row that already carries
    // contract 10.
    titulo = fx.titulo({.fornecedor = fornecedor, .origem = "T", .valor = 500});
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET ID_CONTRATO = 10 WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                  {Variant(double(titulo))});
    abre();
    struct Caso {
        const char* nome;
        int contrato;
        // Whether leaving the field must pass quietly; false expects both the message and the
        // abort.
        bool aceito;
    };
    // Each refused case breaks one condition alone: 11 has an accepted kind but another owner, 12
    // has the right owner but kind 92.
    const Caso casos[] = {{"the supplier's", 10, true},
                          {"another supplier's", 11, false},
                          {"a foreign kind", 12, false},
                          {"one without a supplier", 13, true}};
    // Two answers, for contracts 11 and 12. They are queued before altera because the messages
    // come up while the modal steps run.
    ui.onMessage("Este contrato não pertence a este fornecedor !").answer(ui::mrOk).times(2);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        ASSERT_TRUE(t.DBEdit18->visible());
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            // The value goes straight into the dataset and the exit handler is called by hand
            // below, so the check does not depend on moving the focus.
            linha().fieldByName("ID_CONTRATO").setAsInteger(c.contrato);
            // Counted after the field is set, so that only messages from the exit handler are
            // taken as new.
            const std::size_t antes = ui.messages().size();
            bool recusado = false;
            try {
                // A refusal arrives as core::Abort. Catching it here lets the loop reach the
                // remaining contracts.
                t.DBEdit18Exit(t.DBEdit18);
            } catch (const core::Abort&) {
                recusado = true;
            }
            EXPECT_EQ(recusado, !c.aceito);
            // An accepted contract must add no message at all, which ultimaMensagem reports as the
            // empty string.
            EXPECT_EQ(ultimaMensagem(antes), c.aceito ? "" : "Este contrato não pertence a este fornecedor !");
        }
        // The search offers the supplier's contract of a payable kind only.
        ui.onModal("TF_PesquisaGlobal5").verify([&](ui::Form& f) {
            auto* q = f.find<ui::data::DBGrid>("DBGrid1")->dataSet();
            ASSERT_NE(q, nullptr);
            // Contracts 10 and 13 remain. Contract 11 drops out for its supplier and 12 for its
            // kind.
            EXPECT_EQ(q->recordCount(), 2);
            EXPECT_TRUE(q->locate("Contrato", Variant(13)));
            // Looking for 13 moved the cursor, so it is put back on 10, the row that B_OK is
            // expected to hand over.
            q->locate("Contrato", Variant(10));
        }).click("B_OK");
        // Cleared first, so that the 10 found afterwards can only have come from the search.
        linha().fieldByName("ID_CONTRATO").clear();
        t.B_ContratoClick(t.b_Contrato);
        EXPECT_EQ(linha().fieldByName("ID_CONTRATO").asInteger(), 10);
        t.Cancela();
    });
}

// Goes through three payees with the same title open. Two have an account registered under the
// title's supplier; the third has none and must be refused.
TEST_F(VinculosTitulo, ThePayeeNeedsAnAccountOfTheSupplierInItsFavour) {
    const long long pf = fx.fornecedor({.razaoSocial = "JOSE DA SILVA", .pessoaFisica = true});
    const long long pj = fx.fornecedor({.razaoSocial = "TRANSPORTES UNIAO LTDA"});
    const long long semConta = fx.fornecedor({.razaoSocial = "SEM CONTA LTDA"});
    // Both accounts belong to the title's supplier and differ in whom they favour and in the
    // person type. The supplier without an account is left out here on purpose, which is what
    // makes it the refused case.
    for (auto [id, favorecido, tipo] : {std::tuple{1, pf, "F"}, std::tuple{2, pj, "J"}})
        banco.executa("INSERT INTO VELTA_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, "
                      "ID_ENTIDADE_FAVORECIDO, CODIGO_BANCO, AGENCIA, DIGITO_AGENCIA, CONTA, DIGITO_CONTA, "
                      "TIPO_PESSOA_FAVORECIDO) VALUES (:1, :2, :3, 1, '1234', '5', '98765', '0', :4)",
                      {Variant(id), Variant(entidade(fornecedor)), Variant(entidade(favorecido)), Variant(tipo)});
    // The masks are fixed before the screen opens, so the expected ones in the table below do not
    // depend on the base data.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET MASCARA_CNPJ = '99.999.999/9999-99;0;_', "
                  "MASCARA_CPF = '999.999.999-99;0;_'");
    criaTitulo({.fornecedor = fornecedor, .valor = 500});
    struct Caso {
        const char* nome;
        long long favorecido;
        bool aceito;
        // Label and mask stay null for the refused payee; only the accepted branch reads them.
        const char* rotulo;
        const char* mascara;
    };
    // The refused payee comes last, when the company's data still fills the row. The null checks
    // thus prove that a refusal empties the fields, not merely that they were never filled.
    const Caso casos[] = {{"person", pf, true, "CPF", "999.999.999-99;0;_"},
                          {"company", pj, true, "CNPJ", "99.999.999/9999-99;0;_"},
                          {"no account in its favour", semConta, false, nullptr, nullptr}};
    ui.onMessage("Favorecido inválido, ou não ativo no Sistema!").answer(ui::mrOk);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        // Selected before the loop, because the picture taken inside it is of this tab.
        t.PageControl1->setActivePage(t.TS_Favorecido);
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            linha().fieldByName("CODIGO_FAVORECIDO").setAsFloat(double(c.favorecido));
            bool recusado = false;
            try {
                t.edtFavorecidoExit(t.edtFavorecido);
            } catch (const core::Abort&) {
                recusado = true;
            }
            EXPECT_EQ(recusado, !c.aceito);
            if (c.aceito) {
                // Number and digit are stored apart and shown joined: 98765 and 0 give 98765-0, as
                // 1234 and 5 give 1234-5 for the branch. CONTA_FAVORECIDO_CCE below keeps the
                // number without its digit.
                EXPECT_EQ(linha().fieldByName("CONTA_CORRENTE_FAV").asString(), "98765-0");
                EXPECT_EQ(linha().fieldByName("CODIGO_AGENCIA_FAV").asString(), "1234-5");
                // Only the bank code and the dash are compared, since the test does not set the
                // bank's name that may follow.
                EXPECT_EQ(linha().fieldByName("BANCO_FAV").asString().substr(0, 2), "1-");
                EXPECT_EQ(linha().fieldByName("CONTA_FAVORECIDO_CCE").asString(), "98765");
                EXPECT_EQ(t.lblCNPJ->caption(), c.rotulo);
                EXPECT_EQ(t.edtCGCFavorecido->editMask(), c.mascara);
                // One picture is enough for the tab, so it is taken for the company only.
                if (c.favorecido == pj) {
                    EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_Favorecido"));
                }
            } else {
                for (const char* campo : {"RAZAO_FAVORECIDO", "CGC_FAVORECIDO", "BANCO_FAV", "CODIGO_AGENCIA_FAV",
                                          "CONTA_CORRENTE_FAV"})
                    EXPECT_TRUE(linha().fieldByName(campo).isNull()) << campo;
            }
        }
        // Without a supplier there is nothing to search.
        ui.onMessage("Informe o Fornecedor!").answer(ui::mrOk);
        // Done after the loop, because the payee checks above need the supplier that this removes
        // from the row.
        linha().fieldByName("CODIGO_FORNECEDOR").clear();
        EXPECT_THROW(t.btnFavorecidoClick(t.btnFavorecido), core::Abort);
        t.Cancela();
    });
}

// Opens two titles that differ only in origin, types the same rate into each and compares what the
// quotation query shows.
TEST_F(VinculosTitulo, AContractTitleKeepsItsOwnRate) {
    const core::DateTime emissao = core::encodeDate(2024, 5, 10);
    // Index 2 has no value on the issue date itself: 4.9 is five days older and 5.1 five days
    // newer. Expecting 4,90 therefore checks that the last earlier value is taken and not the
    // nearest later one.
    banco.executa("INSERT INTO VELTA_FIN.VALOR_INDICE VALUES (2, :1, 4.9)", {Variant::dateTime(emissao - 5)});
    banco.executa("INSERT INTO VELTA_FIN.VALOR_INDICE VALUES (2, :1, 5.1)", {Variant::dateTime(emissao + 5)});
    struct Caso {
        const char* origem;
        const char* cambio;
    };
    // Origin T must show the typed 5.75; origin M must ignore it and show the 4.9 of the index.
    for (const Caso& c : {Caso{"T", "5,75"}, Caso{"M", "4,90"}}) {
        SCOPED_TRACE(c.origem);
        titulo = fx.titulo({.fornecedor = fornecedor, .origem = c.origem, .valor = 500, .indice = 2, .emissao = emissao});
        abre();
        linha().edit();
        linha().fieldByName("VALOR_CAMBIO").setAsFloat(5.75);
        // The typed rate is not posted, so the quotation query is closed and opened again to take
        // it from the row being edited.
        tela->Q_Cotacao->close();
        tela->Q_Cotacao->open();
        EXPECT_EQ(tela->Q_Cotacao->fieldByName("VALOR_CAMBIO").displayText(), c.cambio);
        EXPECT_EQ(tela->Q_Cotacao->fieldByName("COTACAO_HOJE").displayText(), "4,90") << "the rate at the issue date";
        // Drops the unposted rate before the next round closes and reopens the title query.
        linha().cancel();
    }
}

// Builds a fresh advance of 1000 per case with only the chosen sources behind it, so no case sees
// the rows of another. In every case the balance is 1000 less the compensated and the reimbursed
// amounts.
TEST_F(VinculosTitulo, TheAdvanceBalanceFromEachSource) {
    banco.executa("INSERT INTO VELTA_GER.GRUPO_EMPENHO VALUES (1, 'DESPESAS', 'D')");
    banco.executa("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ID_GRUPO_EMPENHO, ATIVO, "
                  "TIPO_EMPENHO_FINANCEIRO) VALUES (500, 'ADIANTAMENTOS', 1, 1, 1)");
    // Occurrence 5 is made the company's advance occurrence; the occurrence case below records
    // that same number on the title.
    banco.executa("INSERT INTO VELTA_FIN.PARAMETROS (ID_PARAMETRO, CODIGO_EMPRESA, OCORRENCIA_ADIANTAMENTO) "
                  "VALUES (1, :1, 5)",
                  {Variant(empresa)});
    // Powers of two, so that a case can combine sources with | and the loop can test each with &.
    enum Fonte { Ressarcimento = 1, Vencimentos = 2, Ocorrencia = 4, Nota = 8, Baixa = 16 };
    struct Caso {
        const char* nome;
        int fontes;
        double compensado, ressarcido, saldo;
    };
    // In the combined case 200, 1000 and 150 would add up to 1350, yet 1150 is expected: the
    // occurrence and the due dates together account for no more than the advance's 1000. Taking
    // off 1150 and 30 leaves -180, so the balance may go below zero.
    const Caso casos[] = {
        {"reimbursement", Ressarcimento, 0, 30, 970},
        {"invoice due dates", Vencimentos, 200, 0, 800},
        {"occurrence", Ocorrencia, 1000, 0, 0},
        {"its own invoice", Nota, 300, 0, 700},
        {"titles it paid", Baixa, 150, 0, 850},
        {"nothing: its value alone", 0, 0, 0, 1000},
        {"together", Ressarcimento | Vencimentos | Ocorrencia | Baixa, 1150, 30, -180},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        long long nota = 0;
        // Only this case links the advance to an invoice; the others pass 0. The total of 300 is
        // the amount expected as compensated.
        if (c.fontes & Nota) {
            nota = fx.nota({.empresa = empresa}).sequencial;
            banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 300 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                          {Variant(double(nota))});
        }
        titulo = fx.titulo({.fornecedor = fornecedor, .nota = nota, .origem = "A", .valor = 1000});
        const Variant chave{static_cast<double>(titulo)};
        // Each advance gets a cost line on commitment 500 for its full value. The sequence
        // supplies the key, since the loop inserts one per case.
        banco.executa("INSERT INTO VELTA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                      "CODIGO_EMPENHO, VALOR) VALUES (VELTA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :1, 500, 1000)",
                      {chave});
        // Of the 100 receivable only 30 has been paid, and 30 is what must count as reimbursed.
        // The key is one above the highest in the table, so it meets no existing row.
        if (c.fontes & Ressarcimento) {
            const double receber = banco.valor("SELECT COALESCE(MAX(SEQUENCIAL_TITULO_RECEBER), 0) + 1 "
                                               "FROM VELTA_FIN.TITULO_RECEBER").toDouble();
            banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR, "
                          "VALOR_PAGO) VALUES (:1, :2, 100, 30)",
                          {Variant(receber), Variant(empresa)});
            banco.executa("INSERT INTO VELTA_FIN.ADIANTAMENTO_RESARCIMENTO VALUES (:1, :2, :1, 100)",
                          {Variant(receber), chave});
        }
        if (c.fontes & Vencimentos) {
            // This is a separate invoice from the one the title itself may carry; its due date
            // records 200 paid with the advance.
            const long long n = fx.nota({.empresa = empresa}).sequencial;
            banco.executa("INSERT INTO VELTA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, "
                          "VALOR_PAGO) VALUES (:1, :2, 200)",
                          {Variant(double(n)), chave});
        }
        if (c.fontes & Ocorrencia) fx.ocorrencia(titulo, 5, ".");
        if (c.fontes & Baixa) {
            // The title paid with the advance lends its own number to the payment row as key,
            // which stays unique over the cases.
            const long long pago = fx.titulo({.fornecedor = fornecedor, .valor = 150});
            banco.executa("INSERT INTO VELTA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO (ID_PAGAMENTO_TIT_ADIANTAMENTO, "
                          "SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_TITULO_ADIANTAMENTO, VALOR_PAGO) VALUES (:1, :1, :2, 150)",
                          {Variant(double(pago)), chave});
        }
        abre();
        // Called directly, so that the totals can be read for each case without going through the
        // modal screen.
        tela->ReabreTotal(double(titulo));
        db::Query& q = *tela->Q_Total;
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_DOUBLE_EQ(q.fieldByName("VALOR_ADIANTAMENTO").asFloat(), 1000);
        // These sums are compared within a tenth of a cent, as floating-point arithmetic need not
        // hit the decimal value exactly.
        EXPECT_NEAR(q.fieldByName("T_COMPENSADO").asFloat(), c.compensado, 0.001);
        EXPECT_NEAR(q.fieldByName("T_RESARCIDO").asFloat(), c.ressarcido, 0.001);
        EXPECT_NEAR(q.fieldByName("SALDO").asFloat(), c.saldo, 0.001);
    }
    // The last advance on its tab: "Compensação" with the balance and the titles it paid.
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_EQ(t.TS_NotaEntrada->caption(), "Compensação");
        EXPECT_TRUE(t.p_Total->visible());
        // After the loop titulo still points to the combined case, which has one title paid with
        // the advance and the negative balance.
        EXPECT_EQ(t.Q_TipoBaixa->recordCount(), 1);
        EXPECT_EQ(t.Q_Total->fieldByName("SALDO").displayText(), "-180,00");
        t.PageControl1->setActivePage(t.TS_NotaEntrada);
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_Compensacao"));
        t.Cancela();
    });
}

TEST_F(VinculosTitulo, ConversionAdvancesAndCancelledPaymentTabs) {
    // The title is opened here before its links exist; the later abre reads it again once they
    // have been inserted.
    criaTitulo({.fornecedor = fornecedor, .numero = "DEST-1", .origem = "O", .valor = 1000});
    const long long o1 = fx.titulo({.fornecedor = fornecedor, .numero = "ORIG-1", .valor = 400});
    const long long o2 = fx.titulo({.fornecedor = fornecedor, .numero = "ORIG-2", .valor = 600});
    banco.executa("INSERT INTO VELTA_FIN.CONVERSAO_TITULO_PAGAR VALUES (77, :1, :2)",
                  {Variant(empresa), Variant::dateTime(core::encodeDate(2024, 4, 2))});
    // Both items point to the same destination, 400 and 600 making up its 1000. The screen must
    // list two origins but a single destination row with the sum.
    for (auto [origem, v] : {std::pair{o1, 400.0}, std::pair{o2, 600.0}})
        banco.executa("INSERT INTO VELTA_FIN.ITEM_CONVERSAO_PAGAR VALUES (77, :1, :2, :3)",
                      {Variant(double(origem)), Variant(double(titulo)), Variant(v)});
    const long long adiantamento = fx.titulo({.fornecedor = fornecedor, .numero = "ADT-9", .origem = "A", .valor = 250});
    // The advance is now the other title and the one on screen is paid by it, the reverse of the
    // balance test.
    banco.executa("INSERT INTO VELTA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO (ID_PAGAMENTO_TIT_ADIANTAMENTO, "
                  "SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_TITULO_ADIANTAMENTO, CODIGO_FORNECEDOR, VALOR_PAGO) "
                  "VALUES (1, :1, :2, :3, 250)",
                  {Variant(double(titulo)), Variant(double(adiantamento)), Variant(double(fornecedor))});
    struct Cancelado {
        const char* retorno;
        const char* texto;
        int dia;
    };
    // The dates rise in the order of insertion, so a newest-first list must come out exactly
    // reversed. Each code appears once, which checks its text as well.
    const Cancelado cancelados[] = {{"E", "Enviado", 1}, {"O", "OK", 2}, {"R", "Rejeitado", 3}, {"F", "Finalizado", 4}};
    int id = 1;
    for (const Cancelado& c : cancelados)
        banco.executa("INSERT INTO VELTA_FIN.HISTORICO_CANCELAMENTO_PAGFOR (ID_HISTORICO_CANCELAMENTO_PAGFOR, "
                      "SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_PAGAMENTO, RETORNO, USUARIO_CANCELAMENTO, DATA_CANCELAMENTO) "
                      "VALUES (:1, :2, :1, :3, 'ANA', :4)",
                      {Variant(id++), Variant(double(titulo)), Variant(c.retorno),
                       Variant::dateTime(core::encodeDate(2024, 6, c.dia))});
    abre();
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        ASSERT_TRUE(t.TS_Conversao->tabVisible());
        EXPECT_EQ(t.Q_ConversaoOrigem->recordCount(), 2);
        // Two items lead to this title, yet it must appear once.
        EXPECT_EQ(t.Q_ConversaoDestino->recordCount(), 1);
        EXPECT_EQ(t.Q_ConversaoDestino->fieldByName("VALOR").displayText(), "1.000,00");
        EXPECT_EQ(t.lblConversaoValor->caption(), "Valor: 1.000,00");
        t.PageControl1->setActivePage(t.TS_Conversao);
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_Conversao"));
        // The title's own row is drawn in navy bold, the others in black.
        // (row 0 of a grid holds the titles)
        const ui::data::CellPaint proprio = t.dbg_Destino->drawCell(1, 1);
        // Row 1 is the first data row. The destination grid has only that one, the title on
        // screen, while the origin grid has rows 1 and 2, both of other titles.
        EXPECT_EQ(proprio.font.color, ui::clNavy);
        EXPECT_TRUE(proprio.font.bold());
        EXPECT_EQ(t.dbg_Origem->drawCell(1, 1).font.color, ui::clBlack);
        EXPECT_EQ(t.dbg_Origem->drawCell(2, 1).font.color, ui::clBlack);

        ASSERT_TRUE(t.TS_Adiantamentos->tabVisible());
        EXPECT_EQ(t.Q_TitulosAdiantamento->fieldByName("NUMERO_TITULO").asString(), "ADT-9");
        EXPECT_EQ(t.Q_TitulosAdiantamento->fieldByName("TOTAL_PAGO").displayText(), "250,00");
        t.PageControl1->setActivePage(t.TS_Adiantamentos);
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_Adiantamentos"));

        ASSERT_TRUE(t.TS_CancelamentoPagFor->tabVisible());
        // Read row by row in the query's own order, because the order is part of what is checked.
        std::vector<std::string> retornos;
        for (t.Q_HistoricoCancelamentoPagFor->first(); !t.Q_HistoricoCancelamentoPagFor->eof();
             t.Q_HistoricoCancelamentoPagFor->next())
            retornos.push_back(t.Q_HistoricoCancelamentoPagFor->fieldByName("RETORNO").asString());
        EXPECT_EQ(retornos, (std::vector<std::string>{"Finalizado", "Rejeitado", "OK", "Enviado"})) << "newest first";
        t.PageControl1->setActivePage(t.TS_CancelamentoPagFor);
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_CancelamentoPagFor"));
        // The general walk through the screen starts from the payee tab, after the pictures of the
        // other tabs have been taken. It receives the names of the dialogs listed below.
        t.PageControl1->setActivePage(t.TS_Favorecido);
        EXPECT_TRUE(framework::testing::PasseioDaTela(
            t, {.dialogs = {"TF_Titulo_Pagar_Detalhe_Anexos", "TF_Titulo_Pagar_Vencimentos_Notas_Entrada",
                            "TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada", "TF_Titulo_Pagar_Detalhe_Ocorrencia",
                            "TF_GerarParcelasContasPagar", "TF_Titulo_Pagar_Detalhe_Custo",
                            "TF_Titulo_Pagar_Detalhe_Modalidade"}}));
        t.Cancela();
    });
}

} // namespace
