#pragma once
// The private folder of one run under %TEMP%\FolioEXE: it holds the restored document while
// the viewer runs and goes away when it ends. A lock file held open without sharing marks
// the folder as in use; at start, folders whose lock can be deleted (their viewer crashed
// or was killed) are removed.
#include <windows.h>

#include <filesystem>

namespace folio::viewer {

class RunFolder {
public:
    RunFolder();  // creates the folder; check ok()
    ~RunFolder();  // removes it (call after everything in it was closed)
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool ok() const { return lock_ != INVALID_HANDLE_VALUE; }
    const std::filesystem::path& path() const { return folder_; }

    static std::filesystem::path base();
    // Removes the folders of runs that ended without cleaning up. Returns how many.
    static int removeLeftovers();

private:
    std::filesystem::path folder_;
    HANDLE lock_ = INVALID_HANDLE_VALUE;
};

}  // namespace folio::viewer
