#include "format/font_text.h"

#include <cstdio>

#include "platform/text.h"

namespace folio {

namespace {

// Hexadecimal text of one field; upper- and lower-case digits, nothing else.
std::uint32_t parseHex(const std::string& text) {
    if (text.empty()) throw ConvertError("'' is not a valid hexadecimal number");
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else throw ConvertError("'" + text + "' is not a valid hexadecimal number");
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull) throw ConvertError("'" + text + "' is not a valid hexadecimal number");
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::int32_t heightFromSize(std::int32_t size, std::int32_t pixelsPerInch) {
    // MulDiv(size, ppi, 72): the exact product, rounded half away from zero.
    std::int64_t product = static_cast<std::int64_t>(size) * pixelsPerInch;
    std::int64_t scaled = product >= 0 ? (product + 36) / 72 : -((-product + 36) / 72);
    return static_cast<std::int32_t>(-scaled);
}

std::string FontToText(const FontSpec& font, unsigned codePage) {
    // The length on the line counts the name's bytes in the code page it is written in;
    // the name itself stays UTF-8 here and is converted when the line is saved.
    std::string ansiName = toAnsi(font.name, codePage);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%.8X%.8X%.4X%.4X%.1X%.2X%.1X%.4X", font.color,
                  static_cast<std::uint32_t>(font.height), static_cast<std::uint32_t>(font.size),
                  static_cast<std::uint32_t>(font.pixelsPerInch), static_cast<unsigned>(font.pitch),
                  static_cast<unsigned>(font.charset), static_cast<unsigned>(font.style),
                  static_cast<unsigned>(ansiName.size()));
    return numbers + font.name;
}

void TextToFont(const std::string& line, FontSpec& font, unsigned codePage) {
    // Field positions count bytes of the line as the viewer reads it: in the code page.
    std::string ansi = toAnsi(line, codePage);
    if (ansi.size() < 33) throw FontFormatError();
    font.color = parseHex(ansi.substr(0, 8));
    font.height = static_cast<std::int32_t>(parseHex(ansi.substr(8, 8)));
    font.size = static_cast<std::int32_t>(parseHex(ansi.substr(16, 4)));
    font.height = heightFromSize(font.size, font.pixelsPerInch);  // the platform derives it
    font.pixelsPerInch = static_cast<std::int32_t>(parseHex(ansi.substr(20, 4)));
    font.pitch = static_cast<std::uint8_t>(parseHex(ansi.substr(24, 1)));
    font.charset = static_cast<std::uint8_t>(parseHex(ansi.substr(25, 2)));
    font.style = static_cast<std::uint8_t>(parseHex(ansi.substr(27, 1)));
    std::uint32_t length = parseHex(ansi.substr(28, 4));
    font.name = fromAnsi(ansi.substr(32, length), codePage);
}

std::string ColorToText(std::uint32_t color) {
    char text[16];
    std::snprintf(text, sizeof text, "%.8X", color);
    return text;
}

std::uint32_t TextToColor(const std::string& text) { return parseHex(text.substr(0, 8)); }

}  // namespace folio
