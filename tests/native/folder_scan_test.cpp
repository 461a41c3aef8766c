// The folder scan's walk on real folder trees: depth-first, every PDF once, the skip rules,
// cancelling, and links, followed wherever they lead and never into a folder twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scan_order.h"
#include "platform/file.h"
#include "sources/folder_scan.h"
#include "test_support.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

class RecordingHost : public ScanHost {
public:
    class List : public SourceList {
    public:
        std::vector<std::string> rows;
        int Count() const override { return static_cast<int>(rows.size()); }
        std::string Entry(int index) const override { return rows[static_cast<std::size_t>(index)]; }
        void Append(const std::string& path) override { rows.push_back(path); }
    };

    List rows;
    std::vector<std::string> entered;
    bool cancel = false;
    int pumps = 0;
    int pumpsAfterCancel = 0;
    int enteredAfterCancel = 0;
    // Runs at every pump: a test acts here as the user would between two entries.
    std::function<void(RecordingHost&)> onPump;

    void entering(const std::string& folder) override {
        entered.push_back(folder);
        if (cancel) ++enteredAfterCancel;
    }
    void processMessages() override {
        ++pumps;
        if (cancel) ++pumpsAfterCancel;
        if (onPump) onPump(*this);
    }
    bool cancelled() const override { return cancel; }
    SourceList& list() override { return rows; }
};

class FolderScanWalk : public test::ScratchTest {
protected:
    std::string at(const std::string& relative) const { return (dir / relative).string(); }
    void file(const std::string& relative) {
        fs::create_directories((dir / relative).parent_path());
        test::writeText(dir / relative, "%PDF-1.4\n");
    }
};

TEST_F(FolderScanWalk, FindsEveryPdfOnceDepthFirstAndSkipsTheRest) {
    const std::vector<std::string> pdfs = {
        "top.pdf", "A/a1.pdf", "A/A2/deep.PDF", "A/A2/A3/deeper.Pdf", "A/z.pdf",
        "B/b.pdf", "B/B1/b1.pdf", "C/c.pdf", ".hidden/h.pdf", "A/A2/.h.pdf",
    };
    for (const auto& p : pdfs) file(p);
    for (const char* other : {"notes.txt", "A/report.pdfx", "A/pdf", "B/~$lock.pdf", "B/~$old/x.pdf",
                              "C/archive.pdf.bak"})
        file(other);
    fs::create_directories(dir / "Empty");

    RecordingHost host;
    EXPECT_TRUE(ScanFolderTree(dir.string() + "/", host));

    std::vector<std::string> expected;
    for (const auto& p : pdfs) expected.push_back(at(p));
    std::vector<std::string> found = host.rows.rows;
    EXPECT_EQ(test::splitFolder(found), "") << "not depth-first";
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // The status names the folder being entered, without trailing separator, first the root.
    ASSERT_FALSE(host.entered.empty());
    EXPECT_EQ(host.entered.front(), dir.string());
    EXPECT_NE(std::find(host.entered.begin(), host.entered.end(), at("A/A2/A3")), host.entered.end());
}

TEST_F(FolderScanWalk, ListedDocumentsAreNotAddedAgain) {
    file("A/a.pdf");
    file("b.pdf");
    RecordingHost host;
    host.rows.rows = {at("A/a.pdf"), at("b.pdf")};
    EXPECT_FALSE(ScanFolderTree(dir.string(), host));
    EXPECT_EQ(host.rows.rows.size(), 2u);

    // Another letter case is another entry.
    host.rows.rows = {at("A/A.PDF")};
    EXPECT_TRUE(ScanFolderTree(dir.string(), host));
    EXPECT_EQ(host.rows.rows.size(), 3u);
}

TEST_F(FolderScanWalk, AMissingFolderIsEmpty) {
    RecordingHost host;
    EXPECT_FALSE(ScanFolderTree(at("missing"), host));
    EXPECT_TRUE(host.rows.rows.empty());
    EXPECT_EQ(host.entered, std::vector<std::string>{at("missing")});
}

TEST_F(FolderScanWalk, CancelStopsAtOnceAndKeepsWhatWasAdded) {
    for (int f = 0; f < 6; ++f)
        for (int d = 0; d < 10; ++d) file("F" + std::to_string(f) + "/d" + std::to_string(d) + ".pdf");
    RecordingHost host;
    // The user clicks Cancel while the 17th document is being appended.
    host.onPump = [](RecordingHost& h) {
        if (h.rows.rows.size() == 17) h.cancel = true;
    };
    EXPECT_TRUE(ScanFolderTree(dir.string(), host));
    EXPECT_EQ(host.rows.rows.size(), 17u);
    EXPECT_EQ(host.enteredAfterCancel, 0);
    // The cancel came in the pump after the append; then the folder's loop and the root's
    // loop each pump once more before they see the flag.
    EXPECT_EQ(host.pumpsAfterCancel, 2);
}

TEST_F(FolderScanWalk, LinksAreFollowedAndNoFolderIsEnteredTwice) {
    file("tree/A/doc.pdf");
    file("outside/elsewhere.pdf");
    file("outside/deeper/far.pdf");
    fs::create_directory_symlink(dir / "tree", dir / "tree" / "A" / "back");      // leads to the root
    fs::create_directory_symlink(dir / "tree" / "A", dir / "tree" / "A" / "self");  // leads to itself
    fs::create_directory_symlink(dir / "outside", dir / "tree" / "A" / "side");     // leads out of the tree
    fs::create_directory_symlink(dir / "outside", dir / "tree" / "again");          // and there once more
    fs::create_directory_symlink(dir / "nowhere", dir / "tree" / "dangling");
    fs::create_symlink(dir / "tree" / "A" / "doc.pdf", dir / "tree" / "linked.pdf");  // a linked file is a file

    RecordingHost host;
    EXPECT_TRUE(ScanFolderTree(at("tree"), host));
    // The documents behind the links are found, each folder's once, whichever way came first.
    std::vector<std::string> names;
    for (const std::string& row : host.rows.rows) names.push_back(fs::path(row).filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"doc.pdf", "elsewhere.pdf", "far.pdf", "linked.pdf"}));
    for (const std::string& row : host.rows.rows) EXPECT_TRUE(fs::exists(row)) << row;
    std::vector<FileIdentity> entered;
    for (const std::string& folder : host.entered) entered.push_back(*fileIdentityOf(folder));
    std::sort(entered.begin(), entered.end());
    EXPECT_EQ(std::adjacent_find(entered.begin(), entered.end()), entered.end()) << "a folder entered twice";
    EXPECT_EQ(entered.size(), 4u) << "tree, A, outside, deeper";
    EXPECT_EQ(host.entered.front(), at("tree"));
}

}  // namespace
}  // namespace folio
