/*
 * Keeps menu items in a tree and finds, checks and clicks them. Each item points to its parent and
 * lists its children, and both sides change together in insert(), remove() and the destructor. The
 * tree does not own its items: they belong to a component owner, and a menu deletes only its
 * hidden root. That root carries the pointer to the menu, which items reach by climbing. A
 * shortcut is searched from the root down and ends in click(), the step that raises OnClick.
 */
#include "ui/menus.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/control.h"
#include "ui/shortcut.h"

namespace ui {

// ---------------------------------------------------------------- MenuItem

MenuItem::MenuItem(Component* owner) : Component(owner) {}

MenuItem::~MenuItem() {
    if (parentItem_) {
        auto& v = parentItem_->items_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        parentItem_->changed(prop::Items);
    }
    // Children are cut loose, not deleted, so none keeps a pointer to a destroyed parent.
    for (MenuItem* child : items_) child->parentItem_ = nullptr;
}

void MenuItem::setShortCut(std::string_view text) { setShortCut(textToShortCut(text)); }

void MenuItem::setChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    // Checking a radio item clears the checked radio siblings with the same group index;
    // unchecking one leaves the others alone.
    if (v && radioItem_ && parentItem_) {
        for (MenuItem* s : parentItem_->items_) {
            if (s != this && s->radioItem_ && s->groupIndex_ == groupIndex_ && s->checked_) {
                s->checked_ = false;
                s->changed(prop::Checked);
            }
        }
    }
    changed(prop::Checked);
}

void MenuItem::add(MenuItem* item) { insert(count(), item); }

void MenuItem::insert(int index, MenuItem* item) {
    if (!item || item == this) return;
    // Taken out of its old parent before the index is clamped, because that may be this same item.
    // Moving the first of three children to index 3 leaves two, so the index becomes 2 and the
    // child ends up last.
    if (item->parentItem_) item->parentItem_->remove(item);
    index = std::clamp(index, 0, count());
    items_.insert(items_.begin() + index, item);
    item->parentItem_ = this;
    changed(prop::Items);
}

// Only detaches the item; it stays alive with its owner.
void MenuItem::remove(MenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    item->parentItem_ = nullptr;
    changed(prop::Items);
}

int MenuItem::indexOf(const MenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

Menu* MenuItem::menu() const {
    const MenuItem* m = this;
    while (m->parentItem_) m = m->parentItem_;
    return m->menu_;
}

// One disabled ancestor is enough to disable the item.
bool MenuItem::effectiveEnabled() const {
    for (const MenuItem* m = this; m; m = m->parentItem_)
        if (!m->enabled_) return false;
    return true;
}

// Searches depth first and returns the first match, enabled or not; the caller judges that.
MenuItem* MenuItem::findByShortCut(ShortCut sc) {
    for (MenuItem* c : items_) {
        if (c->shortCut_ == sc) return c;
        if (MenuItem* r = c->findByShortCut(sc)) return r;
    }
    return nullptr;
}

void MenuItem::click() {
    if (!enabled_) return;
    // Toggled before OnClick, so the handler sees the new state. Only the item's own enabled flag
    // is tested here, not its ancestors'.
    if (autoCheck_) setChecked(!checked_);
    OnClick(this);
}

// Accepts Caption and Hint by name and answers false for other properties.
bool MenuItem::setTextProperty(std::string_view property, const std::string& value) {
    if (sameName(property, prop::Caption.name())) {
        setCaption(value);
        return true;
    }
    if (sameName(property, prop::Hint.name())) {
        setHint(value);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- Menu

Menu::Menu(Component* owner) : Component(owner), root_(new MenuItem(nullptr)) { root_->menu_ = this; }

Menu::~Menu() {
    // Items belong to the menu's owner; only the root goes with the menu.
    for (MenuItem* c : std::vector<MenuItem*>(root_->items_)) root_->remove(c);
    delete root_;
}

MenuItem* Menu::addItem(const std::string& name, const std::string& caption, ShortCut sc, MenuItem* parent) {
    // Without an owner of its own, the menu owns the item.
    auto* item = new MenuItem(owner() ? owner() : this);
    try {
        // A name that is refused throws; the item is not yet in the tree, so freeing it is all the
        // cleanup needed.
        item->setName(name);
    } catch (...) {
        item->free();
        throw;
    }
    item->setCaption(caption);
    item->setShortCut(sc);
    (parent ? parent : root_)->add(item);
    return item;
}

MenuItem* Menu::addSeparator(const std::string& name, MenuItem* parent) { return addItem(name, "-", scNone, parent); }

bool Menu::isShortCut(ShortCut sc) {
    // scNone must be turned away here: separators carry it, so a search would match one of them.
    if (open_ || sc == scNone) return false;
    MenuItem* item = root_->findByShortCut(sc);
    if (!item || !item->effectiveEnabled()) return false;
    item->click();
    return true;
}

// ---------------------------------------------------------------- PopupMenu

Control* PopupMenu::popupComponent() const { return popupComponent_.get(); }

void PopupMenu::popup(int x, int y, Control* forControl) {
    // Set before OnPopup so the handler can ask which control the menu is for; the handler runs
    // before the backend shows the menu and can still adjust the items.
    popupComponent_ = forControl;
    OnPopup(this);
    application().backend().popupMenu(*this, x, y);
}

} // namespace ui
