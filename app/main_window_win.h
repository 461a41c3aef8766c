#pragma once
// TForm1: the main window. It holds the Convert, Logo, Watermark and Protection pages, each of which
// owns its controls and handlers, the main menu, and the scratch folders of this run.
#include <filesystem>
#include <functional>
#include <string>

#include "convert/convert_page_win.h"
#include "customise/logo_page_win.h"
#include "customise/protection_page_win.h"
#include "customise/watermark_page_win.h"
#include "format/build_settings.h"
#include "forms/forms.h"

class TForm1 : public forms::Form, public ConvertPage::Host {
public:
    TForm1();
    ~TForm1() override;

    // ---- Pages
    forms::PageControl PageControl1;
    forms::TabSheet TabSheet1;   // "转换"
    forms::TabSheet TabSheet3;   // "Logo设置"
    forms::TabSheet TabSheet11;  // "水印"
    forms::TabSheet TabSheet12;  // "保护"
    ConvertPage convertPage{*this, *this};  // on TabSheet1
    LogoPage logoPage{*this};               // on TabSheet3
    WatermarkPage watermarkPage{*this};     // on TabSheet11
    ProtectionPage protectionPage{*this};   // on TabSheet12

    // ---- Main menu
    forms::MainMenu MainMenu1;
    forms::MenuItem* File1 = nullptr;
    forms::MenuItem* Singleconversion1 = nullptr;
    forms::MenuItem* Logosetup1 = nullptr;
    forms::MenuItem* Watermark1 = nullptr;
    forms::MenuItem* Protection1 = nullptr;
    forms::MenuItem* Close1 = nullptr;
    forms::MenuItem* Help1 = nullptr;
    forms::MenuItem* no2 = nullptr;
    forms::MenuItem* no5 = nullptr;
    forms::MenuItem* Emailsupport1 = nullptr;
    forms::MenuItem* About1 = nullptr;

    // ---- Scratch folders of this run, handed to the Logo page
    std::filesystem::path iconFolder;         // <temp>\kestrix\<GUID>, holds the default icon file
    std::filesystem::path defaultIconFile;    // iconFolder\myico.ico
    std::filesystem::path iconImageFolder;    // <temp>\kestrix\<GUID>, images split out of an icon

    // ---- What the Convert command asks of the other pages (ConvertPage::Host)
    // Every setting the output builder needs, read from the three pages' controls now.
    folio::BuildSettings gatherBuildSettings() override;
    bool imageWatermarkMissing() override;
    void showWatermarkImageField() override;
    std::string protectionProblem() override;

    // Opens a file, web address or mail link with its default handler; the result is of
    // no interest to any caller. Tests replace it to see what would be opened.
    std::function<void(const std::string&)> openLink;

    // Handlers
    void Singleconversion1Click();
    void Logosetup1Click();
    void Watermark1Click();
    void Close1Click();
    void no2Click();
    void no5Click();
    void Emailsupport1Click();
    void About1Click();
    void FormClose();
    void FormDestroy();

    static std::string mailLink();
    // The help file that no2 opens: "Help.chm" in the given program folder.
    static std::string helpFile(const std::filesystem::path& programFolder);

private:
    void createControls();
    void createMenu();
    void createScratchFolders();
    void loadStoredSettings();
};
