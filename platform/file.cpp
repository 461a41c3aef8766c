#include "platform/file.h"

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

}  // namespace folio
