// Files and folders dropped on the source list, delivered as the shell delivers them: a
// WM_DROPFILES message carrying a DROPFILES block, posted to the list view.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "forms/scripted_dialogs.h"
#include "sources/folder_scan_win.h"
#include "support/converter_windows.h"
#include "support/gui_support.h"
#include "support/timed_user.h"

namespace {

namespace fs = std::filesystem;

std::string u8(const fs::path& path) { return folio::utf8FromPath(path); }

class DropFilesTest : public testsupport::ConverterWindowsTest {
protected:
    fs::path file(const std::string& relative) { return testsupport::pdfFileIn(scratch_.path(), relative); }
    // What the shell does when files are let go over the list: a DROPFILES block with the
    // wide paths, each ended by a zero, the list ended by another, posted as WM_DROPFILES.
    void drop(const std::vector<fs::path>& paths) {
        std::wstring names;
        for (const auto& p : paths) names += p.native() + L'\0';
        names += L'\0';
        HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
        ASSERT_NE(block, nullptr);
        auto* header = static_cast<DROPFILES*>(GlobalLock(block));
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
        GlobalUnlock(block);
        ASSERT_TRUE(PostMessageW(main_->convertPage.sources.ListView1.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0));
        forms::application().processMessages();
    }

    testsupport::ScratchFolder scratch_{"drop"};
    forms::ScriptedDialogs user_;
};

TEST_F(DropFilesTest, PdfFilesAndFoldersAreAddedInDropOrderTheRestIsIgnored) {
    const fs::path a = file("a.pdf"), upper = file("B.PDF");
    const fs::path notes = file("notes.txt");
    const fs::path inner = file("tree/sub/inner.pdf"), top = file("tree/top.Pdf");
    file("tree/skip.txt");
    const fs::path after = file("after.pdf");
    EXPECT_NE(GetWindowLongW(main_->convertPage.sources.ListView1.hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);

    // On the empty list: files as Add files adds them, the folder with its subfolders.
    drop({a, notes, upper, scratch_.path() / "tree", scratch_.path() / "missing.pdf", after});
    std::vector<std::string> found = rows();
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0], u8(a));
    EXPECT_EQ(found[1], u8(upper));
    std::vector<std::string> fromTree(found.begin() + 2, found.begin() + 4);
    std::sort(fromTree.begin(), fromTree.end());
    EXPECT_EQ(fromTree, (std::vector<std::string>{u8(inner), u8(top)}));
    EXPECT_EQ(found[4], u8(after));
    EXPECT_FALSE(scan_->visible());
    EXPECT_EQ(main_->convertPage.sources.ListView1.selectedIndex(), 4);
    EXPECT_TRUE(main_->convertPage.sources.bitb3.enabled());
    EXPECT_TRUE(main_->convertPage.sources.bitb4.enabled());

    // On the full list: a listed file is not added again, the last entry is selected.
    main_->convertPage.sources.ListView1.select(0);
    drop({a});
    EXPECT_EQ(rows().size(), 5u);
    EXPECT_EQ(main_->convertPage.sources.ListView1.selectedIndex(), 4);
    const fs::path more = file("more.pdf");
    drop({more, a});
    EXPECT_EQ(rows().size(), 6u);
    EXPECT_EQ(rows().back(), u8(more));
    EXPECT_EQ(main_->convertPage.sources.ListView1.selectedIndex(), 5);

    // Nothing usable: nothing changes, not even the selection.
    main_->convertPage.sources.ListView1.select(1);
    drop({notes, scratch_.path() / "missing.pdf"});
    EXPECT_EQ(rows().size(), 6u);
    EXPECT_EQ(main_->convertPage.sources.ListView1.selectedIndex(), 1);
}

TEST_F(DropFilesTest, CancelInTheScanOfADroppedFolderEndsTheWholeDrop) {
    for (int f = 0; f < 12; ++f)
        for (int d = 0; d < 60; ++d) file("big/F" + std::to_string(f) + "/doc" + std::to_string(d) + ".pdf");
    file("second/later.pdf");
    testsupport::TimedUser user([&] {
        if (!scan_->visible() || main_->convertPage.sources.ListView1.itemCount() < 100) return false;
        testsupport::click(scan_->Button1);
        return true;
    });
    drop({scratch_.path() / "big", scratch_.path() / "second"});
    ASSERT_TRUE(user.acted());
    const std::vector<std::string> kept = rows();
    EXPECT_GE(kept.size(), 100u);
    EXPECT_LT(kept.size(), 720u);
    for (const auto& row : kept) EXPECT_EQ(row.find("later.pdf"), std::string::npos);
    EXPECT_FALSE(scan_->visible());
    EXPECT_EQ(main_->convertPage.sources.ListView1.selectedIndex(), static_cast<int>(kept.size()) - 1);
}

}  // namespace
