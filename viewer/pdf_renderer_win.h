#pragma once
// Renders the document's pages with MuPDF on a thread of its own, so that the window never
// waits for a page. Only that thread touches MuPDF: it owns the one context and the
// document. The window asks for pages (the visible ones first) and is told by a posted
// message when a page is ready, when the document is open, or when it could not be opened.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "viewer/document_stream_win.h"
#include "viewer/mupdf_objects_win.h"
#include "viewer/page_layout.h"

namespace folio::viewer {

struct RenderedPage {
    int index = 0;
    float pixelsPerPoint = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // top-down BGRA, opaque
};

class PdfRenderer {
public:
    // Posted to `notify` with message `message`; lParam unused.
    enum Event : WPARAM { Opened = 1, OpenFailed = 2, PageReady = 3, SizesKnown = 4 };

    // `notify` may be null until the window exists (see setNotify).
    PdfRenderer(HWND notify, UINT message);
    ~PdfRenderer();
    PdfRenderer(const PdfRenderer&) = delete;
    PdfRenderer& operator=(const PdfRenderer&) = delete;

    // firstView: the pages that a fit-width view of that size shows at the top are drawn
    // as soon as the document is open, unless the window has asked for others by then:
    // the renderer can start before the window exists.
    void open(const DocumentRegion& document);
    void firstView(int viewWidth, int viewHeight);
    // Where the events go from now on; Opened or OpenFailed is sent again if it happened
    // before there was a window to tell.
    void setNotify(HWND notify, UINT message);

    // After Opened: the page sizes known so far (every page has the size of page 1 until
    // SizesKnown arrives).
    std::vector<PageSize> pageSizes() const;
    bool isOpen() const;
    std::string error() const;

    // The first view is on screen: from now on the sizes of the other pages are read while
    // nothing else is wanted (before, their reading would only compete with page 1).
    void firstViewShown();

    // Stops whatever is being drawn or read and lets the thread end, without waiting for
    // it: closing the window must not wait for work whose result nobody will see.
    void stop();

    // Replaces the wanted pages: `order` lists page indices, most urgent first.
    void request(float pixelsPerPoint, const std::vector<int>& order);
    // The page rendered at exactly this scale, or else the one nearest to it (to show
    // scaled while the sharp one is made), or nothing.
    std::shared_ptr<const RenderedPage> find(int index, float pixelsPerPoint, bool* exact) const;

    // For one more thread that reads the document (outline, links, search): after Opened, a
    // MuPDF context of its own that shares the renderer's caches (once; null afterwards or
    // before), and the document opened again in that context the way the renderer opened it,
    // through a stream of its own over the program's file (a document is used by one thread
    // only). `stop`, when set, makes that stream's next read fail. openAnother gives no
    // document (and raises no MuPDF error) when it could not open one.
    ContextOwner takeWorkerContext();
    DocumentOwner openAnother(fz_context* ctx, const std::atomic<bool>* stop) const;

private:
    void run();
    // `firstPage`, when not null, is page 1 as a display list.
    void renderOne(fz_context* ctx, fz_document* doc, fz_display_list* firstPage, int index, float ppp);
    void store(std::shared_ptr<RenderedPage> page);
    void post(Event event, LPARAM lp);
    bool sizesWanted() const;

    HWND notify_;
    UINT message_;
    DocumentRegion document_;
    std::atomic<bool> stopping_{false};  // read by the document stream
    int hintWidth_ = 0, hintHeight_ = 0;
    bool opened_ = false, openFailed_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool running_ = false;  // the thread has started
    bool openAsked_ = false;
    bool sizesWanted_ = false;
    std::vector<PageSize> sizes_;
    bool sizesComplete_ = false;
    std::string error_;
    float wantedScale_ = 0;
    std::vector<int> wanted_;
    int* abortFlag_ = nullptr;  // the cookie of the page being drawn
    ContextOwner workerContext_;  // cloned from the renderer's context, until taken
    std::list<std::shared_ptr<RenderedPage>> cache_;  // most recently used first
    std::size_t cacheBytes_ = 0;

    std::thread thread_;
};

// Loads fonts that a document names without embedding them from the Windows fonts folder
// (Chinese faces above all), before MuPDF's own substitutes. Installed on a context.
void installWindowsFontLoader(fz_context* ctx);

}  // namespace folio::viewer
