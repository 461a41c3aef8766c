#include "forms/dpi.h"

#include "platform/user32_function_win.h"

namespace forms {

void enablePerMonitorDpiAwareness() {
    // Windows 10 1703 and later understand per-monitor v2 (dialogs and non-client areas
    // scale too); 8.1 has the shcore call; Windows 7 only knows system DPI awareness.
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (auto setContext = folio::user32Function<SetContext>("SetProcessDpiAwarenessContext")) {
        if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return;  // PER_MONITOR_AWARE_V2
    }
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        using SetAwareness = HRESULT(WINAPI*)(int);
        auto setAwareness = reinterpret_cast<SetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
        // shcore stays loaded: the awareness holds for the life of the process anyway.
        if (setAwareness && SUCCEEDED(setAwareness(2))) return;  // PROCESS_PER_MONITOR_DPI_AWARE
    }
    SetProcessDPIAware();
}

int systemDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

int dpiOfWindow(HWND hwnd) {
    using GetDpi = UINT(WINAPI*)(HWND);
    static const auto getDpi = folio::user32Function<GetDpi>("GetDpiForWindow");
    if (getDpi && hwnd) {
        UINT dpi = getDpi(hwnd);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return systemDpi();
}

RECT windowRectForClient(int width, int height, DWORD style, DWORD exStyle, bool menu, int dpi) {
    RECT r{0, 0, width, height};
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = folio::user32Function<AdjustForDpi>("AdjustWindowRectExForDpi");
    if (!adjustForDpi || !adjustForDpi(&r, style, menu, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&r, style, menu, exStyle);
    return r;
}

}  // namespace forms
