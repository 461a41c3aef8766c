// COMPRESSFUNCTION: the writer of the Output EXE container.
#include "format/compressfunction.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "format/document_key.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/text.h"

namespace folio {

namespace {

// The key's low nibbles laid out over 96 bytes (a multiple of both 12 and the widest
// vector registers), so the transform is one XOR per machine word on whole blocks.
struct KeyMask {
    alignas(32) std::uint8_t bytes[96];
    KeyMask() {
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = kDocumentKey[i % kDocumentKey.size()] & 0x0F;
    }
};
const KeyMask kKeyMask;

// Copy buffers are allocated for the copy at hand and released on every path.
std::vector<std::uint8_t> transferBuffer(std::uint64_t size) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(std::min<std::uint64_t>(size, kTransferChunk)));
}

bool writeWord(File& file, std::uint32_t value) {
    std::uint8_t word[4];
    putWord(word, value);
    return file.writeAll(word, sizeof word);
}

// The reader splits the directory into lines and each line at its first "|": a name must
// hold neither, or it would shift or add entries.
std::string directoryName(std::string name) {
    for (char& c : name)
        if (c == '|' || c == '\r' || c == '\n' || c == '\0') c = '_';
    return name;
}

// A packed file that cannot be opened, read or compressed, or a failed write inside the
// archive: thrown from deep inside the packing and caught by AppendArchive, which turns it
// into its Status.
class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failed write or read inside the archive, with the system's reason when it gave one.
PackError packFailure(const std::string& what) {
    std::string reason = lastFileErrorText();
    return PackError(reason.empty() ? what : what + ": " + reason);
}

// zlib deflate at level 6 / window bits 15 / memory level 8 writing into a target file
// through a 65,536-byte output buffer; every full buffer written raises the progress
// event with the number of input bytes taken in so far.
class Compressor {
public:
    Compressor(File& target, BuildProgress& progress) : target_(target), progress_(progress), buffer_(kCompressorBuffer) {
        std::memset(&stream_, 0, sizeof stream_);
        if (deflateInit2(&stream_, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw PackError("The compressor could not be started");
        initialised_ = true;
        resetOutput();
    }
    ~Compressor() {
        if (initialised_) deflateEnd(&stream_);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    void write(const std::uint8_t* data, std::size_t count) {
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(count);
        while (stream_.avail_in > 0) {
            if (deflate(&stream_, Z_NO_FLUSH) == Z_STREAM_ERROR) throw PackError("Compression failed");
            if (stream_.avail_out == 0) flushFull();
        }
    }

    void finish() {
        for (;;) {
            int result = deflate(&stream_, Z_FINISH);
            if (result == Z_STREAM_ERROR) throw PackError("Compression failed");
            if (result == Z_STREAM_END) break;
            if (stream_.avail_out == 0) flushFull();
        }
        std::size_t pending = buffer_.size() - stream_.avail_out;
        if (pending > 0 && !target_.writeAll(buffer_.data(), pending)) throw packFailure("Write error in the archive");
        resetOutput();
    }

private:
    void resetOutput() {
        stream_.next_out = buffer_.data();
        stream_.avail_out = static_cast<uInt>(buffer_.size());
    }
    void flushFull() {
        if (!target_.writeAll(buffer_.data(), buffer_.size())) throw packFailure("Write error in the archive");
        resetOutput();
        progress_.reportCompression(stream_.total_in);
    }

    File& target_;
    BuildProgress& progress_;
    std::vector<std::uint8_t> buffer_;
    z_stream stream_;
    bool initialised_ = false;
};

std::string fileNameOf(const std::filesystem::path& file) { return utf8FromPath(file.filename()); }

}  // namespace

void TransformBuffer(std::uint8_t* buffer, std::size_t count) {
    constexpr std::size_t block = sizeof kKeyMask.bytes;
    constexpr std::size_t words = block / sizeof(std::uint64_t);
    std::uint64_t mask[words];
    std::memcpy(mask, kKeyMask.bytes, block);
    std::size_t i = 0;
    for (; i + block <= count; i += block) {
        std::uint64_t data[words];
        std::memcpy(data, buffer + i, block);
        for (std::size_t w = 0; w < words; ++w) data[w] ^= mask[w];
        std::memcpy(buffer + i, data, block);
    }
    // i is a multiple of 96 and so of 12: the tail's key position starts at 0 again.
    for (std::size_t k = 0; i < count; ++i, ++k) buffer[i] ^= kKeyMask.bytes[k];
}

void TransformBufferAt(std::uint8_t* buffer, std::size_t count, std::uint64_t at) {
    // Byte by byte up to the next key position 0, then whole blocks.
    std::size_t head = static_cast<std::size_t>((kDocumentKey.size() - at % kDocumentKey.size()) % kDocumentKey.size());
    head = std::min(head, count);
    for (std::size_t i = 0; i < head; ++i) buffer[i] ^= kKeyMask.bytes[(at + i) % kDocumentKey.size()];
    TransformBuffer(buffer + head, count - head);
}

// The document's bytes in runs, read and transformed ahead of the writes. Each transfer
// chunk is checked against Cancel and reported on its own, but the disk sees runs of chunks:
// read and write calls of 60 KiB make a large copy about 1.6 times slower than a plain one,
// runs of 960 KiB bring it within a few per cent. A run is filled whole unless the source
// ends, and is transformed as one piece, by its place in the document (a source that grows
// past its reported size is still transformed right).
//
// A large document is read on a thread of its own, a few runs ahead, while the caller's
// thread writes: reading and writing overlap, and the copy goes at the pace of the slower
// of the two instead of their sum. A small one is read in line (a thread costs more than
// it saves there).
class RunReader {
public:
    struct Run {
        std::vector<std::uint8_t> bytes;
        std::size_t size = 0;
        bool last = false;         // the source ended with this run
        std::string failure;       // set: the read failed (with the system's reason)
    };

    static constexpr std::size_t kChunksPerRun = 16;
    static constexpr std::uint64_t kAheadFrom = 8 << 20;  // documents larger than this are read ahead
    static constexpr std::size_t kRunsAhead = 3;

    RunReader(File& source, std::uint64_t reportedSize) : source_(source) {
        runSize_ = static_cast<std::size_t>(
            std::clamp<std::uint64_t>(reportedSize + 1, kTransferChunk, kTransferChunk * kChunksPerRun));
        if (reportedSize > kAheadFrom) thread_ = std::thread([this] { readAhead(); });
    }
    ~RunReader() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    RunReader(const RunReader&) = delete;
    RunReader& operator=(const RunReader&) = delete;

    // The next run, in order; after a run that is last or failed there is none.
    Run next() {
        if (!thread_.joinable()) {
            Run run{std::move(spare_), 0, false, {}};
            fill(run);
            return run;
        }
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return !ready_.empty(); });
        Run run = std::move(ready_.front());
        ready_.pop_front();
        return run;
    }
    // A run's buffer, written out, for the reader to fill again.
    void recycle(Run&& run) {
        if (!thread_.joinable()) {
            spare_ = std::move(run.bytes);
            return;
        }
        {
            std::lock_guard guard(lock_);
            free_.push_back(std::move(run.bytes));
        }
        changed_.notify_all();
    }

private:
    void fill(Run& run) {
        run.bytes.resize(runSize_);
        while (run.size < run.bytes.size()) {
            clearFileError();
            auto read = source_.readSome(run.bytes.data() + run.size, run.bytes.size() - run.size);
            if (!read) {
                // The reason is taken here: the per-thread slot of a reading thread is not
                // the caller's.
                std::string reason = lastFileErrorText();
                run.failure = reason.empty() ? "read error" : reason;
                return;
            }
            if (*read == 0) {
                run.last = true;
                break;
            }
            run.size += *read;
        }
        TransformBufferAt(run.bytes.data(), run.size, position_);
        position_ += run.size;
    }

    void readAhead() {
        for (std::size_t i = 0; i < kRunsAhead; ++i) free_.emplace_back();
        for (;;) {
            Run run;
            {
                std::unique_lock guard(lock_);
                changed_.wait(guard, [this] { return stopping_ || !free_.empty(); });
                if (stopping_) return;
                run.bytes = std::move(free_.front());
                free_.pop_front();
            }
            try {
                fill(run);
            } catch (const std::exception& e) {  // no memory for a buffer
                run.failure = e.what();
            }
            const bool end = run.last || !run.failure.empty();
            {
                std::lock_guard guard(lock_);
                ready_.push_back(std::move(run));
            }
            changed_.notify_all();
            if (end) return;
        }
    }

    File& source_;
    std::size_t runSize_ = kTransferChunk;
    std::uint64_t position_ = 0;  // of the next run in the document; only the reading thread's
    std::vector<std::uint8_t> spare_;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Run> ready_;
    std::deque<std::vector<std::uint8_t>> free_;
    bool stopping_ = false;
};

// Copies the source from its position to its end into the target, transformed, checking
// the Cancel flag before every chunk; returns the number of bytes copied. The source is read
// until it ends, whatever size the system reported for it (a file in /proc reports 0 bytes
// and still has them), so the document's length is what was really copied. A cancel
// between chunks writes exactly the chunks that were reported. Fails on a read or write
// error, or when more than `limit` bytes come.
Result<std::uint64_t> CopyTransformed(File& source, File& target, std::uint64_t reportedSize, std::uint64_t limit,
                                      BuildProgress& progress) {
    RunReader runs(source, reportedSize);
    std::uint64_t copied = 0;
    bool atEnd = false;
    while (!atEnd && !progress.cancel) {
        RunReader::Run run = runs.next();
        if (!run.failure.empty()) return Failure{run.failure};
        if (run.size > limit - copied) return Failure{"the document is 4 GiB or larger"};
        atEnd = run.last;
        std::size_t done = 0;
        while (done < run.size && !progress.cancel) {
            std::size_t chunk = std::min(run.size - done, kTransferChunk);
            done += chunk;
            progress.reportBytes(static_cast<std::uint32_t>(chunk));
        }
        clearFileError();
        if (!target.writeAll(run.bytes.data(), done)) {
            std::string reason = lastFileErrorText();
            return Failure{reason.empty() ? "write error" : reason};
        }
        copied += done;
        runs.recycle(std::move(run));
    }
    return copied;
}

// Feeds `count` bytes of the source to the compressor, checking the Cancel flag first.
void CopyInChunks(File& source, Compressor& compressor, std::uint64_t count, BuildProgress& progress) {
    std::vector<std::uint8_t> buffer = transferBuffer(count);
    while (count > 0) {
        if (progress.cancel) break;
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, kTransferChunk));
        if (!source.readExact(buffer.data(), chunk)) throw packFailure("Read error in a packed file");
        compressor.write(buffer.data(), chunk);
        count -= chunk;
    }
}

// One archive entry: the size word, then the zlib stream of the `size` bytes that `feed`
// gives the compressor. Returns the entry's length n(k); `what` names it in errors.
template <class Feed>
std::int32_t PackEntry(std::uint64_t size, const std::string& what, File& target, BuildProgress& progress, Feed&& feed) {
    // The entry's size word holds 32 bits; anything larger cannot be represented.
    if (size > std::numeric_limits<std::uint32_t>::max()) throw PackError("The packed file is too large: " + what);
    auto start = target.position();
    if (!start) throw packFailure("Write error in the archive");
    if (!writeWord(target, static_cast<std::uint32_t>(size))) throw packFailure("Write error in the archive");
    {
        Compressor compressor(target, progress);
        feed(compressor);
        compressor.finish();  // a cancelled entry still ends as a complete stream
    }
    auto end = target.position();
    if (!end) throw packFailure("Write error in the archive");
    std::uint64_t length = *end - *start;
    if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw PackError("The archive entry is too large: " + what);
    return static_cast<std::int32_t>(length);
}

// An entry of contents held in memory, fed in the chunks a file is read in, with the same
// look at Cancel before each.
std::int32_t PackBytes(const std::string& contents, const std::string& what, File& target, BuildProgress& progress) {
    return PackEntry(contents.size(), what, target, progress, [&](Compressor& compressor) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(contents.data());
        for (std::size_t done = 0; done < contents.size() && !progress.cancel;) {
            std::size_t chunk = std::min(contents.size() - done, kTransferChunk);
            compressor.write(data + done, chunk);
            done += chunk;
        }
    });
}

// An entry of a file's contents.
std::int32_t PackFile(const std::filesystem::path& file, File& target, BuildProgress& progress) {
    File source(file, File::Mode::Read);
    if (!source.isOpen()) throw packFailure("Cannot open the packed file " + utf8FromPath(file));
    // A FIFO or device has no contents of its own to pack (and reading it could wait forever).
    if (!source.isRegular()) throw PackError("The packed file is not a file: " + utf8FromPath(file));
    auto size = source.size();
    if (!size) throw PackError("Cannot read the size of " + utf8FromPath(file));
    std::int32_t length = PackEntry(*size, utf8FromPath(file), target, progress,
                                    [&](Compressor& compressor) { CopyInChunks(source, compressor, *size, progress); });
    if (!source.close()) throw packFailure("Read error in a packed file");
    return length;
}

// Appends every entry, then the directory, its length and the marker (unless cancelled).
// Returns the number of entries written.
int PackFiles(const std::vector<PackSource>& entries, File& target, BuildProgress& progress, unsigned codePage) {
    std::vector<std::string> directory;
    int count = 0;
    for (const PackSource& entry : entries) {
        std::string name = entry.name.empty() ? fileNameOf(entry.file) : entry.name;
        name = directoryName(std::move(name));
        if (progress.cancel) break;
        std::int32_t length = entry.contents ? PackBytes(*entry.contents, name, target, progress)
                                             : PackFile(entry.file, target, progress);
        directory.push_back(name + "|" + std::to_string(length));
        ++count;
        if (progress.cancel) break;
        progress.addPackedFile(entry.contents ? static_cast<std::int32_t>(entry.contents->size()) : FileSizeOf(entry.file));
    }
    if (progress.cancel) return count;

    std::string text;
    // In the code page of the option files that name these entries.
    for (const std::string& line : directory) text += toAnsi(line, codePage) + "\r\n";
    // The directory's length counts up to a zero byte, as a C string would.
    if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw PackError("The archive directory is too large");
    if (!target.writeAll(text.data(), text.size()) || !writeWord(target, static_cast<std::uint32_t>(text.size())) ||
        !target.writeAll(kArchiveMarker, sizeof kArchiveMarker))
        throw packFailure("Write error in the archive");
    return count;
}

namespace {

// A failed file operation of a step, with the system's reason when it gave one.
Status fileFailure(const std::string& what) {
    std::string reason = lastFileErrorText();
    return Status::failed(reason.empty() ? what : what + " (" + reason + ")");
}

constexpr char kStubNotWritten[] = "the viewer could not be written to the output";

// The folder of an output, made when missing.
Status makeOutputFolder(const std::filesystem::path& output) {
    std::error_code error;
    std::filesystem::path folder = output.parent_path();
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return {};
    std::filesystem::create_directories(folder, error);
    if (error) return Status::failed(std::string(kStubNotWritten) + " (" + error.message() + ")");
    return {};
}

}  // namespace

Status ExtractStubFrom(std::span<const std::uint8_t> resource, const std::filesystem::path& output) {
    try {
        if (resource.size() < 4) return Status::failed("the program's viewer resource is damaged");
        if (Status folder = makeOutputFolder(output); !folder) return folder;
        std::uint32_t stubSize = getWord(resource.data());
        Status written;
        {
            clearFileError();
            File file(output, File::Mode::Create, File::Share::NoWriters);
            if (!file.isOpen()) return fileFailure(kStubNotWritten);
            if (stubSize > 0) {
                z_stream stream;
                std::memset(&stream, 0, sizeof stream);
                if (inflateInit(&stream) != Z_OK) return Status::failed("the viewer could not be unpacked");
                std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
                std::vector<std::uint8_t> buffer(kCompressorBuffer);
                std::span<const std::uint8_t> packed = resource.subspan(4);
                stream.next_in = const_cast<Bytef*>(packed.data());
                stream.avail_in = static_cast<uInt>(packed.size());
                std::uint32_t remaining = stubSize;
                while (written && remaining > 0) {
                    std::size_t want = std::min<std::size_t>(remaining, buffer.size());
                    stream.next_out = buffer.data();
                    stream.avail_out = static_cast<uInt>(want);
                    int result = inflate(&stream, Z_NO_FLUSH);
                    std::size_t got = want - stream.avail_out;
                    if (got > 0 && !file.writeAll(buffer.data(), got)) written = fileFailure(kStubNotWritten);
                    remaining -= static_cast<std::uint32_t>(got);
                    // A stream shorter than its size says, damaged data, or input used up
                    // before the size was reached.
                    if ((result == Z_STREAM_END && remaining > 0) || (result != Z_STREAM_END && result != Z_OK))
                        if (written) written = Status::failed("the program's viewer resource is damaged");
                }
            }
            if (!file.close() && written) written = fileFailure(kStubNotWritten);
        }
        if (!written) {
            // A half-written stub is not a stub: leave nothing that a later append could
            // turn into a plausible-looking output.
            std::error_code error;
            std::filesystem::remove(output, error);
        }
        return written;
    } catch (const std::exception& e) {
        return Status::failed(std::string(kStubNotWritten) + " (" + e.what() + ")");
    }
}

Result<std::vector<std::uint8_t>> InflateStub(std::span<const std::uint8_t> resource) {
    const Failure damaged{"the program's viewer resource is damaged"};
    if (resource.size() < 4) return damaged;
    std::vector<std::uint8_t> stub(getWord(resource.data()));
    if (stub.empty()) return stub;
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK) return Failure{"the viewer could not be unpacked"};
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
    std::span<const std::uint8_t> packed = resource.subspan(4);
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = stub.data();
    stream.avail_out = static_cast<uInt>(stub.size());
    // Exactly the size word's bytes, as ExtractStubFrom copies them: a stream that holds
    // more is cut there, one that ends before it is damaged.
    int result = inflate(&stream, Z_FINISH);
    if (stream.avail_out != 0 || (result != Z_STREAM_END && result != Z_OK && result != Z_BUF_ERROR)) return damaged;
    return stub;
}

Status WriteStub(std::span<const std::uint8_t> stub, const std::filesystem::path& output) {
    try {
        if (Status folder = makeOutputFolder(output); !folder) return folder;
        Status written;
        {
            clearFileError();
            File file(output, File::Mode::Create, File::Share::NoWriters);
            if (!file.isOpen()) return fileFailure(kStubNotWritten);
            if (!file.writeAll(stub.data(), stub.size())) written = fileFailure(kStubNotWritten);
            if (!file.close() && written) written = fileFailure(kStubNotWritten);
        }
        std::error_code error;
        if (!written) std::filesystem::remove(output, error);
        return written;
    } catch (const std::exception& e) {
        return Status::failed(std::string(kStubNotWritten) + " (" + e.what() + ")");
    }
}

Status ExtractStub(const std::string& type, const std::string& name, const std::filesystem::path& output) {
    auto resource = ownResource(type, name);
    if (!resource) return Status::failed("the program holds no viewer to write");
    return ExtractStubFrom(*resource, output);
}

Status AppendDocument(const std::filesystem::path& document, const std::filesystem::path& output,
                      BuildProgress& progress) {
    constexpr char kNotCopied[] = "the document could not be copied into the output";
    try {
        clearFileError();
        File target(output, File::Mode::Write, File::Share::NoWriters);
        if (!target.isOpen()) return fileFailure(kNotCopied);
        auto start = target.seekEnd();
        if (!start) return fileFailure(kNotCopied);
        File source(document, File::Mode::Read, File::Share::NoWriters);
        if (!source.isOpen()) return fileFailure(kNotCopied);
        if (!source.isRegular()) return Status::failed(std::string(kNotCopied) + " (the source is not a file)");
        auto size = source.size();
        // The document length word holds 32 bits and counts itself.
        constexpr std::uint64_t kLongest = std::numeric_limits<std::uint32_t>::max() - 4u;
        if (!size) return fileFailure(kNotCopied);
        if (*size > kLongest) return Status::failed(std::string(kNotCopied) + " (the document is 4 GiB or larger)");
        auto copied = CopyTransformed(source, target, *size, kLongest, progress);
        if (!copied) return Status::failed(std::string(kNotCopied) + " (" + copied.message() + ")");
        source.close();
        auto end = target.position();
        // What the output grew by must be what was read and written.
        if (!end) return fileFailure(kNotCopied);
        if (*end - *start != *copied)
            return Status::failed(std::string(kNotCopied) + " (the output did not grow by what was copied)");
        // A cancelled copy still gets its length word: the bytes actually written, plus 4.
        std::uint64_t word = *copied + 4;
        if (!writeWord(target, static_cast<std::uint32_t>(word)) || !target.close()) return fileFailure(kNotCopied);
        return {};
    } catch (const std::exception& e) {
        return Status::failed(std::string(kNotCopied) + " (" + e.what() + ")");
    }
}

Status AppendProducedDocument(const std::filesystem::path& output,
                              const std::function<Status(const DocumentSink& sink)>& produce, BuildProgress& progress) {
    constexpr char kNotWritten[] = "the document could not be written into the output";
    constexpr std::uint64_t kLongest = std::numeric_limits<std::uint32_t>::max() - 4u;
    try {
        clearFileError();
        File target(output, File::Mode::Write, File::Share::NoWriters);
        if (!target.isOpen()) return fileFailure(kNotWritten);
        if (!target.seekEnd()) return fileFailure(kNotWritten);
        // Whole chunks, transformed by their place and reported one by one, as a copied
        // document's are; a cancel stops before the next chunk is written.
        std::vector<std::uint8_t> chunk;
        chunk.reserve(kTransferChunk);
        std::uint64_t written = 0;
        std::string failure;
        auto flush = [&]() -> bool {
            if (chunk.empty()) return true;
            if (written + chunk.size() > kLongest) {
                failure = "the document is 4 GiB or larger";
                return false;
            }
            TransformBufferAt(chunk.data(), chunk.size(), written);
            clearFileError();
            if (!target.writeAll(chunk.data(), chunk.size())) {
                std::string reason = lastFileErrorText();
                failure = reason.empty() ? "write error" : reason;
                return false;
            }
            written += chunk.size();
            progress.reportBytes(static_cast<std::uint32_t>(chunk.size()));
            chunk.clear();
            return true;
        };
        const DocumentSink sink = [&](const std::uint8_t* bytes, std::size_t count) {
            while (count > 0) {
                if (progress.cancel) return false;
                const std::size_t take = std::min(count, kTransferChunk - chunk.size());
                chunk.insert(chunk.end(), bytes, bytes + take);
                bytes += take;
                count -= take;
                if (chunk.size() == kTransferChunk && !flush()) return false;
            }
            return true;
        };
        Status produced = produce(sink);
        if (!failure.empty()) return Status::failed(std::string(kNotWritten) + " (" + failure + ")");
        // A cancelled document still gets its length word, as a cancelled copy does.
        if (produced && !progress.cancel && !flush())
            return Status::failed(std::string(kNotWritten) + " (" + failure + ")");
        if (!produced && !progress.cancel) return produced;
        if (!writeWord(target, static_cast<std::uint32_t>(written + 4)) || !target.close())
            return fileFailure(kNotWritten);
        return {};
    } catch (const std::exception& e) {
        return Status::failed(std::string(kNotWritten) + " (" + e.what() + ")");
    }
}

Status AppendArchive(const std::filesystem::path& output, const std::vector<std::filesystem::path>& files,
                     const std::vector<std::string>* names, BuildProgress& progress, unsigned codePage) {
    std::vector<PackSource> entries;
    for (std::size_t i = 0; i < files.size(); ++i)
        entries.push_back({files[i], names && i < names->size() ? (*names)[i] : std::string(), std::nullopt});
    return AppendArchive(output, entries, progress, codePage);
}

Status AppendArchive(const std::filesystem::path& output, const std::vector<PackSource>& entries,
                     BuildProgress& progress, unsigned codePage) {
    constexpr char kNotPacked[] = "the settings could not be packed into the output";
    try {
        clearFileError();
        File target(output, File::Mode::Write, File::Share::NoWriters);
        if (!target.isOpen()) return fileFailure(kNotPacked);
        auto start = target.seekEnd();
        if (!start) return fileFailure(kNotPacked);
        // Errors of a packed file or of the archive writes come here as PackError, with the
        // packed file and the output already closed by their owners.
        PackFiles(entries, target, progress, codePage);
        if (progress.cancel) return Status::failed("cancelled");
        auto end = target.position();
        if (!end) throw packFailure("Write error in the archive");
        std::uint64_t length = *end - *start;
        if (length > std::numeric_limits<std::uint32_t>::max()) throw PackError("The archive is too large");
        if (!writeWord(target, static_cast<std::uint32_t>(length))) throw packFailure("Write error in the archive");
        if (!target.close()) throw packFailure("Write error in the archive");
        return {};
    } catch (const PackError& e) {
        return Status::failed(e.what());
    } catch (const std::exception& e) {
        return Status::failed(std::string(kNotPacked) + " (" + e.what() + ")");
    }
}

Status AppendTrailerFiller(const std::filesystem::path& output) {
    constexpr char kNotWritten[] = "the output could not be written";
    try {
        clearFileError();
        File target(output, File::Mode::Write, File::Share::NoWriters);
        if (!target.isOpen() || !target.seekEnd()) return fileFailure(kNotWritten);
        std::uint8_t filler[kTrailerFillerSize];
        std::memset(filler, kTrailerByte, sizeof filler);
        if (!target.writeAll(filler, sizeof filler) || !target.close()) return fileFailure(kNotWritten);
        return {};
    } catch (const std::exception& e) {
        return Status::failed(std::string(kNotWritten) + " (" + e.what() + ")");
    }
}

bool DeleteFolderTree(const std::filesystem::path& folder) { return deleteFolderTree(folder); }

}  // namespace folio
