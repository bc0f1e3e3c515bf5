/*
 * Shows a form in a Qt window kept off the screen, checks its layout at one or more sizes and can
 * save a picture of it. The entry points get the form's Peer from prepareFormShow, and checkAt
 * resizes the window, lets it settle and runs checkLayout, which asks QtProbe for widget bounds,
 * caption sizes and client areas. Pages that are not in front are brought up in turn and put back
 * afterwards. The measuring needs a visible window, so an OffScreen object must live around it,
 * and ensureQtRenderer must have run before Renderer::instance is used.
 */
#include "ui/testing/screen_check.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "ui/comctrls.h"
#include "ui/data/dbcontrols.h"
#include "ui/form.h"
#include "ui/shortcut.h"
#include "ui/stdctrls.h"
#include "ui/strings.h"
#include "ui/qt/peer.h"
#include "ui/qt/peers.h"
#include "ui/qt/qt_backend.h"

namespace ui::testing {

namespace {

using ui::qt::Peer;
using ui::qt::Renderer;

// Right and bottom are left plus width and top plus height, one past the last pixel, whereas
// QRect::right() and bottom() give the last pixel itself. A QRect at 10,5 of 100x20 becomes {10,
// 5, 110, 25}.
LayoutRect toRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The text Qt draws for a caption with "&" accelerators ("&&" is one "&").
QString shownText(const QString& t) {
    // An "&" with a character after it is skipped and that character is copied untested, so
    // "&File" gives "File" and "A&&B" gives "A&B". An "&" at the very end has nothing to mark and
    // is dropped.
    QString out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('&') && i + 1 < t.size()) ++i;
        else if (t[i] == QLatin1Char('&')) continue;
        out += t[i];
    }
    return out;
}

// The width of the widest line. The text is split first because horizontalAdvance measures a
// string as one run and knows nothing of line breaks.
int textWidth(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// Answers checkLayout's questions from the live widgets. It keeps no measurements, so one probe
// can serve several passes while pages and sizes change in between. The renderer and the window
// are borrowed and must outlive it.
class QtProbe : public LayoutProbe {
public:
    // `design`: the form stands at its design size, where the values of the
    // data-bound edits and combos must fit too.
    QtProbe(Renderer& r, QWidget* window, bool design) : r_(r), window_(window), design_(design) {}

    // Gives nothing for a control without a widget or one hidden within the window, so the
    // controls on a page that is not in front are left out until checkAt brings that page up.
    std::optional<ControlView> view(const Control& c) const override {
        Peer* p = r_.peerOf(&c);
        if (!p || !p->widget()) return std::nullopt;
        QWidget* w = p->widget();
        if (!w->isVisibleTo(window_)) return std::nullopt;
        ControlView v;
        // geometry() is relative to the widget's direct Qt parent. When another widget stands
        // between it and the container of the parent's peer, the corner is mapped into that
        // container, so that bounds of siblings share one origin.
        QRect g = w->geometry();
        if (Peer* pp = r_.peerOf(c.parent())) {
            QWidget* box = pp->container();
            if (box && w->parentWidget() && w->parentWidget() != box && box->isAncestorOf(w))
                g.moveTopLeft(w->parentWidget()->mapTo(box, g.topLeft()));
        }
        v.bounds = toRect(g);
        caption(c, *w, v);
        // Values of data-bound controls are measured only when the probe was made for the design
        // size; captions and grid titles are measured at any size.
        if (design_ && dynamic_cast<const ui::data::DataBound*>(&c)) boundText(*w, v);
        if (auto* t = qobject_cast<QTableView*>(w)) headers(*t, v);
        return v;
    }

    // No area is given for a peer that places its children freely, nor for one without a
    // container.
    std::optional<LayoutRect> clientArea(const WinControl& c) const override {
        Peer* p = r_.peerOf(&c);
        if (!p || !p->container() || p->placesChildrenFreely()) return std::nullopt;
        return toRect(p->clientArea());
    }

private:
    // The value a data-bound edit or combo shows against the room it has.
    static void boundText(QWidget& w, ControlView& v) {
        // An empty edit has nothing to cut. With another echo mode the edit does not draw text()
        // as it stands, so its width would say nothing.
        if (auto* le = qobject_cast<QLineEdit*>(&w)) {
            const QString text = le->text();
            if (text.isEmpty() || le->echoMode() != QLineEdit::Normal) return;
            // QLineEdit::initStyleOption is protected, so the option is filled from outside. The
            // frame width has to be in it, because the style takes the frame off the contents
            // rectangle.
            QStyleOptionFrame opt;
            opt.initFrom(le);
            opt.rect = le->rect();
            opt.lineWidth = le->hasFrame() ? le->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, le) : 0;
            const QRect r = le->style()->subElementRect(QStyle::SE_LineEditContents, &opt, le);
            const QMargins m = le->textMargins();
            v.text = ui::qt::fromQString(text);
            v.textWidth = le->fontMetrics().horizontalAdvance(text);
            // With a contents rectangle 96 wide and no text margins, 92 pixels are left for the
            // text.
            v.textRoom = r.width() - m.left() - m.right() - 4;   // QLineEdit's own margin of 2 on each side
            return;
        }
        if (auto* cb = qobject_cast<QComboBox*>(&w)) {
            const QString text = cb->currentText();
            if (text.isEmpty()) return;
            QStyleOptionComboBox opt;
            opt.initFrom(cb);
            opt.editable = cb->isEditable();
            opt.frame = cb->hasFrame();
            opt.currentText = text;
            // The style gives the part of the combo that shows the value, without the arrow
            // button.
            const QRect r = cb->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cb);
            v.text = ui::qt::fromQString(text);
            v.textWidth = cb->fontMetrics().horizontalAdvance(text);
            // An editable combo shows its value in a line edit, which takes the same 2 pixels on
            // each side; a plain combo draws straight into the field.
            v.textRoom = r.width() - (opt.editable ? 4 : 0);
        }
    }

    // The column titles of a grid that its columns cut.
    static void headers(QTableView& t, ControlView& v) {
        // isVisible() is true only while the window itself is shown, so the titles are measured
        // only inside an OffScreen or on a window already visible.
        QHeaderView* h = t.horizontalHeader();
        QAbstractItemModel* m = t.model();
        if (!h || !m || !h->isVisible()) return;
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int s = 0; s < m->columnCount(); ++s) {
            // A hidden or zero-width column shows no title, so there is nothing to cut.
            if (h->isSectionHidden(s) || h->sectionSize(s) <= 0) continue;
            const QString text = m->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QVariant fv = m->headerData(s, Qt::Horizontal, Qt::FontRole);
            // The model may give a title its own font; measuring a bold title with the header's
            // font would come out too narrow.
            const QFontMetrics fm(fv.isValid() ? fv.value<QFont>() : h->font());
            int need = 0;
            // A title may hold several lines, and the widest one decides.
            for (const QString& line : text.split(QLatin1Char('\n'))) need = std::max(need, fm.horizontalAdvance(line));
            // The margin counts on both sides. A title of 70 with a margin of 4 needs 78: a column
            // of 75 is noted as "needs 78, has 75", one of exactly 78 passes.
            if (need + 2 * margin > h->sectionSize(s))
                v.cutHeaders.push_back("\"" + ui::qt::fromQString(text) + "\" needs " + std::to_string(need + 2 * margin) +
                                       ", has " + std::to_string(h->sectionSize(s)));
        }
    }

    // Works out the room a caption needs, by the kind of widget. The first kind that fits ends the
    // search. Panels come last and are told by the control's class, not by the widget's.
    static void caption(const Control& c, QWidget& w, ControlView& v) {
        const QFontMetrics fm = w.fontMetrics();
        if (auto* b = qobject_cast<QAbstractButton*>(&w)) {
            const QString text = shownText(b->text());
            v.caption = ui::qt::fromQString(text);
            v.picture = !b->icon().isNull();
            // Only tool buttons and push buttons say whether they draw a frame; for other buttons
            // the view keeps its default.
            if (auto* t = qobject_cast<QToolButton*>(b)) v.frame = !t->autoRaise();
            else if (auto* pb = qobject_cast<QPushButton*>(b)) v.frame = !pb->isFlat();
            const QSize icon = v.picture ? b->iconSize() : QSize(0, 0);
            const int tw = text.isEmpty() ? 0 : textWidth(fm, text);
            const int th = text.isEmpty() ? 0 : fm.height();
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
                // The size hint already counts the indicator and the gap before the text, which
                // the text width alone would miss.
                v.captionWidth = b->sizeHint().width();
                v.captionHeight = fm.height();
            } else if (auto* t = qobject_cast<QToolButton*>(b); t && t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
                // With the text under the icon, the wider of the two sets the width and their
                // heights add up.
                v.captionWidth = std::max(tw, icon.width()) + 4;
                v.captionHeight = th + icon.height() + 4;
            } else {
                // Icon and text stand side by side, with a gap of 4 only when both are there. Text
                // of 50 and an icon of 16 need 50 + 16 + 4 + 4 = 74; the text alone needs 54.
                v.captionWidth = tw + icon.width() + (tw > 0 && icon.width() > 0 ? 4 : 0) + 4;
                v.captionHeight = std::max(th, icon.height()) + 2;
            }
            return;
        }
        if (auto* l = qobject_cast<QLabel*>(&w)) {
            const QString text = l->text();
            v.caption = ui::qt::fromQString(text);
            if (text.isEmpty()) return;
            const QRect inner = l->contentsRect();
            // What the frame and contents margins take is added to the text's size, so that the
            // result compares with the label's outer bounds.
            const int extraW = l->width() - inner.width(), extraH = l->height() - inner.height();
            if (l->wordWrap()) {
                // Wrapped text adapts to any width, so no width is asked for; what can run out is
                // the height at the present width.
                v.captionWidth = 0;
                v.captionHeight = l->heightForWidth(l->width());
            } else {
                v.captionWidth = textWidth(fm, text) + extraW;
                // One line more than there are line breaks: "a\nb" has one break and needs two
                // line heights.
                v.captionHeight = fm.height() * static_cast<int>(text.count(QLatin1Char('\n')) + 1) + extraH;
            }
            return;
        }
        if (auto* g = qobject_cast<QGroupBox*>(&w)) {
            const QString text = shownText(g->title());
            v.caption = ui::qt::fromQString(text);
            v.captionWidth = text.isEmpty() ? 0 : textWidth(fm, text) + 16;
            v.captionHeight = fm.height();
            if (QLayout* lay = g->layout()) {   // a radio group's items
                // The items can need more room than the title, so the larger of the two counts in
                // each direction.
                const QSize need = lay->minimumSize();
                v.captionWidth = std::max(v.captionWidth, need.width());
                v.captionHeight = std::max(v.captionHeight, need.height());
                // A button squeezed lower than its round indicator shows it cut
                // in half; the group then needs that much more height.
                int falta = 0;
                // Takes the worst button of the group. With an indicator of 16 and a button
                // squeezed to 12, falta is 4, and a group 60 high is then said to need at least
                // 64. Buttons at least as high as their indicator add nothing.
                for (QRadioButton* b : g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
                    const int indicador = b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, b);
                    falta = std::max(falta, indicador - b->height());
                    // An untitled group is named by its items in the report.
                    if (text.isEmpty())
                        v.caption += (v.caption.empty() ? "" : "/") + ui::qt::fromQString(shownText(b->text()));
                }
                if (falta > 0) v.captionHeight = std::max(v.captionHeight, g->height() + falta);
            }
            return;
        }
        // A panel without a caption keeps the view's default sizes and so asks for no room.
        if (auto* panel = dynamic_cast<const ui::Panel*>(&c)) {
            const QString text = ui::qt::toQString(ui::stripAccelerator(panel->caption()));
            v.caption = ui::qt::fromQString(text);
            if (!text.isEmpty()) {
                v.captionWidth = textWidth(fm, text) + 8;
                v.captionHeight = fm.height();
            }
        }
    }

    Renderer& r_;
    QWidget* window_;
    bool design_;
};

// Set only when ensureQtRenderer made the renderer itself; it stays null when the program brought
// its own.
std::unique_ptr<ui::Backend> g_backend;

// The renderer is made before the first test (so that Qt's application
// object is a widget application, whatever a test draws first) and goes
// after the last one, before the program's statics go.
class QtScreens : public ::testing::Environment {
public:
    void SetUp() override { ensureQtRenderer(); }
    void TearDown() override { g_backend.reset(); }
};

// The initializer registers the environment while the program's statics are set up, before the
// tests run. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtScreens);

// Laying out children can post new events, and handling those can call for another layout, so the
// two alternate. The fixed three rounds keep it finite even if events go on arriving.
void settle(Peer& p) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        p.layoutChildren();
    }
}

std::string sizeText(const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// Lists an outer page control before the ones nested in it. An invisible control is passed over
// together with everything inside it.
void pageControls(const ui::WinControl& parent, std::vector<ui::PageControl*>& out) {
    for (ui::Control* c : parent.controls()) {
        if (!c->visible()) continue;
        if (auto* pc = dynamic_cast<ui::PageControl*>(c)) out.push_back(pc);
        if (auto* wc = dynamic_cast<ui::WinControl*>(c)) pageControls(*wc, out);
    }
}

// Checks the form as it stands, then every other page of its page controls
// (shown from code, as the platform does without the change events), and
// puts the pages back.
std::vector<LayoutFault> checkAt(Renderer& r, ui::Form& form, Peer& p, const QSize& size, bool design) {
    QWidget* w = p.widget();
    w->resize(size);
    settle(p);
    // The probe reads the widgets anew each time it is asked, so it also serves for the pages
    // brought up below.
    QtProbe probe(r, w, design);
    std::vector<LayoutFault> faults = checkLayout(form, probe);
    // A fault outside the changing pages turns up again in every pass. The set of descriptions
    // lets it into the list once.
    std::set<std::string> seen;
    for (const LayoutFault& f : faults) seen.insert(describe(f));
    std::vector<ui::PageControl*> pcs;
    pageControls(form, pcs);
    // Changing pages can move the focus and runs the sheets' show and hide events. The guarded
    // pointer is tested before the focus is given back, in case the control went away.
    ui::Ptr<ui::WinControl> focused(form.activeControl());
    for (ui::PageControl* pc : pcs) {
        ui::TabSheet* shown = pc->activePage();
        for (ui::TabSheet* page : pc->pages()) {
            // The page in front was covered by the first pass, and a page without a visible tab
            // cannot be reached by the user.
            if (page == shown || !page->tabVisible()) continue;
            pc->setActivePage(page);
            settle(p);
            for (LayoutFault& f : checkLayout(form, probe))
                if (seen.insert(describe(f)).second) faults.push_back(std::move(f));
        }
        // Each page control goes back to its page before the next one starts, so pages are tried
        // one control at a time and not in combination. With 3 and 2 visible tabs that makes 1 + 2
        // + 1 = 4 checks, not 6.
        pc->setActivePage(shown);
        settle(p);
    }
    if (focused && form.activeControl() != focused.get() && focused->canFocus()) form.setActiveControl(focused.get());
    // The window's real size is noted, which differs from the requested one when the window's
    // limits held the resize back.
    for (LayoutFault& f : faults) f.size = sizeText(w->size());
    return faults;
}

// Shows the window off screen for the duration of a check.
class OffScreen {
public:
    // A window that is already visible is left alone here and in the destructor. Otherwise the
    // attribute has to be set before show(), so that the widgets count as visible and get laid out
    // while nothing reaches the screen.
    explicit OffScreen(QWidget* w) : w_(w), shown_(w->isVisible()) {
        if (shown_) return;
        w_->setAttribute(Qt::WA_DontShowOnScreen, true);
        w_->show();
    }
    ~OffScreen() {
        if (shown_) return;
        // Hidden first, and only then is the attribute cleared, so the window is never visible
        // without it.
        w_->hide();
        w_->setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    // A copy would hide the window a second time, possibly in the middle of a check.
    OffScreen(const OffScreen&) = delete;
    OffScreen& operator=(const OffScreen&) = delete;

private:
    QWidget* w_;
    bool shown_;
};

} // namespace

void ensureQtRenderer() {
    // Does nothing when a renderer exists, whoever made it, so it can be called at the start of
    // each entry point.
    if (g_backend || Renderer::instance()) return;
    // Qt reads the variable when the application object is created, so it must be set before
    // makeBackend. A platform already chosen in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // be static and not locals.
    static int argc = 1;
    static char arg0[] = "velta-screens";
    static char* argv[] = {arg0, nullptr};
    g_backend = ui::qt::makeBackend(argc, argv);
}

ui::Backend* qtBackend() {
    ensureQtRenderer();
    return g_backend.get();
}

std::string galleryFolder() {
    const char* dir = std::getenv("VELTA_SCREENSHOT_DIR");
    // An unset and an empty variable are treated alike: the pictures then go to
    // "screenshots/screens" under the working directory.
    std::filesystem::path p = dir && *dir ? dir : "screenshots";
    return (p / "screens").string();
}

ScreenCheck checkScreen(ui::Form& form, const std::string& picture) {
    ensureQtRenderer();
    Renderer& r = *Renderer::instance();
    ScreenCheck out;
    Peer* p = ui::qt::prepareFormShow(r, form, false);
    if (!p || !p->widget()) {
        out.faults.push_back({LayoutFaultKind::OutsideParent, form.name(), {}, "the renderer made no window", {}});
        return out;
    }
    QWidget* w = p->widget();
    // Read before the window state and the size are touched, since this is the size that the
    // checks and the final restore go by.
    const QSize design = w->size();
    // Each side is kept between 1 and the design's. A minimum of 900x500 on a design of 800x600
    // gives 800x500; a window with no minimum gives 1x1.
    const QSize minimum = w->minimumSize().expandedTo(QSize(1, 1)).boundedTo(design);
    OffScreen shown(w);
    w->setWindowState(Qt::WindowNoState);   // a maximized form is checked at its design size
    out.designWidth = design.width();
    out.designHeight = design.height();
    out.minimumWidth = minimum.width();
    out.minimumHeight = minimum.height();

    // The picture is taken after this check, which has put the pages back, and before the window
    // shrinks, so it shows the form at its design size.
    out.faults = checkAt(r, form, *p, design, true);
    std::filesystem::create_directories(galleryFolder());
    const std::string file =
        (std::filesystem::path(galleryFolder()) / ((picture.empty() ? form.className() : picture) + ".png")).string();
    // The path is set only when the file was really written; screenLooksRight takes an empty one
    // as a failure.
    if (w->grab().save(ui::qt::toQString(file), "PNG")) out.picture = file;
    // When the window cannot shrink, a second check would only repeat the first. At the smaller
    // size the values of data-bound controls are not measured.
    if (minimum != design) {
        std::vector<LayoutFault> small = checkAt(r, form, *p, minimum, false);
        out.faults.insert(out.faults.end(), small.begin(), small.end());
        w->resize(design);
        settle(*p);
    }
    return out;
}

std::vector<LayoutFault> checkShownLayout(ui::Form& form, int clientWidth, int clientHeight) {
    ensureQtRenderer();
    Renderer& r = *Renderer::instance();
    Peer* p = ui::qt::prepareFormShow(r, form, false);
    if (!p || !p->widget()) return {};
    OffScreen shown(p->widget());
    p->widget()->setWindowState(Qt::WindowNoState);
    // With the limits in place resize() would stop at them, and the layout would be checked at
    // another size than the one asked for.
    p->widget()->setMinimumSize(0, 0);
    p->widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return checkAt(r, form, *p, QSize(clientWidth, clientHeight), false);
}

namespace {

// Lays `form` out at the given client size, checks it there (as at its design
// size when `design`), reads where `control` stands and photographs it; then
// gives the window back its size and limits.
ShownAt layOutAt(ui::Form& form, int clientWidth, int clientHeight, const ui::Control* control,
                 const std::string& picture, bool design) {
    ensureQtRenderer();
    Renderer& r = *Renderer::instance();
    ShownAt out;
    Peer* p = ui::qt::prepareFormShow(r, form, false);
    if (!p || !p->widget()) return out;
    QWidget* w = p->widget();
    // Saved before the limits are lifted, to be given back at the end.
    const QSize antes = w->size(), minimo = w->minimumSize(), maximo = w->maximumSize();
    OffScreen shown(w);
    w->setWindowState(Qt::WindowNoState);
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    out.faults = checkAt(r, form, *p, QSize(clientWidth, clientHeight), design);
    // `control` is null when only the faults and the picture are wanted. One on a page that is not
    // in front is not visible, and the bounds then stay empty.
    if (Peer* c = control ? r.peerOf(control) : nullptr; c && c->widget() && c->widget()->isVisible()) {
        // Mapped to the window, however deep the control is nested. At 10,5 in a panel at 100,50,
        // a control of 80x20 is reported as {110, 55, 190, 75}.
        const QPoint o = c->widget()->mapTo(w, QPoint(0, 0));
        out.bounds = {o.x(), o.y(), o.x() + c->widget()->width(), o.y() + c->widget()->height()};
    }
    if (!picture.empty()) {
        std::filesystem::create_directories(galleryFolder());
        const std::string file = (std::filesystem::path(galleryFolder()) / (picture + ".png")).string();
        if (w->grab().save(ui::qt::toQString(file), "PNG")) out.picture = file;
    }
    // The limits go back before the size, so the last resize settles under the limits the window
    // had before.
    w->setMinimumSize(minimo);
    w->setMaximumSize(maximo);
    w->resize(antes);
    settle(*p);
    return out;
}

} // namespace

ShownAt showAt(ui::Form& form, int clientWidth, int clientHeight, const ui::Control& control,
               const std::string& picture) {
    return layOutAt(form, clientWidth, clientHeight, &control, picture, false);
}

::testing::AssertionResult screenLooksRightAt(ui::Form& form, int clientWidth, int clientHeight,
                                              const std::string& picture) {
    // Asks for the design-size check, so the values of data-bound controls must fit here too. An
    // empty `picture` writes no file, and the next line then reports a failure.
    const ShownAt s = layOutAt(form, clientWidth, clientHeight, nullptr, picture, true);
    if (s.picture.empty()) return ::testing::AssertionFailure() << form.className() << ": no picture written";
    if (!s.faults.empty()) return ::testing::AssertionFailure() << form.className() << ":\n" << describe(s.faults);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult screenLooksRight(ui::Form& form, const std::string& picture) {
    // The faults in the result are those of the design size followed by those of the smallest
    // size, each naming its size.
    const ScreenCheck c = checkScreen(form, picture);
    if (c.picture.empty()) return ::testing::AssertionFailure() << form.className() << ": no picture written";
    if (!c.faults.empty()) return ::testing::AssertionFailure() << form.className() << ":\n" << describe(c.faults);
    return ::testing::AssertionSuccess();
}

} // namespace ui::testing
