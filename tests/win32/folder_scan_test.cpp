// The folder scan dialog driven through the Convert page's BitBtn9: depth-first over real
// trees, hidden and system entries, cancelling and closing mid-scan, and a link loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "forms/scripted_dialogs.h"
#include "native/scan_order.h"
#include "sources/folder_scan_win.h"
#include "support/converter_windows.h"
#include "support/gui_support.h"
#include "support/timed_user.h"

namespace {

namespace fs = std::filesystem;

// Tests the folder scan dialog the way a user reaches it. addTree queues a folder as the scripted
// answer to the folder prompt and clicks BitBtn9, so each test first builds a tree of PDF and
// other files under a scratch folder and then reads the list back with rows(). The dialog scan_
// keeps its fields after it closes, so tests check added, scanCancel, scanFolder and Memo1
// afterwards. To stop a scan midway, a TimedUser callback waits until the dialog is visible and at
// least 100 rows are listed, then presses Cancel or sends WM_CLOSE.
std::string u8(const fs::path& path) { return folio::utf8FromPath(path); }

class FolderScanTest : public testsupport::ConverterWindowsTest {
protected:
    fs::path file(const std::string& relative) { return testsupport::pdfFileIn(scratch_.path(), relative); }
    void addTree(const fs::path& folder) {
        // The answer is queued before the click because the click shows the folder prompt that
        // takes it.
        user_.folderAnswers.push_back(folder);
        testsupport::click(main_->convertPage.sources.BitBtn9);
    }

    testsupport::ScratchFolder scratch_{"scan"};
    forms::ScriptedDialogs user_;
};

TEST_F(FolderScanTest, AddsEveryPdfOfTheTreeDepthFirstHiddenAndSystemOnesIncluded) {
    // Ten PDFs at several depths with the extension in mixed case, including ones under a hidden
    // folder and a hidden system folder and one hidden, system, read-only file; the test expects
    // all ten to be found.
    const std::vector<std::string> pdfs = {
        "tree/top.pdf", "tree/A/a1.pdf", "tree/A/A2/deep.PDF", "tree/A/A2/A3/deeper.Pdf", "tree/A/z.pdf",
        "tree/B/b.pdf", "tree/B/B1/b1.pdf", "tree/hidden/h.pdf", "tree/system/s.pdf", "tree/A/secret.pdf",
    };
    for (const auto& p : pdfs) file(p);
    // Names that must not be added: wrong or longer extensions, a file named pdf with no
    // extension, and ~$ entries, both a file and a folder, so x.pdf inside the ~$ folder must be
    // skipped too.
    for (const char* other : {"tree/notes.txt", "tree/A/report.pdfx", "tree/A/pdf", "tree/B/~$lock.pdf",
                              "tree/B/~$old/x.pdf", "tree/archive.pdf.bak"})
        file(other);
    const struct {
        const char* path;
        DWORD attributes;
    } marked[] = {
        {"tree/hidden", FILE_ATTRIBUTE_HIDDEN},
        {"tree/system", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN},
        {"tree/A/secret.pdf", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY},
    };
    // The attributes are read back so the test fails at once if the file system did not keep them,
    // rather than later with a misleading mismatch.
    for (const auto& m : marked) {
        const fs::path path = scratch_.path() / m.path;
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), m.attributes));
        ASSERT_EQ(GetFileAttributesW(path.c_str()) & m.attributes, m.attributes) << m.path;
    }

    // A row already in the list must still be first afterwards, which shows the scan appends
    // instead of replacing.
    const std::string listedBefore = "C:\\listed\\before.pdf";
    main_->convertPage.sources.sourceList.Append(listedBefore);
    addTree(scratch_.path() / "tree");

    EXPECT_EQ(user_.folderPrompts, std::vector<std::string>{"Please select PDF file folder"});
    std::vector<std::string> found = rows();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), listedBefore);
    found.erase(found.begin());
    // The test treats an empty result from splitFolder as depth-first order.
    EXPECT_EQ(folio::test::splitFolder(found), "") << "not depth-first";
    std::vector<std::string> expected;
    // make_preferred turns the forward slashes of the relative names into backslashes so the
    // expected strings match the listed paths.
    for (const auto& p : pdfs) expected.push_back(u8((scratch_.path() / folio::pathFromUtf8(p)).make_preferred()));
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);

    EXPECT_TRUE(scan_->added);
    EXPECT_FALSE(scan_->visible());
    EXPECT_TRUE(scan_->scanCancel) << "every closing sets the flag";
    EXPECT_EQ(main_->convertPage.sources.ListView1.selectedIndex(), main_->convertPage.sources.ListView1.itemCount() - 1);
    EXPECT_TRUE(main_->convertPage.sources.bitb3.enabled());
    EXPECT_EQ(scan_->scanFolder, u8(scratch_.path() / "tree"));

    // Everything listed already: nothing added, the selection stays where it was.
    main_->convertPage.sources.ListView1.select(0);
    // The same folder with a trailing backslash must add nothing, so added is false and the
    // selection set just above stays at row 0.
    addTree(u8(scratch_.path() / "tree") + "\\");
    EXPECT_EQ(rows().size(), pdfs.size() + 1);
    EXPECT_FALSE(scan_->added);
    EXPECT_EQ(main_->convertPage.sources.ListView1.selectedIndex(), 0);
}

TEST_F(FolderScanTest, AnEmptyScanFolderClosesWithoutSearching) {
    // Opens the dialog directly with an empty scanFolder and added preset to true, so the checks
    // below show the timer clears added and stops itself instead of searching.
    scan_->sourceList = &main_->convertPage.sources.sourceList;
    scan_->scanFolder.clear();
    scan_->added = true;
    scan_->Timer1.setEnabled(true);
    scan_->showModal();
    EXPECT_FALSE(scan_->added);
    EXPECT_FALSE(scan_->Timer1.enabled());
    EXPECT_EQ(scan_->Memo1.text(), "");
    EXPECT_EQ(main_->convertPage.sources.ListView1.itemCount(), 0);
}

TEST_F(FolderScanTest, CancelOrCloseDuringALargeScanKeepsWhatWasAdded) {
    // 12 × 60 = 720 files, enough that the 100-row trigger fires while the scan is still running.
    constexpr int kFolders = 12, kPerFolder = 60;
    for (int f = 0; f < kFolders; ++f)
        for (int d = 0; d < kPerFolder; ++d) file("big/F" + std::to_string(f) + "/doc" + std::to_string(d) + ".pdf");

    // The whole tree, for the order a scan runs in.
    addTree(scratch_.path() / "big");
    // This full scan gives the reference order, and each stopped scan below must match its first
    // rows.
    const std::vector<std::string> complete = rows();
    ASSERT_EQ(complete.size(), static_cast<std::size_t>(kFolders * kPerFolder));

    struct Case {
        const char* name;
        // A plain function pointer is enough because neither lambda captures anything.
        void (*stop)(TForm8&);
    } cases[] = {
        {"Cancel button", [](TForm8& dialog) { testsupport::click(dialog.Button1); }},
        {"title bar", [](TForm8& dialog) { SendMessageW(dialog.hwnd(), WM_CLOSE, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clicking bitb4 before each case is what lets kept be compared with complete from its
        // first row.
        testsupport::click(main_->convertPage.sources.bitb4);
        std::size_t countAtStop = 0;
        std::string statusAtStop;
        testsupport::TimedUser user([&] {
            if (!scan_->visible() || main_->convertPage.sources.ListView1.itemCount() < 100) return false;
            countAtStop = static_cast<std::size_t>(main_->convertPage.sources.ListView1.itemCount());
            statusAtStop = scan_->Memo1.text();
            c.stop(*scan_);
            return true;
        });
        addTree(scratch_.path() / "big");
        ASSERT_TRUE(user.acted());
        const std::vector<std::string> kept = rows();
        // At most the entry being appended when the click came is added after it.
        EXPECT_GE(kept.size(), countAtStop);
        EXPECT_LE(kept.size(), countAtStop + 1);
        EXPECT_LT(kept.size(), complete.size());
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), complete.begin())) << "the first documents in scan order";
        EXPECT_TRUE(scan_->added);
        EXPECT_FALSE(scan_->visible());
        EXPECT_EQ(main_->convertPage.sources.ListView1.selectedIndex(), static_cast<int>(kept.size()) - 1);
        EXPECT_EQ(scan_->Memo1.text(), statusAtStop) << "no folder entered after the stop";
    }
}

#ifdef FOLIO_LINK_LOOP
// The tree is made by the build (Wine cannot make links): A\doc.pdf, A\back, a link to the
// tree's root, and A\far, a link out of the tree to a folder with B\far.pdf.
TEST_F(FolderScanTest, LinksAreFollowedAndOneBackToAnEnclosingFolderEndsTheScan) {
    // FOLIO_LINK_LOOP is the tree's root as a UTF-8 string provided by the build.
    const fs::path root = folio::pathFromUtf8(FOLIO_LINK_LOOP);
    const DWORD link = GetFileAttributesW((root / "A" / "back").c_str());
    ASSERT_NE(link, INVALID_FILE_ATTRIBUTES) << "the link tree is missing; reconfigure the build";
    // Confirms the link resolves as a folder before the scan is run over it.
    ASSERT_TRUE(link & FILE_ATTRIBUTE_DIRECTORY);
    addTree(root);
    std::vector<std::string> found = rows();
    std::sort(found.begin(), found.end());
    // Exactly two rows: the scan follows far out of the tree, and meeting back does not list
    // doc.pdf a second time.
    EXPECT_EQ(found, (std::vector<std::string>{u8(root / "A" / "doc.pdf"), u8(root / "A" / "far" / "B" / "far.pdf")}));
    EXPECT_TRUE(scan_->added);
    EXPECT_FALSE(scan_->visible());
}
#endif

}  // namespace
