/*
 * Turns published property names into compile-time values, so that a change can be announced and
 * recognised without loose strings. A setter hands one of the constants to the notification code,
 * as the menu classes do through assign(), and a receiver compares it with the same constant or
 * reads its text. Making a Property from text happens during compilation, which leaves the
 * default, empty value as the one form that carries no name. Nothing here holds mutable state, so
 * there is no order of calls to respect.
 */
#pragma once
// The names of the published properties that the model tells its observers
// about (Component::changed) and that a renderer follows. Both sides use these
// constants, so that a misspelt name does not compile; a Property is made only
// from a constant of this header.
#include <string_view>

namespace ui {

// A single string_view and no ownership, so it is cheap to copy and to pass by value. The text it
// points at must have static storage, which the string literals below have.
class Property {
public:
    // No name: "every property" to a renderer's sync.
    constexpr Property() = default;
    // consteval demands a constant argument: a name read from a file at run time cannot become a
    // Property. explicit stops a bare literal from converting, so passing "Caption" where a
    // Property is expected is a compile error, while prop::Caption is accepted.
    consteval explicit Property(std::string_view name) : name_(name) {}
    // The view carries its own length and its type promises no terminating zero, so pass data()
    // together with size() when handing it to other string types.
    constexpr std::string_view name() const { return name_; }
    // Separates the "every property" value from a named one. Test it before comparing names,
    // because Property{} equals none of the named constants below.
    constexpr bool empty() const { return name_.empty(); }
    // Compares the characters and not the addresses, so equal text matches wherever it was
    // compiled. The match is exact and case-sensitive, and two empty values are equal. C++20
    // derives != from this operator.
    friend constexpr bool operator==(Property a, Property b) { return a.name_ == b.name_; }

private:
    // Stays an empty view after default construction, which is what empty() reports.
    std::string_view name_;
};

namespace prop {
// inline gives each constant one definition across all the sources that include this header. The
// compiler checks the identifier but not the text in quotes, so a new entry must spell both alike.
// The list is sorted with capitals before small letters: EditText stands before Editing.
inline constexpr Property ActiveControl{"ActiveControl"};
inline constexpr Property ActiveLanguage{"ActiveLanguage"};
inline constexpr Property ActivePage{"ActivePage"};
inline constexpr Property ActiveView{"ActiveView"};
inline constexpr Property Align{"Align"};
inline constexpr Property Alignment{"Alignment"};
inline constexpr Property AllowAllUp{"AllowAllUp"};
inline constexpr Property AllowDelete{"AllowDelete"};
inline constexpr Property AllowGrayed{"AllowGrayed"};
inline constexpr Property AllowInsert{"AllowInsert"};
// PopupMenu reports its flag under this name. MenuItem's autoCheck has no counterpart in the list:
// its setter stores the value directly, without assign(), and passes no property.
inline constexpr Property AutoPopup{"AutoPopup"};
inline constexpr Property AutoScroll{"AutoScroll"};
inline constexpr Property AutoSelect{"AutoSelect"};
inline constexpr Property AutoSize{"AutoSize"};
inline constexpr Property AutoSnap{"AutoSnap"};
inline constexpr Property Bands{"Bands"};
inline constexpr Property BevelInner{"BevelInner"};
inline constexpr Property BevelOuter{"BevelOuter"};
inline constexpr Property BevelWidth{"BevelWidth"};
inline constexpr Property BorderIcons{"BorderIcons"};
inline constexpr Property BorderStyle{"BorderStyle"};
inline constexpr Property BorderWidth{"BorderWidth"};
inline constexpr Property Bounds{"Bounds"};
inline constexpr Property ButtonEnabled{"ButtonEnabled"};
inline constexpr Property ButtonHeight{"ButtonHeight"};
inline constexpr Property ButtonState{"ButtonState"};
inline constexpr Property ButtonWidth{"ButtonWidth"};
inline constexpr Property Cancel{"Cancel"};
inline constexpr Property Caption{"Caption"};
inline constexpr Property Center{"Center"};
inline constexpr Property CharCase{"CharCase"};
inline constexpr Property Checkboxes{"Checkboxes"};
inline constexpr Property Checked{"Checked"};
inline constexpr Property ClientHeight{"ClientHeight"};
inline constexpr Property ClientWidth{"ClientWidth"};
inline constexpr Property ColCount{"ColCount"};
inline constexpr Property Color{"Color"};
inline constexpr Property Columns{"Columns"};
inline constexpr Property ConfirmDelete{"ConfirmDelete"};
inline constexpr Property Controls{"Controls"};
inline constexpr Property Cursor{"Cursor"};
inline constexpr Property Data{"Data"};
inline constexpr Property DataField{"DataField"};
inline constexpr Property DataSource{"DataSource"};
inline constexpr Property Default{"Default"};
inline constexpr Property DefaultDrawing{"DefaultDrawing"};
inline constexpr Property DefaultRowHeight{"DefaultRowHeight"};
inline constexpr Property DisplayFormat{"DisplayFormat"};
inline constexpr Property Down{"Down"};
inline constexpr Property DrawingStyle{"DrawingStyle"};
inline constexpr Property DropDownCount{"DropDownCount"};
inline constexpr Property DropdownMenu{"DropdownMenu"};
inline constexpr Property DroppedDown{"DroppedDown"};
inline constexpr Property EditMask{"EditMask"};
inline constexpr Property EditText{"EditText"};
inline constexpr Property Editing{"Editing"};
inline constexpr Property EditorMode{"EditorMode"};
// MenuItem::setEnabled passes this for the item's own flag. The effective state also depends on
// the parent items, so whoever shows that state has to consider the sub-items when a parent
// changes.
inline constexpr Property Enabled{"Enabled"};
inline constexpr Property Flat{"Flat"};
inline constexpr Property Focus{"Focus"};
inline constexpr Property FocusControl{"FocusControl"};
inline constexpr Property FocusedColumn{"FocusedColumn"};
inline constexpr Property FocusedRecord{"FocusedRecord"};
inline constexpr Property Font{"Font"};
inline constexpr Property Footer{"Footer"};
inline constexpr Property FormStyle{"FormStyle"};
inline constexpr Property Glyph{"Glyph"};
inline constexpr Property GlyphKind{"GlyphKind"};
inline constexpr Property GridLines{"GridLines"};
inline constexpr Property GridView{"GridView"};
inline constexpr Property GroupIndex{"GroupIndex"};
inline constexpr Property Grouped{"Grouped"};
inline constexpr Property HeaderAlignmentHorz{"HeaderAlignmentHorz"};
inline constexpr Property Height{"Height"};
inline constexpr Property Hint{"Hint"};
inline constexpr Property Icon{"Icon"};
inline constexpr Property ImageIndex{"ImageIndex"};
inline constexpr Property Images{"Images"};
inline constexpr Property Interval{"Interval"};
inline constexpr Property ItemIndex{"ItemIndex"};
inline constexpr Property Items{"Items"};
inline constexpr Property KeyField{"KeyField"};
inline constexpr Property KeyPreview{"KeyPreview"};
inline constexpr Property KeyValue{"KeyValue"};
inline constexpr Property Kind{"Kind"};
inline constexpr Property LangDispatcher{"LangDispatcher"};
inline constexpr Property Layout{"Layout"};
inline constexpr Property Levels{"Levels"};
inline constexpr Property Lines{"Lines"};
inline constexpr Property List{"List"};
inline constexpr Property ListField{"ListField"};
inline constexpr Property ListSource{"ListSource"};
inline constexpr Property LogLine{"LogLine"};
inline constexpr Property LookAndFeel{"LookAndFeel"};
inline constexpr Property Margin{"Margin"};
inline constexpr Property Masked{"Masked"};
inline constexpr Property Max{"Max"};
inline constexpr Property MaxLength{"MaxLength"};
// Several constants, among them Menu, PopupMenu and ShortCut, share their name with a type in ui.
// The nested namespace keeps them apart, so write prop::Menu in full; a using-directive for prop
// would make the plain names ambiguous.
inline constexpr Property Menu{"Menu"};
inline constexpr Property Min{"Min"};
inline constexpr Property MinSize{"MinSize"};
inline constexpr Property ModalResult{"ModalResult"};
inline constexpr Property MultiSelect{"MultiSelect"};
inline constexpr Property Name{"Name"};
inline constexpr Property NumGlyphs{"NumGlyphs"};
// Passed by Menu::setOpen, whose flag isOpen() returns.
inline constexpr Property Open{"Open"};
inline constexpr Property Options{"Options"};
inline constexpr Property Pages{"Pages"};
inline constexpr Property PanelHeight{"PanelHeight"};
inline constexpr Property Panels{"Panels"};
inline constexpr Property Parent{"Parent"};
inline constexpr Property ParentColor{"ParentColor"};
inline constexpr Property ParentFont{"ParentFont"};
inline constexpr Property PasswordChar{"PasswordChar"};
inline constexpr Property Picture{"Picture"};
inline constexpr Property PopupMenu{"PopupMenu"};
// Matching knows no prefixes: a receiver that tests for Position does not react to
// "Position.BandIndex" further down, which is a separate value.
inline constexpr Property Position{"Position"};
inline constexpr Property Properties{"Properties"};
inline constexpr Property Proportional{"Proportional"};
inline constexpr Property RadioItem{"RadioItem"};
inline constexpr Property ReadOnly{"ReadOnly"};
inline constexpr Property ResizeStyle{"ResizeStyle"};
inline constexpr Property Row{"Row"};
inline constexpr Property RowCount{"RowCount"};
inline constexpr Property RowSelect{"RowSelect"};
inline constexpr Property ScrollBars{"ScrollBars"};
inline constexpr Property ScrollPosition{"ScrollPosition"};
inline constexpr Property Selected{"Selected"};
inline constexpr Property SelectedIndex{"SelectedIndex"};
inline constexpr Property SelectedRows{"SelectedRows"};
inline constexpr Property Selection{"Selection"};
inline constexpr Property Shape{"Shape"};
inline constexpr Property ShortCut{"ShortCut"};
inline constexpr Property ShowAccelChar{"ShowAccelChar"};
inline constexpr Property ShowCaptions{"ShowCaptions"};
inline constexpr Property ShowHint{"ShowHint"};
inline constexpr Property SimplePanel{"SimplePanel"};
inline constexpr Property SimpleText{"SimpleText"};
inline constexpr Property SmallImages{"SmallImages"};
inline constexpr Property Smooth{"Smooth"};
inline constexpr Property Sort{"Sort"};
inline constexpr Property SortIndex{"SortIndex"};
inline constexpr Property SortOrder{"SortOrder"};
inline constexpr Property Sorted{"Sorted"};
inline constexpr Property Spacing{"Spacing"};
inline constexpr Property State{"State"};
inline constexpr Property Step{"Step"};
inline constexpr Property Stretch{"Stretch"};
inline constexpr Property Style{"Style"};
inline constexpr Property Styles{"Styles"};
inline constexpr Property Summary{"Summary"};
inline constexpr Property TabOrder{"TabOrder"};
inline constexpr Property TabStop{"TabStop"};
inline constexpr Property TabVisible{"TabVisible"};
inline constexpr Property Tag{"Tag"};
inline constexpr Property Terminated{"Terminated"};
inline constexpr Property Text{"Text"};
inline constexpr Property TextColor{"TextColor"};
inline constexpr Property Title{"Title"};
inline constexpr Property TitleFont{"TitleFont"};
inline constexpr Property TopRow{"TopRow"};
inline constexpr Property Transparent{"Transparent"};
inline constexpr Property ValueChecked{"ValueChecked"};
inline constexpr Property ValueUnchecked{"ValueUnchecked"};
inline constexpr Property Values{"Values"};
inline constexpr Property ViewStyle{"ViewStyle"};
inline constexpr Property Visible{"Visible"};
inline constexpr Property VisibleButtons{"VisibleButtons"};
inline constexpr Property VisibleRowCount{"VisibleRowCount"};
inline constexpr Property WantReturns{"WantReturns"};
inline constexpr Property WantTabs{"WantTabs"};
inline constexpr Property Width{"Width"};
inline constexpr Property WindowState{"WindowState"};
inline constexpr Property WordWrap{"WordWrap"};
// The spelling with one p is part of the compared text. Changing it in the quotes also changes
// what name() returns to code that reads the text.
inline constexpr Property Wrapable{"Wrapable"};
// Properties of a part of a component.
inline constexpr Property DataBindingFieldName{"DataBinding.FieldName"};
// The dot cannot be part of a C++ identifier, so the constant drops it and the text keeps it. This
// keeps "Options.Editing" distinct from the plain "Editing" and "Options" above, which name other
// values.
inline constexpr Property OptionsEditing{"Options.Editing"};
inline constexpr Property OptionsFiltering{"Options.Filtering"};
inline constexpr Property OptionsFocusing{"Options.Focusing"};
inline constexpr Property OptionsGrouping{"Options.Grouping"};
inline constexpr Property OptionsSorting{"Options.Sorting"};
// Same scheme for the parts of a position: the text before the dot names the part, the text after
// it the property inside that part.
inline constexpr Property PositionBandIndex{"Position.BandIndex"};
inline constexpr Property PositionRowIndex{"Position.RowIndex"};
} // namespace prop

} // namespace ui
