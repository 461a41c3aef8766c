#include "viewer/reading_place_win.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/product.h"
#include "platform/registry_key_win.h"
#include "platform/text.h"

namespace folio::viewer {

namespace {

// Every value of the key as (name, text); a value that is not a short text comes with an
// empty text, which no place is.
std::vector<std::pair<std::string, std::string>> allValues(HKEY key) {
    std::vector<std::pair<std::string, std::string>> values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        wchar_t data[256] = {};
        DWORD type = 0, size = sizeof data - sizeof(wchar_t);
        LONG r = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r == ERROR_MORE_DATA && nameLength < 256) {  // a long value: not a place, but its name is known
            values.emplace_back(narrow(std::wstring(name, nameLength)), std::string());
            continue;
        }
        if (r != ERROR_SUCCESS) break;  // a name too long for a place cannot be named to remove it either
        std::string text = type == REG_SZ ? narrow(std::wstring(data, wcsnlen(data, size / sizeof(wchar_t)))) : std::string();
        values.emplace_back(narrow(std::wstring(name, nameLength)), std::move(text));
    }
    return values;
}

}  // namespace

std::optional<ReadingPlace> loadReadingPlace(const std::string& identity) {
    RegistryKey key = RegistryKey::openForReading(HKEY_CURRENT_USER, product::kViewerPlacesKey);
    if (!key || !isDocumentIdentity(identity)) return std::nullopt;
    RegistryKey::Value value = key.read(identity.c_str());
    if (value.found != RegistryKey::Found::Text) return std::nullopt;
    return parseReadingPlace(value.text);
}

void saveReadingPlace(const std::string& identity, ReadingPlace place) {
    if (!isDocumentIdentity(identity)) return;
    RegistryKey key(HKEY_CURRENT_USER, product::kViewerPlacesKey);
    if (!key) return;
    std::vector<std::pair<std::string, std::string>> values = allValues(key.get());
    std::uint64_t latest = 0;
    std::vector<std::pair<ReadingPlace, std::string*>> kept;
    for (auto& [name, text] : values)
        if (auto p = parseReadingPlace(text); p && isDocumentIdentity(name)) {
            latest = std::max(latest, p->sequence);
            kept.emplace_back(*p, &name);
        }
    if (latest >= kLargestSequence) {
        // Numbered again from 1 in the same order, so that the next number still fits.
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first.sequence < b.first.sequence; });
        latest = 0;
        for (auto& [p, name] : kept) {
            p.sequence = ++latest;
            key.write(name->c_str(), formatReadingPlace(p));
        }
        values = allValues(key.get());
    }
    place.sequence = latest + 1;
    std::string text = formatReadingPlace(place);
    if (!key.write(identity.c_str(), text)) return;
    values.erase(std::remove_if(values.begin(), values.end(), [&](const auto& v) { return v.first == identity; }), values.end());
    values.emplace_back(identity, text);
    for (const std::string& name : placesToForget(values)) RegDeleteValueW(key.get(), widen(name).c_str());
}

}  // namespace folio::viewer
