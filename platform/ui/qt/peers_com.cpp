// Peers of the common controls: page controls and tab sheets, list views,
// status and progress bars, tool bars and tool buttons, images and the
// coloured progress log.
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "ui/comctrls.h"
#include "ui/menus.h"
#include "ui/qt/peers.h"

namespace ui::qt {

namespace {

// ---------------------------------------------------------------- pages

class PageControlPeer;

class TabSheetPeer : public ContainerPeer {
public:
    // The sheet's widget is a plain QWidget, which the base class also uses as the container for
    // the sheet's children.
    TabSheetPeer(Renderer& r, ui::TabSheet& s) : ContainerPeer(r, s, new QWidget), sheet_(s) {}
    // Defined after PageControlPeer, because it calls rebuild() on that class and needs its full
    // definition.
    void sync(ui::Property p) override;
    ui::TabSheet& sheet() const { return sheet_; }

private:
    ui::TabSheet& sheet_;
};

// Keeps a QTabWidget in step with the model's pages. The model decides which page is active: a
// click on a tab is only a request, and the tab shown afterwards is read back from the model.
class PageControlPeer : public Peer {
public:
    PageControlPeer(Renderer& r, ui::PageControl& pc) : Peer(r, pc), pages_(pc) {
        auto* w = new QTabWidget;
        setWidget(w);
        w_ = w;
        // Clicking a tab then leaves the Qt focus where it was.
        w->tabBar()->setFocusPolicy(Qt::NoFocus);
        QObject::connect(w, &QTabWidget::currentChanged, w, [this](int i) {
            // Adding, removing and selecting tabs from code emits this signal too, and those
            // changes must not come back to the model as user actions.
            if (syncing()) return;
            ui::TabSheet* page = pageAtTab(i);
            if (!page || page == pages_.activePage()) return;
            userAction([this, page] { pages_.selectPage(page); });
            sync(prop::ActivePage);   // a refused change shows the page that stayed
        });
    }
    // Tab sheets become tabs; other children are not shown.
    void adoptChild(Peer&) override { rebuild(); }
    // QTabWidget gives its pages their geometry itself, so there is nothing to place here.
    void layoutChildren() override {}
    void sync(ui::Property p) override {
        Peer::sync(p);
        // The tabs are rebuilt before the active page is selected, since setCurrentWidget only
        // works for a widget that is already a tab.
        if (p.empty() || p == prop::Pages || p == prop::Controls) rebuild();
        if (p.empty() || p == prop::ActivePage || p == prop::Pages) {
            quietly([&] {
                if (ui::TabSheet* a = pages_.activePage()) {
                    if (Peer* ap = renderer().peerOf(a)) w_->setCurrentWidget(ap->widget());
                }
            });
        }
    }
    // Brings the tabs in line with the model's pages, and can be called at any time: when the
    // widgets and their order already match, only captions, visibility and enabled state are
    // written. It runs quietly because changing tabs makes QTabWidget emit currentChanged.
    void rebuild() {
        quietly([&] {
            std::vector<QWidget*> wanted;
            for (ui::TabSheet* s : pages_.pages()) {
                if (Peer* sp = renderer().ensurePeer(*s)) wanted.push_back(sp->widget());
            }
            bool same = static_cast<int>(wanted.size()) == w_->count();
            for (int i = 0; same && i < w_->count(); ++i) same = w_->widget(i) == wanted[static_cast<std::size_t>(i)];
            // removeTab takes the page out without deleting its widget, so the same widgets can be
            // added again in the new order. The captions stay empty here because the loop below
            // sets them all.
            if (!same) {
                while (w_->count() > 0) w_->removeTab(0);
                for (QWidget* pw : wanted) w_->addTab(pw, QString());
            }
            // Tab i is taken to be page i, which relies on every page having got a peer in the
            // loop above.
            for (int i = 0; i < pages_.pageCount(); ++i) {
                ui::TabSheet* s = pages_.page(i);
                w_->setTabText(i, toQString(s->caption()));
                w_->setTabVisible(i, s->tabVisible());
                w_->setTabEnabled(i, s->enabled());
            }
            // Comes last because QTabWidget picks a current tab of its own while tabs are added or
            // hidden.
            if (ui::TabSheet* a = pages_.activePage()) {
                if (Peer* ap = renderer().peerOf(a)) w_->setCurrentWidget(ap->widget());
            }
        });
    }
    QSize preferredSize(int) const override { return {289, 193}; }

private:
    // Looks the page up by its widget and not by index, so the answer does not depend on the two
    // orders agreeing. Null when no sheet's peer owns the tab's widget.
    ui::TabSheet* pageAtTab(int i) const {
        QWidget* pw = w_->widget(i);
        for (ui::TabSheet* s : pages_.pages()) {
            Peer* sp = renderer().peerOf(s);
            if (sp && sp->widget() == pw) return s;
        }
        return nullptr;
    }
    ui::PageControl& pages_;
    QTabWidget* w_;
};

void TabSheetPeer::sync(ui::Property p) {
    // The page control shows and hides its pages.
    if (p == prop::Visible) return;
    // The full sync writes only hint and colour and does not go through Peer::sync, so the base
    // class never applies visibility to a page here, in line with the check above.
    if (p.empty()) {
        quietly([&] {
            widget()->setToolTip(toQString(sheet_.hint()));
            applyColor();
        });
        return;
    }
    Peer::sync(p);
    // Caption, tab visibility and enabled state are shown on the tab, which belongs to the page
    // control's widget, so that peer has to refresh them. A sheet without a page control, or whose
    // page control has no peer yet, is left alone; the later rebuild picks the values up.
    if (p == prop::Text || p == prop::TabVisible || p == prop::Enabled) {
        if (ui::PageControl* pc = sheet_.pageControl()) {
            if (auto* pp = dynamic_cast<PageControlPeer*>(renderer().peerOf(pc))) pp->rebuild();
        }
    }
}

// ---------------------------------------------------------------- list view

class ListViewPeer : public Peer {
public:
    // Each handler turns a change in the tree into a call on the model and does nothing while the
    // peer itself is filling the tree. The current row and the check marks are afterwards shown
    // again from the model, so a change the model did not accept does not stay on screen.
    ListViewPeer(Renderer& r, ui::ListView& l) : Peer(r, l), list_(l) {
        auto* w = new QTreeWidget;
        setWidget(w);
        w_ = w;
        w->setRootIsDecorated(false);
        w->setUniformRowHeights(true);
        w->setAllColumnsShowFocus(true);
        QObject::connect(w, &QTreeWidget::currentItemChanged, w, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
            // The item is null when the tree loses its current row, for example when it is
            // emptied.
            if (syncing() || !item) return;
            int i = w_->indexOfTopLevelItem(item);
            // The row is already the model's selection, so there is no change to report.
            if (i == list_.itemIndex()) return;
            userAction([this, i] {
                if (list_.canFocus() && !list_.focused()) list_.setFocus();
                list_.selectItem(i);
            });
            sync(prop::Selected);
        });
        QObject::connect(w, &QTreeWidget::itemChanged, w, [this](QTreeWidgetItem* item, int column) {
            if (syncing() || column != 0 || !list_.checkboxes()) return;
            // Index and state are read before the action runs, because a sync of the items clears
            // the tree and deletes the item the signal passed in.
            int i = w_->indexOfTopLevelItem(item);
            bool v = item->checkState(0) == Qt::Checked;
            userAction([this, i, v] { list_.setChecked(i, v); });
            sync(prop::Items);
        });
        QObject::connect(w, &QTreeWidget::itemDoubleClicked, w, [this](QTreeWidgetItem*, int) {
            userAction([this] { list_.dblClick(); });
        });
    }
    // Headers, rows and selection are three separate steps, and one property can need several of
    // them. The order matters: the rows must exist before the selection can be set on them.
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::Columns || p == prop::ViewStyle) {
                // The tree keeps at least one column even if the model has none, so that captions
                // still have a place; its header label is then empty and the header hidden.
                int n = std::max(1, static_cast<int>(list_.columns().size()));
                w_->setColumnCount(n);
                QStringList heads;
                for (const auto& c : list_.columns()) heads << toQString(c.caption);
                if (heads.isEmpty()) heads << QString();
                w_->setHeaderLabels(heads);
                for (int i = 0; i < static_cast<int>(list_.columns().size()); ++i) {
                    const auto& c = list_.columns()[static_cast<std::size_t>(i)];
                    w_->setColumnWidth(i, c.width);
                    w_->headerItem()->setTextAlignment(i, toQtAlignment(c.alignment) | Qt::AlignVCenter);
                }
                w_->setHeaderHidden(list_.viewStyle() != ui::ListView::ViewStyle::Report || list_.columns().empty());
            }
            // Column changes refill the rows as well, since the text alignment is stored in each
            // item and not in the column.
            if (all || p == prop::Items || p == prop::Checkboxes || p == prop::Checked || p == prop::Columns) {
                w_->clear();
                for (const auto& it : list_.items()) {
                    auto* item = new QTreeWidgetItem;
                    item->setText(0, toQString(it.caption));
                    // Column 0 holds the caption, so sub-item 0 goes to column 1, sub-item 1 to
                    // column 2 and so on.
                    for (int s = 0; s < it.subItems.count(); ++s) item->setText(s + 1, toQString(it.subItems[s]));
                    for (int c = 0; c < static_cast<int>(list_.columns().size()); ++c)
                        item->setTextAlignment(c, toQtAlignment(list_.columns()[static_cast<std::size_t>(c)].alignment) | Qt::AlignVCenter);
                    // Only an item that was given a check state shows a box, so the state is left
                    // unset when the list has no checkboxes.
                    if (list_.checkboxes()) item->setCheckState(0, it.checked ? Qt::Checked : Qt::Unchecked);
                    w_->addTopLevelItem(item);
                }
            }
            // An items or checked change has just recreated the rows without any selection, so it
            // has to pass through here too. setCurrentItem may select its row by itself; the loop
            // after it then gives each row the model's own selected flag.
            if (all || p == prop::Items || p == prop::Selected || p == prop::Checked || p == prop::MultiSelect) {
                w_->setSelectionMode(list_.multiSelect() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
                int cur = list_.itemIndex();
                if (cur >= 0 && cur < w_->topLevelItemCount()) w_->setCurrentItem(w_->topLevelItem(cur));
                for (int i = 0; i < w_->topLevelItemCount(); ++i) w_->topLevelItem(i)->setSelected(list_.item(i).selected);
            }
        });
    }
    // The tree moves its current row with these keys, and currentItemChanged then carries the move
    // to the model.
    bool nativeKey(ui::Key k) const override {
        return k == VK_UP || k == VK_DOWN || k == VK_PRIOR || k == VK_NEXT || k == VK_HOME || k == VK_END;
    }
    QSize preferredSize(int) const override { return {250, 150}; }

private:
    ui::ListView& list_;
    QTreeWidget* w_;
};

// ---------------------------------------------------------------- bars

class StatusBarPeer : public Peer {
public:
    StatusBarPeer(Renderer& r, ui::StatusBar& s) : Peer(r, s), bar_(s) {
        auto* w = new QFrame;
        setWidget(w);
        w_ = w;
        box_ = new QHBoxLayout(w);
        box_->setContentsMargins(2, 2, 2, 2);
        box_->setSpacing(2);
    }
    // The labels are thrown away and made anew for each relevant change, as the number of panels
    // may differ. Deleting a label also takes it out of the layout.
    void sync(ui::Property p) override {
        Peer::sync(p);
        if (!(p.empty() || p == prop::Panels || p == prop::SimplePanel || p == prop::SimpleText)) return;
        quietly([&] {
            for (QLabel* l : labels_) delete l;
            labels_.clear();
            auto add = [&](const std::string& text, int width, ui::Alignment a, bool last) {
                auto* l = new QLabel(toQString(text), w_);
                l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                l->setAlignment(toQtAlignment(a) | Qt::AlignVCenter);
                l->setContentsMargins(3, 0, 3, 0);
                // The last panel stretches over the rest of the bar and its own width is ignored:
                // with widths 100, 50 and 80 the first two are fixed and the third fills what is
                // left.
                if (!last) l->setFixedWidth(width);
                box_->addWidget(l, last ? 1 : 0);
                labels_.push_back(l);
            };
            // One label across the whole bar: the simple text in simple mode, or the bar's caption
            // when there are no panels.
            if (bar_.simplePanel() || bar_.panels().empty()) {
                add(bar_.simplePanel() ? bar_.simpleText() : bar_.caption(), 0, ui::Alignment::LeftJustify, true);
            } else {
                const auto& ps = bar_.panels();
                for (std::size_t i = 0; i < ps.size(); ++i) add(ps[i].text, ps[i].width, ps[i].alignment, i + 1 == ps.size());
            }
        });
    }
    QSize preferredSize(int) const override { return {200, 23}; }

private:
    ui::StatusBar& bar_;
    QFrame* w_;
    QHBoxLayout* box_;
    std::vector<QLabel*> labels_;
};

class ProgressBarPeer : public Peer {
public:
    ProgressBarPeer(Renderer& r, ui::ProgressBar& b) : Peer(r, b), bar_(b) {
        auto* w = new QProgressBar;
        w->setTextVisible(false);
        setWidget(w);
        w_ = w;
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        quietly([&] {
            // The range goes in before the value, because QProgressBar ignores a value outside its
            // current range. A maximum below the minimum is raised to it: 10 and 5 give the range
            // 10 to 10.
            w_->setRange(bar_.min(), std::max(bar_.min(), bar_.max()));
            w_->setValue(bar_.position());
        });
    }
    QSize preferredSize(int) const override { return {150, 17}; }

private:
    ui::ProgressBar& bar_;
    QProgressBar* w_;
};

// A tool bar lines its children up from the left, buttons at the bar's button size.
class ToolBarPeer : public ContainerPeer {
public:
    ToolBarPeer(Renderer& r, ui::ToolBar& t) : ContainerPeer(r, t, new QFrame), bar_(t) {}
    // Children follow each other in the order of controls() with no gap and no wrapping, starting
    // 2 pixels inside the frame. Hidden children and those without a widget take no room. Other
    // controls than buttons get the bar's inner height less 4, but at least 1.
    void layoutChildren() override {
        QRect area = widget()->contentsRect();
        int x = area.left() + 2;
        int y = area.top() + 2;
        for (ui::Control* c : bar_.controls()) {
            Peer* p = shownPeer(c);
            if (!p) continue;
            const int w = widthOf(*c, *p);
            const bool button = dynamic_cast<ui::SpeedButton*>(c) || dynamic_cast<ui::ToolButton*>(c);
            int h = button ? bar_.buttonHeight() : std::max(1, area.height() - 4);
            p->widget()->setGeometry(x, y, w, h);
            x += w;
        }
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        if (p.empty() || p == prop::Flat) {
            // The cast holds because the constructor always passes a QFrame.
            quietly([&] { static_cast<QFrame*>(widget())->setFrameStyle(bar_.flat() ? QFrame::NoFrame : QFrame::StyledPanel | QFrame::Raised); });
        }
        // These properties change the children's sizes and not the bar's own, so no resize would
        // trigger the layout.
        if (p == prop::ButtonWidth || p == prop::ButtonHeight || p == prop::ShowCaptions) layoutChildren();
    }
    // As wide as its buttons side by side.
    QSize preferredSize(int) const override {
        // The 4 is the 2 pixels at each end. Widths come from widthOf, as in layoutChildren, so
        // the two must keep using the same rule: two buttons of 23 need 50 plus the frame's
        // margins.
        int w = 4;
        for (ui::Control* c : bar_.controls())
            if (Peer* p = shownPeer(c)) w += widthOf(*c, *p);
        const QMargins m = widget()->contentsMargins();
        return {w + m.left() + m.right(), bar_.buttonHeight() + 6};
    }

private:
    Peer* shownPeer(ui::Control* c) const {
        if (!c->visible()) return nullptr;
        Peer* p = renderer().peerOf(c);
        return p && p->widget() ? p : nullptr;
    }
    // A width set in the model comes first, then the bar's button width for buttons or the
    // preferred width for other controls. With captions shown, a button grows to fit its text: a
    // button width of 23 and a preferred width of 60 give 60. Separators and dividers return
    // early, so captions never widen them, and take 8 when they have no width.
    int widthOf(ui::Control& c, Peer& p) const {
        bool button = dynamic_cast<ui::SpeedButton*>(&c) || dynamic_cast<ui::ToolButton*>(&c);
        int w = c.width() > 0 ? c.width() : button ? bar_.buttonWidth() : p.preferredSize(0).width();
        if (auto* tb = dynamic_cast<ui::ToolButton*>(&c)) {
            if (tb->style() == ui::ToolButton::Style::Separator || tb->style() == ui::ToolButton::Style::Divider)
                return c.width() > 0 ? c.width() : 8;
        }
        if (button && bar_.showCaptions()) w = std::max(w, p.preferredSize(0).width());
        return w;
    }

    ui::ToolBar& bar_;
};

class ToolButtonPeer : public Peer {
public:
    ToolButtonPeer(Renderer& r, ui::ToolButton& b) : Peer(r, b), button_(b) {
        auto* w = new QToolButton;
        w->setAutoRaise(true);
        w->setToolButtonStyle(Qt::ToolButtonTextOnly);
        setWidget(w);
        w_ = w;
        QObject::connect(w, &QToolButton::clicked, w, [this] {
            userAction([this] { button_.click(); });
            // A checkable QToolButton flips its own state on a click, so the model's down state is
            // written back afterwards.
            sync(prop::Down);
        });
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            const bool sep =
                button_.style() == ui::ToolButton::Style::Separator || button_.style() == ui::ToolButton::Style::Divider;
            if (all || p == prop::Text || p == prop::GlyphKind || p == prop::Style) {
                QIcon icon = sep ? QIcon() : themeIcon(button_.glyphKind());
                w_->setIcon(icon);
                w_->setIconSize(QSize(16, 16));
                w_->setText(sep ? QString() : buttonText(button_.caption(), icon, button_.glyphKind()));
                w_->setToolButtonStyle(icon.isNull()                ? Qt::ToolButtonTextOnly
                                       : button_.caption().empty() ? Qt::ToolButtonIconOnly
                                                                   : Qt::ToolButtonTextBesideIcon);
                // QAbstractButton::setText makes a shortcut from an ampersand in the text, so the
                // clearing has to come after it.
                w_->setShortcut(QKeySequence());
                // Frameless at rest only with a picture; a caption alone keeps its frame.
                w_->setAutoRaise(sep || !icon.isNull());
            }
            // setChecked has no effect on a button that is not checkable, so setCheckable comes
            // first. Separators and dividers are disabled here whatever their own enabled value
            // says.
            if (all || p == prop::Style || p == prop::Down) {
                w_->setEnabled(!sep && button_.enabled());
                w_->setCheckable(button_.style() == ui::ToolButton::Style::Check);
                w_->setChecked(button_.down());
            }
            if (all || p == prop::DropdownMenu || p == prop::Style) {
                if (button_.dropdownMenu()) {
                    // The QMenu is made once and belongs to the button's widget. Its items are
                    // filled in each time it opens, from whichever drop-down menu the model has at
                    // that moment, so swapping the model's menu needs no new connection.
                    if (!menu_) {
                        menu_ = new QMenu(w_);
                        QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] {
                            if (ui::PopupMenu* m = button_.dropdownMenu()) renderer().fillMenu(menu_, m->items());
                        });
                    }
                    w_->setMenu(menu_);
                    // With MenuButtonPopup the arrow opens the menu and the button itself still
                    // clicks; with InstantPopup pressing anywhere opens the menu and no click is
                    // reported.
                    w_->setPopupMode(button_.style() == ui::ToolButton::Style::DropDown ? QToolButton::MenuButtonPopup
                                                                                       : QToolButton::InstantPopup);
                } else {
                    w_->setMenu(nullptr);
                }
            }
        });
    }

private:
    ui::ToolButton& button_;
    QToolButton* w_;
    QMenu* menu_ = nullptr;
};

// ---------------------------------------------------------------- image

class ImageWidget : public QWidget {
public:
    QPixmap pixmap;
    bool stretch = false, center = false, proportional = false;

protected:
    // Stretch fills the widget, or the largest size of the same proportions that fits: a 200 by
    // 100 picture in a 100 by 100 widget becomes 100 by 50. Proportional without stretch only
    // shrinks a picture that is too large and never enlarges one. Centring comes after scaling, so
    // the 100 by 50 result sits at (0, 25); an unscaled picture larger than the widget gets a
    // negative offset and is cut on both sides.
    void paintEvent(QPaintEvent*) override {
        if (pixmap.isNull()) return;
        QPainter p(this);
        QRect r = rect();
        QSize s = pixmap.size();
        if (stretch) {
            s = proportional ? s.scaled(r.size(), Qt::KeepAspectRatio) : r.size();
        } else if (proportional && (s.width() > r.width() || s.height() > r.height())) {
            s = s.scaled(r.size(), Qt::KeepAspectRatio);
        }
        QPoint at(0, 0);
        if (center) at = QPoint((r.width() - s.width()) / 2, (r.height() - s.height()) / 2);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(at, s), pixmap);
    }
};

class ImagePeer : public Peer {
public:
    ImagePeer(Renderer& r, ui::Image& i) : Peer(r, i), image_(i) {
        w_ = new ImageWidget;
        setWidget(w_);
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        quietly([&] {
            // Bounds is among these because the size of the theme icon depends on the image's
            // size.
            if (p.empty() || p == prop::Picture || p == prop::GlyphKind || p == prop::Bounds) {
                w_->pixmap = toPixmap(image_.picture());
                if (w_->pixmap.isNull() && image_.glyphKind() != ui::GlyphKind::None) {
                    // The icon is drawn as a square of the shorter side but at least 16: an image
                    // of 48 by 32 asks for 32, one without a size for 16.
                    const int side = std::max(16, std::min(image_.width(), image_.height()));
                    w_->pixmap = themeIcon(image_.glyphKind()).pixmap(side, side);
                }
            }
            w_->stretch = image_.stretch();
            w_->center = image_.center();
            w_->proportional = image_.proportional();
            w_->update();
        });
    }
    QSize preferredSize(int) const override {
        if (!w_->pixmap.isNull()) return w_->pixmap.size();
        return {105, 105};
    }

private:
    ui::Image& image_;
    ImageWidget* w_;
};

// ---------------------------------------------------------------- progress log

class ProgressLogPeer : public Peer {
public:
    ProgressLogPeer(Renderer& r, ui::ProgressLog& l) : Peer(r, l), log_(l) {
        auto* w = new QTextEdit;
        w->setReadOnly(true);
        w->setUndoRedoEnabled(false);
        w->setLineWrapMode(QTextEdit::NoWrap);
        setWidget(w);
        w_ = w;
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        // A long line (a gateway failure with its text) wraps at the log's
        // width unless the log says otherwise.
        if (p.empty() || p == prop::WordWrap)
            w_->setLineWrapMode(log_.wordWrap() ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        if (!(p.empty() || p == prop::LogLine || p == prop::Text || p == prop::Lines)) return;
        quietly([&] {
            const auto& lines = log_.logLines();
            // The cheap path adds one line, and only when exactly one is new: with 5 shown and 6
            // in the model the last is appended, while with 8 everything is written again. An
            // empty log cannot get here, as shown_ + 1 is at least 1, so back() has a line to
            // return.
            if (p == prop::LogLine && shown_ + 1 == lines.size()) {
                append(lines.back());
            } else {
                w_->clear();
                shown_ = 0;
                for (const auto& l : lines) append(l);
            }
            // Keeps the newest line in view after each change of the text.
            w_->verticalScrollBar()->setValue(w_->verticalScrollBar()->maximum());
        });
    }
    QSize preferredSize(int) const override { return {300, 150}; }

private:
    void append(const ui::ProgressLog::Line& line) {
        QTextCursor cur(w_->document());
        cur.movePosition(QTextCursor::End);
        // An empty document already has one block, which the first line uses; inserting a block
        // for it would leave a blank line on top.
        if (shown_ > 0) cur.insertBlock();
        QTextCharFormat fmt;
        fmt.setForeground(toQColor(line.color, w_));
        fmt.setFontWeight(has(line.style, FontStyle::Bold) ? QFont::Bold : QFont::Normal);
        fmt.setFontItalic(has(line.style, FontStyle::Italic));
        fmt.setFontUnderline(has(line.style, FontStyle::Underline));
        fmt.setFontStrikeOut(has(line.style, FontStyle::StrikeOut));
        cur.insertText(toQString(line.text), fmt);
        ++shown_;
    }
    ui::ProgressLog& log_;
    QTextEdit* w_;
    // Number of model lines now in the document. It has to be set back to 0 together with clear(),
    // since both the append path and the block break in append() depend on it.
    std::size_t shown_ = 0;
};

} // namespace

// The casts are unchecked and rest on the class name: the registry also hands a factory the
// descendants of its class, so whatever carries or inherits one of these names must derive from
// the type its factory casts to.
void registerCommonPeers(PeerRegistry& reg) {
    reg.add("TTabSheet", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<TabSheetPeer>(r, static_cast<TabSheet&>(c));
    });
    reg.add("TPageControl", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<PageControlPeer>(r, static_cast<PageControl&>(c));
    });
    reg.add("TListView", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<ListViewPeer>(r, static_cast<ListView&>(c));
    });
    reg.add("TStatusBar", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<StatusBarPeer>(r, static_cast<StatusBar&>(c));
    });
    reg.add("TProgressBar", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<ProgressBarPeer>(r, static_cast<ProgressBar&>(c));
    });
    reg.add("TToolBar", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<ToolBarPeer>(r, static_cast<ToolBar&>(c));
    });
    reg.add("TToolButton", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<ToolButtonPeer>(r, static_cast<ToolButton&>(c));
    });
    reg.add("TImage", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<ImagePeer>(r, static_cast<Image&>(c));
    });
    // Components of this class name are shown by the progress log peer, so the cast needs them to
    // be ProgressLog objects.
    reg.add("TRichEdit", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<ProgressLogPeer>(r, static_cast<ProgressLog&>(c));
    });
}

} // namespace ui::qt
