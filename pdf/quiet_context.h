#pragma once
// A MuPDF context for the converter's own reading and writing of documents.
struct fz_context;

namespace folio {

// A context whose warnings and errors stay silent (MuPDF would write them to the standard
// error stream: the message that matters reaches the caller through fz_caught_message), or
// null when there is not the memory for one. Dropped with fz_drop_context.
fz_context* newQuietContext();

}  // namespace folio
