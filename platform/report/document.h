#pragma once
// A laid-out report: pages of positioned items, in report units from the sheet's
// top-left corner. Every output (PDF, printer, PNG, preview, text) draws from it.
#include <memory>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "report/model.h"
#include "report/types.h"

namespace report {

struct TextLine {
    std::string text;
    double x = 0;         // start of the line
    double baseline = 0;
    double width = 0;     // measured advance
};

struct PageItem {
    enum class Kind { Text, RichText, Image, Shape, Barcode };
    Kind kind = Kind::Text;
    Rect rect;
    std::string name;     // the printable's name (empty for band backgrounds)
    BandKind band = BandKind::Detail;
    Frame frame;

    // Text: lines already broken and aligned.
    Font font;
    std::vector<TextLine> lines;
    bool clip = false;    // text wider than its frame is cut at the frame
    Color background = colors::transparent;

    // RichText.
    std::vector<TextRun> runs;
    Alignment alignment = Alignment::Left;

    // Image.
    std::shared_ptr<const core::Bytes> picture;
    ImageFit fit = ImageFit::Stretch;

    // Shape.
    ShapeKind shape = ShapeKind::Rectangle;
    Color pen = colors::black;
    double penWidth = 1.0;
    Color brush = colors::transparent;

    // Barcode: the dark modules as rectangles in page units, the human-readable text in `lines`.
    std::vector<Rect> bars;
    BarcodeType symbology = BarcodeType::Code128;
    std::string data;

    // All lines of a text item joined by '\n'.
    std::string text() const;
};

struct Page {
    int number = 0;       // 1-based
    std::vector<PageItem> items;
    // Text items whose text contains `needle` (for inspection).
    std::vector<const PageItem*> findText(const std::string& needle) const;
    const PageItem* findByName(const std::string& name) const;
};

struct Document {
    PageSetup page;
    std::string title;
    core::DateTime printedAt = 0;
    std::vector<Page> pages;
    double widthUnits() const { return page.widthUnits(); }
    double heightUnits() const { return page.heightUnits(); }
    int pageCount() const { return static_cast<int>(pages.size()); }
};

// Lays out the report over its row source (Report::prepare does the same).
Document layout(Report& report);

} // namespace report
