/*
 * Converts the watermark font between the font dialog's FontChoice and FontSpec, packing the four
 * style booleans into one byte of flags and unpacking them with the same flags.
 */
#include "customise/font_choice_win.h"

#include "forms/dpi.h"

namespace folio {

FontSpec fontSpec(const forms::FontChoice& font) {
    FontSpec spec;
    spec.color = font.color;
    spec.height = font.height;
    spec.pixelsPerInch = forms::kDesignDpi;
    // The size follows the height at the design resolution: at 96 pixels per inch, a height of -16
    // gives -MulDiv(-16, 72, 96) = 12.
    spec.size = -MulDiv(font.height, 72, spec.pixelsPerInch);  // as the font reports its size
    spec.pitch = static_cast<std::uint8_t>(font.pitch);
    spec.charset = font.charset;
    spec.style = static_cast<std::uint8_t>((font.bold ? kBold : 0) | (font.italic ? kItalic : 0) |
                                           (font.underline ? kUnderline : 0) | (font.strikeOut ? kStrikeOut : 0));
    spec.name = font.face;
    return spec;
}

forms::FontChoice fontChoice(const FontSpec& spec) {
    forms::FontChoice font;
    font.face = spec.name;
    font.height = spec.height;
    font.charset = spec.charset;
    // Pitch bytes above 2 become Default instead of being cast into the enum.
    font.pitch = spec.pitch <= 2 ? static_cast<forms::FontPitch>(spec.pitch) : forms::FontPitch::Default;
    font.bold = (spec.style & kBold) != 0;
    font.italic = (spec.style & kItalic) != 0;
    font.underline = (spec.style & kUnderline) != 0;
    font.strikeOut = (spec.style & kStrikeOut) != 0;
    font.color = spec.color;
    return font;
}

}  // namespace folio
