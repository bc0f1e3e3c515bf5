#pragma once
// Edit masks in the platform's syntax ("99-9999-9999;0;_", "!99/99/9999;1;_").
//
// Mask characters: 0 digit (required), 9 digit, # digit or sign, L letter
// (required), l letter, A letter or digit (required), a letter or digit, C any
// character (required), c any character, > upper case from here, < lower case,
// <> no case change, \ the next character is literal, ! blanks trimmed at the
// start instead of the end, _ a literal blank, ':' and '/' the time and date
// separators; anything else is a literal. After the first unescaped ';' comes 1
// (the value keeps the literals, the default) or 0; after the second, the
// blank character (default '_') that marks positions with nothing typed.
//
// The mask works on characters, not bytes: "Ç" fills one position.
#include <string>
#include <string_view>
#include <vector>

namespace core {

class EditMask {
public:
    enum class Input { None, Digit, DigitOpt, DigitSign, Letter, LetterOpt, AlphaNum, AlphaNumOpt, Any, AnyOpt };
    enum class Case { None, Upper, Lower };
    struct Cell {
        Input input = Input::None;   // None: a literal
        char32_t literal = 0;
        Case charCase = Case::None;
        bool required() const {
            return input == Input::Digit || input == Input::Letter || input == Input::AlphaNum || input == Input::Any;
        }
    };

    EditMask() = default;
    explicit EditMask(std::string_view mask);
    static EditMask parse(std::string_view mask) { return EditMask(mask); }

    bool empty() const { return cells_.empty(); }
    const std::string& source() const { return source_; }
    const std::vector<Cell>& cells() const { return cells_; }
    // Number of character positions of the mask (literals included).
    int length() const { return static_cast<int>(cells_.size()); }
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

// The platform's FormatMaskText: the value laid into the mask, positions with
// nothing typed shown as spaces. Without a mask the value comes back as is.
std::string formatMaskText(std::string_view mask, std::string_view value);

// The value as a field with an edit mask displays it: laid into the mask with
// the mask's case applied, positions with nothing typed shown as the blank
// character, and characters beyond the mask kept rather than lost.
std::string maskDisplayText(std::string_view mask, std::string_view value);

// The value behind a text shown through the mask. A mask that does not keep
// literals gives the typed characters only (literals and blanks removed); one
// that keeps them gives the text with blanks as spaces, trimmed on the right.
std::string maskedValue(std::string_view mask, std::string_view text);

// UTF-8 <-> UTF-32, as the masks count characters.
std::u32string toUtf32(std::string_view utf8);
std::string fromUtf32(std::u32string_view text);

} // namespace core
