#pragma once
// The picture shown before the document opens and after it closes: a borderless, topmost
// window at the picture's size in the middle of the screen, with the fades and the close
// rules of its option file.
#include <cstdint>
#include <vector>

#include "format/viewer_settings.h"

namespace folio::viewer {

// Shows the picture and returns when its window has closed. A picture that cannot be
// read is skipped without a word (the document still opens).
void showSplash(const std::vector<std::uint8_t>& picture, const SplashOptions& options);

}  // namespace folio::viewer
