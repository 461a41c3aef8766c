#pragma once
// Deleting a folder that holds only plain files, without the shell.
#include <filesystem>

namespace folio {

// Deletes the files of `folder` and then the folder, when it holds nothing but plain,
// writable files (no subfolder, no link). False, with what could not be deleted left in
// place, for anything else.
bool deletePlainFolder(const std::filesystem::path& folder);

}  // namespace folio
