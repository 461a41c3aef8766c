#pragma once
// Finding a query in a page's text as a reader means it: letters of either case match, a run
// of blanks (and a line break) matches any run of blanks, and blanks between two Chinese or
// Japanese characters are not there at all. Some producers' Chinese text comes out with a
// blank after every glyph, and a reader types "搜索测试", not "搜 索 测 试" (and the other way
// round).
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace folio::viewer {

// A character of a page's text: its code point, in reading order.
using PageText = std::vector<char32_t>;

// The matches of `query` (UTF-8) in `text`, each as [first, last) indices into `text`, in
// order and not overlapping. An empty or blank query matches nothing.
std::vector<std::pair<std::size_t, std::size_t>> findInText(const PageText& text, std::string_view query);

// Whether blanks around this character vanish when the character on the other side is one too.
bool isCjkCharacter(char32_t c);
// A space, tab, line break, no-break space or ideographic space.
bool isBlankCharacter(char32_t c);

}  // namespace folio::viewer
