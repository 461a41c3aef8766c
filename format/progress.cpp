#include "format/progress.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace folio {

namespace {

// Nearest integer, an exact half going to the even neighbour (banker's rounding).
double roundHalfEven(double value) {
    double lower = std::floor(value);
    double fraction = value - lower;
    if (fraction > 0.5) return lower + 1;
    if (fraction < 0.5) return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1;
}

}  // namespace

std::int64_t kibRoundHalfEven(std::int64_t bytes) {
    // Floor division so that negative sizes round the same way as positive ones.
    std::int64_t quotient = bytes / 1024;
    std::int64_t remainder = bytes % 1024;
    if (remainder < 0) {
        remainder += 1024;
        quotient -= 1;
    }
    if (remainder > 512 || (remainder == 512 && (quotient & 1) != 0)) ++quotient;
    return quotient;
}

std::string percentText(std::uint64_t value, std::int32_t maximum) {
    if (maximum <= 0) return "0%";
    double percent = roundHalfEven(static_cast<double>(value) * 100.0 / static_cast<double>(maximum));
    return std::to_string(static_cast<long long>(percent)) + "%";
}

void BuildProgress::reportBytes(std::uint32_t byteCount) {
    if (progressMaximum == 0) return;
    progressTotal += byteCount / 1024;
    if (cancel) return;
    show(progressTotal);
}

void BuildProgress::reportCompression(std::uint64_t position) {
    if (progressMaximum == 0) return;
    std::uint64_t value = position / 1024 + progressTotal;  // shown only; the total stays
    if (cancel) return;
    show(value);
}

void BuildProgress::addPackedFile(std::int32_t fileSize) {
    std::int64_t units = kibRoundHalfEven(fileSize);
    if (units > 0) progressTotal += static_cast<std::uint32_t>(units);
}

void BuildProgress::show(std::uint64_t value) {
    if (!view_) return;
    // The bar only moves forward; a report that shows no more than is shown costs nothing,
    // not even a message pump.
    if (value <= static_cast<std::uint64_t>(std::max(view_->barPosition(), 0))) return;
    int position = value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                       ? std::numeric_limits<int>::max()
                       : static_cast<int>(value);
    view_->showProgress(position, percentText(value, progressMaximum));
    view_->processMessages();
}

}  // namespace folio
