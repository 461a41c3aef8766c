// The Convert command: its checks and their follow-ups, the output folder field, and whole
// runs that build real Output EXE files through the progress dialog.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "format/container_reader.h"
#include "convert/failure_log_win.h"
#include "convert/workcompress_win.h"
#include "forms/scripted_dialogs.h"
#include "platform/file.h"
#include "sources/folder_scan_win.h"
#include "support/converter_windows.h"
#include "support/gui_support.h"
#include "support/timed_user.h"

namespace {

namespace fs = std::filesystem;

// Paths become UTF-8 so they compare as strings with list rows, log lines and the output field.
std::string u8(const fs::path& path) { return folio::utf8FromPath(path); }

// The log's lines are output paths, each followed by the reason it was not built.
constexpr const char* kReasonSeparator = "  \xE2\x80\x94 ";
// Takes the text before the separator. A line without one is kept whole, since find gives npos and
// substr(0, npos) takes everything.
std::vector<std::string> pathsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> paths;
    for (const std::string& line : lines) paths.push_back(line.substr(0, line.find(kReasonSeparator)));
    return paths;
}
// Takes the text after the separator, or an empty string when there is none. The result keeps one
// entry per line, aligned with pathsOf.
std::vector<std::string> reasonsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> reasons;
    for (const std::string& line : lines) {
        const std::size_t at = line.find(kReasonSeparator);
        reasons.push_back(at == std::string::npos ? std::string() : line.substr(at + std::strlen(kReasonSeparator)));
    }
    return reasons;
}

// A file held open without sharing, as a running program holds its EXE.
class HeldOpen {
public:
    // Share mode 0 refuses every other open while this object lives. OPEN_ALWAYS creates an empty
    // file if none exists, so the output path is occupied either way.
    explicit HeldOpen(const fs::path& file)
        : handle_(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr)) {}
    ~HeldOpen() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    // It is false when CreateFileW failed; tests assert it before relying on the lock.
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Each test builds sources under the scratch folder's "in" and outputs into its "out", through the
// converter windows the base class creates.
class ConvertCommandTest : public testsupport::ConverterWindowsTest {
protected:
    void SetUp() override {
        ConverterWindowsTest::SetUp();
        // Opening a folder is replaced by a recorder, so Button6 can be tested without a shell
        // window appearing.
        main_->convertPage.openFolder = [this](const fs::path& folder) { opened_.push_back(u8(folder)); };
        output_ = scratch_.path() / "out";
        fs::create_directories(output_);
    }
    // Writes a PDF-like file of the given size, with content chosen by the seed, and appends its
    // UTF-8 path to the source list. Distinct seeds give documents that can be told apart after
    // restoring.
    fs::path source(const std::string& relative, std::size_t size = 40 * 1024, unsigned seed = 1) {
        const fs::path path = testsupport::pdfFileIn(scratch_.path() / "in", relative, size, seed);
        main_->convertPage.sources.sourceList.Append(u8(path));
        return path;
    }
    // The field always gets the trailing backslash the converter's own folder picker writes.
    void chooseOutputFolder() { main_->convertPage.Edit2.setText(u8(output_) + "\\"); }
    // Convert, with the log window closed by the user whenever it comes up.
    void convert() {
        // Reset before each run, so a log shown by an earlier run does not count.
        logShown_ = false;
        // Polls until the log is visible, copies its lines before clicking its Button1, then
        // reports that it acted. Until then it returns false and keeps waiting.
        testsupport::TimedUser closer([this] {
            if (!log_->visible()) return false;
            logShown_ = true;
            logLines_ = log_->Memo1.lines();
            testsupport::click(log_->Button1);
            return true;
        });
        testsupport::click(main_->convertPage.Button1);
    }
    // Opens the output as a container, restores the embedded document and compares it byte for
    // byte with the source. The restored copy is removed, so each call writes a fresh one.
    void expectRestores(const fs::path& output, const fs::path& document) {
        SCOPED_TRACE(u8(output));
        folio::ContainerReader reader(output);
        ASSERT_TRUE(reader.ok()) << reader.error();
        const fs::path restored = scratch_.path() / "restored.pdf";
        ASSERT_TRUE(reader.restoreDocument(restored));
        EXPECT_EQ(testsupport::readAll(restored), testsupport::readAll(document));
        fs::remove(restored);
    }

    testsupport::ScratchFolder scratch_{"convert"};
    forms::ScriptedDialogs user_;
    fs::path output_;
    std::vector<std::string> opened_;
    bool logShown_ = false;
    std::vector<std::string> logLines_;
};

TEST_F(ConvertCommandTest, ChecksComeInOrderWithTheirMessagesAndFollowUps) {
    const std::string kWatermark = "Please select watermark image!";
    const std::string kSource = "Please select the PDF source file!";
    const std::string kFolder = "Please select the EXE output folder!";
    struct Case {
        const char* name;
        bool imageWatermarkWithoutFile;
        bool listed;
        int folder;  // 0 hint text, 1 existing, 2 deleted after it was chosen
        std::string message;
    } cases[] = {
        {"image watermark without its file, empty list", true, false, 0, kWatermark},
        {"image watermark without its file, all else set", true, true, 1, kWatermark},
        {"empty list, no folder", false, false, 0, kSource},
        {"empty list, folder set", false, false, 1, kSource},
        {"no folder chosen", false, true, 0, kFolder},
        {"folder deleted after it was chosen", false, true, 2, kFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from cleared records of the scripted user and with TabSheet1 active, so
        // the checks below see only this case's prompts and page switch.
        main_->convertPage.sources.bitb4.click();
        user_.messages.clear();
        user_.folderPrompts.clear();
        user_.fileRequests.clear();
        main_->PageControl1.setActivePage(main_->TabSheet1);
        // Only the radio choice makes the watermark check fail: Edit37 always names a picture that
        // does not exist.
        main_->watermarkPage.RadioButton15.setChecked(c.imageWatermarkWithoutFile);
        main_->watermarkPage.RadioButton16.setChecked(!c.imageWatermarkWithoutFile);
        main_->watermarkPage.Edit37.setText(u8(scratch_.path() / "no-such-picture.jpg"));
        if (c.listed) source("doc.pdf");
        const fs::path gone = scratch_.path() / "gone";
        fs::create_directories(gone);
        // Folder 0 writes the hint text, which is no folder. Folder 2 writes a real folder and
        // then deletes it, so the check must test the folder's existence and not just the text.
        main_->convertPage.Edit2.setText(c.folder == 0 ? "请点击右键选择输出EXE文件夹->" : u8(c.folder == 1 ? output_ : gone) + "\\");
        if (c.folder == 2) fs::remove(gone);

        testsupport::click(main_->convertPage.Button1);

        // Exactly one message: the first failing check stops the others. In the first case the
        // list is also empty, yet only the watermark message appears.
        EXPECT_EQ(user_.messages, std::vector<std::string>{c.message});
        // Only the watermark failure switches to TabSheet11 and puts the focus on Edit37.
        EXPECT_EQ(main_->PageControl1.activePage() == &main_->TabSheet11, c.message == kWatermark);
        if (c.message == kWatermark) {
            EXPECT_EQ(GetFocus(), main_->watermarkPage.Edit37.hwnd());
        }
        // The follow-up opens the dialog that fixes it (answered "cancel" here).
        EXPECT_EQ(user_.fileRequests.size(), c.message == kSource ? 1u : 0u);
        EXPECT_EQ(user_.folderPrompts,
                  c.message == kFolder ? std::vector<std::string>{"Please select EXE output folder"}
                                       : std::vector<std::string>{});
        // No failed check writes anything or enables Button6.
        EXPECT_TRUE(fs::is_empty(output_));
        EXPECT_FALSE(main_->convertPage.Button6.enabled());
    }
    // Puts the text watermark choice back after the last case.
    main_->watermarkPage.RadioButton15.setChecked(false);
    main_->watermarkPage.RadioButton16.setChecked(true);
}

TEST_F(ConvertCommandTest, TheOutputFolderEndsInOneSeparator) {
    struct Case {
        std::optional<fs::path> picked;
        std::string field;
    } cases[] = {
        {fs::path(L"C:\\"), "C:\\"},
        {output_, u8(output_) + "\\"},
        {folio::pathFromUtf8(u8(output_) + "\\"), u8(output_) + "\\"},
        {std::nullopt, u8(output_) + "\\"},  // cancelled: the field keeps its text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Each click of SpeedButton2 consumes one queued answer from the scripted user.
        user_.folderAnswers.push_back(c.picked);
        testsupport::click(main_->convertPage.SpeedButton2);
        EXPECT_EQ(main_->convertPage.Edit2.text(), c.field);
    }
    EXPECT_EQ(user_.folderPrompts.back(), "Please select EXE output folder");
}

TEST_F(ConvertCommandTest, ThreeDocumentsBecomeThreeOutputsThatRestoreExactly) {
    // "report.final.pdf" loses only its last extension, and the upper-case ".PDF" is replaced like
    // the lower-case one.
    const fs::path a = source("a.pdf", 300 * 1024, 1), b = source("sub/report.final.pdf", 20 * 1024, 2),
                   c = source("报告.PDF", 5000, 3);
    chooseOutputFolder();
    convert();

    EXPECT_EQ(user_.messages, std::vector<std::string>{"Convert finished!"});
    EXPECT_FALSE(logShown_);
    expectRestores(output_ / "a.exe", a);
    expectRestores(output_ / "report.final.exe", b);
    expectRestores(output_ / folio::pathFromUtf8("报告.exe"), c);
    EXPECT_FALSE(fs::exists(output_ / "Autorun.inf"));
    EXPECT_EQ(main_->convertPage.sources.ListView1.itemCount(), 3) << "the run leaves the list as it was";
    // currentOutputPath is left on the last document built.
    EXPECT_EQ(u8(main_->convertPage.currentOutputPath), u8(output_) + "\\报告.exe");

    // Button6 opens the output folder, which the recorder receives with its trailing backslash.
    ASSERT_TRUE(main_->convertPage.Button6.enabled());
    testsupport::click(main_->convertPage.Button6);
    EXPECT_EQ(opened_, std::vector<std::string>{u8(output_) + "\\"});
}

TEST_F(ConvertCommandTest, AutorunPutsEachOutputInItsOwnFolderBesideItsAutorunFile) {
    const fs::path a = source("a.pdf"), b = source("x/report.final.pdf", 8000, 2);
    // An earlier output in the way is replaced.
    fs::create_directories(output_ / "a");
    { std::ofstream(output_ / "a" / "a.exe") << "an older build"; }
    chooseOutputFolder();
    main_->convertPage.CheckBox1.setChecked(true);
    convert();

    EXPECT_EQ(user_.messages, std::vector<std::string>{"Convert finished!"});
    for (const auto& [document, name] : {std::pair{a, std::string("a")}, std::pair{b, std::string("report.final")}}) {
        SCOPED_TRACE(name);
        expectRestores(output_ / name / (name + ".exe"), document);
        const auto inf = testsupport::readAll(output_ / name / "Autorun.inf");
        // The file has CRLF line ends and names the output relative to its own folder.
        const std::string expected = "[AutoRun]\r\nicon=" + name + ".exe,0\r\nopen=" + name + ".exe\r\n";
        EXPECT_EQ(std::string(inf.begin(), inf.end()), expected);
    }
    // With Autorun on, nothing is written at the top of the output folder.
    EXPECT_FALSE(fs::exists(output_ / "a.exe"));
}

TEST_F(ConvertCommandTest, ALaterSourceWithTheOutputOfAnEarlierOneIsListedNotBuilt) {
    for (bool autorun : {false, true}) {
        SCOPED_TRACE(autorun ? "autorun" : "plain");
        main_->convertPage.sources.bitb4.click();
        user_.messages.clear();
        // "Report" and "report" differ only in case. The earlier source keeps the output, and the
        // later one is listed with the earlier source's path as its reason.
        const fs::path earlier = source("one/Report.pdf", 9000, 1);
        // Another letter case names the same file on Windows.
        const fs::path later = source("two/report.PDF", 7000, 2);
        chooseOutputFolder();
        main_->convertPage.CheckBox1.setChecked(autorun);
        convert();
        EXPECT_TRUE(user_.messages.empty()) << "no \"Convert finished!\" beside the log";
        ASSERT_TRUE(logShown_);
        // The log names the later output as the later source spells it.
        const fs::path laterOutput = autorun ? output_ / "report" / "report.exe" : output_ / "report.exe";
        EXPECT_EQ(pathsOf(logLines_), std::vector<std::string>{u8(laterOutput)});
        EXPECT_EQ(reasonsOf(logLines_),
                  std::vector<std::string>{"an earlier source of this run has the same output: " + u8(earlier)});
        // Nothing built in the run was replaced.
        expectRestores(autorun ? output_ / "Report" / "Report.exe" : output_ / "Report.exe", earlier);
    }
}

// The output is there, but not as asked: the log says what is missing.
TEST_F(ConvertCommandTest, AFailedIconOrAutorunFileIsListedWithItsReason) {
    const fs::path a = source("a.pdf", 9000, 1);
    chooseOutputFolder();
    // Starts with MZ, so it is no icon. CheckBox8 asks for the icon in Edit6, and the output is
    // still built and listed.
    std::ofstream(scratch_.path() / "bad.ico", std::ios::binary) << "MZ an executable, not an icon";
    main_->logoPage.CheckBox8.setChecked(true);
    main_->logoPage.Edit6.setText(u8(scratch_.path() / "bad.ico"));
    convert();
    ASSERT_TRUE(logShown_);
    EXPECT_EQ(pathsOf(logLines_), std::vector<std::string>{u8(output_ / "a.exe")});
    EXPECT_EQ(reasonsOf(logLines_),
              std::vector<std::string>{"the chosen icon could not be applied, the output has the viewer's own icon "
                                       "(Resource update error: [] Icon file is invalid)"});
    expectRestores(output_ / "a.exe", a);
    main_->logoPage.CheckBox8.setChecked(false);

    // Autorun.inf cannot be written where a folder took its name.
    fs::create_directories(output_ / "a" / "Autorun.inf");
    // A folder named Autorun.inf blocks the file. Only the reason's start is compared, since the
    // system's message follows it in parentheses.
    main_->convertPage.CheckBox1.setChecked(true);
    convert();
    ASSERT_TRUE(logShown_);
    EXPECT_EQ(pathsOf(logLines_), std::vector<std::string>{u8(output_ / "a" / "a.exe")});
    ASSERT_EQ(reasonsOf(logLines_).size(), 1u);
    // rfind with a start position of 0 tests whether the reason starts with the prefix.
    EXPECT_EQ(reasonsOf(logLines_)[0].rfind("Autorun.inf could not be written beside the output (", 0), 0u)
        << reasonsOf(logLines_)[0];
    expectRestores(output_ / "a" / "a.exe", a);
}

TEST_F(ConvertCommandTest, OutputsThatCannotBeWrittenAreListedInOrder) {
    for (bool autorun : {false, true}) {
        SCOPED_TRACE(autorun ? "autorun" : "plain");
        main_->convertPage.sources.bitb4.click();
        user_.messages.clear();
        main_->convertPage.Button6.setEnabled(false);
        // The list order c, a, b is kept in the log, not sorted.
        for (const char* name : {"c.pdf", "a.pdf", "b.pdf"}) source(name);
        chooseOutputFolder();
        main_->convertPage.CheckBox1.setChecked(autorun);
        std::vector<std::string> expected;
        std::vector<std::unique_ptr<HeldOpen>> held;
        for (const char* name : {"c", "a", "b"}) {
            const fs::path output = autorun ? output_ / name / (std::string(name) + ".exe") : output_ / (std::string(name) + ".exe");
            fs::create_directories(output.parent_path());
            // Each output path is created empty and locked before the run, so every build fails on
            // replacing it.
            held.push_back(std::make_unique<HeldOpen>(output));
            ASSERT_TRUE(held.back()->held());
            expected.push_back(u8(output));
        }
        // Stale text in the memo: the expected paths below are exactly the three, so the run
        // replaces what was there.
        log_->Memo1.setText("left from before");
        convert();
        EXPECT_TRUE(logShown_);
        EXPECT_EQ(pathsOf(logLines_), expected);
        // Held open by another program: it is not replaced, with autorun or without, and the
        // system's own words say why.
        for (const std::string& reason : reasonsOf(logLines_))
            EXPECT_EQ(reason.rfind("the earlier output cannot be replaced (", 0), 0u) << reason;
        EXPECT_TRUE(user_.messages.empty()) << "no \"Convert finished!\" beside the log";
        // Button6 is enabled after a run even when nothing was built.
        EXPECT_TRUE(main_->convertPage.Button6.enabled());
    }
}

TEST_F(ConvertCommandTest, TemporaryOutputsOfAKilledBuildGoUnlessSomethingHoldsThem) {
    const fs::path a = source("a.pdf", 9000, 1);
    chooseOutputFolder();
    const std::string stub = "left by a build";
    // Only a.exe.0123abcd.tmp goes. The one held by FileHold and the one held by another program
    // stay, the b.exe one belongs to another output, and 0123abc has seven hex digits, not eight.
    for (const char* name : {"a.exe.0123abcd.tmp", "a.exe.89abcdef.tmp", "b.exe.01234567.tmp", "a.exe.0123abc.tmp"})
        std::ofstream(output_ / name) << stub;
    folio::FileHold running(output_ / "a.exe.89abcdef.tmp");  // a build that is still running
    ASSERT_TRUE(running.held());
    // HeldOpen creates this file and keeps it locked.
    HeldOpen otherProgram(output_ / "a.exe.fedcba98.tmp");   // open in another program
    ASSERT_TRUE(otherProgram.held());
    convert();
    EXPECT_EQ(user_.messages, std::vector<std::string>{"Convert finished!"});
    expectRestores(output_ / "a.exe", a);
    EXPECT_FALSE(fs::exists(output_ / "a.exe.0123abcd.tmp"));
    for (const char* name : {"a.exe.89abcdef.tmp", "a.exe.fedcba98.tmp", "b.exe.01234567.tmp", "a.exe.0123abc.tmp"})
        EXPECT_TRUE(fs::exists(output_ / name)) << name;
}

TEST_F(ConvertCommandTest, AnOutputWhoseNameFitsIsBuiltThroughItsTemporaryName) {
    std::string chinese;
    // 83 three-byte characters make a 249-byte stem, and with ".exe" the name is 253 bytes.
    for (int i = 0; i < 83; ++i) chinese += "\xE8\xAF\xB4";  // 说: the name is 253 bytes on Linux
    // The longest name whose whole path stays within the classic 259 characters.
    const std::size_t room = 259 - output_.native().size() - 1 - 4;
    for (const std::string& stem : {chinese, std::string(room, 'x')}) {
        SCOPED_TRACE(stem.size());
        main_->convertPage.sources.bitb4.click();
        user_.messages.clear();
        const fs::path document = source(stem + ".pdf", 5000, 4);
        chooseOutputFolder();
        convert();
        // When the run fails, the first log line is printed with the failure.
        EXPECT_EQ(user_.messages, std::vector<std::string>{"Convert finished!"}) << (logLines_.empty() ? "" : logLines_[0]);
        expectRestores(output_ / folio::pathFromUtf8(stem + ".exe"), document);
    }
}

// The builder makes a missing output folder again; a folder whose name a file took after the
// checks cannot be made, and then no output is built.
TEST_F(ConvertCommandTest, AnOutputFolderGoneAfterTheChecksListsEveryOutput) {
    for (const char* name : {"b.pdf", "a.pdf"}) source(name);
    chooseOutputFolder();
    bool replaced = false;
    // The dialog's own onShow is kept and still called. The folder is swapped for a file only at
    // the first show, after the checks have passed.
    auto dialogShow = progress_->onShow;
    progress_->onShow = [&] {
        if (!replaced) {
            fs::remove_all(output_);
            std::ofstream(output_) << "not a folder";
            replaced = true;
        }
        if (dialogShow) dialogShow();
    };
    convert();
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(logShown_);
    // Every output is listed, in list order b then a, and none is built.
    EXPECT_EQ(pathsOf(logLines_), (std::vector<std::string>{u8(output_) + "\\b.exe", u8(output_) + "\\a.exe"}));
    EXPECT_TRUE(user_.messages.empty());
    EXPECT_TRUE(main_->convertPage.Button6.enabled());
}

TEST_F(ConvertCommandTest, CancelInTheThirdOfFiveEndsTheRunSilently) {
    struct Case {
        const char* name;
        bool firstTwoFail;
        bool button6Before;
    } cases[] = {
        {"first two built", false, false},
        {"first two not built", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main_->convertPage.sources.bitb4.click();
        user_.messages.clear();
        fs::remove_all(output_);
        fs::create_directories(output_);
        const char* names[] = {"a", "b", "c", "d", "e"};
        // 3 MiB each, so the third build is still in progress when the canceller sees its name and
        // the bar past 0.
        for (const char* name : names) source(std::string(name) + ".pdf", 3 * 1024 * 1024, 5);
        chooseOutputFolder();
        // Cancel leaves Button6 as it was, even when the first two failed and no log is shown.
        main_->convertPage.Button6.setEnabled(c.button6Before);
        std::vector<std::unique_ptr<HeldOpen>> held;
        if (c.firstTwoFail)
            for (const char* name : {"a", "b"}) held.push_back(std::make_unique<HeldOpen>(output_ / (std::string(name) + ".exe")));
        log_->Memo1.setText("备注");

        // Acts only while the dialog is visible, shows "c.exe" and has moved its bar, then clicks
        // Cancel.
        testsupport::TimedUser canceller([&] {
            if (!progress_->visible() || progress_->Label2.text() != "c.exe" || progress_->ProgressBar1.position() == 0)
                return false;
            testsupport::click(progress_->Button1);
            return true;
        });
        convert();
        ASSERT_TRUE(canceller.acted());
        // Releases the locks before the checks and before the next case's remove_all deletes the
        // folder.
        held.clear();

        EXPECT_TRUE(user_.messages.empty());
        EXPECT_FALSE(logShown_);
        // The memo keeps its text, so a cancelled run never writes to the log.
        EXPECT_EQ(log_->Memo1.text(), "备注");
        EXPECT_EQ(main_->convertPage.Button6.enabled(), c.button6Before);
        for (const char* name : {"a", "b"}) {
            const fs::path output = output_ / (std::string(name) + ".exe");
            if (c.firstTwoFail) {
                EXPECT_EQ(fs::file_size(output), 0u) << name;
            }
            else EXPECT_TRUE(folio::ContainerReader(output).ok()) << name;
        }
        for (const char* name : {"c", "d", "e"}) EXPECT_FALSE(fs::exists(output_ / (std::string(name) + ".exe"))) << name;
        // currentOutputPath stays on c.exe, the build that was cancelled.
        EXPECT_EQ(u8(main_->convertPage.currentOutputPath), u8(output_) + "\\c.exe");
    }
}

TEST_F(ConvertCommandTest, SourcesThatAreNoPdfAreListedWithTheirReasons) {
    const fs::path good = source("good.pdf", 6000, 1);
    const fs::path notes = source("notes.pdf", 3000, 2);
    { std::ofstream(notes, std::ios::binary | std::ios::trunc) << std::string(3000, 'x'); }  // no header at all
    const fs::path junkFirst = source("junk.pdf", 6000, 3);
    {
        // A few junk bytes before the header, as some writers leave them: still a PDF.
        auto bytes = testsupport::readAll(junkFirst);
        std::string text(bytes.begin(), bytes.end());
        // 500 newlines put the header within the first 1,024 bytes, so this still counts as a PDF.
        std::ofstream(junkFirst, std::ios::binary | std::ios::trunc) << std::string(500, '\n') << text;
    }
    const fs::path empty = source("empty.pdf", 40, 4);
    { std::ofstream(empty, std::ios::binary | std::ios::trunc); }
    const fs::path gone = source("gone.pdf", 4000, 5);
    fs::remove(gone);  // listed, then missing when its turn comes
    // Starts like a PDF, but the viewer would find nothing in it.
    const fs::path headerOnly = source("header.pdf", 500, 6);
    { std::ofstream(headerOnly, std::ios::binary | std::ios::trunc) << "%PDF-1.7\n"; }
    chooseOutputFolder();
    main_->convertPage.Button6.setEnabled(false);
    convert();

    EXPECT_TRUE(logShown_);
    EXPECT_TRUE(user_.messages.empty()) << "no \"Convert finished!\" beside the log";
    // Only the four failures are listed, in list order; good and junk are built.
    EXPECT_EQ(pathsOf(logLines_), (std::vector<std::string>{u8(output_) + "\\notes.exe", u8(output_) + "\\empty.exe",
                                                             u8(output_) + "\\gone.exe", u8(output_) + "\\header.exe"}));
    const auto reasons = reasonsOf(logLines_);
    ASSERT_EQ(reasons.size(), 4u);
    EXPECT_EQ(reasons[0], "the source is not a PDF (no %PDF- in its first 1,024 bytes)");
    EXPECT_EQ(reasons[1], "the source is empty, not a PDF");
    // With the system's own words for a missing file.
    EXPECT_EQ(reasons[2].rfind("the source cannot be opened (", 0), 0u) << reasons[2];
    // Longer than the bare wrapper, so the system supplied its own words.
    EXPECT_GT(reasons[2].size(), std::strlen("the source cannot be opened ()")) << reasons[2];
    EXPECT_EQ(reasons[3], "the source cannot be opened as a PDF (no objects found)");
    expectRestores(output_ / "good.exe", good);
    expectRestores(output_ / "junk.exe", junkFirst);
    for (const char* name : {"notes.exe", "empty.exe", "gone.exe", "header.exe"}) EXPECT_FALSE(fs::exists(output_ / name)) << name;
    EXPECT_TRUE(main_->convertPage.Button6.enabled());
}

// The user in the cancel tests: a stop (a click on Cancel, Esc, the title bar's close) a given
// time after the dialog came up for a given document. It comes from another thread, as the
// mouse and the keyboard deliver it: it waits in the queue while the converter does not look
// at its messages.
class StopAtMoment {
public:
    using Stop = void (*)(TForm2&);
    // Posted, not sent: the click waits in the queue until the converter reads its messages.
    static void click(TForm2& dialog) { PostMessageW(dialog.Button1.hwnd(), BM_CLICK, 0, 0); }
    // The key goes where the keyboard focus is: a user presses Esc once the dialog has it.
    static void escape(TForm2& dialog) {
        // Waits up to about 2000 polls of 1 ms for the focus to be in the dialog or one of its
        // children, then sends the key down and up whether or not it arrived.
        const HWND window = dialog.hwnd();
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        for (int i = 0; i < 2000; ++i) {
            if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui) && gui.hwndFocus &&
                (gui.hwndFocus == window || IsChild(window, gui.hwndFocus)))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        INPUT keys[2]{};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
    }
    // What the window manager sends when the title bar's close box is clicked.
    static void titleBarClose(TForm2& dialog) { PostMessageW(dialog.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); }

    // Wraps onShow to count the shows. The thread waits until the dialog has been shown showing
    // times, or until the destructor asks it to stop, then sleeps delayMs, stops the dialog and
    // records that it did.
    StopAtMoment(TForm2& dialog, int showing, int delayMs, Stop stop = click) : showing_(showing) {
        wrapped_ = dialog.onShow;
        dialog_ = &dialog;
        dialog.onShow = [this] {
            ++shown_;
            if (wrapped_) wrapped_();
        };
        thread_ = std::thread([this, stop, delayMs] {
            while (shown_.load() < showing_ && !stop_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (stop_.load()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            stop(*dialog_);
            clicked_ = true;
        });
    }
    // The thread is joined before onShow is restored, so the counting lambda, which captures this,
    // is no longer needed by then. The later checks also see the stop already delivered.
    ~StopAtMoment() {
        stop_ = true;
        thread_.join();
        dialog_->onShow = wrapped_;
    }
    bool clicked() const { return clicked_.load(); }

private:
    int showing_;
    // The count and the flags are atomic because the UI thread writes shown_ from onShow while the
    // stopper thread reads it.
    std::atomic<int> shown_{0};
    std::atomic<bool> stop_{false}, clicked_{false};
    std::function<void()> wrapped_;
    TForm2* dialog_ = nullptr;
    std::thread thread_;
};

// Esc and the title bar's close stop the batch exactly as Cancel does.
TEST_F(ConvertCommandTest, OneCancelClickEscOrCloseAtAnyMomentEndsTheRun) {
    struct Case {
        const char* how;
        StopAtMoment::Stop stop;
        std::size_t size;  // bytes of each document; a few bytes leave the progress maximum at 0
        int delayMs;       // after the second document's dialog came up
    } cases[] = {
        {"Cancel", StopAtMoment::click, 40, 0},
        {"Cancel", StopAtMoment::click, 40, 15},
        {"Cancel", StopAtMoment::click, 40, 60},
        {"Cancel", StopAtMoment::click, 40, 140},
        {"Cancel", StopAtMoment::click, 40, 250},
        {"Cancel", StopAtMoment::click, 200 * 1024, 0},
        {"Cancel", StopAtMoment::click, 200 * 1024, 130},
        {"Esc", StopAtMoment::escape, 40, 15},
        {"Esc", StopAtMoment::escape, 40, 140},
        {"Esc", StopAtMoment::escape, 200 * 1024, 130},
        {"title bar close", StopAtMoment::titleBarClose, 40, 15},
        {"title bar close", StopAtMoment::titleBarClose, 40, 140},
        {"title bar close", StopAtMoment::titleBarClose, 200 * 1024, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + ", " + std::to_string(c.size) + " bytes, after " + std::to_string(c.delayMs) +
                     " ms");
        main_->convertPage.sources.bitb4.click();
        user_.messages.clear();
        fs::remove_all(output_);
        fs::create_directories(output_);
        const char* names[] = {"a", "b", "c", "d"};
        std::vector<fs::path> sources;
        for (const char* name : names) sources.push_back(source(std::string(name) + ".pdf", c.size, 7));
        chooseOutputFolder();
        main_->convertPage.Button6.setEnabled(false);
        log_->Memo1.setText("备注");
        {
            // Showing 2 puts the stop in the second document's build: a is built, and b through d
            // are not.
            StopAtMoment user(*progress_, 2, c.delayMs, c.stop);
            convert();
            // The scope's end joins the stopper thread before the results are checked.
            ASSERT_TRUE(user.clicked());
        }
        EXPECT_TRUE(user_.messages.empty()) << user_.messages.front();
        EXPECT_FALSE(logShown_);
        EXPECT_EQ(log_->Memo1.text(), "备注");
        // Button6 stays disabled: the cancelled run does not enable it, even though a was built.
        EXPECT_FALSE(main_->convertPage.Button6.enabled());
        expectRestores(output_ / "a.exe", sources[0]);
        for (const char* name : {"b", "c", "d"}) EXPECT_FALSE(fs::exists(output_ / (std::string(name) + ".exe"))) << name;
        EXPECT_EQ(u8(main_->convertPage.currentOutputPath), u8(output_) + "\\b.exe");
        // Only a.exe is left, so b's unfinished build leaves no temporary file behind.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(output_)) left.push_back(u8(entry.path().filename()));
        EXPECT_EQ(left, std::vector<std::string>{"a.exe"}) << "nothing else is left in the output folder";
    }
}

TEST_F(ConvertCommandTest, ASourceThatIsItsOwnOutputIsListedAndLeftAlone) {
    for (bool autorun : {false, true}) {
        SCOPED_TRACE(autorun ? "autorun" : "plain");
        main_->convertPage.sources.bitb4.click();
        user_.messages.clear();
        // An earlier output in the list, spelled in other letter cases: the same file all the same.
        const fs::path output = autorun ? output_ / "guide" / "guide.exe" : output_ / "guide.exe";
        fs::create_directories(output.parent_path());
        // A PDF-like file sits where the output would go; its bytes are kept to prove it is
        // untouched.
        testsupport::writePdfLike(output, 5000, 3);
        const auto before = testsupport::readAll(output);
        // Other letter cases name the same file. make_preferred turns the separators into
        // backslashes before the path is listed.
        fs::path spelled = autorun ? output_ / "GUIDE" / "Guide.EXE" : output_ / "Guide.EXE";
        main_->convertPage.sources.sourceList.Append(u8(spelled.make_preferred()));
        chooseOutputFolder();
        main_->convertPage.CheckBox1.setChecked(autorun);
        convert();
        EXPECT_TRUE(logShown_);
        ASSERT_EQ(reasonsOf(logLines_).size(), 1u);
        EXPECT_EQ(reasonsOf(logLines_)[0], "the source is the output itself");
        // The source is listed in the log and its bytes are unchanged.
        EXPECT_EQ(testsupport::readAll(output), before);
    }
}

}  // namespace
