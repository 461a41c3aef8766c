// The viewer's views driven as a reader would, with real key presses into a running
// viewer under Wine: pages turned, continuous, single page, facing and book layouts, night
// mode and presentation. What changed is read back from what the viewer drew: the snapshot
// it writes again once each new view is sharp (its pixels and its description of where the
// pages are), the page number it shows, the frame of its window and the registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/product.h"
#include "platform/registry_key_win.h"
#include "support/gui_support.h"
#include "support/viewer_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace viewersupport;

namespace {

// The test document's pages (Letter, 612 x 792 points) have a coloured band across their
// top, 36 to 92 points down; page 1's is green.
constexpr double kBandDown = 64.0 / 792.0;  // the band's middle, as a fraction of the page's height

bool greenish(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return g > r + 40 && g > b + 40;
}
bool bluish(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return b > r + 40 && b > g + 40;
}
bool dark(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 64 && ((rgb >> 8) & 0xFF) < 64 && (rgb & 0xFF) < 64; }
bool light(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 224 && ((rgb >> 8) & 0xFF) > 224 && (rgb & 0xFF) > 224; }

// The pixel of the snapshot at fractions of a rectangle (left, top, right, bottom).
std::uint32_t pixelIn(const Snapshot& shot, const std::vector<int>& rect, double fx, double fy) {
    const int x = rect[0] + static_cast<int>((rect[2] - rect[0]) * fx), y = rect[1] + static_cast<int>((rect[3] - rect[1]) * fy);
    if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return 0xFF000000u;  // off the picture: matches nothing
    return shot.at(x, y);
}

void forgetNightMode() {
    folio::RegistryKey key(HKEY_CURRENT_USER, folio::product::kViewerKey);
    if (key) RegDeleteValueW(key.get(), L"NightMode");
}

std::string storedNightMode() {
    folio::RegistryKey key = folio::RegistryKey::openForReading(HKEY_CURRENT_USER, folio::product::kViewerKey);
    return key ? key.read("NightMode").text : std::string();
}

// A viewer writing its snapshots into a folder of its own; `next` presses keys and waits
// for the snapshot of the view they make.
struct ViewsRun {
    ViewsRun(const fs::path& output, const fs::path& dir, bool keepPlaces = false)
        : shots(dir), viewer(output, nullptr, {}, nullptr, keepPlaces, (fs::create_directories(dir), dir)) {}

    ::testing::AssertionResult first(Snapshot& shot) {
        if (!viewer.ok()) return ::testing::AssertionFailure() << "no viewer window";
        if (!waitForSnapshot(shots, shot)) return ::testing::AssertionFailure() << "no snapshot of the first view";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult next(Snapshot& shot, WORD key, bool shift = false, bool ctrl = false) {
        std::error_code ec;
        fs::remove(shots / L"view.txt", ec);
        pressKeys(viewer.frame, {key}, shift, ctrl);
        if (!waitForSnapshot(shots, shot)) return ::testing::AssertionFailure() << "no snapshot after key " << key;
        return ::testing::AssertionSuccess();
    }

    fs::path shots;
    RunningViewer viewer;
};

fs::path documentOutput(const testsupport::ScratchFolder& dir, bool fullScreen = false) {
    return buildOutput(kFixtures / L"pages12.pdf", dir.path() / L"views.exe",
                       [&](folio::BuildSettings& s) { s.viewer.fullScreen = fullScreen; });
}

}  // namespace

// Ctrl+Shift+Plus turns the pages right, Ctrl+Shift+Minus left: page 1 is drawn turned (its
// band down its right side after a right turn, down its left side after three quarters), and
// the turn is what the document opens with next time.
TEST(ViewerViews, PagesTurnAQuarterAtATimeAndKeepTheirTurn) {
    testsupport::ScratchFolder dir("views-turn");
    const fs::path output = documentOutput(dir);
    struct Step {
        WORD key;
        bool right;
        int rotation;
        double bandX, bandY;  // where the band's middle is in page 1 as shown
    };
    const Step steps[] = {
        {VK_OEM_PLUS, true, 90, 1 - kBandDown, 0.5},
        {VK_OEM_PLUS, true, 180, 0.5, 1 - kBandDown},
        {VK_OEM_MINUS, false, 90, 1 - kBandDown, 0.5},
        {VK_OEM_MINUS, false, 0, 0.5, kBandDown},
        {VK_OEM_MINUS, false, 270, kBandDown, 0.5},
    };
    {
        ViewsRun run(output, dir.path() / L"shots");
        Snapshot shot;
        ASSERT_TRUE(run.first(shot));
        EXPECT_EQ(shot.numbers("view"), (std::vector<int>{0, 0, 0, 0}));
        std::vector<int> upright = shot.numbers("page1");
        ASSERT_EQ(upright.size(), 4u);
        EXPECT_TRUE(greenish(pixelIn(shot, upright, 0.5, kBandDown)));
        // Zoomed out until the whole page is in view, turned any way.
        HWND zoom = childWithId(run.viewer.frame, 112);
        for (int i = 0; i < 3; ++i) {
            const std::wstring before = windowText(zoom);
            pressKeys(run.viewer.frame, {VK_OEM_MINUS}, false, true);
            waitFor([&] { return windowText(zoom) != before; });
        }
        for (const Step& s : steps) {
            SCOPED_TRACE(s.rotation);
            ASSERT_TRUE(run.next(shot, s.key, true, true));
            EXPECT_EQ(shot.numbers("view")[0], s.rotation);
            std::vector<int> page = shot.numbers("page1");
            const int w = page[2] - page[0], h = page[3] - page[1];
            // A quarter turn makes the page as wide as it was high, and the other way round
            // (fit width zooms it to the window's width).
            if (s.rotation % 180) {
                EXPECT_NEAR(double(w) / h, 792.0 / 612.0, 0.01);
            }
            else EXPECT_NEAR(double(w) / h, 612.0 / 792.0, 0.01);
            EXPECT_TRUE(greenish(pixelIn(shot, page, s.bandX, s.bandY))) << std::hex << pixelIn(shot, page, s.bandX, s.bandY);
            // Where the band would be on the upright page there is only white now.
            if (s.rotation != 0) {
                EXPECT_FALSE(greenish(pixelIn(shot, page, 0.5, kBandDown)));
            }
        }
    }
    // Opened again: turned as it was left.
    ViewsRun again(output, dir.path() / L"shots2", true);
    Snapshot shot;
    ASSERT_TRUE(again.first(shot));
    EXPECT_EQ(shot.numbers("view")[0], 270);
    EXPECT_TRUE(greenish(pixelIn(shot, shot.numbers("page1"), kBandDown, 0.5)));
}

// Ctrl+I swaps light and dark: the page's white turns black and its green band stays green;
// the choice is kept for the next document opened, from its first view.
TEST(ViewerViews, NightModeSwapsLightAndDarkAndIsKept) {
    testsupport::ScratchFolder dir("views-night");
    const fs::path output = documentOutput(dir);
    forgetNightMode();
    {
        ViewsRun run(output, dir.path() / L"shots");
        Snapshot shot;
        ASSERT_TRUE(run.first(shot));
        std::vector<int> page = shot.numbers("page1");
        const double marginX = 0.03, marginY = 0.5;  // left of the text, inside the page
        EXPECT_TRUE(light(pixelIn(shot, page, marginX, marginY)));
        ASSERT_TRUE(run.next(shot, 'I', false, true));
        EXPECT_EQ(shot.numbers("view")[2], 1);
        page = shot.numbers("page1");
        EXPECT_TRUE(dark(pixelIn(shot, page, marginX, marginY))) << std::hex << pixelIn(shot, page, marginX, marginY);
        EXPECT_TRUE(greenish(pixelIn(shot, page, 0.5, kBandDown))) << "the band's hue is kept";
        EXPECT_EQ(storedNightMode(), "1");
    }
    ViewsRun again(output, dir.path() / L"shots2");
    Snapshot shot;
    ASSERT_TRUE(again.first(shot));
    EXPECT_EQ(shot.numbers("view")[2], 1);
    EXPECT_TRUE(dark(pixelIn(shot, shot.numbers("page1"), 0.03, 0.5)));
    ASSERT_TRUE(again.next(shot, 'I', false, true));
    EXPECT_EQ(shot.numbers("view")[2], 0);
    EXPECT_TRUE(light(pixelIn(shot, shot.numbers("page1"), 0.03, 0.5)));
    EXPECT_EQ(storedNightMode(), "0");
    forgetNightMode();
}

// Ctrl+7 shows pages two by two (1 beside 2), Ctrl+8 as a book (the cover alone on the
// right, then 2 beside 3), Ctrl+5 one under another again. Page 2's band is blue.
TEST(ViewerViews, FacingAndBookLayoutsStandPagesSideBySide) {
    testsupport::ScratchFolder dir("views-facing");
    ViewsRun run(documentOutput(dir), dir.path() / L"shots");
    Snapshot shot;
    ASSERT_TRUE(run.first(shot));
    const int middle = shot.width / 2;
    struct Case {
        WORD key;
        int mode;
        int firstShown;
        bool firstOnTheRight;
        bool page2Beside;  // on page 1's right, at its height
    };
    const Case cases[] = {
        {'7', 2, 1, false, true},
        {'8', 3, 1, true, false},
        {'5', 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(run.next(shot, c.key, false, true));
        EXPECT_EQ(shot.numbers("view")[1], c.mode);
        EXPECT_EQ(shot.numbers("shown")[0], c.firstShown);
        std::vector<int> first = shot.numbers("first_shown");
        EXPECT_EQ(first[0] >= middle, c.firstOnTheRight) << first[0];
        EXPECT_TRUE(greenish(pixelIn(shot, first, 0.5, kBandDown)));
        // The same place one page width and a gap to the right.
        const std::vector<int> right{first[2] + 8, first[1], first[2] + 8 + (first[2] - first[0]), first[3]};
        EXPECT_EQ(bluish(pixelIn(shot, right, 0.5, kBandDown)), c.page2Beside);
    }
}

// Ctrl+6: one page at a time. Page Down goes down the page and, past its end, to the next
// page's top; Page Up at its top goes back to the end of the page before.
TEST(ViewerViews, SinglePageTurnsPastTheEnd) {
    testsupport::ScratchFolder dir("views-single");
    ViewsRun run(documentOutput(dir), dir.path() / L"shots");
    Snapshot shot;
    ASSERT_TRUE(run.first(shot));
    ASSERT_TRUE(run.next(shot, '6', false, true));
    EXPECT_EQ(shot.numbers("view")[1], 1);
    EXPECT_EQ(shot.numbers("shown"), (std::vector<int>{1, 1}));
    auto scrollY = [&] { return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(run.viewer.canvas, L"FolioViewer.ScrollY"))) - 1; };
    // Fit width: page 1 is taller than the view; a few Page Downs reach page 2 at its top.
    int presses = 0;
    while (windowText(run.viewer.page) == L"1" && presses < 10) {
        pressKeys(run.viewer.frame, {VK_NEXT});
        ++presses;
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_EQ(run.viewer.pageShown(L"2"), L"2");
    EXPECT_GT(presses, 1) << "the first Page Down goes down page 1";
    EXPECT_TRUE(waitFor([&] { return scrollY() == 0; })) << scrollY();
    pressKeys(run.viewer.frame, {VK_PRIOR});
    EXPECT_EQ(run.viewer.pageShown(L"1"), L"1");
    EXPECT_TRUE(waitFor([&] { return scrollY() > 0; })) << "page 1 from its end";
}

// F5: the page alone on the whole screen, fitted; Space, a click and Page Down go on,
// Backspace and Page Up back; Esc ends it and the window is as before. Refused when the
// output does not allow full screen.
TEST(ViewerViews, PresentationOnlyWhenFullScreenIsAllowed) {
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "full screen allowed" : "not allowed");
        testsupport::ScratchFolder dir("views-present");
        ViewsRun run(documentOutput(dir, allowed), dir.path() / L"shots");
        Snapshot shot;
        ASSERT_TRUE(run.first(shot));
        HWND frame = run.viewer.frame;
        auto framed = [&] { return (GetWindowLongW(frame, GWL_STYLE) & WS_CAPTION) == WS_CAPTION; };
        if (!allowed) {
            pressKeys(frame, {VK_F5});
            pressKeys(frame, {VK_NEXT});  // handled after F5: once the view has moved, F5 was
            EXPECT_TRUE(waitFor([&] { return windowText(run.viewer.page) != L"1" || GetPropW(run.viewer.canvas, L"FolioViewer.ScrollY") != reinterpret_cast<HANDLE>(1); }));
            EXPECT_TRUE(framed());
            EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropW(run.viewer.canvas, L"FolioViewer.View")) & 32, 0);
            continue;
        }
        ASSERT_TRUE(run.next(shot, VK_F5));
        EXPECT_EQ(shot.numbers("view")[3], 1);
        EXPECT_FALSE(framed());
        HMONITOR monitor = MonitorFromWindow(frame, MONITOR_DEFAULTTONEAREST);
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(monitor, &mi);
        RECT canvas{};
        GetWindowRect(run.viewer.canvas, &canvas);
        EXPECT_TRUE(EqualRect(&canvas, &mi.rcMonitor)) << "the page area fills the screen";
        // One page, whole: fitted into the screen.
        EXPECT_EQ(shot.numbers("shown"), (std::vector<int>{1, 1}));
        std::vector<int> page = shot.numbers("first_shown");
        EXPECT_GE(page[1], 0);
        EXPECT_LE(page[3], shot.height);
        EXPECT_TRUE(dark(shot.at(2, shot.height / 2))) << "black around the page";

        struct Turn {
            std::vector<WORD> keys;
            const wchar_t* page;
        };
        const Turn turns[] = {{{VK_SPACE}, L"2"}, {{VK_NEXT}, L"3"}, {{VK_BACK}, L"2"}, {{VK_PRIOR}, L"1"}, {{VK_RIGHT}, L"2"}};
        for (const Turn& t : turns) {
            pressKeys(frame, t.keys);
            EXPECT_EQ(run.viewer.pageShown(t.page), t.page);
        }
        // A click on the page goes on too.
        PostMessageW(run.viewer.canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(page[0] + 5, (page[1] + page[3]) / 2));
        PostMessageW(run.viewer.canvas, WM_LBUTTONUP, 0, MAKELPARAM(page[0] + 5, (page[1] + page[3]) / 2));
        EXPECT_EQ(run.viewer.pageShown(L"3"), L"3");

        ASSERT_TRUE(run.next(shot, VK_ESCAPE));
        EXPECT_EQ(shot.numbers("view"), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_TRUE(framed());
        EXPECT_EQ(windowText(run.viewer.page), L"3");
    }
}

// A turned page's links are where they are drawn: on page 1 of the navigation document the
// link to page 5 (at 190, 116 points on the upright page) is followed where the quarter turn
// right has taken it, and nothing happens where it was before the turn.
TEST(ViewerViews, LinksTurnWithTheirPage) {
    testsupport::ScratchFolder dir("views-links");
    RunningViewer viewer(buildOutput(kFixtures / L"nav.pdf", dir.path() / L"nav.exe"));
    ASSERT_TRUE(viewer.ok());
    ASSERT_TRUE(viewer.shownOutline());  // the page area has its width once the panel is there
    std::this_thread::sleep_for(300ms);
    pressKeys(viewer.frame, {VK_OEM_PLUS}, true, true);
    EXPECT_TRUE(waitFor([&] { return (viewer.prop(L"FolioViewer.View") & 3) == 1; }));
    // Fit width: 8 pixels of margin, the turned page's 792 points across the rest.
    auto at = [&](double x, double y) {
        RECT r;
        GetClientRect(viewer.canvas, &r);
        const double ppp = (r.right - 16) / 792.0;
        return MAKELPARAM(static_cast<int>(8 + x * ppp), static_cast<int>(8 + y * ppp));
    };
    auto click = [&](LPARAM p) {
        PostMessageW(viewer.canvas, WM_LBUTTONDOWN, MK_LBUTTON, p);
        PostMessageW(viewer.canvas, WM_LBUTTONUP, 0, p);
    };
    // The upright place of the link: now blank page.
    click(at(190, 116));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(windowText(viewer.page), L"1");
    // Turned right, the point (x, y) is shown at (792 - y, x); the links are read after the
    // first page shows, so the click is repeated until they are there.
    EXPECT_TRUE(waitFor([&] {
        click(at(792 - 116, 190));
        return viewer.pageShown(L"5", 300ms) == L"5";
    }));
}

// A search hit turns with its page: the current match ("Page 1 of 12", 48-point type about 150
// to 200 points down from the top and 80 to 330 across) is highlighted where the right turn
// has taken it, and nowhere near where it stood upright.
TEST(ViewerViews, SearchHitsTurnWithTheirPage) {
    testsupport::ScratchFolder dir("views-hits");
    ViewsRun run(documentOutput(dir), dir.path() / L"shots");
    Snapshot shot;
    ASSERT_TRUE(run.first(shot));
    PostMessageW(run.viewer.frame, WM_COMMAND, 121, 0);  // Find
    HWND edit = waitForChild([&] { return childWithId(run.viewer.frame, 122); });
    ASSERT_TRUE(edit);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Page 1 of 12"));
    run.viewer.key(VK_RETURN, edit);
    ASSERT_TRUE(waitFor([&] { return run.viewer.prop(L"FolioViewer.CurrentMatchShown") == 1; }));
    ASSERT_TRUE(run.next(shot, VK_OEM_PLUS, true, true));
    ASSERT_EQ(shot.numbers("view")[0], 90);
    const double ppp = std::stod(shot.values["scale"]);
    const std::vector<int> page = shot.numbers("page1");
    auto orange = [](std::uint32_t rgb) {
        const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return r > 230 && g > 110 && g < 170 && b < 60;
    };
    // Highlighted pixels over the hit's box, shown turned and shown upright.
    int turned = 0, upright = 0;
    for (double x = 80; x <= 330; x += 5)
        for (double y = 150; y <= 200; y += 2) {
            auto count = [&](double px, double py) {
                const int ix = page[0] + static_cast<int>(px * ppp), iy = page[1] + static_cast<int>(py * ppp);
                return ix >= 0 && iy >= 0 && ix < shot.width && iy < shot.height && orange(shot.at(ix, iy)) ? 1 : 0;
            };
            turned += count(792 - y, x);
            upright += count(x, y);
        }
    EXPECT_GT(turned, 100);
    EXPECT_EQ(upright, 0);
}
