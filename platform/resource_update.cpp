// The parts of the resource update interface that every backend shares.
#include "platform/resource_update.h"

#include <algorithm>

namespace folio {

namespace {

// Folds only a to z; every other character, accented letters included, compares as it is.
char16_t upperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// <0, 0, >0 comparing texts without regard to ASCII case.
int compareFolded(const std::u16string& a, const std::u16string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = upperAscii(a[i]), y = upperAscii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter comes first: "AB" before "abc".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool ResourceName::operator==(const ResourceName& other) const {
    if (isNumber() != other.isNumber()) return false;
    return isNumber() ? id == other.id : compareFolded(text, other.text) == 0;
}

bool ResourceName::operator<(const ResourceName& other) const {
    // A text name sorts before any number, whatever their values.
    if (isNumber() != other.isNumber()) return !isNumber();  // texts come first
    if (isNumber()) return id < other.id;
    // Only the folded texts are compared, so "Icon" and "ICON" are equal here and neither is less.
    return compareFolded(text, other.text) < 0;
}

std::string ResourceName::describe() const {
    if (isNumber()) return std::to_string(id);
    std::string out;
    // Characters outside ASCII are shown as '?', so names that differ only there describe alike.
    for (char16_t c : text) out += (c < 0x80) ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace folio
