// Pagination of a report model into pages of positioned items.
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <optional>

#include <zint.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "report/document.h"
#include "report/qt_internal.h"

namespace report {

using detail::Metrics;

// ---------------------------------------------------------------- Document helpers

std::string PageItem::text() const {
    // Lines are joined without a newline at the end. A rich text has no lines of its own, so its
    // runs are joined as they stand.
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i].text;
    }
    if (kind == Kind::RichText && lines.empty())
        for (const TextRun& r : runs) out += r.text;
    return out;
}

// The pointers refer to the page's own items and last only while that list is left unchanged. An
// empty needle matches each text item, and the text under a bar code is not searched.
std::vector<const PageItem*> Page::findText(const std::string& needle) const {
    std::vector<const PageItem*> out;
    for (const PageItem& it : items)
        if ((it.kind == PageItem::Kind::Text || it.kind == PageItem::Kind::RichText) &&
            it.text().find(needle) != std::string::npos)
            out.push_back(&it);
    return out;
}

// A printable in a repeated band leaves several items of the same name; the first one placed is
// returned, or null when there is none.
const PageItem* Page::findByName(const std::string& name) const {
    for (const PageItem& it : items)
        if (it.name == name) return &it;
    return nullptr;
}

namespace {

// Slack, in report units, for rounding in sums of heights and widths, so that a band or text that
// fits exactly is not counted as too large.
constexpr double kEpsilon = 0.01;

// How a text is set into its frame.
struct TextSetting {
    Alignment alignment = Alignment::Left;
    double alignLeft = 0, alignWidth = 0;   // the range the alignment refers to
    bool wordWrap = false;
    bool autoSize = false;
    bool autoStretch = false;
};

// Breaks the text into lines, fits the frame to them when asked, and then gives each line its
// place. The old lines are cleared first, so it can run again on an item already on its page, as
// resolveDeferred does; item.rect.top is only read, never moved.
void setText(PageItem& item, const std::string& text, const TextSetting& ts) {
    Metrics& m = Metrics::instance();
    const Metrics::FontInfo& fi = m.info(item.font);
    std::vector<std::string> parts;
    if (ts.wordWrap && !ts.autoSize) {
        parts = m.wrap(item.font, text, item.rect.width);
    } else {
        std::size_t start = 0;
        // Splits at each newline and drops a carriage return before it. An empty text still gives
        // one empty line, and "a\n" gives two, so the height counts the last empty line.
        for (;;) {
            std::size_t nl = text.find('\n', start);
            std::string part = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!part.empty() && part.back() == '\r') part.pop_back();
            parts.push_back(std::move(part));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    item.lines.clear();
    double widest = 0;
    for (const std::string& p : parts) {
        TextLine line;
        line.text = p;
        line.width = p.empty() ? 0 : m.width(item.font, p);
        widest = std::max(widest, line.width);
        item.lines.push_back(std::move(line));
    }
    double alignLeft = ts.alignLeft, alignWidth = ts.alignWidth;
    // The frame takes the width of the widest line and keeps the edge or centre it is aligned to.
    // A frame at 100, 50 wide, with a widest line of 30, moves to 120 when right-aligned and to
    // 110 when centred.
    if (ts.autoSize) {
        const double right = item.rect.right();
        const double center = item.rect.left + item.rect.width / 2;
        if (ts.alignment == Alignment::Right) item.rect.left = right - widest;
        else if (ts.alignment == Alignment::Center) item.rect.left = center - widest / 2;
        item.rect.width = widest;
        // A zero range means "use the fitted frame". A range equal to the old frame would put the
        // lines in the same places.
        if (alignWidth == 0 || alignLeft == 0) { alignLeft = item.rect.left; alignWidth = widest; }
    }
    const double needed = double(item.lines.size()) * fi.lineSpacing;
    // The frame only grows. Without stretching, three lines of 15 in a frame 40 high need 45, and
    // the item is marked for clipping.
    if (ts.autoStretch && needed > item.rect.height) item.rect.height = needed;
    double baseline = item.rect.top + fi.ascent;
    bool clip = needed > item.rect.height + kEpsilon;
    for (TextLine& line : item.lines) {
        switch (ts.alignment) {
        case Alignment::Left: line.x = alignLeft; break;
        case Alignment::Right: line.x = alignLeft + alignWidth - line.width; break;
        case Alignment::Center: line.x = alignLeft + (alignWidth - line.width) / 2; break;
        }
        line.baseline = baseline;
        baseline += fi.lineSpacing;
        // A single line that sticks out on either side is enough to clip the whole item.
        if (line.x < item.rect.left - kEpsilon || line.x + line.width > item.rect.right() + kEpsilon) clip = true;
    }
    item.clip = clip;
}

// A band resolved for one print: its height and its items, with tops relative to
// the band and lefts on the page.
struct Deferred {
    // Index into the band's items at first; putOnPage turns it into an index into the page's
    // items.
    std::size_t item;
    SystemData data;
    std::string prefix;
    TextSetting setting;
};

// Holds finished items that no longer depend on the current row, so it can wait in the buffer
// while the row source moves on.
struct BandInstance {
    double height = 0;
    bool forceNewPage = false;
    std::vector<PageItem> items;
    std::vector<Deferred> deferred;
};

int symbologyOf(BarcodeType t) {
    switch (t) {
    case BarcodeType::Code128: return BARCODE_CODE128;
    case BarcodeType::Interleaved2of5: return BARCODE_C25INTER;
    case BarcodeType::Code39: return BARCODE_CODE39;
    case BarcodeType::Ean13: return BARCODE_EANX;
    case BarcodeType::QrCode: return BARCODE_QRCODE;
    case BarcodeType::DataMatrix: return BARCODE_DATAMATRIX;
    case BarcodeType::Pdf417: return BARCODE_PDF417;
    }
    // Reached only by a value outside the enumeration.
    return BARCODE_CODE128;
}

// Symbols whose rows carry data and whose proportions must be kept. Pdf417 counts as one because
// it is a stack of different rows; in the others only the widths matter.
bool isMatrix(BarcodeType t) {
    return t == BarcodeType::QrCode || t == BarcodeType::DataMatrix || t == BarcodeType::Pdf417;
}

struct SymbolDeleter { void operator()(zint_symbol* s) const { ZBarcode_Delete(s); } };

// Encodes the data with zint and sets the item's bars to fill its frame.
void encodeBarcode(PageItem& item, const Barcode& bc, const std::string& data) {
    std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
    if (!sym) throw core::Exception("Out of memory creating a bar code");
    sym->symbology = symbologyOf(bc.symbology);
    // Zint's own text is left out of the rectangles; setText writes it below in the printable's
    // font.
    sym->show_hrt = 0;
    sym->input_mode = UNICODE_MODE;
    // Brings the level into zint's range: 0 becomes 1 and 7 becomes 4.
    if (bc.symbology == BarcodeType::QrCode) sym->option_1 = std::clamp(bc.qrErrorLevel, 1, 4);
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        sym.get(), reinterpret_cast<const unsigned char*>(data.data()), int(data.size()), 0);
    // Warnings lie below ZINT_ERROR and still give a usable symbol. The message names the
    // printable and the data, so that the bad row can be found.
    if (rc >= ZINT_ERROR)
        throw core::Exception("Bar code" + (bc.name.empty() ? std::string() : " '" + bc.name + "'") +
                              " cannot encode \"" + data + "\": " + sym->errtxt);
    const zint_vector* vec = sym->vector;
    if (vec == nullptr || vec->width <= 0 || vec->height <= 0) return;
    const Rect frame = item.rect;
    if (isMatrix(bc.symbology)) {
        // One scale for both directions keeps the modules square, and the spare room is shared
        // between the two sides. A 50 x 50 symbol in a 200 x 100 frame gets scale 2 and starts 50
        // from the left.
        const double s = std::min(frame.width / vec->width, frame.height / vec->height);
        const double ox = frame.left + (frame.width - vec->width * s) / 2;
        const double oy = frame.top + (frame.height - vec->height * s) / 2;
        for (const zint_vector_rect* r = vec->rectangles; r; r = r->next)
            item.bars.push_back({ox + r->x * s, oy + r->y * s, r->width * s, r->height * s});
        return;
    }
    double barHeight = frame.height;
    if (bc.showText) {
        const Metrics::FontInfo& fi = Metrics::instance().info(bc.font);
        // The text line is taken from the bottom of the frame: 50 high with a line of 12 leaves
        // bars of 38. A frame lower than its text still gets bars one unit high.
        barHeight = std::max(1.0, frame.height - fi.lineSpacing);
        // Zint's text is preferred because it can hold more than the data, such as a check digit
        // it added.
        const std::string human = sym->text[0] ? reinterpret_cast<const char*>(sym->text) : data;
        TextSetting ts;
        ts.alignment = Alignment::Center;
        ts.alignLeft = frame.left;
        ts.alignWidth = frame.width;
        // Works on a copy so that setText cannot change the frame or clipping of the bar code
        // itself; only the lines are taken back.
        PageItem textPart = item;
        textPart.font = bc.font;
        textPart.rect = {frame.left, frame.top + barHeight, frame.width, frame.height - barHeight};
        setText(textPart, human, ts);
        item.lines = textPart.lines;
    }
    // Only the widths are scaled. The heights zint gives are ignored, and each bar runs the full
    // barHeight.
    const double sx = frame.width / vec->width;
    for (const zint_vector_rect* r = vec->rectangles; r; r = r->next)
        item.bars.push_back({frame.left + r->x * sx, frame.top, r->width * sx, barHeight});
}

// Turns the report into pages in one pass over the rows. A flowing band goes through resolve,
// which fixes its contents from the current row, then output, which either buffers it or hands it
// to place, and then putOnPage. Headers and footers skip the buffer and the page-break test. Texts
// that need page numbers wait in deferred_ until the last page exists.
class Engine {
public:
    Engine(Report& r, Document& doc) : r_(r), doc_(doc) {
        marginLeft_ = mmToUnits(r.page.leftMargin);
        marginTop_ = mmToUnits(r.page.topMargin);
        pageBottom_ = r.page.heightUnits() - mmToUnits(r.page.bottomMargin);
        bandWidth_ = r.bandWidth();
        // The room is measured on the design, as the band's height or its lowest printable,
        // whichever is greater. It is held back on each page, even on a last page that prints no
        // footer.
        if (Band* f = r.findBand(BandKind::PageFooter); f && f->enabled) {
            footerReserve_ = f->height;
            for (const auto& p : f->printables()) footerReserve_ = std::max(footerReserve_, p->rect().bottom());
        }
    }

    void run();

private:
    std::optional<BandInstance> resolve(Band& band);
    void resolveText(TextPrintable& p, const std::string& text, PageItem& item);
    RowSource* sourceOf(RowSource* own, const std::string& what) const;

    void startPage();
    void finishPage(bool last);
    void putOnPage(BandInstance& inst, double y);
    void placeFixed(Band* band);
    void place(BandInstance inst);
    void output(Band& band, bool forceNewPage = false);
    void flush();
    void resolveDeferred();
    Rect placedInBand(const TextPrintable& p, Rect r) const;

    Report& r_;
    Document& doc_;
    double marginLeft_ = 0, marginTop_ = 0, pageBottom_ = 0, bandWidth_ = 0, footerReserve_ = 0;
    // y_ is where the next band goes. The body runs from bodyStart_, below this page's headers, to
    // bodyBottom_, above the footer's room.
    double y_ = 0, bodyStart_ = 0, bodyBottom_ = 0;
    // True once a flowing band stands on the page; headers do not count.
    bool pageHasBody_ = false;
    int detailNumber_ = 0;

    // The page is a zero-based index, one less than the printed number.
    struct PlacedDeferred { std::size_t page; Deferred d; };
    std::vector<PlacedDeferred> deferred_;

    bool buffering_ = false;
    // Index of the group that started the buffer; it has meaning only while buffering_ is true.
    std::size_t bufferOwner_ = 0;
    std::vector<BandInstance> buffer_;
};

// A printable's own source wins over the report's. The exception is raised here, with the
// printable's name, before a null source can be used.
RowSource* Engine::sourceOf(RowSource* own, const std::string& what) const {
    RowSource* src = own ? own : r_.dataSet;
    if (src == nullptr) throw core::Exception(what + " has no row source");
    return src;
}

// A text aligned to its band is placed in the band by its alignment (left,
// right or centred), at most as wide as the band, so that it is drawn and
// clipped there whatever the band's width.
Rect Engine::placedInBand(const TextPrintable& p, Rect r) const {
    if (!p.alignToBand) return r;
    // With a margin of 40 and a band of 700, a text 100 wide starts at 640 when right-aligned and
    // at 340 when centred.
    r.width = std::min(r.width, bandWidth_);
    switch (p.alignment) {
    case Alignment::Left: r.left = marginLeft_; break;
    case Alignment::Right: r.left = marginLeft_ + bandWidth_ - r.width; break;
    case Alignment::Center: r.left = marginLeft_ + (bandWidth_ - r.width) / 2; break;
    }
    return r;
}

void Engine::resolveText(TextPrintable& p, const std::string& text, PageItem& item) {
    item.kind = PageItem::Kind::Text;
    item.font = p.font;
    if (!p.transparent) item.background = p.background;
    // The frame has to be placed before the alignment range is read from it.
    item.rect = placedInBand(p, item.rect);
    TextSetting ts;
    ts.alignment = p.alignment;
    ts.alignLeft = item.rect.left;
    ts.alignWidth = item.rect.width;
    ts.wordWrap = p.wordWrap;
    // A text aligned to the band keeps its width, and only a wrapped text may grow in height.
    ts.autoSize = p.autoSize && !p.alignToBand;
    ts.autoStretch = p.autoStretch && p.wordWrap;
    std::string value = text;
    // The hook can replace the text for this print. The font and setting have been copied by now,
    // so a change it makes to those on p shows from the next print on.
    if (p.onPrint) p.onPrint(p, value);
    setText(item, value, ts);
}

// Values are read from the rows as they stand, so the caller must have the source on the right
// row. Nothing is returned when the band is disabled or its hook refuses it, and it then takes no
// room.
std::optional<BandInstance> Engine::resolve(Band& band) {
    if (!band.enabled) return std::nullopt;
    bool print = true;
    // Runs before the height, colour and printables are read, so what the hook changes counts for
    // this print.
    if (band.beforePrint) band.beforePrint(band, print);
    if (!print) return std::nullopt;

    BandInstance inst;
    inst.height = band.height;
    inst.forceNewPage = band.forceNewPage;
    const bool decorated = band.color.a != 0 || band.frame.any();
    // The background goes in first so that it lies under the rest. Its height is set again at the
    // end, through items.front(), once the band has stopped growing.
    if (decorated) {
        PageItem bg;
        bg.kind = PageItem::Kind::Shape;
        bg.shape = ShapeKind::Rectangle;
        bg.band = band.kind();
        bg.rect = {marginLeft_, 0, bandWidth_, band.height};
        bg.brush = band.color;
        bg.penWidth = 0;
        bg.frame = band.frame;
        inst.items.push_back(bg);
    }
    for (const auto& holder : band.printables()) {
        Printable& p = *holder;
        if (!p.enabled) continue;
        PageItem item;
        item.name = p.name;
        item.band = band.kind();
        item.frame = p.frame;
        item.rect = {marginLeft_ + p.left, p.top, p.width, p.height};
        bool keep = true;
        switch (p.type()) {
        case Printable::Type::Label: {
            auto& l = static_cast<Label&>(p);
            resolveText(l, l.caption, item);
            break;
        }
        case Printable::Type::DBText: {
            auto& t = static_cast<DBText&>(p);
            std::string text;
            if (!t.field.empty()) {
                RowSource* src = sourceOf(t.dataSet, "The field printable '" + t.name + "'");
                // At the end of the rows the text stays empty, but the item keeps its place and
                // frame.
                if (!src->eof()) {
                    if (t.displayFormat.empty()) {
                        text = src->displayText(t.field);
                    } else {
                        const core::Variant v = src->value(t.field);
                        // A null prints as nothing rather than as a formatted zero. Values that
                        // are neither dates nor numbers ignore the format.
                        if (v.isNull()) text.clear();
                        else if (v.isDateTime()) text = core::formatDateTime(t.displayFormat, v.toDateTime());
                        else if (v.isNumeric()) text = core::formatFloat(t.displayFormat, v.toDouble());
                        else text = src->displayText(t.field);
                    }
                }
            }
            resolveText(t, text, item);
            break;
        }
        case Printable::Type::SysData: {
            auto& s = static_cast<SysData&>(p);
            const auto& fs = core::FormatSettings::global();
            std::string value;
            bool later = false;
            switch (s.data) {
            case SystemData::Date:
                value = core::formatDateTime(s.format.empty() ? fs.shortDateFormat : s.format, doc_.printedAt);
                break;
            case SystemData::Time:
                value = core::formatDateTime(s.format.empty() ? fs.longTimeFormat : s.format, doc_.printedAt);
                break;
            case SystemData::DateTime:
                value = core::formatDateTime(
                    s.format.empty() ? fs.shortDateFormat + " " + fs.longTimeFormat : s.format, doc_.printedAt);
                break;
            case SystemData::DetailNumber: value = std::to_string(detailNumber_); break;
            case SystemData::ReportTitle: value = r_.title; break;
            case SystemData::PageNumber:
            case SystemData::PageCount:
            // The page is not known while a band may still be buffered, nor the count before the
            // last page.
            case SystemData::PageOfCount: later = true; break;
            }
            resolveText(s, s.text + value, item);
            if (later) {
                Deferred d;
                // The item is added after the switch, so the present size is the index it will
                // get.
                d.item = inst.items.size();
                d.data = s.data;
                d.prefix = s.text;
                // Auto-sizing has just fitted the frame to the prefix alone. The designed frame is
                // put back so that the final text is aligned from the right edge or centre.
                item.rect = placedInBand(s, {marginLeft_ + p.left, p.top, p.width, p.height});
                d.setting.alignment = s.alignment;
                d.setting.alignLeft = item.rect.left;
                d.setting.alignWidth = item.rect.width;
                d.setting.autoSize = s.autoSize && !s.alignToBand;
                inst.deferred.push_back(std::move(d));
            }
            break;
        }
        case Printable::Type::Image: {
            auto& im = static_cast<Image&>(p);
            item.kind = PageItem::Kind::Image;
            item.fit = im.fit;
            if (!im.field.empty()) {
                RowSource* src = sourceOf(im.dataSet, "The picture '" + im.name + "'");
                if (!src->eof()) {
                    core::Variant v = src->value(im.field);
                    // The bytes are copied, so the picture outlives the row it came from.
                    if (v.isBytes() && !v.bytes().empty()) item.picture = std::make_shared<const core::Bytes>(v.bytes());
                }
            } else {
                item.picture = im.picture();
            }
            // An empty picture without a frame is dropped and does not make the band taller.
            keep = item.picture != nullptr || item.frame.any();
            break;
        }
        case Printable::Type::Shape: {
            auto& s = static_cast<Shape&>(p);
            item.kind = PageItem::Kind::Shape;
            item.shape = s.shape;
            item.pen = s.pen;
            item.penWidth = s.penWidth;
            item.brush = s.brush;
            break;
        }
        case Printable::Type::RichText: {
            auto& rt = static_cast<RichText&>(p);
            item.kind = PageItem::Kind::RichText;
            item.runs = rt.runs;
            item.alignment = rt.alignment;
            item.background = rt.background;
            if (rt.autoStretch && !rt.runs.empty()) {
                // The text is laid out at the frame's width to learn its height, and the frame
                // only grows.
                auto tdoc = detail::buildTextDocument(rt.runs, rt.alignment, item.rect.width);
                const double h = tdoc->size().height() * Metrics::kToUnits;
                if (h > item.rect.height) item.rect.height = h;
            }
            break;
        }
        case Printable::Type::Barcode: {
            auto& bc = static_cast<Barcode&>(p);
            item.kind = PageItem::Kind::Barcode;
            item.symbology = bc.symbology;
            item.font = bc.font;
            item.pen = bc.color;
            std::string data = bc.data;
            if (!bc.field.empty()) {
                RowSource* src = sourceOf(bc.dataSet, "The bar code '" + bc.name + "'");
                data = src->eof() ? std::string() : src->displayText(bc.field);
            }
            item.data = data;
            // No data means no item and no error; this is also the case at the end of the rows.
            if (data.empty()) { keep = false; break; }
            encodeBarcode(item, bc, data);
            break;
        }
        }
        if (!keep) continue;
        // A band of 20 with a printable at 5 that has grown to 30 becomes 35 high.
        inst.height = std::max(inst.height, item.rect.bottom());
        inst.items.push_back(std::move(item));
    }
    if (decorated) inst.items.front().rect.height = inst.height;
    if (band.afterPrint) band.afterPrint(band);
    return inst;
}

// Moves the items from band positions to page positions. Baselines and bars hold their own
// coordinates, so they must shift with the frame. The items are moved out, so an instance can be
// placed only once.
void Engine::putOnPage(BandInstance& inst, double y) {
    Page& page = doc_.pages.back();
    // Taken before the items are added: item 2 of a band on a page that already has 10 becomes
    // item 12.
    const std::size_t base = page.items.size();
    for (PageItem& it : inst.items) {
        it.rect.top += y;
        for (TextLine& l : it.lines) l.baseline += y;
        for (Rect& b : it.bars) b.top += y;
        page.items.push_back(std::move(it));
    }
    for (Deferred& d : inst.deferred) {
        d.item += base;
        deferred_.push_back({doc_.pages.size() - 1, std::move(d)});
    }
}

// Places a band at y_ without testing for room, which keeps startPage from calling itself through
// place.
void Engine::placeFixed(Band* band) {
    if (band == nullptr) return;
    auto inst = resolve(*band);
    if (!inst) return;
    const double h = inst->height;
    putOnPage(*inst, y_);
    y_ += h;
}

void Engine::startPage() {
    Page page;
    page.number = int(doc_.pages.size()) + 1;
    doc_.pages.push_back(std::move(page));
    y_ = marginTop_;
    pageHasBody_ = false;
    // Needed before the first flowing band, because place tests against it.
    bodyBottom_ = pageBottom_ - footerReserve_;
    if (doc_.pages.size() > 1 || r_.pageHeaderOnFirstPage) placeFixed(r_.findBand(BandKind::PageHeader));
    // The title stands below the page header and above the column header, on the first page only.
    if (doc_.pages.size() == 1) placeFixed(r_.findBand(BandKind::Title));
    placeFixed(r_.findBand(BandKind::ColumnHeader));
    bodyStart_ = y_;
}

void Engine::finishPage(bool last) {
    Band* footer = r_.findBand(BandKind::PageFooter);
    if (footer == nullptr || (last && !r_.pageFooterOnLastPage)) return;
    auto inst = resolve(*footer);
    if (!inst) return;
    const double h = inst->height;
    // The footer hangs from the bottom margin, wherever the body ended: with the bottom at 1000
    // and a height of 40 it starts at 960.
    putOnPage(*inst, pageBottom_ - h);
}

void Engine::place(BandInstance inst) {
    // On a page that has no body yet the request is already met, and a break would leave a page
    // with headers alone.
    if (inst.forceNewPage && pageHasBody_) {
        finishPage(false);
        startPage();
    }
    // With the body ending at 900, a band of 30 at 880 moves to the next page. One at the very top
    // of the body stays even if it is too tall, since a new page would offer no more room.
    if (y_ > bodyStart_ + kEpsilon && y_ + inst.height > bodyBottom_ + kEpsilon) {
        finishPage(false);
        startPage();
    }
    const double h = inst.height;
    putOnPage(inst, y_);
    y_ += h;
    pageHasBody_ = true;
}

void Engine::output(Band& band, bool forceNewPage) {
    auto inst = resolve(band);
    if (!inst) return;
    inst->forceNewPage = inst->forceNewPage || forceNewPage;
    // Items keep the values of the row they were resolved on, so placing them later does not
    // change what they print.
    if (buffering_) buffer_.push_back(std::move(*inst));
    else place(std::move(*inst));
}

// Places the bands of a group that is to stay together.
void Engine::flush() {
    buffering_ = false;
    double total = 0;
    for (const BandInstance& b : buffer_) total += b.height;
    // If the first band asks for a new page, place makes the break; a second one here is not
    // needed.
    const bool forced = !buffer_.empty() && buffer_.front().forceNewPage;
    // The block moves only if it fits on one page. With a body of 800 and 500 used, a block of 400
    // moves, while one of 900 starts here and breaks between its bands.
    if (!forced && pageHasBody_ && y_ + total > bodyBottom_ + kEpsilon &&
        total <= bodyBottom_ - bodyStart_ + kEpsilon) {
        finishPage(false);
        startPage();
    }
    for (BandInstance& b : buffer_) place(std::move(b));
    buffer_.clear();
}

void Engine::resolveDeferred() {
    const int count = int(doc_.pages.size());
    for (PlacedDeferred& pd : deferred_) {
        const int number = int(pd.page) + 1;
        std::string value;
        switch (pd.d.data) {
        case SystemData::PageNumber: value = std::to_string(number); break;
        case SystemData::PageCount: value = std::to_string(count); break;
        default: value = std::to_string(number) + " de " + std::to_string(count); break;
        }
        // Items are only ever added to a page, so the index saved when the band was placed still
        // points to the same one.
        PageItem& item = doc_.pages[pd.page].items[pd.d.item];
        TextSetting ts = pd.d.setting;
        // A zero range makes setText align the lines to the frame it fits to the final text.
        if (ts.autoSize) { ts.alignLeft = 0; ts.alignWidth = 0; }
        setText(item, pd.d.prefix + value, ts);
    }
}

// Expects the source on its first row, where layout puts it, and leaves it at the end.
void Engine::run() {
    RowSource* src = r_.dataSet;
    startPage();
    const auto& groups = r_.groups();
    const std::size_t n = groups.size();
    Band* detail = r_.findBand(BandKind::Detail);
    if (src == nullptr) {
        // Without a source the detail prints once, as number 1.
        if (detail) { detailNumber_ = 1; output(*detail); }
    } else {
        auto keyOf = [&](std::size_t i) {
            const Group& g = *groups[i];
            if (g.key) return g.key(*src);
            std::string k;
            // A separator after each field keeps ("ab", "c") and ("a", "bc") from giving the same
            // key.
            for (const std::string& f : g.fields) { k += src->displayText(f); k += '\x1f'; }
            return k;
        };
        std::vector<std::string> current(n);
        // An empty key equals the initial value in current, so the first row needs this flag to
        // open its groups.
        bool firstRow = true;
        while (!src->eof()) {
            std::size_t from = n;
            for (std::size_t i = 0; i < n; ++i) {
                const std::string k = keyOf(i);
                // Finds the outermost group whose key changed. Those inside it start again even if
                // their own key is the same: a new city reopens its streets although the street's
                // name is repeated.
                if (from == n && (firstRow || k != current[i])) from = i;
                if (from <= i) current[i] = k;
            }
            for (std::size_t i = from; i < n; ++i) {
                Group& g = *groups[i];
                // The outermost such group owns the buffer; inner ones just add to it, and their
                // own footers do not flush it.
                if (g.keepTogether && !buffering_) { buffering_ = true; bufferOwner_ = i; }
                // The first row is left out, since the report already starts on a new page.
                if (g.hasHeader()) output(g.header(), g.newPage && !firstRow);
            }
            // Counts over the whole report, not per group. Headers above have printed by now, so a
            // detail number in one shows the row before.
            ++detailNumber_;
            if (detail) output(*detail);
            // The next row has to be seen before it is known which groups end with this one.
            src->next();
            firstRow = false;
            if (n == 0) continue;
            std::size_t ends = n;
            if (src->eof()) ends = 0;
            else
                for (std::size_t i = 0; i < n; ++i)
                    if (keyOf(i) != current[i]) { ends = i; break; }
            if (ends == n) continue;
            // Footers read the last row of their group, so the source steps back for them and then
            // forward again. One that cannot go back leaves them on the following row, or at the
            // end.
            const bool back = src->canGoBack();
            if (back) src->prior();
            // Inner groups close before the ones around them. The buffer is flushed after its
            // owner's footer, so that the footer stays with the block.
            for (std::size_t i = n; i-- > ends;) {
                Group& g = *groups[i];
                if (g.hasFooter()) output(g.footer());
                if (buffering_ && bufferOwner_ == i) flush();
            }
            if (back) src->next();
        }
    }
    if (buffering_) flush();
    // The summary and the last footer read the last row, as the groups' footers do.
    const bool back = src != nullptr && detailNumber_ > 0 && src->eof() && src->canGoBack();
    // The step forward below undoes this one after the last footer, so the source ends where the
    // loop left it.
    if (back) src->prior();
    if (Band* summary = r_.findBand(BandKind::Summary)) output(*summary);
    finishPage(true);
    if (back) src->next();
    // Has to come last: the summary may still have added a page, and the final footer may hold a
    // page number.
    resolveDeferred();
}

} // namespace

Document layout(Report& report) {
    Metrics::instance();
    Document doc;
    doc.page = report.page;
    doc.title = report.title;
    doc.printedAt = core::Clock::now();
    bool print = true;
    if (report.beforePrint) report.beforePrint(report, print);
    // Refusing the print gives a document without pages, and afterPrint is not called.
    if (!print) return doc;
    // The page set-up may have been changed by the hook.
    doc.page = report.page;
    if (report.dataSet) {
        // Comes after the hook, which may still have changed the data set.
        report.dataSet->first();
        // With printIfEmpty an empty source still gives headers, summary and footer, but no
        // detail.
        if (report.dataSet->eof() && !report.printIfEmpty) return doc;
    }
    Engine engine(report, doc);
    engine.run();
    // Puts the source back on its first row, so that afterPrint and a later layout do not find it
    // at the end.
    if (report.dataSet) report.dataSet->first();
    if (report.afterPrint) report.afterPrint(report);
    return doc;
}

} // namespace report
