/*
 * Builds a toolbar child window holding push buttons, two static labels and an edit box, then lays
 * them out for the DPI. Controls are first created at rough 96-DPI positions taken from the
 * running x_. arrange() then orders them by those positions, sizes each by its class and caption,
 * and records right edges in placed_. fit() uses placed_ to hide whatever passes the bar's width
 * and to show the » button, whose menu re-sends the hidden buttons' commands. Tooltips are queued
 * in tipped_ and created only by addTips().
 */
#include "viewer/toolbar_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/handles.h"
#include "viewer/document_window_win.h"
#include "viewer/dpi_win.h"
#include "viewer/ui_scale.h"
#include "viewer/window_class_win.h"

namespace folio::viewer {

namespace {

constexpr const wchar_t* kToolbarClass = L"FolioViewerToolbar";

}  // namespace

void addToolTip(HWND tips, HWND owner, HWND control, Text tip) {
    std::wstring t = text(tip);
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // TTF_IDISHWND makes uId the control's window handle, and TTF_SUBCLASS lets the tooltip watch
    // that control's mouse messages itself.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = owner;
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    ti.lpszText = t.data();
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

Toolbar::Toolbar(HWND frame, HFONT font, int dpi) : font_(font), dpi_(dpi) {
    registerPartClass(kToolbarClass, proc);
    toolbar_ = CreateWindowExW(0, kToolbarClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, height(), frame,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    // This is set after creation, so messages handled during CreateWindowExW find no Toolbar; proc
    // checks for null before using it.
    SetWindowLongPtrW(toolbar_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void Toolbar::addControls(bool fullScreenButton) {
    HINSTANCE inst = GetModuleHandleW(nullptr);
    // Made first and hidden: arrange() leaves it out and fit() places it at the right end.
    more_ = CreateWindowExW(0, L"BUTTON", L"\u00BB", WS_CHILD | BS_PUSHBUTTON, 0, 4, 26, 26, toolbar_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolbarMore)), inst, nullptr);
    SendMessageW(more_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    tipped_.emplace_back(more_, Text::MoreTip);
    auto setFont = [&](HWND h) { SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE); };
    // These calls pass no tip, so here only the » button and the page box get tooltips.
    for (auto [id, caption] : {std::pair{kCmdBack, Text::Back}, std::pair{kCmdForward, Text::Forward},
                               std::pair{kCmdFitWidth, Text::FitWidth}, std::pair{kCmdFitPage, Text::FitPage},
                               std::pair{kCmdZoomOut, Text::ZoomOut}, std::pair{kCmdZoomIn, Text::ZoomIn}})
        addButton(id, text(caption));
    // The labels and the edit box are placed by hand and advance x_ themselves, since addButton
    // makes only buttons. The horizontal order set here is the order that arrange() keeps.
    zoomLabel_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, x_, 4, 60, 26,
                                 toolbar_, reinterpret_cast<HMENU>(kZoomLabel), inst, nullptr);
    setFont(zoomLabel_);
    x_ += 64;
    addButton(kCmdPrevious, text(Text::Previous));
    addButton(kCmdNext, text(Text::Next));
    pageEdit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_CENTER, x_, 6, 48,
                                22, toolbar_, reinterpret_cast<HMENU>(kPageEdit), inst, nullptr);
    setFont(pageEdit_);
    tipped_.emplace_back(pageEdit_, Text::PageNumberTip);
    x_ += 52;
    pageCount_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, x_, 4, 60, 26,
                                 toolbar_, reinterpret_cast<HMENU>(kPageCount), inst, nullptr);
    setFont(pageCount_);
    x_ += 64;
    if (fullScreenButton) addButton(kCmdFullScreen, text(Text::FullScreen));
}

Toolbar::~Toolbar() {
    if (tips_) DestroyWindow(tips_);
}

HWND Toolbar::addButton(int id, const std::wstring& caption, Text tip) {
    int width = buttonWidthFor(textWidth(font_, caption), 44, dpi_);
    HWND h = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x_, 4, width, 26,
                             toolbar_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    x_ += width + 4;
    // The tip is only queued: addTips() registers what tipped_ holds when it runs and returns
    // early on any later call.
    if (tip != Text::Count) tipped_.emplace_back(h, tip);
    return h;
}

void Toolbar::addTips() {
    if (tips_) return;
    // The tooltip window is owned by the frame rather than the toolbar, so it is not among the
    // child windows that arrange() walks.
    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, GetParent(toolbar_), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!tips_) return;
    for (auto [control, tip] : tipped_) addToolTip(tips_, toolbar_, control, tip);
}

int Toolbar::height() const { return barMetrics(dpi_).height; }

void Toolbar::arrange() {
    // The controls in the order they were added: each unit placed its own after the last.
    std::vector<std::pair<int, HWND>> controls;
    // The children's z-order is not their visual order, so the current screen left edge is the
    // sort key. arrange keeps that order when it moves them, so repeated calls give the same
    // layout.
    for (HWND c = GetWindow(toolbar_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == more_) continue;
        RECT r;
        GetWindowRect(c, &r);
        controls.emplace_back(r.left, c);
    }
    std::stable_sort(controls.begin(), controls.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const BarMetrics m = barMetrics(dpi_);
    int x = m.margin;
    placed_.clear();
    for (auto [left, c] : controls) {
        wchar_t kind[16] = {};
        GetClassNameW(c, kind, 16);
        int width, top = m.controlTop, h = m.controlHeight;
        // Edit boxes get a fixed width and their own top and height. Statics grow with their text
        // but stay at least 60 design pixels wide. Buttons fit their caption.
        if (lstrcmpiW(kind, L"EDIT") == 0) {
            width = scaleForDpi(48, dpi_);
            top = m.editTop;
            h = m.editHeight;
        } else if (lstrcmpiW(kind, L"STATIC") == 0) {
            width = std::max(scaleForDpi(60, dpi_), textWidth(font_, captionOf(c)) + scaleForDpi(8, dpi_));
        } else {
            width = buttonWidthFor(textWidth(font_, captionOf(c)), 44, dpi_);
        }
        MoveWindow(c, x, top, width, h, TRUE);
        // Right edges are in toolbar client pixels, the same space that fit() compares against the
        // bar's width.
        placed_.push_back({c, x + width});
        x += width + m.gap;
    }
    x_ = x;
    RECT bar;
    GetClientRect(toolbar_, &bar);
    fit(bar.right);
}

void Toolbar::fit(int width) {
    if (placed_.empty() || width <= 0) return;
    const BarMetrics m = barMetrics(dpi_);
    // Example at 96 DPI (margin 4, gap 4), with » coming out 26 wide and a 400-pixel bar: if the
    // last right edge plus 4 passes 400, only controls ending at or before 400 − 4 − 26 − 4 = 366
    // stay shown.
    const bool overflow = placed_.back().right + m.margin > width;
    const int moreWidth = buttonWidthFor(textWidth(font_, L"\u00BB"), 26, dpi_);
    const int limit = overflow ? width - m.margin - moreWidth - m.gap : width;
    int lastRight = m.margin;
    for (const Placed& p : placed_) {
        const bool fits = p.right <= limit;
        // Right edges grow from left to right, so the shown controls form a leading run; SW_SHOWNA
        // shows them without activating them.
        ShowWindow(p.control, fits ? SW_SHOWNA : SW_HIDE);
        if (fits) lastRight = p.right;
    }
    // » sits at the bar's right end, or just after the last shown control if that lies further
    // right.
    if (overflow) MoveWindow(more_, std::max(lastRight + m.gap, width - m.margin - moreWidth), m.controlTop, moreWidth,
                             m.controlHeight, TRUE);
    ShowWindow(more_, overflow ? SW_SHOWNA : SW_HIDE);
}

void Toolbar::showMore() {
    // The hidden buttons, in the bar's order, as they stand (a greyed button, a greyed item).
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (const Placed& p : placed_) {
        // Only hidden buttons are listed; hidden labels and the page box have no command to offer.
        if (IsWindowVisible(p.control)) continue;
        wchar_t kind[16] = {};
        GetClassNameW(p.control, kind, 16);
        if (lstrcmpiW(kind, L"BUTTON") != 0) continue;
        AppendMenuW(menu, MF_STRING | (IsWindowEnabled(p.control) ? 0 : MF_GRAYED),
                    static_cast<UINT_PTR>(GetDlgCtrlID(p.control)), captionOf(p.control).c_str());
    }
    RECT r;
    GetWindowRect(more_, &r);
    // With TPM_RETURNCMD the chosen id is returned instead of posted, and 0 is returned when the
    // menu is dismissed.
    const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_TOPALIGN, r.right, r.bottom, 0,
                                       GetParent(toolbar_), nullptr);
    DestroyMenu(menu);
    // As the button's own click: some commands place what they open by their button.
    if (command > 0)
        SendMessageW(GetParent(toolbar_), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(toolbar_, command)));
}

void Toolbar::rescale(int dpi, HFONT font) {
    dpi_ = dpi;
    font_ = font;
    // FALSE leaves the repainting to the MoveWindow calls that arrange() makes next.
    for (HWND c = GetWindow(toolbar_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    arrange();
}

void Toolbar::layout(int width, bool shown) {
    ShowWindow(toolbar_, shown ? SW_SHOW : SW_HIDE);
    MoveWindow(toolbar_, 0, 0, width, height(), TRUE);
    // Uses the right edges from the last arrange(); only visibility and the » button change here.
    fit(width);
}

void Toolbar::showPosition(int page, int pageCount, float zoom) {
    if (!pageEdit_) return;  // (no controls yet: they show the position when they come)
    wchar_t text[64];
    // The box is left alone while it has focus, so a page number being typed is not overwritten.
    if (GetFocus() != pageEdit_) {
        std::swprintf(text, 64, L"%d", page);
        SetWindowTextW(pageEdit_, text);
    }
    // No count before the document is open.
    std::wstring count = pageCount > 0 ? formattedText(Text::PageCountAfterBox, pageCount) : std::wstring();
    if (count != captionOf(pageCount_)) {
        SetWindowTextW(pageCount_, count.c_str());
        arrange();  // a count of 1000 pages needs more room than one of 9
    }
    std::swprintf(text, 64, L"%d%%", static_cast<int>(std::lround(zoom * 100)));
    SetWindowTextW(zoomLabel_, text);
}

void Toolbar::showHistory(bool canGoBack, bool canGoForward) {
    EnableWindow(GetDlgItem(toolbar_, kCmdBack), canGoBack);
    EnableWindow(GetDlgItem(toolbar_, kCmdForward), canGoForward);
}

LRESULT CALLBACK Toolbar::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && LOWORD(wp) == kToolbarMore) {
        if (auto* bar = reinterpret_cast<Toolbar*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) bar->showMore();
        return 0;
    }
    // Buttons notify their parent, which is the toolbar, so their commands are passed on to the
    // frame.
    if (msg == WM_COMMAND) return SendMessageW(GetParent(hwnd), msg, wp, lp);
    if (msg == WM_CTLCOLORSTATIC) {
        // Static labels draw their text without a background of their own, on a button-face brush
        // that matches the bar.
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace folio::viewer
