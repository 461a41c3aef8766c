#pragma once
// The document as MuPDF reads it: straight from the program's own file, through the region
// stream of document_stream_mupdf.h.
#include <atomic>
#include <cstdint>
#include <string>

#include "viewer/mupdf_objects_win.h"


namespace folio::viewer {

struct DocumentRegion {
    std::wstring file;            // the program's own file
    std::uint64_t offset = 0;     // first byte of the transformed document
    std::uint64_t size = 0;       // its length
};

// Opens the file for reading, shared with every other opener (the program may run from
// read-only media, or while another program reads or replaces it), and wraps the region.
// `stop`, when set, makes the next read fail: work that no longer matters ends at once.
// Throws a MuPDF error when the file cannot be opened.
fz_stream* openDocumentStream(fz_context* ctx, const DocumentRegion& region, const std::atomic<bool>* stop);

// Bytes read from the program's file so far: by every document stream, and what the
// program counted for its other reads (the container's directory and entries).
std::uint64_t ownFileBytesRead();
void countOwnFileRead(std::uint64_t bytes);

}  // namespace folio::viewer
