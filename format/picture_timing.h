#pragma once
// The timing of the pictures shown before and after the document, one rule for the viewer,
// the converter's preview and folioexe-cli: the seconds text read one way, the display
// time's timer interval made from it without overflow, and the steps of the fades.
#include <optional>
#include <string_view>

namespace folio {

// The seconds line of a picture's option file (the text of the seconds box), read as a
// whole number: blanks around it and one sign allowed. A number of digits too large for 32
// bits is as long as a number can be (INT_MAX; or INT_MIN below zero): the picture stays as
// long as the platform's timer allows. Anything else reads as nothing.
std::optional<int> readPictureSeconds(std::string_view text);

// The display time's timer interval in milliseconds; 0 for zero or fewer seconds, which
// means the time never runs out. Saturates at the longest interval a timer takes
// (0x7FFFFFFF ms, about 24.8 days) instead of wrapping round.
unsigned displayIntervalMs(int seconds);

// The fades: opacity 0..255 in steps of 15, fading in every 100 ms and out every 200 ms.
inline constexpr int kFadeStep = 15;
inline constexpr unsigned kFadeInIntervalMs = 100;
inline constexpr unsigned kFadeOutIntervalMs = 200;

}  // namespace folio
