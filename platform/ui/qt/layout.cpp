/*
 * One pass serves both placing and measuring: the same arithmetic runs either way, and only the
 * apply flag decides whether widgets are touched. The visible children that have a widget are
 * gathered first, then the aligned ones cut a shared free rectangle down strip by strip. Client
 * children and the flow work on what remains, so the aligned loop has to finish before them. Each
 * group also records the room it took, and the end combines these records into the size returned.
 */
#include "ui/qt/layout.h"

#include <algorithm>
#include <vector>

#include "ui/qt/peer.h"
#include "ui/stdctrls.h"

namespace ui::qt {

namespace {

// Holds borrowed pointers, good for one arrangeChildren call.
struct Item {
    ui::Control* control;
    Peer* peer;
};

// The size a child takes: its model size where it has one, else what its widget wants.
QSize childSize(const Item& it, int availableWidth) {
    int w = it.control->width();
    int h = it.control->height();
    // With auto-size off, a width of 120 and a height of 0 asks the widget for its size at width
    // 120 and gives 120 by the preferred height. With auto-size on, the widget's answer wins
    // outright.
    if (w > 0 && h > 0 && !it.control->autoSize()) return {w, h};
    QSize pref = it.peer->preferredSize(w > 0 ? w : availableWidth);
    if (it.control->autoSize()) return pref;
    return {w > 0 ? w : pref.width(), h > 0 ? h : pref.height()};
}

// Position (0, 0) counts as no position, so a control put exactly there is flowed instead.
bool placedByPosition(const ui::Control* c) { return c->left() != 0 || c->top() != 0; }

} // namespace

QSize arrangeChildren(Renderer& r, ui::WinControl& parent, QRect area, bool apply, QPoint origin) {
    std::vector<Item> items;
    for (ui::Control* c : parent.controls()) {
        if (!c->visible()) continue;
        Peer* p = r.peerOf(c);
        if (!p || !p->widget()) continue;
        items.push_back({c, p});
    }
    // Skipping an unchanged geometry spares the widget a needless call when nothing moved.
    auto place = [&](const Item& it, QRect g) {
        if (apply && it.peer->widget()->geometry() != g) it.peer->widget()->setGeometry(g);
    };

    QRect free = area;
    int usedTop = 0, usedBottom = 0, usedLeft = 0, usedRight = 0;
    int needWidth = 0;
    // Top and bottom strips are cut first, so they span the full width and the side strips fit
    // between them.
    for (ui::Align a : {ui::Align::Top, ui::Align::Bottom, ui::Align::Left, ui::Align::Right}) {
        for (const Item& it : items) {
            if (it.control->align() != a) continue;
            switch (a) {
            case ui::Align::Top: {
                int h = it.control->height() > 0 ? it.control->height() : it.peer->preferredSize(free.width()).height();
                place(it, QRect(free.left(), free.top(), free.width(), h));
                free.setTop(free.top() + h);
                usedTop += h;
                break;
            }
            case ui::Align::Bottom: {
                int h = it.control->height() > 0 ? it.control->height() : it.peer->preferredSize(free.width()).height();
                // QRect::bottom() is the last row inside, hence the + 1: with rows 0 to 99 and a
                // height of 20, the strip starts at 80 and free then ends at 79.
                place(it, QRect(free.left(), free.bottom() - h + 1, free.width(), h));
                free.setBottom(free.bottom() - h);
                usedBottom += h;
                break;
            }
            case ui::Align::Left: {
                int w = it.control->width() > 0 ? it.control->width() : it.peer->preferredSize(0).width();
                place(it, QRect(free.left(), free.top(), w, std::max(0, free.height())));
                free.setLeft(free.left() + w);
                usedLeft += w;
                break;
            }
            case ui::Align::Right: {
                int w = it.control->width() > 0 ? it.control->width() : it.peer->preferredSize(0).width();
                place(it, QRect(free.right() - w + 1, free.top(), w, std::max(0, free.height())));
                free.setRight(free.right() - w);
                usedRight += w;
                break;
            }
            default: break;
            }
        }
    }
    int clientNeed = 0;
    int stripWidth = 0;   // what the top, bottom and client strips need across
    for (const Item& it : items) {
        if (it.control->align() != ui::Align::Client) continue;
        place(it, free);
        if (!apply) {
            const QSize pref = it.peer->preferredSize(free.width());
            // Client children all get the same rectangle, so their needs are compared, not added
            // up.
            clientNeed = std::max(clientNeed, pref.height());
            stripWidth = std::max(stripWidth, pref.width());
        }
    }
    if (!apply) {
        for (const Item& it : items)
            if (it.control->align() == ui::Align::Top || it.control->align() == ui::Align::Bottom)
                stripWidth = std::max(stripWidth, it.peer->preferredSize(0).width());
    }

    // Unaligned: at their position, or flowed in reading order.
    int explicitBottom = 0;
    // Points into items, which must not grow from here on.
    std::vector<const Item*> flow;
    for (const Item& it : items) {
        ui::Align a = it.control->align();
        if (a != ui::Align::None && a != ui::Align::Custom) continue;
        if (placedByPosition(it.control)) {
            QSize s = childSize(it, 0);
            QRect g(origin.x() + it.control->left(), origin.y() + it.control->top(), s.width(), s.height());
            place(it, g);
            explicitBottom = std::max(explicitBottom, origin.y() - area.top() + it.control->top() + s.height() + kFlowMargin);
            needWidth = std::max(needWidth, origin.x() - area.left() + it.control->left() + s.width() + kFlowMargin);
        } else {
            flow.push_back(&it);
        }
    }
    // A label whose focus control is also flowed travels with it, on its left.
    auto labelFor = [&](const Item* target) -> const Item* {
        for (const Item* f : flow) {
            auto* l = dynamic_cast<ui::Label*>(f->control);
            if (l && l->focusControl() == target->control) return f;
        }
        return nullptr;
    };
    auto isAttachedLabel = [&](const Item* f) {
        auto* l = dynamic_cast<ui::Label*>(f->control);
        if (!l || !l->focusControl()) return false;
        return std::any_of(flow.begin(), flow.end(), [&](const Item* o) { return o->control == l->focusControl(); });
    };
    int x = free.left() + kFlowMargin, y = free.top() + kFlowMargin, rowHeight = 0;
    int right = free.right() - kFlowMargin;
    int flowBottom = 0;
    for (const Item* it : flow) {
        if (isAttachedLabel(it)) continue;
        const Item* label = labelFor(it);
        QSize s = childSize(*it, std::max(40, right - x));
        QSize ls = label ? childSize(*label, 0) : QSize(0, 0);
        int total = s.width() + (label ? ls.width() + kFlowSpacing : 0);
        // Only a row that already holds something wraps, so a child wider than the area stays on
        // its own row. With free 200 wide from 0, right is 191: a child 100 wide sits at 8, the
        // next would run from 114 to 214 and so wraps.
        if (x > free.left() + kFlowMargin && x + total > right) {
            x = free.left() + kFlowMargin;
            y += rowHeight + kFlowSpacing;
            rowHeight = 0;
        }
        int h = std::max(s.height(), ls.height());
        if (label) {
            place(*label, QRect(x, y + (h - ls.height()) / 2, ls.width(), ls.height()));
            x += ls.width() + kFlowSpacing;
        }
        place(*it, QRect(x, y + (h - s.height()) / 2, s.width(), s.height()));
        x += s.width() + kFlowSpacing;
        rowHeight = std::max(rowHeight, h);
        needWidth = std::max(needWidth, x - area.left() + kFlowMargin);
        flowBottom = y + rowHeight + kFlowMargin - free.top();
    }
    // The three share the middle band, so the largest counts. explicitBottom is measured from the
    // area's top and the others from below the top strips: 100 with 30 used on top leaves 70.
    int middle = std::max({flowBottom, explicitBottom - usedTop, clientNeed});
    int height = usedTop + usedBottom + middle;
    int width = std::max(std::max(needWidth, stripWidth) + usedLeft + usedRight, 0);
    return {width, height};
}

} // namespace ui::qt
