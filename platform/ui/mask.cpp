/*
 * Lets a user type into a fixed pattern of cells, some for input and some holding literals. The
 * text kept in text_ is what the edit shows, literals and blanks included; the value is derived
 * from it through the mask on reading and laid back into it on setting. Keys work on a UTF-32 copy
 * with one character per cell: cells() fetches it, the handler changes it and moves caret_, and
 * storeCells() writes it back. The date edit builds on this with a fixed mask and turns the value
 * into a date and back.
 */
#include "ui/mask.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"

namespace ui {
namespace {

std::u32string toU32(std::string_view s) { return core::toUtf32(s); }
std::string toU8(std::u32string_view s) { return core::fromUtf32(s); }

} // namespace

// ---------------------------------------------------------------- CustomMaskEdit

CustomMaskEdit::CustomMaskEdit(Component* owner) : CustomEdit(owner) {}

void CustomMaskEdit::setEditMask(const std::string& m) {
    if (m == mask_.source()) return;
    // Must be read before mask_ is replaced, because the shown text can only be taken apart by the
    // mask that laid it out.
    std::string value = maskedText();   // a waiting text is made first
    mask_ = EditMask(m);
    changed(prop::EditMask);
    text_.clear();
    setText(value);
    if (isMasked() && text_.empty()) Control::setText(toU8(mask_.format(U"", mask_.blank())));
}

std::string CustomMaskEdit::editText() const {
    freshenText();
    return text_;
}

// Takes the text as it is to be shown, without laying it into the mask as setText() does.
void CustomMaskEdit::setEditText(const std::string& t) { CustomEdit::setText(t); }

std::string CustomMaskEdit::maskedText() const {
    freshenText();
    if (!isMasked()) return text_;
    // Converted to UTF-32 because the mask counts characters; an accented letter takes two bytes
    // in UTF-8 but one cell.
    return toU8(mask_.unformat(toU32(text_)));
}

bool CustomMaskEdit::complete() const {
    freshenText();
    return !isMasked() || mask_.complete(toU32(text_));
}

void CustomMaskEdit::validateEdit() const {
    if (!complete()) throw core::Exception("Valor de entrada inválido. Use a tecla Esc para abandonar as alterações");
}

void CustomMaskEdit::setText(const std::string& t) {
    if (!isMasked()) {
        CustomEdit::setText(t);
        return;
    }
    CustomEdit::setText(toU8(mask_.format(toU32(t), mask_.blank())));
    caret_ = 0;
}

std::u32string CustomMaskEdit::cells() const {
    freshenText();
    std::u32string c = toU32(text_);
    // Pads a short text with the rest of the empty mask so that each cell index is valid. With
    // "99-9999-9999" and "12-" shown, it appends "____-____".
    if (c.size() < mask_.cells().size()) {
        std::u32string full = mask_.format(U"", mask_.blank());
        c += full.substr(c.size());
    }
    return c;
}

// Callers set caret_ first, since the selection is collapsed onto it here.
void CustomMaskEdit::storeCells(const std::u32string& shown) {
    Control::setText(toU8(shown));
    selStart_ = caret_;
    selLength_ = 0;
    changed(prop::Selection);
}

void CustomMaskEdit::setSelStart(int s) {
    CustomEdit::setSelStart(s);
    // The index may equal the cell count, meaning the caret stands after the last cell.
    if (isMasked()) caret_ = std::min(selStart(), static_cast<int>(mask_.cells().size()));
}

void CustomMaskEdit::doEnter() {
    CustomEdit::doEnter();
    caret_ = 0;
}

void CustomMaskEdit::doExit() {
    // Checked before the base class acts, so the exception stops the exit. An incomplete text that
    // was not modified may be left.
    if (isMasked() && modified()) validateEdit();
    CustomEdit::doExit();
}

void CustomMaskEdit::defaultKeyPress(KeyChar key) {
    if (!isMasked()) {
        CustomEdit::defaultKeyPress(key);
        return;
    }
    if (!canEdit()) return;
    const auto& cs = mask_.cells();
    int n = static_cast<int>(cs.size());
    std::u32string shown = cells();
    auto isInput = [&](int i) { return cs[static_cast<std::size_t>(i)].input != EditMask::Input::None; };
    // A selection is blanked first, input cells only, so literals survive. Backspace ends there;
    // another key goes on to be typed at the start of the selection.
    if (selLength_ > 0) {
        for (int i = selStart_; i < selStart_ + selLength_ && i < n; ++i)
            if (isInput(i)) shown[static_cast<std::size_t>(i)] = mask_.blank();
        caret_ = selStart_;
        selLength_ = 0;
        if (key == 8) {
            storeCells(shown);
            setModified(true);
            return;
        }
    }
    if (key == 8) {
        // Backspace steps left over literals. In "AB-2__" with the caret at 4 it blanks cell 3;
        // the next one passes the "-" at 2 and blanks cell 1.
        int i = caret_ - 1;
        while (i >= 0 && !isInput(i)) --i;
        if (i < 0) return;
        shown[static_cast<std::size_t>(i)] = mask_.blank();
        caret_ = i;
        storeCells(shown);
        setModified(true);
        return;
    }
    if (key < 32) return;
    // Typing finds the next input cell, and a refused character leaves the caret where it was.
    // With mask "LL-000" and the caret at 1, "b" fills cell 1 and the caret skips the "-" to 3.
    int i = caret_;
    while (i < n && !isInput(i)) ++i;
    if (i >= n) return;
    const auto& cell = cs[static_cast<std::size_t>(i)];
    if (!EditMask::accepts(cell, key)) return;
    shown[static_cast<std::size_t>(i)] = EditMask::applyCase(cell, key);
    caret_ = i + 1;
    while (caret_ < n && !isInput(caret_)) ++caret_;
    storeCells(shown);
    setModified(true);
}

void CustomMaskEdit::keyDown(Key& key, Shift shift) {
    if (!isMasked()) {
        CustomEdit::keyDown(key, shift);
        return;
    }
    // Skips CustomEdit's version, as the caret here moves by cells. A key of 0 afterwards means it
    // has been dealt with.
    WinControl::keyDown(key, shift);
    if (key == 0) return;
    int n = static_cast<int>(mask_.cells().size());
    switch (key) {
    case VK_LEFT: caret_ = std::max(0, caret_ - 1); break;
    case VK_RIGHT: caret_ = std::min(n, caret_ + 1); break;
    case VK_HOME: caret_ = 0; break;
    case VK_END: caret_ = n; break;
    case VK_DELETE: {
        if (!canEdit()) break;
        std::u32string shown = cells();
        // Delete blanks the cell at the caret without pulling later characters left, since each
        // belongs to its own cell.
        if (caret_ < n && mask_.cells()[static_cast<std::size_t>(caret_)].input != EditMask::Input::None) {
            shown[static_cast<std::size_t>(caret_)] = mask_.blank();
            storeCells(shown);
            setModified(true);
        }
        break;
    }
    default: return;
    }
    selStart_ = caret_;
    selLength_ = 0;
}

// ---------------------------------------------------------------- DateEdit

DateEdit::DateEdit(Component* owner) : CustomMaskEdit(owner) { setEditMask("!99/99/9999;1;_"); }

bool DateEdit::empty() const {
    std::u32string shown = toU32(editText());
    const auto& cs = mask().cells();
    // Only input cells count, so the slashes alone do not make the edit filled; a typed space
    // counts as blank.
    for (std::size_t i = 0; i < cs.size() && i < shown.size(); ++i)
        if (cs[i].input != EditMask::Input::None && shown[i] != mask().blank() && shown[i] != U' ') return false;
    return true;
}

core::DateTime DateEdit::date() const {
    // Tested before parsing, since an empty edit still yields its slashes as text.
    if (empty()) return 0;
    return core::strToDate(core::trim(maskedText()));
}

void DateEdit::setDate(core::DateTime d) {
    if (d == 0) setText({});
    else setText(core::dateToStr(d));
}

void DateEdit::doExit() {
    // The date is parsed only for the exception it throws, which keeps the focus here; this
    // happens even when the text was not modified.
    if (!empty()) (void)date();
    CustomMaskEdit::doExit();
}

} // namespace ui
