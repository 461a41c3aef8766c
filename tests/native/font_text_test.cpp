/*
 * Tests turning a font description into one line of text and back, and a colour into eight hex
 * digits and back. The expected lines give the fields in a fixed order and width: colour and
 * height in 8 hex digits, size and resolution in 4, pitch in 1, charset in 2, style in 1, then a
 * 4-digit name length and the name. TextToFont writes each field into the font as soon as it reads
 * it, so a bad digit leaves the earlier fields applied, while a line that is too short changes
 * nothing.
 */
#include "format/font_text.h"
#include "test_support.h"

namespace folio {
namespace {

// Height -12 is what 9 points give at 96 pixels per inch: 9 × 96 / 72 = 12, negated.
FontSpec arial() {
    FontSpec f;
    f.name = "Arial";
    f.color = 0;
    f.height = -12;
    f.size = 9;
    f.pixelsPerInch = 96;
    f.pitch = 0;
    f.charset = 1;
    f.style = kBold;
    return f;
}

TEST(FontToText, WritesTheFixedFields) {
    // The line reads as 00000000 for colour 0, FFFFFFF4 for -12, 0009, 0060 for 96, then 0, 01 and
    // 1 for pitch, charset and style, and 0005 for the five letters of Arial.
    EXPECT_EQ(FontToText(arial(), 936), "00000000FFFFFFF40009006000110005Arial");

    FontSpec song;
    song.name = "宋体";
    song.color = 0x808000;
    song.height = -16;
    song.size = 12;
    song.pixelsPerInch = 96;
    song.charset = 134;
    song.style = kBold;
    // The name counts 4 bytes in code page 936 (6 in UTF-8) and is kept as text here.
    EXPECT_EQ(FontToText(song, 936), "00808000FFFFFFF0000C006008610004宋体");
}

TEST(FontToText, OutOfRangeValuesTakeMoreDigits) {
    FontSpec f = arial();
    f.size = -9;  // as a font given by a positive cell height reports it
    std::string line = FontToText(f, 936);
    // The size -9 takes eight digits, FFFFFFF7, instead of four, so every later field starts four
    // characters further on.
    EXPECT_EQ(line, "00000000FFFFFFF4FFFFFFF7006000110005Arial");
    FontSpec back = arial();
    TextToFont(line, back, 936);  // every field after the size is read from the wrong place
    EXPECT_NE(back.size, f.size);
    EXPECT_NE(back.name, f.name);
}

TEST(TextToFont, ReadsTheFixedFields) {
    FontSpec f;
    f.pixelsPerInch = 96;
    TextToFont("00000000FFFFFFF40009006000110005Arial", f, 936);
    EXPECT_EQ(f.color, 0u);
    EXPECT_EQ(f.size, 9);
    EXPECT_EQ(f.height, -12);  // derived from the size at the font's resolution
    EXPECT_EQ(f.pixelsPerInch, 96);
    EXPECT_EQ(f.pitch, 0);
    EXPECT_EQ(f.charset, 1);
    EXPECT_EQ(f.style, kBold);
    EXPECT_EQ(f.name, "Arial");
}

TEST(TextToFont, RoundTripsEveryFieldIncludingAChineseName) {
    FontSpec f;
    f.name = "宋体";
    f.color = 0xFF00000F;
    f.size = 12;
    // 12 points at 120 pixels per inch gives -20, so the round trip does not depend on the 96 used
    // elsewhere.
    f.height = heightFromSize(12, 120);
    f.pixelsPerInch = 120;
    f.pitch = 2;
    f.charset = 134;
    f.style = kItalic | kUnderline | kStrikeOut;
    FontSpec back;
    back.pixelsPerInch = 120;
    TextToFont(FontToText(f, 936), back, 936);
    EXPECT_EQ(back, f);
}

TEST(TextToFont, NameLengthBeyondTheLineTakesTheRest) {
    FontSpec f;
    // Length 00FF asks for 255 characters but only Ari follows; a length of 0002 takes just Ar of
    // Arial.
    TextToFont("00000000FFFFFFF400090060001100FFAri", f, 936);
    EXPECT_EQ(f.name, "Ari");
    TextToFont("00000000FFFFFFF40009006000110002Arial", f, 936);
    EXPECT_EQ(f.name, "Ar");
}

TEST(TextToFont, ShortLineFailsAndLeavesTheFontAlone) {
    FontSpec f = arial();
    try {
        TextToFont("00000000FFFFFFF40009006000110000", f, 936);  // 32 characters, empty name
        FAIL() << "no error";
    } catch (const FontFormatError& e) {
        EXPECT_STREQ(e.what(), "Error Font Format String");
    }
    EXPECT_EQ(f, arial());
}

TEST(TextToFont, BadDigitFailsAfterTheEarlierFieldsAreApplied) {
    FontSpec f;
    f.name = "Old";
    f.style = kItalic;
    // Colour, height, size 0x10, resolution 0x48, pitch 2 and charset 0x86 are kept; the X where
    // the style digit belongs throws.
    EXPECT_THROW(TextToFont("00ABCDEFFFFFFFF000100048286X0005Arial", f, 936), ConvertError);
    EXPECT_EQ(f.color, 0x00ABCDEFu);
    EXPECT_EQ(f.size, 16);
    EXPECT_EQ(f.pixelsPerInch, 0x48);
    EXPECT_EQ(f.pitch, 2);
    EXPECT_EQ(f.charset, 0x86);
    EXPECT_EQ(f.style, kItalic);  // not reached
    EXPECT_EQ(f.name, "Old");

    FontSpec g;
    EXPECT_THROW(TextToFont("0000000GFFFFFFF40009006000110005Arial", g, 936), ConvertError);
    // A bad digit in the very first field leaves every field at its default.
    EXPECT_EQ(g, FontSpec{});
}

TEST(TextToFont, AcceptsLowerCaseDigits) {
    FontSpec f;
    TextToFont("00abcdefffffffF40009006000110005Arial", f, 936);
    EXPECT_EQ(f.color, 0x00ABCDEFu);
}

TEST(ColorText, EightUpperCaseDigitsBothWays) {
    struct Case { std::uint32_t color; const char* text; };
    for (Case c : {Case{0x0000FFFF, "0000FFFF"}, Case{0xFF00000F, "FF00000F"}, Case{0, "00000000"},
                   Case{0x808000, "00808000"}}) {
        EXPECT_EQ(ColorToText(c.color), c.text);
        EXPECT_EQ(TextToColor(c.text), c.color);
    }
    EXPECT_EQ(static_cast<std::int32_t>(TextToColor("FF00000F")), -16777201);
    EXPECT_EQ(TextToColor("0000ffffXYZ"), 0x0000FFFFu);  // only the first 8 characters count
    EXPECT_THROW(TextToColor("0000FFFG"), ConvertError);
    EXPECT_THROW(TextToColor(""), ConvertError);
}

TEST(FontHeight, FollowsTheSizeAtTheResolution) {
    // The height is size × resolution / 72, rounded and negated: 12 × 96 / 72 = 16 gives -16.
    EXPECT_EQ(heightFromSize(12, 96), -16);
    EXPECT_EQ(heightFromSize(9, 96), -12);
    EXPECT_EQ(heightFromSize(10, 96), -13);  // 13.33
    EXPECT_EQ(heightFromSize(3, 12), -1);    // 0.5 rounds away from zero
}

}  // namespace
}  // namespace folio
