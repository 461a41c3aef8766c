#pragma once
// The settings' registry key: the platform's owner (platform/registry_key_win.h).
#include "forms/win.h"
#include "platform/registry_key_win.h"
