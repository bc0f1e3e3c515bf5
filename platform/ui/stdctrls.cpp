/*
 * Turns clicks, keys and property changes into state for the standard controls. Setters usually
 * return early when nothing changes, store the value, then report it through changed(), so
 * handlers see the new state. User input arrives through click, keyDown, defaultKeyPress and the
 * select or choose methods, and mostly ends in those same setters. Edits call freshenText() before
 * they read text_, and count positions in UTF-16 units. Controls that own a Strings list hook its
 * onChange, so indexes, selection marks and the memo's text follow edits made directly to the
 * list.
 */
#include "ui/stdctrls.h"

#include <algorithm>

#include "core/utf.h"
#include "ui/form.h"

namespace ui {
namespace {

// Code points from 0x10000 up become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
// bits give 0xD83D and lower ten bits 0xDE00.
std::u16string codePointToUtf16(char32_t c) {
    std::u16string r;
    if (c >= 0x10000) {
        c -= 0x10000;
        r += static_cast<char16_t>(0xD800 + (c >> 10));
        r += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        r += static_cast<char16_t>(c);
    }
    return r;
}

} // namespace

// ---------------------------------------------------------------- Label

Label::Label(Component* owner) : GraphicControl(owner) {
    setAutoSize(true);
    setParentColor(true);
}

void Label::setFocusControl(WinControl* c) {
    if (c == focusControl_.get()) return;
    focusControl_ = c;
    changed(prop::FocusControl);
}

// ---------------------------------------------------------------- SpeedButton

SpeedButton::SpeedButton(Component* owner) : GraphicControl(owner) {}

// Raising a grouped button is refused unless allowAllUp_ is set or a sibling of the same group is
// down. A grouped button without a parent finds no sibling, so it stays down too.
void SpeedButton::setDown(bool v) {
    if (v == down_) return;
    if (!v && groupIndex_ != 0 && !allowAllUp_) {
        // The last button of a group cannot come up by itself.
        bool other = false;
        if (WinControl* p = parent()) {
            for (Control* c : p->controls()) {
                auto* sb = dynamic_cast<SpeedButton*>(c);
                if (sb && sb != this && sb->groupIndex_ == groupIndex_ && sb->down_) other = true;
            }
        }
        if (!other) return;
    }
    // Stored before the siblings are released, so a handler run by their notification already
    // finds this button down.
    down_ = v;
    if (v && groupIndex_ != 0) {
        if (WinControl* p = parent()) {
            for (Control* c : p->controls()) {
                auto* sb = dynamic_cast<SpeedButton*>(c);
                if (sb && sb != this && sb->groupIndex_ == groupIndex_ && sb->down_) {
                    // Written directly rather than through setDown, which would scan the group
                    // again for each sibling.
                    sb->down_ = false;
                    sb->changed(prop::Down);
                }
            }
        }
    }
    changed(prop::Down);
}

// A grouped button changes state before the base click, so click handlers read the new down().
// Clicking a button that is already down leaves it down unless allowAllUp_ is set, but the click
// still runs.
void SpeedButton::click() {
    if (groupIndex_ != 0) {
        if (!down_) setDown(true);
        else if (allowAllUp_) setDown(false);
    }
    Control::click();
}

// ---------------------------------------------------------------- buttons

ButtonControl::ButtonControl(Component* owner) : WinControl(owner) { setTabStop(true); }

Button::Button(Component* owner) : ButtonControl(owner) {}

void Button::click() {
    if (modalResult_ != mrNone) {
        if (Form* f = parentForm()) f->setModalResult(modalResult_);
    }
    Control::click();
}

void Button::defaultKeyPress(KeyChar key) {
    if (key == U' ') click();
}

BitBtn::BitBtn(Component* owner) : Button(owner) {}

// There is no test for an unchanged kind, so setting the same kind again restores its caption,
// result and default/cancel flags over later edits. Custom leaves those four as they are.
void BitBtn::setKind(Kind k) {
    kind_ = k;
    struct Info {
        const char* caption;
        ModalResult result;
        bool isDefault, isCancel;
    };
    // Indexed by the numeric value of Kind, so the rows must keep the order of the enum, and a new
    // kind needs a row at the same position.
    static constexpr Info kInfo[] = {
        {"", mrNone, false, false},         {"OK", mrOk, true, false},      {"Cancel", mrCancel, false, true},
        {"&Help", mrNone, false, false},    {"&Yes", mrYes, true, false},   {"&No", mrNo, false, true},
        {"&Close", mrNone, false, false},   {"Abort", mrAbort, false, true}, {"&Retry", mrRetry, false, false},
        {"&Ignore", mrIgnore, false, false}, {"&All", mrAll, false, false},
    };
    const Info& info = kInfo[static_cast<int>(k)];
    if (k != Kind::Custom) {
        setCaption(info.caption);
        setModalResult(info.result);
        setDefault(info.isDefault);
        setCancel(info.isCancel);
    }
    changed(prop::Kind);
}

// With a parent form, Close replaces the normal click: neither the modal result nor Control::click
// runs. Without a form it falls through to the ordinary button click.
void BitBtn::click() {
    if (kind_ == Kind::Close) {
        if (Form* f = parentForm()) {
            f->close();
            return;
        }
    }
    Button::click();
}

// ---------------------------------------------------------------- containers

Panel::Panel(Component* owner) : WinControl(owner) {}
GroupBox::GroupBox(Component* owner) : WinControl(owner) {}
ScrollBox::ScrollBox(Component* owner) : WinControl(owner) {}

void ScrollBox::setViewportSize(int width, int height) {
    if (width == viewportWidth_ && height == viewportHeight_) return;
    viewportWidth_ = width;
    viewportHeight_ = height;
    OnResize(this);
}

// Negative offsets become 0. There is no upper limit here, so callers choose how far past the
// contents they may go.
void ScrollBox::setScrollPosition(int horz, int vert) {
    if (horz == horz_ && vert == vert_) return;
    horz_ = std::max(0, horz);
    vert_ = std::max(0, vert);
    changed(prop::ScrollPosition);
}

// Scrolls only on an axis where the control sticks out, and then puts its left or top edge at the
// box's edge. With width 200 and h 0, a control 50 wide at x 310 ends at 360, so h becomes 310. A
// box size of 0 skips the far-edge test.
void ScrollBox::scrollInView(Control* c) {
    if (!c || !containsControl(c) || c == this) return;
    // Position of the control relative to the box's contents.
    int x = 0, y = 0;
    // Adds up the offsets of nested parents until the box itself; the containsControl test above
    // ensures that the walk meets it.
    for (const Control* p = c; p && p != this; p = p->parent()) {
        x += p->left();
        y += p->top();
    }
    int h = horz_, v = vert_;
    if (x < h || (width() > 0 && x + c->width() > h + width())) h = x;
    if (y < v || (height() > 0 && y + c->height() > v + height())) v = y;
    setScrollPosition(h, v);
}

Splitter::Splitter(Component* owner) : GraphicControl(owner) { setAlign(Align::Left); }

// ---------------------------------------------------------------- CustomEdit

CustomEdit::CustomEdit(Component* owner) : WinControl(owner) {
    setTabStop(true);
    setColor(clWindow);
    setParentColor(false);
}

// Converts the present text as well as later typing. Going back to Normal changes no text, as the
// earlier spelling is not kept.
void CustomEdit::setCharCase(CharCase c) {
    if (!assign(charCase_, c, prop::CharCase)) return;
    freshenText();
    if (c != CharCase::Normal) setText(applyCharCase(text_));
}

std::string CustomEdit::applyCharCase(const std::string& s) const {
    switch (charCase_) {
    case CharCase::UpperCase: return core::upper(s);
    case CharCase::LowerCase: return core::lower(s);
    default: return s;
    }
}

int CustomEdit::textLength() const {
    freshenText();
    return static_cast<int>(core::utf16Length(text_));
}

// Out-of-range positions are clamped, so 99 in a text of 5 units puts the caret at 5. An existing
// selection is dropped even when the start stays the same.
void CustomEdit::setSelStart(int s) {
    s = std::clamp(s, 0, textLength());
    if (s == selStart_ && selLength_ == 0) return;
    selStart_ = s;
    selLength_ = 0;
    changed(prop::Selection);
}

// The clamp needs selStart_ to be within the text, or its upper bound would be negative. With 5
// units and selStart_ 3, a length of 10 becomes 2.
void CustomEdit::setSelLength(int n) {
    n = std::clamp(n, 0, textLength() - selStart_);
    if (n == selLength_) return;
    selLength_ = n;
    changed(prop::Selection);
}

// The text is held as UTF-8 but the selection counts UTF-16 units, so it is converted before
// cutting. substr throws if selStart_ lies beyond the end.
std::string CustomEdit::selText() const {
    freshenText();
    std::u16string u = core::toUtf16(text_);
    return core::toUtf8(u.substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_)));
}

void CustomEdit::setSelText(const std::string& s) {
    freshenText();
    std::u16string u = core::toUtf16(text_);
    std::u16string ins = core::toUtf16(s);
    u.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), ins);
    // Worked out before setText, which resets the selection to 0. Replacing 2 units at 1 in "abcd"
    // with "X" gives "aXd" and a caret at 2.
    int caret = selStart_ + static_cast<int>(ins.size());
    // The qualified call bypasses overrides of setText in derived edits.
    CustomEdit::setText(core::toUtf8(u));
    selStart_ = caret;
    selLength_ = 0;
    changed(prop::Selection);
}

void CustomEdit::selectAll() {
    selStart_ = 0;
    selLength_ = textLength();
    changed(prop::Selection);
}

// Equal text keeps the selection. Otherwise it is reset before the new text is stored, since the
// old positions may lie beyond its end.
void CustomEdit::setText(const std::string& t) {
    freshenText();
    if (t == text_) return;
    selStart_ = 0;
    selLength_ = 0;
    Control::setText(t);
}

void CustomEdit::doEnter() {
    if (autoSelect_) selectAll();
    WinControl::doEnter();
}

bool CustomEdit::wantsKey(Key key, Shift) const {
    switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END: case VK_DELETE:
        return true;
    default:
        return false;
    }
}

// The base runs first and may set key to 0, which stops the default handling here.
void CustomEdit::keyDown(Key& key, Shift shift) {
    WinControl::keyDown(key, shift);
    if (key == 0) return;
    int len = textLength();
    switch (key) {
    case VK_LEFT: setSelStart(std::max(0, selStart_ - 1)); break;
    // With a selection, Right collapses it to its end: start 2 and length 3 give 5. Without one
    // the caret moves by one unit.
    case VK_RIGHT: setSelStart(std::min(len, selStart_ + selLength_ + (selLength_ ? 0 : 1))); break;
    case VK_HOME: setSelStart(0); break;
    case VK_END: setSelStart(len); break;
    case VK_DELETE:
        if (!canEdit()) break;
        // With nothing selected, Delete selects the unit after the caret and removes it like any
        // selection. At the end of the text nothing happens and modified_ is untouched.
        if (selLength_ == 0 && selStart_ < len) selLength_ = 1;
        if (selLength_ > 0) {
            setSelText({});
            modified_ = true;
        }
        break;
    default: break;
    }
}

// Backspace (8) removes the selection or the unit before the caret; other control characters are
// ignored.
void CustomEdit::defaultKeyPress(KeyChar key) {
    if (!canEdit()) return;
    if (key == 8) {
        if (selLength_ == 0) {
            if (selStart_ == 0) return;
            --selStart_;
            selLength_ = 1;
        }
        setSelText({});
        modified_ = true;
        return;
    }
    if (key < 32) return;
    std::string ins = applyCharCase(core::toUtf8(codePointToUtf16(key)));
    // Counts the text after the case conversion and without the selection it replaces: 5 units
    // with 2 selected and one typed give 4.
    int newLen = textLength() - selLength_ + static_cast<int>(core::utf16Length(ins));
    if (maxLength_ > 0 && newLen > maxLength_) return;
    setSelText(ins);
    modified_ = true;
}

// ---------------------------------------------------------------- CustomMemo

CustomMemo::CustomMemo(Component* owner) : CustomEdit(owner) {
    setAutoSelect(false);
    // The lambda holds this, but lines_ is a member, so the callback lives no longer than the
    // memo.
    lines_.onChange = [this] { linesChanged(); };
}

void CustomMemo::setText(const std::string& t) { CustomEdit::setText(t); }

// Runs for text set from outside and for text that linesChanged has just joined. In the second
// case syncing_ is set and the lines are already right, so only change() is left to do.
void CustomMemo::textChanged() {
    if (!syncing_) {
        joined_ = -1;
        syncing_ = true;
        lines_.setText(text_);
        syncing_ = false;
        changed(prop::Lines);
    }
    change();
}

// Rebuilds the text from the lines. Long logs would be slow if each added line joined everything
// again, so an append to an already joined text only adds the last line: with joined_ 2 and n 3,
// the third line goes onto text_.
void CustomMemo::linesChanged() {
    ++linesSeen_;
    if (syncing_) return;
    const unsigned seen = linesSeen_;
    const int n = lines_.count();
    std::string t;
    if (lines_.changeIsAppend() && joined_ == n - 1 && !textStale()) {
        t.reserve(text_.size() + 2 + lines_[n - 1].size());
        t = text_;
        if (n > 1) t += Strings::lineBreak;
        t += lines_[n - 1];
    } else {
        for (int i = 0; i < n; ++i) {
            if (i) t += Strings::lineBreak;
            t += lines_[i];
        }
    }
    // Dropped before any handler runs, so a handler that changes the lines cannot use a stale
    // count for the short path.
    joined_ = -1;
    changed(prop::Lines);
    freshenText();
    if (t != text_) {
        // Keeps textChanged from splitting this text back into the lines it came from.
        syncing_ = true;
        CustomEdit::setText(t);
        syncing_ = false;
    }
    // Known only when nothing touched the lines or the text meanwhile.
    if (linesSeen_ == seen && text_ == t) joined_ = n;
}

bool CustomMemo::wantsKey(Key key, Shift shift) const {
    if (key == VK_RETURN) return wantReturns_ || has(shift, Shift::Ctrl);
    if (key == VK_TAB) return wantTabs_;
    if (key == VK_PRIOR || key == VK_NEXT) return true;
    return CustomEdit::wantsKey(key, shift);
}

// Enter and Tab are handled here because the base ignores characters below 32.
void CustomMemo::defaultKeyPress(KeyChar key) {
    if (key == U'\r') {
        if (!wantReturns_ || !canEdit()) return;
        // A line break takes two UTF-16 units of the length limit.
        int newLen = textLength() - selLength_ + 2;
        if (maxLength() > 0 && newLen > maxLength()) return;
        setSelText(Strings::lineBreak);
        setModified(true);
        return;
    }
    if (key == U'\t') {
        if (wantTabs_ && canEdit()) {
            setSelText("\t");
            setModified(true);
        }
        return;
    }
    CustomEdit::defaultKeyPress(key);
}

// ---------------------------------------------------------------- CheckBox / RadioButton

CheckBox::CheckBox(Component* owner) : ButtonControl(owner) {}

// The click comes after the state is stored and reported, and is skipped when the state is
// unchanged.
void CheckBox::setState(State s) {
    if (s == state_) return;
    state_ = s;
    changed(prop::State);
    click();
}

// With allowGrayed_ the order is Unchecked, Grayed, Checked, Unchecked. Grayed always leads to
// Checked, even when allowGrayed_ is off.
void CheckBox::toggle() {
    switch (state_) {
    case State::Unchecked: setState(allowGrayed_ ? State::Grayed : State::Checked); break;
    case State::Checked: setState(State::Unchecked); break;
    case State::Grayed: setState(State::Checked); break;
    }
}

void CheckBox::defaultKeyPress(KeyChar key) {
    // Calls toggle rather than click, since setState runs the click itself.
    if (key == U' ') toggle();
}

RadioButton::RadioButton(Component* owner) : ButtonControl(owner) {}

// Siblings are the radio buttons with the same parent. They are cleared directly and get a
// notification but no click; unchecking a button selects no other and runs no click either.
void RadioButton::setChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    if (v) {
        if (WinControl* p = parent()) {
            for (Control* c : p->controls()) {
                auto* rb = dynamic_cast<RadioButton*>(c);
                if (rb && rb != this && rb->checked_) {
                    rb->checked_ = false;
                    rb->changed(prop::Checked);
                }
            }
        }
    }
    changed(prop::Checked);
    if (v) click();
}

void RadioButton::defaultKeyPress(KeyChar key) {
    if (key == U' ') setChecked(true);
}

// ---------------------------------------------------------------- RadioGroup

RadioGroup::RadioGroup(Component* owner) : WinControl(owner) {
    setTabStop(true);
    items_.onChange = [this] { itemsChanged(); };
}

// The disabled flags belong to positions, not to items, and new positions start enabled. An index
// past the end moves to the last item, or to -1 when the list is empty, without a click.
void RadioGroup::itemsChanged() {
    disabled_.resize(static_cast<std::size_t>(items_.count()), false);
    if (itemIndex_ >= items_.count()) itemIndex_ = items_.count() - 1;
    changed(prop::Items);
}

// Clamps to the ends of the list: with 3 items, 7 selects item 2.
void RadioGroup::setItemIndex(int i) {
    if (i < -1) i = -1;
    if (i >= items_.count()) i = items_.count() - 1;
    if (i == itemIndex_) return;
    itemIndex_ = i;
    changed(prop::ItemIndex);
    click();
}

bool RadioGroup::buttonEnabled(int index) const {
    if (index < 0 || index >= items_.count()) return false;
    return !(static_cast<std::size_t>(index) < disabled_.size() && disabled_[static_cast<std::size_t>(index)]);
}

void RadioGroup::setButtonEnabled(int index, bool v) {
    if (index < 0 || index >= items_.count()) return;
    disabled_.resize(static_cast<std::size_t>(items_.count()), false);
    if (disabled_[static_cast<std::size_t>(index)] == !v) return;
    disabled_[static_cast<std::size_t>(index)] = !v;
    changed(prop::ButtonEnabled);
}

// Picking the item that is already selected returns true but runs no click, because setItemIndex
// returns early.
bool RadioGroup::chooseItem(int index) {
    if (!effectiveEnabled() || !buttonEnabled(index)) return false;
    setItemIndex(index);
    return true;
}

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox(Component* owner) : WinControl(owner) {
    setTabStop(true);
    setColor(clWindow);
    items_.onChange = [this] { itemsChanged(); };
}

// The index is kept by position while it is still in range. When it is lost, only a drop-down list
// clears its text; the other styles keep what was typed.
void ComboBox::itemsChanged() {
    if (itemIndex_ >= items_.count()) {
        itemIndex_ = -1;
        if (style_ == Style::DropDownList) Control::setText({});
    }
    changed(prop::Items);
}

// An index out of range means no selection, and the text follows the item. Control::setText is
// called directly to avoid the item search in ComboBox::setText.
void ComboBox::setItemIndex(int i) {
    if (i < -1 || i >= items_.count()) i = -1;
    if (i == itemIndex_) return;
    itemIndex_ = i;
    changed(prop::ItemIndex);
    Control::setText(i >= 0 ? items_[i] : std::string());
}

// The item search ignores case. A drop-down list takes over the item's own spelling, so "novo"
// shows "Novo", or an empty text when nothing matches. The other styles keep the given text and
// select an item only on an exact match.
void ComboBox::setText(const std::string& t) {
    int idx = items_.indexOf(t);
    if (style_ == Style::DropDownList) {
        if (idx != itemIndex_) {
            itemIndex_ = idx;
            changed(prop::ItemIndex);
        }
        Control::setText(idx >= 0 ? items_[idx] : std::string());
        return;
    }
    if (idx >= 0 && items_[idx] != t) idx = -1;   // an exact match selects the item
    if (idx != itemIndex_) {
        itemIndex_ = idx;
        changed(prop::ItemIndex);
    }
    Control::setText(t);
}

void ComboBox::setSorted(bool v) {
    // The flag lives in items_, so Sorted is reported even when the value is the same.
    items_.setSorted(v);
    changed(prop::Sorted);
}

void ComboBox::selectItem(int index) {
    setItemIndex(index);
    click();
    // OnChange runs only when no OnSelect handler is set.
    if (OnSelect) OnSelect(this);
    else OnChange(this);
}

bool ComboBox::selectText(std::string_view text) {
    int idx = items_.indexOf(text);
    if (idx < 0) return false;
    selectItem(idx);
    return true;
}

bool ComboBox::wantsKey(Key key, Shift) const {
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END;
}

void ComboBox::defaultKeyPress(KeyChar key) {
    if (style_ == Style::DropDownList) {
        // Jumps to the next item that starts with the typed letter.
        std::string typed = core::lower(core::toUtf8(codePointToUtf16(key)));
        int n = items_.count();
        for (int k = 1; k <= n; ++k) {
            // Starts after the current item and wraps, testing the current one last. From -1 the
            // first index tried is 0; with 3 items and index 2 it is also 0. An empty list never
            // reaches the modulo.
            int i = (itemIndex_ + k + n) % n;
            if (core::lower(items_[i]).rfind(typed, 0) == 0) {
                selectItem(i);
                return;
            }
        }
        return;
    }
    freshenText();
    std::u16string u = core::toUtf16(text_);
    if (key == 8) {
        if (u.empty()) return;
        // The combo box keeps no caret here, so typing and Backspace work at the end of the text.
        u.pop_back();
    } else if (key >= 32) {
        std::u16string ins = core::toUtf16(
            charCase_ == CharCase::UpperCase   ? core::upper(core::toUtf8(codePointToUtf16(key)))
            : charCase_ == CharCase::LowerCase ? core::lower(core::toUtf8(codePointToUtf16(key)))
                                               : core::toUtf8(codePointToUtf16(key)));
        if (maxLength_ > 0 && static_cast<int>(u.size() + ins.size()) > maxLength_) return;
        u += ins;
    } else {
        return;
    }
    // Goes through ComboBox::setText so that the item index follows the typed text; OnChange is
    // run here because setText does not call it directly.
    setText(core::toUtf8(u));
    OnChange(this);
}

// ---------------------------------------------------------------- ListBox

ListBox::ListBox(Component* owner) : WinControl(owner) {
    setTabStop(true);
    setColor(clWindow);
    items_.onChange = [this] { itemsChanged(); };
}

// Marks are not carried over to the changed list: only the current item is marked again, in
// multi-select mode too.
void ListBox::itemsChanged() {
    selected_.assign(static_cast<std::size_t>(items_.count()), false);
    if (itemIndex_ >= items_.count()) itemIndex_ = -1;
    if (itemIndex_ >= 0) selected_[static_cast<std::size_t>(itemIndex_)] = true;
    changed(prop::Items);
}

void ListBox::setItemIndex(int i) {
    if (i < -1 || i >= items_.count()) i = -1;
    // Done before the test for an unchanged index, so the marks are rebuilt even when the index
    // stays. setMultiSelect relies on this to reduce several marks to the current item.
    if (!multiSelect_) {
        selected_.assign(static_cast<std::size_t>(items_.count()), false);
        if (i >= 0) selected_[static_cast<std::size_t>(i)] = true;
    }
    if (i == itemIndex_) return;
    itemIndex_ = i;
    changed(prop::ItemIndex);
}

void ListBox::setSorted(bool v) {
    items_.setSorted(v);
    changed(prop::Sorted);
}

void ListBox::setMultiSelect(bool v) {
    if (!assign(multiSelect_, v, prop::MultiSelect)) return;
    if (!v) setItemIndex(itemIndex_);
}

bool ListBox::selected(int index) const {
    if (index < 0 || index >= items_.count()) return false;
    return static_cast<std::size_t>(index) < selected_.size() && selected_[static_cast<std::size_t>(index)];
}

void ListBox::setSelected(int index, bool v) {
    if (index < 0 || index >= items_.count()) return;
    selected_.resize(static_cast<std::size_t>(items_.count()), false);
    if (!multiSelect_) {
        // In single-select mode the mark is the item index: clearing the current item gives -1,
        // and clearing another item changes nothing.
        setItemIndex(v ? index : (itemIndex_ == index ? -1 : itemIndex_));
        return;
    }
    selected_[static_cast<std::size_t>(index)] = v;
    changed(prop::Selected);
}

// -1 tells that the list is not multi-select, whether or not an item is selected.
int ListBox::selCount() const {
    if (!multiSelect_) return -1;
    return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

// In multi-select mode the marks go but itemIndex_ stays where it was.
void ListBox::clearSelection() {
    selected_.assign(static_cast<std::size_t>(items_.count()), false);
    if (!multiSelect_) setItemIndex(-1);
    changed(prop::Selected);
}

void ListBox::selectItem(int index) {
    setItemIndex(index);
    // In multi-select mode setItemIndex leaves the marks alone, so the item is added to those
    // already selected.
    if (multiSelect_ && index >= 0) setSelected(index, true);
    click();
}

} // namespace ui
