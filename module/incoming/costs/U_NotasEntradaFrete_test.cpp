// The freight link screen over a freight invoice's links held by a stand-in
// owner: a link moved to a found invoice, refused for a missing one or a
// number that is no integer, the supplier's name and search, no "Novo".
#include "U_NotasEntradaFrete.h"

#include <gtest/gtest.h>

#include "framework/U_PesquisaGlobal2.h"
#include "db/field.h"
#include "framework/testing/RoboTelas.h"
#include "incoming/testing/DonoCustoTeste.h"
#include "ui/application.h"

namespace {

using incoming::testing::DonoFreteTeste;

// Hands an exception to the application's handler, as happens for a real user event. Without this,
// a refused save would throw out of the screen callback instead of appearing as the message the
// test expects.
void evento(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        ui::application().handleException(nullptr, std::current_exception());
    }
}

// Sets up freight invoice 900 linked to invoice 100, plus the near misses the lookup has to tell
// apart: one number in two series, and a number that exists only in another company.
class Frete : public framework::testing::TelaTeste {
protected:
    Frete() : fx(banco.database()) {
        empresa = fx.empresa();
        transportadora = fx.fornecedor({.razaoSocial = "TRANSPORTES RAPIDO LTDA"});
        frete = fx.nota({.empresa = empresa, .fornecedor = transportadora, .numero = 900});
        usina = fx.fornecedor({.razaoSocial = "USINA MODELO S.A."});
        primeira = fx.nota({.empresa = empresa, .fornecedor = usina, .numero = 100});
        fabrica = fx.fornecedor({.razaoSocial = "FABRICA DE PECAS LTDA"});
        segunda = fx.nota({.empresa = empresa, .fornecedor = fabrica, .numero = 200, .serie = "1"});
        // Same supplier, company and number as segunda, but created later. The tests expect
        // segunda to win, which pins down the ordering by key.
        segundaOutraSerie = fx.nota({.empresa = empresa, .fornecedor = fabrica, .numero = 200, .serie = "2"});
        outraEmpresa = fx.empresa();
        // Only the company separates this invoice from a match, so a lookup that ignored the
        // company would accept number 300.
        fx.nota({.empresa = outraEmpresa, .fornecedor = fabrica, .numero = 300});
        // The link starts at primeira. Finding that key again after a refused save shows that
        // nothing was written.
        banco.executa("INSERT INTO VELTA_MAT.FRETE_NOTA_ENTRADA VALUES (1, :1, :2)",
                      {core::Variant(static_cast<double>(frete.sequencial)),
                       core::Variant(static_cast<double>(primeira.sequencial))});
    }
    ~Frete() override {
        // The refusal test frees its screens itself, so this check relies on ui::Ptr reading as
        // null once the screen is gone.
        if (tela) tela->free();
        if (F_PesquisaGlobal2) F_PesquisaGlobal2->free();
    }

    long long ligada() {
        // Reads the table and not the owner's query, so values typed but not saved do not show up.
        return banco.valor("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.FRETE_NOTA_ENTRADA").toInt64();
    }

    // Opens the link screen on the owner's first link; `passos` run while it shows.
    void abre(DonoFreteTeste& dono, const std::function<void(TF_NotasEntradaFrete&)>& passos, bool fecha) {
        tela = ui::make<TF_NotasEntradaFrete>(&ui::application(), &dono);
        // The steps are registered before AlteraRegistro because that call shows the screen
        // modally and runs them while it is open.
        auto& roteiro = ui.onModal("TF_NotasEntradaFrete").verify([&](ui::Form&) { passos(*tela); });
        // Pass true when the steps leave the screen open, so that it is cancelled and closed; a
        // successful save closes it by itself.
        if (fecha) roteiro.run([&](ui::Form&) { tela->Cancela(); }).close();
        db::Query* q = dono.Q_Frete_Nota.get();
        tela->AlteraRegistro(q);
    }

    suitedb::testing::Fixture fx;
    int empresa = 0, outraEmpresa = 0;
    long long transportadora = 0, usina = 0, fabrica = 0;
    suitedb::testing::NotaCriada frete, primeira, segunda, segundaOutraSerie;
    ui::Ptr<TF_NotasEntradaFrete> tela;
};

TEST_F(Frete, LinkMovesToTheFoundInvoice) {
    DonoFreteTeste dono(frete.sequencial, empresa);
    ASSERT_EQ(dono.Q_Frete_Nota->recordCount(), 1);
    abre(
        dono,
        [&](TF_NotasEntradaFrete& t) {
            EXPECT_FALSE(t.B_Novo->visible());
            EXPECT_EQ(t.activeControl(), t.DBEdit1);
            t.DBEdit1->setText(std::to_string(fabrica));
            // Moving the focus fires DBEdit1Exit, which fills in the name checked next.
            t.DBEdit2->setFocus();
            EXPECT_EQ(t.DBText1->caption(), "FABRICA DE PECAS LTDA");
            t.DBEdit2->setText("200");
            evento([&] { t.B_Grava->click(); });
        },
        false);
    // Two invoices with that number (different series): the first one.
    EXPECT_EQ(ligada(), segunda.sequencial);
    // The link table stores the invoice's key and not its number, so reading 200 after reopening
    // shows that the link now leads to the other invoice.
    dono.reabre();
    EXPECT_EQ(dono.Q_Frete_Nota->fieldByName("NOTA_ENTRADA").asInteger(), 200);
}

TEST_F(Frete, LinkToNoInvoiceOfTheCompanyIsRefused) {
    struct Caso {
        std::string fornecedor, numero, mensagem;
    };
    // The first three cases convert to an integer and fail in the query; the last fails in the
    // conversion, before any query.
    const Caso casos[] = {
        {"fabrica", "999", MsgNotaFreteNaoEncontrada},   // no such number
        {"fabrica", "300", MsgNotaFreteNaoEncontrada},   // an invoice of another company
        {"usina", "200", MsgNotaFreteNaoEncontrada},     // the number of another supplier
        {"fabrica", "20A", "'20A' não é um valor inteiro válido."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        // The expected message has to be registered before the click that raises it.
        ui.onMessage(c.mensagem);
        // A new owner for each case keeps the edits of one case out of the next.
        DonoFreteTeste dono(frete.sequencial, empresa);
        abre(
            dono,
            [&](TF_NotasEntradaFrete& t) {
                t.DBEdit1->setText(std::to_string(c.fornecedor == "usina" ? usina : fabrica));
                t.DBEdit2->setFocus();
                t.DBEdit2->setText(c.numero);
                evento([&] { t.B_Grava->click(); });
                // Still open, the typed values kept, nothing written.
                EXPECT_TRUE(t.visible());
                EXPECT_TRUE(dono.Q_Frete_Nota->isEditing());
                EXPECT_EQ(t.DBEdit2->text(), c.numero);
                EXPECT_EQ(ligada(), primeira.sequencial);
            },
            true);
        tela->free();
        // Checked again after the cancel, since closing the screen must not store the typed values
        // either.
        EXPECT_EQ(ligada(), primeira.sequencial);
    }
}

TEST_F(Frete, SupplierNameAndSearch) {
    DonoFreteTeste dono(frete.sequencial, empresa);
    ui.onModal("F_PesquisaGlobal2")
        .verify([&](ui::Form&) {
            db::Query& q = *F_PesquisaGlobal2->Query1;
            // The three suppliers made by the fixture: the carrier, usina and fabrica.
            EXPECT_EQ(q.recordCount(), 3);
            // Field 1, counted from zero, is the supplier code in the search query. Moving to
            // usina's row makes B_OK return that code.
            q.locate(q.field(1).fieldName(), core::Variant(static_cast<double>(usina)));
        })
        .click("B_OK");
    abre(
        dono,
        [&](TF_NotasEntradaFrete& t) {
            t.DBEdit1->setText("9999");
            t.DBEdit2->setFocus();
            EXPECT_EQ(t.DBText1->caption(), "");   // no such supplier
            t.DBEdit1->setFocus();
            t.DBEdit1->setText("");
            t.DBEdit2->setFocus();
            EXPECT_EQ(t.DBText1->caption(), "");   // no code at all
            t.DBEdit1->setFocus();
            // The handler takes the key by reference, so it needs a variable and not the constant.
            ui::Key f3 = ui::VK_F3;
            evento([&] { t.DBEdit1KeyDown(t.DBEdit1, f3, {}); });
            EXPECT_EQ(dono.Q_Frete_Nota->fieldByName("CODIGO_FORNECEDOR").asLargeInt(), usina);
            EXPECT_EQ(t.DBText1->caption(), "USINA MODELO S.A.");
        },
        true);
}

// The link screen walked by the robot on the freight invoice's link.
TEST_F(Frete, PasseioDoRoboPelaTela) {
    DonoFreteTeste dono(frete.sequencial, empresa);
    // The walk may raise the save question any number of times; answering No each time lets it go
    // on without saving.
    ui.onMessageContaining("Deseja gravar").answer(ui::mrNo).always();
    abre(dono, [&](TF_NotasEntradaFrete& t) { EXPECT_TRUE(framework::testing::PasseioDaTela(t)); }, true);
}

} // namespace
