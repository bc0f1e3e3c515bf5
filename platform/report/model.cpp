/*
 * Turns page settings into sheet sizes, checks and stores pictures, and builds and prints the
 * report model. A report owns its bands and groups, each band owns its printables, and name
 * lookups walk that tree. Printing first lays the report out into a document, then hands it to the
 * PDF export, the printer or a viewer. The viewer is a single handler shared by the whole process,
 * and it has to be installed before a report can go to the screen.
 */
#include "report/model.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <utility>

#include "core/errors.h"
#include "core/utf.h"
#include "report/document.h"
#include "report/output.h"
#include "report/qt_internal.h"

namespace report {

namespace {

struct PaperMm { double w, h; };

PaperMm paperMm(const PageSetup& p) {
    switch (p.paper) {
    case PaperSize::A4: return {210, 297};
    case PaperSize::A3: return {297, 420};
    case PaperSize::A5: return {148, 210};
    case PaperSize::Letter: return {215.9, 279.4};
    case PaperSize::Legal: return {215.9, 355.6};
    case PaperSize::Custom: return {p.paperWidth, p.paperHeight};
    }
    return {210, 297};
}

PreviewHandler& previewHandler() {
    static PreviewHandler handler;
    return handler;
}

} // namespace

// A custom size prints as given in portrait and turned in landscape.
double PageSetup::widthMm() const {
    // The sides are swapped without looking at which is longer: in landscape a custom 200 x 300
    // sheet is 300 wide, but a 300 x 200 one comes out 200 wide.
    const PaperMm s = paperMm(*this);
    return orientation == Orientation::Portrait ? s.w : s.h;
}

double PageSetup::heightMm() const {
    const PaperMm s = paperMm(*this);
    return orientation == Orientation::Portrait ? s.h : s.w;
}

const char* bandKindName(BandKind kind) {
    switch (kind) {
    case BandKind::Title: return "Title";
    case BandKind::PageHeader: return "PageHeader";
    case BandKind::ColumnHeader: return "ColumnHeader";
    case BandKind::GroupHeader: return "GroupHeader";
    case BandKind::Detail: return "Detail";
    case BandKind::GroupFooter: return "GroupFooter";
    case BandKind::Summary: return "Summary";
    case BandKind::PageFooter: return "PageFooter";
    }
    return "?";
}

// ---------------------------------------------------------------- Image

void Image::setPicture(core::Bytes bytes) {
    detail::ensureGuiApplication();
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // canRead looks at the format and does not decode the whole picture. Throwing before the
    // assignment below is what keeps the current picture on failure.
    if (bytes.empty() || !reader.canRead())
        throw core::Exception("The picture is not in a readable image format");
    // A new shared block replaces the old one, so whoever still holds the previous picture keeps
    // it unchanged.
    picture_ = std::make_shared<const core::Bytes>(std::move(bytes));
}

void Image::loadFromFile(const std::string& path) {
    QFile f(detail::qs(path));
    if (!f.open(QIODevice::ReadOnly)) throw core::Exception("Cannot open the picture file \"" + path + "\"");
    const QByteArray data = f.readAll();
    core::Bytes bytes(data.begin(), data.end());
    // The error is raised again with the path, which setPicture does not know.
    try {
        setPicture(std::move(bytes));
    } catch (const core::Exception&) {
        throw core::Exception("The file \"" + path + "\" is not a readable picture");
    }
}

// ---------------------------------------------------------------- Band

void Band::adopt(std::unique_ptr<Printable> p) {
    p->band_ = this;
    printables_.push_back(std::move(p));
}

// Erasing destroys the printable, so references to it obtained from add become invalid. A
// printable of another band is ignored.
void Band::remove(Printable& printable) {
    auto it = std::find_if(printables_.begin(), printables_.end(),
                           [&](const auto& p) { return p.get() == &printable; });
    if (it != printables_.end()) printables_.erase(it);
}

// Case does not matter and unnamed printables never match. Among duplicates the one added first
// wins.
Printable* Band::find(const std::string& printableName) const {
    const std::string key = core::upper(printableName);
    for (const auto& p : printables_)
        if (!p->name.empty() && core::upper(p->name) == key) return p.get();
    return nullptr;
}

double Band::rightmost() const {
    double r = 0;
    for (const auto& p : printables_) r = std::max(r, p->right());
    return r;
}

// After a single printable at left 0 with width 64, the next one starts at 74.
double Band::nextLeft() const { return printables_.empty() ? 0.0 : rightmost() + 10.0; }

Group::Group(Report* owner) : header_(BandKind::GroupHeader, owner), footer_(BandKind::GroupFooter, owner) {}

// ---------------------------------------------------------------- Report

Report::Report() = default;
Report::~Report() = default;

Band& Report::band(BandKind kind) {
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter)
        throw core::Exception("Group bands belong to a group: use addGroup");
    if (Band* b = findBand(kind)) return *b;
    // Bands are held by pointer, so references handed out earlier stay valid when the vector
    // grows.
    bands_.push_back(std::make_unique<Band>(kind, this));
    Band& b = *bands_.back();
    b.name = bandKindName(kind);
    return b;
}

bool Report::hasBand(BandKind kind) const { return findBand(kind) != nullptr; }

Band* Report::findBand(BandKind kind) const {
    for (const auto& b : bands_)
        if (b->kind() == kind) return b.get();
    return nullptr;
}

Group& Report::addGroup(std::string name) {
    groups_.push_back(std::make_unique<Group>(this));
    Group& g = *groups_.back();
    g.name = std::move(name);
    // Derived once: "Region" gives "RegionHeader", and a later change of the group's name does not
    // carry over.
    g.header().name = g.name + "Header";
    g.footer().name = g.name + "Footer";
    return g;
}

Printable* Report::find(const std::string& name) const {
    for (const auto& b : bands_)
        if (Printable* p = b->find(name)) return p;
    for (const auto& g : groups_) {
        if (Printable* p = g->header().find(name)) return p;
        if (Printable* p = g->footer().find(name)) return p;
    }
    return nullptr;
}

Document Report::prepare() { return layout(*this); }

void Report::print() {
    // The layout is done before the device options are checked, so a missing file name or viewer
    // throws only afterwards.
    Document doc = prepare();
    switch (device) {
    case OutputDevice::PdfFile:
        if (outputFileName.empty()) throw core::Exception("No output file name for the PDF");
        exportPdf(doc, outputFileName);
        break;
    case OutputDevice::Printer: {
        PrintOptions o;
        o.printerName = printerName;
        o.outputFile = outputFileName;
        o.copies = copies;
        printDocument(doc, o);
        break;
    }
    case OutputDevice::Screen:
        if (!previewHandler()) throw core::Exception("No report viewer is installed");
        previewHandler()(*this, doc);
        break;
    }
}

// Installing an empty handler removes the viewer, and printing to the screen throws again.
void setPreviewHandler(PreviewHandler handler) { previewHandler() = std::move(handler); }

} // namespace report
