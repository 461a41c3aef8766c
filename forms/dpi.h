#pragma once
// Per-monitor DPI: every size the forms are given is in 96-DPI pixels and scaled to the
// DPI of the monitor the window is on.
#include "forms/win.h"

namespace forms {

inline constexpr int kDesignDpi = 96;

// Declares the process per-monitor DPI aware with the best call this Windows has.
void enablePerMonitorDpiAwareness();
// DPI of the window's monitor (the system DPI on systems without per-monitor DPI).
int dpiOfWindow(HWND hwnd);
int systemDpi();
inline int scale(int value, int dpi) { return MulDiv(value, dpi, kDesignDpi); }
inline int unscale(int value, int dpi) { return MulDiv(value, kDesignDpi, dpi); }
// AdjustWindowRectEx at the given DPI.
RECT windowRectForClient(int width, int height, DWORD style, DWORD exStyle, bool menu, int dpi);

}  // namespace forms
