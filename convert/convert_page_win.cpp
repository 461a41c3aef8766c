// The Convert page: its controls, the output folder field, its picker and the button that
// opens the output folder. The Convert command itself is in conversion_driver_win.cpp.
#include "convert/convert_page_win.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/text.h"

namespace {

// The picture of SpeedButton2: a small yellow folder on the button face.
forms::BitmapHandle folderPicture(int dpi) {
    return forms::buttonPicture(dpi, [](HDC dc, int, const std::function<int(int)>& at) {
        forms::BrushHandle fill(CreateSolidBrush(RGB(0xF4, 0xC8, 0x42)));
        forms::GdiObject<HPEN> outline(CreatePen(PS_SOLID, 1, RGB(0x9A, 0x6E, 0x10)));
        forms::SelectScope pen(dc, outline.get());
        forms::SelectScope brush(dc, fill.get());
        POINT folder[] = {{at(1), at(3)}, {at(6), at(3)}, {at(7), at(5)}, {at(14), at(5)},
                          {at(14), at(13)}, {at(1), at(13)}};
        Polygon(dc, folder, static_cast<int>(std::size(folder)));
        MoveToEx(dc, at(1), at(6), nullptr);
        LineTo(dc, at(14), at(6));
    });
}

// The shell gets the folder itself as the file to explore: no command line is put together
// from the field's text, so no character in a folder name can change what is started.
void exploreFolder(const std::filesystem::path& folder) {
    (void)ShellExecuteW(nullptr, L"explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

ConvertPage::ConvertPage(forms::Form& window, Host& host) : sources(window), window_(window), host_(host) {}

void ConvertPage::create(forms::TabSheet& page) {
    sources.create(page);
    Label2.create(page, {.caption = "可执行输出文件夹：", .bounds = {24, 173, 0, 0}});
    Edit2.create(page, {.text = "请点击右键选择输出EXE文件夹->", .bounds = {24, 190, 425, 21}, .readOnly = true});
    SpeedButton2.create(page, {.bounds = {451, 189, 22, 22}, .picture = folderPicture(window_.dpi()), .hint = "点击选择"});
    CheckBox1.create(page, {.caption = "生成一个自动运行的文件/ dvd光盘VCD", .bounds = {24, 215, 241, 17}});
    GroupBox3.create(page, {.caption = "选项：", .bounds = {24, 235, 465, 205}});
    Button1.create(page, {.caption = "转换", .bounds = {56, 447, 80, 25}});
    Button6.create(page, {.caption = "打开输出目录", .bounds = {193, 447, 105, 25}, .enabled = false});
    Button2.create(page, {.caption = "关闭", .bounds = {368, 447, 80, 25}});
    Button2.onClick = [this] { Button2Click(); };
    options.create(GroupBox3);

    openFolder = exploreFolder;
    Button1.onClick = [this] { Button1Click(); };
    SpeedButton2.onClick = [this] { SpeedButton2Click(); };
    Button6.onClick = [this] { Button6Click(); };
}

void ConvertPage::SpeedButton2Click() {
    const auto picked = forms::dialogs().browseForFolder(window_.hwnd(), "Please select EXE output folder");
    if (!picked) return;
    Edit2.setText(folio::WithOneTrailingSeparator(folio::utf8FromPath(*picked)));
}

void ConvertPage::Button6Click() {
    if (openFolder) openFolder(folio::pathFromUtf8(Edit2.text()));
}

void ConvertPage::Button2Click() { window_.close(); }

folio::BuildRequest ConvertPage::currentRequest() {
    return folio::BuildRequest{currentSourcePath, currentOutputPath, host_.gatherBuildSettings()};
}
