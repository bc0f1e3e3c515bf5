/*
 * Drives PreviewModel over a prepared listing of at least three pages and checks navigation, zoom
 * and scrolling by the numbers they give. The fixture sets up viewport and document anew for each
 * test, and a separate case covers a document without pages.
 */
#include "report/preview.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/test_support.h"

namespace report {
namespace {

class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = listing_.report.prepare();
        ASSERT_GE(doc_.pageCount(), 3);
        model_.setViewport(794, 600);   // one A4 width at 96 dpi
        model_.setDocument(&doc_);
        // Attached after the viewport and document are set, so changes_ counts just what the test
        // itself does.
        model_.onChange = [this] { ++changes_; };
    }
    testing::Listing listing_{150};
    Document doc_;
    PreviewModel model_;
    int changes_ = 0;
};

TEST_F(Preview, NavigatesWithinThePages) {
    const int last = doc_.pageCount();
    EXPECT_EQ(model_.currentPage(), 1);
    EXPECT_FALSE(model_.priorPage());
    EXPECT_TRUE(model_.nextPage());
    EXPECT_EQ(model_.statusText(), "Página 2 de " + std::to_string(last));
    EXPECT_TRUE(model_.lastPage());
    EXPECT_FALSE(model_.nextPage());
    EXPECT_EQ(model_.currentPage(), last);
    model_.goToPage(999);
    EXPECT_EQ(model_.currentPage(), last);
    // A page below the range is clamped to the first, as 999 was to the last.
    model_.goToPage(-3);
    EXPECT_EQ(model_.currentPage(), 1);
    EXPECT_GT(changes_, 0);
}

TEST_F(Preview, ZoomEntriesSetTheScale) {
    EXPECT_THAT(PreviewModel::zoomEntries(),
                ::testing::ElementsAre("Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%",
                                       "75%", "100%", "150%"));
    // Starts at page width: the sheet fills the viewport's width.
    EXPECT_EQ(model_.zoomMode(), ZoomMode::PageWidth);
    EXPECT_NEAR(model_.pageWidthPixels(), 794, 0.01);
    model_.chooseZoomEntry(1);
    EXPECT_NEAR(model_.pageHeightPixels(), 600, 0.01);
    // Pairs of a combo index and the percentage it has to produce.
    struct Case { int entry; double percent; } cases[] = {{2, 100}, {3, 10}, {6, 75}, {8, 150}};
    for (const Case& c : cases) {
        model_.chooseZoomEntry(c.entry);
        EXPECT_NEAR(model_.zoomPercent(), c.percent, 0.01) << c.entry;
    }
    model_.setZoom(ZoomMode::Percent, 50);
    const PageBitmap bmp = model_.renderCurrent();
    // Half of the 794 pixel page width is 397; the tolerance of 1 allows for whole pixels.
    EXPECT_NEAR(bmp.width, 397, 1);
}

TEST_F(Preview, PageKeysScrollAndTurnPagesAtTheEdges) {
    model_.setZoom(ZoomMode::Percent, 100);
    model_.setScrollStep(16);
    const double bottom = model_.maxScrollY();
    // One pageDown is ten steps of 16 pixels, so a shorter range would clamp the 160 expected
    // below.
    ASSERT_GT(bottom, 160);
    model_.pageDown();
    EXPECT_EQ(model_.scrollY(), 160);
    model_.scrollToBottom();
    model_.pageDown();
    EXPECT_EQ(model_.currentPage(), 2);
    EXPECT_EQ(model_.scrollY(), 0);
    model_.pageUp();
    EXPECT_EQ(model_.currentPage(), 1);
    // The earlier value of bottom still holds, since the sheet size, zoom and viewport are the
    // same for both pages.
    EXPECT_EQ(model_.scrollY(), bottom);
    model_.scrollBy(-1);
    EXPECT_EQ(model_.scrollY(), bottom - 16);
    // Asks for 16000 pixels upward, far past the top, and has to stop at 0.
    model_.scrollBy(-1000);
    EXPECT_EQ(model_.scrollY(), 0);
    model_.pageUp();   // first page, at the top: nothing to go to
    EXPECT_EQ(model_.currentPage(), 1);
}

TEST(PreviewEmpty, WithoutPages) {
    Document doc;
    PreviewModel m(&doc);
    EXPECT_EQ(m.currentPage(), 0);
    EXPECT_FALSE(m.nextPage());
    EXPECT_EQ(m.renderCurrent().width, 0);
}

} // namespace
} // namespace report
