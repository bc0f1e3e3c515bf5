/*
 * Tests forms through their public calls, with a scripted backend in place of a real window
 * system. A typical test builds a form, hangs handlers on it, queues steps with ui.onModal() for
 * the form's name or class, and then calls showModal(), which plays the steps and returns. What
 * the handlers recorded is checked inside verify steps or after the run. EnterDialog supplies the
 * Enter rule and the control factory that the form tests lean on, and the fixture holds the
 * application, the backend and a shared log. The last group tests the application itself: its
 * exception handling, cursor, termination and message boxes.
 */
#include "ui/form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"
#include "ui/testing/scripted_backend.h"

namespace {

using ui::Form;
using ui::testing::ScriptedBackend;

// Stands in for a data grid: Enter steps its selected column.
class FakeGrid : public ui::WinControl {
    // The class name is what EnterDialog looks for: it asks classNameIs("TDBGrid") and then casts
    // to FakeGrid, so the two must stay in step.
    VELTA_UI_CLASS("TDBGrid", ui::WinControl)
public:
    // A tab stop, so that the tab order includes it like a real input control.
    explicit FakeGrid(ui::Component* o) : WinControl(o) { setTabStop(true); }
    int selectedIndex = 0;
    int columns = 3;
};

// A dialog with the Enter rule of the base screens: Enter moves to the next
// control and is swallowed, except in a grid (next column, wrapping) and in a memo.
class EnterDialog : public Form {
    VELTA_UI_CLASS("TEnterDialog", Form)
public:
    explicit EnterDialog(ui::Component* o) : Form(o) {
        // The scripts find the dialog by this name.
        setName("F_Enter");
        // The Enter rule depends on it: without KeyPreview the form's OnKeyPress is not run for a
        // character meant for a focused control.
        setKeyPreview(true);
        OnKeyPress = [this](ui::Component*, ui::KeyChar& key) {
            if (key != U'\r') return;
            ui::WinControl* a = activeControl();
            if (a && a->classNameIs("TDBGrid")) {
                auto* g = static_cast<FakeGrid*>(a);
                // With three columns the index goes 0, 1, 2 and back to 0.
                g->selectedIndex = (g->selectedIndex + 1) % g->columns;
                key = 0;
                return;
            }
            // Returns with the key unchanged, so the memo gets the Enter and breaks the line
            // itself.
            if (a && a->is<ui::CustomMemo>()) return;
            selectNext(a, true, true);
            // keyChar() picked its target before this handler ran, so without the 0 the Enter
            // would still reach the control just left.
            key = 0;
        };
    }
    template <class T>
    T* add(const std::string& name, ui::WinControl* parent = nullptr) {
        // The form owns the control even when another control is its parent. The order of the
        // add() calls gives the tab order unless a test changes it.
        auto* c = new T(this);
        c->setName(name);
        c->setParent(parent ? parent : this);
        return c;
    }
};

class FormTest : public ::testing::Test {
protected:
    // Declared before ui, so the application exists when the backend is constructed.
    ui::Application app;
    ScriptedBackend ui;
    std::vector<std::string> log;
    // Makes a handler that logs the given word and the sender's name, such as "enter A". The word
    // is captured by value because the argument is gone when the event fires.
    ui::NotifyEvent logger(const std::string& what) {
        return [this, what](ui::Component* c) { log.push_back(what + " " + c->name()); };
    }
};

// Uses activeControl() and not keyTarget(), which would give the form's own name when no control
// has the focus.
std::string focusedName(Form& f) { return f.activeControl() ? f.activeControl()->name() : "<none>"; }

// The path is E1, then into the panel to E3 (moved to tab order 0) and E2, past Off, Hidden and
// NoStop to Last, and round to E1. The panel itself is no stop.
TEST_F(FormTest, EnterMovesThroughTheTabOrderSkippingWhatCannotTakeTheFocus) {
    auto* f = new EnterDialog(&app);
    auto* e1 = f->add<ui::Edit>("E1");
    auto* panel = f->add<ui::Panel>("Panel1");
    auto* e2 = f->add<ui::Edit>("E2", panel);
    auto* e3 = f->add<ui::Edit>("E3", panel);
    auto* off = f->add<ui::Edit>("Off");
    auto* hidden = f->add<ui::Edit>("Hidden");
    auto* noStop = f->add<ui::Edit>("NoStop");
    auto* last = f->add<ui::Edit>("Last");
    off->setEnabled(false);
    hidden->setVisible(false);
    noStop->setTabStop(false);
    e3->setTabOrder(0);   // E3 before E2 inside the panel

    std::vector<std::string> visited;
    // The keys are pressed inside the run, since the controls can take the focus only while the
    // form is shown.
    ui.onModal("F_Enter").verify([&](Form& form) {
        for (int i = 0; i < 5; ++i) {
            // Noted before each Enter, so five entries show four moves; where the fifth Enter
            // leads is not checked.
            visited.push_back(focusedName(form));
            form.pressKey(ui::VK_RETURN);
        }
    }).modalResult(ui::mrOk);
    f->showModal();
    EXPECT_EQ(visited, (std::vector<std::string>{"E1", "E3", "E2", "Last", "E1"}));
    (void)e1; (void)e2; (void)last;
}

TEST_F(FormTest, EnterStepsGridColumnsAndTypesALineBreakInAMemo) {
    auto* f = new EnterDialog(&app);
    auto* grid = f->add<FakeGrid>("DBGrid1");
    auto* memo = f->add<ui::Memo>("Memo1");
    memo->setText("a");
    // Found by class name here; the other tests use the form's name.
    ui.onModal("TEnterDialog")
        .focus("DBGrid1")
        .press(ui::VK_RETURN)
        .press(ui::VK_RETURN)
        .press(ui::VK_RETURN)
        .verify([&](Form& form) {
            EXPECT_EQ(grid->selectedIndex, 0);   // three columns: 1, 2, back to 0
            EXPECT_EQ(focusedName(form), "DBGrid1");
        })
        .focus("Memo1")
        .press(ui::VK_END)
        .press(ui::VK_RETURN)
        .type("Memo1", "b")
        .verify([&](Form& form) { EXPECT_EQ(focusedName(form), "Memo1"); })
        .modalResult(ui::mrOk);
    f->showModal();
    EXPECT_EQ(memo->lines().count(), 2);
    // End puts the caret behind "a", Enter reaches the memo because the dialog leaves it alone
    // there, and "b" starts the second line.
    EXPECT_EQ(memo->text(), "a\r\nb");
}

// The run starts on A. Tab goes to B; the first Shift+Tab goes back to A and the second wraps
// round to C.
TEST_F(FormTest, TabAndShiftTabAreDialogKeys) {
    auto* f = new EnterDialog(&app);
    f->add<ui::Edit>("A");
    f->add<ui::Edit>("B");
    f->add<ui::Edit>("C");
    std::vector<std::string> seen;
    ui.onModal("F_Enter")
        .press(ui::VK_TAB)
        .verify([&](Form& form) { seen.push_back(focusedName(form)); })
        .press(ui::VK_TAB, ui::Shift::Shift)
        .press(ui::VK_TAB, ui::Shift::Shift)
        .verify([&](Form& form) { seen.push_back(focusedName(form)); })
        .modalResult(ui::mrOk);
    f->showModal();
    EXPECT_EQ(seen, (std::vector<std::string>{"B", "C"}));
}

TEST_F(FormTest, FocusEventsRunInOrderAndAFailingExitKeepsTheFocus) {
    auto* f = new EnterDialog(&app);
    auto* a = f->add<ui::Edit>("A");
    auto* b = f->add<ui::Edit>("B");
    a->OnEnter = logger("enter");
    a->OnExit = logger("exit");
    b->OnEnter = logger("enter");
    b->OnExit = logger("exit");
    // Lets the same exit handler refuse the first leave and accept the second.
    bool refuse = true;
    ui.onModal("F_Enter")
        .verify([&](Form&) { EXPECT_EQ(log, (std::vector<std::string>{"enter A"})); })
        .run([&](Form&) {
            // Replaces the logging exit set above, which is why the final log has no "exit A".
            a->OnExit = [&](ui::Component*) {
                if (refuse) throw core::Exception("Atenção! Valor inválido.");
            };
            // The exception leaves setFocus() and ends this step; the application shows it as a
            // message and the script goes on.
            b->setFocus();
        })
        .verify([&](Form& form) {
            EXPECT_EQ(focusedName(form), "A");
            EXPECT_TRUE(a->focused());
            refuse = false;
        })
        .focus("B")
        .verify([&](Form& form) { EXPECT_EQ(focusedName(form), "B"); })
        .modalResult(ui::mrOk);
    // Registered before the run, because the message appears while showModal() is still busy.
    ui.onMessage("Atenção! Valor inválido.").ofType(ui::MsgDlgType::Error);
    f->showModal();
    // There is no "exit B" although B still has its logging handler: the end of a modal run does
    // not leave the focused control.
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B"}));
}

// The exit of the control being left runs once per leave, whatever it does
// and however the leave came: a focus move it makes wins, a move back onto
// its own control cancels the leave, a failure keeps the focus, a modal
// dialog it shows lets the leave go on, and a target it disables passes the
// move on to the next control in tab order.
TEST_F(FormTest, AnExitRunsOncePerLeaveAndAFocusMoveInsideItWins) {
    // What the exit handler of A does while A is being left for B.
    enum class Exit { MovesElsewhere, RefocusesItself, Raises, ShowsAModal, DisablesTheTarget };
    // The three ways to start the leave; they must all give the same outcome.
    enum class LeaveBy { Tab, Click, Code };
    struct Case {
        Exit exit;
        const char* expectFocus;
        bool message;   // the failure is shown
    };
    // Every leave starts on A and aims at B. Only the exit that shows a dialog lets it arrive
    // there; moving elsewhere and disabling B both end on C, by different paths in the form, and
    // the other two stay on A.
    const Case cases[] = {
        {Exit::MovesElsewhere, "C", false},
        {Exit::RefocusesItself, "A", false},
        {Exit::Raises, "A", true},
        {Exit::ShowsAModal, "B", false},
        {Exit::DisablesTheTarget, "C", false},
    };
    // Indexed by the enum values, so the order must match Exit and LeaveBy.
    const char* exitNames[] = {"moves elsewhere", "refocuses itself", "raises", "shows a modal", "disables the target"};
    const char* leaveNames[] = {"Tab", "click", "code"};
    for (const Case& k : cases) {
        for (LeaveBy by : {LeaveBy::Tab, LeaveBy::Click, LeaveBy::Code}) {
            SCOPED_TRACE(std::string(exitNames[static_cast<int>(k.exit)]) + ", left by " +
                         leaveNames[static_cast<int>(by)]);
            // A new form for each combination, so no focus or handler is carried over from the
            // round before.
            auto* f = new EnterDialog(&app);
            auto* a = f->add<ui::Edit>("A");
            auto* b = f->add<ui::Button>("B");
            auto* c = f->add<ui::Edit>("C");
            // exits counts the runs of the exit handler. depth rises while one is running, so a
            // deepest of 1 proves that no exit started inside another.
            int exits = 0, depth = 0, deepest = 0, entersB = 0, entersC = 0;
            b->OnEnter = [&](ui::Component*) { ++entersB; };
            c->OnEnter = [&](ui::Component*) { ++entersC; };
            a->OnExit = [&](ui::Component*) {
                ++exits;
                ++depth;
                deepest = std::max(deepest, depth);
                // Lowers depth in a destructor, so the count is also right when the case below
                // throws.
                struct Out {
                    int& d;
                    ~Out() { --d; }
                } out{depth};
                if (depth > 3) throw core::Exception("recursion");   // stops a recursion before the stack does
                switch (k.exit) {
                case Exit::MovesElsewhere: c->setFocus(); break;
                // A still holds the focus while it is being left, so this cancels the move to B.
                case Exit::RefocusesItself: a->setFocus(); break;
                case Exit::Raises: throw core::Exception("Valor inválido");
                // When the inner dialog ends, F_Enter is activated again while its exit is still
                // running. That activation must not touch the focus, so that the outer move can go
                // on to B.
                case Exit::ShowsAModal: {
                    auto* aviso = new Form(&app);
                    aviso->setName("F_Aviso");
                    aviso->showModal();
                    aviso->free();
                    break;
                }
                case Exit::DisablesTheTarget: b->setEnabled(false); break;
                }
            };
            // Kept as a reference, so the step that differs is added first and the common checks
            // after it.
            auto& script = ui.onModal("F_Enter");
            switch (by) {
            case LeaveBy::Tab: script.press(ui::VK_TAB); break;
            case LeaveBy::Click: script.click("B"); break;
            case LeaveBy::Code: script.run([&](Form&) { b->setFocus(); }); break;
            }
            script
                .verify([&](Form& form) {
                    EXPECT_EQ(exits, 1);
                    EXPECT_EQ(deepest, 1);
                    EXPECT_EQ(focusedName(form), k.expectFocus);
                    // activeControl() alone could name a control that is only remembered;
                    // focused() shows that it really has the focus.
                    EXPECT_TRUE(form.activeControl()->focused());
                    // A control is entered once when it ends up with the focus and not at all
                    // otherwise, so B must not be entered on the way to C.
                    EXPECT_EQ(entersB, std::string(k.expectFocus) == "B" ? 1 : 0);
                    EXPECT_EQ(entersC, std::string(k.expectFocus) == "C" ? 1 : 0);
                })
                .modalResult(ui::mrOk);
            if (k.exit == Exit::ShowsAModal) ui.onModal("F_Aviso").modalResult(ui::mrOk);
            // The expected text has a period that the exception lacks: the application adds it
            // when it shows the error.
            if (k.message) ui.onMessage("Valor inválido.").ofType(ui::MsgDlgType::Error);
            f->showModal();
            EXPECT_EQ(exits, 1) << "closing the form leaves no control";
            // The handlers refer to the locals of this round, so the form must not outlive it.
            f->free();
        }
    }
}

// Backwards too: Shift+Tab onto a control the exit disables goes on to the
// control before it.
TEST_F(FormTest, ShiftTabOntoATargetTheExitDisablesGoesToTheOneBefore) {
    auto* f = new EnterDialog(&app);
    auto* a = f->add<ui::Edit>("A");
    auto* b = f->add<ui::Edit>("B");
    auto* c = f->add<ui::Edit>("C");
    // The target of the move is disabled after the move has begun but before B is entered.
    c->OnExit = [&](ui::Component*) { b->setEnabled(false); };
    // The run starts on A, so the script first goes to C. Shift+Tab then aims at B, and the search
    // goes on backwards to A; a forward search would come back to C.
    ui.onModal("F_Enter")
        .run([&](Form&) { c->setFocus(); })
        .press(ui::VK_TAB, ui::Shift::Shift)
        .verify([&](Form& form) { EXPECT_EQ(form.activeControl(), a); })
        .modalResult(ui::mrOk);
    f->showModal();
    f->free();
}

TEST_F(FormTest, ControlsThatCannotTakeTheFocusRefuseIt) {
    auto* f = new EnterDialog(&app);
    auto* panel = f->add<ui::Panel>("Panel1");
    auto* inner = f->add<ui::Edit>("Inner", panel);
    auto* label = f->add<ui::Label>("Label1");
    EXPECT_FALSE(inner->canFocus());   // the form is not shown
    ui.onModal("F_Enter")
        .run([&](Form&) {
            EXPECT_TRUE(inner->canFocus());
            // Disabling the panel leaves the edit's own flag alone: enabled() stays true while
            // effectiveEnabled() and canFocus() turn false.
            panel->setEnabled(false);
            EXPECT_FALSE(inner->effectiveEnabled());
            EXPECT_TRUE(inner->enabled());
            EXPECT_FALSE(inner->canFocus());
            EXPECT_FALSE(label->canFocus());
            try {
                inner->setFocus();
                // Reached only when setFocus() returned without throwing.
                ADD_FAILURE() << "focus accepted";
            } catch (const core::Exception& e) {
                EXPECT_STREQ(e.what(), "Cannot focus a disabled or invisible window");
            }
        })
        .modalResult(ui::mrOk);
    f->showModal();
}

TEST_F(FormTest, ShortcutsReachTheMenusItemsOfTheForm) {
    auto* f = new EnterDialog(&app);
    auto* edit = f->add<ui::Edit>("Edit1");
    // Attached to no control: the form finds this menu only because it owns it.
    auto* pm = new ui::PopupMenu(f);
    pm->setName("PopupMenu1");
    auto* novo = pm->addItem("Novo1", "&Novo", ui::textToShortCut("Ins"));
    auto* altera = pm->addItem("Altera1", "&Altera", ui::textToShortCut("Alt+Enter"));
    auto* exclui = pm->addItem("Exclui1", "&Exclui", ui::textToShortCut("Ctrl+Del"));
    auto* sair = pm->addItem("Sair1", "&Sair", ui::textToShortCut("Esc"));
    auto* own = new ui::PopupMenu(f);   // the edit's own menu comes first
    auto* ownIns = own->addItem("EditIns", "Inserir", ui::textToShortCut("Ins"));
    novo->OnClick = logger("click");
    altera->OnClick = logger("click");
    exclui->OnClick = logger("click");
    // close() on a modal form sets mrCancel, so Esc ends the run through this item.
    sair->OnClick = [f](ui::Component*) { f->close(); };
    ownIns->OnClick = logger("click");
    std::vector<ui::Key> keysSeen;
    // Records the keys that neither a shortcut nor a dialog key took before the edit.
    edit->OnKeyDown = [&](ui::Component*, ui::Key& k, ui::Shift) { keysSeen.push_back(k); };

    ui.onModal("F_Enter")
        .press(ui::VK_INSERT)
        .press(ui::VK_RETURN, ui::Shift::Alt)
        .run([&](Form&) { exclui->setEnabled(false); })
        .press(ui::VK_DELETE, ui::Shift::Ctrl)   // disabled item: the key goes on to the edit
        .run([&](Form&) { edit->setPopupMenu(own); })
        .press(ui::VK_INSERT)
        .run([&](Form&) { pm->setOpen(true); })
        .press(ui::VK_RETURN, ui::Shift::Alt)    // an open menu handles its own keys
        .run([&](Form&) { pm->setOpen(false); })
        .press(ui::VK_ESCAPE);
    EXPECT_EQ(f->showModal(), ui::mrCancel);
    // The first Ins goes to PopupMenu1. Once the edit has its own menu, the second Ins stops
    // there, as the search starts at the focused control.
    EXPECT_EQ(log, (std::vector<std::string>{"click Novo1", "click Altera1", "click EditIns"}));
    // Two keys got through to the edit: Ctrl+Del while its item was disabled, and Alt+Enter while
    // the menu was open.
    ASSERT_EQ(keysSeen.size(), 2u);
    EXPECT_EQ(keysSeen[0], ui::VK_DELETE);
    EXPECT_EQ(keysSeen[1], ui::VK_RETURN);
}

TEST_F(FormTest, KeyPreviewLetsTheFormSeeKeysFirstAndSwallowThem) {
    auto* f = new EnterDialog(&app);
    auto* edit = f->add<ui::Edit>("Edit1");
    std::string order;
    f->OnKeyDown = [&](ui::Component*, ui::Key& k, ui::Shift) {
        order += "F";
        // Setting the key to 0 ends pressKey() before the edit sees it.
        if (k == ui::VK_F9) k = 0;
    };
    edit->OnKeyDown = [&](ui::Component*, ui::Key&, ui::Shift) { order += "E"; };
    edit->OnKeyPress = [&](ui::Component*, ui::KeyChar& c) {
        if (c == U'x') c = 0;   // the edit refuses x
    };
    ui.onModal("F_Enter").press(ui::VK_F3).press(ui::VK_F9).type("Edit1", "axb").modalResult(ui::mrOk);
    f->showModal();
    // F3 gives "F" and then "E"; F9 gives only "F". The text typed afterwards adds nothing, since
    // plain characters skip OnKeyDown.
    EXPECT_EQ(order, "FEF");
    EXPECT_EQ(edit->text(), "ab");
}

// What the keyboard layout typed goes the whole key path: OnKeyDown (the
// form's first with KeyPreview), OnKeyPress with that character, OnKeyUp.
TEST_F(FormTest, PressKeyTypesTheCharacterTheLayoutProduced) {
    auto* f = new EnterDialog(&app);
    auto* edit = f->add<ui::Edit>("Edit1");
    std::vector<std::string> steps;
    // Makes a handler that notes who saw the key. who is copied into it, while steps is shared by
    // reference.
    auto down = [&](const char* who) {
        return [&steps, who](ui::Component*, ui::Key& k, ui::Shift) { steps.push_back(std::string(who) + " down " + std::to_string(k)); };
    };
    f->OnKeyDown = down("form");
    edit->OnKeyDown = down("edit");
    edit->OnKeyPress = [&](ui::Component*, ui::KeyChar& c) { steps.push_back("press " + std::to_string(c)); };
    edit->OnKeyUp = [&](ui::Component*, ui::Key& k, ui::Shift) { steps.push_back("up " + std::to_string(k)); };
    // Shown modeless, so the test can press keys directly, without a script.
    f->showModeless();
    edit->setFocus();

    struct Case {
        const char* what;
        ui::Key key;
        ui::Shift shift;
        ui::KeyChar typed;
        ui::KeyChar pressed;   // what OnKeyPress sees (0: it does not run)
        const char* text;
    };
    // The first five rows pass the typed character, which wins over the key: 'A' without Shift
    // gives "ã" or "A" as told. The last two pass 0, so Shift+B derives 'B', and the comma key
    // derives nothing.
    const Case cases[] = {
        {"a letter of its own key", ui::VK_OEM_1, ui::Shift::None, U'ç', U'ç', "ç"},
        {"a letter composed with a dead key", 'A', ui::Shift::None, U'ã', U'ã', "ã"},
        {"a letter under Caps Lock", 'A', ui::Shift::None, U'A', U'A', "A"},
        {"a shifted digit", '1', ui::Shift::Shift, U'!', U'!', "!"},
        {"punctuation", ui::VK_OEM_COMMA, ui::Shift::None, U',', U',', ","},
        {"nothing given: derived from the key", 'B', ui::Shift::Shift, 0, U'B', "B"},
        {"nothing given, nothing derived", ui::VK_OEM_COMMA, ui::Shift::None, 0, 0, ""},
    };
    for (const Case& c : cases) {
        edit->clear();
        // Cleared for each case, so the list holds the steps of one key only.
        steps.clear();
        f->pressKey(c.key, c.shift, c.typed);
        EXPECT_EQ(edit->text(), c.text) << c.what;
        std::vector<std::string> expected{"form down " + std::to_string(c.key), "edit down " + std::to_string(c.key)};
        // With pressed 0 the expected steps are just the two downs and the up: a key without a
        // character still gets its OnKeyUp.
        if (c.pressed) expected.push_back("press " + std::to_string(c.pressed));
        expected.push_back("up " + std::to_string(c.key));
        EXPECT_EQ(steps, expected) << c.what;
    }

    // A handler that swallows the key swallows its character; one that puts
    // another key in its place types what that key types.
    edit->clear();
    // Takes the place of the logging handler; the edit's handlers stay.
    f->OnKeyDown = [](ui::Component*, ui::Key& k, ui::Shift) {
        if (k == ui::VK_OEM_1) k = 0;
        if (k == ui::VK_OEM_PERIOD) k = ui::VK_SPACE;
    };
    f->pressKey(ui::VK_OEM_1, ui::Shift::None, U'ç');
    f->pressKey(ui::VK_OEM_PERIOD, ui::Shift::None, U'.');
    // The first key became 0, so its "ç" was not typed. The second became a space, so the given
    // "." was dropped in favour of the character of the new key.
    EXPECT_EQ(edit->text(), " ");
}

// Observers hear of every focus move, whoever makes it, before the enter
// steps run; a refused move tells nothing.
TEST_F(FormTest, EveryFocusMoveTellsTheFormsObservers) {
    auto* f = new EnterDialog(&app);
    auto* a = f->add<ui::Edit>("A");
    auto* b = f->add<ui::Edit>("B");
    auto* c = f->add<ui::Edit>("C");
    struct FocusWatcher : ui::Observer {
        ui::Form* form = nullptr;
        std::vector<std::string>* log = nullptr;
        void propertyChanged(ui::Component&, ui::Property p) override {
            // Logs the name from keyTarget(), so the moment when no control has the focus shows up
            // as the form's own name.
            if (p == ui::prop::Focus) log->push_back("Focus " + form->keyTarget()->name());
        }
    } watcher;
    watcher.form = f;
    watcher.log = &log;
    f->addObserver(&watcher);
    a->OnEnter = logger("enter");
    b->OnEnter = logger("enter");
    c->OnEnter = logger("enter");

    f->setActiveControl(b);   // not shown yet: nothing moves
    EXPECT_TRUE(log.empty());
    f->showModeless();
    // The show activates the form, and only then does the remembered B get the focus, with the
    // notice before the enter step.
    EXPECT_EQ(log, (std::vector<std::string>{"Focus B", "enter B"}));

    log.clear();
    // Replaces the logging handler of B, so "enter B" is missing from the next list.
    b->OnEnter = [&](ui::Component*) { c->setFocus(); };   // an enter step moves on
    a->setFocus();
    b->setFocus();
    // The notice for B comes before its enter step, and that step moves on to C. The last notice
    // therefore names the control that really has the focus.
    EXPECT_EQ(log, (std::vector<std::string>{"Focus A", "enter A", "Focus B", "Focus C", "enter C"}));

    log.clear();
    c->OnExit = [](ui::Component*) { throw core::Exception("Valor inválido"); };
    // Called outside any event, so the exception comes straight back to the test and not to the
    // application's handling.
    EXPECT_THROW(a->setFocus(), core::Exception);
    c->setFocus();   // already there
    // The refused move left C focused, and focusing C again is no move, so neither call told the
    // observer anything.
    EXPECT_TRUE(log.empty());

    // Without this the exit of C would throw again and keep the focus there.
    c->OnExit = nullptr;
    f->setActiveControl(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"Focus F_Enter"}));
    // The watcher is a local, so it is taken off before it goes out of scope while the form lives
    // on.
    f->removeObserver(&watcher);
}

TEST_F(FormTest, ModalRunEventsAndResult) {
    auto* f = new EnterDialog(&app);
    f->add<ui::Edit>("Edit1");
    auto* ok = f->add<ui::Button>("B_OK");
    // A click on the button hands this result to the form, which lets the modal run end.
    ok->setModalResult(ui::mrOk);
    f->OnShow = [this, f](ui::Component* c) {
        log.push_back("show " + c->name());
        f->setModalResult(ui::mrAbort);   // reset when the modal run starts
    };
    f->OnActivate = logger("activate");
    f->OnClose = [this](ui::Component*, ui::CloseAction& a) {
        // Hide is the action a modal close starts with, so "close hide" shows that the handler got
        // the default.
        log.push_back(a == ui::CloseAction::Hide ? "close hide" : "close ?");
    };
    f->OnHide = logger("hide");
    ui.onModal("F_Enter").verify([](Form& form) { EXPECT_EQ(form.modalResult(), ui::mrNone); }).click("B_OK");
    EXPECT_EQ(f->showModal(), ui::mrOk);
    EXPECT_FALSE(f->visible());
    // OnClose runs while the modal loop checks for its end; OnHide follows only after the loop has
    // returned.
    EXPECT_EQ(log, (std::vector<std::string>{"show F_Enter", "activate F_Enter", "close hide", "hide F_Enter"}));
    f->setVisible(true);
    // The form is visible now, and a visible form refuses a modal run.
    EXPECT_THROW(f->showModal(), core::Exception);
    f->hide();
}

TEST_F(FormTest, CloseQueryAndCloseActionCanKeepAModalFormOpen) {
    auto* f = new EnterDialog(&app);
    int asked = 0;
    // False for the first request and true from the second on.
    f->OnCloseQuery = [&](ui::Component*, bool& canClose) { canClose = ++asked > 1; };
    int closes = 0;
    f->OnClose = [&](ui::Component*, ui::CloseAction& a) {
        if (++closes == 1) a = ui::CloseAction::None;
    };
    ui.onModal("F_Enter")
        .close()
        .verify([](Form& form) { EXPECT_TRUE(form.visible()); })   // refused by the query
        .close()
        .verify([](Form& form) { EXPECT_TRUE(form.visible()); })   // refused by the action
        .close();
    EXPECT_EQ(f->showModal(), ui::mrCancel);
    // The first close stops at the query, so OnClose is not asked. The second passes it, but
    // OnClose answers None; the third passes both. That makes three queries and two OnClose calls.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(closes, 2);
}

TEST_F(FormTest, AFailingCloseGoesToTheHookAndKeepsTheFormOpen) {
    auto* f = new EnterDialog(&app);
    bool fail = true;
    std::vector<std::string> hooked;
    app.OnException = [&](ui::Component* sender, const std::exception& e) {
        hooked.push_back(sender->name() + ": " + e.what());
    };
    f->OnClose = [&](ui::Component*, ui::CloseAction&) {
        if (fail) {
            // Reset before the throw, so the second attempt to close succeeds.
            fail = false;
            throw core::DatabaseError(20001, "ORA-20001: falhou");
        }
    };
    // The failed close clears the first mrOk, so the result has to be set again to end the run.
    ui.onModal("F_Enter").modalResult(ui::mrOk).verify([](Form& form) { EXPECT_TRUE(form.visible()); }).modalResult(ui::mrOk);
    EXPECT_EQ(f->showModal(), ui::mrOk);
    // The sender is the form itself, which checkModalEnd() hands over with the exception.
    EXPECT_EQ(hooked, (std::vector<std::string>{"F_Enter: ORA-20001: falhou"}));
}

TEST_F(FormTest, OnActivateRunsAtEveryActivation) {
    auto* outer = new EnterDialog(&app);
    auto* inner = new Form(&app);
    inner->setName("F_Inner");
    int activations = 0;
    outer->OnActivate = [&](ui::Component*) { ++activations; };
    ui.onModal("F_Enter").run([&](Form&) { inner->showModal(); }).run([&](Form&) { inner->showModal(); }).modalResult(ui::mrOk);
    // One script serves both inner runs.
    ui.onModal("F_Inner").modalResult(ui::mrOk).times(2);
    outer->showModal();
    EXPECT_EQ(activations, 3);   // shown, and back after each inner run
    // No form was active before the outer run, so none is active after it.
    EXPECT_EQ(app.activeForm(), nullptr);
}

TEST_F(FormTest, HandlersCanBeDetachedAndAttachedAgain) {
    auto* f = new EnterDialog(&app);
    auto* edit = f->add<ui::Edit>("Edit1");
    f->add<ui::Edit>("Edit2");
    int shows = 0, exits = 0;
    f->OnShow = [&](ui::Component*) { ++shows; };
    edit->OnExit = [&](ui::Component* sender) {
        ++exits;
        // Also holds for the call by hand below, which passes the edit as the sender.
        EXPECT_EQ(sender, edit);
    };
    // A read-only opening keeps the show handler aside.
    ui::NotifyEvent::Handler kept = f->OnShow.detach();
    // A detached event tests as false and does nothing when it is fired.
    EXPECT_FALSE(f->OnShow);
    ui.onModal("F_Enter")
        .run([&](Form& form) {
            // Take the focus off the edit without its exit handler, run the handler
            // once by hand, then attach it again and give the focus back.
            ui::NotifyEvent::Handler exitHandler = edit->OnExit.detach();
            form.setActiveControl(nullptr);
            exitHandler(edit);
            edit->OnExit.attach(exitHandler);
            edit->setFocus();
        })
        .focus("Edit2")
        .modalResult(ui::mrOk)
        .times(2);
    f->showModal();
    EXPECT_EQ(shows, 0);
    // Once by hand and once when the focus goes on to Edit2; taking the focus off while the
    // handler was detached does not count.
    EXPECT_EQ(exits, 2);
    f->OnShow.attach(kept);
    // Plays the same script a second time, now with the show handler attached again.
    f->showModal();
    EXPECT_EQ(shows, 1);
}

TEST_F(FormTest, ModelessCloseHidesFreesOrMinimises) {
    auto* f = new EnterDialog(&app);
    // Turns empty when the form is freed, so the test can ask without touching a dead object.
    ui::Ptr<Form> alive(f);
    f->showModeless();
    EXPECT_TRUE(f->visible());
    EXPECT_EQ(app.activeForm(), f);
    f->close();
    EXPECT_FALSE(f->visible());
    EXPECT_EQ(app.activeForm(), nullptr);
    f->OnClose = [](ui::Component*, ui::CloseAction& a) { a = ui::CloseAction::Free; };
    f->showModeless();
    // Closed from inside an event on purpose: Free only queues the form, and the queue is worked
    // off once the event is over.
    app.dispatch(f, [f] { f->close(); });
    EXPECT_FALSE(alive);   // released after the event
    EXPECT_EQ(ui.formsShown(), (std::vector<std::string>{"F_Enter", "F_Enter"}));
}

TEST_F(FormTest, DefaultAndCancelButtonsAnswerEnterAndEsc) {
    auto* f = new EnterDialog(&app);
    f->setKeyPreview(false);
    f->add<ui::Edit>("Edit1");
    auto* ok = f->add<ui::Button>("B_OK");
    ok->setDefault(true);
    ok->setModalResult(ui::mrOk);
    auto* cancel = f->add<ui::Button>("B_Cancel");
    cancel->setCancel(true);
    cancel->setModalResult(ui::mrCancel);
    // The focus is on Edit1, so no focused button answers Enter itself and the search for the
    // default button decides.
    ui.onModal("F_Enter").press(ui::VK_RETURN);
    EXPECT_EQ(f->showModal(), ui::mrOk);
    // Esc looks for the cancel button instead, in a second run of the same form.
    ui.onModal("F_Enter").press(ui::VK_ESCAPE);
    EXPECT_EQ(f->showModal(), ui::mrCancel);
}

TEST_F(FormTest, AltAcceleratorsClickButtons) {
    auto* f = new EnterDialog(&app);
    auto* sb = new ui::SpeedButton(f);
    sb->setName("B_Grava");
    sb->setParent(f);
    sb->setCaption("&Grava");
    sb->OnClick = logger("click");
    // Alt+G matches the "&G" of the caption. Alt+X matches nothing and must not click anything, so
    // the log has one entry.
    ui.onModal("F_Enter").press('G', ui::Shift::Alt).press('X', ui::Shift::Alt).modalResult(ui::mrOk);
    f->showModal();
    EXPECT_EQ(log, (std::vector<std::string>{"click B_Grava"}));
}

// ---------------------------------------------------------------- the application

TEST_F(FormTest, ExceptionHookGetsEveryEventErrorButTheSilentAbort) {
    std::vector<std::string> hooked;
    app.OnException = [&](ui::Component*, const std::exception& e) { hooked.push_back(e.what()); };
    // core::abort() ends the event quietly: three failing events leave only two entries in the
    // hook's list.
    app.dispatch(nullptr, [] { core::abort(); });
    app.dispatch(nullptr, [] { throw core::Exception("Erro no filtro!"); });
    app.dispatch(nullptr, [] { throw std::runtime_error("plain"); });
    EXPECT_EQ(hooked, (std::vector<std::string>{"Erro no filtro!", "plain"}));
    // A BackendError goes through dispatch() to its caller and is not given to the hook.
    EXPECT_THROW(app.dispatch(nullptr, [] { throw ui::BackendError("driver"); }), ui::BackendError);
}

TEST_F(FormTest, WithoutAHookTheErrorIsShownWithAFinalPeriod) {
    ui.onMessage("Tabela não encontrada.").ofType(ui::MsgDlgType::Error);
    // No OnException is set here, so the application shows the error itself and adds the period.
    app.dispatch(nullptr, [] { throw core::Exception("Tabela não encontrada"); });
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Tabela não encontrada."}));
}

TEST_F(FormTest, TheCursorComesBackAlsoOnFailure) {
    app.setCursor(ui::crDefault);
    try {
        // Sets the hourglass while it lives; its destructor runs as the exception unwinds the
        // block and puts the old cursor back.
        ui::CursorScope wait;
        EXPECT_EQ(app.cursor(), ui::crHourGlass);
        throw core::Exception("boom");
    } catch (const core::Exception&) {
    }
    EXPECT_EQ(app.cursor(), ui::crDefault);
    // Setting the default cursor at the start leaves no entry: the history holds only the change
    // to the hourglass and the one back.
    EXPECT_EQ(ui.cursorHistory(), (std::vector<ui::Cursor>{ui::crHourGlass, ui::crDefault}));
}

TEST_F(FormTest, ProcessMessagesTerminatedAndExecutableFolder) {
    app.processMessages();
    EXPECT_EQ(ui.processMessagesCount(), 1);
    app.setExeName("/opt/host/bin/host");
    EXPECT_EQ(app.exeFolder(), "/opt/host/bin");
    auto* f = new EnterDialog(&app);
    ui.onModal("F_Enter").run([&](Form&) { app.terminate(); });
    // No result was set, so checkModalEnd() turns mrNone into mrCancel when it finds the
    // application terminated.
    EXPECT_EQ(f->showModal(), ui::mrCancel);
    EXPECT_TRUE(app.terminated());
}

TEST_F(FormTest, MessageBoxFlagsBecomeButtonsAndKind) {
    ui::MessageRequest seen;
    // The request is copied, so its fields can be checked after the box has been answered.
    ui.onMessage("Deseja sair?").answer(ui::IDNO).then([&](const ui::MessageRequest& r) { seen = r; });
    EXPECT_EQ(ui::messageBox("Deseja sair?", "Atenção", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2), ui::IDNO);
    EXPECT_EQ(seen.type, ui::MsgDlgType::Confirmation);
    EXPECT_EQ(seen.caption, "Atenção");
    EXPECT_EQ(seen.buttons, ui::mbYesNo);
    // MB_DEFBUTTON2 names the second button, which is No in a Yes/No box.
    EXPECT_EQ(seen.defaultButton, ui::MsgDlgBtn::No);
}

} // namespace
