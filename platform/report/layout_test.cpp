/*
 * Lays out reports through prepare() and checks the resulting Document page by page: which items
 * are there, with which text, and where. A test builds a Report, binds its dataSet to rows when it
 * needs them, sets bands, printables and hooks, and only then calls prepare(), which reads those
 * settings. Positions of page items are in page units, so a band coordinate is compared after
 * adding the left margin, mmToUnits(10). Geometry is compared with a small tolerance, because it
 * is computed in floating point. The last test compares the text widths from the metrics with
 * widths of shaped text.
 */
#include "report/document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "core/errors.h"
#include "report/qt_internal.h"
#include "report/test_support.h"

namespace report {
namespace {

using testing::Listing;

// The texts of the items a band left on a page, in order.
std::vector<std::string> textsOf(const Page& page, BandKind band) {
    std::vector<std::string> out;
    // Filters by kind as well as band, so text() is asked only of text items and lines or pictures
    // in the same band do not disturb the expected lists.
    for (const PageItem& it : page.items)
        if (it.band == band && it.kind == PageItem::Kind::Text) out.push_back(it.text());
    return out;
}

// Pins the clock to 5 March 2024, 14:30:15, so that the footer's print time can be compared as the
// literal "05/03/2024 14:30:15". The clock is set through a static call and so outlives the
// fixture object; TearDown passes nullptr so that the lambda does not stay installed for later
// tests.
class FixedClock : public ::testing::Test {
protected:
    void SetUp() override {
        core::Clock::set([] { return core::encodeDateTime(2024, 3, 5, 14, 30, 15); });
    }
    void TearDown() override { core::Clock::set(nullptr); }
};

using ListingLayout = FixedClock;

TEST_F(ListingLayout, EveryPageHasHeaderColumnTitlesAndNumberedFooter) {
    // 300 rows are enough to spill over more than three pages, so there are middle pages to check
    // besides the first and the last.
    Listing l(300);
    Document doc = l.report.prepare();
    ASSERT_GT(doc.pageCount(), 3);

    // The footer band sits on the bottom margin: page height less 10 mm less the band's own
    // height. The same value serves twice below, as the origin of the footer items and as the
    // limit that no detail item may cross.
    const double footerTop = doc.heightUnits() - mmToUnits(10) - l.report.pageFooter().height;
    // Collected across all pages, so a row lost or repeated at a page break shows up in the final
    // count or order.
    std::vector<std::string> codes;
    for (const Page& page : doc.pages) {
        SCOPED_TRACE("page " + std::to_string(page.number));
        // ASSERT rather than EXPECT, because the next line dereferences the result and a missing
        // header must end the test instead of crashing it.
        ASSERT_NE(page.findByName("QRLabel1"), nullptr);
        EXPECT_EQ(page.findByName("QRLabel1")->text(), "Título do Relatório");
        EXPECT_THAT(textsOf(page, BandKind::ColumnHeader), ::testing::ElementsAre("Código", "Nome", "Valor", "Data"));
        EXPECT_THAT(textsOf(page, BandKind::PageFooter),
                    ::testing::ElementsAre("VELTA - Sistemas Corporativos", "Emissão:", "05/03/2024 14:30:15",
                                           "Página:", std::to_string(page.number)));
        const PageItem* footer = page.findByName("Produto");
        ASSERT_NE(footer, nullptr);
        // The item lies 4 units below the top of its band.
        EXPECT_NEAR(footer->rect.top, footerTop + 4, 0.01);
        for (const PageItem& it : page.items) {
            if (it.band != BandKind::Detail) continue;
            EXPECT_LE(it.rect.bottom(), footerTop + 0.01) << it.text();
            if (it.name == "CampoCODIGO") codes.push_back(it.text());
        }
    }
    // Every row exactly once and in order.
    ASSERT_EQ(codes.size(), 300u);
    // Codes count from 1, so the row at index 0 must read "1" and the one at index 299 "300".
    for (int i = 0; i < 300; ++i) EXPECT_EQ(codes[std::size_t(i)], std::to_string(i + 1));
}

TEST_F(ListingLayout, FieldsUseTheirDisplayFormats) {
    Listing l(3);
    Document doc = l.report.prepare();
    const Page& page = doc.pages.at(0);
    // The texts looked for are the formatted ones, with a point for thousands, a comma for
    // decimals and the day before the month. A size of one shows that no other of the three rows
    // gives the same text.
    auto values = page.findText("1.001,50");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(page.findText("02/01/2024").size(), 1u);
    EXPECT_EQ(page.findText("Fornecedor 1 – ação").size(), 1u);
    // Right aligned: the text ends at the frame's right edge.
    const PageItem& v = *values[0];
    // A line's x is in page coordinates like the frame's rect, not relative to the frame, so the
    // two can be compared directly.
    EXPECT_NEAR(v.lines[0].x + v.lines[0].width, v.rect.right(), 0.01);
}

TEST_F(ListingLayout, PageNumberRightAlignedAndTitleAlignedToBand) {
    Listing l(1);
    Document doc = l.report.prepare();
    const Page& page = doc.pages.at(0);
    // Right edge of the bands in page units: left margin plus band width. Both the page number and
    // the title must end there.
    const double bandRight = mmToUnits(10) + l.report.bandWidth();
    const PageItem* number = page.findByName("Pagina");
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->lines[0].x + number->lines[0].width, bandRight, 0.01);
    const PageItem* title = page.findByName("QRLabel1");
    EXPECT_NEAR(title->lines[0].x + title->lines[0].width, bandRight, 0.01);
}

// The total is settled only once the last row has been placed, yet page 1 must already show it.
// The expected text on the first page is "1 de " followed by the final page count.
TEST_F(ListingLayout, PageCountIsKnownOnEveryPage) {
    Listing l(200);
    l.pageNumber->data = SystemData::PageOfCount;
    // The frame is set to 80 units and moved 40 to the left to make room for the longer text.
    l.pageNumber->width = 80;
    l.pageNumber->left -= 40;
    Document doc = l.report.prepare();
    const std::string count = std::to_string(doc.pageCount());
    for (const Page& page : doc.pages)
        EXPECT_EQ(page.findByName("Pagina")->text(), std::to_string(page.number) + " de " + count);
}

TEST_F(ListingLayout, HeaderAndFooterOnFirstAndLastPageCanBeLeftOut) {
    Listing l(200);
    l.report.pageHeaderOnFirstPage = false;
    l.report.pageFooterOnLastPage = false;
    Document doc = l.report.prepare();
    // With a single page, front() and back() would be the same page and the expectations below
    // would contradict each other.
    ASSERT_GT(doc.pageCount(), 1);
    EXPECT_EQ(doc.pages.front().findByName("QRLabel1"), nullptr);
    EXPECT_NE(doc.pages.front().findByName("Pagina"), nullptr);
    EXPECT_NE(doc.pages.back().findByName("QRLabel1"), nullptr);
    EXPECT_EQ(doc.pages.back().findByName("Pagina"), nullptr);
}

// The same report is prepared twice with only the flag changed. Without rows it gives either no
// page at all or one page that has the header but no detail item.
TEST_F(ListingLayout, EmptyReportPrintsOnlyWhenAllowed) {
    Listing l(0);
    l.report.printIfEmpty = false;
    EXPECT_EQ(l.report.prepare().pageCount(), 0);
    l.report.printIfEmpty = true;
    Document doc = l.report.prepare();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_NE(doc.pages[0].findByName("QRLabel1"), nullptr);
    EXPECT_EQ(doc.pages[0].findByName("CampoNOME"), nullptr);
}

TEST_F(ListingLayout, HooksChangeCaptionsSkipBandsAndCancel) {
    Listing l(5);
    // The caption starts as "-" so that the final "<Todas>" can only come from the hook.
    auto& empresa = l.report.pageHeader().add<Label>("pplbEmpresa");
    empresa.caption = "-";
    empresa.width = 200;
    // The report's hook runs before the items are laid out, so a caption changed here reaches the
    // page. The cast is unchecked: the name must belong to a Label.
    l.report.beforePrint = [&](Report& r, bool&) {
        static_cast<Label*>(r.find("pplbEmpresa"))->caption = "<Todas>";
    };
    int calls = 0;
    // Called once for each row, whether or not the row is then printed. With five rows, calls 1, 3
    // and 5 print and calls 2 and 4 are skipped, which gives three items and a count of 5.
    l.report.detail().beforePrint = [&](Band&, bool& print) { print = (++calls % 2) == 1; };
    Document doc = l.report.prepare();
    EXPECT_EQ(doc.pages[0].findByName("pplbEmpresa")->text(), "<Todas>");
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(doc.pages[0].findText("Fornecedor").size(), 3u);

    // Replaces the first hook. Refusing here cancels the whole report, so the document has no
    // pages, not even one with a header.
    l.report.beforePrint = [](Report&, bool& print) { print = false; };
    EXPECT_EQ(l.report.prepare().pageCount(), 0);
}

TEST_F(ListingLayout, OnPrintChangesTheText) {
    Listing l(2);
    // The hook gets the finished text by reference and what it leaves there is printed. Row 2 must
    // therefore appear as "[Fornecedor 2 – ação]".
    static_cast<DBText*>(l.report.find("CampoNOME"))->onPrint = [](TextPrintable&, std::string& t) { t = "[" + t + "]"; };
    Document doc = l.report.prepare();
    EXPECT_EQ(doc.pages[0].findText("[Fornecedor 2 – ação]").size(), 1u);
}

// ---------------------------------------------------------------- stretching and breaks

TEST(Stretch, MemoFieldGrowsItsBandAndPushesTheNextRow) {
    MemoryRowSource rows({"DESCRICAO"});
    // replace(0, 0, ...) inserts in front without removing anything, so the text is "Descrição ",
    // 400 letters x without a space, and " fim". The long run cannot be wrapped at a space and has
    // to be broken inside the word.
    rows.addRow({std::string(400, 'x').replace(0, 0, "Descrição ") + " fim"});
    rows.addRow({"curta"});
    Report r;
    r.dataSet = &rows;
    // Band and memo have the same height, so once the memo stretches, the band's bottom is the
    // memo's bottom and the next row must start exactly there.
    r.detail().height = 15;
    auto& memo = r.detail().add<DBText>("Memo");
    memo.field = "DESCRICAO";
    memo.width = 150;
    memo.height = 15;
    memo.wordWrap = true;
    memo.autoStretch = true;
    Document doc = r.prepare();
    ASSERT_EQ(doc.pageCount(), 1);
    std::vector<const PageItem*> memos;
    for (const PageItem& it : doc.pages[0].items)
        if (it.name == "Memo") memos.push_back(&it);
    ASSERT_EQ(memos.size(), 2u);
    EXPECT_GT(memos[0]->lines.size(), 3u);
    // The run of x does not fit beside the first word, so it starts on a line of its own and the
    // space at the break is dropped.
    EXPECT_EQ(memos[0]->lines.front().text, "Descrição");
    for (const TextLine& line : memos[0]->lines) EXPECT_LE(line.width, 150.01);
    // A stretched frame holds all its lines, so there is nothing to clip.
    EXPECT_FALSE(memos[0]->clip);
    EXPECT_NEAR(memos[1]->rect.top, memos[0]->rect.bottom(), 0.01);
    EXPECT_EQ(memos[1]->lines.size(), 1u);
}

// Two labels wider than their set width: the plain one keeps its 30 units and is clipped, the one
// with autoSize gives up its 5 units and takes the width of its text.
TEST(Stretch, TextWiderThanItsFrameIsClipped) {
    Report r;
    auto& l = r.detail().add<Label>("Longo");
    l.caption = "um texto bem mais largo que a moldura";
    l.width = 30;
    auto& s = r.detail().add<Label>("Auto");
    s.caption = "tamanho automático";
    s.width = 5;
    s.autoSize = true;
    Document doc = r.prepare();
    EXPECT_TRUE(doc.pages[0].findByName("Longo")->clip);
    const PageItem* a = doc.pages[0].findByName("Auto");
    EXPECT_FALSE(a->clip);
    EXPECT_NEAR(a->rect.width, a->lines[0].width, 0.01);
}

// A text aligned to its band is placed in the band by its alignment and
// drawn and clipped there, however wide the band became (a landscape page):
// a frame narrower than the band moves to the band's left, right or middle,
// one wider than the band takes the band's width.
TEST(AlignToBand, TheFrameIsPlacedAndClippedInTheBand) {
    // One label setup. clipped tells whether the text itself is too wide for the band; a frame
    // that is merely too wide is cut down to the band without clipping.
    struct Case {
        const char* what;
        Alignment alignment;
        double width;
        const char* caption;
        bool clipped;
    };
    // Must outlive the cases below, since the last one keeps a pointer into it.
    const std::string longo(400, 'M');
    const Case cases[] = {
        {"right, narrow frame", Alignment::Right, 200, "Título do Relatório", false},
        {"left, narrow frame", Alignment::Left, 200, "Título do Relatório", false},
        {"centred, narrow frame", Alignment::Center, 200, "Título do Relatório", false},
        {"right, frame wider than the band", Alignment::Right, 5000, "Título do Relatório", false},
        {"right, text wider than the band", Alignment::Right, 5000, longo.c_str(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Report r;
        r.page.orientation = Orientation::Landscape;
        r.page.leftMargin = r.page.rightMargin = 10;
        auto& l = r.pageHeader().add<Label>("Titulo");
        l.caption = c.caption;
        l.alignment = c.alignment;
        l.alignToBand = true;
        // A left of 150 agrees with none of the expected positions, so the test fails if the
        // label's own left is used instead of the alignment.
        l.left = 150;
        l.width = c.width;
        l.height = 24;
        Document doc = r.prepare();
        const PageItem* t = doc.pages.at(0).findByName("Titulo");
        ASSERT_NE(t, nullptr);
        // bandWidth() is read after the page was turned, so this is the landscape band.
        const double left = mmToUnits(10), right = left + r.bandWidth();
        EXPECT_GE(t->rect.left, left - 0.01);
        EXPECT_LE(t->rect.right(), right + 0.01);
        // A frame of 200 keeps its width, one of 5000 shrinks to the band's.
        EXPECT_NEAR(t->rect.width, std::min(c.width, r.bandWidth()), 0.01);
        EXPECT_EQ(t->clip, c.clipped);
        const TextLine& line = t->lines.at(0);
        // A clipped line is wider than its frame and must stick out of it, so its ends are checked
        // only for texts that fit.
        if (!c.clipped) {
            EXPECT_GE(line.x, t->rect.left - 0.01);
            EXPECT_LE(line.x + line.width, t->rect.right() + 0.01);
        }
        switch (c.alignment) {
        case Alignment::Right: EXPECT_NEAR(t->rect.right(), right, 0.01); break;
        case Alignment::Left: EXPECT_NEAR(t->rect.left, left, 0.01); break;
        case Alignment::Center: EXPECT_NEAR(t->rect.left + t->rect.width / 2, (left + right) / 2, 0.01); break;
        }
    }
}

TEST(Breaks, ForceNewPageStartsEveryRowOnItsOwnPage) {
    MemoryRowSource rows({"N"});
    for (int i = 0; i < 3; ++i) rows.addRow({i});
    Report r;
    r.dataSet = &rows;
    // Exactly three pages for three rows also means that the first row does not leave an empty
    // page before it.
    r.detail().forceNewPage = true;
    r.detail().add<DBText>("N").field = "N";
    EXPECT_EQ(r.prepare().pageCount(), 3);
}

// With no dataSet the detail band is laid out a single time, which suits fixed text. A field in
// such a report is an error, as the Errors tests show.
TEST(Breaks, WithoutRowSourceTheDetailPrintsOnce) {
    Report r;
    r.detail().add<Label>("Texto").caption = "Recibo";
    Document doc = r.prepare();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pages[0].findText("Recibo").size(), 1u);
}

// ---------------------------------------------------------------- groups

struct GroupedReport {
    MemoryRowSource rows{{"FORNECEDOR", "NOTA"}};
    Report report;
    Group* group = nullptr;
    GroupedReport(const std::vector<std::pair<std::string, int>>& data) {
        for (const auto& [f, n] : data) rows.addRow({f, n});
        report.dataSet = &rows;
        group = &report.addGroup("Fornecedor");
        // Consecutive rows with the same value form one group, so the test data must come already
        // ordered by it.
        group->fields = {"FORNECEDOR"};
        auto& h = group->header().add<DBText>("Cabecalho");
        h.field = "FORNECEDOR";
        group->header().height = 20;
        auto& f = group->footer().add<DBText>("Rodape");
        f.field = "FORNECEDOR";
        group->footer().height = 20;
        // The heights matter to the page arithmetic of the keepTogether test: 20 for the header,
        // 20 for the footer and 15 for a row.
        report.detail().height = 15;
        auto& nota = report.detail().add<DBText>("Nota");
        nota.field = "NOTA";
        nota.height = 15;
    }
    // The sequence of item names and texts of the body, page by page.
    std::vector<std::string> sequence(const Document& doc) {
        std::vector<std::string> out;
        for (const Page& p : doc.pages)
            for (const PageItem& it : p.items) out.push_back(std::to_string(p.number) + ":" + it.name + "=" + it.text());
        return out;
    }
};

// The end of a group shows only in the row that follows it, yet the footer must still print the
// old key: after the rows A, A, B the first footer reads A, not B. The last group has no following
// row and gets its footer all the same.
TEST(Groups, HeaderAndFooterFramePrintEachGroupWithItsOwnRow) {
    GroupedReport g({{"A", 1}, {"A", 2}, {"B", 3}});
    Document doc = g.report.prepare();
    EXPECT_THAT(g.sequence(doc), ::testing::ElementsAre("1:Cabecalho=A", "1:Nota=1", "1:Nota=2", "1:Rodape=A",
                                                        "1:Cabecalho=B", "1:Nota=3", "1:Rodape=B"));
}

// The summary comes after the last row, and its field must still find that row's value, here 7.
TEST(Groups, SummaryReadsTheLastRow) {
    GroupedReport g({{"A", 1}, {"B", 7}});
    auto& last = g.report.summary().add<DBText>("Ultima");
    last.field = "NOTA";
    Document doc = g.report.prepare();
    EXPECT_EQ(doc.pages.back().findByName("Ultima")->text(), "7");
}

TEST(Groups, NewPagePerGroup) {
    GroupedReport g({{"A", 1}, {"B", 2}, {"C", 3}});
    // The break comes between groups only: the first group stays on page 1 instead of leaving an
    // empty page before it.
    g.group->newPage = true;
    Document doc = g.report.prepare();
    EXPECT_THAT(g.sequence(doc), ::testing::ElementsAre("1:Cabecalho=A", "1:Nota=1", "1:Rodape=A",
                                                        "2:Cabecalho=B", "2:Nota=2", "2:Rodape=B",
                                                        "3:Cabecalho=C", "3:Nota=3", "3:Rodape=C"));
}

TEST(Groups, KeepTogetherMovesAGroupThatWouldBeSplit) {
    // A5 landscape body: about 148 mm - margins; fill most of it with group A.
    std::vector<std::pair<std::string, int>> data;
    // Built only to learn the height available on an A5 page; its single row is never laid out.
    GroupedReport probe({{"A", 1}});
    probe.report.page.paper = PaperSize::A5;
    const double body = probe.report.page.contentHeightUnits();
    // 40 is the header and footer of group A, 15 a row. Rounding down and taking off three more
    // rows leaves from 45 to just under 60 units below group A. Group B needs 20 + 6 * 15 + 20 =
    // 130, so it cannot fit whole, but its header and first row can (35).
    const int rowsA = int((body - 40) / 15) - 3;   // leaves room for less than group B
    for (int i = 0; i < rowsA; ++i) data.push_back({"A", i});
    // Numbers from 100 mark the rows of B; the rows of A count from 0 and stay below that on a
    // page this small.
    for (int i = 0; i < 6; ++i) data.push_back({"B", 100 + i});

    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept together" : "free");
        GroupedReport g(data);
        g.report.page.paper = PaperSize::A5;
        g.group->keepTogether = keep;
        Document doc = g.report.prepare();
        ASSERT_EQ(doc.pageCount(), 2);
        // A set, so it holds each page number once and in ascending order, whatever the number of
        // rows on the page.
        std::set<int> pagesOfB;
        for (const Page& p : doc.pages)
            for (const PageItem& it : p.items)
                if (it.name == "Nota" && std::stoi(it.text()) >= 100) pagesOfB.insert(p.number);
        if (keep) EXPECT_THAT(pagesOfB, ::testing::ElementsAre(2));
        else EXPECT_THAT(pagesOfB, ::testing::ElementsAre(1, 2));
    }
}

// ---------------------------------------------------------------- run-time columns and landscape

// Adds grid columns the way the module's run-time listing does: each column to the
// right of the last; a column past the band turns the page to landscape once (the
// footer's right-hand items follow by 328 units); a column that still does not fit
// is left out.
TEST(RuntimeColumns, TurnLandscapeOnceAndLeaveOutWhatStillDoesNotFit) {
    Listing l(40);
    Report& r = l.report;
    Band& header = r.columnHeader();
    Band& detail = r.detail();
    // Takes the front item until none is left, because removing items while iterating over the
    // list would disturb the iteration.
    for (auto* b : {&header, &detail})
        while (!b->printables().empty()) b->remove(*b->printables().front());
    // Remembered before the loop moves the footer items, to check the shift afterwards.
    const double pageNumberLeft = r.find("Pagina")->left;

    // With gaps of 10, column c starts at 160 * c. T4 ends at 790, more than an upright A4 sheet
    // leaves between its margins, and turns the page. T5 ends at 950 and fits; T6 would end at
    // 1110 and is dropped. T7 then starts at the same 960, ends at 1260 and is dropped too.
    std::vector<int> widths = {150, 150, 150, 150, 150, 150, 150, 300};
    int turned = 0;
    std::vector<std::string> kept;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        auto& label = header.addPrintable<Label>("T" + std::to_string(c));
        label.caption = "Coluna " + std::to_string(c);
        label.width = widths[c];
        auto& text = detail.addPrintable<DBText>("D" + std::to_string(c));
        text.field = "NOME";
        // Copied from the title so that the field stands exactly under it.
        text.left = label.left;
        text.width = label.width;
        // The orientation test makes the turn happen once at most. The next check calls
        // bandWidth() again and so measures against the wider landscape band.
        if (text.right() > r.bandWidth() && r.page.orientation == Orientation::Portrait) {
            r.page.orientation = Orientation::Landscape;
            ++turned;
            for (const char* n : {"LabelEmissao", "DataHora", "LabelPagina", "Pagina"}) r.find(n)->left += 328;
        }
        if (text.right() > r.bandWidth()) {
            // Title and field go together, or the two bands would no longer match. The continue
            // keeps label from being read after its removal.
            header.remove(label);
            detail.remove(text);
            continue;
        }
        kept.push_back(label.name);
    }
    EXPECT_EQ(turned, 1);
    EXPECT_THAT(kept, ::testing::ElementsAre("T0", "T1", "T2", "T3", "T4", "T5"));
    // Placed 10 units apart.
    EXPECT_DOUBLE_EQ(header.find("T1")->left, 160);
    // Five columns of 150 with a gap of 10 after each: 5 * 160 = 800.
    EXPECT_DOUBLE_EQ(header.find("T5")->left, 800);
    // The 328 units are the width an A4 sheet gains when turned (87 mm).
    EXPECT_NEAR(mmToUnits(297 - 210), 328, 1);

    Document doc = r.prepare();
    EXPECT_GT(doc.widthUnits(), doc.heightUnits());
    const PageItem* number = doc.pages[0].findByName("Pagina");
    // Band coordinates become page coordinates by adding the left margin.
    EXPECT_NEAR(number->rect.left, mmToUnits(10) + pageNumberLeft + 328, 0.01);
    // One unit of slack, because 328 is only the rounded gain in width.
    EXPECT_LE(number->rect.right(), mmToUnits(10) + r.bandWidth() + 1);
}

// The first item has no left neighbour and gets 0. The second goes 10 units past the first one's
// right edge, 0 + 50 + 10 = 60, so the first one's width has to be set before the second is added.
TEST(RuntimeColumns, FirstPrintableOnAnEmptyBandGoesToTheLeftEdge) {
    Report r;
    auto& a = r.detail().addPrintable<Label>();
    a.width = 50;
    auto& b = r.detail().addPrintable<Label>();
    EXPECT_DOUBLE_EQ(a.left, 0);
    EXPECT_DOUBLE_EQ(b.left, 60);
}

// ---------------------------------------------------------------- errors

TEST(Errors, UnknownFieldAndMissingRowSourceAreReported) {
    MemoryRowSource rows({"A"});
    rows.addRow({1});
    Report r;
    r.dataSet = &rows;
    r.detail().add<DBText>("X").field = "NAO_EXISTE";
    // The inner try looks at the message, which must name the field, and throws again so that
    // EXPECT_THROW still sees the exception.
    EXPECT_THROW(
        {
            try {
                r.prepare();
            } catch (const core::Exception& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr("NAO_EXISTE"));
                throw;
            }
        },
        core::Exception);

    Report noSource;
    // Setting a field without a row source is accepted; the error comes from prepare().
    noSource.detail().add<DBText>("Campo").field = "A";
    EXPECT_THROW(noSource.prepare(), core::Exception);
    // A group band exists only after addGroup, so asking for one here throws instead of creating
    // it.
    EXPECT_THROW(noSource.band(BandKind::GroupHeader), core::Exception);
}

TEST(Errors, PictureThatIsNotAnImageIsRefusedAndKeepsTheOldOne) {
    Report r;
    auto& img = r.pageHeader().add<Image>("Logo");
    // Four bytes of plain text: the refusal must be an exception and must leave the item without a
    // picture.
    EXPECT_THROW(img.setPicture({'n', 'o', 'p', 'e'}), core::Exception);
    EXPECT_FALSE(img.hasPicture());
    EXPECT_THROW(img.loadFromFile("/nonexistent/logo.png"), core::Exception);
}

// Texts of digits and the marks of numbers and dates are measured from a
// table of advances, other texts are shaped (and remembered): both must give
// what shaping the whole text gives.
TEST(TextWidths, AreTheWidthsOfTheShapedText) {
    // One shared instance, so widths remembered for one font must not be returned for another. The
    // loops below would notice, as they measure the same texts in four fonts.
    detail::Metrics& m = detail::Metrics::instance();
    Font bold;
    bold.bold = true;
    bold.size = 11;
    Font italic;
    italic.italic = true;
    italic.size = 6.5;
    Font serif;
    serif.family = "DejaVu Serif";
    const std::vector<Font> fonts = {Font{}, bold, italic, serif};
    // The first ten hold only digits, spaces and number or date marks. The others contain letters,
    // with pairs that shaping may join (fi, fl, ffi) or move closer (AV, Wa, To), where adding up
    // single advances could give a different width.
    const std::vector<std::string> texts = {
        "0", "1", "11", "1.234.567,89", "-0,05", "05/03/2024", "05/03/2024 14:30:15", "  42 ", "1/2", "10-20",
        "Página:", "Fornecedor 17 – ação", "fi fl ffi", "AV Wa To", "Total: 1.000,00", "11111111111111111111"};
    for (const Font& f : fonts) {
        for (int round = 0; round < 2; ++round) {   // the second round reads what the first remembered
            for (const std::string& t : texts) {
                SCOPED_TRACE(f.family + " " + std::to_string(f.size) + " \"" + t + "\"");
                // The reference value: the whole string measured at once and converted to report
                // units. The tolerance is only for floating-point rounding, far tighter than the
                // 0.01 used for positions.
                const double shaped = m.info(f).metrics->horizontalAdvance(detail::qs(t)) * detail::Metrics::kToUnits;
                EXPECT_NEAR(m.width(f, t), shaped, 1e-9);
            }
        }
    }
}

} // namespace
} // namespace report
