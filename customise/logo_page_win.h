#pragma once
// The Logo page: the icon of every output and the pictures shown before and after the
// document, with the page's stored defaults and its Close button.
#include <filesystem>

#include "format/build_settings.h"
#include "forms/forms.h"
#include "forms/picture.h"

class TForm5;

class LogoPage {
public:
    // `window` is the window the page sits in: the owner of the pickers, hidden while a
    // preview is up, closed by the Close button.
    explicit LogoPage(forms::Form& window) : window_(window) {}
    LogoPage(const LogoPage&) = delete;
    LogoPage& operator=(const LogoPage&) = delete;

    // Makes the controls on the page and connects their handlers.
    void create(forms::TabSheet& page);
    // The scratch files of this run, made by the main window at start-up: the default icon
    // file, and the folder the images of the chosen icon are split into.
    void setScratchFiles(const std::filesystem::path& defaultIconFile, const std::filesystem::path& iconImageFolder);

    forms::Button Button14;  // "关闭"
    // Icon of the outputs
    forms::CheckBox CheckBox8;
    forms::Panel Panel3;
    forms::Label Label13;
    forms::Edit Edit6;
    forms::SpeedButton SpeedButton5;
    forms::ComboBox ComboBox3;
    forms::Button Button18;
    forms::Label Label14, Label17, Label19, Label24;  // seen while Panel3 is hidden
    forms::OpenFileRequest OpenPictureDialog1;
    // Pictures before (CheckBox6, Panel2, ...) and after (CheckBox7, Panel4, ...) the document
    forms::CheckBox CheckBox6, CheckBox7;
    forms::Panel Panel2, Panel4;
    forms::Label Label22, Label18;
    forms::Edit Edit3, Edit7;
    forms::SpeedButton SpeedButton3, SpeedButton6;
    forms::PictureBox Image1, Image2;
    forms::CheckBox CheckBox4, CheckBox9;
    forms::RadioButton RadioButton1, RadioButton3;
    forms::Edit Edit5, Edit8;
    forms::UpDown UpDown1, UpDown2;
    forms::Label secondsLabel1, secondsLabel2;  // "秒"
    forms::RadioButton RadioButton2, RadioButton4;
    forms::CheckBox CheckBox5, CheckBox10;
    forms::Button Button21, Button13;
    forms::Label Label11, Label12, Label15, Label16;  // seen while Panel2 / Panel4 are hidden
    forms::OpenFileRequest OpenPictureDialog2;
    forms::Button Button19;  // "默认保存"
    forms::Button Button20;  // "从默认加载"
    // The preview window while a preview runs, null otherwise.
    TForm5* Form5 = nullptr;

    void CheckBox8Click();
    void SpeedButton5Click();
    void Edit6DblClick();
    void Button18Click();
    // The entry, its rectangle, its state and the brush to fill it with are in `item`.
    void ComboBox3DrawItem(forms::ComboBox& control, const forms::ComboDrawItem& item);
    void SplitIconFile(const std::filesystem::path& iconFile, const std::filesystem::path& imageFolder);
    void CheckBox6Click();
    void CheckBox7Click();
    void SpeedButton3Click();
    void SpeedButton6Click();
    void Edit3DblClick();
    void Edit5KeyPress(wchar_t& key);
    void Edit8KeyPress(wchar_t& key);
    void Edit5Exit();
    void Edit8Exit();
    void Button21Click();
    void Button13Click();
    void Button14Click();
    void Button19Click();    // saves the group as the defaults
    void Button20Click();    // loads them, then refreshes the page
    // What loading the logo defaults does after reading them: panels, icon list, thumbnails, fades.
    void refreshLogoPage();
    // Splits the default icon file into the list; false (and said why) when it could not.
    bool showDefaultIcon();

    // The group's settings as its controls hold them now.
    void readLogoSettings(folio::IconChoice& icon, folio::SplashImage& before, folio::SplashImage& after);

    // The stored group, in the current user's registry. Each opens the key, reads or writes
    // the values in a fixed order and closes it again; neither says anything when the key
    // or a value cannot be used.
    void SaveLogoDefaults();
    void LoadLogoDefaults();

private:
    forms::Form& window_;
    std::filesystem::path defaultIconFile_;
    std::filesystem::path iconImageFolder_;
};
