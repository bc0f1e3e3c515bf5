/*
 * Looks up a name and a short replacement text for a glyph kind in one fixed table, where the enum
 * value is the row index.
 */
#include "ui/glyphs.h"

namespace ui {

namespace {

struct GlyphInfo {
    std::string_view name;
    std::string_view fallback;
};

constexpr GlyphInfo kGlyphs[] = {
    {"None", ""},          {"First", "|<"},     {"Prior", "<"},       {"Next", ">"},
    {"Last", ">|"},        {"Search", "?"},     {"Filter", "Y"},      {"Refresh", "@"},
    {"Add", "+"},          {"Remove", "-"},     {"Edit", "/"},        {"Delete", "x"},
    {"Attach", "+@"},      {"Open", "..."},     {"Folder", "..."},    {"Save", "S"},
    {"Print", "P"},        {"Preview", "P?"},   {"Export", "=>"},     {"Mail", "@"},
    {"Send", "=>"},        {"OK", "OK"},        {"Cancel", "X"},      {"Exit", "X"},
    {"Help", "?"},         {"Yes", "Y"},        {"No", "N"},          {"SelectAll", "[v]"},
    {"SelectNone", "[ ]"}, {"InvertSelection", "[~]"}, {"Error", "X"}, {"Warning", "!"},
    {"Information", "i"},
};
// This checks the row count only, so the rows must be kept in enum order by hand: Search is 5 and
// takes row 5, "?".
static_assert(sizeof(kGlyphs) / sizeof(kGlyphs[0]) == static_cast<int>(GlyphKind::Information) + 1,
              "one entry per glyph kind");

const GlyphInfo& info(GlyphKind k) {
    const auto i = static_cast<std::size_t>(k);
    // A value outside the table, negatives included since the cast makes them huge, gets the None
    // row.
    return i < sizeof(kGlyphs) / sizeof(kGlyphs[0]) ? kGlyphs[i] : kGlyphs[0];
}

} // namespace

std::string_view glyphKindName(GlyphKind k) { return info(k).name; }
std::string_view glyphFallbackText(GlyphKind k) { return info(k).fallback; }

} // namespace ui
