/*
 * Reads a document's copy and print permissions and an identifier, all inside MuPDF's error
 * handling so that no MuPDF error leaves the function. The identifier is the trailer's first /ID
 * string when there is one, else built from the title, dates and page count.
 */
#include "viewer/document_facts_mupdf.h"

#include <cstring>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace folio::viewer {

DocumentFacts readDocumentFacts(fz_context* ctx, fz_document* doc) {
    // Plain buffers inside MuPDF's error handling; the strings are made after it.
    char id[256] = {};
    int idLength = 0;
    char title[256] = {}, created[64] = {}, modified[64] = {};
    int pages = 0;
    // Copying and printing stay allowed until MuPDF answers, so an error before the answer leaves
    // them allowed.
    int copy = 1, print = 1;
    // fz_var keeps these values reliable in fz_catch after a throw.
    fz_var(idLength);
    fz_var(pages);
    fz_var(copy);
    fz_var(print);
    fz_try(ctx) {
        copy = fz_has_permission(ctx, doc, FZ_PERMISSION_COPY);
        print = fz_has_permission(ctx, doc, FZ_PERMISSION_PRINT);
        if (pdf_document* pdf = pdf_specifics(ctx, doc)) {
            pdf_obj* ids = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(ID));
            pdf_obj* first = pdf_array_get(ctx, ids, 0);
            if (pdf_is_string(ctx, first)) {
                size_t n = 0;
                const char* bytes = pdf_to_string(ctx, first, &n);
                // An ID longer than the buffer is cut to its 256 bytes, e.g. n = 300 gives 256.
                idLength = static_cast<int>(n < sizeof id ? n : sizeof id);
                memcpy(id, bytes, static_cast<size_t>(idLength));
            }
        }
        // Only reached with no /ID string, e.g. a document that is not a PDF.
        if (idLength == 0) {
            fz_lookup_metadata(ctx, doc, FZ_META_INFO_TITLE, title, sizeof title);
            fz_lookup_metadata(ctx, doc, "info:CreationDate", created, sizeof created);
            fz_lookup_metadata(ctx, doc, "info:ModDate", modified, sizeof modified);
            pages = fz_count_pages(ctx, doc);
        }
    }
    fz_catch(ctx) {}
    DocumentFacts facts;
    facts.copyAllowed = copy != 0;
    facts.printAllowed = print != 0;
    if (idLength > 0) facts.identifier.assign(id, static_cast<std::size_t>(idLength));
    else facts.identifier = std::string("info:") + title + '\n' + created + '\n' + modified + '\n' + std::to_string(pages);
    return facts;
}

}  // namespace folio::viewer
