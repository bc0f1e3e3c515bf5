/*
 * Exercises the standard controls against a scripted backend, on a form made afresh for each test.
 * A test builds its controls, acts on them either as code would (setText, setItemIndex) or as the
 * user would (typeText, pressKey, selectItem, click), then checks the values and the events
 * counted by small handlers. The difference between the two routes matters throughout: a combo
 * box, list box or page control set from code raises no event, while an edit, check box or radio
 * group does. Tests that type or check focus show the form first and, for typing, focus the
 * control, since keys go through the form.
 */
#include "ui/comctrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/mask.h"
#include "ui/stdctrls.h"
#include "ui/testing/scripted_backend.h"

namespace {

// Googletest builds a new fixture object for each test, so no control, handler or queued state
// carries over. Members are built in declaration order, and app has to stay ahead of form, whose
// initialiser passes it as the owner.
class Controls : public ::testing::Test {
protected:
    ui::Application app;
    // Shares its name with the namespace. Lookup to the left of :: skips variables, so ui::Form
    // still names the type, while ui.fireTimers() reaches this member.
    ui::testing::ScriptedBackend ui;
    ui::Form* form = new ui::Form(&app);
    template <class T>
    T* add(const std::string& name, ui::WinControl* parent = nullptr) {
        // The owner is the form even when another parent is given: ownership decides lifetime and
        // findComponent, the parent decides where the control sits and what it inherits.
        auto* c = new T(form);
        c->setName(name);
        c->setParent(parent ? parent : form);
        return c;
    }
    void SetUp() override { form->setName("F_Test"); }
};

TEST_F(Controls, EditTypingHonoursReadOnlyMaxLengthAndCharCase) {
    auto* e = add<ui::Edit>("Edit1");
    int changes = 0;
    e->OnChange = [&](ui::Component*) { ++changes; };
    e->setMaxLength(4);
    e->setCharCase(ui::CharCase::UpperCase);
    form->showModeless();
    e->setFocus();
    // Six characters are typed against a limit of four, so "!" and "x" are dropped without a
    // change event. The accented letters take two bytes each in UTF-8, which means the limit has
    // to count characters, and upper-casing has to cover them too.
    form->typeText("ação!x");
    EXPECT_EQ(e->text(), "AÇÃO");
    EXPECT_EQ(changes, 4);
    form->pressKey(ui::VK_BACK);
    EXPECT_EQ(e->text(), "AÇÃ");
    e->setReadOnly(true);
    // A refused key must leave the event count alone as well; the total of 6 below depends on it.
    form->typeText("z");
    EXPECT_EQ(e->text(), "AÇÃ");
    e->setText("programado");   // setting Text from code ignores MaxLength and fires OnChange
    // Four accepted letters, one backspace and one setText make 6.
    EXPECT_EQ(changes, 6);
    e->selectAll();
    EXPECT_EQ(e->selText(), "programado");
    EXPECT_EQ(e->selLength(), 10);
}

// Putting the caret into a masked edit (a click) moves where typing goes.
// Runs once CustomMaskEdit overrides setSelStart to move its typing caret.
TEST_F(Controls, MaskedEditTypesWhereTheCaretWasPut) {
    auto* e = add<ui::MaskEdit>("Fone");
    e->setEditMask("(99) 9999-9999;0;_");
    form->showModeless();
    e->setFocus();
    // Counting from 0, "(" is at 0, the two area digits at 1 and 2, ")" at 3, the space at 4, and
    // the first digit of the number at 5.
    e->setSelStart(5);
    form->typeText("3");
    EXPECT_EQ(e->editText(), "(__) 3___-____");
    EXPECT_EQ(e->selStart(), 6);
    e->setSelStart(3);   // on a literal: typing goes on at the next cell that takes input
    // From position 3 the caret skips ")" and the space to cell 5, where "1" replaces the "3"
    // typed before, and "2" goes to cell 6. Typing overwrites cells and doesn't push the rest
    // along.
    form->typeText("12");
    EXPECT_EQ(e->editText(), "(__) 12__-____");
    e->setSelStart(1);
    form->typeText("1");
    EXPECT_EQ(e->editText(), "(1_) 12__-____");
    e->setSelStart(5);
    // The cell is blanked and the "2" after it stays where it is, so later digits don't shift
    // left.
    form->pressKey(ui::VK_DELETE);   // Delete works at the caret too
    EXPECT_EQ(e->editText(), "(1_) _2__-____");
}

TEST_F(Controls, MemoLinesAndTextStayInStep) {
    auto* m = add<ui::Memo>("Memo1");
    int changes = 0;
    m->OnChange = [&](ui::Component*) { ++changes; };
    m->lines().add("primeira");
    m->lines().add("segunda");
    EXPECT_EQ(m->text(), "primeira\r\nsegunda");
    // A lone LF separates lines just as CRLF does.
    m->setText("x\ny");
    EXPECT_EQ(m->lines().items(), (std::vector<std::string>{"x", "y"}));
    // One event for each of the two added lines and one for setText, although that call replaced
    // the whole list with two new lines.
    EXPECT_EQ(changes, 3);
    // Without WantReturns the memo doesn't claim Enter, which leaves the key to others on the
    // form.
    m->setWantReturns(false);
    EXPECT_FALSE(m->wantsKey(ui::VK_RETURN, ui::Shift::None));
}

// A line added at the end extends the text the memo holds; whatever came
// before it (a text typed or set, an edit of the lines in an update, a sorted
// insert, a clear) leaves the text the lines joined by line breaks.
TEST_F(Controls, MemoTextIsItsLinesJoinedAfterEachChange) {
    // One way of changing a memo: a label for the failure message and the steps to run on an empty
    // memo. No expected text is stored, as the loop works it out from the lines themselves.
    struct Caso {
        const char* nome;
        std::function<void(ui::Memo&)> passo;
    };
    const std::vector<Caso> casos = {
        {"lines added", [](ui::Memo& m) { m.lines().add("a"); m.lines().add("b"); m.lines().add(""); m.lines().add("c"); }},
        {"text ending in a line break, then a line",
         [](ui::Memo& m) { m.setText("x\r\ny\r\n"); m.lines().add("z"); }},
        {"text with LF only, then a line", [](ui::Memo& m) { m.setText("x\ny"); m.lines().add("z"); }},
        {"a line changed and one added in one update",
         [](ui::Memo& m) {
             m.lines().add("a");
             m.lines().add("b");
             m.lines().beginUpdate();
             m.lines().set(0, "A");
             m.lines().add("c");
             m.lines().endUpdate();
             m.lines().add("d");
         }},
        {"a line inserted, removed, then one added",
         [](ui::Memo& m) {
             // Goes through a / 0,a / 0,a,b / 0,b / 0,b,c, so appends alternate with changes at
             // the front and in the middle.
             m.lines().add("a");
             m.lines().insert(0, "0");
             m.lines().add("b");
             m.lines().remove(1);
             m.lines().add("c");
         }},
        {"sorted lines",
         [](ui::Memo& m) {
             // Here add() isn't always an append: "z" and "zz" land at the end, but "a" goes
             // before "m", giving a, m, z, zz.
             m.lines().setSorted(true);
             m.lines().add("m");
             m.lines().add("z");
             m.lines().add("a");
             m.lines().add("zz");
         }},
        {"cleared, then lines added",
         [](ui::Memo& m) { m.lines().add("a"); m.lines().clear(); m.lines().add("b"); m.lines().add("c"); }},
        {"the handler adds a line of its own",
         [](ui::Memo& m) {
             m.OnChange = [&m](ui::Component*) {
                 // The nested add can raise OnChange again. The test for exactly 2 lines ends that
                 // recursion, because the count is 3 by then.
                 if (m.lines().count() == 2) m.lines().add("do evento");
             };
             m.lines().add("a");
             m.lines().add("b");
             // Dropping the handler lets the last add run alone, on a text that was last changed
             // from inside an event.
             m.OnChange = nullptr;
             m.lines().add("c");
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // c is a reference into the vector, so the pointer difference is its index, giving Memo0
        // to Memo7. Looping by value would break this. The names have to differ because the memos
        // all share one owner.
        auto* m = add<ui::Memo>(std::string("Memo") + std::to_string(&c - casos.data()));
        c.passo(*m);
        std::string juntas;
        // The break goes before each line but the first, so an empty line still counts: a, b, "",
        // c gives "a\r\nb\r\n\r\nc".
        for (int i = 0; i < m->lines().count(); ++i) juntas += (i ? "\r\n" : "") + m->lines()[i];
        EXPECT_EQ(m->text(), juntas);
    }
}

TEST_F(Controls, CheckBoxAndRadioButtonsRunOnClickWhenTheyChange) {
    auto* cb = add<ui::CheckBox>("CheckBox1");
    auto* r1 = add<ui::RadioButton>("R1");
    auto* r2 = add<ui::RadioButton>("R2");
    std::vector<std::string> clicks;
    for (ui::Control* c : std::vector<ui::Control*>{cb, r1, r2})
        c->OnClick = [&](ui::Component* s) { clicks.push_back(s->name()); };
    cb->setChecked(true);
    // Setting the value it already has is no change and must not add a second click.
    cb->setChecked(true);
    r1->setChecked(true);
    // Checking R2 unchecks R1, as both share a parent. R1 gets no click for being unchecked, so
    // the list holds each name once.
    r2->setChecked(true);
    EXPECT_FALSE(r1->checked());
    EXPECT_EQ(clicks, (std::vector<std::string>{"CheckBox1", "R1", "R2"}));
    // With AllowGrayed, toggle() goes from unchecked to grayed to checked; setChecked(false) fixes
    // the starting point of that cycle.
    cb->setAllowGrayed(true);
    cb->setChecked(false);
    cb->toggle();
    EXPECT_EQ(cb->state(), ui::CheckBox::State::Grayed);
    cb->toggle();
    EXPECT_TRUE(cb->checked());
}

TEST_F(Controls, RadioGroupItemsHaveTheirOwnEnabledState) {
    auto* rg = add<ui::RadioGroup>("RG_Tipo");
    rg->items().setCommaText("Entrada,Saida,Ambas");
    int clicks = 0;
    rg->OnClick = [&](ui::Component*) { ++clicks; };
    rg->setItemIndex(1);   // from code too, as the platform does
    EXPECT_EQ(clicks, 1);
    // A disabled button stops chooseItem, the user's route, which returns false and raises no
    // click. setItemIndex isn't held back by it: the call with 9 below ends on this same item 2.
    rg->setButtonEnabled(2, false);
    EXPECT_FALSE(rg->chooseItem(2));
    EXPECT_EQ(rg->itemIndex(), 1);
    EXPECT_TRUE(rg->chooseItem(0));
    EXPECT_EQ(clicks, 2);
    rg->setItemIndex(9);
    EXPECT_EQ(rg->itemIndex(), 2);   // clamped to the last item
    // Two items remain, so the index has to drop from 2 to the new last one, 1.
    rg->items().remove(2);
    EXPECT_EQ(rg->itemIndex(), 1);
}

TEST_F(Controls, ComboBoxSelectionFromCodeAndFromTheUser) {
    auto* cb = add<ui::ComboBox>("CB_Operador");
    cb->items().assign({"Contendo", "Iniciado", "Finalizado", "="});
    int changes = 0, selects = 0;
    cb->OnChange = [&](ui::Component*) { ++changes; };
    // Setting the index from code updates the text but stays silent, unlike the radio group above.
    cb->setItemIndex(1);
    EXPECT_EQ(cb->text(), "Iniciado");
    EXPECT_EQ(changes, 0);
    // The match ignores case: "finalizado" finds "Finalizado" at index 2. It counts as the user's
    // choice and so raises OnChange.
    EXPECT_TRUE(cb->selectText("finalizado"));
    EXPECT_EQ(cb->itemIndex(), 2);
    EXPECT_EQ(changes, 1);
    cb->OnSelect = [&](ui::Component*) { ++selects; };
    cb->selectItem(3);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(changes, 1);   // OnSelect takes the place of OnChange
    cb->setStyle(ui::ComboBox::Style::DropDownList);
    // A DropDownList can only show one of its items, so a text that matches none clears the
    // selection and leaves the text empty. In DropDown style, below, the same kind of call keeps
    // free text.
    cb->setText("nada");
    EXPECT_EQ(cb->itemIndex(), -1);
    EXPECT_EQ(cb->text(), "");
    cb->setStyle(ui::ComboBox::Style::DropDown);
    cb->setText("livre");
    EXPECT_EQ(cb->text(), "livre");
}

TEST_F(Controls, SortedListBoxAndItsCommaText) {
    auto* lb = add<ui::ListBox>("ListFieldOrderSelect");
    lb->setSorted(true);
    lb->items().add("NOME desc");
    lb->items().add("CODIGO");
    // Sorting puts CODIGO first although it was added last. The item with a space is quoted, so
    // that the space isn't taken for a separator when the text is read back.
    EXPECT_EQ(lb->items().commaText(), "CODIGO,\"NOME desc\"");
    int clicks = 0;
    lb->OnClick = [&](ui::Component*) { ++clicks; };
    lb->setItemIndex(1);
    // Only selectItem, the user's route, raises OnClick.
    EXPECT_EQ(clicks, 0);
    lb->selectItem(0);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(lb->selected(0));
    lb->items().clear();
    EXPECT_EQ(lb->itemIndex(), -1);
}

TEST_F(Controls, PageControlShowsOnePageAndControlsOnOtherPagesCannotFocus) {
    auto* pc = add<ui::PageControl>("PageControl1");
    auto* p1 = new ui::TabSheet(form);
    p1->setName("TS_Geral");
    p1->setCaption("Geral");
    p1->setPageControl(pc);
    auto* p2 = new ui::TabSheet(form);
    p2->setName("TS_Impostos");
    p2->setCaption("&Impostos");
    p2->setPageControl(pc);
    auto* e2 = add<ui::Edit>("Edit2", p2);
    // The first sheet attached became the active page by itself; attaching the second didn't
    // change that.
    EXPECT_EQ(pc->activePage(), p1);
    EXPECT_EQ(pc->pageCount(), 2);
    bool allow = false;
    int changes = 0;
    // The handler reads allow at each call, so flipping the variable later turns the veto off
    // without a new handler. A veto makes selectPage return false, with no OnChange.
    pc->OnChanging = [&](ui::Component*, bool& a) { a = allow; };
    pc->OnChange = [&](ui::Component*) { ++changes; };
    form->showModeless();
    // The form is already showing at this point, so the refusal comes from the edit sitting on the
    // page that isn't active.
    EXPECT_FALSE(e2->canFocus());
    EXPECT_FALSE(pc->selectPage(p2));
    allow = true;
    EXPECT_TRUE(pc->selectPage(p2));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(e2->canFocus());
    pc->setActivePageIndex(0);   // from code: no events
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(e2->showing());
    p1->setTabVisible(false);
    // With p1's tab hidden, p2 is the only page with a visible tab, and the search comes round to
    // where it began.
    EXPECT_EQ(pc->findNextPage(p2, true, true), p2);
    // Freeing the active page has to hand over to a remaining one, or the page control would keep
    // a pointer to a dead sheet.
    p1->free();
    EXPECT_EQ(pc->activePage(), p2);
}

TEST_F(Controls, ProgressLogKeepsTheColourOfEachLine) {
    auto* log = add<ui::ProgressLog>("Log");
    log->addLine("Gerando boletos...", ui::clNavy);
    log->addLine("Erro no título 12", ui::clRed, ui::FontStyle::Bold);
    // ASSERT and not EXPECT: the next check indexes element 1, which mustn't run on a shorter
    // list.
    ASSERT_EQ(log->logLines().size(), 2u);
    EXPECT_EQ(log->logLines()[1].color, ui::clRed);
    EXPECT_EQ(log->lines().count(), 2);
    EXPECT_EQ(log->text(), "Gerando boletos...\r\nErro no título 12");
    // A line added straight to lines() still gets an entry in logLines(), in the default text
    // colour, and the entries before it keep theirs. The two lists have to stay the same length.
    log->lines().add("plain");
    EXPECT_EQ(log->logLines()[0].color, ui::clNavy);
    EXPECT_EQ(log->logLines()[2].color, ui::clWindowText);
    EXPECT_EQ(log->className(), "TRichEdit");
}

TEST_F(Controls, SmallPropertyBags) {
    auto* pb = add<ui::ProgressBar>("PB");
    pb->setMax(10);
    pb->setStep(4);
    pb->stepIt();
    pb->stepIt();
    pb->stepIt();
    // Three steps of 4 would reach 12; the position stops at the maximum.
    EXPECT_EQ(pb->position(), 10);
    auto* sb = add<ui::StatusBar>("StatusBar1");
    sb->addPanel("Empresa: 1", 120);
    sb->setPanelText(0, "Empresa: 2");
    EXPECT_EQ(sb->panelText(0), "Empresa: 2");
    auto* lv = add<ui::ListView>("LV");
    lv->setViewStyle(ui::ListView::ViewStyle::Report);
    lv->addColumn("Arquivo", 200);
    lv->addItem("a.pdf", {"10 KB"});
    int selected = -1;
    // The event also carries deselections, with s false, and the handler leaves those out.
    lv->OnSelectItem = [&](ui::Component*, int i, bool s) { if (s) selected = i; };
    lv->selectItem(0);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(lv->item(0).subItems[0], "10 KB");
    auto* g1 = new ui::SpeedButton(form);
    auto* g2 = new ui::SpeedButton(form);
    g1->setParent(form);
    g2->setParent(form);
    // Buttons with the same parent and the same non-zero group index exclude each other, so
    // clicking g2 releases g1.
    g1->setGroupIndex(1);
    g2->setGroupIndex(1);
    g1->click();
    g2->click();
    EXPECT_FALSE(g1->down());
    EXPECT_TRUE(g2->down());
    g2->click();   // the last one down stays down without AllowAllUp
    EXPECT_TRUE(g2->down());
    auto* bb = add<ui::BitBtn>("BitBtn1");
    // Setting the kind also fills in the modal result and the Cancel flag, which the test never
    // sets itself.
    bb->setKind(ui::BitBtn::Kind::Cancel);
    EXPECT_EQ(bb->modalResult(), ui::mrCancel);
    EXPECT_TRUE(bb->cancel());
}

TEST_F(Controls, TimersFireOnlyWhenEnabled) {
    auto* t = new ui::Timer(form);
    t->setName("Timer1");
    int fired = 0;
    t->OnTimer = [&](ui::Component*) { ++fired; };
    // The timer was never enabled or given an interval: a new one starts enabled, at 1000.
    ui.fireTimers();
    t->setEnabled(false);
    ui.fireTimers();
    // Even a direct fire() does nothing while the timer is disabled, so the count stays at 1.
    t->fire();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(t->interval(), 1000u);
}

TEST_F(Controls, EnabledAndVisibleHaveAnOwnAndAnEffectiveValue) {
    auto* gb = add<ui::GroupBox>("GroupBox1");
    auto* e = add<ui::Edit>("Edit1", gb);
    gb->setVisible(false);
    EXPECT_TRUE(e->visible());
    EXPECT_FALSE(e->showing());
    gb->setVisible(true);
    // The edit's own flag stays true, so enabling the box again would bring the edit back as it
    // was; effectiveEnabled() also takes the parent into account.
    gb->setEnabled(false);
    EXPECT_TRUE(e->enabled());
    EXPECT_FALSE(e->effectiveEnabled());
    gb->free();   // owned by the form, parented to the box: the edit loses its parent only
    EXPECT_EQ(e->parent(), nullptr);
    EXPECT_EQ(form->findComponent("Edit1"), e);
}

} // namespace
