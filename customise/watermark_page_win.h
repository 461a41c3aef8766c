#pragma once
// The Watermark page: a text or picture drawn by the viewer over the document, with the
// page's stored defaults and its Close button.
#include "format/build_settings.h"
#include "forms/forms.h"
#include "forms/styled_edit.h"
#include "forms/trackbar.h"

class WatermarkPage {
public:
    // `window` is the window the page sits in: the owner of the dialogs, closed by the
    // Close button.
    explicit WatermarkPage(forms::Form& window) : window_(window) {}
    WatermarkPage(const WatermarkPage&) = delete;
    WatermarkPage& operator=(const WatermarkPage&) = delete;

    // Makes the controls on the page and connects their handlers.
    void create(forms::TabSheet& page);

    forms::Button Button12;            // "关闭"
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
    void Button12Click();
    // After the watermark defaults have been loaded: the image field and its size labels
    // follow the stored image, or go back to "no image" when it is gone or not a JPEG.
    void refreshWatermarkImage();
    // An image watermark is chosen without its file.
    bool imageWatermarkMissing();

    // The group's settings as its controls hold them now.
    void readWatermark(folio::WatermarkSettings& watermark);

    // The stored group, in the current user's registry. Each opens the key, reads or writes
    // the values in a fixed order and closes it again; neither says anything when the key
    // or a value cannot be used.
    void SaveWatermarkDefaults();
    void LoadWatermarkDefaults();

private:
    forms::Form& window_;
};
