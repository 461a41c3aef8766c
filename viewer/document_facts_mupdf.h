#pragma once
// What the viewer needs to know about a document beside its pages: what identifies it (to
// remember where its reader left it) and whether its author lets its text be copied and the
// document be printed.
#include <string>

#include "viewer/mupdf_objects_win.h"

namespace folio::viewer {

struct DocumentFacts {
    // The first string of the trailer's /ID, as bytes; when there is none, the document's
    // title, dates and page count stand in for it.
    std::string identifier;
    bool copyAllowed = true;
    bool printAllowed = true;
};

// Never raises a MuPDF error: a document that cannot tell gives an empty identifier and
// allows copying and printing.
DocumentFacts readDocumentFacts(fz_context* ctx, fz_document* doc);

}  // namespace folio::viewer
