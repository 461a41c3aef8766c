#pragma once
// Where the reader left a document: the page, how far down it the view's top was, the zoom
// and its mode, and the turn of the pages.
// The places of the last documents read are kept as texts, one per document, named by the
// document's own identity, so that the same document read through another copy of the program
// (or a program rebuilt from it) opens where it was left. The texts live where anyone could
// write them: a damaged or hostile one is ignored.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folio::viewer {

enum class ZoomMode { FitWidth, FitPage, Fixed };

struct ReadingPlace {
    int page = 0;              // 0-based
    int downPerMyriad = 0;     // the view's top, in 1/10000 of the page's height from its top
    ZoomMode mode = ZoomMode::FitWidth;
    int zoomPerMille = 1000;   // the zoom of a Fixed mode, 1000 = 100 %
    int rotation = 0;          // 0, 90, 180 or 270 degrees
    std::uint64_t sequence = 0;  // the order of the last reads: the highest is the latest
};

// The largest sequence a place may carry (18 digits); the places are numbered again from 1
// before it would be passed.
inline constexpr std::uint64_t kLargestSequence = 999999999999999999ull;

// The most places kept; reading another document forgets the least recently read one.
inline constexpr std::size_t kPlacesKept = 100;

// "page=3 down=2500 mode=fixed zoom=1250 rotation=0 seq=17" (the page counted from 1).
std::string formatReadingPlace(const ReadingPlace& place);
// The place a text gives, or nothing when the text is not one formatReadingPlace writes:
// every field present once, whole numbers only and within their ranges, nothing else.
std::optional<ReadingPlace> parseReadingPlace(std::string_view text);

// The name a document's place is kept under: 16 hexadecimal digits from the document's
// identifier (its first /ID string, or whatever else identifies it when it has none) and
// its length in bytes. Two documents differ in either.
std::string documentIdentity(std::string_view identifier, std::uint64_t length);
// Whether a name is one documentIdentity gives.
bool isDocumentIdentity(std::string_view name);

// Of the kept entries (name, text), those to remove so that at most `keep` remain: entries
// that are not places (a foreign name or a damaged text) first, then the least recently read.
std::vector<std::string> placesToForget(const std::vector<std::pair<std::string, std::string>>& entries,
                                        std::size_t keep = kPlacesKept);

}  // namespace folio::viewer
