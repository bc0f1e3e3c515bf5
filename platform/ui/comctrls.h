/*
 * Simple properties are stored through assign() with a prop:: id, while lists are read through
 * const references and edited by methods that report the change. Controls refer to image lists and
 * popup menus through Ptr, which answers null once its target is being destroyed, so they do not
 * own them. Page controls and tab sheets are friends because each updates the other's private
 * state. Where code and user can do the same thing, there are separate calls, and only the user's
 * one runs the selection events.
 */
#pragma once
// Common controls: page controls and tab sheets, list views, status and
// progress bars, tool bars, timers, images and image lists, and the progress
// log that long operations write coloured lines into.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/stdctrls.h"

namespace ui {

class PageControl;
class ImageList;

// One page of a PageControl. Whether the page body shows (visible_) and whether its tab shows
// (tabVisible_) are separate: a page with a hidden tab can still be made active from code.
class TabSheet : public WinControl {
    VELTA_UI_CLASS("TTabSheet", WinControl)
public:
    explicit TabSheet(Component* owner = nullptr);
    ~TabSheet() override;
    PageControl* pageControl() const;
    // Same as setParent(), so null takes the sheet out of its control.
    void setPageControl(PageControl* pc);
    // Keeps the page list in step with the parent, whichever way the parent is set.
    void setParent(WinControl* parent) override;
    // Is the tab of the page shown?
    bool tabVisible() const { return tabVisible_; }
    // Only sets the flag; the active page stays active even when its tab is hidden.
    void setTabVisible(bool v) { assign(tabVisible_, v, prop::TabVisible); }
    // Position among all pages, those with hidden tabs included; -1 when the sheet is in no page
    // control.
    int pageIndex() const;
    void setPageIndex(int i);
    int imageIndex() const { return imageIndex_; }
    void setImageIndex(int i) { assign(imageIndex_, i, prop::ImageIndex); }
    // Runs after the page has become the active one, for changes made from code as well as by the
    // user.
    NotifyEvent OnShow;
    // Runs while this page is still the control's active page. It is skipped when the page is
    // removed from the control.
    NotifyEvent OnHide;

private:
    // Lets the page control write visible_ on its pages when it switches them.
    friend class PageControl;
    bool tabVisible_ = true;
    int imageIndex_ = -1;
};

// Shows at most one of its sheets at a time. Sheets join and leave by changing their parent, so
// there is no public call to add one.
class PageControl : public WinControl {
    VELTA_UI_CLASS("TPageControl", WinControl)
public:
    explicit PageControl(Component* owner = nullptr);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    // Throws std::out_of_range for a bad index, unlike setActivePageIndex().
    TabSheet* page(int i) const { return pages_.at(static_cast<std::size_t>(i)); }
    const std::vector<TabSheet*>& pages() const { return pages_; }
    // Null when there are no pages or when code has cleared the active page.
    TabSheet* activePage() const { return active_; }
    // From code: no OnChanging / OnChange (as the platform does).
    void setActivePage(TabSheet* page);
    int activePageIndex() const;
    // An index outside the list leaves no page active.
    void setActivePageIndex(int i);
    // The user clicks a tab: OnChanging may refuse, then the page changes and OnChange runs.
    bool selectPage(TabSheet* page);
    // The next (or previous) page with a visible tab, wrapping round.
    TabSheet* findNextPage(TabSheet* current, bool goForward, bool checkTabVisible) const;
    // By default pages with hidden tabs are skipped. It behaves as a user's choice, with
    // OnChanging and OnChange.
    void selectNextPage(bool goForward, bool checkTabVisible = true);
    ImageList* images() const;
    void setImages(ImageList* images);
    // The bool arrives as true; a handler sets it to false to keep the present page.
    Event<Component*, bool&> OnChanging;

private:
    friend class TabSheet;
    void insertPage(TabSheet* p);
    void removePage(TabSheet* p);
    void showPage(TabSheet* p);
    // In tab order. The pointers do not own the sheets; each sheet removes its own entry when it
    // is destroyed or given another parent.
    std::vector<TabSheet*> pages_;
    // Either null or one of pages_; removePage() resets it when that page leaves.
    TabSheet* active_ = nullptr;
    Ptr<ImageList> images_;
};

struct ListColumn {
    std::string caption;
    int width = 50;
    Alignment alignment = Alignment::LeftJustify;
    bool autoSize = false;
};

// A row of the list. Its check and selection marks are stored here, so replacing an item through
// setItem() replaces them too.
struct ListItem {
    std::string caption;
    Strings subItems;
    bool checked = false;
    bool selected = false;
    int imageIndex = -1;
    // A free value for the program's use; the list does not read it.
    std::intptr_t data = 0;
};

// Holds columns and rows as plain values. Indexes are positions, so they shift when an earlier
// item is deleted.
class ListView : public WinControl {
    VELTA_UI_CLASS("TListView", WinControl)
public:
    enum class ViewStyle { Icon, SmallIcon, List, Report };
    explicit ListView(Component* owner = nullptr);
    // Columns and items are edited through the functions below so that the
    // observers hear of every change.
    const std::vector<ListColumn>& columns() const { return columns_; }
    // Returns the index of the new column.
    int addColumn(const std::string& caption, int width = 50, Alignment a = Alignment::LeftJustify);
    void setColumn(int index, const ListColumn& c);
    void clearColumns();
    const std::vector<ListItem>& items() const { return items_; }
    int itemCount() const { return static_cast<int>(items_.size()); }
    const ListItem& item(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    int addItem(const std::string& caption, const std::vector<std::string>& subItems = {});
    // Replaces the whole item and throws on a bad index. It does not deselect other items, even in
    // a single-selection list.
    void setItem(int index, const ListItem& item);
    void deleteItem(int index);
    void clearItems();
    // Reports only a real change of the mark.
    void setChecked(int index, bool v);
    // The first selected item, -1 when none.
    int itemIndex() const;
    // Selects this item alone, even when multiSelect is on.
    void setItemIndex(int i);   // from code: no OnSelectItem
    // With multiSelect off, selecting one item deselects the rest.
    void setSelected(int index, bool v);
    // The user selects an item: OnSelectItem, then OnClick.
    void selectItem(int index);
    ViewStyle viewStyle() const { return viewStyle_; }
    void setViewStyle(ViewStyle s) { assign(viewStyle_, s, prop::ViewStyle); }
    bool checkboxes() const { return checkboxes_; }
    void setCheckboxes(bool v) { assign(checkboxes_, v, prop::Checkboxes); }
    bool rowSelect() const { return rowSelect_; }
    void setRowSelect(bool v) { assign(rowSelect_, v, prop::RowSelect); }
    bool multiSelect() const { return multiSelect_; }
    // Turning this off does not itself reduce a selection of several items to one.
    void setMultiSelect(bool v) { assign(multiSelect_, v, prop::MultiSelect); }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v) { assign(readOnly_, v, prop::ReadOnly); }
    bool gridLines() const { return gridLines_; }
    void setGridLines(bool v) { assign(gridLines_, v, prop::GridLines); }
    ImageList* smallImages() const;
    void setSmallImages(ImageList* images);
    // In a single-selection list the item losing the selection is reported first, with false.
    Event<Component*, int /*item*/, bool /*selected*/> OnSelectItem;

private:
    std::vector<ListColumn> columns_;
    std::vector<ListItem> items_;
    ViewStyle viewStyle_ = ViewStyle::Icon;
    bool checkboxes_ = false;
    bool rowSelect_ = false;
    bool multiSelect_ = false;
    bool readOnly_ = false;
    bool gridLines_ = false;
    Ptr<ImageList> smallImages_;
};

struct StatusPanel {
    std::string text;
    int width = 50;
    Alignment alignment = Alignment::LeftJustify;
};

// Keeps both a row of panels and one simple text. Switching simplePanel loses neither, as they are
// stored apart.
class StatusBar : public WinControl {
    VELTA_UI_CLASS("TStatusBar", WinControl)
public:
    explicit StatusBar(Component* owner = nullptr);
    const std::vector<StatusPanel>& panels() const { return panels_; }
    int addPanel(const std::string& text = {}, int width = 50);
    // Setting the text a panel already has reports nothing, so it can be called often at little
    // cost.
    void setPanelText(int index, const std::string& text);
    void setPanel(int index, const StatusPanel& p);
    const std::string& panelText(int index) const { return panels_.at(static_cast<std::size_t>(index)).text; }
    void clearPanels();
    bool simplePanel() const { return simplePanel_; }
    void setSimplePanel(bool v) { assign(simplePanel_, v, prop::SimplePanel); }
    const std::string& simpleText() const { return simpleText_; }
    void setSimpleText(const std::string& t) { assign(simpleText_, t, prop::SimpleText); }

private:
    std::vector<StatusPanel> panels_;
    bool simplePanel_ = false;
    std::string simpleText_;
};

// Keeps the position inside the range whenever the position or a limit is set.
class ProgressBar : public WinControl {
    VELTA_UI_CLASS("TProgressBar", WinControl)
public:
    explicit ProgressBar(Component* owner = nullptr) : WinControl(owner) {}
    int min() const { return min_; }
    int max() const { return max_; }
    // To move the range above the present maximum, either limit may be set first; the position
    // follows.
    void setMin(int v);
    void setMax(int v);
    int position() const { return position_; }
    // Clamped to [min, max].
    void setPosition(int p);
    int step() const { return step_; }
    void setStep(int s) { assign(step_, s, prop::Step); }
    // Stops at the limits: from 95 with a step of 10 and a maximum of 100, the position becomes
    // 100.
    void stepIt() { setPosition(position_ + step_); }
    void stepBy(int n) { setPosition(position_ + n); }
    bool smooth() const { return smooth_; }
    void setSmooth(bool v) { assign(smooth_, v, prop::Smooth); }

private:
    int min_ = 0, max_ = 100, position_ = 0, step_ = 10;
    bool smooth_ = false;
};

class ToolBar : public WinControl {
    VELTA_UI_CLASS("TToolBar", WinControl)
public:
    explicit ToolBar(Component* owner = nullptr);
    bool flat() const { return flat_; }
    void setFlat(bool v) { assign(flat_, v, prop::Flat); }
    bool showCaptions() const { return showCaptions_; }
    void setShowCaptions(bool v) { assign(showCaptions_, v, prop::ShowCaptions); }
    int buttonWidth() const { return buttonWidth_; }
    void setButtonWidth(int w) { assign(buttonWidth_, w, prop::ButtonWidth); }
    int buttonHeight() const { return buttonHeight_; }
    void setButtonHeight(int h) { assign(buttonHeight_, h, prop::ButtonHeight); }
    bool list() const { return list_; }
    void setList(bool v) { assign(list_, v, prop::List); }
    bool wrapable() const { return wrapable_; }
    void setWrapable(bool v) { assign(wrapable_, v, prop::Wrapable); }
    ImageList* images() const;
    void setImages(ImageList* images);

private:
    bool flat_ = false;
    bool showCaptions_ = false;
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    bool list_ = false;
    bool wrapable_ = true;
    Ptr<ImageList> images_;
};

class PopupMenu;

// A button whose pressed state (down_) is changed by a click only in the Check style.
class ToolButton : public GraphicControl {
    VELTA_UI_CLASS("TToolButton", GraphicControl)
public:
    enum class Style { Button, Check, DropDown, Separator, Divider };
    explicit ToolButton(Component* owner = nullptr) : GraphicControl(owner) {}
    Style style() const { return style_; }
    void setStyle(Style s) { assign(style_, s, prop::Style); }
    int imageIndex() const { return imageIndex_; }
    void setImageIndex(int i) { assign(imageIndex_, i, prop::ImageIndex); }
    // A standard picture drawn where the tool bar's image list gives none.
    GlyphKind glyphKind() const { return glyphKind_; }
    void setGlyphKind(GlyphKind k) { assign(glyphKind_, k, prop::GlyphKind); }
    bool down() const { return down_; }
    // Sets this button alone; other buttons are not released here, even when grouped is set.
    void setDown(bool v) { assign(down_, v, prop::Down); }
    bool grouped() const { return grouped_; }
    void setGrouped(bool v) { assign(grouped_, v, prop::Grouped); }
    PopupMenu* dropdownMenu() const;
    void setDropdownMenu(PopupMenu* m);
    void click() override;   // a check button toggles first

private:
    Style style_ = Style::Button;
    int imageIndex_ = -1;
    GlyphKind glyphKind_ = GlyphKind::None;
    bool down_ = false;
    bool grouped_ = false;
    Ptr<PopupMenu> dropdownMenu_;
};

// Calls OnTimer through fire(), which an outside clock has to drive; the class does no timing
// itself.
class Timer : public Component {
    VELTA_UI_CLASS("TTimer", Component)
public:
    explicit Timer(Component* owner = nullptr) : Component(owner) {}
    // Tells the backend to let go of an enabled timer before the object is gone.
    ~Timer() override;
    bool enabled() const { return enabled_; }
    void setEnabled(bool v);
    unsigned interval() const { return interval_; }   // milliseconds
    // A new value is passed to the backend even while the timer is disabled.
    void setInterval(unsigned ms);
    // Runs OnTimer when enabled (the backend's clock or a test driver calls it).
    void fire();
    NotifyEvent OnTimer;

private:
    bool enabled_ = true;
    unsigned interval_ = 1000;
};

class Image : public GraphicControl {
    VELTA_UI_CLASS("TImage", GraphicControl)
public:
    explicit Image(Component* owner = nullptr) : GraphicControl(owner) {}
    const Picture& picture() const { return picture_; }
    void setPicture(const Picture& p) { assign(picture_, p, prop::Picture); }
    void loadFromFile(const std::string& path);
    bool stretch() const { return stretch_; }
    void setStretch(bool v) { assign(stretch_, v, prop::Stretch); }
    bool center() const { return center_; }
    void setCenter(bool v) { assign(center_, v, prop::Center); }
    bool proportional() const { return proportional_; }
    void setProportional(bool v) { assign(proportional_, v, prop::Proportional); }
    bool transparent() const { return transparent_; }
    void setTransparent(bool v) { assign(transparent_, v, prop::Transparent); }
    // A standard picture drawn while the image has no picture of its own.
    GlyphKind glyphKind() const { return glyphKind_; }
    void setGlyphKind(GlyphKind k) { assign(glyphKind_, k, prop::GlyphKind); }

private:
    Picture picture_;
    GlyphKind glyphKind_ = GlyphKind::None;
    bool stretch_ = false, center_ = false, proportional_ = false, transparent_ = false;
};

// Pictures addressed by index, shared by the controls that point to the list. The width and height
// are stored settings; adding a picture does not check or scale it against them.
class ImageList : public Component {
    VELTA_UI_CLASS("TImageList", Component)
public:
    explicit ImageList(Component* owner = nullptr) : Component(owner) {}
    int width() const { return width_; }
    int height() const { return height_; }
    void setWidth(int w) { assign(width_, w, prop::Width); }
    void setHeight(int h) { assign(height_, h, prop::Height); }
    bool masked() const { return masked_; }
    void setMasked(bool v) { assign(masked_, v, prop::Masked); }
    bool transparentDrawing() const { return transparent_; }
    void setTransparentDrawing(bool v) { assign(transparent_, v, prop::DrawingStyle); }
    int count() const { return static_cast<int>(images_.size()); }
    const Picture& image(int i) const { return images_.at(static_cast<std::size_t>(i)); }
    // Returns the index of the new picture, which is the old count.
    int add(const Picture& p);
    void replace(int index, const Picture& p);
    // Shifts the indexes of later pictures; replace() changes a picture without doing so.
    void remove(int index);
    void clear();

private:
    int width_ = 16, height_ = 16;
    bool masked_ = true;
    bool transparent_ = false;
    std::vector<Picture> images_;
};

// A read-only rich-text log: each line has its own colour and font style.
class ProgressLog : public CustomMemo {
    VELTA_UI_CLASS("TRichEdit", CustomMemo)
public:
    // The look of one line, kept beside the memo's plain text, which has no room for it.
    struct Line {
        std::string text;
        Color color = clWindowText;
        FontStyle style = FontStyle::None;
        bool operator==(const Line& o) const { return text == o.text && color == o.color && style == o.style; }
    };
    explicit ProgressLog(Component* owner = nullptr);
    // Appends a line (notified as "LogLine" so a renderer can append it) and
    // keeps the last line in view.
    void addLine(const std::string& text, Color color = clWindowText, FontStyle style = FontStyle::None);
    // Matches the memo's lines by index.
    const std::vector<Line>& logLines() const { return log_; }
    // Also reported as LogLine, so an observer cannot take that property to mean that a line was
    // added.
    void clearLog();

protected:
    // Brings log_ back in step when the text is changed by anything other than addLine().
    void textChanged() override;

private:
    std::vector<Line> log_;
    // True only while addLine() is adding its line.
    bool appending_ = false;
};

} // namespace ui
