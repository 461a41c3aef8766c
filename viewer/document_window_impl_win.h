#pragma once
// The document window's state, shared by the units that make it up: the window itself
// (document_window_win.cpp: making it, its commands, the renderer's events), the view
// (page_view_win.cpp: zoom, scrolling, panning), the drawing (page_paint_win.cpp), the
// page area's mouse and scroll bars (canvas_input_win.cpp), the keys
// (key_commands_win.cpp) and the views: turns, page modes, night, presentation
// (page_views_win.cpp). Private to those units.
#include <windows.h>
#include <objidl.h>  // (before gdiplus.h, which needs it)

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gdiplus.h>

#include "platform/handles.h"
#include "viewer/document_window_win.h"
#include "viewer/full_screen_win.h"
#include "viewer/navigation_win.h"
#include "viewer/page_history.h"
#include "viewer/page_layout.h"
#include "viewer/pdf_renderer_win.h"
#include "viewer/print_command_win.h"
#include "viewer/selection_win.h"
#include "viewer/toolbar_win.h"
#include "viewer/watermark_paint_win.h"

namespace folio::viewer::window {

constexpr const wchar_t* kFrameClass = L"FolioViewerWindow";
constexpr const wchar_t* kCanvasClass = L"FolioViewerPages";
constexpr UINT kRendererMessage = WM_APP + 1;
constexpr UINT kMarkImageMessage = WM_APP + 2;
constexpr UINT_PTR kWatermarkTimer = 1;
constexpr UINT_PTR kFirstViewTimer = 2;  // a page that cannot be drawn holds nothing else up for long
constexpr UINT_PTR kToolbarTimer = 3;    // a first page slow to draw holds the toolbar up no longer
constexpr const wchar_t* kWatermarkShownProp = L"FolioViewer.WatermarkShown";
constexpr const wchar_t* kScrollXProp = L"FolioViewer.ScrollX";
constexpr const wchar_t* kScrollYProp = L"FolioViewer.ScrollY";
// 1 when every tile in view is drawn at the view's size, 2 while some are being drawn.
constexpr const wchar_t* kViewSharpProp = L"FolioViewer.ViewSharp";
// The view's turn, page mode, night and presentation (page_views_win.cpp: viewChanged).
constexpr const wchar_t* kViewProp = L"FolioViewer.View";
constexpr int kLineStep = 40;  // an arrow key's or a wheel notch's line, in 96-DPI pixels
constexpr COLORREF kBackdrop = RGB(96, 96, 96);

class DocumentWindow : public NavigationHost {
public:
    DocumentWindow(const DocumentWindowSettings& s, PdfRenderer& renderer) : settings_(s), renderer_(&renderer) {}
    int run();

    static LRESULT CALLBACK frameProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK canvasProc(HWND, UINT, WPARAM, LPARAM);

    // The units of the window share its state; each defines the members of its part.
    enum class Fit { None, Width, Page };

    void createControls();
    void fillToolbar();  // once the first page is on screen, or a moment after the window shows
    void layoutFrame();
    // The window moved to a monitor of another DPI (WM_DPICHANGED): fonts and controls at the
    // new DPI, the window where Windows suggests.
    void dpiChanged(int dpi, const RECT& suggested);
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
    void clampScroll();  // the scroll position within the layout
    void updateScrollBars();
    void requestPages();
    void updatePageDisplay();
    void goToPage(int index);
    // The views (page_views_win.cpp).
    void rotate(int degrees);
    void setPageMode(PageMode mode);
    void toggleNight();
    void togglePresentation();
    void addViewMenuItems(HMENU menu);
    bool viewCommand(int id);
    bool presentationKey(WPARAM key);
    // Scrolls down (up for a negative step); in single page, past the page's end to the next.
    void scrollDown(int step);
    // The row before or after the one in view (single page: shown at its end or its start).
    void turnPage(int rows);
    // Single page: the page's row becomes the one laid out (the view then starts at its top).
    void bringPage(int index);
    // The tiles the view needs, as the renderer is to draw them.
    std::vector<TileRequest> wantedTiles(bool ahead) const;
    void viewChanged();
    void paint(HDC dc, int width, int height);
    void paintPage(HDC dc, int index, int width, int height);
    void paintWatermark(HDC dc, int width, int height);
    bool handleKey(WPARAM key);
    // The keys the window takes before any control: the page box's Enter and Esc, Back and
    // Forward wherever the focus is, and the document's keys where no control has a use for them.
    bool preTranslateKey(const MSG& msg);
    void showAbout();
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
    int lineStep() const { return scaleForDpi(kLineStep, dpi_); }
    PrintView printView() const { return {navCurrentPage(), layout_.rotation(), randomX_, randomY_}; }
    RECT navPageOnCanvas(int page) const override;
    RECT navBoxOnCanvas(int page, const PointRect& box) const override;
    void navPointAt(int page, POINT canvas, float* x, float* y) const override;
    DWORD navHighlightRop() const override;
    std::pair<int, int> navPagesInView() const override;
    void navGoTo(int page, float x, float y) override;
    void navReveal(int page, const PointRect& box) override;
    void navLayoutChanged() override { layoutFrame(); }
    HWND navCanvas() const override { return canvas_; }
    int navDpi() const override { return dpi_; }

    const DocumentWindowSettings& settings_;
    HWND frame_ = nullptr, canvas_ = nullptr;
    std::unique_ptr<Toolbar> toolbar_;
    win::FontHandle uiFont_;
    int dpi_ = 96;  // of the monitor the window is on
    PdfRenderer* renderer_;
    PageHistory history_;
    PageLayout layout_;
    bool opened_ = false;
    bool failed_ = false;
    Fit fit_ = Fit::Width;
    int scrollX_ = 0, scrollY_ = 0;
    FullScreen fullScreen_;
    bool night_ = false;
    // presentation: full screen, one page fitted, and what the view was before
    bool presenting_ = false;
    PageMode modeBefore_ = PageMode::Continuous;
    Fit fitBefore_ = Fit::Width;
    float zoomBefore_ = 1;
    bool fullScreenBefore_ = false;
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

// Night mode as the reader last left it (HKCU, the product's Viewer key), and keeping it.
bool storedNightMode();
void storeNightMode(bool on);

inline DocumentWindow* self(HWND hwnd) { return reinterpret_cast<DocumentWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

inline void attach(HWND hwnd, LPARAM lp) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
}

}  // namespace folio::viewer::window
