#pragma once
// A registry key that is open exactly as long as this object lives. Every value goes
// through as a string (REG_SZ); text in and out is UTF-8.
#include <windows.h>

#include <string>
#include <utility>

#include "platform/handles.h"

namespace folio {

class RegistryKey {
public:
    // Opens `path` under `root` with full access, creating it when it does not exist. When
    // it can be neither opened nor created the object is empty (false).
    RegistryKey(HKEY root, const wchar_t* path);
    // Opens `path` under `root` for reading only, never creating it; empty (false) when it
    // does not exist or may not be read.
    static RegistryKey openForReading(HKEY root, const wchar_t* path);

    RegistryKey(RegistryKey&&) noexcept = default;
    RegistryKey& operator=(RegistryKey&&) noexcept = default;

    explicit operator bool() const { return key_ != nullptr; }
    // For the registry calls this class does not wrap (enumerating values); still owned here.
    HKEY get() const { return key_.get(); }

    enum class Found { Text, Missing, NotText };
    struct Value {
        Found found = Found::Missing;
        std::string text;  // only for Found::Text
    };
    // What `name` holds: its text when it is a string value (REG_SZ or REG_EXPAND_SZ, taken
    // as it stands), or whether it is missing or of another type.
    Value read(const char* name) const;

    // Writes `text` as a REG_SZ value; false when the key refuses it.
    bool write(const char* name, const std::string& text);

private:
    explicit RegistryKey(win::RegistryKeyHandle key) : key_(std::move(key)) {}

    win::RegistryKeyHandle key_;
};

}  // namespace folio
