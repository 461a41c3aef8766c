// Byte-for-byte guard over the conversion pipeline: a fixed set of sources, built with every
// kind of setting, must give outputs whose SHA-256 sums match the ones stored beside the
// fixtures. Restructuring the code must not change a single output byte; a change that is
// meant to change the format updates tests/data/guard/sha256sums.txt in the same commit.
//
// The stub is a fixed PE fixture rather than the real viewer, so that the guard watches the
// pipeline (option files, icon replacement, transform, packer, trailer, Autorun.inf) and
// not the viewer's own code, which changes for reasons of its own.
#include <cstdio>
#include <map>

#include "convert/icon_replace.h"
#include "convert/output_builder.h"
#include "platform/system.h"
#include "test_support.h"

namespace folio {
namespace {

const std::filesystem::path kData = FOLIO_TEST_DATA;

std::string sha256Of(const std::filesystem::path& file) {
    std::string command = "sha256sum '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    char buffer[128] = {};
    std::string line = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
    ::pclose(pipe);
    return line.substr(0, line.find(' '));
}

std::map<std::string, std::string> storedSums() {
    std::map<std::string, std::string> sums;
    std::string text = test::readText(kData / "guard" / "sha256sums.txt");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::size_t space = line.find("  ");
        if (space != std::string::npos) sums[line.substr(space + 2)] = line.substr(0, space);
    }
    return sums;
}

struct GuardCase {
    const char* name;       // the output's file name, also its key in the sums file
    const char* source;     // under the test data folder
    void (*configure)(BuildSettings&);
};

void plain(BuildSettings&) {}

void textWatermarkAndViewerOptions(BuildSettings& s) {
    s.viewer.titleText = "-年度报告（内部）";
    s.viewer.fileNameInTitle = true;
    s.viewer.fullScreen = true;
    s.viewer.contextMenu = true;
    s.viewer.openWebOnClose = true;
    s.viewer.webAddress = "https://example.org/谢谢";
    WatermarkSettings& w = s.watermark;
    w.kind = WatermarkKind::Text;
    w.text = "内部资料 Draft";
    w.left = "12";
    w.top = "34";
    w.everySeconds = "30";
    w.hideAfterSeconds = "7";
    w.transparentBackground = true;
    w.font.name = "微软雅黑";
    w.font.size = 28;
    w.font.height = heightFromSize(28, 96);
    w.font.style = kBold | kItalic;
    w.font.color = 0x000000C0;
    w.font.charset = 134;
    w.backgroundColor = 0x00E0FFFF;
    w.positionMode = 1;
    w.periodic = true;
    w.horizontalIndex = 1;
    w.verticalIndex = 2;
}

void everythingWithImageWatermark(BuildSettings& s) {
    s.viewer.titleText = "-产品手册";
    s.before = {true, kData / "logo" / "before.jpg", true, true, "4", false, true};
    s.after = {true, kData / "logo" / "after.png", false, false, "3", true, false};
    s.watermark.kind = WatermarkKind::Image;
    s.watermark.imageFile = kData / "watermark" / "mark.jpg";
    s.watermark.imageLeft = "40";
    s.watermark.imageTop = "60";
    s.watermark.imageTransparency = 128;
    s.icon = {true, kData / "four.ico"};
    s.autorun = true;
}

const GuardCase kCases[] = {
    {"Report.exe", "cli/Report.final.pdf", plain},
    {"报告.exe", "cli/Report.final.pdf", textWatermarkAndViewerOptions},
    {"Manual.exe", "guard/manual.pdf", everythingWithImageWatermark},
};

class OutputChecksumGuard : public test::ScratchTest {};

TEST_F(OutputChecksumGuard, EveryKindOfSettingGivesTheStoredBytes) {
    const std::map<std::string, std::string> expected = storedSums();
    const test::Bytes stub = test::readAll(kData / "pe" / "with_icon.exe");
    ASSERT_FALSE(stub.empty());

    BuildEnvironment environment;
    environment.extractStub = [&](const std::filesystem::path& output) {
        test::writeAll(output, stub);
        return Status();
    };
    environment.replaceIcon = [](const std::filesystem::path& exe, const std::filesystem::path& icon) {
        Status replaced = ReplaceMainIcon(exe, icon);
        EXPECT_TRUE(replaced) << "the icon case must really replace the icon";
        return replaced;
    };
    environment.newGuid = [] { return NewGuidText(); };

    // The option files saved in a working folder (the converter) or packed from memory
    // (folioexe-cli): the same bytes, and from memory nothing in the temporary folder.
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "option files in memory" : "option files in a working folder");
        const std::filesystem::path temp = dir / (inMemory ? "tmp-memory" : "tmp");
        std::filesystem::create_directories(temp);
        environment.tempFolder = [temp] { return temp.string() + "/"; };
        environment.optionFilesInMemory = inMemory;
        for (const GuardCase& c : kCases) {
            SCOPED_TRACE(c.name);
            // Each output in a folder of its own, as the autorun option lays it out.
            std::filesystem::path folder = dir / (inMemory ? "out-memory" : "out") / c.name;
            std::filesystem::create_directories(folder);
            BuildRequest request;
            request.source = kData / c.source;
            request.output = folder / c.name;
            request.settings = initialBuildSettings();
            request.settings.codePage = 936;
            c.configure(request.settings);

            test::RecordingView view;
            BuildProgress progress{&view};
            BuildObserver observer;
            BuildOutcome outcome = BuildOutput(request, progress, observer, environment);
            ASSERT_TRUE(outcome.built) << outcome.status.message();

            std::vector<std::pair<std::string, std::filesystem::path>> files = {{c.name, request.output}};
            if (request.settings.autorun) files.push_back({std::string(c.name) + "/Autorun.inf", folder / "Autorun.inf"});
            for (const auto& [key, file] : files) {
                // On a mismatch the message carries the sums-file line of what was built.
                const std::string actual = sha256Of(file);
                auto stored = expected.find(key);
                const std::string want = stored == expected.end() ? std::string("(none stored)") : stored->second;
                EXPECT_EQ(actual, want) << "built: " << actual << "  " << key;
            }
            if (inMemory) {
                EXPECT_TRUE(outcome.workingFolder.empty());
            }
        }
        if (inMemory) {
            EXPECT_TRUE(std::filesystem::is_empty(temp));
        }
    }
}

}  // namespace
}  // namespace folio
