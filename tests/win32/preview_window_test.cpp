// The preview window: its fades and display time driven through its timer handlers, and
// the preview buttons of the Logo page, which hide the main window exactly while it runs.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/main_window_win.h"
#include "customise/unit5_win.h"
#include "forms/scripted_dialogs.h"
#include "support/converter_windows.h"
#include "support/gui_support.h"

namespace {

namespace fs = std::filesystem;

// Test pictures live in the logo subfolder of FOLIO_TEST_DATA; nothing checks that the file
// exists, so a missing picture shows up as loadPicture returning false.
fs::path data(const std::string& name) { return fs::path(FOLIO_TEST_DATA) / "logo" / name; }

// A snapshot of a window's layered state. The defaults (opaque alpha 255, no key, no flags) are
// what a window without WS_EX_LAYERED reports, so tests can compare alpha without first checking
// the style.
struct Layering {
    bool layered = false;
    BYTE alpha = 255;
    COLORREF key = 0;
    DWORD flags = 0;
};

// Asks for the layered attributes only when the extended style has WS_EX_LAYERED; otherwise the
// defaults of Layering are returned unchanged.
Layering layering(const forms::Form& form) {
    Layering l;
    l.layered = (GetWindowLongW(form.hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    if (l.layered) GetLayeredWindowAttributes(form.hwnd(), &l.key, &l.alpha, &l.flags);
    return l;
}

// A preview shown without a modal loop, so the test steps it by its handlers.
std::unique_ptr<TForm5> shownPreview(bool fadeIn, bool fadeOut, bool waitForClick, int seconds) {
    auto form = std::make_unique<TForm5>();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(form->loadPicture(data("before.jpg")));
    // The four settings are assigned before show(), because the tests read Phase and the timers
    // right after this returns as the starting state that FormShow chose from them.
    form->FadeIn = fadeIn;
    form->FadeOut = fadeOut;
    form->WaitForClick = waitForClick;
    form->Seconds = seconds;
    form->show();  // runs FormShow
    return form;
}

TEST(PreviewWindow, IsBorderlessTopmostAndSizedToThePicture) {
    auto form = std::make_unique<TForm5>();
    ASSERT_TRUE(form->loadPicture(data("wide.jpg")));
    RECT window;
    GetWindowRect(form->hwnd(), &window);
    // With no caption, frame or border, the outer window rectangle is the picture area itself, so
    // its width and height are compared directly.
    EXPECT_EQ(window.right - window.left, 234);
    EXPECT_EQ(window.bottom - window.top, 152);
    const LONG style = GetWindowLongW(form->hwnd(), GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER), 0);
    EXPECT_NE(GetWindowLongW(form->hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // A loaded but unshown preview is idle: phase 0 and none of the three timers running.
    EXPECT_EQ(form->Phase, 0);
    EXPECT_FALSE(form->Timer1.enabled() || form->Timer2.enabled() || form->Timer3.enabled());
    EXPECT_FALSE(form->loadPicture(data("corrupt.jpg")));
}

TEST(PreviewWindow, FadesInStaysFadesOutAndCloses) {
    auto form = shownPreview(true, true, false, 3);
    EXPECT_EQ(form->Phase, 1);
    EXPECT_TRUE(form->Timer2.enabled());
    EXPECT_EQ(form->Timer2.interval(), 100u);
    EXPECT_EQ(layering(*form).alpha, 0);
    EXPECT_TRUE(layering(*form).flags & LWA_ALPHA);

    std::vector<int> seen;
    // Each Timer2 tick adds 15 to alpha, and 17 ticks go from 0 to exactly 255 (17 × 15 = 255),
    // all still in phase 1.
    for (int step = 0; step < 17; ++step) {
        form->Timer2Timer();
        seen.push_back(layering(*form).alpha);
        EXPECT_EQ(form->Phase, 1);
    }
    std::vector<int> up;
    for (int a = 15; a <= 255; a += 15) up.push_back(a);
    EXPECT_EQ(seen, up);
    EXPECT_FALSE(form->Timer1.enabled());  // the display time starts one step later
    // The 18th tick, taken at full alpha, ends the fade-in: Timer2 stops and the display timer
    // starts.
    form->Timer2Timer();
    EXPECT_EQ(form->Phase, 2);
    EXPECT_FALSE(form->Timer2.enabled());
    EXPECT_TRUE(form->Timer1.enabled());
    // The 3 seconds passed to shownPreview become 3000 ms.
    EXPECT_EQ(form->Timer1.interval(), 3000u);

    form->Timer1Timer();
    EXPECT_EQ(form->Phase, 3);
    EXPECT_FALSE(form->Timer1.enabled());
    EXPECT_TRUE(form->Timer3.enabled());
    EXPECT_EQ(form->Timer3.interval(), 200u);
    seen.clear();
    for (int step = 0; step < 17; ++step) {
        form->Timer3Timer();
        seen.push_back(layering(*form).alpha);
    }
    std::vector<int> down;
    // The fade-out also has 17 steps of 15, from 240 down to 0 (240 / 15 + 1 = 17).
    for (int a = 240; a >= 0; a -= 15) down.push_back(a);
    EXPECT_EQ(seen, down);
    // At alpha 0 the window is transparent but still open.
    EXPECT_TRUE(form->visible());
    form->Timer3Timer();  // the 18th step closes
    EXPECT_FALSE(form->visible());
    EXPECT_FALSE(form->Timer3.enabled());
}

TEST(PreviewWindow, ClicksCountOnlyWhenFullyShown) {
    struct Case {
        const char* name;
        bool fadeIn, fadeOut, waitForClick;
        int seconds;
        std::function<void(TForm5&)> before;  // brings the window to the moment of the click
        // phaseAfter, openAfter and fadingOutAfter are the expected Phase, visibility and Timer3
        // state right after the click.
        int phaseAfter;
        bool openAfter;
        bool fadingOutAfter;
    };
    // In the first case, 5 of the 17 rising steps leave alpha at 75, below full. Next, 18 ticks
    // reach phase 2 as in the cycle test. The last case has no fade-in, so it opens in phase 2,
    // and Timer1Timer followed by one Timer3Timer puts it part way into the fade-out.
    const Case cases[] = {
        {"during the fade-in", true, true, false, 3, [](TForm5& f) { for (int i = 0; i < 5; ++i) f.Timer2Timer(); }, 1,
         true, false},
        {"fully shown, fade-out", true, true, false, 3, [](TForm5& f) { for (int i = 0; i < 18; ++i) f.Timer2Timer(); }, 3,
         true, true},
        {"fully shown, no fade-out", false, false, false, 3, [](TForm5&) {}, 2, false, false},
        {"waiting for a click", false, false, true, 3, [](TForm5&) {}, 2, false, false},
        {"during the fade-out", false, true, false, 3, [](TForm5& f) { f.Timer1Timer(); f.Timer3Timer(); }, 3, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = shownPreview(c.fadeIn, c.fadeOut, c.waitForClick, c.seconds);
        c.before(*form);
        // Taken before the click, so an ignored click can be recognised by an unchanged alpha.
        const BYTE alphaBefore = layering(*form).alpha;
        const bool wasFadingOut = form->Timer3.enabled();
        form->Image1Click();
        EXPECT_EQ(form->Phase, c.phaseAfter);
        EXPECT_EQ(form->visible(), c.openAfter);
        EXPECT_EQ(form->Timer3.enabled(), c.fadingOutAfter);
        // Clicks during the fade-in (phase 1) or during a running fade-out must not move alpha.
        if (c.phaseAfter == 1 || wasFadingOut) {
            EXPECT_EQ(layering(*form).alpha, alphaBefore);  // the click did nothing
        }
        // A click that starts the fade-out does not dim the window itself; the first step down
        // waits for the next Timer3 tick.
        if (c.fadingOutAfter && !wasFadingOut) {
            EXPECT_EQ(layering(*form).alpha, 255);
        }
    }
}

TEST(PreviewWindow, WithoutFadesOrTimeItWaitsForAClick) {
    // Zero seconds with auto close: the display time never runs out.
    auto zero = shownPreview(false, false, false, 0);
    EXPECT_EQ(zero->Phase, 2);
    // Without fades the window is never made layered.
    EXPECT_FALSE(layering(*zero).layered);
    EXPECT_EQ(zero->Timer1.interval(), 0u);
    EXPECT_FALSE(zero->Timer2.enabled() || zero->Timer3.enabled());
    // With no fade-out, the click closes the window at once.
    zero->Image1Click();
    EXPECT_FALSE(zero->visible());

    // Waiting for a click keeps Timer1 off even with 3 seconds set.
    auto waiting = shownPreview(false, false, true, 3);
    EXPECT_EQ(waiting->Phase, 2);
    EXPECT_FALSE(waiting->Timer1.enabled());
}

// ---------------------------------------------------------------- the preview buttons

// The user during a preview: acts once, at the first tick of a thread timer inside the
// preview's modal loop.
struct PreviewUser {
    // Run once, inside the preview's modal loop, after the fields below have been recorded.
    std::function<void(TForm5&)> act;
    TForm1* main = nullptr;
    bool ran = false;
    bool mainVisibleDuring = true;
    Layering layered;
    bool fadeIn = false, fadeOut = false, waitForClick = false;
    // -1 until the callback records the form's Seconds.
    int seconds = -1;
    std::optional<unsigned> displayMs;  // the display timer's interval, when it runs
};
// The thread timer's callback gets no user data, so it finds its state here; the pointer is set
// only while preview() runs.
PreviewUser* previewUser = nullptr;

// Kills its own timer first, so it fires at most once. If no preview window exists at that first
// tick, the user never acts and ran stays false, which the refusal tests check.
void CALLBACK actInPreview(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PreviewUser& user = *previewUser;
    if (user.ran || !user.main->logoPage.Form5) return;
    user.ran = true;
    TForm5& form = *user.main->logoPage.Form5;
    // Everything is recorded before act, which may close the window.
    user.mainVisibleDuring = user.main->visible();
    user.layered = layering(form);
    user.fadeIn = form.FadeIn;
    user.fadeOut = form.FadeOut;
    user.waitForClick = form.WaitForClick;
    user.seconds = form.Seconds;
    // displayMs stays empty unless the display timer is counting.
    if (form.Timer1.enabled()) user.displayMs = form.Timer1.interval();
    user.act(form);
}

class PreviewButtonTest : public testsupport::MainWindowTest {
protected:
    // Queues the file the scripted file dialog will answer, then runs the page's chooser, which
    // takes that answer.
    void choose(void (LogoPage::*chooser)(), const fs::path& file) {
        dialogs_.fileAnswers.push_back({file});
        (main_->logoPage.*chooser)();
    }
    // The button call returns only after the preview has ended or been refused. The timer armed
    // just before it is what lets the test act while the preview is still open.
    PreviewUser preview(void (LogoPage::*button)(), std::function<void(TForm5&)> act) {
        PreviewUser user;
        user.act = std::move(act);
        user.main = main_.get();
        previewUser = &user;
        SetTimer(nullptr, 0, 10, actInPreview);
        (main_->logoPage.*button)();
        // The user it points at is a local that ends with this call, so the pointer is cleared
        // before any later timer message is handled.
        previewUser = nullptr;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {}  // a timer left unfired
        return user;
    }
    forms::ScriptedDialogs dialogs_;
};

// Steps a preview through its phases in order: it finishes the fade-in, ends the display time
// unless the preview waits for a click, runs the fade-out while Timer3 is on, and clicks if the
// window is still visible.
void runToTheEnd(TForm5& f) {
    while (f.Phase == 1) f.Timer2Timer();
    if (f.Phase == 2 && !f.WaitForClick) f.Timer1Timer();
    while (f.Phase == 3 && f.Timer3.enabled()) f.Timer3Timer();
    if (f.visible()) f.Image1Click();
}

TEST_F(PreviewButtonTest, EachPreviewHidesTheMainWindowUntilItCloses) {
    struct Case {
        const char* name;
        void (LogoPage::*chooser)();
        void (LogoPage::*button)();
        const char* file;
        bool fadeIn, fadeOut, waitForClick;
        const char* seconds;
        bool expectFadeIn, expectFadeOut;
        DWORD expectFlags;  // layered attributes right after showing
    };
    const Case cases[] = {
        {"before, JPEG with fades", &LogoPage::SpeedButton3Click, &LogoPage::Button21Click, "before.jpg", true, true, false, "2",
         true, true, LWA_ALPHA},
        {"after, JPEG waiting for a click", &LogoPage::SpeedButton6Click, &LogoPage::Button13Click, "wide.jpg", false, false,
         true, "2", false, false, 0},
        {"after, GIF keyed", &LogoPage::SpeedButton6Click, &LogoPage::Button13Click, "pic.gif", true, true, false, "3", false,
         false, LWA_COLORKEY},
        {"before, PNG unfaded", &LogoPage::SpeedButton3Click, &LogoPage::Button21Click, "after.png", true, true, false, "0",
         false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1& m = *main_;
        choose(c.chooser, data(c.file));
        // The button decides which set of controls a case fills: Button21 uses CheckBox4/5,
        // RadioButton1/2 and Edit5, and Button13 uses CheckBox9/10, RadioButton3/4 and Edit8.
        const bool before = c.button == &LogoPage::Button21Click;
        // Set after choosing: the boxes of a no-fade picture are ticked anyway, as stored settings may leave them.
        (before ? m.logoPage.CheckBox4 : m.logoPage.CheckBox9).setChecked(c.fadeIn);
        (before ? m.logoPage.CheckBox5 : m.logoPage.CheckBox10).setChecked(c.fadeOut);
        (before ? m.logoPage.RadioButton2 : m.logoPage.RadioButton4).setChecked(c.waitForClick);
        (before ? m.logoPage.RadioButton1 : m.logoPage.RadioButton3).setChecked(!c.waitForClick);
        (before ? m.logoPage.Edit5 : m.logoPage.Edit8).setText(c.seconds);

        // In the GIF and PNG cases the fade boxes are ticked, yet the expected FadeIn and FadeOut
        // are false.
        PreviewUser user = preview(c.button, runToTheEnd);
        ASSERT_TRUE(user.ran);
        EXPECT_FALSE(user.mainVisibleDuring);
        EXPECT_EQ(user.fadeIn, c.expectFadeIn);
        EXPECT_EQ(user.fadeOut, c.expectFadeOut);
        EXPECT_EQ(user.waitForClick, c.waitForClick);
        // The seconds box is not read when waiting for a click, so Seconds is only compared
        // otherwise.
        if (!c.waitForClick) {
            EXPECT_EQ(user.seconds, std::stoi(c.seconds));
        }
        EXPECT_EQ(user.layered.flags, c.expectFlags);
        if (c.expectFlags & LWA_COLORKEY) {
            EXPECT_EQ(user.layered.key, RGB(0, 1, 0));
        }
        // After the preview, the main window is shown again, Form5 is released and no message was
        // raised.
        EXPECT_TRUE(m.visible());
        EXPECT_EQ(m.logoPage.Form5, nullptr);
        EXPECT_TRUE(dialogs_.messages.empty());
    }
}

TEST_F(PreviewButtonTest, PreviewsThatCannotRunSaySoAndKeepTheMainWindow) {
    TForm1& m = *main_;
    const fs::path broken = fs::path(FOLIO_TEST_DATA) / "logo" / "corrupt.jpg";
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* message;
    };
    const Case cases[] = {
        {"no picture", [&] { m.logoPage.Edit3.setText("Please click right button to select an image file->"); },
         "Please select an image file!"},
        {"a picture that does not load", [&] { m.logoPage.Edit3.setText(folio::utf8FromPath(broken)); },
         "Image file cannot be shown,please select another one!"},
        {"seconds that are no number (pasted into the box)", [&] {
             m.logoPage.Edit3.setText(folio::utf8FromPath(data("before.jpg")));
             m.logoPage.RadioButton1.setChecked(true);
             m.logoPage.Edit5.setText("12a");
         },
         "Please enter the number of seconds as a whole number!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.messages.clear();
        c.setUp();
        // The act closes any window that does open, so a case that fails cannot stay in the modal
        // loop.
        PreviewUser user = preview(&LogoPage::Button21Click, [](TForm5& f) { f.close(); });
        EXPECT_FALSE(user.ran);
        EXPECT_EQ(dialogs_.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(m.visible());
    }
    // A number too long for 32 bits is as long as a number can be: the picture stays as
    // long as a timer runs, as the viewer keeps it (before, the preview refused it while
    // the viewer closed the picture at once).
    m.logoPage.CheckBox4.setChecked(false);
    // Edit3 still holds before.jpg, and RadioButton1 (auto close) is still on from the last case
    // above.
    m.logoPage.CheckBox5.setChecked(false);
    // This value is larger than INT_MAX.
    m.logoPage.Edit5.setText("99999999999");
    dialogs_.messages.clear();
    PreviewUser forever = preview(&LogoPage::Button21Click, [](TForm5& f) { f.Image1Click(); });
    ASSERT_TRUE(forever.ran);
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(forever.seconds, INT_MAX);
    // The interval is 0x7FFFFFFF ms, not the overflowing product of INT_MAX and 1000.
    EXPECT_EQ(forever.displayMs, std::optional<unsigned>(0x7FFFFFFFu));
    EXPECT_TRUE(m.visible());
    // A long number is fine too when the window waits for a click: it is not read.
    // Without fades (start-up ticks them), so that the one click closes it at once.
    m.logoPage.RadioButton2.setChecked(true);
    m.logoPage.CheckBox4.setChecked(false);
    m.logoPage.CheckBox5.setChecked(false);
    dialogs_.messages.clear();
    PreviewUser user = preview(&LogoPage::Button21Click, [](TForm5& f) { f.Image1Click(); });
    // ran is true and no message appears, so the long number in Edit5 did not block this preview.
    EXPECT_TRUE(user.ran);
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_TRUE(m.visible());
}

}  // namespace
