// The viewer at 100 %, 150 % and 200 %: the same document opened with the screen at 96, 144
// and 192 DPI (Wine takes the DPI from the registry value LogPixels when a program starts),
// its toolbar, find bar, outline panel and fonts measured from outside. Runs in a Wine prefix
// of its own (ctest: wine_dpi.ViewerDpi), since it changes the DPI every program there sees.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "support/gui_support.h"
#include "support/viewer_support.h"

using namespace std::chrono_literals;
using namespace viewersupport;

namespace {

constexpr int kCmdFitWidth = 101, kPageEdit = 110, kCmdFind = 121, kFindEdit = 122, kFindNext = 124;
constexpr const wchar_t* kDesktop = L"Control Panel\\Desktop";

// The screen's DPI for the programs started from now on; 0 removes the setting (96).
void setScreenDpi(DWORD dpi) {
    if (dpi) RegSetKeyValueW(HKEY_CURRENT_USER, kDesktop, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
    else RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktop, L"LogPixels");
}

struct Measured {
    int toolbarHeight = 0, pageBoxHeight = 0, fitWidthButton = 0, findBarHeight = 0, findNextButton = 0;
    int outlineWidth = 0, outlineRow = 0, frameWidth = 0;
    int lineStep = 0;  // what the scroll bar's arrow scrolls
};

int width(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r.right - r.left;
}
int height(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r.bottom - r.top;
}

// How far the scroll bar's down arrow moves the view, once the view has settled (the outline
// opening by itself after the first page moves it too).
int scrolledByOneLine(const RunningViewer& viewer) {
    auto scrollY = [&] { return viewer.prop(L"FolioViewer.ScrollY") - 1; };  // the property is one more
    waitFor([&] {
        const int before = scrollY();
        std::this_thread::sleep_for(300ms);
        return scrollY() == before;
    });
    const int top = scrollY();
    PostMessageW(viewer.canvas, WM_VSCROLL, SB_LINEDOWN, 0);
    waitFor([&] { return scrollY() != top; });
    return scrollY() - top;
}

Measured measureAt(DWORD dpi, const std::filesystem::path& exe) {
    setScreenDpi(dpi);
    Measured m;
    RunningViewer viewer(exe, L"en");
    setScreenDpi(0);
    EXPECT_TRUE(viewer.ok()) << dpi;
    if (!viewer.ok()) return m;
    HWND tree = viewer.shownOutline();
    EXPECT_TRUE(tree) << dpi;
    if (!tree) return m;
    RECT client;
    GetClientRect(viewer.frame, &client);
    m.frameWidth = client.right;
    m.toolbarHeight = height(GetParent(viewer.page));
    m.pageBoxHeight = height(viewer.page);
    m.fitWidthButton = width(childWithId(viewer.frame, kCmdFitWidth));
    m.outlineWidth = width(GetParent(tree));
    // The rows of the tree are as high as its font makes them.
    m.outlineRow = static_cast<int>(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0));
    m.lineStep = scrolledByOneLine(viewer);
    viewer.command(kCmdFind);
    HWND edit = waitForChild([&] { return childWithId(viewer.frame, kFindEdit); });
    EXPECT_TRUE(edit && waitFor([&] { return IsWindowVisible(edit) != 0; })) << dpi;
    if (!edit) return m;
    // The bar's controls are made small and then laid out.
    HWND next = childWithId(viewer.frame, kFindNext);
    EXPECT_TRUE(waitFor([&] { return width(next) > 10; })) << dpi;
    std::this_thread::sleep_for(300ms);
    m.findBarHeight = height(GetParent(edit));
    m.findNextButton = width(next);
    return m;
}

}  // namespace

TEST(ViewerDpi, ToolbarPanelsAndFontsGrowWithTheScreensDpi) {
    testsupport::ScratchFolder dir("dpi");
    std::filesystem::path exe = buildOutput(kFixtures / L"nav.pdf", dir.path() / L"nav.exe");
    std::map<int, Measured> at;
    for (DWORD dpi : {96, 144, 192}) at[static_cast<int>(dpi)] = measureAt(dpi, exe);
    const Measured& base = at[96];
    EXPECT_EQ(base.toolbarHeight, 34);
    EXPECT_EQ(base.findBarHeight, 34);
    EXPECT_EQ(base.outlineWidth, 240);
    EXPECT_EQ(base.lineStep, 40);
    ASSERT_GT(base.outlineRow, 0);
    ASSERT_GT(base.fitWidthButton, 0);
    struct Case {
        int dpi;
        double factor;
    } cases[] = {{144, 1.5}, {192, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        const Measured& m = at[c.dpi];
        auto exactly = [&](int at96) { return static_cast<int>(std::lround(at96 * c.factor)); };
        // Sizes drawn up for 96 DPI: exactly scaled.
        EXPECT_EQ(m.toolbarHeight, exactly(34));
        EXPECT_EQ(m.findBarHeight, exactly(34));
        EXPECT_EQ(m.pageBoxHeight, exactly(base.pageBoxHeight));
        EXPECT_EQ(m.lineStep, exactly(40)) << "a line of scrolling";
        // What the font decides: a caption's width (its button less the padding of 20 pixels
        // at 96 DPI) scaled as far as a font's whole pixels allow, and the outline's rows (the
        // tree adds a few pixels of its own that it does not scale).
        auto caption = [&](int button, double factor) { return button - 20 * factor; };
        EXPECT_NEAR(caption(m.fitWidthButton, c.factor), caption(base.fitWidthButton, 1) * c.factor, 3) << "Fit width";
        EXPECT_NEAR(caption(m.findNextButton, c.factor), caption(base.findNextButton, 1) * c.factor, 3) << "Next match";
        EXPECT_NEAR(m.outlineRow, base.outlineRow * c.factor, 4.5) << "outline rows";
        // The panel as wide as at 96 DPI, scaled, unless the pages would keep too little.
        EXPECT_EQ(m.outlineWidth, std::min(exactly(240), m.frameWidth - exactly(200)));
    }
}

// A window moved to a monitor of another DPI: Windows sends WM_DPICHANGED with the new DPI
// and a suggested rectangle. Wine sends it with one screen never, and does not carry its
// rectangle from another process, so the test stands in for Windows: it puts the rectangle
// into the viewer's own memory and sends the message as Windows would.
TEST(ViewerDpi, MovingToAScreenOfAnotherDpiRescalesTheWindow) {
    testsupport::ScratchFolder dir("dpi-change");
    std::filesystem::path exe = buildOutput(kFixtures / L"nav.pdf", dir.path() / L"nav.exe");
    setScreenDpi(0);
    RunningViewer viewer(exe, L"en");
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(viewer.shownOutline());  // (it opens by itself after the first page, moving the view)
    HWND bar = GetParent(viewer.page);
    ASSERT_EQ(height(bar), 34);
    const int pageBox = height(viewer.page);
    auto lineStep = [&] { return scrolledByOneLine(viewer); };
    EXPECT_EQ(lineStep(), 40);

    const RECT suggested{20, 10, 20 + 800, 10 + 600};  // inside the test screen
    void* remote = VirtualAllocEx(viewer.process(), nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_TRUE(remote);
    ASSERT_TRUE(WriteProcessMemory(viewer.process(), remote, &suggested, sizeof suggested, nullptr));
    SendMessageW(viewer.frame, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(remote));
    RECT frame;
    GetWindowRect(viewer.frame, &frame);
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.top, suggested.top);
    EXPECT_EQ(frame.right - frame.left, 800);
    EXPECT_EQ(frame.bottom - frame.top, 600);
    EXPECT_EQ(height(bar), 51);
    EXPECT_EQ(height(viewer.page), static_cast<int>(std::lround(pageBox * 1.5)));
    EXPECT_EQ(lineStep(), 60);
    VirtualFreeEx(viewer.process(), remote, 0, MEM_RELEASE);
}
