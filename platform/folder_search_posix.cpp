/*
 * Walks one folder with opendir and readdir, reading each entry's kind from its full path; the
 * stream opens with the object and closes with it.
 */
#include "platform/folder_search.h"

#include <dirent.h>
#include <sys/stat.h>

namespace folio {

struct FolderSearch::State {
    std::string folder;
    DIR* dir = nullptr;
};

FolderSearch::FolderSearch(const std::string& folder) : state_(std::make_unique<State>()) {
    // An empty folder is searched as the root.
    state_->folder = folder.empty() ? std::string("/") : folder;
    state_->dir = opendir(state_->folder.c_str());
}

FolderSearch::~FolderSearch() {
    if (state_->dir) closedir(state_->dir);
}

bool FolderSearch::next(FolderEntry& entry) {
    if (!state_->dir) return false;
    dirent* found = readdir(state_->dir);
    if (!found) return false;
    entry.name = found->d_name;
    std::string full = state_->folder + "/" + entry.name;
    struct stat own {};
    entry.link = lstat(full.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    struct stat target {};
    // stat follows links while lstat above does not, so a link to a folder reports both link and
    // folder.
    entry.folder = stat(full.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    return true;
}

}  // namespace folio
