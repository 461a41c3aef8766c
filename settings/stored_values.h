#pragma once
// How the texts of the stored default settings read back into controls. Every value is
// kept as text, whatever it stands for; these are the rules that turn a text back into a
// tick, a radio choice or a number, kept apart from the windows so they can be checked
// without them.
#include <optional>
#include <string>

#include "platform/product.h"

namespace folio {

// Under HKEY_CURRENT_USER: the product's own key.
inline constexpr const wchar_t* kSettingsKeyPath = product::kRegistryKey;

// Tick boxes are stored as "1" or "0"; two watermark boxes use "1" or "2" instead.
inline std::string flagText(bool ticked) { return ticked ? "1" : "0"; }
inline std::string flagOneTwoText(bool ticked) { return ticked ? "1" : "2"; }

// Most boxes come back ticked only for "1"; the fade boxes come back ticked unless "0", so
// that a missing value gives a ticked box.
inline bool ticksOnOne(const std::string& text) { return text == "1"; }
inline bool ticksUnlessZero(const std::string& text) { return text != "0"; }

// A splash picture's close mode: "1" waits for a click, anything else closes by itself.
inline std::string closeModeText(bool waitsForClick) { return waitsForClick ? "1" : "0"; }
inline bool waitsForClick(const std::string& text) { return text == "1"; }

// A group of up to three radio buttons: "0", "1" or "2" selects that button; any other text
// selects nothing, and the group stays as it is.
std::optional<int> storedChoice(const std::string& text);

// A number box: the stored text as a whole number, or the box's fallback when it is not one.
int storedNumber(const std::string& text, int fallback);

// The seconds of the splash pictures when the stored text is not a whole number.
inline constexpr int kSplashSecondsFallback = 3;
// The watermark's timing boxes when the stored text is not a whole number.
inline constexpr int kEverySecondsFallback = 60;
inline constexpr int kHideAfterSecondsFallback = 5;  // only under its older name
inline constexpr int kDisappearFallback = 60;

}  // namespace folio
