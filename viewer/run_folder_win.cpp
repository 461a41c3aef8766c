#include "viewer/run_folder_win.h"

#include <windows.h>

#include <system_error>

#include "platform/system.h"
#include "platform/text.h"

namespace folio::viewer {

namespace {

constexpr const wchar_t* kLockName = L"run.lock";

// Deletes a folder tree, retrying for a short while: a program that had the document open
// may take a moment to let go of it.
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

std::filesystem::path runFoldersBase() {
    return pathFromUtf8(TempFolderPath()) / L"FolioEXE";
}

int removeLeftoverRunFolders() {
    int removed = 0;
    std::error_code ec;
    std::filesystem::path base = runFoldersBase();
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        if (!entry.is_directory(ec)) continue;
        std::filesystem::path lock = entry.path() / kLockName;
        bool leftover;
        if (std::filesystem::exists(lock, ec)) {
            // Deletable only once the run that held it open has gone.
            leftover = DeleteFileW(lock.c_str()) != 0;
        } else {
            // A run of an earlier viewer that is just starting has its folder a moment
            // before its lock.
            leftover = ageSeconds(entry.path()) > 60;
        }
        if (leftover) {
            removeTree(entry.path());
            ++removed;
        }
    }
    // The base folder itself goes once nothing is left in it.
    RemoveDirectoryW(base.c_str());
    return removed;
}

}  // namespace folio::viewer
