#pragma once
// Back and forward through the places a reader jumped from and to, as a browser goes back:
// following a link, an outline entry, a search hit or a typed page number is a jump;
// scrolling, zooming and turning pages are not.
#include <cstddef>
#include <deque>
#include <optional>

namespace folio::viewer {

// A place in the document, independent of the zoom: a page and a point on it, in points
// from the page's top-left corner (what is at the top-left of the view).
struct ViewPlace {
    int page = 0;
    float x = 0, y = 0;
    bool operator==(const ViewPlace&) const = default;
};

class PageHistory {
public:
    static constexpr std::size_t kLimit = 200;  // the oldest places go first

    // A jump leaves `from`: it can be gone back to, and what was ahead is forgotten. The
    // same place twice in a row is kept once.
    void leaving(const ViewPlace& from);
    bool canGoBack() const { return !back_.empty(); }
    bool canGoForward() const { return !forward_.empty(); }
    // Where Back goes from `current` (kept for Forward); nothing when there is no way back.
    std::optional<ViewPlace> back(const ViewPlace& current);
    std::optional<ViewPlace> forward(const ViewPlace& current);

private:
    static std::optional<ViewPlace> step(std::deque<ViewPlace>& from, std::deque<ViewPlace>& to, const ViewPlace& current);

    std::deque<ViewPlace> back_, forward_;
};

}  // namespace folio::viewer
