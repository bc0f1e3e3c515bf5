// The robot walk on small screens of its own: every page and every control
// visited, searches opened by F3 and by their buttons, refusals recorded,
// and the faults it must find.
#include "ui/testing/robot_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/errors.h"
#include "ui/application.h"
#include "ui/comctrls.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/qt/qt_test_support.h"
#include "ui/stdctrls.h"

namespace {

// A search dialog of the kind the kit below names.
class SearchDialog : public ui::Form {
    // The class name given here is the one the fixture's isSearchDialog compares, so the two must
    // stay the same.
    VELTA_UI_CLASS("TF_Busca", ui::Form)
public:
    using ui::Form::Form;
};

// A screen with a field outside the pages, two pages with an edit each, an
// F3 search on the code edit and a "..." button beside it.
struct Screen {
    // The raw pointers below belong to this form's controls and are valid only while it lives.
    ui::Ptr<ui::Form> form;
    ui::Edit* code = nullptr;
    ui::Edit* name = nullptr;
    ui::Edit* rate = nullptr;
    ui::SpeedButton* find = nullptr;
    std::string chosen;   // what the search wrote
    int codeExits = 0;

    Screen() {
        form = ui::make<ui::Form>(&ui::application());
        form->setName("F_Cadastro");
        // The sizes matter, because the walk checks the layout by default and an overlap would
        // fail it. The code edit spans 8 to 88 and its button 92 to 114; the page control ends at
        // 408 by 210, inside the 420 by 220 form.
        form->setClientWidth(420);
        form->setClientHeight(220);
        code = qt_test::add<ui::Edit>(*form, "E_Codigo");
        code->setBounds(8, 8, 80, 21);
        find = qt_test::add<ui::SpeedButton>(*form, "B_Busca");
        find->setCaption("...");
        find->setBounds(92, 8, 22, 21);
        auto* pc = qt_test::add<ui::PageControl>(*form, "PageControl1");
        pc->setBounds(8, 40, 400, 170);
        auto* p1 = qt_test::add<ui::TabSheet>(*form, "TS_Geral", pc);
        p1->setCaption("Geral");
        p1->setPageControl(pc);
        auto* p2 = qt_test::add<ui::TabSheet>(*form, "TS_Impostos", pc);
        p2->setCaption("Impostos");
        p2->setPageControl(pc);
        // With the first page active, E_Aliquota on the second does not show at the start, so the
        // robot reaches it only by changing the page.
        pc->setActivePage(p1);
        name = qt_test::add<ui::Edit>(*form, "E_Nome", p1);
        name->setBounds(8, 8, 200, 21);
        rate = qt_test::add<ui::Edit>(*form, "E_Aliquota", p2);
        rate->setBounds(8, 8, 80, 21);
        // The handlers keep copies of this lambda, which holds the Screen's address, so a Screen
        // must stay where it was built while its form lives.
        auto search = [this] {
            auto* d = new SearchDialog(form.get());
            d->setName("F_Busca");
            // Cancel leaves `chosen` as it was. The first F3 search is cancelled and writes the
            // empty text, the second is accepted and writes "10", and the later cancelled click
            // keeps "10".
            if (d->showModal() == ui::mrOk) chosen = "10";
            d->free();
            code->setText(chosen);
        };
        code->OnKeyDown = [search](ui::Component*, ui::Key& k, ui::ShiftState) {
            if (k == ui::VK_F3) search();
        };
        find->OnClick = [search](ui::Component*) { search(); };
        code->OnExit = [this](ui::Component*) { ++codeExits; };
    }
    ~Screen() {
        // The weak pointer is null if the form was freed during the walk, which avoids freeing it
        // twice.
        if (form) form->free();
    }
};

class RobotWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The functions fill isSearchButton, isSearchDialog and answer in the order SearchKit
        // declares them. The last one captures this fixture while the kit is process-wide, so
        // TearDown must clear the kit before the fixture goes away.
        ui::testing::setSearchKit({
            [](const ui::Control& c) { return c.caption() == "..."; },
            [](const ui::Form& f) { return f.className() == "TF_Busca"; },
            [this](ui::Form& f, bool accept) {
                answers.push_back(accept);
                f.setModalResult(accept ? ui::mrOk : ui::mrCancel);
            },
        });
    }
    void TearDown() override { ui::testing::setSearchKit({}); }
    static bool has(const std::vector<std::string>& list, const std::string& fragment) {
        return std::any_of(list.begin(), list.end(),
                           [&](const std::string& s) { return s.find(fragment) != std::string::npos; });
    }
    std::vector<bool> answers;
};

TEST_F(RobotWalkTest, VisitsEveryPageAndOpensEverySearchCancelledThenChosen) {
    Screen s;
    ui::testing::WalkRecord r = ui::testing::walkScreen(*s.form);
    EXPECT_TRUE(r.ok()) << r.describe();
    EXPECT_TRUE(has(r.visited, "E_Codigo")) << r.describe();
    EXPECT_TRUE(has(r.visited, "E_Nome")) << r.describe();
    // The page name in front shows that the edit was visited through its own page; a control
    // reached in the first pass carries the form's name instead.
    EXPECT_TRUE(has(r.visited, "TS_Impostos.E_Aliquota")) << r.describe();
    // F3 on the code edit and a click on its button, each twice.
    EXPECT_EQ(answers, (std::vector<bool>{false, true, false, true})) << r.describe();
    // One entry for each dialog opened: two by F3 and two by the button. F3 on the other edits
    // opens nothing and adds no entry.
    EXPECT_EQ(r.searches.size(), 4u) << r.describe();
    EXPECT_EQ(s.chosen, "10");
    EXPECT_GE(s.codeExits, 1);
    EXPECT_FALSE(s.form->visible()) << "shown for the walk, hidden afterwards";
}

TEST_F(RobotWalkTest, RecordsRefusalsAndFailsOnADatabaseErrorOrAnUnexpectedModal) {
    struct Case {
        const char* what;
        std::function<void(Screen&)> fault;
        const char* found;   // in the faults; empty: none
    };
    const Case cases[] = {
        {"a refusal of the screen",
         [](Screen& s) {
             // The text holds no "ORA-", so it is recorded as a message and the walk still
             // succeeds.
             s.name->OnExit = [](ui::Component*) { ui::showMessage("Informe o nome"); };
         },
         ""},
        {"a database error",
         [](Screen& s) {
             // The exception leaves the exit handler and must come back as a shown message, where
             // the backend finds "ORA-" in the text. The expected fragment also requires the shown
             // text to begin with the error code.
             s.rate->OnExit = [](ui::Component*) {
                 throw core::Exception("ORA-00904: \"P\".\"ID_ENTIDADE\": identificador inválido");
             };
         },
         "database error shown: ORA-00904"},
        {"an unexpected modal form",
         [](Screen& s) {
             // The plain form is neither a search dialog of the kit nor listed in the options, so
             // it becomes a fault. It is closed with Cancel all the same, which lets showModal
             // return and the handler free it.
             s.name->OnExit = [&s](ui::Component*) {
                 auto* f = new ui::Form(s.form.get());
                 f->setName("F_Outra");
                 f->showModal();
                 f->free();
             };
         },
         "unexpected modal form F_Outra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case, so that a handler set by one case does not act in the next.
        Screen s;
        c.fault(s);
        ui::testing::WalkRecord r = ui::testing::walkScreen(*s.form);
        // An empty `found` marks the case that must pass; there the refusal is looked for among
        // the messages.
        if (*c.found) {
            EXPECT_TRUE(has(r.faults, c.found)) << r.describe();
        } else {
            EXPECT_TRUE(r.ok()) << r.describe();
            EXPECT_TRUE(has(r.messages, "Informe o nome")) << r.describe();
        }
    }
}

} // namespace
