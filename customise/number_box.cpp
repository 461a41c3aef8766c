/*
 * Works out what an edit box shows or holds once the focus leaves it.
 */
#include "customise/number_box.h"

#include <algorithm>

namespace folio {

// Unreadable text counts as 0 before clamping: with range 0..10000, "abc" gives 0 and "20000"
// gives 10000.
int positionAfterExit(const std::string& text, int minimum, int maximum) {
    return std::clamp(readWholeNumber(text).value_or(0), minimum, maximum);
}

// An empty or unreadable box comes back as "60".
std::string secondsAfterExit(const std::string& text) { return std::to_string(readWholeNumber(text).value_or(60)); }

std::string widthCaption(int width) { return "Width: " + std::to_string(width); }
std::string heightCaption(int height) { return "Height: " + std::to_string(height); }

}  // namespace folio
