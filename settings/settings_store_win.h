#pragma once
// The store of the main window's defaults: one key of the current user (kSettingsKeyPath),
// every value a string. Each page loads and saves its own group through a RegistryKey on
// that key; these are the reading rules the groups share.
#include <functional>
#include <string>

#include "settings/registry_key_win.h"
#include "settings/stored_values.h"

namespace folio {

// Applies a value only when it is there as text: a missing value, or one some other
// program stored as a number or bytes, leaves its control as it is.
void readStoredText(const RegistryKey& key, const char* name, const std::function<void(const std::string&)>& apply);

}  // namespace folio
