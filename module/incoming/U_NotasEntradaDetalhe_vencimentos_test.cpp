// The invoice header's payable titles end to end: a title added, changed,
// detached and deleted through the title screens, rows checked in the database.
#include <functional>

#include <gtest/gtest.h>

#include "U_NotasEntrada.h"
#include "U_NotasEntradaDetalhe.h"
#include "U_Titulo_Pagar.h"
#include "U_Titulo_Pagar_Detalhe.h"
#include "core/datetime.h"
#include "testing/BancoNotas.h"
#include "ui/application.h"

namespace {

using incoming::testing::NotasTeste;

// Stands in for the event loop around a user action: an exception from the handler goes to the
// application's handling instead of unwinding through the modal script into the test body.
void evento(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        ui::application().handleException(nullptr, std::current_exception());
    }
}

// Each test gets its own invoice, works on it through the header screen and then reads the title
// rows straight from the database, so a result that exists only in a dataset does not pass.
class TitulosDaNota : public NotasTeste {
public:
    TitulosDaNota() {
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {core::Variant(banco.usuario())});
        nota = fx.nota({.empresa = empresa});
        chaveNota = core::Variant(static_cast<double>(nota.sequencial));
    }
    // The steps run inside the header's modal display, and the script then closes the header
    // without clicking its "Grava". Rows found afterwards were therefore written by the title
    // commands themselves.
    void noCabecalho(const std::function<void(TF_NotasEntradaDetalhe&)>& passos) {
        naLista([&](TF_NotasEntrada& l) {
            vaiPara(l, nota.sequencial);
            // Must be registered before the click below, which shows the header modally.
            ui.onModal("F_NotasEntradaDetalhe").verify([&](ui::Form&) { passos(*F_NotasEntradaDetalhe); }).close();
            l.B_Altera->click();
        });
    }
    // Moves the header's title grid to the title.
    static void vaiParaTitulo(TF_NotasEntradaDetalhe& c, long long titulo) {
        db::Query& q = *c.Q_Titulo_Pagar;
        // Returning from inside the loop leaves the cursor on the title, which the change and
        // delete commands then act on.
        for (q.first(); !q.eof(); q.next())
            if (q.fieldByName("SEQUENCIAL_TITULO_PAGAR").asFloat() == double(titulo)) return;
        // Records a failure but does not stop the test; the caller goes on with the cursor past
        // the last row.
        ADD_FAILURE() << "title " << titulo << " not in the invoice";
    }
    // Counts by the link to the invoice, so a detached title drops out just as a deleted one does.
    int titulosDaNota() {
        return banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {chaveNota});
    }
    // The column name is joined into the SQL because an identifier cannot be bound; pass literals
    // only. The key is bound.
    core::Variant coluna(const char* c, long long titulo) {
        return banco.valor(std::string("SELECT ") + c + " FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(static_cast<double>(titulo))});
    }

    suitedb::testing::NotaCriada nota;
    core::Variant chaveNota;
};

TEST_F(TitulosDaNota, AdicionaTituloComOsDadosDaNota) {
    noCabecalho([&](TF_NotasEntradaDetalhe& c) {
        ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) {
            EXPECT_TRUE(F_Titulo_Pagar_Detalhe->RG_Origem->readOnly());
            evento([&] { F_Titulo_Pagar_Detalhe->B_Grava->click(); });
        });
        evento([&] { c.b_add_vencimentoClick(nullptr); });
        EXPECT_EQ(c.flag, "Adiciona");
        EXPECT_EQ(c.Q_Titulo_Pagar->recordCount(), 1);
        EXPECT_EQ(F_Titulo_Pagar, nullptr);   // the title screens are released
    });
    // Fatal on purpose: the key read next is meaningful only if exactly one title belongs to the
    // invoice.
    ASSERT_EQ(titulosDaNota(), 1);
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

TEST_F(TitulosDaNota, AlteraOTituloPeloDetalhe) {
    const long long t = fx.titulo({.nota = nota.sequencial, .origem = "M", .valor = 100});
    noCabecalho([&](TF_NotasEntradaDetalhe& c) {
        vaiParaTitulo(c, t);
        ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) {
            // Sets the field in the dataset of the title list screen, which the detail screen's
            // "Grava" then saves.
            F_Titulo_Pagar->Q_TituloPagar->fieldByName("MULTA").setAsFloat(7);
            evento([&] { F_Titulo_Pagar_Detalhe->B_Grava->click(); });
        });
        evento([&] { c.b_modifica_vencimentoClick(nullptr); });
        EXPECT_EQ(c.flag, "Modifica");
    });
    EXPECT_DOUBLE_EQ(coluna("MULTA", t).toDouble(), 7);
    // Still one row: the change updated the title and did not insert a second.
    EXPECT_EQ(titulosDaNota(), 1);
}

// Origins "T" and "A" only lose their link: 0 titles on the invoice, 1 row under the title's key.
// Origin "M" is deleted: 0 and 0.
TEST_F(TitulosDaNota, ExcluiOuDesvinculaPelaOrigem) {
    struct Caso {
        const char* origem;
        bool continuaNoBanco;
    } casos[] = {{"T", true}, {"A", true}, {"M", false}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.origem);
        // All passes share one invoice, so each must leave it without titles for the next pass's
        // zero counts to hold.
        const long long t = fx.titulo({.nota = nota.sequencial, .origem = k.origem, .valor = 100});
        // An answer is prepared only for the case that deletes the row.
        if (!k.continuaNoBanco) ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
        noCabecalho([&](TF_NotasEntradaDetalhe& c) {
            vaiParaTitulo(c, t);
            evento([&] { c.b_exclui_vencimentoClick(nullptr); });
            EXPECT_EQ(c.Q_Titulo_Pagar->recordCount(), 0);
        });
        EXPECT_EQ(titulosDaNota(), 0);
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                              {core::Variant(static_cast<double>(t))}),
                  k.continuaNoBanco ? 1 : 0);
    }
}

} // namespace
