#pragma once
// The matches of a search, kept in document order while the search still runs. The search
// starts at the page in view and wraps around the end, so pages arrive out of order; the
// current match moves forwards and backwards through what is known, wrapping at either end.
#include <map>
#include <vector>

#include "viewer/page_links.h"

namespace folio::viewer {

struct SearchHit {
    int page = 0;
    std::vector<PointRect> parts;  // one box per line the match spans
};

class SearchMatches {
public:
    void clear();
    // A page's matches in reading order; a page searched twice keeps the later list.
    void addPage(int page, std::vector<SearchHit> hits);
    int count() const { return count_; }
    bool hasCurrent() const { return page_ >= 0; }
    const SearchHit* current() const;
    // 1-based position of the current match in document order; 0 when there is none.
    int currentNumber() const;
    // The first match on `page` or after it, wrapping to the start; false when none is known.
    bool selectFirstFrom(int page);
    // The next / previous match, wrapping; the first / last when there is no current one.
    bool next();
    bool previous();
    const std::vector<SearchHit>* onPage(int page) const;

private:
    std::map<int, std::vector<SearchHit>> pages_;  // only pages with matches
    int count_ = 0;
    int page_ = -1, index_ = 0;  // the current match
};

}  // namespace folio::viewer
