#pragma once
// Shortcut texts ("Ins", "Alt+Enter", "Ctrl+Del", "F3") and "&" accelerators.
#include <string>
#include <string_view>

#include "ui/types.h"

namespace ui {

// "Ctrl+F" -> scCtrl | 'F'. Names compare without regard to case; an empty or
// unknown text gives scNone.
ShortCut textToShortCut(std::string_view text);
// scCtrl | VK_DELETE -> "Ctrl+Del"; scNone -> "".
std::string shortCutToText(ShortCut sc);
inline Key shortCutKey(ShortCut sc) { return static_cast<Key>(sc & 0x0FFF); }
Shift shortCutShift(ShortCut sc);

// "&Novo" -> "Novo"; "&&" stands for one "&".
std::string stripAccelerator(std::string_view caption);
// The accelerator letter in upper case ('N' for "&Novo"), or 0 when there is none.
char32_t acceleratorOf(std::string_view caption);

} // namespace ui
