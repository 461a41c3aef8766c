#include "platform/file.h"

#include <system_error>

// What the two backends share.

namespace folio {

bool File::readExact(void* buffer, std::size_t count) {
    auto* at = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        auto got = readSome(at, count);
        if (!got || *got == 0) return false;
        at += *got;
        count -= *got;
    }
    return true;
}

bool isExistingFile(const std::filesystem::path& file) {
    std::error_code error;
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

}  // namespace folio
