#include "viewer/pdf_renderer_win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/text.h"
#include "viewer/startup_trace_win.h"
#include "viewer/viewer_texts.h"
#include "viewer/page_drawing_mupdf.h"
#include "viewer/password_prompt.h"

namespace folio::viewer {

namespace {

// The size of one page in points; false when the page cannot be read.
bool boundPage(fz_context* ctx, fz_document* doc, int index, PageSize* size) {
    fz_page* page = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(ok);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, index);
        fz_rect b = fz_bound_page(ctx, page);
        if (b.x1 > b.x0 && b.y1 > b.y0) {
            *size = PageSize{b.x1 - b.x0, b.y1 - b.y0};
            ok = true;
        }
    }
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) ok = false;
    return ok;
}

// Another thread reads the document with a context cloned from the renderer's: MuPDF
// shares its caches between them under these locks.
std::mutex mupdfLocks[FZ_LOCK_MAX];
fz_locks_context mupdfLocking{
    nullptr, [](void*, int lock) { mupdfLocks[lock].lock(); }, [](void*, int lock) { mupdfLocks[lock].unlock(); }};

}  // namespace

// ---------------------------------------------------------------- renderer

struct PdfRenderer::PageList {
    int index = -1;
    bool failed = false;  // the page cannot be read
    fz_rect bounds{};
    DisplayListOwner list;
};

PdfRenderer::PdfRenderer(HWND notify, UINT message) : notify_(notify), message_(message) {
    thread_.start([this] {
        {
            std::lock_guard lock(mutex_);
            running_ = true;
        }
        wake_.notify_all();
        try {
            run();
        } catch (...) {
            // Nothing of the document can be shown any more; the window hears of it, if it
            // has not yet, instead of waiting for an answer that never comes.
            bool told;
            {
                std::lock_guard lock(mutex_);
                told = opened_ || openFailed_;
                if (!told) error_ = narrow(text(Text::OutOfMemory));
            }
            if (!told) post(OpenFailed, 0);
            throw;
        }
    });
    // A new thread starts only once it holds the loader lock, and loading a DLL holds it:
    // the caller is about to load user32, which would keep MuPDF from starting until then.
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return running_ || !thread_.joinable(); });
}

PdfRenderer::~PdfRenderer() {
    stop();
    thread_.join();
    wipe(password_);
    wipe(offered_);
}

void PdfRenderer::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        stopping_ = true;
        if (abortFlag_) *abortFlag_ = 1;
        notify_ = nullptr;  // the window may be gone
    }
    wake_.notify_all();
}

void PdfRenderer::firstViewShown() {
    {
        std::lock_guard lock(mutex_);
        sizesWanted_ = true;
    }
    wake_.notify_all();
}

void PdfRenderer::open(const DocumentRegion& document) {
    {
        std::lock_guard lock(mutex_);
        document_ = document;
        openAsked_ = true;
    }
    wake_.notify_all();
}

void PdfRenderer::firstView(int viewWidth, int viewHeight, bool night) {
    {
        std::lock_guard lock(mutex_);
        hintWidth_ = viewWidth;
        hintHeight_ = viewHeight;
        hintNight_ = night;
    }
    wake_.notify_all();
}

bool PdfRenderer::firstViewNight() const {
    std::lock_guard lock(mutex_);
    return hintNight_;
}

void PdfRenderer::setNotify(HWND notify, UINT message) {
    std::lock_guard lock(mutex_);
    notify_ = notify;
    message_ = message;
    if (opened_) PostMessageW(notify_, message_, Opened, 0);
    if (openFailed_) PostMessageW(notify_, message_, OpenFailed, 0);
    if (passwordAsked_ && !opened_ && !openFailed_) PostMessageW(notify_, message_, PasswordNeeded, 0);
}

void PdfRenderer::post(Event event, LPARAM lp) {
    std::lock_guard lock(mutex_);
    if (event == Opened) opened_ = true;
    if (event == OpenFailed) openFailed_ = true;
    if (event == PasswordNeeded) passwordAsked_ = true;
    if (notify_) PostMessageW(notify_, message_, event, lp);
}

std::vector<PageSize> PdfRenderer::pageSizes() const {
    std::lock_guard lock(mutex_);
    return sizes_;
}

bool PdfRenderer::sizesWanted() const {
    std::lock_guard lock(mutex_);
    return sizesWanted_;
}

bool PdfRenderer::isOpen() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

DocumentFacts PdfRenderer::documentFacts() const {
    std::lock_guard lock(mutex_);
    return facts_;
}

std::string PdfRenderer::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void PdfRenderer::request(std::vector<TileRequest> order) {
    {
        std::lock_guard lock(mutex_);
        firstViewAsked_ = true;
        if (abortFlag_ && std::none_of(order.begin(), order.end(), [&](const TileRequest& r) { return r.id == drawing_; }))
            *abortFlag_ = 1;
        wanted_ = std::move(order);
    }
    wake_.notify_all();
}

std::vector<std::shared_ptr<const RenderedTile>> PdfRenderer::tilesOf(int page) const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<const RenderedTile>> found;
    for (const auto& tile : cache_)
        if (tile->id.page == page) found.push_back(tile);
    return found;
}

bool PdfRenderer::cached(const TileId& id) const {
    for (const auto& tile : cache_)
        if (tile->id == id) return true;
    return false;
}

void PdfRenderer::store(std::shared_ptr<RenderedTile> tile) {
    std::lock_guard lock(mutex_);
    cacheBytes_ += tile->pixels.size() * 4;
    cache_.push_front(std::move(tile));
    while (cacheBytes_ > kCacheBudget && cache_.size() > 1) {
        cacheBytes_ -= cache_.back()->pixels.size() * 4;
        cache_.pop_back();
    }
}

// The page read into a display list once, and drawn from it tile by tile. A page that cannot
// be read is remembered as such (its tiles fail at once); a reading that was abandoned is not
// kept. Null only when the reading was abandoned.
const PdfRenderer::PageList* PdfRenderer::pageList(fz_context* ctx, fz_document* doc, int index, int* abort) {
    for (auto it = lists_.begin(); it != lists_.end(); ++it)
        if ((*it)->index == index) {
            lists_.splice(lists_.begin(), lists_, it);
            return lists_.front().get();
        }
    fz_cookie cookie{};
    {
        // The cookie's abort is the caller's for now: a stop or a new request ends the reading too.
        std::lock_guard lock(mutex_);
        abortFlag_ = &cookie.abort;
        if (stop_ || *abort) cookie.abort = 1;
    }
    fz_rect bounds{};
    fz_display_list* list = nullptr;
    const bool failed = !readPage(ctx, doc, index, &list, &bounds, &cookie);
    {
        std::lock_guard lock(mutex_);
        abortFlag_ = abort;
        if (cookie.abort) *abort = 1;
    }
    auto made = std::make_unique<PageList>();
    made->index = index;
    made->list = DisplayListOwner(nullptr, {ctx});
    if (*abort) {
        fz_drop_display_list(ctx, list);
        return nullptr;
    }
    made->failed = failed || !(bounds.x1 > bounds.x0 && bounds.y1 > bounds.y0);
    made->bounds = bounds;
    if (!made->failed) made->list.reset(list);
    else fz_drop_display_list(ctx, list);
    lists_.push_front(std::move(made));
    while (lists_.size() > kListsKept) lists_.pop_back();
    if (!lists_.front()->failed) {
        std::lock_guard lock(mutex_);
        if (index < static_cast<int>(sizes_.size())) sizes_[index] = PageSize{bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
    }
    return lists_.front().get();
}

// Draws one tile into pixels of our own (MuPDF draws straight into them: one copy of a tile,
// in the 32-bit rows that Windows draws fastest). Null when the drawing was abandoned.
std::shared_ptr<RenderedTile> PdfRenderer::drawTile(fz_context* ctx, fz_document* doc, const TileRequest& request, int* abort) {
    auto tile = std::make_shared<RenderedTile>();
    tile->id = request.id;
    TileGrid grid = TileGrid::of(request.id.pageWidth, request.id.pageHeight);
    tile->rect = grid.rect(request.id.column, request.id.row);
    const int w = tile->rect.width(), h = tile->rect.height();
    if (w <= 0 || h <= 0) {
        tile->failed = true;
        return tile;
    }
    const PageList* page = pageList(ctx, doc, request.id.page, abort);
    if (!page) return nullptr;
    if (page->failed) {
        tile->failed = true;
        return tile;
    }
    // Allocated outside MuPDF's error handling: a C++ exception must never cross an fz_try.
    try {
        tile->pixels.assign(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);  // opaque white, as MuPDF draws a page
    } catch (const std::bad_alloc&) {
        tile->failed = true;
        return tile;
    }
    fz_cookie cookie{};
    {
        std::lock_guard lock(mutex_);
        abortFlag_ = &cookie.abort;
        if (stop_ || *abort) cookie.abort = 1;
    }
    const bool ok = drawInto(ctx, page->list.get(), page->bounds, request, tile->rect, tile->pixels.data(), &cookie);
    {
        std::lock_guard lock(mutex_);
        abortFlag_ = abort;
        if (cookie.abort) *abort = 1;
    }
    if (*abort) return nullptr;
    if (!ok) {
        // A page that cannot be drawn shows white with a note; the others still show.
        tile->pixels.clear();
        tile->pixels.shrink_to_fit();
        tile->failed = true;
    }
    return tile;
}

void PdfRenderer::run() {
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || openAsked_; });
        if (stop_) return;
    }
    traceMark("renderer: open asked");
    context_.reset(fz_new_context(nullptr, &mupdfLocking, FZ_STORE_DEFAULT));
    fz_context* ctx = context_.get();
    traceMark("renderer: context");
    if (!ctx) {
        {
            std::lock_guard lock(mutex_);
            error_ = narrow(text(Text::OutOfMemory));
        }
        post(OpenFailed, 0);
        return;
    }
    installWindowsFontLoader(ctx);
    // After the context: dropped before it.
    DocumentOwner doc(nullptr, {ctx});
    fz_stream* stream = nullptr;
    fz_var(doc);
    fz_var(stream);
    int count = 0;
    int locked = 0;
    fz_var(count);
    fz_var(locked);
    const std::string noPages = narrow(text(Text::NoPages));
    auto fail = [&](const char* caught) {
        std::string message = caught;
        // All of MuPDF goes before the window hears of the failure.
        doc.reset();
        context_.reset();  // no context has been cloned from it yet
        {
            std::lock_guard lock(mutex_);
            error_ = message;
        }
        post(OpenFailed, 0);
    };
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        stream = openDocumentStream(ctx, document_, &stopping_);
        doc.reset(fz_open_document_with_stream(ctx, "application/pdf", stream));
        traceMark("renderer: document open");
        locked = fz_needs_password(ctx, doc.get());
        if (!locked) {
            count = fz_count_pages(ctx, doc.get());
            traceMark("renderer: pages counted");
            if (count <= 0) fz_throw(ctx, FZ_ERROR_GENERIC, "%s", noPages.c_str());
        }
    }
    fz_always(ctx) fz_drop_stream(ctx, stream);  // the document holds its own reference
    fz_catch(ctx) {
        fail(fz_caught_message(ctx));
        return;
    }
    if (locked) {
        // The window asks for the password; the pages are counted once it fits.
        if (!unlock(ctx, doc.get())) return;  // the person gave up, or the window closed
        fz_try(ctx) {
            count = fz_count_pages(ctx, doc.get());
            if (count <= 0) fz_throw(ctx, FZ_ERROR_GENERIC, "%s", noPages.c_str());
        }
        fz_catch(ctx) {
            fail(fz_caught_message(ctx));
            return;
        }
    }
    {
        std::lock_guard lock(mutex_);
        sizes_.assign(static_cast<std::size_t>(count), PageSize{});
    }
    // Page 1 is read into a display list now: the scale of the first view is known only once
    // the window's sizes are (user32 may still be loading), and what is left to do then is
    // drawing the list, not reading the page. A page 1 that cannot be read is shown as such;
    // the document still opens.
    int noAbort = 0;
    const PageList* first = pageList(ctx, doc.get(), 0, &noAbort);
    {
        std::lock_guard lock(mutex_);
        abortFlag_ = nullptr;
        // Every page has the size of page 1 until the sizes of the others are read.
        if (first && !first->failed) sizes_.assign(static_cast<std::size_t>(count), sizes_[0]);
    }
    traceMark("renderer: page 1 read");
    DocumentFacts facts = readDocumentFacts(ctx, doc.get());
    {
        ContextOwner worker(fz_clone_context(ctx));
        std::lock_guard lock(mutex_);
        workerContext_ = std::move(worker);
        facts_ = std::move(facts);
    }
    post(Opened, 0);
    serve(ctx, doc.get(), count);
    lists_.clear();
    doc.reset();
    {
        std::lock_guard lock(mutex_);
        workerContext_.reset();  // never taken: the navigation did not start
    }
}

bool PdfRenderer::unlock(fz_context* ctx, fz_document* doc) {
    post(PasswordNeeded, 0);
    for (;;) {
        std::string offered;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || offerPending_; });
            if (stop_) return false;
            // Copied, then wiped: a swap of short strings would leave characters behind.
            offered = offered_;
            wipe(offered_);
            offerPending_ = false;
        }
        int fits = 0;
        fz_var(fits);
        fz_try(ctx) fits = fz_authenticate_password(ctx, doc, offered.c_str());
        fz_catch(ctx) fits = 0;
        {
            std::lock_guard lock(mutex_);
            answer_ = fits ? Answer::Accepted : Answer::Refused;
            if (fits) password_ = offered;  // for openAnother's own copy of the document
        }
        wipe(offered);
        wake_.notify_all();
        if (fits) {
            traceMark("renderer: password accepted");
            return true;
        }
    }
}

bool PdfRenderer::tryPassword(const std::string& password) {
    std::unique_lock lock(mutex_);
    wipe(offered_);
    offered_.assign(password);
    offerPending_ = true;
    answer_ = Answer::None;
    wake_.notify_all();
    wake_.wait(lock, [this] { return stop_ || answer_ != Answer::None; });
    return answer_ == Answer::Accepted;
}

void PdfRenderer::serve(fz_context* ctx, fz_document* doc, int count) {
    int sizesDone = 1;  // page sizes are read while nothing else is wanted
    for (;;) {
        TileRequest next;
        bool have = false;
        int abort = 0;
        {
            std::unique_lock lock(mutex_);
            auto firstViewDue = [&] { return hintWidth_ > 0 && hintHeight_ > 0 && !firstViewAsked_; };
            wake_.wait(lock, [&] { return stop_ || !wanted_.empty() || firstViewDue() || (sizesWanted_ && sizesDone < count); });
            if (stop_) break;
            if (firstViewDue()) {
                // The first view, unless the window has asked already: fit width, from the top.
                PageLayout first;
                first.setPages(sizes_);
                first.setZoom(first.fitWidthZoom(hintWidth_));
                first.setViewWidth(hintWidth_);
                wanted_ = tilesForView(first, 0, 0, hintWidth_, hintHeight_, false);
                for (TileRequest& r : wanted_) r.id.night = hintNight_;
                firstViewAsked_ = true;
                char text[128];
                std::snprintf(text, sizeof text, "renderer: first view %dx%d at %.6f, %d tiles", hintWidth_, hintHeight_,
                              first.pixelsPerPoint(), static_cast<int>(wanted_.size()));
                traceMark(text);
            }
            while (!wanted_.empty()) {
                TileRequest candidate = wanted_.front();
                wanted_.erase(wanted_.begin());
                if (candidate.id.page < 0 || candidate.id.page >= count || cached(candidate.id)) continue;
                next = candidate;
                have = true;
                drawing_ = next.id;
                abortFlag_ = &abort;
                break;
            }
        }
        if (have) {
            traceMark("renderer: drawing a tile");
            std::shared_ptr<RenderedTile> tile = drawTile(ctx, doc, next, &abort);
            {
                std::lock_guard lock(mutex_);
                abortFlag_ = nullptr;
                drawing_ = TileId{-1};
            }
            if (tile) {
                traceMark("renderer: tile drawn");
                store(std::move(tile));
                post(TileReady, next.id.page);
            }
            continue;
        }
        if (sizesDone < count && sizesWanted()) {
            // A batch at a time, so that a new request is served soon.
            int end = std::min(count, sizesDone + 25);
            std::vector<std::pair<int, PageSize>> found;
            for (int i = sizesDone; i < end && !stopping_; ++i) {
                PageSize found1;
                if (boundPage(ctx, doc, i, &found1)) found.push_back({i, found1});
            }
            sizesDone = end;
            bool changed = false;
            {
                std::lock_guard lock(mutex_);
                for (auto& [i, s] : found) {
                    if (std::fabs(sizes_[i].width - s.width) > 0.01f || std::fabs(sizes_[i].height - s.height) > 0.01f) changed = true;
                    sizes_[i] = s;
                }
                if (sizesDone >= count) sizesComplete_ = true;
            }
            if (changed || sizesDone >= count) post(SizesKnown, changed ? 1 : 0);
        }
    }
}

ContextOwner PdfRenderer::takeWorkerContext() {
    std::lock_guard lock(mutex_);
    return std::move(workerContext_);
}

DocumentOwner PdfRenderer::openAnother(fz_context* ctx, const std::atomic<bool>* stop) const {
    DocumentRegion region;
    std::string password;  // a locked document's: this copy and the renderer's go once used
    {
        std::lock_guard lock(mutex_);
        region = document_;
        password = password_;
        wipe(password_);
    }
    // A stream of its own over the same region (its own handle on the program's file, so
    // that the two threads' reads never move each other's place): nothing is copied.
    // Every MuPDF error ends in this frame: one that jumped out of it would pass over the
    // destructor of `region` (and of whatever the caller holds).
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    fz_var(stream);
    fz_var(doc);
    fz_try(ctx) {
        stream = openDocumentStream(ctx, region, stop);
        doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
        if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, password.c_str()))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the password does not open the document");
    }
    fz_always(ctx) fz_drop_stream(ctx, stream);  // the document holds its own reference
    fz_catch(ctx) {
        fz_drop_document(ctx, doc);
        doc = nullptr;
    }
    wipe(password);
    return DocumentOwner(doc, {ctx});
}

}  // namespace folio::viewer
