/*
 * Stands in for the application's backend in tests and answers modal forms, messages and dialogs
 * from scripts set up beforehand. Each request is recorded and matched against the scripts in the
 * order they were registered, and the first that fits and has uses left answers it. A form's
 * script is a list of steps that runModal plays through a Driver, acting on the form as a user
 * would. Whatever was not foreseen goes to fail(), which reports and then throws BackendError, so
 * code after a call to it can rely on its condition.
 */
#include "ui/testing/scripted_backend.h"

#include <gtest/gtest.h>
#include <poll.h>

#include "core/ascii.h"
#include "ui/comctrls.h"
#include "ui/menus.h"
#include "ui/shortcut.h"
#include "ui/stdctrls.h"

namespace ui::testing {
namespace {

bool containsNoCase(const std::string& hay, const std::string& needle) {
    return core::ascii::containsNoCase(hay, needle);
}

// Names a form in failure messages, as in: Main (MainForm) "Orders".
std::string describe(const Form& f) {
    return f.name() + " (" + f.className() + ") \"" + f.caption() + "\"";
}

// Walks the whole tree of owned components, listing a timer before any that it owns itself.
void collectTimers(Component& c, std::vector<Timer*>& out) {
    for (Component* child : c.components()) {
        if (auto* t = dynamic_cast<Timer*>(child)) out.push_back(t);
        collectTimers(*child, out);
    }
}

} // namespace

const char* recordKindName(Record::Kind k) {
    switch (k) {
    case Record::Kind::ShowModal: return "ShowModal";
    case Record::Kind::Show: return "Show";
    case Record::Kind::Hide: return "Hide";
    case Record::Kind::Message: return "Message";
    case Record::Kind::Input: return "Input";
    case Record::Kind::FileDialog: return "FileDialog";
    case Record::Kind::PrintDialog: return "PrintDialog";
    case Record::Kind::Popup: return "Popup";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new kind is left out.
    return "?";
}

// ---------------------------------------------------------------- Driver

Component& Driver::component(const std::string& name) {
    // The form itself can be meant by its own name; otherwise its components are searched at every
    // depth. fail() throws, so the reference returned is never made from a null pointer.
    if (sameName(form_.name(), name)) return form_;
    Component* c = form_.findComponentDeep(name);
    if (!c) fail("The form " + describe(form_) + " has no component named " + name);
    return *c;
}

// Does not return, because the backend's fail() throws. Steps use their pointers and indexes right
// after a call to it without a further test.
void Driver::fail(const std::string& message) { backend_.fail(message); }

// ---------------------------------------------------------------- FormScript

namespace {

// Moves the focus as a user must before typing, and fails where the user could not.
WinControl& focusable(Driver& d, const std::string& name) {
    auto& w = d.get<WinControl>(name);
    if (!w.canFocus()) d.fail("The control " + name + " of " + d.form().name() + " cannot take the focus (disabled or hidden)");
    w.setFocus();
    return w;
}

// Fails unless the control is showing and enabled, its own state and that of its parents included
// as showing() and effectiveEnabled() report them. One that is both hidden and disabled is
// reported as hidden.
void requireUsable(Driver& d, Control& c) {
    if (!c.showing() || !c.effectiveEnabled())
        d.fail("The control " + c.name() + " of " + d.form().name() + " is " + (c.showing() ? "disabled" : "hidden") +
               " and cannot be clicked");
}

} // namespace

// Only stores the step; nothing happens until runModal plays the script. `asEvent` says whether
// the step then goes through the application's dispatch or is called directly.
FormScript& FormScript::step(Step s, bool asEvent) {
    steps_.emplace_back(std::move(s), asEvent);
    return *this;
}

FormScript& FormScript::type(const std::string& control, const std::string& text) {
    // The arguments are captured by value because the step runs later, when the caller's strings
    // may be gone. The same holds for the other steps.
    return step([control, text](Driver& d) {
        focusable(d, control);
        d.form().typeText(text);
    });
}

FormScript& FormScript::setText(const std::string& control, const std::string& text) {
    // Replaces the whole text at once, without key strokes. A read-only edit is refused, since a
    // user could not change it either.
    return step([control, text](Driver& d) {
        WinControl& w = focusable(d, control);
        if (auto* e = dynamic_cast<CustomEdit*>(&w); e && e->readOnly())
            d.fail("The edit " + control + " of " + d.form().name() + " is read-only");
        w.setText(text);
        // Set after the text, so the edit ends up modified whatever setText does to the flag.
        if (auto* e = dynamic_cast<CustomEdit*>(&w)) e->setModified(true);
    });
}

FormScript& FormScript::press(Key key, Shift shift) {
    // The key goes to the form and not to a named control, so a focus() or type() step before it
    // decides where it lands.
    return step([key, shift](Driver& d) { d.form().pressKey(key, shift); });
}

FormScript& FormScript::focus(const std::string& control) {
    return step([control](Driver& d) { focusable(d, control); });
}

FormScript& FormScript::click(const std::string& name) {
    return step([name](Driver& d) {
        Component& c = d.component(name);
        // A menu item is no Control and cannot take the focus, so it is dealt with first and with
        // its own test for being enabled and visible.
        if (auto* item = dynamic_cast<MenuItem*>(&c)) {
            if (!item->effectiveEnabled() || !item->visible())
                d.fail("The menu item " + name + " of " + d.form().name() + " is disabled or hidden");
            item->click();
            return;
        }
        auto* ctrl = dynamic_cast<Control*>(&c);
        if (!ctrl) d.fail("The component " + name + " (" + c.className() + ") cannot be clicked");
        requireUsable(d, *ctrl);
        // The focus moves before the click, as with a mouse, so the control being left is done
        // with before the click handler runs. A control that cannot take the focus is clicked all
        // the same.
        if (auto* w = dynamic_cast<WinControl*>(ctrl); w && w != &d.form() && w->canFocus()) w->setFocus();
        // Check boxes and radio buttons change their state here; everything else just gets
        // click(). A radio button that is already on stays on.
        if (auto* cb = dynamic_cast<CheckBox*>(ctrl)) cb->toggle();
        else if (auto* rb = dynamic_cast<RadioButton*>(ctrl)) rb->setChecked(true);
        else ctrl->click();
    });
}

FormScript& FormScript::dblClick(const std::string& name) {
    // Sends the double click alone, with no single click before it; add a click() step where the
    // form depends on one.
    return step([name](Driver& d) {
        auto& ctrl = d.get<Control>(name);
        requireUsable(d, ctrl);
        if (auto* w = dynamic_cast<WinControl*>(&ctrl); w && w != &d.form() && w->canFocus()) w->setFocus();
        ctrl.dblClick();
    });
}

FormScript& FormScript::mouseDown(const std::string& control, int x, int y, Shift shift) {
    return step([control, x, y, shift](Driver& d) {
        auto& ctrl = d.get<Control>(control);
        requireUsable(d, ctrl);
        if (auto* w = dynamic_cast<WinControl*>(&ctrl); w && w != &d.form() && w->canFocus()) w->setFocus();
        // The left button is added to the state because it is held from here on. mouseMove adds it
        // too, while mouseUp does not, as the button is then released.
        ctrl.mouseDown(0, shift | Shift::Left, x, y);
    });
}

FormScript& FormScript::mouseMove(const std::string& control, int x, int y, Shift shift) {
    // Leaves the focus where it is; mouseDown has already set it when the move belongs to a drag.
    return step([control, x, y, shift](Driver& d) {
        auto& ctrl = d.get<Control>(control);
        requireUsable(d, ctrl);
        ctrl.mouseMove(shift | Shift::Left, x, y);
    });
}

FormScript& FormScript::mouseUp(const std::string& control, int x, int y, Shift shift) {
    return step([control, x, y, shift](Driver& d) {
        auto& ctrl = d.get<Control>(control);
        requireUsable(d, ctrl);
        ctrl.mouseUp(0, shift, x, y);
    });
}

FormScript& FormScript::drag(const std::string& control, int x0, int y0, int x1, int y1, Shift shift) {
    // Adds four steps, not one, so runModal looks between them whether the form has ended. The
    // first move goes to the middle: from 10,10 to 50,30 the pointer passes 30,20, which gives the
    // control a move before the final one.
    mouseDown(control, x0, y0, shift);
    mouseMove(control, (x0 + x1) / 2, (y0 + y1) / 2, shift);
    mouseMove(control, x1, y1, shift);
    return mouseUp(control, x1, y1, shift);
}

FormScript& FormScript::choose(const std::string& control, const std::string& item) {
    return step([control, item](Driver& d) {
        auto& ctrl = d.get<Control>(control);
        requireUsable(d, ctrl);
        // Like fail(), this does not return, so the branches below never go on with an index of
        // -1.
        auto missing = [&] { d.fail("The control " + control + " of " + d.form().name() + " has no item \"" + item + "\""); };
        if (auto* pc = dynamic_cast<PageControl*>(&ctrl)) {
            for (TabSheet* p : pc->pages()) {
                // A tab is found by its caption, accelerators ignored on both sides, or by the
                // sheet's name. A sheet whose tab is hidden counts as missing.
                if (p->tabVisible() && (stripAccelerator(p->caption()) == stripAccelerator(item) || sameName(p->name(), item))) {
                    pc->selectPage(p);
                    return;
                }
            }
            missing();
        }
        // Page controls have returned or failed by now, so the focus moves only for the controls
        // that hold items.
        if (auto* w = dynamic_cast<WinControl*>(&ctrl); w && w->canFocus()) w->setFocus();
        if (auto* cb = dynamic_cast<ComboBox*>(&ctrl)) {
            if (!cb->selectText(item)) missing();
        } else if (auto* lb = dynamic_cast<ListBox*>(&ctrl)) {
            int i = lb->items().indexOf(item);
            if (i < 0) missing();
            lb->selectItem(i);
        } else if (auto* rg = dynamic_cast<RadioGroup*>(&ctrl)) {
            // Three tries: the item as written, the item without its accelerator, then each entry
            // without its own. For "Yes" among "&Yes" and "&No" the first two find nothing and the
            // loop stops at entry 0.
            int i = rg->items().indexOf(item);
            if (i < 0) i = rg->items().indexOf(stripAccelerator(item));
            for (int k = 0; i < 0 && k < rg->items().count(); ++k)
                if (stripAccelerator(rg->items()[k]) == item) i = k;
            if (i < 0) missing();
            // The item exists, so a refusal is reported as a disabled item and not as a missing
            // one.
            if (!rg->chooseItem(i)) d.fail("The item \"" + item + "\" of " + control + " is disabled");
        } else if (auto* lv = dynamic_cast<ListView*>(&ctrl)) {
            for (int i = 0; i < lv->itemCount(); ++i) {
                // Rows are compared by caption alone, and the first of several equal ones is
                // taken.
                if (lv->item(i).caption == item) {
                    lv->selectItem(i);
                    return;
                }
            }
            missing();
        } else {
            d.fail("The control " + control + " (" + ctrl.className() + ") has no items to choose from");
        }
    });
}

FormScript& FormScript::check(const std::string& control, bool checked) {
    return step([control, checked](Driver& d) {
        auto& ctrl = d.get<ButtonControl>(control);
        requireUsable(d, ctrl);
        if (ctrl.canFocus()) ctrl.setFocus();
        if (auto* cb = dynamic_cast<CheckBox*>(&ctrl)) {
            // A box already in the wanted state is not toggled. A box with a third state may need
            // more than one toggle to arrive, and the limit of three ends the loop even if the
            // state never comes.
            for (int i = 0; i < 3 && cb->checked() != checked; ++i) cb->toggle();
        } else if (auto* rb = dynamic_cast<RadioButton*>(&ctrl)) {
            // Radio buttons go off only when another of their group goes on, so the script has to
            // check that other one.
            if (!checked) d.fail("A radio button cannot be unchecked by the user: " + control);
            rb->setChecked(true);
        } else {
            d.fail("The control " + control + " is not a check box or radio button");
        }
    });
}

FormScript& FormScript::fireTimer(const std::string& timer) {
    // Fires the named timer without asking whether it is enabled, unlike
    // ScriptedBackend::fireTimers.
    return step([timer](Driver& d) { d.get<Timer>(timer).fire(); });
}

FormScript& FormScript::close() {
    // Asks the form to close. If it refuses, the script simply goes on, and runModal complains at
    // the end if it is still open.
    return step([](Driver& d) { d.form().close(); });
}

FormScript& FormScript::modalResult(ModalResult r) {
    return step([r](Driver& d) { d.form().setModalResult(r); });
}

FormScript& FormScript::run(std::function<void(Form&)> fn) {
    // Goes through dispatch like a user's action, so it suits code that changes the form; verify
    // is the one for looking at it.
    return step([fn = std::move(fn)](Driver& d) { fn(d.form()); });
}

FormScript& FormScript::verify(std::function<void(Form&)> fn) {
    // Called directly and not dispatched, so whatever the function throws goes straight to
    // runModal's caller.
    return step([fn = std::move(fn)](Driver& d) { fn(d.form()); }, false);
}

FormScript& FormScript::times(int n) {
    // Sets the count anew and takes back an earlier always(). With times(0) the script matches
    // nothing and is not reported as unused.
    remaining_ = n;
    always_ = false;
    return *this;
}

FormScript& FormScript::always() {
    // The count is then neither read nor lowered, and unused() leaves the script out even if it
    // never served.
    always_ = true;
    return *this;
}

// ---------------------------------------------------------------- MessageScript / DialogScript

MessageScript& MessageScript::answer(ModalResult r) {
    answer_ = r;
    return *this;
}

MessageScript& MessageScript::ofType(MsgDlgType t) {
    // A flag of its own marks that a type was asked for; without it the script takes messages of
    // any type.
    typed_ = true;
    type_ = t;
    return *this;
}

MessageScript& MessageScript::times(int n) {
    remaining_ = n;
    always_ = false;
    return *this;
}

MessageScript& MessageScript::always() {
    always_ = true;
    return *this;
}

MessageScript& MessageScript::then(std::function<void(const MessageRequest&)> fn) {
    // Runs once the message is recorded and before the answer goes back, so it can look at the
    // state of the program while the message is up.
    then_ = std::move(fn);
    return *this;
}

// False once the uses are spent, so a later script for the same text gets its turn. The text is
// compared with regard to case, in whole or as a fragment: onMessage("Saved") does not take
// "Saved." while onMessageContaining("Saved") does. The caption plays no part.
bool MessageScript::matches(const MessageRequest& r) const {
    if (!always_ && remaining_ <= 0) return false;
    if (typed_ && r.type != type_) return false;
    return contains_ ? r.text.find(text_) != std::string::npos : r.text == text_;
}

DialogScript& DialogScript::answer(const std::string& value) {
    // The value serves each kind in its own way: the text typed into an input box, the name of the
    // chosen file, or the printer.
    ok_ = true;
    value_ = value;
    return *this;
}

DialogScript& DialogScript::toFile(const std::string& path) {
    // Read only for print dialogs, as is toArchive(). Each sets its own field, so they can be
    // combined with answer().
    ok_ = true;
    file_ = path;
    return *this;
}

DialogScript& DialogScript::toArchive() {
    ok_ = true;
    archive_ = true;
    return *this;
}

DialogScript& DialogScript::cancel() {
    // Only the outcome changes; the values stay. Of answer(), toFile(), toArchive() and cancel(),
    // the last one called decides whether the dialog is accepted. A cancelled dialog spends a use
    // too.
    ok_ = false;
    return *this;
}

DialogScript& DialogScript::times(int n) {
    remaining_ = n;
    always_ = false;
    return *this;
}

DialogScript& DialogScript::always() {
    always_ = true;
    return *this;
}

// ---------------------------------------------------------------- ScriptedBackend

ScriptedBackend::ScriptedBackend(Application& app) : app_(app), previous_(&app.backend()) {
    // The previous backend was noted in the initializer list, before this one takes its place
    // here. The application must outlive this object, since the destructor goes back to it.
    onFailure_ = [](const std::string& message) { ADD_FAILURE() << message; };
    app_.setBackend(this);
}

ScriptedBackend::~ScriptedBackend() {
    // Puts the old backend back only if this one is still installed, so a backend set since then
    // is not pushed out.
    if (&app_.backend() == this) app_.setBackend(previous_);
    // When an exception is ending the test, scripts are left over simply because the run was cut
    // short, and reporting them would bury the real cause.
    if (reportUnused_ && !std::uncaught_exceptions()) {
        for (const auto& u : unused()) onFailure_("Script never used: " + u);
    }
}

void ScriptedBackend::fail(const std::string& message) {
    // Reported before throwing, so the test fails even if the program under test catches the
    // exception and goes on.
    if (onFailure_) onFailure_(message);
    throw BackendError(message);
}

std::vector<std::string> ScriptedBackend::unused() const {
    std::vector<std::string> r;
    // Goes by the uses left, so a script set for three uses that served two is listed as well.
    for (const auto& f : forms_)
        if (!f->always_ && f->remaining_ > 0) r.push_back("modal form " + f->key_);
    for (const auto& m : messages_)
        if (!m->always_ && m->remaining_ > 0) r.push_back("message \"" + m->text_ + "\"");
    for (const auto& d : dialogs_) {
        if (d->always_ || d->remaining_ <= 0) continue;
        const char* kind = d->kind_ == DialogScript::Kind::Input ? "input box" : d->kind_ == DialogScript::Kind::File ? "file dialog" : "print dialog";
        r.push_back(std::string(kind) + " \"" + d->match_ + "\"");
    }
    return r;
}

FormScript& ScriptedBackend::onModal(const std::string& key) {
    // Each script is held by a pointer of its own, so the reference returned stays valid as more
    // are added and the list grows. This goes for the other kinds too.
    forms_.push_back(std::unique_ptr<FormScript>(new FormScript(key)));
    return *forms_.back();
}

MessageScript& ScriptedBackend::onMessage(const std::string& text) {
    // The flag picks between the whole text, here, and a fragment of it, in onMessageContaining.
    messages_.push_back(std::unique_ptr<MessageScript>(new MessageScript(text, false)));
    return *messages_.back();
}

MessageScript& ScriptedBackend::onMessageContaining(const std::string& fragment) {
    messages_.push_back(std::unique_ptr<MessageScript>(new MessageScript(fragment, true)));
    return *messages_.back();
}

DialogScript& ScriptedBackend::onInput(const std::string& match) {
    // The match is a fragment of the box's caption or prompt, compared without regard to case.
    dialogs_.push_back(std::unique_ptr<DialogScript>(new DialogScript(DialogScript::Kind::Input, match)));
    return *dialogs_.back();
}

DialogScript& ScriptedBackend::onFileDialog(const std::string& title) {
    // The fragment may also be found in the dialog's filter, not just in its title.
    dialogs_.push_back(std::unique_ptr<DialogScript>(new DialogScript(DialogScript::Kind::File, title)));
    return *dialogs_.back();
}

DialogScript& ScriptedBackend::onPrintDialog() {
    // Left without a match, so any print dialog fits, the printer setup included.
    dialogs_.push_back(std::unique_ptr<DialogScript>(new DialogScript(DialogScript::Kind::Print, {})));
    return *dialogs_.back();
}

void ScriptedBackend::runModal(Form& form) {
    // Recorded before a script is looked for, so an unexpected form appears in the records too.
    records_.push_back(Record{Record::Kind::ShowModal, form.name(), form.className(), form.caption(), {}});
    FormScript* script = nullptr;
    for (auto& f : forms_) {
        // A script with no uses left is passed over, so several scripts for one form serve in the
        // order they were registered. With two single-use scripts, the second showing gets the
        // second script.
        if (!f->always_ && f->remaining_ <= 0) continue;
        // The key is the form's name, its class name, or "*" for any form. As the first match
        // wins, a "*" registered early hides the scripts after it.
        if (f->key_ == "*" || sameName(f->key_, form.name()) || sameName(f->key_, form.className())) {
            script = f.get();
            break;
        }
    }
    if (!script) fail("Unexpected modal form " + describe(form));
    // Counted before the steps run, so that a step opening the same form again finds the next
    // script and not this one.
    if (!script->always_) --script->remaining_;
    ++script->used_;
    Driver driver(*this, form);
    // Becomes null when the form is destroyed, which a step may cause; it is tested before the
    // form is touched again.
    Ptr<Form> alive(&form);
    std::size_t i = 0;
    for (; i < script->steps_.size(); ++i) {
        if (!alive) fail("The form went away while its script ran");
        // Tested before each step, as a real modal loop would end here. `i` then stands at the
        // first step that was not run.
        if (form.checkModalEnd()) break;
        auto& [fn, asEvent] = script->steps_[i];
        // Steps that act as a user go through the application's dispatch, the way events do;
        // verify steps are called directly.
        if (asEvent) app_.dispatch(&form, [&] { fn(driver); });
        else fn(driver);
    }
    if (!alive) fail("The form went away while its script ran");
    // A form that closes too early is an error, since the remaining steps would be lost without
    // notice. With five steps and a close in the second, `i` is 2 and 3 are reported as left.
    if (i < script->steps_.size())
        fail("The form " + describe(form) + " closed with " + std::to_string(script->steps_.size() - i) +
             " step(s) of its script left");
    // All steps have run, so the last of them must have ended the form; a script whose final step
    // only checks something needs a closing step after it.
    if (!form.checkModalEnd()) {
        // End the run so that nothing hangs, then report.
        form.setModalResult(mrCancel);
        fail("The form " + describe(form) + " is still open after its script");
    }
}

void ScriptedBackend::showForm(Form& form) {
    // Nothing is shown: a form that is not modal gets no script, only a record, and the test
    // drives it itself.
    records_.push_back(Record{Record::Kind::Show, form.name(), form.className(), form.caption(), {}});
}

void ScriptedBackend::hideForm(Form& form) {
    records_.push_back(Record{Record::Kind::Hide, form.name(), form.className(), form.caption(), {}});
}

ModalResult ScriptedBackend::messageDialog(const MessageRequest& request) {
    // Kept aside and added on each way out, so that the record holds the answer only when one was
    // really given.
    Record rec{Record::Kind::Message, {}, {}, request.caption, request.text, request.type};
    MessageScript* script = nullptr;
    for (auto& m : messages_) {
        if (m->matches(request)) {
            script = m.get();
            break;
        }
    }
    if (!script) {
        records_.push_back(rec);
        fail(std::string("Unexpected message (") + msgDlgTypeName(request.type) + "): " + request.text);
    }
    if (!script->always_) --script->remaining_;
    ++script->used_;
    // An answer must be one of the buttons the message offers, otherwise the test would go down a
    // path no user can take. The use is spent by then.
    if (!request.allows(script->answer_)) {
        records_.push_back(rec);
        fail(std::string("The answer ") + modalResultName(script->answer_) + " is not a button of the message: " + request.text);
    }
    rec.answer = script->answer_;
    records_.push_back(rec);
    // The record and the count are finished, so the function sees this message in records() and
    // may itself bring up another.
    if (script->then_) script->then_(request);
    return script->answer_;
}

DialogScript* ScriptedBackend::findDialog(DialogScript::Kind k, const std::string& a, const std::string& b) {
    for (auto& d : dialogs_) {
        // Takes the first script of the right kind with uses left. An empty match fits any dialog
        // of that kind; otherwise the fragment may stand in either text, whatever the case.
        if (d->kind_ != k || (!d->always_ && d->remaining_ <= 0)) continue;
        if (d->match_.empty() || containsNoCase(a, d->match_) || containsNoCase(b, d->match_)) {
            // The use is spent here, so callers must call this once for each dialog. A null result
            // spends nothing and is turned into a failure by the callers.
            if (!d->always_) --d->remaining_;
            ++d->used_;
            return d.get();
        }
    }
    return nullptr;
}

bool ScriptedBackend::inputQuery(InputRequest& request) {
    records_.push_back(Record{Record::Kind::Input, {}, {}, request.caption, request.prompt});
    DialogScript* d = findDialog(DialogScript::Kind::Input, request.caption, request.prompt);
    if (!d) fail("Unexpected input box \"" + request.caption + "\": " + request.prompt);
    // Cancelled: the request's value is left as the program set it, and the record keeps its
    // default answer.
    if (!d->ok_) return false;
    request.value = d->value_;
    records_.back().answer = mrOk;
    return true;
}

bool ScriptedBackend::fileDialog(FileDialogRequest& request) {
    records_.push_back(Record{Record::Kind::FileDialog, {}, {}, request.title, {}});
    DialogScript* d = findDialog(DialogScript::Kind::File, request.title, request.filter);
    if (!d) fail(std::string("Unexpected ") + (request.save ? "save" : "open") + " dialog \"" + request.title + "\"");
    if (!d->ok_) return false;
    // The single name goes both into the field for one file and into the list, so a program that
    // reads either gets it. It is also kept as the record's text.
    request.fileName = d->value_;
    request.files = {d->value_};
    records_.back().text = d->value_;
    records_.back().answer = mrOk;
    return true;
}

bool ScriptedBackend::printDialog(PrintDialogRequest& request) {
    records_.push_back(Record{Record::Kind::PrintDialog, {}, {}, request.setupOnly ? "setup" : "print", {}});
    DialogScript* d = findDialog(DialogScript::Kind::Print, {}, {});
    // A copy of what the program asked for, taken before the answer is filled in and even when no
    // script fits. Printer setup does not replace it.
    if (!request.setupOnly) lastPrint_ = request;
    if (!d) fail(std::string("Unexpected ") + (request.setupOnly ? "printer-setup" : "print") + " dialog");
    if (!d->ok_) return false;
    // The script chooses only what the dialog offers.
    if (!d->file_.empty() && !request.allowPrintToFile) fail("The print dialog offers no printing into a file");
    if (d->archive_ && !request.allowPrintToArchive) fail("The print dialog offers no archive");
    // Overwrites the printer with the script's value even if answer() was never called, in which
    // case it is the script's initial one.
    request.printer = d->value_;
    request.outputFile = d->file_;
    request.toArchive = d->archive_;
    records_.back().answer = mrOk;
    return true;
}

void ScriptedBackend::popupMenu(PopupMenu& menu, int, int) {
    // The menu is only recorded and its position ignored. No item is chosen; a script does that by
    // clicking the item by name.
    records_.push_back(Record{Record::Kind::Popup, menu.name(), menu.className(), {}, {}});
}

// Goes once through the timers below the application. enabled() is asked at each timer's turn, so
// one that an earlier handler switched off does not fire.
void ScriptedBackend::fireTimers() {
    std::vector<Timer*> timers;
    collectTimers(app_, timers);
    for (Timer* t : timers) {
        Ptr<Timer> p(t);
        if (p && p->enabled()) app_.dispatch(t, [&] { if (p) p->fire(); });
    }
}

std::vector<Record> ScriptedBackend::records(Record::Kind k) const {
    std::vector<Record> r;
    // Returns copies in the order things happened, so the result does not change as more is
    // recorded.
    for (const auto& rec : records_)
        if (rec.kind == k) r.push_back(rec);
    return r;
}

std::vector<std::string> ScriptedBackend::messages() const {
    std::vector<std::string> r;
    // Includes messages that had no script, because messageDialog records them before it fails.
    for (const auto& rec : records_)
        if (rec.kind == Record::Kind::Message) r.push_back(rec.text);
    return r;
}

std::vector<std::string> ScriptedBackend::formsShown() const {
    std::vector<std::string> r;
    for (const auto& rec : records_)
        if (rec.kind == Record::Kind::ShowModal || rec.kind == Record::Kind::Show) r.push_back(rec.name);
    return r;
}

} // namespace ui::testing

namespace ui::testing {

// Runs the watches whose descriptors have something to read, without waiting, and returns how many
// calls were made; 0 means nothing was ready.
int ScriptedBackend::pumpDescriptors() {
    int runs = 0;
    for (bool again = true; again;) {
        again = false;
        // A watch may remove watches: walk a copy of the descriptors.
        std::vector<int> fds;
        for (const auto& [fd, ready] : watches_) fds.push_back(fd);
        for (int fd : fds) {
            auto w = watches_.find(fd);
            // An earlier call in this pass may have removed this watch, so it is looked up again
            // and not taken from the copied list.
            if (w == watches_.end()) continue;
            pollfd p{fd, POLLIN, 0};
            // The timeout of 0 makes poll return at once. A hang-up counts as ready too, so the
            // watch gets to see the end of the stream.
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
            // A copy, because the function may remove its own watch, which would destroy the
            // stored one while it runs.
            const std::function<void()> ready = w->second;
            app_.dispatch(nullptr, ready);
            ++runs;
            // Data may be left after one call, which asks for another pass. A hang-up alone does
            // not, since it stays signalled and would repeat for as long as the watch exists. Past
            // 1000 calls no new pass starts, so a watch that never reads its data cannot hang the
            // test.
            again = (p.revents & POLLIN) != 0 && runs < 1000;
        }
    }
    return runs;
}

} // namespace ui::testing
