#pragma once
// The document as MuPDF reads it: a stream over the document's region of the program's own
// file that undoes the transform as it reads. The transform of a byte depends only on its
// place in the document, so any offset can be read directly and no copy of the document is
// ever written. Plain C++ over MuPDF: the file is read through a function of the caller's.
#include <atomic>
#include <cstddef>
#include <cstdint>

typedef struct fz_context fz_context;
typedef struct fz_stream fz_stream;

namespace folio::viewer {

// Reads up to `n` bytes of the transformed document at document position `at`; the number
// read, or -1 on an error. Fewer than asked (the file shrank, a short read) is an error of
// the stream, never old data.
using RegionRead = long (*)(void* source, std::uint64_t at, unsigned char* buffer, std::size_t n);
// Called once when the stream is dropped.
using RegionClose = void (*)(void* source);

// Large enough for few seeks on a CD or DVD, small enough that opening a document reads
// little more than the parts it needs.
inline constexpr std::size_t kRegionBlock = 16 * 1024;

// A stream over a document of `size` bytes read through `read`. `stop`, when set, makes the
// next read fail: work that no longer matters ends at once. `close` is called when the stream
// is dropped, and also when making it fails (a MuPDF error is then raised).
fz_stream* openRegionStream(fz_context* ctx, std::uint64_t size, RegionRead read, RegionClose close, void* source,
                            const std::atomic<bool>* stop);

// Undoes the transform in place for bytes that start at document position `at`.
void untransformAt(unsigned char* p, std::size_t n, std::uint64_t at);

}  // namespace folio::viewer
