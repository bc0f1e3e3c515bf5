// The invoice header's payable titles end to end: a title added, changed,
// detached and deleted through the title screens, rows checked in the database.
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "U_NotasEntrada.h"
#include "U_NotasEntradaDetalhe.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "incoming/testing/BancoNotas.h"
#include "ui/application.h"

namespace {

using incoming::testing::NotasTeste;

// Plays the part of the application's event loop: an exception leaving a click, core::Abort
// included, goes to the application's handler and does not end the test. A test that must see the
// abort itself calls the method without this wrapper.
void evento(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        ui::application().handleException(nullptr, std::current_exception());
    }
}

// Gives each test an invoice of the test company and a user who may use species 1, and opens the
// header the way a user does, from the invoice list. Results are mostly read back from the
// database, not from the screens.
class TitulosDaNota : public NotasTeste {
public:
    TitulosDaNota() {
        // The species queries accept only species linked to the user; without this row a new title
        // would find no species.
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {core::Variant(banco.usuario())});
        nota = fx.nota({.empresa = empresa});
        chaveNota = core::Variant(static_cast<double>(nota.sequencial));
    }
    void noCabecalho(const std::function<void(TF_NotasEntradaDetalhe&)>& passos) { noCabecalho(nota.sequencial, passos); }
    // The modal's script is registered before the click, because the click itself opens the header
    // and does not return until it closes. The steps run while the header is open, and code after
    // this call sees the database as it is once the header has closed.
    void noCabecalho(long long sequencial, const std::function<void(TF_NotasEntradaDetalhe&)>& passos) {
        naLista([&](TF_NotasEntrada& l) {
            vaiPara(l, sequencial);
            ui.onModal("F_NotasEntradaDetalhe").verify([&](ui::Form&) { passos(*F_NotasEntradaDetalhe); }).close();
            l.B_Altera->click();
        });
    }
    // Moves the header's title grid to the title.
    static void vaiParaTitulo(TF_NotasEntradaDetalhe& c, long long titulo) {
        // The change and delete commands act on the current row of this dataset, so a test must
        // place the cursor before it calls them.
        db::Query& q = *c.Q_Titulo_Pagar;
        for (q.first(); !q.eof(); q.next())
            if (q.fieldByName("SEQUENCIAL_TITULO_PAGAR").asFloat() == double(titulo)) return;
        // This records a failure but does not stop the test, so the steps after it still run,
        // without the wanted row selected.
        ADD_FAILURE() << "title " << titulo << " not in the invoice";
    }
    // Counts by the invoice link, so a detached title drops out just as a deleted one does;
    // telling them apart takes a query by the title's own key.
    int titulosDaNota() {
        return banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {chaveNota});
    }
    // The column name is joined into the SQL because a placeholder can stand only for a value; the
    // tests pass literals.
    core::Variant coluna(const char* c, long long titulo) {
        return banco.valor(std::string("SELECT ") + c + " FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(static_cast<double>(titulo))});
    }

    suitedb::testing::NotaCriada nota;
    // The key of nota, wrapped once for binding as a query parameter.
    core::Variant chaveNota;
};

// The plain case, with no company suffix and no complement: the title is saved just as the header
// proposed it, so the stored row shows the defaults.
TEST_F(TitulosDaNota, AdicionaTituloComOsDadosDaNota) {
    noCabecalho([&](TF_NotasEntradaDetalhe& c) {
        ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) {
            // The origin is locked in the detail screen, so the title keeps the "M" the header
            // gave it.
            EXPECT_TRUE(F_Titulo_Pagar_Detalhe->RG_Origem->readOnly());
            evento([&] { F_Titulo_Pagar_Detalhe->B_Grava->click(); });
        });
        evento([&] { c.b_add_vencimentoClick(nullptr); });
        EXPECT_EQ(c.flag, "Adiciona");
        // Checked while the header is still open, which shows that the command itself reread the
        // titles.
        EXPECT_EQ(c.Q_Titulo_Pagar->recordCount(), 1);
        EXPECT_EQ(F_Titulo_Pagar, nullptr);   // the title screens are released
    });
    ASSERT_EQ(titulosDaNota(), 1);
    // The assertion above guarantees exactly one title, so this query cannot pick the wrong one.
    const long long t = static_cast<long long>(
        banco.valor("SELECT SEQUENCIAL_TITULO_PAGAR FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                    {chaveNota}).toDouble());
    const double total = banco.valor("SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                     {chaveNota}).toDouble();
    EXPECT_EQ(coluna("ORIGEM", t).toString(), "M");
    EXPECT_DOUBLE_EQ(coluna("VALOR", t).toDouble(), total);
    EXPECT_EQ(coluna("NUMERO_TITULO_BANCO", t).toString(), ".");
    EXPECT_EQ(coluna("NUMERO_TITULO", t).toString(),
              banco.valor("SELECT NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {chaveNota})
                  .toString());
    EXPECT_EQ(coluna("CODIGO_INDICE", t).toInt(), 1);
}

// The change must reach the existing row: the new value is stored and the invoice still has one
// title.
TEST_F(TitulosDaNota, AlteraOTituloPeloDetalhe) {
    const long long t = fx.titulo({.nota = nota.sequencial, .origem = "M", .valor = 100});
    noCabecalho([&](TF_NotasEntradaDetalhe& c) {
        vaiParaTitulo(c, t);
        ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) {
            // The field is set on the list's query because the detail screen edits that same
            // dataset; the save button then writes it.
            F_Titulo_Pagar->Q_TituloPagar->fieldByName("MULTA").setAsFloat(7);
            evento([&] { F_Titulo_Pagar_Detalhe->B_Grava->click(); });
        });
        evento([&] { c.b_modifica_vencimentoClick(nullptr); });
        EXPECT_EQ(c.flag, "Modifica");
    });
    EXPECT_DOUBLE_EQ(coluna("MULTA", t).toDouble(), 7);
    EXPECT_EQ(titulosDaNota(), 1);
}

// The header's titles show their values with cents, and a title posted with a
// company the user may not use loses that company.
TEST_F(TitulosDaNota, FormatosEEmpresaNaoPermitida) {
    // A company the test user has no permission for, the opposite of the fixture's own company.
    const int alheia = fx.empresa({.permitirDemo = false});
    const long long t = fx.titulo({.nota = nota.sequencial, .origem = "M", .valor = 1234.5});
    noCabecalho([&](TF_NotasEntradaDetalhe& c) {
        vaiParaTitulo(c, t);
        db::Query& q = *c.Q_Titulo_Pagar;
        EXPECT_EQ(q.fieldByName("VALOR").displayText(), "1.234,50");
        struct Caso {
            int empresa;
            bool fica;
        } casos[] = {{empresa, true}, {alheia, false}};
        for (const auto& k : casos) {
            SCOPED_TRACE(k.empresa);
            q.edit();
            q.fieldByName("CODIGO_EMPRESA").setAsInteger(k.empresa);
            // The handler is called directly and not through a post, so the test sees its effect
            // on the field alone.
            c.Q_Titulo_PagarBeforePost(q);
            EXPECT_EQ(q.fieldByName("CODIGO_EMPRESA").isNull(), !k.fica);
            // Drops the edit, so nothing is written and the next company starts from the stored
            // row.
            q.cancel();
        }
    });
}

// Each origin leaves the invoice without the title, but only "M" removes the row from the
// database. Every case ends with no titles on the invoice, which is why the next one can expect an
// empty grid again.
TEST_F(TitulosDaNota, ExcluiOuDesvinculaPelaOrigem) {
    struct Caso {
        const char* origem;
        bool continuaNoBanco;
    } casos[] = {{"T", true}, {"A", true}, {"M", false}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.origem);
        // The title is created before the header opens, so the header's query already finds it.
        const long long t = fx.titulo({.nota = nota.sequencial, .origem = k.origem, .valor = 100});
        // Only the real deletion asks for confirmation; detaching shows no message, so none is
        // prepared for "T" and "A".
        if (!k.continuaNoBanco) ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
        noCabecalho([&](TF_NotasEntradaDetalhe& c) {
            vaiParaTitulo(c, t);
            evento([&] { c.b_exclui_vencimentoClick(nullptr); });
            EXPECT_EQ(c.Q_Titulo_Pagar->recordCount(), 0);
        });
        EXPECT_EQ(titulosDaNota(), 0);
        // Looks the title up by its own key, since the count by invoice is zero both for a
        // detached and for a deleted title.
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                              {core::Variant(static_cast<double>(t))}),
                  k.continuaNoBanco ? 1 : 0);
    }
}

// Adds a title to `n` and saves it as the user would; the new title's key.
long long adicionaESalva(TitulosDaNota& t, long long n) {
    t.noCabecalho(n, [&](TF_NotasEntradaDetalhe& c) {
        t.ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) {
            evento([&] { F_Titulo_Pagar_Detalhe->B_Grava->click(); });
        });
        evento([&] { c.b_add_vencimentoClick(nullptr); });
    });
    // The invoice may already hold titles from earlier cases, so the highest key is taken as the
    // new one.
    const core::Variant k = t.banco.valor("SELECT MAX(SEQUENCIAL_TITULO_PAGAR) FROM VELTA_FIN.TITULO_PAGAR "
                                          "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                          {core::Variant(static_cast<double>(n))});
    // Zero stands for no title saved, and callers assert against it before they read any column.
    return k.isNull() ? 0 : static_cast<long long>(k.toDouble());
}

// The number takes the company's suffix and the invoice's complement, the
// budget account comes from the supplier and the species from the company's
// default when it has one.
TEST_F(TitulosDaNota, NovoTituloLeParametrosDaEmpresaEDoFornecedor) {
    const long long fornecedor = fx.fornecedor({.codigoEmpenho = 4711});
    const auto n = fx.nota({.empresa = empresa, .fornecedor = fornecedor, .numero = 123});
    banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET NUMERO_COMPLEMENTO = '130' WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                  {core::Variant(static_cast<double>(n.sequencial))});
    // The fixture links the user to species 1 only; without this second link the company default
    // of 2 would find no species.
    banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (2, :1)",
                  {core::Variant(banco.usuario())});
    // A default of 0 means none and leads to the fallback species, which is 1 here; a default of 2
    // is used as it is.
    struct Caso {
        long long especieDefault, especie;
    } casos[] = {{0, 1}, {2, 2}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.especieDefault);
        fx.parametroMateriais(empresa, "-A", k.especieDefault);
        const long long t = adicionaESalva(*this, n.sequencial);
        ASSERT_NE(t, 0);
        // The three parts in order: invoice number "123", company suffix "-A", then the complement
        // after " a ".
        EXPECT_EQ(coluna("NUMERO_TITULO", t).toString(), "123-A a 130");
        EXPECT_EQ(coluna("CODIGO_EMPENHO", t).toInt(), 4711);
        EXPECT_EQ(coluna("SEQUENCIAL_ESPECIE_TITULO", t).toInt(), k.especie);
    }
}

// With the automatic title switch on, the new title gets one cost row from the
// invoice's first purchase order with a budget account.
TEST_F(TitulosDaNota, CustoAutomaticoDaOrdemDeCompra) {
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET INSERE_TITULO_AUTOMATICO_NF = 1");
    // The order query leaves out companies without a cost object, so without this update no case
    // would get a cost row.
    banco.executa("UPDATE VELTA_FIS.EMPRESA SET CODIGO_OBJETO_CUSTO = 77 WHERE CODIGO_EMPRESA = :1",
                  {core::Variant(empresa)});
    // The expected share is the order's share times its index value, where there is one: 0.1 of
    // the invoice at 5 gives 0.5. With no index value the share stands as it is, and an order
    // without a budget account gives no row.
    struct Caso {
        const char* nome;
        std::optional<long long> empenho;   // of the order; none: no order delivered
        int indice;
        double totalOrdemPorNota;           // the order's total as a share of the invoice's
        double valorIndice;                 // 0: no index value at the issue date
        std::optional<double> custo;        // as a share of the title's value
    } casos[] = {
        {"national order, whole invoice", 900, 1, 1.0, 0, 1.0},
        {"half of the invoice", 900, 1, 0.5, 0, 0.5},
        {"order in dollars", 900, 2, 0.1, 5, 0.5},
        {"order without a budget account", std::nullopt, 1, 1.0, 0, std::nullopt},
    };
    int numero = 1;
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        // Every case has its own invoice, so the order of one case cannot be picked up as the
        // first order of another.
        const auto n = fx.nota({.empresa = empresa});
        const double total = n.valorTotal;
        // The index value is dated on the invoice's issue date, the date the order query asks for.
        // The NOT EXISTS keeps an index that already has a value from getting a second one.
        if (k.valorIndice != 0)
            banco.executa("INSERT INTO VELTA_FIN.VALOR_INDICE (CODIGO_INDICE, DATA, VALOR) "
                          "SELECT :1, TRUNC(DATA_EMISSAO), :2 FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :3 "
                          "AND NOT EXISTS (SELECT 1 FROM VELTA_FIN.VALOR_INDICE WHERE CODIGO_INDICE = :1)",
                          {core::Variant(k.indice), core::Variant(k.valorIndice),
                           core::Variant(static_cast<double>(n.sequencial))});
        banco.executa("INSERT INTO VELTA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, "
                      "CODIGO_INDICE, CODIGO_EMPENHO, VALOR_TOTAL) VALUES (2026, :1, :2, :3, :4, :5)",
                      {core::Variant(numero), core::Variant(empresa), core::Variant(k.indice),
                       k.empenho ? core::Variant(static_cast<double>(*k.empenho)) : core::Variant(),
                       core::Variant(total * k.totalOrdemPorNota)});
        banco.executa("INSERT INTO VELTA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
                      "NUMERO_ORDEM_COMPRA) VALUES (:1, 2026, :2)",
                      {core::Variant(static_cast<double>(n.sequencial)), core::Variant(numero)});
        // The year is the same for all orders, so the number alone keeps their keys apart.
        ++numero;
        const long long t = adicionaESalva(*this, n.sequencial);
        ASSERT_NE(t, 0);
        const core::Variant chave(static_cast<double>(t));
        // The count is asserted for every case, so a cost row where none is due fails as well as a
        // missing or doubled one.
        ASSERT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                              {chave}),
                  k.custo ? 1 : 0);
        if (!k.custo) continue;
        // The title was saved with its proposed value, the invoice total, so the cost is that
        // total times the expected share. Half a cent of tolerance allows for rounding.
        EXPECT_NEAR(banco.valor("SELECT VALOR FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                {chave}).toDouble(),
                    total * *k.custo, 0.005);
        EXPECT_EQ(banco.valor("SELECT CODIGO_OBJETO_CUSTO FROM VELTA_FIN.CUSTO_TITULO_PAGAR "
                              "WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}).toInt(), 77);
        EXPECT_EQ(banco.valor("SELECT CODIGO_EMPENHO FROM VELTA_FIN.CUSTO_TITULO_PAGAR "
                              "WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}).toInt(), 900);
    }
}

// The titles must add up to the invoice total only for categories that ask
// for it; the totals are compared as shown, to the cent.
TEST_F(TitulosDaNota, TotalDosVencimentos) {
    // The differences lie on both sides of a cent: 0.01 is refused whether over or short, and
    // 0.001 disappears in the rounding. The last case is off by 10 and passes because its category
    // does not ask for the check.
    struct Caso {
        const char* nome;
        int obrigatorio;
        double diferenca;   // titles' sum minus the invoice total
        bool recusa;
    } casos[] = {
        {"equal", 1, 0, false},
        {"a cent short", 1, -0.01, true},
        {"a tenth of a cent short, same when shown", 1, -0.001, false},
        {"a cent over", 1, 0.01, true},
        {"category without the check", 0, -10, false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        const long long categoria = fx.categoria({.obrigatorioTituloPagar = k.obrigatorio});
        const auto n = fx.nota({.empresa = empresa, .categoria = categoria});
        const double total = n.valorTotal;
        // Two titles make the check add up rows. For a total of 1000 and a difference of -0.01
        // they are 500 and 499.99; the second is created with 1 and then updated to the exact
        // remainder.
        fx.titulo({.nota = n.sequencial, .origem = "M", .valor = total / 2});
        const long long t2 = fx.titulo({.nota = n.sequencial, .origem = "M", .valor = 1});
        banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET VALOR = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2",
                      {core::Variant(total - total / 2 + k.diferenca), core::Variant(static_cast<double>(t2))});
        // Built with the same format as the check, so the message has to show both amounts rounded
        // to cents.
        const std::string esperado = "O total dos vencimentos ( " +
                                     core::formatFloat("##,###,###,##0.00", total + k.diferenca) +
                                     " ) não confere com o \nvalor total da nota ( " +
                                     core::formatFloat("##,###,###,##0.00", total) + " ) !";
        if (k.recusa) ui.onMessage(esperado).answer(ui::mrOk);
        bool abortou = false;
        noCabecalho(n.sequencial, [&](TF_NotasEntradaDetalhe& c) {
            // Called without evento, because the handler there would take the abort and the test
            // could not see it.
            try {
                c.Verifica_Vencimento();
            } catch (const core::Abort&) {
                abortou = true;
                // After a refusal the invoice must still be open for correction.
                EXPECT_TRUE(c.MainTable->isEditing());
            }
        });
        EXPECT_EQ(abortou, k.recusa);
    }
}

} // namespace

namespace {

// The titles as the header offers them: a grid on the page "Financeiro" with
// its add, change and delete buttons, and the header's save that refuses
// titles that do not add up to the invoice, keeping the screen open.
TEST_F(TitulosDaNota, TitulosPelosBotoesDoCabecalho) {
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET DATA_SISTEMA_CUSTO_NE = SYSDATE");
    noCabecalho([&](TF_NotasEntradaDetalhe& c) {
        ASSERT_TRUE(c.TabSheet9->tabVisible());
        // The commands work on the current row of Q_Titulo_Pagar, so the grid must show that same
        // dataset for the user's selection to count.
        EXPECT_EQ(c.DBGrid_Vencimentos->dataSource()->dataSet(), c.Q_Titulo_Pagar);
        for (ui::SpeedButton* b : {c.b_add_vencimento, c.b_modifica_vencimento, c.b_exclui_vencimento})
            EXPECT_EQ(b->parent()->parent(), c.GroupBoxVencimentos) << b->name();

        ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) {
            evento([&] { F_Titulo_Pagar_Detalhe->B_Grava->click(); });
        });
        evento([&] { c.b_add_vencimento->click(); });
        // A fatal assertion, since the change and the deletion below need this title as the
        // current row.
        ASSERT_EQ(c.Q_Titulo_Pagar->recordCount(), 1);

        ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) {
            F_Titulo_Pagar->Q_TituloPagar->fieldByName("MULTA").setAsFloat(3);
            evento([&] { F_Titulo_Pagar_Detalhe->B_Grava->click(); });
        });
        evento([&] { c.b_modifica_vencimento->click(); });
        // Read from the header's own dataset, so the value shows only if the titles were reread
        // after the change.
        EXPECT_DOUBLE_EQ(c.Q_Titulo_Pagar->fieldByName("MULTA").asFloat(), 3);

        // The added title has origin "M", so deleting it asks for confirmation and removes the
        // row.
        ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
        evento([&] { c.b_exclui_vencimento->click(); });
        EXPECT_EQ(c.Q_Titulo_Pagar->recordCount(), 0);
    });
    EXPECT_EQ(titulosDaNota(), 0);
}

// The same check reached through the header's save button: titles one cent short stop the save and
// the screen does not close.
TEST_F(TitulosDaNota, GravaDoCabecalhoConfereOTotalDosVencimentos) {
    const long long categoria = fx.categoria({.obrigatorioTituloPagar = 1});
    const auto n = fx.nota({.empresa = empresa, .categoria = categoria});
    // A fixed total lets the expected message be written out literally, with 999,99 against
    // 1.000,00.
    banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 1000 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                  {core::Variant(static_cast<double>(n.sequencial))});
    fx.titulo({.nota = n.sequencial, .origem = "M", .valor = 999.99});
    ui.onMessage("O total dos vencimentos ( 999,99 ) não confere com o \nvalor total da nota ( 1.000,00 ) !");
    // Starts as true so that the test fails if the header never opens and the script never runs.
    bool fechou = true;
    naLista([&](TF_NotasEntrada& l) {
        vaiPara(l, n.sequencial);
        ui.onModal("F_NotasEntradaDetalhe")
            .run([&](ui::Form& f) {
                evento([&] { F_NotasEntradaDetalhe->B_Grava->click(); });
                // Asks whether the save click ended the modal; the abort must have stopped it
                // before that.
                fechou = f.checkModalEnd();
                EXPECT_TRUE(F_NotasEntradaDetalhe->MainTable->isEditing());
                // The refusal left the invoice in edit, so the edit is dropped before the screen
                // is closed.
                F_NotasEntradaDetalhe->MainTable->cancel();
            })
            .close();
        l.B_Altera->click();
    });
    EXPECT_FALSE(fechou) << "the screen stays open on a difference";
}

} // namespace
