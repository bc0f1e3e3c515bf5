/*
 * Turns colour text into packed colour numbers and back, resolves system colours to drawable
 * values, converts font heights to points and loads image files. Parsing tries identToColor first
 * and then reads a number; colorToString goes the other way, with a hexadecimal form that the
 * parser accepts again. Both directions share one name table. Loading a picture keeps the raw
 * bytes, and only PNG and BMP headers are read for the size.
 */
#include "ui/graphics.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/ascii.h"
#include "core/errors.h"

namespace ui {
namespace {

// Each name has to start with a two-character prefix, because identToColor drops two characters to
// match the short form.
struct NamedColor {
    const char* name;
    Color color;
};

// Order matters for colorToIdent: the first name of a value wins (clGray before clDkGray).
constexpr NamedColor kColors[] = {
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen}, {"clSkyBlue", clSkyBlue}, {"clCream", clCream}, {"clMedGray", clMedGray},
    {"clLtGray", clLtGray}, {"clDkGray", clDkGray},
    {"clScrollBar", clScrollBar}, {"clBackground", clBackground}, {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption}, {"clMenu", clMenu}, {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame}, {"clMenuText", clMenuText}, {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText}, {"clActiveBorder", clActiveBorder}, {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace}, {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow}, {"clGrayText", clGrayText},
    {"clBtnText", clBtnText}, {"clInactiveCaptionText", clInactiveCaptionText}, {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight}, {"clInfoText", clInfoText}, {"clInfoBk", clInfoBk},
    {"clHotLight", clHotLight}, {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption}, {"clMenuHighlight", clMenuHighlight},
    {"clMenuBar", clMenuBar}, {"clNone", clNone}, {"clDefault", clDefault},
};

// The classic desktop scheme, 0x00BBGGRR, indexed by system colour number.
constexpr std::array<std::uint32_t, 31> kSystem = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
};

std::string lowerAscii(std::string_view s) { return core::ascii::lower(s); }

} // namespace

// The whole top byte must be set, so clNone (0x1FFFFFFF) and clDefault (0x20000000) do not count
// as system colours.
bool isSystemColor(Color c) { return (static_cast<std::uint32_t>(c) & 0xFF000000u) == 0xFF000000u; }

std::uint32_t colorToRGB(Color c) {
    if (isSystemColor(c)) {
        auto idx = static_cast<std::uint32_t>(c) & 0xFFu;
        // clBtnFace, 0xFF00000F, gives index 15 and so 0xF0F0F0; an index of 31 or more gives
        // black.
        return idx < kSystem.size() ? kSystem[idx] : 0;
    }
    if (c == clNone || c == clDefault) return 0xFFFFFF;
    return static_cast<std::uint32_t>(c) & 0xFFFFFFu;
}

std::optional<Color> identToColor(std::string_view name) {
    std::string n = lowerAscii(name);
    for (const auto& nc : kColors) {
        std::string cand = lowerAscii(nc.name);
        if (n == cand || n == cand.substr(2)) return nc.color;
    }
    return std::nullopt;
}

std::optional<std::string> colorToIdent(Color c) {
    // Compares the packed number, not the drawn colour: clWindow and clWhite both draw as 0xFFFFFF
    // but keep their own names.
    for (const auto& nc : kColors)
        if (nc.color == c) return std::string(nc.name);
    return std::nullopt;
}

std::string colorToString(Color c) {
    if (auto n = colorToIdent(c)) return *n;
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(c));
    return buf;
}

std::optional<Color> tryStringToColor(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    std::string_view t = text.substr(b, e - b);
    if (t.empty()) return std::nullopt;
    if (auto c = identToColor(t)) return c;
    bool neg = false;
    std::size_t i = 0;
    if (t[0] == '-' || t[0] == '+') { neg = t[0] == '-'; i = 1; }
    int base = 10;
    if (i < t.size() && t[i] == '$') { base = 16; ++i; }
    else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) { base = 16; i += 2; }
    // A sign or base prefix with no digits after it, such as "-", "$" or "0x", is rejected.
    if (i >= t.size()) return std::nullopt;
    std::uint64_t v = 0;
    for (; i < t.size(); ++i) {
        int d;
        char ch = t[i];
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(ch))) d = std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10;
        else return std::nullopt;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Checked after each digit, so v stays within 32 bits between steps and the 64-bit
        // multiplication cannot overflow.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    auto u = static_cast<std::uint32_t>(v);
    // Negation wraps to the 32-bit pattern: "-16777201" becomes 0xFF00000F, which is clBtnFace.
    if (neg) u = static_cast<std::uint32_t>(-static_cast<std::int64_t>(v));
    return static_cast<Color>(u);
}

Color stringToColor(std::string_view text) {
    if (auto c = tryStringToColor(text)) return *c;
    throw core::ConvertError("'" + std::string(text) + "' não é um valor inteiro válido");
}

void Font::setHeight(int h) {
    int px = h < 0 ? -h : h;
    // Adding 48, half of 96, rounds to the nearest point: 11 or -11 gives (792 + 48) / 96 = 8, and
    // height() turns 8 back into -11.
    size = (px * 72 + 48) / 96;
}

void Picture::loadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Thrown before any member is touched, so a failed open leaves the previous picture in place.
    if (!in) throw core::Exception("Cannot open file \"" + path + "\"");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    data = std::move(bytes);
    format = sniffImageFormat(data);
    // Drops the old size first; formats other than PNG and BMP, and files too short for the
    // header, stay at 0 by 0.
    width = height = 0;
    if (format == "png" && data.size() >= 24) {
        // PNG stores width and height big-endian at offsets 16 and 20, hence the 24-byte minimum;
        // BMP below is little-endian at 18 and 22.
        width = (data[16] << 24) | (data[17] << 16) | (data[18] << 8) | data[19];
        height = (data[20] << 24) | (data[21] << 16) | (data[22] << 8) | data[23];
    } else if (format == "bmp" && data.size() >= 26) {
        width = data[18] | (data[19] << 8) | (data[20] << 16) | (data[21] << 24);
        height = data[22] | (data[23] << 8) | (data[24] << 16) | (data[25] << 24);
        // A negative BMP height marks rows stored top to bottom; the size is its magnitude.
        if (height < 0) height = -height;
    }
}

// Each length test comes before the byte reads, since the vector may be empty. The formats differ
// in their first byte, so the order of the tests does not affect the result.
std::string sniffImageFormat(const std::vector<std::uint8_t>& d) {
    if (d.size() >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') return "png";
    if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return "jpeg";
    if (d.size() >= 2 && d[0] == 'B' && d[1] == 'M') return "bmp";
    if (d.size() >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0) return "ico";
    if (d.size() >= 4 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F' && d[3] == '8') return "gif";
    return {};
}

} // namespace ui
