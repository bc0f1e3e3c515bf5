#pragma once
// The standard controls: labels, buttons, bevels, panels, group boxes, edits,
// memos, check boxes, radio buttons and groups, combo and list boxes, scroll
// boxes and splitters.
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/glyphs.h"
#include "ui/strings.h"

namespace ui {

class Label : public GraphicControl {
    VELTA_UI_CLASS("TLabel", GraphicControl)
public:
    enum class Layout { Top, Center, Bottom };
    explicit Label(Component* owner = nullptr);
    WinControl* focusControl() const { return focusControl_.get(); }
    void setFocusControl(WinControl* c);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a) { assign(alignment_, a, prop::Alignment); }
    Layout layout() const { return layout_; }
    void setLayout(Layout l) { assign(layout_, l, prop::Layout); }
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool v) { assign(wordWrap_, v, prop::WordWrap); }
    bool transparent() const { return transparent_; }
    void setTransparent(bool v) { assign(transparent_, v, prop::Transparent); }
    bool showAccelChar() const { return showAccelChar_; }
    void setShowAccelChar(bool v) { assign(showAccelChar_, v, prop::ShowAccelChar); }

private:
    Ptr<WinControl> focusControl_;
    Alignment alignment_ = Alignment::LeftJustify;
    Layout layout_ = Layout::Top;
    bool wordWrap_ = false;
    bool transparent_ = false;
    bool showAccelChar_ = true;
};

// Glyph placement on buttons.
enum class ButtonLayout { GlyphLeft, GlyphRight, GlyphTop, GlyphBottom };

class SpeedButton : public GraphicControl {
    VELTA_UI_CLASS("TSpeedButton", GraphicControl)
public:
    explicit SpeedButton(Component* owner = nullptr);
    bool flat() const { return flat_; }
    void setFlat(bool v) { assign(flat_, v, prop::Flat); }
    // A button of a group (GroupIndex > 0) stays down; AllowAllUp lets the last one come up.
    bool down() const { return down_; }
    void setDown(bool v);
    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int g) { assign(groupIndex_, g, prop::GroupIndex); }
    bool allowAllUp() const { return allowAllUp_; }
    void setAllowAllUp(bool v) { assign(allowAllUp_, v, prop::AllowAllUp); }
    const Picture& glyph() const { return glyph_; }
    void setGlyph(const Picture& p) { assign(glyph_, p, prop::Glyph); }
    int numGlyphs() const { return numGlyphs_; }
    void setNumGlyphs(int n) { assign(numGlyphs_, n, prop::NumGlyphs); }
    // A standard picture drawn where the button has no glyph of its own.
    GlyphKind glyphKind() const { return glyphKind_; }
    void setGlyphKind(GlyphKind k) { assign(glyphKind_, k, prop::GlyphKind); }
    ButtonLayout layout() const { return layout_; }
    void setLayout(ButtonLayout l) { assign(layout_, l, prop::Layout); }
    int spacing() const { return spacing_; }
    void setSpacing(int s) { assign(spacing_, s, prop::Spacing); }
    int margin() const { return margin_; }
    void setMargin(int m) { assign(margin_, m, prop::Margin); }
    void click() override;

private:
    bool flat_ = false;
    bool down_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    Picture glyph_;
    int numGlyphs_ = 1;
    GlyphKind glyphKind_ = GlyphKind::None;
    ButtonLayout layout_ = ButtonLayout::GlyphLeft;
    int spacing_ = 4;
    int margin_ = -1;
};

// The base of buttons, check boxes and radio buttons.
class ButtonControl : public WinControl {
    VELTA_UI_CLASS("TButtonControl", WinControl)
public:
    explicit ButtonControl(Component* owner = nullptr);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool v) { assign(wordWrap_, v, prop::WordWrap); }

private:
    bool wordWrap_ = false;
};

class Button : public ButtonControl {
    VELTA_UI_CLASS("TButton", ButtonControl)
public:
    explicit Button(Component* owner = nullptr);
    ModalResult modalResult() const { return modalResult_; }
    void setModalResult(ModalResult r) { assign(modalResult_, r, prop::ModalResult); }
    // The default button answers Enter, the cancel button Esc, anywhere on the form.
    bool isDefault() const { return default_; }
    void setDefault(bool v) { assign(default_, v, prop::Default); }
    bool cancel() const { return cancel_; }
    void setCancel(bool v) { assign(cancel_, v, prop::Cancel); }
    // Gives the form the button's modal result (when it has one), then OnClick.
    void click() override;

protected:
    void defaultKeyPress(KeyChar key) override;

private:
    ModalResult modalResult_ = mrNone;
    bool default_ = false;
    bool cancel_ = false;
};

class BitBtn : public Button {
    VELTA_UI_CLASS("TBitBtn", Button)
public:
    enum class Kind { Custom, OK, Cancel, Help, Yes, No, Close, Abort, Retry, Ignore, All };
    explicit BitBtn(Component* owner = nullptr);
    Kind kind() const { return kind_; }
    // A kind other than Custom sets the caption, the modal result and Default/Cancel.
    void setKind(Kind k);
    const Picture& glyph() const { return glyph_; }
    void setGlyph(const Picture& p) { assign(glyph_, p, prop::Glyph); }
    int numGlyphs() const { return numGlyphs_; }
    void setNumGlyphs(int n) { assign(numGlyphs_, n, prop::NumGlyphs); }
    // A standard picture drawn where the button has no glyph of its own.
    GlyphKind glyphKind() const { return glyphKind_; }
    void setGlyphKind(GlyphKind k) { assign(glyphKind_, k, prop::GlyphKind); }
    ButtonLayout layout() const { return layout_; }
    void setLayout(ButtonLayout l) { assign(layout_, l, prop::Layout); }
    void click() override;   // Close closes the form

private:
    Kind kind_ = Kind::Custom;
    Picture glyph_;
    int numGlyphs_ = 1;
    GlyphKind glyphKind_ = GlyphKind::None;
    ButtonLayout layout_ = ButtonLayout::GlyphLeft;
};

class Bevel : public GraphicControl {
    VELTA_UI_CLASS("TBevel", GraphicControl)
public:
    enum class Shape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };
    enum class Style { Lowered, Raised };
    explicit Bevel(Component* owner = nullptr) : GraphicControl(owner) {}
    Shape shape() const { return shape_; }
    void setShape(Shape s) { assign(shape_, s, prop::Shape); }
    Style style() const { return style_; }
    void setStyle(Style s) { assign(style_, s, prop::Style); }

private:
    Shape shape_ = Shape::Box;
    Style style_ = Style::Lowered;
};

enum class BevelCut { None, Lowered, Raised, Space };

class Panel : public WinControl {
    VELTA_UI_CLASS("TPanel", WinControl)
public:
    explicit Panel(Component* owner = nullptr);
    BevelCut bevelInner() const { return bevelInner_; }
    void setBevelInner(BevelCut b) { assign(bevelInner_, b, prop::BevelInner); }
    BevelCut bevelOuter() const { return bevelOuter_; }
    void setBevelOuter(BevelCut b) { assign(bevelOuter_, b, prop::BevelOuter); }
    int bevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int w) { assign(bevelWidth_, w, prop::BevelWidth); }
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int w) { assign(borderWidth_, w, prop::BorderWidth); }
    bool bordered() const { return bordered_; }
    void setBordered(bool v) { assign(bordered_, v, prop::BorderStyle); }
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a) { assign(alignment_, a, prop::Alignment); }

private:
    BevelCut bevelInner_ = BevelCut::None;
    BevelCut bevelOuter_ = BevelCut::Raised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    bool bordered_ = false;
    Alignment alignment_ = Alignment::Center;
};

class GroupBox : public WinControl {
    VELTA_UI_CLASS("TGroupBox", WinControl)
public:
    explicit GroupBox(Component* owner = nullptr);
};

class ScrollBox : public WinControl {
    VELTA_UI_CLASS("TScrollBox", WinControl)
public:
    explicit ScrollBox(Component* owner = nullptr);
    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool v) { assign(autoScroll_, v, prop::AutoScroll); }
    int horzPosition() const { return horz_; }
    int vertPosition() const { return vert_; }
    void setScrollPosition(int horz, int vert);
    // Scrolls so that the control shows (what bringing a control into view needs).
    void scrollInView(Control* c);
    bool bordered() const { return bordered_; }
    void setBordered(bool v) { assign(bordered_, v, prop::BorderStyle); }
    // The area the box shows its contents in, as a renderer lays it out (0
    // while none has told it); a change runs OnResize.
    int viewportWidth() const { return viewportWidth_; }
    int viewportHeight() const { return viewportHeight_; }
    void setViewportSize(int width, int height);

private:
    bool autoScroll_ = true;
    int horz_ = 0, vert_ = 0;
    bool bordered_ = true;
    int viewportWidth_ = 0, viewportHeight_ = 0;
};

class Splitter : public GraphicControl {
    VELTA_UI_CLASS("TSplitter", GraphicControl)
public:
    enum class ResizeStyle { None, Line, Pattern, Update };
    explicit Splitter(Component* owner = nullptr);
    int minSize() const { return minSize_; }
    void setMinSize(int v) { assign(minSize_, v, prop::MinSize); }
    ResizeStyle resizeStyle() const { return resizeStyle_; }
    void setResizeStyle(ResizeStyle r) { assign(resizeStyle_, r, prop::ResizeStyle); }
    bool autoSnap() const { return autoSnap_; }
    void setAutoSnap(bool v) { assign(autoSnap_, v, prop::AutoSnap); }
    NotifyEvent OnMoved;

private:
    int minSize_ = 30;
    ResizeStyle resizeStyle_ = ResizeStyle::Pattern;
    bool autoSnap_ = true;
};

enum class CharCase { Normal, UpperCase, LowerCase };

// Text editing shared by edits, masked edits and memos. Positions count
// UTF-16 code units, as the platform does.
class CustomEdit : public WinControl {
    VELTA_UI_CLASS("TCustomEdit", WinControl)
public:
    explicit CustomEdit(Component* owner = nullptr);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v) { assign(readOnly_, v, prop::ReadOnly); }
    // 0: no limit. Limits typing, not the Text property.
    int maxLength() const { return maxLength_; }
    void setMaxLength(int n) { assign(maxLength_, n, prop::MaxLength); }
    CharCase charCase() const { return charCase_; }
    void setCharCase(CharCase c);
    char32_t passwordChar() const { return passwordChar_; }
    void setPasswordChar(char32_t c) { assign(passwordChar_, c, prop::PasswordChar); }
    bool autoSelect() const { return autoSelect_; }
    void setAutoSelect(bool v) { assign(autoSelect_, v, prop::AutoSelect); }
    bool bordered() const { return bordered_; }
    void setBordered(bool v) { assign(bordered_, v, prop::BorderStyle); }
    bool modified() const { return modified_; }
    void setModified(bool v) { modified_ = v; }

    int selStart() const {
        freshenText();
        return selStart_;
    }
    int selLength() const {
        freshenText();
        return selLength_;
    }
    // Puts the caret at `s` (UTF-16 units) with nothing selected. Virtual so
    // that edits with a caret of their own (masked edits) can follow it.
    virtual void setSelStart(int s);
    void setSelLength(int n);
    std::string selText() const;
    // Replaces the selection (as typing or pasting does).
    void setSelText(const std::string& s);
    void selectAll();
    void clear() { setText({}); }
    int textLength() const;   // UTF-16 code units

    void setText(const std::string& t) override;
    void doEnter() override;   // AutoSelect selects the whole text
    bool wantsKey(Key key, Shift shift) const override;

protected:
    void textChanged() override { change(); }
    // Runs OnChange; data-aware edits hook here.
    virtual void change() { OnChange(this); }
    void defaultKeyPress(KeyChar key) override;
    // May the user edit now? (ReadOnly blocks it; data-aware edits also ask their field.)
    virtual bool canEdit() const { return !readOnly_; }
    void keyDown(Key& key, Shift shift) override;
    std::string applyCharCase(const std::string& s) const;

    int selStart_ = 0;
    int selLength_ = 0;

private:
    bool readOnly_ = false;
    int maxLength_ = 0;
    CharCase charCase_ = CharCase::Normal;
    char32_t passwordChar_ = 0;
    bool autoSelect_ = true;
    bool bordered_ = true;
    bool modified_ = false;
};

class Edit : public CustomEdit {
    VELTA_UI_CLASS("TEdit", CustomEdit)
public:
    explicit Edit(Component* owner = nullptr) : CustomEdit(owner) {}
};

enum class ScrollStyle { None, Horizontal, Vertical, Both };

class CustomMemo : public CustomEdit {
    VELTA_UI_CLASS("TCustomMemo", CustomEdit)
public:
    explicit CustomMemo(Component* owner = nullptr);
    // The lines; Text is the lines joined by line breaks.
    Strings& lines() {
        freshenText();
        return lines_;
    }
    const Strings& lines() const {
        freshenText();
        return lines_;
    }
    void setLines(const Strings& l) { lines_ = l; }
    bool wantReturns() const { return wantReturns_; }
    void setWantReturns(bool v) { assign(wantReturns_, v, prop::WantReturns); }
    bool wantTabs() const { return wantTabs_; }
    void setWantTabs(bool v) { assign(wantTabs_, v, prop::WantTabs); }
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool v) { assign(wordWrap_, v, prop::WordWrap); }
    ScrollStyle scrollBars() const { return scrollBars_; }
    void setScrollBars(ScrollStyle s) { assign(scrollBars_, s, prop::ScrollBars); }
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a) { assign(alignment_, a, prop::Alignment); }

    void setText(const std::string& t) override;
    bool wantsKey(Key key, Shift shift) const override;

protected:
    void textChanged() override;
    void defaultKeyPress(KeyChar key) override;

private:
    void linesChanged();
    Strings lines_;
    bool syncing_ = false;
    // How many leading lines the text is, joined by line breaks (-1 when not
    // known): a line added after them extends the text instead of joining
    // every line again.
    int joined_ = -1;
    // Counts the notifications of the lines, those ignored while syncing too.
    unsigned linesSeen_ = 0;
    bool wantReturns_ = true;
    bool wantTabs_ = false;
    bool wordWrap_ = true;
    ScrollStyle scrollBars_ = ScrollStyle::None;
    Alignment alignment_ = Alignment::LeftJustify;
};

class Memo : public CustomMemo {
    VELTA_UI_CLASS("TMemo", CustomMemo)
public:
    explicit Memo(Component* owner = nullptr) : CustomMemo(owner) {}
};

class CheckBox : public ButtonControl {
    VELTA_UI_CLASS("TCheckBox", ButtonControl)
public:
    enum class State { Unchecked, Checked, Grayed };
    explicit CheckBox(Component* owner = nullptr);
    bool checked() const { return state_ == State::Checked; }
    // Changing the state runs OnClick, as the platform does.
    void setChecked(bool v) { setState(v ? State::Checked : State::Unchecked); }
    State state() const { return state_; }
    virtual void setState(State s);
    bool allowGrayed() const { return allowGrayed_; }
    void setAllowGrayed(bool v) { assign(allowGrayed_, v, prop::AllowGrayed); }
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a) { assign(alignment_, a, prop::Alignment); }
    // The user's click: unchecked -> checked (-> grayed when allowed) -> unchecked.
    virtual void toggle();

protected:
    void defaultKeyPress(KeyChar key) override;

private:
    State state_ = State::Unchecked;
    bool allowGrayed_ = false;
    Alignment alignment_ = Alignment::RightJustify;
};

class RadioButton : public ButtonControl {
    VELTA_UI_CLASS("TRadioButton", ButtonControl)
public:
    explicit RadioButton(Component* owner = nullptr);
    bool checked() const { return checked_; }
    // Checking a radio button unchecks its siblings and runs OnClick.
    void setChecked(bool v);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a) { assign(alignment_, a, prop::Alignment); }

protected:
    void defaultKeyPress(KeyChar key) override;

private:
    bool checked_ = false;
    Alignment alignment_ = Alignment::RightJustify;
};

class RadioGroup : public WinControl {
    VELTA_UI_CLASS("TRadioGroup", WinControl)
public:
    explicit RadioGroup(Component* owner = nullptr);
    Strings& items() { return items_; }
    const Strings& items() const { return items_; }
    int itemIndex() const { return itemIndex_; }
    // Selecting an item (also from code) runs OnClick, as the platform does.
    virtual void setItemIndex(int i);
    int columns() const { return columns_; }
    void setColumns(int c) { assign(columns_, c, prop::Columns); }
    // The per-item buttons' enabled state.
    bool buttonEnabled(int index) const;
    void setButtonEnabled(int index, bool v);
    // The user picks an item; false (and nothing changes) when the group or the item is disabled.
    bool chooseItem(int index);

private:
    void itemsChanged();
    Strings items_;
    int itemIndex_ = -1;
    int columns_ = 1;
    std::vector<bool> disabled_;
};

namespace data {
class Canvas;
struct Rect;
} // namespace data

// The state of an item an owner-drawn list paints.
struct OwnerDrawState {
    bool selected = false;
    bool focused = false;
};

class ComboBox : public WinControl {
    VELTA_UI_CLASS("TComboBox", WinControl)
public:
    enum class Style { DropDown, Simple, DropDownList, OwnerDrawFixed, OwnerDrawVariable };
    explicit ComboBox(Component* owner = nullptr);
    Strings& items() { return items_; }
    const Strings& items() const { return items_; }
    int itemIndex() const { return itemIndex_; }
    // From code: no OnChange (as the platform does).
    void setItemIndex(int i);
    // From code: a drop-down list selects the matching item (or none).
    void setText(const std::string& t) override;
    Style style() const { return style_; }
    void setStyle(Style s) { assign(style_, s, prop::Style); }
    bool sorted() const { return items_.sorted(); }
    void setSorted(bool v);
    int dropDownCount() const { return dropDownCount_; }
    void setDropDownCount(int n) { assign(dropDownCount_, n, prop::DropDownCount); }
    int maxLength() const { return maxLength_; }
    void setMaxLength(int n) { assign(maxLength_, n, prop::MaxLength); }
    CharCase charCase() const { return charCase_; }
    void setCharCase(CharCase c) { assign(charCase_, c, prop::CharCase); }
    bool droppedDown() const { return droppedDown_; }
    void setDroppedDown(bool v) { assign(droppedDown_, v, prop::DroppedDown); }
    // The user picks an item: OnChange then OnSelect.
    void selectItem(int index);
    // Selects the item with that text (compared without regard to case); false when absent.
    bool selectText(std::string_view text);
    bool wantsKey(Key key, Shift shift) const override;
    NotifyEvent OnSelect;
    NotifyEvent OnDropDown;
    NotifyEvent OnCloseUp;
    // Owner-drawn styles: paints item `index` in the rectangle on the canvas
    // (ui::data::drawComboItem runs it).
    Event<Component*, data::Canvas&, int /*index*/, const data::Rect&, OwnerDrawState> OnDrawItem;

protected:
    void defaultKeyPress(KeyChar key) override;

private:
    void itemsChanged();
    Strings items_;
    int itemIndex_ = -1;
    Style style_ = Style::DropDown;
    int dropDownCount_ = 8;
    int maxLength_ = 0;
    CharCase charCase_ = CharCase::Normal;
    bool droppedDown_ = false;
};

class ListBox : public WinControl {
    VELTA_UI_CLASS("TListBox", WinControl)
public:
    explicit ListBox(Component* owner = nullptr);
    Strings& items() { return items_; }
    const Strings& items() const { return items_; }
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int i);   // from code: no OnClick
    bool sorted() const { return items_.sorted(); }
    void setSorted(bool v);
    bool multiSelect() const { return multiSelect_; }
    void setMultiSelect(bool v);
    bool selected(int index) const;
    void setSelected(int index, bool v);
    int selCount() const;
    void clearSelection();
    int columns() const { return columns_; }
    void setColumns(int c) { assign(columns_, c, prop::Columns); }
    // The user picks an item: the selection moves, then OnClick.
    void selectItem(int index);

private:
    void itemsChanged();
    Strings items_;
    int itemIndex_ = -1;
    bool multiSelect_ = false;
    std::vector<bool> selected_;
    int columns_ = 0;
};

} // namespace ui
