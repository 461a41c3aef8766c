#pragma once
// Fonts described in design terms (face, point size or pixel height at 96 DPI, character
// set, style) and created for a DPI.
#include <string>

#include "forms/win.h"
#include "platform/handles.h"

namespace forms {

struct FontDesc {
    std::string face = "MS Sans Serif";
    int pointSize = 8;    // used when height is 0
    int height = 0;       // pixels at 96 DPI, negative for character height (as the form designer stores it)
    BYTE charset = GB2312_CHARSET;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    COLORREF color = CLR_INVALID;  // text colour; CLR_INVALID = the window text colour
};

// A font request with the system's defaults for what the design does not say: precision,
// quality and pitch. `height` is in device pixels, negative for character height.
LOGFONTW logFontFor(const std::string& face, int height, bool bold, bool italic, bool underline, BYTE charset);

// The default font of every form: "MS Sans Serif", 8 point, simplified Chinese.
FontDesc defaultFontDesc();

class Font {
public:
    Font() = default;
    Font(const FontDesc& desc, int dpi) { create(desc, dpi); }
    void create(const FontDesc& desc, int dpi);
    HFONT get() const { return handle_.get(); }
    const FontDesc& desc() const { return desc_; }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    FontDesc desc_;
    FontHandle handle_;
};

}  // namespace forms
