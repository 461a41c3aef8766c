/*
 * Each deleter hands the pointer to MuPDF's matching drop function, an object's in the context the
 * deleter holds.
 */
#include "viewer/mupdf_objects_win.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace folio::viewer {

void ContextDrop::operator()(fz_context* ctx) const { fz_drop_context(ctx); }

template <> void DropIn<fz_document>::operator()(fz_document* object) const { fz_drop_document(ctx, object); }

template <> void DropIn<fz_display_list>::operator()(fz_display_list* object) const {
    fz_drop_display_list(ctx, object);
}

}  // namespace folio::viewer
