/*
 * Turns extracted text lines into one reading-ordered array of characters, each tagged with a
 * visible line number, and answers selection queries on it. orderPage joins consecutive lines that
 * sit side by side into one row and inserts blanks across visible gaps. linesOf regroups the array
 * into per-line spans with boxes, which positionAt and charAt use to map a point to a position or
 * a character. wordAt, selectionBoxes and selectionText work on half-open index ranges and rely on
 * each line's characters being contiguous.
 */
#include "viewer/text_selection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace folio::viewer {

namespace {

bool hasArea(const PointRect& r) { return r.x1 > r.x0 && r.y1 > r.y0; }

// A side with no area is ignored, so a degenerate character box never stretches a line's box.
PointRect unite(const PointRect& a, const PointRect& b) {
    if (!hasArea(a)) return b;
    if (!hasArea(b)) return a;
    return PointRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

PointRect boxOf(const RawLine& line) {
    PointRect box;
    for (const TextChar& ch : line) box = unite(box, ch.box);
    return box;
}

// Both pieces are on one visible line: they share most of the lower one's height and lie
// side by side.
bool sameRow(const PointRect& row, const std::vector<PointRect>& pieces, const PointRect& line) {
    if (!hasArea(row) || !hasArea(line)) return false;
    const float shared = std::min(row.y1, line.y1) - std::max(row.y0, line.y0);
    // Example: a row spanning y 10–20 and a line spanning y 12–22 share 8, which is at least 0.6
    // of the shorter height 10, so they pass on height.
    if (shared < 0.6f * std::min(row.y1 - row.y0, line.y1 - line.y0)) return false;
    const float slack = 0.1f * (line.y1 - line.y0);
    return std::none_of(pieces.begin(), pieces.end(), [&](const PointRect& p) {
        return std::min(p.x1, line.x1) - std::max(p.x0, line.x0) > slack;
    });
}

// A Chinese (or Japanese) character that is part of a word, not a mark between words.
bool isCjkLetter(char32_t c) {
    if (!isCjkCharacter(c)) return false;
    if (c >= 0x3000 && c <= 0x303F) return c == 0x3005 || c == 0x3006 || c == 0x3007;  // 々 〆 〇
    if (c >= 0xFE30 && c <= 0xFE4F) return false;                                       // vertical forms
    if (c >= 0xFF00 && c <= 0xFFEF)  // full-width: letters, digits and half-width kana only
        return (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A) ||
               (c >= 0xFF66 && c <= 0xFF9F);
    return true;
}

bool isLetterOrDigit(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;  // Latin-1 and Latin Extended
    return (c >= 0x370 && c <= 0x3FF) || (c >= 0x400 && c <= 0x4FF);  // Greek, Cyrillic
}

enum class WordClass { Chinese, Letters, Other };

WordClass wordClass(char32_t c) {
    if (isCjkLetter(c)) return WordClass::Chinese;
    if (isLetterOrDigit(c)) return WordClass::Letters;
    return WordClass::Other;
}

void append(std::u16string& out, char32_t c) {
    // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
    // gives 0xD83D and then 0xDE00.
    if (c >= 0x10000 && c <= 0x10FFFF) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        out.push_back(u'\uFFFD');
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// Each line's first index and its box, in order.
struct LineSpan {
    std::size_t first = 0, last = 0;
    PointRect box;
};

std::vector<LineSpan> linesOf(const PageChars& page) {
    std::vector<LineSpan> lines;
    for (std::size_t i = 0; i < page.chars.size(); ++i) {
        const OrderedChar& ch = page.chars[i];
        // A new span starts whenever the line number changes, which assumes that a line's
        // characters are contiguous in `chars`.
        if (lines.empty() || page.chars[lines.back().first].line != ch.line) lines.push_back(LineSpan{i, i, PointRect{}});
        lines.back().last = i + 1;
        lines.back().box = unite(lines.back().box, ch.box);
    }
    return lines;
}

float distance(float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0; }

}  // namespace

PageText PageChars::searchText(std::vector<std::size_t>* index) const {
    PageText text;
    if (index) index->clear();
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i > 0 && chars[i].line != chars[i - 1].line) {
            text.push_back(U'\n');
            if (index) index->push_back(i);
        }
        text.push_back(chars[i].c);
        if (index) index->push_back(i);
    }
    // An empty page gives empty text; otherwise the final newline maps to chars.size(), the end
    // position.
    if (!chars.empty()) {
        text.push_back(U'\n');
        if (index) index->push_back(chars.size());
    }
    return text;
}

PageChars orderPage(const std::vector<RawLine>& lines) {
    PageChars page;
    struct Row {
        PointRect box;
        std::vector<std::size_t> pieces;  // indices into `lines`
        std::vector<PointRect> boxes;
    };
    std::vector<Row> rows;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        PointRect box = boxOf(lines[i]);
        // Only the row just built is tested, so pieces of one visible line are joined only when
        // they are consecutive in the input.
        if (!rows.empty() && sameRow(rows.back().box, rows.back().boxes, box)) {
            rows.back().box = unite(rows.back().box, box);
            rows.back().pieces.push_back(i);
            rows.back().boxes.push_back(box);
            continue;
        }
        rows.push_back(Row{box, {i}, {box}});
    }
    int number = 0;
    for (Row& row : rows) {
        std::vector<std::size_t> order(row.pieces.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return row.boxes[a].x0 < row.boxes[b].x0; });
        const OrderedChar* previous = nullptr;
        for (std::size_t k : order) {
            const RawLine& line = lines[row.pieces[k]];
            if (previous) {
                const TextChar& next = line.front();
                const float height = row.box.y1 - row.box.y0;
                // The gap threshold scales with the row: at a row height of 10, a gap wider than
                // 1.5 points inserts a blank that spans the gap and the row's height.
                const bool apart = next.box.x0 - previous->box.x1 > 0.15f * height;
                const bool chinese = isCjkCharacter(previous->c) && isCjkCharacter(next.c);
                if (apart && !chinese && !isBlankCharacter(previous->c) && !isBlankCharacter(next.c))
                    page.chars.push_back(OrderedChar{U' ', PointRect{previous->box.x1, row.box.y0, next.box.x0, row.box.y1}, number});
            }
            for (const TextChar& ch : line) page.chars.push_back(OrderedChar{ch.c, ch.box, number});
            // Remembers this piece's last character for the next piece's gap test.
            previous = &page.chars.back();
        }
        // The row number becomes each character's `line`, so joined pieces count as one line.
        ++number;
    }
    return page;
}

std::size_t positionAt(const PageChars& page, float x, float y) {
    std::vector<LineSpan> lines = linesOf(page);
    if (lines.empty()) return 0;
    float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
    for (const LineSpan& l : lines) {
        top = std::min(top, l.box.y0);
        bottom = std::max(bottom, l.box.y1);
    }
    // A point above every line snaps to the start; a point at or below the lowest edge snaps to
    // the end.
    if (y < top) return 0;
    if (y >= bottom) return page.chars.size();
    // The nearest line, height first; of lines the point is beside, the one nearest sideways.
    const LineSpan* best = nullptr;
    float bestY = 0, bestX = 0;
    for (const LineSpan& l : lines) {
        float dy = distance(y, l.box.y0, l.box.y1), dx = distance(x, l.box.x0, l.box.x1);
        // Vertical distance decides first; horizontal distance only breaks ties between lines at
        // the same height.
        if (!best || dy < bestY || (dy == bestY && dx < bestX)) {
            best = &l;
            bestY = dy;
            bestX = dx;
        }
    }
    for (std::size_t i = best->first; i < best->last; ++i) {
        const PointRect& b = page.chars[i].box;
        // Example: with boxes 0–10 and 10–20 and x = 14, the point is not left of 5 but is left of
        // 15, so the result is position 1, between the two characters.
        if (x < (b.x0 + b.x1) / 2) return i;
    }
    return best->last;
}

std::optional<std::size_t> charAt(const PageChars& page, float x, float y) {
    constexpr float kTolerance = 1.0f;
    for (const LineSpan& l : linesOf(page)) {
        const PointRect& b = l.box;
        // Lines are tried in reading order, and the first whose box, grown by 1 point on each
        // side, holds the point wins.
        if (x < b.x0 - kTolerance || x > b.x1 + kTolerance || y < b.y0 - kTolerance || y > b.y1 + kTolerance) continue;
        // The character under the point, or the nearest one of the line.
        std::size_t nearest = l.first;
        float nearestD = std::numeric_limits<float>::max();
        for (std::size_t i = l.first; i < l.last; ++i) {
            const PointRect& c = page.chars[i].box;
            float d = distance(x, c.x0, c.x1);
            if (d < nearestD) {
                nearestD = d;
                nearest = i;
            }
        }
        return nearest;
    }
    return std::nullopt;
}

std::pair<std::size_t, std::size_t> wordAt(const PageChars& page, std::size_t i) {
    if (i >= page.chars.size()) return {i, i};
    const WordClass cls = wordClass(page.chars[i].c);
    if (cls == WordClass::Other) return {i, i + 1};
    const int line = page.chars[i].line;
    // Neighbours join only on the same line and in the same class, so a Chinese run next to Latin
    // letters forms two words.
    auto same = [&](std::size_t k) { return page.chars[k].line == line && wordClass(page.chars[k].c) == cls; };
    std::size_t first = i, last = i + 1;
    while (first > 0 && same(first - 1)) --first;
    while (last < page.chars.size() && same(last)) ++last;
    return {first, last};
}

std::vector<PointRect> selectionBoxes(const PageChars& page, std::size_t first, std::size_t last) {
    std::vector<PointRect> boxes;
    // The range is clamped so that one running past the end stops at the last character; a first
    // at or beyond last gives no boxes.
    last = std::min(last, page.chars.size());
    int line = -1;
    for (std::size_t i = first; i < last; ++i) {
        const OrderedChar& ch = page.chars[i];
        if (ch.line != line || boxes.empty()) {
            boxes.push_back(PointRect{});
            line = ch.line;
        }
        boxes.back() = unite(boxes.back(), ch.box);
    }
    // Drops lines whose characters all lack area, so the highlight holds only visible boxes.
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const PointRect& r) { return !hasArea(r); }), boxes.end());
    return boxes;
}

std::u16string selectionText(const PageChars& page, std::size_t first, std::size_t last) {
    std::u16string out;
    last = std::min(last, page.chars.size());
    bool pendingBlank = false;  // blanks seen since the last character written, on this line
    char32_t previous = 0;      // the last character written on this line; 0 at a line's start
    int line = first < last ? page.chars[first].line : 0;
    for (std::size_t i = first; i < last; ++i) {
        const OrderedChar& ch = page.chars[i];
        if (ch.line != line) {
            out += u"\r\n";
            line = ch.line;
            previous = 0;
            pendingBlank = false;
        }
        if (isBlankCharacter(ch.c)) {
            // A blank at a line's start is dropped because previous is still 0. Several blanks in
            // a row only keep the flag set, so they collapse to one space.
            pendingBlank = previous != 0;
            continue;
        }
        // The space is written only before a following non-blank, so trailing blanks vanish; it is
        // never written between two CJK characters.
        if (pendingBlank && !(isCjkCharacter(previous) && isCjkCharacter(ch.c))) out.push_back(u' ');
        pendingBlank = false;
        append(out, ch.c);
        previous = ch.c;
    }
    return out;
}

}  // namespace folio::viewer
