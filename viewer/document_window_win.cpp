#include "viewer/document_window_win.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "platform/gdiplus_session_win.h"
#include "platform/text.h"
#include "viewer/about_win.h"
#include "viewer/document_window_impl_win.h"
#include "viewer/dpi_win.h"
#include "viewer/password_prompt_win.h"
#include "viewer/reading_place_win.h"
#include "viewer/startup_trace_win.h"
#include "viewer/ui_scale.h"
#include "viewer/viewer_texts.h"

// The window: it makes its parts and wires them together, carries out the commands of the
// toolbar, the menu and the keys, and takes the renderer's events.
namespace folio::viewer {

namespace window {

namespace {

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
    return SIZE{clientW - GetSystemMetrics(SM_CXVSCROLL), clientH - barMetrics(screenDpi()).height};
}

}  // namespace

void DocumentWindow::createControls() {
    HINSTANCE inst = GetModuleHandleW(nullptr);
    dpi_ = windowDpi(frame_);
    layout_.setDpi(dpi_);
    uiFont_ = interfaceFont(dpi_);

    toolbar_ = std::make_unique<Toolbar>(frame_, uiFont_.get(), dpi_);
    // Only the vertical bar from the start: the first layout then has the width it keeps,
    // and the horizontal bar appears only when a zoom needs it.
    canvas_ = CreateWindowExW(0, kCanvasClass, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, 0,
                              toolbar_->height(), 100, 100, frame_, nullptr, inst, this);
    selection_ = std::make_unique<Selection>(*this);
}

void DocumentWindow::fillToolbar() {
    KillTimer(canvas_, kToolbarTimer);
    if (nav_) return;
    toolbar_->addControls(settings_.window.fullScreenAllowed);
    HWND bar = toolbar_->hwnd();
    print_ = std::make_unique<PrintCommand>(frame_, bar, toolbar_->nextX(), uiFont_.get(), widen(settings_.window.title),
                                            settings_.watermark, settings_.watermarkImage);
    nav_ = std::make_unique<Navigation>(*this, frame_, bar, toolbar_->nextX(), uiFont_.get());
    toolbar_->addButton(kCmdAbout, L"?", Text::About);
    toolbar_->arrange();
    nav_->onTextRead([this] { selection_->textsRead(); });
    updateHistoryButtons();
    layoutFrame();
    updatePageDisplay();
}

ViewPlace DocumentWindow::currentPlace() const {
    ViewPlace place;
    if (!opened_ || layout_.pageCount() == 0) return place;
    auto [first, last] = layout_.visiblePages(scrollY_, 1);
    place.page = first >= 0 ? first : layout_.currentPage(scrollY_, clientHeight());
    float x = 0, y = 0;
    navPointAt(place.page, POINT{0, 0}, &x, &y);
    place.x = std::max(0.0f, x);
    place.y = std::max(0.0f, y);
    return place;
}

void DocumentWindow::showPlace(const ViewPlace& place) {
    if (!opened_ || place.page < 0 || place.page >= layout_.pageCount()) return;
    bringPage(place.page);
    RECT at = navBoxOnCanvas(place.page, PointRect{place.x, place.y, place.x, place.y});
    scrollTo(place.x > 0 ? scrollX_ + at.left : scrollX_, scrollY_ + at.top);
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
    toolbar_->showHistory(history_.canGoBack(), history_.canGoForward());
}

void DocumentWindow::layoutFrame() {
    RECT r;
    GetClientRect(frame_, &r);
    int top = fullScreen_.on() ? 0 : toolbar_->height();
    toolbar_->layout(r.right, !fullScreen_.on());
    RECT room{0, top, r.right, std::max(static_cast<LONG>(top), r.bottom)};
    if (nav_) room = nav_->layout(room, fullScreen_.on());
    MoveWindow(canvas_, room.left, room.top, room.right - room.left, room.bottom - room.top, TRUE);
}

void DocumentWindow::dpiChanged(int dpi, const RECT& suggested) {
    if (dpi <= 0) return;
    dpi_ = dpi;
    win::FontHandle font = interfaceFont(dpi);
    // Every control takes the new font before the old one is deleted.
    toolbar_->rescale(dpi, font.get());
    if (nav_) nav_->setFont(font.get());
    if (print_) print_->rescaled(font.get());
    uiFont_ = std::move(font);
    // A fixed zoom keeps the page at its size on paper on the new screen.
    layout_.setDpi(dpi);
    SetWindowPos(frame_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    layoutFrame();
    relayout(true);
}

void DocumentWindow::onFirstViewShown() {
    if (firstViewShown_) return;
    firstViewShown_ = true;
    KillTimer(canvas_, kFirstViewTimer);
    renderer_->firstViewShown();
    requestPages();
    // The first view is on screen (and measured): now the toolbar's controls are made, and
    // the outline, the links and the text are read.
    fillToolbar();
    startReading();
    if (settings_.whenShown) settings_.whenShown();
}

void DocumentWindow::startReading() {
    if (!nav_) return;
    nav_->start(*renderer_);
    selection_->start(nav_->worker());
    toolbar_->addTips();  // (comctl32 is loaded by the navigation)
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
    layout_.setRotation(place->rotation);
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
    place.rotation = layout_.rotation();
    saveReadingPlace(identity_, place);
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
    if (presenting_) return togglePresentation();  // (which leaves full screen too)
    if (!settings_.window.fullScreenAllowed) return;
    fullScreen_.toggle(frame_);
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
    case kCmdPrevious: turnPage(-1); break;
    case kCmdNext: turnPage(1); break;
    case kCmdFullScreen: toggleFullScreen(); return;
    case kCmdGoToPage:
        if (fullScreen_.on()) toggleFullScreen();
        SetFocus(toolbar_->pageEdit());
        SendMessageW(toolbar_->pageEdit(), EM_SETSEL, 0, -1);
        return;
    case kCmdAbout: showAbout(); return;
    default:
        if (viewCommand(id)) return;
        if (print_ && print_->command(id, printView())) return;
        if (selection_ && selection_->command(id)) return;
        if (nav_) nav_->command(id);
        return;
    }
    if (GetFocus() != toolbar_->pageEdit()) SetFocus(canvas_);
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
    addViewMenuItems(menu);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCmdGoToPage, (text(Text::GoToPage) + L"\tCtrl+G").c_str());
    if (settings_.window.fullScreenAllowed)
        AppendMenuW(menu, MF_STRING | (fullScreen_.on() ? MF_CHECKED : 0), kCmdFullScreen, (text(Text::FullScreen) + L"\tF11").c_str());
    AppendMenuW(menu, MF_STRING, kCmdAbout, (text(Text::About) + L"\tF1").c_str());
    if (print_) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        print_->addToMenu(menu);
    }
    int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, frame_, nullptr);
    DestroyMenu(menu);
    if (chosen) command(chosen);
}

void DocumentWindow::showAbout() {
    if (fullScreen_.on()) toggleFullScreen();  // the box would be hidden behind a full-screen window
    viewer::showAbout(frame_);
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
    case WM_DPICHANGED:
        w->dpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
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
        RemovePropW(w->canvas_, kViewProp);
        PostQuitMessage(w->failed_ ? 1 : 0);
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

    night_ = renderer_->firstViewNight();  // read from the registry once, at the start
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
    viewChanged();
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
    SetTimer(canvas_, kToolbarTimer, 150, nullptr);
    UpdateWindow(hwnd);
    SetFocus(canvas_);
    traceMark("window: shown");
    maybeSnapshot();

    MSG msg;
    int exitCode = 0;
    while (BOOL r = GetMessageW(&msg, nullptr, 0, 0)) {
        if (r < 0) break;
        if (nav_ && nav_->preTranslate(msg)) continue;
        if (print_ && print_->preTranslate(msg, printView())) continue;
        if (preTranslateKey(msg)) continue;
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

}  // namespace window

int runDocumentWindow(const DocumentWindowSettings& settings, PdfRenderer& renderer) {
    window::DocumentWindow window(settings, renderer);
    return window.run();
}

std::unique_ptr<PdfRenderer> startRendering(const DocumentRegion& document) {
    auto renderer = std::make_unique<PdfRenderer>(nullptr, window::kRendererMessage);
    renderer->open(document);
    // The first call into user32: it loads now (delay-loaded), while MuPDF opens the
    // document and reads page 1. Before any size is asked, so that sizes are in pixels.
    SetProcessDPIAware();
    traceMark("main: user32 loaded");
    // Asking Windows for the sizes may wait for the desktop to start; MuPDF goes on meanwhile.
    SIZE area = window::initialPageArea();
    renderer->firstView(area.cx, area.cy, window::storedNightMode());
    return renderer;
}

}  // namespace folio::viewer
