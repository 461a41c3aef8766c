#pragma once
// TForm1: the main window with the Convert, Logo and Watermark pages, the main menu and
// the per-run state that the conversion hands from one window to the other.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "customise/logo_page_win.h"
#include "customise/watermark_page_win.h"
#include "format/build_settings.h"
#include "forms/forms.h"
#include "forms/picture.h"
#include "sources/source_list_win.h"

class TForm2;
class TForm7;
class TForm8;

class TForm1 : public forms::Form {
public:
    TForm1();
    ~TForm1() override;

    // ---- Pages
    forms::PageControl PageControl1;
    forms::TabSheet TabSheet1;   // "转换"
    forms::TabSheet TabSheet3;   // "Logo设置"
    forms::TabSheet TabSheet11;  // "水印"

    // ---- Convert page
    forms::Label Label1;
    forms::ListView ListView1;
    forms::Button bitb1;
    forms::Button bitb2;
    forms::Button BitBtn9;
    forms::Button bitb3;
    forms::Button bitb4;
    forms::Label Label2;
    forms::Edit Edit2;
    forms::SpeedButton SpeedButton2;
    forms::CheckBox CheckBox1;
    forms::GroupBox GroupBox3;
    forms::Button Button1;
    forms::Button Button6;
    forms::Button Button2;
    forms::OpenFileRequest OpenDialog1;
    // The source list as the commands and the folder scan use it (ListView1's rows).
    ListViewSourceList sourceList{ListView1};
    // The windows the Convert page works with, created at start-up after this one.
    TForm2* Form2 = nullptr;  // progress dialog
    TForm7* Form7 = nullptr;  // failure log
    TForm8* Form8 = nullptr;  // folder scan
    // Opens a folder in the file explorer; tests replace it to see which folder.
    std::function<void(const std::filesystem::path&)> openFolder;

    void bitb1Click();
    void bitb2Click();
    void BitBtn9Click();
    bool scanFolderTree(const std::filesystem::path& folder);  // the folder scan dialog on one tree
    void bitb3Click();
    void bitb4Click();
    void ListView1DblClick();
    // Files and folders dropped on the list: PDF files as Add files adds them, folders as
    // Add folder with subfolders scans them; anything else is ignored.
    void ListView1DropFiles(const std::vector<std::filesystem::path>& dropped);
    void UpdateButtons();
    void Button1Click();     // Convert (convert/conversion_driver_win.cpp)
    void SpeedButton2Click();
    void Button6Click();

    // ---- Convert page: options group (customise/viewer_options_win.cpp)
    forms::Label Label6;
    forms::Edit Edit23;
    forms::CheckBox CheckBox19;
    forms::CheckBox CheckBox26;
    forms::CheckBox CheckBox29;
    forms::CheckBox CheckBox3;
    forms::Edit Edit24;

    // ---- Logo and Watermark pages
    LogoPage logoPage{*this};            // on TabSheet3
    WatermarkPage watermarkPage{*this};  // on TabSheet11
    // The Convert command's first check: an image watermark is chosen without its file.
    bool imageWatermarkMissing();
    // Where the user fixes that: the Watermark page with the focus in the image field.
    void showWatermarkImageField();

    // ---- Stored viewer options (customise/viewer_options_win.cpp), in the current user's
    // registry. Each opens the key, reads or writes the group in a fixed order and closes
    // it again; neither says anything when the key or a value cannot be used.
    void SaveViewerOptions();
    void LoadViewerOptions();

    // ---- Main menu
    forms::MainMenu MainMenu1;
    forms::MenuItem* File1 = nullptr;
    forms::MenuItem* Singleconversion1 = nullptr;
    forms::MenuItem* Logosetup1 = nullptr;
    forms::MenuItem* Watermark1 = nullptr;
    forms::MenuItem* Close1 = nullptr;
    forms::MenuItem* Help1 = nullptr;
    forms::MenuItem* no2 = nullptr;
    forms::MenuItem* no5 = nullptr;
    forms::MenuItem* Emailsupport1 = nullptr;
    forms::MenuItem* About1 = nullptr;

    // ---- Per-run state
    std::filesystem::path currentSourcePath;  // set by the Convert command before each build
    std::filesystem::path currentOutputPath;
    std::filesystem::path iconFolder;         // <temp>\kestrix\<GUID>, holds the default icon file
    std::filesystem::path defaultIconFile;    // iconFolder\myico.ico
    std::filesystem::path iconImageFolder;    // <temp>\kestrix\<GUID>, images split out of an icon

    // Every setting the output builder needs, read from the controls now.
    folio::BuildSettings gatherBuildSettings();

    // Folder picker: the browse-for-folder dialog owned by this window. The folder's full
    // path, or nothing when the user cancelled or chose no file-system folder.
    std::optional<std::filesystem::path> pickFolder(const std::string& prompt);

    // Opens a file, web address or mail link with its default handler; the result is of
    // no interest to any caller. Tests replace it to see what would be opened.
    std::function<void(const std::string&)> openLink;

    // Handlers
    void Button2Click();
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
    // Each page part builds its controls and wires its handlers in its own file.
    void createOptionsGroup();   // customise/viewer_options_win.cpp
    void wireConvertCommands();  // sources/source_list_win.cpp
    void wireDriverCommands();   // convert/conversion_driver_win.cpp
    // Each group's settings as its controls hold them now.
    void readViewerOptions(folio::ViewerOptions& options);                  // viewer_options_win.cpp
    void createMenu();
    void createScratchFolders();
    void loadStoredSettings();
};
