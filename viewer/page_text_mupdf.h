#pragma once
// A page's text as MuPDF's structured text gives it, put into reading order
// (text_selection.h): what both the search and the selection read, on the navigation's
// worker thread.
extern "C" {
#include <mupdf/fitz.h>
}

#include "viewer/text_selection.h"

namespace folio::viewer {

// The characters of page `index` in points from the page's top-left; false when the page
// cannot be read or its reading was aborted through the cookie.
bool readPageChars(fz_context* ctx, fz_document* doc, int index, fz_cookie* cookie, PageChars* out);

}  // namespace folio::viewer
