#pragma once
// A source rewritten with the PDF standard's own protection by MuPDF's PDF writer: AES-256
// (revision 6) encryption keyed by an open password, and the permissions (print, copy) under
// an owner password. Plain values only: MuPDF and its error jumps stay inside
// pdf_protect_mupdf.cpp.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/result.h"

namespace folio {

struct PdfProtection {
    std::string openPassword;   // empty: anyone may open it (the permissions still apply)
    std::string ownerPassword;  // empty: a random one, used once and never shown
    bool allowPrint = true;
    bool allowCopy = true;
};

// Takes the rewritten document piece by piece, in order; false stops the writing (a cancel
// or a failed write), which then fails with "stopped".
using PdfSink = std::function<bool(const std::uint8_t* bytes, std::size_t count)>;

// Rewrites `source` with `protection` into `sink`. Refused with a reason: a source MuPDF
// cannot read or rewrite (its words), one locked by a password of its own, one carrying
// digital signatures (rewritten, they would no longer verify).
Status WriteProtectedPdf(const std::filesystem::path& source, const PdfProtection& protection, const PdfSink& sink);

}  // namespace folio
