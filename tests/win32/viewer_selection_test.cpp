// Selecting and copying text in the viewer stub, and where it opens a document read before,
// driven from outside as a reader would: Output EXEs built from the fixtures of
// scripts/make_nav_pdfs.py (select.pdf: English and Chinese lines at known places), mouse
// messages posted to the real page area, Ctrl+C and Ctrl+A through the input queue, and the
// real clipboard and registry read back.
#include <windows.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/product.h"
#include "platform/text.h"
#include "support/gui_support.h"
#include "support/viewer_support.h"
#include "viewer/reading_place.h"
#include "viewer/viewer_texts.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace viewersupport;

namespace {

constexpr int kCmdZoomIn = 104, kCmdNext = 106;

std::wstring clipboardText() {
    std::wstring text;
    for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) std::this_thread::sleep_for(20ms);
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void setClipboardText(const std::wstring& text) {
    for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) std::this_thread::sleep_for(20ms);
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// The page area of a viewer showing page 1 at fit width: 8 pixels of margin, 612 points across
// the rest. Points are from the page's top-left.
struct Page {
    HWND canvas;
    POINT at(double x, double y) const {
        RECT r;
        GetClientRect(canvas, &r);
        double ppp = (r.right - 16) / 612.0;
        return POINT{static_cast<int>(8 + x * ppp), static_cast<int>(8 + y * ppp)};
    }
    void post(UINT msg, WPARAM keys, POINT p) const { PostMessageW(canvas, msg, keys, MAKELPARAM(p.x, p.y)); }
    void drag(double x0, double y0, double x1, double y1) const {
        POINT a = at(x0, y0), b = at(x1, y1);
        post(WM_LBUTTONDOWN, MK_LBUTTON, a);
        post(WM_MOUSEMOVE, MK_LBUTTON, POINT{(a.x + b.x) / 2, (a.y + b.y) / 2});
        post(WM_MOUSEMOVE, MK_LBUTTON, b);
        post(WM_LBUTTONUP, 0, b);
    }
    void doubleClick(double x, double y) const {
        POINT p = at(x, y);
        post(WM_LBUTTONDOWN, MK_LBUTTON, p);
        post(WM_LBUTTONUP, 0, p);
        post(WM_LBUTTONDBLCLK, MK_LBUTTON, p);
        post(WM_LBUTTONUP, 0, p);
    }
};

int prop(const RunningViewer& viewer, const wchar_t* name) { return viewer.prop(name); }

// Waits until the page's text has been read (it is read after the first view).
bool textKnown(const RunningViewer& viewer) {
    return waitFor([&] { return prop(viewer, L"FolioViewer.TextPages") > 1; }, 30s);
}

// Ctrl+C through the input queue; the clipboard's text once it is `want` (or the last read).
std::wstring copyAndRead(const RunningViewer& viewer, const std::wstring& want) {
    pressKeys(viewer.frame, {'C'}, false, true);
    std::wstring got;
    waitFor([&] { return (got = clipboardText()) == want; }, 5s);
    return got;
}

const std::wstring kSentinel = L"(the clipboard before)";

}  // namespace

TEST(ViewerSelection, DraggingOverTextOrDoubleClickingSelectsAndCtrlCCopiesItInReadingOrder) {
    testsupport::ScratchFolder dir("select");
    RunningViewer viewer(buildOutput(kFixtures / L"select.pdf", dir.path() / L"select.exe"), L"zh");
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(textKnown(viewer));
    Page page{viewer.canvas};
    struct Case {
        const char* what;
        double x0, y0, x1, y1;  // a drag; a double-click when x1 < 0
        std::wstring copied;
        int boxes;  // highlight boxes drawn: one per line
    };
    const Case cases[] = {
        {"two English lines, from the first letter to beyond the end of the second", 73, 93, 550, 125,
         L"Select this English line\r\nand the second one.", 2},
        {"two Chinese lines", 73, 192, 550, 235, L"选择中文文本测试\r\n第二行：复制", 2},
        {"the third and fourth Chinese characters (each 24 points wide)", 122, 192, 170, 192, L"中文", 1},
        {"a line with a blank after every glyph comes without them", 73, 292, 550, 292, L"逐字分开", 1},
        {"dragged backwards, the same text", 170, 192, 122, 192, L"中文", 1},
        {"a double-click on a Chinese word: the run before the full-width colon", 75, 235, -1, 0, L"第二行", 1},
        {"a double-click on an English word", 75, 93, -1, 0, L"Select", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setClipboardText(kSentinel);
        if (c.x1 < 0) page.doubleClick(c.x0, c.y0);
        else page.drag(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(copyAndRead(viewer, c.copied), c.copied);
        EXPECT_TRUE(waitFor([&] { return prop(viewer, L"FolioViewer.SelectionBoxes") == c.boxes; }, 5s))
            << prop(viewer, L"FolioViewer.SelectionBoxes");
    }
    // Ctrl+A: the whole page, in reading order.
    pressKeys(viewer.frame, {'A'}, false, true);
    const std::wstring all = L"Select this English line\r\nand the second one.\r\n选择中文文本测试\r\n第二行：复制\r\n逐字分开";
    EXPECT_EQ(copyAndRead(viewer, all), all);
    EXPECT_TRUE(waitFor([&] { return prop(viewer, L"FolioViewer.SelectionBoxes") == 5; }, 5s));

    // A press where there is no text clears the selection, and dragging there pans.
    auto scrollY = [&] { return prop(viewer, L"FolioViewer.ScrollY") - 1; };
    int top = scrollY();
    POINT margin = page.at(20, 400);
    page.post(WM_LBUTTONDOWN, MK_LBUTTON, margin);
    page.post(WM_MOUSEMOVE, MK_LBUTTON, POINT{margin.x, margin.y - 50});
    page.post(WM_LBUTTONUP, 0, POINT{margin.x, margin.y - 50});
    EXPECT_TRUE(waitFor([&] { return scrollY() == top + 50; }, 5s)) << scrollY() << " from " << top;
    EXPECT_TRUE(waitFor([&] { return prop(viewer, L"FolioViewer.SelectionBoxes") == 0; }, 5s));
    // The middle button pans over text too, and selects nothing.
    POINT onText = page.at(100, 250);  // on the last line, now that the page has moved up
    top = scrollY();
    page.post(WM_MBUTTONDOWN, MK_MBUTTON, onText);
    page.post(WM_MOUSEMOVE, MK_MBUTTON, POINT{onText.x, onText.y + 40});
    page.post(WM_MBUTTONUP, 0, POINT{onText.x, onText.y + 40});
    EXPECT_TRUE(waitFor([&] { return scrollY() == top - 40; }, 5s)) << scrollY() << " from " << top;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(prop(viewer, L"FolioViewer.SelectionBoxes"), 0);
}

// The context menu (when the output allows it) offers Copy at its top; a document whose
// permissions forbid copying shows it greyed with the reason, and Ctrl+C copies nothing.
TEST(ViewerSelection, CopyInTheContextMenuAndADocumentThatForbidsCopying) {
    testsupport::ScratchFolder dir("select-menu");
    struct Case {
        const wchar_t* pdf;
        const wchar_t* language;
        bool copies;
    };
    const Case cases[] = {
        {L"select.pdf", L"zh", true},
        {L"select.pdf", L"en", true},
        {L"select_nocopy.pdf", L"zh", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(folio::narrow(c.pdf) + " " + folio::narrow(c.language));
        RunningViewer viewer(buildOutput(kFixtures / c.pdf, dir.path() / L"doc.exe",
                                         [](folio::BuildSettings& s) { s.viewer.contextMenu = true; }),
                             c.language);
        ASSERT_TRUE(viewer.ok());
        ASSERT_TRUE(textKnown(viewer));
        Page page{viewer.canvas};
        setClipboardText(kSentinel);
        page.drag(73, 192, 550, 192);
        ASSERT_TRUE(waitFor([&] { return prop(viewer, L"FolioViewer.SelectionBoxes") == 1; }, 5s));
        // The menu, opened as a right-click opens it. (Its items cannot be read from another
        // process under Wine; the screenshots show their texts.) Enter on its first item:
        // Copy, which a greyed item does not do.
        POINT screen = page.at(200, 400);
        ClientToScreen(viewer.canvas, &screen);
        PostMessageW(viewer.canvas, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer.canvas), MAKELPARAM(screen.x, screen.y));
        HWND popup = waitForChild([] { return FindWindowW(L"#32768", nullptr); }, 10s);
        ASSERT_TRUE(popup);
        pressKeys(popup, {VK_DOWN, VK_RETURN});
        std::wstring want = c.copies ? L"选择中文文本测试" : kSentinel;
        std::wstring got;
        waitFor([&] { return (got = clipboardText()) == want; }, 5s);
        EXPECT_EQ(got, want);
        if (IsWindow(popup) && IsWindowVisible(popup)) pressKeys(popup, {VK_ESCAPE});
        if (!c.copies) {
            // Ctrl+C neither.
            pressKeys(viewer.frame, {'A'}, false, true);
            pressKeys(viewer.frame, {'C'}, false, true);
            std::this_thread::sleep_for(1s);
            EXPECT_EQ(clipboardText(), kSentinel);
        }
    }
}

// ------------------------------------------------------------------------- reading place

namespace {

std::vector<std::pair<std::wstring, std::wstring>> keptPlaces() {
    std::vector<std::pair<std::wstring, std::wstring>> all;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, folio::product::kViewerPlacesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return all;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256], data[512] = {};
        DWORD n = 256, size = sizeof data - sizeof(wchar_t), type = 0;
        if (RegEnumValueW(key, i, name, &n, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) break;
        all.emplace_back(name, data);
    }
    RegCloseKey(key);
    return all;
}

void keepPlace(const std::wstring& name, const std::wstring& text) {
    RegSetKeyValueW(HKEY_CURRENT_USER, folio::product::kViewerPlacesKey, name.c_str(), REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

TEST(ViewerReadingPlace, ADocumentOpensWherePageZoomAndModeWereLeftAlsoFromAnotherCopy) {
    testsupport::ScratchFolder dir("place");
    fs::path first = buildOutput(kFixtures / L"pages12.pdf", dir.path() / L"first.exe");
    std::wstring zoom;
    {
        RunningViewer viewer(first);  // (starts with no places kept)
        ASSERT_TRUE(viewer.ok());
        EXPECT_EQ(viewer.pageShown(L"1"), L"1");
        viewer.command(kCmdZoomIn);
        for (int i = 0; i < 6; ++i) viewer.command(kCmdNext);
        ASSERT_EQ(viewer.pageShown(L"7"), L"7");
        zoom = windowText(childWithId(viewer.frame, 112));
        EXPECT_EQ(viewer.closeAndWait(30s), 0);
    }
    auto kept = keptPlaces();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(folio::viewer::isDocumentIdentity(folio::narrow(kept[0].first))) << folio::narrow(kept[0].first);
    EXPECT_EQ(kept[0].second.rfind(L"page=7 ", 0), 0u) << folio::narrow(kept[0].second);
    EXPECT_NE(kept[0].second.find(L"mode=fixed"), std::wstring::npos) << folio::narrow(kept[0].second);
    // The same program again, and another one built from the same document elsewhere.
    fs::path second = buildOutput(kFixtures / L"pages12.pdf", dir.path() / L"elsewhere" / L"second.exe");
    for (const fs::path& exe : {first, second}) {
        SCOPED_TRACE(folio::narrow(exe.filename().wstring()));
        RunningViewer viewer(exe, nullptr, {}, nullptr, true);
        ASSERT_TRUE(viewer.ok());
        EXPECT_EQ(viewer.pageShown(L"7"), L"7");
        EXPECT_EQ(waitForText(childWithId(viewer.frame, 112), zoom), zoom);
        EXPECT_EQ(viewer.closeAndWait(30s), 0);
    }
    // Another document is not opened there.
    RunningViewer other(buildOutput(kFixtures / L"nav.pdf", dir.path() / L"nav.exe"), nullptr, {}, nullptr, true);
    ASSERT_TRUE(other.ok());
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(windowText(other.page), L"1");
}

TEST(ViewerReadingPlace, DamagedPlacesAreIgnoredAndTheListKeepsTheLatestHundred) {
    testsupport::ScratchFolder dir("place-list");
    fs::path exe = buildOutput(kFixtures / L"pages12.pdf", dir.path() / L"doc.exe");
    // A reader goes to page 2 and closes the window.
    auto readToPage2 = [&](bool keepPlaces) {
        RunningViewer viewer(exe, nullptr, {}, nullptr, keepPlaces);
        ASSERT_TRUE(viewer.ok());
        viewer.command(kCmdNext);
        ASSERT_EQ(viewer.pageShown(L"2"), L"2");
        EXPECT_EQ(viewer.closeAndWait(30s), 0);
    };
    // The document's name in the list, as its first run writes it.
    readToPage2(false);
    auto first = keptPlaces();
    ASSERT_EQ(first.size(), 1u);
    const std::wstring name = first[0].first;
    const wchar_t* damaged[] = {L"page=0 down=0 mode=width zoom=1000 rotation=0 seq=5",
                                L"page=9999999 down=0 mode=width zoom=1000 rotation=0 seq=5",  // beyond the last page
                                L"page=5 down=0 mode=fixed zoom=900000 rotation=0 seq=5",
                                L"garbage"};
    for (const wchar_t* text : damaged) {
        SCOPED_TRACE(folio::narrow(text));
        keepPlace(name, text);
        RunningViewer viewer(exe, nullptr, {}, nullptr, true);
        ASSERT_TRUE(viewer.ok());
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(windowText(viewer.page), L"1");
        EXPECT_EQ(windowText(childWithId(viewer.frame, 112)).empty(), false);
        viewer.closeAndWait(30s);
    }
    // A full list of older places and a value that is not one: the oldest place goes, and so
    // does the stranger; the document's own place is the latest.
    forgetReadingPlaces();
    for (int i = 0; i < 100; ++i)
        keepPlace(folio::widen(folio::viewer::documentIdentity("other", static_cast<std::uint64_t>(i))),
                  L"page=1 down=0 mode=width zoom=1000 rotation=0 seq=" + std::to_wstring(10 + i));
    keepPlace(L"stranger", L"page=1 down=0 mode=width zoom=1000 rotation=0 seq=1");
    readToPage2(true);
    auto kept = keptPlaces();
    EXPECT_EQ(kept.size(), 100u);
    bool oldest = false, stranger = false, own = false;
    for (const auto& [n, text] : kept) {
        oldest = oldest || n == folio::widen(folio::viewer::documentIdentity("other", 0));
        stranger = stranger || n == L"stranger";
        if (n == name) own = text.find(L"seq=110") != std::wstring::npos;
    }
    EXPECT_FALSE(oldest);
    EXPECT_FALSE(stranger);
    EXPECT_TRUE(own);
    forgetReadingPlaces();
}
