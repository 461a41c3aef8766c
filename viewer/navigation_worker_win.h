#pragma once
// Reads what the reader navigates by, on a thread of its own with its own MuPDF context and
// its own instance of the document (the renderer's stays the renderer's): the outline, the
// links of the pages in view and the matches of a search. Results are collected here and
// announced by a posted message; the window's thread takes them.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "viewer/mupdf_objects_win.h"
#include "viewer/outline_mupdf.h"
#include "viewer/page_links.h"
#include "viewer/text_search.h"
#include "viewer/text_selection.h"
#include "viewer/worker_thread_win.h"

namespace folio::viewer {

class PdfRenderer;

class NavigationWorker {
public:
    // Posted to `notify` with `message` and one of these as wParam.
    enum Event : WPARAM { OutlineReady = 1, LinksReady = 2, SearchProgress = 3, TextReady = 4 };

    NavigationWorker(PdfRenderer& renderer, HWND notify, UINT message);
    ~NavigationWorker();
    NavigationWorker(const NavigationWorker&) = delete;
    NavigationWorker& operator=(const NavigationWorker&) = delete;

    // Whatever the worker does stops at once: the page being searched is abandoned and its
    // reads of the document fail. Does not wait; the destructor joins the thread.
    void stop();

    // After OutlineReady: the entries in document order, each after its parent.
    std::vector<OutlineEntry> outline();

    // Asks for the links of these pages (those known already are not read again).
    void wantLinks(const std::vector<int>& pages);
    // The links of the pages read since the last call (after LinksReady).
    std::map<int, std::vector<PageLink>> takeLinks();

    // Asks for the text of these pages (for selecting it), each read once per asking.
    void wantText(const std::vector<int>& pages);
    // The texts read since the last call (after TextReady); a page that could not be read
    // comes with no characters.
    std::map<int, PageChars> takeTexts();

    // Starts a search for UTF-8 text from `fromPage`, wrapping around; replaces one that
    // runs. Returns the search's generation, which its SearchState carries.
    int search(const std::string& text, int fromPage);
    void stopSearch();
    struct SearchState {
        int generation = 0;
        bool running = false, stopped = false;
        int pagesDone = 0, pageCount = 0;
        std::vector<std::pair<int, std::vector<SearchHit>>> newPages;  // taken by takeSearch
    };
    // The state of the latest search and the pages searched since the last call.
    SearchState takeSearch();

private:
    void run();
    // Serves what the window asks (links, then a search) until there is nothing to serve or
    // it stops; false when it stops.
    bool serveRequests(fz_context* ctx, fz_document* doc, bool wait);
    bool serveLinks(fz_context* ctx, fz_document* doc);  // true when it did something
    bool serveText(fz_context* ctx, fz_document* doc);   // likewise
    void runSearch(fz_context* ctx, fz_document* doc, const std::string& text, int from, int generation);
    void post(Event event);

    PdfRenderer& renderer_;
    HWND notify_;
    UINT message_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> abandon_{false};  // read by the worker's document stream
    int* abortFlag_ = nullptr;          // the cookie of the page being searched
    std::vector<OutlineEntry> outline_;
    std::deque<int> linkQueue_;
    std::vector<bool> linksAsked_;
    std::map<int, std::vector<PageLink>> linksRead_;  // not taken yet
    std::deque<int> textQueue_;
    std::map<int, PageChars> textsRead_;  // not taken yet
    // search
    std::string searchText_;
    int searchFrom_ = 0;
    int searchGeneration_ = 0;  // bumped by every search and stop
    bool searchPending_ = false;
    SearchState searchState_;
    int pageCount_ = 0;
    PageOrigins origins_;  // pages' top-left corners; the worker's thread only

    WorkerThread thread_;
};

}  // namespace folio::viewer
