// The renderer's one table of standard button pictures: each glyph kind is
// drawn with an icon of a freedesktop icon theme, found by its standard
// names (the first one the theme has wins).
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

#include "ui/qt/peers.h"

namespace ui::qt {

namespace {

// Names stand in order of preference. Unfilled places are null and mark the end: Folder has three
// names and one null.
struct GlyphIcons {
    ui::GlyphKind kind;
    const char* names[4];
};

// Searched from top to bottom by kind. A kind without a row, or whose names the theme lacks, gets
// an empty icon, which buttonText() can make up for with a word.
constexpr GlyphIcons kIcons[] = {
    {ui::GlyphKind::First, {"go-first", "media-skip-backward"}},
    {ui::GlyphKind::Prior, {"go-previous", "media-seek-backward"}},
    {ui::GlyphKind::Next, {"go-next", "media-seek-forward"}},
    {ui::GlyphKind::Last, {"go-last", "media-skip-forward"}},
    {ui::GlyphKind::Search, {"edit-find", "system-search"}},
    {ui::GlyphKind::Filter, {"view-filter", "edit-find-replace"}},
    {ui::GlyphKind::Refresh, {"view-refresh"}},
    {ui::GlyphKind::Add, {"list-add"}},
    {ui::GlyphKind::Remove, {"list-remove"}},
    {ui::GlyphKind::Edit, {"document-properties", "accessories-text-editor"}},
    {ui::GlyphKind::Delete, {"edit-delete"}},
    {ui::GlyphKind::Attach, {"mail-attachment"}},
    {ui::GlyphKind::Open, {"document-open"}},
    {ui::GlyphKind::Folder, {"folder-open", "folder", "document-open"}},
    {ui::GlyphKind::Save, {"document-save"}},
    {ui::GlyphKind::Print, {"document-print"}},
    {ui::GlyphKind::Preview, {"document-print-preview"}},
    {ui::GlyphKind::Export, {"document-save-as"}},
    {ui::GlyphKind::Mail, {"mail-message-new", "internet-mail"}},
    {ui::GlyphKind::Send, {"mail-send", "mail-send-receive", "mail-forward"}},
    {ui::GlyphKind::OK, {"dialog-ok", "emblem-default", "media-playback-start"}},
    {ui::GlyphKind::Cancel, {"dialog-cancel", "process-stop"}},
    {ui::GlyphKind::Exit, {"application-exit", "system-log-out"}},
    {ui::GlyphKind::Help, {"help-browser", "help-contents"}},
    {ui::GlyphKind::Yes, {"dialog-ok", "emblem-default", "media-playback-start"}},
    {ui::GlyphKind::No, {"dialog-cancel", "process-stop"}},
    {ui::GlyphKind::SelectAll, {"edit-select-all"}},
    {ui::GlyphKind::SelectNone, {"edit-clear"}},
    {ui::GlyphKind::InvertSelection, {"object-flip-horizontal", "view-refresh"}},
    {ui::GlyphKind::Error, {"dialog-error"}},
    {ui::GlyphKind::Warning, {"dialog-warning"}},
    {ui::GlyphKind::Information, {"dialog-information"}},
};

// Theme names tried when the platform names none that has the icons
// (an offscreen or bare session); the first installed one is used.
constexpr const char* kThemes[] = {"Tango", "breeze", "Adwaita", "hicolor"};

// A folder counts as a theme when it holds an index.theme file, as the icon theme standard
// requires.
bool themeInstalled(const QString& theme) {
    for (const QString& dir : QIcon::themeSearchPaths())
        if (QFileInfo::exists(dir + QLatin1Char('/') + theme + QStringLiteral("/index.theme"))) return true;
    return false;
}

// Does its work on the first call, when an icon is first requested, and settles the theme for the
// whole application. Later calls return at once, so a theme installed meanwhile goes unnoticed.
void chooseTheme() {
    static bool done = false;
    if (done) return;
    done = true;
    // Without a desktop session Qt looks only in its resources: add the
    // system's icon folders (XDG data folders).
    QStringList paths = QIcon::themeSearchPaths();
    // Added behind the existing paths, which therefore keep their precedence, and without
    // duplicates.
    for (const QString& d :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
        if (!paths.contains(d)) paths << d;
    QIcon::setThemeSearchPaths(paths);
    // "go-first" serves as the probe: a platform theme that has it is kept, and no fallback is
    // set.
    if (!QIcon::themeName().isEmpty() && QIcon::hasThemeIcon(QStringLiteral("go-first"))) return;
    for (const char* t : kThemes) {
        if (!themeInstalled(QString::fromLatin1(t))) continue;
        QIcon::setThemeName(QString::fromLatin1(t));
        break;
    }
    // The fallback supplies icons that the chosen theme lacks, so it must be a different one. With
    // Tango and Adwaita installed, Tango becomes the theme and Adwaita the fallback.
    for (const char* t : kThemes) {
        if (QString::fromLatin1(t) != QIcon::themeName() && themeInstalled(QString::fromLatin1(t))) {
            QIcon::setFallbackThemeName(QString::fromLatin1(t));
            break;
        }
    }
}

} // namespace

// Needs a live QApplication, since the theme is chosen here on demand.
QIcon themeIcon(ui::GlyphKind kind) {
    if (kind == ui::GlyphKind::None) return {};
    chooseTheme();
    for (const GlyphIcons& e : kIcons) {
        if (e.kind != kind) continue;
        for (const char* n : e.names) {
            if (!n) break;
            const QString name = QString::fromLatin1(n);
            // Asked first because fromTheme() gives a null icon for a missing name, which would
            // end the search before the alternatives.
            if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
        }
    }
    return {};
}

// Translates the button's kind and leaves the search to the overload above. Kinds with a similar
// meaning share a picture, such as Cancel and Abort; those not listed get none.
QIcon themeIcon(ui::BitBtn::Kind kind) {
    switch (kind) {
    case ui::BitBtn::Kind::OK: return themeIcon(ui::GlyphKind::OK);
    case ui::BitBtn::Kind::Cancel: case ui::BitBtn::Kind::Abort: return themeIcon(ui::GlyphKind::Cancel);
    case ui::BitBtn::Kind::Help: return themeIcon(ui::GlyphKind::Help);
    case ui::BitBtn::Kind::Yes: case ui::BitBtn::Kind::All: return themeIcon(ui::GlyphKind::Yes);
    case ui::BitBtn::Kind::No: case ui::BitBtn::Kind::Ignore: return themeIcon(ui::GlyphKind::No);
    case ui::BitBtn::Kind::Close: return themeIcon(ui::GlyphKind::Exit);
    case ui::BitBtn::Kind::Retry: return themeIcon(ui::GlyphKind::Refresh);
    default: return {};
    }
}

// The button's own picture wins over the theme's, which is looked up only when glyphOf() yields a
// null pixmap.
QIcon buttonIcon(const ui::Picture& glyph, int numGlyphs, ui::GlyphKind kind) {
    QPixmap pm = glyphOf(glyph, numGlyphs);
    if (!pm.isNull()) return QIcon(pm);
    return themeIcon(kind);
}

// A caption is used as it is. An empty one stays empty while there is an icon; with neither, the
// kind's fallback word keeps the button from being blank.
QString buttonText(const std::string& caption, const QIcon& icon, ui::GlyphKind kind) {
    if (!caption.empty() || !icon.isNull()) return toQString(caption);
    const std::string_view t = ui::glyphFallbackText(kind);
    // The view need not end in a zero, so its length is passed along.
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

} // namespace ui::qt
