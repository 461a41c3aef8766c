#pragma once
// The viewer stub compiled into this program on systems without resources: packed as the
// converter carries it (4-byte size and a zlib stream), registered as EXEFILE/HEAD, and
// unpacked, ready to be written.
#include <cstdint>
#include <span>

namespace folio::cli {
void registerEmbeddedStub();
// The stub's bytes as an output starts with them.
std::span<const std::uint8_t> embeddedStubBytes();
}  // namespace folio::cli
