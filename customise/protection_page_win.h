#pragma once
// The Protection page ("保护"): an open password that really encrypts the document, the
// document's permissions to print and copy, and an expiry, with the page's stored defaults
// (never the passwords) and its Close button. The page says plainly that only the open
// password protects the content; the rest are deterrents the open-source viewer honours.
#include <string>

#include "format/build_settings.h"
#include "forms/forms.h"

class ProtectionPage {
public:
    // `window` is the window the page sits in: the owner of its messages, closed by the
    // Close button.
    explicit ProtectionPage(forms::Form& window) : window_(window) {}
    ProtectionPage(const ProtectionPage&) = delete;
    ProtectionPage& operator=(const ProtectionPage&) = delete;

    // Makes the controls on the page and connects their handlers.
    void create(forms::TabSheet& page);

    forms::Label Label1;        // what each control can promise
    forms::CheckBox CheckBox1;  // "需要打开密码"
    forms::Label Label2;
    forms::Edit Edit1;          // the open password, masked
    forms::Label Label3;
    forms::Edit Edit2;          // typed again, masked
    forms::CheckBox CheckBox2;  // "允许打印"
    forms::CheckBox CheckBox3;  // "允许复制"
    forms::Label Label4;
    forms::Edit Edit3;          // the owner password, masked; empty: a random one
    forms::CheckBox CheckBox4;  // "有效期至"
    forms::Edit Edit4;          // YYYY-MM-DD
    forms::Label Label5;
    forms::CheckBox CheckBox5;  // "首次打开"
    forms::Edit Edit5;          // days
    forms::Label Label6;
    forms::Button Button1;      // "默认保存"
    forms::Button Button2;      // "从默认加载"
    forms::Button Button3;      // "关闭"

    // The settings as the controls hold them now (the passwords included, for this build).
    void readProtection(folio::ProtectionSettings& protection);
    // What keeps the page's settings from being used: an empty message when nothing;
    // otherwise the message to show and the field to fix (which the caller focuses once the
    // page is shown).
    struct Problem {
        std::string message;
        forms::Control* field = nullptr;
    };
    Problem problem();

    // The stored group, in the current user's registry: the permissions and the expiry,
    // never a password.
    void SaveProtectionDefaults();
    void LoadProtectionDefaults();

private:
    void followChoices();  // the fields of an unticked choice are greyed

    forms::Form& window_;
};
