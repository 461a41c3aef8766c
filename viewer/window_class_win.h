#pragma once
// The window classes of the viewer's own parts (toolbar, panels, bars, the outline's edge,
// the print progress window): the program's instance, the face colour behind, a cursor.
#include <windows.h>

namespace folio::viewer {

// Registers the class `name` unless it is already there; false when it could not be.
inline bool registerPartClass(const wchar_t* name, WNDPROC proc, const wchar_t* cursor = IDC_ARROW) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, cursor);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace folio::viewer
