// Font, colour and option lines: the one-line font and colour forms and every parser the
// viewer applies to its option files. The first byte picks the code page.
#include <string>

#include "format/font_text.h"
#include "fuzz_support.h"
#include "platform/text.h"
#include "format/viewer_settings.h"

using namespace folio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned codePage = data[0] & 1 ? 936 : 1252;
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

    FontSpec font;
    try {
        TextToFont(line, font, codePage);
        // What was read is written back as a line that reads back the same when every
        // value is in its range.
        if (font.size >= 0 && font.size <= 0xFFFF && font.pixelsPerInch >= 0 && font.pixelsPerInch <= 0xFFFF &&
            font.pitch <= 0xF && font.style <= 0xF && toAnsi(font.name, codePage).size() <= 0xFFFF) {
            FontSpec again;
            TextToFont(FontToText(font, codePage), again, codePage);
            FontSpec expected = font;
            expected.height = again.height;  // recomputed from size and resolution
            if (fromAnsi(toAnsi(font.name, codePage), codePage) != font.name) expected.name = again.name;
            if (!(again == expected)) fuzz::finding("a font line does not read back");
        }
    } catch (const FontFormatError&) {
    } catch (const ConvertError&) {
    }
    try {
        std::uint32_t colour = TextToColor(line);
        if (TextToColor(ColorToText(colour)) != colour) fuzz::finding("a colour does not read back");
    } catch (const ConvertError&) {
    }

    Lines lines = splitOptionLines(line, codePage);
    for (const std::string& l : lines)
        if (!fuzz::isUtf8(l)) fuzz::finding("an option line is not UTF-8 after conversion");
    MainOptions main = parseMainOptions(lines);
    if (!isPlainFileName(main.documentName)) fuzz::finding("the document name is not a plain file name");
    WindowOptions window = parseWindowOptions(lines);
    isSafeWebAddress(window.closeAddress);
    parseSplashOptions(lines);
    WatermarkOptions mark = parseWatermarkOptions(lines, codePage);
    if (mark.transparencyPercent < 0 || mark.transparencyPercent > 100 || mark.horizontal < 0 || mark.horizontal > 2 ||
        mark.vertical < 0 || mark.vertical > 2)
        fuzz::finding("a watermark value is out of its range");
    parseNumber(line, 0);
    pictureKindOf(line);
    return 0;
}
