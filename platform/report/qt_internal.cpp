/*
 * Turns the report's fonts, colours and text runs into their Qt counterparts and measures and
 * wraps text with them. Fonts and layouts are tied to one reference image of fixed resolution, so
 * results do not depend on the screen. Qt works in that image's pixels: sizes going out are
 * multiplied by kToUnits, widths coming in are divided by it. Callers reach the shared font cache
 * through Metrics::instance(), which first makes sure that a Qt application exists.
 */
#include "report/qt_internal.h"

#include <QGuiApplication>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cstdlib>
#include <mutex>

namespace report::detail {

namespace {
// QGuiApplication keeps references to argc and argv, so they must outlive it and cannot be locals
// of the function below.
int g_argc = 1;
char g_arg0[] = "velta-report";
char* g_argv[] = {g_arg0, nullptr};
}

void ensureGuiApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Without a chosen platform or a display to connect to, Qt would abort at startup; an empty
    // variable counts as unset.
    if ((qpa == nullptr || *qpa == '\0') && (x11 == nullptr || *x11 == '\0') &&
        (wayland == nullptr || *wayland == '\0')) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Lives for the rest of the process, as the host's own application would.
    static QGuiApplication* app = new QGuiApplication(g_argc, g_argv);
    (void)app;
}

QFont toQFont(const Font& font) {
    QFont f(qs(font.family));
    // Qt accepts only point sizes above zero, so a size of 0 or less becomes 8.
    f.setPointSizeF(font.size > 0 ? font.size : 8.0);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Metrics::width adds up single advances, which is right only while no pair of characters is
    // kerned.
    f.setKerning(false);
    return f;
}

QColor toQColor(const Color& c) { return QColor(c.r, c.g, c.b, c.a); }

Metrics& Metrics::instance() {
    // Must come first, because Qt needs a GUI application before fonts can be measured.
    ensureGuiApplication();
    static Metrics m;
    return m;
}

Metrics::Metrics() : reference_(1, 1, QImage::Format_ARGB32_Premultiplied) {
    // Dots per inch become dots per metre, rounded to the nearest whole number: 96 dpi would give
    // 3780.
    const int dpm = int(kReferenceDpi / 0.0254 + 0.5);
    reference_.setDotsPerMeterX(dpm);
    reference_.setDotsPerMeterY(dpm);
}

const Metrics::FontInfo& Metrics::info(const Font& font) { return lookup(font); }

// Tries the font used last, then searches the cache, and measures a new font once. Entries are
// held by pointer, so last_ and the references handed out stay valid as the cache grows.
Metrics::FontInfo& Metrics::lookup(const Font& font) {
    if (last_ && last_->first == font) return last_->second;
    for (auto& entry : cache_)
        if (entry->first == font) {
            last_ = entry.get();
            return entry->second;
        }
    auto entry = std::make_unique<std::pair<Font, FontInfo>>(font, FontInfo{});
    FontInfo& fi = entry->second;
    fi.font = QFont(toQFont(font), &reference_);
    fi.metrics = std::make_shared<QFontMetricsF>(fi.font, &reference_);
    const QFontMetricsF& fm = *fi.metrics;
    fi.ascent = fm.ascent() * kToUnits;
    fi.descent = fm.descent() * kToUnits;
    fi.lineSpacing = fm.lineSpacing() * kToUnits;
    // A negative advance marks a character not yet measured; width() fills it in on first use.
    fi.advance.fill(-1);
    cache_.push_back(std::move(entry));
    last_ = cache_.back().get();
    return last_->second;
}

namespace {

// Characters whose advances add up to the width of the text they make: no
// kerning (it is off) and no ligature or other substitution among them.
bool summable(unsigned char c) {
    return (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == ',' || c == ':' || c == '/' || c == '-';
}

constexpr std::size_t kWidthCacheLimit = 4096;
constexpr std::size_t kWidthCacheText = 64;

} // namespace

double Metrics::width(const Font& font, const std::string& text) {
    FontInfo& fi = lookup(font);
    bool simple = !text.empty();
    for (const char ch : text)
        if (!summable(static_cast<unsigned char>(ch))) {
            simple = false;
            break;
        }
    if (simple) {
        // Numbers and dates (most texts of a listing) from the table of advances.
        double w = 0;
        for (const char ch : text) {
            // The cast keeps the index from being negative where char is signed. The table holds
            // reference pixels, converted once for the whole sum.
            double& a = fi.advance[static_cast<unsigned char>(ch)];
            if (a < 0) a = fi.metrics->horizontalAdvance(QString(QLatin1Char(ch)));
            w += a;
        }
        return w * kToUnits;
    }
    // The limit counts bytes, not characters; longer texts are measured each time and never take
    // up cache space.
    if (text.size() > kWidthCacheText) return fi.metrics->horizontalAdvance(qs(text)) * kToUnits;
    const auto found = fi.widths.find(text);
    if (found != fi.widths.end()) return found->second * kToUnits;
    const double w = fi.metrics->horizontalAdvance(qs(text));
    // A full cache is emptied as a whole, which bounds its memory for each font without tracking
    // which texts are still in use.
    if (fi.widths.size() >= kWidthCacheLimit) fi.widths.clear();
    fi.widths.emplace(text, w);
    return w * kToUnits;
}

std::vector<std::string> Metrics::wrap(const Font& font, const std::string& text, double width) {
    std::vector<std::string> out;
    const FontInfo& fi = info(font);
    const QString all = qs(text);
    const QStringList paragraphs = all.split(QLatin1Char('\n'));
    const double devWidth = width / kToUnits;
    for (QString para : paragraphs) {
        if (para.endsWith(QLatin1Char('\r'))) para.chop(1);
        // Blank lines are kept: "a\n\nb" gives three entries, and an empty text gives one empty
        // entry.
        if (para.isEmpty()) { out.emplace_back(); continue; }
        QTextLayout tl(para, fi.font, &reference_);
        QTextOption opt;
        // Breaks between words where possible, and inside a word that is wider than the line.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        for (;;) {
            QTextLine line = tl.createLine();
            if (!line.isValid()) break;
            // A width of zero or less is raised to one pixel.
            line.setLineWidth(devWidth > 1 ? devWidth : 1);
        }
        tl.endLayout();
        for (int i = 0; i < tl.lineCount(); ++i) {
            QTextLine line = tl.lineAt(i);
            QString part = para.mid(line.textStart(), line.textLength());
            while (part.endsWith(QLatin1Char(' '))) part.chop(1);
            out.push_back(ss(part));
        }
    }
    return out;
}

std::unique_ptr<QTextDocument> buildTextDocument(const std::vector<TextRun>& runs, Alignment alignment,
                                                 double width) {
    Metrics& m = Metrics::instance();
    auto doc = std::make_unique<QTextDocument>();
    // Set before any text goes in, so that the layout uses the same resolution as the measured
    // fonts.
    doc->documentLayout()->setPaintDevice(m.device());
    doc->setDocumentMargin(0);
    doc->setTextWidth(width / Metrics::kToUnits);
    if (!runs.empty()) doc->setDefaultFont(m.info(runs.front().font).font);
    QTextCursor cursor(doc.get());
    QTextBlockFormat block;
    block.setAlignment(alignment == Alignment::Right    ? Qt::AlignRight
                       : alignment == Alignment::Center ? Qt::AlignHCenter
                                                        : Qt::AlignLeft);
    // A new document already holds one block, which takes the alignment here; later blocks get it
    // from insertBlock.
    cursor.setBlockFormat(block);
    for (const TextRun& run : runs) {
        QTextCharFormat fmt;
        fmt.setFont(m.info(run.font).font);
        fmt.setForeground(toQColor(run.font.color));
        if (run.background.a != 0) fmt.setBackground(toQColor(run.background));
        const QStringList parts = qs(run.text).split(QLatin1Char('\n'));
        // Only a newline starts a new block, so runs without one continue on the same line: "a\nb"
        // followed by "c" gives the blocks "a" and "bc".
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) cursor.insertBlock(block);
            cursor.insertText(parts[i], fmt);
        }
    }
    return doc;
}

} // namespace report::detail
