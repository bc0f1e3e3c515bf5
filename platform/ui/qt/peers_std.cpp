// Peers of the standard controls: forms, labels, buttons, edits, memos,
// check boxes, radio buttons and groups, combo and list boxes, panels,
// group boxes, scroll boxes, bevels and splitters.
#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include "ui/data/canvas.h"
#include <QMetaObject>
#include <QStyledItemDelegate>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/mask.h"
#include "ui/menus.h"
#include "ui/shortcut.h"
#include "ui/stdctrls.h"
#include "ui/qt/peers.h"

namespace ui::qt {

// ---------------------------------------------------------------- helpers

QString labelText(const std::string& caption, bool accel) {
    // With accel false the caption passes through untouched, so an ampersand in it shows as text.
    return toQString(accel ? stripAccelerator(caption) : caption);
}

// Gives a null pixmap for an empty picture and for data Qt can't decode. Callers test isNull and
// then fall back to a theme icon or leave things as they are.
QPixmap toPixmap(const ui::Picture& p) {
    QPixmap pm;
    if (p.empty()) return pm;
    QByteArray bytes(reinterpret_cast<const char*>(p.data.data()), static_cast<qsizetype>(p.data.size()));
    // The format comes from the picture when it names one, and otherwise from the first look at
    // the data itself.
    QByteArray fmt = QByteArray::fromStdString(p.format.empty() ? sniffImageFormat(p.data) : p.format);
    // A format name that doesn't fit the data is not fatal: the second load passes no format, so
    // Qt works it out from the bytes.
    if (!pm.loadFromData(bytes, fmt.isEmpty() ? nullptr : fmt.constData())) pm.loadFromData(bytes);
    return pm;
}

// Gives only the horizontal part. Callers add a vertical flag, as the label does with its layout
// and the panel when it paints.
Qt::Alignment toQtAlignment(ui::Alignment a) {
    switch (a) {
    case ui::Alignment::RightJustify: return Qt::AlignRight;
    case ui::Alignment::Center: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// The model's texts end lines with CR LF; Qt's text widgets with LF.
QString toQtLines(const std::string& s) {
    // The pairs have to go first. "a\r\nb" becomes "a\nb"; replacing lone CRs first would make it
    // "a\n\nb", one line too many. What is left for the second step is a CR that stands alone.
    QString q = toQString(s);
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return q;
}

// The reverse of toQtLines for text that comes from a Qt widget, where lines end with a bare LF.
// Text that already held CR LF would come out with two CRs.
std::string fromQtLines(const QString& q) {
    QString t = q;
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return fromQString(t);
}

// Positions in UTF-16 units of a CR LF text and of its LF form.
int modelToQtPos(const std::string& text, int pos) {
    // Counts the units before pos and leaves out the CR of each CR LF pair. In "ab\r\ncd" position
    // 4, before the c, becomes 3. A lone CR counts as one unit, which agrees with toQtLines. A
    // position past the end gives the length of the LF text, a negative one gives 0.
    std::u16string u = QString::fromStdString(text).toStdU16String();
    int q = 0;
    for (int i = 0; i < pos && i < static_cast<int>(u.size()); ++i) {
        if (u[static_cast<std::size_t>(i)] == u'\r' && i + 1 < static_cast<int>(u.size()) && u[static_cast<std::size_t>(i) + 1] == u'\n') continue;
        ++q;
    }
    return q;
}

// Walks the model's text until qpos counted units have gone by. In "ab\r\ncd" a Qt position of 3
// gives 4, and 2 gives 2, before the CR. A CR that is skipped is followed at once by its LF in the
// count, so the result doesn't fall between the two.
int qtToModelPos(const std::string& text, int qpos) {
    std::u16string u = QString::fromStdString(text).toStdU16String();
    int q = 0, i = 0;
    for (; i < static_cast<int>(u.size()) && q < qpos; ++i) {
        if (u[static_cast<std::size_t>(i)] == u'\r' && i + 1 < static_cast<int>(u.size()) && u[static_cast<std::size_t>(i) + 1] == u'\n') continue;
        ++q;
    }
    return i;
}

// ---------------------------------------------------------------- plain controls

ContainerPeer::ContainerPeer(Renderer& r, ui::Component& c, QWidget* w) : Peer(r, c) {
    // Here the control's own widget is also the one that is watched. Forms and scroll boxes
    // differ: they hand one widget to setWidget and watch another inside it.
    setWidget(w);
    watchContainer(w);
}

namespace {

// ---------------------------------------------------------------- form

class FormPeer;

// The top-level window of a form. It turns a close by the user into a request to the peer and
// doesn't close by itself.
class FormWindow : public QWidget {
public:
    explicit FormWindow(FormPeer* peer) : peer_(peer) {}
    // Called when the peer dies. A close event that still reaches the window afterwards is ignored
    // and goes no further.
    void detach() { peer_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Null after detach, so closeEvent tests it.
    FormPeer* peer_;
};

// Shows a form as a window with a vertical layout: the menu bar on top when the form has a menu,
// and below it a client widget that takes the rest. Children go into the client widget, so their
// coordinates start below the menu bar.
class FormPeer : public Peer {
public:
    FormPeer(Renderer& r, ui::Form& f) : Peer(r, f), form_(f) {
        window_ = new FormWindow(this);
        // The peer and the model outlive a close, so Qt must not delete the window then.
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* box = new QVBoxLayout(window_);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        client_ = new QWidget(window_);
        client_->setObjectName(QStringLiteral("client"));
        // Neither the client area nor the window takes Qt's focus from a click on an empty spot;
        // which control has the focus is the model's affair.
        client_->setFocusPolicy(Qt::NoFocus);
        box->addWidget(client_, 1);
        // The peer's widget is the whole window, but the container to watch is the client area,
        // whose size is the one the children are laid out in.
        setWidget(window_);
        window_->setFocusPolicy(Qt::NoFocus);
        watchContainer(client_);
    }
    ~FormPeer() override {
        // The window can still be there while the base class is torn down, so its pointer back to
        // this object is cleared first.
        if (window_) window_->detach();
    }

    QWidget* container() const override { return client_; }
    ui::Form& form() const { return form_; }

    // An empty property means that everything is brought up to date; a named one touches just what
    // depends on it. The peers below follow the same pattern. Visibility, window state and client
    // size are left out of the full pass, because prepareShow sets size and state before the
    // window shows.
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::Text) window_->setWindowTitle(toQString(form_.caption()));
            if (all || p == prop::Menu) buildMenuBar();
            if (all || p == prop::Icon) {
                QPixmap pm = toPixmap(form_.icon());
                // An icon that is empty or can't be decoded leaves the window's present icon
                // alone.
                if (!pm.isNull()) window_->setWindowIcon(QIcon(pm));
            }
            // This branch only hides. A form that turns visible isn't shown from here, since its
            // flags, size and place must be set by prepareShow first.
            if (p == prop::Visible && !form_.visible() && window_->isVisible()) window_->hide();
            if (p == prop::WindowState) applyWindowState();
            if (p == prop::ClientWidth || p == prop::ClientHeight) applySize();
        });
        // A focus move made outside an event (a timer, code run from a
        // queued call) shows at once, not at the next event.
        if (p == prop::Focus) renderer().syncFocus(form_);
    }

    // Flags, size and place before the window shows.
    void prepareShow(bool modal) {
        // The dialog and tool window styles replace the window type instead of adding to it. A
        // dialog also gets its exact set of hints here and skips the block below, so the form's
        // border icons have no effect on it.
        Qt::WindowFlags flags = Qt::Window;
        switch (form_.borderStyle()) {
        case ui::BorderStyle::None: flags |= Qt::FramelessWindowHint; break;
        case ui::BorderStyle::Dialog: flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
        case ui::BorderStyle::ToolWindow: case ui::BorderStyle::SizeToolWin: flags = Qt::Tool; break;
        default: break;
        }
        if (form_.borderStyle() != ui::BorderStyle::None && form_.borderStyle() != ui::BorderStyle::Dialog) {
            flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (has(form_.borderIcons(), ui::BorderIcon::Minimize)) flags |= Qt::WindowMinimizeButtonHint;
            if (has(form_.borderIcons(), ui::BorderIcon::Maximize)) flags |= Qt::WindowMaximizeButtonHint;
        }
        // This comes after the switch because some of its cases assign the flags anew and would
        // drop the hint.
        if (form_.formStyle() == ui::FormStyle::StayOnTop) flags |= Qt::WindowStaysOnTopHint;
        // Setting window flags makes Qt hide a window that is showing and set it up again, so it
        // is done only when they differ.
        if (window_->windowFlags() != flags) window_->setWindowFlags(flags);
        window_->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
        // The size has to be set before the limits below, which are taken from the window's
        // current size, and before applyPosition, which centres by it.
        applySize();
        bool fixed = form_.borderStyle() == ui::BorderStyle::Single || form_.borderStyle() == ui::BorderStyle::Dialog ||
                     form_.borderStyle() == ui::BorderStyle::ToolWindow;
        // A fixed window gets the size just applied as both its minimum and its maximum. The other
        // branch lifts the maximum again, as the border style may have changed since the last time
        // the form was shown.
        if (fixed) window_->setFixedSize(window_->size());
        else {
            // A sizeable window shrinks as far as its controls let it (never
            // below what they need, which cuts them off), at most to its design size.
            window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            // A measuring pass: with false as the last argument the call is used only for the size
            // the children need. The very tall rectangle keeps the height from limiting the
            // answer.
            const QSize need = arrangeChildren(renderer(), form_, QRect(0, 0, window_->width(), 100000), false);
            // The children are measured without the menu bar, so its height is added for the
            // window as a whole.
            const int menuH = menuBar_ ? menuBar_->sizeHint().height() : 0;
            // With a need of 300 by 200, a menu bar of 24 and a window of 400 by 180, the minimum
            // is 300 by 180: the width the controls need, but no more height than the form was
            // designed with.
            window_->setMinimumSize(std::min(need.width(), window_->width()), std::min(need.height() + menuH, window_->height()));
        }
        applyPosition();
        applyWindowState();
        layoutChildren();
    }

    // A positive client size wins over the total size, separately for width and height. The menu
    // bar lies inside the window but outside the client area, so its height is added: a client
    // size of 400 by 300 with a bar of 22 makes a window of 400 by 322.
    void applySize() {
        int w = form_.clientWidth() > 0 ? form_.clientWidth() : form_.width();
        int h = form_.clientHeight() > 0 ? form_.clientHeight() : form_.height();
        int menuH = menuBar_ ? menuBar_->sizeHint().height() : 0;
        if (w <= 0 || h <= 0) {
            // A missing measure comes from what the children need, with 320 and 120 as the least.
            // While the width is unknown, the children are measured in a width of 640.
            QSize need = arrangeChildren(renderer(), form_, QRect(0, 0, w > 0 ? w : 640, 100000), false);
            if (w <= 0) w = std::max(320, need.width());
            if (h <= 0) h = std::max(120, need.height());
        } else if (form_.clientHeight() <= 0) {
            menuH = 0;   // a total height already holds the menu bar
        }
        window_->resize(w, h + menuH);
    }

    // Uses the part of the primary screen that task bars leave free, or 1024 by 768 when there is
    // no screen. The four centred positions are treated alike, so a form centred on its owner or
    // on the main form is centred on the screen too.
    void applyPosition() {
        QScreen* screen = QApplication::primaryScreen();
        QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        switch (form_.position()) {
        case ui::Position::ScreenCenter: case ui::Position::DesktopCenter:
        case ui::Position::MainFormCenter: case ui::Position::OwnerFormCenter: {
            QRect g(QPoint(0, 0), window_->size());
            g.moveCenter(area.center());
            window_->move(g.topLeft());
            break;
        }
        case ui::Position::Designed:
            // Left and top both 0 count as no position given, and the window system then chooses
            // the place. One of them different from 0 is enough to move the window.
            if (form_.left() != 0 || form_.top() != 0) window_->move(form_.left(), form_.top());
            break;
        default: break;
        }
    }

    // On a window that isn't showing yet, Qt keeps the state and uses it at the next show, so
    // prepareShow can call this beforehand.
    void applyWindowState() {
        switch (form_.windowState()) {
        case ui::WindowState::Maximized: window_->setWindowState(Qt::WindowMaximized); break;
        case ui::WindowState::Minimized: window_->setWindowState(Qt::WindowMinimized); break;
        default: window_->setWindowState(Qt::WindowNoState); break;
        }
    }

    // Makes the bar match the form's menu. The bar widget is kept from one call to the next and
    // only its entries are made anew; it is deleted when the form has no menu.
    void buildMenuBar() {
        ui::MainMenu* m = form_.menu();
        if (!m) {
            if (menuBar_) {
                // Deleting the bar also takes it out of the layout. The pointer must go back to
                // null, because applySize and prepareShow read it to decide whether to add the
                // bar's height.
                delete menuBar_;
                menuBar_ = nullptr;
            }
            return;
        }
        if (!menuBar_) {
            menuBar_ = new QMenuBar(window_);
            // The bar stays inside the window even on systems with one global menu bar; the size
            // sums count on it being there.
            menuBar_->setNativeMenuBar(false);
            // Index 0 puts the bar above the client area. The cast holds because the constructor
            // gave the window this kind of layout.
            static_cast<QVBoxLayout*>(window_->layout())->insertWidget(0, menuBar_);
        }
        menuBar_->clear();
        for (ui::MenuItem* item : m->items().items()) {
            // Hidden items and separators get no place on the bar.
            if (!item->visible() || item->isLine()) continue;
            // The handlers below can run after the item is gone, so they hold this reference and
            // test it in place of keeping a plain pointer.
            Ptr<ui::MenuItem> ref(item);
            // An item without children is a command right on the bar: it gets an action that
            // clicks the model's item, not a menu that would open empty.
            if (item->count() == 0) {
                QAction* a = menuBar_->addAction(toQString(item->caption()));
                a->setEnabled(item->enabled());
                QObject::connect(a, &QAction::triggered, menuBar_, [this, ref] {
                    if (ui::MenuItem* mi = ref.get()) renderer().dispatch(mi, [mi] { mi->click(); });
                });
                continue;
            }
            QMenu* sub = menuBar_->addMenu(toQString(item->caption()));
            sub->setEnabled(item->enabled());
            // The submenu is filled again each time it is about to open, so changes made to its
            // items since the last build show up without the whole bar being built again.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub, ref] {
                if (ref) renderer().fillMenu(sub, *ref.get());
            });
            // This first fill gives the submenu its entries as soon as the bar is built.
            renderer().fillMenu(sub, *item);
        }
    }

    // Passes the close on as a dispatched job. The reference is tested inside it, in case the form
    // is gone by the time it runs.
    void closeRequested() {
        Ptr<ui::Form> ref(&form_);
        renderer().dispatch(&form_, [ref] {
            if (ref) ref->close();
        });
    }

protected:
    void applyColor() override {
        Peer::applyColor();
        // The client area carries the form's colour.
        QPalette pal = client_->palette();
        ui::Color c = form_.color();
        // These two values name no colour of their own, so the client area keeps the palette it
        // has.
        if (c != clNone && c != clDefault) {
            pal.setColor(QPalette::Window, toQColor(c, client_));
            client_->setPalette(pal);
            // A plain child widget doesn't paint its background unless this is on, so the palette
            // colour alone would not show.
            client_->setAutoFillBackground(true);
        }
    }

private:
    ui::Form& form_;
    // The parent of both the client area and the menu bar, and the widget the peer was given.
    FormWindow* window_;
    QWidget* client_;
    // Null while the form has no menu.
    QMenuBar* menuBar_ = nullptr;
};

void FormWindow::closeEvent(QCloseEvent* e) {
    // The model decides whether and how the form closes.
    e->ignore();
    // As the event is ignored, Qt leaves the window open. It goes away when the model has closed
    // the form and FormPeer::sync finds it no longer visible. If the model refuses, nothing has
    // changed on the screen.
    if (peer_) peer_->closeRequested();
}

// ---------------------------------------------------------------- label

class LabelPeer : public Peer {
public:
    LabelPeer(Renderer& r, ui::Label& l) : Peer(r, l), label_(l) {
        auto* w = new QLabel;
        setWidget(w);
        w_ = w;
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            // The accelerator setting decides whether the ampersand is stripped, so a change to it
            // makes the text anew.
            if (all || p == prop::Text || p == prop::ShowAccelChar) w_->setText(labelText(label_.caption(), label_.showAccelChar()));
            if (all || p == prop::Alignment || p == prop::Layout) {
                Qt::Alignment v = label_.layout() == ui::Label::Layout::Center   ? Qt::AlignVCenter
                                  : label_.layout() == ui::Label::Layout::Bottom ? Qt::AlignBottom
                                                                                 : Qt::AlignTop;
                // Qt keeps both directions in one value, and setting it replaces both. A change of
                // just the alignment or just the layout therefore needs the other one too.
                w_->setAlignment(toQtAlignment(label_.alignment()) | v);
            }
            if (all || p == prop::WordWrap) w_->setWordWrap(label_.wordWrap());
        });
    }
    // The least size keeps a label with an empty caption from shrinking to nothing.
    QSize preferredSize(int) const override {
        QSize s = w_->sizeHint();
        return {std::max(s.width(), 8), std::max(s.height(), 13)};
    }

private:
    ui::Label& label_;
    QLabel* w_;
};

// ---------------------------------------------------------------- buttons

class ButtonPeer : public Peer {
public:
    ButtonPeer(Renderer& r, ui::Button& b) : Peer(r, b), button_(b) {
        auto* w = new QPushButton;
        setWidget(w);
        w_ = w;
        // Keeps Qt from treating a button as the default one of its own accord; sync sets that
        // from the model.
        w->setAutoDefault(false);
        QObject::connect(w, &QPushButton::clicked, w, [this] {
            userAction([this] {
                // As a click with the mouse: the button takes the focus (the
                // current control's exit runs) before its click.
                if (button_.canFocus() && !button_.focused()) {
                    button_.setFocus();
                    // If the button did not get the focus, for instance because the exit of the
                    // current control held it back, the click is dropped. Otherwise its handler
                    // would run although the user hasn't left the other control.
                    if (!button_.focused()) return;
                }
                button_.click();
            });
        });
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::Glyph || p == prop::NumGlyphs || p == prop::GlyphKind || p == prop::Kind) {
                // Only a BitBtn carries a picture. For any other button the cast gives null and no
                // icon is set.
                if (auto* bb = dynamic_cast<ui::BitBtn*>(&button_)) {
                    QIcon icon = buttonIcon(bb->glyph(), bb->numGlyphs(), bb->glyphKind());
                    // The button's own picture or glyph kind comes first; the icon that goes with
                    // its kind is used only when they give none.
                    if (icon.isNull()) icon = themeIcon(bb->kind());
                    w_->setIcon(icon);
                    w_->setIconSize(QSize(16, 16));
                }
            }
            // This runs after the icon step on purpose, because buttonText looks at the icon the
            // widget now has. That is also why a change of picture or kind makes the text anew.
            if (all || p == prop::Text || p == prop::Glyph || p == prop::GlyphKind || p == prop::Kind) {
                auto* bb = dynamic_cast<ui::BitBtn*>(&button_);
                w_->setText(buttonText(button_.caption(), w_->icon(), bb ? bb->glyphKind() : ui::GlyphKind::None));
                // Qt makes a shortcut by itself out of an ampersand in the text, so it has to be
                // cleared after each setText.
                w_->setShortcut(QKeySequence());   // "&" accelerators go through the form
            }
            if (all || p == prop::Default) w_->setDefault(button_.isDefault());
        });
    }
    QSize preferredSize(int) const override {
        QSize s = w_->sizeHint();
        // A short caption still gets a button of 75 by 25; a longer one gets what Qt asks for.
        return {std::max(75, s.width()), std::max(25, s.height())};
    }

private:
    ui::Button& button_;
    QPushButton* w_;
};

class SpeedButtonPeer : public Peer {
public:
    SpeedButtonPeer(Renderer& r, ui::SpeedButton& b) : Peer(r, b), button_(b) {
        auto* w = new QToolButton;
        setWidget(w);
        w_ = w;
        w->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QObject::connect(w, &QToolButton::clicked, w, [this] {
            // Unlike a push button, a speed button doesn't take the focus, so the click goes
            // straight to the model and the current control isn't left.
            userAction([this] { button_.click(); });
        });
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::GroupIndex || p == prop::Down) {
                // Checkable has to be set first: Qt ignores setChecked on a button that can't be
                // checked. A group index of 0 makes a plain button that doesn't stay down.
                w_->setCheckable(button_.groupIndex() > 0);
                w_->setChecked(button_.down());
            }
            // The bounds are in this list because the size of a theme icon depends on the size of
            // the button.
            if (all || p == prop::Glyph || p == prop::NumGlyphs || p == prop::Layout || p == prop::GlyphKind ||
                p == prop::Text || p == prop::Bounds) {
                QPixmap pm = glyphOf(button_.glyph(), button_.numGlyphs());
                QIcon icon = pm.isNull() ? themeIcon(button_.glyphKind()) : QIcon(pm);
                w_->setIcon(icon);
                // The button's own picture is shown at its own size. A theme icon takes 24 pixels
                // when the shorter side of the button is at least 36, and 16 otherwise: a button
                // of 40 by 36 gets 24, one of 40 by 30 gets 16.
                if (!pm.isNull()) w_->setIconSize(pm.size());
                else w_->setIconSize(std::min(button_.width(), button_.height()) >= 36 ? QSize(24, 24) : QSize(16, 16));
                w_->setText(buttonText(button_.caption(), icon, button_.glyphKind()));
                w_->setShortcut(QKeySequence());
                Qt::ToolButtonStyle st = Qt::ToolButtonTextBesideIcon;
                // The order counts: with no icon only the text is left to show, and an icon
                // without a caption stands alone. Qt has no style with the text above the icon, so
                // glyph at the top and glyph at the bottom both put the text below.
                if (icon.isNull()) st = Qt::ToolButtonTextOnly;
                else if (button_.caption().empty()) st = Qt::ToolButtonIconOnly;
                else if (button_.layout() == ui::ButtonLayout::GlyphTop || button_.layout() == ui::ButtonLayout::GlyphBottom)
                    st = Qt::ToolButtonTextUnderIcon;
                w_->setToolButtonStyle(st);
            }
            // A flat button lies flat and shows its frame under the mouse and
            // when pressed; one without a picture keeps its frame at rest too,
            // or its caption would read as a bare label.
            if (all || p == prop::Flat || p == prop::Glyph || p == prop::GlyphKind || p == prop::NumGlyphs)
                w_->setAutoRaise(button_.flat() && !w_->icon().isNull());
        });
    }
    QSize preferredSize(int) const override {
        QSize s = w_->sizeHint();
        return {std::max(23, s.width()), std::max(22, s.height())};
    }

private:
    ui::SpeedButton& button_;
    QToolButton* w_;
};

class CheckBoxPeer : public Peer {
public:
    CheckBoxPeer(Renderer& r, ui::CheckBox& c) : Peer(r, c), box_(c) {
        auto* w = new QCheckBox;
        setWidget(w);
        w_ = w;
        QObject::connect(w, &QCheckBox::clicked, w, [this] {
            // When this signal arrives Qt has already switched its own box. The model then does
            // its own toggle, which may step through the grayed state or end elsewhere, and the
            // sync after it shows that result.
            userAction([this] {
                // The toggle goes ahead even when the focus isn't granted, unlike the click in
                // ButtonPeer.
                if (box_.canFocus() && !box_.focused()) box_.setFocus();
                box_.toggle();
            });
            sync(prop::State);   // the model's state wins over what Qt toggled
        });
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::Text) {
                w_->setText(toQString(box_.caption()));
                w_->setShortcut(QKeySequence());
            }
            if (all || p == prop::State || p == prop::AllowGrayed) {
                // The third state is also switched on while the model is grayed but doesn't let
                // the user choose it, so that a grayed value set by the program can show.
                w_->setTristate(box_.allowGrayed() || box_.state() == ui::CheckBox::State::Grayed);
                w_->setCheckState(box_.state() == ui::CheckBox::State::Checked   ? Qt::Checked
                                  : box_.state() == ui::CheckBox::State::Grayed ? Qt::PartiallyChecked
                                                                                : Qt::Unchecked);
            }
            // Left justified means that the caption stands to the left of the box, which Qt does
            // by turning the layout direction round.
            if (all || p == prop::Alignment)
                w_->setLayoutDirection(box_.alignment() == ui::Alignment::LeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
        });
    }

private:
    ui::CheckBox& box_;
    QCheckBox* w_;
};

class RadioButtonPeer : public Peer {
public:
    RadioButtonPeer(Renderer& r, ui::RadioButton& b) : Peer(r, b), button_(b) {
        auto* w = new QRadioButton;
        w->setAutoExclusive(false);   // the model unchecks the siblings
        setWidget(w);
        w_ = w;
        QObject::connect(w, &QRadioButton::clicked, w, [this] {
            userAction([this] {
                if (button_.canFocus() && !button_.focused()) button_.setFocus();
                // A click on a button that is already checked leaves it checked in the model. Qt,
                // with its own exclusion switched off, would uncheck it, and the sync after this
                // puts the mark back.
                button_.setChecked(true);
            });
            sync(prop::Checked);
        });
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::Text) {
                w_->setText(toQString(button_.caption()));
                w_->setShortcut(QKeySequence());
            }
            if (all || p == prop::Checked) w_->setChecked(button_.checked());
        });
    }

private:
    ui::RadioButton& button_;
    QRadioButton* w_;
};

// Shows the group as a box with one Qt radio button per item in a grid. The group is a single
// control in the model, so the buttons have no peers of their own: their clicks choose an item,
// and their checked and enabled states are set from the group.
class RadioGroupPeer : public Peer {
public:
    RadioGroupPeer(Renderer& r, ui::RadioGroup& g) : Peer(r, g), group_(g) {
        auto* w = new QGroupBox;
        setWidget(w);
        w_ = w;
        grid_ = new QGridLayout(w);
        grid_->setContentsMargins(8, 4, 8, 4);
        grid_->setVerticalSpacing(2);
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::Text) w_->setTitle(labelText(group_.caption(), true));
            // The steps build on each other: the buttons are made first, then fitted to the
            // height, then checked and enabled. New buttons start out unchecked and enabled, so a
            // change of items or columns has to go through all three.
            if (all || p == prop::Items || p == prop::Columns) rebuild();
            if (all || p == prop::Items || p == prop::Columns || p == prop::Bounds || p == prop::Text) fitRows();
            if (all || p == prop::Items || p == prop::Columns || p == prop::ItemIndex || p == prop::ButtonEnabled) {
                for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
                    // An item index that matches no button, such as -1, leaves them all unchecked.
                    buttons_[static_cast<std::size_t>(i)]->setChecked(i == group_.itemIndex());
                    buttons_[static_cast<std::size_t>(i)]->setEnabled(group_.buttonEnabled(i));
                }
            }
        });
    }
    QSize preferredSize(int) const override {
        QSize s = w_->sizeHint();
        return {std::max(120, s.width()), std::max(40, s.height())};
    }

private:
    // A short group (one row of buttons in a strip about an edit high) keeps
    // its buttons whole: the vertical margins shrink to what the height leaves.
    void fitRows() {
        // The rows are rounded up: 5 buttons in 2 columns make (5 + 1) / 2 = 3 rows. Without
        // buttons there is nothing to fit, and the return below keeps front() from being called on
        // an empty list.
        int cols = std::max(1, group_.columns());
        int n = static_cast<int>(buttons_.size());
        int rows = n > 0 ? (n + cols - 1) / cols : 0;
        if (rows == 0) return;
        // The widget may not have the group's new size yet, and the room inside it is read just
        // below, so it is resized first.
        w_->resize(std::max(0, group_.width()), std::max(0, group_.height()));
        const int linha = buttons_.front()->sizeHint().height();
        // Two rows of 17 in a height of 40 leave 40 - 34 = 6. The gap between the rows takes 2,
        // its upper limit, and each margin (6 - 2) / 2 = 2. If the rows need more than the height,
        // the value is negative and both the gap and the margins end at 0.
        const int livre = w_->contentsRect().height() - rows * linha;
        const int espaco = std::clamp(rows > 1 ? livre / (rows - 1) : 0, 0, 2);
        const int margem = std::clamp((livre - (rows - 1) * espaco) / 2, 0, 4);
        grid_->setVerticalSpacing(espaco);
        grid_->setContentsMargins(8, margem, 8, margem);
    }
    void rebuild() {
        // Deleting a button also takes it out of the grid. The list is cleared right after, as its
        // pointers are no longer valid.
        for (QRadioButton* b : buttons_) delete b;
        buttons_.clear();
        int cols = std::max(1, group_.columns());
        int n = group_.items().count();
        int rows = (n + cols - 1) / cols;
        for (int i = 0; i < n; ++i) {
            auto* b = new QRadioButton(toQString(group_.items()[i]), w_);
            // Qt would otherwise refuse to uncheck the last checked button of a set, and the group
            // could not go back to having no item chosen.
            b->setAutoExclusive(false);
            b->setFocusPolicy(Qt::ClickFocus);
            b->setShortcut(QKeySequence());
            // The grid is filled down the columns, not across the rows. With 5 items in 2 columns
            // there are 3 rows: item 3 goes to row 0 of column 1 and item 4 to row 1 below it.
            grid_->addWidget(b, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
            // The index is fixed when the button is made. It stays right because a change of items
            // or columns builds all the buttons again.
            QObject::connect(b, &QRadioButton::clicked, b, [this, i] {
                userAction([this, i] {
                    if (group_.canFocus() && !group_.focused()) group_.setFocus();
                    group_.chooseItem(i);
                });
                sync(prop::ItemIndex);
            });
            buttons_.push_back(b);
        }
    }
    ui::RadioGroup& group_;
    QGroupBox* w_;
    QGridLayout* grid_;
    // The group box is the parent of these widgets; the list only finds them by item index.
    std::vector<QRadioButton*> buttons_;
};

// ---------------------------------------------------------------- edits

class EditPeer : public Peer {
public:
    // masked_ is null for an edit that isn't a mask edit. Even when it is set, isMasked is asked
    // each time, since a mask edit may have no mask at the moment.
    EditPeer(Renderer& r, ui::CustomEdit& e) : Peer(r, e), edit_(e), masked_(dynamic_cast<ui::CustomMaskEdit*>(&e)) {
        auto* w = new QLineEdit;
        setWidget(w);
        w_ = w;
        // Changes Qt makes by itself (paste from its menu, drop, undo).
        QObject::connect(w, &QLineEdit::textEdited, w, [this](const QString& t) {
            userAction([this, t] {
                // With a mask, the widget shows the edit text and not the plain value, so a change
                // made there has to go back the same way.
                if (masked_ && masked_->isMasked()) masked_->setEditText(fromQString(t));
                else edit_.setText(fromQString(t));
                edit_.setModified(true);
            });
            // The model may have changed or refused the text, so the widget is made to show what
            // the model now holds.
            sync(prop::Text);
        });
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::Text || p == prop::EditMask || p == prop::Selection) {
                edit_.caption();   // a text that waits is made first (it may take the field's mask)
                QString shown = toQString(masked_ && masked_->isMasked() ? masked_->editText() : edit_.text());
                // Setting the text moves the cursor and clears Qt's undo history, so it is left
                // alone when it already agrees. The text comes before the selection, whose
                // positions count in the new text.
                if (w_->text() != shown) w_->setText(shown);
                int start = edit_.selStart(), len = edit_.selLength();
                // A selection of no length is just a cursor. Setting the cursor position also
                // clears a selection that was there before.
                if (len > 0) w_->setSelection(start, len);
                else w_->setCursorPosition(start);
            }
            if (all || p == prop::ReadOnly) w_->setReadOnly(edit_.readOnly());
            // Which password character the model holds makes no difference: any one other than 0
            // switches on Qt's own hiding.
            if (all || p == prop::PasswordChar) w_->setEchoMode(edit_.passwordChar() ? QLineEdit::Password : QLineEdit::Normal);
            if (all || p == prop::BorderStyle) w_->setFrame(edit_.bordered());
        });
    }
    // Carries Qt's cursor and selection over to the model, so that a key works where the user last
    // clicked or dragged. If both already agree, the model isn't touched.
    void beforeKey() override {
        quietly([&] {
            int start = w_->hasSelectedText() ? w_->selectionStart() : w_->cursorPosition();
            int length = w_->hasSelectedText() ? static_cast<int>(w_->selectedText().size()) : 0;
            if (start == edit_.selStart() && length == edit_.selLength()) return;
            edit_.setSelStart(start);
            edit_.setSelLength(length);
        });
    }
    // The same handling serves the memo; see editClipboardKey.
    bool clipboardKey(ui::Key key) override { return editClipboardKey(edit_, key); }
    QSize preferredSize(int) const override { return {121, std::max(21, w_->sizeHint().height())}; }

private:
    ui::CustomEdit& edit_;
    ui::CustomMaskEdit* masked_;
    QLineEdit* w_;
};

class MemoPeer : public Peer {
public:
    MemoPeer(Renderer& r, ui::CustomMemo& m) : Peer(r, m), memo_(m) {
        auto* w = new QPlainTextEdit;
        setWidget(w);
        w_ = w;
        w->setTabChangesFocus(false);
        QObject::connect(w, &QPlainTextEdit::textChanged, w, [this] {
            // Qt sends this signal for any change, including those that sync makes and those of
            // format alone. The first test leaves out the program's own changes, the comparison
            // below those that didn't alter the text.
            if (syncing()) return;
            std::string t = fromQtLines(w_->toPlainText());
            if (t == memo_.text()) return;
            userAction([this, t] {
                memo_.setText(t);
                memo_.setModified(true);
            });
        });
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::Text || p == prop::Lines || p == prop::Selection) {
                QString shown = toQtLines(memo_.text());
                // Setting the text throws away the cursor and the undo history, so it is done only
                // when it differs. Both sides are compared in the LF form.
                if (w_->toPlainText() != shown) w_->setPlainText(shown);
                QTextCursor cur = w_->textCursor();
                // The model counts a line end as two units and Qt as one. In "ab\r\ncd" a
                // selection from 4 with length 2 becomes 3 to 5. The end is converted by itself,
                // since the length changes too when the selection spans a line end.
                int a = modelToQtPos(memo_.text(), memo_.selStart());
                int b = modelToQtPos(memo_.text(), memo_.selStart() + memo_.selLength());
                int n = static_cast<int>(shown.size());
                // Qt refuses a position beyond the end of the text, so both are held to its
                // length.
                cur.setPosition(std::min(a, n));
                // Keeping the anchor at the start turns the move to the end into a selection. When
                // both are equal, it is just the cursor.
                cur.setPosition(std::min(b, n), QTextCursor::KeepAnchor);
                w_->setTextCursor(cur);
            }
            if (all || p == prop::ReadOnly) w_->setReadOnly(memo_.readOnly());
            if (all || p == prop::WordWrap) w_->setLineWrapMode(memo_.wordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            if (all || p == prop::ScrollBars) {
                auto s = memo_.scrollBars();
                bool v = s == ui::ScrollStyle::Vertical || s == ui::ScrollStyle::Both;
                bool h = s == ui::ScrollStyle::Horizontal || s == ui::ScrollStyle::Both;
                // A memo without a given scroll bar still gets one when its text doesn't fit, so
                // that all of it can be reached.
                w_->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
                w_->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
            }
            if (all || p == prop::BorderStyle) w_->setFrameShape(memo_.bordered() ? QFrame::StyledPanel : QFrame::NoFrame);
            if (all || p == prop::Alignment) {
                // The present option is taken, changed and set back, so its other settings are
                // kept.
                QTextOption o = w_->document()->defaultTextOption();
                const auto a = memo_.alignment();
                o.setAlignment(a == ui::Alignment::Center         ? Qt::AlignHCenter
                               : a == ui::Alignment::RightJustify ? Qt::AlignRight
                                                                  : Qt::AlignLeft);
                w_->document()->setDefaultTextOption(o);
            }
        });
    }
    // The reverse of the conversion in sync. Start and end are each turned into positions in the
    // CR LF text, and the length is their difference, so a selected line end counts as two units
    // in the model.
    void beforeKey() override {
        quietly([&] {
            QTextCursor cur = w_->textCursor();
            int a = qtToModelPos(memo_.text(), cur.selectionStart());
            int b = qtToModelPos(memo_.text(), cur.selectionEnd());
            if (a == memo_.selStart() && b - a == memo_.selLength()) return;
            memo_.setSelStart(a);
            memo_.setSelLength(b - a);
        });
    }
    // These keys are left to the widget because where they lead depends on how Qt wraps the lines
    // and on how many fit the view.
    bool nativeKey(ui::Key k) const override { return k == VK_UP || k == VK_DOWN || k == VK_PRIOR || k == VK_NEXT; }
    bool clipboardKey(ui::Key key) override { return editClipboardKey(memo_, key); }
    QSize preferredSize(int) const override { return {185, 89}; }

private:
    ui::CustomMemo& memo_;
    QPlainTextEdit* w_;
};

// ---------------------------------------------------------------- lists

// A combo box that tells when its list opens and closes.
class ComboBoxWidget : public QComboBox {
public:
    // Set by ComboBoxPeer and skipped while empty. The first runs before Qt opens the list, the
    // second after it has closed.
    std::function<void()> aoAbrir, aoFechar;
    void showPopup() override {
        if (aoAbrir) aoAbrir();
        aberta_ = true;
        QComboBox::showPopup();
    }
    // Qt also calls it when the box hides; only a list that was open closes up.
    void hidePopup() override {
        QComboBox::hidePopup();
        if (!aberta_) return;
        // The flag is cleared before the callback, so another hide that happens inside it doesn't
        // report the same closing twice.
        aberta_ = false;
        if (aoFechar) aoFechar();
    }

private:
    bool aberta_ = false;
};

// The list items of an owner-drawn combo box, painted from the drawing its
// OnDrawItem handler leaves on the canvas.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    ComboItemDelegate(ui::ComboBox& c, QObject* parent) : QStyledItemDelegate(parent), combo_(c) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        const auto st = combo_.style();
        // With another style, or while no handler is set, the item is painted by Qt in the normal
        // way.
        if ((st != ui::ComboBox::Style::OwnerDrawFixed && st != ui::ComboBox::Style::OwnerDrawVariable) ||
            !combo_.OnDrawItem) {
            QStyledItemDelegate::paint(p, o, i);
            return;
        }
        ui::OwnerDrawState estado;
        estado.selected = (o.state & QStyle::State_Selected) != 0;
        estado.focused = (o.state & QStyle::State_HasFocus) != 0;
        // The handler draws in a rectangle that starts at 0, 0, whatever the place of the item in
        // the list. The translate below moves the result to the item's row.
        const ui::data::Canvas c =
            ui::data::drawComboItem(combo_, i.row(), ui::data::Rect{0, 0, o.rect.width(), o.rect.height()}, estado);
        // The painter is shared with the rest of the list, so its origin, font and pen are put
        // back at the end.
        p->save();
        p->translate(o.rect.topLeft());
        for (const ui::data::Canvas::Op& op : c.ops()) {
            const QRect r(op.rect.left, op.rect.top, op.rect.width(), op.rect.height());
            // The background is filled for text as well, and before it, or it would cover the
            // text. An operation that isn't text ends with this fill.
            p->fillRect(r, toQColor(op.brush, o.widget));
            if (op.kind != ui::data::Canvas::Op::Kind::Text) continue;
            // Only the boldness comes from the model's font; the family and the size stay those of
            // the list.
            QFont f = o.font;
            f.setBold(op.font.bold());
            p->setFont(f);
            p->setPen(toQColor(op.font.color, o.widget));
            p->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, toQString(op.text));
        }
        p->restore();
    }

private:
    ui::ComboBox& combo_;
};

class ComboBoxPeer : public Peer {
public:
    ComboBoxPeer(Renderer& r, ui::ComboBox& c) : Peer(r, c), combo_(c) {
        auto* w = new ComboBoxWidget;
        setWidget(w);
        w_ = w;
        // Keeps Qt from adding typed text to the list on Enter; the items come from the model.
        w->setInsertPolicy(QComboBox::NoInsert);
        // Owner-drawn styles paint their items through the model's handler;
        // the others keep Qt's own delegate.
        padrao_ = w->itemDelegate();
        desenho_ = new ComboItemDelegate(combo_, w);
        w->aoAbrir = [this] {
            userAction([this] {
                // The state is set first, so that the handler finds the list already marked as
                // open.
                combo_.setDroppedDown(true);
                combo_.OnDropDown(&combo_);
            });
        };
        // The choice of an item comes after the list closes: the close-up
        // runs once the choice is through, as the platform orders them.
        w->aoFechar = [this] {
            // The widget is the context of the queued call, so Qt drops the call if the widget is
            // destroyed before it runs.
            QMetaObject::invokeMethod(
                w_,
                [this] {
                    userAction([this] {
                        combo_.setDroppedDown(false);
                        combo_.OnCloseUp(&combo_);
                    });
                },
                Qt::QueuedConnection);
        };
        // This signal comes only from a choice by the user, even of the item already chosen, and
        // not from the index that sync sets.
        QObject::connect(w, &QComboBox::activated, w, [this](int i) {
            userAction([this, i] {
                if (combo_.canFocus() && !combo_.focused()) combo_.setFocus();
                combo_.selectItem(i);
            });
            sync(prop::ItemIndex);
        });
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::Style) {
                const bool desenhado = combo_.style() == ui::ComboBox::Style::OwnerDrawFixed ||
                                       combo_.style() == ui::ComboBox::Style::OwnerDrawVariable;
                QAbstractItemDelegate* d = desenhado ? desenho_ : padrao_;
                if (w_->itemDelegate() != d) w_->setItemDelegate(d);
                // The list styles (plain and owner-drawn) take no typing.
                bool editable = combo_.style() == ui::ComboBox::Style::DropDown ||
                                combo_.style() == ui::ComboBox::Style::Simple;
                if (w_->isEditable() != editable) w_->setEditable(editable);
                if (editable) {
                    w_->lineEdit()->setFocusPolicy(Qt::ClickFocus);
                    QObject::connect(w_->lineEdit(), &QLineEdit::textEdited, w_, [this](const QString& t) {
                        userAction([this, t] {
                            combo_.setText(fromQString(t));
                            combo_.OnChange(&combo_);
                        });
                        sync(prop::Text);
                    });
                }
            }
            if (all || p == prop::Items || p == prop::Style || p == prop::Sorted) {
                QStringList items;
                for (const std::string& s : combo_.items()) items << toQString(s);
                // Clearing and refilling changes Qt's current index, and the first item added may
                // become the current one. A change of items therefore has to run the index step
                // below as well.
                w_->clear();
                w_->addItems(items);
            }
            if (all || p == prop::Items || p == prop::ItemIndex || p == prop::Text || p == prop::Style) {
                // An index of -1 shows no item. In an editable box a new index also writes the
                // item's text into the field, so the model's own text is put in afterwards.
                w_->setCurrentIndex(combo_.itemIndex());
                if (w_->isEditable()) {
                    QString t = toQString(combo_.text());
                    // Text that already agrees isn't set again, which leaves the cursor where the
                    // user is typing.
                    if (w_->lineEdit()->text() != t) w_->lineEdit()->setText(t);
                }
            }
            if (all || p == prop::DropDownCount) w_->setMaxVisibleItems(std::max(1, combo_.dropDownCount()));
        });
    }
    // Keys that move through the list or open it go to Qt. In an editable box so do those that
    // move the cursor in its field; in the list styles they don't.
    bool nativeKey(ui::Key k) const override {
        return k == VK_UP || k == VK_DOWN || k == VK_F4 || k == VK_PRIOR || k == VK_NEXT ||
               (w_->isEditable() && (k == VK_LEFT || k == VK_RIGHT || k == VK_HOME || k == VK_END));
    }
    QSize preferredSize(int) const override { return {145, std::max(21, w_->sizeHint().height())}; }

private:
    ui::ComboBox& combo_;
    ComboBoxWidget* w_;
    QAbstractItemDelegate* padrao_ = nullptr;
    QAbstractItemDelegate* desenho_ = nullptr;
};

class ListBoxPeer : public Peer {
public:
    ListBoxPeer(Renderer& r, ui::ListBox& l) : Peer(r, l), list_(l) {
        auto* w = new QListWidget;
        setWidget(w);
        w_ = w;
        QObject::connect(w, &QListWidget::currentRowChanged, w, [this](int row) {
            // The row also changes while sync clears and fills the list, and that must not come
            // back as a choice by the user.
            if (syncing() || row == list_.itemIndex()) return;
            userAction([this, row] {
                if (list_.canFocus() && !list_.focused()) list_.setFocus();
                list_.selectItem(row);
            });
            sync(prop::ItemIndex);
        });
        QObject::connect(w, &QListWidget::itemDoubleClicked, w, [this](QListWidgetItem*) {
            userAction([this] { list_.dblClick(); });
        });
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::MultiSelect)
                w_->setSelectionMode(list_.multiSelect() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
            if (all || p == prop::Items || p == prop::Sorted) {
                // The new items start out unselected, so the step below has to run for a change of
                // items too.
                w_->clear();
                for (const std::string& s : list_.items()) w_->addItem(toQString(s));
            }
            if (all || p == prop::Items || p == prop::ItemIndex || p == prop::Selected || p == prop::MultiSelect) {
                // The current row comes first because setting it changes the selection by itself.
                // The loop then gives each item the state the model has for it.
                w_->setCurrentRow(list_.itemIndex());
                for (int i = 0; i < w_->count(); ++i) w_->item(i)->setSelected(list_.selected(i));
            }
        });
    }
    // Home and End belong to the widget here in any case, as a list has no text cursor that could
    // need them.
    bool nativeKey(ui::Key k) const override {
        return k == VK_UP || k == VK_DOWN || k == VK_PRIOR || k == VK_NEXT || k == VK_HOME || k == VK_END;
    }
    QSize preferredSize(int) const override { return {121, 97}; }

private:
    ui::ListBox& list_;
    QListWidget* w_;
};

// ---------------------------------------------------------------- containers

// A panel draws its caption in the middle, as the platform's panels do.
class PanelWidget : public QFrame {
public:
    // PanelPeer writes this and the alignment as plain fields, so it has to call update for a
    // change to be painted.
    QString caption;
    Qt::Alignment alignment = Qt::AlignCenter;
    // The mouse on the panel goes to the control's mouse events.
    std::function<void(int kind, QMouseEvent*)> mouse;

protected:
    void paintEvent(QPaintEvent* e) override {
        // The frame is drawn first and the caption on top of it. The caption keeps 4 pixels from
        // each side and is centred vertically whatever its alignment.
        QFrame::paintEvent(e);
        if (caption.isEmpty()) return;
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(contentsRect().adjusted(4, 0, -4, 0), static_cast<int>(alignment | Qt::AlignVCenter), caption);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // The first argument tells the events apart: 0 for press, 1 for move, 2 for release. The
        // callback runs before the base class gets the event.
        if (mouse) mouse(0, e);
        QFrame::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (mouse) mouse(1, e);
        QFrame::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (mouse) mouse(2, e);
        QFrame::mouseReleaseEvent(e);
    }
};

class PanelPeer : public ContainerPeer {
public:
    PanelPeer(Renderer& r, ui::Panel& p) : ContainerPeer(r, p, new PanelWidget), panel_(p) {
        // The cast holds because this widget is the one just passed to the base class.
        w_ = static_cast<PanelWidget*>(widget());
        w_->mouse = [this](int kind, QMouseEvent* e) {
            // With none of the three handlers set nothing is dispatched, so moving the mouse over
            // the panel costs no more than this test.
            if (!panel_.OnMouseDown && !panel_.OnMouseMove && !panel_.OnMouseUp) return;
            const QPoint at = e->position().toPoint();
            // Right is 1, middle is 2, and anything else is 0. A move has no button of its own and
            // so gives 0, which mouseMove isn't passed.
            const int button = e->button() == Qt::RightButton ? 1 : e->button() == Qt::MiddleButton ? 2 : 0;
            ui::Shift sh = toShift(e->modifiers());
            // These are the buttons held down at the moment of the event. On a release Qt no
            // longer counts the button that was let go.
            if (e->buttons() & Qt::LeftButton) sh = sh | ui::Shift::Left;
            if (e->buttons() & Qt::RightButton) sh = sh | ui::Shift::Right;
            if (e->buttons() & Qt::MiddleButton) sh = sh | ui::Shift::Middle;
            // The values are copied out of the event beforehand; the job holds no pointer to the
            // event, which lives only as long as its delivery.
            renderer().dispatch(&panel_, [this, kind, button, sh, at] {
                if (kind == 0) panel_.mouseDown(button, sh, at.x(), at.y());
                else if (kind == 1) panel_.mouseMove(sh, at.x(), at.y());
                else panel_.mouseUp(button, sh, at.x(), at.y());
            });
        };
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        bool all = p.empty();
        quietly([&] {
            if (all || p == prop::Text || p == prop::Alignment) {
                w_->caption = labelText(panel_.caption(), true);
                w_->alignment = toQtAlignment(panel_.alignment());
                w_->update();
            }
            if (all || p == prop::BevelOuter || p == prop::BevelInner || p == prop::BevelWidth || p == prop::BorderWidth || p == prop::BorderStyle) {
                ui::BevelCut outer = panel_.bevelOuter();
                // A border wins over the bevels. Without one, a frame is left out only when both
                // bevels are none.
                if (panel_.bordered()) {
                    w_->setFrameStyle(QFrame::Box | QFrame::Plain);
                } else if (outer == ui::BevelCut::None && panel_.bevelInner() == ui::BevelCut::None) {
                    w_->setFrameStyle(QFrame::NoFrame);
                } else {
                    w_->setFrameStyle(QFrame::Panel | (outer == ui::BevelCut::Lowered ? QFrame::Sunken : QFrame::Raised));
                    // A bevel width of 0 or less still draws a line of 1, since the bevel was
                    // asked for.
                    w_->setLineWidth(std::max(1, panel_.bevelWidth()));
                }
                int b = panel_.borderWidth();
                w_->setContentsMargins(b, b, b, b);
                // The border width changes the room the children have, so they are laid out again
                // once the margins are set.
                layoutChildren();
            }
        });
    }
    QSize preferredSize(int width) const override {
        // A panel without children has nothing to measure and gets a fixed size; otherwise its
        // children decide.
        if (panel_.controlCount() == 0) return {185, 41};
        return ContainerPeer::preferredSize(width);
    }

private:
    ui::Panel& panel_;
    PanelWidget* w_;
};

// The height of a group box's title on the platform the screens were drawn for.
constexpr int kDesignTitle = 16;

class GroupBoxPeer : public ContainerPeer {
public:
    GroupBoxPeer(Renderer& r, ui::GroupBox& g) : ContainerPeer(r, g, new QGroupBox), group_(g) {
        w_ = static_cast<QGroupBox*>(widget());
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        if (p.empty() || p == prop::Text) quietly([&] { w_->setTitle(labelText(group_.caption(), true)); });
    }
    // Below the title.
    QRect clientArea() const override {
        // The top is held to at least the height of the title's font, so that children stay clear
        // of the title in a style that reports less. childOrigin works from it: a top of 20 moves
        // the children down by 20 - 16 = 4, a top of 14 doesn't move them.
        QRect r = w_->contentsRect();
        r.setTop(std::max(r.top(), w_->fontMetrics().height()));
        return r;
    }
    // Screens leave the platform's title band (kDesignTitle) above the
    // children they place; the style's title may be taller, and the children
    // move down by the difference.
    QPoint childOrigin() const override { return {0, std::max(0, clientArea().top() - kDesignTitle)}; }
    QSize preferredSize(int width) const override {
        QSize s = ContainerPeer::preferredSize(width);
        // The height of the title is added to what the base class asks for, and 185 by 105 is the
        // least.
        return {std::max(185, s.width()), std::max(105, s.height() + w_->fontMetrics().height())};
    }

private:
    ui::GroupBox& group_;
    QGroupBox* w_;
};

class ScrollBoxPeer : public Peer {
public:
    ScrollBoxPeer(Renderer& r, ui::ScrollBox& s) : Peer(r, s), box_(s) {
        auto* area = new QScrollArea;
        inner_ = new QWidget;
        area->setWidget(inner_);
        // Qt would otherwise stretch the inner widget to the view itself, while here
        // layoutChildren decides its size.
        area->setWidgetResizable(false);
        setWidget(area);
        area_ = area;
        // The viewport is watched and not the inner widget, because the layout starts from the
        // part that can be seen. The children themselves go into the inner widget.
        watchContainer(area->viewport());
    }
    QWidget* container() const override { return inner_; }
    bool placesChildrenFreely() const override { return true; }
    void layoutChildren() override {
        QSize vp = area_->viewport()->size();
        // Only a size not reported before is passed on. The field starts at -1 by -1, so the first
        // layout always reports, and it is updated before the call is queued, so repeated layouts
        // at one size don't queue more.
        if (vp.width() != told_.width() || vp.height() != told_.height()) {
            // The model hears of the shown size after the layout, outside it.
            told_ = vp;
            // The box may be gone when the queued call runs, or when the dispatched job inside it
            // does, so the reference is tested in both places.
            Ptr<ui::ScrollBox> ref(&box_);
            QMetaObject::invokeMethod(area_, [this, ref, vp] {
                if (ref) renderer().dispatch(ref.get(), [ref, vp] {
                    if (ref) ref->setViewportSize(vp.width(), vp.height());
                });
            }, Qt::QueuedConnection);
        }
        // Two passes: this one only measures, and the last one places the children once the inner
        // widget has its size. With a view of 200 by 150 and a need of 180 by 400, the inner
        // widget becomes 200 by 400 and scrolls down only.
        QSize need = arrangeChildren(renderer(), box_, QRect(0, 0, vp.width(), std::max(vp.height(), 1)), false);
        QSize size(std::max(vp.width(), need.width()), std::max(vp.height(), need.height()));
        if (inner_->size() != size) inner_->resize(size);
        arrangeChildren(renderer(), box_, QRect(QPoint(0, 0), size), true);
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        quietly([&] {
            if (p.empty() || p == prop::BorderStyle) area_->setFrameShape(box_.bordered() ? QFrame::StyledPanel : QFrame::NoFrame);
            if (p.empty() || p == prop::ScrollPosition) {
                // A scroll bar holds its value within its range, and that range comes from the
                // size layoutChildren gave the inner widget.
                area_->horizontalScrollBar()->setValue(box_.horzPosition());
                area_->verticalScrollBar()->setValue(box_.vertPosition());
            }
        });
    }

private:
    ui::ScrollBox& box_;
    QScrollArea* area_;
    QWidget* inner_;
    QSize told_{-1, -1};
};

class BevelPeer : public Peer {
public:
    BevelPeer(Renderer& r, ui::Bevel& b) : Peer(r, b), bevel_(b) {
        auto* w = new QFrame;
        // A bevel only draws: the mouse goes through it to what lies below.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        setWidget(w);
        w_ = w;
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        quietly([&] {
            // The style counts only for boxes and frames; the lines below are sunken in either
            // style.
            int shadow = bevel_.style() == ui::Bevel::Style::Lowered ? QFrame::Sunken : QFrame::Raised;
            switch (bevel_.shape()) {
            case ui::Bevel::Shape::Box: case ui::Bevel::Shape::Frame: w_->setFrameStyle(QFrame::Panel | shadow); break;
            // Qt draws one horizontal line, so top and bottom look the same here, as do left and
            // right in the next case.
            case ui::Bevel::Shape::TopLine: case ui::Bevel::Shape::BottomLine: w_->setFrameStyle(QFrame::HLine | QFrame::Sunken); break;
            case ui::Bevel::Shape::LeftLine: case ui::Bevel::Shape::RightLine: w_->setFrameStyle(QFrame::VLine | QFrame::Sunken); break;
            // A spacer shows nothing but still takes up its place in the layout.
            case ui::Bevel::Shape::Spacer: w_->setFrameStyle(QFrame::NoFrame); break;
            }
        });
    }
    QSize preferredSize(int) const override { return {50, 50}; }

private:
    ui::Bevel& bevel_;
    QFrame* w_;
};

class SplitterPeer : public Peer {
public:
    SplitterPeer(Renderer& r, ui::Splitter& s) : Peer(r, s), splitter_(s) {
        auto* w = new QFrame;
        setWidget(w);
        w_ = w;
    }
    void sync(ui::Property p) override {
        Peer::sync(p);
        quietly([&] {
            // A splitter aligned left or right stands upright between its neighbours and changes
            // widths, so it shows a vertical line and the cursor for moving sideways.
            bool vertical = splitter_.align() == ui::Align::Left || splitter_.align() == ui::Align::Right;
            w_->setFrameStyle((vertical ? QFrame::VLine : QFrame::HLine) | QFrame::Raised);
            w_->setCursor(vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        });
    }
    QSize preferredSize(int) const override { return {3, 3}; }

private:
    ui::Splitter& splitter_;
    QFrame* w_;
};

// A control or windowed control of a class with no factory of its own.
class PlainPeer : public Peer {
public:
    PlainPeer(Renderer& r, ui::Control& c) : Peer(r, c) {
        auto* w = new QWidget;
        setWidget(w);
        // Only a windowed control can hold children. For the others container stays null.
        if (dynamic_cast<ui::WinControl*>(&c)) {
            container_ = w;
            watchContainer(w);
        }
    }
    QWidget* container() const override { return container_; }

private:
    QWidget* container_ = nullptr;
};

} // namespace

// ---------------------------------------------------------------- shared

QPixmap glyphOf(const ui::Picture& p, int numGlyphs) {
    QPixmap pm = toPixmap(p);
    // Without a picture the null pixmap goes back to the caller, and a count of 1 or less means
    // the picture is a single glyph.
    if (pm.isNull() || numGlyphs <= 1) return pm;
    // A strip of glyphs (up, disabled, down ...): the first one is shown.
    int w = pm.width() / numGlyphs;
    // A strip of 48 by 16 with 3 glyphs gives its first 16 by 16. If the count is larger than the
    // width in pixels, the division gives 0 and the whole picture is used.
    return w > 0 ? pm.copy(0, 0, w, pm.height()) : pm;
}

// True means that the key is dealt with, even when there was nothing to do, as with an empty
// selection or a read-only field. False is left for keys that aren't clipboard keys. Edits and
// memos both come through here.
bool editClipboardKey(ui::CustomEdit& e, ui::Key key) {
    switch (key) {
    case 'A': e.selectAll(); return true;
    case 'C':
        // The text of a password field doesn't go to the clipboard, by copy or by cut, but the key
        // still counts as handled.
        if (e.passwordChar() == 0 && e.selLength() > 0) ui::clipboard().setAsText(e.selText());
        return true;
    case 'X':
        if (e.passwordChar() == 0 && e.selLength() > 0) ui::clipboard().setAsText(e.selText());
        // A read-only field lets its selection be copied by a cut but not removed.
        if (!e.readOnly() && e.selLength() > 0) {
            if (Form* f = e.parentForm()) f->keyChar(8);   // deletes the selection as Backspace does
        }
        return true;
    case 'V': {
        if (e.readOnly()) return true;
        // Pasted text is typed, so that masks, case and length limits apply.
        std::string text = ui::clipboard().asText();
        if (Form* f = e.parentForm()) {
            // The text is split into whole code points, so a character that takes two UTF-16 units
            // is typed as one. Control characters are left out, except CR in a memo: "a\r\nb" is
            // typed there as a, CR, b, which makes one line break, and in a plain edit as ab.
            for (uint ch : toQString(text).toUcs4())
                if (ch >= 32 || (ch == '\r' && dynamic_cast<ui::CustomMemo*>(&e))) f->keyChar(static_cast<ui::KeyChar>(ch));
        }
        return true;
    }
    default: return false;
    }
}

// Makes sure that the form has its peer and prepares the window, but doesn't show it; the peer
// goes back to the caller. A peer of another kind is returned without preparation.
Peer* prepareFormShow(Renderer& r, ui::Form& form, bool modal) {
    Peer* p = r.ensureForm(form);
    if (auto* fp = dynamic_cast<FormPeer*>(p)) fp->prepareShow(modal);
    return p;
}

void registerStandardPeers() {
    PeerRegistry& reg = PeerRegistry::global();
    // The form's entry stands for the whole set, so a second call adds nothing.
    if (reg.has("TForm")) return;
    // Base classes first: a class without a factory of its own takes the
    // latest registered class it descends from.
    reg.add("TControl", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        // The static casts here and below rely on the rule above: a factory is handed only objects
        // of its own class or of one that descends from it.
        return std::make_unique<PlainPeer>(r, static_cast<Control&>(c));
    });
    // Both base classes share one peer, which finds out by a cast whether the control is windowed
    // and can be a container.
    reg.add("TWinControl", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<PlainPeer>(r, static_cast<Control&>(c));
    });
    reg.add("TForm", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<FormPeer>(r, static_cast<Form&>(c));
    });
    reg.add("TLabel", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<LabelPeer>(r, static_cast<Label&>(c));
    });
    // This also serves a BitBtn that has no factory of its own, which is why ButtonPeer looks for
    // that class itself.
    reg.add("TButton", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<ButtonPeer>(r, static_cast<Button&>(c));
    });
    reg.add("TSpeedButton", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<SpeedButtonPeer>(r, static_cast<SpeedButton&>(c));
    });
    reg.add("TCheckBox", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<CheckBoxPeer>(r, static_cast<CheckBox&>(c));
    });
    reg.add("TRadioButton", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<RadioButtonPeer>(r, static_cast<RadioButton&>(c));
    });
    reg.add("TRadioGroup", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<RadioGroupPeer>(r, static_cast<RadioGroup&>(c));
    });
    // Mask edits can come here as well; EditPeer tells them apart by a cast.
    reg.add("TCustomEdit", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<EditPeer>(r, static_cast<CustomEdit&>(c));
    });
    // A memo is also a CustomEdit, so this has to come after the entry for edits. In the other
    // order, a class derived from the memo would get the peer with a single line.
    reg.add("TCustomMemo", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<MemoPeer>(r, static_cast<CustomMemo&>(c));
    });
    reg.add("TComboBox", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<ComboBoxPeer>(r, static_cast<ComboBox&>(c));
    });
    reg.add("TListBox", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<ListBoxPeer>(r, static_cast<ListBox&>(c));
    });
    reg.add("TPanel", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<PanelPeer>(r, static_cast<Panel&>(c));
    });
    reg.add("TGroupBox", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<GroupBoxPeer>(r, static_cast<GroupBox&>(c));
    });
    reg.add("TScrollBox", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<ScrollBoxPeer>(r, static_cast<ScrollBox&>(c));
    });
    reg.add("TBevel", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<BevelPeer>(r, static_cast<Bevel&>(c));
    });
    reg.add("TSplitter", [](Renderer& r, Component& c) -> std::unique_ptr<Peer> {
        return std::make_unique<SplitterPeer>(r, static_cast<Splitter&>(c));
    });
    // These come last, so that classes which descend from the ones above are registered after
    // their bases.
    registerCommonPeers(reg);
}

} // namespace ui::qt
