/*
 * Implements the shared text rules by hand, without any locale. A number is read digit by digit
 * into a 64-bit value, the key filter is a plain range test, and the extension is found by
 * comparing the last dot with the last separator, then upper-casing only a to z.
 */
#include "platform/text_rules.h"

#include <cstdint>

namespace folio {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::optional<int> readWholeNumber(std::string_view text) {
    std::size_t i = 0, end = text.size();
    while (i < end && isBlank(text[i])) ++i;
    while (end > i && isBlank(text[end - 1])) --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end) return std::nullopt;
    // The 64-bit value and the stop just past 2147483648 keep the sum from overflowing. That bound
    // itself is let through, so "-2147483648" reads as INT32_MIN while "2147483648" fails the
    // range check below. A lone sign such as "-" has already read as nothing.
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

bool acceptsNumberKey(unsigned character) {
    return (character >= '0' && character <= '9') || character == 8 || character == 13;
}

std::string UpperExtension(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/:");
    const std::size_t dot = path.rfind('.');
    // "a/b.tar.gz" gives ".GZ"; "dir.v2\file" gives "" because its dot comes before the last
    // separator.
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) return {};
    std::string extension(path.substr(dot));
    for (char& c : extension)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return extension;
}

}  // namespace folio
