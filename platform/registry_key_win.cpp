/*
 * Wraps an owned registry key handle: the constructor opens or creates with full access,
 * openForReading only opens, and read and write convert names and text between UTF-8 and wide
 * strings. Values are read in two queries, size and type first, then the data; they are written as
 * REG_SZ.
 */
#include "platform/registry_key_win.h"

#include <vector>

#include "platform/text.h"

namespace folio {

RegistryKey::RegistryKey(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
        key_.reset(key);
}

RegistryKey RegistryKey::openForReading(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    // A failed open leaves the handle null, so the returned key is empty.
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
    return RegistryKey(win::RegistryKeyHandle(key));
}

RegistryKey::Value RegistryKey::read(const char* name) const {
    Value value;
    if (!key_) return value;
    const std::wstring wideName = widen(name);
    DWORD type = 0;
    DWORD size = 0;
    LONG status = RegQueryValueExW(key_.get(), wideName.c_str(), nullptr, &type, nullptr, &size);
    // A missing value is reported as Missing, the default of Value.
    if (status == ERROR_FILE_NOT_FOUND) return value;
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) {
        value.found = Found::NotText;  // there, but not readable as text
        return value;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        value.found = Found::NotText;
        return value;
    }
    // The value may grow between the two queries; ask again until the buffer holds it.
    std::vector<wchar_t> buffer;
    for (;;) {
        // Two extra slots, of which only size minus one slot are offered to the query, so the last
        // slot stays null whatever is stored; a 10-byte value gives 7 slots and offers 12 bytes.
        buffer.assign(size / sizeof(wchar_t) + 2, L'\0');
        DWORD bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        status = RegQueryValueExW(key_.get(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
        if (status == ERROR_MORE_DATA) {
            // ERROR_MORE_DATA puts the needed size in `bytes`, so the loop grows the buffer and
            // asks again.
            size = bytes;
            continue;
        }
        if (status == ERROR_FILE_NOT_FOUND) return value;  // deleted in between
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            value.found = Found::NotText;
            return value;
        }
        size = bytes;
        break;
    }
    // A stored string may or may not carry its terminating null; the text ends at the first one.
    std::wstring text(buffer.data(), size / sizeof(wchar_t));
    if (auto end = text.find(L'\0'); end != std::wstring::npos) text.resize(end);
    value.found = Found::Text;
    value.text = narrow(text);
    return value;
}

bool RegistryKey::write(const char* name, const std::string& text) {
    if (!key_) return false;
    const std::wstring wideName = widen(name);
    const std::wstring wideText = widen(text);
    // The byte count includes the terminating null: "abc" is written as (3 + 1) × 2 = 8 bytes.
    const DWORD bytes = static_cast<DWORD>((wideText.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key_.get(), wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wideText.c_str()), bytes) ==
           ERROR_SUCCESS;
}

}  // namespace folio
