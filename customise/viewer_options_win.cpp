// The options group of the Convert page: how the viewer window of every output behaves.
#include "customise/viewer_options_win.h"

#include <string>

#include "platform/product.h"
#include "settings/registry_key_win.h"
#include "settings/settings_store_win.h"
#include "settings/stored_values.h"

void ViewerOptionsGroup::create(forms::GroupBox& group) {
    // Positions are inside the group box. The first row reads as the title is made: the
    // label, the file-name box (the name comes first) and the title edit, which takes the
    // rest of the row so that both captions show whole.
    Label6.create(group, {.caption = "应用标题：", .bounds = {8, 26, 0, 0}});
    CheckBox19.create(group, {.caption = "PDF文件名字", .bounds = {68, 24, 88, 17}});
    Edit23.create(group, {.text = "-为您提供有用的知识", .bounds = {160, 22, 297, 21}});
    CheckBox26.create(group, {.caption = "允许全屏显示，全屏按钮在工具栏", .bounds = {8, 80, 230, 17}});
    CheckBox29.create(group, {.caption = "启用鼠标右键菜单", .bounds = {300, 80, 150, 17}});
    CheckBox3.create(group, {.caption = "打开网站后关闭窗口：", .bounds = {8, 140, 180, 17}});
    Edit24.create(group, {.text = folio::product::kWebSite, .bounds = {8, 164, 409, 21}});
}

void ViewerOptionsGroup::readViewerOptions(folio::ViewerOptions& options) {
    options.titleText = Edit23.text();
    options.fileNameInTitle = CheckBox19.checked();
    options.fullScreen = CheckBox26.checked();
    options.contextMenu = CheckBox29.checked();
    options.openWebOnClose = CheckBox3.checked();
    options.webAddress = Edit24.text();
}

void ViewerOptionsGroup::SaveViewerOptions() {
    folio::RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    // Each write stands on its own: a refused one neither stops the others nor the close.
    key.write("appplusfilename", folio::flagText(CheckBox19.checked()));
    key.write("appmouseclick", folio::flagText(CheckBox29.checked()));
    key.write("appfullscreen", folio::flagText(CheckBox26.checked()));
    key.write("appcaptions", Edit23.text());
    key.write("appallowweb", folio::flagText(CheckBox3.checked()));
    key.write("appwebsite", Edit24.text());
}

void ViewerOptionsGroup::LoadViewerOptions() {
    folio::RegistryKey key(HKEY_CURRENT_USER, folio::kSettingsKeyPath);
    if (!key) return;
    using folio::readStoredText;
    readStoredText(key, "appplusfilename", [this](const std::string& t) { CheckBox19.setChecked(folio::ticksOnOne(t)); });
    readStoredText(key, "appmouseclick", [this](const std::string& t) { CheckBox29.setChecked(folio::ticksOnOne(t)); });
    readStoredText(key, "appfullscreen", [this](const std::string& t) { CheckBox26.setChecked(folio::ticksOnOne(t)); });
    readStoredText(key, "appallowweb", [this](const std::string& t) { CheckBox3.setChecked(folio::ticksOnOne(t)); });
    readStoredText(key, "appcaptions", [this](const std::string& t) { Edit23.setText(t); });
    readStoredText(key, "appwebsite", [this](const std::string& t) { Edit24.setText(t); });
}
