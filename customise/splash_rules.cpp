#include "customise/splash_rules.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace folio {

std::string upperExtension(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/:");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return {};
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return extension;
}

bool isNoFadePicture(const std::string& path) {
    const std::string extension = upperExtension(path);
    return extension == ".GIF" || extension == ".PNG" || extension == ".WMF" || extension == ".EMF";
}

bool isSecondsKey(unsigned character) { return (character >= '0' && character <= '9') || character == 8 || character == 13; }

std::optional<int> parseSeconds(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    const std::size_t end = text.find_last_not_of(" \t") + 1;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    if (*first == '+') ++first;
    int value = 0;
    auto [ptr, error] = std::from_chars(first, last, value);
    if (error != std::errc() || ptr != last) return std::nullopt;
    return value;
}

unsigned displayIntervalMs(int seconds) {
    if (seconds <= 0) return 0;
    constexpr std::int64_t kLongest = 0x7FFFFFFF;  // USER_TIMER_MAXIMUM
    return static_cast<unsigned>(std::min<std::int64_t>(static_cast<std::int64_t>(seconds) * 1000, kLongest));
}

}  // namespace folio
