/*
 * Implements the source-list rules that need no window: a linear Contains, the PDF filter,
 * separator trimming and the selection after a delete.
 */
#include "sources/source_list.h"

namespace folio {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool SourceList::Contains(std::string_view path) const {
    const int count = Count();
    for (int i = 0; i < count; ++i)
        if (Entry(i) == path) return true;
    return false;
}

bool IsPdfSourcePath(std::string_view path, std::string_view fileName) {
    if (path.find("~$") != std::string_view::npos) return false;
    return UpperExtension(fileName) == ".PDF";
}

std::string WithoutTrailingSeparator(std::string_view folder) {
    while (!folder.empty() && isSeparator(folder.back())) folder.remove_suffix(1);
    return std::string(folder);
}

std::string WithOneTrailingSeparator(std::string_view folder) {
    return WithoutTrailingSeparator(folder) + kPathSeparator;
}

// Example: deleting row 3 of 5 selects row 2; deleting row 0 with 4 left selects the new row 0;
// deleting the only row selects -1.
int SelectionAfterDelete(int removed, int remaining) {
    if (removed < 0) return -1;
    if (removed - 1 >= 0) return removed - 1;
    return remaining > 0 ? 0 : -1;
}

}  // namespace folio
