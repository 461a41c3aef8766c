// The stub writer of the converter's runs: one inflated stub for many outputs and the icon
// patched in place must give exactly the bytes of ExtractStub followed by ReplaceMainIcon
// with our PE writer, for every icon of a run, in any order, and fail as they fail.
#include <gtest/gtest.h>

#include <zlib.h>

#include "format/compressfunction.h"
#include "convert/icon_replace.h"
#include "convert/pe_resources.h"
#include "convert/stub_writer.h"
#include "platform/text.h"
#include "icon_test_support.h"

namespace folio {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The stub resource as the converter carries it: the size word and a zlib stream.
Bytes packedResource(const Bytes& stub) {
    uLongf packedSize = compressBound(static_cast<uLong>(stub.size()));
    Bytes packed(4 + packedSize);
    packed[0] = static_cast<std::uint8_t>(stub.size());
    packed[1] = static_cast<std::uint8_t>(stub.size() >> 8);
    packed[2] = static_cast<std::uint8_t>(stub.size() >> 16);
    packed[3] = static_cast<std::uint8_t>(stub.size() >> 24);
    EXPECT_EQ(compress2(packed.data() + 4, &packedSize, stub.data(), static_cast<uLong>(stub.size()), 6), Z_OK);
    packed.resize(4 + packedSize);
    return packed;
}

IconImage image(std::uint8_t size, std::size_t bytes, std::uint32_t seed) {
    IconImage i;
    i.width = i.height = size;
    i.payload = randomBytes(bytes, seed);
    return i;
}

class StubWriterTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        stub = readAll(fixture("pe/with_icon.exe"));
        resource = packedResource(stub);
    }
    // The bytes ExtractStub and ReplaceMainIcon over our PE writer give for this icon.
    Bytes reference(const fs::path& icon) {
        const fs::path exe = dir / "reference.exe";
        writeAll(exe, stub);
        auto updater = makePortableResourceUpdater();
        EXPECT_TRUE(ReplaceMainIconWith(*updater, exe, icon));
        return readAll(exe);
    }
    fs::path icon(const std::string& name, const std::vector<IconImage>& images) {
        fs::path file = dir / name;
        writeAll(file, makeIcon(images));
        return file;
    }
    StubWriter writer() {
        return StubWriter([this] { return std::optional<std::span<const std::uint8_t>>(resource); });
    }

    Bytes stub, resource;
};

TEST_F(StubWriterTest, EveryOutputOfARunEqualsExtractionThenReplacement) {
    const fs::path small = icon("small.ico", {image(16, 300, 1), image(32, 900, 2)});
    const fs::path large = icon("large.ico", {image(48, 200000, 3)});  // the section no longer fits
    const fs::path none = icon("none.ico", {});
    const Bytes forSmall = reference(small), forLarge = reference(large), forNone = reference(none);
    ASSERT_GT(forLarge.size(), stub.size());

    StubWriter stubs = writer();
    const struct {
        const char* name;
        const fs::path* icon;  // null: no icon asked for
        const Bytes* expected;
    } steps[] = {
        {"first icon", &small, &forSmall},   {"same icon again", &small, &forSmall}, {"no icon", nullptr, &stub},
        {"larger icon", &large, &forLarge},  {"back to the first", &small, &forSmall}, {"no images", &none, &forNone},
    };
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const fs::path output = dir / "out" / ("doc" + std::to_string(n++) + ".exe");
        ASSERT_TRUE(stubs.extract(output));
        EXPECT_EQ(readAll(output), stub);
        if (step.icon) {
            EXPECT_TRUE(stubs.replaceIcon(output, *step.icon));
        }
        EXPECT_TRUE(readAll(output) == *step.expected);
    }

    // An icon file changed between two outputs under the same name is read again.
    writeAll(small, readAll(large));
    const fs::path output = dir / "out" / "changed.exe";
    ASSERT_TRUE(stubs.extract(output));
    EXPECT_TRUE(stubs.replaceIcon(output, small));
    EXPECT_TRUE(readAll(output) == forLarge);

    // A file the writer did not write last is changed by the platform's updater.
    const fs::path other = dir / "other.exe";
    writeAll(other, stub);
    EXPECT_TRUE(stubs.replaceIcon(other, none));
    EXPECT_TRUE(readAll(other) == forNone);
}

TEST_F(StubWriterTest, RefusedIconsRaiseTheReplacementsErrorsAndLeaveTheStub) {
    const fs::path invalid = dir / "invalid.ico";
    writeAll(invalid, Bytes{0, 0, 1, 0, 9});
    const fs::path tooLarge = dir / "large.ico";
    writeAll(tooLarge, Bytes(kMaxIconFileSize + 1, 0));
    const struct {
        fs::path icon;
        std::string message;
    } cases[] = {
        {invalid, "Resource update error: [] Icon file is invalid"},
        {tooLarge, "Resource update error: [IUPDATE] Icon file is too large"},
    };
    StubWriter stubs = writer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const fs::path output = dir / "doc.exe";
        ASSERT_TRUE(stubs.extract(output));
        EXPECT_EQ(stubs.replaceIcon(output, c.icon).message(), c.message);
        EXPECT_EQ(readAll(output), stub);
    }
    const fs::path output = dir / "doc.exe";
    ASSERT_TRUE(stubs.extract(output));
    EXPECT_EQ(stubs.replaceIcon(output, dir / "missing.ico").message(),
              "Cannot open file \"" + utf8FromPath(dir / "missing.ico") + "\"");
    EXPECT_EQ(readAll(output), stub);
}

TEST_F(StubWriterTest, ADamagedOrMissingStubFailsAsExtractionDoes) {
    resource.resize(resource.size() / 2);
    StubWriter damaged = writer();
    EXPECT_FALSE(damaged.extract(dir / "damaged.exe"));
    EXPECT_FALSE(fs::exists(dir / "damaged.exe"));

    StubWriter missing([] { return std::optional<std::span<const std::uint8_t>>(); });
    EXPECT_FALSE(missing.extract(dir / "missing.exe"));
}

}  // namespace
}  // namespace folio
