#pragma once
// COMPRESSFUNCTION: writes the Output EXE container (stub, transformed document, archive of
// option files and images, trailer filler). Every step returns a Status whose message says
// what failed, with the system's reason when it gave one; nothing is thrown out of here.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/progress.h"
#include "platform/result.h"

namespace folio {

inline constexpr std::size_t kTransferChunk = 61440;
inline constexpr std::size_t kCompressorBuffer = 65536;
inline constexpr std::size_t kTrailerFillerSize = 256;
inline constexpr std::uint8_t kTrailerByte = 0x0E;
inline constexpr std::uint8_t kArchiveMarker[4] = {0x7A, 0x73, 0x66, 0x01};  // "zsf" 1

// Nibble transform in place, key position starting at 0.
void TransformBuffer(std::uint8_t* buffer, std::size_t count);
// The same for bytes that start at document position `at` (the transform of a byte depends
// only on its place, so a reader may undo it anywhere: the viewer reads at any offset).
void TransformBufferAt(std::uint8_t* buffer, std::size_t count, std::uint64_t at);

// Writes the stub from a resource whose content is a 4-byte size and a zlib stream.
Status ExtractStubFrom(std::span<const std::uint8_t> resource, const std::filesystem::path& output);
// For callers that write many outputs: the stub inflated once (nothing when the resource is
// damaged), and the stub bytes written to an output as ExtractStub would write them.
Result<std::vector<std::uint8_t>> InflateStub(std::span<const std::uint8_t> resource);
Status WriteStub(std::span<const std::uint8_t> stub, const std::filesystem::path& output);
// Looks up the program's own resource (type, name) and extracts it.
Status ExtractStub(const std::string& type, const std::string& name, const std::filesystem::path& output);

Status AppendDocument(const std::filesystem::path& document, const std::filesystem::path& output,
                      BuildProgress& progress);
// A document produced piece by piece instead of read from a file (a source rewritten with
// protection): `produce` hands each piece to the sink it is given, which transforms, writes
// and reports it as AppendDocument does and answers false once Cancel is set or a write
// failed. The length word follows as AppendDocument writes it.
using DocumentSink = std::function<bool(const std::uint8_t* bytes, std::size_t count)>;
Status AppendProducedDocument(const std::filesystem::path& output,
                              const std::function<Status(const DocumentSink& sink)>& produce, BuildProgress& progress);
// names may be empty (each file then keeps its own file name). The directory is written in
// codePage (0: the system's ANSI code page), the one the option files use.
Status AppendArchive(const std::filesystem::path& output, const std::vector<std::filesystem::path>& files,
                     const std::vector<std::string>* names, BuildProgress& progress, unsigned codePage = 0);
// One archive entry: a file, or contents already in memory, packed exactly as a file holding
// those bytes would be.
struct PackSource {
    std::filesystem::path file;
    std::string name;                     // "": the file's own name
    std::optional<std::string> contents;  // set: packed instead of the file
};
// A packed file that cannot be opened, read or compressed, or a failed write inside the
// archive, fails with a message naming it; a cancel fails with "cancelled".
Status AppendArchive(const std::filesystem::path& output, const std::vector<PackSource>& entries,
                     BuildProgress& progress, unsigned codePage = 0);
Status AppendTrailerFiller(const std::filesystem::path& output);
bool DeleteFolderTree(const std::filesystem::path& folder);

}  // namespace folio
