// The Protection page in the real main window: what it refuses before a build starts (and
// where it puts the focus), what it hands the builder, and its stored defaults, which never
// hold a password.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/main_window_win.h"
#include "format/protection.h"
#include "platform/text.h"
#include "support/converter_windows.h"
#include "support/gui_support.h"

namespace {

// Each test starts and ends with no stored settings (the test runner removes them).
class ProtectionPageTest : public testsupport::MainWindowTest {
protected:
    ProtectionPage& page() { return main_->protectionPage; }
    // As the user ticks a box: a click, so the page greys or frees the fields it governs.
    static void tick(forms::CheckBox& box, bool want) {
        if (box.checked() != want) SendMessageW(box.hwnd(), BM_CLICK, 0, 0);
    }
    static std::string dayFromToday(int days) {
        return folio::civilDateText(folio::civilFromDays(folio::daysFromCivil(folio::localToday()) + days));
    }
};

TEST_F(ProtectionPageTest, BadSettingsAreSaidWithTheFieldToFix) {
    struct Case {
        const char* what;
        bool open;
        const char* password;
        const char* again;
        const char* expires;  // nullptr: no expiry date
        const char* message;
        forms::Edit ProtectionPage::*field;
    } cases[] = {
        {"no password", true, "", "", nullptr, "请输入打开密码！", &ProtectionPage::Edit1},
        {"typed twice differently", true, "开门", "开们", nullptr, "两次输入的密码不一致！", &ProtectionPage::Edit2},
        {"a day gone by", false, "", "", "2001-01-01", "有效期已经过去，请选择今天或以后的日期！", &ProtectionPage::Edit4},
        {"not a date", false, "", "", "2027-02-30", "有效期请按 年-月-日 填写，例如 2027-01-31！", &ProtectionPage::Edit4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tick(page().CheckBox1, c.open);
        page().Edit1.setText(c.password);
        page().Edit2.setText(c.again);
        tick(page().CheckBox4, c.expires != nullptr);
        page().Edit4.setText(c.expires ? c.expires : dayFromToday(10));
        main_->PageControl1.setActivePage(main_->TabSheet1);
        EXPECT_EQ(main_->protectionProblem(), c.message);
        EXPECT_EQ(main_->PageControl1.activePage(), &main_->TabSheet12);
        EXPECT_EQ(GetFocus(), (page().*c.field).hwnd());
    }
}

TEST_F(ProtectionPageTest, TheBuilderGetsWhatThePageHolds) {
    tick(page().CheckBox1, true);
    page().Edit1.setText("开门 sesame");
    page().Edit2.setText("开门 sesame");
    tick(page().CheckBox3, false);
    page().Edit3.setText("owner words");
    tick(page().CheckBox4, true);
    page().Edit4.setText(dayFromToday(0));
    tick(page().CheckBox5, true);
    page().Edit5.setText("7");
    EXPECT_EQ(main_->protectionProblem(), "");
    const folio::ProtectionSettings p = main_->gatherBuildSettings().protection;
    EXPECT_EQ(p.openPassword, "开门 sesame");
    EXPECT_EQ(p.ownerPassword, "owner words");
    EXPECT_TRUE(p.allowPrint);
    EXPECT_FALSE(p.allowCopy);
    EXPECT_EQ(p.expiresOn, dayFromToday(0));
    EXPECT_EQ(p.expiresAfterDays, 7u);

    // Nothing ticked: no protection at all, whatever the boxes still hold.
    tick(page().CheckBox1, false);
    tick(page().CheckBox3, true);
    tick(page().CheckBox4, false);
    tick(page().CheckBox5, false);
    EXPECT_FALSE(main_->gatherBuildSettings().protection.any());
}

TEST_F(ProtectionPageTest, TheDefaultsComeBackWithoutAnyPassword) {
    tick(page().CheckBox1, true);
    page().Edit1.setText("never stored");
    page().Edit2.setText("never stored");
    page().Edit3.setText("owner never stored");
    tick(page().CheckBox2, false);
    tick(page().CheckBox5, true);
    page().Edit5.setText("9");
    page().SaveProtectionDefaults();

    tick(page().CheckBox1, false);
    tick(page().CheckBox2, true);
    tick(page().CheckBox5, false);
    page().Edit5.setText("30");
    page().LoadProtectionDefaults();
    EXPECT_TRUE(page().CheckBox1.checked());
    EXPECT_FALSE(page().CheckBox2.checked());
    EXPECT_TRUE(page().CheckBox5.checked());
    EXPECT_EQ(page().Edit5.text(), "9");

    // Every value under the settings key, read back: no password among them.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, folio::kSettingsKeyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        wchar_t data[1024] = {};
        DWORD size = sizeof data - sizeof(wchar_t), type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
            break;
        EXPECT_EQ(std::wstring(data).find(L"never stored"), std::wstring::npos) << folio::narrow(name);
    }
    RegCloseKey(key);
}

}  // namespace
