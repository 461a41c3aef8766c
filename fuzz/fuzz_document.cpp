// What the viewer does with a whole document, through the same MuPDF and the viewer's own
// code over it: the document stored as in an output (transformed) and read back through the
// region stream, its pages counted and laid out, the outline read to the end, the links of
// page 1 resolved, the text of page 1 searched, and tiles drawn at the first view's scale and
// at the largest zoom. A crash, a sanitizer report or an allocation past the limit of
// scripts/fuzz.sh is a finding.
#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "viewer/document_stream_mupdf.h"
#include "viewer/outline_mupdf.h"
#include "viewer/page_drawing_mupdf.h"
#include "viewer/page_layout.h"
#include "viewer/page_tiles.h"

using namespace folio::viewer;

namespace {

struct Stored {
    std::vector<unsigned char> bytes;
};

long readStored(void* source, std::uint64_t at, unsigned char* buffer, std::size_t n) {
    const auto& bytes = static_cast<Stored*>(source)->bytes;
    if (at > bytes.size()) return -1;
    std::size_t got = std::min<std::size_t>(n, bytes.size() - static_cast<std::size_t>(at));
    std::copy_n(bytes.data() + at, got, buffer);
    return static_cast<long>(got);
}

fz_context* context() {
    // A small store: the fuzzer's memory limit stands for the machine's.
    static fz_context* ctx = [] {
        fz_context* c = fz_new_context(nullptr, nullptr, 32u << 20);
        fz_register_document_handlers(c);
        fz_set_warning_callback(c, [](void*, const char*) {}, nullptr);
        fz_set_error_callback(c, [](void*, const char*) {}, nullptr);
        return c;
    }();
    return ctx;
}

// The page sizes the layout gets: as the renderer reads them, a page that cannot be read
// keeping the size of page 1.
std::vector<PageSize> pageSizes(fz_context* ctx, fz_document* doc, int count) {
    std::vector<PageSize> sizes;
    for (int i = 0; i < std::min(count, 16); ++i) {
        fz_page* page = nullptr;
        fz_rect b{};
        fz_var(page);
        fz_try(ctx) {
            page = fz_load_page(ctx, doc, i);
            b = fz_bound_page(ctx, page);
        }
        fz_always(ctx) fz_drop_page(ctx, page);
        fz_catch(ctx) b = fz_rect{};
        sizes.push_back(b.x1 > b.x0 && b.y1 > b.y0 ? PageSize{b.x1 - b.x0, b.y1 - b.y0} : PageSize{});
    }
    return sizes;
}

void drawTiles(fz_context* ctx, fz_document* doc, const std::vector<TileRequest>& tiles) {
    std::vector<std::uint32_t> pixels;
    int drawn = 0;
    for (const TileRequest& t : tiles) {
        if (++drawn > 3) break;
        PixelRect r = TileGrid::of(t.id.pageWidth, t.id.pageHeight).rect(t.id.column, t.id.row);
        fz_display_list* list = nullptr;
        fz_rect bounds{};
        fz_cookie cookie{};
        if (readPage(ctx, doc, t.id.page, &list, &bounds, &cookie) && r.width() > 0 && r.height() > 0) {
            pixels.assign(static_cast<std::size_t>(r.width()) * r.height(), 0xFFFFFFFFu);
            drawInto(ctx, list, bounds, t, r, pixels.data(), &cookie);
        }
        fz_drop_display_list(ctx, list);
    }
}

void searchPageOne(fz_context* ctx, fz_document* doc) {
    fz_stext_page* text = nullptr;
    fz_quad quads[64];
    int marks[64];
    fz_var(text);
    fz_try(ctx) {
        text = fz_new_stext_page_from_page_number(ctx, doc, 0, nullptr);
        fz_search_stext_page(ctx, text, "the", marks, quads, 64);
    }
    fz_always(ctx) fz_drop_stext_page(ctx, text);
    fz_catch(ctx) {}
}

void linksOfPageOne(fz_context* ctx, fz_document* doc, PageOrigins& origins) {
    fz_page* page = nullptr;
    fz_link* links = nullptr;
    fz_var(page);
    fz_var(links);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, 0);
        links = fz_load_links(ctx, page);
    }
    fz_catch(ctx) {}
    for (fz_link* l = links; l; l = l->next) {
        float x = 0, y = 0;
        if (l->uri && !fz_is_external_link(ctx, l->uri)) resolveTarget(ctx, doc, l->uri, &x, &y, origins);
    }
    fz_drop_link(ctx, links);
    fz_drop_page(ctx, page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fz_context* ctx = context();
    auto* stored = new Stored{std::vector<unsigned char>(data, data + size)};
    untransformAt(stored->bytes.data(), stored->bytes.size(), 0);  // the same XOR stores it
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    int count = 0;
    fz_var(stream);
    fz_var(doc);
    fz_var(count);
    fz_try(ctx) {
        stream = openRegionStream(ctx, stored->bytes.size(), readStored, [](void* s) { delete static_cast<Stored*>(s); },
                                  stored, nullptr);
        doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
        count = fz_needs_password(ctx, doc) ? 0 : fz_count_pages(ctx, doc);
    }
    fz_always(ctx) fz_drop_stream(ctx, stream);
    fz_catch(ctx) count = 0;
    if (doc && count > 0) {
        PageOrigins origins;
        {
            PageMap map(ctx, doc);
            OutlineReader outline(ctx, doc, nullptr);
            while (outline.step(256)) {}
            std::vector<OutlineEntry> entries = outline.take();
            for (const OutlineEntry& e : entries)
                if (e.page >= count || e.level < 0 || e.level >= OutlineReader::kMaxLevels) __builtin_trap();
            linksOfPageOne(ctx, doc, origins);
        }
        searchPageOne(ctx, doc);
        PageLayout layout;
        layout.setPages(pageSizes(ctx, doc, count));
        layout.setViewWidth(800);
        layout.setZoom(layout.fitWidthZoom(800));
        drawTiles(ctx, doc, tilesForView(layout, 0, 0, 800, 600, false));
        layout.setZoom(PageLayout::kMaxZoom);
        PixelRect p = layout.pageRect(0);
        drawTiles(ctx, doc, tilesForView(layout, p.left + p.width() / 2, p.top + p.height() / 2, 800, 600, false));
    }
    fz_drop_document(ctx, doc);
    return 0;
}
