#include "viewer/fax_g4.h"

#include <algorithm>
#include <cstring>

namespace folio::viewer {

namespace {

struct Code {
    std::uint16_t bits;
    std::uint8_t length;
};

// The codes as the standard's tables print them, most significant bit first.
consteval Code c(const char* s) {
    Code code{0, 0};
    for (; *s; ++s) {
        code.bits = static_cast<std::uint16_t>((code.bits << 1) | (*s == '1'));
        ++code.length;
    }
    return code;
}

// Runs of 0 to 63 pixels.
constexpr Code kWhiteRun[64] = {
    c("00110101"), c("000111"),   c("0111"),     c("1000"),     c("1011"),     c("1100"),     c("1110"),     c("1111"),
    c("10011"),    c("10100"),    c("00111"),    c("01000"),    c("001000"),   c("000011"),   c("110100"),   c("110101"),
    c("101010"),   c("101011"),   c("0100111"),  c("0001100"),  c("0001000"),  c("0010111"),  c("0000011"),  c("0000100"),
    c("0101000"),  c("0101011"),  c("0010011"),  c("0100100"),  c("0011000"),  c("00000010"), c("00000011"), c("00011010"),
    c("00011011"), c("00010010"), c("00010011"), c("00010100"), c("00010101"), c("00010110"), c("00010111"), c("00101000"),
    c("00101001"), c("00101010"), c("00101011"), c("00101100"), c("00101101"), c("00000100"), c("00000101"), c("00001010"),
    c("00001011"), c("01010010"), c("01010011"), c("01010100"), c("01010101"), c("00100100"), c("00100101"), c("01011000"),
    c("01011001"), c("01011010"), c("01011011"), c("01001010"), c("01001011"), c("00110010"), c("00110011"), c("00110100"),
};
constexpr Code kBlackRun[64] = {
    c("0000110111"),   c("010"),          c("11"),           c("10"),           c("011"),          c("0011"),
    c("0010"),         c("00011"),        c("000101"),       c("000100"),       c("0000100"),      c("0000101"),
    c("0000111"),      c("00000100"),     c("00000111"),     c("000011000"),    c("0000010111"),   c("0000011000"),
    c("0000001000"),   c("00001100111"),  c("00001101000"),  c("00001101100"),  c("00000110111"),  c("00000101000"),
    c("00000010111"),  c("00000011000"),  c("000011001010"), c("000011001011"), c("000011001100"), c("000011001101"),
    c("000001101000"), c("000001101001"), c("000001101010"), c("000001101011"), c("000011010010"), c("000011010011"),
    c("000011010100"), c("000011010101"), c("000011010110"), c("000011010111"), c("000001101100"), c("000001101101"),
    c("000011011010"), c("000011011011"), c("000001010100"), c("000001010101"), c("000001010110"), c("000001010111"),
    c("000001100100"), c("000001100101"), c("000001010010"), c("000001010011"), c("000000100100"), c("000000110111"),
    c("000000111000"), c("000000100111"), c("000000101000"), c("000001011000"), c("000001011001"), c("000000101011"),
    c("000000101100"), c("000001011010"), c("000001100110"), c("000001100111"),
};
// Runs of 64, 128, ... 1728 pixels, before the code of the rest.
constexpr Code kWhiteMakeUp[27] = {
    c("11011"),     c("10010"),     c("010111"),    c("0110111"),   c("00110110"),  c("00110111"),  c("01100100"),
    c("01100101"),  c("01101000"),  c("01100111"),  c("011001100"), c("011001101"), c("011010010"), c("011010011"),
    c("011010100"), c("011010101"), c("011010110"), c("011010111"), c("011011000"), c("011011001"), c("011011010"),
    c("011011011"), c("010011000"), c("010011001"), c("010011010"), c("011000"),    c("010011011"),
};
constexpr Code kBlackMakeUp[27] = {
    c("0000001111"),    c("000011001000"),  c("000011001001"),  c("000001011011"),  c("000000110011"),
    c("000000110100"),  c("000000110101"),  c("0000001101100"), c("0000001101101"), c("0000001001010"),
    c("0000001001011"), c("0000001001100"), c("0000001001101"), c("0000001110010"), c("0000001110011"),
    c("0000001110100"), c("0000001110101"), c("0000001110110"), c("0000001110111"), c("0000001010010"),
    c("0000001010011"), c("0000001010100"), c("0000001010101"), c("0000001011010"), c("0000001011011"),
    c("0000001100100"), c("0000001100101"),
};
// Runs of 1792, 1856, ... 2560 pixels, either colour.
constexpr Code kLongMakeUp[13] = {
    c("00000001000"),  c("00000001100"),  c("00000001101"),  c("000000010010"), c("000000010011"),
    c("000000010100"), c("000000010101"), c("000000010110"), c("000000010111"), c("000000011100"),
    c("000000011101"), c("000000011110"), c("000000011111"),
};
// The modes: where the next edge lies against the row above.
constexpr Code kPass = c("0001"), kHorizontal = c("001"), kEndOfLine = c("000000000001");
// a1 - b1 from -3 to 3.
constexpr Code kVertical[7] = {c("0000010"), c("000010"), c("010"), c("1"), c("011"), c("000011"), c("0000011")};

// Codes into `out`, 32 bits a store. room() makes space before each row, so that put(),
// called a few times for every edge of a page, neither checks nor grows.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out), used_(out.size()) {}
    void room(std::size_t bytes) {
        if (out_.size() - used_ < bytes) out_.resize(std::max(out_.size() * 2, used_ + bytes));
    }
    [[gnu::always_inline]] void put(Code code) {
        pending_ = (pending_ << code.length) | code.bits;
        count_ += code.length;
        if (count_ >= 32) {
            count_ -= 32;
            const auto word = static_cast<std::uint32_t>(pending_ >> count_);
            std::uint8_t* at = out_.data() + used_;
            at[0] = static_cast<std::uint8_t>(word >> 24);
            at[1] = static_cast<std::uint8_t>(word >> 16);
            at[2] = static_cast<std::uint8_t>(word >> 8);
            at[3] = static_cast<std::uint8_t>(word);
            used_ += 4;
        }
    }
    // Writes what is pending, the last byte padded with zeros.
    void finish() {
        room(8);
        for (; count_ >= 8; count_ -= 8) out_[used_++] = static_cast<std::uint8_t>(pending_ >> (count_ - 8));
        if (count_ > 0) out_[used_++] = static_cast<std::uint8_t>(pending_ << (8 - count_));
        count_ = 0;
        out_.resize(used_);
    }

private:
    std::vector<std::uint8_t>& out_;
    std::size_t used_;           // bytes of out_ written
    std::uint64_t pending_ = 0;  // the low `count_` bits are not written yet
    int count_ = 0;
};

void putRun(BitWriter& w, int run, bool black) {
    constexpr int kLongest = 2560;
    for (; run > kLongest; run -= kLongest) w.put(kLongMakeUp[12]);
    if (run >= 64) {
        const int sixtyFours = run / 64;
        w.put(sixtyFours >= 28 ? kLongMakeUp[sixtyFours - 28] : (black ? kBlackMakeUp : kWhiteMakeUp)[sixtyFours - 1]);
        run %= 64;
    }
    w.put((black ? kBlackRun : kWhiteRun)[run]);
}

// Where the colour changes along a row of `width` pixels (white before the first), then
// `width` three times for the coder to run into; `edges` has room for width + 3. Gives the
// number of changes. Words of 64 pixels: a change is where a bit
// differs from the one before it, and white stretches cost one compare.
int edgesOf(const std::uint8_t* row, int width, int* edges) {
    int* const first = edges;
    const int bytes = (width + 7) / 8;
    std::uint64_t before = 0;  // the last pixel of the word before, in the top bit
    for (int at = 0; at < bytes; at += 8) {
        std::uint64_t word = 0;
        if (at + 8 <= bytes) {
            std::memcpy(&word, row + at, 8);
            if (word == 0 && before == 0) continue;  // white on white
            word = __builtin_bswap64(word);           // the first pixel in the top bit
        } else {
            for (int k = 0; at + k < bytes; ++k) word |= std::uint64_t{row[at + k]} << (56 - 8 * k);
        }
        const int left = width - at * 8;  // pixels of the row from this word on
        if (left < 64) word &= ~(~std::uint64_t{0} >> left);
        std::uint64_t changes = word ^ ((word >> 1) | before);
        before = word << 63;
        while (changes) {
            const int k = __builtin_clzll(changes);
            const int x = at * 8 + k;
            if (x >= width) break;
            *edges++ = x;
            changes &= ~(std::uint64_t{1} << 63 >> k);
        }
    }
    const int count = static_cast<int>(edges - first);
    edges[0] = edges[1] = edges[2] = width;
    return count;
}

// A row coded by where its edges (changes of colour) lie against those of the row above.
void codeRow(BitWriter& w, const int* edges, const int* above, int width) {
    int a0 = -1;   // where coding stands: before the row at first
    int a = 0;     // edges[a]: a1, the next edge of the row; a0 is black when `a` is odd
    int over = 0;  // above[over]: the first edge above right of a0
    while (a0 < width) {
        while (above[over] <= a0) ++over;
        // b1: the first edge above right of a0 to the colour opposite a0's (even edges turn
        // black); b2 the one after it.
        const int b = over + ((over ^ a) & 1);
        const int a1 = edges[a], b1 = above[b], b2 = above[b + 1];
        if (b2 < a1) {
            w.put(kPass);
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            w.put(kVertical[a1 - b1 + 3]);
            a0 = a1;
            ++a;
        } else {
            const int a2 = edges[a + 1];
            const bool black = a & 1;
            w.put(kHorizontal);
            putRun(w, a1 - std::max(a0, 0), black);
            putRun(w, a2 - a1, !black);
            a0 = a2;
            a += 2;
        }
    }
}

}  // namespace

void appendFaxG4(std::vector<std::uint8_t>& out, const std::uint8_t* rows, std::size_t rowBytes, int width, int height) {
    BitWriter w(out);
    if (width > 0) {
        const std::size_t size = static_cast<std::size_t>(width) + 3;
        std::vector<int> edges(size), above(size, width);  // the row above the first is white
        int aboveCount = 0;
        for (int r = 0; r < height; ++r) {
            const int count = edgesOf(rows + rowBytes * r, width, edges.data());
            // At most 53 bits for two edges (a horizontal code and two runs), 4 for a pass
            // over two edges above, and a long run's code for each 2560 pixels.
            w.room(4 * static_cast<std::size_t>(count + aboveCount) + static_cast<std::size_t>(width) / 512 + 32);
            codeRow(w, edges.data(), above.data(), width);
            std::swap(edges, above);
            aboveCount = count;
        }
    }
    w.room(8);
    w.put(kEndOfLine);
    w.put(kEndOfLine);
    w.finish();
}

}  // namespace folio::viewer
