#pragma once
// Checks that a sequence of found paths is a depth-first order: the documents beneath any
// one folder come as one unbroken run, whatever order the file system lists siblings in.
#include <cstddef>
#include <string>
#include <vector>

namespace folio::test {

// The first folder (a prefix of some path, ending before a separator) whose documents are
// split by a document from elsewhere; "" when the order is depth-first.
inline std::string splitFolder(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        for (std::size_t cut = path.find_first_of("\\/"); cut != std::string::npos;
             cut = path.find_first_of("\\/", cut + 1)) {
            const std::string folder = path.substr(0, cut + 1);
            std::size_t first = paths.size(), last = 0, inside = 0;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                if (paths[i].compare(0, folder.size(), folder) != 0) continue;
                first = std::min(first, i);
                last = i;
                ++inside;
            }
            if (inside != last - first + 1) return folder;
        }
    }
    return {};
}

}  // namespace folio::test
