/*
 * Holds the state behind the common controls and reports changes to it through changed() with a
 * prop:: id; nothing is drawn here. A page control and its sheets work as a pair: giving a sheet a
 * new parent takes it out of the old page list and puts it into the new one, and showPage() does
 * the switching. Changes made from code leave out user events such as OnChange, while selectPage()
 * and selectItem() act for the user and run them. Timers also tell the application's backend when
 * their settings change.
 */
#include "ui/comctrls.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/menus.h"

namespace ui {

// ---------------------------------------------------------------- TabSheet

TabSheet::TabSheet(Component* owner) : WinControl(owner) { visible_ = false; }

// The owned components go first, while the sheet is still a page of its control. The sheet then
// takes itself out of the page list, which holds plain pointers and would otherwise keep one to a
// dead page.
TabSheet::~TabSheet() {
    destroyComponents();
    if (PageControl* pc = pageControl()) pc->removePage(this);
}

// The parent is the only link to the page control, so a sheet with no parent, or with another kind
// of parent, answers null.
PageControl* TabSheet::pageControl() const { return dynamic_cast<PageControl*>(parent()); }

void TabSheet::setPageControl(PageControl* pc) { setParent(pc); }

// The old control must be left before the base call, because pageControl() reads the parent that
// this call replaces. The early return keeps a sheet from being taken out and added again at the
// end of the same list.
void TabSheet::setParent(WinControl* p) {
    if (p == parent()) return;
    if (PageControl* old = pageControl()) old->removePage(this);
    WinControl::setParent(p);
    if (PageControl* pc = pageControl()) pc->insertPage(this);
}

int TabSheet::pageIndex() const {
    PageControl* pc = pageControl();
    if (!pc) return -1;
    auto it = std::find(pc->pages_.begin(), pc->pages_.end(), this);
    return it == pc->pages_.end() ? -1 : static_cast<int>(it - pc->pages_.begin());
}

// Out-of-range positions move to the nearest end. The index means the final position: with pages
// A, B, C, moving A to 2 erases it to leave B, C and inserts it at 2, giving B, C, A. The active
// page stays the same, since it is held by pointer and not by index.
void TabSheet::setPageIndex(int i) {
    PageControl* pc = pageControl();
    if (!pc) return;
    auto& v = pc->pages_;
    int cur = pageIndex();
    i = std::clamp(i, 0, static_cast<int>(v.size()) - 1);
    if (i == cur) return;
    v.erase(v.begin() + cur);
    v.insert(v.begin() + i, this);
    pc->changed(prop::Pages);
}

// ---------------------------------------------------------------- PageControl

PageControl::PageControl(Component* owner) : WinControl(owner) { setTabStop(true); }

// A new page starts hidden, and becomes the active one only when no page is active, as with the
// first page added.
void PageControl::insertPage(TabSheet* p) {
    pages_.push_back(p);
    p->visible_ = false;
    changed(prop::Pages);
    if (!active_) showPage(p);
}

void PageControl::removePage(TabSheet* p) {
    auto it = std::find(pages_.begin(), pages_.end(), p);
    if (it == pages_.end()) return;
    pages_.erase(it);
    if (active_ == p) {
        // Cleared before showPage() so that the leaving page, which may be in its destructor, is
        // not hidden or sent OnHide.
        active_ = nullptr;
        // With no current page the forward search begins at index 0, so the first remaining page
        // takes over, even if its tab is hidden. A control being destroyed shows no further page.
        if (!pages_.empty() && !destroying()) showPage(findNextPage(nullptr, true, false));
    }
    if (!destroying()) changed(prop::Pages);
}

// OnHide runs while active_ is still the old page, and OnShow runs when it is already the new one;
// ActivePage is reported last. The visible_ flags are written directly, so Visible has to be
// reported by hand. A null page leaves none showing.
void PageControl::showPage(TabSheet* p) {
    if (p == active_) return;
    TabSheet* old = active_;
    if (old) {
        old->visible_ = false;
        old->releaseFocus();
        old->changed(prop::Visible);
        old->OnHide(old);
    }
    active_ = p;
    if (p) {
        p->visible_ = true;
        p->changed(prop::Visible);
        p->OnShow(p);
    }
    changed(prop::ActivePage);
}

// A page of another control is ignored, while null is accepted and leaves no page active.
void PageControl::setActivePage(TabSheet* page) {
    if (page && page->pageControl() != this) return;
    showPage(page);
}

int PageControl::activePageIndex() const { return active_ ? active_->pageIndex() : -1; }

void PageControl::setActivePageIndex(int i) {
    if (i < 0 || i >= pageCount()) setActivePage(nullptr);
    else setActivePage(pages_[static_cast<std::size_t>(i)]);
}

bool PageControl::selectPage(TabSheet* page) {
    // Nothing is switched here, and the result says whether the asked-for page is already the
    // active one.
    if (!page || page->pageControl() != this || page == active_) return page == active_;
    // Starts as true, so the change goes ahead unless a handler clears it.
    bool allow = true;
    OnChanging(this, allow);
    if (!allow) return false;
    showPage(page);
    OnChange(this);
    return true;
}

// A current page that is null or not in the list starts the search so that the first step lands on
// an end: index 0 going forward, n - 1 going back. The starting page is tested last, so it can be
// returned itself when no other page qualifies. Null means no page passed the test.
TabSheet* PageControl::findNextPage(TabSheet* current, bool goForward, bool checkTabVisible) const {
    int n = pageCount();
    if (n == 0) return nullptr;
    auto it = std::find(pages_.begin(), pages_.end(), current);
    int start = it == pages_.end() ? (goForward ? n - 1 : 0) : static_cast<int>(it - pages_.begin());
    int i = start;
    do {
        // Adding n before subtracting keeps the remainder from going negative: with three pages,
        // going back from 0 gives (0 + 3 - 1) % 3 = 2.
        i = goForward ? (i + 1) % n : (i + n - 1) % n;
        TabSheet* p = pages_[static_cast<std::size_t>(i)];
        if (!checkTabVisible || p->tabVisible()) return p;
    } while (i != start);
    return nullptr;
}

// Goes through selectPage(), so a handler can refuse the move.
void PageControl::selectNextPage(bool goForward, bool checkTabVisible) {
    if (TabSheet* p = findNextPage(active_, goForward, checkTabVisible)) selectPage(p);
}

ImageList* PageControl::images() const { return images_.get(); }
void PageControl::setImages(ImageList* images) {
    images_ = images;
    changed(prop::Images);
}

// ---------------------------------------------------------------- ListView

ListView::ListView(Component* owner) : WinControl(owner) {
    setTabStop(true);
    setColor(clWindow);
}

int ListView::addColumn(const std::string& caption, int width, Alignment a) {
    columns_.push_back(ListColumn{caption, width, a, false});
    changed(prop::Columns);
    return static_cast<int>(columns_.size()) - 1;
}

void ListView::setColumn(int index, const ListColumn& c) {
    columns_.at(static_cast<std::size_t>(index)) = c;
    changed(prop::Columns);
}

void ListView::clearColumns() {
    columns_.clear();
    changed(prop::Columns);
}

int ListView::addItem(const std::string& caption, const std::vector<std::string>& subItems) {
    ListItem it;
    it.caption = caption;
    it.subItems.assign(subItems);
    items_.push_back(std::move(it));
    changed(prop::Items);
    return static_cast<int>(items_.size()) - 1;
}

void ListView::setItem(int index, const ListItem& item) {
    items_.at(static_cast<std::size_t>(index)) = item;
    changed(prop::Items);
}

// The index must lie between 0 and itemCount() - 1, as erase does not check it. Later items move
// down by one.
void ListView::deleteItem(int index) {
    items_.erase(items_.begin() + index);
    changed(prop::Items);
}

void ListView::clearItems() {
    items_.clear();
    changed(prop::Items);
}

void ListView::setChecked(int index, bool v) {
    auto& it = items_.at(static_cast<std::size_t>(index));
    if (it.checked == v) return;
    it.checked = v;
    changed(prop::Checked);
}

int ListView::itemIndex() const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].selected) return static_cast<int>(i);
    return -1;
}

// Leaves at most one item selected. An index that matches no item, such as -1, clears the
// selection.
void ListView::setItemIndex(int i) {
    for (std::size_t k = 0; k < items_.size(); ++k) items_[k].selected = static_cast<int>(k) == i;
    changed(prop::Selected);
}

// Selecting in a single-selection list goes through setItemIndex(), which deselects the others.
// Otherwise only the given item changes, and a bad index throws.
void ListView::setSelected(int index, bool v) {
    if (!multiSelect_ && v) {
        setItemIndex(index);
        return;
    }
    items_.at(static_cast<std::size_t>(index)).selected = v;
    changed(prop::Selected);
}

// With item 1 selected in a single-selection list, choosing item 3 sends (1, false) and then (3,
// true). The first event runs before the selection moves, so its handler still finds item 1
// selected. Choosing item 3 again sends only (3, true).
void ListView::selectItem(int index) {
    int old = itemIndex();
    if (old >= 0 && old != index && !multiSelect_) OnSelectItem(this, old, false);
    setSelected(index, true);
    OnSelectItem(this, index, true);
    click();
}

ImageList* ListView::smallImages() const { return smallImages_.get(); }
void ListView::setSmallImages(ImageList* images) {
    smallImages_ = images;
    changed(prop::SmallImages);
}

// ---------------------------------------------------------------- StatusBar / ProgressBar / ToolBar

StatusBar::StatusBar(Component* owner) : WinControl(owner) { setAlign(Align::Bottom); }

int StatusBar::addPanel(const std::string& text, int width) {
    panels_.push_back(StatusPanel{text, width, Alignment::LeftJustify});
    changed(prop::Panels);
    return static_cast<int>(panels_.size()) - 1;
}

void StatusBar::setPanelText(int index, const std::string& text) {
    auto& p = panels_.at(static_cast<std::size_t>(index));
    if (p.text == text) return;
    p.text = text;
    changed(prop::Panels);
}

void StatusBar::setPanel(int index, const StatusPanel& p) {
    panels_.at(static_cast<std::size_t>(index)) = p;
    changed(prop::Panels);
}

void StatusBar::clearPanels() {
    panels_.clear();
    changed(prop::Panels);
}

// Raising the minimum above the position pulls the position up with it.
void ProgressBar::setMin(int v) {
    if (!assign(min_, v, prop::Min)) return;
    if (position_ < min_) setPosition(min_);
}

void ProgressBar::setMax(int v) {
    if (!assign(max_, v, prop::Max)) return;
    if (position_ > max_) setPosition(max_);
}

// The upper bound is never taken below min_, because std::clamp needs ordered bounds. With max_ at
// 100, setMin(200) gives the range 200 to 200 until the maximum is raised too.
void ProgressBar::setPosition(int p) { assign(position_, std::clamp(p, min_, std::max(min_, max_)), prop::Position); }

ToolBar::ToolBar(Component* owner) : WinControl(owner) { setAlign(Align::Top); }

ImageList* ToolBar::images() const { return images_.get(); }
void ToolBar::setImages(ImageList* images) {
    images_ = images;
    changed(prop::Images);
}

PopupMenu* ToolButton::dropdownMenu() const { return dropdownMenu_.get(); }
void ToolButton::setDropdownMenu(PopupMenu* m) {
    dropdownMenu_ = m;
    changed(prop::DropdownMenu);
}

void ToolButton::click() {
    // Toggled before the base click, so code run by the click sees the new state.
    if (style_ == Style::Check) setDown(!down_);
    Control::click();
}

// ---------------------------------------------------------------- Timer

Timer::~Timer() {
    if (enabled_) {
        // Cleared first so that the backend, told while this is still a whole Timer, finds it
        // stopped.
        enabled_ = false;
        application().backend().timerChanged(*this);
    }
}

void Timer::setEnabled(bool v) {
    if (!assign(enabled_, v, prop::Enabled)) return;
    application().backend().timerChanged(*this);
}

void Timer::setInterval(unsigned ms) {
    if (!assign(interval_, ms, prop::Interval)) return;
    application().backend().timerChanged(*this);
}

// An interval of 0 keeps OnTimer from running even when the timer is enabled.
void Timer::fire() {
    if (enabled_ && interval_ > 0) OnTimer(this);
}

// ---------------------------------------------------------------- Image / ImageList

void Image::loadFromFile(const std::string& path) {
    // Loading into a local picture means that a load that throws leaves the present one in place.
    Picture p;
    p.loadFromFile(path);
    setPicture(p);
}

int ImageList::add(const Picture& p) {
    images_.push_back(p);
    changed(prop::Images);
    return count() - 1;
}

void ImageList::replace(int index, const Picture& p) {
    images_.at(static_cast<std::size_t>(index)) = p;
    changed(prop::Images);
}

// The index must be valid, as erase does not check it. Pictures after it move down by one, so
// image indexes stored elsewhere then point at different pictures.
void ImageList::remove(int index) {
    images_.erase(images_.begin() + index);
    changed(prop::Images);
}

void ImageList::clear() {
    images_.clear();
    changed(prop::Images);
}

// ---------------------------------------------------------------- ProgressLog

ProgressLog::ProgressLog(Component* owner) : CustomMemo(owner) {
    setReadOnly(true);
    setScrollBars(ScrollStyle::Vertical);
}

void ProgressLog::addLine(const std::string& text, Color color, FontStyle style) {
    // While this is set, textChanged() leaves log_ alone, since the new line with its colour is
    // recorded here. It is reset on the failing path too, or later edits of the text would go
    // unmatched.
    appending_ = true;
    try {
        log_.push_back(Line{text, color, style});
        lines().add(text);
    } catch (...) {
        appending_ = false;
        throw;
    }
    appending_ = false;
    changed(prop::LogLine);
}

void ProgressLog::clearLog() {
    lines().clear();
    log_.clear();
    changed(prop::LogLine);
}

// Lines are matched by index and text together. If a red "a" and a blue "b" become "a" and "x",
// "a" stays red and "x" gets the default look; if "a" is removed, "b" moves to index 0, no longer
// matches and loses its blue.
void ProgressLog::textChanged() {
    CustomMemo::textChanged();
    if (appending_) return;
    // The text changed some other way: keep the colour of the lines that stayed.
    std::vector<Line> next;
    for (int i = 0; i < lines().count(); ++i) {
        Line l{lines()[i], clWindowText, FontStyle::None};
        if (static_cast<std::size_t>(i) < log_.size() && log_[static_cast<std::size_t>(i)].text == l.text) l = log_[static_cast<std::size_t>(i)];
        next.push_back(l);
    }
    log_ = std::move(next);
}

} // namespace ui
