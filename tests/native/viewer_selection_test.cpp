// Selecting text on a page without a window: the characters put into reading order from
// MuPDF's lines, a point turned into a position, the word of a double-click, the highlight
// boxes and the text a copy produces (Chinese without blanks, a line break between lines).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/text_selection.h"

using namespace folio::viewer;

namespace {

// A line of text set from (x, top), every character `advance` wide and `height` high; a
// blank is given a box like the others, as MuPDF does.
RawLine line(const std::u32string& text, float x, float top, float advance = 10, float height = 12) {
    RawLine out;
    for (char32_t c : text) {
        out.push_back(TextChar{c, PointRect{x, top, x + advance, top + height}});
        x += advance;
    }
    return out;
}

std::u32string textOf(const PageChars& page) {
    std::u32string s;
    int l = page.chars.empty() ? 0 : page.chars.front().line;
    for (const auto& ch : page.chars) {
        if (ch.line != l) s += U'|';
        l = ch.line;
        s += ch.c;
    }
    return s;
}

}  // namespace

TEST(ViewerSelection, LinesComeInReadingOrderWithPiecesOfOneLineJoinedLeftToRight) {
    struct Case {
        const char* what;
        std::vector<RawLine> lines;
        std::u32string expected;  // '|' between the lines seen on the page
    };
    const Case cases[] = {
        {"lines stay in the order of their blocks", {line(U"first", 0, 0), line(U"second", 0, 20)}, U"first|second"},
        {"a run set after its neighbour on the right goes first",
         {line(U"world", 60, 0), line(U"hello", 0, 0)}, U"hello world"},
        {"pieces that touch join without a blank", {line(U"ab", 0, 0), line(U"cd", 20, 0)}, U"abcd"},
        {"Chinese pieces set apart join without a blank", {line(U"中文", 0, 0), line(U"文本", 40, 0)}, U"中文文本"},
        {"a raised run (a different font size) is still the same line",
         {line(U"big", 0, 0, 10, 14), line(U"small", 40, 3, 8, 10)}, U"big small"},
        {"lines below each other are not joined", {line(U"up", 0, 0), line(U"down", 0, 13)}, U"up|down"},
        {"two columns' lines that overlap sideways stay apart", {line(U"left", 0, 0), line(U"over", 20, 2)}, U"left|over"},
        {"empty lines vanish", {RawLine{}, line(U"x", 0, 0), RawLine{}}, U"x"},
        {"only pieces next to each other in the page's order join",
         {line(U"a", 0, 0), line(U"b", 0, 20), line(U"c", 30, 0)}, U"a|b|c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textOf(orderPage(c.lines)), c.expected);
    }
}

TEST(ViewerSelection, APointGivesThePositionNearestToIt) {
    // Two lines: "abcd" at y 0..12 and "efgh" at y 20..32, characters 10 wide from x 100.
    PageChars page = orderPage({line(U"abcd", 100, 0), line(U"efgh", 100, 20)});
    struct Case {
        float x, y;
        std::size_t expected;
    };
    const Case cases[] = {
        {101, 5, 0},    // on 'a', left half
        {106, 5, 1},    // on 'a', right half: after it
        {117, 5, 2},    // right half of 'b'
        {50, 5, 0},     // left of the first line: its start
        {300, 5, 4},    // right of the first line: its end
        {112, 25, 5},   // left half of 'f'
        {300, 25, 8},   // right of the second line
        {112, -30, 0},  // above everything
        {112, 90, 8},   // below everything
        {112, 15, 1},   // in the gap, nearer the first line's bottom (3) than the second's top (5)
        {112, 18, 5},   // nearer the second line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(positionAt(page, c.x, c.y), c.expected);
    }
    EXPECT_EQ(positionAt(PageChars{}, 10, 10), 0u);
}

TEST(ViewerSelection, APressOnTextFindsACharacterAndOneBesideItNone) {
    PageChars page = orderPage({line(U"ab cd", 100, 0), line(U"ef", 100, 20)});
    EXPECT_EQ(charAt(page, 105, 6), 0u);
    EXPECT_EQ(charAt(page, 125, 6), 2u);  // the blank between the words is text too
    EXPECT_EQ(charAt(page, 148, 6), 4u);
    EXPECT_EQ(charAt(page, 115, 30), 6u);
    EXPECT_FALSE(charAt(page, 50, 6));    // left of the line
    EXPECT_FALSE(charAt(page, 105, 16));  // between the lines
    EXPECT_FALSE(charAt(page, 200, 25));  // right of the shorter line
    EXPECT_FALSE(charAt(PageChars{}, 0, 0));
}

TEST(ViewerSelection, ADoubleClickTakesARunOfChineseOrOfLettersOnItsLine) {
    PageChars page = orderPage({line(U"Hello, 世界和平。ABC123 x", 0, 0), line(U"文字", 0, 20)});
    // Indices: H0 e1 l2 l3 o4 ,5 ' '6 世7 界8 和9 平10 。11 A12 B13 C14 1 15 2 16 3 17 ' '18 x19 | 文20 字21
    struct Case {
        std::size_t at, first, last;
    };
    const Case cases[] = {
        {2, 0, 5},     // a Latin word
        {5, 5, 6},     // a comma alone
        {6, 6, 7},     // a blank alone
        {8, 7, 11},    // the run of Chinese characters, not the full stop after it
        {11, 11, 12},  // the Chinese full stop alone
        {13, 12, 18},  // letters and digits together
        {19, 19, 20},  // the last word of the line, not running into the next line
        {20, 20, 22},  // the next line's Chinese
        {99, 99, 99},  // past the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(wordAt(page, c.at), std::make_pair(c.first, c.last));
    }
}

TEST(ViewerSelection, TheHighlightIsOneBoxPerLineAroundTheChosenCharacters) {
    PageChars page = orderPage({line(U"abcd", 100, 0), line(U"ef", 100, 20), line(U"ghij", 100, 40)});
    auto boxes = selectionBoxes(page, 2, 8);  // "cd", "ef", "gh"
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_FLOAT_EQ(boxes[0].x0, 120);
    EXPECT_FLOAT_EQ(boxes[0].x1, 140);
    EXPECT_FLOAT_EQ(boxes[1].x0, 100);
    EXPECT_FLOAT_EQ(boxes[1].x1, 120);
    EXPECT_FLOAT_EQ(boxes[1].y0, 20);
    EXPECT_FLOAT_EQ(boxes[2].x0, 100);
    EXPECT_FLOAT_EQ(boxes[2].x1, 120);
    EXPECT_TRUE(selectionBoxes(page, 3, 3).empty());
    EXPECT_EQ(selectionBoxes(page, 0, 1000).size(), 3u);  // clamped to the page
}

TEST(ViewerSelection, CopiedTextHasLineBreaksBetweenLinesAndNoBlanksBetweenChinese) {
    struct Case {
        const char* what;
        std::vector<RawLine> lines;
        std::size_t first, last;  // 0, 0: everything
        std::u16string expected;
    };
    const Case cases[] = {
        {"lines joined by CR LF", {line(U"first line", 0, 0), line(U"second", 0, 20)}, 0, 0, u"first line\r\nsecond"},
        {"Chinese with a blank after every glyph comes out without them",
         {line(U"中 文 搜 索 ", 0, 0)}, 0, 0, u"中文搜索"},
        {"blanks between Chinese and Latin stay, one of a run",
         {line(U"使用  PDF  文件", 0, 0)}, 0, 0, u"使用 PDF 文件"},
        {"ideographic spaces between Chinese go too", {line(U"第一\u3000章", 0, 0)}, 0, 0, u"第一章"},
        {"blanks at the ends of lines go", {line(U"  end ", 0, 0), line(U" start", 0, 20)}, 0, 0, u"end\r\nstart"},
        {"a part of a line", {line(U"abcdef", 0, 0)}, 2, 4, u"cd"},
        {"from the middle of one line into the next", {line(U"abc", 0, 0), line(U"def", 0, 20)}, 1, 5, u"bc\r\nde"},
        {"Chinese over two lines keeps its line break", {line(U"中文", 0, 0), line(U"文本", 0, 20)}, 0, 0, u"中文\r\n文本"},
        {"a character beyond the basic plane is a surrogate pair", {line(U"\U00020000字", 0, 0)}, 0, 0, u"\U00020000字"},
        {"pieces set apart on one line get one blank", {line(U"Name", 0, 0), line(U"Value", 100, 0)}, 0, 0, u"Name Value"},
        {"an empty range is empty", {line(U"abc", 0, 0)}, 1, 1, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageChars page = orderPage(c.lines);
        std::size_t last = c.first == 0 && c.last == 0 ? page.chars.size() : c.last;
        EXPECT_EQ(selectionText(page, c.first, last), c.expected);
    }
}

TEST(ViewerSelection, TheSearchTextMarksLineEndsAndPointsBackAtTheCharacters) {
    PageChars page = orderPage({line(U"ab", 0, 0), line(U"c", 0, 20)});
    std::vector<std::size_t> index;
    PageText text = page.searchText(&index);
    EXPECT_EQ(std::u32string(text.begin(), text.end()), U"ab\nc\n");
    EXPECT_EQ(index, (std::vector<std::size_t>{0, 1, 2, 2, 3}));
}
