#pragma once
// Our own reader and writer of the resource section of 32-bit PE images, for systems without
// the Windows resource update functions. It understands PE32 images as linkers write them
// and refuses everything else (PE32+, damaged headers, resource trees it cannot follow,
// signed images) rather than guess: a file it writes is always a valid image, and a file
// it refuses is left as it was.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/resource_update.h"
#include "platform/result.h"

namespace folio {

struct ResourceKey {
    ResourceName type;
    ResourceName name;
    std::uint16_t language = 0;
    bool operator<(const ResourceKey& other) const;
    bool operator==(const ResourceKey& other) const = default;
};

// Every resource of an image, in resource directory order.
using ResourceTable = std::map<ResourceKey, std::vector<std::uint8_t>>;

// Input the reader or writer does not understand; code is the Windows error code that the
// updater reports for it.
class PeFormatError : public std::runtime_error {
public:
    PeFormatError(const std::string& what, std::uint32_t code = kErrorBadExeFormat)
        : std::runtime_error(what), code_(code) {}
    std::uint32_t code() const { return code_; }

private:
    std::uint32_t code_;
};

// Reads the resources of a PE32 image. Throws PeFormatError (the PE writer's own, kept
// inside convert/ and its tests).
ResourceTable readPeResources(std::span<const std::uint8_t> image);
// The same for callers in other folders: the failure carries the message and the code.
Result<ResourceTable> ReadPeResources(std::span<const std::uint8_t> image);

// The resource section for a table, laid out to start at the given RVA: directories
// breadth first, then the data entries, then the names (length-prefixed UTF-16), then the
// data, each item 8-byte aligned.
std::vector<std::uint8_t> buildResourceSection(const ResourceTable& resources, std::uint32_t sectionRva);

// The image with its resources replaced by the table: the resource section rewritten in
// place when the new one fits, otherwise a new section after the last one (the old one
// zeroed, so that the virtual layout of every other section stays as it was); section
// sizes, the resource data directory, SizeOfImage, SizeOfInitializedData and the checksum
// are brought up to date, and data after the last section is kept after the new end.
// Throws PeFormatError.
std::vector<std::uint8_t> writePeResources(std::span<const std::uint8_t> image, const ResourceTable& resources);

// The PE checksum as the system's image loader computes it (the checksum field counted as 0).
std::uint32_t peChecksum(std::span<const std::uint8_t> image);

// The portable backend of the resource update interface. The update works on the file as
// it was when the update began and replaces the file as a whole at the end: written to a
// temporary file in the same folder, then renamed over it, so a failure leaves the file as
// it was. Error codes follow Windows: 2/5 when the file cannot be opened, 193 for an image
// it does not understand, 1813/1814 when a looked-up type/name is absent.
std::unique_ptr<ResourceUpdater> makePortableResourceUpdater();

// The same backend over an image held in memory: begin() takes `image`, whatever path it
// is given, and end() leaves the rewritten image in `result` (which must outlive the
// updater) instead of writing a file.
std::unique_ptr<ResourceUpdater> makeMemoryResourceUpdater(std::span<const std::uint8_t> image,
                                                           std::vector<std::uint8_t>& result);

}  // namespace folio
