#pragma once
// Everything of the form layer in one include.
#include "forms/application.h"
#include "forms/combobox.h"
#include "forms/control.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/dpi.h"
#include "forms/font.h"
#include "forms/form.h"
#include "platform/handles.h"
#include "forms/menu.h"
#include "forms/timer.h"
#include "forms/updown.h"
