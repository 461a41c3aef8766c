#pragma once
// Whether the viewer will show a document: it is opened the way the viewer opens it, with the
// same MuPDF (the same calls, the same library build), before any output is made of it. Plain
// values only: MuPDF and its error jumps stay inside pdf_open_mupdf.cpp.
#include <cstdint>
#include <filesystem>

#include "platform/result.h"

namespace folio {

struct PdfFacts {
    int pages = 0;             // 0 while the document is locked (its page tree is encrypted)
    bool needsPassword = false;  // the viewer asks for the user password before it shows a page
    std::uint64_t bytesRead = 0;  // what opening read of the file: the cost of the check
};

// Opens `source` as a PDF and counts its pages (without the password, MuPDF cannot, so a
// locked document is accepted as it opens: the viewer asks for its password). A failure says
// why the viewer would not show the document: "the source cannot be opened as a PDF (...)"
// with MuPDF's words, or "the source has no pages". The file is read through a stream that
// reads only the blocks MuPDF asks for: the cross-reference table, the trailer and the page
// tree, not the whole document, unless the file is damaged and MuPDF rebuilds its table by
// scanning it from the start (as the viewer would when it opens the same file).
Result<PdfFacts> OpenPdfAsViewer(const std::filesystem::path& source);

}  // namespace folio
