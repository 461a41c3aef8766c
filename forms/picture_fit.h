#pragma once
// How a picture fits a box, kept free of Windows so it is checked natively too.
#include <algorithm>
#include <cstdint>

namespace forms {

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

// A picture larger than the box in either direction is scaled down to fit it, keeping its
// proportions; a smaller one keeps its size. A side never becomes less than 1 pixel.
inline PictureSize fitWithin(PictureSize picture, PictureSize box) {
    if (picture.width <= 0 || picture.height <= 0 || box.width <= 0 || box.height <= 0) return {0, 0};
    if (picture.width <= box.width && picture.height <= box.height) return picture;
    // The side that overshoots more decides the scale; integer arithmetic keeps it exact.
    PictureSize fitted;
    if (static_cast<std::int64_t>(picture.width) * box.height >= static_cast<std::int64_t>(picture.height) * box.width) {
        fitted.width = box.width;
        fitted.height = static_cast<int>(static_cast<std::int64_t>(picture.height) * box.width / picture.width);
    } else {
        fitted.height = box.height;
        fitted.width = static_cast<int>(static_cast<std::int64_t>(picture.width) * box.height / picture.height);
    }
    fitted.width = std::max(fitted.width, 1);
    fitted.height = std::max(fitted.height, 1);
    return fitted;
}

}  // namespace forms
