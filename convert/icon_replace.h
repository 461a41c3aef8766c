#pragma once
// Replacing the icon of an executable: the icon group "MAINICON" and the icon images it
// lists are replaced by the images of an .ico file, all in language 1033. Written once over
// the resource update interface, so the Windows functions and our own PE writer give the
// same result.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/resource_update.h"

namespace folio {

inline constexpr std::uint64_t kMaxIconFileSize = 1048576;
inline constexpr std::uint16_t kIconLanguage = 1033;
inline constexpr char16_t kMainIconName[] = u"MAINICON";

// A failed replacement's message is "Resource update error: " followed by the detail, or,
// for an icon file that cannot be opened or read in full, the file layer's own words.
inline constexpr char kResourceUpdateErrorPrefix[] = "Resource update error: ";

// The .ico layout checks: at least 6 bytes, not starting with "MZ", the directory inside
// the file and every image inside the file. Nothing else is tested.
bool IsValidIconFile(const std::uint8_t* bytes, std::size_t count);

// The first language the module enumerates for the resource, or 0 when there is none.
std::uint16_t GetResourceLanguage(ResourceModule& module, const ResourceName& type, const ResourceName& name);

// Replaces the icon through the given backend; the update is discarded on any failure.
Status ReplaceMainIconWith(ResourceUpdater& updater, const std::filesystem::path& exe, const std::filesystem::path& icon);

// The resource updater of this platform: the Windows functions on Windows, our own PE
// writer elsewhere.
std::unique_ptr<ResourceUpdater> makePlatformResourceUpdater();

// ReplaceMainIcon with the platform's updater; what the output builder calls.
Status ReplaceMainIcon(const std::filesystem::path& exe, const std::filesystem::path& icon);

}  // namespace folio
