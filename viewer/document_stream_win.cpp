#include "viewer/document_stream_win.h"

#include <windows.h>

#include <algorithm>

extern "C" {
#include <mupdf/fitz.h>
}

#include "format/document_key.h"

namespace folio::viewer {

namespace {

// Large enough for few seeks on a CD or DVD, small enough that opening a document reads
// little more than the parts it needs.
constexpr std::size_t kBlock = 16 * 1024;

std::atomic<std::uint64_t> bytesRead{0};

struct RegionState {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::uint64_t offset = 0, size = 0;
    const std::atomic<bool>* stop = nullptr;
    std::uint64_t blockStart = 0;  // document position of buf[0]
    std::size_t blockLength = 0;   // valid bytes in buf
    unsigned char buf[kBlock];
};

// Undoes the transform in place for bytes that start at document position `at`.
void untransform(unsigned char* p, std::size_t n, std::uint64_t at) {
    std::size_t k = static_cast<std::size_t>(at % kDocumentKey.size());
    for (std::size_t i = 0; i < n; ++i) {
        p[i] ^= static_cast<unsigned char>(kDocumentKey[k] & 0x0F);
        if (++k == kDocumentKey.size()) k = 0;
    }
}

int nextBlock(fz_context* ctx, fz_stream* stm, size_t) {
    auto* s = static_cast<RegionState*>(stm->state);
    std::uint64_t at = static_cast<std::uint64_t>(stm->pos);
    if (at >= s->size) return EOF;
    if (s->stop && s->stop->load(std::memory_order_relaxed)) fz_throw(ctx, FZ_ERROR_GENERIC, "stopped");
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, s->size - at));
    OVERLAPPED where{};
    std::uint64_t fileAt = s->offset + at;
    where.Offset = static_cast<DWORD>(fileAt);
    where.OffsetHigh = static_cast<DWORD>(fileAt >> 32);
    DWORD got = 0;
    if (!ReadFile(s->file, s->buf, static_cast<DWORD>(n), &got, &where) || got != n)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read the document from the program's file");
    bytesRead.fetch_add(n, std::memory_order_relaxed);
    untransform(s->buf, n, at);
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
    if (s->file != INVALID_HANDLE_VALUE) CloseHandle(s->file);
    fz_free(ctx, s);
}

}  // namespace

fz_stream* openDocumentStream(fz_context* ctx, const DocumentRegion& region, const std::atomic<bool>* stop) {
    HANDLE file = CreateFileW(region.file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file == INVALID_HANDLE_VALUE) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open the program's own file");
    RegionState* state = nullptr;
    fz_try(ctx) state = static_cast<RegionState*>(fz_calloc(ctx, 1, sizeof(RegionState)));
    fz_catch(ctx) {
        CloseHandle(file);
        fz_rethrow(ctx);
    }
    state->file = file;
    state->offset = region.offset;
    state->size = region.size;
    state->stop = stop;
    fz_stream* stm = fz_new_stream(ctx, state, nextBlock, dropRegion);  // drops the state if it throws
    stm->seek = seekRegion;
    return stm;
}

std::uint64_t ownFileBytesRead() { return bytesRead.load(); }

void countOwnFileRead(std::uint64_t bytes) { bytesRead.fetch_add(bytes, std::memory_order_relaxed); }

}  // namespace folio::viewer
