#pragma once
// Renders the document's pages with MuPDF on a thread of its own, so that the window never
// waits for a page. Only that thread touches MuPDF: it owns the one context and the
// document. The window asks for the tiles of the pages in view (page_tiles.h), most urgent
// first, and is told by a posted message when a tile is ready, when the document is open, or
// when it could not be opened.
//
// Memory: the drawn tiles kept are at most kCacheBudget bytes plus the one being drawn (at
// most 2 MiB), whatever the size of the pages or the zoom; MuPDF's own store is bounded by
// FZ_STORE_DEFAULT, and the display lists of at most kListsKept pages are kept.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "viewer/document_facts_mupdf.h"
#include "viewer/document_stream_win.h"
#include "viewer/mupdf_objects_win.h"
#include "viewer/page_layout.h"
#include "viewer/page_tiles.h"
#include "viewer/worker_thread_win.h"

namespace folio::viewer {

struct RenderedTile {
    TileId id;
    PixelRect rect;  // in the page's pixels
    // The page (or this part of it) could not be drawn: no pixels, and the window says so
    // instead of waiting for it.
    bool failed = false;
    std::vector<std::uint32_t> pixels;  // top-down BGRA, opaque, rect.width() x rect.height()
};

class PdfRenderer {
public:
    // Posted to `notify` with message `message`; lParam: the page of a TileReady.
    // PasswordNeeded: the document is locked by a user password; tryPassword opens it.
    enum Event : WPARAM { Opened = 1, OpenFailed = 2, TileReady = 3, SizesKnown = 4, PasswordNeeded = 5 };

    static constexpr std::size_t kCacheBudget = 160u * 1024u * 1024u;  // about 40 full screens
    static constexpr std::size_t kListsKept = 6;

    // `notify` may be null until the window exists (see setNotify).
    PdfRenderer(HWND notify, UINT message);
    ~PdfRenderer();
    PdfRenderer(const PdfRenderer&) = delete;
    PdfRenderer& operator=(const PdfRenderer&) = delete;

    // firstView: the pages that a fit-width view of that size shows at the top are drawn
    // as soon as the document is open, unless the window has asked for others by then:
    // the renderer can start before the window exists.
    void open(const DocumentRegion& document);
    // `night`: drawn with light and dark swapped, as the reader last chose.
    void firstView(int viewWidth, int viewHeight, bool night = false);
    // The night given to firstView: the window starts as the first pages were drawn.
    bool firstViewNight() const;
    // Where the events go from now on; Opened or OpenFailed is sent again if it happened
    // before there was a window to tell.
    void setNotify(HWND notify, UINT message);

    // After PasswordNeeded: hands the password to the renderer's thread and waits for MuPDF's
    // answer. True: the document opens (Opened follows). The renderer keeps no copy beyond
    // what the one other reader of the document (openAnother) needs, and wipes that once used.
    bool tryPassword(const std::string& password);

    // After Opened: the page sizes known so far (every page has the size of page 1 until
    // SizesKnown arrives).
    std::vector<PageSize> pageSizes() const;
    bool isOpen() const;
    std::string error() const;
    // After Opened: what identifies the document, whether its text may be copied and it may
    // be printed, and its length in bytes.
    DocumentFacts documentFacts() const;
    std::uint64_t documentLength() const { return document_.size; }

    // The first view is on screen: from now on the sizes of the other pages are read while
    // nothing else is wanted (before, their reading would only compete with page 1).
    void firstViewShown();

    // Stops whatever is being drawn or read and lets the thread end, without waiting for
    // it: closing the window must not wait for work whose result nobody will see.
    void stop();

    // Replaces the wanted tiles: `order` lists them most urgent first. A tile being drawn that
    // is no longer wanted is abandoned.
    void request(std::vector<TileRequest> order);
    // The drawn tiles of a page, at any size: the window shows those of its size sharp and
    // the others scaled while the sharp ones are made.
    std::vector<std::shared_ptr<const RenderedTile>> tilesOf(int page) const;

    // For one more thread that reads the document (outline, links, search): after Opened, a
    // MuPDF context of its own that shares the renderer's caches (once; null afterwards or
    // before), and the document opened again in that context the way the renderer opened it,
    // through a stream of its own over the program's file (a document is used by one thread
    // only). `stop`, when set, makes that stream's next read fail. openAnother gives no
    // document (and raises no MuPDF error) when it could not open one.
    ContextOwner takeWorkerContext();
    DocumentOwner openAnother(fz_context* ctx, const std::atomic<bool>* stop) const;

private:
    struct PageList;  // a page read into a display list (or found unreadable)

    void run();
    bool unlock(fz_context* ctx, fz_document* doc);  // false: stopped before a password fitted
    void serve(fz_context* ctx, fz_document* doc, int count);
    const PageList* pageList(fz_context* ctx, fz_document* doc, int index, int* abort);
    std::shared_ptr<RenderedTile> drawTile(fz_context* ctx, fz_document* doc, const TileRequest& request, int* abort);
    bool cached(const TileId& id) const;  // under mutex_
    void store(std::shared_ptr<RenderedTile> tile);
    void post(Event event, LPARAM lp);
    bool sizesWanted() const;

    HWND notify_;
    UINT message_;
    DocumentRegion document_;
    std::atomic<bool> stopping_{false};  // read by the document stream
    int hintWidth_ = 0, hintHeight_ = 0;
    bool hintNight_ = false;
    bool opened_ = false, openFailed_ = false, passwordAsked_ = false;
    // The password on its way between the window and the renderer's thread (under mutex_).
    enum class Answer { None, Accepted, Refused };
    std::string offered_;
    bool offerPending_ = false;
    Answer answer_ = Answer::None;
    mutable std::string password_;  // the accepted one, until openAnother has used it

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool running_ = false;  // the thread has started
    bool openAsked_ = false;
    bool sizesWanted_ = false;
    std::vector<PageSize> sizes_;
    bool sizesComplete_ = false;
    std::string error_;
    DocumentFacts facts_;
    bool firstViewAsked_ = false;  // the window or the first view has asked for tiles
    std::vector<TileRequest> wanted_;
    TileId drawing_{-1};
    int* abortFlag_ = nullptr;  // the cookie of the tile being drawn
    // The renderer's own context, made by its thread and dropped only with the renderer:
    // the contexts cloned from it (the navigation's) share its font context, whose FreeType
    // memory goes through this context, so it must outlive them all, whichever thread ends
    // first when the window closes.
    ContextOwner context_;
    ContextOwner workerContext_;  // cloned from the renderer's context, until taken
    std::list<std::shared_ptr<RenderedTile>> cache_;  // most recently used first
    std::size_t cacheBytes_ = 0;
    std::list<std::unique_ptr<PageList>> lists_;  // the renderer's thread only; most recent first

    WorkerThread thread_;
};

// Loads fonts that a document names without embedding them from the Windows fonts folder
// (Chinese faces above all), before MuPDF's own substitutes. Installed on a context.
void installWindowsFontLoader(fz_context* ctx);

}  // namespace folio::viewer
