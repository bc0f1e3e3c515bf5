// Reading and writing report templates (XML, pugixml).
#include "report/template.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/errors.h"

namespace report {

namespace {

constexpr const char* kRoot = "report-template";
// Extra first column of the joined rows, holding the master row's ordinal. The other columns are
// named "SOURCE.COLUMN" with a dot, so none of them can clash with it.
constexpr const char* kMasterKey = "#MASTER";

// Changes ASCII letters only. The bytes of accented UTF-8 letters stay as they are, so names that
// differ in the case of such a letter do not match.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Being noreturn, it can end a function such as parseName that must otherwise return a value.
[[noreturn]] void fail(const std::string& what) {
    throw core::Exception("Modelo de relatório inválido: " + what);
}

// One word of the format and the enum value it stands for, kept as int so that one struct serves
// every enum. The same tables drive reading and writing, so a word added to one works in both
// directions.
struct Names {
    const char* name;
    int value;
};

// The match is exact, including case: with kAlign, "center" gives Alignment::Center while "Center"
// fails. The caller names E, since it cannot be deduced from the arguments; N comes from the
// table.
template <class E, std::size_t N>
E parseName(const char* text, const Names (&table)[N], const char* attribute) {
    for (const auto& n : table)
        if (std::string_view(text) == n.name) return E(n.value);
    fail(std::string("valor \"") + text + "\" desconhecido em " + attribute + ".");
}

// A value that the table does not list is written as the table's first entry, so which entry
// stands first matters.
template <class E, std::size_t N>
const char* nameOf(E value, const Names (&table)[N]) {
    for (const auto& n : table)
        if (n.value == int(value)) return n.name;
    return table[0].name;
}

const Names kPapers[] = {{"A4", int(PaperSize::A4)},         {"A3", int(PaperSize::A3)},
                         {"A5", int(PaperSize::A5)},         {"Letter", int(PaperSize::Letter)},
                         {"Legal", int(PaperSize::Legal)},   {"Custom", int(PaperSize::Custom)}};
const Names kBands[] = {{"title", int(BandKind::Title)},         {"page-header", int(BandKind::PageHeader)},
                        {"column-header", int(BandKind::ColumnHeader)}, {"detail", int(BandKind::Detail)},
                        {"summary", int(BandKind::Summary)},     {"page-footer", int(BandKind::PageFooter)}};
const Names kAlign[] = {{"left", int(Alignment::Left)}, {"center", int(Alignment::Center)},
                        {"right", int(Alignment::Right)}};
const Names kSys[] = {{"page-number", int(SystemData::PageNumber)},   {"page-count", int(SystemData::PageCount)},
                      {"page-of-count", int(SystemData::PageOfCount)}, {"date", int(SystemData::Date)},
                      {"time", int(SystemData::Time)},                 {"date-time", int(SystemData::DateTime)},
                      {"detail-number", int(SystemData::DetailNumber)}, {"title", int(SystemData::ReportTitle)}};
const Names kShapes[] = {{"horizontal-line", int(ShapeKind::HorizontalLine)},
                         {"vertical-line", int(ShapeKind::VerticalLine)},
                         {"rectangle", int(ShapeKind::Rectangle)},
                         {"round-rect", int(ShapeKind::RoundRect)},
                         {"ellipse", int(ShapeKind::Ellipse)}};
const Names kCodes[] = {{"code128", int(BarcodeType::Code128)}, {"interleaved2of5", int(BarcodeType::Interleaved2of5)},
                        {"code39", int(BarcodeType::Code39)},   {"ean13", int(BarcodeType::Ean13)},
                        {"qrcode", int(BarcodeType::QrCode)},   {"datamatrix", int(BarcodeType::DataMatrix)},
                        {"pdf417", int(BarcodeType::Pdf417)}};

// The fallback is already in report units and is returned unconverted; only text from the template
// goes through mmToUnits.
double mm(const pugi::xml_node& n, const char* attribute, double fallbackUnits) {
    pugi::xml_attribute a = n.attribute(attribute);
    if (!a) return fallbackUnits;
    char* end = nullptr;
    double v = std::strtod(a.value(), &end);
    // The whole text must be a number. "12.5" passes, "12.5mm" fails because parsing stops at the
    // 'm', and an empty value fails because nothing was read.
    if (end == a.value() || *end != '\0') fail(std::string("medida \"") + a.value() + "\" em " + attribute + ".");
    return mmToUnits(v);
}

// Three decimals keep a thousandth of a millimetre, so a measure written and read again can move
// by up to half of that.
std::string mmText(double units) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", unitsToMm(units));
    return buf;
}

Color parseColor(const char* text) {
    std::string_view t(text);
    if (t == "transparent") return colors::transparent;
    if (t.size() != 7 || t[0] != '#') fail(std::string("cor \"") + text + "\".");
    char* end = nullptr;
    unsigned long v = std::strtoul(text + 1, &end, 16);
    // Parsing has to reach the terminator: "#12345G" has the right length but stops at the 'G' and
    // is refused.
    if (*end != '\0') fail(std::string("cor \"") + text + "\".");
    return Color::rgb(std::uint32_t(v));
}

// Alpha 0 becomes the word "transparent". Any other alpha is dropped, so reading the text back
// restores red, green and blue only.
std::string colorText(const Color& c) {
    if (c.a == 0) return "transparent";
    // The '#', six hexadecimal digits and the terminator fill the eight bytes exactly.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

// Sides add up: "top,left" sets two of them, and "all" replaces whatever came before it. Empty
// parts are skipped, so an empty text leaves the default frame. Spaces are not trimmed, so "top,
// left" fails on " left".
Frame parseFrame(const char* text) {
    Frame f;
    std::stringstream in(text);
    std::string side;
    while (std::getline(in, side, ',')) {
        if (side == "all") f = Frame::all();
        else if (side == "top") f.top = true;
        else if (side == "bottom") f.bottom = true;
        else if (side == "left") f.left = true;
        else if (side == "right") f.right = true;
        else if (!side.empty()) fail("lado de moldura \"" + side + "\".");
    }
    return f;
}

// Sides are listed one by one, never as "all". Four sides give "top,bottom,left,right", which
// parseFrame accepts.
std::string frameText(const Frame& f) {
    std::string s;
    auto add = [&](bool on, const char* n) { if (on) s += (s.empty() ? "" : ",") + std::string(n); };
    add(f.top, "top");
    add(f.bottom, "bottom");
    add(f.left, "left");
    add(f.right, "right");
    return s;
}

// Turns band elements into bands and printables. It keeps a reference to the report because
// column() checks fields against its source and detailSource, so both must be set before a band is
// read.
class Reader {
public:
    Reader(TemplateReport& out) : out_(out) {}

    void readBand(const pugi::xml_node& node, Band& band) {
        band.height = mm(node, "height", band.height);
        band.forceNewPage = node.attribute("new-page").as_bool(false);
        if (auto c = node.attribute("color")) band.color = parseColor(c.value());
        for (pugi::xml_node p : node.children()) {
            // Nodes that are not elements, such as text between the items, are passed over; an
            // unknown element fails in readPrintable.
            if (p.type() != pugi::node_element) continue;
            readPrintable(p, band);
        }
    }

private:
    void place(const pugi::xml_node& n, Printable& p) {
        // A missing position means 0, while a missing size keeps the default of the printable's
        // own type.
        p.left = mm(n, "left", 0);
        p.top = mm(n, "top", 0);
        p.width = mm(n, "width", p.width);
        p.height = mm(n, "height", p.height);
        if (auto f = n.attribute("frame")) p.frame = parseFrame(f.value());
    }
    // Absent family, size, colour and alignment keep the printable's defaults, but the flags are
    // set on each call and become false when their attribute is missing.
    void text(const pugi::xml_node& n, TextPrintable& t) {
        if (auto a = n.attribute("font")) t.font.family = a.value();
        t.font.size = n.attribute("size").as_double(t.font.size);
        t.font.bold = n.attribute("bold").as_bool(false);
        t.font.italic = n.attribute("italic").as_bool(false);
        t.font.underline = n.attribute("underline").as_bool(false);
        if (auto a = n.attribute("color")) t.font.color = parseColor(a.value());
        if (auto a = n.attribute("align")) t.alignment = parseName<Alignment>(a.value(), kAlign, "align");
        t.wordWrap = n.attribute("wrap").as_bool(false);
        t.autoStretch = n.attribute("stretch").as_bool(false);
        t.autoSize = n.attribute("auto-size").as_bool(false);
    }
    // Builds the name under which fillRows stores the column. With source "Orders" and column "id"
    // the result is "ORDERS.ID"; without a source attribute the report's top-level source is used.
    // The source is checked here, the existence of the column is not.
    std::string column(const pugi::xml_node& n) {
        std::string source = n.attribute("source").as_string(out_.source.c_str());
        std::string col = n.attribute("column").as_string();
        if (col.empty()) fail("campo sem coluna.");
        if (upper(source) != upper(out_.source) && upper(source) != upper(out_.detailSource))
            fail("o campo " + col + " usa a fonte \"" + source + "\", que o relatório não usa.");
        return upper(source) + "." + upper(col);
    }

    // Each branch first adds the item to the band and then fills it through the returned
    // reference. If an attribute is bad, the exception leaves loadReportTemplate, whose unique_ptr
    // releases the half-built report.
    void readPrintable(const pugi::xml_node& n, Band& band) {
        std::string kind = n.name();
        std::string name = n.attribute("name").as_string();
        if (kind == "label") {
            auto& l = band.add<Label>(name);
            place(n, l);
            text(n, l);
            l.caption = n.attribute("caption").as_string();
        } else if (kind == "field") {
            auto& f = band.add<DBText>(name);
            place(n, f);
            text(n, f);
            f.field = column(n);
            f.displayFormat = n.attribute("format").as_string();
        } else if (kind == "system") {
            auto& s = band.add<SysData>(name);
            place(n, s);
            text(n, s);
            s.data = parseName<SystemData>(n.attribute("data").as_string("page-number"), kSys, "data");
            s.text = n.attribute("text").as_string();
            s.format = n.attribute("format").as_string();
        } else if (kind == "shape") {
            auto& s = band.add<Shape>(name);
            place(n, s);
            s.shape = parseName<ShapeKind>(n.attribute("kind").as_string("horizontal-line"), kShapes, "kind");
            s.penWidth = mm(n, "pen-width", s.penWidth);
            // Here "color" is the outline and "fill" the interior, whereas for text items "color"
            // is the font colour.
            if (auto a = n.attribute("color")) s.pen = parseColor(a.value());
            if (auto a = n.attribute("fill")) s.brush = parseColor(a.value());
        } else if (kind == "barcode") {
            auto& b = band.add<Barcode>(name);
            place(n, b);
            b.symbology = parseName<BarcodeType>(n.attribute("symbology").as_string("code128"), kCodes, "symbology");
            b.data = n.attribute("data").as_string();
            // column() fails when the attribute is missing, so it is called only when the barcode
            // is bound to a column; otherwise the literal data stands alone.
            if (n.attribute("column")) b.field = column(n);
            b.showText = n.attribute("show-text").as_bool(false);
        } else {
            fail("elemento <" + kind + "> desconhecido na banda.");
        }
    }

    TemplateReport& out_;
};

// Joins master and detail rows into the one flat table the report iterates. If master A has
// details x and y and master B has none, the rows are (1, A, x), (1, A, y) and (2, B, empty).
// Without a detail source there is one row per master row.
void fillRows(TemplateReport& out, const std::vector<TemplateSource>& sources, const TemplateFetch& fetch) {
    // Names are compared without regard to ASCII case and the first match wins. The pointer refers
    // into `sources`, which outlives this call.
    auto find = [&](const std::string& name) -> const TemplateSource* {
        for (const auto& s : sources)
            if (upper(s.name) == upper(name)) return &s;
        return nullptr;
    };
    const TemplateSource* master = find(out.source);
    if (!master) fail("a fonte \"" + out.source + "\" não é uma consulta do modelo.");
    // A source that has a master needs that master's current row for its fetch, so it cannot be
    // the top-level one.
    if (!master->master.empty()) fail("a fonte \"" + out.source + "\" é o detalhe de \"" + master->master + "\".");
    const TemplateSource* detail = nullptr;
    if (!out.detailSource.empty()) {
        detail = find(out.detailSource);
        if (!detail) fail("a fonte \"" + out.detailSource + "\" não é uma consulta do modelo.");
        // Being a detail of some source is not enough: its master has to be the very source this
        // report runs on.
        if (upper(detail->master) != upper(master->name))
            fail("a fonte \"" + out.detailSource + "\" não é detalhe de \"" + out.source + "\".");
    }

    MemoryRowSource masterRows = fetch(master->name, {});
    const std::string mp = upper(master->name) + ".";
    const std::string dp = detail ? upper(detail->name) + "." : std::string();
    std::vector<std::string> columns{kMasterKey};
    for (const auto& c : masterRows.columns()) columns.push_back(mp + upper(c));
    // The detail's columns become known only with its first fetch, which needs a master row. That
    // is why they join `columns` after the loop and the rows are collected here meanwhile.
    std::vector<std::string> detailColumns;
    bool detailColumnsKnown = false;
    std::vector<std::vector<core::Variant>> rows;

    int ordinal = 0;
    for (masterRows.first(); !masterRows.eof(); masterRows.next()) {
        ++ordinal;
        std::map<std::string, core::Variant> values;
        // The ordinal goes first to line up with kMasterKey at the front of `columns`.
        std::vector<core::Variant> head{ordinal};
        for (const auto& c : masterRows.columns()) {
            // `values` is handed to the detail fetch as its parameters, while `head` carries the
            // same values into the joined rows.
            values[upper(c)] = masterRows.value(c);
            head.push_back(masterRows.value(c));
        }
        if (!detail) {
            rows.push_back(std::move(head));
            continue;
        }
        // The detail source is fetched once for each master row, so the number of fetches grows
        // with the master rows.
        MemoryRowSource detailRows = fetch(detail->name, values);
        // The first detail fetch fixes the column layout for all the rows. Later fetches are read
        // by name, so another column order does no harm and a missing column yields an empty
        // value.
        if (!detailColumnsKnown) {
            detailColumns = detailRows.columns();
            detailColumnsKnown = true;
        }
        bool any = false;
        for (detailRows.first(); !detailRows.eof(); detailRows.next()) {
            any = true;
            // Copied rather than moved, because the next detail of the same master needs `head`
            // again.
            std::vector<core::Variant> row = head;
            for (const auto& c : detailColumns)
                row.push_back(detailRows.hasField(c) ? detailRows.value(c) : core::Variant());
            rows.push_back(std::move(row));
        }
        if (!any) rows.push_back(head);   // a master without details still prints
    }
    // The detail names go last, in the order in which the loop above appended their values.
    for (const auto& c : detailColumns) columns.push_back(dp + upper(c));
    // Must come before addRow: setColumns clears the rows, and addRow checks each row against the
    // column count.
    out.rows.setColumns(columns);
    for (auto& r : rows) {
        // Pads the master rows that had no details, since addRow refuses a row of another length.
        // With 3 master and 2 detail columns a full row has 1 + 3 + 2 = 6 values; a master alone
        // has 4 and gains two empty ones.
        r.resize(columns.size());
        out.rows.addRow(std::move(r));
    }
}

} // namespace

// Parses the whole text, so malformed XML answers false even if it begins with the right root
// element.
bool isReportTemplate(std::string_view text) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) return false;
    return std::string_view(doc.document_element().name()) == kRoot;
}

// Works in a fixed order: root attributes, page, master group, the remaining bands and groups,
// then the rows. The source names must come first because resolving fields depends on them.
std::unique_ptr<TemplateReport> loadReportTemplate(std::string_view text, const std::vector<TemplateSource>& sources,
                                                   const TemplateFetch& fetch) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()) || std::string_view(doc.document_element().name()) != kRoot)
        throw core::Exception(
            "O modelo não está no formato de relatório deste sistema (XML <report-template>). "
            "Modelos de outros geradores de relatório não são convertidos.");
    pugi::xml_node root = doc.document_element();
    // A template without a version attribute counts as version 1.
    if (root.attribute("version").as_int(1) != 1)
        fail(std::string("versão ") + root.attribute("version").value() + " não suportada.");

    auto out = std::make_unique<TemplateReport>();
    Report& r = out->report;
    out->source = root.attribute("source").as_string();
    out->detailSource = root.attribute("detail-source").as_string();
    if (out->source.empty()) fail("falta a fonte de dados (atributo source).");
    r.title = root.attribute("title").as_string();
    r.printIfEmpty = root.attribute("print-if-empty").as_bool(true);

    // Without a page element the report keeps its own page defaults; with one, a missing paper
    // means A4 and a missing orientation means portrait.
    if (pugi::xml_node page = root.child("page")) {
        r.page.paper = parseName<PaperSize>(page.attribute("paper").as_string("A4"), kPapers, "paper");
        // Page sizes and margins are taken as plain numbers, without the conversion mm() applies
        // to bands and items. saveReportTemplate writes them back the same way.
        r.page.paperWidth = page.attribute("width").as_double(r.page.paperWidth);
        r.page.paperHeight = page.attribute("height").as_double(r.page.paperHeight);
        std::string o = page.attribute("orientation").as_string("portrait");
        if (o != "portrait" && o != "landscape") fail("orientação \"" + o + "\".");
        r.page.orientation = o == "landscape" ? Orientation::Landscape : Orientation::Portrait;
        r.page.leftMargin = page.attribute("left").as_double(r.page.leftMargin);
        r.page.topMargin = page.attribute("top").as_double(r.page.topMargin);
        r.page.rightMargin = page.attribute("right").as_double(r.page.rightMargin);
        r.page.bottomMargin = page.attribute("bottom").as_double(r.page.bottomMargin);
    }

    Reader reader(*out);
    // The master group is added before any group of the template, so it is the first in the list,
    // where saveReportTemplate looks for it. It groups on the ordinal, so two neighbouring master
    // rows with equal values still form separate groups.
    if (!out->detailSource.empty()) {
        Group& g = r.addGroup("master");
        g.fields = {kMasterKey};
        if (auto h = root.child("master-header")) reader.readBand(h, g.header());
        if (auto f = root.child("master-footer")) reader.readBand(f, g.footer());
        // If there is no master-header, child() gives a null node whose attributes read as absent,
        // and the result is false.
        g.newPage = root.child("master-header").attribute("group-new-page").as_bool(false);
    }
    for (pugi::xml_node n : root.children()) {
        std::string kind = n.name();
        if (kind == "band") {
            BandKind k = parseName<BandKind>(n.attribute("kind").as_string(), kBands, "kind");
            reader.readBand(n, r.band(k));
        } else if (kind == "group") {
            Group& g = r.addGroup(n.attribute("name").as_string());
            std::stringstream in(n.attribute("fields").as_string());
            std::string f;
            // With source "Orders", "city,,state" gives ORDERS.CITY and ORDERS.STATE; the empty
            // part is skipped. The names must have this form to match the columns built by
            // fillRows.
            while (std::getline(in, f, ','))
                if (!f.empty()) {
                    std::string source = n.attribute("source").as_string(out->source.c_str());
                    g.fields.push_back(upper(source) + "." + upper(f));
                }
            g.newPage = n.attribute("new-page").as_bool(false);
            g.keepTogether = n.attribute("keep-together").as_bool(false);
            if (auto h = n.child("header")) reader.readBand(h, g.header());
            if (auto ft = n.child("footer")) reader.readBand(ft, g.footer());
        } else if (kind != "page" && kind != "master-header" && kind != "master-footer" &&
                   n.type() == pugi::node_element) {
            fail("elemento <" + kind + "> desconhecido.");
        }
    }
    // Data is fetched only after the layout has been read completely, so a mistake in a band or
    // group is reported before any source is queried.
    fillRows(*out, sources, fetch);
    // The report points at the rows inside the same object. The TemplateReport therefore stays on
    // the heap behind its unique_ptr; a copy of it would still point at the rows of the first one.
    r.dataSet = &out->rows;
    return out;
}

namespace {

// A field's source as the template names it: a source read back from a
// template (upper-case) takes the spelling of the report's source or detail
// source, so that a template loaded and written again is the same text.
std::string nomeFonte(const std::string& lido, const std::string& source, const std::string& detailSource) {
    // With source "Orders", a field read back as "ORDERS" is written as "Orders". A name that
    // matches neither source is returned unchanged.
    if (upper(lido) == upper(source)) return source;
    if (!detailSource.empty() && upper(lido) == upper(detailSource)) return detailSource;
    return lido;
}

// Counterpart of Reader::readBand. Most optional attributes are left out when they hold the value
// the reader assumes in their absence, which keeps the template short.
void writeBand(pugi::xml_node n, const Band& band, const std::string& source, const std::string& detailSource) {
    n.append_attribute("height") = mmText(band.height).c_str();
    if (band.forceNewPage) n.append_attribute("new-page") = true;
    if (band.color.a != 0) n.append_attribute("color") = colorText(band.color).c_str();
    for (const auto& p : band.printables()) {
        // Empty until a case of the switch creates the element. The lambdas below capture it by
        // reference, so they may be called only after that assignment.
        pugi::xml_node e;
        auto text = [&](const TextPrintable& t) {
            if (t.font.family != Font().family) e.append_attribute("font") = t.font.family.c_str();
            e.append_attribute("size") = t.font.size;
            if (t.font.bold) e.append_attribute("bold") = true;
            if (t.font.italic) e.append_attribute("italic") = true;
            if (t.font.underline) e.append_attribute("underline") = true;
            if (!(t.font.color == colors::black)) e.append_attribute("color") = colorText(t.font.color).c_str();
            if (t.alignment != Alignment::Left) e.append_attribute("align") = nameOf(t.alignment, kAlign);
            if (t.wordWrap) e.append_attribute("wrap") = true;
            if (t.autoStretch) e.append_attribute("stretch") = true;
            if (t.autoSize) e.append_attribute("auto-size") = true;
        };
        auto field = [&](const std::string& f) {
            // Splits at the first dot: "ORDERS.ID" gives source ORDERS and column ID. A name
            // without a dot is written whole, under the report's source.
            auto dot = f.find('.');
            e.append_attribute("source") =
                (dot == std::string::npos ? source : nomeFonte(f.substr(0, dot), source, detailSource)).c_str();
            e.append_attribute("column") = (dot == std::string::npos ? f : f.substr(dot + 1)).c_str();
        };
        switch (p->type()) {
        case Printable::Type::Label: {
            auto& l = static_cast<const Label&>(*p);
            e = n.append_child("label");
            e.append_attribute("caption") = l.caption.c_str();
            text(l);
            break;
        }
        case Printable::Type::DBText: {
            auto& f = static_cast<const DBText&>(*p);
            e = n.append_child("field");
            field(f.field);
            if (!f.displayFormat.empty()) e.append_attribute("format") = f.displayFormat.c_str();
            text(f);
            break;
        }
        case Printable::Type::SysData: {
            auto& s = static_cast<const SysData&>(*p);
            e = n.append_child("system");
            e.append_attribute("data") = nameOf(s.data, kSys);
            if (!s.text.empty()) e.append_attribute("text") = s.text.c_str();
            if (!s.format.empty()) e.append_attribute("format") = s.format.c_str();
            text(s);
            break;
        }
        case Printable::Type::Shape: {
            auto& s = static_cast<const Shape&>(*p);
            e = n.append_child("shape");
            e.append_attribute("kind") = nameOf(s.shape, kShapes);
            e.append_attribute("pen-width") = mmText(s.penWidth).c_str();
            if (!(s.pen == colors::black)) e.append_attribute("color") = colorText(s.pen).c_str();
            if (s.brush.a != 0) e.append_attribute("fill") = colorText(s.brush).c_str();
            break;
        }
        case Printable::Type::Barcode: {
            auto& b = static_cast<const Barcode&>(*p);
            e = n.append_child("barcode");
            e.append_attribute("symbology") = nameOf(b.symbology, kCodes);
            // Either the column or the literal data is written, never both; a bound field takes
            // precedence.
            if (!b.field.empty()) field(b.field);
            else e.append_attribute("data") = b.data.c_str();
            if (b.showText) e.append_attribute("show-text") = true;
            break;
        }
        default:
            // The reader has no element for other types, so saving stops here rather than dropping
            // the item from the template.
            throw core::Exception("Modelo de relatório: o item " + p->name +
                                  " não tem representação no formato de modelos.");
        }
        // Name and place first in the element, for reading ease.
        auto first = e.first_attribute();
        auto put = [&](const char* a, const std::string& v) {
            if (first) e.insert_attribute_before(a, first) = v.c_str();
            else e.append_attribute(a) = v.c_str();
        };
        if (!p->name.empty()) put("name", p->name);
        put("left", mmText(p->left));
        put("top", mmText(p->top));
        put("width", mmText(p->width));
        put("height", mmText(p->height));
        if (p->frame.any()) e.append_attribute("frame") = frameText(p->frame).c_str();
    }
}

} // namespace

// Counterpart of loadReportTemplate for the layout; the rows are not written. Optional root
// attributes appear only when they differ from what the loader assumes, so print-if-empty is
// written only when false.
std::string saveReportTemplate(const Report& r, const std::string& source, const std::string& detailSource) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(kRoot);
    root.append_attribute("version") = 1;
    root.append_attribute("source") = source.c_str();
    if (!detailSource.empty()) root.append_attribute("detail-source") = detailSource.c_str();
    if (!r.title.empty()) root.append_attribute("title") = r.title.c_str();
    if (!r.printIfEmpty) root.append_attribute("print-if-empty") = false;
    pugi::xml_node page = root.append_child("page");
    page.append_attribute("paper") = nameOf(r.page.paper, kPapers);
    // Only custom paper carries its measures; for the others the loader keeps the page's default
    // width and height.
    if (r.page.paper == PaperSize::Custom) {
        page.append_attribute("width") = r.page.paperWidth;
        page.append_attribute("height") = r.page.paperHeight;
    }
    page.append_attribute("orientation") = r.page.orientation == Orientation::Landscape ? "landscape" : "portrait";
    page.append_attribute("left") = r.page.leftMargin;
    page.append_attribute("top") = r.page.topMargin;
    page.append_attribute("right") = r.page.rightMargin;
    page.append_attribute("bottom") = r.page.bottomMargin;

    // With a detail source the first group is taken to be the master group. It goes out as
    // master-header and master-footer, without its key field, which the loader supplies itself. A
    // caller that passes detailSource must have that group in first place.
    std::size_t firstGroup = 0;
    if (!detailSource.empty() && !r.groups().empty()) {
        const Group& g = *r.groups().front();
        // The check comes first so that header() is called only on a group that has one. The cast
        // is needed because `g` is const here and header() is called on a non-const Group.
        if (g.hasHeader())
            writeBand(root.append_child("master-header"), const_cast<Group&>(g).header(), source, detailSource);
        if (g.hasFooter())
            writeBand(root.append_child("master-footer"), const_cast<Group&>(g).footer(), source, detailSource);
        firstGroup = 1;
    }
    // A fixed order makes the text independent of the order in which the bands were added to the
    // report.
    const BandKind order[] = {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader,
                              BandKind::Detail, BandKind::Summary, BandKind::PageFooter};
    for (BandKind k : order) {
        const Band* b = r.findBand(k);
        // A band the report does not have leaves no element behind.
        if (!b) continue;
        pugi::xml_node n = root.append_child("band");
        n.append_attribute("kind") = nameOf(k, kBands);
        writeBand(n, *b, source, detailSource);
    }
    // Starts at 1 when the master group has been written above, so that it does not appear a
    // second time as an ordinary group.
    for (std::size_t i = firstGroup; i < r.groups().size(); ++i) {
        Group& g = *r.groups()[i];
        pugi::xml_node n = root.append_child("group");
        if (!g.name.empty()) n.append_attribute("name") = g.name.c_str();
        std::string fields;
        for (const auto& f : g.fields) {
            auto dot = f.find('.');
            fields += (fields.empty() ? "" : ",") + (dot == std::string::npos ? f : f.substr(dot + 1));
        }
        n.append_attribute("fields") = fields.c_str();
        if (g.newPage) n.append_attribute("new-page") = true;
        if (g.keepTogether) n.append_attribute("keep-together") = true;
        if (g.hasHeader()) writeBand(n.append_child("header"), g.header(), source, detailSource);
        if (g.hasFooter()) writeBand(n.append_child("footer"), g.footer(), source, detailSource);
    }
    std::ostringstream out;
    // Indents by two spaces per level; with its default format pugixml also puts an XML
    // declaration at the top.
    doc.save(out, "  ");
    return out.str();
}

} // namespace report
