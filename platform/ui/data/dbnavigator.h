#pragma once
// The navigator: buttons that move through, insert into, delete from, edit,
// post, cancel and refresh a data source's dataset. Each button's enabled
// state follows the dataset.
#include <cstdint>
#include <memory>
#include <string>

#include "db/datasource.h"
#include "ui/control.h"
#include "ui/event.h"

namespace ui::data {

enum class NavigateBtn { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
inline constexpr int navigateButtonCount = 10;

// A set of navigator buttons.
class NavigateButtons {
public:
    constexpr NavigateButtons() = default;
    constexpr NavigateButtons(std::initializer_list<NavigateBtn> l) {
        for (NavigateBtn b : l) bits_ |= bit(b);
    }
    static constexpr NavigateButtons all() {
        NavigateButtons s;
        s.bits_ = (1u << navigateButtonCount) - 1;
        return s;
    }
    constexpr bool has(NavigateBtn b) const { return (bits_ & bit(b)) != 0; }
    constexpr bool operator==(const NavigateButtons&) const = default;

private:
    static constexpr std::uint32_t bit(NavigateBtn b) { return 1u << static_cast<int>(b); }
    std::uint32_t bits_ = 0;
};

const char* navigateButtonName(NavigateBtn b);   // "nbFirst", "nbInsert", ...

class DBNavigator : public WinControl {
    VELTA_UI_CLASS("TDBNavigator", WinControl)
public:
    explicit DBNavigator(Component* owner = nullptr);
    ~DBNavigator() override;

    db::DataSource* dataSource() const;
    void setDataSource(db::DataSource* s);
    NavigateButtons visibleButtons() const { return visible_; }
    void setVisibleButtons(NavigateButtons b);
    // Delete asks "Delete record?" first.
    bool confirmDelete() const { return confirmDelete_; }
    void setConfirmDelete(bool v) { assign(confirmDelete_, v, prop::ConfirmDelete); }
    bool flat() const { return flat_; }
    void setFlat(bool v) { assign(flat_, v, prop::Flat); }

    // Shown and usable now (the navigator enabled, the button visible and the
    // dataset allowing the action).
    bool buttonEnabled(NavigateBtn b) const;
    // The user presses a button (nothing happens when it is not enabled):
    // BeforeAction (a silent abort there stops it), the action, OnClick.
    void btnClick(NavigateBtn b);

    Event<Component*, NavigateBtn> BeforeAction;
    Event<Component*, NavigateBtn> OnNavClick;

private:
    class Link;
    void stateChanged();
    std::unique_ptr<Link> link_;
    NavigateButtons visible_ = NavigateButtons::all();
    bool confirmDelete_ = true;
    bool flat_ = false;
};

} // namespace ui::data
