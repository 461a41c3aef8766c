#include "viewer/document_window_win.h"

#include <windows.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <gdiplus.h>

#include "platform/file.h"
#include "platform/handles.h"
#include "platform/text.h"
#include "platform/gdiplus_session_win.h"
#include "viewer/navigation_win.h"
#include "viewer/page_history.h"
#include "viewer/page_layout.h"
#include "viewer/page_tiles.h"
#include "viewer/password_prompt_win.h"
#include "viewer/pdf_renderer_win.h"
#include "viewer/print_command_win.h"
#include "viewer/reading_place_win.h"
#include "viewer/selection_win.h"
#include "viewer/startup_trace_win.h"
#include "viewer/viewer_texts.h"
#include "viewer/watermark_paint_win.h"

namespace folio::viewer {

namespace {

constexpr const wchar_t* kFrameClass = L"FolioViewerWindow";
constexpr const wchar_t* kCanvasClass = L"FolioViewerPages";
constexpr const wchar_t* kToolbarClass = L"FolioViewerToolbar";
constexpr UINT kRendererMessage = WM_APP + 1;
constexpr UINT kMarkImageMessage = WM_APP + 2;
constexpr UINT_PTR kWatermarkTimer = 1;
constexpr UINT_PTR kFirstViewTimer = 2;  // a page that cannot be drawn holds nothing else up for long
constexpr const wchar_t* kWatermarkShownProp = L"FolioViewer.WatermarkShown";
constexpr const wchar_t* kScrollXProp = L"FolioViewer.ScrollX";
constexpr const wchar_t* kScrollYProp = L"FolioViewer.ScrollY";
// 1 when every tile in view is drawn at the view's size, 2 while some are being drawn.
constexpr const wchar_t* kViewSharpProp = L"FolioViewer.ViewSharp";
constexpr int kToolbarHeight = 34;
constexpr int kLineStep = 40;
constexpr COLORREF kBackdrop = RGB(96, 96, 96);


constexpr DWORD kFrameStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// The window opens centred on the work area at 4/5 of its width and 9/10 of its height.
RECT initialFrameRect() {
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int width = (work.right - work.left) * 4 / 5, height = (work.bottom - work.top) * 9 / 10;
    int left = work.left + (work.right - work.left - width) / 2, top = work.top + (work.bottom - work.top - height) / 2;
    return RECT{left, top, left + width, top + height};
}

// The page area of that window when the document first shows: below the toolbar, beside
// the vertical scroll bar (always there, see updateScrollBars).
SIZE initialPageArea() {
    RECT frame = initialFrameRect();
    RECT frame0{0, 0, 0, 0};
    AdjustWindowRectEx(&frame0, kFrameStyle, FALSE, 0);  // the frame's borders and caption
    int clientW = (frame.right - frame.left) - (frame0.right - frame0.left);
    int clientH = (frame.bottom - frame.top) - (frame0.bottom - frame0.top);
    return SIZE{clientW - GetSystemMetrics(SM_CXVSCROLL), clientH - kToolbarHeight};
}

class DocumentWindow : public NavigationHost {
public:
    DocumentWindow(const DocumentWindowSettings& s, PdfRenderer& renderer) : settings_(s), renderer_(&renderer) {}
    int run();

    static LRESULT CALLBACK frameProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK canvasProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK toolbarProc(HWND, UINT, WPARAM, LPARAM);

private:
    enum class Fit { None, Width, Page };

    void createControls();
    void layoutFrame();
    void onRenderer(WPARAM event, LPARAM lp);
    // A place in the document: a page and how far down it the view's top is.
    struct ViewAnchor {
        int page = 0;
        double fraction = 0, xFraction = 0.5;
    };
    ViewAnchor viewAnchor() const;
    void relayout(bool keepAnchor, const ViewAnchor* anchor = nullptr);
    void setZoom(float zoom, Fit fit);
    // Zooms keeping the document point under `at` (canvas coordinates) where it is.
    void zoomAbout(float zoom, POINT at);
    void applyFit();
    void scrollTo(int x, int y);
    void updateScrollBars();
    void requestPages();
    void updatePageDisplay();
    void goToPage(int index);
    void paint(HDC dc, int width, int height);
    void paintPage(HDC dc, int index, int width, int height);
    void paintWatermark(HDC dc, int width, int height);
    bool handleKey(WPARAM key);
    bool documentTakesKey(HWND target, WPARAM key) const;
    // Back and forward: the place at the view's top-left, showing one, recording a jump.
    ViewPlace currentPlace() const;
    void showPlace(const ViewPlace& place);
    void jumping();
    void goBack(bool forward);
    void updateHistoryButtons();
    // Dragging the page with the left button (where there is no text) or the middle one pans it.
    void startPan(POINT at);
    void pan(POINT at);
    void endPan();
    void onWheel(int delta, bool ctrl, POINT screen);
    RECT visiblePageArea(int width, int height) const;
    void command(int id);
    void toggleFullScreen();
    void contextMenu(POINT screen);
    void onWatermarkTimer();
    void maybeSnapshot();
    void writeSnapshot();
    void onFirstViewShown();
    void startReading();  // the outline, links and page texts
    // Where the reader left this document: shown when it opens, kept when the window closes.
    void restorePlace();
    void rememberPlace();
    bool allVisibleSharp() const;
    void publishSharpness();
    int clientWidth() const;
    int clientHeight() const;
    // NavigationHost
    int navPageCount() const override { return opened_ ? layout_.pageCount() : 0; }
    int navCurrentPage() const override { return layout_.currentPage(scrollY_, clientHeight()); }
    RECT navPageOnCanvas(int page) const override;
    float navPixelsPerPoint() const override { return layout_.pixelsPerPoint(); }
    std::pair<int, int> navPagesInView() const override;
    void navGoTo(int page, float x, float y) override;
    void navReveal(int page, const PointRect& box) override;
    void navLayoutChanged() override { layoutFrame(); }
    HWND navCanvas() const override { return canvas_; }

    const DocumentWindowSettings& settings_;
    HWND frame_ = nullptr, canvas_ = nullptr, toolbar_ = nullptr, pageEdit_ = nullptr, pageCount_ = nullptr,
         zoomLabel_ = nullptr;
    win::FontHandle uiFont_;
    PdfRenderer* renderer_;
    PageHistory history_;
    PageLayout layout_;
    bool opened_ = false;
    bool failed_ = false;
    Fit fit_ = Fit::Width;
    int scrollX_ = 0, scrollY_ = 0;
    bool fullScreen_ = false;
    WINDOWPLACEMENT placement_ = [] { WINDOWPLACEMENT p{}; p.length = sizeof p; return p; }();
    LONG_PTR savedStyle_ = 0;
    // watermark
    std::unique_ptr<WatermarkPainter> markPainter_;  // shared with printing
    std::thread markLoader_;  // decodes the watermark picture off the window's thread
    std::mutex markMutex_;
    std::unique_ptr<Gdiplus::Image> loadedMark_;
    bool markPending_ = false;  // the picture is still being decoded
    bool markVisible_ = true;
    DWORD markStart_ = 0;
    double randomX_ = 0, randomY_ = 0;
    RECT markRect_{};
    // panning
    bool panning_ = false;
    bool dragged_ = false;  // moved beyond a click's slop since the press
    POINT panFrom_{};
    int panScrollX_ = 0, panScrollY_ = 0;
    int wheelRest_ = 0;  // wheel movement below one notch, kept for the next message
    // measurement
    bool snapshotDone_ = false;
    bool firstViewShown_ = false;  // the pages in view were drawn sharp once
    std::unique_ptr<Navigation> nav_;  // outline, find, links
    std::unique_ptr<Selection> selection_;
    std::string identity_;  // the document's, for its reading place
    std::unique_ptr<PrintCommand> print_;
};

DocumentWindow* self(HWND hwnd) { return reinterpret_cast<DocumentWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void attach(HWND hwnd, LPARAM lp) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
}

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

void DocumentWindow::createControls() {
    HINSTANCE inst = GetModuleHandleW(nullptr);
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    uiFont_.reset(CreateFontIndirectW(&ncm.lfMessageFont));

    toolbar_ = CreateWindowExW(0, kToolbarClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, kToolbarHeight,
                               frame_, nullptr, inst, this);
    // Only the vertical bar from the start: the first layout then has the width it keeps,
    // and the horizontal bar appears only when a zoom needs it.
    canvas_ = CreateWindowExW(0, kCanvasClass, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, 0,
                              kToolbarHeight, 100, 100, frame_, nullptr, inst, this);
    struct Item { int id; Text text; int width; };
    constexpr Text kNoText = Text::Count;
    std::vector<Item> items = {{kCmdBack, Text::Back, 0},         {kCmdForward, Text::Forward, 0},
                               {kCmdFitWidth, Text::FitWidth, 0}, {kCmdFitPage, Text::FitPage, 0},
                               {kCmdZoomOut, Text::ZoomOut, 0},   {kCmdZoomIn, Text::ZoomIn, 0},
                               {0, kNoText, 60},  // zoom label
                               {kCmdPrevious, Text::Previous, 0}, {kCmdNext, Text::Next, 0},
                               {0, kNoText, -1}};  // page edit and count
    if (settings_.window.fullScreenAllowed) items.push_back({kCmdFullScreen, Text::FullScreen, 0});
    // Buttons as wide as their captions need in the reader's language.
    int x = 4;
    {
        win::WindowDC screen(nullptr);
        win::SelectScope captionFont(screen.get(), uiFont_.get());
        for (const auto& item : items) {
            HWND h;
            if (item.text != kNoText) {
                std::wstring caption = text(item.text);
                SIZE extent{};
                GetTextExtentPoint32W(screen.get(), caption.c_str(), static_cast<int>(caption.size()), &extent);
                int width = std::max(44, static_cast<int>(extent.cx) + 20);
                h = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 4, width, 26,
                                    toolbar_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), inst, nullptr);
                x += width + 4;
            } else if (item.width > 0) {
                h = zoomLabel_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, x, 4,
                                                 item.width, 26, toolbar_, reinterpret_cast<HMENU>(kZoomLabel), inst, nullptr);
                x += item.width + 4;
            } else {
                h = pageEdit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_CENTER,
                                                x, 6, 48, 22, toolbar_, reinterpret_cast<HMENU>(kPageEdit), inst, nullptr);
                SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont_.get()), TRUE);
                x += 52;
                h = pageCount_ = CreateWindowExW(0, L"STATIC", L"/ 0", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, x, 4,
                                                 60, 26, toolbar_, reinterpret_cast<HMENU>(kPageCount), inst, nullptr);
                x += 64;
            }
            SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont_.get()), TRUE);
        }
    }
    print_ = std::make_unique<PrintCommand>(frame_, toolbar_, x, uiFont_.get(), widen(settings_.window.title),
                                            settings_.watermark, settings_.watermarkImage);
    nav_ = std::make_unique<Navigation>(*this, frame_, toolbar_, x, uiFont_.get());
    selection_ = std::make_unique<Selection>(*this);
    nav_->onTextRead([this] { selection_->textsRead(); });
    updateHistoryButtons();
}

ViewPlace DocumentWindow::currentPlace() const {
    ViewPlace place;
    if (!opened_ || layout_.pageCount() == 0) return place;
    auto [first, last] = layout_.visiblePages(scrollY_, 1);
    place.page = first >= 0 ? first : layout_.currentPage(scrollY_, clientHeight());
    PixelRect p = layout_.pageRect(place.page);
    float ppp = layout_.pixelsPerPoint();
    place.x = std::max(0.0f, (scrollX_ - p.left) / ppp);
    place.y = std::max(0.0f, (scrollY_ - p.top) / ppp);
    return place;
}

void DocumentWindow::showPlace(const ViewPlace& place) {
    if (!opened_ || place.page < 0 || place.page >= layout_.pageCount()) return;
    PixelRect p = layout_.pageRect(place.page);
    float ppp = layout_.pixelsPerPoint();
    int x = place.x > 0 ? p.left + static_cast<int>(place.x * ppp) : scrollX_;
    scrollTo(x, p.top + static_cast<int>(place.y * ppp));
    updatePageDisplay();
}

void DocumentWindow::jumping() {
    history_.leaving(currentPlace());
    updateHistoryButtons();
}

void DocumentWindow::goBack(bool forward) {
    if (!opened_) return;
    auto to = forward ? history_.forward(currentPlace()) : history_.back(currentPlace());
    if (to) showPlace(*to);
    updateHistoryButtons();
}

void DocumentWindow::updateHistoryButtons() {
    if (HWND back = GetDlgItem(toolbar_, kCmdBack)) EnableWindow(back, history_.canGoBack());
    if (HWND forward = GetDlgItem(toolbar_, kCmdForward)) EnableWindow(forward, history_.canGoForward());
}

void DocumentWindow::layoutFrame() {
    RECT r;
    GetClientRect(frame_, &r);
    int top = fullScreen_ ? 0 : kToolbarHeight;
    ShowWindow(toolbar_, fullScreen_ ? SW_HIDE : SW_SHOW);
    MoveWindow(toolbar_, 0, 0, r.right, kToolbarHeight, TRUE);
    RECT room{0, top, r.right, std::max(static_cast<LONG>(top), r.bottom)};
    if (nav_) room = nav_->layout(room, fullScreen_);
    MoveWindow(canvas_, room.left, room.top, room.right - room.left, room.bottom - room.top, TRUE);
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
    PixelRect p = layout_.pageRect(page);
    float ppp = layout_.pixelsPerPoint();
    int left = p.left + static_cast<int>(x * ppp);
    int newX = (left >= scrollX_ && left < scrollX_ + clientWidth()) ? scrollX_ : left;
    scrollTo(newX, p.top + static_cast<int>(y * ppp));
    updatePageDisplay();
}

void DocumentWindow::navReveal(int page, const PointRect& box) {
    if (!opened_ || page < 0 || page >= layout_.pageCount()) return;
    PixelRect p = layout_.pageRect(page);
    float ppp = layout_.pixelsPerPoint();
    int x0 = p.left + static_cast<int>(box.x0 * ppp), y0 = p.top + static_cast<int>(box.y0 * ppp);
    int x1 = p.left + static_cast<int>(box.x1 * ppp), y1 = p.top + static_cast<int>(box.y1 * ppp);
    int w = clientWidth(), h = clientHeight();
    int newX = scrollX_, newY = scrollY_;
    if (y0 < scrollY_ || y1 > scrollY_ + h) newY = y0 - h / 3;
    if (x0 < scrollX_ || x1 > scrollX_ + w) newX = x0 - w / 3;
    // A search hit on another page is a jump; stepping through the hits of the page in view
    // is not.
    if (page != currentPlace().page && (newX != scrollX_ || newY != scrollY_)) jumping();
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
    int step = lines == WHEEL_PAGESCROLL ? std::max(kLineStep, clientHeight() - kLineStep)
                                         : static_cast<int>(lines) * kLineStep;
    scrollTo(scrollX_, scrollY_ - delta * step / WHEEL_DELTA);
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
    if (!dragged_ && (std::abs(at.x - panFrom_.x) > kClickSlop || std::abs(at.y - panFrom_.y) > kClickSlop)) {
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

void DocumentWindow::updateScrollBars() {
    int w = clientWidth(), h = clientHeight();
    scrollY_ = std::clamp(scrollY_, 0, std::max(0, layout_.totalHeight() - h));
    scrollX_ = std::clamp(scrollX_, 0, std::max(0, layout_.totalWidth() - w));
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
    // The scroll position, readable from outside with GetProp (plus one, so that 0 means
    // unset): how a running viewer's view is watched.
    SetPropW(canvas_, kScrollXProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(scrollX_) + 1));
    SetPropW(canvas_, kScrollYProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(scrollY_) + 1));
}

void DocumentWindow::scrollTo(int x, int y) {
    int oldX = scrollX_, oldY = scrollY_;
    scrollX_ = x;
    scrollY_ = y;
    updateScrollBars();
    if (oldX == scrollX_ && oldY == scrollY_) return;
    requestPages();
    updatePageDisplay();
    InvalidateRect(canvas_, nullptr, FALSE);
}

void DocumentWindow::requestPages() {
    if (!opened_ || !renderer_) return;
    // The tiles in view, then those of the next Page Down and Page Up; not before the first
    // view is on screen, which must not wait for tiles nobody sees yet (or for reading them
    // from a slow disc).
    renderer_->request(tilesForView(layout_, scrollX_, scrollY_, clientWidth(), clientHeight(), firstViewShown_));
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
    wchar_t text[64];
    if (GetFocus() != pageEdit_) {
        std::swprintf(text, 64, L"%d", layout_.currentPage(scrollY_, clientHeight()) + 1);
        SetWindowTextW(pageEdit_, text);
    }
    std::swprintf(text, 64, L"/ %d", layout_.pageCount());
    SetWindowTextW(pageCount_, text);
    std::swprintf(text, 64, L"%d%%", static_cast<int>(std::lround(layout_.zoom() * 100)));
    SetWindowTextW(zoomLabel_, text);
}

void DocumentWindow::goToPage(int index) {
    if (!opened_) return;
    scrollTo(scrollX_, layout_.scrollTopOf(index));
    updatePageDisplay();
}

bool DocumentWindow::allVisibleSharp() const {
    if (markPending_) return false;
    auto [first, last] = layout_.visiblePages(scrollY_, clientHeight());
    if (first < 0) return false;
    // Every tile in view drawn at the view's size (or found undrawable: its note is what
    // the page shows).
    std::vector<TileRequest> wanted = tilesForView(layout_, scrollX_, scrollY_, clientWidth(), clientHeight(), false);
    std::map<int, std::vector<std::shared_ptr<const RenderedTile>>> drawn;
    for (const TileRequest& r : wanted) {
        auto it = drawn.find(r.id.page);
        if (it == drawn.end()) it = drawn.emplace(r.id.page, renderer_->tilesOf(r.id.page)).first;
        if (std::none_of(it->second.begin(), it->second.end(), [&](const auto& t) { return t->id == r.id; })) return false;
    }
    return true;  // (none at all when the view shows only the backdrop beside a narrow page)
}

RECT DocumentWindow::visiblePageArea(int width, int height) const {
    RECT all{0, 0, width, height};
    if (!opened_) return all;
    auto [first, last] = layout_.visiblePages(scrollY_, height);
    if (first < 0) return all;
    RECT area{width, height, 0, 0};
    for (int i = first; i <= last; ++i) {
        PixelRect p = layout_.pageRect(i);
        area.left = std::min<LONG>(area.left, p.left - scrollX_);
        area.top = std::min<LONG>(area.top, p.top - scrollY_);
        area.right = std::max<LONG>(area.right, p.right - scrollX_);
        area.bottom = std::max<LONG>(area.bottom, p.bottom - scrollY_);
    }
    RECT visible;
    if (!IntersectRect(&visible, &area, &all)) return all;
    return visible;
}

void DocumentWindow::paintWatermark(HDC dc, int width, int height) {
    markRect_ = RECT{};
    if (!markPainter_ || !markVisible_) return;
    RECT r = markPainter_->box(dc, RECT{0, 0, width, height}, visiblePageArea(width, height), randomX_, randomY_);
    if (r.right <= r.left) return;
    markRect_ = r;
    markPainter_->paint(dc, r);
}

void DocumentWindow::paintPage(HDC dc, int index, int width, int height) {
    PixelRect p = layout_.pageRect(index);
    // In the window's pixels, in 64 bits: a page may be far larger than the window.
    const std::int64_t left = std::int64_t(p.left) - scrollX_, top = std::int64_t(p.top) - scrollY_;
    RECT r{static_cast<LONG>(std::max<std::int64_t>(left, -1)), static_cast<LONG>(std::max<std::int64_t>(top, -1)),
           static_cast<LONG>(std::min<std::int64_t>(left + p.width(), width + 1)),
           static_cast<LONG>(std::min<std::int64_t>(top + p.height(), height + 1))};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    auto tiles = renderer_->tilesOf(index);
    // The sharp tiles first; then, only where none is yet, the tiles drawn at another size,
    // scaled, nearest size first, each pixel once (a wheel of zooms leaves many sizes).
    const int saved = SaveDC(dc);
    bool failed = false;
    for (const auto& tile : tiles) {
        if (tile->id.pageWidth != p.width() || tile->id.pageHeight != p.height()) continue;
        if (tile->failed) {
            failed = true;
            continue;
        }
        const int tw = tile->rect.width(), th = tile->rect.height();
        const std::int64_t x = left + tile->rect.left, y = top + tile->rect.top;
        if (x >= width || y >= height || x + tw <= 0 || y + th <= 0) continue;
        bi.bmiHeader.biWidth = tw;
        bi.bmiHeader.biHeight = -th;
        SetDIBitsToDevice(dc, static_cast<int>(x), static_cast<int>(y), tw, th, 0, 0, 0, th, tile->pixels.data(), &bi,
                          DIB_RGB_COLORS);
        ExcludeClipRect(dc, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + tw), static_cast<int>(y + th));
    }
    std::vector<std::shared_ptr<const RenderedTile>> others;
    for (const auto& tile : tiles)
        if (!tile->failed && (tile->id.pageWidth != p.width() || tile->id.pageHeight != p.height())) others.push_back(tile);
    std::stable_sort(others.begin(), others.end(), [&](const auto& a, const auto& b) {
        return std::abs(a->id.pageWidth - p.width()) < std::abs(b->id.pageWidth - p.width());
    });
    for (const auto& tile : others) {
        const int tw = tile->rect.width(), th = tile->rect.height();
        // Where this tile lies at the page's present size; skipped when it misses the window
        // or would be stretched past any sensible size (a far zoom: the sharp tiles come soon).
        const double sx = double(p.width()) / tile->id.pageWidth, sy = double(p.height()) / tile->id.pageHeight;
        const double x0 = left + tile->rect.left * sx, y0 = top + tile->rect.top * sy;
        const double x1 = left + tile->rect.right * sx, y1 = top + tile->rect.bottom * sy;
        if (x1 <= 0 || y1 <= 0 || x0 >= width || y0 >= height || x1 - x0 > 16384 || y1 - y0 > 16384) continue;
        const int dx = static_cast<int>(std::lround(x0)), dy = static_cast<int>(std::lround(y0));
        const int dw = static_cast<int>(std::lround(x1)) - dx, dh = static_cast<int>(std::lround(y1)) - dy;
        // Smooth when made smaller; plain (and fast) when made larger, for the moment it shows.
        SetStretchBltMode(dc, sx < 1 ? HALFTONE : COLORONCOLOR);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        bi.bmiHeader.biWidth = tw;
        bi.bmiHeader.biHeight = -th;
        StretchDIBits(dc, dx, dy, dw, dh, 0, 0, tw, th, tile->pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
        ExcludeClipRect(dc, dx, dy, dx + dw, dy + dh);
    }
    RestoreDC(dc, saved);
    if (failed) {
        // A page that cannot be drawn (damaged, or too much for this machine) says so on
        // its white, where it is in view.
        RECT note{std::max<LONG>(r.left, 0) + 12, std::max<LONG>(r.top, 0) + 12, std::min<LONG>(r.right, width) - 12,
                  std::min<LONG>(r.bottom, height) - 12};
        if (note.right > note.left && note.bottom > note.top) {
            win::SelectScope font(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(96, 96, 96));
            std::wstring message = text(Text::PageNotShown);
            DrawTextW(dc, message.c_str(), static_cast<int>(message.size()), &note, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
        }
    }
}

void DocumentWindow::paint(HDC dc, int width, int height) {
    RECT all{0, 0, width, height};
    {
        win::BrushHandle backdrop(CreateSolidBrush(kBackdrop));
        FillRect(dc, &all, backdrop.get());
    }
    if (opened_) {
        auto [first, last] = layout_.visiblePages(scrollY_, height);
        for (int i = first; first >= 0 && i <= last; ++i) paintPage(dc, i, width, height);
    }
    if (selection_) selection_->paint(dc);
    if (nav_) nav_->paint(dc);
    paintWatermark(dc, width, height);
    // Whether the watermark was in the last picture drawn (1) or left out (2), readable from
    // outside with GetProp: how its periodic showing is watched on a running viewer.
    if (settings_.watermark.mode != WatermarkMode::None)
        SetPropW(canvas_, kWatermarkShownProp, reinterpret_cast<HANDLE>(markRect_.right > markRect_.left ? 1 : 2));
}

void DocumentWindow::onFirstViewShown() {
    if (firstViewShown_) return;
    firstViewShown_ = true;
    KillTimer(canvas_, kFirstViewTimer);
    renderer_->firstViewShown();
    requestPages();
    // The first view is on screen (and measured): now the outline, the links and the text are read.
    startReading();
    if (settings_.whenShown) settings_.whenShown();
}

void DocumentWindow::startReading() {
    if (!nav_) return;
    nav_->start(*renderer_);
    selection_->start(nav_->worker());
    // (after the navigation loaded comctl32, for the Print button's tooltip)
    if (print_) print_->opened(*renderer_, layout_.pageCount(), renderer_->documentFacts().printAllowed);
}

void DocumentWindow::restorePlace() {
    DocumentFacts facts = renderer_->documentFacts();
    identity_ = documentIdentity(facts.identifier, renderer_->documentLength());
    selection_->setCopyAllowed(facts.copyAllowed);
    auto place = loadReadingPlace(identity_);
    if (!place || place->page >= layout_.pageCount()) return;
    fit_ = place->mode == ZoomMode::FitWidth ? Fit::Width : place->mode == ZoomMode::FitPage ? Fit::Page : Fit::None;
    if (fit_ == Fit::None) layout_.setZoom(place->zoomPerMille / 1000.0f);
    relayout(false);
    PixelRect p = layout_.pageRect(place->page);
    int top = place->downPerMyriad == 0 ? layout_.scrollTopOf(place->page)
                                        : p.top + static_cast<int>(std::lround(p.height() * (place->downPerMyriad / 10000.0)));
    scrollTo(scrollX_, top);
}

void DocumentWindow::rememberPlace() {
    if (!opened_ || identity_.empty()) return;
    ReadingPlace place;
    place.page = currentPlace().page;
    PixelRect p = layout_.pageRect(place.page);
    double down = p.height() > 0 ? double(scrollY_ - p.top) / p.height() : 0;
    place.downPerMyriad = static_cast<int>(std::clamp(std::lround(down * 10000), 0L, 10000L));
    place.mode = fit_ == Fit::Width ? ZoomMode::FitWidth : fit_ == Fit::Page ? ZoomMode::FitPage : ZoomMode::Fixed;
    place.zoomPerMille = static_cast<int>(std::clamp(std::lround(layout_.zoom() * 1000), 100L, 8000L));
    saveReadingPlace(identity_, place);
}

void DocumentWindow::maybeSnapshot() {
    // Only what is on screen counts: not a layout made before the window showed.
    if (snapshotDone_ || !opened_ || !IsWindowVisible(frame_) || !allVisibleSharp()) return;
    snapshotDone_ = true;
    traceMark("window: every page in view sharp");
    writeSnapshot();
    onFirstViewShown();
}

void DocumentWindow::writeSnapshot() {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"FOLIOVIEWER_SNAPSHOT", folder, MAX_PATH)) return;
    double ms = processAgeMs();
    int w = clientWidth(), h = clientHeight();
    // The screen's DC only while the picture is made: given back at the end of this line.
    win::DibSection dib(win::WindowDC(canvas_).get(), w, h);
    if (dib) {
        paint(dib.dc(), w, h);
        GdiFlush();
        // Written through the plain file calls, not iostreams: these would pull the C++
        // locale library (some 600 KB) into every output for a test hook.
        std::wstring dir = std::wstring(folder) + L"\\";
        BITMAPFILEHEADER fh{};
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
        fh.bfSize = fh.bfOffBits + static_cast<DWORD>(w) * h * 4;
        File out((dir + L"view.bmp").c_str(), File::Mode::Create);
        out.writeAll(&fh, sizeof fh);
        out.writeAll(&dib.header(), sizeof dib.header());
        out.writeAll(dib.bits(), static_cast<std::size_t>(w) * h * 4);
        out.close();
        PixelRect p = layout_.pageRect(0);
        char info[512];
        int length = std::snprintf(info, sizeof info,
                                   "scale=%.9g\npage1=%d,%d,%d,%d\nwatermark=%ld,%ld,%ld,%ld\n"
                                   "first_page_ms=%.9g\nbytes_read=%llu\n",
                                   layout_.pixelsPerPoint(), p.left - scrollX_, p.top - scrollY_, p.right - scrollX_,
                                   p.bottom - scrollY_, markRect_.left, markRect_.top, markRect_.right,
                                   markRect_.bottom, ms, static_cast<unsigned long long>(ownFileBytesRead()));
        File text((dir + L"view.tmp").c_str(), File::Mode::Create);
        text.writeAll(info, static_cast<std::size_t>(std::clamp(length, 0, int(sizeof info) - 1)));
        text.close();
        // Renamed last, so that a reader never sees half a file.
        MoveFileExW((dir + L"view.tmp").c_str(), (dir + L"view.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

void DocumentWindow::onRenderer(WPARAM event, LPARAM lp) {
    switch (event) {
    case PdfRenderer::Opened:
        if (opened_) break;  // taken already before the window was shown
        traceMark("window: document opened");
        opened_ = true;
        layout_.setPages(renderer_->pageSizes());
        relayout(false);
        restorePlace();
        // The first pages may have been drawn before the window was there to be told.
        UpdateWindow(canvas_);
        maybeSnapshot();
        break;
    case PdfRenderer::PasswordNeeded:
        if (opened_ || failed_) break;
        // Esc or Cancel: the reader gave up, and the viewer ends without a word.
        if (!askDocumentPassword(frame_, [this](const std::string& password) { return renderer_->tryPassword(password); })) {
            failed_ = true;
            DestroyWindow(frame_);
        }
        break;
    case PdfRenderer::OpenFailed: {
        failed_ = true;
        std::wstring message = text(Text::OpenFailed) + L"\n\n" + widen(renderer_->error());
        MessageBoxW(frame_, message.c_str(), widen(settings_.window.title).c_str(), MB_OK | MB_ICONERROR);
        DestroyWindow(frame_);
        break;
    }
    case PdfRenderer::SizesKnown:
        // The renderer reads sizes only once the pages in view are done: if one of them could
        // not be drawn, the view is never all sharp, and the outline and links start here.
        startReading();
        if (lp) {
            layout_.setPages(renderer_->pageSizes());
            relayout(true);
        }
        break;
    case PdfRenderer::TileReady: {
        traceMark("window: tile ready");
        publishSharpness();
        PixelRect p = layout_.pageRect(static_cast<int>(lp));
        RECT r{p.left - scrollX_, p.top - scrollY_, p.right - scrollX_, p.bottom - scrollY_};
        InvalidateRect(canvas_, &r, FALSE);
        // The first view as soon as each of its tiles is there; later tiles are painted
        // together when the queue is empty, never one paint per tile.
        if (!firstViewShown_) UpdateWindow(canvas_);
        maybeSnapshot();
        break;
    }
    }
}

void DocumentWindow::toggleFullScreen() {
    if (!settings_.window.fullScreenAllowed) return;
    if (!fullScreen_) {
        GetWindowPlacement(frame_, &placement_);
        savedStyle_ = GetWindowLongPtrW(frame_, GWL_STYLE);
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(MonitorFromWindow(frame_, MONITOR_DEFAULTTONEAREST), &mi);
        fullScreen_ = true;
        SetWindowLongPtrW(frame_, GWL_STYLE, (savedStyle_ & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
        SetWindowPos(frame_, HWND_TOP, mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right - mi.rcMonitor.left,
                     mi.rcMonitor.bottom - mi.rcMonitor.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else {
        fullScreen_ = false;
        SetWindowLongPtrW(frame_, GWL_STYLE, savedStyle_);
        SetWindowPlacement(frame_, &placement_);
        SetWindowPos(frame_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    layoutFrame();
    SetFocus(canvas_);
}

void DocumentWindow::command(int id) {
    switch (id) {
    case kCmdBack: goBack(false); return;
    case kCmdForward: goBack(true); return;
    case kCmdFitWidth: setZoom(0, Fit::Width); break;
    case kCmdFitPage: setZoom(0, Fit::Page); break;
    case kCmdZoomIn: setZoom(PageLayout::zoomedIn(layout_.zoom()), Fit::None); break;
    case kCmdZoomOut: setZoom(PageLayout::zoomedOut(layout_.zoom()), Fit::None); break;
    case kCmdPrevious: goToPage(layout_.currentPage(scrollY_, clientHeight()) - 1); break;
    case kCmdNext: goToPage(layout_.currentPage(scrollY_, clientHeight()) + 1); break;
    case kCmdFullScreen: toggleFullScreen(); return;
    case kCmdGoToPage:
        if (fullScreen_) toggleFullScreen();
        SetFocus(pageEdit_);
        SendMessageW(pageEdit_, EM_SETSEL, 0, -1);
        return;
    default:
        if (print_ && print_->command(id, layout_.currentPage(scrollY_, clientHeight()), randomX_, randomY_)) return;
        if (selection_ && selection_->command(id)) return;
        if (nav_) nav_->command(id);
        return;
    }
    if (GetFocus() != pageEdit_) SetFocus(canvas_);
}

void DocumentWindow::contextMenu(POINT screen) {
    if (!settings_.window.contextMenu) return;
    HMENU menu = CreatePopupMenu();
    selection_->addMenuItems(menu);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCmdZoomIn, (text(Text::ZoomIn) + L"\tCtrl++").c_str());
    AppendMenuW(menu, MF_STRING, kCmdZoomOut, (text(Text::ZoomOut) + L"\tCtrl+-").c_str());
    AppendMenuW(menu, MF_STRING, kCmdFitWidth, text(Text::FitWidth).c_str());
    AppendMenuW(menu, MF_STRING, kCmdFitPage, text(Text::FitPage).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCmdGoToPage, (text(Text::GoToPage) + L"\tCtrl+G").c_str());
    if (settings_.window.fullScreenAllowed)
        AppendMenuW(menu, MF_STRING | (fullScreen_ ? MF_CHECKED : 0), kCmdFullScreen, (text(Text::FullScreen) + L"\tF11").c_str());
    if (print_) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        print_->addToMenu(menu);
    }
    int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, frame_, nullptr);
    DestroyMenu(menu);
    if (chosen) command(chosen);
}

// A control with the focus gets its keys: the edit fields (the page number, the find text)
// their caret and typing keys, the outline its selection keys. The document takes every key
// from the page area and the buttons, and from those controls only what they have no use for.
bool DocumentWindow::documentTakesKey(HWND target, WPARAM key) const {
    wchar_t cls[32] = {};
    GetClassNameW(target, cls, 32);
    const bool edit = _wcsicmp(cls, L"Edit") == 0;
    const bool tree = _wcsicmp(cls, L"SysTreeView32") == 0;
    if (!edit && !tree) return true;
    switch (key) {
    case VK_F11: return true;
    case VK_PRIOR:
    case VK_NEXT: return edit;  // a one-line field has no pages to turn
    case VK_ESCAPE: return tree;  // (an edit field's Esc is its own)
    case VK_ADD:
    case VK_OEM_PLUS:
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
    case 'G': return GetKeyState(VK_CONTROL) < 0;
    default: return false;
    }
}

bool DocumentWindow::handleKey(WPARAM key) {
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    int h = clientHeight();
    int screenful = std::max(kLineStep, h - kLineStep);
    switch (key) {
    case VK_SPACE: scrollTo(scrollX_, scrollY_ + (shift ? -screenful : screenful)); return true;
    case VK_PRIOR: scrollTo(scrollX_, scrollY_ - screenful); return true;
    case VK_NEXT: scrollTo(scrollX_, scrollY_ + screenful); return true;
    // Home and End, with or without Ctrl: the start of the first page, the end of the last.
    case VK_HOME: scrollTo(ctrl ? 0 : scrollX_, 0); return true;
    case VK_END: scrollTo(ctrl ? 0 : scrollX_, layout_.totalHeight()); return true;
    case VK_UP: scrollTo(scrollX_, scrollY_ - kLineStep); return true;
    case VK_DOWN: scrollTo(scrollX_, scrollY_ + kLineStep); return true;
    case VK_LEFT: scrollTo(scrollX_ - kLineStep, scrollY_); return true;
    case VK_RIGHT: scrollTo(scrollX_ + kLineStep, scrollY_); return true;
    case VK_F11: toggleFullScreen(); return settings_.window.fullScreenAllowed;
    case VK_ESCAPE:
        if (fullScreen_) {
            toggleFullScreen();
            return true;
        }
        return false;
    case VK_ADD:
    case VK_OEM_PLUS:
        if (ctrl) command(kCmdZoomIn);
        return ctrl;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        if (ctrl) command(kCmdZoomOut);
        return ctrl;
    case 'G':
        if (ctrl) command(kCmdGoToPage);
        return ctrl;
    case 'A':
        if (ctrl) command(kCmdSelectPage);
        return ctrl;
    case 'C':
        if (ctrl) command(kCmdCopy);
        return ctrl;
    }
    return false;
}

void DocumentWindow::onWatermarkTimer() {
    const auto& w = settings_.watermark;
    bool visible = watermarkVisibleAt(w.periodic, w.showEverySeconds, w.hideAfterSeconds,
                                      static_cast<std::int64_t>(GetTickCount() - markStart_));
    if (visible == markVisible_) return;
    markVisible_ = visible;
    if (visible && w.place == WatermarkPlace::Random) {
        static std::mt19937 rng(GetTickCount());
        randomX_ = std::uniform_real_distribution<double>(0, 1)(rng);
        randomY_ = std::uniform_real_distribution<double>(0, 1)(rng);
    }
    InvalidateRect(canvas_, nullptr, FALSE);
}

LRESULT CALLBACK DocumentWindow::frameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) attach(hwnd, lp);
    DocumentWindow* w = self(hwnd);
    if (!w) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_CREATE:
        w->frame_ = hwnd;
        w->createControls();
        return 0;
    case WM_SIZE:
        w->layoutFrame();
        return 0;
    case WM_SETFOCUS:
        SetFocus(w->canvas_);
        return 0;
    case WM_MOUSEWHEEL:
        return SendMessageW(w->canvas_, msg, wp, lp);
    case WM_APPCOMMAND:
        if (GET_APPCOMMAND_LPARAM(lp) == APPCOMMAND_BROWSER_BACKWARD || GET_APPCOMMAND_LPARAM(lp) == APPCOMMAND_BROWSER_FORWARD) {
            w->goBack(GET_APPCOMMAND_LPARAM(lp) == APPCOMMAND_BROWSER_FORWARD);
            return TRUE;
        }
        break;
    case kRendererMessage:
        w->onRenderer(wp, lp);
        return 0;
    case kMarkImageMessage: {
        {
            std::lock_guard lock(w->markMutex_);
            if (w->markPainter_) w->markPainter_->setImage(std::move(w->loadedMark_));
        }
        w->markPending_ = false;
        InvalidateRect(w->canvas_, nullptr, FALSE);
        UpdateWindow(w->canvas_);
        w->maybeSnapshot();
        return 0;
    }
    case WM_COMMAND:
        w->command(LOWORD(wp));
        return 0;
    case WM_CLOSE:
        traceMark("window: close");
        w->rememberPlace();
        break;
    case WM_DESTROY:
        RemovePropW(w->canvas_, kWatermarkShownProp);
        RemovePropW(w->canvas_, kScrollXProp);
        RemovePropW(w->canvas_, kViewSharpProp);
        RemovePropW(w->canvas_, kScrollYProp);
        PostQuitMessage(w->failed_ ? 1 : 0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK DocumentWindow::toolbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) attach(hwnd, lp);
    DocumentWindow* w = self(hwnd);
    if (w && msg == WM_COMMAND) return SendMessageW(w->frame_, msg, wp, lp);
    if (msg == WM_CTLCOLORSTATIC) {
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK DocumentWindow::canvasProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) attach(hwnd, lp);
    DocumentWindow* w = self(hwnd);
    if (!w) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_CREATE:
        w->canvas_ = hwnd;
        return 0;
    case WM_SIZE:
        w->relayout(true);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        win::PaintDC dc(hwnd);
        RECT r;
        GetClientRect(hwnd, &r);
        // Drawn off screen and copied in one go: no flicker while scrolling.
        // The bitmap before the DC: the DC lets go of it before it is deleted.
        win::BitmapHandle bmp(CreateCompatibleBitmap(dc.get(), std::max(1L, r.right), std::max(1L, r.bottom)));
        win::MemoryDC mem(dc.get());
        mem.select(bmp.get());
        w->paint(mem.get(), r.right, r.bottom);
        BitBlt(dc.get(), 0, 0, r.right, r.bottom, mem.get(), 0, 0, SRCCOPY);
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        bool vertical = msg == WM_VSCROLL;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        GetScrollInfo(hwnd, vertical ? SB_VERT : SB_HORZ, &si);
        int pos = vertical ? w->scrollY_ : w->scrollX_;
        int page = static_cast<int>(si.nPage);
        switch (LOWORD(wp)) {
        case SB_LINEUP: pos -= kLineStep; break;
        case SB_LINEDOWN: pos += kLineStep; break;
        case SB_PAGEUP: pos -= std::max(kLineStep, page - kLineStep); break;
        case SB_PAGEDOWN: pos += std::max(kLineStep, page - kLineStep); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        case SB_TOP: pos = 0; break;
        case SB_BOTTOM: pos = si.nMax; break;
        default: return 0;
        }
        if (vertical) w->scrollTo(w->scrollX_, pos);
        else w->scrollTo(pos, w->scrollY_);
        return 0;
    }
    case WM_MOUSEWHEEL:
        w->onWheel(GET_WHEEL_DELTA_WPARAM(wp), (GET_KEYSTATE_WPARAM(wp) & MK_CONTROL) != 0,
                   POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
    case WM_XBUTTONUP:  // the mouse's side buttons
        w->goBack(GET_XBUTTON_WPARAM(wp) == XBUTTON2);
        return TRUE;
    case WM_KEYDOWN:
        if (w->handleKey(wp)) return 0;
        break;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        const auto& mark = w->settings_.watermark;
        if (!mark.address.empty() && PtInRect(&w->markRect_, p)) {
            if (isSafeWebAddress(mark.address))
                ShellExecuteW(w->frame_, L"open", widen(mark.address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            return 0;
        }
        // A press on text (not on a link) selects it while the mouse moves.
        if (!(w->nav_ && w->nav_->overLink(p)) && w->selection_->press(p)) {
            SetCapture(hwnd);
            return 0;
        }
        // A press may be a click on a link or the start of a drag: which one, the release
        // tells (a click is released where it was pressed; a drag pans meanwhile).
        if (w->nav_) w->nav_->mouseDown(p);
        w->startPan(p);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        w->selection_->selectWord(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
    case WM_MBUTTONDOWN:
        SetFocus(hwnd);
        w->startPan(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
    case WM_MBUTTONUP:
        w->endPan();
        return 0;
    case WM_MOUSEMOVE:
        if (w->panning_) w->pan(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        if (w->selection_->selecting()) w->selection_->drag(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
    case WM_LBUTTONUP: {
        if (w->selection_->selecting()) {
            w->selection_->release();
            if (GetCapture() == hwnd) ReleaseCapture();
            return 0;
        }
        // Only a press that never turned into a drag may follow a link.
        bool click = w->panning_ && !w->dragged_;
        w->endPan();
        if (click && w->nav_) w->nav_->mouseUp(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
    }
    case WM_CAPTURECHANGED:
        w->panning_ = false;
        w->dragged_ = false;
        w->selection_->release();
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(hwnd, &p);
            bool link = (!w->settings_.watermark.address.empty() && PtInRect(&w->markRect_, p)) ||
                        (w->nav_ && w->nav_->overLink(p));
            bool text = !link && (w->selection_->selecting() || w->selection_->overText(p));
            SetCursor(LoadCursorW(nullptr, w->dragged_ ? IDC_SIZEALL : link ? IDC_HAND : text ? IDC_IBEAM : IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_CONTEXTMENU: {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (p.x == -1 && p.y == -1) {
            p = {10, 10};
            ClientToScreen(hwnd, &p);
        }
        w->contextMenu(p);
        return 0;
    }
    case WM_TIMER:
        if (wp == kWatermarkTimer) w->onWatermarkTimer();
        if (wp == kFirstViewTimer) w->onFirstViewShown();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int DocumentWindow::run() {
    traceMark("window: start");
    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpfnWndProc = frameProc;
    wc.lpszClassName = kFrameClass;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.hIcon = LoadIconW(inst, L"MAINICON");
    RegisterClassExW(&wc);
    wc.lpfnWndProc = canvasProc;
    wc.lpszClassName = kCanvasClass;
    wc.hbrBackground = nullptr;
    wc.hIcon = nullptr;
    wc.style = CS_DBLCLKS;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = toolbarProc;
    wc.lpszClassName = kToolbarClass;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.style = 0;
    RegisterClassExW(&wc);

    const auto& mark = settings_.watermark;
    if (mark.mode != WatermarkMode::None) markPainter_ = std::make_unique<WatermarkPainter>(mark);
    std::mt19937 rng(GetTickCount());
    randomX_ = std::uniform_real_distribution<double>(0, 1)(rng);
    randomY_ = std::uniform_real_distribution<double>(0, 1)(rng);
    markStart_ = GetTickCount();

    RECT frame = initialFrameRect();
    std::wstring title = widen(settings_.window.title);
    HWND hwnd = CreateWindowExW(0, kFrameClass, title.c_str(), kFrameStyle, frame.left, frame.top,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, inst, this);
    if (!hwnd) return 1;
    traceMark("window: created");
    layoutFrame();
    renderer_->setNotify(hwnd, kRendererMessage);
    // Usually MuPDF has the document open by now: lay the pages out before the window shows,
    // so that its first paint has them.
    if (renderer_->isOpen()) onRenderer(PdfRenderer::Opened, 0);
    if (mark.mode == WatermarkMode::Image && !settings_.watermarkImage.empty()) {
        markPending_ = true;
        markLoader_ = std::thread([this, hwnd] {
            // A damaged picture leaves the page without a watermark.
            std::unique_ptr<Gdiplus::Image> image;
            image = folio::loadGdiplusPicture(settings_.watermarkImage.data(), settings_.watermarkImage.size()).image;
            std::lock_guard lock(markMutex_);
            loadedMark_ = std::move(image);
            PostMessageW(hwnd, kMarkImageMessage, 0, 0);
        });
    }
    if (mark.mode != WatermarkMode::None) SetTimer(canvas_, kWatermarkTimer, 200, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetTimer(canvas_, kFirstViewTimer, 3000, nullptr);
    UpdateWindow(hwnd);
    SetFocus(canvas_);
    traceMark("window: shown");
    maybeSnapshot();

    MSG msg;
    int exitCode = 0;
    while (BOOL r = GetMessageW(&msg, nullptr, 0, 0)) {
        if (r < 0) break;
        if (nav_ && nav_->preTranslate(msg)) continue;
        if (print_ && print_->preTranslate(msg, layout_.currentPage(scrollY_, clientHeight()), randomX_, randomY_)) continue;
        // Alt+Left and Alt+Right (system keys, because of Alt), and a keyboard's Back and
        // Forward keys: wherever the focus is.
        if ((msg.message == WM_SYSKEYDOWN && (msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT)) ||
            (msg.message == WM_KEYDOWN && (msg.wParam == VK_BROWSER_BACK || msg.wParam == VK_BROWSER_FORWARD))) {
            goBack(msg.wParam == VK_RIGHT || msg.wParam == VK_BROWSER_FORWARD);
            continue;
        }
        if (msg.message == WM_KEYDOWN) {
            if (msg.hwnd == pageEdit_ && msg.wParam == VK_RETURN) {
                wchar_t text[32] = {};
                GetWindowTextW(pageEdit_, text, 32);
                int page = parseNumber(narrow(text), 0);
                SetFocus(canvas_);
                if (page > 0) {
                    jumping();  // a typed page number
                    goToPage(page - 1);
                }
                updatePageDisplay();
                continue;
            }
            if (msg.hwnd == pageEdit_ && msg.wParam == VK_ESCAPE) {
                SetFocus(canvas_);
                updatePageDisplay();
                continue;
            }
            if (documentTakesKey(msg.hwnd, msg.wParam) && handleKey(msg.wParam)) continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    exitCode = static_cast<int>(msg.wParam);
    // What the renderer and the navigation's worker are doing no longer matters: both stop
    // at once (their reads of the document fail from now on), and nobody waits for the
    // renderer. The worker's thread is joined, which its stop makes quick.
    print_.reset();  // a running job is cancelled and waited for: it reads the document too
    if (nav_) nav_->stop();
    renderer_->stop();
    nav_.reset();
    if (markLoader_.joinable()) markLoader_.join();
    markPainter_.reset();
    loadedMark_.reset();
    uiFont_.reset();
    return failed_ ? 1 : exitCode;
}

}  // namespace

int runDocumentWindow(const DocumentWindowSettings& settings, PdfRenderer& renderer) {
    DocumentWindow window(settings, renderer);
    return window.run();
}

std::unique_ptr<PdfRenderer> startRendering(const DocumentRegion& document) {
    auto renderer = std::make_unique<PdfRenderer>(nullptr, kRendererMessage);
    renderer->open(document);
    // The first call into user32: it loads now (delay-loaded), while MuPDF opens the
    // document and reads page 1. Before any size is asked, so that sizes are in pixels.
    SetProcessDPIAware();
    traceMark("main: user32 loaded");
    // Asking Windows for the sizes may wait for the desktop to start; MuPDF goes on meanwhile.
    SIZE area = initialPageArea();
    renderer->firstView(area.cx, area.cy);
    return renderer;
}

}  // namespace folio::viewer
