#pragma once
// Edit masks in the platform's syntax: "mask;save-literals;blank".
//
// Mask characters: 0 digit, 9 optional digit, # digit or sign, L letter,
// l optional letter, A letter or digit, a optional letter or digit, C any
// character, c optional character; "\" makes the next character literal;
// ">" upper case and "<" lower case from there on ("<>" ends either); a
// leading "!" is accepted and ignored. Everything else is a literal.
// Save-literals "0" means the stored value holds only the typed characters;
// the blank character (default "_") marks positions with nothing typed.
#include <string>
#include <string_view>

namespace db {

struct EditMask {
    std::string mask;       // the mask part
    bool saveLiterals = true;
    char blank = '_';

    static EditMask parse(std::string_view text);
    // Number of character positions of the mask (literals included).
    int length() const;
};

// The value as the mask shows it. A value stored without literals gets them
// put in; positions past the end of the value show the blank character.
std::string formatMaskText(std::string_view editMask, std::string_view value);

// The typed characters of a text shown through the mask (literals and blank
// characters removed) when the mask does not save literals; the text with
// blanks turned into spaces and trimmed on the right otherwise.
std::string maskedValue(std::string_view editMask, std::string_view text);

} // namespace db
