/*
 * Finds the DPI to scale the interface by, and makes the system message font at that DPI.
 * windowDpi tries GetDpiForWindow, then shcore's GetDpiForMonitor, then the primary screen's
 * LOGPIXELSY, with kDesignDpi when no screen DC answers. The newer calls are looked up once and
 * kept in statics, so systems without them fall through to the older sources. interfaceFont
 * likewise prefers SystemParametersInfoForDpi and otherwise rescales the font height from the
 * screen's DPI.
 */
#include "viewer/dpi_win.h"

#include <algorithm>

#include "platform/user32_function_win.h"
#include "viewer/ui_scale.h"

namespace folio::viewer {

int screenDpi() {
    win::WindowDC screen(nullptr);
    int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : kDesignDpi;
}

int windowDpi(HWND hwnd) {
    using GetDpi = UINT(WINAPI*)(HWND);
    // Looked up once per process; a null pointer, or a window that returns 0, sends the call on to
    // the monitor's DPI.
    static const auto getDpi = user32Function<GetDpi>("GetDpiForWindow");
    if (getDpi && hwnd)
        if (UINT dpi = getDpi(hwnd); dpi > 0) return static_cast<int>(dpi);
    // Windows 8.1 knows the monitor's DPI only through shcore; Windows 7 has no shcore.
    using GetMonitorDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto getMonitorDpi = [] {
        // shcore.dll is loaded once and never freed, so the function pointer stays valid for the
        // whole process.
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        return shcore ? reinterpret_cast<GetMonitorDpi>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT x = 0, y = 0;
    if (getMonitorDpi && hwnd && SUCCEEDED(getMonitorDpi(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && y > 0)
        return static_cast<int>(y);  // 0: MDT_EFFECTIVE_DPI
    return screenDpi();
}

win::FontHandle interfaceFont(int dpi) {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    static const auto forDpi = user32Function<ForDpi>("SystemParametersInfoForDpi");
    // Without SystemParametersInfoForDpi, or when it fails, the metrics are read at the screen's
    // DPI instead.
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0, static_cast<UINT>(dpi))) {
        // The metrics come at the screen's DPI: carried over to the window's.
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
        ncm.lfMessageFont.lfHeight = fontHeightForDpi(ncm.lfMessageFont.lfHeight, screenDpi(), dpi);
    }
    return win::FontHandle(CreateFontIndirectW(&ncm.lfMessageFont));
}

int textWidth(HFONT font, const std::wstring& text) {
    win::WindowDC screen(nullptr);
    win::SelectScope selected(screen.get(), font);
    SIZE extent{};
    GetTextExtentPoint32W(screen.get(), text.c_str(), static_cast<int>(text.size()), &extent);
    return static_cast<int>(extent.cx);
}

std::wstring captionOf(HWND control) {
    int n = GetWindowTextLengthW(control);
    // One extra character for the terminator that GetWindowTextW writes; the string is then cut to
    // the count copied, so a shorter caption or a failed read (0) leaves no trailing nulls.
    std::wstring caption(static_cast<std::size_t>(n) + 1, L'\0');
    n = GetWindowTextW(control, caption.data(), n + 1);
    caption.resize(static_cast<std::size_t>(std::max(0, n)));
    return caption;
}

}  // namespace folio::viewer
