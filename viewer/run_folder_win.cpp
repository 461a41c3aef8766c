#include "viewer/run_folder_win.h"

#include <windows.h>

// Plain Win32 calls, not std::filesystem: that library brings some 900 KB into the stub,
// which every output carries.
namespace folio::viewer {

namespace {

constexpr const wchar_t* kLockName = L"run.lock";

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Deletes what the folder holds and then the folder; a link to a folder (a junction or a
// symbolic link) is removed itself, never followed.
void removeTreeOnce(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            const DWORD attributes = found.dwFileAttributes;
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW(path.c_str());
            else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                RemoveDirectoryW(path.c_str());
            else
                removeTreeOnce(path);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// Deletes a folder tree, retrying for a short while: a program that had the document open
// may take a moment to let go of it.
void removeTree(const std::wstring& folder) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        removeTreeOnce(folder);
        if (!exists(folder)) return;
        Sleep(100);
    }
}

// Age of a folder from its creation time, in seconds.
double ageSeconds(const FILETIME& created) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    auto toInt = [](FILETIME t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    unsigned long long since = toInt(created), current = toInt(now);
    return current > since ? (current - since) / 1e7 : 0;
}

}  // namespace

std::wstring runFoldersBase() {
    wchar_t buffer[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH, buffer);
    if (length == 0 || length > MAX_PATH) return {};
    std::wstring base(buffer, length);
    if (base.back() != L'\\') base.push_back(L'\\');
    return base + L"FolioEXE";
}

int removeLeftoverRunFolders() {
    int removed = 0;
    std::wstring base = runFoldersBase();
    if (base.empty()) return 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((base + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L".." || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        std::wstring folder = base + L"\\" + name;
        std::wstring lock = folder + L"\\" + kLockName;
        bool leftover;
        if (exists(lock)) {
            // Deletable only once the run that held it open has gone.
            leftover = DeleteFileW(lock.c_str()) != 0;
        } else {
            // A run of an earlier viewer that is just starting has its folder a moment
            // before its lock.
            leftover = ageSeconds(found.ftCreationTime) > 60;
        }
        if (leftover) {
            removeTree(folder);
            ++removed;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The base folder itself goes once nothing is left in it.
    RemoveDirectoryW(base.c_str());
    return removed;
}

}  // namespace folio::viewer
