#include "viewer/splash_fade.h"

#include <algorithm>

#include "format/picture_timing.h"

namespace folio::viewer {

SplashActions SplashFade::startDisplayTime(SplashActions a) const {
    // A display time of 0 seconds (or less) never ends by itself: only a click closes.
    if (!waitForClick_ && seconds_ > 0) {
        a.start = SplashTimer::Display;
        a.intervalMs = static_cast<int>(displayIntervalMs(seconds_));
    }
    return a;
}

SplashActions SplashFade::show() {
    SplashActions a;
    if (fadeIn_) {
        opacity_ = 0;
        a.layered = true;
        a.opacity = 0;
        a.start = SplashTimer::FadeIn;
        a.intervalMs = kFadeInMs;
        phase_ = FadingIn;
        return a;
    }
    phase_ = Shown;
    opacity_ = 255;
    return startDisplayTime(a);
}

SplashActions SplashFade::onTimer(SplashTimer timer) {
    SplashActions a;
    switch (timer) {
    case SplashTimer::FadeIn:
        phase_ = FadingIn;
        if (opacity_ < 255) {
            opacity_ = std::min(255, opacity_ + kStep);
            a.opacity = opacity_;
            return a;
        }
        a.stop = SplashTimer::FadeIn;
        phase_ = Shown;
        return startDisplayTime(a);
    case SplashTimer::Display:
        phase_ = Shown;
        a.stop = SplashTimer::Display;
        if (fadeOut_) {
            phase_ = FadingOut;
            a.layered = true;
            a.start = SplashTimer::FadeOut;
            a.intervalMs = kFadeOutMs;
            fadeOutRunning_ = true;
        } else {
            a.close = true;
        }
        return a;
    case SplashTimer::FadeOut:
        phase_ = FadingOut;
        if (opacity_ - kStep >= 0) {
            opacity_ -= kStep;
            a.opacity = opacity_;
            return a;
        }
        a.stop = SplashTimer::FadeOut;
        fadeOutRunning_ = false;
        a.close = true;
        return a;
    }
    return a;
}

SplashActions SplashFade::click() {
    SplashActions a;
    // A click ends the picture also while it fades in: the reader asked for it to go, and
    // the fade-in is part of the picture's time on screen. A fade-out already running goes on.
    if (phase_ == NotShown || fadeOutRunning_) return a;
    const bool fadingIn = phase_ == FadingIn;
    if (!fadeOut_) {
        if (fadingIn) a.stop = SplashTimer::FadeIn;
        a.close = true;
        return a;
    }
    phase_ = FadingOut;
    a.layered = true;
    // The fade-out starts from the opacity the picture has reached.
    a.opacity = opacity_;
    a.stop = fadingIn ? SplashTimer::FadeIn : SplashTimer::Display;
    a.start = SplashTimer::FadeOut;
    a.intervalMs = kFadeOutMs;
    fadeOutRunning_ = true;
    return a;
}

}  // namespace folio::viewer
