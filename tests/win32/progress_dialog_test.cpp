// The progress dialog building real Output EXE files from the main window's state: the
// stub from the EXEFILE/HEAD resource linked into this program, the reader checking them.
#include <gtest/gtest.h>

#include <memory>

#include "app/main_window_win.h"
#include "format/container_reader.h"
#include "convert/workcompress_win.h"
#include "support/gui_support.h"

namespace {

constexpr std::size_t kDocumentSize = 3 * 1024 * 1024 + 777;

std::filesystem::path sharedWorkingParent() {
    return folio::pathFromUtf8(folio::TempFolderPath()) / "kestrix" / "temp";
}

class ProgressDialogTest : public testing::Test {
protected:
    void SetUp() override {
        main_ = std::make_unique<TForm1>();
        forms::application().setMainForm(main_.get());
        dialog_ = std::make_unique<TForm2>();
        source_ = scratch_.path() / "Annual report.pdf";
        testsupport::writePdfLike(source_, kDocumentSize, 7);
        main_->convertPage.currentSourcePath = source_;
        main_->convertPage.currentOutputPath = scratch_.path() / "Annual report.exe";
        main_->show();
    }
    void TearDown() override {
        dialog_.reset();
        forms::application().setMainForm(nullptr);
        main_.reset();
    }
    // As the Convert command hands over one document.
    const folio::BuildOutcome& build() {
        dialog_->StartBatch();
        return dialog_->run(main_->convertPage.currentRequest());
    }

    testsupport::ScratchFolder scratch_{"progress"};
    std::unique_ptr<TForm1> main_;
    std::unique_ptr<TForm2> dialog_;
    std::filesystem::path source_;
};

TEST_F(ProgressDialogTest, BuildsAnOutputWhoseDocumentRestoresExactly) {
    for (bool autorun : {false, true}) {
        SCOPED_TRACE(autorun ? "autorun" : "no autorun");
        std::filesystem::remove(scratch_.path() / "Autorun.inf");
        main_->convertPage.CheckBox1.setChecked(autorun);

        const folio::BuildOutcome& outcome = build();

        const auto output = main_->convertPage.currentOutputPath;
        EXPECT_TRUE(outcome.stubWritten);
        EXPECT_TRUE(outcome.buildResult);
        EXPECT_TRUE(outcome.built);
        EXPECT_FALSE(dialog_->progress.cancel);
        EXPECT_EQ(outcome.status.message(), "");
        EXPECT_FALSE(dialog_->visible());
        EXPECT_TRUE(main_->enabled());

        folio::ContainerReader reader(output);
        ASSERT_TRUE(reader.ok()) << reader.error();
        EXPECT_EQ(reader.layout().documentSize, kDocumentSize);
        const auto restored = scratch_.path() / "restored.pdf";
        ASSERT_TRUE(reader.restoreDocument(restored));
        EXPECT_EQ(testsupport::readAll(restored), testsupport::readAll(source_));
        EXPECT_NE(reader.find("option\\winoptions.dll"), nullptr);

        // The working folder was under kestrix\temp and is gone; the shared parent stays.
        const auto working = dialog_->lastOutcome().workingFolder;
        EXPECT_EQ(working.parent_path(), sharedWorkingParent());
        EXPECT_FALSE(std::filesystem::exists(working));
        EXPECT_TRUE(std::filesystem::is_directory(sharedWorkingParent()));

        // The bar ran to (about) its end; the status line was cleared.
        EXPECT_GE(dialog_->progress.progressMaximum, static_cast<std::int32_t>(kDocumentSize / 1024));
        EXPECT_EQ(dialog_->ProgressBar1.max(), dialog_->progress.progressMaximum);
        EXPECT_GE(std::stoi(dialog_->Label1.text()), 99);
        EXPECT_EQ(dialog_->Label1.text().back(), '%');
        EXPECT_EQ(dialog_->Label2.text(), "");
        EXPECT_EQ(std::filesystem::exists(scratch_.path() / "Autorun.inf"), autorun);
    }
}

// The user's part in the cancel test: a click on Cancel as soon as the bar of this build has
// moved, which happens inside the first progress report of the document copy. (The bar
// still shows the previous build while the dialog first paints; a click then is lost.)
struct CancelUser {
    TForm2* dialog = nullptr;
    bool clicked = false;
    std::uint32_t totalAtClick = 0;
    bool reactivate = false;          // also bring the dialog back to the foreground
    std::uint32_t totalAfterReactivation = 0;
    std::string statusAfterReactivation;
};
CancelUser* cancelUser = nullptr;

void CALLBACK cancelWhenTheBarMoves(HWND, UINT, UINT_PTR, DWORD) {
    CancelUser& user = *cancelUser;
    if (user.clicked || user.dialog->Label2.text() != "Annual report.exe" || user.dialog->ProgressBar1.position() == 0)
        return;
    user.clicked = true;
    user.totalAtClick = user.dialog->progress.progressTotal;
    if (user.reactivate) {
        // Focus passes back to the dialog while it builds: OnActivate comes again.
        SendMessageW(user.dialog->hwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
        user.totalAfterReactivation = user.dialog->progress.progressTotal;
        user.statusAfterReactivation = user.dialog->Label2.text();
    }
    SendMessageW(user.dialog->Button1.hwnd(), BM_CLICK, 0, 0);
}

TEST_F(ProgressDialogTest, CancelDuringTheDocumentCopyLeavesNoOutput) {
    for (bool reactivate : {false, true}) {
        SCOPED_TRACE(reactivate ? "dialog activated again while building" : "plain cancel");
        main_->convertPage.CheckBox1.setChecked(true);
        CancelUser user;
        user.dialog = dialog_.get();
        user.reactivate = reactivate;
        cancelUser = &user;
        UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, cancelWhenTheBarMoves);

        const folio::BuildOutcome& outcome = build();
        KillTimer(nullptr, timer);
        cancelUser = nullptr;

        ASSERT_TRUE(user.clicked);
        EXPECT_LT(user.totalAtClick, kDocumentSize / 1024);  // still copying the document
        EXPECT_TRUE(dialog_->progress.cancel);
        EXPECT_FALSE(outcome.buildResult);
        EXPECT_TRUE(outcome.status.ok()) << "a cancel is no failure";
        EXPECT_FALSE(std::filesystem::exists(main_->convertPage.currentOutputPath));
        EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "Autorun.inf"));
        EXPECT_FALSE(std::filesystem::exists(outcome.workingFolder));
        EXPECT_FALSE(dialog_->visible());
        if (reactivate) {
            // Activation resets nothing and starts nothing: the build goes on where it was.
            EXPECT_EQ(user.totalAfterReactivation, user.totalAtClick);
            EXPECT_EQ(user.statusAfterReactivation, "Annual report.exe");
        }
    }
}

TEST_F(ProgressDialogTest, EachShowingRunsOneFreshBuild) {
    // Two runs in a row: the second resets the counters left by the first and builds again.
    const auto firstWorking = build().workingFolder;
    std::filesystem::remove(main_->convertPage.currentOutputPath);

    EXPECT_TRUE(build().built);
    EXPECT_NE(dialog_->lastOutcome().workingFolder, firstWorking);
    EXPECT_TRUE(folio::ContainerReader(main_->convertPage.currentOutputPath).ok());
}

}  // namespace
