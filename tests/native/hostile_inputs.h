#pragma once
// Hostile inputs that the readers must survive within bounded memory, made from the real
// PE fixture: resource trees that reach the same directories or data again and again.
#include <cstdint>
#include <functional>

#include "convert/pe_resources.h"
#include "test_support.h"

namespace folio::test {

// The image of `original` with a 0x13000-byte resource section whose first 0x2000 bytes
// `craft` rewrites; craft gets a writer of 32-bit words at section offsets and the
// section's RVA.
inline Bytes withCraftedResources(const Bytes& original,
                                  const std::function<void(const std::function<void(std::size_t, std::uint32_t)>&, std::uint32_t)>& craft) {
    ResourceTable big;
    big[{ResourceName::number(10), ResourceName::number(1), 0}] = randomBytes(0x13000, 31);
    Bytes image = writePeResources(original, big);
    std::uint32_t pe = wordAt(image, 0x3C);
    std::uint16_t sections = static_cast<std::uint16_t>(image[pe + 6] | (image[pe + 7] << 8));
    std::uint16_t optionalSize = static_cast<std::uint16_t>(image[pe + 20] | (image[pe + 21] << 8));
    std::uint32_t rva = wordAt(image, pe + 24 + 96 + 16);
    std::size_t root = 0;
    for (std::uint16_t i = 0; i < sections; ++i) {
        std::size_t h = pe + 24 + optionalSize + 40u * i;
        if (wordAt(image, h + 12) == rva) root = wordAt(image, h + 20);
    }
    auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) image[root + at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    craft(put, rva);
    return image;
}

// Writes a directory of `ids` numbered entries (1, 2, ...) that all lead to `target`.
inline void craftDirectory(const std::function<void(std::size_t, std::uint32_t)>& put, std::size_t at, std::uint16_t ids,
                           std::uint32_t target) {
    for (std::size_t i = 0; i < 12; i += 4) put(at + i, 0);
    put(at + 12, static_cast<std::uint32_t>(ids) << 16);
    for (std::uint16_t i = 0; i < ids; ++i) {
        put(at + 16 + 8u * i, i + 1u);
        put(at + 20 + 8u * i, target);
    }
}

// `types` types that all lead to one name directory of `names` names, all leading to one
// language directory whose one entry names 64 KiB of data: types x names resources, each
// 64 KiB, from a few hundred bytes of directories (the inspect report: 256 x 256, 4.2 GB).
inline Bytes imageWithSharedDirectories(const Bytes& original, std::uint16_t types, std::uint16_t names) {
    return withCraftedResources(original, [&](const auto& put, std::uint32_t rva) {
        craftDirectory(put, 0x0000, types, 0x80000000 | 0x0900);
        craftDirectory(put, 0x0900, names, 0x80000000 | 0x1200);
        craftDirectory(put, 0x1200, 1, 0x1280);
        put(0x1280, rva + 0x2000);
        put(0x1284, 0x10000);
    });
}

// A proper tree of 16 names with one language each, whose data entries all name the same
// 64 KiB.
inline Bytes imageWithSharedData(const Bytes& original) {
    return withCraftedResources(original, [&](const auto& put, std::uint32_t rva) {
        craftDirectory(put, 0x000, 1, 0x80000000 | 0x100);
        craftDirectory(put, 0x100, 16, 0);
        for (std::uint16_t n = 0; n < 16; ++n) {
            put(0x100 + 20 + 8u * n, 0x80000000 | (0x200 + 0x20u * n));
            craftDirectory(put, 0x200 + 0x20u * n, 1, 0x400);
        }
        put(0x400, rva + 0x2000);
        put(0x404, 0x10000);
    });
}

}  // namespace folio::test
