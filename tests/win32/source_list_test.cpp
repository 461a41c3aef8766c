// The source list of the Convert page: adding files and folders, deleting, the state of
// the two delete buttons and the fixed column.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "forms/scripted_dialogs.h"
#include "sources/folder_scan_win.h"
#include "support/gui_support.h"

namespace {

namespace fs = std::filesystem;

// Every path is compared as UTF-8 text, since the list shows file names as text.
std::string u8(const fs::path& path) { return folio::utf8FromPath(path); }

class SourceListTest : public testing::Test {
protected:
    // The form is created but neither shown nor made the main form. The scratch folder, declared
    // first, is destroyed after the form and the scripted dialogs.
    void SetUp() override { form_ = std::make_unique<TForm1>(); }

    // The texts of the list's rows, in display order.
    std::vector<std::string> rows() const {
        std::vector<std::string> list;
        for (int i = 0; i < form_->convertPage.sources.ListView1.itemCount(); ++i) list.push_back(form_->convertPage.sources.ListView1.itemText(i));
        return list;
    }
    // Appends through the source list directly, with no dialog. The names need not be real files,
    // so "A" and "B" are used.
    void fill(const std::vector<std::string>& paths) {
        for (const auto& p : paths) form_->convertPage.sources.sourceList.Append(p);
    }
    // Creates the file under the scratch folder, with its relative subfolders, and returns its
    // full path.
    fs::path file(const std::string& relative) { return testsupport::pdfFileIn(scratch_.path(), relative, 64); }
    // A double-click as the mouse gives it, at the middle of row `index` or below the rows.
    void doubleClick(int index) {
        RECT rect{};
        rect.left = LVIR_BOUNDS;
        if (index >= 0) {
            SendMessageW(form_->convertPage.sources.ListView1.hwnd(), LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
        } else {
            GetClientRect(form_->convertPage.sources.ListView1.hwnd(), &rect);
            rect.top = rect.bottom - 4;
        }
        LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        SendMessageW(form_->convertPage.sources.ListView1.hwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageW(form_->convertPage.sources.ListView1.hwnd(), WM_LBUTTONUP, 0, at);
    }

    testsupport::ScratchFolder scratch_{"sources"};
    forms::ScriptedDialogs user_;
    std::unique_ptr<TForm1> form_;
};

// .pdf in any letter case is taken. A .bak ending, a "~$" name and a file in a subfolder are not.
TEST_F(SourceListTest, AddFolderTakesThePdfFilesOfThatFolderOnly) {
    const std::vector<std::string> taken = {u8(file("in/report.pdf")), u8(file("in/REPORT2.PDF")),
                                            u8(file("in/Notes.Pdf"))};
    file("in/archive.pdf.bak");
    file("in/~$report.pdf");
    file("in/sub/inner.pdf");

    user_.folderAnswers.push_back(scratch_.path() / "in");
    testsupport::click(form_->convertPage.sources.bitb2);
    EXPECT_EQ(user_.folderPrompts, std::vector<std::string>{"Please select PDF file folder"});
    std::vector<std::string> found = rows();
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = taken;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // The last entry added is selected, and both delete buttons are enabled.
    EXPECT_EQ(form_->convertPage.sources.ListView1.selectedIndex(), 2);
    EXPECT_TRUE(form_->convertPage.sources.bitb3.enabled());
    EXPECT_TRUE(form_->convertPage.sources.bitb4.enabled());

    // Again, with a trailing separator: all listed already, the selection stays where it is.
    form_->convertPage.sources.ListView1.select(0);
    // The same folder with a trailing backslash adds no duplicates, and the selection made just
    // before stays.
    user_.folderAnswers.push_back(u8(scratch_.path() / "in") + "\\");
    testsupport::click(form_->convertPage.sources.bitb2);
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(form_->convertPage.sources.ListView1.selectedIndex(), 0);
}

// With 40 entries, the list cannot show them all.
TEST_F(SourceListTest, AddFolderScrollsOnlyWhenTheFolderHoldsPdfFiles) {
    // More entries than the list shows, the last one selected, the list scrolled back to the top.
    for (int i = 0; i < 40; ++i) {
        std::string name = "listed/doc";
        name += std::to_string(i);
        form_->convertPage.sources.sourceList.Append(u8(file(name + ".pdf")));
    }
    fs::create_directories(scratch_.path() / "empty");
    file("other/notes.txt.pdf.bak");
    file("other/~$draft.pdf");
    file("other/sub/inner.pdf");
    const struct {
        const char* folder;
        bool scrolls;  // to the selected entry, as after every add that found PDF files
    } cases[] = {{"empty", false}, {"other", false}, {"listed", true}};
    HWND list = form_->convertPage.sources.ListView1.hwnd();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // The last entry is selected while row 0 is scrolled to the top, so any scroll shows as a
        // top index above 0.
        form_->convertPage.sources.ListView1.select(39);
        form_->convertPage.sources.ListView1.ensureVisible(0);
        ASSERT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
        user_.folderAnswers.push_back(scratch_.path() / c.folder);
        testsupport::click(form_->convertPage.sources.bitb2);
        EXPECT_EQ(rows().size(), 40u);
        EXPECT_EQ(form_->convertPage.sources.ListView1.selectedIndex(), 39);
        EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0) > 0, c.scrolls);
    }
}

TEST_F(SourceListTest, FolderCommandsAddNothingFromAFolderMarkedAsLock) {
    file("old~$copy/report.pdf");
    file("old~$copy/deeper/more.pdf");
    // The scan window, presumably used by BitBtn9, is provided by the test and set before either
    // click.
    auto scan = std::make_unique<TForm8>();
    form_->convertPage.sources.Form8 = scan.get();
    // Both folder commands add nothing from the "~$" folder, not even from its subfolder. Each
    // asks for a folder once, which gives two prompts in total.
    for (forms::Button* command : {&form_->convertPage.sources.bitb2, &form_->convertPage.sources.BitBtn9}) {
        SCOPED_TRACE(command->text());
        user_.folderAnswers.push_back(scratch_.path() / "old~$copy");
        testsupport::click(*command);
        EXPECT_TRUE(rows().empty());
        EXPECT_FALSE(form_->convertPage.sources.bitb4.enabled());
    }
    EXPECT_EQ(user_.folderPrompts.size(), 2u);
}

// "~$" files: the folder commands skip them, a file the user chooses in Add files is added;
// the help says just that.
TEST_F(SourceListTest, AddFilesTakesAChosenLockNamedFileAsTheHelpSays) {
    // The "~$" name is chosen explicitly in Add files and is listed.
    const fs::path lock = file("~$notes.pdf");
    user_.fileAnswers.push_back({lock});
    testsupport::click(form_->convertPage.sources.bitb1);
    EXPECT_EQ(rows(), (std::vector<std::string>{u8(lock)}));

    // The help paragraph that holds the “~$” rule must name both commands.
    const std::string help = testsupport::helpPageText("convert.html");
    const std::size_t rule = help.find("“~$”");
    ASSERT_NE(rule, std::string::npos);
    // The paragraph runs from the <p> before the rule to the </p> after it.
    const std::size_t start = help.rfind("<p>", rule), end = help.find("</p>", rule);
    const std::string paragraph = help.substr(start, end - start);
    EXPECT_NE(paragraph.find("“添加文件夹”"), std::string::npos) << "the folder commands skip them: " << paragraph;
    EXPECT_NE(paragraph.find("“添加文件”明确选择的文件照常加入"), std::string::npos) << paragraph;
}

TEST_F(SourceListTest, AddFilesAppendsNewPathsExactlyAndSelectsTheLast) {
    const fs::path a = file("a.pdf"), b = file("b.pdf");
    fill({u8(a)});
    form_->convertPage.sources.ListView1.select(-1);
    // The same file typed in upper case is another entry; a file listed already is not added.
    const fs::path upper = folio::pathFromUtf8(u8(scratch_.path()) + "\\A.PDF");
    // b is answered twice and listed once. The selection goes to index 2, the last new entry.
    user_.fileAnswers.push_back({a, b, upper, b});
    testsupport::click(form_->convertPage.sources.bitb1);
    EXPECT_EQ(rows(), (std::vector<std::string>{u8(a), u8(b), u8(upper)}));
    EXPECT_EQ(form_->convertPage.sources.ListView1.selectedIndex(), 2);
    EXPECT_TRUE(form_->convertPage.sources.bitb3.enabled());

    // One request: multi-select, a single PDF filter and the pdf default extension.
    ASSERT_EQ(user_.fileRequests.size(), 1u);
    const forms::OpenFileRequest& request = user_.fileRequests[0];
    EXPECT_TRUE(request.multiSelect);
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].description, "PDF files");
    EXPECT_EQ(request.filters[0].pattern, "*.pdf;*.PDF");
    EXPECT_EQ(request.defaultExtension, "pdf");

    // Only files listed already: the last entry is selected all the same.
    form_->convertPage.sources.ListView1.select(0);
    user_.fileAnswers.push_back({b});
    testsupport::click(form_->convertPage.sources.bitb1);
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(form_->convertPage.sources.ListView1.selectedIndex(), 2);

    // Cancelled: nothing changes.
    form_->convertPage.sources.ListView1.select(1);
    testsupport::click(form_->convertPage.sources.bitb1);
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(form_->convertPage.sources.ListView1.selectedIndex(), 1);
}

// After Delete, the entry above the deleted one is selected, or the new first entry when the first
// was deleted, or none when the list is empty. For example, deleting the middle of A, B, C leaves
// A and C with index 0 selected.
TEST_F(SourceListTest, DeleteSelectsTheEntryAboveOrTheNewFirst) {
    struct Case {
        const char* name;
        int entries;
        int selected;  // -1: none
        bool byDoubleClick;
        std::vector<std::string> left;
        int selectedAfter;
    } cases[] = {
        {"first of three", 3, 0, false, {"B", "C"}, 0},
        {"middle of three", 3, 1, false, {"A", "C"}, 0},
        {"last of three", 3, 2, false, {"A", "B"}, 1},
        {"only entry", 1, 0, false, {}, -1},
        {"first of three, double-click", 3, 0, true, {"B", "C"}, 0},
        {"last of three, double-click", 3, 2, true, {"A", "B"}, 1},
        {"double-click below the rows, none selected", 3, -1, true, {"A", "B", "C"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Delete all empties the list left by the previous case.
        form_->convertPage.sources.bitb4.click();
        const std::vector<std::string> all = {"A", "B", "C"};
        fill(std::vector<std::string>(all.begin(), all.begin() + c.entries));
        form_->convertPage.sources.ListView1.select(c.selected);
        // A double-click deletes the row under it. A double-click below the rows deletes nothing.
        if (c.byDoubleClick) doubleClick(c.selected >= 0 ? c.selected : -1);
        else testsupport::click(form_->convertPage.sources.bitb3);
        EXPECT_EQ(rows(), c.left);
        EXPECT_EQ(form_->convertPage.sources.ListView1.selectedIndex(), c.selectedAfter);
        // At most one row is ever selected.
        EXPECT_EQ(form_->convertPage.sources.ListView1.selectedCount(), c.selectedAfter >= 0 ? 1 : 0);
        EXPECT_EQ(form_->convertPage.sources.bitb4.enabled(), !c.left.empty());
        EXPECT_EQ(form_->convertPage.sources.bitb3.enabled(), c.selectedAfter >= 0);
    }
}

TEST_F(SourceListTest, ButtonsFollowTheEntriesAndTheSelection) {
    EXPECT_FALSE(form_->convertPage.sources.bitb3.enabled());
    EXPECT_FALSE(form_->convertPage.sources.bitb4.enabled());

    // Entries with none selected: Delete all only.
    fill({"A", "B"});
    // Selecting and then clearing leaves entries with no selection.
    form_->convertPage.sources.ListView1.select(1);
    form_->convertPage.sources.ListView1.select(-1);
    EXPECT_TRUE(form_->convertPage.sources.bitb4.enabled());
    EXPECT_FALSE(form_->convertPage.sources.bitb3.enabled());

    // A selection made with the mouse enables Delete.
    RECT rect{};
    rect.left = LVIR_BOUNDS;
    SendMessageW(form_->convertPage.sources.ListView1.hwnd(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rect));
    LPARAM at = MAKELPARAM(rect.left + 20, (rect.top + rect.bottom) / 2);
    // Posted rather than sent, so it waits in the queue for the drag check the button-down may
    // start. processMessages handles it if no check took it.
    PostMessageW(form_->convertPage.sources.ListView1.hwnd(), WM_LBUTTONUP, 0, at);  // ends a drag check, if any
    SendMessageW(form_->convertPage.sources.ListView1.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    forms::application().processMessages();
    EXPECT_EQ(form_->convertPage.sources.ListView1.selectedIndex(), 0);
    EXPECT_TRUE(form_->convertPage.sources.bitb3.enabled());

    // One row at a time: choosing another leaves only that one selected.
    form_->convertPage.sources.ListView1.select(1);
    EXPECT_EQ(form_->convertPage.sources.ListView1.selectedCount(), 1);

    // Delete all empties the list and disables both buttons.
    testsupport::click(form_->convertPage.sources.bitb4);
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(form_->convertPage.sources.bitb3.enabled());
    EXPECT_FALSE(form_->convertPage.sources.bitb4.enabled());

    // Delete all on an empty list, and a double-click on it, change nothing.
    testsupport::click(form_->convertPage.sources.bitb4);
    doubleClick(-1);
    EXPECT_TRUE(rows().empty());
}

// The column stays 350 wide against every width request, including both autosize values, which the
// 300-character entry would otherwise widen.
TEST_F(SourceListTest, TheColumnKeepsItsWidth) {
    HWND list = form_->convertPage.sources.ListView1.hwnd();
    EXPECT_EQ(form_->convertPage.sources.ListView1.columnWidth(0), 350);
    fill({std::string(300, 'x') + ".pdf"});
    for (int width : {500, 100, LVSCW_AUTOSIZE, LVSCW_AUTOSIZE_USEHEADER}) {
        SCOPED_TRACE(width);
        SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(width, 0));
        EXPECT_EQ(form_->convertPage.sources.ListView1.columnWidth(0), 350);
    }
    // The user dragging the divider: the header asks before it changes the width.
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = 420;
    SendMessageW(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(form_->convertPage.sources.ListView1.columnWidth(0), 350);
    // The caption is read back through LVM_GETCOLUMNW into a 64-character buffer and compared as
    // UTF-8.
    LVCOLUMNW column{};
    wchar_t text[64] = {};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = 64;
    SendMessageW(list, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(folio::narrow(text), "文件列表");
}

}  // namespace
