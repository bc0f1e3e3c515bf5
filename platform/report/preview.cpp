/*
 * Keeps the page, zoom and scroll state behind a viewer and reports changes through onChange. The
 * scale is not stored: scale() works it out from the mode, the viewport and the sheet size, and
 * the pixel sizes, the scroll limit and the rendered bitmap follow from it. A new zoom or viewport
 * therefore has to clamp the scroll position again.
 */
#include "report/preview.h"

#include <algorithm>

namespace report {

void PreviewModel::setDocument(const Document* doc) {
    doc_ = doc;
    current_ = pageCount() > 0 ? 1 : 0;
    // Written directly rather than through setScrollY, so onChange runs once; the zoom mode and
    // percentage carry over to the new document.
    scrollY_ = 0;
    changed();
}

int PreviewModel::pageCount() const { return doc_ ? doc_->pageCount() : 0; }

bool PreviewModel::goToPage(int page) {
    const int n = pageCount();
    if (n == 0) return false;
    // On page 1, priorPage passes 0, which is clamped back to 1 and found equal to current_, so
    // nothing is reported.
    page = std::clamp(page, 1, n);
    if (page == current_) return false;
    current_ = page;
    scrollY_ = 0;
    changed();
    return true;
}

bool PreviewModel::firstPage() { return goToPage(1); }
bool PreviewModel::priorPage() { return goToPage(current_ - 1); }
bool PreviewModel::nextPage() { return goToPage(current_ + 1); }
bool PreviewModel::lastPage() { return goToPage(pageCount()); }

void PreviewModel::setZoom(ZoomMode mode, int percent) {
    mode_ = mode;
    if (mode == ZoomMode::Percent) percent_ = std::clamp(percent, 1, 1000);
    // A smaller zoom can leave the old offset beyond the page's end, so it is clamped again; if
    // that moves it, onChange runs here and once more below.
    setScrollY(scrollY_);
    changed();
}

const std::vector<std::string>& PreviewModel::zoomEntries() {
    static const std::vector<std::string> entries = {"Largura da Página", "Página Inteira", "Tamanho Normal",
                                                     "10%", "25%", "50%", "75%", "100%", "150%"};
    return entries;
}

void PreviewModel::chooseZoomEntry(int index) {
    // Parallel to zoomEntries(): index 6 gives 75. The two leading zeros belong to the fitted
    // modes and are not read.
    static const int percents[] = {0, 0, 100, 10, 25, 50, 75, 100, 150};
    if (index < 0 || index >= int(zoomEntries().size())) return;
    if (index == 0) setZoom(ZoomMode::PageWidth);
    else if (index == 1) setZoom(ZoomMode::WholePage);
    else setZoom(ZoomMode::Percent, percents[index]);
}

void PreviewModel::setViewport(double width, double height, double screenDpi) {
    viewWidth_ = std::max(1.0, width);
    viewHeight_ = std::max(1.0, height);
    screenDpi_ = screenDpi > 0 ? screenDpi : 96;
    setScrollY(scrollY_);
    changed();
}

double PreviewModel::scale() const {
    const double natural = screenDpi_ / kUnitsPerInch;   // 100 percent
    if (!doc_) return natural;
    switch (mode_) {
    case ZoomMode::PageWidth: return viewWidth_ / doc_->widthUnits();
    case ZoomMode::WholePage: return std::min(viewWidth_ / doc_->widthUnits(), viewHeight_ / doc_->heightUnits());
    case ZoomMode::Percent: return natural * percent_ / 100.0;
    }
    return natural;
}

double PreviewModel::zoomPercent() const { return scale() / (screenDpi_ / kUnitsPerInch) * 100.0; }

double PreviewModel::pageWidthPixels() const { return doc_ ? doc_->widthUnits() * scale() : 0; }
double PreviewModel::pageHeightPixels() const { return doc_ ? doc_->heightUnits() * scale() : 0; }

// A page that fits the view gives 0, so pageDown turns the page at once.
double PreviewModel::maxScrollY() const { return std::max(0.0, pageHeightPixels() - viewHeight_); }

void PreviewModel::setScrollY(double y) {
    const double v = std::clamp(y, 0.0, maxScrollY());
    if (v == scrollY_) return;
    scrollY_ = v;
    changed();
}

void PreviewModel::scrollBy(int steps) { setScrollY(scrollY_ + steps * scrollStep_); }

void PreviewModel::pageUp() {
    if (scrollY_ <= 0 && current_ > 1) {
        goToPage(current_ - 1);
        // Has to follow goToPage, which puts the offset back to 0.
        scrollToBottom();
        return;
    }
    scrollBy(-10);
}

void PreviewModel::pageDown() {
    if (scrollY_ >= maxScrollY() && current_ < pageCount()) {
        goToPage(current_ + 1);
        scrollToTop();
        return;
    }
    scrollBy(10);
}

std::string PreviewModel::statusText() const {
    if (pageCount() == 0) return "Nenhuma página";
    return "Página " + std::to_string(current_) + " de " + std::to_string(pageCount());
}

PageBitmap PreviewModel::renderCurrent() const {
    if (pageCount() == 0) return {};
    // The page index starts at 0 here. Pixels per unit times units per inch gives the resolution:
    // 96 for 100 percent on a 96 dpi screen.
    return renderPage(*doc_, current_ - 1, scale() * kUnitsPerInch);
}

void PreviewModel::changed() {
    if (onChange) onChange();
}

} // namespace report
