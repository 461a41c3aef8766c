// The document stream while the program's file shrinks, changes or reads short under it:
// the fuzzer's bytes are a script of seeks and reads, truncations, changed bytes, short
// reads and stops. Every byte the stream gives must be the byte of the latest successful read
// of the file at its place (untransformed); a failed read is an error of that read, never old
// or half-new data.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "viewer/document_stream_mupdf.h"

using namespace folio::viewer;

namespace {

struct File {
    std::vector<unsigned char> bytes;  // as stored (transformed)
    bool nextShort = false;
    std::vector<int> seen;  // per document position: the untransformed byte last read, or -1
};

long readFile(void* source, std::uint64_t at, unsigned char* buffer, std::size_t n) {
    auto* f = static_cast<File*>(source);
    std::size_t got = at >= f->bytes.size() ? 0 : std::min<std::size_t>(n, f->bytes.size() - static_cast<std::size_t>(at));
    if (f->nextShort && got > 0) {
        got /= 2;  // a read that comes back short, as a network drive or a shrinking file gives
        f->nextShort = false;
    }
    std::fill(buffer, buffer + n, 0xEE);  // what a failed read may leave in the buffer
    std::copy_n(f->bytes.data() + (got ? at : 0), got, buffer);
    if (got == n) {
        std::vector<unsigned char> plain(buffer, buffer + n);
        untransformAt(plain.data(), n, at);
        for (std::size_t i = 0; i < n; ++i) f->seen[static_cast<std::size_t>(at) + i] = plain[i];
    }
    return static_cast<long>(got);
}

fz_context* context() {
    static fz_context* ctx = [] {
        fz_context* c = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
        fz_set_warning_callback(c, [](void*, const char*) {}, nullptr);
        fz_set_error_callback(c, [](void*, const char*) {}, nullptr);
        return c;
    }();
    return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    fz_context* ctx = context();
    File file;
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 3 * kRegionBlock + 100);
    file.bytes.resize(length);
    for (std::size_t i = 0; i < length; ++i) file.bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 7));
    file.seen.assign(length, -1);
    std::atomic<bool> stop{false};
    fz_stream* stm = nullptr;
    fz_var(stm);
    fz_try(ctx) stm = openRegionStream(ctx, length, readFile, nullptr, &file, &stop);
    fz_catch(ctx) return 0;
    std::vector<unsigned char> got(kRegionBlock * 2);
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0: {  // a seek and a read, checked byte by byte
            std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, length + 10);
            std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, got.size());
            std::size_t read = 0;
            bool failed = false;
            fz_try(ctx) {
                fz_seek(ctx, stm, static_cast<int64_t>(at), SEEK_SET);
                read = fz_read(ctx, stm, got.data(), n);
            }
            fz_catch(ctx) failed = true;
            if (failed) {
                // The stream may be left anywhere after an error; start it afresh as MuPDF's
                // own repair would, by seeking.
                break;
            }
            for (std::size_t i = 0; i < read; ++i) {
                std::size_t pos = at + i;
                if (pos >= length || file.seen[pos] != got[i]) __builtin_trap();  // stale or invented data
            }
            break;
        }
        case 1:  // the file shrinks
            file.bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, file.bytes.size()));
            break;
        case 2:  // a byte changes
            if (!file.bytes.empty())
                file.bytes[in.ConsumeIntegralInRange<std::size_t>(0, file.bytes.size() - 1)] ^= in.ConsumeIntegral<std::uint8_t>();
            break;
        case 3:
            file.nextShort = true;
            break;
        case 4:
            stop = in.ConsumeBool();
            break;
        }
    }
    fz_drop_stream(ctx, stm);
    return 0;
}
