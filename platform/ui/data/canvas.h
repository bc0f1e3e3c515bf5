#pragma once
// The drawing surface that grids hand to their draw events: a font and a
// brush the handler may change, and the drawing done on it (kept as a list of
// operations, so that a renderer paints them and tests read them).
#include <string>
#include <vector>

#include "ui/graphics.h"
#include "ui/stdctrls.h"
#include "ui/types.h"

namespace ui::data {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Brush {
    Color color = clWindow;
};

class Canvas {
public:
    struct Op {
        enum class Kind { FillRect, Text };
        Kind kind = Kind::FillRect;
        Rect rect;
        std::string text;   // Text only
        Color brush = clWindow;
        Font font;
        Alignment alignment = Alignment::LeftJustify;
    };

    Font font;
    Brush brush;

    // Fills the rectangle with the brush.
    void fillRect(const Rect& r);
    // Fills the rectangle and writes the text in it with the font.
    void textRect(const Rect& r, const std::string& text, Alignment a = Alignment::LeftJustify);

    const std::vector<Op>& ops() const { return ops_; }
    // The last text drawn (null when none).
    const Op* lastText() const;
    void clear() { ops_.clear(); }
    // Font and brush back to the given defaults, no drawing.
    void reset(const Font& f, Color brushColor);

private:
    std::vector<Op> ops_;
};

// Paints one item of an owner-drawn combo box through its OnDrawItem, on a
// canvas prepared as the platform does (the control's font; a selected item
// on the highlight colour with the highlight text colour), and hands the
// drawing back. Without a handler the item's text is drawn plainly.
Canvas drawComboItem(ui::ComboBox& combo, int index, const Rect& rect, OwnerDrawState state);

} // namespace ui::data
