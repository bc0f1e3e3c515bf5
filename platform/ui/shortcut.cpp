/*
 * Converts keyboard shortcuts between their text, such as "Ctrl+F5", and a ShortCut value that
 * holds a key code together with modifier bits, and reads the '&' marks in captions. One table of
 * key names serves both directions, so a text that is written can be read back. Input that is not
 * understood gives scNone, an empty string or 0, not an error.
 */
#include "ui/shortcut.h"

#include <cctype>

#include "core/utf.h"
#include "ui/component.h"

namespace ui {
namespace {

struct KeyName {
    Key key;
    const char* name;
};

constexpr KeyName kKeys[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"}, {VK_ESCAPE, "Esc"}, {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"}, {VK_HOME, "Home"}, {VK_LEFT, "Left"},
    {VK_UP, "Up"}, {VK_RIGHT, "Right"}, {VK_DOWN, "Down"}, {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};

// F-keys are numbered from VK_F1, so VK_F1 + 4 gives "F5". An empty result means the key has no
// name.
std::string keyName(Key k) {
    for (const auto& kn : kKeys)
        if (kn.key == k) return kn.name;
    if (k >= VK_F1 && k <= VK_F12) return "F" + std::to_string(k - VK_F1 + 1);
    if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return std::string(1, static_cast<char>(k));
    return {};
}

Key keyFromName(std::string_view n) {
    for (const auto& kn : kKeys)
        if (sameName(n, kn.name)) return kn.key;
    // Long spellings are understood when reading, but the table's short ones are written.
    if (sameName(n, "Escape")) return VK_ESCAPE;
    if (sameName(n, "Return")) return VK_RETURN;
    if (sameName(n, "Insert")) return VK_INSERT;
    if (sameName(n, "Delete")) return VK_DELETE;
    // Two characters at least, so a lone "F" is the letter key. "F12" gives 12 and so VK_F1 + 11;
    // "F0", "F13" and "Fx" give 0.
    if (n.size() >= 2 && (n[0] == 'F' || n[0] == 'f')) {
        int v = 0;
        for (std::size_t i = 1; i < n.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(n[i]))) return 0;
            v = v * 10 + (n[i] - '0');
        }
        if (v >= 1 && v <= 12) return static_cast<Key>(VK_F1 + v - 1);
        return 0;
    }
    if (n.size() == 1 && std::isalnum(static_cast<unsigned char>(n[0])))
        return static_cast<Key>(std::toupper(static_cast<unsigned char>(n[0])));
    return 0;
}

} // namespace

ShortCut textToShortCut(std::string_view text) {
    ShortCut mods = 0;
    std::string_view rest = text;
    for (;;) {
        auto plus = rest.find('+');
        // A '+' at the very end splits nothing off, so "Ctrl+" is looked up whole as a key name
        // and gives scNone.
        if (plus == std::string_view::npos || plus + 1 >= rest.size()) break;
        std::string_view mod = rest.substr(0, plus);
        if (sameName(mod, "Shift")) mods |= scShift;
        else if (sameName(mod, "Ctrl")) mods |= scCtrl;
        else if (sameName(mod, "Alt")) mods |= scAlt;
        else return scNone;
        rest = rest.substr(plus + 1);
    }
    Key k = keyFromName(rest);
    if (k == 0) return scNone;
    return static_cast<ShortCut>(k | mods);
}

std::string shortCutToText(ShortCut sc) {
    if (sc == scNone) return {};
    std::string name = keyName(shortCutKey(sc));
    // Modifiers without a nameable key give no text at all, rather than a bare "Ctrl+".
    if (name.empty()) return {};
    std::string r;
    if (sc & scShift) r += "Shift+";
    if (sc & scCtrl) r += "Ctrl+";
    if (sc & scAlt) r += "Alt+";
    return r + name;
}

Shift shortCutShift(ShortCut sc) {
    Shift s = Shift::None;
    if (sc & scShift) s = s | Shift::Shift;
    if (sc & scCtrl) s = s | Shift::Ctrl;
    if (sc & scAlt) s = s | Shift::Alt;
    return s;
}

// "Save && &Close" becomes "Save & Close": a doubled mark stands for one '&', a single one is
// dropped, even at the end.
std::string stripAccelerator(std::string_view caption) {
    std::string r;
    r.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') { r += '&'; ++i; }
            continue;
        }
        r += caption[i];
    }
    return r;
}

char32_t acceleratorOf(std::string_view caption) {
    // The bound leaves out a final '&', which marks nothing.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        // Skips both marks of a pair, or the second would count as an accelerator.
        if (caption[i + 1] == '&') { ++i; continue; }
        // Decode one UTF-8 character after the '&' and upper-case it.
        std::size_t len = 1;
        auto c0 = static_cast<unsigned char>(caption[i + 1]);
        // The lead byte tells the length: 0xC3 starts a character of two bytes. Upper-casing needs
        // the whole sequence.
        if (c0 >= 0xF0) len = 4; else if (c0 >= 0xE0) len = 3; else if (c0 >= 0xC0) len = 2;
        std::string up = core::upper(caption.substr(i + 1, len));
        std::u16string u = core::toUtf16(up);
        return u.empty() ? 0 : static_cast<char32_t>(u[0]);
    }
    return 0;
}

} // namespace ui
