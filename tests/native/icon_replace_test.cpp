// The icon replacement with our own PE writer, checked on real mingw-built executables and
// read back by an independent PE reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "convert/icon_replace.h"
#include "platform/text.h"
#include "convert/pe_resources.h"
#include "icon_test_support.h"

namespace folio {
namespace {

namespace fs = std::filesystem;
using namespace test;

IconImage image(std::uint8_t size, std::size_t bytes, std::uint32_t seed) {
    IconImage i;
    i.width = i.height = size;
    i.payload = randomBytes(bytes, seed);
    return i;
}

// The group that the replacement must write for an icon file, built from the file's own
// directory: the old group's reserved and type fields (0 and 1 in the fixture), the count,
// and each entry's first 12 bytes followed by its image id.
Bytes expectedGroup(const Bytes& icon) {
    Bytes group = {0, 0, 1, 0, icon[4], icon[5]};
    std::size_t count = icon[4] | (icon[5] << 8);
    for (std::size_t k = 0; k < count; ++k) {
        auto entry = icon.begin() + static_cast<std::ptrdiff_t>(6 + 16 * k);
        group.insert(group.end(), entry, entry + 12);
        put16(group, static_cast<std::uint16_t>(k + 1));
    }
    return group;
}

// What the independent reader must list after a replacement: the fixture's resources other
// than icons and icon groups, unchanged, plus the new images and group in language 1033.
std::vector<std::string> expectedResources(const Bytes& icon, const std::vector<IconImage>& images) {
    PeCheck original = runPeCheck(fixture("pe/with_icon.exe"));
    EXPECT_EQ(original.status, 0) << original.output;
    std::vector<std::string> out;
    for (std::size_t k = 0; k < images.size(); ++k) out.push_back(resourceLine("3", std::to_string(k + 1), 1033, images[k].payload));
    for (const std::string& line : original.lines)
        if (line.rfind("3|", 0) != 0 && line.rfind("14|", 0) != 0) out.push_back(line);
    out.push_back(resourceLine("14", "MAINICON", 1033, expectedGroup(icon)));
    return out;
}

class IconReplaceTest : public ScratchTest {
protected:
    fs::path copyFixture(const std::string& name) {
        fs::path exe = dir / fs::path(name).filename();
        fs::copy_file(fixture(name), exe);
        return exe;
    }
    fs::path writeIcon(const Bytes& bytes, const std::string& name = "icon.ico") {
        fs::path icon = dir / name;
        writeAll(icon, bytes);
        return icon;
    }
    // The message of the replacement's failure, or "" when it succeeds.
    static std::string failure(const fs::path& exe, const fs::path& icon) { return ReplaceMainIcon(exe, icon).message(); }
    void expectReplaced(const fs::path& exe, const Bytes& icon, const std::vector<IconImage>& images) {
        PeCheck result = runPeCheck(exe);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.lines, expectedResources(icon, images)) << result.output;
    }
};

TEST(IconFileCheck, AcceptsOnlyTheLayoutsItShould) {
    Bytes twoImages = makeIcon({image(16, 40, 1), image(32, 60, 2)});
    auto withEntry = [&](std::uint32_t size, std::uint32_t offset) {
        Bytes b = twoImages;
        for (int i = 0; i < 4; ++i) {
            b[6 + 16 + 8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
            b[6 + 16 + 12 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
        }
        return b;
    };
    Bytes mz = twoImages;
    mz[0] = 'M';
    mz[1] = 'Z';
    Bytes threeIn40 = {0, 0, 1, 0, 3, 0};
    threeIn40.resize(40, 0);
    Bytes oddHeader = twoImages;  // reserved and type are not looked at
    oddHeader[0] = 0x77;
    oddHeader[2] = 0x99;
    std::uint32_t end = static_cast<std::uint32_t>(twoImages.size());
    struct Case {
        const char* what;
        Bytes bytes;
        bool valid;
    } cases[] = {
        {"two images", twoImages, true},
        {"no images", makeIcon({}), true},
        {"5 bytes", Bytes{0, 0, 1, 0, 0}, false},
        {"starts with MZ", mz, false},
        {"3 images declared in 40 bytes", threeIn40, false},
        {"last image ends at the end of the file", withEntry(60, end - 60), true},
        {"last image runs one byte past the end", withEntry(61, end - 60), false},
        {"image offset past the end", withEntry(1, end), false},
        {"offset plus size wraps past 32 bits", withEntry(0x20, 0xFFFFFFF0u), false},
        {"reserved and type ignored", oddHeader, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidIconFile(c.bytes.data(), c.bytes.size()), c.valid) << c.what;
}

TEST_F(IconReplaceTest, RefusedIconFilesLeaveTheExecutableUnchanged) {
    Bytes big = makeIcon({image(16, 1048576 - 22 + 1, 3)});  // 1,048,577 bytes
    ASSERT_EQ(big.size(), 1048577u);
    Bytes mz = makeIcon({image(16, 40, 4)});
    mz[0] = 'M';
    mz[1] = 'Z';
    Bytes threeIn40 = {0, 0, 1, 0, 3, 0};
    threeIn40.resize(40, 0);
    Bytes pastEnd = makeIcon({image(16, 40, 5)});
    pastEnd.pop_back();
    struct Case {
        const char* what;
        Bytes icon;
        std::string message;
    } cases[] = {
        {"1,048,577 bytes", big, "Resource update error: [IUPDATE] Icon file is too large"},
        {"5 bytes", Bytes{0, 0, 1, 0, 0}, "Resource update error: [] Icon file is invalid"},
        {"starts with MZ", mz, "Resource update error: [] Icon file is invalid"},
        {"3 images in 40 bytes", threeIn40, "Resource update error: [] Icon file is invalid"},
        {"image past the end", pastEnd, "Resource update error: [] Icon file is invalid"},
    };
    fs::path exe = copyFixture("pe/with_icon.exe");
    Bytes before = readAll(exe);
    for (const Case& c : cases) {
        EXPECT_EQ(failure(exe, writeIcon(c.icon)), c.message) << c.what;
        EXPECT_EQ(readAll(exe), before) << c.what;
    }
}

TEST_F(IconReplaceTest, UnreadableIconFileFailsWithTheFileError) {
    fs::path exe = copyFixture("pe/with_icon.exe");
    EXPECT_EQ(failure(exe, dir / "missing.ico"), "Cannot open file \"" + utf8FromPath(dir / "missing.ico") + "\"");
}

TEST_F(IconReplaceTest, StubGroupIn2052BecomesGroupAndImagesIn1033) {
    // Planes and bit count of 0 in the second entry travel into the group unchanged.
    std::vector<IconImage> images = {image(16, 300, 6), image(32, 500, 7), image(48, 700, 8), image(0, 900, 9)};
    images[1].planes = 0;
    images[1].bits = 0;
    images[2].colours = 16;
    Bytes icon = makeIcon(images);
    fs::path exe = copyFixture("pe/with_icon.exe");
    EXPECT_EQ(failure(exe, writeIcon(icon)), "");
    expectReplaced(exe, icon, images);
}

TEST_F(IconReplaceTest, IconWithoutImagesLeavesAnEmptyGroup) {
    Bytes icon = makeIcon({});
    fs::path exe = copyFixture("pe/with_icon.exe");
    EXPECT_EQ(failure(exe, writeIcon(icon)), "");
    expectReplaced(exe, icon, {});
}

TEST_F(IconReplaceTest, EmptyOldGroupIsReplacedWithHeaderFieldsOfZero) {
    // The fixture's MAINICON group (language 2052) has no bytes at all; its images 1 to 3
    // are listed by no group entry.
    fs::path exe = copyFixture("pe/empty_icon_group.exe");
    ASSERT_EQ(readPeResources(readAll(exe)).at({ResourceName::number(14), ResourceName::named(u"MAINICON"), 2052}), Bytes{});
    std::vector<IconImage> images = {image(16, 300, 21), image(32, 500, 22)};
    Bytes icon = makeIcon(images);
    EXPECT_EQ(failure(exe, writeIcon(icon)), "");

    PeCheck check = runPeCheck(exe);
    EXPECT_EQ(check.status, 0) << check.output;
    ResourceTable table = readPeResources(readAll(exe));
    Bytes group = expectedGroup(icon);
    group[2] = 0;  // no old type field to keep
    auto at = [&](std::uint16_t type, ResourceName name, std::uint16_t language) {
        return table.count({ResourceName::number(type), name, language}) ? table.at({ResourceName::number(type), name, language})
                                                                          : Bytes{'-'};
    };
    EXPECT_EQ(at(14, ResourceName::named(u"MAINICON"), 1033), group);
    EXPECT_EQ(table.count({ResourceName::number(14), ResourceName::named(u"MAINICON"), 2052}), 0u);
    EXPECT_EQ(at(3, ResourceName::number(1), 1033), images[0].payload);
    EXPECT_EQ(at(3, ResourceName::number(2), 1033), images[1].payload);
    // Images that no entry of the old group listed are not the replacement's to remove.
    EXPECT_EQ(table.count({ResourceName::number(3), ResourceName::number(3), 2052}), 1u);
}

TEST_F(IconReplaceTest, IconOfExactlyTheSizeLimitIsAcceptedAndTheSectionMoves) {
    std::vector<IconImage> images = {image(0, 1048576 - 22, 10)};
    Bytes icon = makeIcon(images);
    ASSERT_EQ(icon.size(), 1048576u);
    fs::path exe = copyFixture("pe/with_icon.exe");
    EXPECT_EQ(failure(exe, writeIcon(icon)), "");
    expectReplaced(exe, icon, images);
}

TEST_F(IconReplaceTest, ExecutableWithoutMainIconFailsAndStaysUnchanged) {
    fs::path exe = copyFixture("pe/without_icon.exe");
    Bytes before = readAll(exe);
    // The file has icon groups, just not this one: the name is what is missing.
    EXPECT_EQ(failure(exe, writeIcon(makeIcon({image(16, 40, 11)}))),
              "Resource update error: [] FindResource failed (1)(1814)");
    EXPECT_EQ(readAll(exe), before);
}

TEST_F(IconReplaceTest, FilesThatAreNotUpdatableImagesAreRefusedUntouched) {
    Bytes pe = readAll(fixture("pe/with_icon.exe"));
    std::uint32_t optional = wordAt(pe, 0x3C) + 24;
    Bytes pe32plus = pe;
    pe32plus[optional] = 0x0B;
    pe32plus[optional + 1] = 0x02;
    Bytes noSignature = pe;
    noSignature[wordAt(pe, 0x3C)] = 'X';
    Bytes resourceOutside = pe;  // the resource directory pointing past the image
    std::uint32_t resourceEntry = optional + 96 + 8 * 2;
    resourceOutside[resourceEntry + 3] = 0x7F;
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"empty", Bytes{}},
        {"truncated headers", Bytes(pe.begin(), pe.begin() + 300)},
        {"truncated sections", Bytes(pe.begin(), pe.begin() + 0x3000)},
        {"PE32+", pe32plus},
        {"no PE signature", noSignature},
        {"resource directory outside the image", resourceOutside},
        // .text's file bytes contain .rsrc's: rewriting the resources would move bytes of
        // .text (once a write past the end of the new image).
        {"sections sharing file data", readAll(fixture("pe/overlapping_sections.exe"))},
    };
    fs::path icon = writeIcon(makeIcon({image(16, 40, 12)}));
    for (const Case& c : cases) {
        fs::path exe = dir / "target.exe";
        writeAll(exe, c.bytes);
        EXPECT_EQ(failure(exe, icon), "Resource update error: [] BeginUpdateResource failed (1)(193)") << c.what;
        EXPECT_EQ(readAll(exe), c.bytes) << c.what;
    }
    EXPECT_EQ(failure(dir / "missing.exe", icon), "Resource update error: [] BeginUpdateResource failed (1)(2)");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "no temporary file left behind";
}

}  // namespace
}  // namespace folio
