/*
 * Keeps one process-wide GDI+ session behind a mutex: ensureGdiplus starts it once,
 * shutdownGdiplus ends it.
 */
#include "platform/gdiplus_session_win.h"

#include <windows.h>
#include <objidl.h>

#include <mutex>

#include <gdiplus.h>

namespace folio {

namespace {
std::mutex sessionMutex;
ULONG_PTR token = 0;
bool started = false;
bool failed = false;
}  // namespace

bool ensureGdiplus() {
    std::lock_guard lock(sessionMutex);
    // A failed start is remembered and never retried; after shutdownGdiplus a later call starts
    // GDI+ again.
    if (!started && !failed) {
        Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) started = true;
        else failed = true;
    }
    return started;
}

void shutdownGdiplus() {
    std::lock_guard lock(sessionMutex);
    if (started) Gdiplus::GdiplusShutdown(token);
    started = false;
}

}  // namespace folio
