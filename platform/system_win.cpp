/*
 * Win32 versions of the operating-system seams. Each one converts UTF-8 arguments with widen,
 * calls the wide-character API and converts any text result back with narrow. Failures come back
 * as the empty string, an empty path, -1, false or nothing, and no error code is kept. FindHandle
 * closes a search handle when it goes out of scope.
 */
#include "platform/system.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <memory>
#include <vector>

#include "platform/text.h"

namespace folio {

namespace {

struct FindCloser {
    void operator()(HANDLE h) const { ::FindClose(h); }
};
using FindHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindCloser>;

}  // namespace

std::string TempFolderPath() {
    wchar_t buffer[MAX_PATH + 1] = {};
    // GetTempPathW returns the length without the terminating zero, or the size it would need when
    // the buffer is too small, so a result above MAX_PATH means failure.
    DWORD length = ::GetTempPathW(MAX_PATH, buffer);
    if (length == 0 || length > MAX_PATH) return {};
    return narrow(std::wstring_view(buffer, length));
}

std::string NewGuidText() {
    GUID guid{};
    if (FAILED(::CoCreateGuid(&guid))) return {};
    wchar_t text[40] = {};
    // StringFromGUID2 counts the terminating zero, so the 38-character braced form gives 39.
    if (::StringFromGUID2(guid, text, 40) != 39) return {};
    return narrow(text);
}

std::int32_t FileSizeOf(const std::filesystem::path& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error) return -1;
    WIN32_FIND_DATAW data{};
    FindHandle search(::FindFirstFileW(absolute.c_str(), &data));
    // INVALID_HANDLE_VALUE is not null, so the unique_ptr would pass it to FindClose; release()
    // prevents that.
    if (search.get() == INVALID_HANDLE_VALUE) {
        search.release();
        return -1;
    }
    return static_cast<std::int32_t>(data.nFileSizeLow);
}

std::optional<std::span<const std::uint8_t>> ownResource(const std::string& type, const std::string& name) {
    HMODULE self = ::GetModuleHandleW(nullptr);
    std::wstring wideType = widen(type), wideName = widen(name);
    HRSRC info = ::FindResourceW(self, wideName.c_str(), wideType.c_str());
    if (!info) return std::nullopt;
    HGLOBAL loaded = ::LoadResource(self, info);  // module resources need no freeing
    if (!loaded) return std::nullopt;
    const void* data = ::LockResource(loaded);
    DWORD size = ::SizeofResource(self, info);
    // A zero-size resource may lock to null; it is returned as an empty span rather than as
    // nothing.
    if (!data && size != 0) return std::nullopt;
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size);
}

bool deleteFolderTree(const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    // The shell takes a list of paths ended by two zero characters.
    std::wstring from = folder.native();
    from.push_back(L'\0');
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.pTo = nullptr;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    // Without FOF_ALLOWUNDO nothing goes to the Recycle Bin, and the flags suppress every dialog.
    // A cancelled part counts as failure.
    return ::SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

std::filesystem::path moduleFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A result equal to the buffer size means the path was cut, so the buffer doubles (260,
        // 520, and so on up to 33280) and the function gives up once the size has reached 32768.
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool shellOpen(const std::string& target) {
    std::wstring wide = widen(target);
    auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32.
    return result > 32;
}

}  // namespace folio
