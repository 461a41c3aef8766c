// Printing records each page's text a line at a time (readPage's byLine), so that drawing it
// in bands skips the lines outside each band. This checks, with the MuPDF build the viewer
// links, that it changes nothing drawn: every page of each document, drawn at a printer's
// resolution in bands, is the same pixels from either display list; and that the text was
// split (more text objects), or the check would prove nothing.
//
//   print_lines_check DOCUMENT...    exit 0 when every page matches
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "viewer/page_drawing_mupdf.h"
#include "viewer/print_plan.h"

using namespace folio::viewer;

namespace {

struct Counter {
    fz_device super;
    int texts;
};

// How many painted text objects the list holds.
int paintedTexts(fz_context* ctx, fz_display_list* list) {
    Counter* counter = fz_new_derived_device(ctx, Counter);
    counter->texts = 0;
    counter->super.fill_text = [](fz_context*, fz_device* dev, const fz_text*, fz_matrix, fz_colorspace*, const float*, float,
                                  fz_color_params) { ++reinterpret_cast<Counter*>(dev)->texts; };
    fz_run_display_list(ctx, list, &counter->super, fz_identity, fz_infinite_rect, nullptr);
    fz_close_device(ctx, &counter->super);
    int n = counter->texts;
    fz_drop_device(ctx, &counter->super);
    return n;
}

// The page drawn at 300 dpi in bands of `rows`, placed and banded as printing does it (no
// anti-aliasing), on paper of the page's own size.
std::vector<std::uint32_t> drawInBands(fz_context* ctx, fz_display_list* list, fz_rect bounds, int rows, int* w, int* h) {
    const double pageW = bounds.x1 - bounds.x0, pageH = bounds.y1 - bounds.y0;
    const PagePlacement p = placePage(pageW, pageH, static_cast<int>(pageW * 300 / 72), static_cast<int>(pageH * 300 / 72), 300, 300);
    *w = p.width;
    *h = p.height;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(p.width) * p.height, 0xFFFFFFFFu);
    for (const Band& b : bandsFor(p.width, p.height, static_cast<std::size_t>(p.width) * 4 * rows))
        if (!drawWithMatrix(ctx, list, matrixOf(bandTransform(p, bounds.x0, bounds.y0, b.top)), p.width, b.height,
                            pixels.data() + static_cast<std::size_t>(b.top) * p.width, nullptr))
            return {};
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx || argc < 2) return 2;
    fz_register_document_handlers(ctx);
    fz_set_aa_level(ctx, 0);
    int failures = 0, split = 0;
    for (int a = 1; a < argc; ++a) {
        fz_document* doc = nullptr;
        fz_var(doc);
        fz_try(ctx) doc = fz_open_document(ctx, argv[a]);
        fz_catch(ctx) {
            std::printf("%s: cannot open\n", argv[a]);
            return 1;
        }
        const int pages = fz_count_pages(ctx, doc);
        for (int i = 0; i < pages; ++i) {
            fz_display_list *whole = nullptr, *lines = nullptr;
            fz_rect bounds{}, same{};
            const bool read = readPage(ctx, doc, i, &whole, &bounds, nullptr) && readPage(ctx, doc, i, &lines, &same, nullptr, true);
            int w = 0, h = 0;
            std::vector<std::uint32_t> a1, a2;
            if (read) {
                a1 = drawInBands(ctx, whole, bounds, 97, &w, &h);
                a2 = drawInBands(ctx, lines, bounds, 97, &w, &h);
            }
            std::size_t differ = 0;
            for (std::size_t k = 0; k < a1.size() && k < a2.size(); ++k) differ += a1[k] != a2[k];
            int texts = read ? paintedTexts(ctx, whole) : 0, lineTexts = read ? paintedTexts(ctx, lines) : 0;
            std::printf("%s page %d: %dx%d, %zu pixels differ, %d text objects recorded as %d\n", argv[a], i + 1, w, h,
                        differ, texts, lineTexts);
            if (!read || a1.empty() || a1.size() != a2.size() || differ) ++failures;
            if (lineTexts > texts) ++split;
            fz_drop_display_list(ctx, whole);
            fz_drop_display_list(ctx, lines);
        }
        fz_drop_document(ctx, doc);
    }
    fz_drop_context(ctx);
    if (!split) std::printf("no page's text was split: the documents do not show the splitting\n");
    return failures || !split ? 1 : 0;
}
