/*
 * Writes and reads back the one-line text that records a reading place, turns a document's
 * identifier and length into a 16-hex-digit name, and chooses which kept entries to remove.
 * parseReadingPlace accepts only texts of the shape formatReadingPlace writes. placesToForget uses
 * isDocumentIdentity and parseReadingPlace to tell places from other entries, then orders the
 * places by their sequence. The functions share no state.
 */
#include "viewer/reading_place.h"

#include <algorithm>
#include <array>

namespace folio::viewer {

namespace {

constexpr std::size_t kLongestText = 160;  // far more than any place written

// The order must match ZoomMode: formatReadingPlace indexes this array by the mode, and
// parseReadingPlace casts the found index back to the mode.
constexpr std::array<std::string_view, 3> kModeNames = {"width", "page", "fixed"};

// A whole number of at most `digits` digits, nothing else (no sign, no blanks).
std::optional<std::uint64_t> number(std::string_view text, std::size_t digits) {
    // The digit limit also keeps the value from overflowing: 18 digits stay below 2^64, and 7
    // digits fit an int.
    if (text.empty() || text.size() > digits) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

std::string formatReadingPlace(const ReadingPlace& place) {
    return "page=" + std::to_string(place.page + 1) + " down=" + std::to_string(place.downPerMyriad) +
           " mode=" + std::string(kModeNames[static_cast<std::size_t>(place.mode)]) +
           " zoom=" + std::to_string(place.zoomPerMille) + " rotation=" + std::to_string(place.rotation) +
           " seq=" + std::to_string(place.sequence);
}

std::optional<ReadingPlace> parseReadingPlace(std::string_view text) {
    if (text.size() > kLongestText) return std::nullopt;
    ReadingPlace place;
    // The order of these fields must match the order of `names`, since a name's index in that
    // array selects its field.
    enum Field { Page, Down, Mode, Zoom, Rotation, Seq, FieldCount };
    constexpr std::array<std::string_view, FieldCount> names = {"page", "down", "mode", "zoom", "rotation", "seq"};
    std::array<bool, FieldCount> seen{};
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view item = text.substr(at, end - at);
        at = end + 1;
        // Without this check, "page=1 " would be accepted: the loop ends as soon as `at` reaches
        // the size. An empty item from a leading or doubled blank fails below, because it has no
        // '='.
        if (end == text.size() - 1) return std::nullopt;  // a trailing blank
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view name = item.substr(0, eq), value = item.substr(eq + 1);
        auto field = std::find(names.begin(), names.end(), name);
        if (field == names.end()) return std::nullopt;
        auto index = static_cast<std::size_t>(field - names.begin());
        if (seen[index]) return std::nullopt;
        seen[index] = true;
        if (index == Mode) {
            auto mode = std::find(kModeNames.begin(), kModeNames.end(), value);
            if (mode == kModeNames.end()) return std::nullopt;
            place.mode = static_cast<ZoomMode>(mode - kModeNames.begin());
            continue;
        }
        // The sequence may have up to 18 digits, the same as kLargestSequence; every other number
        // may have at most 7.
        auto n = number(value, index == Seq ? 18 : 7);
        if (!n) return std::nullopt;
        switch (index) {
        case Page:
            // The text counts pages from 1 and the struct from 0, so page=1 is stored as 0.
            if (*n < 1) return std::nullopt;
            place.page = static_cast<int>(*n - 1);
            break;
        case Down:
            if (*n > 10000) return std::nullopt;
            place.downPerMyriad = static_cast<int>(*n);
            break;
        case Zoom:
            if (*n < 100 || *n > 8000) return std::nullopt;  // the viewer's zoom range, 10 % to 800 %
            place.zoomPerMille = static_cast<int>(*n);
            break;
        case Rotation:
            // This accepts only 0, 90, 180 and 270, so 45 and 360 are rejected.
            if (*n % 90 != 0 || *n >= 360) return std::nullopt;
            place.rotation = static_cast<int>(*n);
            break;
        case Seq: place.sequence = *n; break;
        }
    }
    // Since a repeated name is rejected above, this check makes every field appear exactly once.
    if (std::find(seen.begin(), seen.end(), false) != seen.end()) return std::nullopt;
    return place;
}

std::string documentIdentity(std::string_view identifier, std::uint64_t length) {
    // FNV-1a over the length's eight bytes and then the identifier.
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&](unsigned char b) {
        h ^= b;
        h *= 0x100000001b3ull;
    };
    // The length's bytes are mixed in lowest byte first, and then the identifier's bytes.
    for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(length >> (8 * i)));
    for (char c : identifier) mix(static_cast<unsigned char>(c));
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    // The lowest nibble is written last, so the output is the hash in hex with the most
    // significant digit first, padded with zeros to 16 digits.
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 0xF];
    return out;
}

bool isDocumentIdentity(std::string_view name) {
    return name.size() == 16 &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::vector<std::string> placesToForget(const std::vector<std::pair<std::string, std::string>>& entries,
                                        std::size_t keep) {
    std::vector<std::string> forget;
    std::vector<std::pair<std::uint64_t, const std::string*>> places;
    for (const auto& [name, text] : entries) {
        // An entry with a foreign name or an unreadable text is removed whatever `keep` is.
        auto place = isDocumentIdentity(name) ? parseReadingPlace(text) : std::nullopt;
        if (place) places.emplace_back(place->sequence, &name);
        else forget.push_back(name);
    }
    if (places.size() > keep) {
        std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
            // Equal sequences are ordered by name, so the same entries always give the same
            // result; the oldest come first.
            return a.first != b.first ? a.first < b.first : *a.second < *b.second;
        });
        // For example, with 103 places and keep = 100, the three with the lowest sequences are
        // removed.
        for (std::size_t i = 0; i < places.size() - keep; ++i) forget.push_back(*places[i].second);
    }
    return forget;
}

}  // namespace folio::viewer
