#pragma once
// Splitting an icon file into one single-image icon file per image, so that the icon
// picker can show every image of the file at its own size.
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace folio {

// The directory is read into a buffer of this many bytes: the 6-byte header and room for
// 11 entries of 16 bytes.
inline constexpr std::size_t kIconDirectoryBufferSize = 182;
inline constexpr int kMaxSplitIconImages = static_cast<int>((kIconDirectoryBufferSize - 6) / 16);

// The icon file could not be opened, or is shorter than its header and directory say.
class IconSplitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "<folder>/<index>i.ico": the single-image file of image `index`.
std::filesystem::path iconImageFile(const std::filesystem::path& folder, int index);

// Writes "0i.ico", "1i.ico", ... into `folder`, one per directory entry, and returns how
// many were written. An icon with more images than the directory buffer holds gives its
// first kMaxSplitIconImages images. The image bytes are copied from the file piece by
// piece; the file is never read into memory whole. Throws IconSplitError.
int splitIconImages(const std::filesystem::path& icon, const std::filesystem::path& folder);

}  // namespace folio
