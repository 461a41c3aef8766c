// The combo box and the up-down of the form layer, and the edit events they are used with.
#include <gtest/gtest.h>

#include <vector>

#include "forms/forms.h"
#include "support/gui_support.h"

namespace {

// A bare form that parents the controls in each test. It is declared before them, so the controls
// are destroyed first and the form's handle last.
class Host : public forms::Form {
public:
    Host() { create({.caption = "Host", .clientWidth = 300, .clientHeight = 200}); }
    ~Host() override { destroyHandle(); }
};

TEST(FormsComboBox, ItemsIndexAndClearing) {
    Host host;
    forms::ComboBox combo;
    // itemIndex 1 selects "two" at creation, so text() reports the selected entry, not an empty
    // edit part.
    combo.create(host, {.bounds = {8, 8, 120, 21}, .items = {"one", "two", "three"}, .itemIndex = 1});
    EXPECT_EQ(combo.items(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(combo.itemIndex(), 1);
    EXPECT_EQ(combo.text(), "two");
    // addItem returns the new entry's index: three entries exist, so "四" lands at 3, and its UTF-8
    // text reads back unchanged.
    EXPECT_EQ(combo.addItem("四"), 3);
    EXPECT_EQ(combo.itemText(3), "四");
    combo.setItemIndex(3);
    EXPECT_EQ(combo.itemIndex(), 3);
    // clear drops the entries and the selection together, so the index falls back to -1.
    combo.clear();
    EXPECT_EQ(combo.itemCount(), 0);
    EXPECT_EQ(combo.itemIndex(), -1);
}

TEST(FormsComboBox, OwnerDrawnRowsHaveTheirHeightAndAreDrawnByTheHandler) {
    Host host;
    // The host is shown because only a visible window paints; the drawing check below depends on
    // it.
    host.show();
    forms::ComboBox fixed;
    fixed.create(host, {.bounds = {8, 8, 91, 70}, .ownerDraw = forms::ComboOwnerDraw::Fixed, .itemHeight = 64});
    std::vector<int> drawn;
    fixed.onDrawEntry = [&](const forms::ComboDrawItem& item) {
        FillRect(item.dc, &item.rect, item.brush);
        drawn.push_back(item.index);
    };
    fixed.addItem(" ");
    fixed.addItem(" ");
    fixed.setItemIndex(1);
    // The item height is given at 96 DPI and scaled by forms::scale to the control's DPI, so the
    // comparisons hold at any monitor setting.
    const int rowHeight = forms::scale(64, fixed.dpi());
    EXPECT_EQ(fixed.itemHeight(0), rowHeight);
    // Index -1 asks for the height of the closed box's selection field rather than of a list row.
    EXPECT_GE(fixed.itemHeight(-1), rowHeight);  // the closed box shows a whole row
    // The first UpdateWindow flushes pending paints, repaint invalidates, and the second
    // UpdateWindow paints synchronously, so onDrawEntry has run before drawn is checked.
    UpdateWindow(fixed.hwnd());
    fixed.repaint();
    UpdateWindow(fixed.hwnd());
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), 1);  // the closed box draws the selected entry

    forms::ComboBox variable;
    variable.create(host, {.bounds = {120, 8, 91, 21}, .ownerDraw = forms::ComboOwnerDraw::Variable});
    // The measure handler gives entry 0 a height of 10 and entry 1 a height of 20, each scaled to
    // the control's DPI like the fixed height above.
    variable.onMeasureEntry = [](int index) { return 10 + 10 * index; };
    variable.addItem("a");
    variable.addItem("b");
    EXPECT_EQ(variable.itemHeight(0), forms::scale(10, variable.dpi()));
    EXPECT_EQ(variable.itemHeight(1), forms::scale(20, variable.dpi()));
}

TEST(FormsComboBox, ChoosingAnEntryReportsTheChange) {
    Host host;
    forms::ComboBox combo;
    combo.create(host, {.bounds = {8, 8, 120, 21}, .items = {"a", "b"}});
    int changes = 0;
    combo.onChange = [&] { ++changes; };
    // The keyboard chooses as the user does; a program's setItemIndex does not notify.
    combo.setFocus();
    // With no entry selected, Down selects the first entry, index 0, and this user action fires
    // onChange once.
    SendMessageW(combo.hwnd(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(combo.itemIndex(), 0);
    EXPECT_EQ(changes, 1);
    combo.setItemIndex(1);
    EXPECT_EQ(changes, 1);
}

struct PositionCase {
    const char* text;
    int expected;
};

TEST(FormsUpDown, PositionReadsTheEditClampedAndKeepsTheLastOnGarbage) {
    Host host;
    forms::Edit edit;
    edit.create(host, {.bounds = {8, 8, 60, 21}});
    forms::UpDown upDown;
    // The starting position 3 is written into the associated edit at creation.
    upDown.create(host, {.associate = &edit, .min = 1, .max = 32767, .position = 3});
    EXPECT_EQ(edit.text(), "3");
    // Right of the edit, as high as it.
    EXPECT_EQ(upDown.bounds().left, 68);
    EXPECT_EQ(upDown.bounds().top, 8);
    EXPECT_EQ(upDown.bounds().height, 21);

    // Order matters: "abc", "" and "x" keep the last valid reading. After "-5" clamps to 1 they
    // read 1, and after the too-large number clamps to 32767, "x" reads 32767. Spaces around a
    // number are ignored.
    const PositionCase cases[] = {
        {"250", 250}, {"40000", 32767}, {"0", 1}, {"-5", 1}, {"abc", 1}, {"", 1}, {" 12 ", 12}, {"99999999999", 32767}, {"x", 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        edit.setText(c.text);
        EXPECT_EQ(upDown.position(), c.expected);
        EXPECT_EQ(edit.text(), c.text);  // reading never rewrites the edit
    }
    // setPosition clamps to the maximum and, unlike reading, rewrites the edit.
    upDown.setPosition(50000);
    EXPECT_EQ(upDown.position(), 32767);
    EXPECT_EQ(edit.text(), "32767");
}

TEST(FormsUpDown, ArrowsStepFromTheTypedTextWithinTheRange) {
    Host host;
    forms::Edit edit;
    edit.create(host, {.bounds = {8, 8, 60, 21}});
    forms::UpDown upDown;
    upDown.create(host, {.associate = &edit, .min = 0, .max = 10, .position = 9});
    int clicks = 0;
    upDown.onClick = [&] { ++clicks; };
    upDown.setFocus();
    // Up from 9 reaches the maximum 10. The second Up stays at 10 rather than wrapping. The test
    // expects only two clicks from three presses.
    SendMessageW(upDown.hwnd(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(edit.text(), "10");
    SendMessageW(upDown.hwnd(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(edit.text(), "10");
    // The typed "4" is where the next step starts, so Down gives 3 and not 9.
    edit.setText("4");
    SendMessageW(upDown.hwnd(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(edit.text(), "3");
    EXPECT_EQ(clicks, 2);
}

TEST(FormsEditEvents, KeyPressCanDropOrReplaceAKeyAndDoubleClickAndExitAreReported) {
    Host host;
    host.show();
    forms::Edit edit;
    edit.create(host, {.bounds = {8, 8, 100, 21}});
    forms::Edit other;
    other.create(host, {.bounds = {8, 40, 100, 21}});
    // The key comes by reference: setting it to 0 drops the character, and assigning another
    // substitutes it.
    edit.onKeyPress = [](wchar_t& key) {
        if (key == L'x') key = 0;
        else if (key == L'a') key = L'b';
    };
    int doubleClicks = 0, exits = 0;
    edit.onDblClick = [&] { ++doubleClicks; };
    edit.onExit = [&] { ++exits; };
    // Of "1x2a", the x is dropped and the a becomes b, leaving "12b".
    for (wchar_t c : std::wstring(L"1x2a")) SendMessageW(edit.hwnd(), WM_CHAR, c, 0);
    EXPECT_EQ(edit.text(), "12b");
    SendMessageW(edit.hwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(doubleClicks, 1);
    // Focus moving from this edit to the other one reports exactly one exit.
    edit.setFocus();
    other.setFocus();
    EXPECT_EQ(exits, 1);
}

}  // namespace
