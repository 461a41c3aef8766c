// The viewer's portable behaviour: the picture window's fade steps, the continuous page
// layout and the watermark's place and periodic visibility.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "viewer/font_choice.h"
#include "viewer/page_history.h"
#include "viewer/page_layout.h"
#include "viewer/page_tiles.h"
#include "viewer/text_match.h"
#include "viewer/splash_fade.h"

using namespace folio::viewer;
using folio::WatermarkPlace;

namespace {

// Drives a fade the way the window's timers would and records the opacities it sets.
struct FadeRun {
    std::vector<int> opacities;
    std::vector<SplashTimer> started;
    bool closed = false;
    std::optional<SplashTimer> running;

    void apply(const SplashActions& a) {
        if (a.opacity) opacities.push_back(*a.opacity);
        if (a.stop && running == a.stop) running.reset();
        if (a.start) {
            started.push_back(*a.start);
            running = a.start;
        }
        if (a.close) closed = true;
    }
};

}  // namespace

TEST(ViewerSplashFade, FadeInDisplayFadeOut) {
    SplashFade fade(true, true, false, 3);
    FadeRun run;
    run.apply(fade.show());
    EXPECT_EQ(fade.phase(), SplashFade::FadingIn);
    EXPECT_EQ(run.running, SplashTimer::FadeIn);
    // 15, 30, ..., 255 in 17 steps; the 18th step starts the display time.
    for (int i = 0; i < 17; ++i) run.apply(fade.onTimer(SplashTimer::FadeIn));
    EXPECT_EQ(fade.opacity(), 255);
    EXPECT_EQ(fade.phase(), SplashFade::FadingIn);
    run.apply(fade.onTimer(SplashTimer::FadeIn));
    EXPECT_EQ(fade.phase(), SplashFade::Shown);
    EXPECT_EQ(run.running, SplashTimer::Display);

    run.apply(fade.onTimer(SplashTimer::Display));
    EXPECT_EQ(fade.phase(), SplashFade::FadingOut);
    EXPECT_EQ(run.running, SplashTimer::FadeOut);
    for (int i = 0; i < 17; ++i) run.apply(fade.onTimer(SplashTimer::FadeOut));
    EXPECT_FALSE(run.closed);
    EXPECT_EQ(fade.opacity(), 0);
    run.apply(fade.onTimer(SplashTimer::FadeOut));
    EXPECT_TRUE(run.closed);

    std::vector<int> expected{0};
    for (int v = 15; v <= 255; v += 15) expected.push_back(v);
    for (int v = 240; v >= 0; v -= 15) expected.push_back(v);
    EXPECT_EQ(run.opacities, expected);
}

// A click while the picture fades in counts as it does once the picture is fully shown: it
// closes a picture without fade-out, and starts the fade-out from the opacity reached.
TEST(ViewerSplashFade, AClickDuringTheFadeInEndsThePicture) {
    struct Case {
        bool fadeOut, waitForClick;
        int stepsBeforeClick;  // fade-in steps taken before the click
    } cases[] = {
        {false, true, 0}, {false, false, 5}, {true, true, 0}, {true, false, 5}, {true, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fadeOut ? "fade-out" : "no fade-out") + ", " +
                     std::to_string(c.stepsBeforeClick) + " steps");
        SplashFade fade(true, c.fadeOut, c.waitForClick, 3);
        FadeRun run;
        run.apply(fade.show());
        for (int i = 0; i < c.stepsBeforeClick; ++i) run.apply(fade.onTimer(SplashTimer::FadeIn));
        const int reached = fade.opacity();
        ASSERT_LT(reached, 255);
        run.apply(fade.click());
        EXPECT_NE(run.running, SplashTimer::FadeIn) << "the fade-in stops";
        if (!c.fadeOut) {
            EXPECT_TRUE(run.closed);
            continue;
        }
        EXPECT_FALSE(run.closed);
        EXPECT_EQ(fade.phase(), SplashFade::FadingOut);
        ASSERT_EQ(run.running, SplashTimer::FadeOut);
        EXPECT_FALSE(fade.click().start.has_value()) << "a second click while fading out";
        while (!run.closed) {
            run.apply(fade.onTimer(SplashTimer::FadeOut));
            ASSERT_LT(run.opacities.size(), 100u);
        }
        // Down from where it was, never up to opaque.
        const std::vector<int> fadeOut(run.opacities.begin() + 1 + c.stepsBeforeClick, run.opacities.end());
        ASSERT_FALSE(fadeOut.empty());
        EXPECT_EQ(fadeOut.front(), reached);
        EXPECT_TRUE(std::is_sorted(fadeOut.rbegin(), fadeOut.rend()));
        EXPECT_LT(*std::max_element(run.opacities.begin(), run.opacities.end()), 255);
    }
}

TEST(ViewerSplashFade, ClicksAndDisplayTimes) {
    struct Case {
        bool fadeIn, fadeOut, waitForClick;
        int seconds;
        int intervalMs;  // of the display timer, when it is started
        bool displayTimerStarted;
        bool clickCloses;
        bool clickStartsFadeOut;
    };
    const Case cases[] = {
        {false, false, true, 3, 0, false, true, false},      // waits for a click, closes at once
        {false, false, false, 3, 3000, true, true, false},   // a click also ends an auto-close early
        {false, true, false, 3, 3000, true, false, true},    // a click starts the fade-out
        {false, false, false, 0, 0, false, true, false},     // 0 seconds: only a click closes
        // Past 32 bits of milliseconds: as long as a timer runs, never a wrap to a moment.
        {false, false, false, 2147484, 0x7FFFFFFF, true, true, false},
        {false, false, false, INT_MAX, 0x7FFFFFFF, true, true, false},
    };
    for (const auto& c : cases) {
        SplashFade fade(c.fadeIn, c.fadeOut, c.waitForClick, c.seconds);
        SplashActions shown = fade.show();
        EXPECT_EQ(fade.phase(), SplashFade::Shown);
        EXPECT_EQ(shown.start == SplashTimer::Display, c.displayTimerStarted);
        if (c.displayTimerStarted) {
            EXPECT_EQ(shown.intervalMs, c.intervalMs) << c.seconds;
        }
        SplashActions click = fade.click();
        EXPECT_EQ(click.close, c.clickCloses);
        EXPECT_EQ(click.start == SplashTimer::FadeOut, c.clickStartsFadeOut);
        if (c.clickStartsFadeOut) {
            EXPECT_EQ(click.intervalMs, 200);
            EXPECT_FALSE(fade.click().start.has_value()) << "a second click while fading out";
        }
    }
}

TEST(ViewerPageLayout, StacksPagesAndFindsTheVisibleOnes) {
    PageLayout layout;
    layout.setPages({{612, 792}, {612, 792}, {842, 595}, {612, 792}});
    layout.setZoom(0.75f);  // a point is one pixel
    layout.setViewWidth(700);
    EXPECT_EQ(layout.pageRect(0).height(), 792);
    EXPECT_EQ(layout.pageRect(0).top, PageLayout::kGap);
    EXPECT_EQ(layout.pageRect(1).top, PageLayout::kGap * 2 + 792);
    EXPECT_EQ(layout.pageRect(2).width(), 842);
    EXPECT_EQ(layout.totalWidth(), 842 + 2 * PageLayout::kGap);
    EXPECT_EQ(layout.totalHeight(), 792 * 3 + 595 + 5 * PageLayout::kGap);
    // Narrower pages are centred.
    EXPECT_EQ(layout.pageRect(0).left, (layout.totalWidth() - 612) / 2);

    struct Case { int top, height, first, last; };
    const Case cases[] = {
        {0, 100, 0, 0},
        {0, 900, 0, 1},
        {800, 5, -1, -1},           // only the gap between pages 1 and 2
        {801, 2000, 1, 3},
        {layout.totalHeight() - 5, 100, -1, -1},
        {0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        auto [first, last] = layout.visiblePages(c.top, c.height);
        EXPECT_EQ(first, c.first) << c.top << "+" << c.height;
        EXPECT_EQ(last, c.last) << c.top << "+" << c.height;
    }
    EXPECT_EQ(layout.currentPage(0, 600), 0);
    EXPECT_EQ(layout.currentPage(layout.scrollTopOf(2), 600), 2);
    EXPECT_EQ(layout.scrollTopOf(99), layout.scrollTopOf(3));
    EXPECT_EQ(layout.scrollTopOf(-4), 0);
}

TEST(ViewerPageLayout, ZoomsToFitAndInSteps) {
    PageLayout layout;
    layout.setPages({{612, 792}, {400, 1000}});
    float width = layout.fitWidthZoom(1000);
    layout.setZoom(width);
    EXPECT_NEAR(layout.pageRect(0).width(), 1000 - 2 * PageLayout::kGap, 1);
    float page = layout.fitPageZoom(1000, 600);
    layout.setZoom(page);
    EXPECT_LE(layout.pageRect(1).height(), 600 - 2 * PageLayout::kGap);
    EXPECT_GE(layout.pageRect(1).height(), 600 - 2 * PageLayout::kGap - 1);

    EXPECT_FLOAT_EQ(PageLayout::zoomedIn(1.0f), 1.25f);
    EXPECT_FLOAT_EQ(PageLayout::zoomedOut(1.25f), 1.0f);
    EXPECT_FLOAT_EQ(PageLayout::zoomedIn(PageLayout::kMaxZoom), PageLayout::kMaxZoom);
    EXPECT_FLOAT_EQ(PageLayout::zoomedOut(PageLayout::kMinZoom), PageLayout::kMinZoom);
    // A view too small to fit anything keeps the zoom.
    EXPECT_FLOAT_EQ(layout.fitWidthZoom(3), layout.zoom());
    PageLayout empty;
    EXPECT_EQ(empty.visiblePages(0, 100).first, -1);
    EXPECT_EQ(empty.totalHeight(), 0);
}

// 100 % is the paper's size on every screen: a Letter page is 8.5 inches of the screen's
// pixels, and fitting the view gives the same pixels whatever the screen's DPI.
TEST(ViewerPageLayout, AZoomIsTheSizeOnPaperAtTheScreensDpi) {
    struct Case {
        int dpi;
        int letterWidth;  // pixels of 612 points at zoom 1
        int gap;          // between and around the pages: as wide to the eye at every DPI
    };
    const Case cases[] = {{96, 816, 8}, {144, 1224, 12}, {192, 1632, 16}, {0, 816, 8} /* unknown: 96 */};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        PageLayout layout;
        layout.setPages({{612, 792}, {612, 792}});
        layout.setDpi(c.dpi);
        layout.setZoom(1.0f);
        EXPECT_EQ(layout.pageRect(0).width(), c.letterWidth);
        EXPECT_EQ(layout.pageRect(0).top, c.gap);
        EXPECT_EQ(layout.pageRect(1).top - layout.pageRect(0).bottom, c.gap);
        layout.setZoom(layout.fitWidthZoom(1000));
        EXPECT_NEAR(layout.pageRect(0).width(), 1000 - 2 * c.gap, 1);
        layout.setZoom(layout.fitPageZoom(1000, 600));
        EXPECT_NEAR(layout.pageRect(0).height(), 600 - 2 * c.gap, 1);
    }
    // Two pages fitted side by side fill the view and never pass it (a horizontal scroll
    // bar for a pixel), whatever the view's width.
    for (int width : {999, 1000, 1001, 1002, 1003}) {
        SCOPED_TRACE(width);
        PageLayout layout;
        layout.setPages({{612, 792}, {612, 792}});
        layout.setMode(PageMode::Facing);
        layout.setViewWidth(width);
        layout.setZoom(layout.fitWidthZoom(width));
        EXPECT_LE(layout.pageRect(1).right + PageLayout::kGap, width);
        EXPECT_GE(layout.pageRect(1).right + PageLayout::kGap, width - 2);
        EXPECT_EQ(layout.totalWidth(), width);
    }
}

// The ways pages stand: one a row, two a row, and two a row after the cover. Zoom 0.75: a
// point is one pixel. Pages 612 x 792 except page 2 (842 x 595, landscape).
TEST(ViewerPageLayout, RowsOfEachMode) {
    constexpr int g = PageLayout::kGap;
    struct Case {
        PageMode mode;
        int rows;
        std::vector<std::pair<int, int>> rowPages;  // first and last page of each row
        int page3Row;
        bool page0OnTheRight;                       // of the row's middle
        int totalWidth, totalHeight;
        int landscapeDown;  // from its row's top
    };
    const Case cases[] = {
        {PageMode::Continuous, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, 3, false, 842 + 2 * g, 4 * 792 + 595 + 6 * g, 0},
        {PageMode::Facing, 3, {{0, 1}, {2, 3}, {4, 4}}, 1, false, 2 * 842 + 3 * g, 3 * 792 + 4 * g, (792 - 595) / 2},
        {PageMode::Book, 3, {{0, 0}, {1, 2}, {3, 4}}, 2, true, 2 * 842 + 3 * g, 3 * 792 + 4 * g, (792 - 595) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        PageLayout layout;
        layout.setPages({{612, 792}, {612, 792}, {842, 595}, {612, 792}, {612, 792}});
        layout.setZoom(0.75f);
        layout.setMode(c.mode);
        layout.setViewWidth(300);
        ASSERT_EQ(layout.rowCount(), c.rows);
        for (int r = 0; r < c.rows; ++r) EXPECT_EQ(layout.rowPages(r), c.rowPages[static_cast<std::size_t>(r)]);
        EXPECT_EQ(layout.rowOf(3), c.page3Row);
        EXPECT_EQ(layout.totalWidth(), c.totalWidth);
        EXPECT_EQ(layout.totalHeight(), c.totalHeight);
        EXPECT_EQ(layout.pageRect(0).left >= layout.totalWidth() / 2, c.page0OnTheRight);
        for (int r = 0; r < c.rows; ++r) {
            auto [first, last] = layout.rowPages(r);
            // A row's pages side by side, a gap apart, none over another, all inside the width.
            for (int i = first; i <= last; ++i) {
                EXPECT_GE(layout.pageRect(i).left, g) << i;
                EXPECT_LE(layout.pageRect(i).right, layout.totalWidth() - g) << i;
                EXPECT_EQ(layout.currentPage(layout.scrollTopOf(i), 600), first) << i;
            }
            if (last > first) {
                EXPECT_EQ(layout.pageRect(last).left - layout.pageRect(first).right, g);
            }
        }
        // Beside a taller page the landscape page stands in the row's middle.
        const PixelRect p2 = layout.pageRect(2);
        const int row2Top = layout.scrollTopOf(2) + g;
        EXPECT_EQ(p2.top - row2Top, c.landscapeDown);
        // A band across the second row's middle shows its pages, and only those.
        EXPECT_EQ(layout.visiblePages(row2Top, 10), layout.rowPages(layout.rowOf(2)));
        // Fit width puts a row's width (one page or two) in the view.
        layout.setZoom(layout.fitWidthZoom(1000));
        EXPECT_NEAR(layout.totalWidth(), 1000, 2);
    }
}

// Single page: only the row shown takes room; moving on shows another, and any other page
// is never in view.
TEST(ViewerPageLayout, SinglePageShowsOneRowAtATime) {
    PageLayout layout;
    layout.setPages({{612, 792}, {842, 595}, {612, 792}});
    layout.setZoom(0.75f);
    layout.setMode(PageMode::Single);
    layout.setViewWidth(100);
    struct Case { int shown, height, width; };
    const Case cases[] = {{0, 792, 612}, {1, 595, 842}, {2, 792, 612}, {7, 792, 612}, {-3, 792, 612}};
    for (const Case& c : cases) {
        layout.setShownPage(c.shown);
        const int page = std::clamp(c.shown, 0, 2);
        EXPECT_EQ(layout.shownRow(), page);
        EXPECT_EQ(layout.totalHeight(), c.height + 2 * PageLayout::kGap) << c.shown;
        EXPECT_EQ(layout.totalWidth(), c.width + 2 * PageLayout::kGap) << c.shown;
        EXPECT_EQ(layout.visiblePages(0, 100000), std::make_pair(page, page)) << c.shown;
        EXPECT_EQ(layout.currentPage(0, 500), page);
        EXPECT_EQ(layout.scrollTopOf(page), 0);
        EXPECT_EQ(layout.pageRect(page).top, PageLayout::kGap);
    }
    // A page lower than the view stands in its middle; the other modes start at the top.
    layout.setShownPage(1);
    layout.setViewHeight(1000);
    EXPECT_EQ(layout.pageRect(1).top, (1000 - 595) / 2);
    EXPECT_LE(layout.totalHeight(), 1000);
    layout.setMode(PageMode::Continuous);
    EXPECT_EQ(layout.pageRect(0).top, PageLayout::kGap);
    EXPECT_EQ(layout.shownRow(), -1);
    EXPECT_EQ(layout.visiblePages(0, 100000), std::make_pair(0, 2));
}

// A turned page: its shown size, where its points are shown and back, for every quarter.
// Page 200 x 100 points at 2 pixels a point; the point (10, 30) and the corner (0, 0).
TEST(ViewerPageLayout, TurnedPagesMapTheirPoints) {
    const PageSize size{200, 100};
    struct Case {
        int rotation;
        int normal;
        float shownWidth, shownHeight;
        double x, y;            // where (10, 30) is shown, in pixels
        double cornerX, cornerY;  // where (0, 0) is shown
    };
    const Case cases[] = {
        {0, 0, 200, 100, 20, 60, 0, 0},
        {90, 90, 100, 200, 140, 20, 200, 0},
        {180, 180, 200, 100, 380, 140, 400, 200},
        {270, 270, 100, 200, 60, 380, 0, 400},
        {-90, 270, 100, 200, 60, 380, 0, 400},
        {450, 90, 100, 200, 140, 20, 200, 0},
        {100, 90, 100, 200, 140, 20, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        EXPECT_EQ(normalRotation(c.rotation), c.normal);
        EXPECT_FLOAT_EQ(turned(size, c.rotation).width, c.shownWidth);
        EXPECT_FLOAT_EQ(turned(size, c.rotation).height, c.shownHeight);
        ViewPoint p = pointToShown(size, c.rotation, 2, 10, 30);
        EXPECT_DOUBLE_EQ(p.x, c.x);
        EXPECT_DOUBLE_EQ(p.y, c.y);
        ViewPoint corner = pointToShown(size, c.rotation, 2, 0, 0);
        EXPECT_DOUBLE_EQ(corner.x, c.cornerX);
        EXPECT_DOUBLE_EQ(corner.y, c.cornerY);
        ViewPoint back = shownToPoint(size, c.rotation, 2, p.x, p.y);
        EXPECT_DOUBLE_EQ(back.x, 10);
        EXPECT_DOUBLE_EQ(back.y, 30);
        // The layout gives the page its turned size.
        PageLayout layout;
        layout.setPages({size});
        layout.setZoom(1.5f);  // 2 pixels a point
        layout.setRotation(c.rotation);
        EXPECT_EQ(layout.rotation(), c.normal);
        EXPECT_EQ(layout.pageRect(0).width(), static_cast<int>(c.shownWidth * 2));
        EXPECT_EQ(layout.pageRect(0).height(), static_cast<int>(c.shownHeight * 2));
        // Its tiles are drawn turned, at the view's scale along the turned sides.
        TileRequest tile = tileRequest(layout, 0, 0, 0);
        EXPECT_EQ(tile.id.rotation, c.normal);
        EXPECT_FLOAT_EQ(tile.scaleX, 2);
        EXPECT_FLOAT_EQ(tile.scaleY, 2);
    }
}

// Pages far taller than anything can draw (a MediaBox 1e8 points high) and page sizes that
// are no numbers at all: every position stays in order and in range at every zoom, and the
// ordinary pages after them keep their places.
TEST(ViewerPageLayout, HugeAndDamagedPageSizesStayInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<PageSize> pages;
    };
    const Case cases[] = {
        {"three pages 612 x 1e8, then a letter page", {{612, 1e8f}, {612, 1e8f}, {612, 1e8f}, {612, 792}}},
        {"one page 1e30 wide and high", {{1e30f, 1e30f}, {612, 792}}},
        {"not a number, infinite, negative", {{nan, nan}, {inf, inf}, {-612, -792}, {612, 792}}},
        {"a thousand tall pages", std::vector<PageSize>(1000, PageSize{612, 1e8f})},
    };
    for (const Case& c : cases) {
        for (float zoom : {PageLayout::kMinZoom, 1.0f, PageLayout::kMaxZoom}) {
            SCOPED_TRACE(std::string(c.what) + " at zoom " + std::to_string(zoom));
            PageLayout layout;
            layout.setPages(c.pages);
            layout.setViewWidth(1000);
            layout.setZoom(zoom);
            ASSERT_GT(layout.totalHeight(), 0);
            int previousBottom = 0;
            for (int i = 0; i < layout.pageCount(); ++i) {
                PixelRect r = layout.pageRect(i);
                EXPECT_GE(r.height(), 1) << "page " << i;
                EXPECT_LE(r.height(), PageLayout::kMaxPageExtent) << "page " << i;
                EXPECT_GE(r.width(), 1) << "page " << i;
                EXPECT_LE(r.bottom, layout.totalHeight()) << "page " << i;
                if (r.top < PageLayout::kMaxExtent) {
                    EXPECT_GE(r.top, previousBottom) << "page " << i;
                }
                previousBottom = r.bottom;
                // The view at each page's top shows that page.
                int top = layout.scrollTopOf(i);
                EXPECT_GE(top, 0);
                if (r.top < PageLayout::kMaxExtent) {
                    EXPECT_EQ(layout.visiblePages(top, 700).first, i) << "page " << i;
                }
            }
            // Scrolling to the very end, and past it, never wraps around.
            auto [first, last] = layout.visiblePages(layout.totalHeight() - 700, 700);
            EXPECT_GE(first, 0);
            EXPECT_EQ(last, layout.pageCount() - 1);
            EXPECT_EQ(layout.visiblePages(INT_MAX - 10, 700).first, -1);
            EXPECT_EQ(layout.currentPage(INT_MAX - 10, INT_MAX), layout.pageCount() - 1);
        }
    }
    // The letter page after the tall ones is laid out at its own size.
    PageLayout layout;
    layout.setPages(cases[0].pages);
    layout.setZoom(PageLayout::kMaxZoom);
    EXPECT_EQ(layout.pageRect(3).height(), static_cast<int>(std::lround(792 * PageLayout::kMaxZoom * 96 / 72)));
    EXPECT_EQ(layout.pageRect(0).height(), PageLayout::kMaxPageExtent);
}

TEST(ViewerWatermarkPlace, CustomRelativeAndRandom) {
    struct Case { WatermarkPlace place; int h, v; double rx, ry; int left, top; };
    const Case cases[] = {
        {WatermarkPlace::Custom, 2, 2, 0.5, 0.5, 30, 40},
        {WatermarkPlace::Relative, 0, 0, 0, 0, 0, 0},
        {WatermarkPlace::Relative, 1, 1, 0, 0, 400, 250},
        {WatermarkPlace::Relative, 2, 2, 0, 0, 800, 500},
        {WatermarkPlace::Random, 0, 0, 0.25, 0.5, 200, 250},
    };
    for (const auto& c : cases) {
        WatermarkBox box = placeWatermark(c.place, 30, 40, c.h, c.v, 1000, 600, 200, 100, c.rx, c.ry);
        EXPECT_EQ(box.left, c.left);
        EXPECT_EQ(box.top, c.top);
    }
    // A mark larger than the area stays at the area's corner.
    WatermarkBox big = placeWatermark(WatermarkPlace::Relative, 0, 0, 2, 2, 100, 100, 300, 300, 0, 0);
    EXPECT_EQ(big.left, 0);
    EXPECT_EQ(big.top, 0);
}

TEST(ViewerWatermarkPlace, PeriodicVisibility) {
    struct Case { bool periodic; int every, stay; long long ms; bool visible; };
    const Case cases[] = {
        {false, 10, 3, 5000, true},
        {true, 10, 3, 0, true},
        {true, 10, 3, 2999, true},
        {true, 10, 3, 3000, false},
        {true, 10, 3, 9999, false},
        {true, 10, 3, 10000, true},
        {true, 0, 3, 5000, true},   // damaged period: always shown
        {true, 10, 0, 5000, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(watermarkVisibleAt(c.periodic, c.every, c.stay, c.ms), c.visible) << c.every << "/" << c.stay << "@" << c.ms;
}

// Pages are drawn in tiles: the tiles of a view cover exactly what is in view of each page,
// and how many there are depends on the window, never on the page or the zoom.
TEST(ViewerTiles, TilesCoverTheViewAndStayBoundedWhateverThePage) {
    struct Case {
        const char* what;
        std::vector<PageSize> pages;
        float zoom;
        int scrollX, scrollY;
    };
    const Case cases[] = {
        {"letter pages at fit width", {{612, 792}, {612, 792}, {612, 792}}, 1.5f, 0, 900},
        {"a square page of the largest size at the largest zoom", {{14400, 14400}}, PageLayout::kMaxZoom, 70000, 90000},
        {"a page 1e8 points tall, capped by the layout", {{612, 1e8f}}, PageLayout::kMaxZoom, 2000, 16000000},
        {"a wide page", {{100000, 500}}, 2.0f, 123456, 10},
    };
    const int viewW = 1280, viewH = 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageLayout layout;
        layout.setPages(c.pages);
        layout.setZoom(c.zoom);
        layout.setViewWidth(viewW);
        std::vector<TileRequest> tiles = tilesForView(layout, c.scrollX, c.scrollY, viewW, viewH, false);
        ASSERT_FALSE(tiles.empty());
        // Bounded by the view: at most one partial tile more than fits across and down.
        EXPECT_LE(tiles.size(), std::size_t((viewW / TileGrid::kColumnWidth + 2) * (viewH / TileGrid::kTileHeight + 2)) * c.pages.size());
        std::int64_t pixels = 0;
        for (const TileRequest& t : tiles) {
            TileGrid grid = TileGrid::of(t.id.pageWidth, t.id.pageHeight);
            PixelRect r = grid.rect(t.id.column, t.id.row);
            EXPECT_LE(r.width(), TileGrid::kBandWidth);
            EXPECT_LE(r.height(), TileGrid::kTileHeight);
            pixels += std::int64_t(r.width()) * r.height();
            // The scale fills the page's laid-out size.
            PageSize size = layout.pageSize(t.id.page);
            EXPECT_NEAR(size.width * t.scaleX, t.id.pageWidth, 1.0);
            EXPECT_NEAR(size.height * t.scaleY, t.id.pageHeight, 1.0);
        }
        EXPECT_LE(pixels, std::int64_t(viewW + 2 * TileGrid::kBandWidth) * (viewH + 2 * TileGrid::kTileHeight));
        // Every pixel of the view that shows a page is in some tile.
        for (int y = 0; y < viewH; y += 37)
            for (int x = 0; x < viewW; x += 41) {
                int docX = c.scrollX + x, docY = c.scrollY + y;
                for (int i = 0; i < layout.pageCount(); ++i) {
                    PixelRect p = layout.pageRect(i);
                    if (docX < p.left || docX >= p.right || docY < p.top || docY >= p.bottom) continue;
                    bool covered = std::any_of(tiles.begin(), tiles.end(), [&](const TileRequest& t) {
                        PixelRect r = TileGrid::of(t.id.pageWidth, t.id.pageHeight).rect(t.id.column, t.id.row);
                        return t.id.page == i && docX - p.left >= r.left && docX - p.left < r.right && docY - p.top >= r.top &&
                               docY - p.top < r.bottom;
                    });
                    EXPECT_TRUE(covered) << x << "," << y;
                }
            }
    }
}

TEST(ViewerTiles, APageLaidOutAtTheViewsScaleIsDrawnAtExactlyThatScale) {
    PageLayout layout;
    layout.setPages({{612, 792}, {612, 1e8f}});
    layout.setZoom(1.3f);
    layout.setViewWidth(1000);
    TileRequest normal = tileRequest(layout, 0, 0, 0);
    EXPECT_EQ(normal.scaleX, layout.pixelsPerPoint());
    EXPECT_EQ(normal.scaleY, layout.pixelsPerPoint());
    // Capped by the layout: drawn squeezed to the height it is shown at.
    TileRequest capped = tileRequest(layout, 1, 0, 0);
    EXPECT_EQ(capped.scaleX, layout.pixelsPerPoint());
    EXPECT_LT(capped.scaleY, layout.pixelsPerPoint());
    EXPECT_EQ(capped.id.pageHeight, PageLayout::kMaxPageExtent);
}

// What a search finds on a page: blanks between Chinese characters are not there (in the
// text or in the query), other blank runs and line breaks match any blank run, case does not
// count, and matches do not overlap.
TEST(ViewerSearchText, FindsWhatTheReaderMeansAcrossBlanksBetweenChineseCharacters) {
    auto text = [](std::u32string s) { return PageText(s.begin(), s.end()); };
    struct Case {
        const char* what;
        std::u32string page;
        const char* query;
        std::vector<std::pair<std::size_t, std::size_t>> found;
    };
    const Case cases[] = {
        {"a blank after every glyph", U"搜 索 测 试 页", "搜索测试", {{0, 7}}},
        {"blanks in the query", U"搜索测试", "搜 索  测试", {{0, 4}}},
        {"a line break between characters", U"搜索\n测试", "搜索测试", {{0, 5}}},
        {"an ideographic space", U"搜\u3000索", "搜索", {{0, 3}}},
        {"words across a line break", U"English\nwords here", "english words", {{0, 13}}},
        {"case and repeated blanks", U"ENGLISH   Words", "english words", {{0, 15}}},
        {"a blank between Latin words stays", U"englishwords", "english words", {}},
        {"a blank between Chinese and Latin stays", U"中 a", "中a", {}},
        {"Greek and Cyrillic case", U"ΑΒΓ Дом", "αβγ дом", {{0, 7}}},
        {"not overlapping", U"aaaa", "aa", {{0, 2}, {2, 4}}},
        {"a blank query", U"a b", "  ", {}},
        {"an empty page", U"", "a", {}},
        {"broken UTF-8 in the query", U"ab", "a\xff", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(findInText(text(c.page), c.query), c.found) << c.what;
}

// The face that draws Chinese text in a font the document does not embed: the usual faces of
// Windows first; then a face that also has Latin letters and digits before one that has not
// (MuPDF draws such a font from one face, and Droid Sans Fallback has no Latin letters).
TEST(ViewerScriptFaces, AFaceWithLatinLettersComesBeforeOneWithout) {
    struct Case {
        const char* what;
        std::vector<std::string> listed;
        std::set<std::string> withLatin;  // normalised
        std::vector<std::string> tried;
    };
    const Case cases[] = {
        {"Droid Sans Fallback listed first", {"Droid Sans Fallback", "WenQuanYi Micro Hei"}, {"wenquanyimicrohei"},
         {"WenQuanYi Micro Hei", "Droid Sans Fallback"}},
        {"the usual faces first, whatever they cover", {"Droid Sans Fallback", "WenQuanYi Micro Hei", "SimHei", "SimSun"},
         {"wenquanyimicrohei", "simhei"}, {"SimSun", "SimHei", "WenQuanYi Micro Hei", "Droid Sans Fallback"}},
        {"otherwise as listed", {"B Face", "A Face", "C Face"}, {"bface", "cface"}, {"B Face", "C Face", "A Face"}},
        {"none", {}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(orderScriptFaces(c.listed, c.withLatin), c.tried) << c.what;
}

// Back and forward as a browser's: a jump remembers where it left and forgets what was ahead;
// Back and Forward trade places; the list is bounded, the oldest going first.
TEST(ViewerHistory, BackAndForwardTradePlacesAndAJumpForgetsWhatWasAhead) {
    PageHistory h;
    EXPECT_FALSE(h.canGoBack());
    EXPECT_FALSE(h.back({0, 0, 0}).has_value());
    h.leaving({0, 10, 20});  // page 1 -> a link to page 5
    h.leaving({4, 0, 0});    // page 5 -> an outline entry on page 9
    EXPECT_EQ(h.back({8, 0, 0}), (ViewPlace{4, 0, 0}));
    EXPECT_EQ(h.back({4, 0, 0}), (ViewPlace{0, 10, 20}));
    EXPECT_FALSE(h.canGoBack());
    EXPECT_EQ(h.forward({0, 10, 20}), (ViewPlace{4, 0, 0}));
    EXPECT_TRUE(h.canGoForward());
    h.leaving({4, 0, 0});  // a new jump from there: page 9 is no longer ahead
    EXPECT_FALSE(h.canGoForward());
    h.leaving({4, 0, 0});  // the same place twice is one step back
    EXPECT_EQ(h.back({2, 0, 0}), (ViewPlace{4, 0, 0}));
    EXPECT_EQ(h.back({4, 0, 0}), (ViewPlace{0, 10, 20}));

    PageHistory many;
    for (int i = 0; i < static_cast<int>(PageHistory::kLimit) + 50; ++i) many.leaving({i, 0, 0});
    int steps = 0;
    ViewPlace at{-1, 0, 0}, last{};
    while (auto to = many.back(at)) {
        last = *to;
        at = *to;
        ++steps;
    }
    EXPECT_EQ(steps, static_cast<int>(PageHistory::kLimit));
    EXPECT_EQ(last.page, 50) << "the oldest places went first";
}
