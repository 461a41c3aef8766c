#pragma once
// The one reader of the Output EXE container: used by the viewer stub, the CLI's inspect
// and the tests. It never trusts the file: every offset is checked before it is used.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace folio {

struct ArchiveEntry {
    std::string name;            // as stored (ANSI bytes)
    std::uint32_t length = 0;    // n(k): size word + zlib stream
    std::uint64_t offset = 0;    // offset of the size word in the file
};

struct ContainerLayout {
    std::uint64_t fileSize = 0;
    std::uint64_t fillerOffset = 0;     // F
    std::uint64_t archiveOffset = 0;
    std::uint64_t directoryOffset = 0;
    std::uint32_t directoryLength = 0;  // T
    std::uint64_t documentOffset = 0;   // first byte of the document blob (= stub size)
    std::uint64_t documentSize = 0;     // W - 4
    std::vector<ArchiveEntry> entries;
};

class ContainerReader {
public:
    // Opens and parses; check ok() / error().
    explicit ContainerReader(const std::filesystem::path& file) : ContainerReader(file.c_str()) {}
    // The same for a path in the system's own form (wide on Windows), for the viewer stub,
    // which links none of the C++ file system library.
    explicit ContainerReader(const std::filesystem::path::value_type* nativeFile);
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const ContainerLayout& layout() const { return layout_; }

    const ArchiveEntry* find(const std::string& name) const;  // exact, case-sensitive, first match
    // Inflates an entry (the first of that name). Returns nullopt on a damaged entry, and
    // on one whose size word claims more than maxSize bytes; 0 stands for the default
    // limit, defaultEntryLimit(). Memory grows with the data actually inflated, never
    // with what the size word claims.
    std::optional<std::vector<std::uint8_t>> readEntry(const std::string& name, std::uint64_t maxSize = 0) const;
    std::optional<std::vector<std::uint8_t>> readEntry(const ArchiveEntry& entry, std::uint64_t maxSize = 0) const;
    // The most an entry may unpack to: 8 times the whole file, and at least 1 MiB. Every
    // file the converter writes fits (each holds the viewer stub, megabytes long); a small
    // file cannot make its reader allocate more.
    std::uint64_t defaultEntryLimit() const;
    // Writes the restored document (transform undone) to `target`, streaming.
    bool restoreDocument(const std::filesystem::path& target) const;

private:
    std::filesystem::path::string_type file_;
    ContainerLayout layout_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace folio
