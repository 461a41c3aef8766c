// Reader and writer of the resource section of PE32 images.
#include "convert/pe_resources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <system_error>

namespace folio {

// Orders keys by type, then name, then language. buildResourceSection groups adjacent table
// entries, so it needs an order like this one, where every key of one type, and within it of one
// name, comes together.
bool ResourceKey::operator<(const ResourceKey& other) const {
    if (type < other.type) return true;
    if (other.type < type) return false;
    if (name < other.name) return true;
    if (other.name < name) return false;
    return language < other.language;
}

namespace {

// These are the optional-header magic values: 0x10B marks PE32 and 0x20B marks PE32+. Only the
// first is accepted.
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kSectionHeaderSize = 40;
// These are data directory indices in the PE optional header: 2 is resources, 4 is the certificate
// (security) table and 6 is debug.
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kSecurityDirectory = 4;
constexpr std::uint32_t kDebugDirectory = 6;
constexpr std::uint32_t kNewSectionFlags = 0x40000040;  // initialised data, readable
// No real resource tree comes near these; they bound the work a damaged one can cause.
constexpr std::size_t kMaxResources = 65536;
// This is the high bit of a directory entry. In the name field it marks a string offset instead of
// a numeric id. In the target field it marks a subdirectory instead of a data entry.
constexpr std::uint32_t kNamedEntry = 0x80000000;

// Reads little-endian values. Nothing is bounds-checked here, so each caller checks its offsets
// before reading.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Every write into an image being assembled is checked: an offset taken from a damaged
// header must never reach past the buffer.
void needRoom(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t count) {
    // The test is written as `size - at < count` rather than `at + count > size`, so a huge `at`
    // cannot wrap around and pass.
    if (at > b.size() || b.size() - at < count)
        throw PeFormatError("A fix-up would write outside the new image", kErrorInvalidData);
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    needRoom(b, at, 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    needRoom(b, at, 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rounds up to a multiple of `alignment`, which must not be zero; alignUp(1000, 512) is 1024.
// Whole multiples stay as they are.
std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}
// `v & (v - 1)` clears the lowest set bit, so it is zero only when a single bit is set.
bool isPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

[[noreturn]] void refuse(const std::string& why) { throw PeFormatError("Not an image we can update: " + why); }

// Holds a section header as read. rawPointer is forced to zero for a section with no raw data.
struct Section {
    std::size_t headerAt = 0;  // file offset of its header
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawPointer = 0;
    std::uint32_t characteristics = 0;
    // Gives the first address past the section in memory. It takes the larger of the virtual and
    // raw sizes, rounded to the section alignment. With address 0x1000, virtual size 0x1234, raw
    // size 0x1400 and alignment 0x1000, the result is 0x1000 + 0x2000 = 0x3000.
    std::uint64_t virtualEnd(std::uint32_t sectionAlignment) const {
        return virtualAddress + alignUp(std::max(virtualSize, rawSize), sectionAlignment);
    }
};

struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

// The parts of a PE32 image that the resource writer reads and changes.
struct PeLayout {
    // Holds file offsets of the PE signature, the optional header and the section table. All are
    // checked against the image size by parseLayout.
    std::size_t peAt = 0;
    std::size_t optionalAt = 0;
    std::size_t optionalSize = 0;
    std::size_t sectionTableAt = 0;
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint32_t directoryCount = 0;
    std::vector<Section> sections;
    // Starts at SizeOfHeaders, so an image whose sections have no raw data has its overlay right
    // after the headers.
    std::uint64_t rawEnd = 0;  // end of the last section's raw data: any overlay follows it

    // In a PE32 optional header the CheckSum field is at offset 64 and the data directories start
    // at 96, each 8 bytes.
    std::size_t checksumAt() const { return optionalAt + 64; }
    std::size_t directoryAt(std::uint32_t index) const { return optionalAt + 96 + 8 * index; }
    DataDirectory directory(std::span<const std::uint8_t> image, std::uint32_t index) const {
        // A directory beyond NumberOfRvaAndSizes reads as empty, with rva 0 and size 0, rather
        // than as bytes past the header.
        if (index >= directoryCount) return {};
        return {get32(image, directoryAt(index)), get32(image, directoryAt(index) + 4)};
    }
    // The section whose raw data holds [rva, rva + size), if any.
    const Section* sectionHolding(std::uint32_t rva, std::uint32_t size) const {
        for (const Section& s : sections) {
            std::uint64_t end = static_cast<std::uint64_t>(rva) + size;
            if (rva >= s.virtualAddress && end <= static_cast<std::uint64_t>(s.virtualAddress) + s.rawSize &&
                end <= static_cast<std::uint64_t>(s.virtualAddress) + std::max(s.virtualSize, s.rawSize))
                return &s;
        }
        return nullptr;
    }
    // Maps an RVA to a file offset through the section holding it. Example: RVA 0x2100 in a
    // section at 0x2000 with raw pointer 0x600 gives 0x700.
    std::optional<std::size_t> fileOffset(std::uint32_t rva, std::uint32_t size) const {
        const Section* s = sectionHolding(rva, size);
        if (!s) return std::nullopt;
        return static_cast<std::size_t>(s->rawPointer) + (rva - s->virtualAddress);
    }
};

// Checks headers in file order. Each check is done before any read it makes possible, so every
// later get16 or get32 stays inside the image.
PeLayout parseLayout(std::span<const std::uint8_t> image) {
    PeLayout pe;
    if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') refuse("no MZ header");
    // e_lfanew at 0x3C gives the PE header offset. The 24 bytes after it are the 4-byte signature
    // and the 20-byte COFF header.
    pe.peAt = get32(image, 0x3C);
    if (pe.peAt > image.size() || image.size() - pe.peAt < 24) refuse("headers are truncated");
    if (get32(image, pe.peAt) != 0x00004550) refuse("no PE signature");
    // NumberOfSections is at COFF offset 2 and SizeOfOptionalHeader at offset 16, counted from
    // after the 4-byte signature.
    std::size_t sectionCount = get16(image, pe.peAt + 6);
    pe.optionalSize = get16(image, pe.peAt + 20);
    pe.optionalAt = pe.peAt + 24;
    if (image.size() - pe.optionalAt < 2) refuse("headers are truncated");
    std::uint16_t magic = get16(image, pe.optionalAt);
    if (magic == kPe32PlusMagic) refuse("64-bit (PE32+) images are not supported");
    if (magic != kPe32Magic) refuse("unknown optional header");
    // 96 bytes reach through NumberOfRvaAndSizes, the last fixed field read below.
    if (pe.optionalSize < 96 || image.size() - pe.optionalAt < pe.optionalSize) refuse("headers are truncated");
    // These are SectionAlignment, FileAlignment, SizeOfHeaders and NumberOfRvaAndSizes at their
    // PE32 offsets.
    pe.sectionAlignment = get32(image, pe.optionalAt + 32);
    pe.fileAlignment = get32(image, pe.optionalAt + 36);
    pe.sizeOfHeaders = get32(image, pe.optionalAt + 60);
    pe.directoryCount = get32(image, pe.optionalAt + 92);
    // At most 16 directories are accepted, and they must lie inside the declared optional header.
    if (pe.directoryCount > 16 || 96 + 8 * static_cast<std::size_t>(pe.directoryCount) > pe.optionalSize)
        refuse("bad data directory count");
    // The bounds on FileAlignment keep alignUp and every modulo below away from zero and odd
    // sizes.
    if (!isPowerOfTwo(pe.fileAlignment) || pe.fileAlignment < 512 || pe.fileAlignment > 65536 ||
        !isPowerOfTwo(pe.sectionAlignment) || pe.sectionAlignment < pe.fileAlignment)
        refuse("unusual alignment");
    pe.sectionTableAt = pe.optionalAt + pe.optionalSize;
    if (sectionCount == 0 || sectionCount > 96) refuse("bad section count");
    std::size_t tableEnd = pe.sectionTableAt + sectionCount * kSectionHeaderSize;
    // The section table must end inside both the image and SizeOfHeaders, so that the headers
    // region covers it.
    if (tableEnd > image.size() || tableEnd > pe.sizeOfHeaders || pe.sizeOfHeaders > image.size())
        refuse("headers are truncated");
    pe.rawEnd = pe.sizeOfHeaders;
    std::uint64_t nextVirtual = 0;
    for (std::size_t i = 0; i < sectionCount; ++i) {
        Section s;
        s.headerAt = pe.sectionTableAt + i * kSectionHeaderSize;
        s.virtualSize = get32(image, s.headerAt + 8);
        s.virtualAddress = get32(image, s.headerAt + 12);
        s.rawSize = get32(image, s.headerAt + 16);
        s.rawPointer = get32(image, s.headerAt + 20);
        s.characteristics = get32(image, s.headerAt + 36);
        // Rules out a raw pointer that points at nothing when there are no raw bytes.
        if (s.rawSize == 0) s.rawPointer = 0;
        // Sections must rise in address and must not overlap in memory: each one starts at or
        // after the previous one's virtualEnd.
        if (s.virtualAddress < nextVirtual || s.virtualAddress % pe.sectionAlignment != 0)
            refuse("sections out of order");
        if (s.rawSize != 0) {
            // Raw data must be aligned, must come after the headers and must end inside the file.
            if (s.rawPointer % pe.fileAlignment != 0 || s.rawSize % pe.fileAlignment != 0 ||
                s.rawPointer < pe.sizeOfHeaders || static_cast<std::uint64_t>(s.rawPointer) + s.rawSize > image.size())
                refuse("section data out of the file");
            pe.rawEnd = std::max<std::uint64_t>(pe.rawEnd, static_cast<std::uint64_t>(s.rawPointer) + s.rawSize);
        }
        // Records the end of this section so the next one can be checked against it.
        nextVirtual = s.virtualEnd(pe.sectionAlignment);
        pe.sections.push_back(s);
    }
    // Two sections sharing file bytes cannot be moved apart: the writer keeps every other
    // section's bytes where they are and moves only what follows the resources.
    std::vector<const Section*> byRaw;
    for (const Section& s : pe.sections)
        if (s.rawSize != 0) byRaw.push_back(&s);
    std::sort(byRaw.begin(), byRaw.end(), [](const Section* a, const Section* b) { return a->rawPointer < b->rawPointer; });
    for (std::size_t i = 1; i < byRaw.size(); ++i)
        if (static_cast<std::uint64_t>(byRaw[i - 1]->rawPointer) + byRaw[i - 1]->rawSize > byRaw[i]->rawPointer)
            refuse("sections share file data");
    return pe;
}

// ------------------------------------------------------------------ reading the tree

class TreeReader {
public:
    // `rootAt` is the file offset of the root directory. Every offset read from the tree is
    // relative to it and must stay below `limit`.
    TreeReader(std::span<const std::uint8_t> image, const PeLayout& pe, std::size_t rootAt, std::size_t limit)
        : image_(image), pe_(pe), rootAt_(rootAt), limit_(limit) {}

    // Walks the three fixed levels of type, name and language. Only the third level may point at
    // data, and only with numeric ids.
    ResourceTable read() {
        ResourceTable table;
        for (const Entry& type : entries(0)) {
            if (!type.isDirectory) refuse("resource type without a directory");
            for (const Entry& name : entries(type.offset)) {
                if (!name.isDirectory) refuse("resource name without a directory");
                for (const Entry& language : entries(name.offset)) {
                    if (language.isDirectory || !language.name.isNumber()) refuse("bad resource language entry");
                    ResourceKey key{type.name, name.name, language.name.id};
                    if (table.size() >= kMaxResources) refuse("too many resources");
                    // A key seen twice means two paths reach the same resource, which a sound tree
                    // cannot produce.
                    if (!table.emplace(key, data(language.offset)).second) refuse("resource listed twice");
                }
            }
        }
        return table;
    }

private:
    struct Entry {
        ResourceName name;
        bool isDirectory = false;
        std::uint32_t offset = 0;
    };

    // The sum is taken in 64 bits, so an offset near 4 GB cannot wrap past the limit.
    void need(std::uint64_t offset, std::uint64_t size) const {
        if (offset + size > limit_) refuse("resource directory out of its section");
    }

    // A directory is a 16-byte header followed by 8-byte entries. Named entries are counted at +12
    // and numbered entries at +14.
    std::vector<Entry> entries(std::uint32_t offset) {
        need(offset, 16);
        // A tree never reaches a directory twice; a damaged one that does could list the
        // same entries again and again (a loop, or thousands of resources from one page).
        if (!directories_.insert(offset).second) refuse("resource directory listed twice");
        std::size_t at = rootAt_ + offset;
        // Two 16-bit counts give at most 131070 entries, and all of them must lie inside the
        // section before any is read.
        std::size_t count = static_cast<std::size_t>(get16(image_, at + 12)) + get16(image_, at + 14);
        need(offset + 16, 8 * count);
        // Caps the total across all directories at four times kMaxResources.
        visited_ += count;
        if (visited_ > kMaxResources * 4) refuse("too many resource entries");
        std::vector<Entry> out;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t e = at + 16 + 8 * i;
            std::uint32_t name = get32(image_, e);
            std::uint32_t target = get32(image_, e + 4);
            Entry entry;
            if (name & kNamedEntry) {
                entry.name = ResourceName::named(text(name & ~kNamedEntry));
                if (entry.name.text.empty()) refuse("empty resource name");
            } else {
                // ResourceName::number holds 16 bits, so larger ids are refused rather than cut
                // short.
                if (name > 0xFFFF) refuse("bad resource id");
                entry.name = ResourceName::number(static_cast<std::uint16_t>(name));
            }
            // A target with the high bit set is a subdirectory; without it, the target is a data
            // entry.
            entry.isDirectory = (target & kNamedEntry) != 0;
            entry.offset = target & ~kNamedEntry;
            out.push_back(std::move(entry));
        }
        return out;
    }

    // Names are stored as a 16-bit length in UTF-16 code units, followed by that many units.
    std::u16string text(std::uint32_t offset) {
        need(offset, 2);
        std::size_t length = get16(image_, rootAt_ + offset);
        need(offset + 2, 2 * length);
        textBytes_ += 2 * length;
        // Name text that adds up to more than the section can hold means the same string is
        // counted again and again.
        if (textBytes_ > limit_) refuse("resource names listed more than once");
        std::u16string out;
        for (std::size_t i = 0; i < length; ++i) out += static_cast<char16_t>(get16(image_, rootAt_ + offset + 2 + 2 * i));
        return out;
    }

    // A data entry is 16 bytes. Its RVA and size are read here, and the code page and reserved
    // fields are not. A zero size yields empty bytes without the RVA being looked at.
    std::vector<std::uint8_t> data(std::uint32_t offset) {
        need(offset, 16);
        std::uint32_t rva = get32(image_, rootAt_ + offset);
        std::uint32_t size = get32(image_, rootAt_ + offset + 4);
        if (size == 0) return {};
        // The table copies each resource's bytes: together they can exceed the image only
        // when entries share data, and then the copies could grow without bound.
        dataBytes_ += size;
        if (dataBytes_ > image_.size()) refuse("resource data listed more than once");
        // The RVA is mapped through the whole layout, so resource data may lie in any section
        // whose raw bytes hold it.
        auto at = pe_.fileOffset(rva, size);
        if (!at) refuse("resource data out of the file");
        return {image_.begin() + static_cast<std::ptrdiff_t>(*at), image_.begin() + static_cast<std::ptrdiff_t>(*at + size)};
    }

    std::span<const std::uint8_t> image_;
    const PeLayout& pe_;
    std::size_t rootAt_;
    // Holds the byte counts of the limits.
    std::size_t limit_;  // bytes of the resource section readable from the root
    // These counters and the visited set persist across calls, so the caps hold for the whole tree
    // rather than for each directory.
    std::size_t visited_ = 0;
    std::set<std::uint32_t> directories_;
    std::uint64_t textBytes_ = 0;
    std::uint64_t dataBytes_ = 0;
};

// The section that holds the resource directory, or nullptr when the image has none.
const Section* resourceSection(std::span<const std::uint8_t> image, const PeLayout& pe) {
    // Both fields zero means no resources. Any other value needs at least the 16-byte root header
    // inside one section.
    DataDirectory dir = pe.directory(image, kResourceDirectory);
    if (dir.rva == 0 && dir.size == 0) return nullptr;
    const Section* s = pe.sectionHolding(dir.rva, 16);
    if (!s) refuse("resource directory out of the file");
    return s;
}

// ------------------------------------------------------------------ writing the tree

std::size_t directorySize(std::size_t entries) { return 16 + 8 * entries; }

}  // namespace

// Turns the throwing reader into a Result, keeping the message and code of the PeFormatError.
Result<ResourceTable> ReadPeResources(std::span<const std::uint8_t> image) {
    try {
        return readPeResources(image);
    } catch (const PeFormatError& e) {
        return Failure{e.what(), e.code()};
    }
}

// An image without a resource directory yields an empty table rather than an error.
ResourceTable readPeResources(std::span<const std::uint8_t> image) {
    PeLayout pe = parseLayout(image);
    const Section* s = resourceSection(image, pe);
    if (!s) return {};
    std::uint32_t rva = pe.directory(image, kResourceDirectory).rva;
    // Locates the root in the file and how far the section's raw bytes go past it. For a root
    // 0x100 into a section with raw size 0x800, the limit is 0x700.
    std::size_t rootAt = s->rawPointer + (rva - s->virtualAddress);
    std::size_t limit = std::min<std::uint64_t>(s->rawSize, std::max(s->virtualSize, s->rawSize)) - (rva - s->virtualAddress);
    return TreeReader(image, pe, rootAt, limit).read();
}

// Lays out, in order, the root, type directories, name directories, 16-byte data entries, name
// strings and data. Each data entry holds `sectionRva` plus its offset, so the result is valid
// only at that RVA.
std::vector<std::uint8_t> buildResourceSection(const ResourceTable& resources, std::uint32_t sectionRva) {
    // Group the table into its three levels.
    struct NameNode {
        ResourceName name;
        std::vector<std::pair<std::uint16_t, const std::vector<std::uint8_t>*>> languages;
    };
    struct TypeNode {
        ResourceName type;
        std::vector<NameNode> names;
    };
    std::vector<TypeNode> types;
    // Grouping compares each entry only with the last group. It relies on the table's iteration
    // order putting equal types, and then equal names, next to each other.
    for (const auto& [key, bytes] : resources) {
        if (types.empty() || !(types.back().type == key.type)) types.push_back({key.type, {}});
        auto& names = types.back().names;
        if (names.empty() || !(names.back().name == key.name)) names.push_back({key.name, {}});
        names.back().languages.emplace_back(key.language, &bytes);
    }

    // Offsets: root, type directories, name directories, data entries, names, data.
    std::size_t offset = directorySize(types.size());
    // Example: one numbered type, one numbered name and one language. The root takes 24 bytes, the
    // type directory sits at 24 and the name directory at 48. The data entries sit at 72 and the
    // data at alignUp(88, 8) = 88.
    std::vector<std::size_t> typeDirAt, nameDirAt;
    for (const TypeNode& t : types) {
        typeDirAt.push_back(offset);
        offset += directorySize(t.names.size());
    }
    // nameDirAt is filled across all types in table order. The writing loop below walks the same
    // order with its running nameIndex.
    for (const TypeNode& t : types)
        for (const NameNode& n : t.names) {
            nameDirAt.push_back(offset);
            offset += directorySize(n.languages.size());
        }
    std::size_t dataEntriesAt = offset;
    offset += 16 * resources.size();
    std::map<std::u16string, std::size_t> textAt;
    // A string used as both a type and a name, or in several places, is stored once and shared.
    auto placeText = [&](const ResourceName& name) {
        if (name.isNumber() || textAt.count(name.text)) return;
        textAt[name.text] = offset;
        offset += 2 + 2 * name.text.size();
    };
    for (const TypeNode& t : types) {
        placeText(t.type);
        for (const NameNode& n : t.names) placeText(n.name);
    }
    std::vector<std::size_t> dataAt;
    // Each resource's data starts on an 8-byte boundary. dataAt follows table order, which matches
    // dataIndex below.
    for (const auto& [key, bytes] : resources) {
        offset = alignUp(offset, 8);
        dataAt.push_back(offset);
        offset += bytes.size();
    }
    // Every data entry stores sectionRva plus an offset, and that sum must fit in 32 bits.
    if (offset > std::numeric_limits<std::uint32_t>::max() - sectionRva)
        throw PeFormatError("The resources are too large", kErrorInvalidData);

    std::vector<std::uint8_t> out(offset, 0);
    // Only the two entry counts are set. Characteristics, time stamp and version stay zero from
    // the zero-filled buffer.
    auto writeDirectory = [&](std::size_t at, const std::vector<ResourceName>& names) {
        std::uint16_t named = 0, numbered = 0;
        for (const ResourceName& n : names) (n.isNumber() ? numbered : named)++;
        put16(out, at + 12, named);
        put16(out, at + 14, numbered);
    };
    // A numbered name is the id itself. A named one is the high bit plus the offset of its shared
    // string.
    auto nameField = [&](const ResourceName& n) -> std::uint32_t {
        return n.isNumber() ? n.id : (kNamedEntry | static_cast<std::uint32_t>(textAt.at(n.text)));
    };
    std::vector<ResourceName> typeNames;
    for (const TypeNode& t : types) typeNames.push_back(t.type);
    writeDirectory(0, typeNames);
    std::size_t nameIndex = 0, dataIndex = 0;
    for (std::size_t ti = 0; ti < types.size(); ++ti) {
        const TypeNode& t = types[ti];
        put32(out, 16 + 8 * ti, nameField(t.type));
        // Root entries point at type directories with the high bit, marking them as
        // subdirectories.
        put32(out, 16 + 8 * ti + 4, kNamedEntry | static_cast<std::uint32_t>(typeDirAt[ti]));
        std::vector<ResourceName> names;
        for (const NameNode& n : t.names) names.push_back(n.name);
        writeDirectory(typeDirAt[ti], names);
        // nameIndex is not reset per type: it indexes the flat nameDirAt list.
        for (std::size_t ni = 0; ni < t.names.size(); ++ni, ++nameIndex) {
            const NameNode& n = t.names[ni];
            std::size_t e = typeDirAt[ti] + 16 + 8 * ni;
            put32(out, e, nameField(n.name));
            put32(out, e + 4, kNamedEntry | static_cast<std::uint32_t>(nameDirAt[nameIndex]));
            std::vector<ResourceName> languages;
            for (const auto& l : n.languages) languages.push_back(ResourceName::number(l.first));
            writeDirectory(nameDirAt[nameIndex], languages);
            for (std::size_t li = 0; li < n.languages.size(); ++li, ++dataIndex) {
                std::size_t le = nameDirAt[nameIndex] + 16 + 8 * li;
                std::size_t entryAt = dataEntriesAt + 16 * dataIndex;
                // Language entries point at data entries without the high bit, which marks them as
                // leaves.
                put32(out, le, n.languages[li].first);
                put32(out, le + 4, static_cast<std::uint32_t>(entryAt));
                const std::vector<std::uint8_t>& bytes = *n.languages[li].second;
                // The RVA depends on where the section will be mapped, which is why
                // writePeResources builds the section again after moving it.
                put32(out, entryAt, sectionRva + static_cast<std::uint32_t>(dataAt[dataIndex]));
                put32(out, entryAt + 4, static_cast<std::uint32_t>(bytes.size()));
                std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(dataAt[dataIndex]));
            }
        }
    }
    // Names are written after the tree, at the offsets placeText chose.
    for (const auto& [text, at] : textAt) {
        put16(out, at, static_cast<std::uint16_t>(text.size()));
        for (std::size_t i = 0; i < text.size(); ++i) put16(out, at + 2 + 2 * i, text[i]);
    }
    return out;
}

// Folds 16-bit little-endian words into a running sum with end-around carry. Example: 0x1FFFE
// becomes 0xFFFE + 1 = 0xFFFF. It skips the two words of the CheckSum field and finally adds the
// file length. An odd last byte counts as a low byte.
std::uint32_t peChecksum(std::span<const std::uint8_t> image) {
    PeLayout pe = parseLayout(image);
    std::size_t skip = pe.checksumAt();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < image.size(); i += 2) {
        if (i == skip || i == skip + 2) continue;
        std::uint32_t word = image[i];
        if (i + 1 < image.size()) word |= static_cast<std::uint32_t>(image[i + 1]) << 8;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + image.size());
}

// Rebuilds the resource section, in place when the new one fits and otherwise as a new last
// section. It keeps every other section's file bytes and moves the overlay after it, then fixes
// the headers and checksum. Throws PeFormatError on any refusal.
std::vector<std::uint8_t> writePeResources(std::span<const std::uint8_t> image, const ResourceTable& resources) {
    PeLayout pe = parseLayout(image);
    // A signature covers the whole file and sits after it: rewriting would break it.
    if (pe.directory(image, kSecurityDirectory).size != 0) refuse("the image is signed");
    const Section* old = resourceSection(image, pe);
    if (old) {
        // The section must begin with the resource root, so replacing the whole section loses
        // nothing that comes before it.
        if (pe.directory(image, kResourceDirectory).rva != old->virtualAddress)
            refuse("the resource section holds more than resources");
        // Other tables inside the resource section would be lost when it is rewritten.
        for (std::uint32_t i = 0; i < pe.directoryCount; ++i) {
            if (i == kResourceDirectory || i == kSecurityDirectory) continue;
            DataDirectory d = pe.directory(image, i);
            if (d.rva == 0 && d.size == 0) continue;
            // A zero-size directory still counts as one byte, so one pointing into the section is
            // caught.
            std::uint64_t end = static_cast<std::uint64_t>(d.rva) + std::max<std::uint32_t>(d.size, 1);
            if (d.rva < old->virtualEnd(pe.sectionAlignment) && end > old->virtualAddress)
                refuse("the resource section holds other tables");
        }
        if (old->rawSize == 0) refuse("the resource section has no data");
    }

    // This is the end of the highest section in memory, already aligned, where an appended section
    // begins.
    std::uint64_t imageEnd = 0;
    for (const Section& s : pe.sections) imageEnd = std::max(imageEnd, s.virtualEnd(pe.sectionAlignment));

    // Where the new section goes: in place when it fits there, after everything otherwise.
    bool inPlace = false;
    std::uint32_t rva = 0;
    std::uint32_t rawPointer = 0;
    std::uint64_t virtualRoom = 0, rawRoom = 0;
    bool lastInFile = false;
    // Looks for the nearest section after the old one by address and the nearest one after it in
    // the file.
    if (old) {
        const Section* nextVirtual = nullptr;
        const Section* nextRaw = nullptr;
        for (const Section& s : pe.sections) {
            if (s.virtualAddress > old->virtualAddress && (!nextVirtual || s.virtualAddress < nextVirtual->virtualAddress))
                nextVirtual = &s;
            if (s.rawSize != 0 && s.rawPointer > old->rawPointer && (!nextRaw || s.rawPointer < nextRaw->rawPointer))
                nextRaw = &s;
        }
        // The virtual room is the gap to the next section by address, or unlimited when none
        // follows.
        virtualRoom = nextVirtual ? nextVirtual->virtualAddress - old->virtualAddress : std::numeric_limits<std::uint32_t>::max();
        lastInFile = nextRaw == nullptr;
        // Later raw data stays where it is, so the section may only grow in the file when nothing
        // follows it.
        rawRoom = lastInFile ? std::numeric_limits<std::uint32_t>::max() : old->rawSize;
        rva = old->virtualAddress;
    }
    // Builds with the old RVA first, to learn the size. If it fits, this build is final.
    std::vector<std::uint8_t> section = buildResourceSection(resources, old ? old->virtualAddress : 0);
    // Example: old raw size 0x1000 and file alignment 0x200. A 0xC10-byte section needs 0xE00 and
    // fits; a 0x1100-byte one needs 0x1200 and moves.
    if (old && section.size() <= virtualRoom && alignUp(section.size(), pe.fileAlignment) <= rawRoom) {
        inPlace = true;
        rawPointer = old->rawPointer;
    } else {
        rva = static_cast<std::uint32_t>(imageEnd);
        // The new raw data goes after the last raw byte of any section, aligned, and the overlay
        // is moved past it.
        rawPointer = static_cast<std::uint32_t>(alignUp(pe.rawEnd, pe.fileAlignment));
        // Rebuilds because the data entries must hold RVAs at the new address.
        section = buildResourceSection(resources, rva);
        // The extra header must fit inside SizeOfHeaders and before the first section's raw data,
        // since neither is moved.
        std::size_t tableEnd = pe.sectionTableAt + (pe.sections.size() + 1) * kSectionHeaderSize;
        std::uint64_t firstRaw = image.size();
        for (const Section& s : pe.sections)
            if (s.rawSize != 0) firstRaw = std::min<std::uint64_t>(firstRaw, s.rawPointer);
        if (tableEnd > pe.sizeOfHeaders || tableEnd > firstRaw) refuse("no room for another section header");
    }
    // A resource section always has data; an empty table still has its root directory.
    std::uint32_t virtualSize = static_cast<std::uint32_t>(section.size());
    std::uint64_t rawSize = alignUp(section.size(), pe.fileAlignment);
    // A section in place with others after it keeps its old raw size, padded, so their file
    // offsets stay valid.
    if (inPlace && !lastInFile) rawSize = old->rawSize;  // later sections keep their file offsets
    // Caps the mapped end and the raw end at 2 GB.
    if (static_cast<std::uint64_t>(rva) + alignUp(virtualSize, pe.sectionAlignment) > 0x80000000ull ||
        rawPointer + rawSize > 0x80000000ull)
        throw PeFormatError("The image would be too large", kErrorInvalidData);

    // Assemble the file: everything before the new section, the section, then the overlay.
    std::uint64_t overlayAt = pe.rawEnd;
    std::vector<std::uint8_t> out;
    std::uint64_t newRawEnd;
    if (inPlace) {
        out.assign(image.begin(), image.begin() + rawPointer);
        out.insert(out.end(), section.begin(), section.end());
        out.resize(rawPointer + rawSize, 0);
        // When the section is last in the file, bytes between its old end and the overlay follow
        // the new section, wherever its size now ends it.
        if (lastInFile) {
            // Anything between the old end of the section and the overlay moves with it.
            std::size_t oldEnd = old->rawPointer + old->rawSize;
            out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(oldEnd), image.begin() + static_cast<std::ptrdiff_t>(overlayAt));
        } else {
            // Here rawSize equals the old raw size, so this copies the later sections from their
            // unchanged offsets.
            out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(rawPointer + rawSize),
                       image.begin() + static_cast<std::ptrdiff_t>(overlayAt));
        }
        newRawEnd = out.size();
    } else {
        out.assign(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(overlayAt));
        // The old resource bytes are zeroed but keep their file space, because other sections stay
        // at their offsets.
        if (old) std::fill(out.begin() + old->rawPointer, out.begin() + old->rawPointer + old->rawSize, 0);
        out.resize(rawPointer, 0);
        out.insert(out.end(), section.begin(), section.end());
        out.resize(rawPointer + rawSize, 0);
        newRawEnd = out.size();
    }
    out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(overlayAt), image.end());
    // The overlay moves by this many bytes, possibly a negative number, when an in-place section
    // shrinks.
    std::int64_t overlayShift = static_cast<std::int64_t>(newRawEnd) - static_cast<std::int64_t>(overlayAt);

    // Headers.
    std::size_t headerAt;
    // Reuses the old header in place. Otherwise it writes a new, zeroed header after the last one,
    // names it, sets its flags and raises NumberOfSections.
    if (inPlace) {
        headerAt = old->headerAt;
    } else {
        headerAt = pe.sectionTableAt + pe.sections.size() * kSectionHeaderSize;
        std::fill(out.begin() + headerAt, out.begin() + headerAt + kSectionHeaderSize, 0);
        std::memcpy(out.data() + headerAt, ".rsrc", 5);
        put32(out, headerAt + 36, kNewSectionFlags);
        put16(out, pe.peAt + 6, static_cast<std::uint16_t>(pe.sections.size() + 1));
    }
    // These are VirtualSize, VirtualAddress, SizeOfRawData and PointerToRawData at their header
    // offsets.
    put32(out, headerAt + 8, virtualSize);
    put32(out, headerAt + 12, rva);
    put32(out, headerAt + 16, static_cast<std::uint32_t>(rawSize));
    put32(out, headerAt + 20, rawPointer);
    if (pe.directoryCount <= kResourceDirectory) refuse("no resource data directory");
    // The resource directory points at the section start and spans exactly the built bytes.
    put32(out, pe.directoryAt(kResourceDirectory), rva);
    put32(out, pe.directoryAt(kResourceDirectory) + 4, virtualSize);

    std::uint64_t newImageEnd = std::max<std::uint64_t>(imageEnd, rva + alignUp(virtualSize, pe.sectionAlignment));
    // An in-place section may shrink, so SizeOfImage is recomputed over all sections with its new
    // sizes rather than just grown.
    if (inPlace) {
        newImageEnd = 0;
        for (const Section& s : pe.sections) {
            Section t = s;
            if (s.headerAt == old->headerAt) {
                t.virtualSize = virtualSize;
                t.rawSize = static_cast<std::uint32_t>(rawSize);
            }
            newImageEnd = std::max(newImageEnd, t.virtualEnd(pe.sectionAlignment));
        }
    }
    put32(out, pe.optionalAt + 56, static_cast<std::uint32_t>(newImageEnd));  // SizeOfImage
    // SizeOfInitializedData changes by the difference in raw size, never going below zero.
    // Example: 0x1000 raw growing to 0x1400 adds 0x400.
    std::int64_t initialised = get32(image, pe.optionalAt + 8);
    initialised += static_cast<std::int64_t>(rawSize) - (inPlace ? old->rawSize : 0);
    put32(out, pe.optionalAt + 8, static_cast<std::uint32_t>(std::max<std::int64_t>(initialised, 0)));

    // File offsets into the overlay follow it: the COFF symbol table and debug data.
    if (overlayShift != 0) {
        // PointerToSymbolTable sits at COFF offset 8. It moves only when it points into the
        // overlay.
        std::uint32_t symbols = get32(image, pe.peAt + 12);
        if (symbols != 0 && symbols >= overlayAt)
            put32(out, pe.peAt + 12, static_cast<std::uint32_t>(symbols + overlayShift));
        DataDirectory debug = pe.directory(image, kDebugDirectory);
        if (debug.size != 0) {
            auto at = pe.fileOffset(debug.rva, debug.size);
            if (!at) refuse("debug directory out of the file");
            // The directory lies outside the resource section (checked above), so it kept
            // its file offset.
            for (std::size_t e = *at; e + 28 <= *at + debug.size; e += 28) {
                std::uint32_t pointer = get32(image, e + 24);
                if (pointer >= overlayAt) put32(out, e + 24, static_cast<std::uint32_t>(pointer + overlayShift));
            }
        }
    }

    // peChecksum skips the field, and zeroing it first keeps the stored value from depending on
    // the old one.
    put32(out, pe.checksumAt(), 0);
    put32(out, pe.checksumAt(), peChecksum(out));

    // Never hand out an image that does not read back as exactly the resources asked for.
    if (readPeResources(out) != resources) throw PeFormatError("The rewritten image does not read back", kErrorInvalidData);
    return out;
}

// ------------------------------------------------------------------ the portable updater

namespace {

// Missing paths map to file-not-found; every other errno maps to access denied.
std::uint32_t codeFromErrno(int error) {
    return error == ENOENT || error == ENOTDIR ? kErrorFileNotFound : kErrorAccessDenied;
}

// Answers lookups from a copy of a resource table taken when it was made.
class PortableModule final : public ResourceModule {
public:
    explicit PortableModule(ResourceTable table) : table_(std::move(table)) {}

    // The error tells apart a type that is absent from a type that is present without the name.
    LookupResult find(const ResourceName& type, const ResourceName& name) override {
        LookupResult result;
        bool typeSeen = false;
        std::vector<ResourceTable::const_iterator> found;
        for (auto it = table_.begin(); it != table_.end(); ++it) {
            if (!(it->first.type == type)) continue;
            typeSeen = true;
            if (it->first.name == name) found.push_back(it);
        }
        if (found.empty()) {
            result.error = typeSeen ? kErrorResourceNameNotFound : kErrorResourceTypeNotFound;
            return result;
        }
        // The language the system would choose on an English system: neutral, then US
        // English, then the first one in the directory.
        auto pick = found.front();
        // Takes the first match for 0, then for 1033. If neither is present, `pick` keeps the
        // first found entry in table order.
        for (std::uint16_t preferred : {std::uint16_t{0}, std::uint16_t{1033}}) {
            auto it = std::find_if(found.begin(), found.end(), [&](auto e) { return e->first.language == preferred; });
            if (it != found.end()) {
                pick = *it;
                break;
            }
        }
        result.status = Lookup::Found;
        result.bytes = pick->second;
        return result;
    }

    // Lists languages in table order, and the list is empty when the type or name is absent.
    std::vector<std::uint16_t> languages(const ResourceName& type, const ResourceName& name) override {
        std::vector<std::uint16_t> out;
        for (const auto& [key, bytes] : table_)
            if (key.type == type && key.name == name) out.push_back(key.language);
        return out;
    }

private:
    ResourceTable table_;
};

class PortableUpdater final : public ResourceUpdater {
public:
    // Without an image, the updater reads from and writes to the file given to begin.
    PortableUpdater() = default;
    // Works on `image` instead of a file and leaves the rewritten image in `result`.
    PortableUpdater(std::span<const std::uint8_t> image, std::vector<std::uint8_t>& result)
        : memoryImage_(image), memoryResult_(&result) {}

    bool systemSupported() const override { return true; }

    // Clears begun_ first, so a failed begin leaves no update open even after an earlier one.
    Status begin(const std::filesystem::path& exe) override {
        begun_ = false;
        std::vector<std::uint8_t> bytes;
        if (memoryResult_) {
            bytes.assign(memoryImage_.begin(), memoryImage_.end());
        } else {
            std::ifstream in(exe, std::ios::binary);
            if (!in) return fail("open", codeFromErrno(errno));
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (in.bad()) return fail("read", kErrorAccessDenied);
        }
        try {
            original_ = readPeResources(bytes);
            // Refuse now what the writer would refuse at the end.
            writePeResources(bytes, original_);
        } catch (const PeFormatError& e) {
            return fail(e.what(), e.code());
        }
        // State changes only after every check has passed.
        exe_ = exe;
        image_ = std::move(bytes);
        working_ = original_;
        begun_ = true;
        return {};
    }

    // Returns the resources as they were at begin; edits made through update and remove do not
    // appear here.
    Result<std::unique_ptr<ResourceModule>> loadModule() override {
        if (!begun_) return notBegun();
        return std::unique_ptr<ResourceModule>(std::make_unique<PortableModule>(original_));
    }

    Status update(const ResourceName& type, const ResourceName& name, std::uint16_t language,
                  std::span<const std::uint8_t> data) override {
        if (!begun_) return notBegun();
        // Inserts a new resource or replaces the bytes of an existing key.
        working_[ResourceKey{type, name, language}].assign(data.begin(), data.end());
        return {};
    }

    Status remove(const ResourceName& type, const ResourceName& name, std::uint16_t language) override {
        if (!begun_) return notBegun();
        // Removing a key that is not there does nothing and still succeeds.
        working_.erase(ResourceKey{type, name, language});
        return {};
    }

    // Clears begun_ before writing, so the update is over whether the write succeeds, fails or is
    // discarded.
    Status end(bool discard) override {
        if (!begun_) return notBegun();
        begun_ = false;
        if (discard) return {};
        std::vector<std::uint8_t> out;
        try {
            out = writePeResources(image_, working_);
        } catch (const PeFormatError& e) {
            return fail(e.what(), e.code());
        }
        if (memoryResult_) {
            *memoryResult_ = std::move(out);
            return {};
        }
        return replaceFile(out);
    }

private:
    static Failure fail(std::string what, std::uint32_t code) { return Failure{std::move(what), code}; }
    static Failure notBegun() { return fail("no update has begun", kErrorInvalidHandle); }

    // Writes beside the file and renames over it, so that the file is either the old one or
    // the complete new one.
    Status replaceFile(const std::vector<std::uint8_t>& bytes) {
        // A random number in the temporary name keeps builds running side by side from using the
        // same file.
        std::random_device seed;
        std::filesystem::path temp = exe_;
        temp += ".rsrc-" + std::to_string(seed()) + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out) return fail("create", codeFromErrno(errno));
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out.close();
            if (!out) {
                std::error_code ignored;
                std::filesystem::remove(temp, ignored);
                return fail("write", kErrorAccessDenied);
            }
        }
        std::error_code ec;
        // Copies the existing file's permissions onto the new one. `ec` is shared, but the rename
        // clears or sets it last, so only the rename decides below.
        std::filesystem::permissions(temp, std::filesystem::status(exe_, ec).permissions(), ec);
        std::filesystem::rename(temp, exe_, ec);
        if (ec) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return fail("rename", kErrorAccessDenied);
        }
        return {};
    }

    // These fields are used only by the in-memory updater; memoryResult_ being null selects file
    // mode.
    std::span<const std::uint8_t> memoryImage_;
    std::vector<std::uint8_t>* memoryResult_ = nullptr;
    std::filesystem::path exe_;
    std::vector<std::uint8_t> image_;
    // original_ is the table as read and working_ holds the edits that end writes.
    ResourceTable original_;
    ResourceTable working_;
    bool begun_ = false;
};

}  // namespace

// Returns an updater that works on a file on disk.
std::unique_ptr<ResourceUpdater> makePortableResourceUpdater() { return std::make_unique<PortableUpdater>(); }

// `result` must outlive the updater. It is written only by a successful end without discard.
std::unique_ptr<ResourceUpdater> makeMemoryResourceUpdater(std::span<const std::uint8_t> image,
                                                           std::vector<std::uint8_t>& result) {
    return std::make_unique<PortableUpdater>(image, result);
}

}  // namespace folio
