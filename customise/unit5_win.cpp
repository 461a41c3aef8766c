/*
 * Shows a picture in a borderless, always-on-top window and takes it through fade-in, display and
 * fade-out. FormShow picks the start: with FadeIn the window becomes fully transparent and Timer2
 * raises the alpha step by step (Phase 1); otherwise it goes straight to Phase 2. Reaching Phase 2
 * starts Timer1 for Seconds unless WaitForClick is set. Timer1, or a click in Phase 2, then starts
 * Timer3's fade-out (Phase 3), or closes at once when FadeOut is off. The alpha and colour-key
 * settings live in fields, and applyLayering puts them on the window after each change.
 */
#include "customise/unit5_win.h"

#include <algorithm>

#include "customise/splash_rules.h"

TForm5::TForm5() {
    create({.caption = "Form5", .width = 337, .height = 109, .centred = true});
    // No border and always on top: only the picture is seen.
    SetWindowLongW(hwnd(), GWL_STYLE, WS_POPUP | WS_CLIPCHILDREN);
    SetWindowLongW(hwnd(), GWL_EXSTYLE, GetWindowLongW(hwnd(), GWL_EXSTYLE) | WS_EX_TOPMOST);
    // SWP_FRAMECHANGED makes the new style take effect; the starting size is scaled to the
    // window's DPI.
    SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, forms::scale(337, currentDpi()), forms::scale(109, currentDpi()),
                 SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // Image1 sizes itself to its picture and shows a hand cursor, because a click can end the
    // display.
    Image1.create(*this, {.bounds = {0, 0, 105, 105}, .autoSize = true, .handCursor = true});
    Image1.onClick = [this] { Image1Click(); };
    Timer1.onTimer = [this] { Timer1Timer(); };
    Timer2.onTimer = [this] { Timer2Timer(); };
    Timer3.onTimer = [this] { Timer3Timer(); };
    onShow = [this] { FormShow(); };
    FormCreate();
}

TForm5::~TForm5() {
    // The timers are stopped before the handle goes, so no tick handler runs during destruction.
    Timer1.setEnabled(false);
    Timer2.setEnabled(false);
    Timer3.setEnabled(false);
    destroyHandle();
}

void TForm5::FormCreate() {}

bool TForm5::loadPicture(const std::filesystem::path& file) {
    if (!Image1.loadFromFile(file)) return false;
    Image1.setBounds({0, 0, Image1.bounds().width, Image1.bounds().height});
    // The window is exactly the picture, in the picture's own pixels.
    SetWindowPos(hwnd(), nullptr, 0, 0, Image1.picture().width(), Image1.picture().height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(Image1.hwnd(), nullptr, 0, 0, Image1.picture().width(), Image1.picture().height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void TForm5::applyLayering() {
    if (!hwnd()) return;
    LONG ex = GetWindowLongW(hwnd(), GWL_EXSTYLE);
    // The window needs WS_EX_LAYERED while either alpha or the colour key is on, and loses it when
    // neither is on.
    const bool layered = alphaBlend_ || colourKeyed_;
    if (!layered) {
        if (ex & WS_EX_LAYERED) SetWindowLongW(hwnd(), GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
        return;
    }
    if (!(ex & WS_EX_LAYERED)) SetWindowLongW(hwnd(), GWL_EXSTYLE, ex | WS_EX_LAYERED);
    DWORD flags = (alphaBlend_ ? LWA_ALPHA : 0) | (colourKeyed_ ? LWA_COLORKEY : 0);
    // With only the colour key on, the alpha passed is 255, so the window stays fully opaque apart
    // from the key colour.
    SetLayeredWindowAttributes(hwnd(), colourKey_, static_cast<BYTE>(alphaBlend_ ? alphaValue_ : 255), flags);
}

void TForm5::setAlphaBlend(bool on) {
    alphaBlend_ = on;
    applyLayering();
}

void TForm5::setAlphaBlendValue(int value) {
    // Clamped to the byte range: 300 gives 255 and -5 gives 0.
    alphaValue_ = std::clamp(value, 0, 255);
    applyLayering();
}

void TForm5::setTransparentColor(bool on, COLORREF key) {
    colourKeyed_ = on;
    colourKey_ = key;
    applyLayering();
}

void TForm5::setColor(COLORREF color) {
    color_ = color;
    Image1.setBackground(color);
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void TForm5::clearBackground() {
    color_ = CLR_NONE;
    Image1.setBackground(CLR_NONE);
}

LRESULT TForm5::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        // CLR_NONE: report the background as erased without painting anything.
        if (color_ == CLR_NONE) return TRUE;
        // A set colour fills the client area. CLR_INVALID falls through to the default handling of
        // forms::Form.
        if (color_ != CLR_INVALID) {
            RECT r;
            GetClientRect(hwnd(), &r);
            forms::BrushHandle brush(CreateSolidBrush(color_));
            FillRect(reinterpret_cast<HDC>(wp), &r, brush.get());
            return TRUE;
        }
    }
    return Form::windowProc(msg, wp, lp);
}

void TForm5::FormShow() {
    // A fade-in starts from alpha 0, fully transparent, before the window is first seen.
    if (FadeIn) {
        setAlphaBlend(true);
        setAlphaBlendValue(0);
        Timer2.setInterval(folio::kFadeInIntervalMs);
        Timer2.setEnabled(true);
        Phase = 1;
    } else {
        setAlphaBlend(false);
        Phase = 2;
        // With WaitForClick, no timer is started; only a click in Phase 2 ends the display.
        if (!WaitForClick) {
            Timer1.setInterval(folio::displayIntervalMs(Seconds));
            Timer1.setEnabled(true);
        }
    }
}

void TForm5::Timer2Timer() {
    Phase = 1;
    // Each tick raises the alpha by kFadeStep, capped at 255. The tick after it reaches 255 ends
    // the fade and starts the display time.
    if (alphaBlendValue() < 255) {
        setAlphaBlendValue(std::min(alphaBlendValue() + folio::kFadeStep, 255));
        return;
    }
    Timer2.setEnabled(false);
    Phase = 2;
    if (!WaitForClick) {
        Timer1.setInterval(folio::displayIntervalMs(Seconds));
        Timer1.setEnabled(true);
    }
}

void TForm5::Timer1Timer() {
    Phase = 2;
    Timer1.setEnabled(false);
    if (FadeOut) {
        Phase = 3;
        // The alpha value is left as it is, 255 after a fade-in or from the start, so the fade-out
        // begins fully opaque.
        setAlphaBlend(true);
        Timer3.setInterval(folio::kFadeOutIntervalMs);
        Timer3.setEnabled(true);
    } else {
        close();
    }
}

void TForm5::Timer3Timer() {
    Phase = 3;
    // The fade stops once another step would go below 0, so an alpha smaller than one step closes
    // the window from that value.
    if (alphaBlendValue() - folio::kFadeStep >= 0) {
        setAlphaBlendValue(alphaBlendValue() - folio::kFadeStep);
        return;
    }
    Timer3.setEnabled(false);
    close();
}

void TForm5::Image1Click() {
    if (Phase != 2) return;  // a click during a fade does nothing
    if (!FadeOut) {
        close();
        return;
    }
    // A fade-out already running is not restarted.
    if (Timer3.enabled()) return;
    Phase = 3;
    setAlphaBlend(true);
    // A click-started fade-out always begins from fully opaque.
    setAlphaBlendValue(255);
    Timer3.setInterval(folio::kFadeOutIntervalMs);
    Timer3.setEnabled(true);
}
