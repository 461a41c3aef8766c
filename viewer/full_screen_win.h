#pragma once
// Full screen for a top-level window: the whole monitor without a frame, and back to the
// place and style it had.
#include <windows.h>

namespace folio::viewer {

class FullScreen {
public:
    bool on() const { return on_; }
    void toggle(HWND frame);

private:
    bool on_ = false;
    WINDOWPLACEMENT placement_ = [] { WINDOWPLACEMENT p{}; p.length = sizeof p; return p; }();
    LONG_PTR savedStyle_ = 0;
};

}  // namespace folio::viewer
