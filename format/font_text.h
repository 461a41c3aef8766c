#pragma once
// One-line text forms of a font and of a colour. They travel through the registry and the
// watermark option file, and the viewer reads the same fixed field positions.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace folio {

// A font as the watermark page holds it. `name` is UTF-8; its length on the line is
// counted in bytes of the ANSI code page the line is written in.
struct FontSpec {
    std::uint32_t color = 0;    // 0x00BBGGRR, or 0xFF0000xx for a system colour
    std::int32_t height = 0;    // pixels, negative for character height
    std::int32_t size = 0;      // points
    std::int32_t pixelsPerInch = 96;
    std::uint8_t pitch = 0;     // 0 default, 1 variable, 2 fixed
    std::uint8_t charset = 1;   // 1 default, 134 simplified Chinese
    std::uint8_t style = 0;     // 1 bold, 2 italic, 4 underline, 8 strike-out
    std::string name;
    bool operator==(const FontSpec&) const = default;
};

enum FontStyle : std::uint8_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

// Raised by TextToFont for a line shorter than 33 characters.
class FontFormatError : public std::runtime_error {
public:
    FontFormatError() : std::runtime_error("Error Font Format String") {}
};
// Raised when a field is not hexadecimal (the steps before it stay applied).
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// codePage: the ANSI code page whose byte length of the name goes on the line (0 = system).
std::string FontToText(const FontSpec& font, unsigned codePage = 0);
void TextToFont(const std::string& line, FontSpec& font, unsigned codePage = 0);
std::string ColorToText(std::uint32_t color);
std::uint32_t TextToColor(const std::string& text);

// The platform's size-to-height rule: height = -round(size * ppi / 72) (MulDiv).
std::int32_t heightFromSize(std::int32_t size, std::int32_t pixelsPerInch);

}  // namespace folio
