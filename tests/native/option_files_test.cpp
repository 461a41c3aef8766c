/*
 * Checks how the builder turns its settings into the text lines of the option files and how those
 * lines reach the disk. Each line maker takes a source path or a settings struct and returns
 * Lines. saveLines then writes the lines in a given code page, and WriteAutorunFile writes
 * Autorun.inf beside an output. initialBuildSettings supplies the starting values that most cases
 * edit.
 */
#include "format/build_settings.h"
#include "format/option_files.h"
#include "convert/output_builder.h"
#include "platform/product.h"
#include "test_support.h"

namespace folio {
namespace {

// The extension keeps its dot and its case. Both slash kinds separate folders, and a dot in a
// folder name gives no extension.
TEST(OptionNames, ExtensionAndBaseNameFollowTheLastDot) {
    struct Case { const char* path; const char* extension; const char* base; };
    for (Case c : {Case{"C:\\docs\\Report.final.PDF", ".PDF", "Report.final"}, Case{"/img/end.JPG", ".JPG", "end"},
                   Case{"/img/noext", "", "noext"}, Case{"/a.b/noext", "", "noext"},
                   Case{"rel\\Annual Report.final.pdf", ".pdf", "Annual Report.final"}}) {
        EXPECT_EQ(imageExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(baseNameWithoutExtension(c.path), c.base) << c.path;
    }
}

TEST(MainOptionFile, TildesWithTheSourceExtensionThenTheTwoImageFlags) {
    // Five tildes plus the source extension, then the before and after picture flags as 1 or 0.
    EXPECT_EQ(mainOptionLines("C:\\docs\\Report.final.PDF", true, false), (Lines{"~~~~~.PDF", "1", "0"}));
    EXPECT_EQ(mainOptionLines("/docs/README", false, true), (Lines{"~~~~~", "0", "1"}));
}

TEST(ViewerOptionFile, TitleAndYesNoAsOneAndTwo) {
    ViewerOptions v;
    v.titleText = "-Guide";
    v.fileNameInTitle = true;
    v.webAddress = "http://x";
    // The title is the base name followed by titleText when fileNameInTitle is set. Yes/no flags
    // are written as 1 for yes and 2 for no, and the second line is a fixed "0".
    EXPECT_EQ(viewerOptionLines("C:\\docs\\Report.final.PDF", v),
              (Lines{"Report.final-Guide", "0", "2", "http://x", "2", "2"}));
    v.fileNameInTitle = false;
    v.openWebOnClose = v.fullScreen = v.contextMenu = true;
    EXPECT_EQ(viewerOptionLines("C:\\docs\\Report.final.PDF", v), (Lines{"-Guide", "0", "1", "http://x", "1", "1"}));
    ViewerOptions empty;
    empty.fileNameInTitle = true;
    EXPECT_EQ(viewerOptionLines("/a/Only.pdf", empty).front(), "Only");
}

TEST(WatermarkOptionFile, LinesOfEachMode) {
    WatermarkSettings w = initialBuildSettings().watermark;
    EXPECT_EQ(watermarkOptionLines(w, false, 936), Lines{"0"});

    w.kind = WatermarkKind::Text;
    w.webAddress = "";
    w.text = "Mark";
    w.left = "12";
    w.top = "34";
    w.transparentBackground = true;
    w.positionMode = 2;
    w.periodic = true;
    w.horizontalIndex = -1;
    w.verticalIndex = 2;
    Lines text = watermarkOptionLines(w, false, 936);
    // Text mode writes "1", the address, text, left, top, the two timing values of the initial
    // settings, the transparent flag, the font text, and the background as eight hex digits. It
    // then writes the position mode, the periodic flag and both combo indexes as they are, -1
    // included.
    EXPECT_EQ(text, (Lines{"1", "", "Mark", "12", "34", "60", "5", "1", FontToText(w.font, 936), "0000FFFF", "2", "1",
                           "-1", "2"}));
    EXPECT_EQ(text[8].substr(0, 32), "00808000FFFFFFF0000C006008610004");

    w.kind = WatermarkKind::Image;
    w.webAddress = "http://w";
    w.imageLeft = "7";
    w.imageTop = "8";
    w.imageTransparency = 0;
    // Image mode writes "2", the address, left, top and transparency, but only when the second
    // argument says the picture exists.
    EXPECT_EQ(watermarkOptionLines(w, true, 936), (Lines{"2", "http://w", "7", "8", "0"}));
    EXPECT_EQ(watermarkOptionLines(w, false, 936), Lines{"0"});  // the picture is missing
}

TEST(SplashOptionFile, ArchiveNameAndFlags) {
    SplashImage image;
    image.file = "/img/start.png";
    image.fadeIn = true;
    image.closeAfterSeconds = false;
    image.waitForClick = true;
    image.seconds = "15";
    EXPECT_EQ(splashOptionLines('1', image), (Lines{"option\\1.png", "1", "0", "15", "1", "0"}));
    image.file = "/img/END";
    image.fadeIn = false;
    image.fadeOut = true;
    image.closeAfterSeconds = true;
    image.waitForClick = false;
    EXPECT_EQ(splashOptionLines('2', image), (Lines{"option\\2", "0", "1", "15", "0", "1"}));
}

TEST(InitialSettings, HoldTheFirstValuesOfTheControls) {
    BuildSettings s = initialBuildSettings();
    EXPECT_EQ(s.viewer.titleText, "-为您提供有用的知识");
    EXPECT_EQ(s.viewer.webAddress, product::kWebSite);
    EXPECT_EQ(s.watermark.webAddress, product::kWebSite);
    EXPECT_EQ(s.watermark.kind, WatermarkKind::None);
    EXPECT_EQ(s.watermark.text, "请在这里输入你的水印！");
    EXPECT_EQ(FontToText(s.watermark.font, 936), "00808000FFFFFFF0000C006008610004宋体");
    EXPECT_EQ(s.watermark.backgroundColor, 0x0000FFFFu);
    EXPECT_EQ(s.before.seconds, "3");
    EXPECT_TRUE(s.before.closeAfterSeconds && s.after.closeAfterSeconds);
    EXPECT_TRUE(s.before.file.empty() && s.after.file.empty() && s.watermark.imageFile.empty() && s.icon.file.empty());
    // Every opt-in choice starts off, while both pictures start with closing after seconds turned
    // on.
    EXPECT_FALSE(s.icon.replace || s.autorun || s.before.show || s.after.show);
}

class SaveLinesTest : public test::ScratchTest {};

TEST_F(SaveLinesTest, AnsiBytesWithCrLfAfterEveryLine) {
    ASSERT_TRUE(saveLines(dir / "f.dll", {"宋体", "", "a"}, 936).ok());
    // Each line is converted to code page 936 and ended with CR LF, the last line included, so an
    // empty line is just CR LF.
    EXPECT_EQ(test::readAll(dir / "f.dll"),
              (test::Bytes{0xCB, 0xCE, 0xCC, 0xE5, '\r', '\n', '\r', '\n', 'a', '\r', '\n'}));
    ASSERT_TRUE(saveLines(dir / "g.dll", {}, 936).ok());
    // No lines give an empty file. A folder that does not exist gives a failed Status naming the
    // failure.
    EXPECT_EQ(std::filesystem::file_size(dir / "g.dll"), 0u);
    Status missingFolder = saveLines(dir / "missing" / "f.dll", {"x"}, 936);
    ASSERT_FALSE(missingFolder.ok());
    EXPECT_NE(missingFolder.message().find("Cannot create file"), std::string::npos) << missingFolder.message();
}

TEST_F(SaveLinesTest, TheFontLineCountsTheNameInTheFileCodePage) {
    FontSpec font = initialBuildSettings().watermark.font;
    ASSERT_TRUE(saveLines(dir / "w.dll", {FontToText(font, 936)}, 936).ok());
    std::string bytes = test::readText(dir / "w.dll");
    // The font line is the hex prefix followed directly by the name in the file's code page, four
    // bytes here.
    EXPECT_EQ(bytes, std::string("00808000FFFFFFF0000C006008610004\xCB\xCE\xCC\xE5\r\n"));
}

TEST_F(SaveLinesTest, AutorunNamesTheOutput) {
    std::filesystem::create_directories(dir / "Manual");
    ASSERT_TRUE(WriteAutorunFile(dir / "Manual" / "Manual.exe", 936));
    // Autorun.inf goes beside the output and names it by file name only, both as the icon and as
    // the program to open. The call returns false when the folder is missing.
    EXPECT_EQ(test::readText(dir / "Manual" / "Autorun.inf"), "[AutoRun]\r\nicon=Manual.exe,0\r\nopen=Manual.exe\r\n");
    EXPECT_FALSE(WriteAutorunFile(dir / "missing" / "x.exe", 936));
}

}  // namespace
}  // namespace folio
