#include "convert/stub_writer.h"

#include <utility>

#include "format/compressfunction.h"
#include "convert/icon_replace.h"
#include "convert/pe_resources.h"
#include "platform/file.h"

namespace folio {

namespace {

// Changed bytes closer than this are written as one run: fewer, larger writes.
constexpr std::size_t kPatchGap = 4096;

std::optional<std::vector<std::uint8_t>> readSmallFile(const std::filesystem::path& path) {
    File file(path, File::Mode::Read);
    if (!file.isOpen()) return std::nullopt;
    auto size = file.size();
    if (!size || *size > kMaxIconFileSize) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    if (!bytes.empty() && !file.readExact(bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

}  // namespace

StubWriter::StubWriter(ResourceSource resource) : resource_(std::move(resource)) {}

const std::vector<std::uint8_t>* StubWriter::stub() {
    if (!inflated_) {
        inflated_ = true;
        if (auto resource = resource_ ? resource_() : std::nullopt)
            if (auto inflated = InflateStub(*resource)) stub_ = std::move(*inflated);
    }
    return stub_ ? &*stub_ : nullptr;
}

Status StubWriter::extract(const std::filesystem::path& output) {
    lastWritten_.reset();
    const std::vector<std::uint8_t>* bytes = stub();
    if (!bytes) {
        // No resource, or a damaged one: fail exactly as extracting it would.
        auto resource = resource_ ? resource_() : std::nullopt;
        return resource ? ExtractStubFrom(*resource, output) : Status::failed("the program holds no viewer to write");
    }
    if (Status written = WriteStub(*bytes, output); !written) return written;
    lastWritten_ = output;
    return {};
}

Result<const std::vector<StubWriter::Patch>*> StubWriter::patchesFor(const std::filesystem::path& exe,
                                                                     const std::filesystem::path& icon) {
    auto before = readSmallFile(icon);
    if (before && iconBytes_ && *before == *iconBytes_) return &patches_;

    // The whole replacement, with its checks and errors, on the stub in memory.
    std::vector<std::uint8_t> image;
    auto updater = makeMemoryResourceUpdater(*stub_, image);
    if (Status replaced = ReplaceMainIconWith(*updater, exe, icon); !replaced) return replaced.failure();

    const std::vector<std::uint8_t>& plain = *stub_;
    std::vector<Patch> patches;
    wholeImage_ = image.size() < plain.size();
    if (wholeImage_) {
        // Patches cannot shorten a file: the whole image is written instead.
        patches.push_back({0, std::move(image)});
        image.clear();
    }
    const std::size_t common = std::min(plain.size(), image.size());
    for (std::size_t i = 0; i < common;) {
        if (plain[i] == image[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1, same = 0;
        for (std::size_t j = end; j < common && same < kPatchGap; ++j) {
            if (plain[j] == image[j]) {
                ++same;
            } else {
                same = 0;
                end = j + 1;
            }
        }
        patches.push_back({i, std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(i),
                                                        image.begin() + static_cast<std::ptrdiff_t>(end))});
        i = end;
    }
    if (image.size() > common)
        patches.push_back({common, std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(common), image.end())});

    patches_ = std::move(patches);
    iconBytes_.reset();
    // Kept only when the file did not change while it was being read.
    if (before && readSmallFile(icon) == before) iconBytes_ = std::move(before);
    return &patches_;
}

Status StubWriter::applyPatches(const std::filesystem::path& exe, const std::vector<Patch>& patches) {
    if (wholeImage_) return WriteStub(patches.front().bytes, exe);
    File file(exe, File::Mode::Write, File::Share::NoWriters);
    bool written = file.isOpen();
    for (const Patch& patch : patches)
        written = written && file.seek(patch.offset) && file.writeAll(patch.bytes.data(), patch.bytes.size());
    if (written && file.close()) return {};
    return Status::failed(std::string(kResourceUpdateErrorPrefix) + "[] EndUpdateResource failed");
}

Status StubWriter::replaceIcon(const std::filesystem::path& exe, const std::filesystem::path& icon) {
    const bool ours = lastWritten_ && *lastWritten_ == exe && stub_;
    lastWritten_.reset();
    if (!ours) return ReplaceMainIcon(exe, icon);
    auto patches = patchesFor(exe, icon);
    if (!patches) return patches.failure();
    Status applied = applyPatches(exe, **patches);
    if (!applied) {
        // A half-patched stub is no program: put the plain stub back, as a failed update
        // leaves the file as it was. Should even that fail, the build's own clean-up
        // removes the file, which is still only the temporary output.
        (void)WriteStub(*stub_, exe);
    }
    return applied;
}

}  // namespace folio
