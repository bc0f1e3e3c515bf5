#pragma once
// The report model: page set-up, bands and the printables placed on them. A report
// is built by code (or by a report class of the module), bound to a row source and
// then laid out into a Document (report/document.h) for the outputs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/variant.h"
#include "report/rowsource.h"
#include "report/types.h"

namespace report {

class Band;
class Report;
struct Document;

enum class PaperSize { A4, A3, A5, Letter, Legal, Custom };
enum class Orientation { Portrait, Landscape };

struct PageSetup {
    PaperSize paper = PaperSize::A4;
    double paperWidth = 210.0;     // mm, used with PaperSize::Custom
    double paperHeight = 297.0;    // mm, used with PaperSize::Custom
    Orientation orientation = Orientation::Portrait;
    double leftMargin = 10.0, topMargin = 10.0, rightMargin = 10.0, bottomMargin = 10.0;  // mm

    // Sheet size in millimetres as printed (orientation applied).
    double widthMm() const;
    double heightMm() const;
    double widthUnits() const { return mmToUnits(widthMm()); }
    double heightUnits() const { return mmToUnits(heightMm()); }
    // The width a band has between the left and right margins, in units.
    double contentWidthUnits() const { return mmToUnits(widthMm() - leftMargin - rightMargin); }
    double contentHeightUnits() const { return mmToUnits(heightMm() - topMargin - bottomMargin); }
};

enum class BandKind { Title, PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };
const char* bandKindName(BandKind kind);

// ---------------------------------------------------------------- printables

class Printable {
public:
    enum class Type { Label, DBText, SysData, Image, Shape, RichText, Barcode };
    virtual ~Printable() = default;
    virtual Type type() const = 0;

    std::string name;
    double left = 0, top = 0, width = 64, height = 17;   // units, relative to the band
    bool enabled = true;
    Frame frame;

    Band* band() const { return band_; }
    Rect rect() const { return {left, top, width, height}; }
    double right() const { return left + width; }

private:
    friend class Band;
    Band* band_ = nullptr;
};

class TextPrintable : public Printable {
public:
    Font font;
    Alignment alignment = Alignment::Left;
    bool alignToBand = false;     // align within the band's width instead of the frame
    bool autoSize = false;        // the frame widens to the text (single line)
    bool wordWrap = false;        // break long text into lines within the width
    bool autoStretch = false;     // with wordWrap: the frame (and band) grows to hold all lines
    bool transparent = true;
    Color background = colors::white;
    // Called with the text about to be printed; may change it.
    std::function<void(TextPrintable&, std::string& text)> onPrint;
};

class Label : public TextPrintable {
public:
    Type type() const override { return Type::Label; }
    std::string caption;          // '\n' separates lines
};

// A field of a row source. Without a display format the row source's own display
// text is printed; with one, numbers go through the number format ("###,##0.00")
// and date-times through the date format ("dd/mm/yyyy").
class DBText : public TextPrintable {
public:
    Type type() const override { return Type::DBText; }
    RowSource* dataSet = nullptr; // null: the report's row source
    std::string field;
    std::string displayFormat;
};

enum class SystemData { PageNumber, PageCount, PageOfCount, Date, Time, DateTime, DetailNumber, ReportTitle };

// Data of the print itself. `text` is printed before the value ("Página: " + 3).
class SysData : public TextPrintable {
public:
    Type type() const override { return Type::SysData; }
    SystemData data = SystemData::PageNumber;
    std::string text;
    std::string format;           // date/time format; empty: the short date / long time format
};

enum class ImageFit { Stretch, KeepAspect, Center, TopLeft };

class Image : public Printable {
public:
    Type type() const override { return Type::Image; }
    ImageFit fit = ImageFit::Stretch;
    // Field holding the picture bytes (PNG, JPEG, BMP ...); when set, each print
    // takes the picture from the current row.
    RowSource* dataSet = nullptr;
    std::string field;

    // Throws core::Exception when the bytes or the file are not a readable picture;
    // the current picture is kept then.
    void setPicture(core::Bytes bytes);
    void loadFromFile(const std::string& path);
    void clear() { picture_.reset(); }
    bool hasPicture() const { return picture_ != nullptr; }
    const std::shared_ptr<const core::Bytes>& picture() const { return picture_; }

private:
    std::shared_ptr<const core::Bytes> picture_;
};

enum class ShapeKind { HorizontalLine, VerticalLine, Rectangle, RoundRect, Ellipse };

class Shape : public Printable {
public:
    Type type() const override { return Type::Shape; }
    ShapeKind shape = ShapeKind::HorizontalLine;
    Color pen = colors::black;
    double penWidth = 1.0;        // units
    Color brush = colors::transparent;
};

struct TextRun {
    std::string text;             // '\n' starts a new paragraph
    Font font;
    Color background = colors::transparent;
};

// Text of several runs with their own fonts and colours.
class RichText : public Printable {
public:
    Type type() const override { return Type::RichText; }
    std::vector<TextRun> runs;
    Alignment alignment = Alignment::Left;
    bool autoStretch = false;
    Color background = colors::transparent;
    RichText& add(std::string text, Font font) {
        runs.push_back({std::move(text), std::move(font), colors::transparent});
        return *this;
    }
};

enum class BarcodeType { Code128, Interleaved2of5, Code39, Ean13, QrCode, DataMatrix, Pdf417 };

class Barcode : public Printable {
public:
    Type type() const override { return Type::Barcode; }
    BarcodeType symbology = BarcodeType::Code128;
    std::string data;             // printed as is unless `field` is set
    RowSource* dataSet = nullptr;
    std::string field;
    bool showText = false;        // human-readable text under linear codes
    Font font;
    Color color = colors::black;
    int qrErrorLevel = 2;         // QR code: 1 (L) ... 4 (H)
};

// ---------------------------------------------------------------- bands

class Band {
public:
    explicit Band(BandKind kind, Report* owner) : kind_(kind), report_(owner) {}
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    BandKind kind() const { return kind_; }
    Report* report() const { return report_; }

    std::string name;
    double height = 20;           // units
    bool enabled = true;
    bool forceNewPage = false;    // start a new page before this band (not on an empty page)
    Color color = colors::transparent;
    Frame frame;
    // Called before each print of the band; setting `print` false skips it.
    std::function<void(Band&, bool& print)> beforePrint;
    std::function<void(Band&)> afterPrint;

    // Adds a printable at the given place.
    template <class T>
    T& add(std::string printableName = {}) {
        auto p = std::make_unique<T>();
        p->name = std::move(printableName);
        T& ref = *p;
        adopt(std::move(p));
        return ref;
    }
    // Adds a printable to the right of those already on the band, 10 units after the
    // rightmost one (at the left edge on an empty band), at the top of the band.
    template <class T>
    T& addPrintable(std::string printableName = {}) {
        double left = nextLeft();
        T& ref = add<T>(std::move(printableName));
        ref.left = left;
        ref.top = 0;
        return ref;
    }
    // Removes and destroys the printable.
    void remove(Printable& printable);

    const std::vector<std::unique_ptr<Printable>>& printables() const { return printables_; }
    Printable* find(const std::string& printableName) const;
    // The right edge of the rightmost printable (0 on an empty band).
    double rightmost() const;

private:
    void adopt(std::unique_ptr<Printable> p);
    double nextLeft() const;

    BandKind kind_;
    Report* report_;
    std::vector<std::unique_ptr<Printable>> printables_;
};

// A group: a header printed when the group's key changes (and on the first row)
// and a footer printed after the last row of the group.
class Group {
public:
    explicit Group(Report* owner);
    std::string name;
    // The key: the display text of these fields joined; or `key` when set.
    std::vector<std::string> fields;
    std::function<std::string(const RowSource&)> key;
    bool keepTogether = false;    // a group that fits on a page does not start near a page end
    bool newPage = false;         // each group after the first starts a new page
    Band& header() { return header_; }
    Band& footer() { return footer_; }
    // A band without printables and without a hook is not printed.
    bool hasHeader() const { return !header_.printables().empty() || header_.beforePrint != nullptr; }
    bool hasFooter() const { return !footer_.printables().empty() || footer_.beforePrint != nullptr; }

private:
    Band header_;
    Band footer_;
};

// ---------------------------------------------------------------- report

enum class OutputDevice { Screen, Printer, PdfFile };

// Formats a report is printed into when it goes to a file.
enum class FileFormat { Pdf, Png, Text };

// What the print dialog of a report's preview offers besides the printer:
// printing into a file (in a format, PDF unless told otherwise) and keeping a
// copy of the pages in the archive (see archiveDocument in output.h).
struct PrintDialogOptions {
    bool allowPrintToFile = true;
    bool allowPrintToArchive = false;
    FileFormat defaultFileFormat = FileFormat::Pdf;
    std::string archiveFileName;   // empty: a name of its own in the archive folder
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    PageSetup page;
    std::string title;
    RowSource* dataSet = nullptr;  // null: the detail band prints once
    bool printIfEmpty = true;      // with a row source and no rows
    bool pageHeaderOnFirstPage = true;
    bool pageFooterOnLastPage = true;

    // Called once before the layout starts; `print` false cancels it (no pages).
    std::function<void(Report&, bool& print)> beforePrint;
    std::function<void(Report&)> afterPrint;

    // The single bands, created on first use. GroupHeader/GroupFooter throw: use addGroup.
    Band& band(BandKind kind);
    Band& titleBand() { return band(BandKind::Title); }
    Band& pageHeader() { return band(BandKind::PageHeader); }
    Band& columnHeader() { return band(BandKind::ColumnHeader); }
    Band& detail() { return band(BandKind::Detail); }
    Band& summary() { return band(BandKind::Summary); }
    Band& pageFooter() { return band(BandKind::PageFooter); }
    bool hasBand(BandKind kind) const;
    Band* findBand(BandKind kind) const;

    Group& addGroup(std::string name = {});
    const std::vector<std::unique_ptr<Group>>& groups() const { return groups_; }

    // A printable by name on any band (nullptr when none).
    Printable* find(const std::string& name) const;
    // The width of a band between the margins, in units (changes with the orientation).
    double bandWidth() const { return page.contentWidthUnits(); }

    // Lays the report out over its row source into pages.
    Document prepare();

    // Output device and its options, used by print().
    OutputDevice device = OutputDevice::Screen;
    std::string outputFileName;    // PdfFile: the file; Printer: print into this PDF file instead
    std::string printerName;       // empty: the system's default queue
    int copies = 1;
    // The preview's print dialog.
    PrintDialogOptions printDialog;
    // Prints to the chosen device: Printer and PdfFile directly; Screen through the
    // preview handler installed by the user interface (see setPreviewHandler).
    void print();

private:
    std::vector<std::unique_ptr<Band>> bands_;
    std::vector<std::unique_ptr<Group>> groups_;
};

// How Screen output is shown: the user interface installs a viewer; without one,
// printing to the screen throws core::Exception.
using PreviewHandler = std::function<void(Report&, Document&)>;
void setPreviewHandler(PreviewHandler handler);

} // namespace report
