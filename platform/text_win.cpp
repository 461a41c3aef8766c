/*
 * Converts text between UTF-8, UTF-16 and ANSI code pages by way of the Windows calls. Every
 * conversion passes through UTF-16: toWide reads a code page into UTF-16, fromWide writes UTF-16
 * into a code page, and the public functions chain the two. Each call asks the system twice, first
 * for the length and then to fill a buffer of exactly that size. Empty input, input longer than
 * INT_MAX and a failed length query all give an empty result.
 */
#include "platform/text.h"

#include <windows.h>

#include <climits>

namespace folio {

namespace {

std::wstring toWide(std::string_view text, UINT codePage) {
    // The system calls take int lengths, so text above INT_MAX characters cannot be passed and is
    // returned empty instead.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
    int length = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

std::string fromWide(std::wstring_view text, UINT codePage) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
    // UTF-8 and UTF-7 refuse a default character; the others replace what they cannot
    // hold by the code page's default character ('?').
    bool unicodePage = codePage == CP_UTF8 || codePage == CP_UTF7;
    int length = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    const char defaultChar = '?';
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                          unicodePage ? nullptr : &defaultChar, nullptr);
    return out;
}

// Code page 0 stands for the system's ANSI code page, so callers can pass 0 for "the default".
UINT effective(unsigned codePage) { return codePage == 0 ? CP_ACP : static_cast<UINT>(codePage); }

}  // namespace

unsigned systemAnsiCodePage() { return ::GetACP(); }

std::string toAnsi(std::string_view utf8, unsigned codePage) { return fromWide(toWide(utf8, CP_UTF8), effective(codePage)); }

std::string fromAnsi(std::string_view ansi, unsigned codePage) { return fromWide(toWide(ansi, effective(codePage)), CP_UTF8); }

std::wstring widen(std::string_view utf8) { return toWide(utf8, CP_UTF8); }

std::string narrow(std::wstring_view wide) { return fromWide(wide, CP_UTF8); }

}  // namespace folio
