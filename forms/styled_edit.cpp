#include "forms/styled_edit.h"

#include <cstdlib>
#include <cwchar>

#include "forms/dpi.h"

namespace forms {

namespace {
int lineHeight(HFONT font) {
    WindowDC screen(nullptr);
    HGDIOBJ previous = SelectObject(screen.get(), font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen.get(), &metrics);
    SelectObject(screen.get(), previous);
    return metrics.tmHeight;
}
}  // namespace

int StyledEdit::clientHeight() const {
    RECT r{};
    GetClientRect(hwnd(), &r);
    return r.bottom - r.top;
}

void StyledEdit::create(Control& parent, const StyledEditCreateArgs& args) {
    font_ = args.font;
    color_ = args.color;
    brush_.reset(CreateSolidBrush(plainColor(color_)));
    Edit::create(parent, {.text = args.text, .bounds = args.bounds});
    applyFont();
}

void StyledEdit::setTextFont(const FontChoice& font) {
    font_ = font;
    applyFont();
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void StyledEdit::setColor(COLORREF color) {
    color_ = color;
    brush_.reset(CreateSolidBrush(plainColor(color_)));
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void StyledEdit::applyFont() {
    if (!hwnd()) return;
    LOGFONTW lf = logFontFor(font_.face, MulDiv(font_.height, dpi(), kDesignDpi), font_.bold, font_.italic,
                             font_.underline, font_.charset);
    lf.lfStrikeOut = font_.strikeOut;
    lf.lfPitchAndFamily = font_.pitch == FontPitch::Fixed      ? FIXED_PITCH
                          : font_.pitch == FontPitch::Variable ? VARIABLE_PITCH
                                                               : DEFAULT_PITCH;
    FontHandle created(CreateFontIndirectW(&lf));
    if (!created) return;
    // A one-line edit shows nothing at all (not even the top of its text) when a line of the
    // font is taller than the box. The box then shows the text in the same face, style and
    // colours at the largest size that fits; textFont() still gives the size chosen.
    const int room = clientHeight();
    const int line = lineHeight(created.get());
    if (room > 0 && line > room) {
        lf.lfHeight = MulDiv(lf.lfHeight, room, line);
        while (std::abs(lf.lfHeight) > 1) {
            FontHandle smaller(CreateFontIndirectW(&lf));
            if (!smaller) return;
            const bool fits = lineHeight(smaller.get()) <= room;
            created = std::move(smaller);
            if (fits) break;
            lf.lfHeight += lf.lfHeight < 0 ? 1 : -1;
        }
    }
    SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(created.get()), TRUE);
    handle_ = std::move(created);  // the old font goes only once the edit no longer uses it
}

void StyledEdit::applyDpi() {
    Edit::applyDpi();  // gives the edit the form's font at the new size
    applyFont();       // then ours again
}

HBRUSH StyledEdit::onCtlColor(HDC dc, UINT) {
    SetTextColor(dc, plainColor(font_.color));
    SetBkColor(dc, plainColor(color_));
    return brush_.get();
}

}  // namespace forms
