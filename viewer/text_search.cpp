/*
 * Keeps search hits per page in a map ordered by page number, so pages can arrive in any order
 * while navigation still runs in document order. The current match is a (page, index) pair. A
 * page_ of -1, or a page that has left the map, means there is no current match; navigation then
 * falls back to the first or last hit.
 */
#include "viewer/text_search.h"

#include <iterator>

namespace folio::viewer {

void SearchMatches::clear() {
    pages_.clear();
    count_ = 0;
    page_ = -1;
    index_ = 0;
}

void SearchMatches::addPage(int page, std::vector<SearchHit> hits) {
    auto old = pages_.find(page);
    if (old != pages_.end()) {
        count_ -= static_cast<int>(old->second.size());
        pages_.erase(old);
        // Replacing the current page's hits drops the selection, because index_ might not fit the
        // new list.
        if (page_ == page) page_ = -1;
    }
    if (hits.empty()) return;
    count_ += static_cast<int>(hits.size());
    pages_.emplace(page, std::move(hits));
}

const SearchHit* SearchMatches::current() const {
    auto it = pages_.find(page_);
    return it == pages_.end() ? nullptr : &it->second[static_cast<std::size_t>(index_)];
}

int SearchMatches::currentNumber() const {
    if (page_ < 0) return 0;
    int before = 0;
    // Example: with hits {2: 3 hits, 5: 2 hits} and the current match at page 5, index 1, this
    // gives 3 + 1 + 1 = 5.
    for (auto it = pages_.begin(); it != pages_.end() && it->first < page_; ++it) before += static_cast<int>(it->second.size());
    return before + index_ + 1;
}

bool SearchMatches::selectFirstFrom(int page) {
    if (pages_.empty()) return false;
    auto it = pages_.lower_bound(page);
    if (it == pages_.end()) it = pages_.begin();
    page_ = it->first;
    index_ = 0;
    return true;
}

bool SearchMatches::next() {
    if (pages_.empty()) return false;
    auto it = pages_.find(page_);
    if (it == pages_.end()) {
        it = pages_.begin();
        index_ = 0;
    } else if (++index_ >= static_cast<int>(it->second.size())) {
        if (++it == pages_.end()) it = pages_.begin();
        index_ = 0;
    }
    page_ = it->first;
    return true;
}

bool SearchMatches::previous() {
    if (pages_.empty()) return false;
    auto it = pages_.find(page_);
    // With index_ at 0 or no current match, this steps to the previous page's last hit; from the
    // first page, or with none current, it steps to the last page's last hit.
    if (it == pages_.end() || index_ == 0) {
        if (it == pages_.end() || it == pages_.begin()) it = std::prev(pages_.end());
        else --it;
        index_ = static_cast<int>(it->second.size()) - 1;
    } else {
        --index_;
    }
    page_ = it->first;
    return true;
}

const std::vector<SearchHit>* SearchMatches::onPage(int page) const {
    auto it = pages_.find(page);
    return it == pages_.end() ? nullptr : &it->second;
}

}  // namespace folio::viewer
