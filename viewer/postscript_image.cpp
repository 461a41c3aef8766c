#include "viewer/postscript_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace folio::viewer {

namespace {

// How many of data[i..size) equal data[i], up to `most`: eight bytes a compare while they
// do (the white around and between letters is long runs of zero bytes).
std::size_t runAt(const std::uint8_t* data, std::size_t i, std::size_t size, std::size_t most) {
    const std::size_t end = std::min(size, i + most);
    std::size_t j = i + 1;
    std::uint64_t same = 0x0101010101010101ull * data[i], word;
    while (j + 8 <= end && (std::memcpy(&word, data + j, 8), word == same)) j += 8;
    while (j < end && data[j] == data[i]) ++j;
    return j - i;
}

}  // namespace

void appendRunLength(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        // A run of two or more equal bytes goes as (257 - length, byte).
        std::size_t run = runAt(data, i, size, 128);
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // Otherwise literal bytes (length - 1, bytes...) up to the next pair.
        std::size_t end = i + 1;
        while (end < size && end - i < 128 && !(end + 1 < size && data[end] == data[end + 1])) ++end;
        out.push_back(static_cast<std::uint8_t>(end - i - 1));
        out.insert(out.end(), data + i, data + end);
        i = end;
    }
    out.push_back(128);  // end of data
}

void appendAscii85(std::string& out, const std::uint8_t* data, std::size_t size) {
    constexpr int kGroupsPerLine = 16;  // 80 characters at most
    std::size_t start = out.size();
    out.resize(start + (size + 3) / 4 * 5 + size / (4 * kGroupsPerLine) + 4);
    char* o = out.data() + start;
    int groups = 0;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint32_t v = (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
                          (std::uint32_t{data[i + 2]} << 8) | data[i + 3];
        if (v == 0) {
            *o++ = 'z';
        } else {
            for (int k = 4; k >= 0; --k) {
                o[k] = static_cast<char>('!' + v % 85);
                v /= 85;
            }
            o += 5;
        }
        if (++groups == kGroupsPerLine) {
            *o++ = '\n';
            groups = 0;
        }
    }
    if (std::size_t rest = size - i) {
        // The last 1 to 3 bytes: padded with zeros, written as rest + 1 characters.
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | (k < rest ? data[i + k] : 0);
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        for (std::size_t k = 0; k <= rest; ++k) *o++ = digits[k];
    }
    *o++ = '~';
    *o++ = '>';
    out.resize(static_cast<std::size_t>(o - out.data()));
}

namespace {

constexpr std::uint32_t kAlpha = 0xFF000000u;

// Eight pixels as one byte, the first pixel in the high bit: 1 where the pixel is `ink`
// (alpha byte set).
std::uint8_t inkByte(const std::uint32_t* p, int n, std::uint32_t ink) {
#if defined(__SSE2__)
    if (n == 8) {
        // Four pixels a compare: the one loop of printing that sees every pixel of the page.
        static constexpr auto reversed = [] {
            std::array<std::uint8_t, 256> t{};
            for (int i = 0; i < 256; ++i)
                for (int b = 0; b < 8; ++b)
                    if (i & (1 << b)) t[i] |= static_cast<std::uint8_t>(0x80 >> b);
            return t;
        }();
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlpha)), colour = _mm_set1_epi32(static_cast<int>(ink));
        __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), alpha);
        __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), alpha);
        int hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, colour))) |
                   (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(b, colour))) << 4);
        return reversed[hits];
    }
#endif
    std::uint8_t bits = 0;
    for (int k = 0; k < n; ++k) bits |= static_cast<std::uint8_t>(((p[k] | kAlpha) == ink) << (7 - k));
    return bits;
}

}  // namespace

void packInkBits(const std::uint32_t* row, int width, std::uint32_t ink, std::uint8_t* out) {
    ink |= kAlpha;
    for (int c = 0; c < width; c += 8) *out++ = inkByte(row + c, std::min(8, width - c), ink);
}

namespace {

// The part's samples, row after row: one bit a pixel (1 where the pixel is `ink`), a grey
// byte, or red, green and blue bytes.
void collectSamples(std::vector<std::uint8_t>& samples, const std::uint32_t* pixels, int bandWidth, const InkedPart& part,
                    const std::uint32_t* ink) {
    const int w = part.width;
    const std::size_t rowBytes = ink ? (w + 7) / 8 : static_cast<std::size_t>(w) * (part.grey ? 1 : 3);
    samples.resize(rowBytes * part.height);
    for (int r = 0; r < part.height; ++r) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(part.top + r) * bandWidth + part.left;
        std::uint8_t* out = samples.data() + rowBytes * r;
        if (ink) {
            packInkBits(row, w, *ink, out);
        } else if (part.grey) {
            for (int c = 0; c < w; ++c) out[c] = static_cast<std::uint8_t>(row[c]);
        } else {
            for (int c = 0; c < w; ++c) {
                std::uint32_t p = row[c];  // BGRA in memory: 0xAARRGGBB
                *out++ = static_cast<std::uint8_t>(p >> 16);
                *out++ = static_cast<std::uint8_t>(p >> 8);
                *out++ = static_cast<std::uint8_t>(p);
            }
        }
    }
}

// Appends the samples as the image's data source: run-length compressed, ASCII85 encoded.
void appendData(std::string& out, ImageScratch& scratch) {
    scratch.packed.clear();
    appendRunLength(scratch.packed, scratch.samples.data(), scratch.samples.size());
    appendAscii85(out, scratch.packed.data(), scratch.packed.size());
    out += '\n';
}

constexpr const char* kDataSource =
    " /DataSource currentfile /ASCII85Decode filter /RunLengthDecode filter >>";

}  // namespace

void appendInkedPart(std::string& out, const std::uint32_t* pixels, int bandWidth, const InkedPart& part, int x, int y,
                     ImageScratch& scratch) {
    if (part.width <= 0 || part.height <= 0) return;
    // Rows run down the page as y does: the unit square maps straight onto the samples.
    char line[400];
    std::snprintf(line, sizeof line, "gsave %d %d translate %d %d scale\n", x + part.left, y + part.top, part.width,
                  part.height);
    out += line;
    std::snprintf(line, sizeof line, "<< /ImageType 1 /Width %d /Height %d /ImageMatrix [%d 0 0 %d 0 0]", part.width,
                  part.height, part.width, part.height);
    const std::string image = line;
    if (!part.inks.empty()) {
        // A mask for each ink. Decode [1 0]: the mask paints where a sample is 1.
        for (std::uint32_t ink : part.inks) {
            std::snprintf(line, sizeof line, "%.4f %.4f %.4f setrgbcolor\n", ((ink >> 16) & 0xFF) / 255.0,
                          ((ink >> 8) & 0xFF) / 255.0, (ink & 0xFF) / 255.0);
            out += line;
            out += image + " /BitsPerComponent 1 /Decode [1 0]" + kDataSource + " imagemask\n";
            collectSamples(scratch.samples, pixels, bandWidth, part, &ink);
            appendData(out, scratch);
        }
    } else {
        out += part.grey ? "/DeviceGray setcolorspace\n" : "/DeviceRGB setcolorspace\n";
        out += image + " /BitsPerComponent 8 /Decode [" + (part.grey ? "0 1" : "0 1 0 1 0 1") + "]" + kDataSource +
               " image\n";
        collectSamples(scratch.samples, pixels, bandWidth, part, nullptr);
        appendData(out, scratch);
    }
    out += "grestore\n";
}

}  // namespace folio::viewer
