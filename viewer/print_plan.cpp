#include "viewer/print_plan.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "viewer/page_layout.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace folio::viewer {

namespace {

// Full-width separators as a Chinese input method types them count as their ASCII forms.
std::string normalised(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::string_view rest = text.substr(i);
        if (rest.starts_with("\xEF\xBC\x8C") || rest.starts_with("\xE3\x80\x81")) {  // ， 、
            out += ',';
            i += 3;
        } else if (rest.starts_with("\xEF\xBC\x8D")) {  // －
            out += '-';
            i += 3;
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool isSeparator(char c) { return c == ',' || c == ' ' || c == '\t' || c == ';'; }

// A page number: digits only, at most 9 of them.
std::optional<int> number(std::string_view digits) {
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::vector<PageRange>> parsePageRanges(std::string_view text, int pageCount) {
    std::string s = normalised(text);
    // "3 - 5" is one range: the spaces around a dash go before the text is split.
    std::string joined;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ') {
            std::size_t j = i;
            while (j < s.size() && s[j] == ' ') ++j;
            bool nextDash = j < s.size() && s[j] == '-';
            bool prevDash = !joined.empty() && joined.back() == '-';
            if (nextDash || prevDash) {
                i = j - 1;
                continue;
            }
        }
        joined += s[i];
    }
    std::vector<PageRange> out;
    std::size_t i = 0;
    while (i < joined.size()) {
        if (isSeparator(joined[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < joined.size() && !isSeparator(joined[end])) ++end;
        std::string_view token = trimmed(std::string_view(joined).substr(i, end - i));
        i = end;
        PageRange r;
        std::size_t dash = token.find('-');
        if (dash == std::string_view::npos) {
            auto n = number(token);
            if (!n) return std::nullopt;
            r = {*n, *n};
        } else {
            std::string_view from = token.substr(0, dash), to = token.substr(dash + 1);
            if (from.empty() && to.empty()) return std::nullopt;
            auto a = from.empty() ? std::optional<int>(1) : number(from);
            auto b = to.empty() ? std::optional<int>(pageCount) : number(to);
            if (!a || !b) return std::nullopt;
            r = {*a, *b};
        }
        if (r.first < 1 || r.last > pageCount || r.first > r.last) return std::nullopt;
        out.push_back(r);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::vector<int> pagesToPrint(const PrintSelection& selection, int pageCount) {
    std::vector<int> once;
    switch (selection.choice) {
    case PageChoice::All:
        for (int i = 0; i < pageCount; ++i) once.push_back(i);
        break;
    case PageChoice::Current:
        if (selection.currentPage >= 0 && selection.currentPage < pageCount) once.push_back(selection.currentPage);
        break;
    case PageChoice::Ranges:
        for (const PageRange& r : selection.ranges)
            for (int p = std::max(1, r.first); p <= std::min(pageCount, r.last); ++p) once.push_back(p - 1);
        break;
    }
    int copies = std::clamp(selection.copies, 1, kMaxCopies);
    std::vector<int> out;
    out.reserve(once.size() * static_cast<std::size_t>(copies));
    if (selection.collate) {
        for (int c = 0; c < copies; ++c) out.insert(out.end(), once.begin(), once.end());
    } else {
        for (int p : once) out.insert(out.end(), static_cast<std::size_t>(copies), p);
    }
    return out;
}

namespace {

PagePlacement placeShown(double pageWidth, double pageHeight, int areaWidth, int areaHeight, int dpiX, int dpiY) {
    PagePlacement p;
    if (!(pageWidth > 0) || !(pageHeight > 0) || areaWidth <= 0 || areaHeight <= 0 || dpiX <= 0 || dpiY <= 0) return p;
    // Orientations compared in inches: a printer's pixels need not be square.
    double areaW = static_cast<double>(areaWidth) / dpiX, areaH = static_cast<double>(areaHeight) / dpiY;
    auto orientation = [](double w, double h) { return w > h ? 1 : (h > w ? -1 : 0); };
    int page = orientation(pageWidth, pageHeight), area = orientation(areaW, areaH);
    p.turned = page != 0 && area != 0 && page != area;
    // The page as it lies on the paper, in inches.
    double lyingW = (p.turned ? pageHeight : pageWidth) / 72.0, lyingH = (p.turned ? pageWidth : pageHeight) / 72.0;
    double zoom = std::min(areaW / lyingW, areaH / lyingH);
    double sx = zoom * dpiX / 72.0, sy = zoom * dpiY / 72.0;
    p.scale = sx;
    p.width = std::clamp(static_cast<int>(std::lround(lyingW * zoom * dpiX)), 1, areaWidth);
    p.height = std::clamp(static_cast<int>(std::lround(lyingH * zoom * dpiY)), 1, areaHeight);
    p.left = (areaWidth - p.width) / 2;
    p.top = (areaHeight - p.height) / 2;
    if (p.turned) {
        // The page's top edge becomes the right edge: (x, y) -> (height - y, x).
        p.transform = {0, sy, -sx, 0, sx * pageHeight + p.left, static_cast<double>(p.top)};
    } else {
        p.transform = {sx, 0, 0, sy, static_cast<double>(p.left), static_cast<double>(p.top)};
    }
    return p;
}

// The map from a page's points to the same page turned clockwise by `rotation` degrees
// (both measured from their top-left corner, y down).
PageTransform turnedPage(int rotation, double width, double height) {
    switch (rotation) {
    case 90: return {0, 1, -1, 0, height, 0};
    case 180: return {-1, 0, 0, -1, width, height};
    case 270: return {0, -1, 1, 0, 0, width};
    default: return {};
    }
}

// m after v.
PageTransform compose(const PageTransform& m, const PageTransform& v) {
    return {m.a * v.a + m.c * v.b, m.b * v.a + m.d * v.b, m.a * v.c + m.c * v.d, m.b * v.c + m.d * v.d,
            m.a * v.e + m.c * v.f + m.e, m.b * v.e + m.d * v.f + m.f};
}

}  // namespace

PagePlacement placePage(double pageWidth, double pageHeight, int areaWidth, int areaHeight, int dpiX, int dpiY,
                        int rotation) {
    rotation = normalRotation(rotation);
    const bool across = rotation == 90 || rotation == 270;
    PagePlacement p = placeShown(across ? pageHeight : pageWidth, across ? pageWidth : pageHeight, areaWidth, areaHeight,
                                 dpiX, dpiY);
    // A page the reader turned a quarter that then lies across the paper is turned back
    // rather than on (which would print it upside down): it prints as the document has it.
    if (across && p.turned) return placeShown(pageWidth, pageHeight, areaWidth, areaHeight, dpiX, dpiY);
    p.transform = compose(p.transform, turnedPage(rotation, pageWidth, pageHeight));
    return p;
}

PageTransform bandTransform(const PagePlacement& placement, double originX, double originY, int bandTop) {
    PageTransform t = placement.transform;
    t.e -= placement.left + t.a * originX + t.c * originY;
    t.f -= placement.top + bandTop + t.b * originX + t.d * originY;
    return t;
}

std::vector<Band> bandsFor(int width, int height, std::size_t budgetBytes) {
    std::vector<Band> out;
    if (width <= 0 || height <= 0) return out;
    std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    int rows = static_cast<int>(std::clamp<std::size_t>(budgetBytes / rowBytes, 1, static_cast<std::size_t>(height)));
    for (int top = 0; top < height; top += rows) out.push_back({top, std::min(rows, height - top)});
    return out;
}

namespace {

constexpr std::uint32_t kAlpha = 0xFF000000u, kWhite = 0xFFFFFFFFu;

bool isWhite(std::uint32_t p) { return (p | kAlpha) == kWhite; }
bool isGrey(std::uint32_t p) { return ((p ^ (p >> 8)) & 0xFFFFu) == 0; }  // red = green = blue

#if defined(__SSE2__)
// Whether 16 pixels from p are all white.
bool white16(const std::uint32_t* p) {
    auto at = [p](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)); };
    __m128i all = _mm_and_si128(_mm_and_si128(at(0), at(4)), _mm_and_si128(at(8), at(12)));
    all = _mm_or_si128(all, _mm_set1_epi32(static_cast<int>(kAlpha)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(all, _mm_set1_epi32(-1))) == 0xFFFF;
}
#else
bool white16(const std::uint32_t* p) {
    std::uint32_t all = kWhite;
    for (int k = 0; k < 16; ++k) all &= p[k];
    return isWhite(all);
}
#endif

// The first inked pixel of a row, or `width`, and the last (when there is a first). Blocks
// of 16 are tested whole first: most rows of a printed page are white, and most of every
// row is margin.
int firstInk(const std::uint32_t* row, int width) {
    int x = 0;
    while (x + 16 <= width && white16(row + x)) x += 16;
    while (x < width && isWhite(row[x])) ++x;
    return x;
}

int lastInk(const std::uint32_t* row, int width) {
    int x = width;
    while (x >= 16 && white16(row + x - 16)) x -= 16;
    while (isWhite(row[x - 1])) --x;
    return x - 1;
}

// The inks met in a strip, as long as there are few.
struct Inks {
    std::uint32_t colour[kMaxInks];  // with the alpha byte set; unused ones are white
    std::size_t count = 0;
    bool many = false;
    Inks() { std::fill(std::begin(colour), std::end(colour), kWhite); }
    void add(std::uint32_t p) {
        if (p == kWhite || many) return;
        for (std::size_t i = 0; i < count; ++i)
            if (colour[i] == p) return;
        if (count == kMaxInks) many = true;
        else colour[count++] = p;
    }
};

// Adds the inks of n pixels to `inks`, until there are too many.
void addInks(const std::uint32_t* p, int n, Inks& inks) {
    int x = 0;
#if defined(__SSE2__)
    // Four pixels an instruction: printing runs this over every inked row of a page at the
    // printer's resolution. Most are paper or the first ink (the text's); only where
    // another is met are the others compared, and a colour not met before added.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlpha)), white = _mm_set1_epi32(-1);
    __m128i palette[kMaxInks];  // white where no ink is yet
    auto load = [&] {
        for (std::size_t i = 0; i < kMaxInks; ++i) palette[i] = _mm_set1_epi32(static_cast<int>(inks.colour[i]));
    };
    load();
    for (; x + 4 <= n && !inks.many; x += 4) {
        __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)), alpha);
        __m128i met = _mm_or_si128(_mm_cmpeq_epi32(v, white), _mm_cmpeq_epi32(v, palette[0]));
        if (_mm_movemask_epi8(met) == 0xFFFF) continue;
        for (std::size_t i = 1; i < kMaxInks; ++i) met = _mm_or_si128(met, _mm_cmpeq_epi32(v, palette[i]));
        if (_mm_movemask_epi8(met) == 0xFFFF) continue;
        for (int k = 0; k < 4; ++k) inks.add(p[x + k] | kAlpha);
        load();
    }
#endif
    for (; x < n && !inks.many; ++x) inks.add(p[x] | kAlpha);
}

// Whether any of n pixels is not grey (its red, green and blue differ).
bool anyColour(const std::uint32_t* p, int n) {
    bool colour = false;
    int x = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(0xFFFF);
    __m128i hue = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
        hue = _mm_or_si128(hue, _mm_and_si128(_mm_xor_si128(v, _mm_srli_epi32(v, 8)), low));
    }
    colour = _mm_movemask_epi8(_mm_cmpeq_epi32(hue, _mm_setzero_si128())) != 0xFFFF;
#endif
    for (; x < n && !colour; ++x) colour = !isGrey(p[x]);
    return colour;
}

}  // namespace

std::vector<InkedPart> inkedParts(const std::uint32_t* pixels, int width, int height, int stripRows) {
    std::vector<InkedPart> out;
    if (width <= 0 || height <= 0 || stripRows <= 0) return out;
    for (int top = 0; top < height; top += stripRows) {
        int rows = std::min(stripRows, height - top);
        int left = width, right = -1, first = -1, last = -1;
        for (int y = 0; y < rows; ++y) {
            const std::uint32_t* row = pixels + static_cast<std::size_t>(top + y) * width;
            int l = firstInk(row, width);
            if (l == width) continue;
            int r = lastInk(row, width);
            if (first < 0) first = y;
            last = y;
            left = std::min(left, l);
            right = std::max(right, r);
        }
        if (first < 0) continue;
        // Within the inked box: its inks while there are few; whether any is not grey.
        Inks inks;
        auto boxRow = [&](int y) { return pixels + static_cast<std::size_t>(top + y) * width + left; };
        const int boxWidth = right - left + 1;
        for (int y = first; y <= last && !inks.many; ++y) addInks(boxRow(y), boxWidth, inks);
        InkedPart part{left, top + first, boxWidth, last - first + 1, true, {}};
        if (!inks.many) {
            for (std::size_t i = 0; i < inks.count; ++i) {
                part.inks.push_back(inks.colour[i] & 0xFFFFFFu);
                part.grey = part.grey && isGrey(inks.colour[i]);
            }
        } else {
            for (int y = first; y <= last && part.grey; ++y) part.grey = !anyColour(boxRow(y), boxWidth);
        }
        out.push_back(std::move(part));
    }
    return out;
}

}  // namespace folio::viewer
