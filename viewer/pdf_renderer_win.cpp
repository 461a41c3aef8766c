#include "viewer/pdf_renderer_win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/text.h"
#include "viewer/startup_trace_win.h"
#include "viewer/viewer_texts.h"
#include "viewer/windows_fonts_win.h"

namespace folio::viewer {

namespace {

// Rendered pages kept for scrolling back and zooming: about 40 full-screen pages.
constexpr std::size_t kCacheBudget = 160u * 1024u * 1024u;

fz_font* loadFirst(fz_context* ctx, const std::vector<FontFile>& files, const char* name) {
    for (const auto& file : files) {
        fz_font* font = nullptr;
        fz_var(font);
        fz_try(ctx) font = fz_new_font_from_file(ctx, name, file.path.c_str(), file.index, 0);
        fz_catch(ctx) font = nullptr;
        if (font) return font;
    }
    return nullptr;
}

fz_font* loadSystemFont(fz_context* ctx, const char* name, int bold, int italic, int needsExactMetrics) {
    (void)needsExactMetrics;  // a Windows face is nearer to the named one than a substitute
    if (!name || isBase14Name(name)) return nullptr;
    return loadFirst(ctx, fontFilesFor(installedFonts(), name, bold != 0, italic != 0), name);
}

// Font data read from Windows for a face without a listed file, kept for the process:
// MuPDF's buffers point into it.
struct FaceData {
    std::vector<unsigned char> bytes;
    int index = 0;
};

const FaceData* faceData(const std::string& face) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<FaceData>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(face);
    if (it == cache.end()) {
        auto data = std::make_unique<FaceData>();
        if (!fontDataOfFace(face, &data->bytes, &data->index)) data.reset();
        it = cache.emplace(face, std::move(data)).first;
    }
    return it->second.get();
}

// Any installed face that covers the script, found by what it covers, not by its name:
// Chinese text still reads on a system without SimSun, YaHei or SimHei.
fz_font* loadScriptFont(fz_context* ctx, const char* name, int ordering) {
    static std::mutex mutex;
    static std::map<int, std::vector<std::string>> facesByScript;
    std::vector<std::string> faces;
    {
        std::lock_guard lock(mutex);
        auto it = facesByScript.find(ordering);
        if (it == facesByScript.end()) it = facesByScript.emplace(ordering, facesCoveringScript(ordering)).first;
        faces = it->second;
    }
    for (const auto& face : faces) {
        if (const FontFile* file = fileOfFace(installedFonts(), face))
            if (fz_font* font = loadFirst(ctx, {*file}, name)) {
                traceMark(("fonts: script font " + face + " from its file").c_str());
                return font;
            }
        const FaceData* data = faceData(face);
        if (!data) continue;
        fz_font* font = nullptr;
        fz_buffer* buffer = nullptr;
        fz_var(font);
        fz_var(buffer);
        fz_try(ctx) {
            buffer = fz_new_buffer_from_shared_data(ctx, data->bytes.data(), data->bytes.size());
            font = fz_new_font_from_buffer(ctx, name, buffer, data->index, 0);
        }
        fz_always(ctx) fz_drop_buffer(ctx, buffer);
        fz_catch(ctx) font = nullptr;
        if (font) {
            traceMark(("fonts: script font " + face).c_str());
            return font;
        }
    }
    return nullptr;
}

fz_font* loadSystemCjkFont(fz_context* ctx, const char* name, int ordering, int serif) {
    static_assert(int(CjkOrdering::Cns) == FZ_ADOBE_CNS && int(CjkOrdering::Gb) == FZ_ADOBE_GB &&
                  int(CjkOrdering::Japan) == FZ_ADOBE_JAPAN && int(CjkOrdering::Korea) == FZ_ADOBE_KOREA);
    const char* fontName = name ? name : "CJK";
    if (fz_font* font = loadFirst(ctx, cjkFontFilesFor(installedFonts(), name ? name : "", ordering, serif != 0), fontName))
        return font;
    return loadScriptFont(ctx, fontName, ordering);
}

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

void installWindowsFontLoader(fz_context* ctx) {
    fz_install_load_system_font_funcs(ctx, loadSystemFont, loadSystemCjkFont, nullptr);
}

// ---------------------------------------------------------------- renderer

PdfRenderer::PdfRenderer(HWND notify, UINT message) : notify_(notify), message_(message) {
    thread_ = std::thread([this] {
        {
            std::lock_guard lock(mutex_);
            running_ = true;
        }
        wake_.notify_all();
        run();
    });
    // A new thread starts only once it holds the loader lock, and loading a DLL holds it:
    // the caller is about to load user32, which would keep MuPDF from starting until then.
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return running_; });
}

PdfRenderer::~PdfRenderer() {
    stop();
    if (thread_.joinable()) thread_.join();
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

void PdfRenderer::firstView(int viewWidth, int viewHeight) {
    {
        std::lock_guard lock(mutex_);
        hintWidth_ = viewWidth;
        hintHeight_ = viewHeight;
    }
    wake_.notify_all();
}

void PdfRenderer::setNotify(HWND notify, UINT message) {
    std::lock_guard lock(mutex_);
    notify_ = notify;
    message_ = message;
    if (opened_) PostMessageW(notify_, message_, Opened, 0);
    if (openFailed_) PostMessageW(notify_, message_, OpenFailed, 0);
}

void PdfRenderer::post(Event event, LPARAM lp) {
    std::lock_guard lock(mutex_);
    if (event == Opened) opened_ = true;
    if (event == OpenFailed) openFailed_ = true;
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

std::string PdfRenderer::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void PdfRenderer::request(float pixelsPerPoint, const std::vector<int>& order) {
    {
        std::lock_guard lock(mutex_);
        // A page being drawn at another scale is no longer wanted: stop it.
        if (abortFlag_ && std::fabs(pixelsPerPoint - wantedScale_) > 1e-4f) *abortFlag_ = 1;
        wantedScale_ = pixelsPerPoint;
        wanted_ = order;
    }
    wake_.notify_all();
}

std::shared_ptr<const RenderedPage> PdfRenderer::find(int index, float pixelsPerPoint, bool* exact) const {
    std::lock_guard lock(mutex_);
    std::shared_ptr<const RenderedPage> best;
    float bestDistance = 1e9f;
    for (const auto& page : cache_) {
        if (page->index != index) continue;
        float d = std::fabs(page->pixelsPerPoint - pixelsPerPoint);
        if (d < 1e-4f) {
            if (exact) *exact = true;
            return page;
        }
        if (d < bestDistance) {
            bestDistance = d;
            best = page;
        }
    }
    if (exact) *exact = false;
    return best;
}

void PdfRenderer::store(std::shared_ptr<RenderedPage> page) {
    std::lock_guard lock(mutex_);
    cacheBytes_ += page->pixels.size() * 4;
    cache_.push_front(std::move(page));
    while (cacheBytes_ > kCacheBudget && cache_.size() > 1) {
        cacheBytes_ -= cache_.back()->pixels.size() * 4;
        cache_.pop_back();
    }
}

void PdfRenderer::renderOne(fz_context* ctx, fz_document* doc, fz_display_list* firstPage, int index, float ppp) {
    fz_cookie cookie{};
    {
        std::lock_guard lock(mutex_);
        abortFlag_ = &cookie.abort;
        if (stop_) return;
    }
    auto page = std::make_shared<RenderedPage>();
    page->index = index;
    page->pixelsPerPoint = ppp;
    fz_page* fzPage = nullptr;
    fz_device* device = nullptr;
    fz_pixmap* pixmap = nullptr;
    PageSize size;
    bool ok = false;
    fz_var(fzPage);
    fz_var(device);
    fz_var(pixmap);
    fz_try(ctx) {
        fz_display_list* list = index == 0 ? firstPage : nullptr;
        if (!list) fzPage = fz_load_page(ctx, doc, index);
        fz_rect bounds = list ? fz_bound_display_list(ctx, list) : fz_bound_page(ctx, fzPage);
        size = {bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
        fz_matrix ctm = fz_scale(ppp, ppp);
        fz_irect box = fz_round_rect(fz_transform_rect(bounds, ctm));
        page->width = std::max(1, box.x1 - box.x0);
        page->height = std::max(1, box.y1 - box.y0);
        box.x1 = box.x0 + page->width;
        box.y1 = box.y0 + page->height;
        // Drawn as MuPDF draws a page by itself (opaque, on white), then widened to the
        // 32-bit rows that Windows draws fastest.
        pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_bgr(ctx), box, nullptr, 0);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        if (list) fz_run_display_list(ctx, list, device, ctm, fz_infinite_rect, &cookie);
        else fz_run_page(ctx, fzPage, device, ctm, &cookie);
        fz_close_device(ctx, device);
        page->pixels.resize(static_cast<std::size_t>(page->width) * page->height);
        const unsigned char* samples = fz_pixmap_samples(ctx, pixmap);
        std::ptrdiff_t stride = fz_pixmap_stride(ctx, pixmap);
        for (int y = 0; y < page->height; ++y) {
            const unsigned char* src = samples + y * stride;
            std::uint32_t* dst = page->pixels.data() + static_cast<std::size_t>(y) * page->width;
            for (int x = 0; x < page->width; ++x, src += 3)
                dst[x] = 0xFF000000u | (std::uint32_t(src[2]) << 16) | (std::uint32_t(src[1]) << 8) | src[0];
        }
        ok = !cookie.abort;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, fzPage);
    }
    fz_catch(ctx) {
        // A page that cannot be drawn stays white; the others still show.
        ok = !cookie.abort;
    }
    {
        std::lock_guard lock(mutex_);
        abortFlag_ = nullptr;
        if (index < static_cast<int>(sizes_.size()) && size.width > 0 && size.height > 0) sizes_[index] = size;
    }
    if (!ok) return;
    store(std::move(page));
    post(PageReady, index);
}

void PdfRenderer::run() {
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || openAsked_; });
        if (stop_) return;
    }
    traceMark("renderer: open asked");
    ContextOwner context(fz_new_context(nullptr, &mupdfLocking, FZ_STORE_DEFAULT));
    fz_context* ctx = context.get();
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
    DisplayListOwner firstPage(nullptr, {ctx});  // page 1, read ahead of the window's sizes
    fz_stream* stream = nullptr;
    fz_var(doc);
    fz_var(firstPage);
    fz_var(stream);
    int count = 0;
    fz_var(count);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        stream = openDocumentStream(ctx, document_, &stopping_);
        doc.reset(fz_open_document_with_stream(ctx, "application/pdf", stream));
        traceMark("renderer: document open");
        if (fz_needs_password(ctx, doc.get())) fz_throw(ctx, FZ_ERROR_GENERIC, "%s", narrow(text(Text::PasswordProtected)).c_str());
        count = fz_count_pages(ctx, doc.get());
        traceMark("renderer: pages counted");
        if (count <= 0) fz_throw(ctx, FZ_ERROR_GENERIC, "%s", narrow(text(Text::NoPages)).c_str());
        // Page 1 is read into a display list now: the scale of the first view is known
        // only once the window's sizes are (user32 may still be loading), and what is
        // left to do then is drawing the list, not reading the page.
        fz_page* first = fz_load_page(ctx, doc.get(), 0);
        fz_rect b = fz_bound_page(ctx, first);
        fz_try(ctx) firstPage.reset(fz_new_display_list_from_page(ctx, first));
        fz_always(ctx) fz_drop_page(ctx, first);
        fz_catch(ctx) firstPage.reset();  // drawn from the page itself later
        traceMark("renderer: page 1 read");
        PageSize size{b.x1 - b.x0, b.y1 - b.y0};
        if (!(size.width > 0 && size.height > 0)) size = PageSize{};
        std::lock_guard lock(mutex_);
        sizes_.assign(static_cast<std::size_t>(count), size);
    }
    fz_always(ctx) fz_drop_stream(ctx, stream);  // the document holds its own reference
    fz_catch(ctx) {
        std::string message = fz_caught_message(ctx);
        // All of MuPDF goes before the window hears of the failure.
        firstPage.reset();
        doc.reset();
        context.reset();
        {
            std::lock_guard lock(mutex_);
            error_ = message;
        }
        post(OpenFailed, 0);
        return;
    }
    {
        ContextOwner worker(fz_clone_context(ctx));
        std::lock_guard lock(mutex_);
        workerContext_ = std::move(worker);
    }
    post(Opened, 0);

    int sizesDone = 1;  // page sizes are read while nothing else is wanted
    for (;;) {
        int next = -1;
        float scale = 0;
        {
            std::unique_lock lock(mutex_);
            auto firstViewDue = [&] { return hintWidth_ > 0 && hintHeight_ > 0 && wantedScale_ == 0; };
            wake_.wait(lock, [&] { return stop_ || !wanted_.empty() || firstViewDue() || (sizesWanted_ && sizesDone < count); });
            if (stop_) break;
            if (firstViewDue()) {
                // The first view, unless the window has asked already: fit width, from the top.
                PageLayout first;
                first.setPages(sizes_);
                first.setZoom(first.fitWidthZoom(hintWidth_));
                first.setViewWidth(hintWidth_);
                auto [from, to] = first.visiblePages(0, hintHeight_);
                for (int i = from; from >= 0 && i <= to; ++i) wanted_.push_back(i);
                wantedScale_ = first.pixelsPerPoint();
                char text[128];
                std::snprintf(text, sizeof text, "renderer: first view %dx%d at %.6f, pages %d-%d", hintWidth_, hintHeight_,
                              wantedScale_, from, to);
                traceMark(text);
            }
            while (!wanted_.empty()) {
                int candidate = wanted_.front();
                wanted_.erase(wanted_.begin());
                if (candidate < 0 || candidate >= count) continue;
                bool cached = false;
                for (const auto& p : cache_)
                    if (p->index == candidate && std::fabs(p->pixelsPerPoint - wantedScale_) < 1e-4f) cached = true;
                if (!cached) {
                    next = candidate;
                    scale = wantedScale_;
                    break;
                }
            }
        }
        if (next >= 0) {
            traceMark("renderer: drawing a page");
            renderOne(ctx, doc.get(), firstPage.get(), next, scale);
            traceMark("renderer: page drawn");
            continue;
        }
        if (sizesDone < count && sizesWanted()) {
            // A batch at a time, so that a new request is served soon.
            int end = std::min(count, sizesDone + 25);
            std::vector<std::pair<int, PageSize>> found;
            for (int i = sizesDone; i < end && !stopping_; ++i) {
                PageSize found1;
                if (boundPage(ctx, doc.get(), i, &found1)) found.push_back({i, found1});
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
    firstPage.reset();
    doc.reset();
    {
        std::lock_guard lock(mutex_);
        workerContext_.reset();  // never taken: the navigation did not start
    }
}

ContextOwner PdfRenderer::takeWorkerContext() {
    std::lock_guard lock(mutex_);
    return std::move(workerContext_);
}

DocumentOwner PdfRenderer::openAnother(fz_context* ctx, const std::atomic<bool>* stop) const {
    DocumentRegion region;
    {
        std::lock_guard lock(mutex_);
        region = document_;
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
    }
    fz_always(ctx) fz_drop_stream(ctx, stream);  // the document holds its own reference
    fz_catch(ctx) doc = nullptr;
    return DocumentOwner(doc, {ctx});
}

}  // namespace folio::viewer
