// The Logo page: the icon of every output and the pictures shown before and after the document.
#include "customise/logo_page_win.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <system_error>

#include "customise/icon_split.h"
#include "customise/number_box.h"
#include "customise/splash_rules.h"
#include "customise/unit5_win.h"
#include "forms/picture_fit.h"
#include "platform/file.h"
#include "platform/text.h"
#include "settings/registry_key_win.h"
#include "settings/stored_values.h"

namespace {

constexpr char kIconPlaceholder[] = "Please click right button to select a icon file->";
constexpr char kBadPicture[] = "Image file is incorrect,please select another one!";
constexpr char kNoPicture[] = "Please select an image file!";
// The preview's own failures: the picture file is there but does not load, or the seconds
// edit holds no whole number. The main window stays in view for both.
constexpr char kPreviewBadPicture[] = "Image file cannot be shown,please select another one!";
constexpr char kPreviewBadSeconds[] = "Please enter the number of seconds as a whole number!";

// The text of a path field names a choice only when it names an existing file.
bool isExistingFile(const std::string& text) { return folio::isExistingFile(folio::pathFromUtf8(text)); }

// The picture of the choose-file buttons: three dots, as an ellipsis button shows them.
forms::BitmapHandle ellipsisPicture(int dpi) {
    return forms::buttonPicture(dpi, [dpi](HDC dc, int size, const std::function<int(int)>& at) {
        const int dot = std::max(2, forms::scale(2, dpi));
        const int y = size / 2 + dot;
        for (int i = 0; i < 3; ++i) {
            const int x = at(3 + 4 * i);
            RECT r{x, y, x + dot, y + dot};
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNTEXT));
        }
    });
}

// An image of a single-image icon file, ready to draw at its own size.
struct LoadedIcon {
    forms::IconHandle icon;
    forms::Picture picture;  // a PNG-compressed image
};

LoadedIcon loadSingleIcon(const std::filesystem::path& file) {
    LoadedIcon loaded;
    // A PNG-compressed image (the 256-pixel images of current icons) is drawn from the PNG
    // itself: not every system's icon loader reads these with their colours right.
    static constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::size_t kHeader = 22;
    if (bytes.size() > kHeader + sizeof kPngSignature &&
        std::memcmp(bytes.data() + kHeader, kPngSignature, sizeof kPngSignature) == 0) {
        loaded.picture = forms::Picture::fromBytes(bytes.data() + kHeader, bytes.size() - kHeader);
        if (loaded.picture) return loaded;
    }
    loaded.icon.reset(static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE)));
    return loaded;
}

// The pixel size of a loaded icon: its colour bitmap, or for a monochrome icon the upper
// half of its mask (the lower half is the image).
forms::PictureSize iconSize(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    forms::BitmapHandle color(info.hbmColor), mask(info.hbmMask);
    BITMAP bitmap{};
    if (color && GetObjectW(color.get(), sizeof bitmap, &bitmap)) return {bitmap.bmWidth, bitmap.bmHeight};
    if (mask && GetObjectW(mask.get(), sizeof bitmap, &bitmap)) return {bitmap.bmWidth, bitmap.bmHeight / 2};
    return {};
}

}  // namespace

void LogoPage::setScratchFiles(const std::filesystem::path& defaultIconFile,
                               const std::filesystem::path& iconImageFolder) {
    defaultIconFile_ = defaultIconFile;
    iconImageFolder_ = iconImageFolder;
}

void LogoPage::create(forms::TabSheet& page) {
    // The page's Close button where the Convert page has its own.
    Button14.create(page, {.caption = "关闭", .bounds = {368, 447, 80, 25}});
    Button14.onClick = [this] { Button14Click(); };

    // ---- Icon of the outputs. The labels lie where the panel goes and show while it is hidden.
    Label14.create(page, {.caption = "一个ICO文件可能包含不同大小和颜色的一个或多个图像", .bounds = {40, 40, 0, 0}});
    Label17.create(page, {.caption = "深度，以满足不同的窗口平台需求", .bounds = {40, 58, 0, 0}});
    Label19.create(page, {.caption = "通常情况下，你可以选48×48，8位色彩；32×32，8位色彩；16×16位颜色",
                          .bounds = {40, 76, 0, 0}});
    Label24.create(page, {.caption = "在ico文件图像", .bounds = {40, 94, 0, 0}});
    CheckBox8.create(page, {.caption = "指定输出文件图标", .bounds = {24, 8, 160, 17}});
    Panel3.create(page, {.bounds = {24, 27, 457, 89}, .bevelOuter = forms::Bevel::Lowered,
                         .bevelInner = forms::Bevel::Raised});
    Label13.create(Panel3, {.caption = "图标文件：", .bounds = {10, 12, 0, 0}});
    Edit6.create(Panel3, {.text = "请单击右键选择图标文件", .bounds = {10, 30, 300, 21}, .readOnly = true});
    SpeedButton5.create(Panel3, {.bounds = {312, 29, 22, 22}, .picture = ellipsisPicture(window_.dpi())});
    Button18.create(Panel3, {.caption = "默认图标", .bounds = {10, 58, 75, 23}});
    ComboBox3.create(Panel3, {.bounds = {352, 8, 91, 70},
                              .ownerDraw = forms::ComboOwnerDraw::Fixed,
                              .itemHeight = 64,
                              .dropDownRows = 4});
    OpenPictureDialog1 = {.filters = {{"Icons (*.ico)", "*.ico;*.ICO"}}, .defaultExtension = "ico"};

    CheckBox8.onClick = [this] { CheckBox8Click(); };
    SpeedButton5.onClick = [this] { SpeedButton5Click(); };
    Edit6.onDblClick = [this] { Edit6DblClick(); };
    Button18.onClick = [this] { Button18Click(); };
    ComboBox3.onDrawEntry = [this](const forms::ComboDrawItem& item) { ComboBox3DrawItem(ComboBox3, item); };

    // ---- The twin picture panels.
    struct Twin {
        int top;
        forms::CheckBox& show;
        const char* showCaption;
        forms::Panel& panel;
        forms::Label& fileLabel;
        forms::Edit& file;
        forms::SpeedButton& choose;
        forms::PictureBox& thumbnail;
        forms::CheckBox& fadeIn;
        forms::RadioButton& autoClose;
        forms::Edit& seconds;
        forms::UpDown& upDown;
        forms::Label& secondsLabel;
        forms::RadioButton& waitClick;
        forms::CheckBox& fadeOut;
        forms::Button& preview;
        forms::Label& hint1;
        const char* hint1Caption;
        forms::Label& hint2;
    };
    Twin twins[] = {
        {163, CheckBox6, "显示图像之前播放PDF：", Panel2, Label22, Edit3, SpeedButton3, Image1, CheckBox4, RadioButton1,
         Edit5, UpDown1, secondsLabel1, RadioButton2, CheckBox5, Button21, Label11, "你可以选择图像，显示播放PDF前。", Label12},
        {307, CheckBox7, "在播放PDF显示图像：", Panel4, Label18, Edit7, SpeedButton6, Image2, CheckBox9, RadioButton3,
         Edit8, UpDown2, secondsLabel2, RadioButton4, CheckBox10, Button13, Label15, "你可以选择图像将显示在PDF后", Label16},
    };
    for (Twin& t : twins) {
        t.hint1.create(page, {.caption = t.hint1Caption, .bounds = {40, t.top + 24, 0, 0}});
        t.hint2.create(page, {.caption = "如版权信息或其他东西", .bounds = {40, t.top + 44, 0, 0}});
        t.show.create(page, {.caption = t.showCaption, .bounds = {24, t.top - 20, 200, 17}});
        t.panel.create(page, {.bounds = {24, t.top, 457, 110}, .bevelOuter = forms::Bevel::Lowered,
                              .bevelInner = forms::Bevel::Raised});
        t.fileLabel.create(t.panel, {.caption = "图像文件：", .bounds = {10, 8, 0, 0}});
        t.file.create(t.panel, {.text = "请单击右键选择图像文件", .bounds = {10, 25, 272, 21}, .readOnly = true});
        t.choose.create(t.panel, {.bounds = {284, 24, 22, 22}, .picture = ellipsisPicture(window_.dpi())});
        t.thumbnail.create(t.panel, {.bounds = {326, 17, folio::kThumbnailBox.width,
                                                folio::kThumbnailBox.height},
                                     .proportional = true, .visible = false});
        t.fadeIn.create(t.panel, {.caption = "透明显示", .bounds = {10, 56, 80, 17}});
        t.fadeOut.create(t.panel, {.caption = "透明消失", .bounds = {10, 82, 80, 17}});
        t.autoClose.create(t.panel, {.caption = "自动关闭后", .bounds = {100, 56, 84, 17}, .checked = true});
        t.seconds.create(t.panel, {.text = "3", .bounds = {186, 54, 40, 21}});
        t.upDown.create(t.panel, {.associate = &t.seconds, .min = 1, .max = 32767, .position = 3});
        t.secondsLabel.create(t.panel, {.caption = "秒", .bounds = {248, 57, 0, 0}});
        t.waitClick.create(t.panel, {.caption = "不关闭直到鼠标点击", .bounds = {100, 82, 150, 17}});
        t.preview.create(t.panel, {.caption = "预览", .bounds = {266, 79, 50, 23}});
    }
    // Every picture type GDI+ reads; the dialog lists them all under one entry.
    OpenPictureDialog2 = {.filters = {{"All pictures", "*.jpg;*.jpeg;*.gif;*.png;*.bmp;*.ico;*.wmf;*.emf"},
                                      {"JPEG (*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
                                      {"GIF (*.gif)", "*.gif"},
                                      {"PNG (*.png)", "*.png"},
                                      {"Bitmaps (*.bmp)", "*.bmp"},
                                      {"Icons (*.ico)", "*.ico"},
                                      {"Metafiles (*.wmf;*.emf)", "*.wmf;*.emf"}}};

    CheckBox6.onClick = [this] { CheckBox6Click(); };
    CheckBox7.onClick = [this] { CheckBox7Click(); };
    SpeedButton3.onClick = [this] { SpeedButton3Click(); };
    SpeedButton6.onClick = [this] { SpeedButton6Click(); };
    Edit3.onDblClick = [this] { Edit3DblClick(); };
    Edit5.onKeyPress = [this](wchar_t& key) { Edit5KeyPress(key); };
    Edit8.onKeyPress = [this](wchar_t& key) { Edit8KeyPress(key); };
    Edit5.onExit = [this] { Edit5Exit(); };
    Edit8.onExit = [this] { Edit8Exit(); };
    Button21.onClick = [this] { Button21Click(); };
    Button13.onClick = [this] { Button13Click(); };

    // The group's defaults, left of the page's Close button as on the Watermark page.
    Button19.create(page, {.caption = "默认保存", .bounds = {176, 447, 88, 25}});
    Button19.onClick = [this] { Button19Click(); };
    Button20.create(page, {.caption = "默认加载", .bounds = {272, 447, 88, 25}});
    Button20.onClick = [this] { Button20Click(); };

    // Nothing ticked at first: the panels are hidden and their labels seen.
    CheckBox8Click();
    CheckBox6Click();
    CheckBox7Click();
}

// ---------------------------------------------------------------- icon

void LogoPage::CheckBox8Click() {
    const bool shown = CheckBox8.checked();
    Panel3.setVisible(shown);
    for (forms::Label* label : {&Label14, &Label17, &Label19, &Label24}) label->setVisible(!shown);
}

void LogoPage::SplitIconFile(const std::filesystem::path& iconFile, const std::filesystem::path& imageFolder) {
    const int count = folio::splitIconImages(iconFile, imageFolder);
    ComboBox3.clear();
    for (int i = 0; i < count; ++i) ComboBox3.addItem(" ");
    ComboBox3.setItemIndex(0);
}

void LogoPage::SpeedButton5Click() {
    auto chosen = forms::dialogs().openFiles(window_.hwnd(), OpenPictureDialog1);
    if (chosen.empty()) return;
    try {
        SplitIconFile(chosen.front(), iconImageFolder_);
        Edit6.setText(folio::utf8FromPath(chosen.front()));
        Edit6.setFocus();
    } catch (const std::exception&) {
        // A file that cannot be read (locked, cut short) simply is no choice.
        ComboBox3.clear();
        Edit6.setText(kIconPlaceholder);
    }
}

void LogoPage::Edit6DblClick() { SpeedButton5Click(); }

void LogoPage::Button18Click() {
    if (!showDefaultIcon()) return;
    ComboBox3.clear();
    for (int i = 0; i < 3; ++i) ComboBox3.addItem(" ");
    ComboBox3.setItemIndex(0);
    ComboBox3.repaint();
    Edit6.setText(kIconPlaceholder);
}

bool LogoPage::showDefaultIcon() {
    std::error_code error;
    if (!std::filesystem::is_regular_file(defaultIconFile_, error)) {
        // Start-up could not write it; it stands for "no icon" and shows no images.
        ComboBox3.clear();
        Edit6.setText(kIconPlaceholder);
        return false;
    }
    try {
        SplitIconFile(defaultIconFile_, iconImageFolder_);
        return true;
    } catch (const std::exception& failure) {
        forms::dialogs().showMessage(failure.what());
        return false;
    }
}

void LogoPage::ComboBox3DrawItem(forms::ComboBox&, const forms::ComboDrawItem& item) {
    FillRect(item.dc, &item.rect, item.brush);
    if (item.index < 0) return;
    const std::filesystem::path file = folio::iconImageFile(iconImageFolder_, item.index);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return;
    LoadedIcon loaded = loadSingleIcon(file);
    // From the row's top-left corner at the image's own size; an image larger than the row
    // (the 256-pixel images of current icons) is scaled down into it, keeping its
    // proportions. Both ways blend the image's alpha over the row's colour.
    const forms::PictureSize row{item.rect.right - item.rect.left, item.rect.bottom - item.rect.top};
    if (loaded.icon) {
        const forms::PictureSize size = forms::fitWithin(iconSize(loaded.icon.get()), row);
        DrawIconEx(item.dc, item.rect.left, item.rect.top, loaded.icon.get(), size.width, size.height, 0, nullptr,
                   DI_NORMAL);
    } else if (loaded.picture) {
        const forms::PictureSize size =
            forms::fitWithin({loaded.picture.width(), loaded.picture.height()}, row);
        RECT target{item.rect.left, item.rect.top, item.rect.left + size.width, item.rect.top + size.height};
        loaded.picture.draw(item.dc, target);
    }
}

// ---------------------------------------------------------------- pictures

namespace {

struct PicturePanel {
    forms::Edit& file;
    forms::PictureBox& thumbnail;
    forms::CheckBox& fadeIn;
    forms::CheckBox& fadeOut;
};

// Loads the edit's picture into the thumbnail; false (thumbnail hidden, placeholder in the
// edit) when the edit names no picture that loads.
bool showThumbnail(const PicturePanel& p) {
    const std::string text = p.file.text();
    if (isExistingFile(text) && p.thumbnail.loadFromFile(folio::pathFromUtf8(text))) {
        p.thumbnail.setVisible(true);
        return true;
    }
    p.thumbnail.setVisible(false);
    p.file.setText(folio::kImagePlaceholder);
    return false;
}

// The fade boxes follow the picture now in the edit.
void applyFadeRule(const PicturePanel& p) {
    if (folio::isNoFadePicture(p.file.text())) {
        for (forms::CheckBox* box : {&p.fadeIn, &p.fadeOut}) {
            box->setChecked(false);
            box->setEnabled(false);
        }
    } else {
        p.fadeIn.setEnabled(true);
        p.fadeOut.setEnabled(true);
    }
}

void choosePicture(HWND owner, const forms::OpenFileRequest& dialog, const PicturePanel& p, bool tellUser) {
    auto chosen = forms::dialogs().openFiles(owner, dialog);
    if (chosen.empty()) return;
    p.file.setText(folio::utf8FromPath(chosen.front()));
    if (!showThumbnail(p) && tellUser) forms::dialogs().showMessage(kBadPicture);
    applyFadeRule(p);
}

}  // namespace

void LogoPage::CheckBox6Click() {
    Panel2.setVisible(CheckBox6.checked());
    Label11.setVisible(!CheckBox6.checked());
    Label12.setVisible(!CheckBox6.checked());
}

void LogoPage::CheckBox7Click() {
    Panel4.setVisible(CheckBox7.checked());
    Label15.setVisible(!CheckBox7.checked());
    Label16.setVisible(!CheckBox7.checked());
}

void LogoPage::SpeedButton3Click() {
    choosePicture(window_.hwnd(), OpenPictureDialog2, {Edit3, Image1, CheckBox4, CheckBox5}, true);
}

void LogoPage::SpeedButton6Click() {
    choosePicture(window_.hwnd(), OpenPictureDialog2, {Edit7, Image2, CheckBox9, CheckBox10}, false);
}

void LogoPage::Edit3DblClick() { SpeedButton3Click(); }

void LogoPage::Edit5KeyPress(wchar_t& key) { folio::keepNumberKey(key); }
void LogoPage::Edit8KeyPress(wchar_t& key) { folio::keepNumberKey(key); }

void LogoPage::Edit5Exit() {
    if (Edit5.text().empty()) Edit5.setText("3");
}
void LogoPage::Edit8Exit() {
    if (Edit8.text().empty()) Edit8.setText("3");
}

namespace {

struct PreviewControls {
    forms::Edit& file;
    forms::RadioButton& autoClose;
    forms::Edit& seconds;
    forms::CheckBox& fadeIn;
    forms::CheckBox& fadeOut;
};

}  // namespace

// Shared by both preview buttons: the main window is hidden exactly while the preview is
// up, and comes back whatever happens.
static void runPreview(forms::Form& main, TForm5*& current, const PreviewControls& c) {
    const std::string text = c.file.text();
    if (!isExistingFile(text)) {
        forms::dialogs().showMessage(kNoPicture);
        return;
    }
    // Both open cases are caught before the main window goes away, so the user is told
    // with the main window in view and nothing is shown half set up.
    std::optional<int> seconds;
    if (c.autoClose.checked()) {
        seconds = folio::readPictureSeconds(c.seconds.text());
        if (!seconds) {
            forms::dialogs().showMessage(kPreviewBadSeconds);
            return;
        }
    }
    auto preview = std::make_unique<TForm5>();
    if (!preview->loadPicture(folio::pathFromUtf8(text))) {
        forms::dialogs().showMessage(kPreviewBadPicture);
        return;
    }
    if (c.autoClose.checked()) {
        preview->WaitForClick = false;
        preview->Seconds = *seconds;
    } else {
        preview->WaitForClick = true;
    }
    preview->FadeIn = c.fadeIn.checked();
    preview->FadeOut = c.fadeOut.checked();
    const std::string extension = folio::UpperExtension(text);
    if (extension == ".PNG") {
        preview->clearBackground();
        preview->FadeIn = preview->FadeOut = false;
    } else if (extension == ".GIF") {
        preview->FadeIn = preview->FadeOut = false;
        preview->setColor(RGB(0, 1, 0));
        preview->setTransparentColor(true, RGB(0, 1, 0));
    } else if (extension == ".WMF" || extension == ".EMF") {
        preview->FadeIn = preview->FadeOut = false;
    }

    struct Restore {
        forms::Form& main;
        TForm5*& current;
        ~Restore() {
            current = nullptr;
            main.show();
        }
    } restore{main, current};
    main.hide();
    current = preview.get();
    preview->showModal();
}

void LogoPage::Button21Click() { runPreview(window_, Form5, {Edit3, RadioButton1, Edit5, CheckBox4, CheckBox5}); }

void LogoPage::Button13Click() { runPreview(window_, Form5, {Edit7, RadioButton3, Edit8, CheckBox9, CheckBox10}); }

// ---------------------------------------------------------------- refresh and settings

void LogoPage::refreshLogoPage() {
    CheckBox6Click();
    CheckBox7Click();
    CheckBox8Click();
    bool iconShown = false;
    if (isExistingFile(Edit6.text())) {
        // A stored icon file that no longer splits (cut short, replaced by something else)
        // is treated like a missing one: this runs at every start, where a message about a
        // file the user chose long ago would only be in the way. One that splits stays the
        // user's choice even when it holds no image: the list is then simply empty.
        try {
            SplitIconFile(folio::pathFromUtf8(Edit6.text()), iconImageFolder_);
            iconShown = true;
        } catch (const std::exception&) {
        }
    }
    if (!iconShown) {
        showDefaultIcon();
        Edit6.setText(kIconPlaceholder);
    }
    const PicturePanel panels[] = {{Edit3, Image1, CheckBox4, CheckBox5}, {Edit7, Image2, CheckBox9, CheckBox10}};
    for (const auto& p : panels) showThumbnail(p);
    for (const auto& p : panels) applyFadeRule(p);
}

void LogoPage::Button14Click() { window_.close(); }

void LogoPage::Button19Click() { SaveLogoDefaults(); }

void LogoPage::Button20Click() {
    LoadLogoDefaults();
    refreshLogoPage();
}

void LogoPage::readLogoSettings(folio::IconChoice& icon, folio::SplashImage& before, folio::SplashImage& after) {
    icon.replace = CheckBox8.checked();
    icon.file = folio::pathFromUtf8(Edit6.text());
    const struct {
        folio::SplashImage& image;
        forms::CheckBox& show;
        forms::Edit& file;
        forms::CheckBox& fadeIn;
        forms::RadioButton& autoClose;
        forms::Edit& seconds;
        forms::RadioButton& waitClick;
        forms::CheckBox& fadeOut;
    } groups[] = {
        {before, CheckBox6, Edit3, CheckBox4, RadioButton1, Edit5, RadioButton2, CheckBox5},
        {after, CheckBox7, Edit7, CheckBox9, RadioButton3, Edit8, RadioButton4, CheckBox10},
    };
    for (const auto& g : groups) {
        g.image.show = g.show.checked();
        g.image.file = folio::pathFromUtf8(g.file.text());
        g.image.fadeIn = g.fadeIn.checked();
        g.image.closeAfterSeconds = g.autoClose.checked();
        g.image.seconds = g.seconds.text();
        g.image.waitForClick = g.waitClick.checked();
        g.image.fadeOut = g.fadeOut.checked();
    }
}

// ---------------------------------------------------------------- stored defaults

namespace {

// A seconds box: the up-down takes the number (within its range) and the box shows the
// number itself.
void showSeconds(forms::Edit& edit, forms::UpDown& upDown, int seconds) {
    upDown.setPosition(seconds);
    edit.setText(std::to_string(seconds));
}

}  // namespace

void LogoPage::SaveLogoDefaults() {
    folio::RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    key.write("changeicon", folio::flagText(CheckBox8.checked()));
    key.write("iconfilename", Edit6.text());
    key.write("showfirstimage", folio::flagText(CheckBox6.checked()));
    key.write("firstimage", Edit3.text());
    key.write("firsttrans1", folio::flagText(CheckBox4.checked()));
    key.write("firsttrans2", folio::flagText(CheckBox5.checked()));
    key.write("firstclick", folio::closeModeText(!RadioButton1.checked()));
    key.write("firstsec", Edit5.text());
    key.write("showsecondimage", folio::flagText(CheckBox7.checked()));
    key.write("secondimage", Edit7.text());
    key.write("secondtrans1", folio::flagText(CheckBox9.checked()));
    key.write("secondtrans2", folio::flagText(CheckBox10.checked()));
    key.write("secondclick", folio::closeModeText(!RadioButton3.checked()));
    key.write("secondsec", Edit8.text());
}

void LogoPage::LoadLogoDefaults() {
    folio::RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    // Every value is read, there or not: a missing one reads as an empty text. A value that
    // is there but not text is overwritten with a text that reads back sensibly, its control
    // is set as that repair says (or left alone), and the load goes on.
    struct LogoValue {
        const char* name;
        std::function<void(const std::string&)> apply;
        const char* repairText;
        std::function<void()> repairControl;  // empty: the control stays as it is
    };
    const LogoValue values[] = {
        {"changeicon", [this](const std::string& t) { CheckBox8.setChecked(folio::ticksOnOne(t)); }, "0",
         [this] { CheckBox8.setChecked(false); }},
        {"iconfilename", [this](const std::string& t) { Edit6.setText(t); }, "", nullptr},
        {"showfirstimage", [this](const std::string& t) { CheckBox6.setChecked(folio::ticksOnOne(t)); }, "0",
         [this] { CheckBox6.setChecked(false); }},
        {"firstimage", [this](const std::string& t) { Edit3.setText(t.empty() ? folio::kImagePlaceholder : t); }, "",
         [this] { Edit3.setText(folio::kImagePlaceholder); }},
        {"firsttrans1", [this](const std::string& t) { CheckBox4.setChecked(folio::ticksUnlessZero(t)); }, "1",
         [this] { CheckBox4.setChecked(true); }},
        {"firsttrans2", [this](const std::string& t) { CheckBox5.setChecked(folio::ticksUnlessZero(t)); }, "1",
         [this] { CheckBox5.setChecked(true); }},
        {"firstclick",
         [this](const std::string& t) { (folio::waitsForClick(t) ? RadioButton2 : RadioButton1).setChecked(true); },
         "0", nullptr},
        {"firstsec",
         [this](const std::string& t) {
             showSeconds(Edit5, UpDown1, folio::storedNumber(t, folio::kSplashSecondsFallback));
         },
         "3", nullptr},
        {"showsecondimage", [this](const std::string& t) { CheckBox7.setChecked(folio::ticksOnOne(t)); }, "0",
         [this] { CheckBox7.setChecked(false); }},
        {"secondimage", [this](const std::string& t) { Edit7.setText(t); }, folio::kImagePlaceholder, nullptr},
        {"secondtrans1", [this](const std::string& t) { CheckBox9.setChecked(folio::ticksUnlessZero(t)); }, "1",
         [this] { CheckBox9.setChecked(true); }},
        {"secondtrans2", [this](const std::string& t) { CheckBox10.setChecked(folio::ticksUnlessZero(t)); }, "1",
         nullptr},
        // The repair stores "wait for a click"; the buttons show what is now stored, so that
        // this load and the next one agree.
        {"secondclick",
         [this](const std::string& t) { (folio::waitsForClick(t) ? RadioButton4 : RadioButton3).setChecked(true); },
         "1", [this] { RadioButton4.setChecked(true); }},
        {"secondsec",
         [this](const std::string& t) {
             showSeconds(Edit8, UpDown2, folio::storedNumber(t, folio::kSplashSecondsFallback));
         },
         "3", nullptr},
    };
    for (const LogoValue& v : values) {
        folio::RegistryKey::Value value = key.read(v.name);
        switch (value.found) {
        case folio::RegistryKey::Found::Text: v.apply(value.text); break;
        case folio::RegistryKey::Found::Missing: v.apply(""); break;
        case folio::RegistryKey::Found::NotText:
            key.write(v.name, v.repairText);
            if (v.repairControl) v.repairControl();
            break;
        }
    }
}
