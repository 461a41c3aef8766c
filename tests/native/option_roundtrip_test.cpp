// Every option file the builder writes reads back, through the viewer's reader, to the
// values it was written from: the two halves of the format cannot drift apart unnoticed.
// Each file goes through the disk as the builder saves it (code page 936, CR LF).
#include <string>
#include <vector>

#include "format/build_settings.h"
#include "format/option_files.h"
#include "format/viewer_settings.h"
#include "test_support.h"

namespace folio {
namespace {

constexpr unsigned kCodePage = 936;

class OptionRoundTrip : public test::ScratchTest {
protected:
    // Saves the lines as the builder does and reads the file back as the viewer does.
    Lines throughDisk(const Lines& written) {
        const std::filesystem::path file = dir / "option.dll";
        EXPECT_TRUE(saveLines(file, written, kCodePage).ok());
        return splitOptionLines(test::readText(file), kCodePage);
    }
};

TEST_F(OptionRoundTrip, MainOptionFile) {
    struct Case { const char* source; bool before, after; const char* name; };
    const Case cases[] = {
        {"/docs/Report.final.pdf", false, false, "~~~~~.pdf"},
        {"C:\\docs\\年报.PDF", true, false, "~~~~~.PDF"},
        {"/docs/README", false, true, "~~~~~"},
        {"/docs/both.pdf", true, true, "~~~~~.pdf"},
    };
    for (const Case& c : cases) {
        MainOptions read = parseMainOptions(throughDisk(mainOptionLines(c.source, c.before, c.after)));
        EXPECT_EQ(read.documentName, c.name) << c.source;
        EXPECT_EQ(read.before, c.before) << c.source;
        EXPECT_EQ(read.after, c.after) << c.source;
    }
}

TEST_F(OptionRoundTrip, ViewerOptionFile) {
    std::vector<ViewerOptions> cases;
    ViewerOptions v = initialBuildSettings().viewer;  // Chinese title, web address, every box clear
    cases.push_back(v);
    v.fileNameInTitle = v.fullScreen = v.contextMenu = v.openWebOnClose = true;
    cases.push_back(v);
    v.titleText = "";
    v.webAddress = "";
    v.fullScreen = false;
    cases.push_back(v);
    for (const ViewerOptions& o : cases) {
        const std::string source = "/docs/手册 v2.pdf";
        WindowOptions read = parseWindowOptions(throughDisk(viewerOptionLines(source, o)));
        EXPECT_EQ(read.title, (o.fileNameInTitle ? "手册 v2" : "") + o.titleText);
        EXPECT_EQ(read.openAddressOnClose, o.openWebOnClose);
        EXPECT_EQ(read.closeAddress, o.webAddress);
        EXPECT_EQ(read.fullScreenAllowed, o.fullScreen);
        EXPECT_EQ(read.contextMenu, o.contextMenu);
    }
}

TEST_F(OptionRoundTrip, TextWatermark) {
    std::vector<WatermarkSettings> cases;
    WatermarkSettings w = initialBuildSettings().watermark;  // 宋体, teal on yellow, code page 936
    w.kind = WatermarkKind::Text;
    cases.push_back(w);
    w.webAddress = "";
    w.text = "Draft 草稿";
    w.left = "120";
    w.top = "0045";
    w.everySeconds = "0";
    w.hideAfterSeconds = "2147483647";
    w.transparentBackground = true;
    w.font = FontSpec{0x00C00000, heightFromSize(28, 96), 28, 96, 2, 1, kItalic | kUnderline, "Arial"};
    w.backgroundColor = 0xFF00000F;  // the button face: a system colour
    w.positionMode = 1;
    w.periodic = true;
    w.horizontalIndex = 2;
    w.verticalIndex = 1;
    cases.push_back(w);
    w.positionMode = 2;
    w.horizontalIndex = 1;
    w.verticalIndex = 2;
    w.font.style = kBold | kItalic | kUnderline | kStrikeOut;
    cases.push_back(w);

    for (const WatermarkSettings& s : cases) {
        WatermarkOptions read = parseWatermarkOptions(throughDisk(watermarkOptionLines(s, false, kCodePage)), kCodePage);
        EXPECT_EQ(read.mode, WatermarkMode::Text);
        EXPECT_EQ(read.address, s.webAddress);
        EXPECT_EQ(read.text, s.text);
        EXPECT_EQ(read.left, std::stoi(s.left));
        EXPECT_EQ(read.top, std::stoi(s.top));
        EXPECT_EQ(read.showEverySeconds, std::stoi(s.everySeconds));
        EXPECT_EQ(read.hideAfterSeconds, std::stoi(s.hideAfterSeconds));
        EXPECT_EQ(read.transparent, s.transparentBackground);
        EXPECT_EQ(read.font, s.font) << s.font.name;
        EXPECT_EQ(read.background, s.backgroundColor);
        EXPECT_EQ(static_cast<int>(read.place), s.positionMode);
        EXPECT_EQ(read.periodic, s.periodic);
        EXPECT_EQ(read.horizontal, s.horizontalIndex);
        EXPECT_EQ(read.vertical, s.verticalIndex);
    }
}

// Where the viewer reads a value other than the one written, it does so on purpose.
TEST_F(OptionRoundTrip, TextWatermarkValuesTheViewerReplaces) {
    WatermarkSettings w = initialBuildSettings().watermark;
    w.kind = WatermarkKind::Text;
    w.horizontalIndex = -1;  // no item chosen in the combo box: written "-1", read as left
    w.left = "";             // an emptied number field: an empty line, read as 0
    WatermarkOptions read = parseWatermarkOptions(throughDisk(watermarkOptionLines(w, false, kCodePage)), kCodePage);
    EXPECT_EQ(read.mode, WatermarkMode::Text);
    EXPECT_EQ(read.horizontal, 0);
    EXPECT_EQ(read.left, 0);

    w.text = "";  // nothing to draw: no watermark at all
    read = parseWatermarkOptions(throughDisk(watermarkOptionLines(w, false, kCodePage)), kCodePage);
    EXPECT_EQ(read.mode, WatermarkMode::None);
}

TEST_F(OptionRoundTrip, ImageAndNoWatermark) {
    WatermarkSettings w = initialBuildSettings().watermark;
    EXPECT_EQ(parseWatermarkOptions(throughDisk(watermarkOptionLines(w, false, kCodePage))).mode, WatermarkMode::None);

    w.kind = WatermarkKind::Image;
    w.webAddress = "mailto:office@example.com";
    w.imageLeft = "300";
    w.imageTop = "12";
    for (int transparency : {0, 35, 100}) {
        w.imageTransparency = transparency;
        WatermarkOptions read = parseWatermarkOptions(throughDisk(watermarkOptionLines(w, true, kCodePage)));
        EXPECT_EQ(read.mode, WatermarkMode::Image);
        EXPECT_EQ(read.address, w.webAddress);
        EXPECT_EQ(read.left, 300);
        EXPECT_EQ(read.top, 12);
        EXPECT_EQ(read.transparencyPercent, transparency);
    }
    // The picture is missing: the file says no watermark.
    EXPECT_EQ(parseWatermarkOptions(throughDisk(watermarkOptionLines(w, false, kCodePage))).mode, WatermarkMode::None);
}

TEST_F(OptionRoundTrip, SplashOptionFiles) {
    struct Case { const char* file; bool fadeIn, closeAfter, waitForClick, fadeOut; const char* seconds; };
    const Case cases[] = {
        {"/img/start.jpg", true, true, false, true, "3"},
        {"/img/START.JPG", false, false, true, false, "15"},
        {"/img/cover.bmp", true, true, false, false, "0"},
        {"/img/noext", false, true, false, true, "007"},
    };
    for (char digit : {kBeforeDigit, kAfterDigit}) {
        for (const Case& c : cases) {
            SplashImage image;
            image.show = true;
            image.file = c.file;
            image.fadeIn = c.fadeIn;
            image.closeAfterSeconds = c.closeAfter;
            image.waitForClick = c.waitForClick;
            image.fadeOut = c.fadeOut;
            image.seconds = c.seconds;
            SplashOptions read = parseSplashOptions(throughDisk(splashOptionLines(digit, image)));
            EXPECT_EQ(read.imageName, splashImageName(digit, imageExtension(c.file))) << c.file;
            EXPECT_EQ(read.fadeIn, c.fadeIn) << c.file;
            EXPECT_EQ(read.autoClose, c.closeAfter) << c.file;
            EXPECT_EQ(read.seconds, std::stoi(c.seconds)) << c.file;
            EXPECT_EQ(read.fadeOut, c.fadeOut) << c.file;
        }
    }
}

// Pictures drawn with transparency or as metafiles are shown without fades, whatever the
// file asks for.
TEST_F(OptionRoundTrip, SplashFadesTheViewerLeavesOut) {
    for (const char* file : {"/img/a.png", "/img/a.GIF", "/img/a.wmf", "/img/a.emf"}) {
        SplashImage image;
        image.file = file;
        image.fadeIn = image.fadeOut = true;
        SplashOptions read = parseSplashOptions(throughDisk(splashOptionLines(kBeforeDigit, image)));
        EXPECT_FALSE(read.fadeIn) << file;
        EXPECT_FALSE(read.fadeOut) << file;
        EXPECT_EQ(read.imageName, splashImageName(kBeforeDigit, imageExtension(file)));
    }
}

}  // namespace
}  // namespace folio
