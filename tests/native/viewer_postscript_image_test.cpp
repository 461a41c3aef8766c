// The PostScript a PostScript printer is handed in place of bitmaps, read by a real
// PostScript interpreter (Ghostscript, which the tests' print server runs too): the encoded
// bytes decode to what they were, and the inked parts of a band paint its pixels.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"
#include "viewer/fax_g4.h"
#include "viewer/postscript_image.h"

using namespace folio::viewer;
using folio::test::Bytes;

namespace {

class PostScriptImage : public folio::test::ScratchTest {
protected:
    // Runs Ghostscript on `program` at 72 dpi (a point a pixel) with `device` writing to
    // `output` in the scratch folder; false (and the log) when it fails.
    bool ghostscript(const std::string& program, const std::string& device, const std::string& output) {
        folio::test::writeText(dir / "in.ps", program);
        std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -r72 --permit-file-write=" + dir.string() + "/ -sDEVICE=" +
                              device + " -sOutputFile=" + (dir / output).string() + " " + (dir / "in.ps").string() + " >" +
                              (dir / "log").string() + " 2>&1";
        if (std::system(command.c_str()) == 0) return true;
        ADD_FAILURE() << "gs failed: " << folio::test::readText(dir / "log");
        return false;
    }
};

TEST_F(PostScriptImage, EncodedBytesDecodeAsTheyWere) {
    auto repeat = [](std::size_t n, std::uint8_t b) { return Bytes(n, b); };
    Bytes counting(300), mixed;
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i * 7);
    Bytes noise = folio::test::randomBytes(5000, 7);
    for (std::size_t i = 0; i < noise.size(); ++i)  // runs and literals mixed, as rows of a page are
        mixed.insert(mixed.end(), noise[i] % 3 ? 1 : noise[i] % 200, noise[(i + 1) % noise.size()]);
    struct Case {
        const char* what;
        Bytes data;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"one byte", {0x41}},
        {"a group and a tail of two", {1, 2, 3, 4, 5, 6}},
        {"a tail of three", {0xFF, 0xFE, 0xFD}},
        {"zero groups (z)", repeat(9, 0)},
        {"a run of exactly 128", repeat(128, 0xAA)},
        {"a run of 129, split", repeat(129, 0x00)},
        {"a long run", repeat(1000, 0xFF)},
        {"300 different bytes: literals split", counting},
        {"pairs", {5, 5, 6, 6, 7, 7, 8}},
        {"runs and literals mixed", mixed},
    };
    for (const Case& c : cases) {
        Bytes packed;
        appendRunLength(packed, c.data.data(), c.data.size());
        std::string encoded;
        appendAscii85(encoded, packed.data(), packed.size());
        for (std::size_t start = 0, end; start <= encoded.size(); start = end + 1) {
            end = std::min(encoded.find('\n', start), encoded.size());
            EXPECT_LE(end - start, 80u) << c.what << ": a line longer than 80 characters";
        }
        // The decoded bytes written to a file as they come, the data following the loop.
        std::string program = "/o (" + (dir / "bytes").string() + ") (w) file def\n"
                              "/f currentfile /ASCII85Decode filter /RunLengthDecode filter def\n"
                              "{ f read { o exch write } { exit } ifelse } loop\n" +
                              encoded + "\no closefile\n";
        ASSERT_TRUE(ghostscript(program, "nullpage", "none")) << c.what;
        Bytes got = folio::test::readAll(dir / "bytes");
        EXPECT_EQ(got, c.data) << c.what << ": " << got.size() << " bytes decoded of " << c.data.size();
    }
}

// Pictures coded as G4 and decoded by Ghostscript's CCITTFaxDecode come back bit for bit:
// every run length of either colour (the make-up codes past 64 and 1728, and the long ones
// past 2560), edges that move by up to three (vertical codes) and further, edges that end
// above (pass codes), noise, odd widths, and bits past the width that are not the picture's.
TEST_F(PostScriptImage, FaxG4PicturesDecodeAsTheyWere) {
    struct Picture {
        const char* what;
        int width, height;
        std::function<bool(int x, int y)> black;
    };
    std::mt19937 random(11);
    auto noise = [&](int w, int h, int percent) {
        auto bits = std::make_shared<std::vector<bool>>();
        for (int i = 0; i < w * h; ++i) bits->push_back(static_cast<int>(random() % 100) < percent);
        return [bits, w](int x, int y) { return bool((*bits)[static_cast<std::size_t>(y) * w + x]); };
    };
    const Picture pictures[] = {
        {"nothing", 0, 0, {}},
        {"white rows then black ones", 100, 6, [](int, int y) { return y >= 3; }},
        // Row 2n + 1: n white pixels, then black to the end (then the same with colours
        // swapped), under a white row: each is coded as two runs.
        {"every run length", 2700, 4 * 2701,
         [](int x, int y) { return y % 2 == 1 && (x >= (y / 2) % 2701) != (y / 2 >= 2701); }},
        {"a slanted edge moving 0 to 5 a row", 300, 120,
         [](int x, int y) { return x >= 40 + (y * (y % 6)) % 200 && x < 250 - y; }},
        {"strokes that end (pass codes)", 64, 40, [](int x, int y) { return (y % 4 < 2) ? (x / 3) % 3 == 0 : x > 60; }},
        {"letters: sparse noise", 517, 60, noise(517, 60, 8)},
        {"dense noise", 129, 50, noise(129, 50, 50)},
        {"one pixel wide", 1, 9, [](int, int y) { return y % 3 == 1; }},
        {"seven wide", 7, 8, [](int x, int y) { return (x + y) % 3 == 0; }},
        {"2561 wide, black", 2561, 2, [](int, int) { return true; }},
    };
    for (const Picture& p : pictures) {
        const std::size_t rowBytes = (static_cast<std::size_t>(p.width) + 7) / 8;
        Bytes rows(rowBytes * p.height, 0), padded(rows.size(), 0);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.black(x, y)) rows[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        // The same rows with every bit past the width set: the coder must ignore them.
        for (std::size_t i = 0; i < rows.size(); ++i)
            padded[i] = rows[i] | ((i + 1) % rowBytes == 0 && p.width % 8 ? 0xFF >> (p.width % 8) : 0);
        for (const Bytes* input : {&rows, &padded}) {
            Bytes coded;
            appendFaxG4(coded, input->data(), rowBytes, p.width, p.height);
            std::string encoded;
            appendAscii85(encoded, coded.data(), coded.size());
            std::string program = "/o (" + (dir / "bytes").string() + ") (w) file def\n"
                                  "/f currentfile /ASCII85Decode filter << /K -1 /Columns " + std::to_string(std::max(p.width, 1)) +
                                  " /Rows " + std::to_string(p.height) + " /BlackIs1 true >> /CCITTFaxDecode filter def\n"
                                  "{ f read { o exch write } { exit } ifelse } loop\n" + encoded + "\no closefile\n";
            ASSERT_TRUE(ghostscript(program, "nullpage", "none")) << p.what;
            Bytes got = folio::test::readAll(dir / "bytes");
            EXPECT_EQ(got, rows) << p.what << (input == &padded ? " (bits set past the width)" : "") << ": "
                                 << got.size() << " bytes decoded of " << rows.size();
        }
    }
}

TEST_F(PostScriptImage, TheInkedPartsOfABandPaintItsPixels) {
    // A band as printing draws it (BGRA, white paper) with each kind of part: text in one
    // ink, a grey ramp, and colour; a white strip between them is left out.
    const int w = 61, h = 84;
    std::vector<std::uint32_t> band(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
    auto set = [&](int x, int y, std::uint32_t bgra) { band[static_cast<std::size_t>(y) * w + x] = bgra; };
    for (int y = 2; y < 14; ++y)  // a pattern of one dark blue ink, odd widths: too fine for G4
        for (int x = 3; x < 50; ++x)
            if ((x * 7 + y * 3) % 5 < 2) set(x, y, 0xFF102080);
    for (int y = 64; y < 84; ++y)  // "text": strokes of black, which G4 codes in a few bits a row
        for (int x = 2; x < 59; ++x)
            if ((x / 3) % 3 == 0 || (y > 75 && x % 11 < 8)) set(x, y, 0xFF000000u);
    for (int y = 18; y < 30; ++y)  // a "diagram": three inks side by side and crossing
        for (int x = 1; x < 58; ++x)
            if ((x + y) % 4 == 0 || x == y) set(x, y, x == y ? 0xFF000000u : (x < 30 ? 0xFFE02020u : 0xFF20A040u));
    for (int y = 34; y < 46; ++y)  // a grey ramp
        for (int x = 0; x < w; ++x) set(x, y, 0xFF000000u | (x * 4) * 0x010101u);
    for (int y = 48; y < 64; ++y)  // colour
        for (int x = 20; x < 41; ++x) set(x, y, 0xFF000000u | ((x * 12) << 16) | ((y * 3) << 8) | 0x40);
    std::vector<InkedPart> parts = inkedParts(band.data(), w, h, 16);
    bool kinds[4] = {false, false, false, false};  // one ink, a few, grey, colour
    for (const InkedPart& p : parts) kinds[p.oneInk() ? 0 : !p.inks.empty() ? 1 : (p.grey ? 2 : 3)] = true;
    ASSERT_TRUE(kinds[0] && kinds[1] && kinds[2] && kinds[3]) << "the band should hold every kind of part";

    // As a PostScript driver's page is set up: device pixels from the top-left, y down.
    const int pageW = 80, pageH = 100, atX = 5, atY = 7;
    std::string program = "<< /PageSize [" + std::to_string(pageW) + " " + std::to_string(pageH) +
                          "] >> setpagedevice\n0 " + std::to_string(pageH) + " translate 1 -1 scale\n";
    ImageScratch scratch;
    for (const InkedPart& p : parts) appendInkedPart(program, band.data(), w, p, atX, atY, scratch);
    program += "showpage\n";
    ASSERT_NE(program.find("CCITTFaxDecode filter >> imagemask"), std::string::npos) << "no mask went as G4";
    ASSERT_NE(program.find("RunLengthDecode filter >> imagemask"), std::string::npos) << "no mask went run-length";
    ASSERT_TRUE(ghostscript(program, "ppmraw", "page.ppm"));
    Bytes ppm = folio::test::readAll(dir / "page.ppm");
    // P6, width, height, 255, each after white space or a comment line, then the pixels.
    std::size_t at = 0;
    auto token = [&] {
        std::string t;
        while (at < ppm.size()) {
            char c = static_cast<char>(ppm[at]);
            if (c == '#') {
                while (at < ppm.size() && ppm[at] != '\n') ++at;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at;
                if (!t.empty()) return t;
            } else {
                t += c;
                ++at;
            }
        }
        return t;
    };
    ASSERT_EQ(token(), "P6");
    ASSERT_EQ(token(), std::to_string(pageW));
    ASSERT_EQ(token(), std::to_string(pageH));
    ASSERT_EQ(token(), "255");
    ASSERT_EQ(ppm.size(), at + static_cast<std::size_t>(pageW) * pageH * 3);
    int wrong = 0;
    for (int y = 0; y < pageH; ++y)
        for (int x = 0; x < pageW; ++x) {
            std::uint32_t want = 0xFFFFFF;
            if (x >= atX && x < atX + w && y >= atY && y < atY + h)
                want = band[static_cast<std::size_t>(y - atY) * w + (x - atX)] & 0xFFFFFF;
            const std::uint8_t* px = ppm.data() + at + (static_cast<std::size_t>(y) * pageW + x) * 3;
            std::uint32_t got = (std::uint32_t{px[0]} << 16) | (std::uint32_t{px[1]} << 8) | px[2];
            if (got != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " not " << want;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
