// The icon replacement, over the resource update interface.
#include "convert/icon_replace.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "convert/pe_resources.h"
#include "platform/file.h"
#include "platform/text.h"

namespace folio {

namespace {

// Thrown from anywhere in the replacement and turned into its Status at the edge.
class ResourceUpdateError : public std::runtime_error {
public:
    // The detail gets kResourceUpdateErrorPrefix in front, so every message built here starts with
    // "Resource update error: ", unlike IconFileError's.
    explicit ResourceUpdateError(const std::string& detail) : std::runtime_error(kResourceUpdateErrorPrefix + detail) {}
};

// The icon file could not be opened or read in full (the file layer's own error, without
// the resource update prefix).
class IconFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The directory header is reserved, type and image count; the count is read at offset 4.
constexpr std::size_t kIconHeaderSize = 6;
// In a .ico directory entry, bytes 8 to 11 are the image size and bytes 12 to 15 its offset in the
// file.
constexpr std::size_t kIconEntrySize = 16;
// A group entry keeps the .ico entry's first 12 bytes and puts a 2-byte image id at bytes 12 and
// 13.
constexpr std::size_t kGroupEntrySize = 14;

// Little-endian: bytes 0x2C 0x01 give 300.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Appends the code in parentheses, e.g. ("[] X failed (1)", 5) gives "[] X failed (1)(5)".
std::string withCode(const std::string& detail, std::uint32_t code) {
    return detail + "(" + std::to_string(code) + ")";
}

std::vector<std::uint8_t> readIconFile(const std::filesystem::path& icon) {
    File file(icon, File::Mode::Read);
    if (!file.isOpen()) throw IconFileError("Cannot open file \"" + utf8FromPath(icon) + "\"");
    auto size = file.size();
    if (!size) throw IconFileError("Cannot read file \"" + utf8FromPath(icon) + "\"");
    // Refused before anything is read.
    if (*size > kMaxIconFileSize) throw ResourceUpdateError("[IUPDATE] Icon file is too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    // A zero-length file skips the read and returns an empty vector, which IsValidIconFile then
    // refuses as shorter than 6 bytes.
    if (!bytes.empty() && !file.readExact(bytes.data(), bytes.size()))
        throw IconFileError("Cannot read file \"" + utf8FromPath(icon) + "\"");
    return bytes;
}

// Holds a begun update and discards it unless it was ended.
class UpdateGuard {
public:
    // Made only after a successful begin, so a begin that failed is never ended.
    explicit UpdateGuard(ResourceUpdater& updater) : updater_(updater) {}
    ~UpdateGuard() {
        // Runs on any exception leaving replaceMainIcon; end(true) discards every removal and
        // update made so far.
        if (open_) (void)updater_.end(true);
    }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;
    // Called just before the explicit end(false), so the destructor does not end the update a
    // second time.
    void ended() { open_ = false; }

private:
    ResourceUpdater& updater_;
    bool open_ = true;
};

}  // namespace

bool IsValidIconFile(const std::uint8_t* bytes, std::size_t count) {
    if (count < kIconHeaderSize) return false;
    // An executable passed as the icon is refused outright.
    if (bytes[0] == 'M' && bytes[1] == 'Z') return false;
    std::size_t images = get16(bytes + 4);
    // The whole directory must fit: 2 images need 6 + 2 * 16 = 38 bytes.
    if (kIconHeaderSize + kIconEntrySize * images > count) return false;
    for (std::size_t k = 0; k < images; ++k) {
        const std::uint8_t* entry = bytes + kIconHeaderSize + kIconEntrySize * k;
        // 64-bit sums cannot wrap: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010, which is
        // refused on the next line rather than passing as 0x10.
        std::uint64_t size = getWord(entry + 8);
        std::uint64_t offset = getWord(entry + 12);
        if (offset + size > 0xFFFFFFFFull) return false;
        // Every image lies inside the bytes, which keeps the span built from each entry in
        // replaceMainIcon inside iconBytes.
        if (offset + size > count) return false;
    }
    return true;
}

std::uint16_t GetResourceLanguage(ResourceModule& module, const ResourceName& type, const ResourceName& name) {
    std::vector<std::uint16_t> languages = module.languages(type, name);
    // Languages past the first are ignored.
    return languages.empty() ? 0 : languages.front();
}

namespace {

// The icon is read and checked before begin, so a bad icon file never opens an update. Then the
// old group and its images are removed, the new images are added with ids 1 to count, and the new
// group goes in last, all before the update ends.
void replaceMainIcon(ResourceUpdater& updater, const std::filesystem::path& exe, const std::filesystem::path& icon) {
    if (!updater.systemSupported()) throw ResourceUpdateError("[] Sistema operativo non supportato");

    std::vector<std::uint8_t> iconBytes = readIconFile(icon);
    if (!IsValidIconFile(iconBytes.data(), iconBytes.size())) throw ResourceUpdateError("[] Icon file is invalid");

    if (Status begun = updater.begin(exe); !begun)
        throw ResourceUpdateError(withCode("[] BeginUpdateResource failed (1)", begun.code()));
    UpdateGuard update(updater);
    {
        // The module is unloaded before the update ends, on every path.
        Result<std::unique_ptr<ResourceModule>> loaded = updater.loadModule();
        if (!loaded) throw ResourceUpdateError(withCode("[] LoadLibraryEx failed (1)", loaded.code()));
        std::unique_ptr<ResourceModule> module = std::move(*loaded);

        const ResourceName groupType = ResourceName::number(kResourceTypeGroupIcon);
        const ResourceName iconType = ResourceName::number(kResourceTypeIcon);
        const ResourceName mainIcon = ResourceName::named(kMainIconName);
        ResourceModule::LookupResult group = module->find(groupType, mainIcon);
        // Each lookup status other than Found throws, with the lookup's error code appended.
        switch (group.status) {
        case ResourceModule::Lookup::Found:
            break;
        case ResourceModule::Lookup::NotFound:
            throw ResourceUpdateError(withCode("[] FindResource failed (1)", group.error));
        case ResourceModule::Lookup::LoadFailed:
            throw ResourceUpdateError(withCode("[IUPDATE] LoadResource failed (1)", group.error));
        case ResourceModule::Lookup::LockFailed:
            throw ResourceUpdateError(withCode("[] LockResource failed (1)", group.error));
        }
        const std::vector<std::uint8_t>& oldGroup = group.bytes;

        // The old group is removed in the language it was found in; the new one is always written
        // in kIconLanguage.
        std::uint16_t groupLanguage = GetResourceLanguage(*module, groupType, mainIcon);
        if (Status removed = updater.remove(groupType, mainIcon, groupLanguage); !removed)
            throw ResourceUpdateError(withCode("[] UpdateResource failed (1)", removed.code()));

        // The old group's images: as many entries as its count names and its bytes hold.
        std::size_t oldCount = oldGroup.size() >= kIconHeaderSize ? get16(oldGroup.data() + 4) : 0;
        // The count is capped by the bytes present: a 20-byte group claiming 5 images gives (20 -
        // 6) / 14 = 1 entry read.
        if (oldGroup.size() >= kIconHeaderSize)
            oldCount = std::min(oldCount, (oldGroup.size() - kIconHeaderSize) / kGroupEntrySize);
        for (std::size_t k = 0; k < oldCount; ++k) {
            const std::uint8_t* entry = oldGroup.data() + kIconHeaderSize + kGroupEntrySize * k;
            // Each image id comes from bytes 12 and 13 of the old group entry.
            ResourceName image = ResourceName::number(get16(entry + 12));
            std::uint16_t language = GetResourceLanguage(*module, iconType, image);
            if (Status removed = updater.remove(iconType, image, language); !removed)
                throw ResourceUpdateError(withCode("[] UpdateResource failed (2)", removed.code()));
        }

        // The new group: the old reserved and type fields, then each directory entry's first
        // 12 bytes (width to image size, unchanged) and its image id.
        std::size_t count = get16(iconBytes.data() + 4);
        // The count comes from the .ico header, which IsValidIconFile has already matched against
        // the file's size.
        std::vector<std::uint8_t> newGroup(kIconHeaderSize + kGroupEntrySize * count, 0);
        // An empty old group has no fields to give: they stay 0.
        if (!oldGroup.empty()) std::memcpy(newGroup.data(), oldGroup.data(), std::min<std::size_t>(4, oldGroup.size()));
        // The image count is taken unchanged from the .ico header.
        newGroup[4] = iconBytes[4];
        newGroup[5] = iconBytes[5];
        for (std::size_t k = 0; k < count; ++k) {
            std::uint8_t* out = newGroup.data() + kIconHeaderSize + kGroupEntrySize * k;
            std::memcpy(out, iconBytes.data() + kIconHeaderSize + kIconEntrySize * k, 12);
            // Ids start at 1 and are stored little-endian: k = 299 gives id 300, bytes 0x2C and
            // 0x01.
            out[12] = static_cast<std::uint8_t>(k + 1);
            out[13] = static_cast<std::uint8_t>((k + 1) >> 8);
        }

        for (std::size_t k = 0; k < count; ++k) {
            const std::uint8_t* entry = iconBytes.data() + kIconHeaderSize + kIconEntrySize * k;
            std::uint32_t size = getWord(entry + 8);
            std::uint32_t offset = getWord(entry + 12);
            std::span<const std::uint8_t> image(iconBytes.data() + offset, size);
            Status updated =
                updater.update(iconType, ResourceName::number(static_cast<std::uint16_t>(k + 1)), kIconLanguage, image);
            if (!updated) throw ResourceUpdateError(withCode("[] UpdateResource failed (3)", updated.code()));
        }
        // The group goes in after every image it lists.
        if (Status updated = updater.update(groupType, mainIcon, kIconLanguage, newGroup); !updated)
            throw ResourceUpdateError(withCode("[] UpdateResource failed (4)", updated.code()));
    }
    // Marked ended first, so a failing end(false) does not also run end(true) from the guard.
    update.ended();
    if (!updater.end(false).ok()) throw ResourceUpdateError("[] EndUpdateResource failed");
}

}  // namespace

// Other exceptions pass through to the caller.
Status ReplaceMainIconWith(ResourceUpdater& updater, const std::filesystem::path& exe,
                           const std::filesystem::path& icon) {
    // Only the replacement's own errors are answers; anything else is a fault, which the
    // builder's last guard reports (and a fuzzer sees).
    try {
        replaceMainIcon(updater, exe, icon);
        return {};
    } catch (const ResourceUpdateError& e) {
        return Status::failed(e.what());
    } catch (const IconFileError& e) {
        return Status::failed(e.what());
    }
}

// The choice is made at compile time, by whether _WIN32 is defined.
std::unique_ptr<ResourceUpdater> makePlatformResourceUpdater() {
#ifdef _WIN32
    return makeWindowsResourceUpdater();
#else
    return makePortableResourceUpdater();
#endif
}

Status ReplaceMainIcon(const std::filesystem::path& exe, const std::filesystem::path& icon) {
    std::unique_ptr<ResourceUpdater> updater = makePlatformResourceUpdater();
    // The updater lives only for this one replacement.
    return ReplaceMainIconWith(*updater, exe, icon);
}

}  // namespace folio
