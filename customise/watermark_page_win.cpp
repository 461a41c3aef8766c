// The Watermark page: a text or picture drawn by the viewer over the document.
#include "customise/watermark_page_win.h"

#include "forms/win.h"
// GDI+ needs the COM property types that the lean Windows headers leave out.
#include <objidl.h>
#include <gdiplus.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/product.h"
#include "customise/font_choice_win.h"
#include "format/font_text.h"
#include "customise/number_box.h"
#include "forms/picture.h"
#include "platform/file.h"
#include "platform/text.h"
#include "settings/settings_store_win.h"

namespace {

// Upper bound of the text watermark's left and top up-downs. Edit33Exit and Edit34Exit clamp to
// it, so "12000" becomes 10000 when the box is left.
constexpr int kPositionMax = 10000;       // Edit33, Edit34
// Upper bound of the image watermark's left and top up-downs. Edit38 and Edit39 have no exit
// repair, so only the up-downs hold this range.
constexpr int kImagePositionMax = 32767;  // Edit38, Edit39
// Shown in the image path field when refreshWatermarkImage finds no usable JPEG. It names no
// existing file, so imageWatermarkMissing treats it as no choice.
constexpr const char* kNoImageText = "Please click right button to select a image file->";

// Pixel size of a picture; a zero size is what the labels show when there is no picture.
struct PictureSize {
    int width = 0;
    int height = 0;
};

// The size of a JPEG picture; nothing when the file does not load, or loads as another format.
std::optional<PictureSize> jpegSize(const std::filesystem::path& file) {
    // Loads through forms::Picture, then asks GDI+ for the raw format, so a file that loads but is
    // not JPEG is refused.
    const forms::Picture picture = forms::Picture::load(file);
    GUID format{};
    // One result covers all three refusals: the load failed, GDI+ could not report the format, or
    // the format is not JPEG.
    if (!picture || picture.image()->GetRawFormat(&format) != Gdiplus::Ok || !IsEqualGUID(format, Gdiplus::ImageFormatJPEG))
        return std::nullopt;
    return PictureSize{picture.width(), picture.height()};
}

// The text of a path field names a choice only when it names an existing file.
bool isExistingFile(const std::string& text) { return folio::isExistingFile(folio::pathFromUtf8(text)); }

// The picture of SpeedButton1: a small landscape in a frame, for "choose an image".
forms::BitmapHandle imagePicture(int dpi) {
    // buttonPicture calls the lambda with the device context and a scaler, at, that maps design
    // coordinates to the DPI. The frame, hill and sun are drawn in that order, so each later shape
    // covers the earlier ones.
    return forms::buttonPicture(dpi, [](HDC dc, int, const std::function<int(int)>& at) {
        forms::BrushHandle sky(CreateSolidBrush(RGB(0xBF, 0xE3, 0xFF)));
        forms::GdiObject<HPEN> frame(CreatePen(PS_SOLID, 1, RGB(0x40, 0x40, 0x40)));
        {
            forms::SelectScope pen(dc, frame.get());
            forms::SelectScope brush(dc, sky.get());
            Rectangle(dc, at(1), at(2), at(15), at(14));
        }
        forms::BrushHandle hill(CreateSolidBrush(RGB(0x3C, 0x9A, 0x3C)));
        // A null pen draws the hill and the sun without outlines.
        forms::GdiObject<HPEN> none(CreatePen(PS_NULL, 0, 0));
        forms::SelectScope pen(dc, none.get());
        forms::SelectScope brush(dc, hill.get());
        // Five points trace the ground with two peaks, at heights 7 and 8, closed along the bottom
        // at 13.
        POINT land[] = {{at(2), at(13)}, {at(6), at(7)}, {at(9), at(10)}, {at(11), at(8)}, {at(14), at(13)}};
        Polygon(dc, land, static_cast<int>(std::size(land)));
        forms::BrushHandle sun(CreateSolidBrush(RGB(0xF4, 0xC8, 0x42)));
        // The sun brush is selected while the null pen is still in place; the scopes restore in
        // reverse order at the end of the lambda.
        forms::SelectScope sunBrush(dc, sun.get());
        Ellipse(dc, at(10), at(3), at(14), at(7));
    });
}


}  // namespace

// Builds every control and wires its handlers. The transparency controls are made but hidden.
void WatermarkPage::create(forms::TabSheet& page) {
    // The page's Close button where the Convert page has its own.
    Button12.create(page, {.caption = "关闭", .bounds = {368, 447, 80, 25}});
    Button12.onClick = [this] { Button12Click(); };
    // Panel8 holds everything but the three bottom buttons, so RadioButton16, RadioButton14 and
    // RadioButton15 form one group: none, text and image.
    Panel8.create(page, {.bounds = {16, 10, 473, 426}, .bevelOuter = forms::Bevel::None});

    // Text watermark: the box shows the text as it will look.
    RadioButton16.create(Panel8, {.caption = "无水印", .bounds = {8, 6, 140, 17}, .checked = true});
    RadioButton14.create(Panel8, {.caption = "文本水印", .bounds = {8, 30, 140, 17}});
    // Edit32 carries the watermark's text, font, text colour and background colour. readWatermark
    // and the stored defaults take the look straight from it.
    Panel12.create(Panel8, {.bounds = {28, 52, 424, 34}, .bevelOuter = forms::Bevel::Lowered});
    Edit32.create(Panel12, {.text = "请在这里输入你的水印！",
                            .bounds = {4, 4, 416, 26},
                            .font = {.face = "宋体", .height = -16, .charset = 134, .bold = true,
                                     .color = RGB(0x00, 0x80, 0x80)},
                            .color = RGB(0xFF, 0xFF, 0x00)});
    BitBtn6.create(Panel8, {.caption = "选择字体", .bounds = {28, 94, 75, 25}});
    BitBtn6.onClick = [this] { BitBtn6Click(); };
    BitBtn8.create(Panel8, {.caption = "字体颜色", .bounds = {111, 94, 75, 25}});
    BitBtn8.onClick = [this] { BitBtn8Click(); };
    BitBtn7.create(Panel8, {.caption = "背景色", .bounds = {194, 94, 75, 25}});
    BitBtn7.onClick = [this] { BitBtn7Click(); };
    // Saved as waterstringtrans and read as transparentBackground.
    CheckBox28.create(Panel8, {.caption = "背景透明", .bounds = {284, 98, 100, 17}});

    // The three position modes are a radio group of their own, apart from the kinds.
    Panel13.create(Panel8, {.bounds = {28, 126, 430, 78}, .bevelOuter = forms::Bevel::None});
    // readWatermark turns RadioButton21, RadioButton22 and RadioButton23 into positionMode 0, 1
    // and 2.
    RadioButton21.create(Panel13, {.caption = "自定义位置", .bounds = {0, 4, 96, 17}, .checked = true});
    Label62.create(Panel13, {.caption = "左：", .bounds = {104, 6, 0, 0}});
    Edit33.create(Panel13, {.text = "0", .bounds = {128, 2, 48, 21}});
    // UpDown10 is Edit33's buddy, so setting its position rewrites the box; Edit33Exit relies on
    // this.
    UpDown10.create(Panel13, {.associate = &Edit33, .min = 0, .max = kPositionMax, .position = 0});
    Label64.create(Panel13, {.caption = "顶：", .bounds = {204, 6, 0, 0}});
    Edit34.create(Panel13, {.text = "0", .bounds = {228, 2, 48, 21}});
    UpDown11.create(Panel13, {.associate = &Edit34, .min = 0, .max = kPositionMax, .position = 0});
    RadioButton22.create(Panel13, {.caption = "相对位置", .bounds = {0, 32, 96, 17}});
    // Index 0..2 of each combo box is read as horizontalIndex and verticalIndex and saved as
    // waterstringhr and waterstringver.
    ComboBox1.create(Panel13, {.bounds = {104, 29, 72, 21}, .items = {"左", "中", "右"}, .itemIndex = 0});
    ComboBox2.create(Panel13, {.bounds = {204, 29, 72, 21}, .items = {"顶", "中", "底"}, .itemIndex = 0});
    RadioButton23.create(Panel13, {.caption = "随机位置", .bounds = {0, 58, 96, 17}});

    // The periodic tick; readWatermark takes it with the two seconds boxes as everySeconds and
    // hideAfterSeconds.
    CheckBox37.create(Panel8, {.caption = "水印会出现每", .bounds = {28, 212, 100, 17}});
    Edit35.create(Panel8, {.text = "60", .bounds = {132, 210, 40, 21}});
    Label65.create(Panel8, {.caption = "秒，显示", .bounds = {178, 214, 0, 0}});
    // Starts at 5, but Edit36Exit refills an emptied box with 60.
    Edit36.create(Panel8, {.text = "5", .bounds = {232, 210, 40, 21}});
    Label66.create(Panel8, {.caption = "秒后消失", .bounds = {278, 214, 0, 0}});

    // Image watermark.
    RadioButton15.create(Panel8, {.caption = "图像水印", .bounds = {8, 244, 140, 17}});
    // Read-only: only SpeedButton1 or the loaded defaults change it. The starting text is not an
    // existing file, so the image kind counts as missing until a file is chosen.
    Edit37.create(Panel8, {.text = "请单击右键选择图像文件", .bounds = {28, 266, 400, 21}, .readOnly = true});
    // The button picture is drawn at the DPI of the window the page sits in.
    SpeedButton1.create(Panel8, {.bounds = {430, 265, 22, 22}, .picture = imagePicture(window_.dpi()), .hint = "点击选择"});
    SpeedButton1.onClick = [this] { SpeedButton1Click(); };
    // Updated through widthCaption and heightCaption once a JPEG is chosen or refreshed.
    Label60.create(Panel8, {.caption = "Width: 0", .bounds = {28, 296, 0, 0}});
    Label61.create(Panel8, {.caption = "Height:  0", .bounds = {132, 296, 0, 0}});
    Label67.create(Panel8, {.caption = "左：", .bounds = {28, 324, 0, 0}});
    Edit38.create(Panel8, {.text = "0", .bounds = {52, 320, 48, 21}});
    UpDown14.create(Panel8, {.associate = &Edit38, .min = 0, .max = kImagePositionMax, .position = 0});
    Label68.create(Panel8, {.caption = "顶：", .bounds = {128, 324, 0, 0}});
    Edit39.create(Panel8, {.text = "0", .bounds = {152, 320, 48, 21}});
    UpDown15.create(Panel8, {.associate = &Edit39, .min = 0, .max = kImagePositionMax, .position = 0});
    // The image's transparency is not offered to the user; its position still travels.
    Label70.create(Panel8, {.caption = "Image transparent:", .bounds = {232, 324, 0, 0}});
    TrackBar1.create(Panel8, {.bounds = {330, 318, 100, 26}, .min = 0, .max = 100, .position = 0, .visible = false});
    Label71.create(Panel8, {.caption = "0%", .bounds = {432, 324, 0, 0}});
    Label70.setVisible(false);
    Label71.setVisible(false);
    TrackBar1.onChange = [this] { TrackBar1Change(); };

    Label63.create(Panel8, {.caption = "Nagivate网站时，鼠标点击水印，如果没有，请留空：", .bounds = {8, 362, 0, 0}});
    // The address the watermark links to, read as webAddress and saved as waterweb.
    Edit31.create(Panel8, {.text = folio::product::kWebSite, .bounds = {28, 382, 424, 21}});

    // Typing filters and the repairs when a box is left.
    Edit33.onKeyPress = [this](wchar_t& key) { Edit33KeyPress(key); };
    Edit34.onKeyPress = [this](wchar_t& key) { Edit34KeyPress(key); };
    Edit35.onKeyPress = [this](wchar_t& key) { Edit35KeyPress(key); };
    Edit36.onKeyPress = [this](wchar_t& key) { Edit36KeyPress(key); };
    Edit38.onKeyPress = [this](wchar_t& key) { Edit38KeyPress(key); };
    Edit39.onKeyPress = [this](wchar_t& key) { Edit39KeyPress(key); };
    // Only the text position boxes and the two seconds boxes are repaired on exit; Edit38 and
    // Edit39 keep what was typed, digits only.
    Edit33.onExit = [this] { Edit33Exit(); };
    Edit34.onExit = [this] { Edit34Exit(); };
    Edit35.onExit = [this] { Edit35Exit(); };
    Edit36.onExit = [this] { Edit36Exit(); };

    // Like Button12, these sit on the page rather than inside Panel8.
    Button10.create(page, {.caption = "默认保存", .bounds = {176, 447, 88, 25}});
    Button10.onClick = [this] { Button10Click(); };
    Button11.create(page, {.caption = "从默认加载", .bounds = {272, 447, 88, 25}});
    Button11.onClick = [this] { Button11Click(); };

    // The font dialog keeps a font of its own, which only it changes.
    FontDialog1.font = {.face = "宋体", .height = -11, .charset = 134};
    // Only JPEG files are offered, matching the jpegSize check made after a choice.
    OpenPictureDialog3.filters = {{"JPEG Image File (*.jpg;*.jpeg)", "*.jpg;*.jpeg"}};
}

void WatermarkPage::BitBtn6Click() {
    // A cancelled dialog leaves the text font as it was.
    if (!FontDialog1.execute(window_.hwnd())) return;
    Edit32.setTextFont(FontDialog1.font);  // the colour chosen in the dialog comes with it
}

void WatermarkPage::BitBtn8Click() {
    // The dialog opens on the current text colour. Only the colour is replaced; face, size and
    // style stay.
    ColorDialog1.color = Edit32.textFont().color;
    if (!ColorDialog1.execute(window_.hwnd())) return;
    forms::FontChoice font = Edit32.textFont();
    font.color = ColorDialog1.color;
    Edit32.setTextFont(font);
}

void WatermarkPage::BitBtn7Click() {
    // The edit's background colour, not the font's: read as backgroundColor and saved as
    // watercolor.
    ColorDialog1.color = Edit32.color();
    if (!ColorDialog1.execute(window_.hwnd())) return;
    Edit32.setColor(ColorDialog1.color);
}

void WatermarkPage::SpeedButton1Click() {
    // Only the first chosen file is used; choosing nothing changes nothing.
    auto chosen = forms::dialogs().openFiles(window_.hwnd(), OpenPictureDialog3);
    if (chosen.empty()) return;
    const std::filesystem::path& file = chosen.front();
    // A JPEG of 640 by 480 sets the labels to "Width: 640" and "Height: 480".
    if (auto size = jpegSize(file)) {
        Label60.setText(folio::widthCaption(size->width));
        Label61.setText(folio::heightCaption(size->height));
    } else {
        forms::dialogs().showMessage("Error Image file format!");
    }
    // Taken either way: the build packs whatever file the field names.
    Edit37.setText(folio::utf8FromPath(file));
}

// Label71 shows the bar's position as a percentage: 40 gives "40%".
void WatermarkPage::TrackBar1Change() { Label71.setText(std::to_string(TrackBar1.position()) + "%"); }

// Each box drops the keys acceptsNumberKey refuses, by setting them to 0.
void WatermarkPage::Edit33KeyPress(wchar_t& key) { folio::keepNumberKey(key); }
void WatermarkPage::Edit34KeyPress(wchar_t& key) { folio::keepNumberKey(key); }
void WatermarkPage::Edit35KeyPress(wchar_t& key) { folio::keepNumberKey(key); }
void WatermarkPage::Edit36KeyPress(wchar_t& key) { folio::keepNumberKey(key); }
void WatermarkPage::Edit38KeyPress(wchar_t& key) { folio::keepNumberKey(key); }
void WatermarkPage::Edit39KeyPress(wchar_t& key) { folio::keepNumberKey(key); }

// The up-downs hold the value within their range and write it back into the box.
void WatermarkPage::Edit33Exit() { UpDown10.setPosition(folio::positionAfterExit(Edit33.text(), UpDown10.min(), UpDown10.max())); }
// positionAfterExit clamps to the up-down's own range, and the buddy box is rewritten: "abc"
// becomes 0.
void WatermarkPage::Edit34Exit() { UpDown11.setPosition(folio::positionAfterExit(Edit34.text(), UpDown11.min(), UpDown11.max())); }
// "007" becomes "7"; an empty box becomes "60".
void WatermarkPage::Edit35Exit() { Edit35.setText(folio::secondsAfterExit(Edit35.text())); }
// 60 here as well, not the box's starting 5.
void WatermarkPage::Edit36Exit() { Edit36.setText(folio::secondsAfterExit(Edit36.text())); }

// Closes the window the page sits in.
void WatermarkPage::Button12Click() { window_.close(); }

void WatermarkPage::Button10Click() { SaveWatermarkDefaults(); }

void WatermarkPage::Button11Click() {
    // Loads first, so the refresh checks the path just loaded and resets the size labels to match
    // it.
    LoadWatermarkDefaults();
    refreshWatermarkImage();
}

void WatermarkPage::refreshWatermarkImage() {
    std::optional<PictureSize> size;
    // The size is looked up only when the field names an existing file.
    if (isExistingFile(Edit37.text())) size = jpegSize(folio::pathFromUtf8(Edit37.text()));
    // A missing file or a non-JPEG one puts the placeholder back and shows 0 by 0.
    if (!size) {
        Edit37.setText(kNoImageText);
        size = PictureSize{};
    }
    Label60.setText(folio::widthCaption(size->width));
    Label61.setText(folio::heightCaption(size->height));
}

// True only when the image kind is chosen and its field names no existing file; an existing
// non-JPEG file passes.
bool WatermarkPage::imageWatermarkMissing() { return RadioButton15.checked() && !isExistingFile(Edit37.text()); }

void WatermarkPage::readWatermark(folio::WatermarkSettings& watermark) {
    // No kind ticked reads as None, the same as RadioButton16.
    watermark.kind = RadioButton16.checked()   ? folio::WatermarkKind::None
                     : RadioButton14.checked() ? folio::WatermarkKind::Text
                     : RadioButton15.checked() ? folio::WatermarkKind::Image
                                               : folio::WatermarkKind::None;
    watermark.webAddress = Edit31.text();
    watermark.text = Edit32.text();
    // Positions and seconds are passed on as text, unparsed.
    watermark.left = Edit33.text();
    watermark.top = Edit34.text();
    watermark.everySeconds = Edit35.text();
    watermark.hideAfterSeconds = Edit36.text();
    watermark.transparentBackground = CheckBox28.checked();
    watermark.font = folio::fontSpec(Edit32.textFont());
    watermark.backgroundColor = Edit32.color();
    // Random wins over relative, and relative over custom; none ticked gives 0, custom.
    watermark.positionMode = RadioButton23.checked() ? 2 : RadioButton22.checked() ? 1 : 0;
    watermark.periodic = CheckBox37.checked();
    watermark.horizontalIndex = ComboBox1.itemIndex();
    watermark.verticalIndex = ComboBox2.itemIndex();
    // The placeholder also becomes a path here; imageWatermarkMissing is what tells it apart from
    // a real file.
    watermark.imageFile = folio::pathFromUtf8(Edit37.text());
    watermark.imageLeft = Edit38.text();
    watermark.imageTop = Edit39.text();
    // The hidden bar's position goes along as imageTransparency; nothing on the page moves it from
    // 0.
    watermark.imageTransparency = TrackBar1.position();
}

// ---------------------------------------------------------------- stored defaults

namespace {

// Ticks the button at a stored index. With three buttons, an index of 3 or -1 changes nothing and
// the current choice stays.
void select(int index, const std::vector<forms::RadioButton*>& buttons) {
    if (index < 0 || index >= static_cast<int>(buttons.size())) return;
    buttons[static_cast<std::size_t>(index)]->setChecked(true);
}

// Returns the list position of the first ticked button: with RadioButton14 ticked among 16, 14, 15
// it returns 1.
int selected(std::initializer_list<const forms::RadioButton*> buttons) {
    int index = 0;
    for (const forms::RadioButton* button : buttons) {
        if (button->checked()) return index;
        ++index;
    }
    return 0;  // none selected reads as the first
}

}  // namespace

// Writes each value in turn; the result of each write is not checked.
void WatermarkPage::SaveWatermarkDefaults() {
    folio::RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    // The kind is stored as 0 none, 1 text or 2 image, in decimal text.
    key.write("watertype", std::to_string(selected({&RadioButton16, &RadioButton14, &RadioButton15})));
    key.write("watertext", Edit32.text());
    key.write("waterleft1", Edit33.text());
    key.write("watertop1", Edit34.text());
    key.write("watereverysecond", Edit35.text());
    key.write("wateredissecond", Edit36.text());
    key.write("waterstringposition", std::to_string(selected({&RadioButton21, &RadioButton22, &RadioButton23})));
    key.write("waterstringtrans", folio::flagOneTwoText(CheckBox28.checked()));
    // The path is saved as shown, placeholder included.
    key.write("waterimagefile", Edit37.text());
    key.write("waterleft2", Edit38.text());
    key.write("watertop2", Edit39.text());
    key.write("waterweb", Edit31.text());
    key.write("waterstringhr", std::to_string(ComboBox1.itemIndex()));
    key.write("waterstringver", std::to_string(ComboBox2.itemIndex()));
    // The font as a line of text from FontToText; loading parses it back with TextToFont.
    key.write("waterfont", folio::FontToText(folio::fontSpec(Edit32.textFont())));
    key.write("watercolor", folio::ColorToText(Edit32.color()));
    key.write("waterhasdis", folio::flagOneTwoText(CheckBox37.checked()));
    // The two timing boxes once more, under the names that are read last.
    key.write("waterappear", Edit35.text());
    key.write("waterdisappear", Edit36.text());
}

// readStoredText hands each value to its lambda in this order, so a name read later can overwrite
// a box set earlier.
void WatermarkPage::LoadWatermarkDefaults() {
    folio::RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    using folio::readStoredText;
    using folio::storedNumber;
    // The reader copies the button list, so the list lives as long as the callback. storedChoice
    // gives an index only when the text reads as one, and select ignores any index out of range.
    auto choice = [](std::vector<forms::RadioButton*> buttons) {
        return [buttons](const std::string& t) {
            if (auto index = folio::storedChoice(t)) select(*index, buttons);
        };
    };
    readStoredText(key, "watertype", choice({&RadioButton16, &RadioButton14, &RadioButton15}));
    readStoredText(key, "watertext", [this](const std::string& t) { Edit32.setText(t); });
    // Positions go through the up-downs, which rewrite the buddy boxes; unreadable text counts as
    // 0.
    readStoredText(key, "waterleft1", [this](const std::string& t) { UpDown10.setPosition(storedNumber(t, 0)); });
    readStoredText(key, "watertop1", [this](const std::string& t) { UpDown11.setPosition(storedNumber(t, 0)); });
    // The path is put back as stored; the refresh in Button11Click then checks it.
    readStoredText(key, "waterimagefile", [this](const std::string& t) { Edit37.setText(t); });
    readStoredText(key, "waterstringtrans", [this](const std::string& t) { CheckBox28.setChecked(folio::ticksOnOne(t)); });
    readStoredText(key, "waterleft2", [this](const std::string& t) { UpDown14.setPosition(storedNumber(t, 0)); });
    readStoredText(key, "watertop2", [this](const std::string& t) { UpDown15.setPosition(storedNumber(t, 0)); });
    readStoredText(key, "waterweb", [this](const std::string& t) { Edit31.setText(t); });
    readStoredText(key, "waterfont", [this](const std::string& t) {
        // A line that breaks off part way still keeps the fields read before the break.
        folio::FontSpec font = folio::fontSpec(Edit32.textFont());
        try {
            folio::TextToFont(t, font);
        } catch (const std::exception&) {
        }
        // The edit takes the result even after a failed parse.
        Edit32.setTextFont(folio::fontChoice(font));
    });
    readStoredText(key, "watercolor", [this](const std::string& t) {
        // A colour that does not parse leaves the background as it was.
        try {
            Edit32.setColor(folio::TextToColor(t));
        } catch (const std::exception&) {
        }
    });
    readStoredText(key, "watereverysecond", [this](const std::string& t) {
        // These first seconds values are overwritten by the waterappear and waterdisappear reads
        // at the end, so those later reads are what the boxes end with.
        Edit35.setText(std::to_string(storedNumber(t, folio::kEverySecondsFallback)));
    });
    readStoredText(key, "wateredissecond", [this](const std::string& t) {
        Edit36.setText(std::to_string(storedNumber(t, folio::kHideAfterSecondsFallback)));
    });
    // Position mode, read back into the same button order that SaveWatermarkDefaults used.
    readStoredText(key, "waterstringposition", choice({&RadioButton21, &RadioButton22, &RadioButton23}));
    // Applied as stored, without a range check.
    readStoredText(key, "waterstringhr", [this](const std::string& t) { ComboBox1.setItemIndex(storedNumber(t, 0)); });
    readStoredText(key, "waterstringver", [this](const std::string& t) { ComboBox2.setItemIndex(storedNumber(t, 0)); });
    // The periodic tick, stored through flagOneTwoText.
    readStoredText(key, "waterhasdis", [this](const std::string& t) { CheckBox37.setChecked(folio::ticksOnOne(t)); });
    readStoredText(key, "waterappear", [this](const std::string& t) {
        Edit35.setText(std::to_string(storedNumber(t, folio::kEverySecondsFallback)));
    });
    readStoredText(key, "waterdisappear", [this](const std::string& t) {
        // Here the hide-after box falls back to kDisappearFallback, where the wateredissecond read
        // used kHideAfterSecondsFallback.
        Edit36.setText(std::to_string(storedNumber(t, folio::kDisappearFallback)));
    });
}
