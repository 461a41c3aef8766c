// How stored setting texts read back: radio choices, numbers with their fallbacks, and the
// two kinds of tick.
#include <gtest/gtest.h>

#include "settings/stored_values.h"

namespace {

TEST(StoredValues, ChoiceTakesOnlyTheThreeIndexes) {
    EXPECT_EQ(folio::storedChoice("0"), 0);
    EXPECT_EQ(folio::storedChoice("1"), 1);
    EXPECT_EQ(folio::storedChoice("2"), 2);
    for (const char* other : {"", "3", "-1", "01", " 1", "1 ", "a"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(folio::storedChoice(other).has_value());
    }
}

TEST(StoredValues, NumbersReadWholeOrFallBack) {
    struct Case {
        const char* text;
        int fallback;
        int expected;
    } cases[] = {
        {"007", 60, 7},  {"8", 5, 8},        {"0", 3, 0},         {"abc", 3, 3}, {"", 3, 3},
        {"12a", 60, 60}, {"3.5", 3, 3},      {"99999999999", 5, 5}, {"-4", 0, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(folio::storedNumber(c.text, c.fallback), c.expected);
    }
}

TEST(StoredValues, TicksReadBackAsTheirBoxesNeed) {
    // Ordinary boxes: only "1" ticks, so a missing (empty) value clears.
    EXPECT_TRUE(folio::ticksOnOne("1"));
    for (const char* other : {"", "0", "2", "true"}) EXPECT_FALSE(folio::ticksOnOne(other)) << other;
    // Fade boxes: only "0" clears, so a missing value ticks.
    EXPECT_FALSE(folio::ticksUnlessZero("0"));
    for (const char* other : {"", "1", "2"}) EXPECT_TRUE(folio::ticksUnlessZero(other)) << other;
    // The watermark boxes written as "1"/"2" read back through the same "1" rule.
    EXPECT_TRUE(folio::ticksOnOne(folio::flagOneTwoText(true)));
    EXPECT_FALSE(folio::ticksOnOne(folio::flagOneTwoText(false)));
    EXPECT_EQ(folio::flagOneTwoText(false), "2");
    EXPECT_TRUE(folio::waitsForClick(folio::closeModeText(true)));
    EXPECT_FALSE(folio::waitsForClick(folio::closeModeText(false)));
    EXPECT_EQ(folio::closeModeText(false), "0");
}

}  // namespace
