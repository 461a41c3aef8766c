#pragma once
// The platform's file search over one folder: every entry, files and folders, hidden,
// system and read-only ones included, in the order the file system returns them.
#include <memory>
#include <string>

namespace folio {

struct FolderEntry {
    std::string name;     // UTF-8, without the folder
    bool folder = false;
    // A link or junction (a reparse point on Windows, a symbolic link elsewhere): its
    // target may be anywhere, an enclosing folder included.
    bool link = false;
};

class FolderSearch {
public:
    // Starts a search of `folder` (UTF-8, without trailing separator). A folder that cannot
    // be searched (missing, no access) gives no entries.
    explicit FolderSearch(const std::string& folder);
    ~FolderSearch();
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;

    // The next entry; false at the end. "." and ".." come as the platform gives them.
    bool next(FolderEntry& entry);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace folio
