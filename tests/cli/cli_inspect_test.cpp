// inspect on outputs built by folioexe-cli: every option file decoded line by line.
#include "cli/cli_support.h"
#include "cli/inspect.h"
#include "format/compressfunction.h"
#include "format/container_reader.h"
#include "native/container_fixture.h"
#include "native/heap_peak.h"
#include "native/hostile_inputs.h"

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

// Without --codepage the texts are read in the code page the output records, as its viewer
// reads them; --codepage still says otherwise.
TEST_F(CliInspect, ReadsTheTextsInTheCodePageTheOutputRecords) {
    struct Case {
        const char* codePage;
        const char* title;
        const char* inspectWith;  // --codepage for inspect; nullptr: none
        const char* shown;        // the title line inspect prints
    } cases[] = {
        {"1252", "-Bienvenue \xC3\xA0 bord", nullptr, "-Bienvenue \xC3\xA0 bord"},
        {"1251", "-\xD0\xA0\xD1\x83\xD0\xBA", nullptr, "-\xD0\xA0\xD1\x83\xD0\xBA"},  // -Рук
        {"936", "-\xE8\xAF\xB4\xE6\x98\x8E", nullptr, "-\xE8\xAF\xB4\xE6\x98\x8E"},  // -说明
        // Told to read 1252 as 1251: "à" (E0) is the Cyrillic "а" there.
        {"1252", "-\xC3\xA0", "1251", "-\xD0\xB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.title);
        std::filesystem::remove_all(dir / "out");
        auto output = build({"--codepage", c.codePage, "--title", c.title});
        std::vector<std::string> args = {"inspect", output.string()};
        if (c.inspectWith) args.insert(args.end(), {"--codepage", c.inspectWith});
        CliRun inspected = run(args);
        ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
        const std::string line = std::string("  1  \"") + c.shown + "\"  window title";
        EXPECT_NE(inspected.out.find(line), std::string::npos) << inspected.out;
        EXPECT_EQ(inspected.out.find("option\\codepage.dll") != std::string::npos, std::string(c.codePage) != "936");
    }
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

// A file name that is not UTF-8 (any bytes are a Linux file name): the JSON is still valid
// UTF-8, its strict parse gives the name back byte for byte through Python's
// surrogateescape, and the text form is unchanged.
TEST_F(CliInspect, JsonStaysValidUtf8ForNamesThatAreNot) {
    auto output = build({});
    const std::string odd = std::string("\xff\xfe-\xe4\xb8-") + "\xe6\x89\x8b\xe5\x86\x8c\xed\xa0\x80.exe";
    std::filesystem::path renamed = dir / "out" / odd;
    std::filesystem::rename(output, renamed);
    CliRun json = run({"inspect", "--json", renamed.string()});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    writeText(dir / "odd.json", json.out);
    std::string script =
        "import json,os,sys\n"
        "d = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8', 'strict'))\n"
        "sys.stdout.write(os.fsencode(d['file']).hex())\n";
    writeText(dir / "check.py", script);
    FILE* pipe = popen(("/usr/bin/python3 " + (dir / "check.py").string() + " " + (dir / "odd.json").string()).c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string hex;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) hex += buffer;
    EXPECT_EQ(pclose(pipe), 0) << json.out;
    std::string expected;
    for (unsigned char c : renamed.string()) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        expected += two;
    }
    EXPECT_EQ(hex, expected);
}

// Files that say more than they hold: the most inspect holds at once on the heap stays within
// a small multiple of the file's size plus a fixed amount, whatever its size words, resource
// tree and directory claim (before the bounds: 20 MB, 100 MB and 320 MB for these three).
TEST_F(CliInspect, MemoryStaysBoundedByTheFileWhateverItClaims) {
    if (!kHeapPeakAvailable) GTEST_SKIP() << "the heap is measured through the address sanitizer";
    auto container = [&](const std::string& name, const Bytes& stub, const std::vector<std::pair<std::string, Bytes>>& files) {
        return test::packContainer(dir, name, stub, randomBytes(100, 1), files);
    };
    const Bytes tinyStub = {'M', 'Z'};
    const Bytes lines = [] {
        std::string text;
        for (int i = 0; i < 33000; ++i) text += "x\r\n";
        return Bytes(text.begin(), text.end());
    }();

    // 1. A stub whose resource tree lists 256 resources of 64 KiB through shared directories.
    auto sharedTree = container("tree.exe", imageWithSharedDirectories(readAll(std::string(FOLIO_TEST_DATA) + "/pe/with_icon.exe"), 16, 16),
                                {{"option\\winoptions.dll", {'t', '\r', '\n'}}});
    // 2. An option file whose size word claims 100 MB over 200 KB of junk.
    auto junk = container("junk.exe", tinyStub, {{"option\\winoptions.dll", randomBytes(200000, 2)}});
    {
        Bytes bytes = readAll(junk);
        ContainerReader reader(junk);
        ASSERT_TRUE(reader.ok());
        std::uint64_t at = reader.find("option\\winoptions.dll")->offset;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(100000000u >> (8 * i));
        bytes[at + 4] = bytes[at + 5] = 0;
        writeAll(junk, bytes);
    }
    // 3. Twenty entries of one option file name: the first 33,000 lines long.
    std::vector<std::pair<std::string, Bytes>> twenty(20, {"option\\winoptions.dll", {'1', '\r', '\n'}});
    twenty[0].second = lines;
    auto duplicates = container("duplicates.exe", tinyStub, twenty);

    for (const auto& file : {sharedTree, junk, duplicates}) {
        SCOPED_TRACE(file.filename().string());
        std::uint64_t size = std::filesystem::file_size(file);
        bool described = false;
        std::int64_t peak = heapPeakOf([&] {
            auto inspection = cli::inspectOutput(file, 936);
            if (inspection) described = !cli::inspectionJson(*inspection).empty() && !cli::inspectionText(*inspection).empty();
        });
        EXPECT_TRUE(described);
        // A few MiB go to splitting one option file of up to 256 KiB into lines, whatever the
        // file; the rest grows with the file alone.
        EXPECT_LT(peak, static_cast<std::int64_t>(3 * size + (8u << 20))) << "bytes held at once, file of " << size;
    }
}

}  // namespace
}  // namespace folio::test
