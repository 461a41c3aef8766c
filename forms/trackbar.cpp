#include "forms/trackbar.h"

namespace forms {

void TrackBar::create(Control& parent, const TrackBarCreateArgs& args) {
    CreateParams p;
    p.parent = &parent;
    p.className = TRACKBAR_CLASSW;
    p.style = (args.visible ? WS_VISIBLE : 0) | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM;
    p.bounds = args.bounds;
    createWindow(p);
    SendMessageW(hwnd(), TBM_SETRANGEMIN, FALSE, args.min);
    SendMessageW(hwnd(), TBM_SETRANGEMAX, TRUE, args.max);
    SendMessageW(hwnd(), TBM_SETPOS, TRUE, args.position);
    lastPosition_ = position();
}

int TrackBar::min() const { return static_cast<int>(SendMessageW(hwnd(), TBM_GETRANGEMIN, 0, 0)); }
int TrackBar::max() const { return static_cast<int>(SendMessageW(hwnd(), TBM_GETRANGEMAX, 0, 0)); }
int TrackBar::position() const { return static_cast<int>(SendMessageW(hwnd(), TBM_GETPOS, 0, 0)); }

void TrackBar::setPosition(int position) {
    SendMessageW(hwnd(), TBM_SETPOS, TRUE, position);
    noticeChange();
}

void TrackBar::noticeChange() {
    if (!hwnd()) return;
    int now = position();
    if (now == lastPosition_) return;
    lastPosition_ = now;
    if (onChange) onChange();
}

LRESULT TrackBar::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = Control::windowProc(msg, wp, lp);
    // The messages that can move the thumb: the user's keys, mouse and wheel (the timer
    // repeats a held click), and the program's own position and range settings. Reading
    // the position back is itself a message, so no other message may look.
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
    case WM_TIMER:
    case WM_CAPTURECHANGED:
    case TBM_SETPOS:
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        noticeChange();
        break;
    default:
        break;
    }
    return result;
}

}  // namespace forms
