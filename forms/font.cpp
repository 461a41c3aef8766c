#include "forms/font.h"

#include <cwchar>

#include "forms/dpi.h"

namespace forms {

FontDesc defaultFontDesc() { return FontDesc{}; }

void Font::create(const FontDesc& desc, int dpi) {
    desc_ = desc;
    LOGFONTW lf{};
    lf.lfHeight = desc.height != 0 ? MulDiv(desc.height, dpi, kDesignDpi) : -MulDiv(desc.pointSize, dpi, 72);
    lf.lfWeight = desc.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = desc.italic;
    lf.lfUnderline = desc.underline;
    lf.lfCharSet = desc.charset;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    std::wstring face = wide(desc.face);
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    handle_.reset(CreateFontIndirectW(&lf));
}

}  // namespace forms
