// Printing from the viewer to a real print system: a CUPS server of the tests' own with a
// PDF printer (scripts/print-server.sh, started and stopped by CTest), reached by Wine
// through libcups. The print dialog's answers are given through FOLIOVIEWER_PRINT: the test
// stands in for the person who would choose them; Ctrl+P and the job are the viewer's own.
//
// Each printed job leaves an expectation file beside the printer's output folder; the
// check that follows (tests/print/check_printed.py, run by CTest after this suite) reads the
// printed PDFs back with poppler's tools: page count, which page is which and in what order,
// turned pages, and the watermark's text.
#include <windows.h>
#include <commctrl.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/output_builder.h"
#include "platform/text.h"
#include "support/gui_support.h"
#include "support/viewer_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace viewersupport;
using testsupport::ScratchFolder;

namespace {

constexpr int kCmdPrint = 140;
constexpr const wchar_t* kPrinter = L"FolioPDF";
const fs::path kExpectations{FOLIO_PRINT_EXPECT};
constexpr const char* kMark = "FOLIO PRINT MARK";

int frameProp(HWND frame, const wchar_t* name) { return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(frame, name))); }

// Wine's winspool brings its printer list in line with what CUPS shows the process that
// loads it, removing the printers it does not see: only processes that reach the tests'
// print server (CUPS_SERVER) load it, so the test loads it itself, not at start-up.
bool printerListed() {
    HMODULE spool = LoadLibraryW(L"winspool.drv");
    using Enum = BOOL(WINAPI*)(DWORD, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
    auto enumPrinters = spool ? reinterpret_cast<Enum>(reinterpret_cast<void*>(GetProcAddress(spool, "EnumPrintersW"))) : nullptr;
    if (!enumPrinters) return false;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    enumPrinters(flags, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!enumPrinters(flags, nullptr, 2, buffer.data(), needed, &needed, &count)) return false;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        if (std::wstring(info[i].pPrinterName) == kPrinter) return true;
    return false;
}

// An Output EXE of the print fixture titled `title` (the job's name, and so the printed
// file's), with a text watermark at the bottom centre of the view.
fs::path printableOutput(const ScratchFolder& dir, const std::string& title, const wchar_t* fixture = L"print6.pdf") {
    return buildOutput(kFixtures / fixture, dir.path() / (folio::widen(title) + L".exe"), [&](folio::BuildSettings& s) {
        s.viewer.titleText = title;
        s.viewer.contextMenu = true;
        s.watermark.kind = folio::WatermarkKind::Text;
        s.watermark.text = kMark;
        s.watermark.positionMode = 1;  // relative
        s.watermark.horizontalIndex = 1;
        s.watermark.verticalIndex = 2;
        s.watermark.transparentBackground = true;
        s.watermark.font.name = "Tahoma";
        s.watermark.font.size = 20;
        s.watermark.font.pixelsPerInch = 96;
        s.watermark.font.height = folio::heightFromSize(20, 96);
    });
}

// Runs the viewer with the given answers, turns the pages `turns` quarters clockwise as a
// reader would (Ctrl+Shift+Plus), presses Ctrl+P and waits for the job's end.
int printWith(const fs::path& exe, const std::wstring& answers, int* pagesDone = nullptr, int turns = 0) {
    SetEnvironmentVariableW(L"FOLIOVIEWER_PRINT", answers.c_str());
    RunningViewer viewer(exe, L"en");
    SetEnvironmentVariableW(L"FOLIOVIEWER_PRINT", nullptr);
    if (!viewer.ok()) return 0;
    if (!waitFor([&] { return frameProp(viewer.frame, L"FolioViewer.PrintAllowed") == 1; }, 30s)) return 0;
    for (int i = 0; i < turns; ++i) pressKeys(viewer.frame, {VK_OEM_PLUS}, true, true);
    pressKeys(viewer.frame, {'P'}, false, true);
    int state = 0;
    waitFor([&] { return (state = frameProp(viewer.frame, L"FolioViewer.PrintState")) >= 2; }, 120s);
    if (pagesDone) *pagesDone = frameProp(viewer.frame, L"FolioViewer.PrintPagesDone");
    return state;
}

// `turn`: 180 when the pages are to come out upside down on the paper.
void expect(const std::string& title, const std::vector<int>& pages, int turn = 0) {
    fs::create_directories(kExpectations);
    std::ofstream out(kExpectations / (title + ".expect"));
    out << "pages";
    for (int p : pages) out << ' ' << p;
    out << "\nmark " << kMark << "\n";
    if (turn) out << "turn " << turn << "\n";
}

TEST(ViewerPrint, PrintsTheChosenPagesInOrderWithCopies) {
    ASSERT_TRUE(printerListed()) << "no printer FolioPDF: the print server (scripts/print-server.sh) is not running";
    struct Case {
        const char* title;
        const wchar_t* answers;  // pages | copies | collate
        std::vector<int> printed;  // the document's pages, from 1, in the printer's order
        bool bitmaps = false;      // as to a printer that takes no PostScript of ours
        int turns = 0;             // quarter turns the reader gave the view
        int printedTurn = 0;       // how the pages lie on the paper then
    };
    const Case cases[] = {
        {"print-range", L"2-3,1|1|1", {2, 3, 1}},
        {"print-copies", L"5-6|2|0", {5, 5, 6, 6}},  // page 6 is landscape: turned on the paper
        {"print-all", L"all|1|1", {1, 2, 3, 4, 5, 6}},
        {"print-current", L"current|1|1", {1}},
        {"print-bitmaps", L"4-6|1|1", {4, 5, 6}, true},
        // Printed as shown: upside down when the reader turned the view upside down; shown
        // across, the portrait pages are turned back to lie on the portrait paper upright.
        {"print-upside-down", L"1-2|1|1", {1, 2}, false, 2, 180},
        {"print-across", L"1|1|1", {1}, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder dir("print");
        fs::path exe = printableOutput(dir, c.title);
        int done = 0;
        SetEnvironmentVariableW(L"FOLIOVIEWER_PRINT_BITMAPS", c.bitmaps ? L"1" : nullptr);
        EXPECT_EQ(printWith(exe, std::wstring(kPrinter) + L"|" + c.answers, &done, c.turns), 2);  // printed
        SetEnvironmentVariableW(L"FOLIOVIEWER_PRINT_BITMAPS", nullptr);
        EXPECT_EQ(done, static_cast<int>(c.printed.size()));
        expect(c.title, c.printed, c.printedTurn);
    }
}

// The print dialog itself, answered as a person would: a range of pages and two copies.
TEST(ViewerPrint, TheDialogsChoicesArePrinted) {
    ASSERT_TRUE(printerListed());
    ScratchFolder dir("print-dialog");
    fs::path exe = printableOutput(dir, "print-dialog");
    fs::path trace = dir.path() / L"trace.txt";
    RunningViewer viewer(exe, L"en", trace);
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(waitFor([&] { return frameProp(viewer.frame, L"FolioViewer.PrintAllowed") == 1; }, 30s));
    pressKeys(viewer.frame, {'P'}, false, true);
    DWORD pid = GetProcessId(viewer.process());
    HWND dialog = waitForChild([&] {
        HWND found = nullptr;
        for (HWND h = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); h; h = FindWindowExW(nullptr, h, L"#32770", nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner == pid && IsWindowVisible(h)) found = h;
        }
        return found;
    });
    ASSERT_TRUE(dialog) << "no print dialog";
    // The standard dialog's controls (dlgs.h): the Pages choice, from, to, copies, collate, OK.
    constexpr int kPagesChoice = 0x0422, kFrom = 0x0480, kTo = 0x0481, kCopies = 0x0482, kCollate = 0x0411;
    HWND pages = GetDlgItem(dialog, kPagesChoice), from = GetDlgItem(dialog, kFrom), to = GetDlgItem(dialog, kTo),
         copies = GetDlgItem(dialog, kCopies), collate = GetDlgItem(dialog, kCollate);
    ASSERT_TRUE(pages && from && to && copies && collate);
    SendMessageW(pages, BM_CLICK, 0, 0);
    SendMessageW(from, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"4"));
    SendMessageW(to, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"5"));
    SendMessageW(copies, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"2"));
    if (SendMessageW(collate, BM_GETCHECK, 0, 0) != BST_CHECKED) SendMessageW(collate, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(pages, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    int state = 0;
    ASSERT_TRUE(waitFor([&] { return (state = frameProp(viewer.frame, L"FolioViewer.PrintState")) >= 2; }, 120s));
    EXPECT_EQ(state, 2);
    EXPECT_EQ(frameProp(viewer.frame, L"FolioViewer.PrintPagesDone"), 4) << [&] {
        std::ifstream in(trace);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    expect("print-dialog", {4, 5, 4, 5});
}

TEST(ViewerPrint, CancelStopsWithinThePage) {
    ASSERT_TRUE(printerListed());
    ScratchFolder dir("print-cancel");
    // Page 1 carries tens of thousands of shapes: drawing it at the printer's resolution
    // takes seconds, and Cancel is pressed while it is being drawn.
    fs::path exe = printableOutput(dir, "print-cancelled", L"print_heavy.pdf");
    SetEnvironmentVariableW(L"FOLIOVIEWER_PRINT", (std::wstring(kPrinter) + L"|all|1|1").c_str());
    RunningViewer viewer(exe, L"zh");
    SetEnvironmentVariableW(L"FOLIOVIEWER_PRINT", nullptr);
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(waitFor([&] { return frameProp(viewer.frame, L"FolioViewer.PrintAllowed") == 1; }, 30s));
    viewer.command(kCmdPrint);
    HWND progress = waitForChild([] { return FindWindowW(L"FolioViewerPrintProgress", nullptr); });
    ASSERT_TRUE(progress);
    HWND text = waitForChild([&] {  // (its controls come just after it)
        HWND found = nullptr;
        for (HWND h : childrenOf(progress))
            if (className(h) == L"Static") found = h;
        return found;
    });
    ASSERT_TRUE(text);
    EXPECT_EQ(waitForText(text, L"第 1 页，共 6 页"), L"第 1 页，共 6 页");
    HWND cancel = waitForChild([&] { return childWithId(progress, 1); });
    ASSERT_TRUE(cancel);
    EXPECT_EQ(windowText(cancel), L"取消");
    std::this_thread::sleep_for(200ms);  // inside page 1's drawing (about a second at 300 dpi)
    PostMessageW(progress, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    int state = 0;
    ASSERT_TRUE(waitFor([&] { return (state = frameProp(viewer.frame, L"FolioViewer.PrintState")) >= 2; }, 60s));
    EXPECT_EQ(state, 3);  // cancelled
    // Not one page was finished: the job stopped inside page 1, and the spooler dropped it.
    EXPECT_EQ(frameProp(viewer.frame, L"FolioViewer.PrintPagesDone"), 0);
    EXPECT_FALSE(IsWindow(progress));
    std::ofstream(kExpectations / "print-cancelled.expect") << "none\n";
}

// The button, the context menu's item and Ctrl+P follow the document's permissions.
TEST(ViewerPrint, TheCommandFollowsTheDocumentsPermissions) {
    struct Case {
        const wchar_t* fixture;
        bool allowed;
    };
    for (Case c : {Case{L"noprint.pdf", false}, Case{L"print6.pdf", true}}) {
        SCOPED_TRACE(c.allowed ? "allowed" : "forbidden");
        ScratchFolder dir("print-permission");
        fs::path exe = printableOutput(dir, "print-menu", c.fixture);
        SetEnvironmentVariableW(L"FOLIOVIEWER_PRINT", (std::wstring(kPrinter) + L"|current|1|1").c_str());
        RunningViewer viewer(exe, L"zh");
        SetEnvironmentVariableW(L"FOLIOVIEWER_PRINT", nullptr);
        ASSERT_TRUE(viewer.ok());
        HWND button = childWithId(viewer.frame, kCmdPrint);
        ASSERT_TRUE(button);
        EXPECT_EQ(windowText(button), L"打印");
        // Once the document is open its permissions are known.
        ASSERT_TRUE(waitFor([&] { return frameProp(viewer.frame, L"FolioViewer.PrintAllowed") != 0; }, 30s));
        EXPECT_EQ(frameProp(viewer.frame, L"FolioViewer.PrintAllowed"), c.allowed ? 1 : 2);
        EXPECT_EQ(IsWindowEnabled(button) != 0, c.allowed);

        // The right-click menu (allowed for this output) ends with the item: Up and Enter
        // choose it, which prints the current page when allowed and does nothing when greyed.
        POINT at{50, 50};
        ClientToScreen(viewer.canvas, &at);
        PostMessageW(viewer.canvas, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer.canvas), MAKELPARAM(at.x, at.y));
        HWND popup = waitForChild([] { return FindWindowW(L"#32768", nullptr); });
        ASSERT_TRUE(popup);
        pressKeys(popup, {VK_UP, VK_RETURN});
        ASSERT_TRUE(waitFor([] { return !IsWindowVisible(FindWindowW(L"#32768", nullptr)); }));
        if (c.allowed) {
            int state = 0;
            EXPECT_TRUE(waitFor([&] { return (state = frameProp(viewer.frame, L"FolioViewer.PrintState")) >= 2; }, 120s));
            EXPECT_EQ(state, 2);
            expect("print-menu", {1});
        } else {
            std::this_thread::sleep_for(1s);
            EXPECT_EQ(frameProp(viewer.frame, L"FolioViewer.PrintState"), 0);
        }
        if (c.allowed) continue;

        // Ctrl+P says why.
        pressKeys(viewer.frame, {'P'}, false, true);
        HWND box = waitForChild([&] { return FindWindowW(L"#32770", L"打印"); });
        ASSERT_TRUE(box);
        bool reason = false;
        for (HWND h : childrenOf(box)) reason = reason || windowText(h) == L"此文档的权限不允许打印。";
        EXPECT_TRUE(reason);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

}  // namespace
