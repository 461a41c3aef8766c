#pragma once
// Deleting a build's working folder.
#include <filesystem>

namespace folio {

// The working folder holds only the option files the build wrote: they are deleted
// directly, which takes a fraction of what asking the shell takes (tens of milliseconds
// per build under Wine). Anything unexpected in it (a subfolder, a link, a read-only or
// open file) leaves the rest to DeleteFolderTree. True when the folder is gone.
bool DeleteWorkingFolder(const std::filesystem::path& folder);

}  // namespace folio
