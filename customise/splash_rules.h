#pragma once
// Rules of the pictures shown before and after the document that need no window: which
// pictures may fade, how a thumbnail fits its box, how the seconds text reads, and the
// steps of the preview's fades.
#include <optional>
#include <string>

#include "forms/picture_fit.h"

namespace folio {

// The placeholder a picture path edit holds while no picture is chosen.
inline constexpr char kImagePlaceholder[] = "Please click right button to select an image file->";

// The file name's extension, upper-cased (".JPG"), or "" when it has none.
std::string upperExtension(const std::string& path);

// GIF, PNG, WMF and EMF pictures are never faded.
bool isNoFadePicture(const std::string& path);

// What the seconds edits let through as they are typed: digits, Backspace and Enter.
bool isSecondsKey(unsigned character);

// The text of a seconds edit as a 32-bit whole number (blanks around it and a sign
// allowed), or nothing when it is not one ("", "3a", "99999999999").
std::optional<int> parseSeconds(const std::string& text);

// The display time's timer interval in milliseconds; 0 for zero or fewer seconds, which
// means the time never runs out. Capped at the longest interval a timer takes.
unsigned displayIntervalMs(int seconds);

// The box the thumbnails of the Logo page are scaled down into.
inline constexpr forms::PictureSize kThumbnailBox{117, 76};

// The preview's fades: opacity 0..255.
inline constexpr int kFadeStep = 15;
inline constexpr unsigned kFadeInIntervalMs = 100;
inline constexpr unsigned kFadeOutIntervalMs = 200;

}  // namespace folio
