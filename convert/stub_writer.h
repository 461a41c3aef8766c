#pragma once
// The viewer stub for a run of many builds: inflated once instead of once per output, and
// the icon of an output it has just written replaced by writing only the bytes that the
// new icon changes. The result is the same file that ExtractStub followed by
// ReplaceMainIcon over our own PE writer gives; the Windows resource functions, which
// rewrite the whole executable twice per output, are left for outputs this writer did not
// write itself.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/result.h"

namespace folio {

class StubWriter {
public:
    // `resource` gives the packed stub resource (size word and zlib stream) when first
    // needed; nothing when the program has none.
    using ResourceSource = std::function<std::optional<std::span<const std::uint8_t>>()>;
    explicit StubWriter(ResourceSource resource);

    // As ExtractStub: writes the stub to `output`, creating its folder.
    Status extract(const std::filesystem::path& output);

    // As ReplaceMainIcon, with the same errors. When `exe` is the output that extract()
    // wrote last, it is patched in place with the icon applied to the stub in memory (the
    // work done once per icon file); otherwise the platform's updater changes the file.
    Status replaceIcon(const std::filesystem::path& exe, const std::filesystem::path& icon);

private:
    struct Patch {
        std::uint64_t offset;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<std::uint8_t>* stub();
    // The stub with the icon replaced, as patches against the stub; fails as ReplaceMainIcon.
    Result<const std::vector<Patch>*> patchesFor(const std::filesystem::path& exe, const std::filesystem::path& icon);
    Status applyPatches(const std::filesystem::path& exe, const std::vector<Patch>& patches);

    ResourceSource resource_;
    bool inflated_ = false;
    std::optional<std::vector<std::uint8_t>> stub_;
    std::optional<std::filesystem::path> lastWritten_;
    // The icon file whose patches are kept, by content.
    std::optional<std::vector<std::uint8_t>> iconBytes_;
    std::vector<Patch> patches_;
    bool wholeImage_ = false;  // patches_ is one patch: the whole image, shorter than the stub
};

}  // namespace folio
