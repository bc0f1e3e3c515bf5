#pragma once
// The state of a report viewer: pages, current page, zoom and the scroll position
// inside the page. The on-screen viewer draws from it; it has no window of its own.
#include <functional>
#include <string>
#include <vector>

#include "report/document.h"
#include "report/output.h"

namespace report {

enum class ZoomMode { PageWidth, WholePage, Percent };

class PreviewModel {
public:
    PreviewModel() = default;
    explicit PreviewModel(const Document* doc) { setDocument(doc); }

    // The document is not owned; it must outlive the model or be replaced.
    void setDocument(const Document* doc);
    const Document* document() const { return doc_; }

    int pageCount() const;
    int currentPage() const { return current_; }    // 1-based; 0 without pages

    // Navigation; each returns whether the page changed.
    bool firstPage();
    bool priorPage();
    bool nextPage();
    bool lastPage();
    bool goToPage(int page);                       // clamped to the pages there are

    // Zoom. The viewer starts at page width.
    void setZoom(ZoomMode mode, int percent = 100);
    ZoomMode zoomMode() const { return mode_; }
    // The entries of the zoom combo, in order, and choosing one of them by index.
    static const std::vector<std::string>& zoomEntries();
    void chooseZoomEntry(int index);
    // The effective zoom in percent (100 = the sheet at its real size on the screen).
    double zoomPercent() const;

    // The viewer's visible area in screen pixels, and the screen's resolution.
    void setViewport(double width, double height, double screenDpi = 96);
    // Screen pixels per report unit, and the page's size on the screen.
    double scale() const;
    double pageWidthPixels() const;
    double pageHeightPixels() const;

    // Scrolling inside the current page, in screen pixels from the top.
    double scrollY() const { return scrollY_; }
    double maxScrollY() const;
    void setScrollY(double y);
    double scrollStep() const { return scrollStep_; }
    void setScrollStep(double pixels) { scrollStep_ = pixels; }
    void scrollBy(int steps);                      // negative: up
    // Page Up / Page Down: ten steps, or at the top (bottom) the previous (next)
    // page shown from its bottom (top).
    void pageUp();
    void pageDown();
    void scrollToTop() { setScrollY(0); }
    void scrollToBottom() { setScrollY(maxScrollY()); }

    std::string statusText() const;                // "Página 2 de 5"

    // The current page as a picture at the current zoom.
    PageBitmap renderCurrent() const;

    // Called after every change of page, zoom or scroll.
    std::function<void()> onChange;

private:
    void changed();

    const Document* doc_ = nullptr;
    int current_ = 0;
    ZoomMode mode_ = ZoomMode::PageWidth;
    int percent_ = 100;
    double viewWidth_ = 800, viewHeight_ = 600, screenDpi_ = 96;
    double scrollY_ = 0;
    double scrollStep_ = 16;
};

} // namespace report
