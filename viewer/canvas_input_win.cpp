// The page area's window: its painting, scroll bars, wheel, mouse (links, selection,
// panning, the watermark's address) and context menu.
#include "viewer/document_window_impl_win.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

#include "platform/text.h"
#include "viewer/startup_trace_win.h"

namespace folio::viewer::window {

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
        // What a turn of the page costs, key to picture (bench/viewer/pagedown_bench.sh).
        if (tracing()) traceMark(w->allVisibleSharp() ? "paint: sharp" : "paint: partial");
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
        const int step = w->lineStep();
        switch (LOWORD(wp)) {
        case SB_LINEUP: pos -= step; break;
        case SB_LINEDOWN: pos += step; break;
        case SB_PAGEUP: pos -= std::max(step, page - step); break;
        case SB_PAGEDOWN: pos += std::max(step, page - step); break;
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
    case WM_MOUSEHWHEEL:  // a tilted wheel or a touchpad's sideways swipe: right for a positive turn
        w->scrollTo(w->scrollX_ + GET_WHEEL_DELTA_WPARAM(wp) * 3 * w->lineStep() / WHEEL_DELTA, w->scrollY_);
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
        // A press on text (not on a link) selects it while the mouse moves; in presentation
        // a click turns the page instead.
        if (!w->presenting_ && !(w->nav_ && w->nav_->overLink(p)) && w->selection_->press(p)) {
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
        const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (click && w->presenting_ && !(w->nav_ && w->nav_->overLink(at))) w->turnPage(1);
        else if (click && w->nav_) w->nav_->mouseUp(at);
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
        if (wp == kToolbarTimer) w->fillToolbar();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace folio::viewer::window
