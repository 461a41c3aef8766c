#include <csignal>
#include <cstring>
#include <optional>
#include <regex>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "format/compressfunction.h"
#include "format/container_reader.h"
#include "convert/output_builder.h"
#include "format/option_files.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/text.h"
#include "pdf_fixture.h"
#include "test_support.h"
#include "format/viewer_settings.h"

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
            return Status();
        };
        environment.tempFolder = [this] { return temp.string() + "/"; };
        environment.newGuid = [] { return NewGuidText(); };
        const std::string pdf = test::pdfOfSize(200000, 5);
        document.assign(pdf.begin(), pdf.end());
        writeAll(dir / "Report.final.pdf", document);
        request.source = dir / "Report.final.pdf";
        request.output = dir / "out" / "Report.exe";
        request.settings = initialBuildSettings();
        request.settings.codePage = 936;
    }

    BuildOutcome run() { return BuildOutput(request, progress, observer, environment); }

    // Back to a build that succeeds, after a case that arranged a failure: the document
    // in place, the stub written, no hooks.
    void restoreSucceedingBuild() {
        writeAll(request.source, document);
        environment.extractStub = [this](const std::filesystem::path& output) {
            writeAll(output, stub);
            return Status();
        };
        observer.hook = nullptr;
        view.onPump = nullptr;
        view.position = 0;
    }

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
    ASSERT_TRUE(outcome.built) << outcome.status.message();
    EXPECT_TRUE(outcome.stubWritten && outcome.buildResult && !progress.cancel);
    EXPECT_EQ(observer.name, "Report.exe");
    EXPECT_EQ(observer.stages, (std::vector<BuildStage>{BuildStage::Preparing, BuildStage::Named, BuildStage::MaximumSet,
                                                        BuildStage::BeforeDocument, BuildStage::BeforeArchive,
                                                        BuildStage::BeforeTrailer, BuildStage::BeforeCleanup,
                                                        BuildStage::BeforeCommit, BuildStage::Finished}));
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
    environment.replaceIcon = [&](const std::filesystem::path&, const std::filesystem::path&) {
        iconCalled = true;
        return Status();
    };
    ASSERT_TRUE(run().built);
    EXPECT_FALSE(iconCalled);
    EXPECT_EQ(archiveNames(), (std::vector<std::string>{"option\\winsetbrower.dll", "option\\wateroptions.dll",
                                                         "option\\winoptions.dll"}));
    ContainerReader reader(request.output);
    auto water = reader.readEntry("option\\wateroptions.dll");
    EXPECT_EQ(std::string(water->begin(), water->end()), "0\r\n");
}

TEST_F(BuilderTest, AFailedIconIsReportedAndTheOutputStandsWithTheViewersIcon) {
    writeAll(dir / "my.ico", {0, 0, 1, 0});
    request.settings.icon.replace = true;
    request.settings.icon.file = dir / "my.ico";
    request.settings.autorun = true;
    int calls = 0;
    environment.replaceIcon = [&](const std::filesystem::path& exe, const std::filesystem::path& icon) {
        ++calls;
        // The output under construction, beside the output and named after it.
        EXPECT_EQ(exe.parent_path(), request.output.parent_path());
        EXPECT_EQ(exe.filename().string().rfind("Report.exe.", 0), 0u);
        EXPECT_EQ(icon, dir / "my.ico");
        return Status::failed("Resource update error: broken");
    };
    const BuildOutcome outcome = run();
    EXPECT_EQ(calls, 1);
    // The user asked for an icon and learns that it was not applied.
    EXPECT_FALSE(outcome.built);
    EXPECT_EQ(outcome.status.message(),
              "the chosen icon could not be applied, the output has the viewer's own icon (Resource update error: broken)");
    // The output itself is complete, and so its Autorun.inf is there too.
    ContainerReader reader(request.output);
    ASSERT_TRUE(reader.ok()) << reader.error();
    ASSERT_TRUE(reader.restoreDocument(dir / "restored.pdf"));
    EXPECT_EQ(readAll(dir / "restored.pdf"), document);
    EXPECT_EQ(test::readText(dir / "out" / "Autorun.inf"), "[AutoRun]\r\nicon=Report.exe,0\r\nopen=Report.exe\r\n");
}

TEST_F(BuilderTest, AFailedBuildWritesNoAutorunFileAndKeepsTheEarlierOne) {
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    const std::string earlierAutorun = "[AutoRun]\r\nicon=earlier\r\n";
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"the document cannot be copied (an append returns false)",
         [this] {
             observer.hook = [this](BuildStage s) {
                 if (s == BuildStage::BeforeDocument) std::filesystem::remove(request.source);
             };
         }},
        {"the stub cannot be written", [this] { environment.extractStub = [](const std::filesystem::path&) { return Status::failed("no stub"); }; }},
        {"an error ends the build",
         [this] {
             observer.hook = [](BuildStage s) {
                 if (s == BuildStage::BeforeTrailer) throw std::runtime_error("dialog gone");
             };
         }},
        {"the source is refused", [this] { writeAll(request.source, test::randomBytes(2000, 3, 'a', 'z')); }},
        {"cancelled", [this] { view.onPump = [this] { progress.cancel = true; }; }},
    };
    request.settings.autorun = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool earlierOutput : {false, true}) {
            SCOPED_TRACE(earlierOutput ? "over an earlier output" : "no earlier output");
            std::filesystem::remove(request.output);
            std::filesystem::remove(dir / "out" / "Autorun.inf");
            if (earlierOutput) {
                writeAll(request.output, earlier);
                test::writeText(dir / "out" / "Autorun.inf", earlierAutorun);
            }
            restoreSucceedingBuild();
            c.arrange();
            const BuildOutcome outcome = run();
            EXPECT_FALSE(outcome.built);
            if (earlierOutput) {
                EXPECT_EQ(readAll(request.output), earlier);
                EXPECT_EQ(test::readText(dir / "out" / "Autorun.inf"), earlierAutorun);
            } else {
                EXPECT_FALSE(std::filesystem::exists(request.output));
                EXPECT_FALSE(std::filesystem::exists(dir / "out" / "Autorun.inf"));
            }
        }
    }
}

TEST_F(BuilderTest, AnAutorunFileThatCannotBeWrittenIsAFailureWithItsReason) {
    request.settings.autorun = true;
    std::filesystem::create_directory(dir / "out" / "Autorun.inf");  // a folder takes its name
    const BuildOutcome outcome = run();
    EXPECT_FALSE(outcome.built);
    EXPECT_EQ(outcome.status.message(), "Autorun.inf could not be written beside the output (Is a directory)");
    EXPECT_TRUE(ContainerReader(request.output).ok()) << "the output itself is complete";
}

TEST_F(BuilderTest, CancelDuringTheDocumentCopyLeavesNothing) {
    request.settings.autorun = true;
    view.onPump = [&] { progress.cancel = true; };
    BuildOutcome outcome = run();
    EXPECT_FALSE(outcome.built);
    EXPECT_TRUE(outcome.status.ok());
    EXPECT_TRUE(progress.cancel);
    EXPECT_FALSE(outcome.buildResult);
    EXPECT_FALSE(std::filesystem::exists(request.output));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "Autorun.inf"));
    EXPECT_FALSE(std::filesystem::exists(outcome.workingFolder));
}

TEST_F(BuilderTest, StubNotExtractedLeavesNoOutput) {
    environment.extractStub = [](const std::filesystem::path&) { return Status::failed("no stub"); };
    BuildOutcome outcome = run();
    EXPECT_FALSE(outcome.built);
    EXPECT_FALSE(outcome.stubWritten);
    EXPECT_FALSE(outcome.status.message().empty());
    EXPECT_FALSE(std::filesystem::exists(request.output));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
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
        EXPECT_FALSE(outcome.status.message().empty()) << c.what;
        EXPECT_FALSE(outcome.stubWritten) << c.what;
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
    EXPECT_FALSE(outcome.status.message().empty());
    EXPECT_FALSE(outcome.stubWritten);
    EXPECT_FALSE(std::filesystem::exists(request.output));
}

TEST_F(BuilderTest, EmptyGuidNeverMakesTheSharedFolderTheWorkingFolder) {
    std::filesystem::create_directories(temp / "kestrix" / "temp");
    writeAll(temp / "kestrix" / "temp" / "other-build.txt", {1});
    environment.newGuid = [] { return std::string(); };
    BuildOutcome outcome = run();
    EXPECT_FALSE(outcome.built);
    EXPECT_FALSE(outcome.status.message().empty());
    EXPECT_FALSE(outcome.stubWritten);
    EXPECT_TRUE(std::filesystem::exists(temp / "kestrix" / "temp" / "other-build.txt"));
    EXPECT_FALSE(std::filesystem::exists(request.output));

    // A generator that fails once is asked again.
    int calls = 0;
    environment.newGuid = [&calls] { return ++calls == 1 ? std::string() : NewGuidText(); };
    EXPECT_TRUE(run().built);
    EXPECT_TRUE(std::filesystem::exists(temp / "kestrix" / "temp" / "other-build.txt"));
}

// The files in the output folder besides the output: a build leaves no temporary file behind.
std::vector<std::string> leftovers(const std::filesystem::path& folder, const std::filesystem::path& output) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path() != output) names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(BuilderTest, SourcesThatAreNoReadablePdfAreRefusedBeforeAnythingIsWritten) {
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    auto junkThen = [](std::size_t junk, const std::string& rest) {
        Bytes bytes = test::randomBytes(junk, 9, 'a', 'z');
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    };
    std::filesystem::create_directory(dir / "folder.pdf");
    ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
    writeAll(dir / "empty.pdf", {});
    writeAll(dir / "text.pdf", junkThen(300, "no header here"));
    writeAll(dir / "late.pdf", junkThen(1020, "%PDF-1.4\n"));  // the header ends past byte 1,024
    writeAll(dir / "junk-first.pdf", junkThen(1019, test::pdfCarrying("late")));
    // Start like a PDF, yet the viewer could not show them: nothing but the header, and a
    // document cut off before its pages.
    test::writeText(dir / "header-only.pdf", "%PDF-1.7\n");
    test::writeText(dir / "cut.pdf", test::pdfCutBeforeItsPages());
    struct Case {
        std::filesystem::path source;
        const char* reason;  // nullptr: accepted
    } cases[] = {
        {dir / "gone.pdf", "the source cannot be opened (No such file or directory)"},
        {dir / "folder.pdf", "the source cannot be opened (Is a directory)"},
        {dir / "pipe.pdf", "the source is not a file"},  // opening it must not wait for a writer
        {"/dev/null", "the source is not a file"},
        {dir / "empty.pdf", "the source is empty, not a PDF"},
        {dir / "text.pdf", "the source is not a PDF (no %PDF- in its first 1,024 bytes)"},
        {dir / "late.pdf", "the source is not a PDF (no %PDF- in its first 1,024 bytes)"},
        {dir / "header-only.pdf", "the source cannot be opened as a PDF (no objects found)"},
        {dir / "cut.pdf", "the source has no pages"},
        // The output itself, by another spelling and through a second name.
        {dir / "out" / ".." / "out" / "Report.exe", "the source is the output itself"},
        {dir / "linked.exe", "the source is the output itself"},
        {dir / "junk-first.pdf", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.string());
        writeAll(request.output, earlier);
        std::filesystem::remove(dir / "linked.exe");
        std::filesystem::create_hard_link(request.output, dir / "linked.exe");
        request.source = c.source;
        int stubs = 0;
        environment.extractStub = [&](const std::filesystem::path& output) {
            ++stubs;
            writeAll(output, stub);
            return Status();
        };
        BuildOutcome outcome = run();
        EXPECT_EQ(leftovers(dir / "out", request.output), std::vector<std::string>{});
        if (!c.reason) {
            EXPECT_TRUE(outcome.built);
            EXPECT_TRUE(ContainerReader(request.output).ok());
            continue;
        }
        EXPECT_FALSE(outcome.built);
        EXPECT_EQ(outcome.status.message(), c.reason);
        EXPECT_FALSE(outcome.stubWritten);
        EXPECT_EQ(stubs, 0);
        EXPECT_EQ(readAll(request.output), earlier) << "the earlier output is untouched";
    }
}

TEST_F(BuilderTest, AFailedOrCancelledRebuildKeepsTheEarlierOutput) {
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    writeAll(dir / "start.png", test::randomBytes(100, 4));
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"the stub cannot be written", [this] { environment.extractStub = [](const std::filesystem::path&) { return Status::failed("no stub"); }; }},
        {"the document goes away",
         [this] {
             observer.hook = [this](BuildStage s) {
                 if (s == BuildStage::BeforeDocument) std::filesystem::remove(request.source);
             };
         }},
        {"a picture becomes unreadable",
         [this] {
             request.settings.before.show = true;
             request.settings.before.file = dir / "start.png";
             observer.hook = [this](BuildStage s) {
                 if (s == BuildStage::BeforeArchive) std::filesystem::remove(dir / "start.png");
             };
         }},
        {"cancelled during the copy", [this] { view.onPump = [this] { progress.cancel = true; }; }},
        {"cancelled at the last moment",
         [this] {
             observer.hook = [this](BuildStage s) {
                 if (s == BuildStage::BeforeCommit) progress.cancel = true;
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(request.output, earlier);
        writeAll(dir / "start.png", test::randomBytes(100, 4));
        restoreSucceedingBuild();
        request.settings.before.show = false;
        c.arrange();
        BuildOutcome outcome = run();
        EXPECT_FALSE(outcome.built);
        EXPECT_EQ(readAll(request.output), earlier);
        EXPECT_EQ(leftovers(dir / "out", request.output), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(outcome.workingFolder));
        if (progress.cancel) EXPECT_EQ(outcome.status.message(), "");
        else EXPECT_FALSE(outcome.status.message().empty());
    }
}

TEST_F(BuilderTest, WhatIsNotAFileAtTheOutputPathIsNeverRemoved) {
    std::filesystem::create_directory(request.output);  // an empty folder named like the output
    for (bool autorun : {false, true}) {
        request.settings.autorun = autorun;
        BuildOutcome outcome = run();
        EXPECT_FALSE(outcome.built);
        EXPECT_EQ(outcome.status.message(), "a folder stands at the output path");
        EXPECT_TRUE(std::filesystem::is_directory(request.output));
        EXPECT_EQ(leftovers(dir / "out", request.output), std::vector<std::string>{});
    }
}

// A process that holds a file as a running build does, until it is killed.
class HoldingProcess {
public:
    explicit HoldingProcess(const std::filesystem::path& file) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            FileHold hold(file);
            char answer = hold.held() ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        held_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~HoldingProcess() { kill(); }
    bool held() const { return held_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

TEST_F(BuilderTest, TemporaryOutputsOfAKilledBuildGoWithTheNextBuildOfTheSameOutput) {
    const std::filesystem::path out = dir / "out";
    // Left by builds that were killed, and by one that is still running.
    const std::vector<std::string> leftovers = {"Report.exe.0123abcd.tmp", "Report.exe.deadbeef.tmp"};
    const std::string running = "Report.exe.89abcdef.tmp";
    // Not of this output's naming, or not files: never removed.
    const std::vector<std::string> others = {"Report.exe.0123ABCD.tmp", "Report.exe.0123abc.tmp", "Report.exe.0123abcd.tmp.bak",
                                             "Other.exe.01234567.tmp", "xReport.exe.01234567.tmp", "Report.exe.tmp",
                                             "Report.exe.0123abcg.tmp"};
    for (const auto& name : leftovers) writeAll(out / name, stub);
    for (const auto& name : others) writeAll(out / name, stub);
    writeAll(out / running, stub);
    std::filesystem::create_directory(out / "Report.exe.fedcba98.tmp");
    writeAll(out / "Report.exe.fedcba98.tmp" / "inside", stub);
    std::filesystem::create_symlink(out / "Other.exe.01234567.tmp", out / "Report.exe.76543210.tmp");

    HoldingProcess build(out / running);
    ASSERT_TRUE(build.held());
    ASSERT_TRUE(run().built);
    for (const auto& name : leftovers) EXPECT_FALSE(std::filesystem::exists(out / name)) << name;
    for (const auto& name : others) EXPECT_EQ(readAll(out / name), stub) << name;
    EXPECT_EQ(readAll(out / running), stub) << "a running build's file stays";
    EXPECT_EQ(readAll(out / "Report.exe.fedcba98.tmp" / "inside"), stub);
    EXPECT_TRUE(std::filesystem::is_symlink(out / "Report.exe.76543210.tmp"));

    // Once that build is killed, its file is a leftover like the others.
    build.kill();
    ASSERT_TRUE(run().built);
    EXPECT_FALSE(std::filesystem::exists(out / running));
    for (const auto& name : others) EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
}

// Whether the bytes are UTF-8 that no cut split.
bool wholeUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

TEST_F(BuilderTest, TheTemporaryNameFitsWhereverTheOutputsNameFits) {
    const std::string han = "\xE8\xAF\xB4";  // 说, 3 bytes in UTF-8
    struct Case {
        std::string stem;  // the output is stem + ".exe"
    } cases[] = {
        {std::string(237, 'a')},               // 241 bytes: still room for the tag
        {std::string(238, 'a')},               // 242 bytes: one byte too many for it
        {std::string(251, 'a')},               // 255 bytes: the longest name there is
        {[&] { std::string s; for (int i = 0; i < 80; ++i) s += han; return s; }()},  // 244 bytes
        {[&] { std::string s; for (int i = 0; i < 83; ++i) s += han; return s; }()},  // 253 bytes
        {[&] { std::string s = "a"; for (int i = 0; i < 83; ++i) s += han; return s; }()},  // 254: cut inside a character
    };
    writeAll(dir / "my.ico", {0, 0, 1, 0});
    request.settings.icon.replace = true;
    request.settings.icon.file = dir / "my.ico";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stem.size() + 4) + " bytes");
        request.output = dir / "out" / (c.stem + ".exe");
        std::string temporary;
        environment.replaceIcon = [&](const std::filesystem::path& exe, const std::filesystem::path&) {
            temporary = exe.filename().string();
            return Status();
        };
        const BuildOutcome outcome = run();
        EXPECT_TRUE(outcome.built) << outcome.status.message();
        EXPECT_TRUE(ContainerReader(request.output).ok());
        EXPECT_LE(temporary.size(), 255u);
        EXPECT_TRUE(wholeUtf8(temporary)) << temporary;
        EXPECT_TRUE(std::regex_search(temporary, std::regex(R"(\.[0-9a-f]{8}\.tmp$)"))) << temporary;
        const std::string prefix = temporary.substr(0, temporary.size() - 13);
        EXPECT_EQ((c.stem + ".exe").rfind(prefix, 0), 0u) << "begins like the output's name";
        EXPECT_EQ(leftovers(dir / "out", request.output), std::vector<std::string>{});
        std::filesystem::remove(request.output);
    }
}

TEST_F(BuilderTest, ADocumentIsCopiedWholeWhateverSizeTheSystemReports) {
    // A file in /proc reads as a PDF and reports 0 bytes: a process's command line.
    std::vector<std::string> words = {test::pdfCarrying("the document that reports no size"), "60"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, argv.data(), environ), 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{child};
    const std::filesystem::path proc = "/proc/" + std::to_string(child) + "/cmdline";
    std::string expected;
    for (const auto& w : words) expected += w + '\0';
    // Until the new program has started, the file shows this one's command line.
    for (int i = 0; i < 500 && test::readText(proc) != expected; ++i) ::usleep(10000);
    ASSERT_EQ(test::readText(proc), expected);
    ASSERT_EQ(std::filesystem::file_size(proc), 0u);

    std::filesystem::create_symlink(proc, dir / "reported-empty.pdf");
    request.source = dir / "reported-empty.pdf";
    const BuildOutcome outcome = run();
    ASSERT_TRUE(outcome.built) << outcome.status.message();
    ContainerReader reader(request.output);
    ASSERT_TRUE(reader.ok()) << reader.error();
    ASSERT_TRUE(reader.restoreDocument(dir / "restored.pdf"));
    EXPECT_EQ(test::readText(dir / "restored.pdf"), expected);
}

// The limit on file sizes stands in for a disk that fills up: writes past it fail with
// "File too large" as they would with "No space left on device".
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(BuilderTest, EveryAppendCountsAndFailuresNameTheSystemsReason) {
    ASSERT_TRUE(run().built);
    const std::uintmax_t size = std::filesystem::file_size(request.output);
    const Bytes earlier = readAll(request.output);
    struct Case {
        const char* what;
        std::uintmax_t limit;
        const char* reason;
    } cases[] = {
        {"the trailer filler", size - 100, "the output could not be written (File too large)"},
        {"the last byte of the trailer filler", size - 1, "the output could not be written (File too large)"},
        {"the document", stub.size() + 1000, "the document could not be copied into the output (File too large)"},
        {"the archive", stub.size() + document.size() + 10, "Write error in the archive: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildOutcome outcome;
        {
            FileSizeLimit limit(c.limit);
            outcome = run();
        }
        EXPECT_FALSE(outcome.built);
        EXPECT_EQ(outcome.status.message(), c.reason);
        EXPECT_EQ(readAll(request.output), earlier);
        EXPECT_EQ(leftovers(dir / "out", request.output), std::vector<std::string>{});
    }
}

TEST_F(BuilderTest, NoOutsideTextAddsOrSplitsALine) {
    // File names may hold "|", CR and LF on POSIX; the viewer splits lines at CR and LF
    // and directory lines at their first "|".
    const std::string evil = "a\r\n1\r\nhttp:x\r\n1";
    writeAll(dir / ("Report" + evil + ".pdf"), document);
    writeAll(dir / "end.b|1\nc", test::randomBytes(300, 6));
    writeAll(dir / "start.x|y", test::randomBytes(200, 7));
    request.source = dir / ("Report" + evil + ".pdf");
    request.settings.viewer.fileNameInTitle = true;
    request.settings.viewer.titleText = "-T";
    request.settings.after.show = true;
    request.settings.after.file = dir / "end.b|1\nc";
    request.settings.before.show = true;
    request.settings.before.file = dir / "start.x|y";
    const BuildOutcome outcome = run();
    ASSERT_TRUE(outcome.built) << outcome.status.message();

    ContainerReader reader(request.output);
    ASSERT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ(archiveNames(), (std::vector<std::string>{"option\\winsetbrower.dll", "option\\wateroptions.dll",
                                                         "option\\winoptions.dll", "option\\2.b_1_c", "option\\trmack2.dll",
                                                         "option\\1.x_y", "option\\trmack1.dll"}));
    auto lines = [&](const char* name) {
        auto bytes = reader.readEntry(name);
        EXPECT_TRUE(bytes) << name;
        if (!bytes) return Lines{};
        return splitOptionLines(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), 936);
    };
    const Lines viewerLines = lines("option\\winoptions.dll");
    ASSERT_EQ(viewerLines.size(), 6u);
    EXPECT_EQ(viewerLines[0], "Reporta  1  http:x  1-T");
    EXPECT_EQ(viewerLines[1], "0");
    EXPECT_EQ(lines("option\\winsetbrower.dll"), (Lines{"~~~~~.pdf", "1", "1"}));
    EXPECT_EQ(lines("option\\trmack2.dll").at(0), "option\\2.b_1_c");
    EXPECT_EQ(lines("option\\trmack1.dll").at(0), "option\\1.x_y");
    EXPECT_EQ(reader.readEntry("option\\2.b_1_c"), std::optional<Bytes>(readAll(dir / "end.b|1\nc")));
}

TEST_F(BuilderTest, ArchiveNamesAreInTheCodePageOfTheOptionFiles) {
    writeAll(dir / "end.\xC3\xA9", test::randomBytes(300, 6));  // end.é
    request.settings.codePage = 1252;
    request.settings.after.show = true;
    request.settings.after.file = dir / "end.\xC3\xA9";
    ASSERT_TRUE(run().built);
    ContainerReader reader(request.output);
    auto after = reader.readEntry("option\\trmack2.dll");
    ASSERT_TRUE(after);
    EXPECT_EQ(std::string(after->begin(), after->begin() + 10), "option\\2.\xE9");
    // The viewer looks the picture up under that very name.
    EXPECT_EQ(reader.readEntry("option\\2.\xE9"), std::optional<Bytes>(readAll(dir / "end.\xC3\xA9")));
}

// The code page travels in the output, so that a reader whose system has another one
// decodes the texts as they were written; outputs in the default code page (936) carry no
// such entry and keep every byte they had.
TEST_F(BuilderTest, TheCodePageTravelsInTheOutputUnlessItIsTheDefault) {
    struct Case {
        unsigned codePage;
        const char* title;
        const char* watermark;
        const char* picture;  // after-picture file name
        std::optional<std::string> entry;
    } cases[] = {
        {936, "-为您提供有用的知识", "机密", "封底.jpg", std::nullopt},
        {0, "-为您提供有用的知识", "机密", "end.jpg", std::nullopt},  // the system's, 936 here
        {1252, "-Bienvenue à bord", "Entwurf für Müller", "fin.\xC3\xA9", "1252\r\n"},
        {1251, "-Руководство", "Черновик", "конец.jpg", "1251\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        request.settings.codePage = c.codePage;
        request.settings.viewer.titleText = c.title;
        request.settings.watermark.kind = WatermarkKind::Text;
        request.settings.watermark.text = c.watermark;
        request.settings.after.show = true;
        request.settings.after.file = dir / pathFromUtf8(c.picture);
        writeAll(request.settings.after.file, test::randomBytes(300, 6));
        ASSERT_TRUE(run().built);

        ContainerReader reader(request.output);
        ASSERT_TRUE(reader.ok()) << reader.error();
        const std::vector<std::string> names = archiveNames();
        EXPECT_EQ(reader.find(kCodePageName) != nullptr, c.entry.has_value());
        if (c.entry) {
            EXPECT_EQ(names.back(), kCodePageName) << "the last entry";
            const auto bytes = reader.readEntry(kCodePageName);
            ASSERT_TRUE(bytes);
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.entry);
        }

        // Read back as the viewer reads it, on a system with any code page of its own.
        const unsigned codePage = textCodePageOf(reader);
        EXPECT_EQ(codePage, c.entry ? static_cast<unsigned>(std::stoi(*c.entry)) : 936u);
        auto lines = [&](const char* name) {
            const auto bytes = reader.readEntry(name);
            EXPECT_TRUE(bytes) << name;
            return splitOptionLines(bytes ? std::string(bytes->begin(), bytes->end()) : std::string(), codePage);
        };
        EXPECT_EQ(parseWindowOptions(lines(kWindowOptionName)).title, c.title);
        EXPECT_EQ(parseWatermarkOptions(lines(kWatermarkOptionName), codePage).text, c.watermark);
        const SplashOptions after = parseSplashOptions(lines(kAfterOptionName));
        EXPECT_EQ(reader.readEntry(toAnsi(after.imageName, codePage)),
                  std::optional<Bytes>(readAll(request.settings.after.file)));
    }
}

// What the code page entry may hold: a reader takes a whole number from 1 to 65535 and
// nothing else (0 then stands for the reader's own code page).
TEST_F(BuilderTest, ACodePageEntryThatNamesNoCodePageLeavesTheReadersOwn) {
    struct Case {
        const char* text;
        unsigned codePage;
    } cases[] = {
        {"1252\r\n", 1252}, {" 1251 ", 1251}, {"65001", 65001}, {"0\r\n", 0},
        {"70000\r\n", 0},   {"cp1252\r\n", 0}, {"", 0},       {"-936\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeAll(dir / "cp.dll", Bytes(c.text, c.text + std::strlen(c.text)));
        writeAll(request.output, stub);
        ASSERT_TRUE(AppendDocument(request.source, request.output, progress));
        const std::vector<std::string> archiveNames{kMainOptionName, kCodePageName};
        const std::vector<std::filesystem::path> files{dir / "cp.dll", dir / "cp.dll"};
        ASSERT_TRUE(AppendArchive(request.output, files, &archiveNames, progress, 936));
        ASSERT_TRUE(AppendTrailerFiller(request.output));
        ContainerReader reader(request.output);
        ASSERT_TRUE(reader.ok()) << reader.error();
        EXPECT_EQ(textCodePageOf(reader), c.codePage);
    }
}

}  // namespace
}  // namespace folio
