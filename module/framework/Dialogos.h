#pragma once
// Dialogs that the factories of the framework make (the filter dialogs): a form
// owned by the application that also implements the interface asked for. They
// are freed as soon as their caller is done with them.
#include <utility>

#include "ui/component.h"

// Frees a dialog made by one of the factories (a form is freed as a component)
// and clears the pointer.
template <class T>
void LiberaDialogo(T*& dialogo) {
    T* d = dialogo;
    dialogo = nullptr;
    if (!d) return;
    if (auto* c = dynamic_cast<ui::Component*>(d)) c->free();
    else delete d;
}

// Owns a dialog made by a factory and frees it as LiberaDialogo does when it
// goes, however its scope ends. Bound to a screen's member, it frees the
// member's dialog and clears the member.
template <class T>
class DialogoPtr {
public:
    DialogoPtr() = default;
    explicit DialogoPtr(T* dialogo) : dialogo_(dialogo) { vigia(); }
    // Takes the dialog that `membro` holds; the member is cleared when the dialog goes.
    static DialogoPtr doMembro(T*& membro) {
        DialogoPtr p(membro);
        p.membro_ = &membro;
        return p;
    }
    ~DialogoPtr() { libera(); }
    DialogoPtr(DialogoPtr&& o) noexcept
        : dialogo_(std::exchange(o.dialogo_, nullptr)), membro_(std::exchange(o.membro_, nullptr)),
          componente_(std::move(o.componente_)), eComponente_(std::exchange(o.eComponente_, false)) {}
    DialogoPtr& operator=(DialogoPtr&& o) noexcept {
        if (this != &o) {
            libera();
            dialogo_ = std::exchange(o.dialogo_, nullptr);
            membro_ = std::exchange(o.membro_, nullptr);
            componente_ = std::move(o.componente_);
            eComponente_ = std::exchange(o.eComponente_, false);
        }
        return *this;
    }
    DialogoPtr(const DialogoPtr&) = delete;
    DialogoPtr& operator=(const DialogoPtr&) = delete;

    T* get() const { return dialogo_; }
    T* operator->() const { return dialogo_; }
    T& operator*() const { return *dialogo_; }
    explicit operator bool() const { return dialogo_ != nullptr; }
    // Frees the dialog now.
    void reset() noexcept { libera(); }
    // Gives the dialog up without freeing it (a bound member keeps pointing at it).
    T* release() {
        membro_ = nullptr;
        componente_ = nullptr;
        eComponente_ = false;
        return std::exchange(dialogo_, nullptr);
    }

private:
    // A form is watched: one that its owner or the user frees first is not freed again.
    void vigia() {
        auto* c = dynamic_cast<ui::Component*>(dialogo_);
        componente_ = c;
        eComponente_ = c != nullptr;
    }
    void libera() noexcept {
        if (membro_) *membro_ = nullptr;
        membro_ = nullptr;
        if (eComponente_ && !componente_) dialogo_ = nullptr;
        eComponente_ = false;
        componente_ = nullptr;
        try {
            LiberaDialogo(dialogo_);
        } catch (...) {
            // A dialog that fails to free itself is left to its owner, the application.
        }
    }
    T* dialogo_ = nullptr;
    T** membro_ = nullptr;
    ui::Ptr<ui::Component> componente_;
    bool eComponente_ = false;
};
