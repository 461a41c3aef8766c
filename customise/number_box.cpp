#include "customise/number_box.h"

#include <algorithm>
#include <cstdint>

namespace folio {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool acceptsNumberKey(unsigned character) {
    return (character >= '0' && character <= '9') || character == 8 || character == 13;
}

std::optional<int> readWholeNumber(const std::string& text) {
    std::size_t i = 0, end = text.size();
    while (i < end && isBlank(text[i])) ++i;
    while (end > i && isBlank(text[end - 1])) --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end) return std::nullopt;
    std::int64_t value = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 2147483648LL) return std::nullopt;  // past every 32-bit value
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<int>(value);
}

int positionAfterExit(const std::string& text, int minimum, int maximum) {
    return std::clamp(readWholeNumber(text).value_or(0), minimum, maximum);
}

std::string secondsAfterExit(const std::string& text) { return std::to_string(readWholeNumber(text).value_or(60)); }

std::string widthCaption(int width) { return "Width: " + std::to_string(width); }
std::string heightCaption(int height) { return "Height: " + std::to_string(height); }

}  // namespace folio
