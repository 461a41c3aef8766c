// The protection entry and the expiry rule: dates, the settings' checks, the entry read
// back, and when an output expires (its date, its days, a clock turned back).
#include <gtest/gtest.h>

#include "format/protection.h"

namespace folio {
namespace {

// Only dates from 2000 on, written strictly as four, two and two digits without spaces or a sign,
// are accepted. Every accepted text formats back unchanged.
TEST(CivilDate, OnlyRealDatesInTheStrictForm) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"2027-01-31", true},   {"2028-02-29", true},  {"2000-02-29", true},  {"9999-12-31", true},
        {"2027-02-29", false},  {"2100-02-29", false}, {"2027-04-31", false}, {"2027-13-01", false},
        {"2027-00-10", false},  {"2027-01-00", false}, {"1999-12-31", false}, {"2027-1-31", false},
        {"2027/01/31", false},  {" 2027-01-31", false}, {"2027-01-31 ", false}, {"+027-01-31", false},
        {"", false},            {"tomorrow", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto date = parseCivilDate(c.text);
        EXPECT_EQ(date.has_value(), c.valid);
        if (date) {
            EXPECT_EQ(civilDateText(*date), c.text);
        }
    }
    // Day counts, negative ones included, survive the trip through a civil date and back.
    for (std::int64_t day : {0LL, 10956LL, 20819LL, 2932896LL, -1LL, -719468LL})
        EXPECT_EQ(daysFromCivil(civilFromDays(day)), day) << day;
    EXPECT_EQ(daysFromCivil({1970, 1, 1}), 0);
    // Day 0 is 1970-01-01, and 2026-12-13 is day 20800, the reference day of the tests below.
    EXPECT_EQ(daysFromCivil({2026, 12, 13}), 20800);
}

// Starts from the default settings and applies one change. The captureless lambdas in the tables
// convert to this function pointer.
ProtectionSettings with(void (*change)(ProtectionSettings&)) {
    ProtectionSettings settings;
    change(settings);
    return settings;
}

// The expiry date may be today itself, and a 127-byte password is still allowed.
TEST(ProtectionSettings, BadInputIsRefusedWithItsReason) {
    const CivilDate today{2026, 12, 13};
    struct Case {
        const char* what;
        ProtectionSettings settings;
        const char* message;  // "" when accepted
    } cases[] = {
        {"nothing", ProtectionSettings(), ""},
        {"today is still allowed", with([](auto& s) { s.expiresOn = "2026-12-13"; }), ""},
        {"a date in the past", with([](auto& s) { s.expiresOn = "2026-12-12"; }), "the expiry date 2026-12-12 has already passed"},
        {"no date", with([](auto& s) { s.expiresOn = "13.12.2027"; }), "the expiry date \"13.12.2027\" is not a date (YYYY-MM-DD)"},
        {"too many days", with([](auto& s) { s.expiresAfterDays = 36501; }), "the days after the first opening must be from 1 to 36500"},
        {"a long open password", with([](auto& s) { s.openPassword = std::string(128, 'x'); }), "the open password is longer than 127 bytes"},
        {"the longest password", with([](auto& s) { s.openPassword = std::string(127, 'x'); }), ""},
        {"an owner password with a line break", with([](auto& s) { s.ownerPassword = "a\nb"; }),
         "the owner password holds a line break or a zero byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted setting gives an empty message.
        EXPECT_EQ(checkProtection(c.settings, today).message(), c.message);
    }
}

TEST(ProtectionEntry, ReadsBackWhatWasWrittenAndRefusesDamage) {
    const std::string id = "0123456789abcdef0123456789abcdef";
    ProtectionSettings settings = with([](auto& s) {
        s.openPassword = "secret";
        s.allowPrint = false;
        s.expiresOn = "2027-03-01";
        s.expiresAfterDays = 30;
    });
    Lines lines = protectionOptionLines(settings, id);
    // The lines are the date, the days, encrypted (1 because an open password is set), allowPrint,
    // allowCopy and the identity.
    EXPECT_EQ(lines, (Lines{"2027-03-01", "30", "1", "0", "1", id}));
    auto entry = parseProtectionEntry(lines);
    ASSERT_TRUE(entry) << entry.message();
    EXPECT_EQ(entry->expiresOn, (CivilDate{2027, 3, 1}));
    EXPECT_EQ(entry->expiresAfterDays, 30u);
    EXPECT_TRUE(entry->encrypted);
    EXPECT_FALSE(entry->allowPrint);
    EXPECT_TRUE(entry->allowCopy);
    EXPECT_EQ(entry->identity, id);
    // The password itself is never in the entry.
    for (const std::string& line : lines) EXPECT_EQ(line.find("secret"), std::string::npos);

    struct Damage {
        std::size_t line;
        const char* text;
    } damages[] = {{0, "2027-02-30"}, {1, "-1"}, {1, "36501"}, {1, ""}, {2, "yes"},
                   {3, "2"},          {4, ""},   {5, "0123"},  {5, "0123456789ABCDEF0123456789ABCDEF"}};
    for (const Damage& d : damages) {
        SCOPED_TRACE(std::to_string(d.line) + ": " + d.text);
        Lines damaged = lines;
        damaged[d.line] = d.text;
        EXPECT_FALSE(parseProtectionEntry(damaged));
    }
    // An entry missing its identity line is refused.
    EXPECT_FALSE(parseProtectionEntry(Lines(lines.begin(), lines.begin() + 5)));
}

TEST(Expiry, TheDateTheDaysAndAClockTurnedBack) {
    const std::int64_t day = 86400;
    // The day starts at midnight UTC. The offset passed to checkExpiry shifts now into local time
    // before the date is compared.
    const std::int64_t dec13 = daysFromCivil({2026, 12, 13}) * day;  // 00:00 UTC
    ProtectionEntry byDate;
    byDate.expiresOn = CivilDate{2026, 12, 13};
    ProtectionEntry byDays;
    byDays.expiresAfterDays = 3;
    struct Case {
        const char* what;
        const ProtectionEntry* entry;
        SeenTimes seen;
        std::int64_t now, offset;
        bool expired;
        SeenTimes remembered;
    } cases[] = {
        {"the last day, late", &byDate, {}, dec13 + day - 1, 0, false, {dec13 + day - 1, dec13 + day - 1}},
        {"the next day", &byDate, {}, dec13 + day, 0, true, {dec13 + day, dec13 + day}},
        {"the next day in UTC, still the last in New York", &byDate, {}, dec13 + day + 3600, -5 * 3600, false,
         {dec13 + day + 3600, dec13 + day + 3600}},
        {"the last day in UTC, already the next in Shanghai", &byDate, {}, dec13 + 20 * 3600, 8 * 3600, true,
         {dec13 + 20 * 3600, dec13 + 20 * 3600}},
        {"the clock turned back before the date", &byDate, {dec13 - day, dec13 + 2 * day}, dec13 - 5 * day, 0, true,
         {dec13 - day, dec13 + 2 * day}},
        {"first showing starts the days", &byDays, {}, dec13, 0, false, {dec13, dec13}},
        {"within the days", &byDays, {dec13, dec13 + day}, dec13 + 3 * day - 1, 0, false, {dec13, dec13 + 3 * day - 1}},
        {"the days are over", &byDays, {dec13, dec13 + day}, dec13 + 3 * day, 0, true, {dec13, dec13 + 3 * day}},
        {"the clock turned back after the days", &byDays, {dec13, dec13 + 4 * day}, dec13 + day, 0, true,
         {dec13, dec13 + 4 * day}},
        {"a first showing in the future counts from now", &byDays, {dec13 + 9 * day, 0}, dec13, 0, false,
         {dec13, dec13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpiryVerdict verdict = checkExpiry(*c.entry, c.seen, c.now, c.offset);
        EXPECT_EQ(verdict.expired, c.expired);
        EXPECT_EQ(verdict.seen.first, c.remembered.first);
        EXPECT_EQ(verdict.seen.latest, c.remembered.latest);
    }
}

TEST(Expiry, SeenTimesReadBackAndDamageReadsAsNothing) {
    // Seen times are written as text and read back unchanged. The bad forms refuse empty fields, a
    // latest time before the first, negatives, overflowing numbers, extra fields and non-digits.
    SeenTimes seen{1765584000, 1765670400};
    auto back = parseSeenTimes(seenTimesText(seen));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->first, seen.first);
    EXPECT_EQ(back->latest, seen.latest);
    for (const char* bad : {"", "1;", ";1", "2;1", "-1;5", "1;99999999999999999999", "1;2;3", "a;b"})
        EXPECT_FALSE(parseSeenTimes(bad)) << bad;
}

}  // namespace
}  // namespace folio
