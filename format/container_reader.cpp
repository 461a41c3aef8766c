#include "format/container_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <system_error>

#include "format/compressfunction.h"
#include "format/lines.h"
#include "platform/file.h"

namespace folio {

namespace {

// How far from the end the trailer filler is looked for.
constexpr std::uint64_t kTailWindow = 100001;
// A directory is a few short lines; anything near this size is not one of ours.
constexpr std::uint32_t kMaxDirectory = 16u << 20;
// Deflate cannot expand data by more than about 1,032 : 1; an entry claiming more than
// this from its stream is damaged, and must not make us allocate its claimed size.
constexpr std::uint64_t kMaxInflateRatio = 1040;
// The default most an entry may unpack to (see defaultEntryLimit), and the first step of
// an entry's output buffer.
constexpr std::uint64_t kEntryLimitFactor = 8;
constexpr std::uint64_t kMinEntryLimit = 1u << 20;
constexpr std::size_t kFirstOutput = 64 * 1024;

bool readAt(File& file, std::uint64_t offset, void* buffer, std::size_t count) {
    return file.seek(offset) && file.readExact(buffer, count);
}

// A decimal entry length as "%d" writes it; at least the 4-byte size word.
bool parseLength(const std::string& text, std::uint32_t& value) {
    if (text.empty() || text.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v < 4 || v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace

ContainerReader::ContainerReader(const std::filesystem::path::value_type* nativeFile) : file_(nativeFile) {
    try {
        File in(file_.c_str(), File::Mode::Read, File::Share::All);
        if (!in.isOpen()) {
            error_ = "cannot open the file";
            return;
        }
        auto size = in.size();
        if (!size) {
            error_ = "cannot read the file's size";
            return;
        }
        ContainerLayout layout;
        layout.fileSize = *size;

        // 1. The trailer filler: the first run of 256 filler bytes counted from the end.
        std::uint64_t tailLength = std::min(layout.fileSize, kTailWindow);
        std::uint64_t tailStart = layout.fileSize - tailLength;
        std::vector<std::uint8_t> tail(static_cast<std::size_t>(tailLength));
        if (!readAt(in, tailStart, tail.data(), tail.size())) {
            error_ = "cannot read the end of the file";
            return;
        }
        std::size_t run = 0;
        bool found = false;
        for (std::size_t i = tail.size(); i-- > 0;) {
            if (tail[i] == kTrailerByte) {
                if (++run == kTrailerFillerSize) {
                    layout.fillerOffset = tailStart + i;
                    found = true;
                    break;
                }
            } else {
                run = 0;
            }
        }
        if (!found) {
            error_ = "no trailer filler";
            return;
        }

        // 2. Marker and directory length just before the filler (the archive length word
        // sits between them and is not needed).
        std::uint64_t f = layout.fillerOffset;
        if (f < 12) {
            error_ = "no archive marker";
            return;
        }
        std::uint8_t words[8];  // T at F-12, marker at F-8
        if (!readAt(in, f - 12, words, sizeof words) || std::memcmp(words + 4, kArchiveMarker, 4) != 0) {
            error_ = "no archive marker";
            return;
        }
        layout.directoryLength = getWord(words);
        if (layout.directoryLength > kMaxDirectory || layout.directoryLength > f - 12) {
            error_ = "bad directory length";
            return;
        }
        layout.directoryOffset = f - 12 - layout.directoryLength;
        std::string directory(layout.directoryLength, '\0');
        if (!readAt(in, layout.directoryOffset, directory.data(), directory.size())) {
            error_ = "cannot read the directory";
            return;
        }

        // 3. Entries, placed by walking back from the directory.
        std::uint64_t total = 0;
        for (const std::string& line : splitLines(directory)) {
            std::size_t bar = line.find('|');
            ArchiveEntry entry;
            if (bar == std::string::npos || !parseLength(line.substr(bar + 1), entry.length)) {
                error_ = "bad directory line";
                return;
            }
            entry.name = line.substr(0, bar);
            total += entry.length;
            layout.entries.push_back(std::move(entry));
        }
        // The archive needs the 4-byte document length word in front of it.
        if (total > layout.directoryOffset || layout.directoryOffset - total < 4) {
            error_ = "entries run past the start of the file";
            return;
        }
        layout.archiveOffset = layout.directoryOffset - total;
        std::uint64_t at = layout.archiveOffset;
        for (ArchiveEntry& entry : layout.entries) {
            entry.offset = at;
            at += entry.length;
        }

        // 4. The document: W counts the blob and itself.
        std::uint8_t word[4];
        if (!readAt(in, layout.archiveOffset - 4, word, sizeof word)) {
            error_ = "cannot read the document length";
            return;
        }
        std::uint32_t w = getWord(word);
        if (w < 4 || w > layout.archiveOffset) {
            error_ = "bad document length";
            return;
        }
        layout.documentSize = w - 4u;
        layout.documentOffset = layout.archiveOffset - w;

        layout_ = std::move(layout);
        ok_ = true;
    } catch (const std::exception& e) {
        error_ = e.what();
        ok_ = false;
    }
}

const ArchiveEntry* ContainerReader::find(const std::string& name) const {
    for (const ArchiveEntry& entry : layout_.entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

std::uint64_t ContainerReader::defaultEntryLimit() const {
    return std::max<std::uint64_t>(kMinEntryLimit, layout_.fileSize * kEntryLimitFactor);
}

std::optional<std::vector<std::uint8_t>> ContainerReader::readEntry(const std::string& name, std::uint64_t maxSize) const {
    const ArchiveEntry* entry = ok_ ? find(name) : nullptr;
    if (!entry) return std::nullopt;
    return readEntry(*entry, maxSize);
}

std::optional<std::vector<std::uint8_t>> ContainerReader::readEntry(const ArchiveEntry& entry, std::uint64_t maxSize) const {
    if (!ok_ || entry.length < 4) return std::nullopt;
    if (maxSize == 0) maxSize = defaultEntryLimit();
    try {
        File in(file_.c_str(), File::Mode::Read, File::Share::All);
        std::uint8_t word[4];
        if (!in.isOpen() || !readAt(in, entry.offset, word, sizeof word)) return std::nullopt;
        std::uint32_t size = getWord(word);
        std::vector<std::uint8_t> out;
        if (size == 0) return out;  // an empty file
        std::uint64_t packedLength = entry.length - 4u;
        if (static_cast<std::uint64_t>(size) > packedLength * kMaxInflateRatio + 64 || size > maxSize) return std::nullopt;

        z_stream stream;
        std::memset(&stream, 0, sizeof stream);
        if (inflateInit(&stream) != Z_OK) return std::nullopt;
        std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
        std::vector<std::uint8_t> input(static_cast<std::size_t>(std::min<std::uint64_t>(packedLength, kTransferChunk)));
        std::uint64_t left = packedLength;
        std::size_t produced = 0;
        // The output grows with what the stream really yields (doubling, up to the size
        // word): a size word over junk costs nothing before inflate fails.
        while (produced < size) {
            if (produced == out.size())
                out.resize(std::min<std::size_t>(size, std::max<std::size_t>(out.size() * 2, kFirstOutput)));
            if (stream.avail_in == 0) {
                if (left == 0) return std::nullopt;  // the entry ends before the data does
                std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, input.size()));
                if (!in.readExact(input.data(), chunk)) return std::nullopt;
                left -= chunk;
                stream.next_in = input.data();
                stream.avail_in = static_cast<uInt>(chunk);
            }
            stream.next_out = out.data() + produced;
            stream.avail_out = static_cast<uInt>(out.size() - produced);
            int result = inflate(&stream, Z_NO_FLUSH);
            produced = out.size() - stream.avail_out;
            if (result == Z_STREAM_END) break;
            if (result != Z_OK) return std::nullopt;
        }
        if (produced != size) return std::nullopt;  // the stream held less than its size word
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace folio
