#pragma once
// A form test's look at its screen under the Qt renderer: the form is shown
// off screen (no modal loop, the test's scripted backend stays in charge),
// its layout is checked at its design size and at the smallest size its
// window allows, and its picture goes to the screens gallery
// (VELTA_SCREENSHOT_DIR/screens/<form class>.png). Includes no Qt header.
//
//   EXPECT_TRUE(ui::testing::screenLooksRight(*form));
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/layout_check.h"

namespace ui {
class Backend;
class Control;
class Form;
} // namespace ui

namespace ui::testing {

struct ScreenCheck {
    std::vector<LayoutFault> faults;   // each with the size it was found at
    std::string picture;               // the gallery file written ("" when none could be)
    int designWidth = 0, designHeight = 0;
    int minimumWidth = 0, minimumHeight = 0;
};

// Makes the Qt renderer when the program has none yet (QT_QPA_PLATFORM set
// to "offscreen" when unset); it is not installed as the application's backend.
void ensureQtRenderer();
// The Qt backend made by ensureQtRenderer (null when the program made its own
// renderer), for tests that install it as the application's backend.
ui::Backend* qtBackend();

// Shows, checks and photographs the form as it stands (fill it with its demo
// data first). Every page of its page controls is checked in turn, shown from
// code (the tab sheets' show and hide events run); the pages and the focused
// control are put back. `picture` names the gallery file; empty: the form's
// class name.
ScreenCheck checkScreen(ui::Form& form, const std::string& picture = {});

// The layout check of a form shown off screen, at one size, without a picture.
std::vector<LayoutFault> checkShownLayout(ui::Form& form, int clientWidth, int clientHeight);

// The form laid out at a client size (as a maximized window shows it):
// the layout faults there, its picture in the gallery when `picture` is
// given, and where `control` stands in the form's client coordinates.
struct ShownAt {
    std::vector<LayoutFault> faults;
    LayoutRect bounds;      // of `control`; empty when it shows no widget
    std::string picture;    // the gallery file written ("" when none was asked or could be)
};
ShownAt showAt(ui::Form& form, int clientWidth, int clientHeight, const ui::Control& control,
               const std::string& picture = {});

// checkScreen as a gtest assertion that lists the faults.
::testing::AssertionResult screenLooksRight(ui::Form& form, const std::string& picture = {});

// The same look at a larger (or smaller) client size than the design's, as
// a maximised window shows the form: the layout check there and the picture
// `picture` in the gallery; the window goes back to its size afterwards.
::testing::AssertionResult screenLooksRightAt(ui::Form& form, int clientWidth, int clientHeight,
                                              const std::string& picture);

// Where the gallery's pictures go.
std::string galleryFolder();

} // namespace ui::testing
