#pragma once
// An edit box that shows its text in a font of its own, with a text colour and a
// background colour of its own: it looks as whatever it describes will look elsewhere.
#include "forms/controls.h"
#include "forms/dialogs.h"

namespace forms {

struct StyledEditCreateArgs {
    std::string text{};
    Rect bounds{};
    FontChoice font{};
    COLORREF color = RGB(255, 255, 255);  // background; a system colour value (0xFF0000nn) is allowed
};

class StyledEdit : public Edit {
public:
    void create(Control& parent, const StyledEditCreateArgs& args);
    const FontChoice& textFont() const { return font_; }
    void setTextFont(const FontChoice& font);
    COLORREF color() const { return color_; }
    void setColor(COLORREF color);

protected:
    HBRUSH onCtlColor(HDC dc, UINT msg) override;
    void applyDpi() override;

private:
    void applyFont();
    int clientHeight() const;

    FontChoice font_{};
    COLORREF color_ = RGB(255, 255, 255);
    FontHandle handle_{};
    BrushHandle brush_{};
};

}  // namespace forms
