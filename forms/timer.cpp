/*
 * Drives each Timer through its own hidden message-only window, which receives WM_TIMER from the
 * thread's message loop. The window's user data points back to the Timer, so the shared static
 * window procedure can reach it. update stops the system timer and starts it again whenever the
 * enabled state or the interval changes.
 */
#include "forms/timer.h"

namespace forms {

namespace {
const wchar_t kTimerClass[] = L"FolioTimer";
const UINT_PTR kTimerId = 1;
}  // namespace

// enabled_ starts false and setEnabled runs last, once the window exists for update to use.
Timer::Timer(unsigned interval, bool enabled) : interval_(interval), enabled_(false) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Registered only by the first Timer; later ones reuse the class.
    if (!GetClassInfoExW(moduleInstance(), kTimerClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Timer::windowProc;
        wc.hInstance = moduleInstance();
        wc.lpszClassName = kTimerClass;
        RegisterClassExW(&wc);
    }
    window_.reset(CreateWindowExW(0, kTimerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, moduleInstance(), nullptr));
    // Until the pointer is stored, windowProc finds null and ignores any timer message.
    if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    setEnabled(enabled);
}

Timer::~Timer() {
    if (window_) {
        KillTimer(window_.get(), kTimerId);
        // Cleared so a message handled before the window is gone finds no object.
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    }
}

void Timer::update() {
    if (!window_) return;
    KillTimer(window_.get(), kTimerId);
    // Each change restarts the full interval; an interval of 0 keeps the timer stopped even when
    // enabled.
    if (enabled_ && interval_ > 0) SetTimer(window_.get(), kTimerId, interval_, nullptr);
}

void Timer::setEnabled(bool enabled) {
    enabled_ = enabled;
    update();
}

void Timer::setInterval(unsigned milliseconds) {
    interval_ = milliseconds;
    update();
}

LRESULT CALLBACK Timer::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == kTimerId) {
        auto* self = reinterpret_cast<Timer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // A WM_TIMER already queued when the timer was disabled is not an event.
        if (self && self->enabled_ && self->onTimer) self->onTimer();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace forms
