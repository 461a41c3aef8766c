// The viewer's sizes at the DPI of the reader's monitor: 100 %, 125 %, 150 %, 175 %, 200 %
// and the odd ones, the fonts carried from one DPI to another, the bars' metrics and the
// outline panel's bounds.
#include <gtest/gtest.h>

#include "viewer/ui_scale.h"

using namespace folio::viewer;

TEST(ViewerUiScale, PixelsFollowTheDpiRoundedToTheNearest) {
    struct Case {
        int pixels, dpi, expected;
    } cases[] = {
        {34, 96, 34},   {34, 120, 43},  {34, 144, 51},  {34, 168, 60},  {34, 192, 68},
        {240, 144, 360}, {4, 144, 6},   {1, 144, 2},    // 1.5 rounds away from zero
        {3, 120, 4},    {26, 110, 30},  // 29.79
        {-10, 144, -15}, {-3, 144, -5}, // negative stays negative, rounded symmetrically
        {0, 192, 0},
        {34, 0, 34},    {34, -5, 34},   // a failed query counts as 96
        {1000000, 480, 5000000},        // no overflow on the way
    };
    for (const Case& c : cases) EXPECT_EQ(scaleForDpi(c.pixels, c.dpi), c.expected) << c.pixels << " at " << c.dpi;
}

TEST(ViewerUiScale, StoredSizesComeBackAtEveryDpi) {
    for (int dpi : {96, 120, 144, 168, 192, 240, 288})
        for (int width96 : {120, 181, 240, 333, 700})
            EXPECT_EQ(unscaleFromDpi(scaleForDpi(width96, dpi), dpi), width96) << width96 << " at " << dpi;
    EXPECT_EQ(unscaleFromDpi(51, 144), 34);
    EXPECT_EQ(unscaleFromDpi(50, 0), 50);
}

TEST(ViewerUiScale, FontHeightsAreCarriedFromOneDpiToAnother) {
    struct Case {
        int height, from, to, expected;
    } cases[] = {
        {-12, 96, 144, -18}, {-12, 96, 192, -24}, {-11, 96, 144, -17},  // -16.5
        {-18, 144, 96, -12}, {-17, 144, 192, -23},                      // -22.67
        {16, 96, 120, 20},                                              // a cell height stays positive
        {-1, 288, 96, -1},   {1, 288, 96, 1},                           // never 0, the default size
        {0, 96, 144, 0},                                                // the default stays the default
        {-12, 0, 144, -18},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fontHeightForDpi(c.height, c.from, c.to), c.expected) << c.height << " from " << c.from << " to " << c.to;
}

TEST(ViewerUiScale, BarsAndButtonsGrowWithTheDpi) {
    BarMetrics at96 = barMetrics(96), at144 = barMetrics(144), at192 = barMetrics(192);
    EXPECT_EQ(at96.height, 34);
    EXPECT_EQ(at144.height, 51);
    EXPECT_EQ(at192.height, 68);
    for (const BarMetrics& m : {at96, at144, at192}) {
        // Every control lies inside the bar, the edit box inside the buttons' band.
        EXPECT_LE(m.controlTop + m.controlHeight, m.height);
        EXPECT_GE(m.editTop, m.controlTop);
        EXPECT_LE(m.editTop + m.editHeight, m.controlTop + m.controlHeight);
    }
    EXPECT_EQ(at144.controlHeight, 39);
    EXPECT_EQ(at192.editHeight, 44);
    struct Case {
        int caption, least96, dpi, expected;
    } cases[] = {
        {10, 44, 96, 44},   {10, 44, 144, 66},   // a short caption: the least width, scaled
        {60, 44, 96, 80},   {90, 44, 144, 120},  // a long one: the caption and its padding, scaled
        {46, 64, 144, 96},  {70, 64, 144, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buttonWidthFor(c.caption, c.least96, c.dpi), c.expected) << c.caption << " at " << c.dpi;
}

TEST(ViewerUiScale, OutlinePanelStaysBetweenAReadableListAndReadablePages) {
    struct Case {
        const char* what;
        int wanted96, room, dpi, expected;
    } cases[] = {
        {"the default at 100 %", kOutlineDefaultWidth, 1000, 96, 240},
        {"the default at 150 %", kOutlineDefaultWidth, 1500, 144, 360},
        {"a wish kept", 300, 1000, 96, 300},
        {"too narrow: the least", 20, 1000, 96, 120},
        {"too narrow at 200 %: the least, scaled", 20, 2000, 192, 240},
        {"too wide: the pages keep their strip", 5000, 1000, 96, 800},
        {"too wide at 150 %", 5000, 1000, 144, 700},
        {"a room too small for both: half", 240, 250, 96, 125},
        {"no room", 240, 0, 96, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(outlinePanelWidth(c.wanted96, c.room, c.dpi), c.expected) << c.what;
}
