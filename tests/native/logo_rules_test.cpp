// The Logo page's rules without windows: splitting an icon into single-image files, the
// thumbnail fit, the no-fade pictures and the seconds text.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "customise/icon_split.h"
#include "customise/splash_rules.h"
#include "test_support.h"

namespace folio {
namespace {

using test::Bytes;

// Describes one directory entry of the synthetic icon. size is both the entry's byte count and the
// number of filler bytes appended, so it may pass 16 bits; the 70000-byte case exercises the
// 32-bit field.
struct ImageSpec {
    std::uint8_t width;
    std::uint8_t height;
    std::uint16_t bitCount;
    std::size_t size;
};

// Appends v low byte first, the little-endian order of every .ico word.
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Appends the four bytes of v, least significant first.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An .ico with the given images; image i's bytes are all (i + 1), so each copy shows where
// it came from. Reserved and type words are given so that copying them can be seen.
Bytes makeIcon(const std::vector<ImageSpec>& images, std::uint16_t reserved = 0, std::uint16_t type = 1) {
    Bytes b;
    put16(b, reserved);
    put16(b, type);
    put16(b, static_cast<std::uint16_t>(images.size()));
    // The first image starts right after the 6-byte header and the 16-byte entries: with two
    // images it starts at 6 + 32 = 38.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        b.push_back(images[i].width);
        b.push_back(images[i].height);
        b.push_back(static_cast<std::uint8_t>(i));  // colour count, to tell entries apart
        b.push_back(0);
        put16(b, 1);
        put16(b, images[i].bitCount);
        put32(b, static_cast<std::uint32_t>(images[i].size));
        put32(b, offset);
        // Each following image starts where the previous one ends, so the payloads are packed in
        // entry order.
        offset += static_cast<std::uint32_t>(images[i].size);
    }
    // Writes size copies of the byte i + 1, so image 0 is all 1s and no payload is all zeros.
    for (std::size_t i = 0; i < images.size(); ++i) b.insert(b.end(), images[i].size, static_cast<std::uint8_t>(i + 1));
    return b;
}

// Gives each test a source icon path and an output folder inside the scratch directory. SetUp
// creates the folder so that the split writes into one that already exists.
class IconSplitTest : public test::ScratchTest {
protected:
    std::filesystem::path icon() const { return dir / "source.ico"; }
    std::filesystem::path folder() const { return dir / "images"; }
    void SetUp() override {
        ScratchTest::SetUp();
        std::filesystem::create_directories(folder());
    }
};

// Each output is a one-image icon: a 6-byte header, one 16-byte entry, then the payload at offset
// 22.
TEST_F(IconSplitTest, EachImageBecomesAFileWithItsEntryAndBytes) {
    // The third image has width and height 0 and a 70000-byte payload, more than 16 bits can hold.
    const std::vector<ImageSpec> images{{16, 16, 24, 40}, {32, 32, 32, 300}, {0, 0, 32, 70000}};
    test::writeAll(icon(), makeIcon(images, 0x1234, 1));

    // The returned count is the number of files written, named 0i.ico, 1i.ico and so on.
    ASSERT_EQ(splitIconImages(icon(), folder()), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Bytes single = test::readAll(folder() / (std::to_string(i) + "i.ico"));
        // For the first image this is 22 + 40 = 62 bytes.
        ASSERT_EQ(single.size(), 22 + images[static_cast<std::size_t>(i)].size);
        EXPECT_EQ(single[0], 0x34);  // reserved word copied as found
        EXPECT_EQ(single[1], 0x12);
        EXPECT_EQ(single[2], 1);
        EXPECT_EQ(single[4], 1);  // one image
        EXPECT_EQ(single[5], 0);
        EXPECT_EQ(single[6], images[static_cast<std::size_t>(i)].width);
        EXPECT_EQ(single[8], i);  // this entry's own fields
        EXPECT_EQ(single[12], images[static_cast<std::size_t>(i)].bitCount);
        // These are the entry's byte count at 14 and its offset at 18, which is 22 in every
        // single-image file.
        EXPECT_EQ(test::wordAt(single, 14), images[static_cast<std::size_t>(i)].size);
        EXPECT_EQ(test::wordAt(single, 18), 22u);
        EXPECT_TRUE(std::all_of(single.begin() + 22, single.end(), [&](std::uint8_t b) { return b == i + 1; }));
    }
    // No file is written beyond the images the directory lists.
    EXPECT_FALSE(std::filesystem::exists(folder() / "3i.ico"));
}

TEST_F(IconSplitTest, ImagesAreCopiedFromTheirOwnOffsetsInAnyOrder) {
    // Two 8-bit images: entry 0 spans bytes 6 to 21 and entry 1 spans 22 to 37. In each entry the
    // size sits at +8 and the offset at +12.
    Bytes b = makeIcon({{16, 16, 8, 10}, {32, 32, 8, 20}});
    // Swap the two offsets: entry 0 now points at the second image's bytes.
    std::swap_ranges(b.begin() + 6 + 12, b.begin() + 6 + 16, b.begin() + 22 + 12);
    // and the sizes with them
    std::swap_ranges(b.begin() + 6 + 8, b.begin() + 6 + 12, b.begin() + 22 + 8);
    test::writeAll(icon(), b);
    ASSERT_EQ(splitIconImages(icon(), folder()), 2);
    const Bytes first = test::readAll(folder() / "0i.ico");
    // After both swaps, entry 0 names the 20-byte second image, so the split has to follow each
    // entry's offset and size rather than the order of the data.
    ASSERT_EQ(first.size(), 22u + 20u);
    // Image 1's filler byte is 2.
    EXPECT_EQ(first[22], 2);
}

TEST_F(IconSplitTest, MoreImagesThanTheDirectoryBufferHoldsGiveTheFirstEleven) {
    // Fourteen identical 12-byte images, three more than the limit.
    std::vector<ImageSpec> images(14, ImageSpec{16, 16, 8, 12});
    test::writeAll(icon(), makeIcon(images));
    EXPECT_EQ(splitIconImages(icon(), folder()), kMaxSplitIconImages);
    EXPECT_EQ(kMaxSplitIconImages, 11);
    EXPECT_TRUE(std::filesystem::exists(folder() / "10i.ico"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "11i.ico"));
    // The eleventh file holds image 10, whose filler byte is 11.
    EXPECT_EQ(test::readAll(folder() / "10i.ico").at(22), 11);
}

TEST_F(IconSplitTest, ZeroImagesWriteNothing) {
    // The 6-byte header alone is a whole icon file without images, as is one with more after it.
    Bytes padded = makeIcon({});
    // Pads the header-only file with 16 zero bytes, the length of one directory entry, which the
    // count says is absent.
    padded.resize(22, 0);
    for (const Bytes& file : {makeIcon({}), padded}) {
        SCOPED_TRACE(file.size());
        test::writeAll(icon(), file);
        EXPECT_EQ(splitIconImages(icon(), folder()), 0);
        EXPECT_TRUE(std::filesystem::is_empty(folder()));
    }
}

TEST_F(IconSplitTest, FilesShorterThanTheyClaimFailAndLeaveNoHalfImage) {
    struct Case {
        const char* name;
        std::size_t keep;  // bytes of the three-image icon kept
    };
    const std::vector<ImageSpec> images{{16, 16, 24, 40}, {32, 32, 24, 40}, {48, 48, 24, 40}};
    const Bytes whole = makeIcon(images);
    // The full file is 6 + 48 + 120 = 174 bytes. The cuts fall inside the header, right after it,
    // inside the second entry, and one byte before the end.
    const Case cases[] = {{"no header", 4}, {"header without its directory", 6}, {"directory cut", 30}, {"last image cut", whole.size() - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder so that files left over from the previous case can neither satisfy
        // nor spoil the check.
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(folder());
        test::writeAll(icon(), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep)));
        EXPECT_THROW(splitIconImages(icon(), folder()), IconSplitError);
        // The last cut truncates the third image, and no partial 2i.ico may remain.
        EXPECT_FALSE(std::filesystem::exists(folder() / "2i.ico"));
    }
    // A source that does not exist throws the same error.
    EXPECT_THROW(splitIconImages(dir / "missing.ico", folder()), IconSplitError);
}

TEST(SplashRules, NoFadePicturesByUpperCasedExtension) {
    const struct {
        const char* path;
        bool noFade;
    } cases[] = {
        {"C:\\a\\start.gif", true},  {"C:\\a\\start.PNG", true},  {"C:\\a\\x.Wmf", true},
        {"C:\\a\\x.emf", true},      {"C:\\a\\x.jpg", false},     {"C:\\a\\x.bmp", false},
        {"C:\\a\\x.png.jpg", false}, {"C:\\a.png\\noext", false}, {kImagePlaceholder, false},
        {"", false},
    };
    // The extension is taken only from the last dot of the file name, so a dot in a folder name or
    // an earlier dot in the name does not count. The placeholder and the empty path are not
    // no-fade pictures.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isNoFadePicture(c.path), c.noFade);
    }
    // The extension keeps its dot and is upper-cased. A name without a dot gives an empty string.
    EXPECT_EQ(UpperExtension("d:\\pics\\end.jpeg"), ".JPEG");
    EXPECT_EQ(UpperExtension("d:\\pics.v2\\end"), "");
}

TEST(SplashRules, SecondsKeysAreDigitsBackspaceAndEnter) {
    std::string passed;
    // Tries every 7-bit code from 1 up. Only backspace (8), carriage return (13) and the ten
    // digits pass, collected in code order.
    for (unsigned c = 1; c < 128; ++c)
        if (acceptsNumberKey(c)) passed += static_cast<char>(c);
    EXPECT_EQ(passed, std::string("\b\r0123456789"));
    EXPECT_FALSE(acceptsNumberKey(0x4E00));  // a Chinese character
}

// Spaces around the number and a leading sign are allowed. Any other character, an empty text, a
// lone sign or a value past 2147483647 gives no number.
TEST(SplashRules, SecondsTextAsA32BitWholeNumber) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"3", 3},         {"0", 0},       {" 12 ", 12}, {"+7", 7},         {"-4", -4},          {"007", 7},
        {"32768", 32768}, {"2147483647", INT_MAX},     {"2147483648", {}}, {"99999999999", {}}, {"", {}},
        {"  ", {}},       {"3a", {}},     {"1 2", {}},  {"-", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readWholeNumber(c.text), c.value);
    }
}

// The interval is seconds times 1000, and zero or negative seconds give 0. 2147483 s gives
// 2147483000 ms, while 2147484 s would give 2147484000, past 0x7FFFFFFF, so the result is held at
// that maximum.
TEST(SplashRules, DisplayIntervalIsSecondsInMillisecondsAndZeroNeverEnds) {
    EXPECT_EQ(displayIntervalMs(3), 3000u);
    EXPECT_EQ(displayIntervalMs(32767), 32767000u);
    EXPECT_EQ(displayIntervalMs(0), 0u);
    EXPECT_EQ(displayIntervalMs(-5), 0u);
    EXPECT_EQ(displayIntervalMs(2147483), 2147483000u);
    EXPECT_EQ(displayIntervalMs(2147484), 0x7FFFFFFFu);  // past 32 bits: the longest, never a wrap
    EXPECT_EQ(displayIntervalMs(INT_MAX), 0x7FFFFFFFu);
}

// The text rules match readWholeNumber, but a value out of range is clamped to INT_MAX or INT_MIN
// instead of rejected.
TEST(PictureTiming, SecondsTextReadsAsTheViewerReadsIt) {
    const struct {
        const char* text;
        std::optional<int> seconds;
    } cases[] = {
        {"3", 3},          {" 12 ", 12},     {"+7", 7},   {"-4", -4},       {"007", 7},         {"0", 0},
        {"2147484", 2147484},                {"2147483647", INT_MAX},        {"2147483648", INT_MAX},
        {"99999999999", INT_MAX},            {"-99999999999", INT_MIN},      {"", {}},
        {"  ", {}},        {"3a", {}},       {"1 2", {}}, {"-", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readPictureSeconds(c.text), c.seconds);
    }
}

// The box is 117 by 76. A picture larger in either direction is scaled by the smaller of the two
// ratios and rounded down: 640x480 scales by 76/480, giving a width of 101.33, so 101; 117x152
// gives a width of 58.5, so 58. A zero width gives 0x0.
TEST(SplashRules, ThumbnailsShrinkProportionallyAndNeverGrow) {
    using forms::PictureSize;
    const struct {
        PictureSize picture;
        PictureSize fitted;
    } cases[] = {
        {{100, 50}, {100, 50}},   // fits: unchanged
        {{117, 76}, {117, 76}},   // exactly the box
        {{234, 76}, {117, 38}},   // too wide
        {{117, 152}, {58, 76}},   // too tall
        {{640, 480}, {101, 76}},  // both, height decides
        {{1000, 10}, {117, 1}},   // a thin strip keeps one row
        {{0, 10}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.picture.width) + "x" + std::to_string(c.picture.height));
        EXPECT_EQ(forms::fitWithin(c.picture, kThumbnailBox), c.fitted);
    }
}

}  // namespace
}  // namespace folio
