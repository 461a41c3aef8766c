#include "app/main_window_win.h"

#include <system_error>

#include "app/aboutfr_win.h"
#include "platform/product.h"
#include "format/compressfunction.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/text.h"

namespace {

// "<temp>\kestrix\<GUID>" for a scratch folder of this run, created with its parents.
std::filesystem::path makeScratchFolder(const std::string& tempFolder) {
    std::string guid = folio::NewGuidText();
    // Without a GUID the name would be the shared "kestrix" folder itself, which exit
    // would then delete with every other copy's folders in it: use no folder instead.
    if (tempFolder.empty() || guid.empty()) return {};
    std::filesystem::path folder = folio::pathFromUtf8(tempFolder) / "kestrix" / folio::pathFromUtf8(guid);
    std::error_code error;
    std::filesystem::create_directories(folder, error);  // a failure is noticed by whoever needs the folder
    return folder;
}

}  // namespace

TForm1::TForm1() {
    openLink = [](const std::string& target) { (void)folio::shellOpen(target); };
    create({.caption = folio::product::kName,
            .clientWidth = 512,
            .clientHeight = 511,
            .border = forms::BorderStyle::FixedSingle,
            .borderIcons = forms::biSystemMenu | forms::biMinimize,
            .centred = true});
    onClose = [this] { FormClose(); };
    onDestroy = [this] { FormDestroy(); };
    createMenu();
    createControls();

    // Start-up sequence.
    createScratchFolders();
    PageControl1.setActivePage(TabSheet1);
    loadStoredSettings();
}

TForm1::~TForm1() { destroyHandle(); }

void TForm1::createMenu() {
    File1 = &MainMenu1.addMenu("文件");
    Singleconversion1 = &MainMenu1.addItem(*File1, "转换", [this] { Singleconversion1Click(); });
    Logosetup1 = &MainMenu1.addItem(*File1, "Logo设置", [this] { Logosetup1Click(); });
    Watermark1 = &MainMenu1.addItem(*File1, "水印", [this] { Watermark1Click(); });
    Protection1 = &MainMenu1.addItem(*File1, "保护", [this] { PageControl1.setActivePage(TabSheet12); });
    Close1 = &MainMenu1.addItem(*File1, "关闭", [this] { Close1Click(); });
    Help1 = &MainMenu1.addMenu("帮助");
    no2 = &MainMenu1.addItem(*Help1, "帮助", [this] { no2Click(); });
    no5 = &MainMenu1.addItem(*Help1, "Kestrix网站", [this] { no5Click(); });
    Emailsupport1 = &MainMenu1.addItem(*Help1, "电子邮件", [this] { Emailsupport1Click(); });
    About1 = &MainMenu1.addItem(*Help1, "关于", [this] { About1Click(); });
    setMenu(&MainMenu1);
}

void TForm1::createControls() {
    PageControl1.create(*this, {.alignClient = true});
    TabSheet1.create(PageControl1, "转换");
    TabSheet3.create(PageControl1, "Logo设置");
    TabSheet11.create(PageControl1, "水印");
    TabSheet12.create(PageControl1, "保护");
    convertPage.create(TabSheet1);
    logoPage.create(TabSheet3);
    watermarkPage.create(TabSheet11);
    protectionPage.create(TabSheet12);
}

void TForm1::createScratchFolders() {
    std::string temp = folio::TempFolderPath();
    while (!temp.empty() && (temp.back() == '\\' || temp.back() == '/')) temp.pop_back();
    iconFolder = makeScratchFolder(temp);
    defaultIconFile = iconFolder.empty() ? std::filesystem::path() : iconFolder / "myico.ico";
    iconImageFolder = makeScratchFolder(temp);
    logoPage.setScratchFiles(defaultIconFile, iconImageFolder);

    // Written at every start, replacing whatever stands there. When the folder could not be
    // made or the file cannot be written, the program still starts and says nothing: the
    // default icon file is then simply missing, which every reader of it treats as "no
    // icon" (the icon picker shows no images), and outputs still carry the viewer stub's
    // own icon, which is this same picture. A message here would come at every start
    // with nothing the user could do about it.
    if (defaultIconFile.empty()) return;
    auto icon = folio::ownResource("ICONFILE", "KESICON");
    if (!icon) return;
    folio::File file(defaultIconFile, folio::File::Mode::Create);
    bool written = file.isOpen() && file.writeAll(icon->data(), icon->size());
    written = file.close() && written;
    if (!written) {
        std::error_code error;
        std::filesystem::remove(defaultIconFile, error);  // no half-written icon for the picker to trip over
    }
}

void TForm1::loadStoredSettings() {
    // The stored defaults come back as if the user pressed both load buttons, then the
    // viewer options. Button20Click needs the default icon file when no icon is stored, so
    // this runs after createScratchFolders().
    logoPage.Button20Click();
    watermarkPage.Button11Click();
    protectionPage.LoadProtectionDefaults();
    convertPage.options.LoadViewerOptions();
}

folio::BuildSettings TForm1::gatherBuildSettings() {
    folio::BuildSettings settings = folio::initialBuildSettings();
    convertPage.options.readViewerOptions(settings.viewer);
    logoPage.readLogoSettings(settings.icon, settings.before, settings.after);
    watermarkPage.readWatermark(settings.watermark);
    protectionPage.readProtection(settings.protection);
    settings.autorun = convertPage.CheckBox1.checked();
    return settings;
}

bool TForm1::imageWatermarkMissing() { return watermarkPage.imageWatermarkMissing(); }

std::string TForm1::protectionProblem() {
    ProtectionPage::Problem problem = protectionPage.problem();
    if (!problem.message.empty()) {
        PageControl1.setActivePage(TabSheet12);
        if (problem.field) problem.field->setFocus();
    }
    return problem.message;
}

void TForm1::showWatermarkImageField() {
    PageControl1.setActivePage(TabSheet11);
    watermarkPage.Edit37.setFocus();
}

std::string TForm1::mailLink() {
    return std::string("mailto:") + folio::product::kSupportMail + "?subject=" + folio::product::kName;
}

void TForm1::Close1Click() { close(); }

void TForm1::Singleconversion1Click() { PageControl1.setActivePage(TabSheet1); }
void TForm1::Logosetup1Click() { PageControl1.setActivePage(TabSheet3); }
void TForm1::Watermark1Click() { PageControl1.setActivePage(TabSheet11); }

std::string TForm1::helpFile(const std::filesystem::path& programFolder) {
    // A program in a drive root has the folder "C:\" with its separator, any other none.
    return folio::WithOneTrailingSeparator(folio::utf8FromPath(programFolder)) + "Help.chm";
}

void TForm1::no2Click() { openLink(helpFile(folio::moduleFolder())); }
void TForm1::no5Click() { openLink(folio::product::kWebSite); }
void TForm1::Emailsupport1Click() { openLink(mailLink()); }

void TForm1::About1Click() {
    Tform4 box(openLink);
    box.showModal();
}

void TForm1::FormClose() {
    // Whatever closed the window. A failed write is simply lost: nothing may keep the
    // window from closing.
    try {
        convertPage.options.SaveViewerOptions();
    } catch (...) {
    }
}

void TForm1::FormDestroy() {
    // Failures are ignored: a file still open elsewhere keeps its folder, and the program
    // ends regardless.
    std::error_code error;
    if (!iconImageFolder.empty() && std::filesystem::exists(iconImageFolder, error))
        (void)folio::DeleteFolderTree(iconImageFolder);
    if (!iconFolder.empty() && std::filesystem::exists(iconFolder, error)) (void)folio::DeleteFolderTree(iconFolder);
}
