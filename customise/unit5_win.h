#pragma once
// TForm5 (unit Unit5): the preview of a picture shown before or after the document, in a
// borderless window that stays on top: it fades in, stays for a number of seconds or until
// clicked, fades out and closes.
#include <cstdint>
#include <filesystem>

#include "forms/forms.h"
#include "forms/picture.h"

class TForm5 : public forms::Form {
public:
    TForm5();
    ~TForm5() override;

    forms::PictureBox Image1;
    forms::Timer Timer1{0, false};  // display time
    forms::Timer Timer2{0, false};  // fade-in step
    forms::Timer Timer3{0, false};  // fade-out step

    std::int32_t Phase = 0;  // 1 fading in, 2 fully shown, 3 fading out; 0 before showing
    bool WaitForClick = false;
    bool FadeIn = false;
    bool FadeOut = false;
    std::int32_t Seconds = 0;

    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Image1Click();

    // Puts the picture in Image1 at 0, 0 and gives the window the picture's size. False when
    // the file does not load as a picture.
    bool loadPicture(const std::filesystem::path& file);

    // The window's per-window alpha (opacity 0..255) and colour-key transparency.
    void setAlphaBlend(bool on);
    bool alphaBlend() const { return alphaBlend_; }
    void setAlphaBlendValue(int value);
    int alphaBlendValue() const { return alphaValue_; }
    void setTransparentColor(bool on, COLORREF key);
    // The colour under the picture; clearBackground() paints nothing there at all.
    void setColor(COLORREF color);
    void clearBackground();

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void applyLayering();

    bool alphaBlend_ = false;
    int alphaValue_ = 255;
    bool colourKeyed_ = false;
    COLORREF colourKey_ = 0;
    COLORREF color_ = CLR_INVALID;  // CLR_INVALID: the button face; CLR_NONE: no background
};
