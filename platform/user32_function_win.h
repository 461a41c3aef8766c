#pragma once
// A function of user32 that older Windows lacks (the per-monitor DPI calls of Windows 10),
// looked up at run time so that the program still starts on Windows 7: null where this
// Windows has none. user32 must be loaded already (any window call loads it).
#include <windows.h>

namespace folio {

template <class F>
F user32Function(const char* name) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user, name))) : nullptr;
}

}  // namespace folio
