/*
 * Turns a picture's display time in seconds into a timer interval in milliseconds.
 */
#include "customise/splash_rules.h"

#include <algorithm>
#include <cstdint>

namespace folio {

unsigned displayIntervalMs(int seconds) {
    // Zero or negative seconds give 0.
    if (seconds <= 0) return 0;
    constexpr std::int64_t kLongest = 0x7FFFFFFF;  // USER_TIMER_MAXIMUM
    // Multiplied in 64 bits, so a large count stops at the cap instead of overflowing: 3 seconds
    // gives 3000.
    return static_cast<unsigned>(std::min<std::int64_t>(static_cast<std::int64_t>(seconds) * 1000, kLongest));
}

}  // namespace folio
