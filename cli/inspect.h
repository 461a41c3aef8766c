#pragma once
// folioexe-cli inspect: what an Output EXE holds, read through the one container reader.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace folio::cli {

struct OptionLine {
    std::string value;    // the line as stored, in UTF-8
    std::string meaning;  // what the viewer takes it for
    std::string decoded;  // the value in words ("yes", a font, a colour); may be empty
};

struct OptionFile {
    std::string name;  // Archive name
    std::vector<OptionLine> lines;
};

struct ArchiveItem {
    std::string name;
    std::uint32_t packed = 0;    // n(k): size word and zlib stream
    std::uint32_t unpacked = 0;  // the size word
};

struct IconImage {
    unsigned width = 0, height = 0, bitCount = 0, colourCount = 0;
    std::uint32_t bytes = 0;
    std::uint16_t id = 0;
};

struct IconGroup {
    std::string name;
    std::uint16_t language = 0;
    std::vector<IconImage> images;
};

struct Inspection {
    std::filesystem::path file;
    std::uint64_t fileSize = 0;
    std::uint64_t stubSize = 0;
    std::uint16_t machine = 0;   // IMAGE_FILE_HEADER.Machine; 0 when the stub is no PE image
    std::string machineName;
    std::string stubFormat;      // "PE32", "PE32+" or why it is not one
    std::uint64_t documentOffset = 0;
    std::uint64_t documentSize = 0;
    std::uint64_t archiveOffset = 0;
    std::uint32_t directoryLength = 0;
    std::uint64_t trailerOffset = 0;
    std::vector<ArchiveItem> archive;
    std::vector<OptionFile> options;
    std::vector<IconGroup> icons;
    std::string iconError;       // set when the stub's resources could not be read
};

// Reads and decodes the file, its texts in `codePage` (0: the one the output records, as the
// viewer takes it); a failure saying why when it holds no valid container.
folio::Result<Inspection> inspectOutput(const std::filesystem::path& file, unsigned codePage);

std::string inspectionText(const Inspection& inspection);
std::string inspectionJson(const Inspection& inspection);

}  // namespace folio::cli
