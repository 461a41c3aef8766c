#include "viewer/page_drawing_mupdf.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <cmath>
#include <mutex>

namespace folio::viewer {

namespace {

// Latin letters and digits that a Chinese, Japanese or Korean font's face lacks. MuPDF
// draws a font the document does not embed from the one face the system gave for its script
// and has no second face to take a missing glyph from: with a face that has no Latin letters
// (Droid Sans Fallback, when it is the only Chinese face under Wine) every letter and digit
// of such a font would come out as the face's missing-glyph box. Those characters are drawn
// from MuPDF's own Latin faces instead, at the place and size the document gives them.
bool takesLatinFallback(const fz_text_span* span) {
    const fz_font_flags_t* flags = fz_font_flags(span->font);
    return flags && flags->ft_substitute && flags->cjk && span->wmode == 0;
}

bool missingLatin(const fz_text_item& item) { return item.gid == 0 && item.ucs > 0x20 && item.ucs < 0x2000; }

void showGlyph(fz_context* ctx, fz_text* out, const fz_text_span* span, fz_font* font, const fz_text_item& item, int gid) {
    fz_matrix trm = span->trm;
    trm.e = item.x;
    trm.f = item.y;
    fz_show_glyph(ctx, out, font, trm, gid, item.ucs, span->wmode, span->bidi_level,
                  static_cast<fz_bidi_direction>(span->markup_dir), static_cast<fz_text_language>(span->language));
}

// Adds one span's glyphs to `out`, each missing Latin one from MuPDF's Latin face of the style.
void addSpan(fz_context* ctx, fz_text* out, const fz_text_span* span) {
    fz_font* latin = nullptr;
    fz_var(latin);
    fz_try(ctx) {
        if (takesLatinFallback(span)) {
            const bool serif = fz_font_is_serif(ctx, span->font), bold = fz_font_is_bold(ctx, span->font);
            latin = fz_new_base14_font(ctx, serif ? (bold ? "Times-Bold" : "Times-Roman") : (bold ? "Helvetica-Bold" : "Helvetica"));
        }
        for (int i = 0; i < span->len; ++i) {
            const fz_text_item& item = span->items[i];
            const int gid = latin && missingLatin(item) ? fz_encode_character(ctx, latin, item.ucs) : 0;
            if (gid > 0) showGlyph(ctx, out, span, latin, item, gid);
            else showGlyph(ctx, out, span, span->font, item, item.gid);
        }
    }
    fz_always(ctx) fz_drop_font(ctx, latin);
    fz_catch(ctx) fz_rethrow(ctx);
}

void addSpans(fz_context* ctx, fz_text* out, const fz_text* text) {
    for (const fz_text_span* span = text->head; span; span = span->next) addSpan(ctx, out, span);
}

// The text with its missing Latin glyphs taken from MuPDF's Latin face; null when nothing is
// missing (the text is used as it is).
fz_text* withLatinGlyphs(fz_context* ctx, const fz_text* text) {
    bool missing = false;
    for (const fz_text_span* span = text->head; span && !missing; span = span->next)
        if (takesLatinFallback(span))
            for (int i = 0; i < span->len && !missing; ++i) missing = missingLatin(span->items[i]);
    if (!missing) return nullptr;
    fz_text* out = fz_new_text(ctx);
    fz_try(ctx) addSpans(ctx, out, text);
    fz_catch(ctx) {
        fz_drop_text(ctx, out);
        fz_rethrow(ctx);
    }
    return out;
}

// The list device's own text functions, which the ones below hand the text on to: the same
// for every list device.
struct TextFunctions {
    decltype(fz_device::fill_text) fill;
    decltype(fz_device::stroke_text) stroke;
    decltype(fz_device::clip_text) clip;
    decltype(fz_device::clip_stroke_text) clipStroke;
    decltype(fz_device::ignore_text) ignore;
};
TextFunctions listText;

// Calls `pass` with the text as it is to be recorded, dropping a rewritten one afterwards.
template <typename Pass>
void recordText(fz_context* ctx, const fz_text* text, Pass pass) {
    fz_text* rewritten = withLatinGlyphs(ctx, text);
    fz_try(ctx) pass(rewritten ? rewritten : text);
    fz_always(ctx) fz_drop_text(ctx, rewritten);
    fz_catch(ctx) fz_rethrow(ctx);
}

// Calls `pass` with each line of horizontal text as a text of its own (the whole text when it
// is one line, or not horizontal). A page drawn in bands, as printing draws it, costs MuPDF
// every glyph of a text object for each band the object reaches, drawn or not: a page set
// as one text object (as many are) cost its whole text in every band, a third of printing's
// drawing. Recorded a line at a time, each band skips the lines outside it. Only text that
// is painted is split: a clip is one object, whose parts would clip each other.
template <typename Pass>
void forEachLine(fz_context* ctx, const fz_text* text, Pass pass) {
    const fz_text_item* first = nullptr;
    bool lines = false;
    for (const fz_text_span* span = text->head; span; span = span->next) {
        if (span->wmode != 0 || span->trm.b != 0 || span->trm.c != 0) return pass(text);
        const float height = fz_matrix_expansion(span->trm);
        for (int i = 0; i < span->len; ++i) {
            if (!first) first = &span->items[i];
            lines = lines || std::abs(span->items[i].y - first->y) > height;
        }
    }
    if (!lines) return pass(text);
    fz_text* line = nullptr;
    fz_var(line);
    fz_try(ctx) {
        float lineY = 0;
        for (const fz_text_span* span = text->head; span; span = span->next) {
            const float height = fz_matrix_expansion(span->trm);
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item& item = span->items[i];
                if (line && std::abs(item.y - lineY) > height) {
                    pass(line);
                    fz_drop_text(ctx, line);
                    line = nullptr;
                }
                if (!line) {
                    line = fz_new_text(ctx);
                    lineY = item.y;
                }
                showGlyph(ctx, line, span, span->font, item, item.gid);
            }
        }
        if (line) pass(line);
    }
    fz_always(ctx) fz_drop_text(ctx, line);
    fz_catch(ctx) fz_rethrow(ctx);
}

// Makes a list device record text with the missing Latin glyphs filled in, and with
// `byLine` painted text a line at a time.
void fillInLatinGlyphs(fz_device* device, bool byLine) {
    static std::once_flag once;
    std::call_once(once, [&] {
        listText = {device->fill_text, device->stroke_text, device->clip_text, device->clip_stroke_text, device->ignore_text};
    });
    if (byLine) {
        device->fill_text = [](fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                               const float* color, float alpha, fz_color_params params) {
            recordText(ctx, text, [&](const fz_text* t) {
                forEachLine(ctx, t, [&](const fz_text* l) { listText.fill(ctx, dev, l, ctm, cs, color, alpha, params); });
            });
        };
        device->stroke_text = [](fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                                 fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
            recordText(ctx, text, [&](const fz_text* t) {
                forEachLine(ctx, t, [&](const fz_text* l) { listText.stroke(ctx, dev, l, stroke, ctm, cs, color, alpha, params); });
            });
        };
    } else {
        device->fill_text = [](fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                               const float* color, float alpha, fz_color_params params) {
            recordText(ctx, text, [&](const fz_text* t) { listText.fill(ctx, dev, t, ctm, cs, color, alpha, params); });
        };
        device->stroke_text = [](fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                                 fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
            recordText(ctx, text, [&](const fz_text* t) { listText.stroke(ctx, dev, t, stroke, ctm, cs, color, alpha, params); });
        };
    }
    device->clip_text = [](fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
        recordText(ctx, text, [&](const fz_text* t) { listText.clip(ctx, dev, t, ctm, scissor); });
    };
    device->clip_stroke_text = [](fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                                  fz_matrix ctm, fz_rect scissor) {
        recordText(ctx, text, [&](const fz_text* t) { listText.clipStroke(ctx, dev, t, stroke, ctm, scissor); });
    };
    device->ignore_text = [](fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
        recordText(ctx, text, [&](const fz_text* t) { listText.ignore(ctx, dev, t, ctm); });
    };
}

}  // namespace

// Reads one page into a display list (its drawing instructions, independent of scale) and
// its bounds. False when the page cannot be read; `list` is set either way (maybe null).
bool readPage(fz_context* ctx, fz_document* doc, int index, fz_display_list** list, fz_rect* bounds, fz_cookie* cookie,
              bool byLine) {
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
        fillInLatinGlyphs(device, byLine);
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
