#pragma once
// The links on a page and what a click on one does. Places on a page are in points from
// the page's top-left corner.
#include <string>
#include <vector>

namespace folio::viewer {

struct PointRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

struct PageLink {
    PointRect area;
    std::string uri;       // as the document gives it
    int targetPage = -1;   // a place inside the document, or -1 for an address outside it
    float targetX = 0, targetY = 0;
};

enum class LinkAction { GoTo, OpenOutside, Ignore };

// Inside the document: go there. Outside: only web and mail addresses are handed to the
// shell, as for the address opened on closing; anything else (programs, files, scripts) is
// ignored.
LinkAction linkAction(const PageLink& link, int pageCount);

// The link under the point, the one drawn last when links overlap; null when none.
const PageLink* linkAt(const std::vector<PageLink>& links, float x, float y);

}  // namespace folio::viewer
