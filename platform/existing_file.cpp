#include "platform/file.h"

#include <system_error>

// Apart from File: the viewer stub reads files and asks the file system library nothing,
// which would bring that library (some 900 KB) into every output.
namespace folio {

bool isExistingFile(const std::filesystem::path& file) {
    std::error_code error;
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

}  // namespace folio
