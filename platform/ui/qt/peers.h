#pragma once
// Shared helpers of the standard peers (inside the renderer only).
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string>

#include "ui/glyphs.h"
#include "ui/graphics.h"
#include "ui/stdctrls.h"
#include "ui/qt/layout.h"
#include "ui/qt/peer.h"
#include "ui/types.h"

namespace ui {
class CustomEdit;
class Form;
} // namespace ui

namespace ui::qt {

// A peer whose widget holds the children and lays them out.
class ContainerPeer : public Peer {
public:
    ContainerPeer(Renderer& r, ui::Component& c, QWidget* w);
    QWidget* container() const override { return widget(); }
};

// A caption shown as text: "&" accelerators removed when `accel`.
QString labelText(const std::string& caption, bool accel);
QPixmap toPixmap(const ui::Picture& p);
// The first glyph of a strip of `numGlyphs`.
QPixmap glyphOf(const ui::Picture& p, int numGlyphs);
// The icon theme's picture of a glyph kind, or of a bit button's kind (null
// when the theme has none).
QIcon themeIcon(ui::GlyphKind kind);
QIcon themeIcon(ui::BitBtn::Kind kind);
// What a button draws: its own glyph, else the theme's icon of its kind.
QIcon buttonIcon(const ui::Picture& glyph, int numGlyphs, ui::GlyphKind kind);
// What a button shows as text: its caption, or the kind's short text when it
// has neither caption nor picture (a button is never blank).
QString buttonText(const std::string& caption, const QIcon& icon, ui::GlyphKind kind);
Qt::Alignment toQtAlignment(ui::Alignment a);
QString toQtLines(const std::string& s);
// Ctrl+A/C/X/V on an edit, done on the model.
bool editClipboardKey(ui::CustomEdit& e, ui::Key key);

// Makes the form's window and sets its flags, size and place for showing.
Peer* prepareFormShow(Renderer& r, ui::Form& form, bool modal);

void registerCommonPeers(PeerRegistry& reg);

} // namespace ui::qt
