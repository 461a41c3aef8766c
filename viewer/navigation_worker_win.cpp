/*
 * A background thread that opens its own copy of the document, reads its outline in slices, and
 * serves the window thread's requests: the links of pages, the characters of pages, and a search
 * over every page. Requests go into fields under one mutex and wake the thread through a condition
 * variable. Results are left under the same mutex, and a message posted to the window names the
 * event so the window can take them. Each new search, stopSearch and stop raises a generation
 * counter, and the search loop drops work whose generation is no longer current. An abort-flag
 * pointer lets stop and stopSearch cut short the page being read through its cookie.
 */
#include "viewer/navigation_worker_win.h"

#include <algorithm>
#include <cmath>
#include <utility>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <unordered_set>

#include "viewer/page_text_mupdf.h"
#include "viewer/pdf_renderer_win.h"
#include "viewer/startup_trace_win.h"
#include "viewer/text_match.h"

namespace folio::viewer {

namespace {

// A page keeps at most this many matches.
constexpr int kMaxQuads = 4096;

// The matches on one page, in reading order; none on a page that cannot be read, or whose
// reading was aborted through the cookie. A match is one box per line it spans.
std::vector<SearchHit> searchPage(fz_context* ctx, fz_document* doc, int index, const std::string& text, fz_cookie* cookie) {
    std::vector<SearchHit> hits;
    PageChars page;
    // A page that cannot be read, or whose reading was aborted, yields no matches.
    if (!readPageChars(ctx, doc, index, cookie, &page)) return hits;
    std::vector<std::size_t> at;
    // `at` maps each index of the search text to a character index of the page, so a match found
    // in the text can be turned back into characters.
    const PageText chars = page.searchText(&at);
    for (auto [first, last] : findInText(chars, text)) {
        if (hits.size() >= static_cast<std::size_t>(kMaxQuads)) break;
        // The end is one past the last matched character unless that character is a line break,
        // which is left out. For example, a match over text indices 3 to 5 with at[5] = 10 ends at
        // 11.
        SearchHit hit{index, selectionBoxes(page, at[first], at[last - 1] + (chars[last - 1] == U'\n' ? 0 : 1))};
        // A match whose boxes come out empty is dropped and does not count toward the cap.
        if (!hit.parts.empty()) hits.push_back(std::move(hit));
    }
    return hits;
}

}  // namespace

NavigationWorker::NavigationWorker(PdfRenderer& renderer, HWND notify, UINT message)
    : renderer_(renderer), notify_(notify), message_(message) {
    // The thread starts at once; run then waits on the renderer for its context.
    thread_.start([this] { run(); });
}

NavigationWorker::~NavigationWorker() {
    // stop makes serveRequests return, so the join below does not wait on an idle worker.
    stop();
    thread_.join();
}

void NavigationWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // abandon_ is also watched while the document is reopened and while the outline is read,
        // so a stop ends those too.
        abandon_ = true;
        ++searchGeneration_;
        // Aborts the page being read right now; the reader sees the cookie and returns early.
        if (abortFlag_) *abortFlag_ = 1;
    }
    wake_.notify_all();
}

void NavigationWorker::post(Event event) { PostMessageW(notify_, message_, event, 0); }

std::vector<OutlineEntry> NavigationWorker::outline() {
    std::lock_guard lock(mutex_);
    return outline_;
}

void NavigationWorker::wantLinks(const std::vector<int>& pages) {
    {
        std::lock_guard lock(mutex_);
        // Each page is queued at most once over the worker's life, even after its links were
        // taken. For example, pages {3, 3, -1} grow linksAsked_ to four entries and queue 3 once.
        for (int p : pages) {
            if (p < 0) continue;
            if (static_cast<std::size_t>(p) >= linksAsked_.size()) linksAsked_.resize(static_cast<std::size_t>(p) + 1, false);
            if (linksAsked_[static_cast<std::size_t>(p)]) continue;
            linksAsked_[static_cast<std::size_t>(p)] = true;
            linkQueue_.push_back(p);
        }
    }
    wake_.notify_all();
}

std::map<int, std::vector<PageLink>> NavigationWorker::takeLinks() {
    std::lock_guard lock(mutex_);
    return std::exchange(linksRead_, {});
}

void NavigationWorker::wantText(const std::vector<int>& pages) {
    {
        std::lock_guard lock(mutex_);
        for (int p : pages)
            if (p >= 0 && std::find(textQueue_.begin(), textQueue_.end(), p) == textQueue_.end()) textQueue_.push_back(p);
    }
    wake_.notify_all();
}

std::map<int, PageChars> NavigationWorker::takeTexts() {
    std::lock_guard lock(mutex_);
    return std::exchange(textsRead_, {});
}

// Returns false when nothing is queued or the worker is stopping, and true when one request was
// handled or put back for another try.
bool NavigationWorker::serveText(fz_context* ctx, fz_document* doc) {
    int index;
    {
        std::lock_guard lock(mutex_);
        if (textQueue_.empty() || stop_) return false;
        index = textQueue_.front();
        textQueue_.pop_front();
    }
    PageChars page;
    fz_cookie cookie{};
    // An index past the page count still stores an empty PageChars and posts TextReady, so the
    // asker is answered.
    if (index < pageCount_) {
        {
            std::lock_guard lock(mutex_);
            // Published under the lock so that stop and stopSearch can abort this read.
            abortFlag_ = &cookie.abort;
        }
        readPageChars(ctx, doc, index, &cookie, &page);
        std::lock_guard lock(mutex_);
        abortFlag_ = nullptr;
        // Stopping a search aborts whatever page is being read: this one is read again.
        if (cookie.abort) {
            if (!stop_) textQueue_.push_front(index);
            // After a full stop the page is not queued again and false ends the serving loops.
            return !stop_;
        }
    }
    {
        std::lock_guard lock(mutex_);
        textsRead_[index] = std::move(page);
    }
    post(TextReady);
    return true;
}

// The returned generation lets the caller tell this search's state from an older one. pageCount_
// may still be zero here if run has not counted the pages yet; serveRequests sets it again.
int NavigationWorker::search(const std::string& text, int fromPage) {
    int generation;
    {
        std::lock_guard lock(mutex_);
        searchText_ = text;
        searchFrom_ = fromPage;
        searchPending_ = true;
        ++searchGeneration_;
        searchState_ = SearchState{};
        searchState_.generation = searchGeneration_;
        searchState_.running = true;
        searchState_.pageCount = pageCount_;
        generation = searchGeneration_;
    }
    wake_.notify_all();
    return generation;
}

void NavigationWorker::stopSearch() {
    std::lock_guard lock(mutex_);
    // Does nothing once the search has ended. It wakes no one; the search sees the changed
    // generation at its next check.
    if (!searchState_.running) return;
    searchPending_ = false;
    ++searchGeneration_;
    if (abortFlag_) *abortFlag_ = 1;
    searchState_.running = false;
    searchState_.stopped = true;
}

NavigationWorker::SearchState NavigationWorker::takeSearch() {
    std::lock_guard lock(mutex_);
    SearchState s = searchState_;
    // Found pages are handed over once; the counts and flags stay for later calls.
    searchState_.newPages.clear();
    return s;
}

bool NavigationWorker::serveLinks(fz_context* ctx, fz_document* doc) {
    int index;
    {
        std::lock_guard lock(mutex_);
        if (linkQueue_.empty() || stop_) return false;
        index = linkQueue_.front();
        linkQueue_.pop_front();
    }
    std::vector<PageLink> found;
    if (index < pageCount_) {
        fz_page* page = nullptr;
        fz_link* links = nullptr;
        fz_var(page);
        fz_var(links);
        fz_try(ctx) {
            page = fz_load_page(ctx, doc, index);
            fz_rect b = fz_bound_page(ctx, page);
            links = fz_load_links(ctx, page);
            for (fz_link* l = links; l; l = l->next) {
                if (!l->uri) continue;
                PageLink link;
                // Link boxes are measured from the page's top-left. For example, with a page bound
                // at x0 = 10, a link at x0 = 50 gets 40.
                link.area = PointRect{l->rect.x0 - b.x0, l->rect.y0 - b.y0, l->rect.x1 - b.x0, l->rect.y1 - b.y0};
                link.uri = l->uri;
                if (!fz_is_external_link(ctx, l->uri))
                    link.targetPage = resolveTarget(ctx, doc, l->uri, &link.targetX, &link.targetY, origins_);
                else
                    link.targetPage = -1;
                // An inside link that leads nowhere must not count as an address outside.
                if (link.targetPage < 0 && !fz_is_external_link(ctx, l->uri)) link.uri.clear();
                found.push_back(std::move(link));
            }
        }
        fz_always(ctx) {
            fz_drop_link(ctx, links);
            fz_drop_page(ctx, page);
        }
        // Links pushed before the error stay in `found` and are stored as well.
        fz_catch(ctx) {}  // a damaged page has no links
    }
    {
        std::lock_guard lock(mutex_);
        // Stored even when empty, so the window learns that the page has been read.
        linksRead_[index] = std::move(found);
    }
    post(LinksReady);
    return true;
}

void NavigationWorker::runSearch(fz_context* ctx, fz_document* doc, const std::string& text, int from, int generation) {
    auto current = [&] {
        std::lock_guard lock(mutex_);
        return !stop_ && searchGeneration_ == generation;
    };
    DWORD lastPost = 0;
    // The search goes round from `from`. For example, with 10 pages and from = 7, the order is 7,
    // 8, 9, 0, and so on up to 6.
    for (int k = 0; k < pageCount_; ++k) {
        while (serveLinks(ctx, doc) || serveText(ctx, doc)) {}  // what the pages in view need comes first
        if (!current()) return;
        int index = (from + k) % pageCount_;
        fz_cookie cookie{};
        {
            std::lock_guard lock(mutex_);
            // Checked again under the lock, so a stop made after current() is not missed before
            // the abort flag is published.
            if (stop_ || searchGeneration_ != generation) return;
            abortFlag_ = &cookie.abort;
        }
        std::vector<SearchHit> hits = searchPage(ctx, doc, index, text, &cookie);
        bool tell;
        {
            std::lock_guard lock(mutex_);
            abortFlag_ = nullptr;
            // The matches of an aborted or outdated page are thrown away and no progress is told.
            if (stop_ || searchGeneration_ != generation) return;
            searchState_.pagesDone = k + 1;
            if (!hits.empty()) searchState_.newPages.emplace_back(index, std::move(hits));
            if (k + 1 == pageCount_) searchState_.running = false;
            DWORD now = GetTickCount();
            // Progress is told a few times a second; matches and the end at once.
            tell = !searchState_.newPages.empty() || !searchState_.running || now - lastPost >= 100;
            if (tell) lastPost = now;
        }
        if (tell) post(SearchProgress);
    }
}

void NavigationWorker::run() {
    // The context comes from the renderer; it is null when the document never opened.
    ContextOwner context = renderer_.takeWorkerContext();
    fz_context* ctx = context.get();
    if (!ctx) {  // the document never opened: nothing to read
        post(OutlineReady);
        return;
    }
    // Declared after the context, so the document is dropped first when run returns.
    DocumentOwner doc(nullptr, {ctx});  // after the context: dropped before it
    doc = renderer_.openAnother(ctx, &abandon_);
    int count = 0;
    fz_var(count);
    if (doc) {
        // A count that fails leaves a document with no pages, so searches and links find nothing.
        fz_try(ctx) count = fz_count_pages(ctx, doc.get());
        fz_catch(ctx) count = 0;
    }
    {
        std::lock_guard lock(mutex_);
        pageCount_ = count;
        searchState_.pageCount = count;
    }
    if (!doc) {  // a document that did not open again offers nothing
        post(OutlineReady);
        return;
    }
    // Destinations of links, bookmarks and search are found through the page map from now on.
    PageMap pageMap(ctx, doc.get());
    // The outline a slice at a time, whenever the window asks for nothing: links and a search
    // go first, and a stop ends it between two entries.
    OutlineReader outline(ctx, doc.get(), &abandon_);
    traceMark("outline: reading");
    for (;;) {
        // A stop during the outline returns without setting the outline or posting OutlineReady.
        if (!serveRequests(ctx, doc.get(), false)) return;
        // step returns false once the reading is over, whether finished, refused or cut short.
        if (!outline.step(256)) break;
    }
    std::vector<OutlineEntry> entries;
    // A refused outline is published as no entries at all.
    if (outline.state() != OutlineReader::State::Refused) entries = outline.take();
    // Why an outline is not shown (too deep, stopped) or cut short, in the trace.
    std::string note = "outline: " + std::to_string(entries.size()) + " entries";
    if (!outline.note().empty()) note += ", " + outline.note();
    traceMark(note.c_str());
    {
        std::lock_guard lock(mutex_);
        outline_ = std::move(entries);
    }
    post(OutlineReady);
    // From here on the thread sleeps until asked and returns only when stopped.
    serveRequests(ctx, doc.get(), true);
}

// With wait false it returns true as soon as nothing is asked; in both modes false means stop.
bool NavigationWorker::serveRequests(fz_context* ctx, fz_document* doc, bool wait) {
    for (;;) {
        std::string text;
        int from = 0, generation = 0;
        {
            std::unique_lock lock(mutex_);
            if (wait) wake_.wait(lock, [&] { return stop_ || searchPending_ || !linkQueue_.empty() || !textQueue_.empty(); });
            if (stop_) return false;
            if (searchPending_) {
                searchPending_ = false;
                text = searchText_;
                from = searchFrom_;
                generation = searchGeneration_;
                // The page count is known by now, so the state reports it even if search ran
                // before counting.
                searchState_.pageCount = pageCount_;
            } else if (linkQueue_.empty() && textQueue_.empty()) {
                return true;  // nothing asked (only when not waiting)
            }
        }
        // A generation of zero stands for no search taken in this round.
        if (generation) {
            if (pageCount_ > 0) runSearch(ctx, doc, text, std::clamp(from, 0, pageCount_ - 1), generation);
            else {
                std::lock_guard lock(mutex_);
                searchState_.running = false;
            }
            // Posted after every search, even one that returned early, so the window sees its
            // final state.
            post(SearchProgress);
        } else if (!serveLinks(ctx, doc)) {
            serveText(ctx, doc);
        }
    }
}

}  // namespace folio::viewer
