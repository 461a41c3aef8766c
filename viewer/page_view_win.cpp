// The view of the pages: zoom and fit, scrolling, the wheel, panning, the scroll bars.
#include "viewer/document_window_impl_win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "viewer/page_tiles.h"
#include "viewer/selection_win.h"

namespace folio::viewer::window {

int DocumentWindow::clientWidth() const {
    RECT r{};
    GetClientRect(canvas_, &r);
    return r.right;
}

int DocumentWindow::clientHeight() const {
    RECT r{};
    GetClientRect(canvas_, &r);
    return r.bottom;
}

RECT DocumentWindow::navPageOnCanvas(int page) const {
    PixelRect p = layout_.pageRect(page);
    return RECT{p.left - scrollX_, p.top - scrollY_, p.right - scrollX_, p.bottom - scrollY_};
}

std::pair<int, int> DocumentWindow::navPagesInView() const {
    if (!opened_) return {-1, -1};
    return layout_.visiblePages(scrollY_, clientHeight());
}

void DocumentWindow::navGoTo(int page, float x, float y) {
    if (!opened_ || page < 0 || page >= layout_.pageCount()) return;
    jumping();  // a link or an outline entry
    bringPage(page);
    RECT at = navBoxOnCanvas(page, PointRect{x, y, x, y});
    int newX = (at.left >= 0 && at.left < clientWidth()) ? scrollX_ : scrollX_ + at.left;
    scrollTo(newX, scrollY_ + at.top);
    updatePageDisplay();
}

void DocumentWindow::navReveal(int page, const PointRect& box) {
    if (!opened_ || page < 0 || page >= layout_.pageCount()) return;
    const ViewPlace before = currentPlace();
    const int rowBefore = layout_.shownRow();
    bringPage(page);
    RECT at = navBoxOnCanvas(page, box);
    int x0 = scrollX_ + at.left, y0 = scrollY_ + at.top, x1 = scrollX_ + at.right, y1 = scrollY_ + at.bottom;
    int w = clientWidth(), h = clientHeight();
    int newX = scrollX_, newY = scrollY_;
    if (y0 < scrollY_ || y1 > scrollY_ + h) newY = y0 - h / 3;
    if (x0 < scrollX_ || x1 > scrollX_ + w) newX = x0 - w / 3;
    // A search hit on another page is a jump; stepping through the hits of the page in view
    // is not.
    if (page != before.page && (newX != scrollX_ || newY != scrollY_ || layout_.shownRow() != rowBefore)) {
        history_.leaving(before);
        updateHistoryButtons();
    }
    scrollTo(newX, newY);
    updatePageDisplay();
}

void DocumentWindow::applyFit() {
    if (!opened_) return;
    // The scroll bars take room from the view; fit to the room without them first and
    // again if the bar then appears.
    RECT r;
    GetClientRect(canvas_, &r);
    if (fit_ == Fit::Width) layout_.setZoom(layout_.fitWidthZoom(r.right));
    else if (fit_ == Fit::Page) layout_.setZoom(layout_.fitPageZoom(r.right, r.bottom));
}

DocumentWindow::ViewAnchor DocumentWindow::viewAnchor() const {
    ViewAnchor a;
    a.page = layout_.currentPage(scrollY_, clientHeight());
    PixelRect before = layout_.pageRect(a.page);
    a.fraction = before.height() > 0 ? double(scrollY_ - before.top) / before.height() : 0;
    a.xFraction = layout_.totalWidth() > 0 ? double(scrollX_ + clientWidth() / 2) / layout_.totalWidth() : 0.5;
    return a;
}

void DocumentWindow::relayout(bool keepAnchor, const ViewAnchor* taken) {
    if (!opened_) return;
    ViewAnchor anchor = taken ? *taken : viewAnchor();
    applyFit();
    layout_.setViewWidth(clientWidth());
    layout_.setViewHeight(clientHeight());
    if (keepAnchor) {
        PixelRect after = layout_.pageRect(anchor.page);
        scrollY_ = after.top + static_cast<int>(std::lround(anchor.fraction * after.height()));
        scrollX_ = static_cast<int>(std::lround(anchor.xFraction * layout_.totalWidth())) - clientWidth() / 2;
    }
    updateScrollBars();
    requestPages();
    updatePageDisplay();
    InvalidateRect(canvas_, nullptr, FALSE);
}

void DocumentWindow::setZoom(float zoom, Fit fit) {
    // The place in view is taken while the scroll position still belongs to the old zoom:
    // read against the new layout it would point at an earlier page.
    ViewAnchor anchor = viewAnchor();
    fit_ = fit;
    if (fit == Fit::None) layout_.setZoom(zoom);
    relayout(true, &anchor);
}

void DocumentWindow::zoomAbout(float zoom, POINT at) {
    if (!opened_) return;
    int w = clientWidth(), h = clientHeight();
    if (at.x < 0 || at.y < 0 || at.x >= w || at.y >= h) at = POINT{w / 2, h / 2};
    // The page under the point, and where on it the point lies.
    int docY = scrollY_ + at.y, docX = scrollX_ + at.x;
    int page = layout_.currentPage(docY, 0);
    PixelRect before = layout_.pageRect(page);
    double fy = before.height() > 0 ? double(docY - before.top) / before.height() : 0;
    double fx = before.width() > 0 ? double(docX - before.left) / before.width() : 0.5;
    fit_ = Fit::None;
    layout_.setZoom(zoom);
    layout_.setViewWidth(w);
    layout_.setViewHeight(h);
    PixelRect after = layout_.pageRect(page);
    scrollY_ = after.top + static_cast<int>(std::lround(fy * after.height())) - at.y;
    scrollX_ = after.left + static_cast<int>(std::lround(fx * after.width())) - at.x;
    // The horizontal bar may come or go with the new zoom and change the view: lay out again.
    updateScrollBars();
    layout_.setViewWidth(clientWidth());
    updateScrollBars();
    requestPages();
    updatePageDisplay();
    InvalidateRect(canvas_, nullptr, FALSE);
}

void DocumentWindow::onWheel(int delta, bool ctrl, POINT screen) {
    if (ctrl) {
        // One zoom step per notch; a fine-grained wheel adds up to notches.
        wheelRest_ += delta;
        POINT at = screen;
        ScreenToClient(canvas_, &at);
        while (wheelRest_ >= WHEEL_DELTA) {
            wheelRest_ -= WHEEL_DELTA;
            zoomAbout(PageLayout::zoomedIn(layout_.zoom()), at);
        }
        while (wheelRest_ <= -WHEEL_DELTA) {
            wheelRest_ += WHEEL_DELTA;
            zoomAbout(PageLayout::zoomedOut(layout_.zoom()), at);
        }
        return;
    }
    wheelRest_ = 0;
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    int step = lines == WHEEL_PAGESCROLL ? std::max(lineStep(), clientHeight() - lineStep())
                                         : static_cast<int>(lines) * lineStep();
    scrollDown(-delta * step / WHEEL_DELTA);
}

void DocumentWindow::startPan(POINT at) {
    panning_ = true;
    dragged_ = false;
    panFrom_ = at;
    panScrollX_ = scrollX_;
    panScrollY_ = scrollY_;
    SetCapture(canvas_);
}

void DocumentWindow::pan(POINT at) {
    if (!panning_) return;
    // The hand over a link stays until the press turns out to be a drag.
    const int slop = clickSlop(dpi_);
    if (!dragged_ && (std::abs(at.x - panFrom_.x) > slop || std::abs(at.y - panFrom_.y) > slop)) {
        dragged_ = true;
        SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
    }
    scrollTo(panScrollX_ - (at.x - panFrom_.x), panScrollY_ - (at.y - panFrom_.y));
}

void DocumentWindow::endPan() {
    dragged_ = false;
    if (!panning_) return;
    panning_ = false;
    if (GetCapture() == canvas_) ReleaseCapture();
}

void DocumentWindow::clampScroll() {
    scrollY_ = std::clamp(scrollY_, 0, std::max(0, layout_.totalHeight() - clientHeight()));
    scrollX_ = std::clamp(scrollX_, 0, std::max(0, layout_.totalWidth() - clientWidth()));
}

void DocumentWindow::updateScrollBars() {
    clampScroll();
    int w = clientWidth(), h = clientHeight();
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = std::max(0, layout_.totalHeight() - 1);
    si.nPage = static_cast<UINT>(std::max(0, h));
    si.nPos = scrollY_;
    SetScrollInfo(canvas_, SB_VERT, &si, TRUE);
    si.fMask = SIF_ALL;
    si.nMax = std::max(0, layout_.totalWidth() - 1);
    si.nPage = static_cast<UINT>(std::max(0, w));
    si.nPos = scrollX_;
    SetScrollInfo(canvas_, SB_HORZ, &si, TRUE);
    if (presenting_) ShowScrollBar(canvas_, SB_BOTH, FALSE);  // nothing but the page
    // The scroll position, readable from outside with GetProp (plus one, so that 0 means
    // unset): how a running viewer's view is watched.
    SetPropW(canvas_, kScrollXProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(scrollX_) + 1));
    SetPropW(canvas_, kScrollYProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(scrollY_) + 1));
}

void DocumentWindow::scrollTo(int x, int y) {
    int oldX = scrollX_, oldY = scrollY_;
    scrollX_ = x;
    scrollY_ = y;
    clampScroll();
    if (oldX == scrollX_ && oldY == scrollY_) {
        updateScrollBars();  // a thumb dragged to where the view already is goes back
        return;
    }
    // The new view is painted first, from the tiles drawn ahead: the scroll bars and the
    // page box (some milliseconds each under Wine) follow once the reader sees the page.
    requestPages();
    InvalidateRect(canvas_, nullptr, FALSE);
    UpdateWindow(canvas_);
    updateScrollBars();
    updatePageDisplay();
}

void DocumentWindow::requestPages() {
    if (!opened_ || !renderer_) return;
    // The tiles in view, then those of the next Page Down and Page Up; not before the first
    // view is on screen, which must not wait for tiles nobody sees yet (or for reading them
    // from a slow disc).
    renderer_->request(wantedTiles(firstViewShown_));
    publishSharpness();
    if (nav_) nav_->pagesInView();
    if (selection_) selection_->pagesInView();
}

void DocumentWindow::publishSharpness() {
    // Readable from outside with GetProp: how a test knows that a zoom or a scroll has been
    // drawn in full.
    SetPropW(canvas_, kViewSharpProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(allVisibleSharp() ? 1 : 2)));
}

void DocumentWindow::updatePageDisplay() {
    if (!opened_) return;
    toolbar_->showPosition(layout_.currentPage(scrollY_, clientHeight()) + 1, layout_.pageCount(), layout_.zoom());
}

void DocumentWindow::goToPage(int index) {
    if (!opened_) return;
    bringPage(index);
    scrollTo(scrollX_, layout_.scrollTopOf(index));
    updatePageDisplay();
}

}  // namespace folio::viewer::window
