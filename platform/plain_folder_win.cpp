/*
 * Checks every entry of the folder before deleting any, then deletes the files and removes the
 * emptied folder.
 */
#include "platform/plain_folder.h"

#include <windows.h>

#include <string>
#include <vector>

namespace folio {

bool deletePlainFolder(const std::filesystem::path& folder) {
    const std::wstring root = folder.native();
    WIN32_FIND_DATAW data{};
    HANDLE search = ::FindFirstFileExW((root + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    std::vector<std::wstring> files;
    bool plain = true;
    do {
        const std::wstring_view name = data.cFileName;
        // The folder's own entries are skipped; any other name counts.
        if (name == L"." || name == L"..") continue;
        // A subfolder, link or read-only file stops the scan before anything has been deleted.
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY)) {
            plain = false;
            break;
        }
        files.push_back(root + L"\\" + data.cFileName);
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
    if (!plain) return false;
    for (const std::wstring& file : files)
        if (!::DeleteFileW(file.c_str())) return false;
    return ::RemoveDirectoryW(root.c_str()) != 0;
}

}  // namespace folio
