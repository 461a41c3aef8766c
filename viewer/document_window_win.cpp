#include "viewer/document_window_win.h"

#include <windows.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <gdiplus.h>

#include "platform/text.h"
#include "viewer/dib_win.h"
#include "viewer/gdiplus_session_win.h"
#include "viewer/page_layout.h"
#include "viewer/pdf_renderer_win.h"
#include "viewer/startup_trace_win.h"

namespace folio::viewer {

namespace {

constexpr const wchar_t* kFrameClass = L"FolioViewerWindow";
constexpr const wchar_t* kCanvasClass = L"FolioViewerPages";
constexpr const wchar_t* kToolbarClass = L"FolioViewerToolbar";
constexpr UINT kRendererMessage = WM_APP + 1;
constexpr UINT kMarkImageMessage = WM_APP + 2;
constexpr UINT_PTR kWatermarkTimer = 1;
constexpr const wchar_t* kWatermarkShownProp = L"FolioViewer.WatermarkShown";
constexpr int kToolbarHeight = 34;
constexpr int kLineStep = 40;
constexpr COLORREF kBackdrop = RGB(96, 96, 96);

COLORREF colourOf(std::uint32_t value) {
    if ((value >> 24) == 0xFF) return GetSysColor(static_cast<int>(value & 0xFF));
    return static_cast<COLORREF>(value & 0x00FFFFFF);
}

std::unique_ptr<Gdiplus::Image> loadImage(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    if (!stream) return nullptr;
    std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromStream(stream));
    stream->Release();
    if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0) return nullptr;
    return image;
}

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

class DocumentWindow {
public:
    DocumentWindow(const DocumentWindowSettings& s, std::unique_ptr<PdfRenderer> renderer)
        : settings_(s), renderer_(std::move(renderer)) {}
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
    void applyFit();
    void scrollTo(int x, int y);
    void updateScrollBars();
    void requestPages();
    void updatePageDisplay();
    void goToPage(int index);
    void paint(HDC dc, int width, int height);
    void paintWatermark(HDC dc, int width, int height);
    RECT watermarkRect(HDC dc, int width, int height);
    bool handleKey(WPARAM key);
    void command(int id);
    void toggleFullScreen();
    void contextMenu(POINT screen);
    void onWatermarkTimer();
    void maybeSnapshot();
    bool allVisibleSharp() const;
    int clientWidth() const;
    int clientHeight() const;

    const DocumentWindowSettings& settings_;
    HWND frame_ = nullptr, canvas_ = nullptr, toolbar_ = nullptr, pageEdit_ = nullptr, pageCount_ = nullptr,
         zoomLabel_ = nullptr;
    HFONT uiFont_ = nullptr, markFont_ = nullptr;
    std::unique_ptr<PdfRenderer> renderer_;
    PageLayout layout_;
    bool opened_ = false;
    bool failed_ = false;
    Fit fit_ = Fit::Width;
    int scrollX_ = 0, scrollY_ = 0;
    bool fullScreen_ = false;
    WINDOWPLACEMENT placement_ = [] { WINDOWPLACEMENT p{}; p.length = sizeof p; return p; }();
    LONG_PTR savedStyle_ = 0;
    // watermark
    std::unique_ptr<Gdiplus::Image> markImage_;
    std::thread markLoader_;  // decodes the watermark picture off the window's thread
    std::mutex markMutex_;
    std::unique_ptr<Gdiplus::Image> loadedMark_;
    bool markPending_ = false;  // the picture is still being decoded
    bool markVisible_ = true;
    DWORD markStart_ = 0;
    double randomX_ = 0, randomY_ = 0;
    RECT markRect_{};
    // measurement
    bool snapshotDone_ = false;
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
    uiFont_ = CreateFontIndirectW(&ncm.lfMessageFont);

    toolbar_ = CreateWindowExW(0, kToolbarClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, kToolbarHeight,
                               frame_, nullptr, inst, this);
    // Only the vertical bar from the start: the first layout then has the width it keeps,
    // and the horizontal bar appears only when a zoom needs it.
    canvas_ = CreateWindowExW(0, kCanvasClass, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, 0,
                              kToolbarHeight, 100, 100, frame_, nullptr, inst, this);
    struct Item { int id; const wchar_t* text; int width; };
    std::vector<Item> items = {{kCmdFitWidth, L"Fit width", 70}, {kCmdFitPage, L"Fit page", 64},
                               {kCmdZoomOut, L"Zoom out", 66},   {kCmdZoomIn, L"Zoom in", 62},
                               {0, nullptr, 60},  // zoom label
                               {kCmdPrevious, L"Previous", 66},  {kCmdNext, L"Next", 50},
                               {0, nullptr, -1}};  // page edit and count
    if (settings_.window.fullScreenAllowed) items.push_back({kCmdFullScreen, L"Full screen", 80});
    int x = 4;
    for (const auto& item : items) {
        HWND h;
        if (item.text) {
            h = CreateWindowExW(0, L"BUTTON", item.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 4, item.width, 26,
                                toolbar_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), inst, nullptr);
            x += item.width + 4;
        } else if (item.width > 0) {
            h = zoomLabel_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, x, 4,
                                             item.width, 26, toolbar_, reinterpret_cast<HMENU>(kZoomLabel), inst, nullptr);
            x += item.width + 4;
        } else {
            h = pageEdit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_CENTER,
                                            x, 6, 48, 22, toolbar_, reinterpret_cast<HMENU>(kPageEdit), inst, nullptr);
            SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont_), TRUE);
            x += 52;
            h = pageCount_ = CreateWindowExW(0, L"STATIC", L"/ 0", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, x, 4,
                                             60, 26, toolbar_, reinterpret_cast<HMENU>(kPageCount), inst, nullptr);
            x += 64;
        }
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont_), TRUE);
    }
}

void DocumentWindow::layoutFrame() {
    RECT r;
    GetClientRect(frame_, &r);
    int top = fullScreen_ ? 0 : kToolbarHeight;
    ShowWindow(toolbar_, fullScreen_ ? SW_HIDE : SW_SHOW);
    MoveWindow(toolbar_, 0, 0, r.right, kToolbarHeight, TRUE);
    MoveWindow(canvas_, 0, top, r.right, std::max(0L, r.bottom - top), TRUE);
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
    auto [first, last] = layout_.visiblePages(scrollY_, clientHeight());
    std::vector<int> order;
    if (first < 0) {
        first = last = layout_.currentPage(scrollY_, clientHeight());
    }
    for (int i = first; i <= last; ++i) order.push_back(i);
    // Then the neighbours, for the next Page Down or Page Up.
    for (int d = 1; d <= 2; ++d) {
        if (last + d < layout_.pageCount()) order.push_back(last + d);
        if (first - d >= 0) order.push_back(first - d);
    }
    renderer_->request(layout_.pixelsPerPoint(), order);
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
    for (int i = first; i <= last; ++i) {
        bool exact = false;
        if (!renderer_->find(i, layout_.pixelsPerPoint(), &exact) || !exact) return false;
    }
    return true;
}

RECT DocumentWindow::watermarkRect(HDC dc, int width, int height) {
    const auto& w = settings_.watermark;
    int markW = 0, markH = 0;
    if (w.mode == WatermarkMode::Text && markFont_) {
        HGDIOBJ old = SelectObject(dc, markFont_);
        std::wstring text = widen(w.text);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        markW = size.cx;
        markH = size.cy;
    } else if (w.mode == WatermarkMode::Image && markImage_) {
        markW = static_cast<int>(markImage_->GetWidth());
        markH = static_cast<int>(markImage_->GetHeight());
    } else {
        return RECT{};
    }
    WatermarkPlace place = w.mode == WatermarkMode::Image ? WatermarkPlace::Custom : w.place;
    WatermarkBox box = placeWatermark(place, w.left, w.top, w.horizontal, w.vertical, width, height, markW, markH,
                                      randomX_, randomY_);
    return RECT{box.left, box.top, box.left + markW, box.top + markH};
}

void DocumentWindow::paintWatermark(HDC dc, int width, int height) {
    const auto& w = settings_.watermark;
    markRect_ = RECT{};
    if (w.mode == WatermarkMode::None || !markVisible_) return;
    RECT r = watermarkRect(dc, width, height);
    if (r.right <= r.left) return;
    markRect_ = r;
    if (w.mode == WatermarkMode::Text) {
        if (!w.transparent) {
            HBRUSH back = CreateSolidBrush(colourOf(w.background));
            FillRect(dc, &r, back);
            DeleteObject(back);
        }
        HGDIOBJ old = SelectObject(dc, markFont_);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colourOf(w.font.color));
        std::wstring text = widen(w.text);
        TextOutW(dc, r.left, r.top, text.c_str(), static_cast<int>(text.size()));
        SelectObject(dc, old);
    } else {
        Gdiplus::Graphics g(dc);
        Gdiplus::ColorMatrix matrix = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0},
                                        {0, 0, 0, (100 - w.transparencyPercent) / 100.0f, 0}, {0, 0, 0, 0, 1}}};
        Gdiplus::ImageAttributes attributes;
        attributes.SetColorMatrix(&matrix);
        g.DrawImage(markImage_.get(), Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top), 0, 0,
                    static_cast<INT>(markImage_->GetWidth()), static_cast<INT>(markImage_->GetHeight()),
                    Gdiplus::UnitPixel, &attributes);
    }
}

void DocumentWindow::paint(HDC dc, int width, int height) {
    RECT all{0, 0, width, height};
    HBRUSH backdrop = CreateSolidBrush(kBackdrop);
    FillRect(dc, &all, backdrop);
    DeleteObject(backdrop);
    if (opened_) {
        auto [first, last] = layout_.visiblePages(scrollY_, height);
        SetStretchBltMode(dc, HALFTONE);
        for (int i = first; first >= 0 && i <= last; ++i) {
            PixelRect p = layout_.pageRect(i);
            RECT r{p.left - scrollX_, p.top - scrollY_, p.right - scrollX_, p.bottom - scrollY_};
            bool exact = false;
            auto page = renderer_->find(i, layout_.pixelsPerPoint(), &exact);
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof bi.bmiHeader;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            // A page the renderer could not draw (too large, damaged) comes without pixels:
            // it shows as a white page like one not drawn yet.
            if (page && !page->pixels.empty()) {
                bi.bmiHeader.biWidth = page->width;
                bi.bmiHeader.biHeight = -page->height;
                if (exact) {
                    SetDIBitsToDevice(dc, r.left, r.top, page->width, page->height, 0, 0, 0, page->height,
                                      page->pixels.data(), &bi, DIB_RGB_COLORS);
                } else {
                    StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, page->width, page->height,
                                  page->pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
                }
            } else {
                FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            }
        }
    }
    paintWatermark(dc, width, height);
    // Whether the watermark was in the last picture drawn (1) or left out (2), readable from
    // outside with GetProp: how its periodic showing is watched on a running viewer.
    if (settings_.watermark.mode != WatermarkMode::None)
        SetPropW(canvas_, kWatermarkShownProp, reinterpret_cast<HANDLE>(markRect_.right > markRect_.left ? 1 : 2));
}

void DocumentWindow::maybeSnapshot() {
    // Only what is on screen counts: not a layout made before the window showed.
    if (snapshotDone_ || !opened_ || !IsWindowVisible(frame_) || !allVisibleSharp()) return;
    snapshotDone_ = true;
    traceMark("window: every page in view sharp");
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"FOLIOVIEWER_SNAPSHOT", folder, MAX_PATH)) return;
    double ms = processAgeMs();
    int w = clientWidth(), h = clientHeight();
    HDC screen = GetDC(canvas_);
    Dib32 dib(screen, w, h);
    ReleaseDC(canvas_, screen);
    if (dib) {
        paint(dib.dc(), w, h);
        GdiFlush();
        std::filesystem::path dir(folder);
        std::ofstream out(dir / L"view.bmp", std::ios::binary);
        BITMAPFILEHEADER fh{};
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
        fh.bfSize = fh.bfOffBits + static_cast<DWORD>(w) * h * 4;
        out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
        out.write(reinterpret_cast<const char*>(&dib.header()), sizeof dib.header());
        out.write(static_cast<const char*>(dib.bits()), static_cast<std::streamsize>(w) * h * 4);
        out.close();
        PixelRect p = layout_.pageRect(0);
        std::ofstream info(dir / L"view.tmp");
        info << std::setprecision(9) << "scale=" << layout_.pixelsPerPoint() << "\n";
        info << "page1=" << p.left - scrollX_ << "," << p.top - scrollY_ << "," << p.right - scrollX_ << ","
             << p.bottom - scrollY_ << "\n";
        info << "watermark=" << markRect_.left << "," << markRect_.top << "," << markRect_.right << ","
             << markRect_.bottom << "\n";
        info << "first_page_ms=" << ms << "\n";
        info.close();
        // Renamed last, so that a reader never sees half a file.
        MoveFileExW((dir / L"view.tmp").c_str(), (dir / L"view.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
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
        // The first pages may have been drawn before the window was there to be told.
        UpdateWindow(canvas_);
        maybeSnapshot();
        break;
    case PdfRenderer::OpenFailed: {
        failed_ = true;
        std::wstring text = L"The document could not be opened.\n\n" + widen(renderer_->error());
        MessageBoxW(frame_, text.c_str(), widen(settings_.window.title).c_str(), MB_OK | MB_ICONERROR);
        DestroyWindow(frame_);
        break;
    }
    case PdfRenderer::SizesKnown:
        if (lp) {
            layout_.setPages(renderer_->pageSizes());
            relayout(true);
        }
        break;
    case PdfRenderer::PageReady: {
        traceMark("window: page ready");
        PixelRect p = layout_.pageRect(static_cast<int>(lp));
        RECT r{p.left - scrollX_, p.top - scrollY_, p.right - scrollX_, p.bottom - scrollY_};
        InvalidateRect(canvas_, &r, FALSE);
        UpdateWindow(canvas_);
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
    default: return;
    }
    if (GetFocus() != pageEdit_) SetFocus(canvas_);
}

void DocumentWindow::contextMenu(POINT screen) {
    if (!settings_.window.contextMenu) return;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kCmdZoomIn, L"Zoom in\tCtrl++");
    AppendMenuW(menu, MF_STRING, kCmdZoomOut, L"Zoom out\tCtrl+-");
    AppendMenuW(menu, MF_STRING, kCmdFitWidth, L"Fit width");
    AppendMenuW(menu, MF_STRING, kCmdFitPage, L"Fit page");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCmdGoToPage, L"Go to page...\tCtrl+G");
    if (settings_.window.fullScreenAllowed)
        AppendMenuW(menu, MF_STRING | (fullScreen_ ? MF_CHECKED : 0), kCmdFullScreen, L"Full screen\tF11");
    int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, frame_, nullptr);
    DestroyMenu(menu);
    if (chosen) command(chosen);
}

bool DocumentWindow::handleKey(WPARAM key) {
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int h = clientHeight();
    switch (key) {
    case VK_PRIOR: scrollTo(scrollX_, scrollY_ - std::max(kLineStep, h - kLineStep)); return true;
    case VK_NEXT: scrollTo(scrollX_, scrollY_ + std::max(kLineStep, h - kLineStep)); return true;
    case VK_HOME: scrollTo(scrollX_, 0); return true;
    case VK_END: scrollTo(scrollX_, layout_.totalHeight()); return true;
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
    case kRendererMessage:
        w->onRenderer(wp, lp);
        return 0;
    case kMarkImageMessage: {
        {
            std::lock_guard lock(w->markMutex_);
            w->markImage_ = std::move(w->loadedMark_);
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
    case WM_DESTROY:
        RemovePropW(w->canvas_, kWatermarkShownProp);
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
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        // Drawn off screen and copied in one go: no flicker while scrolling.
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, std::max(1L, r.right), std::max(1L, r.bottom));
        HGDIOBJ old = SelectObject(mem, bmp);
        w->paint(mem, r.right, r.bottom);
        BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        EndPaint(hwnd, &ps);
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
    case WM_MOUSEWHEEL: {
        int delta = GET_WHEEL_DELTA_WPARAM(wp);
        if (GET_KEYSTATE_WPARAM(wp) & MK_CONTROL) {
            w->command(delta > 0 ? kCmdZoomIn : kCmdZoomOut);
        } else {
            w->scrollTo(w->scrollX_, w->scrollY_ - delta * 3 * kLineStep / WHEEL_DELTA);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (w->handleKey(wp)) return 0;
        break;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        const auto& mark = w->settings_.watermark;
        if (!mark.address.empty() && PtInRect(&w->markRect_, p) && isSafeWebAddress(mark.address))
            ShellExecuteW(w->frame_, L"open", widen(mark.address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return 0;
    }
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(hwnd, &p);
            bool link = !w->settings_.watermark.address.empty() && PtInRect(&w->markRect_, p);
            SetCursor(LoadCursorW(nullptr, link ? IDC_HAND : IDC_ARROW));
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
    if (mark.mode == WatermarkMode::Text) {
        const FontSpec& f = mark.font;
        markFont_ = CreateFontW(f.height, 0, 0, 0, (f.style & kBold) ? FW_BOLD : FW_NORMAL, (f.style & kItalic) != 0,
                                (f.style & kUnderline) != 0, (f.style & kStrikeOut) != 0, f.charset, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, widen(f.name).c_str());
    }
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
    if (!renderer_) {
        renderer_ = std::make_unique<PdfRenderer>(nullptr, kRendererMessage);
        renderer_->open(settings_.document.wstring());
    }
    renderer_->setNotify(hwnd, kRendererMessage);
    // Usually MuPDF has the document open by now: lay the pages out before the window shows,
    // so that its first paint has them.
    if (renderer_->isOpen()) onRenderer(PdfRenderer::Opened, 0);
    if (mark.mode == WatermarkMode::Image && !settings_.watermarkImage.empty()) {
        markPending_ = true;
        markLoader_ = std::thread([this, hwnd] {
            // A damaged picture leaves the page without a watermark.
            std::unique_ptr<Gdiplus::Image> image;
            if (ensureGdiplus()) image = loadImage(settings_.watermarkImage);
            std::lock_guard lock(markMutex_);
            loadedMark_ = std::move(image);
            PostMessageW(hwnd, kMarkImageMessage, 0, 0);
        });
    }
    if (mark.mode != WatermarkMode::None) SetTimer(canvas_, kWatermarkTimer, 200, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    SetFocus(canvas_);
    traceMark("window: shown");
    maybeSnapshot();

    MSG msg;
    int exitCode = 0;
    while (BOOL r = GetMessageW(&msg, nullptr, 0, 0)) {
        if (r < 0) break;
        if (msg.message == WM_KEYDOWN) {
            if (msg.hwnd == pageEdit_ && msg.wParam == VK_RETURN) {
                wchar_t text[32] = {};
                GetWindowTextW(pageEdit_, text, 32);
                int page = parseNumber(narrow(text), 0);
                SetFocus(canvas_);
                if (page > 0) goToPage(page - 1);
                updatePageDisplay();
                continue;
            }
            if (msg.hwnd == pageEdit_ && msg.wParam == VK_ESCAPE) {
                SetFocus(canvas_);
                updatePageDisplay();
                continue;
            }
            // Keys work wherever the focus is in the window, except for typing a number.
            if (msg.hwnd != pageEdit_ || msg.wParam == VK_F11 || msg.wParam == VK_PRIOR || msg.wParam == VK_NEXT)
                if (handleKey(msg.wParam)) continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    exitCode = static_cast<int>(msg.wParam);
    // The renderer lets go of the document before the folder holding it is removed.
    renderer_.reset();
    if (markLoader_.joinable()) markLoader_.join();
    markImage_.reset();
    loadedMark_.reset();
    if (markFont_) DeleteObject(markFont_);
    if (uiFont_) DeleteObject(uiFont_);
    return failed_ ? 1 : exitCode;
}

}  // namespace

int runDocumentWindow(const DocumentWindowSettings& settings, std::unique_ptr<PdfRenderer> renderer) {
    DocumentWindow window(settings, std::move(renderer));
    return window.run();
}

std::unique_ptr<PdfRenderer> startRendering(const std::filesystem::path& document) {
    auto renderer = std::make_unique<PdfRenderer>(nullptr, kRendererMessage);
    renderer->open(document.wstring());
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
