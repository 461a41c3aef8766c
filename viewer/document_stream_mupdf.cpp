#include "viewer/document_stream_mupdf.h"

#include <algorithm>

extern "C" {
#include <mupdf/fitz.h>
}

#include "format/compressfunction.h"

namespace folio::viewer {

namespace {

struct RegionState {
    RegionRead read = nullptr;
    RegionClose close = nullptr;
    void* source = nullptr;
    std::uint64_t size = 0;
    const std::atomic<bool>* stop = nullptr;
    std::uint64_t blockStart = 0;  // document position of buf[0]
    std::size_t blockLength = 0;   // valid bytes in buf; 0 while none are
    unsigned char buf[kRegionBlock];
};

int nextBlock(fz_context* ctx, fz_stream* stm, size_t) {
    auto* s = static_cast<RegionState*>(stm->state);
    std::uint64_t at = static_cast<std::uint64_t>(stm->pos);
    if (at >= s->size) return EOF;
    if (s->stop && s->stop->load(std::memory_order_relaxed)) fz_throw(ctx, FZ_ERROR_GENERIC, "stopped");
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kRegionBlock, s->size - at));
    // The buffer is about to change: until this read succeeds it holds no block, so that a
    // seek back into the old block after a failed read never finds bytes of neither.
    s->blockLength = 0;
    stm->rp = stm->wp = s->buf;
    long got = s->read(s->source, at, s->buf, n);
    if (got < 0 || static_cast<std::size_t>(got) != n)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read the document from the program's file");
    untransformAt(s->buf, n, at);
    s->blockStart = at;
    s->blockLength = n;
    stm->rp = s->buf;
    stm->wp = s->buf + n;
    stm->pos += static_cast<std::int64_t>(n);
    return *stm->rp++;
}

void seekRegion(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
    auto* s = static_cast<RegionState*>(stm->state);
    // fz_seek turns SEEK_CUR into SEEK_SET before it calls us.
    std::int64_t target = whence == SEEK_END ? static_cast<std::int64_t>(s->size) + offset : offset;
    if (target < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the document");
    std::uint64_t at = std::min<std::uint64_t>(static_cast<std::uint64_t>(target), s->size);
    if (s->blockLength > 0 && at >= s->blockStart && at < s->blockStart + s->blockLength) {
        // Still in the block read last: the parser often steps back a little.
        stm->rp = s->buf + (at - s->blockStart);
        stm->wp = s->buf + s->blockLength;
        stm->pos = static_cast<std::int64_t>(s->blockStart + s->blockLength);
        return;
    }
    stm->rp = stm->wp = s->buf;
    stm->pos = static_cast<std::int64_t>(at);
}

void dropRegion(fz_context* ctx, void* state) {
    auto* s = static_cast<RegionState*>(state);
    if (s->close) s->close(s->source);
    fz_free(ctx, s);
}

}  // namespace

void untransformAt(unsigned char* p, std::size_t n, std::uint64_t at) { TransformBufferAt(p, n, at); }

fz_stream* openRegionStream(fz_context* ctx, std::uint64_t size, RegionRead read, RegionClose close, void* source,
                            const std::atomic<bool>* stop) {
    RegionState* state = nullptr;
    fz_var(state);
    fz_try(ctx) state = static_cast<RegionState*>(fz_calloc(ctx, 1, sizeof(RegionState)));
    fz_catch(ctx) {
        if (close) close(source);
        fz_rethrow(ctx);
    }
    state->read = read;
    state->close = close;
    state->source = source;
    state->size = size;
    state->stop = stop;
    fz_stream* stm = fz_new_stream(ctx, state, nextBlock, dropRegion);  // drops the state if it throws
    stm->seek = seekRegion;
    return stm;
}

}  // namespace folio::viewer
