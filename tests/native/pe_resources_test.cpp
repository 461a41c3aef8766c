// Our PE resource reader and writer on real mingw-built images, every result checked by an
// independent reader (pefile) for layout and content.
#include <gtest/gtest.h>

#include <functional>

#include "convert/pe_resources.h"
#include "heap_peak.h"
#include "hostile_inputs.h"
#include "icon_test_support.h"

namespace folio {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Each resource key is a type, a name and a language; the two overloads differ only in whether the
// name is a number or a string.
ResourceKey key(std::uint16_t type, std::uint16_t name, std::uint16_t language) {
    return {ResourceName::number(type), ResourceName::number(name), language};
}
ResourceKey key(std::uint16_t type, std::u16string name, std::uint16_t language) {
    return {ResourceName::number(type), ResourceName::named(std::move(name)), language};
}

// Gives one line per resource, in the table's own iteration order, in the format resourceLine
// shares with runPeCheck. Comparing the two vectors therefore checks the order of the written
// directory as well as its content.
std::vector<std::string> linesOf(const ResourceTable& table) {
    std::vector<std::string> out;
    for (const auto& [k, bytes] : table) out.push_back(resourceLine(k.type.describe(), k.name.describe(), k.language, bytes));
    return out;
}

// These are the header values the placement tests compare: the section count, the resource
// directory's RVA and the VirtualAddress of the last section header.
struct Layout {
    std::uint16_t sections;
    std::uint32_t resourceRva;
    std::uint32_t lastSectionRva;
};

// e_lfanew at 0x3C locates the PE signature. The COFF header follows at +4, so the section count
// is at pe+6 and SizeOfOptionalHeader at pe+20. Section headers are 40 bytes each and start right
// after the optional header. The resource RVA is read as a PE32 layout: data directories start 96
// bytes into the optional header, and entry 2 is 16 bytes further.
Layout layoutOf(const Bytes& image) {
    std::uint32_t pe = wordAt(image, 0x3C);
    std::uint16_t sections = static_cast<std::uint16_t>(image[pe + 6] | (image[pe + 7] << 8));
    std::uint16_t optionalSize = static_cast<std::uint16_t>(image[pe + 20] | (image[pe + 21] << 8));
    std::uint32_t last = pe + 24 + optionalSize + 40u * (sections - 1u);
    return {sections, wordAt(image, pe + 24 + 96 + 16), wordAt(image, last + 12)};
}

// File offset and raw size of the resource section (its root is at its start).
std::pair<std::size_t, std::size_t> resourceSectionOf(const Bytes& image) {
    std::uint32_t pe = wordAt(image, 0x3C);
    std::uint16_t sections = static_cast<std::uint16_t>(image[pe + 6] | (image[pe + 7] << 8));
    std::uint16_t optionalSize = static_cast<std::uint16_t>(image[pe + 20] | (image[pe + 21] << 8));
    std::uint32_t rva = wordAt(image, pe + 24 + 96 + 16);
    // The resource section is the one whose VirtualAddress (+12) equals the directory's RVA. Its
    // PointerToRawData (+20) and SizeOfRawData (+16) are returned, so this only finds the root
    // when the directory starts exactly at the section start.
    for (std::uint16_t i = 0; i < sections; ++i) {
        std::size_t h = pe + 24 + optionalSize + 40u * i;
        if (wordAt(image, h + 12) == rva) return {wordAt(image, h + 20), wordAt(image, h + 16)};
    }
    // ADD_FAILURE records the failure and lets the helper return {0, 0}, because ASSERT cannot be
    // used in a function that returns a value.
    ADD_FAILURE() << "no resource section";
    return {0, 0};
}
std::size_t resourceRootAt(const Bytes& image) { return resourceSectionOf(image).first; }

class PeResourcesTest : public ScratchTest {
protected:
    // Each test gets a fresh copy of the fixture image, so a test may change its own copy without
    // affecting the others.
    Bytes original = readAll(fixture("pe/with_icon.exe"));

    // Writes the image and checks it with the independent reader against the table.
    void expectValid(const Bytes& image, const ResourceTable& table, const std::string& what) {
        // Every call overwrites the same scratch file, so runPeCheck must finish reading it before
        // the next call writes it again.
        fs::path file = dir / "out.exe";
        writeAll(file, image);
        PeCheck check = runPeCheck(file);
        EXPECT_EQ(check.status, 0) << what << "\n" << check.output;
        EXPECT_EQ(check.lines, linesOf(table)) << what;
        // Besides the independent reader, our own reader must read back exactly the table that was
        // written.
        EXPECT_EQ(readPeResources(image), table) << what;
    }
};

TEST_F(PeResourcesTest, ReadsTheTreeTheResourceCompilerWrote) {
    ResourceTable table = readPeResources(original);
    std::vector<ResourceKey> keys;
    for (const auto& [k, bytes] : table) keys.push_back(k);
    // Named entries come before numbered ones within a type, as in a PE directory, so HELLO
    // precedes 7. Types 3, 10 and 14 are the Windows RT_ICON, RT_RCDATA and RT_GROUP_ICON.
    std::vector<ResourceKey> expected = {key(3, 1, 2052),     key(3, 2, 2052),    key(3, 3, 2052),
                                         key(10, u"HELLO", 1033), key(10, 7, 1033), key(14, u"MAINICON", 2052)};
    EXPECT_EQ(keys, expected);
    // The images are the icon file's own bytes.
    Bytes ico = readAll(fixture("pe/three.ico"));
    for (std::uint16_t k = 0; k < 3; ++k) {
        // An ICO file has a 6-byte header followed by 16-byte entries. Within an entry, the
        // image's size is at +8 and its file offset at +12.
        std::uint32_t size = wordAt(ico, 6 + 16 * k + 8), offset = wordAt(ico, 6 + 16 * k + 12);
        EXPECT_EQ(table.at(key(3, static_cast<std::uint16_t>(k + 1), 2052)), Bytes(ico.begin() + offset, ico.begin() + offset + size));
    }
    // The stored data keeps its terminating zero byte, so it is eight bytes long.
    EXPECT_EQ(table.at(key(10, 7, 1033)), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e', 0}));
}

TEST_F(PeResourcesTest, RewritesInPlaceWhileTheSectionIsLargeEnough) {
    ResourceTable same = readPeResources(original);
    ResourceTable smaller = same;
    // Dropping every type 3 entry shrinks the tree. Both this table and the unchanged one fit in
    // the existing section, so the image size, the section count and the RVA must all stay the
    // same.
    std::erase_if(smaller, [](const auto& e) { return e.first.type == ResourceName::number(3); });
    for (const ResourceTable* table : {&same, &smaller}) {
        Bytes out = writePeResources(original, *table);
        EXPECT_EQ(out.size(), original.size());
        EXPECT_EQ(layoutOf(out).sections, layoutOf(original).sections);
        EXPECT_EQ(layoutOf(out).resourceRva, layoutOf(original).resourceRva);
        expectValid(out, *table, table == &same ? "same" : "smaller");
    }
}

TEST_F(PeResourcesTest, GrowthPastTheSectionMovesItAfterTheLastSection) {
    ResourceTable table = readPeResources(original);
    // The 20000 extra bytes exceed the section's room. The 777-byte overlay after the last section
    // must survive at the end of the output.
    table[key(10, 99, 1033)] = randomBytes(20000, 1);
    Bytes overlay = randomBytes(777, 2);
    Bytes withOverlay = original;
    withOverlay.insert(withOverlay.end(), overlay.begin(), overlay.end());
    Layout before = layoutOf(original);
    ASSERT_NE(before.resourceRva, before.lastSectionRva) << "the fixture's resources must not be last";

    Bytes out = writePeResources(withOverlay, table);
    Layout after = layoutOf(out);
    // The resources move to a new section added as the last one, at an RVA above every earlier
    // section.
    EXPECT_EQ(after.sections, before.sections + 1);
    EXPECT_EQ(after.resourceRva, after.lastSectionRva);
    EXPECT_GT(after.resourceRva, before.lastSectionRva);
    EXPECT_TRUE(std::equal(overlay.begin(), overlay.end(), out.end() - static_cast<std::ptrdiff_t>(overlay.size())));
    // Every other section's data keeps its place; the old resource data is gone.
    auto [oldAt, oldSize] = resourceSectionOf(original);
    auto at = [](const Bytes& b, std::size_t offset) { return b.begin() + static_cast<std::ptrdiff_t>(offset); };
    // SizeOfHeaders is at optional header +60. The comparisons start there because the headers
    // themselves change: the section count and the resource directory are rewritten.
    std::size_t headers = wordAt(original, wordAt(original, 0x3C) + 24 + 60);  // SizeOfHeaders: the headers change
    EXPECT_TRUE(std::equal(at(original, headers), at(original, oldAt), at(out, headers)));
    EXPECT_TRUE(std::equal(at(original, oldAt + oldSize), at(original, original.size()), at(out, oldAt + oldSize)));
    // The old section's raw bytes stay in the file at the same offsets, but they are zeroed.
    EXPECT_TRUE(std::all_of(at(out, oldAt), at(out, oldAt + oldSize), [](std::uint8_t b) { return b == 0; }));
    expectValid(out, table, "moved");

    // Now last, the section grows where it is.
    table[key(10, 100, 1033)] = randomBytes(30000, 3);
    // Now that the resource section is last, it grows in place: there is no new section, the RVA
    // is unchanged and the overlay is still at the end.
    Bytes again = writePeResources(out, table);
    EXPECT_EQ(layoutOf(again).sections, after.sections);
    EXPECT_EQ(layoutOf(again).resourceRva, after.resourceRva);
    EXPECT_TRUE(std::equal(overlay.begin(), overlay.end(), again.end() - static_cast<std::ptrdiff_t>(overlay.size())));
    expectValid(again, table, "grown at the end");
}

TEST_F(PeResourcesTest, NamesAndNumbersOfEveryKindKeepTheirDirectoryOrder) {
    ResourceTable table;
    // The table mixes named and numbered types and names, language 0, empty data and one-byte
    // data. Writing and reading it back checks the ordering rules of every directory level.
    table[{ResourceName::named(u"ZETA"), ResourceName::named(u"b"), 1033}] = {1};
    table[{ResourceName::named(u"alpha"), ResourceName::number(5), 2052}] = {2, 2};
    table[{ResourceName::named(u"alpha"), ResourceName::number(5), 1033}] = {3};
    table[{ResourceName::named(u"alpha"), ResourceName::named(u"Beta"), 0}] = {};
    table[key(10, u"a", 0)] = randomBytes(13, 4);
    table[key(10, 2, 0)] = {5};
    table[key(3, 300, 7)] = randomBytes(1, 5);
    expectValid(writePeResources(original, table), table, "mixed");
    // An empty table must also give an image that both readers accept.
    expectValid(writePeResources(original, {}), {}, "empty");
}

TEST_F(PeResourcesTest, RefusesImagesItDoesNotUnderstand) {
    std::uint32_t pe = wordAt(original, 0x3C);
    std::uint32_t optional = pe + 24;
    std::size_t root = resourceRootAt(original);
    // Returns a copy of the image with a little-endian 32-bit value stored at the given offset.
    auto patched = [&](std::size_t at, std::uint32_t value) {
        Bytes b = original;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    // Directory offsets are relative to the section start, and their high bit marks a
    // subdirectory. The masks clear that bit, so each offset leads one level deeper, down to the
    // first language entry's data entry.
    std::uint32_t firstType = wordAt(original, root + 20) & 0x7FFFFFFF;
    std::uint32_t firstName = wordAt(original, root + firstType + 20) & 0x7FFFFFFF;
    std::uint32_t firstData = wordAt(original, root + firstName + 20);
    struct Case {
        const char* what;
        Bytes image;
    } cases[] = {
        {"PE32+", patched(optional, (wordAt(original, optional) & 0xFFFF0000) | 0x20B)},
        {"signed", patched(optional + 96 + 8 * 4 + 4, 0x100)},
        {"odd file alignment", patched(optional + 36, 0x300)},
        {"section raw data past the end", patched(pe + 24 + (original[pe + 20] | (original[pe + 21] << 8)) + 20, 0x7FFF0000)},
        {"root lists 65535 entries", patched(root + 12, 0xFFFF0000)},
        {"type directory outside the section", patched(root + 20, 0x80000000 | 0x7FFFFFF0)},
        {"type entry pointing back at the root", patched(root + 20, 0x80000000)},
        {"name without a directory", patched(root + firstType + 20, firstName)},
        {"data entry outside the image", patched(root + firstData, 0x7FFF0000)},
        {"data larger than the file", patched(root + firstData + 4, 0x10000000)},
    };
    ResourceTable table = readPeResources(original);
    // A case counts as refused if either reading or rewriting throws PeFormatError. Rewriting is
    // included so that checks made only by the writer are exercised too.
    for (const Case& c : cases) {
        bool refused = false;
        try {
            ResourceTable read = readPeResources(c.image);
            writePeResources(c.image, read);
        } catch (const PeFormatError&) {
            refused = true;
        }
        EXPECT_TRUE(refused) << c.what;
    }
}

// Resource trees that reach their directories or data more than once: 256 resources of
// 64 KiB from an 80 KiB image. A reader that copied each one would hold 16 MiB (the same
// shape with 256 x 256 entries took 4.2 GB).
TEST_F(PeResourcesTest, TreesThatShareDirectoriesOrDataAreRefusedWithoutCopyingThem) {
    Bytes sharedDirectories = imageWithSharedDirectories(original, 16, 16);
    Bytes sharedData = imageWithSharedData(original);
    for (const Bytes* hostile : {&sharedDirectories, &sharedData}) {
        SCOPED_TRACE(hostile == &sharedDirectories ? "shared directories" : "shared data");
        bool refused = false;
        // heapPeakOf reports the most heap held at once while the lambda runs.
        std::int64_t peak = heapPeakOf([&] {
            try {
                readPeResources(*hostile);
            } catch (const PeFormatError&) {
                refused = true;
            }
        });
        EXPECT_TRUE(refused);
        // When heap measurement is available, the peak must stay below twice the image's size,
        // which is far less than copies of every shared subtree would take.
        if (kHeapPeakAvailable) {
            EXPECT_LT(peak, static_cast<std::int64_t>(2 * hostile->size())) << "bytes held at once";
        }
    }
}

}  // namespace
}  // namespace folio
