/*
 * Checks the number-box rules: which typed characters are accepted, how a text reads as a 32-bit
 * whole number, and what a position or seconds box shows once the user leaves it.
 */
#include "customise/number_box.h"
#include "test_support.h"

namespace folio {
namespace {

TEST(NumberKeys, OnlyDigitsBackspaceAndEnterPass) {
    // Covers every code below 0x3000, so the accepted set is exactly the ten digits, backspace (8)
    // and Enter (13).
    for (unsigned c = 0; c < 0x3000; ++c) {
        bool expected = (c >= '0' && c <= '9') || c == 8 || c == 13;
        EXPECT_EQ(acceptsNumberKey(c), expected) << "character " << c;
    }
}

TEST(ReadWholeNumber, DecimalTextsWithinThirtyTwoBits) {
    struct Case { const char* text; std::optional<int> value; };
    const Case cases[] = {
        {"0", 0},
        {"007", 7},
        {"12000", 12000},
        {" 42 ", 42},
        {"-5", -5},
        {"+5", 5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(readWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

// Text that reads as no number, including one past 32 bits, shows 0. A number is then held within
// 0 to 10000, so 12000 shows 10000 and -3 shows 0.
TEST(ExitRules, PositionBoxesReadZeroForNoNumberThenHoldTheRange) {
    struct Case { const char* text; int shown; };
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"12000", 10000}, {"10000", 10000}, {"9999", 9999},
        {"0150", 150}, {"-3", 0}, {"99999999999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(positionAfterExit(c.text, 0, 10000), c.shown) << '"' << c.text << '"';
}

// Unreadable text falls back to "60". A number is shown without leading zeros, and negative
// numbers are kept.
TEST(ExitRules, SecondsBoxesFallBackToSixty) {
    struct Case { const char* text; const char* shown; };
    const Case cases[] = {
        {"", "60"}, {"x", "60"}, {"99999999999", "60"}, {"007", "7"}, {"0", "0"}, {"5", "5"}, {"-4", "-4"},
    };
    for (const Case& c : cases) EXPECT_EQ(secondsAfterExit(c.text), c.shown) << '"' << c.text << '"';
}

}  // namespace
}  // namespace folio
