// The Protection page: what an output may promise its publisher, said plainly.
#include "customise/protection_page_win.h"

#include <initializer_list>

#include "format/protection.h"
#include "platform/registry_key_win.h"
#include "settings/settings_store_win.h"

namespace {

// Caption of Label1; autoSize is off, so it stays in its fixed 456 by 48 box.
constexpr const char* kPromise =
    "只有打开密码会加密文档（AES-256），没有密码就读不到内容。禁止打印、禁止复制和有效期只是威慑："
    "查看程序是开源的，懂行的人可以绕过它们。密码不会被保存，请自己记住。";

// A month from today, as the expiry box first suggests it.
std::string aMonthFromToday() {
    // Adds 30 to a day number rather than to the month, so month lengths and year ends are crossed
    // correctly before the day is turned back into text.
    return folio::civilDateText(folio::civilFromDays(folio::daysFromCivil(folio::localToday()) + 30));
}

}  // namespace

void ProtectionPage::create(forms::TabSheet& page) {
    Label1.create(page, {.caption = kPromise, .bounds = {24, 14, 456, 48}, .autoSize = false});

    CheckBox1.create(page, {.caption = "需要打开密码（加密文档）", .bounds = {24, 72, 300, 17}});
    Label2.create(page, {.caption = "密码：", .bounds = {44, 100, 0, 0}});
    // The password boxes mask their text, and SaveProtectionDefaults never writes what they hold.
    Edit1.create(page, {.bounds = {124, 96, 200, 21}, .password = true});
    Label3.create(page, {.caption = "再次输入：", .bounds = {44, 128, 0, 0}});
    Edit2.create(page, {.bounds = {124, 124, 200, 21}, .password = true});

    CheckBox2.create(page, {.caption = "允许打印", .bounds = {24, 166, 200, 17}, .checked = true});
    CheckBox3.create(page, {.caption = "允许复制文字", .bounds = {24, 190, 200, 17}, .checked = true});
    Label4.create(page, {.caption = "所有者密码（可不填，不填则随机生成）：", .bounds = {44, 216, 0, 0}});
    // The owner password box, usable only when followChoices finds a reason for it.
    Edit3.create(page, {.bounds = {44, 234, 280, 21}, .password = true});

    CheckBox4.create(page, {.caption = "有效期至", .bounds = {24, 278, 96, 17}});
    // Starts a month ahead and stays greyed until CheckBox4 is ticked.
    Edit4.create(page, {.text = aMonthFromToday(), .bounds = {124, 276, 96, 21}});
    Label5.create(page, {.caption = "（年-月-日，这一天之后不能再查看）", .bounds = {226, 280, 0, 0}});
    CheckBox5.create(page, {.caption = "首次打开后", .bounds = {24, 306, 96, 17}});
    // Starts at 30 days, greyed until CheckBox5 is ticked.
    Edit5.create(page, {.text = "30", .bounds = {124, 304, 48, 21}});
    Label6.create(page, {.caption = "天后不能再查看", .bounds = {178, 308, 0, 0}});

    Button1.create(page, {.caption = "默认保存", .bounds = {176, 447, 88, 25}});
    Button1.onClick = [this] { SaveProtectionDefaults(); };
    Button2.create(page, {.caption = "从默认加载", .bounds = {272, 447, 88, 25}});
    Button2.onClick = [this] { LoadProtectionDefaults(); };
    Button3.create(page, {.caption = "关闭", .bounds = {368, 447, 80, 25}});
    Button3.onClick = [this] { window_.close(); };

    // Every tick box reruns followChoices, so the greyed fields follow each click.
    for (forms::CheckBox* choice : {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5})
        choice->onClick = [this] { followChoices(); };
    Edit5.onKeyPress = [](wchar_t& key) {
        // Control keys such as backspace (below 32) pass; any other key that is not a digit is
        // dropped, so '-' or '.' never reach the box.
        if (key >= 32 && (key < L'0' || key > L'9')) key = 0;
    };
    // Run once so the starting greying matches the starting ticks: Edit1 and Edit2 are greyed
    // because CheckBox1 is unticked, Edit3 because print and copy are both ticked, and both expiry
    // boxes because their ticks are clear.
    followChoices();
}

void ProtectionPage::followChoices() {
    // The password and its repeat are usable only while an open password is asked for.
    const bool open = CheckBox1.checked();
    for (forms::Control* field : {static_cast<forms::Control*>(&Edit1), static_cast<forms::Control*>(&Edit2)})
        field->setEnabled(open);
    // An owner password means something only when some permission is taken away or the
    // document is encrypted anyway.
    Edit3.setEnabled(open || !CheckBox2.checked() || !CheckBox3.checked());
    // Each expiry box is usable only while its own tick is set.
    Edit4.setEnabled(CheckBox4.checked());
    Edit5.setEnabled(CheckBox5.checked());
}

void ProtectionPage::readProtection(folio::ProtectionSettings& protection) {
    // Starts from default settings, so the fields of unticked choices keep their defaults: with
    // CheckBox1 unticked, openPassword stays default whatever Edit1 holds.
    protection = folio::ProtectionSettings();
    if (CheckBox1.checked()) protection.openPassword = Edit1.text();
    protection.allowPrint = CheckBox2.checked();
    protection.allowCopy = CheckBox3.checked();
    // The owner password is taken only when rewritesDocument says so; otherwise Edit3 is ignored.
    if (protection.rewritesDocument()) protection.ownerPassword = Edit3.text();
    if (CheckBox4.checked()) protection.expiresOn = Edit4.text();
    // Unreadable days count as 0, which problem() reports as out of range.
    if (CheckBox5.checked()) protection.expiresAfterDays = static_cast<unsigned>(folio::storedNumber(Edit5.text(), 0));
}

// Checks run in order and the first failure is returned: an empty open password, then a mismatch,
// then the day count, then checkProtection on the settings as read.
ProtectionPage::Problem ProtectionPage::problem() {
    if (CheckBox1.checked()) {
        if (Edit1.text().empty()) return {"请输入打开密码！", &Edit1};
        if (Edit1.text() != Edit2.text()) return {"两次输入的密码不一致！", &Edit2};
    }
    if (CheckBox5.checked()) {
        // The day count must lie in 1..kMaxExpiryDays; "0", empty and unreadable text all read as
        // 0 and fail.
        const int days = folio::storedNumber(Edit5.text(), 0);
        if (days < 1 || days > static_cast<int>(folio::kMaxExpiryDays))
            return {"首次打开后的天数应在 1 到 36500 之间！", &Edit5};
    }
    folio::ProtectionSettings protection;
    readProtection(protection);
    // checkProtection judges the settings against today's local date.
    if (folio::Status checked = folio::checkProtection(protection, folio::localToday()); !checked) {
        // Only an expiry-date failure with a date filled in points at Edit4. The two messages
        // separate a date that parses but lies in the past from text that does not parse as a
        // date.
        if (!protection.expiresOn.empty() && checked.message().find("expiry date") != std::string::npos)
            return {folio::parseCivilDate(protection.expiresOn) ? "有效期已经过去，请选择今天或以后的日期！"
                                                                : "有效期请按 年-月-日 填写，例如 2027-01-31！",
                    &Edit4};
        // Any other failure is shown as a password problem on Edit1.
        return {"密码不能超过 127 个字节，也不能含有换行！", &Edit1};
    }
    // An empty message with no field: nothing to fix.
    return {};
}

void ProtectionPage::SaveProtectionDefaults() {
    // If the key for this user cannot be opened, nothing is saved and nothing is said.
    folio::RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    // Ticks are written through flagOneTwoText and read back through ticksOnOne.
    key.write("protectopen", folio::flagOneTwoText(CheckBox1.checked()));
    key.write("protectprint", folio::flagOneTwoText(CheckBox2.checked()));
    key.write("protectcopy", folio::flagOneTwoText(CheckBox3.checked()));
    key.write("protectexpires", folio::flagOneTwoText(CheckBox4.checked()));
    // The date is saved as typed, even when it does not parse; loading then ignores it.
    key.write("protectexpiresdate", Edit4.text());
    key.write("protectdays", folio::flagOneTwoText(CheckBox5.checked()));
    key.write("protectdayscount", Edit5.text());
}

void ProtectionPage::LoadProtectionDefaults() {
    folio::RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    using folio::readStoredText;
    // Makes a reader that sets the given box; it holds the box by reference, and the boxes are
    // members of this page.
    auto tick = [](forms::CheckBox& box) {
        return [&box](const std::string& t) { box.setChecked(folio::ticksOnOne(t)); };
    };
    readStoredText(key, "protectopen", tick(CheckBox1));
    readStoredText(key, "protectprint", tick(CheckBox2));
    readStoredText(key, "protectcopy", tick(CheckBox3));
    readStoredText(key, "protectexpires", tick(CheckBox4));
    // Only a date that parses replaces Edit4; otherwise the month-ahead suggestion stays.
    readStoredText(key, "protectexpiresdate", [this](const std::string& t) {
        if (folio::parseCivilDate(t)) Edit4.setText(t);
    });
    readStoredText(key, "protectdays", tick(CheckBox5));
    // Unreadable text gives 30. A number outside 1..kMaxExpiryDays leaves the box as it was, and
    // "007" is written back as "7".
    readStoredText(key, "protectdayscount", [this](const std::string& t) {
        const int days = folio::storedNumber(t, 30);
        if (days >= 1 && days <= static_cast<int>(folio::kMaxExpiryDays)) Edit5.setText(std::to_string(days));
    });
    // Regreys the fields so they match the ticks just loaded.
    followChoices();
}
