#pragma once
// The life of a before/after picture window: fade in, display time, fade out, click.
// Kept apart from the window so that the steps can be checked without one; the window
// carries out the actions that each event returns.
#include <optional>

namespace folio::viewer {

enum class SplashTimer { Display, FadeIn, FadeOut };

struct SplashActions {
    std::optional<int> opacity;                 // new layered-window alpha, 0..255
    bool layered = false;                       // alpha blending must be on
    std::optional<SplashTimer> stop;            // timer to kill
    std::optional<SplashTimer> start;           // timer to set ...
    int intervalMs = 0;                         // ... with this interval
    bool close = false;
};

class SplashFade {
public:
    static constexpr int kFadeInMs = 100;
    static constexpr int kFadeOutMs = 200;
    static constexpr int kStep = 15;

    enum Phase { NotShown = 0, FadingIn = 1, Shown = 2, FadingOut = 3 };

    SplashFade(bool fadeIn, bool fadeOut, bool waitForClick, int seconds)
        : fadeIn_(fadeIn), fadeOut_(fadeOut), waitForClick_(waitForClick), seconds_(seconds) {}

    SplashActions show();
    SplashActions onTimer(SplashTimer timer);
    SplashActions click();

    Phase phase() const { return phase_; }
    int opacity() const { return opacity_; }
    bool fadeOutRunning() const { return fadeOutRunning_; }

private:
    SplashActions startDisplayTime(SplashActions a) const;

    bool fadeIn_, fadeOut_, waitForClick_;
    int seconds_;
    Phase phase_ = NotShown;
    int opacity_ = 255;
    bool fadeOutRunning_ = false;
};

}  // namespace folio::viewer
