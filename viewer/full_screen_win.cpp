/*
 * The first toggle saves the window's placement and style and makes it a frameless popup over its
 * nearest monitor; the next toggle restores both.
 */
#include "viewer/full_screen_win.h"

namespace folio::viewer {

void FullScreen::toggle(HWND frame) {
    if (!on_) {
        GetWindowPlacement(frame, &placement_);
        savedStyle_ = GetWindowLongPtrW(frame, GWL_STYLE);
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(MonitorFromWindow(frame, MONITOR_DEFAULTTONEAREST), &mi);
        on_ = true;
        // The overlapped-window bits go and WS_POPUP comes, so there is no caption or border;
        // SWP_FRAMECHANGED has Windows recompute the frame.
        SetWindowLongPtrW(frame, GWL_STYLE, (savedStyle_ & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
        SetWindowPos(frame, HWND_TOP, mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right - mi.rcMonitor.left,
                     mi.rcMonitor.bottom - mi.rcMonitor.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else {
        on_ = false;
        SetWindowLongPtrW(frame, GWL_STYLE, savedStyle_);
        SetWindowPlacement(frame, &placement_);
        // Only recomputes the frame for the restored style; position and size come from the
        // placement.
        SetWindowPos(frame, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
}

}  // namespace folio::viewer
