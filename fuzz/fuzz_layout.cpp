// The viewer's page layout with any page sizes, zoom and view: the bytes are read as
// floats and ints. Overflow is caught by UBSan; the checks below catch a layout that is
// wrong without overflowing.
#include <cstring>

#include "fuzz_support.h"
#include "viewer/page_layout.h"

using namespace folio::viewer;

namespace {

template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
    T value{};
    std::size_t n = std::min(sizeof(T), size);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    float zoom = take<float>(data, size);
    int viewWidth = take<int>(data, size);
    int viewHeight = take<int>(data, size);
    int scroll = take<int>(data, size);
    std::vector<PageSize> pages;
    while (size >= 8 && pages.size() < 4096) {
        PageSize p;
        p.width = take<float>(data, size);
        p.height = take<float>(data, size);
        pages.push_back(p);
    }
    PageLayout layout;
    layout.setPages(pages);
    layout.setViewWidth(viewWidth);
    layout.setZoom(zoom);
    layout.setZoom(layout.fitWidthZoom(viewWidth));
    layout.setZoom(layout.fitPageZoom(viewWidth, viewHeight));
    layout.setZoom(PageLayout::zoomedIn(layout.zoom()));
    layout.setZoom(PageLayout::zoomedOut(zoom));

    if (layout.totalHeight() < 0 || layout.totalWidth() < 0) folio::fuzz::finding("negative extent");
    int previousBottom = 0;
    for (int i = 0; i < layout.pageCount(); ++i) {
        PixelRect r = layout.pageRect(i);
        // Pages past kMaxExtent are stacked at its end; every page before it has its own place.
        bool stacked = r.top >= PageLayout::kMaxExtent;
        if (r.width() < 1 || r.height() < 1 || r.width() > PageLayout::kMaxPageExtent ||
            r.height() > PageLayout::kMaxPageExtent || (!stacked && r.top < previousBottom) || r.bottom > layout.totalHeight())
            folio::fuzz::finding("a page rectangle is out of order or outside the document");
        previousBottom = r.bottom;
        if (layout.scrollTopOf(i) < 0) folio::fuzz::finding("negative scroll position");
    }
    auto [first, last] = layout.visiblePages(scroll, viewHeight);
    if ((first < 0) != (last < 0) || first > last || last >= layout.pageCount()) folio::fuzz::finding("bad visible range");
    int current = layout.currentPage(scroll, viewHeight);
    if (layout.pageCount() > 0 && (current < 0 || current >= layout.pageCount())) folio::fuzz::finding("bad current page");
    return 0;
}
