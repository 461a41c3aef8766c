// The form layer itself: modal loops, timers inside them, notifications of nested controls.
#include <gtest/gtest.h>

#include "forms/forms.h"
#include "forms/styled_edit.h"
#include "support/gui_support.h"
#include "support/timed_user.h"

namespace {

// Dialog-bordered form whose OK button carries mrOk, with a group box on the second of two tab
// sheets holding a button and a check box, so a notification from either must pass through a page
// control, a sheet and a group to reach its handler.
class Dialog : public forms::Form {
public:
    Dialog() {
        create({.caption = "Dialog", .clientWidth = 200, .clientHeight = 120, .border = forms::BorderStyle::Dialog});
        pages.create(*this, {.bounds = {4, 4, 192, 80}});
        first.create(pages, "one");
        second.create(pages, "two");
        group.create(second, {.caption = "group", .bounds = {4, 4, 170, 40}});
        nested.create(group, {.caption = "nested", .bounds = {8, 14, 60, 20}});
        check.create(group, {.caption = "check", .bounds = {80, 14, 60, 20}});
        ok.create(*this, {.caption = "OK", .bounds = {60, 90, 75, 25}, .modalResult = forms::mrOk});
    }
    // The window is destroyed here, while the member controls still exist, since members are
    // destroyed only after this body returns.
    ~Dialog() override { destroyHandle(); }

    forms::PageControl pages;
    forms::TabSheet first, second;
    forms::GroupBox group;
    forms::Button nested;
    forms::CheckBox check;
    forms::Button ok;
};

// Plain form used as the other window a modal loop must disable, and as the owner handed to the
// folder picker.
class Owner : public forms::Form {
public:
    Owner() { create({.caption = "Owner", .clientWidth = 100, .clientHeight = 100}); }
    ~Owner() override { destroyHandle(); }
};

TEST(FormsModal, TimersRunInsideTheLoopAndOtherWindowsAreDisabledUntilItEnds) {
    Owner owner;
    owner.show();
    Dialog dialog;
    // Enabled only from onActivate below, so the first tick can come only once the dialog is
    // showing inside its modal loop.
    forms::Timer timer(10, false);
    bool ownerEnabledDuringLoop = true;
    int activations = 0;
    dialog.onActivate = [&] { ++activations; timer.setEnabled(true); };
    timer.onTimer = [&] {
        // Disabling first keeps a later tick from closing the dialog again; the owner's state is
        // sampled here because only during the loop must it be disabled.
        timer.setEnabled(false);
        ownerEnabledDuringLoop = owner.enabled();
        dialog.close();
    };

    // The dialog is ended by close() rather than by a button with a modal result, so the loop
    // returns mrCancel.
    EXPECT_EQ(dialog.showModal(), forms::mrCancel);
    EXPECT_FALSE(ownerEnabledDuringLoop);
    EXPECT_TRUE(owner.enabled());
    // At least one activation, not exactly one, because the dialog may be activated more than once
    // while it shows.
    EXPECT_GE(activations, 1);
    EXPECT_FALSE(dialog.visible());
}

TEST(FormsModal, ClosingAndModalResultButtonsEndTheLoopWithTheirResult) {
    Dialog dialog;
    int closes = 0;
    dialog.onClose = [&] { ++closes; };
    // Posted rather than sent, so the click waits in the queue until showModal's loop dispatches
    // it; a sent click would be handled before any loop runs.
    PostMessageW(dialog.ok.hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.showModal(), forms::mrOk);
    // The same dialog runs a second modal loop; WM_CLOSE ends it with mrCancel, and onClose fires
    // on both endings, so closes reaches 2.
    PostMessageW(dialog.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog.showModal(), forms::mrCancel);
    EXPECT_EQ(closes, 2);
}

TEST(FormsNotifications, ReachControlsNestedInPagesAndGroups) {
    Dialog dialog;
    int clicks = 0, checks = 0;
    dialog.nested.onClick = [&] { ++clicks; };
    dialog.check.onClick = [&] { ++checks; };
    // Both controls sit on the second sheet, so it is made active before clicking them.
    dialog.pages.setActivePage(dialog.second);

    testsupport::click(dialog.nested);
    testsupport::click(dialog.check);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(checks, 1);
    // The click also toggles the check box, not only its handler.
    EXPECT_TRUE(dialog.check.checked());
}

TEST(FormsNotifications, ChoosingATabShowsItsPage) {
    Dialog dialog;
    int changes = 0;
    dialog.pages.onChange = [&] { ++changes; };
    // What the tab control does on a click: select, then tell its parent.
    SendMessageW(dialog.pages.hwnd(), TCM_SETCURSEL, 1, 0);
    // Filled as the tab control itself would fill it: its own handle, its control id and the
    // selection-change code; sent to the dialog, its parent, which must route it back to pages.
    NMHDR header{dialog.pages.hwnd(), static_cast<UINT_PTR>(GetDlgCtrlID(dialog.pages.hwnd())), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(dialog.hwnd(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(changes, 1);
    // Showing the chosen sheet and hiding the other is the page control's job on that
    // notification.
    EXPECT_TRUE(dialog.second.visible());
    EXPECT_FALSE(dialog.first.visible());
}

// Two choices on one page, one of them on a panel nested in the panel of the other, as the
// watermark kinds and their position modes are.
class NestedChoices : public forms::Form {
public:
    // kindImage is created after the inner panel, so in creation order it follows placeCustom and
    // placeRandom, yet it must still belong with kindNone and kindText.
    NestedChoices() {
        create({.caption = "Choices", .clientWidth = 300, .clientHeight = 200});
        outer.create(*this, {.bounds = {0, 0, 300, 200}});
        kindNone.create(outer, {.caption = "none", .bounds = {4, 4, 80, 17}, .checked = true});
        kindText.create(outer, {.caption = "text", .bounds = {4, 24, 80, 17}});
        inner.create(outer, {.bounds = {20, 48, 200, 60}});
        placeCustom.create(inner, {.caption = "custom", .bounds = {0, 0, 80, 17}, .checked = true});
        placeRandom.create(inner, {.caption = "random", .bounds = {0, 20, 80, 17}});
        kindImage.create(outer, {.caption = "image", .bounds = {4, 120, 80, 17}});
    }
    ~NestedChoices() override { destroyHandle(); }

    forms::Panel outer, inner;
    forms::RadioButton kindNone, kindText, kindImage, placeCustom, placeRandom;
};

TEST(FormsRadioButtons, AChoiceClearsOnlyTheButtonsOfItsOwnParent) {
    NestedChoices form;
    form.show();
    // Each step names the button clicked, through a pointer to member, and the checked state
    // expected of all five buttons afterwards.
    struct Step {
        const char* what;
        forms::RadioButton NestedChoices::*clicked;
        bool none, text, image, custom, random;
    };
    const Step steps[] = {
        {"a kind", &NestedChoices::kindText, false, true, false, true, false},
        {"the kind after the nested panel", &NestedChoices::kindImage, false, false, true, true, false},
        {"a place", &NestedChoices::placeRandom, false, false, true, false, true},
        {"the checked kind again", &NestedChoices::kindImage, false, false, true, false, true},
        {"the first kind", &NestedChoices::kindNone, true, false, false, false, true},
    };
    int clicks = 0;
    form.kindImage.onClick = [&] { ++clicks; };
    // Worked through: clicking kindText clears kindNone but leaves placeCustom checked, since it
    // has another parent; clicking placeRandom clears only placeCustom; clicking the already
    // checked kindImage changes nothing.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        testsupport::click(form.*step.clicked);
        EXPECT_EQ(form.kindNone.checked(), step.none);
        EXPECT_EQ(form.kindText.checked(), step.text);
        EXPECT_EQ(form.kindImage.checked(), step.image);
        EXPECT_EQ(form.placeCustom.checked(), step.custom);
        EXPECT_EQ(form.placeRandom.checked(), step.random);
    }
    // kindImage is clicked in steps two and four, so its handler fires on a click of an already
    // checked button too.
    EXPECT_EQ(clicks, 2);
}

// The font an edit draws with, and the height of one of its lines.
struct FontInUse {
    LOGFONTW font{};
    int lineHeight = 0;
};

// Reads the font the edit currently draws with via WM_GETFONT, copies its LOGFONT, and measures a
// line by selecting the font into a screen device context, restoring the previous object before
// the context is released.
FontInUse fontInUse(const forms::Control& edit) {
    FontInUse used;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit.hwnd(), WM_GETFONT, 0, 0));
    GetObjectW(font, sizeof used.font, &used.font);
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    used.lineHeight = metrics.tmHeight;
    return used;
}

// The requested height is negative, a character height, and the face, weight and italic must
// survive any scaling.
TEST(FormsStyledEdit, ShowsItsTextInItsFontAndATooLargeFontAtTheLargestSizeThatFits) {
    Dialog dialog;
    forms::StyledEdit edit;
    edit.create(dialog, {.text = "水印 Watermark", .bounds = {4, 4, 180, 26},
                         .font = {.face = "宋体", .height = -16, .charset = 134, .bold = true}});
    // The client height is the limit a line of the used font must fit in.
    RECT client{};
    GetClientRect(edit.hwnd(), &client);
    struct Case {
        int height;
        bool italic;
        bool scaled;
    };
    // -11 and -16 are expected to fit unchanged; -24, -48 and -96 are expected to be shrunk, and
    // italic alternates so it is checked both ways.
    const Case cases[] = {{-11, false, false}, {-16, false, false}, {-24, true, true}, {-48, false, true}, {-96, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        forms::FontChoice chosen = edit.textFont();
        chosen.height = c.height;
        chosen.italic = c.italic;
        edit.setTextFont(chosen);
        const FontInUse used = fontInUse(edit);
        // The edit keeps the height that was asked for even when it draws with a smaller one.
        EXPECT_EQ(edit.textFont().height, c.height);  // the choice itself is kept
        EXPECT_LE(used.lineHeight, client.bottom);
        EXPECT_EQ(used.font.lfItalic != 0, c.italic);
        EXPECT_EQ(used.font.lfWeight, FW_BOLD);
        EXPECT_EQ(std::wstring(used.font.lfFaceName), L"宋体");
        if (c.scaled) {
            // A scaled font is smaller in magnitude than requested: for -48, the used lfHeight
            // lies between -47 and 0.
            EXPECT_LT(-used.font.lfHeight, -c.height);
            // And its line is taller than three quarters of the client height: with a client 20
            // pixels high, a line over 15, so it shrank no more than needed.
            EXPECT_GT(used.lineHeight, client.bottom * 3 / 4);  // not smaller than it must be
        } else {
            EXPECT_EQ(used.font.lfHeight, c.height);
        }
    }
}

TEST(FormsMemo, LinesSplitOnEveryLineBreakAndComeBackWithCrLf) {
    Dialog dialog;
    forms::Memo memo;
    memo.create(dialog, {.bounds = {0, 0, 100, 50}});
    // Each of CRLF, a lone LF and a lone CR ends a line, giving four lines.
    memo.setText("a\r\nb\nc\rd");
    EXPECT_EQ(memo.lines(), (std::vector<std::string>{"a", "b", "c", "d"}));
    memo.setLines({"C:\\out\\一.exe", "C:\\out\\two.exe"});
    // setLines joins with CRLF and ends the last line with one as well.
    EXPECT_EQ(memo.text(), "C:\\out\\一.exe\r\nC:\\out\\two.exe\r\n");
}


// The system's folder picker, answered the way a user does who types a path instead of
// clicking through the tree.
BOOL CALLBACK takeVisibleDialog(HWND window, LPARAM result) {
    // Sixteen characters hold the system dialog class name "#32770" and its terminator; longer
    // names are cut short and then do not match.
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    // Returning TRUE moves on to the next window; FALSE stops the enumeration at the first visible
    // dialog after storing it.
    if (std::wstring(className) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

// Null while the thread has no visible dialog, for example before the picker has opened.
HWND visibleDialogOfThisThread() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &takeVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The callback returns false until it finds the picker, then writes the typed text into its edit
// box and posts OK; acted() confirms it acted before browseForFolder returned.
std::optional<std::filesystem::path> pickFolderTyping(const std::wstring& typed) {
    Owner owner;
    owner.show();
    testsupport::TimedUser user([&] {
        HWND dialog = visibleDialogOfThisThread();
        if (!dialog) return false;
        // With nothing typed the edit is left alone, so OK answers with whatever the tree has
        // selected.
        if (!typed.empty()) SetWindowTextW(FindWindowExW(dialog, nullptr, L"Edit", nullptr), typed.c_str());
        // Posted, so it is handled by the picker's own loop, which runs on this thread inside
        // browseForFolder.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    forms::SystemDialogs system;
    auto chosen = system.browseForFolder(owner.hwnd(), "Pick a folder");
    EXPECT_TRUE(user.acted());
    return chosen;
}

TEST(FormsFolderPicker, ATypedPathOfAnExistingFolderIsTheAnswerAndAnythingElseLeavesTheTreesChoice) {
    testsupport::ScratchFolder scratch("typed folder");
    const auto inner = scratch.path() / "inner 文件夹";
    std::filesystem::create_directories(inner);
    const auto file = scratch.path() / "notes.txt";
    testsupport::writePdfLike(file, 10, 1);
    // The untyped answer is the baseline that every rejected typing must fall back to.
    const auto untouched = pickFolderTyping(L"");
    ASSERT_TRUE(untouched.has_value());
    // The baseline must differ from inner, or a typed path that was ignored would pass as
    // accepted.
    ASSERT_FALSE(std::filesystem::equivalent(*untouched, inner));

    struct Case {
        const char* what;
        std::wstring typed;
        std::wstring expected;
    };
    // Surrounding spaces are trimmed, a trailing separator is dropped except at a drive root, and
    // dot segments resolve; missing folders, files and relative names yield the baseline.
    const Case cases[] = {
        {"the folder itself", inner.wstring(), inner.wstring()},
        {"with spaces around", L"  " + inner.wstring() + L" ", inner.wstring()},
        {"with a trailing separator", scratch.path().wstring() + L"\\", scratch.path().wstring()},
        {"through its parent", (inner / ".." / "inner 文件夹").wstring(), inner.wstring()},
        {"the root of a drive keeps its separator", L"C:\\", L"C:\\"},
        {"a folder of the drive mapped to the Unix root", L"Z:\\tmp", L"Z:\\tmp"},
        {"a folder that does not exist", (scratch.path() / "missing").wstring(), untouched->wstring()},
        {"a file", file.wstring(), untouched->wstring()},
        {"a relative name", L"inner 文件夹", untouched->wstring()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto chosen = pickFolderTyping(c.typed);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->wstring(), c.expected);
    }
}

}  // namespace
