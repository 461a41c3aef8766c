#pragma once
// The picture shown before the document opens and after it closes: a borderless, topmost
// window at the picture's size in the middle of the screen, with the fades and the close
// rules of its option file.
#include <cstdint>
#include <memory>
#include <vector>

#include "format/viewer_settings.h"

namespace folio::viewer {

// A picture decoded ahead of its showing: the after picture is decoded while the document
// is read, so that it shows the moment the window closes.
class DecodedPicture;
// Null when the picture cannot be read.
std::shared_ptr<DecodedPicture> decodeSplash(const std::vector<std::uint8_t>& picture);

// Shows the picture and returns when its window has closed. A picture that cannot be
// read is skipped without a word (the document still opens).
void showSplash(const std::vector<std::uint8_t>& picture, const SplashOptions& options);
void showSplash(DecodedPicture& picture, const SplashOptions& options);

}  // namespace folio::viewer
