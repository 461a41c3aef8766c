#pragma once
// UTF-8 inside the program; UTF-16 at the Win32 boundary; ANSI code pages in the files the
// viewer stub reads.
#include <filesystem>
#include <string>
#include <string_view>

namespace folio {

// On Windows a narrow path string would be taken in the ANSI code page; these always
// treat std::string as UTF-8.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

// codePage 0 means the system's ANSI code page (on POSIX: 936). Characters the code page
// cannot hold become '?', as the Windows conversion does.
std::string toAnsi(std::string_view utf8, unsigned codePage = 0);
std::string fromAnsi(std::string_view ansi, unsigned codePage = 0);
unsigned systemAnsiCodePage();

std::wstring widen(std::string_view utf8);   // UTF-8 -> UTF-16 (wchar_t) on Windows; UTF-32 on POSIX
std::string narrow(std::wstring_view wide);

}  // namespace folio
