#pragma once
// The characters of a page as a reader selects them: in reading order, each with its box,
// grouped into the lines seen on the page. A selection is a run [first, last) of that order;
// what it copies is its text with a line break between lines and without the blanks some
// producers put between Chinese characters.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "viewer/page_links.h"
#include "viewer/text_match.h"

namespace folio::viewer {

// One character as MuPDF's structured text gives it; points from the page's top-left.
struct TextChar {
    char32_t c = 0;
    PointRect box;
};

// One line of MuPDF's structured text, in the order of the page's text blocks.
using RawLine = std::vector<TextChar>;

struct OrderedChar {
    char32_t c = 0;
    PointRect box;
    int line = 0;  // the line seen on the page (0, 1, ...)
};

struct PageChars {
    std::vector<OrderedChar> chars;  // reading order
    // The page's text for a search: the characters with a '\n' after every line, and for each
    // of those its index in `chars` (a '\n' has the index of the character after it).
    PageText searchText(std::vector<std::size_t>* index) const;
};

// Puts MuPDF's lines into reading order. Lines keep the order of their blocks, except that
// pieces of one visible line that MuPDF gave as lines of their own (text set in several runs,
// a word in another font) are joined left to right: consecutive lines whose boxes share most
// of their height and do not overlap sideways. A blank (an empty box in the gap) is put
// between two joined pieces set apart by a visible gap unless both sides are Chinese.
PageChars orderPage(const std::vector<RawLine>& lines);

// Where a point falls: the position between two characters that the point is nearest to,
// 0 ... chars.size(). A point on a character counts before or after it by its half; a point
// beside a line's text goes to that line's start or end; a point above the first line gives 0,
// below the last line chars.size(). An empty page gives 0.
std::size_t positionAt(const PageChars& page, float x, float y);

// The character under the point (within a small tolerance), if any: where a press starts
// selecting instead of panning.
std::optional<std::size_t> charAt(const PageChars& page, float x, float y);

// The word around character `i` for a double-click: the run of Chinese characters or of
// letters and digits it belongs to, on its own line; any other character alone. [i, i) for
// an index past the end.
std::pair<std::size_t, std::size_t> wordAt(const PageChars& page, std::size_t i);

// The highlight of [first, last): one box per line, around the chosen characters of it.
std::vector<PointRect> selectionBoxes(const PageChars& page, std::size_t first, std::size_t last);

// The text of [first, last) in UTF-16, as the clipboard's text is: "\r\n" between lines,
// blanks at the ends of lines and between two Chinese characters left out, a run of blanks
// kept as one.
std::u16string selectionText(const PageChars& page, std::size_t first, std::size_t last);

}  // namespace folio::viewer
