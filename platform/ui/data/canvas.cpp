/*
 * Records drawing as a list of operations, each with its own copy of the font and brush colour in
 * force at the call, so changing them later doesn't alter what was drawn.
 */
#include "ui/data/canvas.h"

namespace ui::data {

void Canvas::fillRect(const Rect& r) {
    Op op;
    op.kind = Op::Kind::FillRect;
    op.rect = r;
    op.brush = brush.color;
    op.font = font;
    ops_.push_back(std::move(op));
}

void Canvas::textRect(const Rect& r, const std::string& text, Alignment a) {
    Op op;
    op.kind = Op::Kind::Text;
    op.rect = r;
    op.text = text;
    op.brush = brush.color;
    op.font = font;
    op.alignment = a;
    ops_.push_back(std::move(op));
}

// The pointer goes into ops_, so the next drawing call, clear() or reset() can invalidate it.
const Canvas::Op* Canvas::lastText() const {
    for (auto it = ops_.rbegin(); it != ops_.rend(); ++it)
        if (it->kind == Op::Kind::Text) return &*it;
    return nullptr;
}

void Canvas::reset(const Font& f, Color brushColor) {
    ops_.clear();
    font = f;
    brush.color = brushColor;
}

Canvas drawComboItem(ui::ComboBox& combo, int index, const Rect& rect, OwnerDrawState state) {
    Canvas c;
    Font f = combo.font();
    if (state.selected) f.color = clHighlightText;
    c.reset(f, state.selected ? clHighlight : clWindow);
    // An index out of range draws nothing by default, but a handler still receives it and has to
    // check it.
    const bool dentro = index >= 0 && index < combo.items().count();
    if (combo.OnDrawItem) combo.OnDrawItem(&combo, c, index, rect, state);
    else if (dentro) c.textRect(rect, combo.items()[index]);
    return c;
}

} // namespace ui::data
