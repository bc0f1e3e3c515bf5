#pragma once
// The robot walk: a screen driven as a user drives it, on the data its test
// gave it. On every page of its page controls the robot tabs through every
// enabled control that takes the focus, in tab order (so every exit runs as
// a Tab runs it), presses F3 on each of them, and clicks every search button;
// every search dialog that opens is first cancelled, then opened again and
// closed with its first row chosen. Messages the screen shows (its refusals)
// are answered and recorded. The walk fails on an unexpected modal form, on
// a database error shown (an "ORA-" text), on a focus move that does not come
// back, and on a layout fault of the screen after the walk.
//
//   ui::testing::WalkOptions o;
//   EXPECT_TRUE(ui::testing::walksRight(*form, o));
//
// How a screen opens its searches is the application's convention: it says
// so once through setSearchKit (the buttons that open a search, which modal
// forms are search dialogs and how a user answers one).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ui {
class Control;
class Form;
} // namespace ui

namespace ui::testing {

struct SearchKit {
    // A control whose click opens a search.
    std::function<bool(const Control&)> isSearchButton;
    // A modal form that is a search dialog.
    std::function<bool(const Form&)> isSearchDialog;
    // Plays the user on a shown search dialog: false cancels it, true
    // chooses its first row and confirms. Unset: the modal result alone.
    std::function<void(Form&, bool accept)> answer;
};
// Process-wide; the last call wins.
void setSearchKit(SearchKit kit);
const SearchKit& searchKit();

struct WalkOptions {
    // Names (or class names) of modal forms the screen may show besides the
    // search dialogs; they are closed with Cancel.
    std::vector<std::string> dialogs;
    // Controls not to visit (by name), with what lies inside them.
    std::vector<std::string> skip;
    // The layout check of the screen after the walk (under the Qt renderer).
    bool layout = true;
};

struct WalkRecord {
    std::vector<std::string> visited;    // controls tabbed out of, by page
    std::vector<std::string> searches;   // searches opened: from where, the dialog, the answer
    std::vector<std::string> messages;   // messages shown, with the answer
    std::vector<std::string> faults;
    bool ok() const { return faults.empty(); }
    std::string describe() const;
};

// Walks the form. A form that is not shown yet is shown (modeless) for the
// walk and hidden afterwards. Runs under a backend of its own, the test's
// backend put back afterwards.
WalkRecord walkScreen(Form& form, const WalkOptions& options = {});

// walkScreen as a gtest assertion that prints the record on failure (and
// always, on the error output, when VELTA_WALK_LOG is set).
::testing::AssertionResult walksRight(Form& form, const WalkOptions& options = {});

} // namespace ui::testing
