#pragma once
// Edit masks in the platform's syntax ("99-9999-9999;0;_", "!99/99/9999;1;_")
// and the masked edits that use them.
//
// Mask characters: 0 digit (required), 9 digit, # digit or sign, L letter
// (required), l letter, A letter or digit (required), a letter or digit, C any
// character (required), c any character, > upper case from here, < lower case,
// <> no case change, \ the next character is literal, ! blanks trimmed at the
// start instead of the end, _ a literal blank, ':' and '/' the time and date
// separators; anything else is a literal. After the first ';' comes 1 (the
// text keeps the literals, the default) or 0; after the second, the blank
// character (default '_').
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "ui/stdctrls.h"

namespace ui {

class EditMask {
public:
    enum class Input { None, Digit, DigitOpt, DigitSign, Letter, LetterOpt, AlphaNum, AlphaNumOpt, Any, AnyOpt };
    enum class Case { None, Upper, Lower };
    struct Cell {
        Input input = Input::None;   // None: a literal
        char32_t literal = 0;
        Case charCase = Case::None;
        bool required() const { return input == Input::Digit || input == Input::Letter || input == Input::AlphaNum || input == Input::Any; }
    };

    EditMask() = default;
    explicit EditMask(std::string_view mask);

    bool empty() const { return cells_.empty(); }
    const std::string& source() const { return source_; }
    const std::vector<Cell>& cells() const { return cells_; }
    bool saveLiterals() const { return saveLiterals_; }
    char32_t blank() const { return blank_; }
    bool reverse() const { return reverse_; }

    // Does the character fit the cell? (Case is not judged here.)
    static bool accepts(const Cell& cell, char32_t c);
    static char32_t applyCase(const Cell& cell, char32_t c);

    // The text shown in the edit for a value (literals in place, missing
    // characters as `blank`). A value of a mask that keeps literals holds them.
    std::u32string format(std::u32string_view value, char32_t blank) const;
    // The value of a shown text: literals removed unless kept, blanks at the
    // end (at the start with '!') dropped, other blanks as spaces.
    std::u32string unformat(std::u32string_view editText) const;
    // True when every required cell of the shown text holds a character.
    bool complete(std::u32string_view editText) const;

private:
    std::string source_;
    std::vector<Cell> cells_;
    bool saveLiterals_ = true;
    char32_t blank_ = U'_';
    bool reverse_ = false;
};

// The platform's FormatMaskText: the value laid into the mask with blanks as spaces.
std::string formatMaskText(std::string_view mask, std::string_view value);

class CustomMaskEdit : public CustomEdit {
    VELTA_UI_CLASS("TCustomMaskEdit", CustomEdit)
public:
    explicit CustomMaskEdit(Component* owner = nullptr);
    const std::string& editMask() const { return mask_.source(); }
    void setEditMask(const std::string& mask);
    const EditMask& mask() const { return mask_; }
    bool isMasked() const { return !mask_.empty(); }
    // What the edit shows: literals and blank characters included.
    std::string editText() const;
    void setEditText(const std::string& t);
    // The value: see EditMask::unformat; literals kept when the mask says so.
    std::string maskedText() const;
    // Throws core::Exception when a required character is missing.
    void validateEdit() const;
    bool complete() const;

    // Text is the masked value; setting it lays the value into the mask.
    std::string text() const override { return maskedText(); }
    void setText(const std::string& t) override;
    void doExit() override;   // a modified, incomplete text refuses to let the focus go

protected:
    void defaultKeyPress(KeyChar key) override;
    void keyDown(Key& key, Shift shift) override;
    void doEnter() override;

private:
    std::u32string cells() const;
    void storeCells(const std::u32string& shown);
    EditMask mask_;
    int caret_ = 0;   // cell index while typing
};

// The plain edit with a mask. Its Text is the masked value (maskedText()).
class MaskEdit : public CustomMaskEdit {
    VELTA_UI_CLASS("TMaskEdit", CustomMaskEdit)
public:
    explicit MaskEdit(Component* owner = nullptr) : CustomMaskEdit(owner) {}
};

// A date typed as dd/mm/yyyy.
class DateEdit : public CustomMaskEdit {
    VELTA_UI_CLASS("TDateEdit", CustomMaskEdit)
public:
    explicit DateEdit(Component* owner = nullptr);
    // 0 when the edit is empty; throws core::ConvertError when the text is not a date.
    core::DateTime date() const;
    // 0 empties the edit.
    void setDate(core::DateTime d);
    bool empty() const;
    void doExit() override;   // an invalid date refuses to let the focus go
};

} // namespace ui
