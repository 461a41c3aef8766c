// Documents of a few kilobytes that once ended the viewer or kept it alive after its window
// closed, run as a reader would meet them: Output EXEs built from them, run as their own
// processes under Wine, driven from outside through the toolbar, keys and clicks. The
// documents come from scripts/make_hostile_pdfs.py and tests/data/hostile.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/gui_support.h"
#include "support/viewer_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace viewersupport;

namespace {

constexpr int kCmdZoomIn = 104, kCmdOutline = 120;
const fs::path kHostile{FOLIO_HOSTILE_FIXTURES};
const fs::path kHostileData = fs::path(FOLIO_TEST_DATA) / L"hostile";

// 1 once every tile in view is drawn at the view's size (the page area's property).
bool waitSharp(const RunningViewer& viewer, std::chrono::seconds limit = 60s) {
    return waitFor([&] { return viewer.prop(L"FolioViewer.ViewSharp") == 1 || !viewer.running(); }, limit) &&
           viewer.running();
}

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string lastLines(const std::string& text, int count = 15) {
    std::size_t at = text.size();
    for (int i = 0; i <= count && at != std::string::npos && at > 0; ++i) at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at);
}

bool traceHas(const fs::path& trace, const std::string& what, std::chrono::seconds limit = 60s) {
    return waitFor([&] { return readText(trace).find(what) != std::string::npos; }, limit);
}

// The most memory the process has committed for itself so far.
std::size_t peakCommit(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
    return counters.PeakPagefileUsage;
}

}  // namespace

// Pages far taller than anything shown: drawn in tiles of the view, so that memory depends on
// the window and not on the page, at the largest zoom and at the page's far end too. The bound
// is the renderer's tile budget (160 MiB) plus MuPDF's store (256 MiB) plus what a viewer
// showing a letter page uses; the measured peaks are far below it.
TEST(ViewerHostile, TallPagesShowAtEveryZoomInBoundedMemory) {
    struct Case {
        const wchar_t* what;
        fs::path source;
    };
    const Case cases[] = {
        {L"612 x 100,000 points", kHostileData / L"page-tall-100k.pdf"},
        {L"14,400 x 14,400 and 612 x 14,400 points", kHostile / L"tall_square.pdf"},
        {L"612 x 1e8 points", fs::path(FOLIO_TEST_DATA) / L"tall_pages.pdf"},
    };
    constexpr std::size_t kBound = (160u + 256u + 128u) << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(folio::narrow(c.what));
        testsupport::ScratchFolder dir("tall");
        fs::path trace = dir.path() / L"trace.txt";
        RunningViewer viewer(buildOutput(c.source, dir.path() / L"tall.exe"), nullptr, trace);
        ASSERT_TRUE(viewer.ok());
        ASSERT_TRUE(waitSharp(viewer)) << "the first view";
        HWND zoom = childWithId(viewer.frame, 112);
        for (int i = 0; i < 24; ++i) viewer.command(kCmdZoomIn);
        EXPECT_EQ(waitForText(zoom, L"800%"), L"800%");
        EXPECT_TRUE(waitSharp(viewer)) << "at the largest zoom";
        viewer.key(VK_END);
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(waitSharp(viewer)) << "at the far end of the last page";
        viewer.key(VK_HOME);
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(waitSharp(viewer)) << "back at the top";
        std::size_t peak = peakCommit(viewer.process());
        EXPECT_GT(peak, 0u);
        EXPECT_LT(peak, kBound) << "peak commit " << (peak >> 20) << " MiB";
        std::printf("[ measure ] %s: peak commit %zu MiB\n", folio::narrow(c.what).c_str(), peak >> 20);
        EXPECT_EQ(viewer.closeAndWait(30s), 0) << lastLines(readText(trace));
    }
}

// A page that cannot be read does not take the document with it: the others show, and that
// one says so where it is.
TEST(ViewerHostile, APageThatCannotBeReadLeavesTheOthersUsable) {
    testsupport::ScratchFolder dir("broken");
    RunningViewer viewer(buildOutput(kHostile / L"broken_page.pdf", dir.path() / L"broken.exe"));
    ASSERT_TRUE(viewer.ok());
    EXPECT_EQ(windowText(childWithId(viewer.frame, 111)), L"/ 3");
    EXPECT_TRUE(waitSharp(viewer));
    viewer.key(VK_END);
    EXPECT_EQ(viewer.pageShown(L"3"), L"3");
    EXPECT_TRUE(waitSharp(viewer)) << "page 3 drawn as far as it can be: with its note";
    viewer.key(VK_HOME);
    EXPECT_EQ(viewer.pageShown(L"1"), L"1");
    EXPECT_TRUE(waitSharp(viewer));
    EXPECT_TRUE(viewer.running());
    EXPECT_EQ(viewer.closeAndWait(30s), 0);
}

// Nesting 30,000 levels deep. Bookmarks: refused before anything recurses, with the reason in
// the trace. A page tree: MuPDF's page map (loaded for the links and the outline) recurses
// once per level, which a thread with the default stack does not survive. Either way the
// viewer goes on, without an outline, to its last page.
TEST(ViewerHostile, NestingDeeperThanAnyStackIsSurvived) {
    struct Case {
        const wchar_t* pdf;
        const char* traced;
        const wchar_t* lastPage;
    };
    const Case cases[] = {
        {L"deep_outline.pdf", "outline: 0 entries, refused: deeper than 64 levels", L"3"},
        {L"deep_page_tree.pdf", "outline: 0 entries\n", L"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(folio::narrow(c.pdf));
        testsupport::ScratchFolder dir("deep");
        fs::path trace = dir.path() / L"trace.txt";
        RunningViewer viewer(buildOutput(kHostile / c.pdf, dir.path() / L"deep.exe"), nullptr, trace);
        ASSERT_TRUE(viewer.ok());
        EXPECT_TRUE(waitSharp(viewer));
        ASSERT_TRUE(traceHas(trace, c.traced)) << lastLines(readText(trace));
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(viewer.running());
        EXPECT_FALSE(IsWindowEnabled(childWithId(viewer.frame, kCmdOutline)));
        HWND tree = childOfClass(viewer.frame, L"SysTreeView32");
        EXPECT_TRUE(!tree || !IsWindowVisible(tree));
        viewer.key(VK_END);
        EXPECT_EQ(viewer.pageShown(c.lastPage), c.lastPage);
        EXPECT_EQ(viewer.closeAndWait(30s), 0);
    }
}

// 30,000 bookmarks over 30,000 pages in a flat page tree: a search goes first and finds its
// match while the outline is still to come; the outline then comes whole; and a window
// closed while the outline is being read ends the process without waiting for it.
TEST(ViewerHostile, AHugeOutlineNeitherDelaysSearchNorClosing) {
    testsupport::ScratchFolder dir("flat");
    fs::path output = buildOutput(kHostile / L"flat_outline.pdf", dir.path() / L"flat.exe");
    {
        fs::path trace = dir.path() / L"trace.txt";
        RunningViewer viewer(output, L"en", trace);
        ASSERT_TRUE(viewer.ok());
        viewer.command(121);  // Find
        HWND edit = nullptr;
        ASSERT_TRUE(waitFor([&] { return (edit = childWithId(viewer.frame, 122)) != nullptr; }));
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"needle"));
        PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_EQ(viewer.pageShown(L"3", 60s), L"3") << "the search found its match";
        ASSERT_TRUE(traceHas(trace, "outline: 30000 entries", 120s)) << readText(trace);
        HWND tree = nullptr;
        ASSERT_TRUE(waitFor([&] { return (tree = childOfClass(viewer.frame, L"SysTreeView32")) != nullptr; }));
        EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 30000);
        EXPECT_EQ(viewer.closeAndWait(30s), 0);
    }
    {
        fs::path trace = dir.path() / L"trace-close.txt";
        RunningViewer viewer(output, L"en", trace);
        ASSERT_TRUE(viewer.ok());
        ASSERT_TRUE(traceHas(trace, "outline: reading"));
        EXPECT_EQ(viewer.closeAndWait(15s), 0) << "the window closed while the outline was read";
    }
}

// One bad bookmark among good ones: the good ones are shown and go where they lead; the bad
// ones are shown and go nowhere.
TEST(ViewerHostile, BookmarksThatLeadNowhereDoNotHideTheOthers) {
    testsupport::ScratchFolder dir("bad-bookmarks");
    RunningViewer viewer(buildOutput(kHostile / L"bad_bookmarks.pdf", dir.path() / L"bad.exe"));
    ASSERT_TRUE(viewer.ok());
    HWND tree = viewer.shownOutline();
    ASSERT_TRUE(tree);
    ASSERT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 5);
    std::vector<HTREEITEM> items;
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
        items.push_back(item);
    ASSERT_EQ(items.size(), 5u);
    auto select = [&](int i) { SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(items[static_cast<std::size_t>(i)])); };
    select(2);
    EXPECT_EQ(viewer.pageShown(L"2"), L"2") << "Second page";
    select(4);
    EXPECT_EQ(viewer.pageShown(L"3"), L"3") << "Third page";
    select(1);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(windowText(viewer.page), L"3") << "a bookmark going nowhere stays";
    select(3);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(windowText(viewer.page), L"3") << "a bookmark going nowhere stays";
    select(0);
    EXPECT_EQ(viewer.pageShown(L"1"), L"1") << "First page";
    EXPECT_EQ(viewer.closeAndWait(30s), 0);
}

// Links whose address the shell must never see: too long (Wine's shell overflows at 990
// characters and hangs past 4,100), a UNC path behind a user part, a trailing control
// character, a mail address asking for attachments. None is opened and the viewer lives on;
// a plain web address still opens.
TEST(ViewerHostile, LinksTheShellCannotTakeAreNotFollowed) {
    testsupport::ScratchFolder dir("links");
    fs::path marker = dir.path() / L"opened.txt";
    std::wstring command = L"C:\\windows\\system32\\cmd.exe /c echo %1>> \"" + marker.wstring() + L"\"";
    OpenCommand http(L"http", command, true);
    OpenCommand mail(L"mailto", command, true);
    auto clickAt = [](const RunningViewer& viewer, double x, double y) {
        RECT r;
        GetClientRect(viewer.canvas, &r);
        double ppp = (r.right - 16) / 612.0;
        LPARAM at = MAKELPARAM(static_cast<int>(8 + x * ppp), static_cast<int>(8 + y * ppp));
        PostMessageW(viewer.canvas, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(viewer.canvas, WM_LBUTTONUP, 0, at);
    };
    for (const wchar_t* name : {L"link-http-at-unc.pdf", L"link-trailing-ws-http.pdf", L"link-mailto-attach.pdf"}) {
        SCOPED_TRACE(folio::narrow(name));
        RunningViewer viewer(buildOutput(kHostileData / name, dir.path() / L"repro.exe"));
        ASSERT_TRUE(viewer.ok());
        ASSERT_TRUE(waitSharp(viewer));
        std::this_thread::sleep_for(1s);  // the links are read after the first view
        clickAt(viewer, 300, 300);
        std::this_thread::sleep_for(1500ms);
        EXPECT_FALSE(fs::exists(marker)) << "opened: " << readText(marker);
        EXPECT_TRUE(viewer.running());
        EXPECT_EQ(viewer.closeAndWait(30s), 0);
    }
    RunningViewer viewer(buildOutput(kHostile / L"long_links.pdf", dir.path() / L"long.exe"));
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(waitSharp(viewer));
    std::this_thread::sleep_for(1s);
    // From the top of the page: 499 characters (opened), 990, 4,100 and 40,000 (not).
    for (int row = 1; row <= 3; ++row) clickAt(viewer, 100, 792 - (740 - 60 * row) + 20);
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(fs::exists(marker)) << "opened: " << readText(marker).substr(0, 200);
    EXPECT_TRUE(viewer.running());
    clickAt(viewer, 100, 792 - 740 + 20);
    EXPECT_TRUE(waitFor([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 15s));
    std::this_thread::sleep_for(500ms);
    EXPECT_NE(readText(marker).find("http://example.com/aaaa"), std::string::npos) << readText(marker).substr(0, 200);
    EXPECT_EQ(viewer.closeAndWait(30s), 0);
}
