/*
 * Keeps the state shared by a running user interface: which application is current, which form is
 * active, which forms are modal and which wait to be freed. User events enter through dispatch(),
 * which sends exceptions to handleException() and from there to the hook or to an error message
 * shown by the backend. Released forms are only queued, and are freed once no dispatch is running,
 * so an event can release the form it came from. Form drives the private part: it reports
 * activation, hiding and modal runs, and the application picks the next active form from the modal
 * stack and the activation history.
 */
#include "ui/application.h"

#include <algorithm>
#include <unistd.h>

#include "core/errors.h"
#include "ui/form.h"

namespace ui {
namespace {

Application* g_current = nullptr;

// Walks the owner tree depth first and puts a form before the forms it owns. It also descends into
// components that are not forms, as they may own some.
void collectForms(const Component& c, std::vector<Form*>& out) {
    for (Component* child : c.components()) {
        if (auto* f = dynamic_cast<Form*>(child)) out.push_back(f);
        collectForms(*child, out);
    }
}

} // namespace

Application::Application() {
    previous_ = g_current;
    g_current = this;
}

Application::~Application() {
    // The owned components go first, while this object is whole and, if it was current, still
    // reachable through application().
    destroyComponents();
    released_.clear();
    if (g_current == this) g_current = previous_;
}

Application& Application::current() {
    // The constructor sets g_current itself, so the static only makes sure that this happens once.
    if (!g_current) {
        // Lives as long as the process; it is the module's application object
        // when nobody created one of their own.
        static Application* fallback = new Application();
        (void)fallback;
    }
    return *g_current;
}

Backend& Application::backend() { return backend_ ? *backend_ : null_; }

void Application::setBackend(Backend* b) { backend_ = b; }

Form* Application::activeForm() const { return active_.get(); }
Form* Application::mainForm() const { return mainForm_.get(); }
void Application::setMainForm(Form* f) { mainForm_ = f; }

std::vector<Form*> Application::forms() const {
    std::vector<Form*> out;
    collectForms(*this, out);
    return out;
}

void Application::dispatch(Component* sender, const std::function<void()>& event) {
    struct Depth {
        Application& app;
        explicit Depth(Application& a) : app(a) { ++app.dispatchDepth_; }
        ~Depth() { --app.dispatchDepth_; }
    };
    {
        // Counts nested dispatches, for example a click inside a modal form that another click
        // opened. The destructor lowers the count even when a BackendError leaves, and the inner
        // block ends before the test below so that the outermost call sees 0.
        Depth depth(*this);
        try {
            event();
        } catch (const BackendError&) {
            // BackendError is a std::exception too, so it needs its own handler ahead of the
            // general one to get through.
            throw;
        } catch (...) {
            handleException(sender, std::current_exception());
        }
    }
    if (dispatchDepth_ == 0) freeReleased();
}

void Application::handleException(Component* sender, std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const core::Abort&) {
        return;
    } catch (const BackendError&) {
        throw;
    } catch (const std::exception& ex) {
        if (!OnException) {
            showException(ex);
            return;
        }
        // An error raised by the hook itself is shown directly and not handed to the hook again,
        // which would risk endless recursion.
        try {
            OnException(sender, ex);
        } catch (const core::Abort&) {
        } catch (const BackendError&) {
            throw;
        } catch (const std::exception& inner) {
            showException(inner);
        }
    } catch (...) {
        showException(core::Exception("Unknown exception"));
    }
}

void Application::showException(const std::exception& e) {
    std::string msg = e.what();
    // Adds a full stop when the last byte is above '.' (46): "Falha" becomes "Falha.", while a
    // text ending in '.' or '!' stays as it is. The unsigned cast makes the bytes of accented
    // UTF-8 letters count as above it, where a signed char would be negative.
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
    MessageRequest req;
    req.type = MsgDlgType::Error;
    req.text = msg;
    req.caption = title_;
    req.buttons = MsgDlgBtn::OK;
    req.messageBox = true;
    backend().messageDialog(req);
}

void Application::processMessages() {
    backend().processMessages();
    // When called from inside an event, the queue is left alone, because the form that raised the
    // event may be in it.
    if (dispatchDepth_ == 0) freeReleased();
}

void Application::terminate() { assign(terminated_, true, prop::Terminated); }

void Application::freeReleased() {
    while (!released_.empty()) {
        std::vector<Ptr<Form>> batch;
        // Freeing a form can queue others, so the list is swapped out before the walk and the loop
        // runs until nothing new arrives. Forms already gone are skipped, and so are those still
        // running modally.
        batch.swap(released_);
        for (auto& p : batch) {
            if (Form* f = p.get(); f && !f->modal()) f->free();
        }
    }
}

void Application::queueRelease(Form* f) {
    for (auto& p : released_)
        if (p.get() == f) return;
    released_.emplace_back(f);
}

void Application::setCursor(Cursor c) {
    // An unchanged cursor does not reach the backend.
    if (!assign(cursor_, c, prop::Cursor)) return;
    backend().cursorChanged(c);
}

std::string Application::exeName() const {
    if (!exeName_.empty()) return exeName_;
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink() writes no terminating zero, so the length has to come from its result.
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string Application::exeFolder() const {
    std::string p = exeName();
    auto slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

int Application::messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    MessageRequest req;
    req.messageBox = true;
    req.text = text;
    req.caption = caption;
    switch (flags & 0xF) {
    case MB_OKCANCEL: req.buttons = mbOKCancel; break;
    case MB_ABORTRETRYIGNORE: req.buttons = mbAbortRetryIgnore; break;
    case MB_YESNOCANCEL: req.buttons = mbYesNoCancel; break;
    case MB_YESNO: req.buttons = mbYesNo; break;
    case MB_RETRYCANCEL: req.buttons = MsgDlgBtn::Retry | MsgDlgBtn::Cancel; break;
    default: req.buttons = MsgDlgBtn::OK; break;
    }
    switch (flags & 0xF0) {
    case MB_ICONERROR: req.type = MsgDlgType::Error; break;
    case MB_ICONQUESTION: req.type = MsgDlgType::Confirmation; break;
    case MB_ICONWARNING: req.type = MsgDlgType::Warning; break;
    case MB_ICONINFORMATION: req.type = MsgDlgType::Information; break;
    default: req.type = MsgDlgType::Custom; break;
    }
    auto list = buttonList(req.buttons);
    // The default button is a zero-based index into the displayed order. For 0x124 the digits give
    // yes/no buttons (4), the question icon (0x20) and index 1, which is No. An index past the
    // last button leaves the default at None, meaning the first.
    std::size_t def = (flags & 0xF00) >> 8;
    if (def < list.size()) req.defaultButton = list[def];
    return backend().messageDialog(req);
}

void Application::activate(Form* f) {
    if (active_.get() == f) return;
    Form* old = active_.get();
    active_ = f;
    if (f) {
        // Removing the form's old entry, and any whose form is gone, before appending keeps each
        // form in the history once, with the latest at the end.
        activationOrder_.erase(std::remove_if(activationOrder_.begin(), activationOrder_.end(),
                                              [f](const Ptr<Form>& p) { return !p || p.get() == f; }),
                               activationOrder_.end());
        activationOrder_.emplace_back(f);
    }
    if (old) old->deactivated();
    // The handler of the old form may have activated another form or destroyed this one;
    // activated() then must not run.
    if (f && active_.get() == f) f->activated();
}

void Application::formHidden(Form* f) {
    if (active_.get() != f) return;
    Form* next = nullptr;
    // Visible modal forms come first, innermost before outer, because they block the rest. Only
    // then does the most recently active visible form get its turn.
    for (auto it = modalStack_.rbegin(); it != modalStack_.rend() && !next; ++it)
        if (*it != f && (*it)->visible()) next = *it;
    for (auto it = activationOrder_.rbegin(); it != activationOrder_.rend() && !next; ++it)
        if (Form* c = it->get(); c && c != f && c->visible()) next = c;
    if (next) {
        activate(next);
    } else {
        active_ = nullptr;
        f->deactivated();
    }
}

void Application::pushModal(Form* f) { modalStack_.push_back(f); }

void Application::popModal(Form* f) {
    auto it = std::find(modalStack_.rbegin(), modalStack_.rend(), f);
    // The search runs backwards to find the innermost entry. A reverse iterator's base() lies one
    // past its element, hence the step with next() before erasing.
    if (it != modalStack_.rend()) modalStack_.erase(std::next(it).base());
}

void Application::notification(Component* c, Operation op) { Component::notification(c, op); }

// The old cursor is read before the new one is set, so nested scopes restore in reverse order.
CursorScope::CursorScope(Cursor c) : previous_(application().cursor()) { application().setCursor(c); }

CursorScope::~CursorScope() { application().setCursor(previous_); }

} // namespace ui
