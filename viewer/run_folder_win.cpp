#include "viewer/run_folder_win.h"

#include <cwchar>
#include <string>
#include <system_error>

#include "platform/system.h"
#include "platform/text.h"

namespace folio::viewer {

namespace {

constexpr const wchar_t* kLockName = L"run.lock";

// Deletes a folder tree, retrying for a short while: a document handler or the renderer
// may take a moment to let go of the document.
void removeTree(const std::filesystem::path& folder) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (!std::filesystem::exists(folder, ec)) return;
        Sleep(100);
    }
}

// Age of a folder from its creation time, in seconds.
double ageSeconds(const std::filesystem::path& folder) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) return 0;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    auto toInt = [](FILETIME t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    unsigned long long created = toInt(data.ftCreationTime), current = toInt(now);
    return current > created ? (current - created) / 1e7 : 0;
}

}  // namespace

std::filesystem::path RunFolder::base() {
    return pathFromUtf8(TempFolderPath()) / L"FolioEXE";
}

RunFolder::RunFolder() {
    // Named from the process id and the performance counter, not a GUID: COM would load
    // ole32 and with it user32 before MuPDF starts, and the first page would wait for both.
    std::error_code ec;
    std::filesystem::create_directories(base(), ec);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    unsigned long long stamp = static_cast<unsigned long long>(counter.QuadPart);
    for (int attempt = 0; attempt < 100; ++attempt, ++stamp) {
        wchar_t name[48];
        swprintf(name, 48, L"%08lX-%016llX", GetCurrentProcessId(), stamp);
        std::filesystem::path candidate = base() / name;
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            folder_ = candidate;
            break;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return;
    }
    if (folder_.empty()) return;
    // Opened without any sharing: nobody can delete it while this run lives.
    lock_ = CreateFileW((folder_ / kLockName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (lock_ == INVALID_HANDLE_VALUE) removeTree(folder_);
}

RunFolder::~RunFolder() {
    if (lock_ != INVALID_HANDLE_VALUE) CloseHandle(lock_);
    if (!folder_.empty()) removeTree(folder_);
}

int RunFolder::removeLeftovers() {
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base(), ec)) {
        if (!entry.is_directory(ec)) continue;
        std::filesystem::path lock = entry.path() / kLockName;
        bool leftover;
        if (std::filesystem::exists(lock, ec)) {
            // Deletable only once the run that held it open has gone.
            leftover = DeleteFileW(lock.c_str()) != 0;
        } else {
            // A run that is just starting has its folder a moment before its lock.
            leftover = ageSeconds(entry.path()) > 60;
        }
        if (leftover) {
            removeTree(entry.path());
            ++removed;
        }
    }
    return removed;
}

}  // namespace folio::viewer
