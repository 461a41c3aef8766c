#pragma once
// The reader's ways through a document beside scrolling: the outline panel, the find bar
// with highlighted matches, and the links on the pages. The document window owns one and
// calls it from a few places (layout, painting, mouse, keys); it reads the document through
// a NavigationWorker, started once the first page is on screen so that the start stays lean.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "viewer/navigation_worker_win.h"
#include "viewer/page_links.h"
#include "viewer/text_search.h"
#include "viewer/ui_scale.h"

namespace folio::viewer {

// Control ids; the toolbar buttons send theirs as commands to the frame.
enum NavigationId : int {
    kCmdOutline = 120,
    kCmdFind = 121,
    kFindEdit = 122,
    kFindPrevious = 123,
    kFindNext = 124,
    kFindStatus = 125,
    kFindClose = 126,
    kOutlineTree = 127,
};

// Pixels the mouse may move between the press and the release of a click (96-DPI pixels,
// scaled to the screen's); beyond them the press is a drag, which pans the page.
constexpr int kClickSlop = 4;
inline int clickSlop(int dpi) { return scaleForDpi(kClickSlop, dpi); }

// What the navigation needs from the document window. Points are from a page's top-left.
class NavigationHost {
public:
    virtual int navPageCount() const = 0;
    virtual int navCurrentPage() const = 0;
    virtual RECT navPageOnCanvas(int page) const = 0;  // the page's box in the page area's client coordinates
    // A box on a page (points) in the page area's client coordinates, as the page is shown
    // (zoomed and turned), whole pixels around it; and the page's point under a place of the area.
    virtual RECT navBoxOnCanvas(int page, const PointRect& box) const = 0;
    virtual void navPointAt(int page, POINT canvas, float* x, float* y) const = 0;
    // The raster operation that lays a highlight's brush over the page: it must leave the
    // text readable on a light page and on a night page.
    virtual DWORD navHighlightRop() const = 0;
    virtual std::pair<int, int> navPagesInView() const = 0;  // (-1, -1) when none
    // Scrolls so that the place is at the top of the view (x kept when it is in view).
    virtual void navGoTo(int page, float x, float y) = 0;
    // Scrolls only when the box is not wholly in view, bringing it to the upper third.
    virtual void navReveal(int page, const PointRect& box) = 0;
    virtual void navLayoutChanged() = 0;  // the panel or the bar was shown or hidden
    virtual HWND navCanvas() const = 0;
    virtual int navDpi() const = 0;  // the window's, which the panel and the bar are sized for

protected:
    ~NavigationHost() = default;
};

class PdfRenderer;
class OutlineSplitter;

class Navigation {
public:
    // Adds the toolbar's Outline and Find buttons at `toolbarX` and moves it past them.
    Navigation(NavigationHost& host, HWND frame, HWND toolbar, int& toolbarX, HFONT font);
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // Once the first page is on screen: starts reading outline and links.
    void start(PdfRenderer& renderer);
    // The worker that reads the document, once started (null before).
    NavigationWorker* worker() const { return worker_.get(); }
    // Called on the window's thread when the worker has read page texts asked of it.
    void onTextRead(std::function<void()> listener) { textListener_ = std::move(listener); }
    // The window closes: the worker stops what it does at once (the destructor joins it).
    void stop();
    // Places the panel and the find bar in the room below the toolbar; returns the room
    // left for the pages.
    RECT layout(RECT room, bool fullScreen);
    // The window's DPI changed: the outline's and the find bar's new font.
    void setFont(HFONT font);
    // After painting the pages in view: the matches of the search over them.
    void paint(HDC dc);
    // The pages in view changed: their links are read.
    void pagesInView();
    bool overLink(POINT canvas) const;
    void mouseDown(POINT canvas);
    void mouseUp(POINT canvas);
    // A toolbar or menu command; false when it is not one of ours.
    bool command(int id);
    // Keys for the whole window (F9, Ctrl+F, F3, Shift+F3, Tab, Enter and Esc in the find
    // bar, Esc while searching); true when taken.
    bool preTranslate(const MSG& msg);

    static LRESULT CALLBACK panelProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK findBarProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK messageProc(HWND, UINT, WPARAM, LPARAM);

private:
    bool loadCommonControls();
    void onWorker(WPARAM event);
    void showOutline();
    void toggleOutline();
    void goToEntry(LPARAM index);
    void openFind();
    void closeFind();
    void findNext(bool backwards);
    // Tab and Shift+Tab from `from` while the bar shows: its edit box, its buttons, the pages.
    bool tabThroughBar(HWND from, bool backwards);
    void startSearch(const std::string& needle);
    void onSearchProgress();
    void revealCurrent();
    void updateStatus();
    const PageLink* linkAtPoint(POINT canvas) const;
    void follow(const PageLink& link);

    NavigationHost& host_;
    HWND frame_, toolbar_;
    win::WindowHandle messages_;  // where the worker's messages arrive
    HFONT font_;  // the document window's
    HWND outlineButton_ = nullptr, findButton_ = nullptr, tips_ = nullptr;
    std::unique_ptr<NavigationWorker> worker_;
    std::function<void()> textListener_;
    // outline
    HWND panel_ = nullptr, tree_ = nullptr;
    std::unique_ptr<OutlineSplitter> splitter_;
    std::vector<OutlineEntry> outline_;
    bool outlineShown_ = false, filling_ = false;
    // find
    HWND bar_ = nullptr, edit_ = nullptr, status_ = nullptr;
    bool barShown_ = false;
    std::string searched_, pending_;
    int generation_ = 0, startPage_ = 0;
    bool running_ = false, stopped_ = false, revealFirst_ = false;
    int pagesDone_ = 0, pageCount_ = 0;
    SearchMatches matches_;
    // links
    std::map<int, std::vector<PageLink>> links_;
    POINT downAt_{-1000, -1000};
};

}  // namespace folio::viewer
