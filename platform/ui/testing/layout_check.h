#pragma once
// The layout check of a shown form: every visible control lies inside its
// parent's client area, no two visible siblings overlap, every button shows
// a caption or a picture (and a frame or a picture when it is flat), and
// every caption fits its control. The geometry
// and the text metrics are the renderer's (a LayoutProbe); screen_check.h
// runs the check under the Qt renderer.
//
//   auto faults = ui::testing::checkLayout(form, probe);
//   EXPECT_TRUE(faults.empty()) << ui::testing::describe(faults);
#include <optional>
#include <string>
#include <vector>


namespace ui {
class Control;
class Form;
class WinControl;
} // namespace ui

namespace ui::testing {

// A rectangle: left and top inside, right and bottom just outside.
struct LayoutRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const LayoutRect&) const = default;
};

enum class LayoutFaultKind {
    OutsideParent,   // a visible control lies (partly) outside its parent's client area
    Overlap,         // two visible sibling controls cover each other (bevels and a
                     // picture filling its parent as a backdrop excepted)
    BlankButton,     // a button with neither caption nor picture
    CaptionCut,      // a caption wider or taller than its control's room for it
    BareButton,      // a flat button drawn with neither a frame nor a picture (reads as a label)
    TextCut,         // the text a data-bound edit or combo shows is wider than the control (design size)
    HeaderCut,       // a grid's column title wider than its column
};
const char* layoutFaultName(LayoutFaultKind k);

struct LayoutFault {
    LayoutFaultKind kind;
    std::string control;   // the control's path of names from the form ("F_Notify.GB_Destinatarios.Grid")
    std::string other;     // Overlap: the sibling
    std::string detail;    // rectangles and sizes
    std::string size;      // the form's size when it was found ("720x600"), set by the caller
};
std::string describe(const LayoutFault& f);
std::string describe(const std::vector<LayoutFault>& faults);

// What the renderer shows of a control.
struct ControlView {
    LayoutRect bounds;                  // in the parent's client coordinates
    std::string caption;          // the text shown as the control's caption ("" when none)
    int captionWidth = 0;         // room the caption needs, with the control's own parts (indicator, icon)
    int captionHeight = 0;
    bool picture = false;         // shows a picture (an icon, a glyph)
    bool frame = true;            // a button: draws its frame at rest (false: only under the mouse)
    std::string text;             // a data-bound edit or combo: the value it shows ("" : not checked)
    int textWidth = 0;            // room the value needs
    int textRoom = 0;             // room the control has for it
    std::vector<std::string> cutHeaders;   // a grid: each column title wider than its column ("\"Valor\" needs 40, has 30")
};

class LayoutProbe {
public:
    virtual ~LayoutProbe() = default;
    // What the renderer shows of a control; nothing when it shows no widget for it.
    virtual std::optional<ControlView> view(const Control& c) const = 0;
    // The area a container lays its children in, in its own coordinates;
    // nothing when the container places its children by itself (scrolls
    // them, stacks them as pages) so that they are not checked against it.
    virtual std::optional<LayoutRect> clientArea(const WinControl& c) const = 0;
};

// Checks the visible controls of a shown form.
std::vector<LayoutFault> checkLayout(const Form& form, const LayoutProbe& probe);

// Is the control a button (push, bit, speed or tool button that is not a separator)?
bool isButton(const Control& c);

} // namespace ui::testing
