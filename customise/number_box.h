#pragma once
// Rules of the numeric edit boxes, kept apart from the windows so they can be checked
// without them: which typed characters a box takes, how its text reads as a number, and
// what a box shows once the focus has left it.
#include <optional>
#include <string>

#include "platform/text_rules.h"

namespace folio {

// The keys a box takes are acceptsNumberKey's, and its text reads as readWholeNumber
// reads it (platform/text_rules.h). A key the box does not take becomes 0, which the edit
// then drops.
inline void keepNumberKey(wchar_t& key) {
    if (!acceptsNumberKey(key)) key = 0;
}

// A pixel box with an up-down: an unreadable text counts as 0, then the up-down's range holds it.
int positionAfterExit(const std::string& text, int minimum, int maximum);

// A seconds box: the number in plain decimal ("007" gives "7"), 60 when there is none.
std::string secondsAfterExit(const std::string& text);

// Captions of the picture size labels: "Width: 640", "Height: 480".
std::string widthCaption(int width);
std::string heightCaption(int height);

}  // namespace folio
