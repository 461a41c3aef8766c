#pragma once
// Small rules on text that several layers share: the one reading of a whole number, the
// one filter of the keys a numeric field takes, and the one upper-cased extension.
#include <optional>
#include <string>
#include <string_view>

namespace folio {

// The text as a whole decimal number that fits in 32 bits: blanks (spaces, tabs) around
// it and one sign before it allowed, leading zeros too; anything else reads as nothing.
// "", "12a", "1 2", "99999999999" read as nothing.
std::optional<int> readWholeNumber(std::string_view text);

// The characters a numeric field takes as they are typed: the digits 0 to 9, Backspace (8)
// and Enter (13); every other character is discarded.
bool acceptsNumberKey(unsigned character);

// The extension of a file name or path, from its last dot on, with the letters a to z in
// upper case (the bytes of multi-byte characters stay as they are); "" when the last part
// of the path has no dot. Both separators and the drive colon end a path part.
std::string UpperExtension(std::string_view path);

}  // namespace folio
