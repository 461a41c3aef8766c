// The views of the pages: turned a quarter at a time, scrolled continuously, one page at a
// time or two side by side (as a book, the cover alone), at night with light and dark
// swapped, and presentation: full screen, one page fitted, turned with clicks and keys.
#include "viewer/document_window_impl_win.h"

#include <algorithm>
#include <cmath>

#include "platform/product.h"
#include "platform/registry_key_win.h"
#include "viewer/page_tiles.h"
#include "viewer/viewer_texts.h"

namespace folio::viewer::window {

namespace {

constexpr const char* kNightValue = "NightMode";
// Laid over the page: AND keeps dark text dark on a light page; OR keeps light text light on
// a night page.
constexpr DWORD kDestAndPattern = 0x00A000C9, kDestOrPattern = 0x00FA0089;

}  // namespace

bool storedNightMode() {
    RegistryKey key = RegistryKey::openForReading(HKEY_CURRENT_USER, product::kViewerKey);
    if (!key) return false;
    RegistryKey::Value value = key.read(kNightValue);
    return value.found == RegistryKey::Found::Text && value.text == "1";
}

void storeNightMode(bool on) {
    RegistryKey key(HKEY_CURRENT_USER, product::kViewerKey);
    if (key) key.write(kNightValue, on ? "1" : "0");
}

RECT DocumentWindow::navBoxOnCanvas(int page, const PointRect& box) const {
    const PixelRect p = layout_.pageRect(page);
    const PageSize size = layout_.pageSize(page);
    const float ppp = layout_.pixelsPerPoint();
    const ViewPoint a = pointToShown(size, layout_.rotation(), ppp, box.x0, box.y0);
    const ViewPoint b = pointToShown(size, layout_.rotation(), ppp, box.x1, box.y1);
    const int left = p.left - scrollX_, top = p.top - scrollY_;
    return RECT{left + static_cast<int>(std::floor(std::min(a.x, b.x))), top + static_cast<int>(std::floor(std::min(a.y, b.y))),
                left + static_cast<int>(std::ceil(std::max(a.x, b.x))), top + static_cast<int>(std::ceil(std::max(a.y, b.y)))};
}

void DocumentWindow::navPointAt(int page, POINT canvas, float* x, float* y) const {
    const PixelRect p = layout_.pageRect(page);
    const ViewPoint at = shownToPoint(layout_.pageSize(page), layout_.rotation(), layout_.pixelsPerPoint(),
                                      canvas.x - (p.left - scrollX_), canvas.y - (p.top - scrollY_));
    *x = static_cast<float>(at.x);
    *y = static_cast<float>(at.y);
}

DWORD DocumentWindow::navHighlightRop() const { return night_ ? kDestOrPattern : kDestAndPattern; }

std::vector<TileRequest> DocumentWindow::wantedTiles(bool ahead) const {
    std::vector<TileRequest> tiles = tilesForView(layout_, scrollX_, scrollY_, clientWidth(), clientHeight(), ahead);
    for (TileRequest& t : tiles) t.id.night = night_;
    return tiles;
}

void DocumentWindow::viewChanged() {
    // rotation / 90 in bits 0-1, the page mode in 2-3, night in 4, presentation in 5; plus
    // 64, so that 0 means unset.
    const INT_PTR state = 64 + layout_.rotation() / 90 + 4 * static_cast<int>(layout_.mode()) + (night_ ? 16 : 0) +
                          (presenting_ ? 32 : 0);
    SetPropW(canvas_, kViewProp, reinterpret_cast<HANDLE>(state));
    InvalidateRect(canvas_, nullptr, FALSE);
    // The snapshot (when asked for) is written again once the new view is drawn sharp.
    snapshotDone_ = false;
    maybeSnapshot();
}

void DocumentWindow::rotate(int degrees) {
    if (!opened_) return;
    ViewAnchor anchor = viewAnchor();
    layout_.setRotation(layout_.rotation() + degrees);
    relayout(true, &anchor);
    viewChanged();
}

void DocumentWindow::setPageMode(PageMode mode) {
    if (presenting_) {
        modeBefore_ = mode;  // for after the presentation, which stays one page at a time
        return;
    }
    if (!opened_ || mode == layout_.mode()) return;
    ViewAnchor anchor = viewAnchor();
    layout_.setMode(mode);
    layout_.setShownPage(anchor.page);
    relayout(true, &anchor);
    viewChanged();
}

void DocumentWindow::toggleNight() {
    night_ = !night_;
    storeNightMode(night_);
    requestPages();
    viewChanged();
}

void DocumentWindow::bringPage(int index) {
    if (layout_.mode() != PageMode::Single || layout_.rowOf(index) == layout_.shownRow()) return;
    layout_.setShownPage(index);
    relayout(false);
}

void DocumentWindow::turnPage(int rows) {
    if (!opened_) return;
    const int row = std::clamp(layout_.rowOf(layout_.currentPage(scrollY_, clientHeight())) + rows, 0,
                               std::max(0, layout_.rowCount() - 1));
    goToPage(layout_.rowPages(row).first);
}

void DocumentWindow::scrollDown(int step) {
    if (opened_ && layout_.mode() == PageMode::Single) {
        // Past the end of the page shown: the next one from its top; before its start: the
        // one before, from its end.
        const int row = layout_.shownRow();
        const int end = std::max(0, layout_.totalHeight() - clientHeight());
        if (step > 0 && scrollY_ >= end && row + 1 < layout_.rowCount()) {
            bringPage(layout_.rowPages(row + 1).first);
            scrollTo(scrollX_, 0);
            return;
        }
        if (step < 0 && scrollY_ <= 0 && row > 0) {
            bringPage(layout_.rowPages(row - 1).first);
            scrollTo(scrollX_, layout_.totalHeight());
            return;
        }
    }
    scrollTo(scrollX_, scrollY_ + step);
}

void DocumentWindow::togglePresentation() {
    if (!opened_ || !settings_.window.fullScreenAllowed) return;
    const int page = layout_.currentPage(scrollY_, clientHeight());
    presenting_ = !presenting_;
    if (presenting_) {
        modeBefore_ = layout_.mode();
        fitBefore_ = fit_;
        zoomBefore_ = layout_.zoom();
        fullScreenBefore_ = fullScreen_.on();
        fit_ = Fit::Page;
        layout_.setMode(PageMode::Single);
    } else {
        fit_ = fitBefore_;
        layout_.setMode(modeBefore_);
        if (fit_ == Fit::None) layout_.setZoom(zoomBefore_);
    }
    layout_.setShownPage(page);
    // Full screen for the presentation, and afterwards as it was before it.
    if (fullScreen_.on() != (presenting_ || fullScreenBefore_)) fullScreen_.toggle(frame_);
    layoutFrame();
    relayout(false);
    scrollTo(0, layout_.scrollTopOf(page));
    updatePageDisplay();
    SetFocus(canvas_);
    viewChanged();
}

bool DocumentWindow::presentationKey(WPARAM key) {
    if (!presenting_) return false;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (key) {
    case VK_SPACE: turnPage(shift ? -1 : 1); return true;
    case VK_RIGHT:
    case VK_DOWN:
    case VK_NEXT:
    case VK_RETURN: turnPage(1); return true;
    case VK_LEFT:
    case VK_UP:
    case VK_PRIOR:
    case VK_BACK: turnPage(-1); return true;
    case VK_HOME: goToPage(0); return true;
    case VK_END: goToPage(layout_.pageCount() - 1); return true;
    case VK_ESCAPE:
    case VK_F5:
    case VK_F11: togglePresentation(); return true;
    }
    return false;
}

bool DocumentWindow::viewCommand(int id) {
    switch (id) {
    case kCmdRotateLeft: rotate(-90); return true;
    case kCmdRotateRight: rotate(90); return true;
    case kCmdContinuous: setPageMode(PageMode::Continuous); return true;
    case kCmdSinglePage: setPageMode(PageMode::Single); return true;
    case kCmdFacing: setPageMode(PageMode::Facing); return true;
    case kCmdBook: setPageMode(PageMode::Book); return true;
    case kCmdNight: toggleNight(); return true;
    case kCmdPresentation: togglePresentation(); return true;
    }
    return false;
}

void DocumentWindow::addViewMenuItems(HMENU menu) {
    AppendMenuW(menu, MF_STRING, kCmdRotateLeft, (text(Text::RotateLeft) + L"\tCtrl+Shift+-").c_str());
    AppendMenuW(menu, MF_STRING, kCmdRotateRight, (text(Text::RotateRight) + L"\tCtrl+Shift++").c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    struct Mode {
        int command;
        PageMode mode;
        Text name;
        const wchar_t* keys;
    };
    const Mode modes[] = {{kCmdContinuous, PageMode::Continuous, Text::Continuous, L"\tCtrl+5"},
                          {kCmdSinglePage, PageMode::Single, Text::SinglePage, L"\tCtrl+6"},
                          {kCmdFacing, PageMode::Facing, Text::Facing, L"\tCtrl+7"},
                          {kCmdBook, PageMode::Book, Text::Book, L"\tCtrl+8"}};
    // In presentation the view is a single page for the time being: the mode before it is
    // the one chosen.
    const PageMode chosen = presenting_ ? modeBefore_ : layout_.mode();
    for (const Mode& m : modes)
        AppendMenuW(menu, MF_STRING | (m.mode == chosen ? MF_CHECKED : 0) | (presenting_ ? MF_GRAYED : 0), m.command,
                    (text(m.name) + m.keys).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (night_ ? MF_CHECKED : 0), kCmdNight, (text(Text::NightMode) + L"\tCtrl+I").c_str());
    if (settings_.window.fullScreenAllowed)
        AppendMenuW(menu, MF_STRING | (presenting_ ? MF_CHECKED : 0), kCmdPresentation, (text(Text::Presentation) + L"\tF5").c_str());
}

}  // namespace folio::viewer::window
