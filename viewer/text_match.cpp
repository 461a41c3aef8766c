#include "viewer/text_match.h"

namespace folio::viewer {

namespace {

// Upper to lower case for the scripts a search meets most (Latin, Greek, Cyrillic).
char32_t folded(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F)) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

std::vector<char32_t> decode(std::string_view utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= utf8.size())) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool bad = false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(utf8[i + k]);
            if ((n & 0xC0) != 0x80) bad = true;
            c = (c << 6) | (n & 0x3F);
        }
        out.push_back(bad ? 0xFFFD : c);
        i += bad ? 1 : static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

struct Normalised {
    std::vector<char32_t> chars;     // folded, blank runs as one ' '
    std::vector<std::size_t> from;   // each one's index in the original
};

Normalised normalise(const std::vector<char32_t>& in) {
    Normalised n;
    for (std::size_t i = 0; i < in.size();) {
        if (!isBlankCharacter(in[i])) {
            n.chars.push_back(folded(in[i]));
            n.from.push_back(i);
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < in.size() && isBlankCharacter(in[end])) ++end;
        const bool between = i > 0 && end < in.size() && isCjkCharacter(in[i - 1]) && isCjkCharacter(in[end]);
        if (!between) {
            n.chars.push_back(' ');
            n.from.push_back(i);
        }
        i = end;
    }
    return n;
}

}  // namespace

bool isBlankCharacter(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x3000; }

bool isCjkCharacter(char32_t c) {
    return (c >= 0x2E80 && c <= 0x303F) ||   // radicals, ideographic description, CJK punctuation
           (c >= 0x3040 && c <= 0x31FF) ||   // kana, bopomofo, kanbun, strokes, katakana extensions
           (c >= 0x3400 && c <= 0x4DBF) ||   // extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||   // unified ideographs
           (c >= 0xF900 && c <= 0xFAFF) ||   // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||   // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) ||   // full-width forms
           (c >= 0x20000 && c <= 0x3134F);   // extensions B to G
}

std::vector<std::pair<std::size_t, std::size_t>> findInText(const PageText& text, std::string_view query) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    Normalised q = normalise(decode(query));
    // Blanks at either end of a query are not part of what is sought.
    while (!q.chars.empty() && q.chars.front() == ' ') q.chars.erase(q.chars.begin());
    while (!q.chars.empty() && q.chars.back() == ' ') q.chars.pop_back();
    if (q.chars.empty()) return found;
    Normalised t = normalise(text);
    const std::size_t m = q.chars.size();
    for (std::size_t i = 0; i + m <= t.chars.size();) {
        std::size_t k = 0;
        while (k < m && t.chars[i + k] == q.chars[k]) ++k;
        if (k < m) {
            ++i;
            continue;
        }
        found.emplace_back(t.from[i], t.from[i + m - 1] + 1);
        i += m;
    }
    return found;
}

}  // namespace folio::viewer
