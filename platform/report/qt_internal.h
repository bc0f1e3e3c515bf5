#pragma once
// Qt helpers private to the report engine (not installed, not for other layers).
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/model.h"
#include "report/types.h"

class QTextDocument;

namespace report::detail {

// Makes sure a Qt GUI application exists (fonts and painting need one). Without a
// display the off-screen platform is chosen, so outputs run headless.
void ensureGuiApplication();

inline QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string ss(const QString& s) { const QByteArray b = s.toUtf8(); return {b.constData(), std::size_t(b.size())}; }

QFont toQFont(const Font& font);
QColor toQColor(const Color& c);

// Text measurement on a reference device, converted to report units. Results do
// not depend on the device the text is later drawn on (hinting is off).
class Metrics {
public:
    static Metrics& instance();
    struct FontInfo {
        QFont font;
        std::shared_ptr<QFontMetricsF> metrics;
        double ascent = 0, descent = 0, lineSpacing = 0;   // units
        // Advances (device pixels) of the characters numbers and dates are
        // written with; < 0 until measured.
        std::array<double, 128> advance{};
        // Widths (device pixels) of other texts measured lately.
        std::unordered_map<std::string, double> widths;
    };
    const FontInfo& info(const Font& font);
    double width(const Font& font, const std::string& text);
    // Breaks text into lines no wider than `width` (at word boundaries, or inside a
    // word that alone is too wide). '\n' always breaks.
    std::vector<std::string> wrap(const Font& font, const std::string& text, double width);
    // The device measurements are made on.
    QPaintDevice* device() { return &reference_; }
    static constexpr double kReferenceDpi = 1200.0;
    static constexpr double kToUnits = 96.0 / kReferenceDpi;

private:
    Metrics();
    FontInfo& lookup(const Font& font);
    QImage reference_;
    // Deque-like storage: infos stay where they are while others are added.
    std::vector<std::unique_ptr<std::pair<Font, FontInfo>>> cache_;
    std::pair<Font, FontInfo>* last_ = nullptr;
};

// A text document of the runs laid out on the reference device for `width` units
// (no document margin). Its sizes are in reference device pixels.
std::unique_ptr<QTextDocument> buildTextDocument(const std::vector<TextRun>& runs, Alignment alignment,
                                                 double width);

} // namespace report::detail
