#pragma once
// Colours (the platform's packed 0x00BBGGRR numbers and its named system
// colours), fonts and pictures.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// A colour: 0x00BBGGRR for a plain colour, 0xFF0000nn for system colour nn,
// clNone / clDefault for the two special values.
using Color = std::int32_t;

constexpr Color rgb(int r, int g, int b) { return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }

inline constexpr Color clBlack = 0x000000;
inline constexpr Color clMaroon = 0x000080;
inline constexpr Color clGreen = 0x008000;
inline constexpr Color clOlive = 0x008080;
inline constexpr Color clNavy = 0x800000;
inline constexpr Color clPurple = 0x800080;
inline constexpr Color clTeal = 0x808000;
inline constexpr Color clGray = 0x808080;
inline constexpr Color clSilver = 0xC0C0C0;
inline constexpr Color clRed = 0x0000FF;
inline constexpr Color clLime = 0x00FF00;
inline constexpr Color clYellow = 0x00FFFF;
inline constexpr Color clBlue = 0xFF0000;
inline constexpr Color clFuchsia = 0xFF00FF;
inline constexpr Color clAqua = 0xFFFF00;
inline constexpr Color clLtGray = 0xC0C0C0;
inline constexpr Color clDkGray = 0x808080;
inline constexpr Color clWhite = 0xFFFFFF;
inline constexpr Color clMoneyGreen = 0xC0DCC0;
inline constexpr Color clSkyBlue = 0xF0CAA6;
inline constexpr Color clCream = 0xF0FBFF;
inline constexpr Color clMedGray = 0xA4A0A0;
inline constexpr Color clNone = 0x1FFFFFFF;
inline constexpr Color clDefault = 0x20000000;

inline constexpr Color clSystemColor = static_cast<Color>(0xFF000000u);
constexpr Color systemColor(int index) { return static_cast<Color>(0xFF000000u | static_cast<std::uint32_t>(index)); }
inline constexpr Color clScrollBar = systemColor(0);
inline constexpr Color clBackground = systemColor(1);
inline constexpr Color clActiveCaption = systemColor(2);
inline constexpr Color clInactiveCaption = systemColor(3);
inline constexpr Color clMenu = systemColor(4);
inline constexpr Color clWindow = systemColor(5);
inline constexpr Color clWindowFrame = systemColor(6);
inline constexpr Color clMenuText = systemColor(7);
inline constexpr Color clWindowText = systemColor(8);
inline constexpr Color clCaptionText = systemColor(9);
inline constexpr Color clActiveBorder = systemColor(10);
inline constexpr Color clInactiveBorder = systemColor(11);
inline constexpr Color clAppWorkSpace = systemColor(12);
inline constexpr Color clHighlight = systemColor(13);
inline constexpr Color clHighlightText = systemColor(14);
inline constexpr Color clBtnFace = systemColor(15);
inline constexpr Color clBtnShadow = systemColor(16);
inline constexpr Color clGrayText = systemColor(17);
inline constexpr Color clBtnText = systemColor(18);
inline constexpr Color clInactiveCaptionText = systemColor(19);
inline constexpr Color clBtnHighlight = systemColor(20);
inline constexpr Color cl3DDkShadow = systemColor(21);
inline constexpr Color cl3DLight = systemColor(22);
inline constexpr Color clInfoText = systemColor(23);
inline constexpr Color clInfoBk = systemColor(24);
inline constexpr Color clHotLight = systemColor(26);
inline constexpr Color clGradientActiveCaption = systemColor(27);
inline constexpr Color clGradientInactiveCaption = systemColor(28);
inline constexpr Color clMenuHighlight = systemColor(29);
inline constexpr Color clMenuBar = systemColor(30);

bool isSystemColor(Color c);
// The plain 0x00BBGGRR value a colour is drawn with (system colours resolved
// with the classic desktop scheme; clNone and clDefault give white).
std::uint32_t colorToRGB(Color c);
// Red, green and blue parts of a plain value.
inline int redOf(std::uint32_t bgr) { return static_cast<int>(bgr & 0xFF); }
inline int greenOf(std::uint32_t bgr) { return static_cast<int>((bgr >> 8) & 0xFF); }
inline int blueOf(std::uint32_t bgr) { return static_cast<int>((bgr >> 16) & 0xFF); }

// Name table: "clRed" <-> clRed. Names compare without regard to case.
std::optional<Color> identToColor(std::string_view name);
std::optional<std::string> colorToIdent(Color c);
// The name when the colour has one, else "$00BBGGRR" in hexadecimal.
std::string colorToString(Color c);
// A name ("clRed", also without the "cl" prefix: "Red"), a decimal number
// ("255", "-16777201") or a hexadecimal one ("$0000FF", "0x0000FF").
// Throws core::ConvertError for anything else.
Color stringToColor(std::string_view text);
std::optional<Color> tryStringToColor(std::string_view text);

enum class FontStyle : std::uint8_t { None = 0, Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
constexpr FontStyle operator|(FontStyle a, FontStyle b) { return static_cast<FontStyle>(static_cast<int>(a) | static_cast<int>(b)); }
constexpr FontStyle operator&(FontStyle a, FontStyle b) { return static_cast<FontStyle>(static_cast<int>(a) & static_cast<int>(b)); }
constexpr bool has(FontStyle set, FontStyle flag) { return (static_cast<int>(set) & static_cast<int>(flag)) != 0; }

struct Font {
    std::string name = "Tahoma";
    int size = 8;            // points; the pixel height at 96 dpi is size * 96 / 72
    Color color = clWindowText;
    FontStyle style = FontStyle::None;
    int charset = 1;         // DEFAULT_CHARSET

    // Pixel height (the platform's negative Height) for a point size and back.
    int height() const { return -(size * 96 + 36) / 72; }
    void setHeight(int h);   // negative: pixels, as the platform's Height
    bool bold() const { return has(style, FontStyle::Bold); }
    bool operator==(const Font& o) const {
        return name == o.name && size == o.size && color == o.color && style == o.style && charset == o.charset;
    }
    bool operator!=(const Font& o) const { return !(*this == o); }
};

// A picture: the bytes of an image file (BMP, PNG, JPEG, ICO); the renderer decodes it.
struct Picture {
    std::vector<std::uint8_t> data;
    std::string format;      // "bmp", "png", "jpeg", "ico" or empty
    int width = 0, height = 0;
    bool empty() const { return data.empty(); }
    // Reads a file; throws core::Exception when it cannot be read.
    void loadFromFile(const std::string& path);
    void clear() { data.clear(); format.clear(); width = height = 0; }
    bool operator==(const Picture& o) const { return data == o.data && format == o.format; }
    bool operator!=(const Picture& o) const { return !(*this == o); }
};

// Guesses an image format from its first bytes ("png", "jpeg", "bmp", "ico", "gif" or "").
std::string sniffImageFormat(const std::vector<std::uint8_t>& data);

} // namespace ui
