/*
 * Reads a picture's seconds text into a clamped int, then turns those seconds into a millisecond
 * timer interval that saturates instead of overflowing.
 */
#include "format/picture_timing.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace folio {

std::optional<int> readPictureSeconds(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Capping at INT_MAX + 1 keeps value * 10 within 64 bits for any number of digits, and
        // lets "-2147483648" reach INT_MIN exactly.
        value = std::min<std::int64_t>(value * 10 + (c - '0'), std::int64_t{INT_MAX} + 1);
    }
    if (negative) return static_cast<int>(std::max<std::int64_t>(-value, INT_MIN));
    return static_cast<int>(std::min<std::int64_t>(value, INT_MAX));
}

unsigned displayIntervalMs(int seconds) {
    if (seconds <= 0) return 0;
    constexpr std::int64_t kLongest = 0x7FFFFFFF;  // USER_TIMER_MAXIMUM
    // Example: 3000000 seconds gives 3,000,000,000 ms, which is above 0x7FFFFFFF, so the interval
    // becomes 2147483647.
    return static_cast<unsigned>(std::min<std::int64_t>(static_cast<std::int64_t>(seconds) * 1000, kLongest));
}

}  // namespace folio
