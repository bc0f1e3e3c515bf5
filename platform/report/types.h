#pragma once
// Basic value types of the report engine: geometry in report units, colours,
// fonts and alignment. A report unit is a screen pixel of the designer
// (1/96 inch); page set-up is given in millimetres.
#include <cstdint>
#include <string>

namespace report {

inline constexpr double kUnitsPerInch = 96.0;
inline constexpr double kMmPerInch = 25.4;

constexpr double mmToUnits(double mm) { return mm * kUnitsPerInch / kMmPerInch; }
constexpr double unitsToMm(double units) { return units * kMmPerInch / kUnitsPerInch; }
constexpr double pointsToUnits(double pt) { return pt * kUnitsPerInch / 72.0; }

struct Rect {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    static constexpr Color rgb(std::uint32_t v) {
        return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v), 255};
    }
    bool operator==(const Color&) const = default;
};

namespace colors {
inline constexpr Color black = Color::rgb(0x000000);
inline constexpr Color white = Color::rgb(0xFFFFFF);
inline constexpr Color silver = Color::rgb(0xC0C0C0);
inline constexpr Color gray = Color::rgb(0x808080);
inline constexpr Color navy = Color::rgb(0x000080);
inline constexpr Color blue = Color::rgb(0x0000FF);
inline constexpr Color red = Color::rgb(0xFF0000);
inline constexpr Color maroon = Color::rgb(0x800000);
inline constexpr Color green = Color::rgb(0x008000);
inline constexpr Color transparent = {0, 0, 0, 0};
} // namespace colors

struct Font {
    std::string family = "DejaVu Sans";
    double size = 8.0;               // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Color color = colors::black;
    bool operator==(const Font&) const = default;
};

enum class Alignment { Left, Center, Right };

// Lines drawn around a printable or a band.
struct Frame {
    bool top = false, bottom = false, left = false, right = false;
    Color color = colors::black;
    double width = 1.0;              // units
    bool any() const { return top || bottom || left || right; }
    static Frame all() { Frame f; f.top = f.bottom = f.left = f.right = true; return f; }
};

} // namespace report
