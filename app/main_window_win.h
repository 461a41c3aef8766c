#pragma once
// TForm1: the main window with the Convert, Logo and Watermark pages, the main menu and
// the per-run state that the conversion hands from one window to the other.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "format/build_settings.h"
#include "forms/forms.h"
#include "forms/picture.h"
#include "sources/source_list_win.h"
#include "forms/styled_edit.h"
#include "forms/trackbar.h"

class TForm2;
class TForm7;
class TForm8;

class TForm5;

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

    // ---- Logo page (customise/logo_page_win.cpp)
    forms::Button Button14;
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
    forms::Button Button19;  // "默认保存"
    forms::Button Button20;  // "从默认加载"
    void Button19Click();    // saves the group as the defaults
    void Button20Click();    // loads them, then refreshes the page
    // What loading the logo defaults does after reading them: panels, icon list, thumbnails, fades.
    void refreshLogoPage();
    // Splits the default icon file into the list; false (and said why) when it could not.
    bool showDefaultIcon();

    // ---- Watermark page (customise/watermark_page_win.cpp)
    forms::Panel Panel8;
    forms::RadioButton RadioButton16;  // "无水印"
    forms::RadioButton RadioButton14;  // "文本水印"
    forms::Panel Panel12;
    forms::StyledEdit Edit32;          // the text; its font and colour are the watermark's
    forms::Button BitBtn6;
    forms::Button BitBtn8;
    forms::Button BitBtn7;
    forms::CheckBox CheckBox28;
    forms::Panel Panel13;              // the position modes, a radio group of their own
    forms::RadioButton RadioButton21;
    forms::Label Label62;
    forms::Edit Edit33;
    forms::UpDown UpDown10;
    forms::Label Label64;
    forms::Edit Edit34;
    forms::UpDown UpDown11;
    forms::RadioButton RadioButton22;
    forms::ComboBox ComboBox1;
    forms::ComboBox ComboBox2;
    forms::RadioButton RadioButton23;
    forms::CheckBox CheckBox37;
    forms::Edit Edit35;
    forms::Label Label65;
    forms::Edit Edit36;
    forms::Label Label66;
    forms::RadioButton RadioButton15;  // "图像水印"
    forms::Edit Edit37;
    forms::SpeedButton SpeedButton1;
    forms::Label Label60;
    forms::Label Label61;
    forms::Label Label67;
    forms::Edit Edit38;
    forms::UpDown UpDown14;
    forms::Label Label68;
    forms::Edit Edit39;
    forms::UpDown UpDown15;
    forms::TrackBar TrackBar1;
    forms::Label Label70;
    forms::Label Label71;
    forms::Label Label63;
    forms::Edit Edit31;
    forms::Button Button10;
    forms::Button Button11;
    forms::Button Button12;
    forms::FontDialog FontDialog1;
    forms::ColorDialog ColorDialog1;
    forms::OpenFileRequest OpenPictureDialog3;

    void BitBtn6Click();
    void BitBtn8Click();
    void BitBtn7Click();
    void SpeedButton1Click();
    void TrackBar1Change();
    void Edit33KeyPress(wchar_t& key);
    void Edit34KeyPress(wchar_t& key);
    void Edit35KeyPress(wchar_t& key);
    void Edit36KeyPress(wchar_t& key);
    void Edit38KeyPress(wchar_t& key);
    void Edit39KeyPress(wchar_t& key);
    void Edit33Exit();
    void Edit34Exit();
    void Edit35Exit();
    void Edit36Exit();
    void Button10Click();
    void Button11Click();
    // After the watermark defaults have been loaded: the image field and its size labels
    // follow the stored image, or go back to "no image" when it is gone or not a JPEG.
    void refreshWatermarkImage();
    // The Convert command's first check: an image watermark is chosen without its file.
    bool imageWatermarkMissing();
    // Where the user fixes that: the Watermark page with the focus in the image field.
    void showWatermarkImageField();

    // ---- Stored defaults (settings/settings_store_win.cpp), in the current user's registry.
    // Each opens the key, reads or writes its group in a fixed order and closes it again;
    // none of them says anything when the key or a value cannot be used.
    void SaveViewerOptions();
    void LoadViewerOptions();
    void SaveLogoDefaults();
    void LoadLogoDefaults();
    void SaveWatermarkDefaults();
    void LoadWatermarkDefaults();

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
    void Button12Click();
    void Button14Click();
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
    void createLogoPage();       // customise/logo_page_win.cpp
    void createWatermarkPage();  // customise/watermark_page_win.cpp
    void wireConvertCommands();  // sources/source_list_win.cpp
    void wireDriverCommands();   // convert/conversion_driver_win.cpp
    // Each group's settings as its controls hold them now.
    void readViewerOptions(folio::ViewerOptions& options);                  // viewer_options_win.cpp
    void readLogoSettings(folio::IconChoice& icon, folio::SplashImage& before,
                          folio::SplashImage& after);                       // logo_page_win.cpp
    void readWatermark(folio::WatermarkSettings& watermark);                // watermark_page_win.cpp
    void createMenu();
    void createScratchFolders();
    void loadStoredSettings();
};
