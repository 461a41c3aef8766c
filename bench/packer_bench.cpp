// Throughput of the container writer and reader: the nibble transform, packing a file into
// the archive next to a plain zlib level-6 compression of the same bytes, and reading an
// output back (layout, option file, document restore).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "format/compressfunction.h"
#include "format/container_reader.h"
#include "platform/file.h"

namespace {

// PDF-like content: mostly compressible text-ish bytes with random runs, like the streams
// of a real document, so compression speed is neither best nor worst case.
std::vector<std::uint8_t> documentBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937 engine(42);
    const char* words[] = {"/Type /Page ", "BT /F1 12 Tf ", "(Hello) Tj ET ", "0 0 612 792 re ", "endobj\n"};
    std::size_t i = 0;
    while (i < size) {
        if (engine() % 4 == 0) {
            std::size_t run = std::min<std::size_t>(size - i, 64 + engine() % 512);
            for (std::size_t k = 0; k < run; ++k) bytes[i++] = static_cast<std::uint8_t>(engine());
        } else {
            const char* w = words[engine() % 5];
            for (; *w && i < size; ++w) bytes[i++] = static_cast<std::uint8_t>(*w);
        }
    }
    return bytes;
}

std::filesystem::path scratch(const std::string& name) {
    auto folder = std::filesystem::temp_directory_path() / "folio-bench";
    std::filesystem::create_directories(folder);
    return folder / name;
}

void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void BM_TransformBuffer(benchmark::State& state) {
    std::vector<std::uint8_t> buffer = documentBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        folio::TransformBuffer(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// The transfer chunk, and a buffer larger than the caches.
BENCHMARK(BM_TransformBuffer)->Arg(61440)->Arg(64 << 20);

// One archive entry through AppendArchive (the packer's PackFile and its compressor).
void BM_PackFile(benchmark::State& state) {
    auto input = scratch("pack-input.bin");
    auto output = scratch("pack-output.bin");
    writeFile(input, documentBytes(static_cast<std::size_t>(state.range(0))));
    std::vector<std::filesystem::path> files = {input};
    for (auto _ : state) {
        { folio::File create(output, folio::File::Mode::Create); }
        folio::BuildProgress progress;
        if (!folio::AppendArchive(output, files, nullptr, progress)) state.SkipWithError("AppendArchive failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PackFile)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// The same bytes through zlib alone, level 6, in memory: the floor for PackFile.
void BM_ZlibLevel6(benchmark::State& state) {
    std::vector<std::uint8_t> input = documentBytes(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> output(compressBound(static_cast<uLong>(input.size())));
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(output.size());
        compress2(output.data(), &length, input.data(), static_cast<uLong>(input.size()), 6);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ZlibLevel6)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// An output with a document of the given size, a stub of 1 MiB and a small archive.
std::filesystem::path makeOutput(std::size_t documentSize) {
    auto output = scratch("reader-output-" + std::to_string(documentSize) + ".exe");
    auto document = scratch("reader-document.pdf");
    auto option = scratch("winoptions.dll");
    writeFile(document, documentBytes(documentSize));
    writeFile(option, std::vector<std::uint8_t>{'t', 'i', 't', 'l', 'e', '\r', '\n'});
    writeFile(output, std::vector<std::uint8_t>(1 << 20, 0x90));
    folio::BuildProgress progress;
    // The output is the fixture of the reader's figures: one that could not be made stops the bench.
    auto must = [](const folio::Status& done) {
        if (done) return;
        std::fprintf(stderr, "packer bench: %s\n", done.message().c_str());
        std::exit(1);
    };
    must(folio::AppendDocument(document, output, progress));
    std::vector<std::string> names = {"option\\winoptions.dll"};
    must(folio::AppendArchive(output, {option}, &names, progress));
    must(folio::AppendTrailerFiller(output));
    return output;
}

void BM_ReaderOpenAndReadOption(benchmark::State& state) {
    auto output = makeOutput(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        folio::ContainerReader reader(output);
        auto entry = reader.readEntry("option\\winoptions.dll");
        if (!reader.ok() || !entry) state.SkipWithError("the reader failed");
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK(BM_ReaderOpenAndReadOption)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

void BM_ReaderRestoreDocument(benchmark::State& state) {
    auto output = makeOutput(static_cast<std::size_t>(state.range(0)));
    auto target = scratch("restored.pdf");
    folio::ContainerReader reader(output);
    for (auto _ : state) {
        if (!reader.restoreDocument(target)) state.SkipWithError("restore failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReaderRestoreDocument)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
