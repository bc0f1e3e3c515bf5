/*
 * Checks how Enter and Esc behave in both dialog families. Dialogo builds a form with an edit, a
 * memo and a grid fed by a one-row query, and each test scripts key presses that run inside
 * showModal. The final Esc closes the form and lets showModal return.
 */
#include "C_Single_Form.h"

#include <gtest/gtest.h>

#include "C_Single_Form5.h"
#include "db/datasource.h"
#include "db/query.h"
#include "framework/testing/BancoTeste.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

// A plain dialog of either family with an edit, a memo and a data grid of
// three columns, in that tab order.
template <class Base>
struct Dialogo {
    explicit Dialogo(const char* nome) {
        tela = ui::make<Base>(&ui::application());
        tela->setName(nome);
        consulta.setDatabaseName("Data_Base");
        consulta.setSql("SELECT 1 A, 2 B, 3 C FROM DUAL");
        consulta.open();
        fonte.setDataSet(&consulta);
        // Creation order sets the tab order, which the Enter tests rely on.
        edit = novo<ui::Edit>("Edit1");
        memo = novo<ui::Memo>("Memo1");
        grade = novo<ui::data::DBGrid>("DBGrid1");
        grade->setDataSource(&fonte);
    }
    // The body runs before the members are destroyed, so the grid goes while fonte and consulta
    // still exist.
    ~Dialogo() {
        if (tela) tela->free();
    }
    template <class C>
    C* novo(const char* nome) {
        auto* c = new C(tela.get());
        c->setName(nome);
        c->setParent(tela.get());
        c->setTabStop(true);
        return c;
    }
    ui::Ptr<Base> tela;
    db::Query consulta;
    db::DataSource fonte;
    ui::Edit* edit = nullptr;
    ui::Memo* memo = nullptr;
    ui::data::DBGrid* grade = nullptr;
};

class TF_Single_FormTeste : public framework::testing::TelaTeste {};

TEST_F(TF_Single_FormTeste, Familia5GradeAvancaColunaEMemoGuardaOEnter) {
    Dialogo<TF_Single_Form5> d("F_Dialogo5");
    std::vector<int> colunas;
    ui.onModal("F_Dialogo5")
        .focus("DBGrid1")
        .press(ui::VK_RETURN)
        .verify([&](ui::Form&) { colunas.push_back(d.grade->selectedIndex()); })
        .press(ui::VK_RETURN)
        .press(ui::VK_RETURN)
        .verify([&](ui::Form&) {
            colunas.push_back(d.grade->selectedIndex());
            EXPECT_TRUE(d.grade->focused());
        })
        .type("Memo1", "a\nb")
        .verify([&](ui::Form&) {
            EXPECT_TRUE(d.memo->focused());
            EXPECT_EQ(d.memo->lines().count(), 2);
        })
        .press(ui::VK_ESCAPE);
    d.tela->showModal();
    // The first Enter moves from column 0 to 1. The next two reach column 2 and then wrap to 0,
    // with focus still in the grid.
    EXPECT_EQ(colunas, (std::vector<int>{1, 0}));
    EXPECT_EQ(ui.processMessagesCount() > 0, true) << "FormCreate processes the pending messages";
}

TEST_F(TF_Single_FormTeste, Familia2EnterNoMemoAvanca) {
    Dialogo<TF_Single_Form> d("F_Dialogo2");
    ui.onModal("F_Dialogo2")
        .focus("Edit1")
        .press(ui::VK_RETURN)
        .verify([&](ui::Form&) { EXPECT_TRUE(d.memo->focused()); })
        .press(ui::VK_RETURN)
        .verify([&](ui::Form&) {
            EXPECT_TRUE(d.grade->focused());
            // Enter moved the focus on without adding a line to the memo.
            EXPECT_EQ(d.memo->lines().count(), 0);
        })
        .press(ui::VK_ESCAPE);
    d.tela->showModal();
    EXPECT_FALSE(d.tela->visible());
}

} // namespace
