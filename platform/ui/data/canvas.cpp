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

} // namespace ui::data
