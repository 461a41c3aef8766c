// The viewer's reading of the option files: every mode, short files and garbage.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "format/font_text.h"
#include "platform/text.h"
#include "format/viewer_settings.h"

using namespace folio;

namespace {
// Lines as the converter writes them: ANSI (code page 936 here), CR LF after each.
Lines fileOf(std::initializer_list<std::string> lines) {
    // Each line is converted to code page 936 and ended with CR LF, then split back, so the
    // parsers below see the text a real option file would give once decoded.
    std::string bytes;
    for (const auto& l : lines) bytes += folio::toAnsi(l, 936) + "\r\n";
    return splitOptionLines(bytes, 936);
}
}  // namespace

// A CR LF, a lone LF and a lone CR each end one line. A final line end adds no empty line, empty
// lines inside the file are kept, and a NUL byte stays part of its line.
TEST(ViewerOptionLines, SplitsAtEveryLineEndAndKeepsEmptyLines) {
    struct Case { std::string bytes; Lines expected; };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"\r\n\r\n", {"", ""}},
        {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitOptionLines(c.bytes, 936), c.expected) << c.bytes;
    // Code page bytes become UTF-8.
    EXPECT_EQ(splitOptionLines("\xCE\xC4\xB5\xB5\r\n", 936), Lines{"文档"});
}

// parseNumber returns the fallback for anything but a whole decimal int, which may have blanks
// around it and a sign. A fraction, trailing letters, a bare sign, hexadecimal and values past
// 2147483647 all give -1.
TEST(ViewerOptionLines, NumbersFallBackOnAnythingElse) {
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {"0", 0}, {"42", 42}, {" 7 ", 7}, {"-3", -3}, {"+5", 5}, {"2147483647", 2147483647},
        {"", -1}, {"abc", -1}, {"12a", -1}, {"1.5", -1}, {"-", -1}, {"2147483648", -1},
        {"99999999999999999999", -1}, {"0x10", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(parseNumber(c.text, -1), c.expected) << c.text;
}

// The first line names the document and is kept only as a plain file name. A path, a drive, a
// stream suffix, a wildcard, a trailing dot or blank, a tab, an over-long name, or a device name
// such as CON, nul or com1 (with or without an extension) all give kFallbackDocumentName. A device
// name counts only as the whole stem, so "console.pdf" is accepted.
TEST(ViewerMainOptions, TakesOnlyAPlainFileNameForTheDocument) {
    struct Case { std::string line; std::string expected; };
    const Case cases[] = {
        {"~~~~~.pdf", "~~~~~.pdf"},
        {"~~~~~.PDF", "~~~~~.PDF"},
        {"~~~~~", "~~~~~"},
        {"报告.pdf", "报告.pdf"},
        {"", kFallbackDocumentName},
        {"..\\..\\Windows\\evil.exe", kFallbackDocumentName},
        {"C:\\x.pdf", kFallbackDocumentName},
        {"sub/x.pdf", kFallbackDocumentName},
        {"..", kFallbackDocumentName},
        {"a.pdf:stream", kFallbackDocumentName},
        {"x?.pdf", kFallbackDocumentName},
        {"x.pdf.", kFallbackDocumentName},
        {"x.pdf ", kFallbackDocumentName},
        {"CON", kFallbackDocumentName},
        {"nul.pdf", kFallbackDocumentName},
        {"com1.pdf", kFallbackDocumentName},
        {"console.pdf", "console.pdf"},
        {std::string("a\tb.pdf"), kFallbackDocumentName},
        {std::string(300, 'a'), kFallbackDocumentName},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseMainOptions(fileOf({c.line, "0", "0"})).documentName, c.expected) << c.line;
}

// Both flag lines read yes only for 1 and treat 2 as no. A file that stops after the name leaves
// both off, and an empty line list still yields the fallback name.
TEST(ViewerMainOptions, PictureFlags) {
    MainOptions both = parseMainOptions(fileOf({"~~~~~.pdf", "1", "1"}));
    EXPECT_TRUE(both.before);
    EXPECT_TRUE(both.after);
    MainOptions none = parseMainOptions(fileOf({"~~~~~.pdf", "0", "2"}));
    EXPECT_FALSE(none.before);
    EXPECT_FALSE(none.after);
    MainOptions shortFile = parseMainOptions(fileOf({"~~~~~.pdf"}));
    EXPECT_FALSE(shortFile.before);
    EXPECT_FALSE(shortFile.after);
    EXPECT_EQ(parseMainOptions({}).documentName, kFallbackDocumentName);
}

// Flags read 1 as yes; 2, text such as "yes" or "true", and "01" all count as no. A file holding
// only a title leaves every later flag off and the close address empty.
TEST(ViewerWindowOptions, ReadsEveryLineAndTreatsTwoAsNo) {
    WindowOptions all = parseWindowOptions(fileOf({"Report-Guide", "0", "1", "https://example.com/", "1", "1"}));
    EXPECT_EQ(all.title, "Report-Guide");
    EXPECT_TRUE(all.openAddressOnClose);
    EXPECT_EQ(all.closeAddress, "https://example.com/");
    EXPECT_TRUE(all.fullScreenAllowed);
    EXPECT_TRUE(all.contextMenu);

    WindowOptions no = parseWindowOptions(fileOf({"标题", "0", "2", "", "2", "2"}));
    EXPECT_EQ(no.title, "标题");
    EXPECT_FALSE(no.openAddressOnClose);
    EXPECT_FALSE(no.fullScreenAllowed);
    EXPECT_FALSE(no.contextMenu);

    WindowOptions garbage = parseWindowOptions(fileOf({"T", "x", "yes", "a", "true", "01"}));
    EXPECT_FALSE(garbage.openAddressOnClose);
    EXPECT_FALSE(garbage.fullScreenAllowed);
    EXPECT_FALSE(garbage.contextMenu);

    WindowOptions shortFile = parseWindowOptions(fileOf({"Only a title"}));
    EXPECT_EQ(shortFile.title, "Only a title");
    EXPECT_FALSE(shortFile.openAddressOnClose);
    EXPECT_TRUE(shortFile.closeAddress.empty());
}

// Only http, https and mailto addresses are accepted, in any letter case and with blanks around
// them, and only with a real host or mail part. The cases refuse what a shell could take as a file
// or program: UNC paths after a user part or backslash, credentials, control characters, malformed
// hosts, and an empty port or one of 123456. A bracketed IPv6 host and a non-Latin host pass, and
// mailto attachment parameters are refused in any case.
TEST(ViewerWindowOptions, OnlyWebAndMailAddressesAreOpened) {
    struct Case { const char* address; bool safe; };
    const Case cases[] = {
        {"http://example.com", true}, {"https://example.com/a?b=c", true}, {"HTTPS://EXAMPLE.COM", true},
        {"mailto:someone@example.com", true}, {"  https://example.com  ", true},
        {"", false}, {"http://", false}, {"https:///etc/passwd", false}, {"mailto:", false},
        {"C:\\Windows\\System32\\calc.exe", false}, {"calc.exe", false}, {"file:///C:/x.exe", false},
        {"\\\\server\\share\\x.exe", false}, {"javascript:alert(1)", false}, {"www.example.com", false},
        {"https://example.com\" calc", false}, {"ftp://example.com", false},
        // The shell's own reading of what reaches it: UNC paths behind a user part or a
        // backslash, control characters, hosts that are not hosts.
        {"http://x@\\\\host\\share\\y.exe", false}, {"http://example.com/\\\\host\\share", false},
        {"http://user:pw@example.com/", false}, {"http://example.com\x0b", false}, {"http://exa\tmple.com", false},
        {"http://example.com\x7f", false}, {"http://.example.com", false}, {"http://exa..mple.com", false},
        {"http://-example.com", false}, {"http://example.com:80/", true}, {"http://example.com:/", false},
        {"http://example.com:123456/", false}, {"http://[::1]:8080/x", true}, {"http://[zz]/", false},
        {"https://例子.中国/路径", true}, {"http://example.com?q=1#top", true},
        // Mail programs attach a file named by such parameters.
        {"mailto:a@example.com?subject=hi", true}, {"mailto:a@example.com?attach=C:\\boot.ini", false},
        {"mailto:a@example.com?subject=x&Attachment=%22C:/x%22", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSafeWebAddress(c.address), c.safe) << c.address;
}

// Each address is built to an exact total length by padding a 20-character https prefix with
// letters. The lengths just under, at and over kMaxWebAddressLength pin where the limit falls, and
// the padding needs every length to exceed the prefix.
TEST(ViewerWindowOptions, WebAddressesLongerThanTheLimitAreRefused) {
    const std::string start = "https://example.com/";
    for (std::size_t length : {kMaxWebAddressLength - 1, kMaxWebAddressLength, kMaxWebAddressLength + 1, std::size_t(990),
                               std::size_t(4100), std::size_t(40000)}) {
        std::string address = start + std::string(length - start.size(), 'a');
        EXPECT_EQ(isSafeWebAddress(address), length <= kMaxWebAddressLength) << length;
    }
}

// The lines give the picture's name, then flags, seconds and a further flag. Fades are dropped for
// PNG, GIF, WMF and EMF pictures whatever the lines say. Unreadable values fall back: the seconds
// to 3, automatic closing to on and fading in to off.
TEST(ViewerSplashOptions, ReadsTheLinesAndDropsFadesForTransparentAndVectorPictures) {
    SplashOptions jpeg = parseSplashOptions(fileOf({"option\\1.jpg", "1", "1", "5", "0", "1"}));
    EXPECT_EQ(jpeg.imageName, "option\\1.jpg");
    EXPECT_TRUE(jpeg.fadeIn);
    EXPECT_TRUE(jpeg.autoClose);
    EXPECT_EQ(jpeg.seconds, 5);
    EXPECT_TRUE(jpeg.fadeOut);

    SplashOptions click = parseSplashOptions(fileOf({"option\\2.BMP", "0", "0", "3", "1", "0"}));
    EXPECT_FALSE(click.autoClose);
    EXPECT_FALSE(click.fadeIn);

    for (const char* name : {"option\\1.png", "option\\1.GIF", "option\\2.wmf", "option\\2.Emf"}) {
        SplashOptions o = parseSplashOptions(fileOf({name, "1", "1", "3", "0", "1"}));
        EXPECT_FALSE(o.fadeIn) << name;
        EXPECT_FALSE(o.fadeOut) << name;
    }

    SplashOptions garbage = parseSplashOptions(fileOf({"option\\1.jpg", "x", "?", "lots", "?", "x"}));
    EXPECT_EQ(garbage.seconds, 3);
    EXPECT_TRUE(garbage.autoClose);
    EXPECT_FALSE(garbage.fadeIn);

    // Seconds past 32 bits stay as long as they can, as the preview shows them.
    SplashOptions forever = parseSplashOptions(fileOf({"option\\1.jpg", "0", "1", "99999999999", "0", "0"}));
    // Unlike parseNumber, which gives its fallback past 2147483647, the seconds line is clamped,
    // so 99999999999 becomes INT_MAX.
    EXPECT_EQ(forever.seconds, INT_MAX);

    SplashOptions empty = parseSplashOptions({});
    EXPECT_TRUE(empty.imageName.empty());
    EXPECT_EQ(empty.seconds, 3);
}

// The kind comes from the extension of the last name part, in any letter case. "dir.png\\file" has
// a dot only in its folder name, so it is Other, as is a name with no extension.
TEST(ViewerSplashOptions, PictureKindByExtension) {
    struct Case { const char* name; PictureKind kind; };
    const Case cases[] = {
        {"option\\1.png", PictureKind::Png}, {"option\\1.PNG", PictureKind::Png}, {"a.gif", PictureKind::Gif},
        {"a.wmf", PictureKind::Metafile}, {"a.EMF", PictureKind::Metafile}, {"a.jpg", PictureKind::Other},
        {"a.ico", PictureKind::Other}, {"option\\1", PictureKind::Other}, {"dir.png\\file", PictureKind::Other},
        {"", PictureKind::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(pictureKindOf(c.name), c.kind) << c.name;
}

// Text mode, chosen by 1, reads fourteen lines in order: mode, address, text, left, top,
// show-every and hide-after seconds, transparency, the font, a hexadecimal background, placement,
// the periodic flag, and the horizontal and vertical choices. The font line comes from FontToText
// with the same code page, so this also checks that the font text reads back.
TEST(ViewerWatermarkOptions, TextModeReadsAllFourteenLines) {
    folio::FontSpec font;
    font.name = "宋体";
    font.size = 18;
    font.pixelsPerInch = 96;
    font.color = 0x00112233;
    font.charset = 134;
    font.style = folio::kBold | folio::kItalic;
    std::string fontLine = folio::FontToText(font, 936);

    WatermarkOptions o = parseWatermarkOptions(
        fileOf({"1", "https://example.com", "机密 Confidential", "40", "60", "10", "4", "1", fontLine, "0000FFFF", "1", "1", "2", "1"}),
        936);
    EXPECT_EQ(o.mode, WatermarkMode::Text);
    EXPECT_EQ(o.address, "https://example.com");
    EXPECT_EQ(o.text, "机密 Confidential");
    EXPECT_EQ(o.left, 40);
    EXPECT_EQ(o.top, 60);
    EXPECT_EQ(o.showEverySeconds, 10);
    EXPECT_EQ(o.hideAfterSeconds, 4);
    EXPECT_TRUE(o.transparent);
    EXPECT_EQ(o.font.name, "宋体");
    EXPECT_EQ(o.font.size, 18);
    EXPECT_EQ(o.font.color, 0x00112233u);
    EXPECT_EQ(o.font.charset, 134);
    EXPECT_EQ(o.font.style, folio::kBold | folio::kItalic);
    EXPECT_EQ(o.background, 0x0000FFFFu);
    EXPECT_EQ(o.place, WatermarkPlace::Relative);
    EXPECT_TRUE(o.periodic);
    EXPECT_EQ(o.horizontal, 2);
    EXPECT_EQ(o.vertical, 1);
}

// The placement line maps 0, 1 and 2 to Custom, Relative and Random, and any other number, a blank
// or text gives Custom. The last two lines are -1, a combo box with nothing chosen, and 9, an
// index out of range; both fall back to 0.
TEST(ViewerWatermarkOptions, PositionModes) {
    struct Case { const char* line; WatermarkPlace place; };
    const Case cases[] = {{"0", WatermarkPlace::Custom}, {"1", WatermarkPlace::Relative}, {"2", WatermarkPlace::Random},
                          {"7", WatermarkPlace::Custom}, {"", WatermarkPlace::Custom}, {"x", WatermarkPlace::Custom}};
    for (const auto& c : cases) {
        WatermarkOptions o = parseWatermarkOptions(fileOf({"1", "", "W", "1", "2", "0", "0", "0", "", "", c.line, "0", "-1", "9"}));
        EXPECT_EQ(o.place, c.place) << c.line;
        // A combo box without a selection (-1) or an index out of range falls back to 0.
        EXPECT_EQ(o.horizontal, 0);
        EXPECT_EQ(o.vertical, 0);
    }
}

// Damage falls back field by field without dropping the watermark. Non-numeric positions become 0,
// a short or malformed font line gives defaultFont(), a non-hexadecimal colour keeps the default
// background, and missing lines keep their defaults. Only empty text turns the watermark off.
TEST(ViewerWatermarkOptions, DamagedTextModeKeepsTheWatermarkWithDefaults) {
    const WatermarkOptions defaults;
    // Font line too short, colour not hexadecimal, numbers not numbers, file cut after line 3.
    WatermarkOptions damaged = parseWatermarkOptions(fileOf({"1", "", "Draft", "ten", "-", "x", "y", "1", "short", "GGGGGGGG"}));
    EXPECT_EQ(damaged.mode, WatermarkMode::Text);
    EXPECT_EQ(damaged.text, "Draft");
    EXPECT_EQ(damaged.left, 0);
    EXPECT_EQ(damaged.top, 0);
    EXPECT_EQ(damaged.font, WatermarkOptions::defaultFont());
    EXPECT_EQ(damaged.background, defaults.background);
    EXPECT_EQ(damaged.place, WatermarkPlace::Custom);
    EXPECT_FALSE(damaged.periodic);

    WatermarkOptions cut = parseWatermarkOptions(fileOf({"1", "", "Draft"}));
    EXPECT_EQ(cut.mode, WatermarkMode::Text);
    EXPECT_EQ(cut.font, WatermarkOptions::defaultFont());

    // A font line whose hexadecimal fields are damaged past the name length.
    std::string badFont = "000000FF" "FFFFFFE8" "0012" "0060" "0" "01" "0" "ZZZZ" "Arial";
    EXPECT_EQ(parseWatermarkOptions(fileOf({"1", "", "D", "0", "0", "0", "0", "0", badFont})).font,
              WatermarkOptions::defaultFont());

    // Nothing to show without text.
    EXPECT_EQ(parseWatermarkOptions(fileOf({"1", "", "", "0", "0"})).mode, WatermarkMode::None);
}

// Image mode (2) reads the address, left, top and a transparency percentage clamped to 0..100: 150
// gives 100, -5 gives 0 and unreadable text gives 0. Any other mode, including a word or a
// negative number, and an empty file give None.
TEST(ViewerWatermarkOptions, ImageAndOtherModes) {
    WatermarkOptions image = parseWatermarkOptions(fileOf({"2", "mailto:a@b.c", "12", "34", "40"}));
    EXPECT_EQ(image.mode, WatermarkMode::Image);
    EXPECT_EQ(image.address, "mailto:a@b.c");
    EXPECT_EQ(image.left, 12);
    EXPECT_EQ(image.top, 34);
    EXPECT_EQ(image.transparencyPercent, 40);

    struct Case { const char* value; int expected; };
    for (Case c : {Case{"150", 100}, Case{"-5", 0}, Case{"abc", 0}, Case{"", 0}})
        EXPECT_EQ(parseWatermarkOptions(fileOf({"2", "", "0", "0", c.value})).transparencyPercent, c.expected) << c.value;

    for (const char* mode : {"0", "3", "", "text", "-1"})
        EXPECT_EQ(parseWatermarkOptions(fileOf({mode, "", "W", "1", "1"})).mode, WatermarkMode::None) << mode;
    EXPECT_EQ(parseWatermarkOptions({}).mode, WatermarkMode::None);
}
