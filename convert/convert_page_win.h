#pragma once
// The Convert page: the source list, the output folder, the viewer options and the command
// that builds an Output EXE for every listed document.
#include <filesystem>
#include <functional>

#include "convert/workcompress_win.h"
#include "customise/viewer_options_win.h"
#include "format/build_settings.h"
#include "forms/forms.h"
#include "sources/source_list_panel_win.h"

class TForm2;
class TForm7;

class ConvertPage {
public:
    // What the Convert command asks of the other pages; the main window, which holds them
    // all, answers.
    class Host {
    public:
        // An image watermark is chosen without its file.
        virtual bool imageWatermarkMissing() = 0;
        // Where the user fixes that: the Watermark page with the focus in the image field.
        virtual void showWatermarkImageField() = 0;
        // Every setting the output builder needs, read from the pages' controls now.
        virtual folio::BuildSettings gatherBuildSettings() = 0;

    protected:
        ~Host() = default;
    };

    // `window` is the window the page sits in: the owner of the folder picker, closed by
    // the Close button.
    ConvertPage(forms::Form& window, Host& host);
    ConvertPage(const ConvertPage&) = delete;
    ConvertPage& operator=(const ConvertPage&) = delete;

    // Makes the controls on the page and connects their handlers.
    void create(forms::TabSheet& page);

    // The source list: Label1, ListView1 and its buttons bitb1, bitb2, BitBtn9, bitb3, bitb4.
    SourceListPanel sources;
    forms::Label Label2;
    forms::Edit Edit2;
    forms::SpeedButton SpeedButton2;
    forms::CheckBox CheckBox1;
    forms::GroupBox GroupBox3;
    // GroupBox3's contents: Label6, Edit23, CheckBox19, CheckBox26, CheckBox29, CheckBox3, Edit24.
    ViewerOptionsGroup options;
    forms::Button Button1;
    forms::Button Button6;
    forms::Button Button2;
    // The windows the Convert command works with, created at start-up after the main window.
    TForm2* Form2 = nullptr;  // progress dialog
    TForm7* Form7 = nullptr;  // failure log
    // Opens a folder in the file explorer; tests replace it to see which folder.
    std::function<void(const std::filesystem::path&)> openFolder;

    // The document being converted and its Output EXE: set by the Convert command before
    // each build, and after the run they name the last document it took up.
    std::filesystem::path currentSourcePath;
    std::filesystem::path currentOutputPath;

    void Button1Click();  // Convert (conversion_driver_win.cpp)
    void SpeedButton2Click();
    void Button6Click();
    void Button2Click();

    // What to build now: the current paths with the settings the pages hold at this moment.
    folio::BuildRequest currentRequest();

private:
    forms::Form& window_;
    Host& host_;
};
