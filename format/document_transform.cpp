#include "format/compressfunction.h"

#include <algorithm>
#include <cstring>

#include "format/document_key.h"

// The document transform on its own: the viewer stub undoes it and links nothing else of
// the packer (whose file and folder handling would pull the C++ file system library into
// every output).
namespace folio {

namespace {

// The key's low nibbles laid out over 96 bytes (a multiple of both 12 and the widest
// vector registers), so the transform is one XOR per machine word on whole blocks.
struct KeyMask {
    alignas(32) std::uint8_t bytes[96];
    KeyMask() {
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = kDocumentKey[i % kDocumentKey.size()] & 0x0F;
    }
};
const KeyMask kKeyMask;

}  // namespace

void TransformBuffer(std::uint8_t* buffer, std::size_t count) {
    constexpr std::size_t block = sizeof kKeyMask.bytes;
    constexpr std::size_t words = block / sizeof(std::uint64_t);
    std::uint64_t mask[words];
    std::memcpy(mask, kKeyMask.bytes, block);
    std::size_t i = 0;
    for (; i + block <= count; i += block) {
        std::uint64_t data[words];
        std::memcpy(data, buffer + i, block);
        for (std::size_t w = 0; w < words; ++w) data[w] ^= mask[w];
        std::memcpy(buffer + i, data, block);
    }
    // i is a multiple of 96 and so of 12: the tail's key position starts at 0 again.
    for (std::size_t k = 0; i < count; ++i, ++k) buffer[i] ^= kKeyMask.bytes[k];
}

void TransformBufferAt(std::uint8_t* buffer, std::size_t count, std::uint64_t at) {
    // Byte by byte up to the next key position 0, then whole blocks.
    std::size_t head = static_cast<std::size_t>((kDocumentKey.size() - at % kDocumentKey.size()) % kDocumentKey.size());
    head = std::min(head, count);
    for (std::size_t i = 0; i < head; ++i) buffer[i] ^= kKeyMask.bytes[(at + i) % kDocumentKey.size()];
    TransformBuffer(buffer + head, count - head);
}

}  // namespace folio
