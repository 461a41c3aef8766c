/*
 * Checks the protection asked of a build, writes and reads the six-line protection entry, and
 * applies the expiry rule a viewer uses. Dates pass through parseCivilDate and daysFromCivil,
 * which count days from 1970-01-01, so checkExpiry can compare a calendar date with a moment in
 * seconds as two day numbers. A viewer parses the entry, reads its stored "first;latest" with
 * parseSeenTimes, calls checkExpiry with secondsNow and utcOffsetNow, and stores the verdict's
 * seen times back through seenTimesText. Numbers here are digits only, with no sign or blanks, so
 * any other text reads as damaged.
 */
#include "format/protection.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace folio {

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts only unsigned decimal digits, leading zeros included ("0012" gives 12), up to `most`.
// Text of more than 19 digits is refused before parsing, and from_chars reports any remaining
// overflow, so every failure is nullopt rather than a wrapped value.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t most) {
    if (!allDigits(text) || text.size() > 19) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > most) return std::nullopt;
    return value;
}

// Lower-case hexadecimal only: an identity with 'A' to 'F' is refused.
bool isIdentity(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// month must be 1 to 12; the callers check this before indexing kDays.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

constexpr std::int64_t kSecondsPerDay = 86400;

// Whole days, rounding toward minus infinity (a moment before 1970 is on the day before).
std::int64_t dayOf(std::int64_t seconds) {
    // Plain division truncates toward zero, so negative moments are rounded down by hand. For
    // example, -1 gives -((1 + 86399) / 86400) = -1, the day before 1970-01-01, while 0 to 86399
    // give day 0.
    return seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
}

}  // namespace

std::optional<CivilDate> parseCivilDate(std::string_view text) {
    // The fixed layout puts the dashes at offsets 4 and 7, so "2030-1-5" or a trailing blank is
    // refused. A month of "00" parses to 0 and is then caught by the `< 1` test.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto year = wholeNumber(text.substr(0, 4), 9999);
    auto month = wholeNumber(text.substr(5, 2), 12);
    auto day = wholeNumber(text.substr(8, 2), 31);
    if (!year || !month || !day || *year < 2000 || *month < 1 || *day < 1) return std::nullopt;
    CivilDate date{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
    // The day is capped at 31 during parsing and checked against the real month length here, so
    // 2023-02-29 is refused and 2024-02-29 is accepted.
    if (date.day > daysInMonth(date.year, date.month)) return std::nullopt;
    return date;
}

std::string civilDateText(const CivilDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Howard Hinnant's days-from-civil algorithm (public domain), proleptic Gregorian calendar.
std::int64_t daysFromCivil(const CivilDate& date) {
    // Worked check for 1970-01-01: y=1969, era=4, yoe=369, mp=10, doy=306, doe=135080, and
    // 4*146097+135080-719468 gives 0.
    const std::int64_t y = date.month <= 2 ? date.year - 1 : date.year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (date.month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return CivilDate{static_cast<int>(year), month, day};
}

// The open password is checked before the owner password, and only the first problem found is
// returned.
Status checkProtection(const ProtectionSettings& settings, const CivilDate& today) {
    auto passwordProblem = [](const std::string& password, const char* which) -> Status {
        if (password.size() > kMaxPasswordBytes)
            return Status::failed(std::string("the ") + which + " password is longer than " +
                                  std::to_string(kMaxPasswordBytes) + " bytes");
        if (password.find('\0') != std::string::npos || password.find('\n') != std::string::npos)
            return Status::failed(std::string("the ") + which + " password holds a line break or a zero byte");
        return {};
    };
    if (Status open = passwordProblem(settings.openPassword, "open"); !open) return open;
    if (Status owner = passwordProblem(settings.ownerPassword, "owner"); !owner) return owner;
    if (!settings.expiresOn.empty()) {
        auto date = parseCivilDate(settings.expiresOn);
        if (!date) return Status::failed("the expiry date \"" + settings.expiresOn + "\" is not a date (YYYY-MM-DD)");
        // CivilDate compares by year, then month, then day, so an expiry date equal to `today` is
        // accepted.
        if (*date < today)
            return Status::failed("the expiry date " + settings.expiresOn + " has already passed");
    }
    if (settings.expiresAfterDays > kMaxExpiryDays)
        return Status::failed("the days after the first opening must be from 1 to " + std::to_string(kMaxExpiryDays));
    return {};
}

Lines protectionOptionLines(const ProtectionSettings& settings, const std::string& identity) {
    // The order matches parseProtectionEntry. The encrypted flag on the third line depends on the
    // open password alone.
    return Lines{settings.expiresOn,
                 std::to_string(settings.expiresAfterDays),
                 settings.openPassword.empty() ? "0" : "1",
                 settings.allowPrint ? "1" : "0",
                 settings.allowCopy ? "1" : "0",
                 identity};
}

Result<ProtectionEntry> parseProtectionEntry(const Lines& lines) {
    // Lines after the sixth are ignored. An empty day-count line fails because wholeNumber refuses
    // empty text.
    if (lines.size() < 6) return Failure{"the protection entry is incomplete"};
    ProtectionEntry entry;
    if (!lines[0].empty()) {
        entry.expiresOn = parseCivilDate(lines[0]);
        if (!entry.expiresOn) return Failure{"the protection entry's expiry date is damaged"};
    }
    auto days = wholeNumber(lines[1], kMaxExpiryDays);
    if (!days) return Failure{"the protection entry's day count is damaged"};
    entry.expiresAfterDays = static_cast<unsigned>(*days);
    auto flag = [](const std::string& line) -> std::optional<bool> {
        if (line == "1") return true;
        if (line == "0") return false;
        return std::nullopt;
    };
    auto encrypted = flag(lines[2]), print = flag(lines[3]), copy = flag(lines[4]);
    if (!encrypted || !print || !copy) return Failure{"the protection entry's flags are damaged"};
    entry.encrypted = *encrypted;
    entry.allowPrint = *print;
    entry.allowCopy = *copy;
    if (!isIdentity(lines[5])) return Failure{"the protection entry's identity is damaged"};
    entry.identity = lines[5];
    return entry;
}

ExpiryVerdict checkExpiry(const ProtectionEntry& entry, const SeenTimes& seen, std::int64_t now,
                          std::int64_t utcOffsetSeconds) {
    ExpiryVerdict verdict;
    const std::int64_t moment = std::max(now, seen.latest);
    // A first showing of 0, or one later than `moment`, is replaced by `moment`, so the day count
    // starts now.
    verdict.seen.first = seen.first > 0 && seen.first <= moment ? seen.first : moment;
    verdict.seen.latest = moment;
    // The date expires only once the local day number passes it. With expiresOn 1970-01-01 and an
    // offset of 3600, a moment of 82800 becomes 86400, which is day 1 and so expired.
    if (entry.expiresOn && dayOf(moment + utcOffsetSeconds) > daysFromCivil(*entry.expiresOn)) verdict.expired = true;
    // Example: with one day allowed and first=1000, a moment of 87400 gives 86400 >= 86400, so the
    // output has expired.
    if (entry.expiresAfterDays > 0 &&
        moment - verdict.seen.first >= static_cast<std::int64_t>(entry.expiresAfterDays) * kSecondsPerDay)
        verdict.expired = true;
    return verdict;
}

namespace {

std::tm localTime(std::time_t moment) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    return local;
}

std::tm utcTime(std::time_t moment) {
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &moment);
#else
    gmtime_r(&moment, &utc);
#endif
    return utc;
}

}  // namespace

std::int64_t secondsNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

CivilDate localToday() {
    const std::tm local = localTime(std::time(nullptr));
    return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::int64_t utcOffsetNow() {
    const std::time_t now = std::time(nullptr);
    auto secondsOf = [](const std::tm& t) {
        return daysFromCivil({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday}) * kSecondsPerDay + t.tm_hour * 3600 +
               t.tm_min * 60 + t.tm_sec;
    };
    // Both broken-down times are turned into seconds through daysFromCivil, so a local date that
    // differs from the UTC date still gives the right difference. For example, local 01:00 on the
    // 2nd against UTC 23:00 on the 1st gives 7200.
    return secondsOf(localTime(now)) - secondsOf(utcTime(now));
}

std::string seenTimesText(const SeenTimes& seen) {
    return std::to_string(seen.first) + ";" + std::to_string(seen.latest);
}

std::optional<SeenTimes> parseSeenTimes(std::string_view text) {
    // The text is split at the first ';', so "1;2;3" leaves "2;3" as the latest time, which fails
    // the digit check.
    const std::size_t split = text.find(';');
    if (split == std::string_view::npos) return std::nullopt;
    constexpr std::int64_t kLatestMoment = 253402300799;  // 9999-12-31 23:59:59
    auto first = wholeNumber(text.substr(0, split), kLatestMoment);
    auto latest = wholeNumber(text.substr(split + 1), kLatestMoment);
    // Times stored as first later than latest are refused as a whole rather than repaired.
    if (!first || !latest || *first > *latest) return std::nullopt;
    return SeenTimes{*first, *latest};
}

}  // namespace folio
