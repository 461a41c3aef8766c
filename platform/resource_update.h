#pragma once
// Updating the resources of an executable file: one interface, two backends. On Windows the
// system's resource update functions do the work; everywhere else our own PE resource
// section writer (convert/pe_resources.h) does. Code that changes resources (the icon
// replacement) is written once over this interface, so both backends give the same result.
//
// The calls mirror the Windows functions one for one. A call that fails returns a failure
// carrying the system error code (a Windows code from either backend), which callers put
// into their messages.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace folio {

// Resource types we use by number.
inline constexpr std::uint16_t kResourceTypeIcon = 3;        // RT_ICON
inline constexpr std::uint16_t kResourceTypeGroupIcon = 14;  // RT_GROUP_ICON

// Windows error codes that the portable backend reports where Windows would report its own.
inline constexpr std::uint32_t kErrorFileNotFound = 2;              // ERROR_FILE_NOT_FOUND
inline constexpr std::uint32_t kErrorAccessDenied = 5;              // ERROR_ACCESS_DENIED
inline constexpr std::uint32_t kErrorInvalidData = 13;              // ERROR_INVALID_DATA
inline constexpr std::uint32_t kErrorBadExeFormat = 193;            // ERROR_BAD_EXE_FORMAT
inline constexpr std::uint32_t kErrorResourceDataNotFound = 1812;   // ERROR_RESOURCE_DATA_NOT_FOUND
inline constexpr std::uint32_t kErrorResourceTypeNotFound = 1813;   // ERROR_RESOURCE_TYPE_NOT_FOUND
inline constexpr std::uint32_t kErrorResourceNameNotFound = 1814;   // ERROR_RESOURCE_NAME_NOT_FOUND
inline constexpr std::uint32_t kErrorInvalidHandle = 6;             // ERROR_INVALID_HANDLE

// A resource type or name: a 16-bit number or a text. Texts compare without regard to the
// case of ASCII letters, as the system's lookup does.
struct ResourceName {
    std::uint16_t id = 0;
    std::u16string text;  // empty: the name is the number `id`

    static ResourceName number(std::uint16_t value) { return ResourceName{value, {}}; }
    static ResourceName named(std::u16string value) { return ResourceName{0, std::move(value)}; }
    bool isNumber() const { return text.empty(); }
    bool operator==(const ResourceName& other) const;
    // Directory order: texts first (case-insensitive, then exact), then numbers ascending.
    bool operator<(const ResourceName& other) const;
    std::string describe() const;  // "14" or "MAINICON", for messages and test output
};

// The executable loaded as a data file, as it is on disk when it was loaded.
class ResourceModule {
public:
    virtual ~ResourceModule() = default;

    enum class Lookup { Found, NotFound, LoadFailed, LockFailed };
    struct LookupResult {
        Lookup status = Lookup::NotFound;
        std::uint32_t error = 0;          // the system's code when status is not Found
        std::vector<std::uint8_t> bytes;  // the resource's data when Found
    };
    // Finds, loads and locks the resource in the language that the system picks for it; each
    // of the three steps reports its own failure.
    virtual LookupResult find(const ResourceName& type, const ResourceName& name) = 0;
    // Languages of a resource in the order the system enumerates them; empty when none.
    virtual std::vector<std::uint16_t> languages(const ResourceName& type, const ResourceName& name) = 0;
};

class ResourceUpdater {
public:
    virtual ~ResourceUpdater() = default;

    // True when this backend can update resources on the running system (Windows: an
    // NT-family system).
    virtual bool systemSupported() const = 0;
    // Starts an update of the file's resources that keeps the existing ones.
    virtual Status begin(const std::filesystem::path& exe) = 0;
    // Loads the file being updated as a data file.
    virtual Result<std::unique_ptr<ResourceModule>> loadModule() = 0;
    // Adds or replaces one resource; the change is written by end(false).
    virtual Status update(const ResourceName& type, const ResourceName& name, std::uint16_t language,
                          std::span<const std::uint8_t> data) = 0;
    // Deletes one resource; deleting a resource that does not exist is not an error.
    virtual Status remove(const ResourceName& type, const ResourceName& name, std::uint16_t language) = 0;
    // Ends the update, writing every change, or, with discard, leaving the file as it was.
    virtual Status end(bool discard) = 0;
};

#ifdef _WIN32
// The Windows resource update functions (BeginUpdateResourceW ...).
std::unique_ptr<ResourceUpdater> makeWindowsResourceUpdater();
#endif

}  // namespace folio
