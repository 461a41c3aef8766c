// Outline, search and links of the viewer stub, driven from outside as a reader would use
// them: Output EXEs built from fixtures made by scripts/make_nav_pdfs.py, run as their own
// processes under Wine. The toolbar, keys, clicks and typed text are posted to the real
// windows; what the viewer shows is read back through its controls (page number, find bar
// status, the outline tree) and the properties its page area sets when it paints matches.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "convert/output_builder.h"
#include "platform/system.h"
#include "platform/text.h"
#include "support/gui_support.h"
#include "support/viewer_support.h"
#include "viewer/viewer_texts.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace viewersupport;

namespace {

constexpr int kPageEdit = 110, kPageCount = 111;  // the toolbar's controls
constexpr int kCmdOutline = 120, kCmdFind = 121, kFindEdit = 122, kFindPrevious = 123, kFindNext = 124, kFindStatus = 125, kFindClose = 126;

void setText(HWND hwnd, const std::wstring& text) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_BLOCK, 5000, &ignored);
}

using Viewer = RunningViewer;

// Opens the find bar from the toolbar and waits for its edit field and status line.
bool openFindBar(const Viewer& viewer, HWND* edit, HWND* status) {
    viewer.command(kCmdFind);
    // The bar's controls are made one after the other: the close button last.
    if (!waitForChild([&] { return childWithId(viewer.frame, kFindClose); })) return false;
    *edit = childWithId(viewer.frame, kFindEdit);
    *status = childWithId(viewer.frame, kFindStatus);
    return *edit && *status;
}

using folio::viewer::Language;
using folio::viewer::Text;

// The language a viewer started without FOLIOVIEWER_LANGUAGE chooses: the interface's.
Language interfaceLanguage() { return folio::viewer::languageForLangId(GetUserDefaultUILanguage()); }

// The texts of the find bar in a language (the viewer's own table).
std::wstring navText(Language language, Text id, int a = 0, int b = 0) {
    char line[200];
    std::snprintf(line, sizeof line, folio::viewer::textIn(language, id).data(), a, b);
    return folio::widen(line);
}
std::wstring navText(Text id, int a = 0, int b = 0) { return navText(interfaceLanguage(), id, a, b); }

// The text before the first number of a printf form: what every progress line starts with.
std::wstring prefixOf(Text id) {
    std::wstring full = navText(id, 0, 0);
    return full.substr(0, full.find(L'0'));
}

// SimSun as a Chinese Windows has it, for the test's duration: the WenQuanYi file in the
// prefix's fonts folder under SimSun's registry name. A document naming SimSun without
// embedding it gets its glyphs, and so its text, from there.
class ChineseSystemFont {
public:
    ChineseSystemFont() {
        wchar_t buffer[MAX_PATH] = {};
        SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, 0, buffer);
        file_ = fs::path(buffer) / kFile;
        fs::create_directories(file_.parent_path());
        fs::copy_file(L"Z:\\usr\\share\\fonts\\truetype\\wqy\\wqy-microhei.ttc", file_, fs::copy_options::overwrite_existing);
        RegSetKeyValueW(HKEY_CURRENT_USER, kFontsKey, kValue, REG_SZ, kFile, static_cast<DWORD>((wcslen(kFile) + 1) * sizeof(wchar_t)));
    }
    ~ChineseSystemFont() {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kFontsKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, kValue);
            RegCloseKey(key);
        }
        std::error_code ec;
        fs::remove(file_, ec);
    }

private:
    static constexpr const wchar_t* kFontsKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    static constexpr const wchar_t* kValue = L"SimSun & NSimSun (TrueType)";
    static constexpr const wchar_t* kFile = L"folio-nav-simsun.ttc";
    fs::path file_;
};

}  // namespace

// ------------------------------------------------------------------------------- outline

TEST(ViewerOutline, TreeOfBookmarksCollapsedBelowTheTopGoesWhereClickedAndTogglesWithF9) {
    testsupport::ScratchFolder dir("outline");
    Viewer viewer(buildOutput(kFixtures / L"nav.pdf", dir.path() / L"nav.exe"));
    ASSERT_TRUE(viewer.ok());
    // The outline is read after the first page is shown and opens by itself.
    HWND tree = viewer.shownOutline();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(IsWindowEnabled(childWithId(viewer.frame, kCmdOutline)));
    auto send = [&](UINT msg, WPARAM wp, LPARAM lp) { return SendMessageW(tree, msg, wp, lp); };
    EXPECT_EQ(send(TVM_GETCOUNT, 0, 0), 6);
    // Three entries at the top, the first two with closed children.
    std::vector<HTREEITEM> top;
    for (auto item = reinterpret_cast<HTREEITEM>(send(TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(send(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
        top.push_back(item);
    ASSERT_EQ(top.size(), 3u);
    const int children[] = {2, 1, 0};
    for (std::size_t i = 0; i < top.size(); ++i) {
        int n = 0;
        for (auto c = reinterpret_cast<HTREEITEM>(send(TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(top[i]))); c;
             c = reinterpret_cast<HTREEITEM>(send(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c))))
            ++n;
        EXPECT_EQ(n, children[i]) << "entry " << i;
        EXPECT_EQ(send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(top[i]), TVIS_EXPANDED) & TVIS_EXPANDED, 0u) << "entry " << i;
    }
    EXPECT_EQ(send(TVM_GETVISIBLECOUNT, 0, 0) >= 3, true);

    // A click on the third row (Chapter 3) goes to page 6; the rows are as high as the tree says.
    int row = static_cast<int>(send(TVM_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(row, 0);
    PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 2 * row + row / 2));
    PostMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(60, 2 * row + row / 2));
    EXPECT_EQ(viewer.pageShown(L"6"), L"6");
    // Choosing an entry by the keyboard's selection goes there too: Chapter 2, page 4.
    send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(top[1]));
    EXPECT_EQ(viewer.pageShown(L"4"), L"4");
    // A child that is closed away: Section 2.1, page 5 (selecting it opens its parent).
    auto child = reinterpret_cast<HTREEITEM>(send(TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(top[1])));
    send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));
    EXPECT_EQ(viewer.pageShown(L"5"), L"5");

    // F9 hides the panel and the pages take the room; F9 shows it again; so does the button.
    RECT before;
    GetClientRect(viewer.canvas, &before);
    viewer.key(VK_F9);
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(tree); }));
    RECT wide;
    ASSERT_TRUE(waitFor([&] { GetClientRect(viewer.canvas, &wide); return wide.right > before.right; }));
    viewer.key(VK_F9);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(tree) != 0; }));
    viewer.command(kCmdOutline);
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(tree); }));
}

TEST(ViewerOutline, ADocumentWithoutBookmarksHasNoPanel) {
    testsupport::ScratchFolder dir("no-outline");
    Viewer viewer(buildOutput(kFixtures / L"pages12.pdf", dir.path() / L"plain.exe"));
    ASSERT_TRUE(viewer.ok());
    HWND button = childWithId(viewer.frame, kCmdOutline);
    ASSERT_TRUE(button);
    // The outline is read once page 1 is on screen; a search going through all pages shows
    // that reading is done by the time it ends.
    HWND edit = nullptr, status = nullptr;
    ASSERT_TRUE(openFindBar(viewer, &edit, &status));
    setText(edit, L"fox");
    viewer.key(VK_RETURN, edit);
    EXPECT_TRUE(waitFor([&] { return windowText(status) == navText(Text::MatchOf, 1, 240); }))
        << folio::narrow(windowText(status));
    viewer.key(VK_F9);
    viewer.command(kCmdOutline);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(IsWindowEnabled(button));
    HWND tree = childOfClass(viewer.frame, L"SysTreeView32");
    EXPECT_TRUE(!tree || !IsWindowVisible(tree));
}

// -------------------------------------------------------------------------------- search

TEST(ViewerSearch, FindsHighlightsAndStepsThroughMatchesAlsoInChinese) {
    struct Case {
        const wchar_t* pdf;
        const wchar_t* needle;
        int matches;
        std::vector<std::wstring> pages;  // the page of matches 1, 2, ...
        Language language;                // of the viewer's texts, chosen by FOLIOVIEWER_LANGUAGE
        const wchar_t* password = nullptr;  // a locked document's, typed into the prompt
    };
    const Case cases[] = {
        {L"pages12.pdf", L"Page 7 of", 1, {L"7"}, Language::English},
        {L"nav.pdf", L"HAYSTACK on", 6, {L"1", L"2", L"3"}, Language::English},  // case does not matter
        {L"nav.pdf", L"中文搜索", 2, {L"3", L"5"}, Language::Chinese},            // font embedded
        {L"zh_system.pdf", L"中文搜索测试", 2, {L"1", L"2"}, Language::Chinese},  // font not embedded
        {L"zh_system.pdf", L"嵌入字体", 1, {L"2"}, Language::Chinese},
        // Glyphs set apart come out with a blank between each two: found either way.
        {L"zh_system.pdf", L"分开的文字", 1, {L"2"}, Language::Chinese},
        {L"zh_system.pdf", L"中文 搜索测试", 2, {L"1", L"2"}, Language::Chinese},
        {L"nav.pdf", L"not in this document", 0, {}, Language::English},
        {L"nav.pdf", L"also not in this document", 0, {}, Language::Chinese},
        // Locked: the search opens its own copy of the document with the password given.
        {L"locked.pdf", L"Page 7 of", 1, {L"7"}, Language::English, L"user"},
    };
    testsupport::ScratchFolder dir("search");
    ChineseSystemFont simsun;
    for (const Case& c : cases) {
        SCOPED_TRACE(folio::narrow(c.pdf) + " / " + folio::narrow(c.needle));
        Viewer viewer(buildOutput(kFixtures / c.pdf, dir.path() / L"doc.exe"), c.language == Language::Chinese ? L"zh" : L"en",
                      {}, c.password);
        ASSERT_TRUE(viewer.ok());
        auto navText = [&](Text id, int a = 0, int b = 0) { return ::navText(c.language, id, a, b); };
        EXPECT_EQ(windowText(childWithId(viewer.frame, kCmdFind)), folio::widen(std::string(folio::viewer::textIn(c.language, Text::FindButton))));
        HWND edit = nullptr, status = nullptr;
        ASSERT_TRUE(openFindBar(viewer, &edit, &status));
        EXPECT_EQ(windowText(childWithId(viewer.frame, kFindNext)), folio::widen(std::string(folio::viewer::textIn(c.language, Text::FindNext))));
        setText(edit, c.needle);
        viewer.key(VK_RETURN, edit);
        std::wstring want = c.matches ? navText(Text::MatchOf, 1, c.matches) : navText(Text::NoMatches);
        ASSERT_TRUE(waitFor([&] { return windowText(status) == want; }))
            << folio::narrow(windowText(status)) << " | edit: " << folio::narrow(windowText(edit)) << " visible "
            << IsWindowVisible(edit) << " page " << folio::narrow(windowText(viewer.page));
        if (!c.matches) {
            EXPECT_EQ(viewer.prop(L"FolioViewer.Highlights"), 0);
            continue;
        }
        // The first match is shown and highlighted; Enter and F3 go on, wrapping at the end.
        for (std::size_t i = 0; i < std::max<std::size_t>(c.pages.size(), 2); ++i) {
            std::size_t at = i % c.pages.size();
            EXPECT_EQ(viewer.pageShown(c.pages[at]), c.pages[at]) << "match " << i + 1;
            EXPECT_TRUE(waitFor([&] { return windowText(status) == navText(Text::MatchOf, int(i % c.matches) + 1, c.matches); }))
                << folio::narrow(windowText(status));
            EXPECT_TRUE(waitFor([&] { return viewer.prop(L"FolioViewer.CurrentMatchShown") == 1; })) << "match " << i + 1;
            EXPECT_GE(viewer.prop(L"FolioViewer.Highlights"), 1);
            viewer.key(i % 2 ? VK_F3 : VK_RETURN, i % 2 ? nullptr : edit);
        }
        // Previous goes back, and from the first match to the last (once the last key is taken).
        int reached = static_cast<int>(std::max<std::size_t>(c.pages.size(), 2) % c.matches) + 1;
        EXPECT_TRUE(waitFor([&] { return windowText(status) == navText(Text::MatchOf, reached, c.matches); }));
        HWND previous = childWithId(viewer.frame, kFindPrevious);
        HWND bar = GetParent(previous);
        std::wstring now = windowText(status);
        int expected = reached == 1 ? c.matches : reached - 1;
        PostMessageW(bar, WM_COMMAND, MAKEWPARAM(kFindPrevious, BN_CLICKED), reinterpret_cast<LPARAM>(previous));
        EXPECT_TRUE(waitFor([&] { return windowText(status) == navText(Text::MatchOf, expected, c.matches); }))
            << folio::narrow(now) << " -> " << folio::narrow(windowText(status));
        // Next by the bar's button.
        PostMessageW(bar, WM_COMMAND, MAKEWPARAM(kFindNext, BN_CLICKED), reinterpret_cast<LPARAM>(childWithId(viewer.frame, kFindNext)));
        EXPECT_TRUE(waitFor([&] { return windowText(status) == now; }));
        // Esc in the bar closes it, and the highlights go with it.
        viewer.key(VK_ESCAPE, edit);
        EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(edit); }));
        EXPECT_TRUE(waitFor([&] { return viewer.prop(L"FolioViewer.Highlights") == 0; }));
    }
}

TEST(ViewerSearch, ALongSearchShowsItsProgressAndStopsOnEsc) {
    testsupport::ScratchFolder dir("long-search");
    Viewer viewer(buildOutput(kFixtures / L"long.pdf", dir.path() / L"long.exe"));
    ASSERT_TRUE(viewer.ok());
    HWND edit = nullptr, status = nullptr;
    ASSERT_TRUE(openFindBar(viewer, &edit, &status));
    setText(edit, L"zebra");
    viewer.key(VK_RETURN, edit);
    // The page it has come to, twice, different: the progress moves.
    std::wstring searching = prefixOf(Text::Searching);
    std::vector<std::wstring> seen;
    waitFor([&] {
        std::wstring s = windowText(status);
        if (s.rfind(searching, 0) == 0 && (seen.empty() || seen.back() != s)) seen.push_back(s);
        return seen.size() >= 2;
    });
    ASSERT_GE(seen.size(), 2u) << "no progress seen; last: " << folio::narrow(windowText(status));
    EXPECT_NE(seen.back().find(L"3000"), std::wstring::npos) << folio::narrow(seen.back());
    viewer.key(VK_ESCAPE, edit);
    std::wstring stopped = navText(Text::SearchStopped, 0);
    EXPECT_TRUE(waitFor([&] { return windowText(status) == stopped; })) << folio::narrow(windowText(status));
    // It stays stopped: no later progress and no end of the search replace the text.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(windowText(status), stopped);
    EXPECT_TRUE(IsWindowVisible(edit)) << "the first Esc stops the search, the bar stays";
    // A new search after the stop works, and a word on page 2 is found from page 1 at once.
    setText(edit, L"Line 20 of page 2:");
    viewer.key(VK_RETURN, edit);
    EXPECT_EQ(viewer.pageShown(L"2"), L"2");
    viewer.key(VK_ESCAPE, edit);
    viewer.key(VK_ESCAPE, edit);
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(edit); }));
}

// --------------------------------------------------------------------------------- links


TEST(ViewerLinks, InsideLinksGoToTheirPlaceOutsideOnlyWebAndMailAddressesOpen) {
    testsupport::ScratchFolder dir("links");
    fs::path marker = dir.path() / L"opened.txt";
    // The file a file: link on page 1 names, with a handler that would record its opening.
    fs::path target = L"C:\\folio-nav-test.foliotest";
    std::ofstream(target) << "a file that must not be opened";
    std::wstring command = L"C:\\windows\\system32\\cmd.exe /c echo %1>> \"" + marker.wstring() + L"\"";
    OpenCommand http(L"http", command, true);
    OpenCommand other(L"foliotestweb", command, true);
    OpenCommand file(L".foliotest", command, false);

    Viewer viewer(buildOutput(kFixtures / L"nav.pdf", dir.path() / L"nav.exe"));
    ASSERT_TRUE(viewer.ok());
    // The outline panel comes with this document; the pages' place is known once it is there.
    HWND tree = viewer.shownOutline();
    ASSERT_TRUE(tree);
    std::this_thread::sleep_for(300ms);
    // Page 1 at fit width: 8 pixels of margin, 612 points across the rest.
    auto at = [&](double x, double y) {
        RECT r;
        GetClientRect(viewer.canvas, &r);
        double ppp = (r.right - 16) / 612.0;
        return MAKELPARAM(static_cast<int>(8 + x * ppp), static_cast<int>(8 + y * ppp));
    };
    auto click = [&](double x, double y) {
        PostMessageW(viewer.canvas, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
        PostMessageW(viewer.canvas, WM_LBUTTONUP, 0, at(x, y));
    };
    // The link to the named place "section21" on page 5; the links are read after the first
    // page shows, so the click is repeated until they are there.
    bool followed = waitFor([&] {
        click(190, 116);
        return viewer.pageShown(L"5", 300ms) == L"5";
    });
    EXPECT_TRUE(followed);
    // The hand over a link, the arrow beside it: the page area sets the cursor it is asked for.
    auto cursorAt = [&](double x, double y) {
        LPARAM p = at(x, y);
        POINT screen{GET_X_LPARAM(p), GET_Y_LPARAM(p)};
        ClientToScreen(viewer.canvas, &screen);
        SetCursorPos(screen.x, screen.y);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(viewer.canvas, WM_SETCURSOR, reinterpret_cast<WPARAM>(viewer.canvas), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE),
                            SMTO_BLOCK, 5000, &ignored);
        CURSORINFO info{};
        info.cbSize = sizeof info;
        GetCursorInfo(&info);
        return info.hCursor;
    };
    viewer.key(VK_HOME);
    ASSERT_EQ(viewer.pageShown(L"1"), L"1");
    // (Wine gives each process its own handles of the system cursors: the viewer's hand and
    // arrow are told apart by comparing them with each other.)
    HCURSOR overWeb = cursorAt(190, 176), overInside = cursorAt(190, 116);
    HCURSOR beside = cursorAt(400, 116), overIgnored = cursorAt(190, 236);
    EXPECT_EQ(overWeb, overInside);
    EXPECT_EQ(beside, overIgnored) << "a link that does nothing looks like the page";
    EXPECT_NE(overWeb, beside);
    // The place is near the top of the view: page 5 is the current page and page 4 is not in view.
    viewer.key(VK_HOME);
    ASSERT_EQ(viewer.pageShown(L"1"), L"1");
    // A press and a release far apart is a drag, not a click.
    PostMessageW(viewer.canvas, WM_LBUTTONDOWN, MK_LBUTTON, at(100, 116));
    PostMessageW(viewer.canvas, WM_LBUTTONUP, 0, at(300, 200));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(windowText(viewer.page), L"1");
    // A drag that starts on a link pans the page and does not follow the link, even when it
    // ends where it began.
    auto scrollY = [&] { return viewer.prop(L"FolioViewer.ScrollY") - 1; };  // the property is one more
    int top = scrollY();
    int pressY = GET_Y_LPARAM(at(190, 116)), pressX = GET_X_LPARAM(at(190, 116));
    PostMessageW(viewer.canvas, WM_LBUTTONDOWN, MK_LBUTTON, at(190, 116));
    PostMessageW(viewer.canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pressX, pressY - 60));
    EXPECT_TRUE(waitFor([&] { return scrollY() == top + 60; }, 5s)) << scrollY() << " from " << top;
    PostMessageW(viewer.canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pressX, pressY));
    PostMessageW(viewer.canvas, WM_LBUTTONUP, 0, MAKELPARAM(pressX, pressY));
    EXPECT_TRUE(waitFor([&] { return scrollY() == top; }, 5s)) << scrollY() << " from " << top;
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(windowText(viewer.page), L"1") << "a drag is not a click";

    // Another protocol and a file: ignored. Then the web address: opened by the shell.
    click(190, 236);
    click(190, 296);
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(fs::exists(marker)) << "something was opened";
    click(190, 176);
    EXPECT_TRUE(waitFor([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 15s));
    std::this_thread::sleep_for(500ms);
    std::ifstream in(marker);
    std::string opened((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(opened.find("http://example.invalid/nav"), std::string::npos) << opened;
    EXPECT_EQ(opened.find("foliotestweb"), std::string::npos) << opened;
    EXPECT_EQ(opened.find("folio-nav-test"), std::string::npos) << opened;
    EXPECT_EQ(windowText(viewer.page), L"1") << "an outside link leaves the view where it was";
    fs::remove(target);
}

// ----------------------------------------------------------------------------- keyboard

// Real key presses: a control with the focus gets its keys. Typing into the find box types
// (a space is a space, Home moves the caret) and leaves the document where it is; Down in
// the outline moves its selection.
TEST(ViewerKeyboard, TheFindBoxAndTheOutlineGetTheirOwnKeys) {
    testsupport::ScratchFolder dir("keys");
    Viewer viewer(buildOutput(kFixtures / L"nav.pdf", dir.path() / L"nav.exe"));
    ASSERT_TRUE(viewer.ok());
    HWND tree = viewer.shownOutline();
    ASSERT_TRUE(tree);
    auto scrollY = [&] { return viewer.prop(L"FolioViewer.ScrollY") - 1; };
    HWND edit = nullptr, status = nullptr;
    ASSERT_TRUE(openFindBar(viewer, &edit, &status));
    std::this_thread::sleep_for(300ms);
    const int top = scrollY();
    pressKeys(viewer.frame, {'E', 'N', 'G', 'L', 'I', 'S', 'H', VK_SPACE, 'W', 'O', 'R', 'D', 'S'});
    EXPECT_EQ(waitForText(edit, L"english words"), L"english words");
    pressKeys(viewer.frame, {VK_HOME, 'X', VK_END, VK_LEFT, VK_LEFT, 'Y', VK_UP, VK_DOWN});
    EXPECT_EQ(waitForText(edit, L"xenglish woryds"), L"xenglish woryds") << "Home, End and the arrows move the caret";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(scrollY(), top) << "keys typed into the find box scrolled the document";
    EXPECT_EQ(windowText(viewer.page), L"1");

    // The outline: a click on its first entry gives it the focus; Down moves to the next.
    auto caret = [&] { return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); };
    auto first = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    auto second = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(first)));
    ASSERT_TRUE(first && second);
    // The first row, as high as the tree says its rows are.
    int row = static_cast<int>(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0));
    PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, row / 2));
    PostMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(40, row / 2));
    ASSERT_TRUE(waitFor([&] { return caret() == first; }));
    pressKeys(viewer.frame, {VK_DOWN});
    EXPECT_TRUE(waitFor([&] { return caret() == second; }, 5s)) << "Down in the outline did not move its selection";
}

// Back and forward after jumps (a link, a typed page number), by Alt+Left / Alt+Right pressed
// for real, the toolbar's buttons and the mouse's side buttons; the buttons are enabled only
// when there is somewhere to go.
TEST(ViewerHistory, BackAndForwardAfterALinkAndAPageNumber) {
    constexpr int kCmdBack = 113, kCmdForward = 114;
    testsupport::ScratchFolder dir("history");
    Viewer viewer(buildOutput(kFixtures / L"nav.pdf", dir.path() / L"nav.exe"));
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(viewer.shownOutline());
    HWND back = childWithId(viewer.frame, kCmdBack), forward = childWithId(viewer.frame, kCmdForward);
    ASSERT_TRUE(back && forward);
    EXPECT_FALSE(IsWindowEnabled(back));
    EXPECT_FALSE(IsWindowEnabled(forward));
    // The link on page 1 to section 2.1 on page 5 (as in the links test; repeated until the
    // links are read).
    auto at = [&](double x, double y) {
        RECT r;
        GetClientRect(viewer.canvas, &r);
        double ppp = (r.right - 16) / 612.0;
        return MAKELPARAM(static_cast<int>(8 + x * ppp), static_cast<int>(8 + y * ppp));
    };
    ASSERT_TRUE(waitFor([&] {
        PostMessageW(viewer.canvas, WM_LBUTTONDOWN, MK_LBUTTON, at(190, 116));
        PostMessageW(viewer.canvas, WM_LBUTTONUP, 0, at(190, 116));
        return viewer.pageShown(L"5", 300ms) == L"5";
    }));
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(back) != 0; }));
    pressKeys(viewer.frame, {VK_LEFT}, false, false, true);
    EXPECT_EQ(viewer.pageShown(L"1"), L"1") << "Alt+Left";
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(forward) != 0; }));
    pressKeys(viewer.frame, {VK_RIGHT}, false, false, true);
    EXPECT_EQ(viewer.pageShown(L"5"), L"5") << "Alt+Right";
    // A typed page number is a jump too, and forgets what was ahead.
    setText(viewer.page, L"3");
    viewer.key(VK_RETURN, viewer.page);
    EXPECT_EQ(viewer.pageShown(L"3"), L"3");
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(forward) == 0; }));
    viewer.command(kCmdBack);
    EXPECT_EQ(viewer.pageShown(L"5"), L"5") << "the Back button";
    viewer.command(kCmdBack);
    EXPECT_EQ(viewer.pageShown(L"1"), L"1");
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(back) == 0; }));
    PostMessageW(viewer.canvas, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), 0);
    EXPECT_EQ(viewer.pageShown(L"5"), L"5") << "the mouse's forward button";
    PostMessageW(viewer.canvas, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), 0);
    EXPECT_EQ(viewer.pageShown(L"1"), L"1") << "the mouse's back button";
    // Scrolling and turning pages are no jumps: with nothing behind, Back stays where it is.
    viewer.key(VK_NEXT);
    viewer.command(106);  // Next page
    // Both are taken once the page shown has stopped changing (a busy machine may take a while).
    std::wstring turned = windowText(viewer.page);
    waitFor([&] {
        std::this_thread::sleep_for(500ms);
        std::wstring now = windowText(viewer.page);
        return std::exchange(turned, now) == now && now != L"1";
    }, 10s);
    EXPECT_NE(turned, L"1");
    viewer.command(kCmdBack);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(windowText(viewer.page), turned) << "a page turn is not a place to go back to";
}
