#pragma once
// Text split into lines, as the archive directory and the option files are read.
#include <string>
#include <string_view>
#include <vector>

namespace folio {

using Lines = std::vector<std::string>;  // one entry per line, without its line end

// Splits at CR LF, LF or CR. A final line end does not add an empty line; every other
// empty line is kept, and so is every byte that is not a line end (zero bytes included).
Lines splitLines(std::string_view text);

}  // namespace folio
