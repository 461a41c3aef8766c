#pragma once
// The About box: the product, its licence (the viewer contains MuPDF, under the AGPL, so
// whoever receives an output may ask for its source) and where the source is to be had.
#include <windows.h>

#include <string>

#include "viewer/viewer_texts.h"

namespace folio::viewer {

// The box's text in the given language.
std::wstring aboutText(Language language);
// Shows it over `owner` until the reader closes it.
void showAbout(HWND owner);

}  // namespace folio::viewer
