// Throughput of TransformBuffer as the 32-bit converter runs it: transfer-sized chunks and
// one large buffer, best of several rounds.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "format/compressfunction.h"

namespace {

double secondsNow() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// GB/s of transforming `total` bytes through buffers of `size` bytes, best of 5 rounds.
double measure(std::size_t size, std::size_t total) {
    std::vector<std::uint8_t> buffer(size);
    for (std::size_t i = 0; i < size; ++i) buffer[i] = static_cast<std::uint8_t>(i * 31);
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        double start = secondsNow();
        for (std::size_t done = 0; done < total; done += size) folio::TransformBuffer(buffer.data(), size);
        best = std::min(best, secondsNow() - start);
    }
    volatile std::uint8_t sink = buffer[size / 2];  // keeps the work observable
    (void)sink;
    return static_cast<double>(total) / best / 1e9;
}

}  // namespace

int main() {
    const std::size_t total = std::size_t{1} << 30;
    std::printf("TransformBuffer, 32-bit: %.2f GB/s in 61,440-byte chunks, %.2f GB/s over 64 MiB\n",
                measure(folio::kTransferChunk, total), measure(std::size_t{64} << 20, total));
    return 0;
}
