#pragma once
// The watermark font as the font dialog and the text box hold it, and as its one-line text
// form carries it.
#include "format/font_text.h"
#include "forms/dialogs.h"

namespace folio {

// The font with the size it reports at the design resolution.
FontSpec fontSpec(const forms::FontChoice& font);

// The font that `spec` describes. Fields the text box's font has no room for (the pixels
// per inch) are dropped; the height is the one `spec` gives.
forms::FontChoice fontChoice(const FontSpec& spec);

}  // namespace folio
