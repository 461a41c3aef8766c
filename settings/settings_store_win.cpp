// The shared reading rules of the stored defaults.
#include "settings/settings_store_win.h"

namespace folio {

void readStoredText(const RegistryKey& key, const char* name, const std::function<void(const std::string&)>& apply) {
    RegistryKey::Value value = key.read(name);
    if (value.found == RegistryKey::Found::Text) apply(value.text);
}

}  // namespace folio
