// The viewer's navigation logic that needs no window: what a click on a link does, which
// link is under the mouse, and how the current search match moves while matches arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/page_links.h"
#include "viewer/text_search.h"

using namespace folio::viewer;

TEST(ViewerLinks, OnlyPlacesInsideAndWebOrMailAddressesAreFollowed) {
    struct Case {
        std::string uri;
        int targetPage;
        LinkAction expected;
    };
    const Case cases[] = {
        {"#page=3", 2, LinkAction::GoTo},
        {"#page=99", 98, LinkAction::Ignore},  // beyond the last page of 10
        {"", -1, LinkAction::Ignore},          // an inside link that leads nowhere
        {"http://example.com/a", -1, LinkAction::OpenOutside},
        {"HTTPS://example.com", -1, LinkAction::OpenOutside},
        {"mailto:reader@example.com", -1, LinkAction::OpenOutside},
        {"file:///C:/Windows/notepad.exe", -1, LinkAction::Ignore},
        {"javascript:alert(1)", -1, LinkAction::Ignore},
        {"C:\\Windows\\system32\\calc.exe", -1, LinkAction::Ignore},
        {"foliotestweb://example.com", -1, LinkAction::Ignore},
        {"http:///etc/passwd", -1, LinkAction::Ignore},
        {"http://example.com/\"; calc", -1, LinkAction::Ignore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        PageLink link;
        link.uri = c.uri;
        link.targetPage = c.targetPage;
        EXPECT_EQ(linkAction(link, 10), c.expected);
    }
}

TEST(ViewerLinks, TheLinkUnderThePointIsTheOneDrawnLast) {
    std::vector<PageLink> links(2);
    links[0].area = {10, 10, 100, 40};
    links[0].uri = "http://below.example";
    links[1].area = {50, 20, 150, 60};
    links[1].uri = "http://above.example";
    EXPECT_EQ(linkAt(links, 20, 15), &links[0]);
    EXPECT_EQ(linkAt(links, 60, 30), &links[1]);  // both: the later one
    EXPECT_EQ(linkAt(links, 120, 55), &links[1]);
    EXPECT_EQ(linkAt(links, 150, 30), nullptr);  // the right edge is outside
    EXPECT_EQ(linkAt(links, 5, 5), nullptr);
    EXPECT_EQ(linkAt({}, 5, 5), nullptr);
}

namespace {

std::vector<SearchHit> hits(int page, int n) {
    std::vector<SearchHit> out;
    for (int i = 0; i < n; ++i) out.push_back(SearchHit{page, {PointRect{float(i), 0, float(i) + 1, 1}}});
    return out;
}

// (page, index on the page) of the current match.
std::pair<int, float> where(const SearchMatches& m) {
    const SearchHit* h = m.current();
    return h ? std::pair{h->page, h->parts[0].x0} : std::pair{-1, -1.0f};
}

}  // namespace

TEST(ViewerSearch, MatchesArriveFromThePageInViewAndWrapAroundInDocumentOrder) {
    SearchMatches m;
    EXPECT_FALSE(m.next());
    EXPECT_FALSE(m.previous());
    EXPECT_FALSE(m.selectFirstFrom(0));
    // The search started on page 5 of 10: pages 5..9 arrive first, then 0..4.
    m.addPage(5, {});
    m.addPage(7, hits(7, 2));
    EXPECT_TRUE(m.selectFirstFrom(5));
    EXPECT_EQ(where(m), (std::pair{7, 0.0f}));
    EXPECT_EQ(m.currentNumber(), 1);
    m.addPage(1, hits(1, 1));  // after wrapping: a match before the current one
    EXPECT_EQ(m.count(), 3);
    EXPECT_EQ(where(m), (std::pair{7, 0.0f})) << "arrivals do not move the current match";
    EXPECT_EQ(m.currentNumber(), 2) << "numbered in document order";
    EXPECT_TRUE(m.next());
    EXPECT_EQ(where(m), (std::pair{7, 1.0f}));
    EXPECT_EQ(m.currentNumber(), 3);
    EXPECT_TRUE(m.next());
    EXPECT_EQ(where(m), (std::pair{1, 0.0f})) << "wraps past the end";
    EXPECT_TRUE(m.previous());
    EXPECT_EQ(where(m), (std::pair{7, 1.0f})) << "wraps past the start";
    EXPECT_TRUE(m.previous());
    EXPECT_EQ(where(m), (std::pair{7, 0.0f}));
    ASSERT_NE(m.onPage(7), nullptr);
    EXPECT_EQ(m.onPage(7)->size(), 2u);
    EXPECT_EQ(m.onPage(5), nullptr);
    // The first match from a page after the last one with matches wraps to the start.
    EXPECT_TRUE(m.selectFirstFrom(8));
    EXPECT_EQ(where(m), (std::pair{1, 0.0f}));
}

TEST(ViewerSearch, APageSearchedAgainReplacesItsMatches) {
    SearchMatches m;
    m.addPage(2, hits(2, 3));
    m.addPage(4, hits(4, 1));
    ASSERT_TRUE(m.selectFirstFrom(2));
    m.addPage(2, hits(2, 1));
    EXPECT_EQ(m.count(), 2);
    EXPECT_FALSE(m.hasCurrent()) << "the current match was on the replaced page";
    EXPECT_TRUE(m.next());
    EXPECT_EQ(where(m), (std::pair{2, 0.0f}));
    m.clear();
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(m.currentNumber(), 0);
}
