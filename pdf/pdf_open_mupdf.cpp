#include "pdf/pdf_open.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

extern "C" {
#include <mupdf/fitz.h>
}

#include "pdf/quiet_context.h"
#include "platform/file.h"

namespace folio {

namespace {

// Large enough for few reads, small enough that opening reads little beyond what MuPDF needs
// (the viewer's own document stream reads the same size of block).
constexpr std::size_t kBlock = 16 * 1024;

// The source file as MuPDF reads it, block by block, counting what it reads. Owned by the
// caller's frame (it outlives the stream): the stream's drop function leaves it alone.
struct CountedFile {
    File* file = nullptr;
    std::uint64_t size = 0;
    std::uint64_t bytesRead = 0;
    unsigned char buf[kBlock];
};

int nextBlock(fz_context* ctx, fz_stream* stm, size_t) {
    auto* s = static_cast<CountedFile*>(stm->state);
    const auto at = static_cast<std::uint64_t>(stm->pos);
    if (at >= s->size) return EOF;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, s->size - at));
    std::size_t got = 0;
    if (s->file->seek(at)) {
        while (got < n) {
            auto read = s->file->readSome(s->buf + got, n - got);
            if (!read || *read == 0) break;
            got += *read;
        }
    }
    s->bytesRead += got;
    if (got == 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read the file");
    stm->rp = s->buf;
    stm->wp = s->buf + got;
    stm->pos += static_cast<std::int64_t>(got);
    return *stm->rp++;
}

void seekBlock(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
    auto* s = static_cast<CountedFile*>(stm->state);
    // fz_seek turns SEEK_CUR into SEEK_SET before it calls us.
    const std::int64_t target = whence == SEEK_END ? static_cast<std::int64_t>(s->size) + offset : offset;
    if (target < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
    stm->rp = stm->wp = s->buf;
    stm->pos = std::min<std::int64_t>(target, static_cast<std::int64_t>(s->size));
}

void keepState(fz_context*, void*) {}


}  // namespace

Result<PdfFacts> OpenPdfAsViewer(const std::filesystem::path& source) {
    clearFileError();
    File file(source, File::Mode::Read);
    if (!file.isOpen()) {
        std::string reason = lastFileErrorText();
        return Result<PdfFacts>::failed(reason.empty() ? "the source cannot be opened"
                                                       : "the source cannot be opened (" + reason + ")");
    }
    auto counted = std::make_unique<CountedFile>();
    counted->file = &file;
    counted->size = file.size().value_or(0);
    if (counted->size == 0) {
        // A file that reports no size (a process's file in /proc) is copied whole all the same:
        // read to its end once to learn it, as MuPDF looks for the table from the end.
        std::uint64_t total = 0;
        while (auto read = file.readSome(counted->buf, kBlock)) {
            if (*read == 0) break;
            total += *read;
        }
        counted->size = total;
        counted->bytesRead = total;
    }

    fz_context* ctx = newQuietContext();
    if (!ctx) return Result<PdfFacts>::failed("there is not enough memory to open the source");

    // Plain values only from here until the context is dropped: no C++ object may be
    // skipped by MuPDF's error jump.
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    int pages = 0;
    int locked = 0;
    char message[256] = "";
    bool failed = false;
    fz_var(failed);
    fz_var(stream);
    fz_var(doc);
    fz_var(pages);
    fz_var(locked);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        stream = fz_new_stream(ctx, counted.get(), nextBlock, keepState);
        stream->seek = seekBlock;
        doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
        locked = fz_needs_password(ctx, doc);
        if (!locked) pages = fz_count_pages(ctx, doc);
    }
    fz_always(ctx) {
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        failed = true;
        std::snprintf(message, sizeof message, "%s", fz_caught_message(ctx));
    }
    fz_drop_context(ctx);

    if (failed) return Result<PdfFacts>::failed(std::string("the source cannot be opened as a PDF (") + message + ")");
    if (!locked && pages <= 0) return Result<PdfFacts>::failed("the source has no pages");
    PdfFacts facts;
    facts.pages = pages;
    facts.needsPassword = locked != 0;
    facts.bytesRead = counted->bytesRead;
    return facts;
}

}  // namespace folio
