/*
 * Walks the control tree of a form and collects visible layout faults, such as children outside
 * their parent, overlapping siblings, empty buttons and cut text. checkLayout() starts a Walker at
 * the form; container() handles one parent, calls control() for its shown children and recurses
 * into those that can hold controls. Bounds, captions and text widths come from the LayoutProbe,
 * so the result depends on what it reports. The faults gather in one vector, which describe()
 * turns into lines of text.
 */
#include "ui/testing/layout_check.h"

#include <algorithm>
#include <sstream>

#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/stdctrls.h"

namespace ui::testing {

namespace {

std::string rectText(const LayoutRect& r) {
    std::ostringstream s;
    s << "(" << r.left << "," << r.top << " " << r.width() << "x" << r.height() << ")";
    return s.str();
}

// Gives a path such as Main.Panel1.<Button>, where an unnamed control shows its class name in
// angle brackets. The loop stops at the form, whose name is put in front at the end.
std::string pathOf(const Control& c, const Form& form) {
    std::string path = c.name().empty() ? "<" + c.className() + ">" : c.name();
    for (const WinControl* p = c.parent(); p && p != &form; p = p->parent())
        path = (p->name().empty() ? "<" + p->className() + ">" : p->name()) + "." + path;
    return form.name() + "." + path;
}

bool contains(const LayoutRect& outer, const LayoutRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// Strict comparisons let neighbours touch: spans 0 to 10 and 10 to 20 give 10 < 10, which is
// false.
bool overlaps(const LayoutRect& a, const LayoutRect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Decorations drawn under the controls they frame or carry: bevels, and a
// picture that fills its parent as a backdrop.
bool decoration(const Control& c) {
    if (dynamic_cast<const Bevel*>(&c)) return true;
    return dynamic_cast<const Image*>(&c) && c.align() == Align::Client;
}

struct Walker {
    const Form& form;
    const LayoutProbe& probe;
    std::vector<LayoutFault> faults;

    void add(LayoutFaultKind k, const Control& c, std::string detail, const Control* other = nullptr) {
        faults.push_back({k, pathOf(c, form), other ? pathOf(*other, form) : std::string(), std::move(detail), {}});
    }

    void container(const WinControl& parent) {
        const std::optional<LayoutRect> area = probe.clientArea(parent);
        std::vector<std::pair<const Control*, ControlView>> shown;
        for (const Control* c : parent.controls()) {
            // A control that is hidden or has no view from the probe is skipped with everything
            // inside it, since the recursion comes after both tests.
            if (!c->visible()) continue;
            std::optional<ControlView> v = probe.view(*c);
            if (!v) continue;
            control(*c, *v);
            if (area && !contains(*area, v->bounds))
                add(LayoutFaultKind::OutsideParent, *c, rectText(v->bounds) + " outside " + rectText(*area));
            shown.emplace_back(c, *v);
            if (auto* wc = dynamic_cast<const WinControl*>(c)) container(*wc);
        }
        // Only siblings are compared, each pair once, and the fault names the earlier control
        // first.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const auto& [a, va] = shown[i];
                const auto& [b, vb] = shown[j];
                // Decorations are exempt from the overlap test only; the other checks were made in
                // the loop above.
                if (decoration(*a) || decoration(*b)) continue;
                if (va.bounds.width() <= 0 || va.bounds.height() <= 0 || vb.bounds.width() <= 0 || vb.bounds.height() <= 0)
                    continue;
                if (overlaps(va.bounds, vb.bounds))
                    add(LayoutFaultKind::Overlap, *a, rectText(va.bounds) + " and " + rectText(vb.bounds), b);
            }
        }
    }

    void control(const Control& c, const ControlView& v) {
        // A button gets at most one of these two faults: the second branch is reached only by a
        // button that has a caption.
        if (isButton(c) && v.caption.empty() && !v.picture) add(LayoutFaultKind::BlankButton, c, "no caption, no picture");
        else if (isButton(c) && !v.frame && !v.picture)
            add(LayoutFaultKind::BareButton, c, "\"" + v.caption + "\" drawn flat with no frame and no picture");
        // An exact fit passes: a width of 50 in a room of 50 is fine, 51 is reported.
        if (!v.text.empty() && v.textWidth > v.textRoom) {
            std::ostringstream s;
            s << "\"" << v.text << "\" needs " << v.textWidth << ", has " << v.textRoom;
            add(LayoutFaultKind::TextCut, c, s.str());
        }
        for (const std::string& h : v.cutHeaders) add(LayoutFaultKind::HeaderCut, c, h);
        if (!v.caption.empty() && (v.captionWidth > v.bounds.width() || v.captionHeight > v.bounds.height())) {
            std::ostringstream s;
            s << "\"" << v.caption << "\" needs " << v.captionWidth << "x" << v.captionHeight << ", has "
              << v.bounds.width() << "x" << v.bounds.height();
            add(LayoutFaultKind::CaptionCut, c, s.str());
        }
    }
};

} // namespace

const char* layoutFaultName(LayoutFaultKind k) {
    switch (k) {
    case LayoutFaultKind::OutsideParent: return "outside its parent";
    case LayoutFaultKind::Overlap: return "overlaps";
    case LayoutFaultKind::BlankButton: return "blank button";
    case LayoutFaultKind::CaptionCut: return "caption cut";
    case LayoutFaultKind::BareButton: return "bare button";
    case LayoutFaultKind::TextCut: return "text cut";
    case LayoutFaultKind::HeaderCut: return "column title cut";
    }
    return "?";
}

// An overlap may read "Main.Ok overlaps Main.Cancel: (0,0 10x10) and (5,5 10x10)". The second path
// and the size suffix appear only when they are filled in.
std::string describe(const LayoutFault& f) {
    std::string s = f.control + " " + layoutFaultName(f.kind);
    if (!f.other.empty()) s += " " + f.other;
    s += ": " + f.detail;
    if (!f.size.empty()) s += " [at " + f.size + "]";
    return s;
}

std::string describe(const std::vector<LayoutFault>& faults) {
    std::string s;
    for (const LayoutFault& f : faults) s += describe(f) + "\n";
    return s;
}

// Separators and dividers share the ToolButton class but do not count; otherwise their missing
// caption and picture would be reported as a blank button.
bool isButton(const Control& c) {
    if (dynamic_cast<const Button*>(&c) || dynamic_cast<const SpeedButton*>(&c)) return true;
    if (auto* t = dynamic_cast<const ToolButton*>(&c))
        return t->style() != ToolButton::Style::Separator && t->style() != ToolButton::Style::Divider;
    return false;
}

std::vector<LayoutFault> checkLayout(const Form& form, const LayoutProbe& probe) {
    Walker w{form, probe, {}};
    w.container(form);
    // The vector is a member of w, not a local variable itself, so without std::move the return
    // would copy it.
    return std::move(w.faults);
}

} // namespace ui::testing
