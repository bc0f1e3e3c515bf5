#include "ui/mask.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"

namespace ui {
namespace {

std::u32string toU32(std::string_view s) {
    std::u16string u = core::toUtf16(s);
    std::u32string r;
    r.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        r += c;
    }
    return r;
}

std::string toU8(std::u32string_view s) {
    std::u16string u;
    for (char32_t c : s) {
        if (c >= 0x10000) {
            c -= 0x10000;
            u += static_cast<char16_t>(0xD800 + (c >> 10));
            u += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            u += static_cast<char16_t>(c);
        }
    }
    return core::toUtf8(u);
}

bool isLetter(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if (c < 0xC0) return false;
    std::string s = toU8(std::u32string(1, c));
    return core::upper(s) != core::lower(s);
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

} // namespace

EditMask::EditMask(std::string_view maskText) : source_(maskText) {
    std::u32string m = toU32(maskText);
    // Split off the fields after unescaped ';'.
    std::vector<std::u32string> fields(1);
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i] == U'\\' && i + 1 < m.size() && fields.size() == 1) {
            fields.back() += m[i];
            fields.back() += m[++i];
            continue;
        }
        if (m[i] == U';' && fields.size() < 3) {
            fields.emplace_back();
            continue;
        }
        fields.back() += m[i];
    }
    if (fields.size() > 1 && !fields[1].empty()) saveLiterals_ = fields[1][0] != U'0';
    if (fields.size() > 2 && !fields[2].empty()) blank_ = fields[2][0];

    Case current = Case::None;
    const std::u32string& p = fields[0];
    for (std::size_t i = 0; i < p.size(); ++i) {
        char32_t c = p[i];
        Cell cell;
        switch (c) {
        case U'!': reverse_ = true; continue;
        case U'>':
            if (i + 1 < p.size() && p[i + 1] == U'<') { current = Case::None; ++i; }
            else current = Case::Upper;
            continue;
        case U'<': current = Case::Lower; continue;
        case U'\\':
            if (i + 1 < p.size()) cell.literal = p[++i];
            else continue;
            break;
        case U'0': cell.input = Input::Digit; break;
        case U'9': cell.input = Input::DigitOpt; break;
        case U'#': cell.input = Input::DigitSign; break;
        case U'L': cell.input = Input::Letter; break;
        case U'l': cell.input = Input::LetterOpt; break;
        case U'A': cell.input = Input::AlphaNum; break;
        case U'a': cell.input = Input::AlphaNumOpt; break;
        case U'C': cell.input = Input::Any; break;
        case U'c': cell.input = Input::AnyOpt; break;
        case U'_': cell.literal = U' '; break;
        case U'/': cell.literal = static_cast<char32_t>(core::FormatSettings::global().dateSeparator); break;
        case U':': cell.literal = static_cast<char32_t>(core::FormatSettings::global().timeSeparator); break;
        default: cell.literal = c; break;
        }
        cell.charCase = current;
        cells_.push_back(cell);
    }
}

bool EditMask::accepts(const Cell& cell, char32_t c) {
    switch (cell.input) {
    case Input::Digit: case Input::DigitOpt: return isDigit(c);
    case Input::DigitSign: return isDigit(c) || c == U'+' || c == U'-';
    case Input::Letter: case Input::LetterOpt: return isLetter(c);
    case Input::AlphaNum: case Input::AlphaNumOpt: return isLetter(c) || isDigit(c);
    case Input::Any: case Input::AnyOpt: return c >= 32;
    case Input::None: return false;
    }
    return false;
}

char32_t EditMask::applyCase(const Cell& cell, char32_t c) {
    if (cell.charCase == Case::None) return c;
    std::string s = toU8(std::u32string(1, c));
    std::u32string r = toU32(cell.charCase == Case::Upper ? core::upper(s) : core::lower(s));
    return r.empty() ? c : r[0];
}

std::u32string EditMask::format(std::u32string_view value, char32_t blank) const {
    std::u32string r;
    std::size_t v = 0;
    for (const Cell& cell : cells_) {
        if (cell.input == Input::None) {
            r += cell.literal;
            if (saveLiterals_ && v < value.size() && value[v] == cell.literal) ++v;
            continue;
        }
        if (v < value.size()) {
            char32_t c = value[v++];
            r += (c == U' ' || c == blank_) ? blank : c;
        } else {
            r += blank;
        }
    }
    return r;
}

std::u32string EditMask::unformat(std::u32string_view shown) const {
    std::u32string r;
    if (saveLiterals_) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            bool input = i < cells_.size() && cells_[i].input != Input::None;
            r += (input && shown[i] == blank_) ? U' ' : shown[i];
        }
        return r;
    }
    for (std::size_t i = 0; i < shown.size() && i < cells_.size(); ++i)
        if (cells_[i].input != Input::None) r += shown[i];
    if (reverse_) {
        std::size_t b = 0;
        while (b < r.size() && r[b] == blank_) ++b;
        r.erase(0, b);
    } else {
        while (!r.empty() && r.back() == blank_) r.pop_back();
    }
    for (char32_t& c : r)
        if (c == blank_) c = U' ';
    return r;
}

bool EditMask::complete(std::u32string_view shown) const {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (!cells_[i].required()) continue;
        if (i >= shown.size() || shown[i] == blank_ || shown[i] == U' ') return false;
    }
    return true;
}

std::string formatMaskText(std::string_view mask, std::string_view value) {
    EditMask m(mask);
    if (m.empty()) return std::string(value);
    return toU8(m.format(toU32(value), U' '));
}

// ---------------------------------------------------------------- CustomMaskEdit

CustomMaskEdit::CustomMaskEdit(Component* owner) : CustomEdit(owner) {}

void CustomMaskEdit::setEditMask(const std::string& m) {
    if (m == mask_.source()) return;
    std::string value = maskedText();
    mask_ = EditMask(m);
    changed("EditMask");
    text_.clear();
    setText(value);
    if (isMasked() && text_.empty()) Control::setText(toU8(mask_.format(U"", mask_.blank())));
}

std::string CustomMaskEdit::editText() const { return text_; }

void CustomMaskEdit::setEditText(const std::string& t) { CustomEdit::setText(t); }

std::string CustomMaskEdit::maskedText() const {
    if (!isMasked()) return text_;
    return toU8(mask_.unformat(toU32(text_)));
}

bool CustomMaskEdit::complete() const { return !isMasked() || mask_.complete(toU32(text_)); }

void CustomMaskEdit::validateEdit() const {
    if (!complete()) throw core::Exception("Invalid input value.  Use escape key to abandon changes");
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
    std::u32string c = toU32(text_);
    if (c.size() < mask_.cells().size()) {
        std::u32string full = mask_.format(U"", mask_.blank());
        c += full.substr(c.size());
    }
    return c;
}

void CustomMaskEdit::storeCells(const std::u32string& shown) {
    Control::setText(toU8(shown));
    selStart_ = caret_;
    selLength_ = 0;
    changed("Selection");
}

void CustomMaskEdit::doEnter() {
    CustomEdit::doEnter();
    caret_ = 0;
}

void CustomMaskEdit::doExit() {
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
    for (std::size_t i = 0; i < cs.size() && i < shown.size(); ++i)
        if (cs[i].input != EditMask::Input::None && shown[i] != mask().blank() && shown[i] != U' ') return false;
    return true;
}

core::DateTime DateEdit::date() const {
    if (empty()) return 0;
    return core::strToDate(core::trim(maskedText()));
}

void DateEdit::setDate(core::DateTime d) {
    if (d == 0) setText({});
    else setText(core::dateToStr(d));
}

void DateEdit::doExit() {
    if (!empty()) (void)date();
    CustomMaskEdit::doExit();
}

} // namespace ui
