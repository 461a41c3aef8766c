#pragma once
// An Output EXE put together by the packer itself, for tests that read containers back.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "format/compressfunction.h"
#include "test_support.h"

namespace folio::test {

// `name` in `dir`: the stub's bytes, then the document, the archive of the named files and
// the trailer filler, as the builder appends them. Scratch copies of the document and the
// files are left in `dir`.
inline std::filesystem::path packContainer(const std::filesystem::path& dir, const std::string& name, const Bytes& stub,
                                           const Bytes& document,
                                           const std::vector<std::pair<std::string, Bytes>>& files) {
    const std::filesystem::path output = dir / name;
    writeAll(output, stub);
    writeAll(dir / "doc.pdf", document);
    std::vector<std::filesystem::path> paths;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        paths.push_back(dir / ("packed" + std::to_string(i)));
        writeAll(paths.back(), files[i].second);
        names.push_back(files[i].first);
    }
    BuildProgress progress;
    EXPECT_TRUE(AppendDocument(dir / "doc.pdf", output, progress));
    EXPECT_TRUE(AppendArchive(output, paths, &names, progress));
    EXPECT_TRUE(AppendTrailerFiller(output));
    return output;
}

}  // namespace folio::test
