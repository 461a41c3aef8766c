#include "viewer/page_history.h"

namespace folio::viewer {

namespace {

void push(std::deque<ViewPlace>& stack, const ViewPlace& place) {
    if (!stack.empty() && stack.back() == place) return;
    stack.push_back(place);
    if (stack.size() > PageHistory::kLimit) stack.pop_front();
}

}  // namespace

void PageHistory::leaving(const ViewPlace& from) {
    push(back_, from);
    forward_.clear();
}

std::optional<ViewPlace> PageHistory::back(const ViewPlace& current) { return step(back_, forward_, current); }

std::optional<ViewPlace> PageHistory::forward(const ViewPlace& current) { return step(forward_, back_, current); }

// One step from `current` to the last place of `from`; `current` goes onto `to`, the way back.
std::optional<ViewPlace> PageHistory::step(std::deque<ViewPlace>& from, std::deque<ViewPlace>& to, const ViewPlace& current) {
    if (from.empty()) return std::nullopt;
    ViewPlace next = from.back();
    from.pop_back();
    push(to, current);
    return next;
}

}  // namespace folio::viewer
