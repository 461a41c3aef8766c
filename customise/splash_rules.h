#pragma once
// Rules of the pictures shown before and after the document that need no window: which
// pictures may fade and how a thumbnail fits its box. The seconds edits take keys as every
// numeric field does (acceptsNumberKey); their text is read, and the preview timed, by the
// pictures' one timing rule (format/picture_timing.h), as the viewer does.
#include <optional>
#include <string>

#include "format/option_files.h"     // isNoFadePicture
#include "format/picture_timing.h"   // the seconds, the display time and the fades
#include "forms/picture_fit.h"
#include "platform/text_rules.h"

namespace folio {

// The placeholder a picture path edit holds while no picture is chosen.
inline constexpr char kImagePlaceholder[] = "Please click right button to select an image file->";

// The box the thumbnails of the Logo page are scaled down into.
inline constexpr forms::PictureSize kThumbnailBox{117, 76};

}  // namespace folio
