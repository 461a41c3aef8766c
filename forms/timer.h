#pragma once
// A timer with an interval, an enabled state and an OnTimer event. It runs on the thread
// that created it, through whatever message loop is running (modal loops included).
#include <functional>

#include "forms/win.h"
#include "platform/handles.h"

namespace forms {

class Timer {
public:
    explicit Timer(unsigned interval = 1000, bool enabled = false);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    void setInterval(unsigned milliseconds);
    unsigned interval() const { return interval_; }

    std::function<void()> onTimer;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void update();

    WindowHandle window_;  // message-only window that receives WM_TIMER
    unsigned interval_;
    bool enabled_;
};

}  // namespace forms
