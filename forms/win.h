#pragma once
// The one place the form layer pulls in <windows.h> and the common controls, so every file
// sees the same definitions (Unicode, Windows 7 and later).
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <string_view>

namespace folio::win {}

namespace forms {

// The owners of handles and COM pointers (platform/handles.h) are the forms' own.
using namespace folio::win;

// UTF-8 inside the program, UTF-16 at every Win32 call.
std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view utf16);

// The module whose resources and window classes the forms use.
HINSTANCE moduleInstance();

}  // namespace forms
