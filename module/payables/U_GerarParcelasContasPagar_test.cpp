// Installments of a payable title, generated from its detail screen and
// checked on the rows stored: numbers, due dates, values, origin and the cost
// rows that add up to each value; the refusals that end a generation and what
// they leave behind.
#include "U_GerarParcelasContasPagar.h"
#include "U_Titulo_Pagar_Detalhe.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/field.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

// Takes day, month, year, the reverse of encodeDate, so dia(31, 1, 2023) is 31 January 2023.
core::DateTime dia(int d, int m, int a) { return core::encodeDate(a, m, d); }

// Holds an installment both as a case expects it and as parcelas() reads it back. The due date is
// text so that cases can write it as dd/mm/yyyy and a failure prints it readably.
struct Parcela {
    std::string numero;
    std::string vencimento;   // dd/mm/yyyy
    double valor;
    std::string origem;
};

// Each test gets two permitted companies, one supplier and a linked pair of list and detail
// screens. Tests insert titles, run gera() with a function that plays the dialog, then compare the
// stored rows and what gera() noted about the list.
class GeraParcelas : public framework::testing::TelaTeste {
protected:
    // fx is built on the database that banco already holds, so rows made through either are seen
    // by both. The companies come first because the permissions and the current company need their
    // codes.
    GeraParcelas() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        outraEmpresa = fx.empresa({.razaoSocial = "FILIAL NORTE LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        fx.permitirEmpresa(banco.usuario(), outraEmpresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {core::Variant(banco.usuario())});
        fornecedor = fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        // There is no WHERE, so the settings apply to every configuration row. It runs before the
        // screens are created, so anything they read while being built already sees these values.
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET PLANO_CONTAS_UNIFICADO = 0, CALCULO_FATURAMENTO = NULL, "
                      "APROVACAO_PAGAMENTO = 0");
        // The list comes first because the detail screen is constructed from it; setDetalhe then
        // gives the list its way back to the detail screen.
        ui::application().createForm(F_Titulo_Pagar);
        tela = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
        F_Titulo_Pagar->setDetalhe(tela);
    }
    // Frees in the reverse order of creation: tela was built around F_Titulo_Pagar, so it goes
    // while the list still exists.
    ~GeraParcelas() override {
        if (tela) tela->free();
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    // Returns the new title's key. The issue date is fixed at 2 January 2023, the date a forecast
    // is expected to propose, and a nota of 0 means the title has no invoice.
    long long novoTitulo(const std::string& numero, double valor, core::DateTime vencimento, long long nota = 0) {
        const long long t = fx.titulo({.empresa = empresa, .fornecedor = fornecedor, .nota = nota, .numero = numero,
                                       .valor = valor, .emissao = dia(2, 1, 2023), .vencimento = vencimento});
        // Gives the title a location, a fine and a note with recognizable values, so that a test
        // can tell whether an installment really copied them from the title.
        banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET CODIGO_EMPRESA_LOCAL = :1, MULTA = 2.5, OBSERVACAO = 'OBS' "
                      "WHERE SEQUENCIAL_TITULO_PAGAR = :2",
                      {core::Variant(empresa), core::Variant(double(t))});
        return t;
    }
    // Adds one cost row per call. Nothing ties the rows to the title's value, so a test can make
    // them add up to more than it on purpose.
    void custo(long long titulo, double valor) {
        banco.executa("INSERT INTO VELTA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                      "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES "
                      "(VELTA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :1, 500, 10, :2, 'M')",
                      {core::Variant(double(titulo)), core::Variant(valor)});
    }
    // The parameters are set while the query is closed so that the next open uses them. CHAVE
    // picks the single title; a CHAVE of 0 is what the list goes back to when the detail screen
    // closes.
    void abreTitulo(long long chave) {
        db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
        q.close();
        q.paramByName("CHAVE").setAsFloat(double(chave));
        q.paramByName("EMPRESA").setAsFloat(0);
        q.paramByName("USUARIO").setAsString(banco.usuario());
        q.open();
    }
    // Opens the title for editing and clicks "G&erar Parcelas"; `noDialogo`
    // plays the installment dialog.
    void gera(long long chave, const std::function<void(TF_GerarParcelasContasPagar&)>& noDialogo) {
        // Both handlers are registered before anything is shown. AlteraRegistro at the end opens
        // the detail screen, whose handler clicks b_parcela, which opens the installment dialog
        // and runs noDialogo. The inner dialog is thus registered first but opens second.
        abreTitulo(chave);
        ui.onModal("TF_GerarParcelasContasPagar")
            .verify([&](ui::Form& f) { noDialogo(static_cast<TF_GerarParcelasContasPagar&>(f)); })
            .close();
        ui.onModal("TF_Titulo_Pagar_Detalhe")
            .verify([&](ui::Form&) {
                tela->b_parcelaClick(tela->b_parcela);
                // Noted as soon as the click returns, while the detail screen is still open.
                // Closing that screen puts the list back on the open titles, so reading the key
                // after AlteraRegistro would not show where the generation left it.
                chaveDaLista = F_Titulo_Pagar->Q_TituloPagar->fieldByName("SEQUENCIAL_TITULO_PAGAR").asFloat();
                estadoDaLista = F_Titulo_Pagar->Q_TituloPagar->isEditing();
            })
            .close();
        tela->setAtivaOuDesativa(1);
        db::Query* q = F_Titulo_Pagar->Q_TituloPagar;
        tela->AlteraRegistro(q);
    }
    // The installments stored after the title, in key order.
    std::vector<Parcela> parcelas(long long depois) {
        // The bound is strict and relies on later titles having higher keys. A test that inserts
        // several titles must pass the key of the last one, or its own titles would count as
        // installments.
        std::vector<Parcela> r;
        auto q = framework::ConsultaModulo("SELECT NUMERO_TITULO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, VALOR, ORIGEM "
                  "FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > :1 ORDER BY SEQUENCIAL_TITULO_PAGAR", "Q");
        q->paramByName("1").setAsFloat(double(depois));
        q->open();
        for (q->first(); !q->eof(); q->next()) {
            // Checked here so that each test reading installments also checks that the original
            // due date was moved along with the current one.
            EXPECT_EQ(q->field(1).asDateTime(), q->field(2).asDateTime()) << "both due dates";
            r.push_back({q->field(0).asString(), core::formatDateTime("dd/mm/yyyy", q->field(1).asDateTime()),
                         q->field(3).asFloat(), q->field(4).asString()});
        }
        return r;
    }
    // SUM over no rows is NULL in SQL; COALESCE turns it into 0, which is what an installment
    // stored without its costs must give.
    double somaCustos(double chave) {
        return banco.valor("SELECT COALESCE(SUM(VALOR), 0) FROM VELTA_FIN.CUSTO_TITULO_PAGAR "
                           "WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(chave)})
            .toDouble();
    }
    // Looks the title up by number alone, so a number must belong to one title within a test. The
    // cases keep to this by using different numbers.
    double chaveDe(const std::string& numero) {
        return banco.valor("SELECT SEQUENCIAL_TITULO_PAGAR FROM VELTA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :1",
                           {core::Variant(numero)})
            .toDouble();
    }
    // Counts the messages shown so far that contain the fragment. A result of 0 proves that a
    // message did not appear up to that point, which is how tests check that a step was not
    // reached.
    int quantas(const std::string& fragmento) {
        int n = 0;
        for (const auto& m : ui.messages())
            if (m.find(fragmento) != std::string::npos) ++n;
        return n;
    }

    suitedb::testing::Fixture fx;
    int empresa = 0, outraEmpresa = 0;
    long long fornecedor = 0;
    // What gera() saw in the list right after the generation: the key of its current row and
    // whether that row was being edited.
    double chaveDaLista = 0;
    bool estadoDaLista = false;
    TF_Titulo_Pagar_Detalhe* tela = nullptr;
};

// Runs the whole path once per case: store a title with two cost rows, generate through the
// dialog, then check the stored installments, their costs, the copied columns and the list's
// position.
TEST_F(GeraParcelas, EachKindOfGenerationStoresItsInstallments) {
    struct Caso {
        const char* nome;
        const char* numero;
        double valor;
        core::DateTime inicio;
        int prazo;          // 0 "Data Fixa", 1 "Dia Fixo", 2 "Projeção Dias"
        int quantidade;
        double totalNota;   // 0: no invoice
        bool previsao;
        std::vector<Parcela> esperadas;
    };
    // The 30-day case starts at 10/01: 30 days later is 09/02 and another 30 is 11/03, as February
    // 2023 has 28 days. On a fixed day, 31/01 gives 28/02 but then 31/03, so the shortened day
    // must not carry over. For the invoice of 1000, the title and the first installment take
    // 333.33 each and the last takes the remaining 333.34.
    const Caso casos[] = {
        {"30-day steps", "123-1", 100, dia(10, 1, 2023), 2, 2, 0, false,
         {{"123-2", "09/02/2023", 100, "M"}, {"123-3", "11/03/2023", 100, "M"}}},
        {"suffix kept", "123/1/A", 100, dia(10, 1, 2023), 2, 2, 0, false,
         {{"123-2/A", "09/02/2023", 100, "M"}, {"123-3/A", "11/03/2023", 100, "M"}}},
        {"fixed day", "DF-1", 100, dia(31, 1, 2023), 1, 2, 0, false,
         {{"DF-2", "28/02/2023", 100, "M"}, {"DF-3", "31/03/2023", 100, "M"}}},
        {"fixed date", "DX-1", 100, dia(15, 5, 2023), 0, 2, 0, false,
         {{"DX-2", "15/05/2023", 100, "M"}, {"DX-3", "15/05/2023", 100, "M"}}},
        {"invoice remainder", "NF-1", 333.33, dia(10, 1, 2023), 2, 2, 1000, false,
         {{"NF-2", "09/02/2023", 333.33, "M"}, {"NF-3", "11/03/2023", 333.34, "M"}}},
        {"forecast", "PV-1", 100, dia(10, 1, 2023), 2, 1, 0, true, {{"PV-2", "09/02/2023", 100, "P"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        long long nota = 0;
        if (c.totalNota > 0) {
            nota = fx.nota({.empresa = empresa, .fornecedor = fornecedor}).sequencial;
            banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
                          {core::Variant(c.totalNota), core::Variant(double(nota))});
        }
        const long long titulo = novoTitulo(c.numero, c.valor, c.inicio, nota);
        // The rows are 60% and 50% of the value, so a title of 100 has costs of 110. A plain copy
        // would fail the later check that each installment's costs add up to its own value.
        custo(titulo, c.valor * 0.6);
        custo(titulo, c.valor * 0.5);   // the title's rows add up to more than its value
        ui.onMessage("Confirma a criação das parcelas?").answer(ui::mrYes);
        ui.onMessage("Parcelas geradas com sucesso !").answer(ui::mrOk);
        gera(titulo, [&](TF_GerarParcelasContasPagar& p) {
            // The dialog's starting state, checked before the case changes anything: one
            // installment, due dates by a number of days, and the forecast panel hidden.
            EXPECT_EQ(p.Edit1->text(), "1");
            EXPECT_EQ(p.rgTipoVencimento->itemIndex(), 2);
            EXPECT_FALSE(p.Panel2->visible());
            p.Edit1->setText(std::to_string(c.quantidade));
            p.rgTipoVencimento->setItemIndex(c.prazo);
            // No date is typed for this kind. The start date shown is the title's own due date,
            // which is why both expected installments fall on 15/05/2023.
            if (c.prazo == 0) {
                EXPECT_EQ(p.cxDateEdit1->date(), c.inicio) << "the original due date shown";
            }
            if (c.previsao) {
                // The forecast panel must first propose the title's own location and issue date.
                // Both are then changed, so the stored row shows whether the dialog's values
                // replaced the copied ones.
                p.cxRadioGroup1->setItemIndex(1);
                EXPECT_TRUE(p.Panel2->visible());
                EXPECT_EQ(p.EditEmpresaLocal->text(), std::to_string(empresa));
                EXPECT_EQ(p.cxDateEdit2->date(), dia(2, 1, 2023));
                p.EditEmpresaLocal->setText(std::to_string(outraEmpresa));
                // Called directly because setting the text from code does not move the focus out
                // of the edit, and the location's name is refreshed on exit.
                p.EditEmpresaLocalExit(p.EditEmpresaLocal);
                EXPECT_EQ(p.Label10->caption(), "FILIAL NORTE LTDA");
                p.cxDateEdit2->setDate(dia(5, 1, 2023));
            }
            p.B_OKClick(p.B_OK);
            EXPECT_NE(p.v_new_sequencial, 0);
            if (c.totalNota > 0) {
                // With an invoice the value shown is the last installment's, the one holding the
                // remainder, not the 333,33 of the title.
                EXPECT_EQ(p.Label7->caption(), "333,34");
            }
        });
        const std::vector<Parcela> feitas = parcelas(titulo);
        // Must be an ASSERT: the loop below indexes esperadas by the position in feitas, so extra
        // rows would read past its end.
        ASSERT_EQ(feitas.size(), c.esperadas.size());
        for (std::size_t i = 0; i < feitas.size(); ++i) {
            SCOPED_TRACE(c.esperadas[i].numero);
            EXPECT_EQ(feitas[i].numero, c.esperadas[i].numero);
            EXPECT_EQ(feitas[i].vencimento, c.esperadas[i].vencimento);
            EXPECT_DOUBLE_EQ(feitas[i].valor, c.esperadas[i].valor);
            EXPECT_EQ(feitas[i].origem, c.esperadas[i].origem);
            // The sum alone would also pass if the costs were merged into one row, so the count of
            // two rows is checked as well. The sum allows a tolerance because products such as
            // 333.33 * 0.6 are not exact in floating point.
            const double chave = chaveDe(c.esperadas[i].numero);
            EXPECT_NEAR(somaCustos(chave), c.esperadas[i].valor, 0.001) << "cost rows add up to the value";
            EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                  {core::Variant(chave)}),
                      2);
        }
        // Joins the columns that the dialog may replace and those that are plain copies into one
        // string, so that one comparison covers them. A forecast gives the other company and
        // 05/01/2023; the other cases keep the title's company and 02/01/2023.
        const core::Variant local = banco.valor(
            "SELECT CODIGO_EMPRESA_LOCAL || '|' || TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY') || '|' || MULTA || '|' || "
            "OBSERVACAO || '|' || CODIGO_FORNECEDOR FROM VELTA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :1",
            {core::Variant(c.esperadas.back().numero)});
        const std::string copiados = std::to_string(c.previsao ? outraEmpresa : empresa) + "|" +
                                     (c.previsao ? "05/01/2023" : "02/01/2023") + "|2,5|OBS|" +
                                     std::to_string(fornecedor);
        EXPECT_EQ(local.toString(), copiados);
        EXPECT_EQ(chaveDaLista, chaveDe(c.esperadas.back().numero)) << "the list shows the last installment";
        EXPECT_TRUE(estadoDaLista);
        // Everything after this case's title belongs to it; the next case's rows come later.
        banco.executa("DELETE FROM VELTA_FIN.CUSTO_TITULO_PAGAR");
    }
}

// D-3 already exists, so of the two installments asked for D-2 is stored and D-3 is refused. The
// refusal must end the run without undoing D-2 and without the success message.
TEST_F(GeraParcelas, ADuplicateNumberEndsTheRunKeepingTheFirstInstallment) {
    const long long titulo = novoTitulo("D-1", 100, dia(10, 1, 2023));
    novoTitulo("D-3", 50, dia(10, 1, 2023));
    // Inserted last so that its key lies above both earlier titles; parcelas(ultimo) then returns
    // only what the generation stored.
    const long long ultimo = novoTitulo("OUTRO", 50, dia(10, 1, 2023));
    ui.onMessage("Confirma a criação das parcelas?").answer(ui::mrYes);
    ui.onMessage("Operação não permitida! Já existe um título a pagar com este mesmo número, fornecedor, espécie e "
                 "empresa!")
        .answer(ui::mrOk);
    gera(titulo, [&](TF_GerarParcelasContasPagar& p) {
        p.Edit1->setText("2");
        p.B_OKClick(p.B_OK);
    });
    const auto feitas = parcelas(ultimo);
    ASSERT_EQ(feitas.size(), 1u);
    EXPECT_EQ(feitas[0].numero, "D-2");
    EXPECT_EQ(quantas("Parcelas geradas com sucesso"), 0);
    EXPECT_EQ(chaveDaLista, chaveDe("D-2")) << "the list reopens on a stored key";
    // Closing the screen put the list back on the open titles.
    EXPECT_DOUBLE_EQ(F_Titulo_Pagar->Q_TituloPagar->paramByName("CHAVE").asFloat(), 0);
    // The two filter boxes go back together with CHAVE, so the user does not stay on a list
    // narrowed to one title.
    EXPECT_TRUE(F_Titulo_Pagar->CheckBox1->checked());
    EXPECT_FALSE(F_Titulo_Pagar->CheckBox2->checked());
}

// An error in the middle of the run must leave the finished installments alone. C-2 keeps its full
// costs, C-3 remains as a title without costs, and C-4 is not started.
TEST_F(GeraParcelas, AFailingCostCopyKeepsTheEarlierInstallments) {
    const long long titulo = novoTitulo("C-1", 100, dia(10, 1, 2023));
    custo(titulo, 100);
    // Makes the insert of a cost row fail only when its title is numbered C-3. The condition looks
    // the title up by key, so it can match only if the title row was stored before its costs.
    fx.session().executeRaw(
        "CREATE TRIGGER FALHA_CUSTO_PARCELA BEFORE INSERT ON \"VELTA_FIN.CUSTO_TITULO_PAGAR\" "
        "WHEN (SELECT NUMERO_TITULO FROM \"VELTA_FIN.TITULO_PAGAR\" T "
        "WHERE T.SEQUENCIAL_TITULO_PAGAR = NEW.SEQUENCIAL_TITULO_PAGAR) = 'C-3' "
        "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    ui.onMessage("Confirma a criação das parcelas?").answer(ui::mrYes);
    gera(titulo, [&](TF_GerarParcelasContasPagar& p) {
        p.Edit1->setText("3");
        // The exception is caught here, inside the dialog's handler, so that the scripted screens
        // still close normally and the rows can be checked afterwards.
        EXPECT_ANY_THROW(p.B_OKClick(p.B_OK));
        // Although C-2 was completed, the key stays 0 after an exception, unlike after a refused
        // number. The list therefore reopens on the original title.
        EXPECT_EQ(p.v_new_sequencial, 0);
    });
    const auto feitas = parcelas(titulo);
    ASSERT_EQ(feitas.size(), 2u) << "C-2 complete, C-3 stored without its costs, no C-4";
    EXPECT_EQ(feitas[0].numero, "C-2");
    EXPECT_NEAR(somaCustos(chaveDe("C-2")), 100, 0.001);
    EXPECT_EQ(feitas[1].numero, "C-3");
    EXPECT_NEAR(somaCustos(chaveDe("C-3")), 0, 0.001);
    EXPECT_EQ(chaveDaLista, double(titulo)) << "no key: the list reopens on the title";
    EXPECT_EQ(quantas("Parcelas geradas com sucesso"), 0);
}

// Both refusals are played in one opening of the dialog, to show that it can still be used after
// the first one. Neither may store a row.
TEST_F(GeraParcelas, RefusalsBeforeAnythingIsStored) {
    const long long titulo = novoTitulo("R-1", 100, dia(10, 1, 2023));
    // One answer is enough for two clicks: the first click fails on the count before the question
    // is asked, and only the second gets as far as the confirmation.
    ui.onMessage("Confirma a criação das parcelas?").answer(ui::mrYes);
    ui.onMessage("É necessário informar a Empresa Local!  ").answer(ui::mrOk);
    gera(titulo, [&](TF_GerarParcelasContasPagar& p) {
        // Not a count: the conversion fails before the question.
        p.Edit1->setText("x");
        EXPECT_THROW(p.B_OKClick(p.B_OK), core::ConvertError);
        EXPECT_EQ(quantas("Confirma"), 0);
        // A forecast without its location.
        p.Edit1->setText("2");
        p.cxRadioGroup1->setItemIndex(1);
        // The panel arrives filled in from the title, so the location has to be cleared to reach
        // the refusal.
        p.EditEmpresaLocal->setText("");
        p.B_OKClick(p.B_OK);
    });
    EXPECT_TRUE(parcelas(titulo).empty());
    EXPECT_EQ(quantas("Parcelas geradas com sucesso"), 0);
}

// Checks the dialog's appearance in both of its states, with the forecast panel hidden and shown.
// OK is not clicked here, so the title must end without installments.
TEST_F(GeraParcelas, DialogLooksRightAndWalks) {
    const long long titulo = novoTitulo("L-1", 100, dia(10, 1, 2023));
    gera(titulo, [&](TF_GerarParcelasContasPagar& p) {
        EXPECT_TRUE(ui::testing::screenLooksRight(p, "TF_GerarParcelasContasPagar"));
        p.cxRadioGroup1->setItemIndex(1);
        EXPECT_TRUE(ui::testing::screenLooksRight(p, "TF_GerarParcelasContasPagar_Previsao"));
        EXPECT_TRUE(framework::testing::PasseioDaTela(p));
    });
    EXPECT_TRUE(parcelas(titulo).empty());
}

} // namespace
