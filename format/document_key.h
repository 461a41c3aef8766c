#pragma once
// The 12-byte key of the document transform. The packer and the viewer stub both include
// this header, so the two can never disagree.
#include <array>
#include <cstdint>

namespace folio {
inline constexpr std::array<std::uint8_t, 12> kDocumentKey = {
    'K', 'e', 's', 't', 'r', 'i', 'x', '#', 'F', 'o', 'l', '9'};
}
