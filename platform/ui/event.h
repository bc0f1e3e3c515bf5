#pragma once
// Event handlers as values: a handler can be read, replaced, detached and
// attached again at run time, like the platform's method pointers.
#include <cstdint>
#include <functional>
#include <utility>

#include "ui/types.h"

namespace ui {

class Component;

namespace detail {
// Counts the handlers set, replaced or detached anywhere: who decided
// something by the handlers a component had sees whether it still holds.
inline std::uint64_t handlerChanges = 0;
} // namespace detail

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(Handler h) : h_(std::move(h)) { ++detail::handlerChanges; }        // NOLINT: implicit on purpose
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...>>>
    Event(F f) : h_(std::move(f)) { ++detail::handlerChanges; }             // NOLINT
    Event(const Event& o) : h_(o.h_) { ++detail::handlerChanges; }
    Event(Event&& o) noexcept : h_(std::move(o.h_)) { ++detail::handlerChanges; }
    Event& operator=(const Event& o) { return set(Handler(o.h_)); }
    Event& operator=(Event&& o) noexcept { return set(std::move(o.h_)); }

    Event& operator=(Handler h) { return set(std::move(h)); }
    Event& operator=(std::nullptr_t) { return set(nullptr); }
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...>>>
    Event& operator=(F f) { return set(Handler(std::move(f))); }

    // Is a handler attached?
    explicit operator bool() const { return static_cast<bool>(h_); }
    bool assigned() const { return static_cast<bool>(h_); }

    // The handler itself (a copy that can be stored and attached again later).
    const Handler& handler() const { return h_; }
    // Detaches the handler and hands it back.
    Handler detach() {
        Handler old = std::move(h_);
        set(nullptr);
        return old;
    }
    void attach(Handler h) { set(std::move(h)); }

    // Runs the handler when one is attached; does nothing otherwise.
    void operator()(Args... args) const {
        if (h_) h_(std::forward<Args>(args)...);
    }

private:
    Event& set(Handler h) {
        h_ = std::move(h);
        ++detail::handlerChanges;
        return *this;
    }
    Handler h_;
};

// The platform's common handler kinds.
using NotifyEvent = Event<Component*>;                               // OnClick, OnChange, OnEnter, OnExit, OnShow ...
using KeyPressEvent = Event<Component*, KeyChar&>;                   // OnKeyPress: set the key to 0 to swallow it
using KeyEvent = Event<Component*, Key&, ShiftState>;                // OnKeyDown / OnKeyUp
using CloseEvent = Event<Component*, CloseAction&>;                  // OnClose
using CloseQueryEvent = Event<Component*, bool&>;                    // OnCloseQuery
using MouseEvent = Event<Component*, int /*button*/, ShiftState, int /*x*/, int /*y*/>;

} // namespace ui
