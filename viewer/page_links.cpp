/*
 * Decides what a click on a page link does and finds the topmost link under a point.
 */
#include "viewer/page_links.h"

#include "format/viewer_settings.h"

namespace folio::viewer {

LinkAction linkAction(const PageLink& link, int pageCount) {
    // A target page past the document's end is ignored rather than clamped to the last page.
    if (link.targetPage >= 0) return link.targetPage < pageCount ? LinkAction::GoTo : LinkAction::Ignore;
    return isSafeWebAddress(link.uri) ? LinkAction::OpenOutside : LinkAction::Ignore;
}

const PageLink* linkAt(const std::vector<PageLink>& links, float x, float y) {
    for (auto it = links.rbegin(); it != links.rend(); ++it)
        if (it->area.contains(x, y)) return &*it;
    return nullptr;
}

}  // namespace folio::viewer
