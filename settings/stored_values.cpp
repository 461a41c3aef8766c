/*
 * Turns stored texts back into a radio choice, taking only exactly "0", "1" or "2", or into a
 * number with a fallback.
 */
#include "settings/stored_values.h"

#include "platform/text_rules.h"

namespace folio {

std::optional<int> storedChoice(const std::string& text) {
    if (text == "0") return 0;
    if (text == "1") return 1;
    if (text == "2") return 2;
    return std::nullopt;
}

int storedNumber(const std::string& text, int fallback) { return readWholeNumber(text).value_or(fallback); }

}  // namespace folio
