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

std::optional<ViewPlace> PageHistory::back(const ViewPlace& current) {
    if (back_.empty()) return std::nullopt;
    ViewPlace to = back_.back();
    back_.pop_back();
    push(forward_, current);
    return to;
}

std::optional<ViewPlace> PageHistory::forward(const ViewPlace& current) {
    if (forward_.empty()) return std::nullopt;
    ViewPlace to = forward_.back();
    forward_.pop_back();
    push(back_, current);
    return to;
}

}  // namespace folio::viewer
