#pragma once
// Placing a container's children the way the window library does: aligned
// controls first (top, bottom, left, right, in component order, each taking
// its strip off the free rectangle), then the client-aligned ones filling
// what is left; unaligned controls at their own position when they have one,
// else flowed in reading order with a label kept beside its control.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace ui {
class WinControl;
}

namespace ui::qt {

class Renderer;

// Spacing of the flowed controls and of the container's edge.
inline constexpr int kFlowMargin = 8;
inline constexpr int kFlowSpacing = 6;

// Places (when `apply`) the children's widgets inside `area` (container
// coordinates) and answers the size the children need. Aligned and flowed
// children fill `area`; a child with a position of its own counts it from
// `origin` (the container's top-left corner, see Peer::childOrigin).
QSize arrangeChildren(Renderer& r, ui::WinControl& parent, QRect area, bool apply, QPoint origin = QPoint(0, 0));

} // namespace ui::qt
