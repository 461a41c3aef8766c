#pragma once
// Rules of the pictures shown before and after the document that need no window: which
// pictures may fade, how a thumbnail fits its box, and the steps of the preview's fades.
// The seconds edits take keys and read numbers as every numeric field does
// (acceptsNumberKey, readWholeNumber).
#include <optional>
#include <string>

#include "format/option_files.h"  // isNoFadePicture
#include "forms/picture_fit.h"
#include "platform/text_rules.h"

namespace folio {

// The placeholder a picture path edit holds while no picture is chosen.
inline constexpr char kImagePlaceholder[] = "Please click right button to select an image file->";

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
