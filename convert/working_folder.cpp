/*
 * Deletes a build's working folder: an empty path fails at once, otherwise direct deletion is
 * tried before DeleteFolderTree.
 */
#include "convert/working_folder.h"

#include "format/compressfunction.h"
#include "platform/plain_folder.h"

namespace folio {

bool DeleteWorkingFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    return deletePlainFolder(folder) || DeleteFolderTree(folder);
}

}  // namespace folio
