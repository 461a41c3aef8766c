// Icon files: the layout check, the split into single-image files that the icon picker
// shows, and the replacement of an executable's icon with them (our own PE writer).
#include "convert/icon_replace.h"
#include "convert/pe_resources.h"
#include "customise/icon_split.h"
#include "fuzz_support.h"
#include "platform/file.h"

using namespace folio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Bytes exe = fuzz::readFile(FOLIO_FUZZ_PE_FIXTURE);
    const std::filesystem::path icon = fuzz::scratch() / "input.ico";
    const std::filesystem::path images = fuzz::scratch() / "images";
    const std::filesystem::path target = fuzz::scratch() / "target.exe";
    fuzz::writeFile(icon, data, size);
    std::filesystem::create_directories(images);

    const bool valid = IsValidIconFile(data, size);

    try {
        int written = splitIconImages(icon, images);
        if (written < 0 || written > kMaxSplitIconImages) fuzz::finding("the split wrote an impossible count");
        for (int i = 0; i < written; ++i) {
            // Every single-image file is a header, one entry pointing just past it, and the image.
            fuzz::Bytes single = fuzz::readFile(iconImageFile(images, i));
            if (single.size() < 22 || single[4] != 1 || single[5] != 0 || getWord(single.data() + 18) != 22 ||
                single.size() != 22 + static_cast<std::size_t>(getWord(single.data() + 14)))
                fuzz::finding("a single-image file is malformed");
        }
    } catch (const IconSplitError&) {
    }

    fuzz::writeFile(target, exe.data(), exe.size());
    std::unique_ptr<ResourceUpdater> updater = makePortableResourceUpdater();
    const bool replaced = ReplaceMainIconWith(*updater, target, icon).ok();
    if (replaced != valid) fuzz::finding("the replacement disagrees with the icon check");
    if (replaced) {
        // The new group lists exactly the icon file's images, in language 1033.
        ResourceTable table = readPeResources(fuzz::readFile(target));
        std::size_t count = static_cast<std::size_t>(data[4] | (data[5] << 8));
        std::size_t groups = 0, icons = 0;
        for (const auto& [key, bytes] : table) {
            if (key.type == ResourceName::number(kResourceTypeGroupIcon)) {
                ++groups;
                if (bytes.size() != 6 + 14 * count || key.language != kIconLanguage) fuzz::finding("wrong new group");
            }
            if (key.type == ResourceName::number(kResourceTypeIcon)) ++icons;
        }
        if (groups != 1 || icons != count) fuzz::finding("the replaced image lists the wrong resources");
    }
    return 0;
}
