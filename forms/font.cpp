/*
 * Turns a design-time font description into a GDI font for a given DPI, using either a 96-DPI
 * pixel height or, when that is zero, a point size.
 */
#include "forms/font.h"

#include <cwchar>

#include "forms/dpi.h"

namespace forms {

// Every field comes from FontDesc's member defaults.
FontDesc defaultFontDesc() { return FontDesc{}; }

// The face is cut to LF_FACESIZE - 1 characters, and the zeroed structure keeps it terminated.
LOGFONTW logFontFor(const std::string& face, int height, bool bold, bool italic, bool underline, BYTE charset) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    std::wstring wideFace = wide(face);
    wcsncpy(lf.lfFaceName, wideFace.c_str(), LF_FACESIZE - 1);
    return lf;
}

void Font::create(const FontDesc& desc, int dpi) {
    desc_ = desc;
    // A negative height asks for character height; e.g. 8 points at 96 DPI give -MulDiv(8, 96, 72)
    // = -11, and at 144 DPI -16.
    const int height = desc.height != 0 ? MulDiv(desc.height, dpi, kDesignDpi) : -MulDiv(desc.pointSize, dpi, 72);
    LOGFONTW lf = logFontFor(desc.face, height, desc.bold, desc.italic, desc.underline, desc.charset);
    // If creation fails the font holds a null handle; desc_ is stored either way.
    handle_.reset(CreateFontIndirectW(&lf));
}

}  // namespace forms
