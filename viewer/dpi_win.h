#pragma once
// The DPI a window is shown at, and the interface font at that DPI. Per-monitor DPI comes
// with Windows 10; the calls for it are looked up when needed, so that Windows 7 starts the
// viewer too (with the DPI of its screen, the same for every monitor).
#include <windows.h>

#include <string>

#include "platform/handles.h"

namespace folio::viewer {

// The DPI of the monitor `hwnd` is on (GetDpiForWindow on Windows 10, GetDpiForMonitor on
// 8.1), or where the system has neither the screen's (LOGPIXELSY); 96 when nothing answers.
int windowDpi(HWND hwnd);
// The DPI the system gives windows that are not yet anywhere: the primary screen's.
int screenDpi();
// The system's message font (the one dialogs use) at `dpi`.
win::FontHandle interfaceFont(int dpi);
// Width in pixels of `text` drawn in `font`.
int textWidth(HFONT font, const std::wstring& text);
// The caption of a control (a button's, a label's).
std::wstring captionOf(HWND control);

}  // namespace folio::viewer
