/*
 * Opens the program's own file and hands MuPDF a region stream over the document inside it. Each
 * block is read at an explicit file offset. One atomic counter totals the bytes read by these
 * streams and the reads the program reports itself.
 */
#include "viewer/document_stream_win.h"

#include <windows.h>

#include <new>

extern "C" {
#include <mupdf/fitz.h>
}

#include "viewer/document_stream_mupdf.h"

namespace folio::viewer {

namespace {

std::atomic<std::uint64_t> bytesRead{0};

struct ProgramFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::uint64_t offset = 0;  // where the document starts in the file
};

long readProgramFile(void* source, std::uint64_t at, unsigned char* buffer, std::size_t n) {
    auto* f = static_cast<ProgramFile*>(source);
    OVERLAPPED where{};
    // A document position becomes a file position, e.g. offset 4096 and at 16384 read file byte
    // 20480. The 64-bit position is split into OVERLAPPED's halves.
    std::uint64_t fileAt = f->offset + at;
    where.Offset = static_cast<DWORD>(fileAt);
    where.OffsetHigh = static_cast<DWORD>(fileAt >> 32);
    DWORD got = 0;
    if (!ReadFile(f->file, buffer, static_cast<DWORD>(n), &got, &where)) return -1;
    bytesRead.fetch_add(got, std::memory_order_relaxed);
    // A short read is passed on as is, and the region stream fails on it.
    return static_cast<long>(got);
}

void closeProgramFile(void* source) {
    auto* f = static_cast<ProgramFile*>(source);
    // The region stream calls this when it is dropped or when making it fails.
    CloseHandle(f->file);
    delete f;
}

}  // namespace

fz_stream* openDocumentStream(fz_context* ctx, const DocumentRegion& region, const std::atomic<bool>* stop) {
    HANDLE file = CreateFileW(region.file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file == INVALID_HANDLE_VALUE) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open the program's own file");
    auto* source = new (std::nothrow) ProgramFile{file, region.offset};
    if (!source) {
        // No stream owns the handle yet, so it must be closed here.
        CloseHandle(file);
        fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
    }
    return openRegionStream(ctx, region.size, readProgramFile, closeProgramFile, source, stop);
}

std::uint64_t ownFileBytesRead() { return bytesRead.load(); }

void countOwnFileRead(std::uint64_t bytes) { bytesRead.fetch_add(bytes, std::memory_order_relaxed); }

}  // namespace folio::viewer
