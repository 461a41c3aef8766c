#pragma once
// What the outline, the find bar and their toolbar buttons say, in simplified Chinese and
// in English: Chinese when the user's interface language is Chinese.
namespace folio::viewer {

enum class NavText {
    OutlineButton,
    OutlineTip,
    FindButton,
    FindTip,
    FindLabel,
    FindPrevious,
    FindNext,
    FindClose,
    Searching,   // printf: page, pages
    MatchOf,     // printf: match, matches
    MatchesSoFar,// printf: matches (the search still runs)
    NoMatches,
    Stopped,     // printf: matches found before the stop
    Count
};

// UTF-8; the printf forms take ints.
const char* navigationText(NavText id, bool chinese);

}  // namespace folio::viewer
