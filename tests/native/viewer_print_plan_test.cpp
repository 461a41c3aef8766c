// The viewer's print plan: the pages the dialog's choices give, with copies; each page fitted
// to the printable area and turned to match the paper; the bands that bound a page's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/print_plan.h"

using namespace folio::viewer;

namespace {

// Each row gives the typed text, the document's page count and the expected 1-based first and last
// pages. nullopt means the whole text is refused, so one bad piece spoils all of it: a zero, a
// page past the count, a reversed range, a stray letter or a number too big for an int. An open
// start or end runs to page 1 or to the last page, so "8-" with 10 pages gives {8, 10}.
TEST(PrintPlan, PageRangesAsTyped) {
    struct Case {
        const char* text;
        int pages;
        std::optional<std::vector<PageRange>> want;
    };
    using V = std::vector<PageRange>;
    const Case cases[] = {
        {"3", 10, V{{3, 3}}},
        {"1-3", 10, V{{1, 3}}},
        {"1-3, 5, 8-", 10, V{{1, 3}, {5, 5}, {8, 10}}},
        {"-2", 10, V{{1, 2}}},
        {" 2 - 4 ;7 ", 10, V{{2, 4}, {7, 7}}},
        {"9,2", 10, V{{9, 9}, {2, 2}}},  // the order typed is the order printed
        {"1\xEF\xBC\x8C" "3\xEF\xBC\x8D" "4", 10, V{{1, 1}, {3, 4}}},  // full-width comma and dash
        {"2\xE3\x80\x81" "5", 10, V{{2, 2}, {5, 5}}},                  // 、
        {"10-10", 10, V{{10, 10}}},
        {"", 10, std::nullopt},
        {" , ", 10, std::nullopt},
        {"0", 10, std::nullopt},
        {"11", 10, std::nullopt},
        {"4-2", 10, std::nullopt},
        {"1-12", 10, std::nullopt},
        {"-", 10, std::nullopt},
        {"1--3", 10, std::nullopt},
        {"a", 10, std::nullopt},
        {"2x", 10, std::nullopt},
        {"1.5", 10, std::nullopt},
        {"99999999999", 10, std::nullopt},
        {"1", 0, std::nullopt},
    };
    // The text is quoted so that inputs made only of blanks, such as " , ", can be read in a
    // failure message.
    for (const Case& c : cases) EXPECT_EQ(parsePageRanges(c.text, c.pages), c.want) << "\"" << c.text << "\"";
}

// The ranges here are already parsed and 1-based, but the result lists 0-based page indices in
// printing order: {3, 4}, {1, 1} on 5 pages gives 2, 3, 0. Pages past the end are dropped rather
// than refused, so {4, 9} gives 3, 4 and a current page of 5 on 3 pages gives nothing. Collated
// copies repeat the whole run, uncollated copies repeat each page in place, and a copy count of 0
// still prints once.
TEST(PrintPlan, PagesInPrinterOrderWithCopies) {
    struct Case {
        const char* what;
        PrintSelection selection;
        int pages;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"all", {PageChoice::All, {}}, 3, {0, 1, 2}},
        {"all of none", {PageChoice::All, {}}, 0, {}},
        {"current", {PageChoice::Current, {}, 1}, 3, {1}},
        {"current beyond the end", {PageChoice::Current, {}, 5}, 3, {}},
        {"ranges in the order given", {PageChoice::Ranges, {{3, 4}, {1, 1}}, 0}, 5, {2, 3, 0}},
        {"range cut at the last page", {PageChoice::Ranges, {{4, 9}}, 0}, 5, {3, 4}},
        {"two copies collated", {PageChoice::Ranges, {{1, 2}}, 0, 2, true}, 5, {0, 1, 0, 1}},
        {"two copies uncollated", {PageChoice::Ranges, {{1, 2}}, 0, 2, false}, 5, {0, 0, 1, 1}},
        {"no copies is one", {PageChoice::Current, {}, 0, 0}, 5, {0}},
    };
    for (const Case& c : cases) EXPECT_EQ(pagesToPrint(c.selection, c.pages), c.want) << c.what;
    // A million copies of a one-page document must come back capped at kMaxCopies entries, so a
    // typed count cannot make the list grow without bound.
    PrintSelection many{PageChoice::Current, {}, 0, 1000000};
    EXPECT_EQ(pagesToPrint(many, 1).size(), static_cast<std::size_t>(kMaxCopies));
}

struct Point {
    double x, y;
};
// Applies the transform as a PDF-style matrix: x' = a x + c y + e and y' = b x + d y + f, so a and
// d scale, b and c turn, and e and f move.
Point apply(const PageTransform& t, double x, double y) { return {t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f}; }

// Each page, given in points, is scaled evenly until one side meets the printable area, given in
// device pixels. For Letter, 612 x 792 points into 4760 x 6800 pixels, the width bounds the scale:
// 4760 / 612 ≈ 7.78 pixels a point, so 792 points become 6160 pixels. The tall 300 x 900 page is
// bounded by its height instead: 6800 / 900 ≈ 7.56 pixels a point, so its width comes to about
// 2267.
TEST(PrintPlan, PagesFitTheAreaTurnedToThePaper) {
    // A4 at 600 dpi: about 4,760 x 6,800 printable pixels.
    struct Case {
        const char* what;
        double pageW, pageH;
        int areaW, areaH, dpiX, dpiY;
        bool turned;
        int width, height;  // the page's box on the paper
    };
    // Whether to turn is judged in inches, not pixels. The last area is 2400 x 2400 pixels, but at
    // 600 x 300 dpi it is 4 inches wide and 8 tall. So a 576 x 288 point page, 8 x 4 inches, is
    // turned and then fills the area exactly.
    const Case cases[] = {
        {"letter on portrait paper, width bounds", 612, 792, 4760, 6800, 600, 600, false, 4760, 6160},
        {"a tall page, height bounds", 300, 900, 4760, 6800, 600, 600, false, 2267, 6800},
        {"landscape page on portrait paper is turned", 792, 612, 4760, 6800, 600, 600, true, 4760, 6160},
        {"portrait page on landscape paper is turned", 612, 792, 6800, 4760, 600, 600, true, 6160, 4760},
        {"landscape on landscape stays", 792, 612, 6800, 4760, 600, 600, false, 6160, 4760},
        {"a square page is never turned", 500, 500, 6800, 4760, 600, 600, false, 4760, 4760},
        {"a small page is enlarged", 100, 150, 1000, 1500, 300, 300, false, 1000, 1500},
        // 600 x 300 dpi: the area is 4 x 8 inches though its pixels are square in number.
        {"pixels not square", 288, 576, 2400, 2400, 600, 300, false, 2400, 2400},
        {"not square pixels decide the turn in inches", 576, 288, 2400, 2400, 600, 300, true, 2400, 2400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PagePlacement p = placePage(c.pageW, c.pageH, c.areaW, c.areaH, c.dpiX, c.dpiY);
        EXPECT_EQ(p.turned, c.turned);
        EXPECT_NEAR(p.width, c.width, 1);
        EXPECT_NEAR(p.height, c.height, 1);
        // Centred and inside the area.
        EXPECT_GE(p.left, 0);
        EXPECT_GE(p.top, 0);
        EXPECT_LE(p.left + p.width, c.areaW);
        EXPECT_LE(p.top + p.height, c.areaH);
        // A centred box leaves equal margins, so the spare width equals twice the left margin to
        // within one pixel of rounding; the next line checks the same vertically.
        EXPECT_LE(std::abs((c.areaW - p.width) - 2 * p.left), 1);
        EXPECT_LE(std::abs((c.areaH - p.height) - 2 * p.top), 1);
        // The page's corners land on the box's corners: the top-left corner at the box's
        // top-left unturned, at its top-right turned a quarter clockwise.
        Point tl = apply(p.transform, 0, 0), tr = apply(p.transform, c.pageW, 0), bl = apply(p.transform, 0, c.pageH),
              br = apply(p.transform, c.pageW, c.pageH);
        // L, T, R and B are the box's edges in area pixels. The page's corners are compared with
        // them to within 1.5 pixels, which allows for the box being rounded to whole pixels.
        double L = p.left, T = p.top, R = p.left + p.width, B = p.top + p.height;
        auto near = [](Point got, double x, double y) { return std::fabs(got.x - x) <= 1.5 && std::fabs(got.y - y) <= 1.5; };
        if (!c.turned) {
            EXPECT_TRUE(near(tl, L, T) && near(tr, R, T) && near(bl, L, B) && near(br, R, B));
        } else {
            // Turned a quarter clockwise, the page's top edge runs down the box's right side: its
            // top-left lands at (R, T), its top-right at (R, B) and its bottom-left at (L, T).
            EXPECT_TRUE(near(tl, R, T) && near(tr, R, B) && near(bl, L, T) && near(br, L, B));
        }
    }
}

// The last argument to placePage is the reader's turn in degrees. Only its quarter-turn class
// counts: -180 acts as 180 and 450 as 90. The paper's shape can still override it: on portrait
// paper a page the reader turned across prints upright, while on landscape paper the same turn is
// kept.
TEST(PrintPlan, PagesPrintAsTheReaderTurnedThem) {
    // Where the page's own top-left and top-right corners land on the paper, for each turn
    // the reader gave it, on portrait and on landscape paper (Letter, 300 dpi).
    enum Corner { TL, TR, BR, BL };
    struct Case {
        int rotation;
        int areaW, areaH;
        Corner topLeft, topRight;
    };
    const Case cases[] = {
        {0, 2400, 3000, TL, TR},   {180, 2400, 3000, BR, BL}, {-180, 2400, 3000, BR, BL},
        // Shown across on portrait paper: turned back, not on, so never upside down.
        {90, 2400, 3000, TL, TR},  {270, 2400, 3000, TL, TR},
        // Shown across on landscape paper: as shown.
        {90, 3000, 2400, TR, BR},  {270, 3000, 2400, BL, TL}, {450, 3000, 2400, TR, BR},
        // Upright on landscape paper: turned a quarter clockwise to fit, as ever.
        {0, 3000, 2400, TR, BR},   {180, 3000, 2400, BL, TL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << ", area " << c.areaW << " x " << c.areaH);
        PagePlacement p = placePage(612, 792, c.areaW, c.areaH, 300, 300, c.rotation);
        const double L = p.left, T = p.top, R = p.left + p.width, B = p.top + p.height;
        // The corners are listed round the box in the order of the Corner enum, so adding 2 modulo
        // 4 names the diagonally opposite corner, which the far-corner check below relies on.
        const Point corners[] = {{L, T}, {R, T}, {R, B}, {L, B}};
        auto at = [&](Point got, Corner want) {
            return std::fabs(got.x - corners[want].x) <= 1.5 && std::fabs(got.y - corners[want].y) <= 1.5;
        };
        EXPECT_TRUE(at(apply(p.transform, 0, 0), c.topLeft));
        EXPECT_TRUE(at(apply(p.transform, 612, 0), c.topRight));
        // Whatever the turn, the page fills its box: the far corner lands opposite the first.
        Point far = apply(p.transform, 612, 792);
        EXPECT_TRUE(at(far, static_cast<Corner>((c.topLeft + 2) % 4)));
    }
}

// A page with no width, an area with no width and a resolution of zero all leave nothing to scale
// against, and each must give a box of zero width and height.
TEST(PrintPlan, NothingToPlaceGivesAnEmptyBox) {
    for (auto [w, h, aw, ah, dpi] : {std::tuple{0.0, 100.0, 100, 100, 300}, std::tuple{100.0, 100.0, 0, 100, 300},
                                     std::tuple{100.0, 100.0, 100, 100, 0}}) {
        PagePlacement p = placePage(w, h, aw, ah, dpi, dpi);
        EXPECT_EQ(p.width, 0);
        EXPECT_EQ(p.height, 0);
    }
}

// A band is a run of whole rows whose 4 bytes a pixel fit the budget. With a 28,000-byte budget
// and rows 1000 pixels (4000 bytes) wide, a band holds 7 rows, so 1000 rows need 143 bands and the
// last is 6 rows high. Letter at 600 dpi has 19,040-byte rows; at 440 rows a band its 6160 rows
// make exactly 14 bands.
TEST(PrintPlan, BandsCoverThePageWithinTheBudget) {
    struct Case {
        int width, height;
        std::size_t budget;
        std::size_t bands;
    };
    const Case cases[] = {
        {4760, 6160, kBandBytes, 14},      // letter at 600 dpi: 440 rows a band
        {2550, 3300, kBandBytes, 5},       // letter at 300 dpi
        {100, 100, kBandBytes, 1},         // small: one band
        {3000000, 3, 1024, 3},             // a row beyond the budget is still one row a band
        {1000, 1000, 4000 * 7, 143},
        {0, 100, kBandBytes, 0},
    };
    for (const Case& c : cases) {
        auto bands = bandsFor(c.width, c.height, c.budget);
        EXPECT_EQ(bands.size(), c.bands) << c.width << "x" << c.height;
        int next = 0;
        // Bands must follow each other with no gap or overlap and end exactly at the page's
        // height. Only a one-row band may exceed the budget, since a row wider than the budget
        // cannot be split; a zero width gives no bands at all.
        for (const Band& b : bands) {
            EXPECT_EQ(b.top, next);
            EXPECT_GT(b.height, 0);
            if (b.height > 1) {
                EXPECT_LE(static_cast<std::size_t>(c.width) * 4 * b.height, c.budget);
            }
            next = b.top + b.height;
        }
        if (!bands.empty()) {
            EXPECT_EQ(next, c.height);
        }
    }
}

}  // namespace

namespace {

// A white band of w x h with the given pixels set.
struct Picture {
    int w, h;
    std::vector<std::uint32_t> pixels;
    // Every pixel starts as 0xFFFFFFFF, opaque white in the BGRA layout that set takes. The size
    // is widened to size_t before multiplying.
    Picture(int width, int height) : w(width), h(height), pixels(static_cast<std::size_t>(width) * height, 0xFFFFFFFFu) {}
    Picture& set(int x, int y, std::uint32_t bgra) {
        pixels[static_cast<std::size_t>(y) * w + x] = bgra;
        return *this;
    }
};

// inkedParts cuts a band into strips of the given number of rows. For each strip with non-white
// pixels it reports the smallest box around them, whether every such pixel has three equal
// channels (0x7F8080 does not), and, when there are at most four, the distinct colours in the
// order a row-by-row scan first meets them. Colours are compared without their top byte, so
// 0x00FFFFFF counts as white and 0x000000FF is the same ink as 0xFF0000FF.
TEST(PrintPlan, OnlyTheInkedPartsOfABandGoToThePrinter) {
    struct Case {
        const char* what;
        Picture picture;
        int strip;
        std::vector<InkedPart> want;
    };
    // Black at (10, 2) and red at (30, 9) share the first 16-row strip, giving a box from column
    // 10 to 30 and row 2 to 9: 21 wide and 8 high. In 50 x 40 pictures the strips are rows 0-15,
    // 16-31 and 32-39, and the empty middle strip gives no part. The 5 x 20 picture's second strip
    // holds only rows 16-19, so pixels at rows 17 and 19 give a part 3 high.
    const Case cases[] = {
        {"all white: nothing", Picture(50, 40), 16, {}},
        {"white with another alpha is still white", Picture(50, 40).set(3, 3, 0x00FFFFFF), 16, {}},
        {"one grey dot: one ink", Picture(50, 40).set(7, 20, 0xFF808080), 16, {{7, 20, 1, 1, true, {0x808080}}}},
        {"black and red in one strip: cut to their columns and rows, two inks",
         Picture(50, 40).set(10, 2, 0xFF000000).set(30, 9, 0xFFFF0000), 16, {{10, 2, 21, 8, false, {0x000000, 0xFF0000}}}},
        {"two greys: grey, two inks", Picture(50, 40).set(1, 1, 0xFF000000).set(2, 1, 0xFF333333), 16,
         {{1, 1, 2, 1, true, {0x000000, 0x333333}}}},
        {"one colour twice, alpha aside: one ink", Picture(50, 40).set(1, 1, 0xFF0000FF).set(9, 3, 0x000000FF), 16,
         {{1, 1, 9, 3, false, {0x0000FF}}}},
        {"four inks are few",
         Picture(50, 40).set(0, 0, 0xFF000001).set(40, 0, 0xFF000002).set(5, 1, 0xFF000003).set(6, 1, 0xFF000001).set(44, 2, 0xFF000004),
         16, {{0, 0, 45, 3, false, {0x000001, 0x000002, 0x000003, 0x000004}}}},
        {"five are many: no inks listed",
         Picture(50, 40).set(0, 0, 0xFF000001).set(40, 0, 0xFF000002).set(5, 1, 0xFF000003).set(44, 2, 0xFF000004).set(45, 2, 0xFF000005),
         16, {{0, 0, 46, 3, false, {}}}},
        {"a strip each, white strip between left out",
         Picture(50, 40).set(0, 0, 0xFF000000).set(49, 39, 0xFF101010), 16,
         {{0, 0, 1, 1, true, {0x000000}}, {49, 39, 1, 1, true, {0x101010}}}},
        {"the last strip shorter", Picture(5, 20).set(1, 17, 0xFF0000FF).set(2, 19, 0xFF000000), 16,
         {{1, 17, 2, 3, false, {0x0000FF, 0x000000}}}},
        {"almost grey is colour", Picture(5, 5).set(0, 0, 0xFF7F8080), 16, {{0, 0, 1, 1, false, {0x7F8080}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inkedParts(c.picture.pixels.data(), c.picture.w, c.picture.h, c.strip), c.want) << c.what;
    // Every inked pixel lies in a part, whatever the strip height.
    Picture dots(37, 53);
    // The positions repeat only after 37 x 53 steps, so all sixty pixels are distinct, and their
    // colours vary with i.
    for (int i = 0; i < 60; ++i) dots.set((i * 13) % 37, (i * 7) % 53, 0xFF000000u | (i * 0x030507u));
    // Whatever the strip height, from 1 up to one past the picture's 53 rows, every non-white
    // pixel must fall inside some part, and no part may be taller than a strip.
    for (int strip : {1, 5, 16, 53, 100}) {
        auto parts = inkedParts(dots.pixels.data(), dots.w, dots.h, strip);
        for (int y = 0; y < dots.h; ++y)
            for (int x = 0; x < dots.w; ++x) {
                // Pixels that are white in their colour bits are skipped whatever their alpha,
                // matching the rule the cases above set.
                if ((dots.pixels[static_cast<std::size_t>(y) * dots.w + x] & 0xFFFFFF) == 0xFFFFFF) continue;
                bool covered = std::any_of(parts.begin(), parts.end(), [&](const InkedPart& p) {
                    return x >= p.left && x < p.left + p.width && y >= p.top && y < p.top + p.height;
                });
                EXPECT_TRUE(covered) << x << "," << y << " strip " << strip;
            }
        for (const InkedPart& p : parts) EXPECT_LE(p.height, strip);
    }
}

}  // namespace

namespace {

// bandTransform maps the page's own coordinates, whose origin sits at the corner of the page's box
// such as (10, 20), into one band's pixels. It must give the placed transform's result for the
// page moved by that origin, less the box's left and top and the band's first row. This is tried
// at band tops 0, 845 and 2000, on an upright page and on a turned one.
TEST(PrintPlan, BandsMapThePageFromMuPDFsOrigin) {
    // A page whose box starts at (10, 20) points, as MuPDF gives a cropped page's bounds.
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "turned" : "upright");
        double w = landscape ? 792 : 612, h = landscape ? 612 : 792;
        PagePlacement p = placePage(w, h, 2400, 3200, 300, 300);
        EXPECT_EQ(p.turned, landscape);
        for (int bandTop : {0, 845, 2000}) {
            PageTransform t = bandTransform(p, 10, 20, bandTop);
            Point origin = apply(t, 10, 20), corner = apply(t, 10 + w, 20 + h);
            Point placed = apply(p.transform, 0, 0), placedCorner = apply(p.transform, w, h);
            EXPECT_NEAR(origin.x, placed.x - p.left, 1e-6);
            EXPECT_NEAR(origin.y, placed.y - p.top - bandTop, 1e-6);
            EXPECT_NEAR(corner.x, placedCorner.x - p.left, 1e-6);
            EXPECT_NEAR(corner.y, placedCorner.y - p.top - bandTop, 1e-6);
        }
    }
}

}  // namespace
