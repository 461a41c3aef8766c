#include "viewer/postscript_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "viewer/fax_g4.h"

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

#if defined(__SSE2__)
constexpr auto kReversed = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) t[i] |= static_cast<std::uint8_t>(0x80 >> b);
    return t;
}();
#endif

}  // namespace

void packInkPlanes(const std::uint32_t* row, int width, const std::uint32_t* inks, std::size_t count,
                   std::uint8_t* const* out) {
    std::uint32_t colour[kMaxInks];
    count = std::min(count, kMaxInks);
    for (std::size_t i = 0; i < count; ++i) colour[i] = inks[i] | kAlpha;
    int c = 0, at = 0;
#if defined(__SSE2__)
    // Eight pixels a step, four a compare, every ink from the same loads: the one loop of
    // printing that sees every inked pixel of the page once more.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlpha));
    __m128i palette[kMaxInks];
    for (std::size_t i = 0; i < count; ++i) palette[i] = _mm_set1_epi32(static_cast<int>(colour[i]));
    for (; c + 8 <= width; c += 8, ++at) {
        __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c)), alpha);
        __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c + 4)), alpha);
        for (std::size_t i = 0; i < count; ++i) {
            int hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, palette[i]))) |
                       (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(b, palette[i]))) << 4);
            out[i][at] = kReversed[hits];
        }
    }
#endif
    for (; c < width; c += 8, ++at)
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t bits = 0;
            for (int k = 0; k < 8 && c + k < width; ++k)
                bits |= static_cast<std::uint8_t>(((row[c + k] | kAlpha) == colour[i]) << (7 - k));
            out[i][at] = bits;
        }
}

void packInkBits(const std::uint32_t* row, int width, std::uint32_t ink, std::uint8_t* out) {
    packInkPlanes(row, width, &ink, 1, &out);
}

namespace {

// The part's samples, row after row: with inks, a plane of one bit a pixel for each (1
// where the pixel is that ink), one after the other; else a grey byte, or red, green and
// blue bytes.
void collectSamples(std::vector<std::uint8_t>& samples, const std::uint32_t* pixels, int bandWidth, const InkedPart& part) {
    const int w = part.width;
    const std::size_t inks = part.inks.size();
    const std::size_t rowBytes = inks ? (w + 7) / 8 : static_cast<std::size_t>(w) * (part.grey ? 1 : 3);
    const std::size_t plane = rowBytes * part.height;
    samples.resize(plane * std::max<std::size_t>(inks, 1));
    for (int r = 0; r < part.height; ++r) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(part.top + r) * bandWidth + part.left;
        std::uint8_t* out = samples.data() + rowBytes * r;
        if (inks) {
            std::uint8_t* planes[kMaxInks];
            for (std::size_t i = 0; i < inks; ++i) planes[i] = out + plane * i;
            packInkPlanes(row, w, part.inks.data(), inks, planes);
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

constexpr const char* kRunLengthSource = " /DataSource currentfile /ASCII85Decode filter /RunLengthDecode filter >>";

// Appends the image's data source and its data, ASCII85 encoded: a mask's rows as G4 unless
// that comes out larger than they are (noise, a dithered picture), everything else
// run-length compressed.
void appendData(std::string& out, ImageScratch& scratch, const InkedPart& part, const std::uint8_t* samples,
                std::size_t size, bool mask) {
    scratch.packed.clear();
    if (mask) {
        appendFaxG4(scratch.packed, samples, (part.width + 7) / 8, part.width, part.height);
        if (scratch.packed.size() <= size) {
            char source[200];
            std::snprintf(source, sizeof source,
                          " /DataSource currentfile /ASCII85Decode filter"
                          " << /K -1 /Columns %d /Rows %d /BlackIs1 true >> /CCITTFaxDecode filter >>",
                          part.width, part.height);
            out += source;
        } else {
            scratch.packed.clear();
        }
    }
    if (scratch.packed.empty()) {
        out += kRunLengthSource;
        appendRunLength(scratch.packed, samples, size);
    }
    out += mask ? " imagemask\n" : " image\n";
    appendAscii85(out, scratch.packed.data(), scratch.packed.size());
    out += '\n';
}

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
        collectSamples(scratch.samples, pixels, bandWidth, part);
        const std::size_t plane = scratch.samples.size() / part.inks.size();
        for (std::size_t i = 0; i < part.inks.size(); ++i) {
            const std::uint32_t ink = part.inks[i];
            std::snprintf(line, sizeof line, "%.4f %.4f %.4f setrgbcolor\n", ((ink >> 16) & 0xFF) / 255.0,
                          ((ink >> 8) & 0xFF) / 255.0, (ink & 0xFF) / 255.0);
            out += line;
            out += image + " /BitsPerComponent 1 /Decode [1 0]";
            appendData(out, scratch, part, scratch.samples.data() + plane * i, plane, true);
        }
    } else {
        out += part.grey ? "/DeviceGray setcolorspace\n" : "/DeviceRGB setcolorspace\n";
        out += image + " /BitsPerComponent 8 /Decode [" + (part.grey ? "0 1" : "0 1 0 1 0 1") + "]";
        collectSamples(scratch.samples, pixels, bandWidth, part);
        appendData(out, scratch, part, scratch.samples.data(), scratch.samples.size(), false);
    }
    out += "grestore\n";
}

}  // namespace folio::viewer
