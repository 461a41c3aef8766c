/*
 * Splits an icon file into single-image icon files in a folder, one per directory entry, up to
 * kMaxSplitIconImages. Each output reuses the source header with its count set to one, then that
 * image's entry with its offset set to 22, then the image bytes. Failures throw IconSplitError; a
 * partly written file is removed first, while files already written for earlier images stay.
 */
#include "customise/icon_split.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/file.h"
#include "platform/text.h"

namespace folio {

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
// Every output file starts with these 22 bytes: the source's header followed by one directory
// entry.
constexpr std::size_t kSingleHeaderSize = kHeaderSize + kEntrySize;  // 22

// Little-endian 16-bit read: the bytes 0x0E, 0x00 give 14.
std::uint16_t half(const std::uint8_t* in) { return static_cast<std::uint16_t>(in[0] | (in[1] << 8)); }

std::string describe(const std::filesystem::path& icon, const char* what) {
    return std::string(what) + ": " + utf8FromPath(icon);
}

}  // namespace

std::filesystem::path iconImageFile(const std::filesystem::path& folder, int index) {
    return folder / (std::to_string(index) + "i.ico");
}

int splitIconImages(const std::filesystem::path& icon, const std::filesystem::path& folder) {
    File source(icon, File::Mode::Read);
    if (!source.isOpen()) throw IconSplitError(describe(icon, "Cannot open the icon file"));

    // The header, followed by each entry in turn: the template of every single-image file.
    // A file that counts no image is whole with its 6-byte header alone.
    std::array<std::uint8_t, kSingleHeaderSize> single{};
    if (!source.readExact(single.data(), kHeaderSize))
        throw IconSplitError(describe(icon, "The icon file is shorter than its header"));
    const int declared = half(single.data() + 4);
    // Entries past the buffer's room are never read: the list shows the first ones.
    const int count = std::min(declared, kMaxSplitIconImages);

    std::array<std::uint8_t, kIconDirectoryBufferSize> directory{};
    const std::size_t directoryBytes = kHeaderSize + kEntrySize * static_cast<std::size_t>(count);
    static_assert(kHeaderSize + kEntrySize * kMaxSplitIconImages <= kIconDirectoryBufferSize);
    // Rereading from offset 0 puts the header and the entries in one buffer; three images need 6 +
    // 3 × 16 = 54 bytes.
    if (!source.seek(0) || !source.readExact(directory.data(), directoryBytes))
        throw IconSplitError(describe(icon, "The icon file is shorter than its directory"));

    std::array<std::uint8_t, 64 * 1024> chunk{};
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* entry = directory.data() + kHeaderSize + kEntrySize * static_cast<std::size_t>(i);
        std::memcpy(single.data() + kHeaderSize, entry, kEntrySize);
        // In the new file the image starts right after the 22-byte header, so the entry's offset
        // field is rewritten to 22.
        putWord(single.data() + kHeaderSize + 12, static_cast<std::uint32_t>(kSingleHeaderSize));
        single[4] = 1;
        single[5] = 0;
        const std::uint32_t size = getWord(entry + 8);
        const std::uint32_t offset = getWord(entry + 12);
        if (!source.seek(offset)) throw IconSplitError(describe(icon, "The icon file is shorter than its directory"));

        const std::filesystem::path target = iconImageFile(folder, i);
        File out(target, File::Mode::Create);
        if (!out.isOpen()) throw IconSplitError(describe(target, "Cannot create the icon image file"));
        bool complete = out.writeAll(single.data(), single.size());
        // Copies in 64 KiB pieces and stops at the first short read or failed write; a 100000-byte
        // image goes as 65536 and then 34464 bytes.
        for (std::uint32_t left = size; complete && left > 0;) {
            const std::size_t piece = std::min<std::size_t>(left, chunk.size());
            complete = source.readExact(chunk.data(), piece) && out.writeAll(chunk.data(), piece);
            left -= static_cast<std::uint32_t>(piece);
        }
        // The file is closed even after a failed copy, and a failed close also counts as
        // incomplete.
        complete = out.close() && complete;
        if (!complete) {
            // A half-written image would be drawn as garbage; no file draws as an empty row.
            std::error_code error;
            std::filesystem::remove(target, error);
            throw IconSplitError(describe(icon, "The icon file is shorter than its directory"));
        }
    }
    return count;
}

}  // namespace folio
