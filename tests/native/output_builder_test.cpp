#include <regex>

#include "format/container_reader.h"
#include "convert/output_builder.h"
#include "platform/system.h"
#include "test_support.h"

namespace folio {
namespace {

using test::Bytes;
using test::readAll;
using test::writeAll;

class RecordingObserver : public BuildObserver {
public:
    void stage(BuildStage s, const std::string& text) override {
        stages.push_back(s);
        if (s == BuildStage::Named) name = text;
        if (hook) hook(s);
    }
    std::vector<BuildStage> stages;
    std::string name;
    std::function<void(BuildStage)> hook;
};

class BuilderTest : public test::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        temp = dir / "tmp";
        std::filesystem::create_directories(temp);
        std::filesystem::create_directories(dir / "out");
        stub = test::randomBytes(4096, 77);
        environment.extractStub = [this](const std::filesystem::path& output) {
            writeAll(output, stub);
            return true;
        };
        environment.tempFolder = [this] { return temp.string() + "/"; };
        environment.newGuid = [] { return NewGuidText(); };
        document = test::randomBytes(200000, 5);
        writeAll(dir / "Report.final.pdf", document);
        request.source = dir / "Report.final.pdf";
        request.output = dir / "out" / "Report.exe";
        request.settings = initialBuildSettings();
        request.settings.codePage = 936;
    }

    BuildOutcome run() { return BuildOutput(request, progress, observer, environment); }

    std::vector<std::string> archiveNames() {
        ContainerReader reader(request.output);
        EXPECT_TRUE(reader.ok()) << reader.error();
        std::vector<std::string> names;
        for (const ArchiveEntry& e : reader.layout().entries) names.push_back(e.name);
        return names;
    }

    std::filesystem::path temp;
    Bytes stub, document;
    BuildEnvironment environment;
    BuildRequest request;
    test::RecordingView view;
    BuildProgress progress{&view};
    RecordingObserver observer;
};

TEST_F(BuilderTest, BuildsAContainerThatRestoresTheDocument) {
    BuildOutcome outcome = run();
    ASSERT_TRUE(outcome.built) << outcome.error;
    EXPECT_TRUE(progress.stubWritten && progress.buildResult && !progress.cancel);
    EXPECT_EQ(observer.name, "Report.exe");
    EXPECT_EQ(observer.stages, (std::vector<BuildStage>{BuildStage::Preparing, BuildStage::Named, BuildStage::MaximumSet,
                                                        BuildStage::BeforeDocument, BuildStage::BeforeArchive,
                                                        BuildStage::BeforeTrailer, BuildStage::BeforeCleanup,
                                                        BuildStage::Finished}));
    ContainerReader reader(request.output);
    ASSERT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ(reader.layout().documentOffset, stub.size());
    ASSERT_TRUE(reader.restoreDocument(dir / "restored.pdf"));
    EXPECT_EQ(readAll(dir / "restored.pdf"), document);
    Bytes whole = readAll(request.output);
    EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 4096), stub);
    auto main = reader.readEntry("option\\winsetbrower.dll");
    ASSERT_TRUE(main);
    EXPECT_EQ(std::string(main->begin(), main->end()), "~~~~~.pdf\r\n0\r\n0\r\n");
    auto viewer = reader.readEntry("option\\winoptions.dll");
    ASSERT_TRUE(viewer);
    // The default title in code page 936, then the reserved "0".
    EXPECT_EQ(std::string(viewer->begin(), viewer->begin() + 24),
              "-\xCE\xAA\xC4\xFA\xCC\xE1\xB9\xA9\xD3\xD0\xD3\xC3\xB5\xC4\xD6\xAA\xCA\xB6\r\n0\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "Autorun.inf"));
    // 200,000 bytes of document and 17 + 3 + 59 bytes of option files: 195.39 units.
    EXPECT_EQ(progress.progressMaximum, 195);
    EXPECT_GE(view.position, 190);
}

TEST_F(BuilderTest, WorkingFolderIsFreshAndGoneWhileTheSharedParentStays) {
    BuildOutcome first = run();
    BuildOutcome second = run();
    ASSERT_TRUE(first.built && second.built);
    EXPECT_NE(first.workingFolder, second.workingFolder);
    for (const auto& outcome : {first, second}) {
        EXPECT_EQ(outcome.workingFolder.parent_path(), temp / "kestrix" / "temp");
        EXPECT_TRUE(std::regex_match(outcome.workingFolder.filename().string(),
                                     std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})")));
        EXPECT_FALSE(std::filesystem::exists(outcome.workingFolder));
    }
    EXPECT_TRUE(std::filesystem::is_directory(temp / "kestrix" / "temp"));
}

TEST_F(BuilderTest, ArchiveOrderPutsTheAfterImageBeforeTheBeforeImage) {
    writeAll(dir / "end.JPG", test::randomBytes(3000, 1));
    writeAll(dir / "start.png", test::randomBytes(2000, 2));
    request.settings.after.show = true;
    request.settings.after.file = dir / "end.JPG";
    request.settings.before.show = true;
    request.settings.before.file = dir / "start.png";
    ASSERT_TRUE(run().built);
    EXPECT_EQ(archiveNames(), (std::vector<std::string>{"option\\winsetbrower.dll", "option\\wateroptions.dll",
                                                         "option\\winoptions.dll", "option\\2.JPG", "option\\trmack2.dll",
                                                         "option\\1.png", "option\\trmack1.dll"}));
    ContainerReader reader(request.output);
    EXPECT_EQ(reader.readEntry("option\\2.JPG"), std::optional<Bytes>(readAll(dir / "end.JPG")));
    EXPECT_EQ(reader.readEntry("option\\1.png"), std::optional<Bytes>(readAll(dir / "start.png")));
    auto main = reader.readEntry("option\\winsetbrower.dll");
    EXPECT_EQ(std::string(main->begin(), main->end()), "~~~~~.pdf\r\n1\r\n1\r\n");
    auto after = reader.readEntry("option\\trmack2.dll");
    EXPECT_EQ(std::string(after->begin(), after->end()), "option\\2.JPG\r\n0\r\n1\r\n3\r\n0\r\n0\r\n");
}

TEST_F(BuilderTest, ImageWatermarkStandsBeforeItsOptionFile) {
    writeAll(dir / "mark.jpg", test::randomBytes(500, 3));
    request.settings.watermark.kind = WatermarkKind::Image;
    request.settings.watermark.imageFile = dir / "mark.jpg";
    ASSERT_TRUE(run().built);
    EXPECT_EQ(archiveNames(), (std::vector<std::string>{"option\\winsetbrower.dll", "option\\wateroptionimage.dll",
                                                         "option\\wateroptions.dll", "option\\winoptions.dll"}));
}

TEST_F(BuilderTest, MissingOrPlaceholderImagesAreNotPacked) {
    request.settings.after.show = true;
    request.settings.after.file = dir / "deleted.jpg";
    request.settings.before.show = true;
    request.settings.before.file = "请单击右键选择图像文件";
    request.settings.watermark.kind = WatermarkKind::Image;
    request.settings.watermark.imageFile = dir;  // a folder is not a picture
    request.settings.icon.replace = true;
    request.settings.icon.file = dir / "missing.ico";
    bool iconCalled = false;
    environment.replaceIcon = [&](const std::filesystem::path&, const std::filesystem::path&) { iconCalled = true; };
    ASSERT_TRUE(run().built);
    EXPECT_FALSE(iconCalled);
    EXPECT_EQ(archiveNames(), (std::vector<std::string>{"option\\winsetbrower.dll", "option\\wateroptions.dll",
                                                         "option\\winoptions.dll"}));
    ContainerReader reader(request.output);
    auto water = reader.readEntry("option\\wateroptions.dll");
    EXPECT_EQ(std::string(water->begin(), water->end()), "0\r\n");
}

TEST_F(BuilderTest, IconErrorsAreIgnored) {
    writeAll(dir / "my.ico", {0, 0, 1, 0});
    request.settings.icon.replace = true;
    request.settings.icon.file = dir / "my.ico";
    int calls = 0;
    environment.replaceIcon = [&](const std::filesystem::path& exe, const std::filesystem::path& icon) {
        ++calls;
        EXPECT_EQ(exe, request.output);
        EXPECT_EQ(icon, dir / "my.ico");
        throw std::runtime_error("Resource update error: broken");
    };
    EXPECT_TRUE(run().built);
    EXPECT_EQ(calls, 1);
}

TEST_F(BuilderTest, CancelDuringTheDocumentCopyLeavesNothing) {
    request.settings.autorun = true;
    view.onPump = [&] { progress.cancel = true; };
    BuildOutcome outcome = run();
    EXPECT_FALSE(outcome.built);
    EXPECT_TRUE(outcome.error.empty());
    EXPECT_TRUE(progress.cancel);
    EXPECT_FALSE(progress.buildResult);
    EXPECT_FALSE(std::filesystem::exists(request.output));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "Autorun.inf"));
    EXPECT_FALSE(std::filesystem::exists(outcome.workingFolder));
}

TEST_F(BuilderTest, FailedAppendStillWritesTheAutorunFile) {
    request.settings.autorun = true;
    request.source = dir / "gone.pdf";
    BuildOutcome outcome = run();
    EXPECT_FALSE(outcome.built);
    EXPECT_TRUE(progress.stubWritten);
    EXPECT_FALSE(progress.buildResult);
    EXPECT_FALSE(std::filesystem::exists(request.output));
    EXPECT_EQ(test::readText(dir / "out" / "Autorun.inf"), "[AutoRun]\r\nicon=Report.exe,0\r\nopen=Report.exe\r\n");
}

TEST_F(BuilderTest, StubNotExtractedLeavesNoOutput) {
    writeAll(request.output, {'o', 'l', 'd'});
    environment.extractStub = [](const std::filesystem::path&) { return false; };
    BuildOutcome outcome = run();
    EXPECT_FALSE(outcome.built);
    EXPECT_FALSE(progress.stubWritten);
    EXPECT_FALSE(std::filesystem::exists(request.output));
    EXPECT_FALSE(std::filesystem::exists(outcome.workingFolder));
}

TEST_F(BuilderTest, ErrorsMidBuildRemoveEverythingAndReportNotBuilt) {
    writeAll(dir / "start.png", test::randomBytes(100, 4));
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    for (const Case& c : {
             // The picture becomes unreadable after it was chosen: packing it fails.
             Case{"unreadable picture",
                  [this] {
                      request.settings.before.show = true;
                      request.settings.before.file = dir / "start.png";
                      observer.hook = [this](BuildStage s) {
                          if (s != BuildStage::BeforeArchive) return;
                          std::filesystem::remove(dir / "start.png");
                          std::filesystem::create_directory(dir / "start.png");
                      };
                  }},
             Case{"error raised by the dialog",
                  [this] {
                      observer.hook = [](BuildStage s) {
                          if (s == BuildStage::BeforeTrailer) throw std::runtime_error("dialog gone");
                      };
                  }},
         }) {
        std::filesystem::remove_all(dir / "start.png");
        writeAll(dir / "start.png", test::randomBytes(100, 4));
        observer.hook = nullptr;
        c.arrange();
        BuildOutcome outcome = run();
        EXPECT_FALSE(outcome.built) << c.what;
        EXPECT_FALSE(outcome.error.empty()) << c.what;
        EXPECT_FALSE(progress.stubWritten) << c.what;
        EXPECT_FALSE(std::filesystem::exists(request.output)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(outcome.workingFolder)) << c.what;
        EXPECT_EQ(observer.stages.back(), BuildStage::Finished) << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_directory(temp / "kestrix" / "temp"));
}

TEST_F(BuilderTest, UnwritableTemporaryFolderFailsTheBuild) {
    writeAll(dir / "afile", {1});
    environment.tempFolder = [this] { return (dir / "afile").string(); };
    BuildOutcome outcome = run();
    EXPECT_FALSE(outcome.built);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_FALSE(progress.stubWritten);
    EXPECT_FALSE(std::filesystem::exists(request.output));
}

TEST_F(BuilderTest, EmptyGuidNeverMakesTheSharedFolderTheWorkingFolder) {
    std::filesystem::create_directories(temp / "kestrix" / "temp");
    writeAll(temp / "kestrix" / "temp" / "other-build.txt", {1});
    environment.newGuid = [] { return std::string(); };
    BuildOutcome outcome = run();
    EXPECT_FALSE(outcome.built);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_FALSE(progress.stubWritten);
    EXPECT_TRUE(std::filesystem::exists(temp / "kestrix" / "temp" / "other-build.txt"));
    EXPECT_FALSE(std::filesystem::exists(request.output));

    // A generator that fails once is asked again.
    int calls = 0;
    environment.newGuid = [&calls] { return ++calls == 1 ? std::string() : NewGuidText(); };
    EXPECT_TRUE(run().built);
    EXPECT_TRUE(std::filesystem::exists(temp / "kestrix" / "temp" / "other-build.txt"));
}

}  // namespace
}  // namespace folio
