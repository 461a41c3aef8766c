// The outline panel's edge and the find bar's Tab order, driven from outside as a reader
// would: mouse messages on the edge, real key presses through the input queue. Output EXEs
// built from the fixtures of scripts/make_nav_pdfs.py, run as their own processes.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/product.h"
#include "support/gui_support.h"
#include "support/viewer_support.h"

using namespace std::chrono_literals;
using namespace viewersupport;

namespace {

constexpr int kFindEdit = 122, kFindPrevious = 123, kFindNext = 124, kFindClose = 126;

// The preference the edge keeps, as the viewer stored it ("" when there is none).
std::wstring storedOutlineWidth() {
    wchar_t data[64] = {};
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, folio::product::kViewerKey, L"OutlineWidth", RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS)
        return L"";
    return data;
}

void forgetOutlineWidth() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, folio::product::kViewerKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, L"OutlineWidth");
    RegCloseKey(key);
}

int widthOf(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return r.right - r.left;
}

// The window with the keyboard focus in the viewer's thread.
HWND focusOf(HWND frame) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(frame, nullptr), &info);
    return info.hwndFocus;
}

}  // namespace

// The edge between the outline and the pages follows the mouse, within bounds: never
// narrower than a readable list, never leaving the pages less than a readable strip. The
// width it was left at is where the next viewer opens its panel.
TEST(ViewerOutlineEdge, DraggedWithinBoundsAndRememberedForTheNextViewer) {
    forgetOutlineWidth();
    testsupport::ScratchFolder dir("edge");
    std::filesystem::path exe = buildOutput(kFixtures / L"nav.pdf", dir.path() / L"nav.exe");
    {
        RunningViewer viewer(exe);
        ASSERT_TRUE(viewer.ok());
        HWND tree = viewer.shownOutline();
        ASSERT_TRUE(tree);
        HWND panel = GetParent(tree);
        HWND edge = childOfClass(panel, L"FolioViewerSplitter");
        ASSERT_TRUE(edge);
        EXPECT_EQ(widthOf(panel), 240) << "the default width at 96 DPI";
        RECT frame;
        GetClientRect(viewer.frame, &frame);
        // Each drag presses on the edge, moves by `by` and lets go; the panel's width after it.
        auto drag = [&](int by) {
            int before = widthOf(panel);
            PostMessageW(edge, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 40));
            PostMessageW(edge, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(1 + by), 40));
            PostMessageW(edge, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(1 + by), 40));
            waitFor([&] { return widthOf(panel) != before; }, 5s);
            std::this_thread::sleep_for(200ms);
            return widthOf(panel);
        };
        EXPECT_EQ(drag(100), 340);
        RECT canvas;
        GetWindowRect(viewer.canvas, &canvas);
        MapWindowPoints(nullptr, viewer.frame, reinterpret_cast<POINT*>(&canvas), 2);
        EXPECT_EQ(canvas.left, 340) << "the pages start where the panel ends";
        EXPECT_EQ(canvas.right, frame.right);
        EXPECT_EQ(storedOutlineWidth(), L"340");
        EXPECT_EQ(drag(-1000), 120) << "no narrower than the least width";
        EXPECT_EQ(drag(5000), frame.right - 200) << "the pages keep 200 pixels";
        EXPECT_EQ(drag(-(frame.right - 200 - 300)), 300);
        EXPECT_EQ(storedOutlineWidth(), L"300");
        // The mouse moving without the button held moves nothing.
        PostMessageW(edge, WM_MOUSEMOVE, 0, MAKELPARAM(60, 40));
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(widthOf(panel), 300);
    }
    {
        RunningViewer viewer(exe);
        ASSERT_TRUE(viewer.ok());
        HWND tree = viewer.shownOutline();
        ASSERT_TRUE(tree);
        EXPECT_EQ(widthOf(GetParent(tree)), 300) << "the next viewer opens the panel as wide as it was left";
    }
    // A stored width that is no number counts as none.
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, folio::product::kViewerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const wchar_t junk[] = L"wide";
    RegSetValueExW(key, L"OutlineWidth", 0, REG_SZ, reinterpret_cast<const BYTE*>(junk), sizeof junk);
    RegCloseKey(key);
    {
        RunningViewer viewer(exe);
        ASSERT_TRUE(viewer.ok());
        HWND tree = viewer.shownOutline();
        ASSERT_TRUE(tree);
        EXPECT_EQ(widthOf(GetParent(tree)), 240);
    }
    forgetOutlineWidth();
}

// Tab and Shift+Tab, pressed for real, go round the find bar's edit box and buttons and the
// pages; Enter presses the button that has the focus.
TEST(ViewerFindBar, TabAndShiftTabGoRoundTheBarAndThePages) {
    testsupport::ScratchFolder dir("tab");
    RunningViewer viewer(buildOutput(kFixtures / L"nav.pdf", dir.path() / L"nav.exe"));
    ASSERT_TRUE(viewer.ok());
    pressKeys(viewer.frame, {'F'}, false, true);
    HWND edit = waitForChild([&] { return childWithId(viewer.frame, kFindEdit); });
    ASSERT_TRUE(edit);
    ASSERT_TRUE(waitFor([&] { return focusOf(viewer.frame) == edit; }));
    HWND previous = childWithId(viewer.frame, kFindPrevious), next = childWithId(viewer.frame, kFindNext),
         close = childWithId(viewer.frame, kFindClose);
    struct Step {
        bool shift;
        HWND expected;
        const char* what;
    } steps[] = {
        {false, previous, "Tab from the edit box: Previous"},
        {false, next, "then Next"},
        {false, close, "then Close"},
        {false, viewer.canvas, "then the pages"},
        {false, edit, "and round to the edit box"},
        {true, viewer.canvas, "Shift+Tab from the edit box: the pages"},
        {true, close, "then Close"},
        {true, next, "then Next"},
    };
    for (const Step& s : steps) {
        pressKeys(viewer.frame, {VK_TAB}, s.shift);
        EXPECT_TRUE(waitFor([&] { return focusOf(viewer.frame) == s.expected; }, 5s)) << s.what;
    }
    // Enter on Close closes the bar; the pages get the keys again.
    pressKeys(viewer.frame, {VK_TAB});
    ASSERT_TRUE(waitFor([&] { return focusOf(viewer.frame) == close; }, 5s));
    pressKeys(viewer.frame, {VK_RETURN});
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(close); }, 5s)) << "Enter on Close";
    EXPECT_TRUE(waitFor([&] { return focusOf(viewer.frame) == viewer.canvas; }, 5s));
    // Without the bar, Tab is no business of the bar's.
    pressKeys(viewer.frame, {VK_TAB});
    std::this_thread::sleep_for(300ms);
    EXPECT_NE(focusOf(viewer.frame), edit);
}
