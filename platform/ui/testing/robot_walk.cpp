/*
 * Drives a form through its tab order, its F3 key and its search buttons while a backend answers
 * whatever turns modal, and gathers what happened in one WalkRecord. walkScreen ties the parts
 * together: Walk sends the events, and WalkBackend answers the dialogs those events open. Walk
 * sets the backend's `where` and `accept` before it dispatches an event, because the backend reads
 * them while that event runs. In return the backend's count of searches tells Walk whether an
 * event opened one. Handlers can free controls or the form itself, so pointers are held weakly and
 * tested again after events.
 */
#include "ui/testing/robot_walk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "ui/application.h"
#include "ui/backend.h"
#include "ui/comctrls.h"
#include "ui/control.h"
#include "ui/form.h"
#include "ui/testing/layout_check.h"
#include "ui/testing/screen_check.h"
#include "ui/testing/scripted_backend.h"

namespace ui::testing {

namespace {

// Built on first use, so a kit can be set even from another file's static initialiser. Until one
// is set its functions are empty, which the callers test before they call them.
SearchKit& kitStore() {
    static SearchKit k;
    return k;
}

// The sizes are compared first because std::equal, given no end for b, would read past a shorter
// b. The casts are needed because tolower is undefined for the negative values a plain char can
// hold.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Case is ignored, so "f_notas" in the list matches a form named F_Notas. An empty b is not
// compared, which lets callers with a single name leave it out.
bool listed(const std::vector<std::string>& names, const std::string& a, const std::string& b = {}) {
    for (const std::string& n : names)
        if (sameText(n, a) || (!b.empty() && sameText(n, b))) return true;
    return false;
}

// The backend the walk runs under: it answers what the screen shows and
// writes everything down.
class WalkBackend : public ScriptedBackend {
public:
    // A reported failure becomes a fault prefixed with the step under way, since `where` is read
    // when the handler runs. Both references are kept, so the record and the options must outlive
    // the backend.
    WalkBackend(WalkRecord& rec, const WalkOptions& options) : rec_(rec), options_(options) {
        setReportUnused(false);
        setFailureHandler([this](const std::string& m) { rec_.faults.push_back(where + ": " + m); });
    }

    std::string where = "show";   // what the robot is doing
    bool accept = false;          // how the next search dialog is answered
    int searches = 0;             // search dialogs opened so far

    // The search test comes first, so a search dialog that is also listed in the options still
    // counts as a search. An unexpected form is a fault but gets Cancel as well, so that the walk
    // can go on.
    void runModal(Form& form) override {
        Ptr<Form> alive(&form);
        const SearchKit& k = searchKit();
        if (k.isSearchDialog && k.isSearchDialog(form)) {
            ++searches;
            const bool ok = accept;
            rec_.searches.push_back(where + ": " + form.className() + (ok ? ", first row" : ", Cancel"));
            application().dispatch(&form, [&] {
                if (k.answer) k.answer(form, ok);
                else form.setModalResult(ok ? mrOk : mrCancel);
            });
        } else if (listed(options_.dialogs, form.name(), form.className())) {
            rec_.messages.push_back(where + ": form " + form.name() + " closed with Cancel");
            form.setModalResult(mrCancel);
        } else {
            rec_.faults.push_back(where + ": unexpected modal form " + form.name() + " (" + form.className() + ")");
            form.setModalResult(mrCancel);
        }
        // Answering may already have freed the form, so `alive` is tested before the form is
        // touched.
        if (!alive || form.checkModalEnd()) return;
        // An answer the dialog did not take: it ends with Cancel all the same.
        rec_.faults.push_back(where + ": the form " + form.name() + " stayed open after its answer");
        form.setModalResult(mrCancel);
        if (!form.checkModalEnd()) form.hide();
    }

    ModalResult messageDialog(const MessageRequest& r) override {
        ModalResult answer = mrNone;
        // The first answer the request allows wins, so the robot declines where it can: a Yes/No
        // question gets No, and Yes is given only when none of the four before it is allowed. If
        // none of the five is allowed, the answer is mrNone.
        for (ModalResult m : {mrOk, mrNo, mrCancel, mrIgnore, mrYes})
            if (r.allows(m)) {
                answer = m;
                break;
            }
        rec_.messages.push_back(where + ": " + r.text + " [" + modalResultName(answer) + "]");
        // Such a text lands in both lists and so fails the walk; other messages are recorded
        // without failing it.
        if (r.text.find("ORA-") != std::string::npos) rec_.faults.push_back(where + ": database error shown: " + r.text);
        return answer;
    }
    bool inputQuery(InputRequest& r) override {
        rec_.messages.push_back(where + ": input box \"" + r.caption + "\" cancelled");
        return false;
    }
    bool fileDialog(FileDialogRequest& r) override {
        rec_.messages.push_back(where + ": file dialog \"" + r.title + "\" cancelled");
        return false;
    }
    bool printDialog(PrintDialogRequest&) override {
        rec_.messages.push_back(where + ": print dialog cancelled");
        return false;
    }

private:
    WalkRecord& rec_;
    const WalkOptions& options_;
};

// Depth first, a parent before its children. Nothing is filtered here, so callers must test for
// themselves whether a control shows or is enabled.
void collect(Control* c, std::vector<Control*>& out) {
    out.push_back(c);
    if (auto* w = dynamic_cast<WinControl*>(c))
        for (Control* k : w->controls()) collect(k, out);
}

class Walk {
public:
    Walk(Form& form, const WalkOptions& options, WalkRecord& rec, WalkBackend& backend)
        : form_(&form), options_(options), rec_(rec), b_(backend) {}

    // The first visit covers what shows at the start, under the form's name. Later visits find
    // those controls in done_ and add only what the newly shown page brings into view.
    void run() {
        std::vector<Control*> all;
        collect(form_.get(), all);
        std::vector<Ptr<TabSheet>> pages;
        for (Control* c : all)
            if (auto* t = dynamic_cast<TabSheet*>(c); t && !skipped(t)) pages.emplace_back(t);
        visit(nullptr);   // the pages as they stand
        for (Ptr<TabSheet>& ref : pages) {
            TabSheet* p = ref.get();
            if (!form_) break;
            if (!p) continue;
            // Tested here and not while gathering, because handlers run for earlier pages may have
            // hidden this one or taken it out of its page control.
            if (!p->tabVisible() || !p->pageControl()) continue;
            if (!showPage(p)) continue;
            visit(p);
        }
    }

private:
    // Climbs through the parents, so naming a container also skips what it holds. The form's own
    // name is not compared.
    bool skipped(const Control* c) const {
        for (const Control* p = c; p && p != form_.get(); p = p->parent())
            if (listed(options_.skip, p->name())) return true;
        return false;
    }

    // Event by event, as the user's clicks and keys come.
    void event(Component* sender, const std::function<void()>& fn) {
        if (form_) application().dispatch(sender, fn);
    }

    // Nested pages are opened from the outside in, because a page shows only if the pages around
    // it do. The climb meets the inner page first and inserting at the front reverses that: sheet
    // B inside sheet A gives the chain A, B.
    bool showPage(TabSheet* page) {
        std::vector<TabSheet*> chain;
        for (Control* c = page; c && c != form_.get(); c = c->parent())
            if (auto* t = dynamic_cast<TabSheet*>(c)) chain.insert(chain.begin(), t);
        for (TabSheet* t : chain) {
            PageControl* pc = t->pageControl();
            if (!pc || !form_) return false;
            b_.where = "page " + t->name();
            if (pc->activePage() != t) event(pc, [&] { pc->selectPage(t); });
            // A page control that keeps its old page is noted under visited, not as a fault, and
            // the refused page's controls are not visited through it.
            if (!form_ || pc->activePage() != t) {
                rec_.visited.push_back("page " + t->name() + " (refused)");
                return false;
            }
        }
        return page->showing();
    }

    std::string nameOf(const Control* c) const { return c ? (c->name().empty() ? c->className() : c->name()) : "<none>"; }

    // Opens the search twice: cancelled, then with the first row; `open`
    // does what the user does to open it.
    void search(Component* sender, const std::function<bool()>& canOpen, const std::function<void()>& open) {
        b_.accept = false;
        const int before = b_.searches;
        event(sender, open);
        // An unchanged count means the key or click opened no search, so it is not repeated. If
        // the count goes from 2 to 3, the same action runs once more with `accept` set.
        if (!form_ || b_.searches == before || !canOpen()) return;
        b_.accept = true;
        event(sender, open);
        // Back to Cancel, so that a search opened by a later step, such as an exit, is not
        // accepted.
        b_.accept = false;
    }

    // Tabs through the focusable controls first, then clicks the search buttons. done_ and
    // clicked_ last for the whole walk, so repeated visits do not handle a control twice. They are
    // separate sets, so a search button that takes the focus is both tabbed through and clicked.
    void visit(TabSheet* page) {
        const std::string where = page ? page->name() : form_->name();
        std::vector<WinControl*> list;
        form_->tabOrderList(list);
        // Held weakly: an exit may free controls on the way.
        std::vector<Ptr<WinControl>> order(list.begin(), list.end());
        for (Ptr<WinControl>& ref : order) {
            if (!form_) return;
            WinControl* w = ref.get();
            if (!w) continue;
            Ptr<WinControl> c(w);
            if (done_.count(w) || skipped(w) || !w->tabStop() || !w->showing() || !w->canFocus()) continue;
            if (dynamic_cast<TabSheet*>(w)) continue;
            // Marked before the focus moves, so a control that does not get the focus is not tried
            // again on a later page.
            done_.insert(w);
            b_.where = where + "." + nameOf(w);
            if (form_->activeControl() != w) event(w, [&] { if (c && c->canFocus()) c->setFocus(); });
            if (!form_ || !c) return;
            if (form_->activeControl() != w) {
                rec_.visited.push_back(b_.where + " (the focus stayed on " + nameOf(form_->activeControl()) + ")");
                continue;
            }
            auto here = [&] { return form_ && c && c->canFocus(); };
            search(w, here, [&] {
                if (!here()) return;
                // The first search may have moved the focus, so it is brought back for the second.
                // F3 is pressed only if that worked; otherwise the key would go to another control
                // under this one's name.
                if (form_->activeControl() != c.get()) c->setFocus();
                if (form_->activeControl() == c.get()) form_->pressKey(VK_F3);
            });
            if (!form_) return;
            // If a search moved the focus elsewhere, no Tab is sent, since it would leave a
            // different control than the one recorded.
            if (c && form_->activeControl() == c.get()) event(form_.get(), [&] { form_->pressKey(VK_TAB); });
            if (!form_) return;
            rec_.visited.push_back(b_.where + " -> " + nameOf(form_->activeControl()));
        }
        const SearchKit& k = searchKit();
        if (!k.isSearchButton) return;
        // Collected afresh, because the handlers run while tabbing may have created or freed
        // controls.
        std::vector<Control*> found;
        collect(form_.get(), found);
        std::vector<Ptr<Control>> all(found.begin(), found.end());
        for (Ptr<Control>& ref : all) {
            if (!form_) return;
            Control* ctl = ref.get();
            if (!ctl) continue;
            if (clicked_.count(ctl) || skipped(ctl) || !k.isSearchButton(*ctl)) continue;
            if (!ctl->showing() || !ctl->effectiveEnabled()) continue;
            clicked_.insert(ctl);
            Ptr<Control> c(ctl);
            b_.where = where + "." + nameOf(ctl) + " (click)";
            auto usable = [&] { return form_ && c && c->showing() && c->effectiveEnabled(); };
            const int before = b_.searches;
            search(ctl, usable, [&] {
                if (!usable()) return;
                // Taking the focus first lets the exit of the previous control run before the
                // click. That exit may free this control, so c is tested again.
                if (auto* w = dynamic_cast<WinControl*>(c.get()); w && w->canFocus()) w->setFocus();
                if (c) c->click();
            });
            // Noted among the searches only; a button that opens nothing does not fail the walk.
            if (b_.searches == before) rec_.searches.push_back(b_.where + ": no search opened");
        }
    }

    Ptr<Form> form_;
    const WalkOptions& options_;
    WalkRecord& rec_;
    WalkBackend& b_;
    std::set<const Control*> done_, clicked_;
};

} // namespace

void setSearchKit(SearchKit kit) { kitStore() = std::move(kit); }
const SearchKit& searchKit() { return kitStore(); }

std::string WalkRecord::describe() const {
    std::ostringstream s;
    auto list = [&](const char* title, const std::vector<std::string>& items) {
        s << title << " (" << items.size() << "):\n";
        for (const std::string& i : items) s << "  " << i << "\n";
    };
    list("Faults", faults);
    list("Controls visited", visited);
    list("Searches", searches);
    list("Messages", messages);
    return s.str();
}

WalkRecord walkScreen(Form& form, const WalkOptions& options) {
    WalkRecord rec;
    Ptr<Form> alive(&form);
    {
        WalkBackend backend(rec, options);
        // True when the walk itself must show the form. Only then is it hidden at the end, so a
        // form the test had already shown stays shown.
        const bool shown = !form.visible();
        if (shown) application().dispatch(&form, [&] { form.showModeless(); });
        else if (!form.active()) form.bringToFrontAndActivate();
        if (alive && form.visible()) Walk(form, options, rec, backend).run();
        else rec.faults.push_back("the form " + form.name() + " did not show");
        // Must come before the hiding below, since the layout check looks at visible controls. It
        // uses the client size the form has now.
        if (alive && options.layout) {
            for (const LayoutFault& f : checkShownLayout(form, form.clientWidth(), form.clientHeight()))
                rec.faults.push_back("layout: " + ui::testing::describe(f));
        }
        // Messages and faults raised while hiding are filed under this step, not under the last
        // control visited.
        backend.where = "hide";
        if (alive && shown && form.visible()) application().dispatch(&form, [&] { form.hide(); });
    }
    if (!alive) rec.faults.push_back("the form was freed during the walk");
    return rec;
}

::testing::AssertionResult walksRight(Form& form, const WalkOptions& options) {
    // Copied because the walk may free the form, and the name is still needed for the log and the
    // failure text.
    const std::string name = form.name();
    const WalkRecord rec = walkScreen(form, options);
    if (const char* log = std::getenv("VELTA_WALK_LOG"); log && *log)
        std::fprintf(stderr, "The robot walk of %s:\n%s", name.c_str(), rec.describe().c_str());
    if (rec.ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "The robot walk of " << name << " failed.\n" << rec.describe();
}

} // namespace ui::testing
