#pragma once
// What a button's picture means, for buttons that show a standard picture
// instead of one of their own: the renderer draws each kind with an icon of
// the desktop's icon theme, and a button whose icon cannot be had shows its
// caption, or the kind's short text when it has no caption.
#include <string_view>

namespace ui {

enum class GlyphKind {
    None,
    First, Prior, Next, Last,             // moving through pages or records
    Search, Filter, Refresh,
    Add, Remove, Edit, Delete,
    Attach, Open, Folder, Save, Print, Preview, Export, Mail, Send,
    OK, Cancel, Exit, Help, Yes, No,
    SelectAll, SelectNone, InvertSelection,
    Error, Warning, Information,          // message pictures
};

// The kind's name ("First", "Search" ...), for messages and tests.
std::string_view glyphKindName(GlyphKind k);
// A short text that stands for the kind where no picture can be drawn
// ("|<", "<", ">", ">|", "...", "+", "-" ...); never empty except for None.
std::string_view glyphFallbackText(GlyphKind k);

} // namespace ui
