#include "viewer/page_drawing_mupdf.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace folio::viewer {

// Reads one page into a display list (its drawing instructions, independent of scale) and
// its bounds. False when the page cannot be read; `list` is set either way (maybe null).
bool readPage(fz_context* ctx, fz_document* doc, int index, fz_display_list** list, fz_rect* bounds, fz_cookie* cookie) {
    fz_page* page = nullptr;
    fz_device* device = nullptr;
    fz_display_list* made = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(device);
    fz_var(made);
    fz_var(ok);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, index);
        *bounds = fz_bound_page(ctx, page);
        made = fz_new_display_list(ctx, *bounds);
        device = fz_new_list_device(ctx, made);
        fz_run_page(ctx, page, device, fz_identity, cookie);
        fz_close_device(ctx, device);
        ok = true;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) ok = false;
    *list = made;
    return ok;
}

// Draws the part `rect` (page pixels) of a page's display list into `pixels` (opaque white,
// rect's size), at the request's scale and turn.
bool drawInto(fz_context* ctx, fz_display_list* list, const fz_rect& bounds, const TileRequest& request, PixelRect rect,
              std::uint32_t* pixels, fz_cookie* cookie) {
    // Turned about the origin, moved back to start at (0, 0), then scaled along the shown
    // page's own width and height.
    const fz_matrix turn = fz_rotate(static_cast<float>(request.id.rotation));
    const fz_rect turnedBounds = fz_transform_rect(bounds, turn);
    fz_matrix ctm = fz_concat(turn, fz_translate(-turnedBounds.x0, -turnedBounds.y0));
    ctm = fz_concat(ctm, fz_scale(request.scaleX, request.scaleY));
    ctm = fz_concat(ctm, fz_translate(-static_cast<float>(rect.left), -static_cast<float>(rect.top)));
    return drawWithMatrix(ctx, list, ctm, rect.width(), rect.height(), pixels, cookie, request.id.night);
}

// Only plain values here: MuPDF's error jump passes over no destructor.
bool drawWithMatrix(fz_context* ctx, fz_display_list* list, const fz_matrix& ctm, int w, int h, std::uint32_t* pixels,
                    fz_cookie* cookie, bool night) {
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    bool ok = false;
    fz_var(pixmap);
    fz_var(device);
    fz_var(ok);
    fz_try(ctx) {
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), w, h, nullptr, 1, w * 4, reinterpret_cast<unsigned char*>(pixels));
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        fz_run_display_list(ctx, list, device, ctm, fz_make_rect(0, 0, static_cast<float>(w), static_cast<float>(h)), cookie);
        fz_close_device(ctx, device);
        // Light for dark with each colour's hue kept: photographs stay recognisable.
        if (night) fz_invert_pixmap_luminance(ctx, pixmap);
        ok = true;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);  // the pixels stay the caller's
    }
    fz_catch(ctx) ok = false;
    return ok;
}

}  // namespace folio::viewer
