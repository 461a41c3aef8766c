/*
 * Converts sizes between 96-DPI design pixels and a monitor's DPI, rounding in 64-bit integers,
 * and builds bar metrics, button widths and the outline panel's bounds on that arithmetic.
 */
#include "viewer/ui_scale.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace folio::viewer {

namespace {

int usable(int dpi) { return dpi > 0 ? dpi : kDesignDpi; }

// value * numerator / denominator, rounded to the nearest with halves away from zero.
int rescale(int value, int numerator, int denominator) {
    std::int64_t product = static_cast<std::int64_t>(std::abs(value)) * numerator;
    // Adding half the denominator before dividing rounds halves up: 3 at 144/96 gives (864 + 96) /
    // 192 = 5, and -3 gives -5.
    int magnitude = static_cast<int>((2 * product + denominator) / (2 * static_cast<std::int64_t>(denominator)));
    return value < 0 ? -magnitude : magnitude;
}

}  // namespace

int scaleForDpi(int pixels, int dpi) { return rescale(pixels, usable(dpi), kDesignDpi); }

int unscaleFromDpi(int pixels, int dpi) { return rescale(pixels, kDesignDpi, usable(dpi)); }

int fontHeightForDpi(int height, int fromDpi, int toDpi) {
    int scaled = rescale(height, usable(toDpi), usable(fromDpi));
    // Example: -1 scaled from 400 to 96 DPI computes (192 + 400) / 800 = 0, so it is held at -1.
    if (scaled == 0 && height != 0) return height < 0 ? -1 : 1;
    return scaled;
}

BarMetrics barMetrics(int dpi) {
    auto s = [dpi](int pixels) { return scaleForDpi(pixels, dpi); };
    return BarMetrics{s(34), s(4), s(26), s(6), s(22), s(4), s(4), s(20)};
}

int buttonWidthFor(int captionWidth, int least96, int dpi) {
    return std::max(scaleForDpi(least96, dpi), captionWidth + barMetrics(dpi).captionPadding);
}

int outlinePanelWidth(int wanted96, int roomWidth, int dpi) {
    int least = scaleForDpi(kOutlineLeastWidth, dpi);
    int most = roomWidth - scaleForDpi(kPagesLeastWidth, dpi);
    // When the room cannot hold both minimums, the panel takes half the room, or 0 if the room is
    // negative.
    if (most < least) return std::max(0, roomWidth / 2);
    return std::clamp(scaleForDpi(wanted96, dpi), least, most);
}

}  // namespace folio::viewer
