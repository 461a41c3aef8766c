// The source list's rules: which files the folder commands take, what counts as the same
// entry, the separators of folder texts, and the selection after a delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/source_list.h"

namespace folio {
namespace {

// Each case gives the full path and the name separately: a name ending in ".pdf" in any ASCII case
// is taken, but "~$" anywhere in the path is refused, even in a folder ("old~$\report.pdf").
// "~report$.pdf" is taken because its "~" and "$" are not side by side.
TEST(SourceRules, TakesPdfFilesInAnyCaseAndNothingWithOfficeLockMarks) {
    struct Case {
        const char* path;
        const char* name;
        bool taken;
    } cases[] = {
        {"C:\\in\\report.pdf", "report.pdf", true},
        {"C:\\in\\REPORT2.PDF", "REPORT2.PDF", true},
        {"C:\\in\\Notes.Pdf", "Notes.Pdf", true},
        {"C:\\in\\report.final.pdf", "report.final.pdf", true},
        {"C:\\in\\报告.pdf", "报告.pdf", true},
        {"C:\\in\\.pdf", ".pdf", true},  // the whole name is the extension
        {"C:\\in\\archive.pdf.bak", "archive.pdf.bak", false},
        {"C:\\in\\report.pdfx", "report.pdfx", false},
        {"C:\\in\\pdf", "pdf", false},
        {"C:\\in\\报告.ＰＤＦ", "报告.ＰＤＦ", false},  // full-width letters are not PDF
        {"C:\\in\\~$report.pdf", "~$report.pdf", false},
        {"C:\\in\\old~$\\report.pdf", "report.pdf", false},
        {"C:\\in\\a~$b.pdf", "a~$b.pdf", false},
        {"C:\\in\\~report$.pdf", "~report$.pdf", true},
    };
    // SCOPED_TRACE labels any failure with the path of its case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsPdfSourcePath(c.path, c.name), c.taken);
    }
}

// The extension runs from the last dot and is upper-cased; a name without a dot gives "", and
// non-ASCII bytes such as "é" come back unchanged.
TEST(SourceRules, UpperExtensionChangesOnlyAsciiLetters) {
    EXPECT_EQ(UpperExtension("a.b.pDf"), ".PDF");
    EXPECT_EQ(UpperExtension("none"), "");
    EXPECT_EQ(UpperExtension("x.é1"), ".é1");
}

// A minimal SourceList over a vector, so the base class's Contains can be tested through Count and
// Entry alone. Entry does not check the index.
class VectorList : public SourceList {
public:
    std::vector<std::string> rows;
    int Count() const override { return static_cast<int>(rows.size()); }
    std::string Entry(int index) const override { return rows[static_cast<std::size_t>(index)]; }
    void Append(const std::string& path) override { rows.push_back(path); }
};

// Contains matches only whole paths, byte for byte: another case, a trailing blank, a missing
// extension or a missing drive prefix all miss. An empty list holds nothing, not even "".
TEST(SourceRules, ContainsComparesWholePathsWithCase) {
    VectorList list;
    list.rows = {"C:\\a\\Report.pdf", "C:\\b\\x.pdf"};
    EXPECT_TRUE(list.Contains("C:\\a\\Report.pdf"));
    EXPECT_TRUE(list.Contains("C:\\b\\x.pdf"));
    EXPECT_FALSE(list.Contains("c:\\a\\report.pdf"));
    EXPECT_FALSE(list.Contains("C:\\a\\Report.pdf "));
    EXPECT_FALSE(list.Contains("C:\\a\\Report"));
    EXPECT_FALSE(list.Contains("a\\Report.pdf"));
    EXPECT_FALSE(VectorList().Contains(""));
}

// Both separators are stripped ("/srv/docs/" and "C:\Docs\\" alike), and WithOneTrailingSeparator
// then adds exactly one kPathSeparator. For example, "C:\Docs\\" becomes "C:\Docs" followed by
// sep.
TEST(SourceRules, FolderTextsEndInOneSeparatorOrNone) {
    const std::string sep(1, kPathSeparator);
    struct Case {
        const char* folder;
        std::string without;
    } cases[] = {
        {"C:\\", "C:"},
        {"C:\\Docs", "C:\\Docs"},
        {"C:\\Docs\\", "C:\\Docs"},
        {"C:\\Docs\\\\", "C:\\Docs"},
        {"/srv/docs/", "/srv/docs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(WithoutTrailingSeparator(c.folder), c.without);
        EXPECT_EQ(WithOneTrailingSeparator(c.folder), c.without + sep);
    }
}

// Arguments are the removed index and the count left afterwards. For example, removing index 2 of
// three leaves 2 and selects 1, the entry above. Removing 0 selects the new first entry, 0. If
// nothing is left, or nothing was selected (-1), the result is -1.
TEST(SourceRules, SelectionAfterDeleteTakesTheEntryAboveOrTheNewFirst) {
    struct Case {
        const char* name;
        int removed, remaining, selected;
    } cases[] = {
        {"first of three", 0, 2, 0},
        {"middle of three", 1, 2, 0},
        {"last of three", 2, 2, 1},
        {"the only entry", 0, 0, -1},
        {"nothing selected", -1, 3, -1},
        {"nothing selected, empty", -1, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SelectionAfterDelete(c.removed, c.remaining), c.selected);
    }
}

}  // namespace
}  // namespace folio
