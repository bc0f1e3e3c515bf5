/*
 * Keeps a tree of Qt widgets in step with a tree of model components, in both directions. A
 * component's property change reaches its peer as an observer call, which sets the widget and lays
 * children out again; a widget's event goes through the application-wide event filter into a
 * dispatch on the model, after which Qt's focus is moved to where the model has it. The renderer
 * owns the peers by component and also maps widgets back to peers, so both maps must change
 * together. A dropped peer is marked detached and freed later, since its code may still be
 * running.
 */
#include "ui/qt/peer.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "ui/application.h"
#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/shortcut.h"
#include "ui/stdctrls.h"
#include "ui/qt/layout.h"

namespace ui::qt {

namespace {

// The renderer built last. The destructor clears it only if it still points to the one being
// destroyed.
Renderer* g_renderer = nullptr;

// An event filter that runs a function; lives as a child of the watched object.
class Hook : public QObject {
public:
    Hook(QObject* target, std::function<bool(QEvent*)> fn) : QObject(target), fn_(std::move(fn)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override { return fn_(e); }

private:
    std::function<bool(QEvent*)> fn_;
};

} // namespace

// ---------------------------------------------------------------- conversions

QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The size is passed along with the data, so a zero character inside the text does not cut it
// short.
std::string fromQString(const QString& s) {
    QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Gives an invalid QColor for clNone and clDefault, which callers must not paint as a colour.
// System colours missing from the switch fall through to colorToRGB, like plain RGB values.
// Without a widget the application's general palette is used.
QColor toQColor(ui::Color c, const QWidget* w) {
    if (c == clNone || c == clDefault) return {};
    if (isSystemColor(c)) {
        // The desktop's colours for the widget's class, not the ones a peer
        // has put into the widget's own palette.
        const QPalette pal = w ? QApplication::palette(w) : QApplication::palette();
        switch (c) {
        case clBtnFace: case clMenu: case clMenuBar: case clScrollBar: return pal.color(QPalette::Button);
        case clWindow: return pal.color(QPalette::Base);
        case clBackground: case clActiveBorder: case clInactiveBorder: return pal.color(QPalette::Window);
        case clWindowText: case clMenuText: return pal.color(QPalette::Text);
        case clBtnText: return pal.color(QPalette::ButtonText);
        case clHighlight: case clMenuHighlight: case clActiveCaption: case clGradientActiveCaption:
            return pal.color(QPalette::Highlight);
        case clHighlightText: case clCaptionText: return pal.color(QPalette::HighlightedText);
        case clInactiveCaption: case clGradientInactiveCaption: return pal.color(QPalette::Mid);
        case clInactiveCaptionText: return pal.color(QPalette::Disabled, QPalette::WindowText);
        case clInfoBk: return pal.color(QPalette::ToolTipBase);
        case clInfoText: return pal.color(QPalette::ToolTipText);
        case clGrayText: return pal.color(QPalette::Disabled, QPalette::Text);
        case clBtnShadow: case clAppWorkSpace: return pal.color(QPalette::Dark);
        case clBtnHighlight: return pal.color(QPalette::Light);
        case cl3DLight: return pal.color(QPalette::Midlight);
        case cl3DDkShadow: case clWindowFrame: return pal.color(QPalette::Shadow);
        case clHotLight: return pal.color(QPalette::Link);
        default: break;
        }
    }
    std::uint32_t v = colorToRGB(c);
    return QColor(redOf(v), greenOf(v), blueOf(v));
}

// Letters, digits and F1 to F12 are contiguous in both numberings, so an offset is enough:
// Qt::Key_F5 is four past Key_F1 and gives VK_F1 + 4. Returns 0 for a key without a code.
ui::Key toVirtualKey(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<ui::Key>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<ui::Key>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<ui::Key>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Pause: return VK_PAUSE;
    default: break;
    }
    // Qt's key codes below 0x100 are the Latin-1 characters themselves, so a shifted digit
    // reported as Key_Exclam (0x21) is looked up as '!' and gives '1'.
    if (k > 0 && k < 0x100) return keyOfCharacter(static_cast<char32_t>(k));
    return 0;
}

// Maps a character to the key that carries it, so both characters of a key give one code: ';' and
// ':' are both VK_OEM_2. Lower case is folded first. Returns 0 when no key is known.
ui::Key keyOfCharacter(char32_t c) {
    if (c >= U'a' && c <= U'z') c -= 32;
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return static_cast<ui::Key>(c);
    switch (c) {
    case U' ': return VK_SPACE;
    case U'!': case U'¹': return '1';
    case U'@': case U'²': return '2';
    case U'#': case U'³': return '3';
    case U'$': case U'£': return '4';
    case U'%': case U'¢': return '5';
    case U'¨': case U'¬': return '6';
    case U'&': return '7';
    case U'*': return '8';
    case U'(': return '9';
    case U')': return '0';
    case U'=': case U'+': case U'§': return VK_OEM_PLUS;
    case U',': case U'<': return VK_OEM_COMMA;
    case U'-': case U'_': return VK_OEM_MINUS;
    case U'.': case U'>': return VK_OEM_PERIOD;
    case U';': case U':': return VK_OEM_2;
    case U'\'': case U'"': return VK_OEM_3;
    case U'/': case U'?': return VK_ABNT_C1;
    case U'´': case U'`': return VK_OEM_4;
    case U']': case U'}': case U'º': return VK_OEM_5;
    case U'[': case U'{': case U'ª': return VK_OEM_6;
    case U'~': case U'^': return VK_OEM_7;
    case U'\\': case U'|': return VK_OEM_102;
    case U'ç': case U'Ç': return VK_OEM_1;
    default: break;
    }
    // Latin-1 letters: the letter under the accent (U+00C0 .. U+00FF).
    static constexpr char kBase[] = "AAAAAA.CEEEEIIII.NOOOOO..UUUUY..";
    // Taken apart because subtracting 0x20 from U+00FF would land on U+00DF, a slot with no base
    // letter.
    if (c == U'ÿ') return 'Y';
    // Lower case moves onto the upper-case half so that one table serves both. For example U+00E9
    // becomes U+00C9, index 9, which is 'E'. A '.' marks a character with no base letter, such as
    // U+00D7, and ends in 0.
    if (c >= 0xE0 && c <= 0xFE) c -= 0x20;
    if (c >= 0xC0 && c <= 0xDF && kBase[c - 0xC0] != '.') return static_cast<ui::Key>(kBase[c - 0xC0]);
    return 0;
}

// The keypad is tested first because Qt gives its digits and signs the same key codes as the main
// keys and tells them apart by the modifier alone: a keypad 7 is VK_NUMPAD0 + 7, not '7'. Other
// keypad keys, such as Enter, go on to the general table.
ui::Key toVirtualKey(const QKeyEvent& e) {
    int k = e.key();
    if (e.modifiers() & Qt::KeypadModifier) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<ui::Key>(VK_NUMPAD0 + (k - Qt::Key_0));
        switch (k) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Slash: return VK_DIVIDE;
        case Qt::Key_Comma: case Qt::Key_Period: return VK_DECIMAL;
        default: break;
        }
    }
    if (ui::Key vk = toVirtualKey(k)) return vk;
    // The key code said nothing, so the typed text decides, provided it is exactly one code point;
    // a longer text belongs to no single key.
    const QList<uint> chars = e.text().toUcs4();
    if (chars.size() == 1) return keyOfCharacter(static_cast<char32_t>(chars.front()));
    return 0;
}

ui::Shift toShift(Qt::KeyboardModifiers m) {
    ui::Shift s = ui::Shift::None;
    if (m & Qt::ShiftModifier) s = s | ui::Shift::Shift;
    if (m & Qt::ControlModifier) s = s | ui::Shift::Ctrl;
    if (m & Qt::AltModifier) s = s | ui::Shift::Alt;
    return s;
}

// Cursors without a case, crDefault among them, give the arrow. Peer::sync handles crDefault
// before it gets here, because there the widget should take its parent's cursor.
Qt::CursorShape toCursorShape(ui::Cursor c) {
    switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: case crVSplit: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: case crHSplit: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crDrag: case crMultiDrag: return Qt::DragMoveCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

// ---------------------------------------------------------------- Peer

Peer::Peer(Renderer& renderer, ui::Component& component)
    : renderer_(renderer), component_(&component), control_(dynamic_cast<ui::Control*>(&component)) {
    // From here on the component reports to this peer, until dropPeer or the destructor takes the
    // observer off. For a component that is not a control control_ is null, which the methods
    // below test for.
    component.addObserver(this);
}

Peer::~Peer() {
    // waitingTexts_ counts the peers whose textWaiting_ is set; a peer that dies waiting must give
    // its count back, or the filter would go on searching at each paint.
    if (textWaiting_) --renderer_.waitingTexts_;
    // A detached peer was already taken off by dropPeer, and its component may be gone by now, so
    // it must not be touched.
    if (!detached_) component_->removeObserver(this);
    // The hook's function holds this peer's address and the widget outlives the peer until
    // deleteLater takes effect, so the hook has to go now.
    if (hook_) delete hook_.data();
    if (widget_) {
        // The map entry goes before the widget does, so that an event sent by hide() no longer
        // finds a peer under destruction.
        renderer_.unregisterWidget(widget_);
        widget_->hide();
        widget_->deleteLater();
    }
}

// The component's name becomes the object name. ClickFocus keeps Qt's Tab handling from picking
// these widgets; a control that is no WinControl takes no focus at all.
void Peer::setWidget(QWidget* w) {
    widget_ = w;
    renderer_.registerWidget(w, this);
    w->setObjectName(toQString(component_->name()));
    if (control_) {
        if (dynamic_cast<ui::WinControl*>(control_)) w->setFocusPolicy(Qt::ClickFocus);
        else w->setFocusPolicy(Qt::NoFocus);
    }
}

void Peer::watchContainer(QWidget* w) {
    hook_ = new Hook(w, [this](QEvent* e) {
        // Both a new size of the container and a request from Qt's own layout system call for
        // placing the children again. The event is only watched: returning false lets the widget
        // have it as well.
        if (!detached_ && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)) layoutChildren();
        return false;
    });
}

void Peer::adoptChild(Peer& child) {
    QWidget* box = container();
    QWidget* w = child.widget();
    if (!box || !w) return;
    // setParent hides a widget even when it was visible, so visibility has to be set after it. A
    // widget already in the right box is not reparented, which avoids a needless hide and show.
    if (w->parentWidget() != box) w->setParent(box);
    w->setVisible(child.control() && child.control()->visible());
}

// Way in for what the user does to a widget. While syncing_ is above zero the widget's signal
// comes from a value the model has just set, and passing it on would echo the change back.
void Peer::userAction(const std::function<void()>& fn) {
    if (syncing_ > 0 || detached_) return;
    renderer_.dispatch(component_, fn);
}

void Peer::applyColor() {
    if (!control_ || !widget_) return;
    // Every colour the model names is painted, the system ones from the
    // desktop palette: an edit locked in clBtnFace looks like the face of a
    // button, not like an edit.
    // A scrolling view (memo, list, grid) paints its page in Base; a scroll
    // box holding controls is a window.
    const bool view = qobject_cast<QAbstractScrollArea*>(widget_.data()) && !qobject_cast<QScrollArea*>(widget_.data());
    // The role to colour is the one the widget paints its background with; for a view that is
    // Base, whatever backgroundRole says.
    const QPalette::ColorRole role = view ? QPalette::Base : widget_->backgroundRole();
    const ui::Color c = control_->color();
    const bool inherits = control_->parentColor() || c == clNone || c == clDefault;
    const QPalette desktop = QApplication::palette(widget_);
    const QColor qc = inherits ? QColor() : toQColor(c, widget_);
    // The class's own colour keeps the desktop's look of each state (a
    // disabled edit greyed); any other colour is the control's in every state.
    const bool natural = inherits || qc == desktop.color(QPalette::Active, role);
    QPalette pal = widget_->palette();
    // With a natural colour each state gets the desktop's own, which also undoes a colour set
    // earlier. A colour of the control's own goes into all three groups alike.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, role, natural ? desktop.color(g, role) : qc);
    widget_->setPalette(pal);
    if (role == QPalette::Window) {
        auto* label = dynamic_cast<ui::Label*>(control_);
        // A plain child widget does not paint the Window role by itself and shows its parent
        // through. Filling is turned on for a colour of its own, but not for a transparent label.
        widget_->setAutoFillBackground(!inherits && !(label && label->transparent()));
    }
    applyFont();
}

void Peer::applyFont() {
    if (!control_ || !widget_) return;
    const ui::Font& f = control_->effectiveFont();
    QFont qf = widget_->font();
    // Read once and kept for the whole run, as listing the fonts is slow; a font installed later
    // is not found. A family that is not in the list falls back to the application's.
    static const QStringList families = QFontDatabase::families();
    QString family = toQString(f.name);
    if (families.contains(family, Qt::CaseInsensitive)) qf.setFamily(family);
    else qf.setFamily(QApplication::font().family());
    // Sizes below 6, zero and negative ones included, become 6, as setPointSize needs a value
    // above zero.
    qf.setPointSize(std::max(6, f.size));
    qf.setBold(has(f.style, FontStyle::Bold));
    qf.setItalic(has(f.style, FontStyle::Italic));
    qf.setUnderline(has(f.style, FontStyle::Underline));
    qf.setStrikeOut(has(f.style, FontStyle::StrikeOut));
    widget_->setFont(qf);
    // The font's colour, system ones from the palette; the desktop's own text
    // colour (clWindowText) leaves the widget's text roles as its class has
    // them in every state (a disabled one greyed).
    QPalette pal = widget_->palette();
    const QPalette desktop = QApplication::palette(widget_);
    const bool plain = f.color == clNone || f.color == clDefault || f.color == clWindowText;
    const QColor qc = plain ? QColor() : toQColor(f.color, widget_);
    // All three text roles are written because widget classes differ in the one they draw with.
    // Writing the desktop's colours for a plain font also takes back an earlier colour.
    for (QPalette::ColorRole textRole : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            pal.setColor(g, textRole, plain ? desktop.color(g, textRole) : qc);
    widget_->setPalette(pal);
}

// An empty property name means all of them. Changes are made inside quietly(), so that the
// widget's reaction is not taken for the user's.
void Peer::sync(ui::Property p) {
    if (!control_ || !widget_) return;
    QWidget* w = widget_;
    bool all = p.empty();
    quietly([&] {
        if (all || p == prop::Enabled) w->setEnabled(control_->enabled());
        // A top-level window is left out: showing a form is not done by a property sync here.
        if ((all || p == prop::Visible) && !w->isWindow()) w->setVisible(control_->visible());
        if (all || p == prop::Hint || p == prop::ShowHint) w->setToolTip(toQString(control_->hint()));
        // applyColor ends with applyFont, so the font branch is an else: a full sync sets the font
        // once.
        if (all || p == prop::Color || p == prop::ParentColor) applyColor();
        else if (p == prop::Font || p == prop::ParentFont) applyFont();
        if (all || p == prop::Cursor) {
            if (control_->cursor() == crDefault) w->unsetCursor();
            else w->setCursor(toCursorShape(control_->cursor()));
        }
    });
}

void Peer::syncAll() { sync({}); }

// Does nothing for a peer without a container or whose control cannot hold children, so callers
// need not check.
void Peer::layoutChildren() {
    QWidget* box = container();
    auto* wc = dynamic_cast<ui::WinControl*>(control_);
    if (!box || !wc) return;
    arrangeChildren(renderer_, *wc, clientArea(), true, childOrigin());
}

QRect Peer::clientArea() const {
    QWidget* box = container();
    return box ? box->contentsRect() : QRect();
}

// The size the control wants, for a given width or, with a width of zero or less, for as much
// width as it likes. Once it has children their need replaces the widget's own hint. With side
// margins of 9 and a width of 200 the children get 182; if they need 150, the answer is 168 wide.
QSize Peer::preferredSize(int width) const {
    if (!widget_) return {};
    QSize s = widget_->sizeHint();
    // A widget without a layout or hint of its own reports an invalid size, which would make it
    // vanish from the layout.
    if (!s.isValid()) s = QSize(100, 24);
    if (container() && control_) {
        if (auto* wc = dynamic_cast<ui::WinControl*>(control_); wc && wc->controlCount() > 0) {
            QMargins m = container()->contentsMargins();
            // Any width: the children side by side, as wide as they want.
            int inner = width > 0 ? width - m.left() - m.right() : 100000;
            QSize need = arrangeChildren(renderer_, *wc, QRect(0, 0, inner, 100000), false);
            s = QSize(need.width() + m.left() + m.right(), need.height() + m.top() + m.bottom());
        }
    }
    return s;
}

void Peer::showWaitingText() {
    if (!textWaiting_) return;
    // The flag and the count are cleared before the sync, so a show or paint event caused by the
    // new text does not come back here. They are cleared for a peer without a widget too.
    textWaiting_ = false;
    --renderer_.waitingTexts_;
    if (detached_ || !widget_) return;
    sync(prop::Text);
}

// Sets the widget first and arranges afterwards, since the layout may ask for size hints that
// depend on the new text or font.
void Peer::propertyChanged(ui::Component&, ui::Property property) {
    if (detached_ || !widget_) return;
    // A text left to be made, of a hidden widget whose place does not hang on
    // its text (a size of its own, no AutoSize), is made when the widget is
    // shown or painted: a loop over the rows formats no hidden page.
    if (property == prop::Text && control_ && control_->textStale() && !widget_->isVisible() &&
        !control_->autoSize() && control_->width() > 0 && control_->height() > 0) {
        // The text may change many times while hidden, but the peer counts once, and one sync at
        // showing time makes up for them all.
        if (!textWaiting_) {
            textWaiting_ = true;
            ++renderer_.waitingTexts_;
        }
        // Leaving here also skips the layout, which is sound because the size was just found not
        // to depend on the text.
        return;
    }
    sync(property);
    if (!control_) return;
    bool geometry = property == prop::Bounds || property == prop::Align || property == prop::Visible ||
                    property == prop::AutoSize || property == prop::Text || property == prop::Font;
    if (property == prop::Controls) {
        if (auto* wc = dynamic_cast<ui::WinControl*>(control_)) {
            for (ui::Control* c : wc->controls()) {
                // Builds peers for controls just added and returns the existing ones for the rest,
                // so the loop can run over the whole list. A class without a factory gives null
                // and has no widget.
                Peer* cp = renderer_.ensurePeer(*c);
                if (cp) adoptChild(*cp);
            }
        }
        layoutChildren();
    }
    if (property == prop::Parent) {
        if (ui::WinControl* parent = control_->parent()) {
            if (Peer* pp = renderer_.peerOf(parent)) pp->adoptChild(*this);
        } else if (!widget_->isWindow()) {
            // Taken out of its parent but not destroyed: the widget stays where it was in Qt's
            // tree, so it is hidden until a new parent adopts it.
            widget_->hide();
        }
    }
    if (geometry) {
        if (ui::WinControl* parent = control_->parent()) {
            // The parent comes first, as it may give this control another size, and the control's
            // own children are then placed within that size.
            if (Peer* pp = renderer_.peerOf(parent)) pp->layoutChildren();
        }
        layoutChildren();
    }
}

void Peer::componentDestroying(ui::Component& c) {
    if (&c != component_) return;
    renderer_.dropPeer(this);
}

// ---------------------------------------------------------------- registry

PeerRegistry& PeerRegistry::global() {
    // Built at the first call, so registering from a static initialiser works whatever the order
    // of the source files.
    static PeerRegistry r;
    return r;
}

// A class registered twice keeps its place in the list and takes the later factory. The place
// matters to find(), which searches backwards.
void PeerRegistry::add(const std::string& className, PeerFactory factory) {
    for (auto& e : entries_) {
        if (sameClassName(e.className, className)) {
            e.factory = std::move(factory);
            return;
        }
    }
    entries_.push_back({className, std::move(factory)});
}

const PeerFactory* PeerRegistry::find(const ui::Component& c) const {
    std::string cls = c.className();
    for (const auto& e : entries_)
        if (sameClassName(e.className, cls)) return &e.factory;
    // No entry of its own, so an ancestor's serves, the latest registered first. With a base class
    // entered before its derived class, a descendant of both gets the derived class's factory;
    // entered the other way round, it would get the base's.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (c.inheritsFrom(it->className)) return &it->factory;
    return nullptr;
}

bool PeerRegistry::has(std::string_view className) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return sameClassName(e.className, className); });
}

// ---------------------------------------------------------------- Renderer

Renderer::Renderer() {
    g_renderer = this;
    qApp->installEventFilter(this);
}

Renderer::~Renderer() {
    // The filter goes first, because destroying peers hides widgets and the events of that must
    // not come into a renderer half taken down.
    qApp->removeEventFilter(this);
    timers_.clear();
    // Peers go before their widgets' owner, the application, goes.
    auto peers = std::move(peers_);
    peers.clear();
    dropped_.clear();
    if (g_renderer == this) g_renderer = nullptr;
}

Renderer* Renderer::instance() { return g_renderer; }

Peer* Renderer::peerOf(const ui::Component* c) const {
    auto it = peers_.find(c);
    return it == peers_.end() ? nullptr : it->second.get();
}

void Renderer::registerWidget(QWidget* w, Peer* p) { widgets_[w] = p; }
void Renderer::unregisterWidget(QWidget* w) { widgets_.erase(w); }

// Climbs from an inner widget, such as the viewport of a list, to the nearest one with a peer. It
// stops after the first window, so a menu or dialog is not taken for the control that opened it. A
// detached peer counts as none.
Peer* Renderer::peerOfWidget(QWidget* w) const {
    for (; w; w = w->parentWidget()) {
        auto it = widgets_.find(w);
        if (it != widgets_.end()) return it->second->detached() ? nullptr : it->second;
        if (w->isWindow()) return nullptr;
    }
    return nullptr;
}

// Returns the peer of a control, building it and those of its whole subtree when needed. Null
// means no factory fits or the factory made no widget; nothing is stored then.
Peer* Renderer::ensurePeer(ui::Control& c) {
    if (Peer* p = peerOf(&c)) return p;
    const PeerFactory* f = PeerRegistry::global().find(c);
    if (!f) return nullptr;
    std::unique_ptr<Peer> peer = (*f)(*this, c);
    if (!peer || !peer->widget()) return nullptr;
    Peer* raw = peer.get();
    // Stored before the children are built, so that code running for a child can already find its
    // parent's peer.
    peers_[&c] = std::move(peer);
    if (auto* wc = dynamic_cast<ui::WinControl*>(&c)) {
        for (ui::Control* child : wc->controls()) {
            if (Peer* cp = ensurePeer(*child)) raw->adoptChild(*cp);
        }
    }
    // Properties come before the layout, because fonts, texts and visibility decide the sizes.
    // Each child has been through both by now.
    raw->syncAll();
    raw->layoutChildren();
    return raw;
}

// Takes a peer out of use at once but leaves the object alive in dropped_. The check makes a
// second call for the same peer harmless.
void Renderer::dropPeer(Peer* p) {
    auto it = peers_.find(&p->component());
    if (it == peers_.end() || it->second.get() != p) return;
    p->component().removeObserver(p);
    // From now on the peer ignores property changes and user actions, and its destructor leaves
    // the component alone.
    p->detached_ = true;
    if (p->hook_) delete p->hook_.data();
    if (QWidget* w = p->widget()) {
        unregisterWidget(w);
        w->hide();
        w->deleteLater();
        // Cleared so that the destructor does not unregister and delete the widget a second time.
        p->widget_ = nullptr;
    }
    dropped_.push_back(std::move(it->second));
    peers_.erase(it);
    // Deleted once the current event is over (its widget may be on the stack).
    QTimer::singleShot(0, this, [this] { dropped_.clear(); });
}

Peer* Renderer::ensureForm(ui::Form& form) {
    Peer* p = ensurePeer(form);
    if (p) watchTimers(form);
    return p;
}

// The way from Qt events into the model. A std::exception stops here, because it must not pass
// through Qt's event loop.
void Renderer::dispatch(ui::Component* sender, const std::function<void()>& fn) {
    try {
        application().dispatch(sender, fn);
    } catch (const std::exception& e) {
        // A fault of a driver, not of the user's event: told on the console.
        std::fprintf(stderr, "velta-ui-qt: %s\n", e.what());
    }
    // The function may have moved the focus or changed the active form, so the form is asked for
    // only now and Qt's focus follows it.
    if (Form* f = application().activeForm()) syncFocus(*f);
}

// Moves Qt's focus to the widget of the form's key target. A hidden form is left alone, and so is
// a target without a peer.
void Renderer::syncFocus(ui::Form& form) {
    Peer* fp = peerOf(&form);
    if (!fp || !fp->widget() || !fp->widget()->isVisible()) return;
    WinControl* target = form.keyTarget();
    if (!target) return;
    if (target == &form) {
        // No control has the focus: none of the form's widgets shows it.
        QWidget* fw = QApplication::focusWidget();
        Peer* had = fw ? peerOfWidget(fw) : nullptr;
        // The focus is taken only from another control of this same form; a widget of a second
        // form or a foreign dialog keeps it.
        if (had && had != fp && had->control() && had->control()->parentForm() == &form) {
            // While movingFocus_ is above zero the filter skips FocusIn, so a move made for the
            // model is not reported back to it. A counter rather than a flag, so that moves may
            // nest.
            ++movingFocus_;
            fw->clearFocus();
            --movingFocus_;
        }
        return;
    }
    Peer* p = peerOf(target);
    if (!p || !p->widget()) return;
    QWidget* w = p->widget();
    // A composite widget names the inner one that takes the keys as its proxy.
    if (w->focusProxy()) w = w->focusProxy();
    // The focus may sit on an inner widget of the same peer, an editor for instance; setting it
    // again would pull it away from there.
    if (QApplication::focusWidget() && peerOfWidget(QApplication::focusWidget()) == p) return;
    ++movingFocus_;
    w->setFocus(Qt::OtherFocusReason);
    --movingFocus_;
}

// ---------------------------------------------------------------- menus

void Renderer::fillMenu(QMenu* qmenu, ui::MenuItem& parent) {
    qmenu->clear();
    Ptr<ui::MenuItem> owner(&parent);
    for (ui::MenuItem* item : parent.items()) {
        if (!item->visible()) continue;
        if (item->isLine()) {
            qmenu->addSeparator();
            continue;
        }
        QString text = toQString(item->caption());
        // The shortcut is shown, not registered: the form's key handling runs it.
        if (item->shortCut() != scNone) text += QLatin1Char('\t') + toQString(shortCutToText(item->shortCut()));
        Ptr<ui::MenuItem> ref(item);
        if (item->count() > 0) {
            QMenu* sub = qmenu->addMenu(text);
            sub->setEnabled(item->enabled());
            // The submenu is filled again each time it opens, so it shows captions and states as
            // they are then. The reference is tested because the item may have been destroyed
            // since.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub, ref] {
                if (ref) fillMenu(sub, *ref.get());
            });
            fillMenu(sub, *item);
            continue;
        }
        QAction* a = qmenu->addAction(text);
        a->setEnabled(item->enabled());
        // Must come before setChecked, as only a checkable action can show its mark.
        a->setCheckable(item->checked() || item->radioItem() || item->autoCheck());
        a->setChecked(item->checked());
        if (item->isDefault()) {
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
        a->setToolTip(toQString(item->hint()));
        QObject::connect(a, &QAction::triggered, this, [this, ref] {
            // The reference is looked up when the action fires, not when the menu is built,
            // because the item may be gone by then.
            if (ui::MenuItem* mi = ref.get()) dispatch(mi, [mi] { mi->click(); });
        });
    }
}

// Takes screen coordinates and returns when the menu has closed. exec() runs an event loop of its
// own in which the PopupMenu may be destroyed, so it is reached through the reference afterwards.
void Renderer::popupMenu(ui::PopupMenu& menu, int x, int y) {
    QMenu qmenu;
    qmenu.setObjectName(toQString(menu.name()));
    fillMenu(&qmenu, menu.items());
    menu.setOpen(true);
    Ptr<ui::PopupMenu> ref(&menu);
    qmenu.exec(QPoint(x, y));
    if (ref) ref->setOpen(false);
}

// ---------------------------------------------------------------- timers

void Renderer::timerChanged(ui::Timer& t) {
    auto it = timers_.find(&t);
    // An interval of 0 counts as switched off; a QTimer with 0 would fire on each pass of the
    // event loop.
    if (!t.enabled() || t.interval() == 0) {
        if (it != timers_.end()) timers_.erase(it);
        return;
    }
    // One QTimer serves a model timer for as long as it stays enabled; later changes only alter
    // its interval.
    if (it == timers_.end()) {
        auto qt = std::make_unique<QTimer>();
        Ptr<ui::Timer> ref(&t);
        QObject::connect(qt.get(), &QTimer::timeout, this, [this, ref] {
            if (ui::Timer* tm = ref.get()) dispatch(tm, [tm] { tm->fire(); });
        });
        it = timers_.emplace(&t, std::move(qt)).first;
    }
    it->second->setInterval(static_cast<int>(t.interval()));
    // A running QTimer takes the new interval by itself, so start is needed only for one not yet
    // running.
    if (!it->second->isActive()) it->second->start();
}

void Renderer::watchTimers(ui::Component& root) {
    for (ui::Component* c : root.components()) {
        if (auto* t = dynamic_cast<ui::Timer*>(c)) {
            // Timers already known are skipped, so calling ensureForm again does not disturb a
            // running one.
            if (t->enabled() && !timers_.count(t)) timerChanged(*t);
        }
    }
}

// ---------------------------------------------------------------- events

namespace {

// The character a key event typed, for Form::pressKey: one printable
// character or one of the control characters the model knows (Enter, Esc,
// Backspace, Tab); 0 lets the model derive it from the key.
ui::KeyChar typedOf(const QList<uint>& chars) {
    if (chars.size() != 1) return 0;
    uint ch = chars.front();
    // An 'a' (97) passes, while 127, typed by Delete, and 1, typed by Ctrl+A, give 0.
    if ((ch >= 32 && ch != 127) || ch == U'\r' || ch == 27 || ch == 8 || ch == U'\t') return static_cast<ui::KeyChar>(ch);
    return 0;
}

} // namespace

// Sends a key press to the model before the widget sees it. True means the key is used up; false
// lets the widget handle it too.
bool Renderer::keyEvent(Peer& p, QKeyEvent* e) {
    ui::Control* c = p.control();
    ui::Form* f = c ? c->parentForm() : nullptr;
    if (!f || !p.routesKeys()) return false;
    ui::Key vk = toVirtualKey(*e);
    ui::Shift sh = toShift(e->modifiers());
    // Qt reports Shift+Tab as a key of its own, which toVirtualKey turns into plain Tab; Shift is
    // added so that the direction is not lost.
    if (e->key() == Qt::Key_Backtab) sh = sh | ui::Shift::Shift;
    bool ctrlAlt = has(sh, ui::Shift::Ctrl) || has(sh, ui::Shift::Alt);
    QString text = e->text();
    const QList<uint> chars = text.toUcs4();
    if (vk == 0 && (text.isEmpty() || ctrlAlt)) return false;   // a modifier alone, a dead key
    // The key may close and destroy the form, so the functions below test this reference before
    // they use it.
    Ptr<ui::Form> form(f);
    p.beforeKey();
    // A shortcut of the form wins over the clipboard: Ctrl+C goes to the control only if
    // isShortCut did not take it. Either way the widget does not get the key, which would
    // otherwise copy or paste a second time.
    if (vk != 0 && has(sh, ui::Shift::Ctrl) && !has(sh, ui::Shift::Alt) &&
        (vk == 'C' || vk == 'X' || vk == 'V' || vk == 'A')) {
        bool took = false;
        dispatch(f, [&] {
            if (form && form->isShortCut(makeShortCut(vk, sh))) took = true;
        });
        if (!took && !p.detached()) {
            dispatch(c, [&] { p.clipboardKey(vk); });
        }
        return true;
    }
    // Every key with a code takes the model's whole key path with the
    // character the layout typed; a text without a key (or of several
    // characters, from an input method) is typed character by character.
    if (vk != 0 && (ctrlAlt || chars.size() <= 1)) {
        // With Ctrl or Alt the text is no typed character, so the model gets 0 and works from the
        // key.
        ui::KeyChar typed = ctrlAlt ? 0 : typedOf(chars);
        dispatch(f, [&] {
            if (form) form->pressKey(vk, sh, typed);
        });
    } else {
        dispatch(f, [&] {
            for (uint ch : chars) {
                // Tested for each character, since the one before may have destroyed the form.
                if (!form) return;
                if (ch >= 32) form->keyChar(static_cast<ui::KeyChar>(ch));
            }
        });
    }
    // The model has had the key; a peer that claims it as native lets the widget act on it
    // afterwards, as for a caret movement. With Ctrl or Alt the widget never gets it.
    if (!p.detached() && !ctrlAlt && p.nativeKey(vk)) return false;
    return true;
}

bool Renderer::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return false;
        Peer* p = peerOfWidget(w);
        if (!p) return false;
        return keyEvent(*p, static_cast<QKeyEvent*>(e));
    }
    case QEvent::ShortcutOverride: {
        // Keys the model handles are not Qt shortcuts of the widget.
        auto* w = qobject_cast<QWidget*>(o);
        // Accepting makes Qt deliver the key as an ordinary KeyPress, which then takes the path
        // through keyEvent.
        if (w && peerOfWidget(w)) e->accept();
        return false;
    }
    case QEvent::FocusIn: {
        if (movingFocus_ > 0) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return false;
        auto* fe = static_cast<QFocusEvent*>(e);
        Peer* p = peerOfWidget(w);
        if (!p) return false;
        auto* wc = dynamic_cast<ui::WinControl*>(p->control());
        ui::Form* f = wc ? wc->parentForm() : nullptr;
        if (!wc || !f || wc == f) return false;
        if (f->keyTarget() == wc) return false;
        // A focus move under way (an exit running, maybe a dialog of its own)
        // has the last word: the widgets follow the model when it is done.
        if (f->leavingFocus()) return false;
        // Only moves the user made count. Others, such as a window becoming active again, do not
        // change the model's focus.
        if (fe->reason() == Qt::MouseFocusReason || fe->reason() == Qt::TabFocusReason ||
            fe->reason() == Qt::BacktabFocusReason || fe->reason() == Qt::ShortcutFocusReason) {
            // The model decides: an exit check that fails keeps the focus where it was.
            dispatch(wc, [wc] {
                // If the model refuses, the syncFocus at the end of dispatch puts Qt's focus back
                // on the old control.
                if (wc->canFocus()) wc->setFocus();
            });
        }
        return false;
    }
    case QEvent::ContextMenu: {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return false;
        Peer* p = peerOfWidget(w);
        if (!p || !p->control()) return false;
        // The nearest control upwards with a menu decides. If that menu does not open by itself
        // the event is still used up, so neither a parent's menu nor the widget's own appears.
        for (ui::Control* c = p->control(); c; c = c->parent()) {
            ui::PopupMenu* m = c->popupMenu();
            if (!m) continue;
            if (!m->autoPopup()) return true;
            QPoint g = static_cast<QContextMenuEvent*>(e)->globalPos();
            // The control under the mouse is passed on, even when the menu belongs to one of its
            // parents.
            Ptr<ui::Control> target(p->control());
            dispatch(m, [m, g, target] { m->popup(g.x(), g.y(), target.get()); });
            return true;
        }
        return false;
    }
    case QEvent::WindowActivate: {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isWindow()) return false;
        // Looked up directly, without climbing, because only a window that is itself a form's
        // widget matters.
        auto it = widgets_.find(w);
        if (it == widgets_.end() || it->second->detached()) return false;
        if (auto* f = dynamic_cast<ui::Form*>(it->second->control())) {
            // A form already active is left alone, so an activation that came from the model does
            // not start another.
            if (f->visible() && !f->active()) {
                Ptr<ui::Form> ref(f);
                dispatch(f, [ref] {
                    if (ref) ref->bringToFrontAndActivate();
                });
            }
        }
        return false;
    }
    case QEvent::Show:
    case QEvent::Paint: {
        // A waiting text is shown before its widget is.
        if (waitingTexts_ == 0) return false;
        auto* w = qobject_cast<QWidget*>(o);
        auto it = w ? widgets_.find(w) : widgets_.end();
        if (it == widgets_.end() || !it->second->textWaiting()) return false;
        Peer* p = it->second;
        try {
            // Goes to the application directly and not through Renderer::dispatch, which would
            // also move the focus in the middle of a paint.
            application().dispatch(p->control(), [p] { p->showWaitingText(); });
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "velta-ui-qt: %s\n", ex.what());
        }
        return false;
    }
    default:
        return false;
    }
}

// Null when there is no renderer, or when the component has no peer.
QWidget* widgetOf(const ui::Component& c) {
    Renderer* r = Renderer::instance();
    if (!r) return nullptr;
    Peer* p = r->peerOf(&c);
    return p ? p->widget() : nullptr;
}

} // namespace ui::qt
