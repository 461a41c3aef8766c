// inspect on outputs built by folioexe-cli: every option file decoded line by line.
#include "cli/cli_support.h"

namespace folio::test {
namespace {

class CliInspect : public CliTest {
protected:
    std::filesystem::path build(const std::vector<std::string>& flags) {
        auto source = pdf("Guide.pdf", 3000, 5);
        std::vector<std::string> args = {"convert", "--quiet", "--out", (dir / "out").string(), source.string()};
        args.insert(args.end(), flags.begin(), flags.end());
        CliRun result = run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return dir / "out" / "Guide.exe";
    }
};

struct InspectCase {
    const char* what;
    std::vector<std::string> flags;          // "{pic}" stands for a picture file
    std::vector<std::string> expectedLines;  // lines that the text output must hold
    std::vector<std::string> absent;         // texts it must not hold
};

TEST_F(CliInspect, ShowsTheLinesOfEachWatermarkMode) {
    writeAll(dir / "mark.jpg", randomBytes(2000, 4));
    const std::string pic = (dir / "mark.jpg").string();
    const std::vector<InspectCase> cases = {
        {"no watermark", {}, {"Option file option\\wateroptions.dll:\n  1  \"0\"  watermark mode: none\n\n"},
         {"option\\wateroptionimage.dll"}},
        {"text watermark",
         {"--watermark", "text", "--watermark-text", "Draft", "--watermark-web", "", "--watermark-left", "15",
          "--watermark-top", "25", "--watermark-every", "30", "--watermark-hide-after", "7", "--watermark-transparent",
          "--watermark-font", "Arial", "--watermark-font-size", "9", "--watermark-font-style", "bold,italic",
          "--watermark-font-color", "#102030", "--watermark-font-charset", "1", "--watermark-background", "FF00000F",
          "--watermark-position", "relative", "--watermark-periodic", "--watermark-horizontal", "right",
          "--watermark-vertical", "middle"},
         {"  1  \"1\"  watermark mode: text",
          "  2  \"\"  web address opened on a click",
          "  3  \"Draft\"  watermark text",
          "  4  \"15\"  left edge in pixels (custom position)",
          "  5  \"25\"  top edge in pixels (custom position)",
          "  6  \"30\"  shown every this many seconds",
          "  7  \"7\"  hidden again after this many seconds",
          "  8  \"1\"  transparent background: yes",
          "  9  \"00302010FFFFFFF40009006000130005Arial\"  font: Arial, 9 pt, bold italic, colour #102030, charset 1",
          "  10 \"FF00000F\"  background colour: system colour 15",
          "  11 \"1\"  position mode: relative",
          "  12 \"1\"  shown and hidden periodically: yes",
          "  13 \"2\"  horizontal place (relative position): right",
          "  14 \"1\"  vertical place (relative position): middle"},
         {"option\\wateroptionimage.dll"}},
        {"text watermark from a font line",
         {"--watermark", "text", "--watermark-font-line", "00000000FFFFFFF40009006000110005Arial"},
         {"  9  \"00000000FFFFFFF40009006000110005Arial\"  font: Arial, 9 pt, bold, colour #000000, charset 1"},
         {}},
        {"image watermark",
         {"--watermark", "image", "--watermark-image", "{pic}", "--watermark-web", "https://example.org/",
          "--watermark-image-left", "40", "--watermark-image-top", "50", "--watermark-image-transparency", "35"},
         {"  option\\wateroptionimage.dll  ", "  1  \"2\"  watermark mode: image",
          "  2  \"https://example.org/\"  web address opened on a click",
          "  3  \"40\"  left edge of the picture in pixels", "  4  \"50\"  top edge of the picture in pixels",
          "  5  \"35\"  transparency in per cent"},
         {}},
    };
    for (const InspectCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> flags;
        for (const auto& f : c.flags) flags.push_back(f == "{pic}" ? pic : f);
        auto output = build(flags);
        CliRun inspected = run({"inspect", output.string()});
        ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
        for (const auto& line : c.expectedLines)
            EXPECT_NE(inspected.out.find(line), std::string::npos) << "missing: " << line << "\n" << inspected.out;
        for (const auto& text : c.absent)
            EXPECT_EQ(inspected.out.find(text), std::string::npos) << "unexpected: " << text << "\n" << inspected.out;
    }
}

TEST_F(CliInspect, ShowsTheViewerOptionsPicturesAndLayout) {
    writeAll(dir / "start.png", randomBytes(5000, 6));
    writeAll(dir / "end.JPG", randomBytes(7000, 7));
    auto output = build({"--title", "-Handbook", "--file-name-in-title", "--full-screen", "--web-on-close",
                         "--web-address", "https://example.org/bye", "--before", (dir / "start.png").string(),
                         "--before-fade-in", "--before-seconds", "8", "--after", (dir / "end.JPG").string(),
                         "--after-wait-click", "--after-fade-out"});
    CliRun inspected = run({"inspect", output.string()});
    ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
    const std::string& t = inspected.out;
    for (const char* expected : {
             "Viewer stub:   ", "PE32, machine i386 (0x014C)", "Document:      3000 bytes at offset ",
             "Archive:       7 entries",
             "  2  \"1\"  picture before the document: yes", "  3  \"1\"  picture after the document: yes",
             "  1  \"Guide-Handbook\"  window title", "  3  \"1\"  open the web address on close: yes",
             "  4  \"https://example.org/bye\"  web address opened on close", "  5  \"1\"  full-screen display: yes",
             "  6  \"2\"  right-click menu: no",
             // A PNG picture never fades, as on the Logo page, whatever the flags say.
             "Option file option\\trmack1.dll:\n  1  \"option\\1.png\"  archive name of the picture\n"
             "  2  \"0\"  fade in: no\n  3  \"1\"  close after the seconds below: yes\n"
             "  4  \"8\"  seconds until it closes\n  5  \"0\"  wait for a click: no\n  6  \"0\"  fade out: no\n",
             "Option file option\\trmack2.dll:\n  1  \"option\\2.JPG\"  archive name of the picture\n"
             "  2  \"0\"  fade in: no\n  3  \"0\"  close after the seconds below: no\n"
             "  4  \"3\"  seconds until it closes\n  5  \"1\"  wait for a click: yes\n  6  \"1\"  fade out: yes\n",
             "unpacked       7000", "unpacked       5000", "group MAINICON, language 2052"})
        EXPECT_NE(t.find(expected), std::string::npos) << "missing: " << expected << "\n" << t;
    // The archive order: after-picture entries before the before-picture ones.
    EXPECT_LT(t.find("option\\2.JPG  "), t.find("option\\1.png  "));
}

TEST_F(CliInspect, ShowsAReplacedIconAndSpeaksJson) {
    auto output = build({"--icon", std::string(FOLIO_TEST_DATA) + "/four.ico"});
    CliRun json = run({"inspect", "--json", output.string()});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"group\": \"MAINICON\", \"language\": 1033"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("\"language\": 2052"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"machine\": \"i386\""), std::string::npos);
    EXPECT_NE(json.out.find("{\"line\": 1, \"value\": \"~~~~~.pdf\", \"meaning\": \"name of the restored document\""),
              std::string::npos)
        << json.out;
    // An independent parser accepts it.
    writeText(dir / "inspect.json", json.out);
    EXPECT_EQ(std::system(("python3 -c 'import json,sys; json.load(open(sys.argv[1]))' " + (dir / "inspect.json").string())
                              .c_str()),
              0);
}

TEST_F(CliInspect, RefusesFilesWithoutAContainer) {
    auto output = build({});
    // The same output with its trailer cut off, and with its marker damaged.
    Bytes bytes = readAll(output);
    Bytes cut(bytes.begin(), bytes.end() - 100);
    writeAll(dir / "cut.exe", cut);
    Bytes damaged = bytes;
    damaged[damaged.size() - 256 - 8] ^= 0xFF;
    writeAll(dir / "damaged.exe", damaged);
    for (const char* name : {"cut.exe", "damaged.exe"}) {
        SCOPED_TRACE(name);
        CliRun result = run({"inspect", (dir / name).string()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("is not a valid Output EXE"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace folio::test
