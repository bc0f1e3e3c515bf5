// Drawing of laid-out pages on Qt paint devices: PDF writer, printer and images.
#include "report/output.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <map>

#include "core/errors.h"
#include "core/format.h"
#include "io/file_printer.h"
#include "report/pdf_writer.h"
#include "report/qt_internal.h"

namespace report {

using detail::Metrics;
using detail::qs;
using detail::ss;
using detail::toQColor;

namespace {

// Draws pages with `scale` device pixels per report unit.
class PagePainter {
public:
    // Holds a reference to the painter, which must stay active for as long as this object draws.
    // Decoded pictures and converted fonts are kept between calls to draw, so one instance should
    // serve all pages of a run.
    PagePainter(QPainter& painter, double scale) : p_(painter), s_(scale) {}

    void draw(const Page& page) {
        // paintPages wraps each page in save and restore, which brings back the earlier font and
        // pen, so what was remembered from the last page no longer holds.
        textState_ = false;   // a new page starts from the painter's defaults
        for (const PageItem& it : page.items) drawItem(it);
    }

private:
    // At scale 2, a rect at left 10 with width 50 runs from pixel 20 to pixel 120.
    QRectF map(const Rect& r) const { return {r.left * s_, r.top * s_, r.width * s_, r.height * s_}; }

    void drawFrame(const PageItem& it) {
        const Frame& f = it.frame;
        // Leaving before the flag is cleared matters: a run of unframed texts keeps its font and
        // pen in the painter. Once a frame is drawn, its pen replaces the text colour and the next
        // text must set it again.
        if (!f.any()) return;
        textState_ = false;
        QPen pen(toQColor(f.color));
        // Qt draws a pen of width 0 as a one-pixel line, so a frame whose width is zero or
        // negative still shows.
        pen.setWidthF(std::max(0.0, f.width * s_));
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        const QRectF r = map(it.rect);
        if (f.top) p_.drawLine(r.topLeft(), r.topRight());
        if (f.bottom) p_.drawLine(r.bottomLeft(), r.bottomRight());
        if (f.left) p_.drawLine(r.topLeft(), r.bottomLeft());
        if (f.right) p_.drawLine(r.topRight(), r.bottomRight());
    }

    // The font of a report font, made once per painter.
    const QFont& fontOf(const Font& font) {
        // The search needs nothing but equality from Font. The returned reference lasts until
        // another new font makes the vector grow, so use it at once and do not keep it.
        for (const auto& [key, value] : fonts_)
            if (key == font) return value;
        fonts_.emplace_back(font, detail::toQFont(font));
        return fonts_.back().second;
    }

    void drawText(const PageItem& it) {
        // The background is filled even when the item has no lines.
        if (it.background.a != 0) p_.fillRect(map(it.rect), toQColor(it.background));
        if (it.lines.empty()) return;
        // Items of one font and colour follow each other: the painter keeps
        // them, and only a clipped item needs a state of its own.
        if (it.clip) {
            // save has to come before the clip and the font change, so that restore takes both
            // back. After restore the flag is cleared again, because the font and pen set in
            // between are gone.
            p_.save();
            p_.setClipRect(map(it.rect));
            textState_ = false;
        }
        // Three unclipped, unframed texts in the same font that follow each other set the font and
        // pen once, for the first of them.
        if (!textState_ || !(it.font == textFont_)) {
            p_.setFont(fontOf(it.font));
            p_.setPen(toQColor(it.font.color));
            textFont_ = it.font;
            textState_ = true;
        }
        // x and baseline are positions on the page, not offsets within the item's rect. Given a
        // point, Qt places the baseline there and not the top of the text.
        for (const TextLine& l : it.lines)
            if (!l.text.empty()) p_.drawText(QPointF(l.x * s_, l.baseline * s_), qs(l.text));
        if (it.clip) {
            p_.restore();
            textState_ = false;
        }
    }

    void drawRich(const PageItem& it) {
        textState_ = false;
        if (it.background.a != 0) p_.fillRect(map(it.rect), toQColor(it.background));
        // The text is laid out anew at each draw, for the item's width, and nothing is cached
        // here.
        auto doc = detail::buildTextDocument(it.runs, it.alignment, it.rect.width);
        p_.save();
        const QRectF r = map(it.rect);
        p_.setClipRect(r);
        p_.translate(r.topLeft());
        // The document measures in its own lengths, kToUnits report units each. A frame of w units
        // is w / kToUnits there, and multiplying by k gives w * s_ pixels again. The clip passed
        // to drawContents is in document lengths as well, hence the divisions.
        const double k = s_ * Metrics::kToUnits;
        p_.scale(k, k);
        doc->drawContents(&p_, QRectF(0, 0, it.rect.width / Metrics::kToUnits, it.rect.height / Metrics::kToUnits));
        p_.restore();
    }

    void drawImage(const PageItem& it) {
        textState_ = false;
        if (!it.picture) return;
        // The key is the address of the bytes, so a logo shared by many pages is decoded once. The
        // document must keep its pictures alive while this painter is in use, as a reused address
        // would bring up the wrong image.
        auto found = images_.find(it.picture.get());
        if (found == images_.end()) {
            QImage img;
            img.loadFromData(reinterpret_cast<const uchar*>(it.picture->data()), int(it.picture->size()));
            // A picture that fails to decode is stored too, as a null image. It is then skipped
            // below without another attempt, and drawItem still draws its frame.
            found = images_.emplace(it.picture.get(), std::move(img)).first;
        }
        const QImage& img = found->second;
        if (img.isNull()) return;
        const QRectF frame = map(it.rect);
        QRectF target = frame;
        const double iw = img.width(), ih = img.height();
        switch (it.fit) {
        case ImageFit::Stretch: break;
        case ImageFit::KeepAspect: {
            // The smaller ratio lets the whole picture fit: 400 x 400 pixels in a 200 x 100 frame
            // give k = 0.25 and a 100 x 100 target, centred with 50 free on either side.
            const double k = std::min(frame.width() / iw, frame.height() / ih);
            target = QRectF(0, 0, iw * k, ih * k);
            target.moveCenter(frame.center());
            break;
        }
        case ImageFit::Center:
        case ImageFit::TopLeft: {
            // Natural size: the picture's own resolution (96 dpi when it has none).
            const double dpiX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() * 0.0254 : 96.0;
            const double dpiY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() * 0.0254 : 96.0;
            // Pixels become units at 96 to the inch, then device pixels: 600 pixels at 300 dpi are
            // 192 units wide, whatever the output resolution.
            target = QRectF(frame.left(), frame.top(), iw * 96.0 / dpiX * s_, ih * 96.0 / dpiY * s_);
            if (it.fit == ImageFit::Center) target.moveCenter(frame.center());
            break;
        }
        }
        p_.save();
        // The clip cuts off a natural-size picture that is larger than its frame; the other two
        // fits stay within it. restore removes the clip and the smoothing hint together.
        p_.setClipRect(frame);
        p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p_.drawImage(target, img);
        p_.restore();
    }

    void drawShape(const PageItem& it) {
        textState_ = false;
        const QRectF r = map(it.rect);
        QPen pen(toQColor(it.pen));
        pen.setWidthF(it.penWidth * s_);
        // Unlike in drawFrame, a width of 0 means no outline here. The two line shapes then draw
        // nothing, while the closed shapes can still have a fill.
        if (it.penWidth <= 0 || it.pen.a == 0) pen = QPen(Qt::NoPen);
        p_.setPen(pen);
        p_.setBrush(it.brush.a != 0 ? QBrush(toQColor(it.brush)) : QBrush(Qt::NoBrush));
        switch (it.shape) {
        case ShapeKind::HorizontalLine: {
            // The line runs through the middle of the rect: top 10 and height 4 put it at 12. The
            // height places the line and does not thicken it; penWidth does that.
            const double y = r.top() + r.height() / 2;
            p_.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
            break;
        }
        case ShapeKind::VerticalLine: {
            const double x = r.left() + r.width() / 2;
            p_.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
            break;
        }
        case ShapeKind::Rectangle:
            if (pen.style() == Qt::NoPen && it.brush.a != 0) p_.fillRect(r, toQColor(it.brush));
            else p_.drawRect(r);
            break;
        // The corner radius is 8 report units, so it grows with the page: 16 pixels at scale 2.
        case ShapeKind::RoundRect: p_.drawRoundedRect(r, 8 * s_, 8 * s_); break;
        case ShapeKind::Ellipse: p_.drawEllipse(r); break;
        }
    }

    void drawBarcode(const PageItem& it) {
        textState_ = false;
        const QColor c = toQColor(it.pen);
        // The bars are ready-made page rects, so no symbology is needed at this point. The pen
        // colour of the item is the bar colour.
        for (const Rect& b : it.bars) p_.fillRect(map(b), c);
        if (!it.lines.empty()) drawText(it);
    }

    void drawItem(const PageItem& it) {
        switch (it.kind) {
        case PageItem::Kind::Text: drawText(it); break;
        case PageItem::Kind::RichText: drawRich(it); break;
        case PageItem::Kind::Image: drawImage(it); break;
        case PageItem::Kind::Shape: drawShape(it); break;
        case PageItem::Kind::Barcode: drawBarcode(it); break;
        }
        drawFrame(it);
    }

    QPainter& p_;
    double s_;
    std::map<const core::Bytes*, QImage> images_;
    std::vector<std::pair<Font, QFont>> fonts_;
    bool textState_ = false;   // the painter holds textFont_ and its colour
    Font textFont_;
};

QPageLayout pageLayoutOf(const Document& doc) {
    const QPageSize size(QSizeF(doc.page.widthMm(), doc.page.heightMm()), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    // The size is given as printed, so the layout is portrait-by-size; the
    // orientation flag tells printers which way to feed it.
    const bool landscape = doc.page.widthMm() > doc.page.heightMm();
    if (landscape) {
        const QPageSize portrait(QSizeF(doc.page.heightMm(), doc.page.widthMm()), QPageSize::Millimeter,
                                 QString(), QPageSize::ExactMatch);
        return QPageLayout(portrait, QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Paints every page (or a range) on a paged device already begun by `painter`.
template <class Device>
void paintPages(QPainter& painter, Device& device, const Document& doc, int from, int to) {
    // Scale and offset are read once for all pages, so the device must already have its final
    // resolution and layout.
    const double scale = device.resolution() / kUnitsPerInch;
    // Printers may keep a hardware margin: draw relative to the sheet's corner.
    const QRectF paper = device.pageLayout().fullRectPixels(device.resolution());
    const QRectF paint = device.pageLayout().paintRectPixels(device.resolution());
    // With a margin of 20 pixels the paint area starts at (20, 20), and the offset of (-20, -20)
    // moves the origin back to the sheet's corner. Without margins it is zero.
    const QPointF offset = paper.topLeft() - paint.topLeft();
    PagePainter pp(painter, scale);
    bool firstPage = true;
    // from and to count from 0 and are both included. They must lie within doc.pages; the callers
    // see to that.
    for (int i = from; i <= to; ++i) {
        // begin has already opened the first sheet, so a newPage before the first drawn page would
        // leave a blank one in front.
        if (!firstPage) device.newPage();
        firstPage = false;
        // Without save and restore the offsets would add up from page to page.
        painter.save();
        painter.translate(offset);
        pp.draw(doc.pages[std::size_t(i)]);
        painter.restore();
    }
}

void writePdf(QIODevice& out, const Document& doc, const PdfOptions& options) {
    detail::ensureGuiApplication();
    QPdfWriter writer(&out);
    // Resolution and layout are set before begin, since the first sheet is opened there and
    // paintPages computes its scale from the resolution.
    writer.setResolution(options.resolution);
    writer.setCreator(qs(options.creator));
    writer.setTitle(qs(doc.title));
    writer.setPageLayout(pageLayoutOf(doc));
    QPainter painter;
    if (!painter.begin(&writer)) throw core::Exception("Cannot start the PDF writer");
    if (!doc.pages.empty()) paintPages(painter, writer, doc, 0, doc.pageCount() - 1);
    // Ending the painter completes the PDF, so it must happen before the caller closes the device
    // or reads its bytes.
    painter.end();
}

QImage pageImage(const Document& doc, int pageIndex, double dpi) {
    if (pageIndex < 0 || pageIndex >= doc.pageCount())
        throw core::Exception("Page " + std::to_string(pageIndex + 1) + " does not exist (the report has " +
                              std::to_string(doc.pageCount()) + ")");
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(dpi > 0) || dpi > 2400) throw core::Exception("Invalid resolution for a page picture");
    detail::ensureGuiApplication();
    const double scale = dpi / kUnitsPerInch;
    // Rounded to whole pixels and at least 1, because an image with a side of 0 would be null and
    // could not be painted on.
    const int w = std::max(1, int(std::lround(doc.widthUnits() * scale)));
    const int h = std::max(1, int(std::lround(doc.heightUnits() * scale)));
    QImage img(w, h, QImage::Format_ARGB32);
    // Image files store dots per metre: 96 dpi becomes 3780. This lets viewers show the picture at
    // the size of the page.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // A new QImage holds uninitialised memory, so the paper has to be painted first.
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    PagePainter(painter, scale).draw(doc.pages[std::size_t(pageIndex)]);
    painter.end();
    return img;
}

} // namespace

void exportPdf(const Document& doc, const std::string& path, const PdfOptions& options) {
    // Built before the file is opened, so an exception at this step leaves an existing file
    // untouched. An empty result means that the Qt writer does the work instead.
    const std::optional<std::string> own = options.ownWriter ? detail::ownPdf(doc, options) : std::nullopt;
    QFile file(qs(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw core::Exception("Cannot write the file \"" + path + "\": " + ss(file.errorString()));
    if (own) {
        // A short count is treated as a failure just like -1, since either would leave a truncated
        // PDF.
        if (file.write(own->data(), qint64(own->size())) != qint64(own->size()))
            throw core::Exception("Cannot write the file \"" + path + "\": " + ss(file.errorString()));
    } else {
        writePdf(file, doc, options);
    }
    file.close();
    // Buffered bytes may reach the disk only on close, so a failure such as a full disk can first
    // show here.
    if (file.error() != QFileDevice::NoError)
        throw core::Exception("Cannot write the file \"" + path + "\": " + ss(file.errorString()));
}

std::vector<std::uint8_t> renderPdf(const Document& doc, const PdfOptions& options) {
    // Same choice as in exportPdf: when ownPdf gives no result, control falls through to the Qt
    // writer.
    if (options.ownWriter)
        if (const std::optional<std::string> own = detail::ownPdf(doc, options)) return {own->begin(), own->end()};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writePdf(buffer, doc, options);
    buffer.close();
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> printerNames() {
    detail::ensureGuiApplication();
    std::vector<std::string> out;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(ss(n));
    return out;
}

std::string defaultPrinterName() {
    detail::ensureGuiApplication();
    return ss(QPrinterInfo::defaultPrinterName());
}

void printDocument(const Document& doc, const PrintOptions& options) {
    detail::ensureGuiApplication();
    // A document without pages is no error: it returns before any printer is looked up.
    if (doc.pages.empty()) return;
    // The folder is used only if neither a file nor a printer was named and there is no default
    // queue. If no folder is set either, control goes on to the exception for a missing printer
    // below.
    if (options.outputFile.empty() && options.printerName.empty() && defaultPrinterName().empty())
        if (const std::string pasta = filePrinterFolder(); !pasta.empty()) {
            // No print queue on this machine: the folder stands for the default printer.
            PrintOptions arquivo = options;
            // The set outputFile keeps the nested call out of this branch and sends it down the
            // PDF path. Page range and copies travel along in the copied options.
            arquivo.outputFile = filePrinterJob(pasta, options.jobName.empty() ? doc.title : options.jobName);
            printDocument(doc, arquivo);
            return;
        }
    QPrinter printer(QPrinter::HighResolution);
    if (!options.outputFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(qs(options.outputFile));
    } else {
        const std::string name = options.printerName.empty() ? defaultPrinterName() : options.printerName;
        if (name.empty()) throw core::Exception("Não há nenhuma impressora instalada");
        const QPrinterInfo info = QPrinterInfo::printerInfo(qs(name));
        // Checked by name beforehand, so that an unknown printer gives a clear message instead of
        // a failing begin.
        if (info.isNull()) throw core::Exception("A impressora \"" + name + "\" não está instalada");
        printer.setPrinterName(qs(name));
    }
    printer.setDocName(qs(options.jobName.empty() ? doc.title : options.jobName));
    printer.setCopyCount(std::max(1, options.copies));
    printer.setFullPage(true);
    if (!printer.setPageLayout(pageLayoutOf(doc))) {
        // A queue that refuses the exact size still gets the orientation right.
        printer.setPageOrientation(doc.page.widthMm() > doc.page.heightMm() ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
    }
    // Pages count from 1 in the options and from 0 here; 0 or less means no limit. Values past the
    // end are cut back: with 3 pages, fromPage 5 prints page 3. A reversed range such as 3 to 2
    // becomes 2 and 1 and throws below.
    const int from = options.fromPage > 0 ? std::min(options.fromPage, doc.pageCount()) - 1 : 0;
    const int to = options.toPage > 0 ? std::min(options.toPage, doc.pageCount()) - 1 : doc.pageCount() - 1;
    if (from > to) throw core::Exception("Intervalo de páginas inválido para a impressão");
    QPainter painter;
    if (!painter.begin(&printer)) throw core::Exception("Não foi possível iniciar a impressão em \"" + ss(printer.printerName()) + "\"");
    paintPages(painter, printer, doc, from, to);
    // Errors while finishing the job are reported by end, so its result counts as much as that of
    // begin.
    if (!painter.end()) throw core::Exception("A impressão falhou");
}

PageBitmap renderPage(const Document& doc, int pageIndex, double dpi) {
    const QImage img = pageImage(doc, pageIndex, dpi);
    PageBitmap bmp;
    bmp.width = img.width();
    bmp.height = img.height();
    bmp.dpi = dpi;
    // Rows are stored from the top without gaps: with a width of 10, the pixel at x 3, y 2 has
    // index 23. Each value is one 32-bit ARGB pixel.
    bmp.pixels.resize(std::size_t(bmp.width) * std::size_t(bmp.height));
    for (int y = 0; y < bmp.height; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
        std::copy(line, line + bmp.width, bmp.pixels.begin() + std::ptrdiff_t(y) * bmp.width);
    }
    return bmp;
}

std::vector<std::uint8_t> renderPagePng(const Document& doc, int pageIndex, double dpi) {
    const QImage img = pageImage(doc, pageIndex, dpi);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "PNG")) throw core::Exception("Cannot encode the page picture");
    return {bytes.begin(), bytes.end()};
}

void exportPng(const Document& doc, int pageIndex, const std::string& path, double dpi) {
    const QImage img = pageImage(doc, pageIndex, dpi);
    if (!img.save(qs(path), "PNG")) throw core::Exception("Cannot write the file \"" + path + "\"");
}

std::vector<std::string> exportPngPages(const Document& doc, const std::string& pathPrefix, double dpi) {
    std::vector<std::string> files;
    for (int i = 0; i < doc.pageCount(); ++i) {
        // Numbered from 1: the prefix "sales" gives "sales-1.png", "sales-2.png". If a page fails,
        // the exception leaves the files written before it in place.
        std::string path = pathPrefix + "-" + std::to_string(i + 1) + ".png";
        exportPng(doc, i, path, dpi);
        files.push_back(std::move(path));
    }
    return files;
}

std::string toText(const Document& doc) {
    std::string out;
    for (const Page& page : doc.pages) {
        out += "=== page " + std::to_string(page.number) + "/" + std::to_string(doc.pageCount()) + " ===\n";
        struct Fragment { long row; double x; std::string text; };
        std::vector<Fragment> fragments;
        // Items without text, such as shapes and pictures, add nothing to the output.
        for (const PageItem& it : page.items) {
            if (it.kind == PageItem::Kind::RichText) {
                std::string t = it.text();
                std::replace(t.begin(), t.end(), '\n', ' ');
                // Rich text has no line positions here, so it counts as one fragment at the top of
                // its rect, with its line breaks turned into spaces.
                if (!t.empty()) fragments.push_back({std::lround(it.rect.top * 2), it.rect.left, std::move(t)});
                continue;
            }
            for (const TextLine& l : it.lines)
                if (!l.text.empty()) fragments.push_back({std::lround(l.baseline * 2), l.x, l.text});
        }
        // Puts the fragments in reading order, by row and then from left to right. The sort is
        // stable, so fragments at the same place keep the order of the items.
        std::stable_sort(fragments.begin(), fragments.end(), [](const Fragment& a, const Fragment& b) {
            return a.row != b.row ? a.row < b.row : a.x < b.x;
        });
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            // "Total" at x 10 and "5,00" at x 200 on one row come out as "Total | 5,00"; a new row
            // starts a new line.
            if (i > 0) out += fragments[i].row == fragments[i - 1].row ? " | " : "\n";
            out += fragments[i].text;
        }
        if (!fragments.empty()) out += '\n';
    }
    return out;
}

// ---------------------------------------------------------------- files and the archive

std::string fileExtension(FileFormat format) {
    switch (format) {
    case FileFormat::Png: return ".png";
    case FileFormat::Text: return ".txt";
    // PDF leaves the switch and shares the final return, which also catches a value outside the
    // enum.
    case FileFormat::Pdf: break;
    }
    return ".pdf";
}

std::string fileFormatName(FileFormat format) {
    switch (format) {
    case FileFormat::Png: return "PNG";
    case FileFormat::Text: return "TXT";
    case FileFormat::Pdf: break;
    }
    return "PDF";
}

void saveDocument(const Document& doc, const std::string& path, FileFormat format) {
    switch (format) {
    case FileFormat::Pdf: exportPdf(doc, path); return;
    case FileFormat::Text: {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (out) out << toText(doc);
        // The flush forces buffered text out while a failure can still be reported; the destructor
        // would swallow it.
        if (!out || !out.flush()) throw core::Exception("Cannot write the file \"" + path + "\"");
        return;
    }
    case FileFormat::Png: {
        // Only a single page gets exactly the given path. With two pages "out/sales.png" becomes
        // "out/sales-1.png" and "out/sales-2.png", and without pages no file is written.
        if (doc.pageCount() == 1) {
            exportPng(doc, 0, path);
            return;
        }
        std::filesystem::path p(path);
        exportPngPages(doc, (p.parent_path() / p.stem()).string());
        return;
    }
    }
}

namespace {
std::string& archiveFolderSetting() {
    static std::string folder;
    return folder;
}
} // namespace

void setArchiveFolder(const std::string& folder) { archiveFolderSetting() = folder; }

std::string archiveFolder() {
    // The folder set by the program comes first, then XDG_DATA_HOME, then HOME, then the temporary
    // folder. A variable that is set but empty counts as missing.
    if (!archiveFolderSetting().empty()) return archiveFolderSetting();
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::filesystem::path(h) / ".local" / "share";
    else base = std::filesystem::temp_directory_path();
    return (base / "velta" / "archive").string();
}

std::string archiveDocument(const Document& doc, const std::string& fileName) {
    namespace fs = std::filesystem;
    const fs::path folder(archiveFolder());
    fs::path target;
    if (!fileName.empty()) {
        // An absolute name bypasses the archive folder; a relative one may contain subfolders,
        // which are created below. An existing file of that name is overwritten.
        target = fs::path(fileName).is_absolute() ? fs::path(fileName) : folder / fileName;
    } else {
        // The title's letters and digits, the time printed; a number when that name is taken.
        std::string stem;
        // The unsigned char matters because isalnum is undefined for negative values. The loop
        // works on bytes: in the C locale "Stock: May" gives "Stock__May", and an accented UTF-8
        // letter gives one underscore per byte.
        for (unsigned char c : doc.title)
            stem += std::isalnum(c) || c == '-' ? static_cast<char>(c) : '_';
        if (stem.empty()) stem = "report";
        // A printedAt of 0 stands for no recorded time, and the current time is used.
        const core::DateTime when = doc.printedAt != 0 ? doc.printedAt : core::Clock::now();
        stem += "_" + core::formatDateTime("yyyymmdd_hhnnss", when);
        target = folder / (stem + ".pdf");
        // The first name has no number; if it is taken, "-2" is tried, then "-3", until a free one
        // is found.
        for (int n = 2; fs::exists(target); ++n) target = folder / (stem + "-" + std::to_string(n) + ".pdf");
    }
    std::error_code ec;
    // A folder that already exists is not an error for this call, so ec is set only on a real
    // failure.
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw core::Exception("Cannot make the folder \"" + target.parent_path().string() + "\"");
    exportPdf(doc, target.string());
    return target.string();
}

} // namespace report
