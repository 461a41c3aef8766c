#include "platform/plain_folder.h"

#include <system_error>
#include <vector>

namespace folio {

// Collects every entry first and deletes only when all are plain files, so a folder with a
// subfolder or link loses nothing.
bool deletePlainFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_symlink(error) || !it->is_regular_file(error)) return false;
        files.push_back(it->path());
    }
    if (error) return false;
    // A file that vanished meanwhile makes remove return false, which also ends with false.
    for (const auto& file : files)
        if (!std::filesystem::remove(file, error) || error) return false;
    return std::filesystem::remove(folder, error) && !error;
}

}  // namespace folio
