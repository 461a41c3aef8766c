/*
 * Checks the packing steps of the converter with small, fully known inputs: the nibble transform
 * against a byte-at-a-time reference, stub extraction from a resource of a size word and a zlib
 * stream, appending a document with its length word, and appending an archive of entries,
 * directory, marker and length. The local zlib helpers build resources and read entries back, and
 * readArchiveTail walks the archive from its end. Fixtures based on ScratchTest write into their
 * own folder `dir`. Cancel tests set `progress.cancel` from the RecordingView's `onPump` hook, so
 * the cancel lands at a chosen progress report.
 */
#include <zlib.h>

#include <cstring>

#include "format/compressfunction.h"
#include "format/document_key.h"
#include "platform/system.h"
#include "test_support.h"

namespace folio {
namespace {

using test::Bytes;
using test::readAll;
using test::wordAt;
using test::writeAll;

// Byte-at-a-time reference of the nibble transform.
Bytes referenceTransform(Bytes bytes, std::size_t keyStart = 0) {
    // Each byte is XORed with the low nibble of the key byte at (keyStart + i) mod 12, so high
    // nibbles never change and a second pass restores the data; with keyStart 5, byte 10 uses key
    // index 3.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= kDocumentKey[(keyStart + i) % 12] & 0x0F;
    return bytes;
}

Bytes zlibCompress(const Bytes& data) {
    // compressBound gives the worst-case size, so compress2 at level 6 always has room; it then
    // stores the real length, and the resize trims the buffer to it.
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    Bytes out(length);
    EXPECT_EQ(compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
    out.resize(length);
    return out;
}

Bytes zlibInflate(const std::uint8_t* data, std::size_t size, std::size_t expected) {
    // `expected` is only the output capacity: uncompress fails with Z_BUF_ERROR if the data
    // inflates to more, and the resize keeps only what it produced.
    Bytes out(expected);
    uLongf length = static_cast<uLongf>(expected);
    EXPECT_EQ(uncompress(out.data(), &length, data, static_cast<uLong>(size)), Z_OK);
    out.resize(length);
    return out;
}

Bytes stubResource(const Bytes& stub, std::uint32_t sizeField) {
    // The resource is a 4-byte size word followed by a zlib stream of the whole stub; the word may
    // differ from the stub's length, so tests can ask for less than the stream holds or more.
    Bytes resource(4);
    std::memcpy(resource.data(), &sizeField, 4);  // little-endian host in these tests
    Bytes packed = zlibCompress(stub);
    resource.insert(resource.end(), packed.begin(), packed.end());
    return resource;
}

TEST(TransformBuffer, MatchesTheKeyRepeatedFromPositionZeroForEveryLength) {
    // Lengths around the internal block size and a full transfer chunk plus a bit.
    for (std::size_t length : {0u, 1u, 11u, 12u, 13u, 95u, 96u, 97u, 191u, 200u, 61440u, 61441u}) {
        // The seed comes from the length, so each length gets its own reproducible data.
        Bytes data = test::randomBytes(length, static_cast<std::uint32_t>(length));
        Bytes expected = referenceTransform(data);
        TransformBuffer(data.data(), data.size());
        EXPECT_EQ(data, expected) << "length " << length;
    }
}

TEST(TransformBuffer, TwiceRestoresAndHighNibblesNeverChange) {
    Bytes original = test::randomBytes(5000, 42);
    Bytes data = original;
    TransformBuffer(data.data(), data.size());
    EXPECT_NE(data, original);
    // The key reaches only low nibbles, so a high-nibble difference at any byte is a failure.
    for (std::size_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i] & 0xF0, original[i] & 0xF0) << "byte " << i;
    TransformBuffer(data.data(), data.size());
    EXPECT_EQ(data, original);
}

TEST(TransformBuffer, FromAnyDocumentPositionMatchesTheKeyFromThere) {
    // 4294967307 is 2^32 + 11, which gives key index 3, while its low 32 bits alone would give 11;
    // the reference therefore catches a position cut to 32 bits.
    for (std::uint64_t at : {0ull, 1ull, 11ull, 12ull, 13ull, 95ull, 97ull, 4294967307ull})
        for (std::size_t length : {0u, 1u, 5u, 11u, 12u, 100u, 1000u}) {
            Bytes data = test::randomBytes(length, static_cast<std::uint32_t>(length + at));
            Bytes expected = referenceTransform(data, static_cast<std::size_t>(at % 12));
            TransformBufferAt(data.data(), data.size(), at);
            EXPECT_EQ(data, expected) << "at " << at << ", length " << length;
        }
}

TEST(TransformBuffer, WorksOnUnalignedBuffers) {
    Bytes data = test::randomBytes(1000, 3);
    Bytes expected = referenceTransform(Bytes(data.begin() + 3, data.end()));
    // Starting 3 bytes into the vector makes the buffer start off any word boundary, while the key
    // still starts at index 0.
    TransformBuffer(data.data() + 3, data.size() - 3);
    EXPECT_EQ(Bytes(data.begin() + 3, data.end()), expected);
}

class ExtractStubTest : public test::ScratchTest {};

TEST_F(ExtractStubTest, InflatesTheStubIntoANewFolder) {
    // Values drawn from 0..3 compress well, and 200,000 bytes inflate through several output
    // buffers; the missing `new/deeper` folders must be created by the extraction.
    Bytes stub = test::randomBytes(200000, 9, 0, 3);  // compressible, several output buffers
    auto output = dir / "new" / "deeper" / "out.exe";
    ASSERT_TRUE(ExtractStubFrom(stubResource(stub, 200000), output));
    EXPECT_EQ(readAll(output), stub);
}

TEST_F(ExtractStubTest, SizeZeroGivesAnEmptyFileAndTruncatesAnOldOne) {
    auto output = dir / "out.exe";
    test::writeText(output, "old content");
    // A size word of zero with no stream at all succeeds; compare `sizeOnly` below, where a size
    // of 16 with no stream fails.
    Bytes resource = {0, 0, 0, 0};
    ASSERT_TRUE(ExtractStubFrom(resource, output));
    EXPECT_TRUE(std::filesystem::exists(output));
    EXPECT_EQ(std::filesystem::file_size(output), 0u);
}

TEST_F(ExtractStubTest, CopiesExactlyTheSizeFieldWhenTheStreamHoldsMore) {
    Bytes stub = test::randomBytes(1000, 4);
    auto output = dir / "out.exe";
    // The stream holds 1000 bytes but the word asks for 600: exactly the first 600 are written.
    ASSERT_TRUE(ExtractStubFrom(stubResource(stub, 600), output));
    EXPECT_EQ(readAll(output), Bytes(stub.begin(), stub.begin() + 600));
}

TEST_F(ExtractStubTest, DamagedOrShortResourcesFailAndLeaveNoFile) {
    Bytes stub = test::randomBytes(5000, 5, 0, 7);
    Bytes good = stubResource(stub, 5000);
    Bytes damaged = good;
    // Flipping every seventh byte from offset 10 leaves the size word and the 2-byte zlib header
    // intact, so the damage is found inside the deflate data or its checksum.
    for (std::size_t i = 10; i < damaged.size(); i += 7) damaged[i] ^= 0x5A;
    Bytes cut = Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes tooLong = stubResource(stub, 5001);  // the stream ends before the size
    Bytes sizeOnly = {0x10, 0, 0, 0};
    // Two bytes cannot even hold the 4-byte size word.
    Bytes tiny = {1, 0};
    Bytes notZlib = {0x10, 0, 0, 0, 'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
    struct Case { const char* what; Bytes resource; };
    for (const Case& c : {Case{"damaged", damaged}, Case{"cut", cut}, Case{"size beyond stream", tooLong},
                          Case{"no stream", sizeOnly}, Case{"shorter than the size field", tiny},
                          Case{"not zlib", notZlib}}) {
        auto output = dir / (std::string(c.what) + ".exe");
        EXPECT_FALSE(ExtractStubFrom(c.resource, output)) << c.what;
        // A failed extraction must leave no partial output behind.
        EXPECT_FALSE(std::filesystem::exists(output)) << c.what;
    }
}

// The CLI inflates the stub once per batch and writes it to every output: whatever the
// resource, that must give exactly what extracting it directly gives.
TEST_F(ExtractStubTest, InflatingOnceAndWritingGivesWhatExtractingGives) {
    Bytes stub = test::randomBytes(150000, 8, 0, 5);
    Bytes good = stubResource(stub, 150000);
    Bytes damaged = good;
    for (std::size_t i = 10; i < damaged.size(); i += 7) damaged[i] ^= 0x5A;
    struct Case { const char* what; Bytes resource; };
    for (const Case& c : {Case{"whole", good}, Case{"cut by the size word", stubResource(stub, 600)},
                          Case{"size zero", Bytes{0, 0, 0, 0}}, Case{"size beyond stream", stubResource(stub, 150001)},
                          Case{"damaged", damaged}, Case{"too short", Bytes{1, 0}}}) {
        auto direct = dir / (std::string(c.what) + "-direct.exe");
        auto once = dir / (std::string(c.what) + "-once.exe");
        // For each case the two-step path must agree with direct extraction on success or failure,
        // and where both succeed the written bytes must be the same.
        bool extracted = ExtractStubFrom(c.resource, direct).ok();
        auto inflated = InflateStub(c.resource);
        ASSERT_EQ(inflated.ok(), extracted) << c.what;
        if (!extracted) continue;
        ASSERT_TRUE(WriteStub(*inflated, once)) << c.what;
        EXPECT_EQ(readAll(once), readAll(direct)) << c.what;
    }
    test::writeText(dir / "a-file", "x");
    // Writing fails when a parent in the output path is a regular file.
    EXPECT_FALSE(WriteStub(stub, dir / "a-file" / "out.exe"));
}

TEST_F(ExtractStubTest, LooksUpTheOwnResourceWithoutCase) {
    Bytes stub = test::randomBytes(300, 6);
    static Bytes resource;  // the registry keeps a view, so the bytes must outlive the test
    resource = stubResource(stub, 300);
    // Registered in upper case and looked up in lower case, so the lookup ignores case.
    registerOwnResource("EXEFILE", "HEAD", resource);
    ASSERT_TRUE(ExtractStub("exefile", "head", dir / "out.exe"));
    EXPECT_EQ(readAll(dir / "out.exe"), stub);
    EXPECT_FALSE(ExtractStub("exefile", "missing", dir / "other.exe"));
    EXPECT_FALSE(std::filesystem::exists(dir / "other.exe"));
}

class AppendDocumentTest : public test::ScratchTest {
protected:
    // An output that already holds a "stub", so that offsets are not all zero.
    std::filesystem::path makeOutput(std::size_t stubSize = 37) {
        auto output = dir / "out.exe";
        // A 37-byte prefix of 0xAA, so the document starts at offset 37 and the length word sits
        // at 37 plus the copied size.
        writeAll(output, Bytes(stubSize, 0xAA));
        return output;
    }
};

TEST_F(AppendDocumentTest, EmptyDocumentGivesOnlyTheLengthWordFour) {
    auto output = makeOutput();
    writeAll(dir / "empty.pdf", {});
    BuildProgress progress;
    ASSERT_TRUE(AppendDocument(dir / "empty.pdf", output, progress));
    Bytes out = readAll(output);
    // The length word counts the document bytes plus its own 4, so an empty document gives 4.
    ASSERT_EQ(out.size(), 37u + 4u);
    EXPECT_EQ(wordAt(out, 37), 4u);
}

TEST_F(AppendDocumentTest, ChunkBoundaryKeepsTheKeyPositionOfTheWholeDocument) {
    auto output = makeOutput();
    // 61,441 bytes is one full 61,440-byte chunk plus a single byte.
    Bytes pdf = test::randomBytes(61441, 11);
    writeAll(dir / "doc.pdf", pdf);
    test::RecordingView view;
    BuildProgress progress(&view);
    progress.progressMaximum = 1000;
    ASSERT_TRUE(AppendDocument(dir / "doc.pdf", output, progress));
    Bytes out = readAll(output);
    ASSERT_EQ(out.size(), 37u + 61441u + 4u);
    const std::size_t blob = 37;
    // 61440 is 12 × 5120, so byte 61439 takes key index 11 and byte 61440 takes index 0 again: the
    // key position runs on through the whole document and does not restart per chunk.
    EXPECT_EQ(out[blob + 61439], pdf[61439] ^ (kDocumentKey[11] & 0x0F));
    EXPECT_EQ(out[blob + 61440], pdf[61440] ^ (kDocumentKey[0] & 0x0F));
    EXPECT_EQ(Bytes(out.begin() + blob, out.begin() + blob + 61441), referenceTransform(pdf));
    // 61,441 document bytes + 4 = 61,445.
    EXPECT_EQ(wordAt(out, blob + 61441), 61445u);
    // One full chunk adds 60 units; the 1-byte chunk adds nothing and shows nothing.
    EXPECT_EQ(progress.progressTotal, 60u);
    // A single view update is shown, for the full chunk only.
    EXPECT_EQ(view.shown, std::vector<int>{60});
}

TEST_F(AppendDocumentTest, CancelBeforeTheCopyStillWritesTheLengthWord) {
    auto output = makeOutput();
    writeAll(dir / "doc.pdf", test::randomBytes(100, 1));
    BuildProgress progress;
    progress.cancel = true;
    // A cancel before any copy still counts as success and closes the output with a length word of
    // 4.
    ASSERT_TRUE(AppendDocument(dir / "doc.pdf", output, progress));
    Bytes out = readAll(output);
    ASSERT_EQ(out.size(), 37u + 4u);
    EXPECT_EQ(wordAt(out, 37), 4u);
}

TEST_F(AppendDocumentTest, CancelDuringTheCopyCountsOnlyTheBytesWritten) {
    // The cancel comes at the first report, in the middle of a long document, and at the
    // last chunk: exactly the reported chunks stand in the output, correctly transformed.
    // A document of more than 8 MiB is read ahead on a thread of its own while the output
    // is written; a cancel must not let a run read ahead slip into the output.
    struct Case {
        std::size_t chunks;
        std::vector<int> cancelAt;
    };
    for (const Case& c : {Case{40, {1, 20, 41}}, Case{160, {1, 17, 90, 161}}}) {
        // 40 chunks give 2,458,377 bytes; 160 chunks give 9,831,177 bytes, more than 8 MiB
        // (8,388,608), which takes the read-ahead path.
        const std::size_t size = c.chunks * 61440 + 777;
        Bytes document = test::randomBytes(size, static_cast<unsigned>(c.chunks));
        writeAll(dir / "doc.pdf", document);
        for (int cancelAt : c.cancelAt) {
            SCOPED_TRACE(std::to_string(size) + " bytes, cancel at report " + std::to_string(cancelAt));
            auto output = makeOutput();
            test::RecordingView view;
            BuildProgress progress(&view);
            progress.progressMaximum = 50000;
            int pumps = 0;
            view.onPump = [&] {
                if (++pumps == cancelAt) progress.cancel = true;
            };
            ASSERT_TRUE(AppendDocument(dir / "doc.pdf", output, progress));
            // Each report stands for one 61,440-byte chunk: a cancel at report 20 keeps 1,228,800
            // bytes, and a cancel at the report after the last full chunk (41 or 161) is capped at
            // the whole size.
            std::size_t copied = std::min<std::size_t>(static_cast<std::size_t>(cancelAt) * 61440, size);
            Bytes out = readAll(output);
            ASSERT_EQ(out.size(), 37u + copied + 4u);
            // The length word follows the copied bytes directly and again counts itself: copied +
            // 4.
            EXPECT_EQ(wordAt(out, 37 + copied), copied + 4u);
            Bytes blob(out.begin() + 37, out.begin() + 37 + static_cast<long>(copied));
            EXPECT_TRUE(blob == referenceTransform(Bytes(document.begin(), document.begin() + static_cast<long>(copied))));
        }
    }
}

TEST_F(AppendDocumentTest, MissingFilesFail) {
    writeAll(dir / "doc.pdf", test::randomBytes(10, 1));
    BuildProgress progress;
    // With a missing output the append fails, and the output is not created by it.
    EXPECT_FALSE(AppendDocument(dir / "doc.pdf", dir / "missing.exe", progress));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.exe"));  // never created by an append
    auto output = makeOutput();
    EXPECT_FALSE(AppendDocument(dir / "missing.pdf", output, progress));
    // With a missing document the existing output keeps its 37 bytes.
    EXPECT_EQ(std::filesystem::file_size(output), 37u);
}

// Archive layout read from the end of a file: [entries][dir T][T][marker][A][filler?]
struct ArchiveTail {
    // `a` is the final word of the archive and `t` is the length of the directory text before the
    // marker.
    std::uint32_t a = 0, t = 0;
    std::string directory;
};

// `end` lets a caller stop before the 256-byte filler; the tail is read backwards: A at end-4, the
// marker at end-8, T at end-12, and the T directory bytes just before T.
ArchiveTail readArchiveTail(const Bytes& out, std::size_t end) {
    ArchiveTail tail;
    tail.a = wordAt(out, end - 4);
    EXPECT_EQ(0, std::memcmp(&out[end - 8], kArchiveMarker, 4));
    tail.t = wordAt(out, end - 12);
    tail.directory.assign(out.begin() + static_cast<long>(end - 12 - tail.t), out.begin() + static_cast<long>(end - 12));
    return tail;
}

class AppendArchiveTest : public test::ScratchTest {};

TEST_F(AppendArchiveTest, NoFilesGiveAnEmptyDirectoryAndLengthEight) {
    auto output = dir / "out.exe";
    writeAll(output, Bytes(5, 1));
    BuildProgress progress;
    ASSERT_TRUE(AppendArchive(output, {}, nullptr, progress));
    Bytes out = readAll(output);
    // Five original bytes, then T = 0, the 4-byte marker, and A = 8: A counts everything the
    // archive added before it, which here is only the T word and the marker.
    Bytes expected = {1, 1, 1, 1, 1, 0, 0, 0, 0, 0x7A, 0x73, 0x66, 0x01, 8, 0, 0, 0};
    EXPECT_EQ(out, expected);
}

TEST_F(AppendArchiveTest, EmptyFileGivesATwelveByteEntryUnderItsOwnName) {
    std::filesystem::create_directories(dir / "sub");
    writeAll(dir / "sub" / "winoptions.dll", {});
    auto output = dir / "out.exe";
    writeAll(output, {});
    BuildProgress progress;
    ASSERT_TRUE(AppendArchive(output, {dir / "sub" / "winoptions.dll"}, nullptr, progress));
    Bytes out = readAll(output);
    ArchiveTail tail = readArchiveTail(out, out.size());
    // Only the file name is kept, not its folder; the number is the entry's size in the archive
    // (4-byte word + 8-byte empty stream), not the file size of 0.
    EXPECT_EQ(tail.directory, "winoptions.dll|12\r\n");
    // A = 12 entry bytes + T directory bytes + 4 for T + 4 for the marker.
    EXPECT_EQ(tail.a, 12u + tail.t + 8u);
    EXPECT_EQ(wordAt(out, 0), 0u);
    // An empty zlib stream takes 8 bytes (2 header, 2 for the empty final block, 4 checksum) and
    // inflates to nothing.
    EXPECT_EQ(zlibInflate(&out[4], 8, 1).size(), 0u);
}

TEST_F(AppendArchiveTest, EmptyNamesFallBackToTheFileName) {
    writeAll(dir / "a.txt", {'a'});
    writeAll(dir / "b.txt", {'b'});
    auto output = dir / "out.exe";
    writeAll(output, {});
    // An empty string in `names` falls back to the file name, while a given name is used as
    // written, backslash included.
    std::vector<std::string> names = {"", "option\\b"};
    BuildProgress progress;
    ASSERT_TRUE(AppendArchive(output, {dir / "a.txt", dir / "b.txt"}, &names, progress));
    Bytes out = readAll(output);
    ArchiveTail tail = readArchiveTail(out, out.size());
    EXPECT_EQ(tail.directory.substr(0, 6), "a.txt|");
    EXPECT_NE(tail.directory.find("\r\noption\\b|"), std::string::npos);
}

TEST_F(AppendArchiveTest, TwoEntriesOfOneHundredAndFiftyBytes) {
    // Bytes of 144..255 cost 9 bits each in a fixed code, so deflate stores them: an entry
    // is 4 + 2 + 5 + k + 4 bytes, and k = 85 and 35 give entries of 100 and 50 bytes.
    writeAll(dir / "first", test::randomBytes(85, 7, 144, 255));
    writeAll(dir / "second", test::randomBytes(35, 8, 144, 255));
    auto output = dir / "out.exe";
    // A 20-byte prefix puts the first entry at offset 20.
    writeAll(output, Bytes(20, 0x33));
    // "option\winoptions.dll|100\r\n" (27) + "option\1|50\r\n" (13) = 40 bytes.
    std::vector<std::string> names = {"option\\winoptions.dll", "option\\1"};
    BuildProgress progress;
    ASSERT_TRUE(AppendArchive(output, {dir / "first", dir / "second"}, &names, progress));
    ASSERT_TRUE(AppendTrailerFiller(output));
    Bytes out = readAll(output);
    // The filler takes the last 256 bytes, so the tail is read from 256 bytes before the end.
    ArchiveTail tail = readArchiveTail(out, out.size() - 256);
    ASSERT_EQ(tail.directory, "option\\winoptions.dll|100\r\noption\\1|50\r\n");
    EXPECT_EQ(tail.t, 40u);
    // 198 = 100 + 50 entry bytes + 40 directory bytes + 4 for T + 4 for the marker.
    EXPECT_EQ(tail.a, 198u);
    // The extra 4 is the A word itself, which A does not count.
    EXPECT_EQ(out.size(), 20u + 198u + 4u + 256u);
    // The marker sits 264 bytes from the end: 256 filler + 4 for A + 4 for the marker.
    EXPECT_EQ(0, std::memcmp(&out[out.size() - 264], kArchiveMarker, 4));
    for (std::size_t i = out.size() - 256; i < out.size(); ++i) ASSERT_EQ(out[i], 0x0E);
    // Each entry: size word, then a stream that inflates to the file.
    EXPECT_EQ(wordAt(out, 20), 85u);
    EXPECT_EQ(zlibInflate(&out[24], 96, 85), readAll(dir / "first"));
    EXPECT_EQ(wordAt(out, 120), 35u);
    EXPECT_EQ(zlibInflate(&out[124], 46, 35), readAll(dir / "second"));
}

TEST_F(AppendArchiveTest, CancelAlreadySetWritesNothing) {
    writeAll(dir / "a.txt", {'a'});
    auto output = dir / "out.exe";
    writeAll(output, Bytes(9, 2));
    BuildProgress progress;
    progress.cancel = true;
    // A cancel set before the start fails the call without touching the output's 9 bytes.
    EXPECT_FALSE(AppendArchive(output, {dir / "a.txt"}, nullptr, progress));
    EXPECT_EQ(readAll(output), Bytes(9, 2));
}

TEST_F(AppendArchiveTest, CancelAfterAFileKeepsItsEntryButNoDirectory) {
    Bytes big = test::randomBytes(300000, 12);
    writeAll(dir / "big.bin", big);
    writeAll(dir / "next.bin", {'n'});
    auto output = dir / "out.exe";
    writeAll(output, {});
    test::RecordingView view;
    BuildProgress progress(&view);
    progress.progressMaximum = 1000;
    view.onPump = [&] { progress.cancel = true; };  // during the first compressor report
    EXPECT_FALSE(AppendArchive(output, {dir / "big.bin", dir / "next.bin"}, nullptr, progress));
    Bytes out = readAll(output);
    // The cut file is still one complete stream of what was read, behind the full size.
    ASSERT_GT(out.size(), 4u);
    // The size word still holds the full 300,000 even though the stream holds only what was read
    // before the cancel.
    EXPECT_EQ(wordAt(out, 0), 300000u);
    z_stream stream{};
    ASSERT_EQ(inflateInit(&stream), Z_OK);
    Bytes inflated(300000);
    stream.next_in = &out[4];
    stream.avail_in = static_cast<uInt>(out.size() - 4);
    stream.next_out = inflated.data();
    stream.avail_out = static_cast<uInt>(inflated.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u);  // nothing after it: no directory, marker or length
    inflated.resize(stream.total_out);
    inflateEnd(&stream);
    EXPECT_LT(inflated.size(), big.size());
    EXPECT_EQ(inflated, Bytes(big.begin(), big.begin() + static_cast<long>(inflated.size())));
}

TEST_F(AppendArchiveTest, CompressionReportsMoveTheBarAndTheTotalGrowsPerFile) {
    writeAll(dir / "big.bin", test::randomBytes(400000, 13));  // incompressible: ~6 full buffers
    writeAll(dir / "half.bin", Bytes(1536, 'x'));             // 1.5 KiB rounds to 2
    auto output = dir / "out.exe";
    writeAll(output, {});
    test::RecordingView view;
    BuildProgress progress(&view);
    progress.progressMaximum = 10000;
    // The total starts at 7 to show that each file adds its own share to what is already there.
    progress.progressTotal = 7;
    ASSERT_TRUE(AppendArchive(output, {dir / "big.bin", dir / "half.bin"}, nullptr, progress));
    EXPECT_EQ(progress.progressTotal, 7u + 391u + 2u);  // 400000 / 1024 = 390.6 -> 391
    ASSERT_GE(view.shown.size(), 5u);
    // Values must rise strictly, one shown value for each compressor report.
    for (std::size_t i = 1; i < view.shown.size(); ++i) EXPECT_GT(view.shown[i], view.shown[i - 1]);
    EXPECT_GT(view.shown.front(), 7 + 60);  // at least one full 61,440-byte chunk was taken in
    // Every shown value comes with exactly one pump of the view.
    EXPECT_EQ(view.pumps, static_cast<int>(view.shown.size()));
}

TEST_F(AppendArchiveTest, AnUnreadablePackedFileFailsWithItsName) {
    auto output = dir / "out.exe";
    writeAll(output, {});
    BuildProgress progress;
    // `rfind(prefix, 0) == 0` checks that the message starts with that text and the missing path.
    EXPECT_EQ(AppendArchive(output, {dir / "missing.bin"}, nullptr, progress).message().rfind(
                  "Cannot open the packed file " + (dir / "missing.bin").string(), 0),
              0u);
    std::filesystem::create_directories(dir / "folder.bin");
    // Refused when opened or when seen not to be a file, as the system allows; named either way.
    EXPECT_NE(AppendArchive(output, {dir / "folder.bin"}, nullptr, progress).message().find((dir / "folder.bin").string()),
              std::string::npos);
    // Even with no files, a missing output fails and is not created.
    EXPECT_FALSE(AppendArchive(dir / "no-output.exe", {}, nullptr, progress));
    EXPECT_FALSE(std::filesystem::exists(dir / "no-output.exe"));
}

TEST_F(AppendArchiveTest, TrailerFillerAppendsTwoHundredFiftySixBytes) {
    auto output = dir / "out.exe";
    writeAll(output, {1, 2, 3});
    ASSERT_TRUE(AppendTrailerFiller(output));
    Bytes expected = {1, 2, 3};
    // The filler is 256 bytes of 0x0E, appended after whatever the output already holds.
    expected.insert(expected.end(), 256, 0x0E);
    EXPECT_EQ(readAll(output), expected);
    EXPECT_FALSE(AppendTrailerFiller(dir / "missing.exe"));
}

TEST_F(AppendArchiveTest, DeleteFolderTreeRemovesEverything) {
    std::filesystem::create_directories(dir / "tree" / "a" / "b");
    writeAll(dir / "tree" / "a" / "b" / "f", {1});
    EXPECT_TRUE(DeleteFolderTree(dir / "tree"));
    EXPECT_FALSE(std::filesystem::exists(dir / "tree"));
    // A second delete of the same tree reports failure, since there is nothing left to remove.
    EXPECT_FALSE(DeleteFolderTree(dir / "tree"));
}

}  // namespace
}  // namespace folio
