#pragma once
// Menus: main and pop-up menus and their items, with shortcuts.
#include <string>
#include <vector>

#include "ui/component.h"
#include "ui/event.h"
#include "ui/graphics.h"
#include "ui/shortcut.h"
#include "ui/types.h"

namespace ui {

class Menu;
class Control;

class MenuItem : public Component {
    VELTA_UI_CLASS("TMenuItem", Component)
public:
    explicit MenuItem(Component* owner = nullptr);
    ~MenuItem() override;

    // A caption of "-" makes the item a separator.
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& c) { assign(caption_, c, prop::Caption); }
    bool isLine() const { return caption_ == "-"; }
    ShortCut shortCut() const { return shortCut_; }
    void setShortCut(ShortCut sc) { assign(shortCut_, sc, prop::ShortCut); }
    void setShortCut(std::string_view text);
    bool enabled() const { return enabled_; }
    void setEnabled(bool v) { assign(enabled_, v, prop::Enabled); }
    bool visible() const { return visible_; }
    void setVisible(bool v) { assign(visible_, v, prop::Visible); }
    bool checked() const { return checked_; }
    void setChecked(bool v);
    bool radioItem() const { return radioItem_; }
    void setRadioItem(bool v) { assign(radioItem_, v, prop::RadioItem); }
    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int g) { assign(groupIndex_, g, prop::GroupIndex); }
    bool autoCheck() const { return autoCheck_; }
    void setAutoCheck(bool v) { autoCheck_ = v; }
    const std::string& hint() const { return hint_; }
    void setHint(const std::string& h) { assign(hint_, h, prop::Hint); }
    int imageIndex() const { return imageIndex_; }
    void setImageIndex(int i) { assign(imageIndex_, i, prop::ImageIndex); }
    bool isDefault() const { return default_; }
    void setDefault(bool v) { assign(default_, v, prop::Default); }

    // Sub-items in order.
    const std::vector<MenuItem*>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    MenuItem* item(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    MenuItem* parentItem() const { return parentItem_; }
    void add(MenuItem* item);
    void insert(int index, MenuItem* item);
    void remove(MenuItem* item);
    int indexOf(const MenuItem* item) const;
    // The menu this item belongs to, through its parents.
    Menu* menu() const;
    // Enabled together with every parent item.
    bool effectiveEnabled() const;
    // The first item (this one or below) with that shortcut, or null.
    MenuItem* findByShortCut(ShortCut sc);

    // Runs OnClick when the item is enabled (auto-check toggles first).
    virtual void click();
    NotifyEvent OnClick;

    bool setTextProperty(std::string_view property, const std::string& value) override;

private:
    friend class Menu;
    std::string caption_;
    ShortCut shortCut_ = scNone;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    bool radioItem_ = false;
    bool autoCheck_ = false;
    bool default_ = false;
    int groupIndex_ = 0;
    int imageIndex_ = -1;
    std::string hint_;
    std::vector<MenuItem*> items_;
    MenuItem* parentItem_ = nullptr;
    Menu* menu_ = nullptr;   // set on the root item of a menu
};

class Menu : public Component {
    VELTA_UI_CLASS("TMenu", Component)
public:
    explicit Menu(Component* owner = nullptr);
    ~Menu() override;
    // The invisible root item that holds the top-level items.
    MenuItem& items() { return *root_; }
    const MenuItem& items() const { return *root_; }
    // Creates an item owned by the menu's owner, appended to `parent` (the root
    // by default): menu.addItem("Novo1", "&Novo", textToShortCut("Ins")).
    MenuItem* addItem(const std::string& name, const std::string& caption, ShortCut sc = scNone,
                      MenuItem* parent = nullptr);
    MenuItem* addSeparator(const std::string& name = {}, MenuItem* parent = nullptr);
    // Clicks the enabled item bound to the shortcut; true when one took it.
    // Nothing happens while the menu itself is open (the open menu handles keys).
    bool isShortCut(ShortCut sc);
    bool isOpen() const { return open_; }
    void setOpen(bool v) { assign(open_, v, prop::Open); }

private:
    MenuItem* root_;
    bool open_ = false;
};

class MainMenu : public Menu {
    VELTA_UI_CLASS("TMainMenu", Menu)
public:
    explicit MainMenu(Component* owner = nullptr) : Menu(owner) {}
};

class PopupMenu : public Menu {
    VELTA_UI_CLASS("TPopupMenu", Menu)
public:
    explicit PopupMenu(Component* owner = nullptr) : Menu(owner) {}
    bool autoPopup() const { return autoPopup_; }
    void setAutoPopup(bool v) { assign(autoPopup_, v, prop::AutoPopup); }
    // The control whose menu was last opened.
    Control* popupComponent() const;
    // Opens the menu at a screen position through the backend; OnPopup runs first.
    void popup(int x, int y, Control* forControl = nullptr);
    NotifyEvent OnPopup;

private:
    bool autoPopup_ = true;
    Ptr<Control> popupComponent_;
};

} // namespace ui
