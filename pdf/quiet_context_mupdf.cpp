/*
 * Makes contexts for the converter whose warning and error callbacks drop every message unread.
 */
#include "pdf/quiet_context.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace folio {

namespace {
void quiet(void*, const char*) {}
}  // namespace

fz_context* newQuietContext() {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return nullptr;
    fz_set_warning_callback(ctx, quiet, nullptr);
    fz_set_error_callback(ctx, quiet, nullptr);
    return ctx;
}

}  // namespace folio
