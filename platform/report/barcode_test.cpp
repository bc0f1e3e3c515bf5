/*
 * Checks bar codes by sampling the drawn page once per module and comparing the result with zint's
 * own raster of the same data. The sheets are sized so that a module covers a whole number of
 * pixels at 96 dpi, which lets a sample fall at a known place inside each module. The linear code
 * is also decoded back to its digits from the widths of its bars and spaces, a check that does not
 * rest on zint. The remaining tests cover the text under the bars, one code per row, and the error
 * for data that cannot be encoded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include <zint.h>

#include "core/errors.h"
#include "report/document.h"
#include "report/output.h"

namespace report {
namespace {

// A symbol owns buffers allocated inside zint, so it has to go back through the library's own
// function.
struct SymbolDeleter { void operator()(zint_symbol* s) const { ZBarcode_Delete(s); } };
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// zint's own rendering of the data.
Symbol zintRaster(int symbology, const std::string& data, int option1 = -1) {
    Symbol s(ZBarcode_Create());
    s->symbology = symbology;
    // With -1 zint picks its default for the symbology.
    s->option_1 = option1;
    // Without the printed text the bitmap holds modules only, so a sample at half its height falls
    // on bars.
    s->show_hrt = 0;
    s->input_mode = UNICODE_MODE;
    const int rc = ZBarcode_Encode_and_Buffer(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                              int(data.size()), 0);
    // Codes below ZINT_ERROR are warnings, and the symbol is still usable.
    EXPECT_LT(rc, ZINT_ERROR) << s->errtxt;
    return s;
}

bool zintDark(const zint_symbol& s, int x, int y) {
    // Rows follow each other without padding, three bytes a pixel. In a bitmap 100 wide, (2, 1)
    // starts at byte (100 + 2) * 3 = 306. One channel is enough for black on white.
    const unsigned char* p = s.bitmap + (std::size_t(y) * std::size_t(s.bitmap_width) + std::size_t(x)) * 3;
    return p[0] < 128;
}

bool dark(const PageBitmap& b, int x, int y) { return (b.pixel(x, y) & 0xFF) < 128; }

// A sheet without margins holding one bar code of `widthUnits` x `heightUnits` at (10, 10).
struct BarcodeSheet {
    Report report;
    Barcode* code = nullptr;
    BarcodeSheet(BarcodeType type, const std::string& data, double widthUnits, double heightUnits) {
        report.page.paper = PaperSize::Custom;
        // The code starts at 10, so 10 units stay free on its right and 30 below: a 200 x 50 code
        // gets a 220 x 90 sheet.
        report.page.paperWidth = unitsToMm(widthUnits + 20);
        report.page.paperHeight = unitsToMm(heightUnits + 40);
        // With no margins, positions in the band are also positions on the page, and the samples
        // need no offset.
        report.page.leftMargin = report.page.rightMargin = report.page.topMargin = report.page.bottomMargin = 0;
        code = &report.detail().add<Barcode>("Codigo");
        code->symbology = type;
        code->data = data;
        code->left = code->top = 10;
        code->width = widthUnits;
        code->height = heightUnits;
    }
};

// Interleaved 2 of 5 read back from the widths of bars and spaces.
std::string decodeInterleaved2of5(const std::vector<int>& runs) {
    // The start has four elements and the stop three, so anything shorter cannot be a code.
    if (runs.size() < 7) return "?";
    // The start begins with a narrow bar, which gives the unit for the rest. With a unit of 1 the
    // limit is 1 * 3 / 2 = 1, so a width of 2 or more is wide.
    const int narrow = runs[0];
    auto wide = [&](int w) { return w > narrow * 3 / 2; };
    // The index is the digit and '1' marks a wide element; each digit has two wide ones out of
    // five.
    static const char* patterns[] = {"00110", "10001", "01001", "11000", "00101",
                                     "10100", "01100", "00011", "10010", "01010"};
    auto digitOf = [&](const std::string& p) {
        for (int d = 0; d < 10; ++d)
            if (p == patterns[d]) return char('0' + d);
        return '?';
    };
    std::string out;
    std::size_t i = 4;                    // after the start: four narrow elements
    // Ten elements carry two digits, so 44 digits make 4 + 220 + 3 = 227 runs.
    while (i + 10 <= runs.size() - 3) {   // before the stop: wide bar, narrow space, narrow bar
        std::string bars, spaces;
        // The bars hold the first digit of the pair and the spaces between them the second. For
        // "23" the bars read 01001 and the spaces 11000.
        for (int k = 0; k < 5; ++k) {
            bars += wide(runs[i + std::size_t(2 * k)]) ? '1' : '0';
            spaces += wide(runs[i + std::size_t(2 * k + 1)]) ? '1' : '0';
        }
        out += digitOf(bars);
        out += digitOf(spaces);
        i += 10;
    }
    return out;
}

TEST(Barcode, BankSlipCodeMatchesZintAndDecodesToItsDigits) {
    const std::string digits = "23799755200003700003381260007827139500006330";
    Symbol ref = zintRaster(BARCODE_C25INTER, digits);
    const int modules = ref->width;
    const int ppm = ref->bitmap_width / modules;
    ASSERT_EQ(ref->bitmap_width % modules, 0);

    // Two units a module come out as two pixels at 96 dpi.
    BarcodeSheet sheet(BarcodeType::Interleaved2of5, digits, modules * 2.0, 50);
    // Through a PNG file, as a reader would get it.
    const std::string png = ::testing::TempDir() + "velta-report-barcode.png";
    exportPng(sheet.report.prepare(), 0, png, 96);
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    PageBitmap bmp = renderPage(sheet.report.prepare(), 0, 96);

    std::string ours, theirs;
    for (int m = 0; m < modules; ++m) {
        // Takes the second pixel of module m, in row 35, the middle of a code that runs from 10 to
        // 60.
        ours += dark(10 + m * 2 + 1, 35) ? '1' : '0';
        theirs += zintDark(*ref, m * ppm + ppm / 2, ref->bitmap_height / 2) ? '1' : '0';
    }
    EXPECT_EQ(ours, theirs);
    // Nothing is drawn outside the frame.
    EXPECT_FALSE(dark(8, 35));
    EXPECT_FALSE(dark(10 + modules * 2 + 2, 35));
    EXPECT_EQ(bmp.pixel(11, 35), image.pixel(11, 35));

    std::vector<int> runs;
    // Turns the string of modules into run lengths: "110100" gives 2, 1, 1, 2.
    for (std::size_t i = 0; i < ours.size();) {
        std::size_t j = i;
        while (j < ours.size() && ours[j] == ours[i]) ++j;
        runs.push_back(int(j - i));
        i = j;
    }
    // The decoder takes even positions as bars, so the first run has to be one.
    ASSERT_EQ(ours.front(), '1');
    EXPECT_EQ(decodeInterleaved2of5(runs), digits);
}

TEST(Barcode, QrCodeModulesMatchZint) {
    const std::string data = "https://exemplo.com.br/nfce?chave=3524 ação";
    Symbol ref = zintRaster(BARCODE_QRCODE, data, 2);   // error correction M, the printable's default
    const int n = ref->width;
    ASSERT_EQ(ref->rows, n);
    const int ppm = ref->bitmap_width / n;
    // The frame is square and exactly four units a module, so the symbol fills it with no centring
    // offset and each sample falls two pixels into its module.
    BarcodeSheet sheet(BarcodeType::QrCode, data, n * 4.0, n * 4.0);
    PageBitmap bmp = renderPage(sheet.report.prepare(), 0, 96);
    // Counting the differences gives one failure with a total instead of one for each wrong
    // module.
    int differing = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (dark(bmp, 10 + c * 4 + 2, 10 + r * 4 + 2) != zintDark(*ref, c * ppm + ppm / 2, r * ppm + ppm / 2))
                ++differing;
    EXPECT_EQ(differing, 0);
}

TEST(Barcode, HumanReadableTextAndRowData) {
    MemoryRowSource rows({"CODIGO"});
    rows.addRow({"7891234567895"});
    rows.addRow({"7890000000000"});
    Report r;
    r.dataSet = &rows;
    r.detail().height = 60;
    auto& code = r.detail().add<Barcode>("Ean");
    code.symbology = BarcodeType::Code128;
    code.field = "CODIGO";
    code.width = 200;
    code.height = 50;
    code.showText = true;
    Document doc = r.prepare();
    std::vector<std::string> texts;
    for (const PageItem& it : doc.pages.at(0).items) {
        ASSERT_EQ(it.kind, PageItem::Kind::Barcode);
        EXPECT_FALSE(it.bars.empty());
        // The text line takes its room from the bars, so they have to end well above the bottom of
        // the frame.
        for (const Rect& b : it.bars) EXPECT_LE(b.bottom(), it.rect.bottom() - 5);
        texts.push_back(it.text());
    }
    EXPECT_THAT(texts, ::testing::ElementsAre("7891234567895", "7890000000000"));
}

TEST(Barcode, DataTheSymbologyRefusesIsAClearError) {
    BarcodeSheet sheet(BarcodeType::Interleaved2of5, "12AB", 200, 50);
    try {
        sheet.report.prepare();
        // Reached only when the layout accepts the letters, which this symbology cannot hold.
        FAIL() << "no error";
    } catch (const core::Exception& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Codigo"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("12AB"));
    }
}

} // namespace
} // namespace report
