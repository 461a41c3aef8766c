#include "viewer/page_text_mupdf.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace folio::viewer {

bool readPageChars(fz_context* ctx, fz_document* doc, int index, fz_cookie* cookie, PageChars* out) {
    fz_page* page = nullptr;
    fz_stext_page* stext = nullptr;
    fz_device* device = nullptr;
    fz_rect b{};
    bool read = false;
    fz_var(page);
    fz_var(stext);
    fz_var(device);
    fz_var(read);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, index);
        b = fz_bound_page(ctx, page);
        // As fz_new_stext_page_from_page reads the text, but with a cookie: a stop need not
        // wait for the rest of a heavy page.
        fz_stext_options options{};
        stext = fz_new_stext_page(ctx, b);
        device = fz_new_stext_device(ctx, stext, &options);
        fz_run_page_contents(ctx, page, device, fz_identity, cookie);
        fz_close_device(ctx, device);
        read = !cookie || !cookie->abort;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) read = false;
    if (read) try {
        // C++ containers only outside MuPDF's error handling: walking the page calls nothing
        // that can fail in MuPDF.
        std::vector<RawLine> lines;
        for (fz_stext_block* block = stext->first_block; block; block = block->next) {
            if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
            for (fz_stext_line* l = block->u.t.first_line; l; l = l->next) {
                RawLine line;
                for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                    fz_rect r = fz_rect_from_quad(ch->quad);
                    line.push_back(TextChar{static_cast<char32_t>(ch->c), PointRect{r.x0 - b.x0, r.y0 - b.y0, r.x1 - b.x0, r.y1 - b.y0}});
                }
                lines.push_back(std::move(line));
            }
        }
        *out = orderPage(lines);
    } catch (...) {
        fz_drop_stext_page(ctx, stext);
        throw;
    }
    fz_drop_stext_page(ctx, stext);
    return read;
}

}  // namespace folio::viewer
