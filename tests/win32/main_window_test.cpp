// The main window: scratch folders of a run, the commands that close it, the menu, the
// about box and the folder picker.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/aboutfr_win.h"
#include "app/main_window_win.h"
#include "platform/product.h"
#include "forms/scripted_dialogs.h"
#include "support/gui_support.h"

namespace {

// Trailing separators are stripped before the subfolder is joined, so "C:\Temp\" and "C:\Temp"
// give the same path.
std::filesystem::path kestrixTempFolder() {
    std::string temp = folio::TempFolderPath();
    while (!temp.empty() && (temp.back() == '\\' || temp.back() == '/')) temp.pop_back();
    return folio::pathFromUtf8(temp) / "kestrix";
}

bool isGuidFolderName(const std::filesystem::path& folder) {
    // regex_match requires the whole folder name to be one braced GUID in upper-case hex, grouped
    // 8-4-4-4-12.
    static const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
    return std::regex_match(folio::utf8FromPath(folder.filename()), guid);
}

// While it lives, TMP and TEMP name another folder (GetTempPath reads TMP first).
class TemporaryFolderOverride {
public:
    // Both old values are saved before anything is set, so the destructor can restore them in any
    // case.
    explicit TemporaryFolderOverride(const std::filesystem::path& folder) {
        save(L"TMP", oldTmp_);
        save(L"TEMP", oldTemp_);
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
    }
    ~TemporaryFolderOverride() {
        SetEnvironmentVariableW(L"TMP", oldTmp_.c_str());
        SetEnvironmentVariableW(L"TEMP", oldTemp_.c_str());
    }

private:
    static void save(const wchar_t* name, std::wstring& value) {
        // The buffer is zero-filled, so an unset variable is saved as an empty string.
        wchar_t buffer[MAX_PATH * 2] = {};
        GetEnvironmentVariableW(name, buffer, MAX_PATH * 2);
        value = buffer;
    }
    std::wstring oldTmp_, oldTemp_;
};

// Each window makes two separate GUID-named folders under the temporary subfolder. It writes
// myico.ico into the icon folder, byte for byte the same as its ICONFILE resource, and destroying
// the window removes both folders.
TEST(MainWindowStartUp, MakesTwoGuidFoldersWithTheDefaultIconAndRemovesThemOnDestroy) {
    auto form = std::make_unique<TForm1>();
    const auto iconFolder = form->iconFolder;
    const auto imageFolder = form->iconImageFolder;

    for (const auto& folder : {iconFolder, imageFolder}) {
        SCOPED_TRACE(folio::utf8FromPath(folder));
        EXPECT_EQ(folder.parent_path(), kestrixTempFolder());
        EXPECT_TRUE(isGuidFolderName(folder));
        EXPECT_TRUE(std::filesystem::is_directory(folder));
    }
    EXPECT_NE(iconFolder, imageFolder);
    EXPECT_EQ(folio::utf8FromPath(form->defaultIconFile), folio::utf8FromPath(iconFolder) + "\\myico.ico");

    auto resource = folio::ownResource("ICONFILE", "KESICON");
    ASSERT_TRUE(resource.has_value());
    std::vector<std::uint8_t> expected(resource->begin(), resource->end());
    EXPECT_EQ(testsupport::readAll(form->defaultIconFile), expected);
    EXPECT_EQ(form->PageControl1.activePage(), &form->TabSheet1);

    form.reset();
    EXPECT_FALSE(std::filesystem::exists(iconFolder));
    EXPECT_FALSE(std::filesystem::exists(imageFolder));
}

// Each window owns its own folders: destroying the first leaves the second's icon file and image
// folder in place.
TEST(MainWindowStartUp, TwoWindowsKeepToTheirOwnFolders) {
    auto first = std::make_unique<TForm1>();
    auto second = std::make_unique<TForm1>();
    EXPECT_NE(first->iconFolder, second->iconFolder);
    EXPECT_NE(first->iconImageFolder, second->iconImageFolder);
    EXPECT_TRUE(std::filesystem::exists(second->defaultIconFile));

    first.reset();
    EXPECT_TRUE(std::filesystem::exists(second->defaultIconFile));
    EXPECT_TRUE(std::filesystem::is_directory(second->iconImageFolder));
}

TEST(MainWindowStartUp, StartsWithoutItsFoldersWhenTheTemporaryFolderIsUnusable) {
    testsupport::ScratchFolder scratch("unusable-temp");
    // A file where the temporary folder should be: nothing can be made beneath it.
    const auto blocker = scratch.path() / "not-a-folder";
    { std::ofstream(blocker) << "x"; }
    std::unique_ptr<TForm1> form;
    {
        // The override lasts only through construction, which is when the window makes its
        // folders.
        TemporaryFolderOverride temp(blocker);
        form = std::make_unique<TForm1>();
    }
    // The window is still created and opens on TabSheet1. It writes no default icon and leaves the
    // blocking file as it was.
    ASSERT_NE(form->hwnd(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(form->defaultIconFile));
    EXPECT_EQ(form->PageControl1.activePage(), &form->TabSheet1);
    form.reset();
    EXPECT_TRUE(std::filesystem::is_regular_file(blocker));
}

// Each command that closes the main window ends the application.
struct CloseCommand {
    // page is the tab made active before run performs the close.
    const char* name;
    forms::TabSheet TForm1::*page;  // the page the user is on
    void (*run)(TForm1&);
};

// Three page buttons, a menu item and WM_CLOSE, each tried from a different page.
const CloseCommand kCloseCommands[] = {
    {"Button2", &TForm1::TabSheet1, [](TForm1& f) { testsupport::click(f.convertPage.Button2); }},
    {"Button14", &TForm1::TabSheet3, [](TForm1& f) { testsupport::click(f.logoPage.Button14); }},
    {"Button12", &TForm1::TabSheet11, [](TForm1& f) { testsupport::click(f.watermarkPage.Button12); }},
    {"Close1", &TForm1::TabSheet3, [](TForm1& f) { testsupport::chooseMenuItem(f, *f.Close1); }},
    {"title bar", &TForm1::TabSheet11, [](TForm1& f) { SendMessageW(f.hwnd(), WM_CLOSE, 0, 0); }},
};

TEST(MainWindowClose, EveryCloseCommandHidesTheWindowAndEndsTheApplication) {
    for (const auto& command : kCloseCommands) {
        SCOPED_TRACE(command.name);
        TForm1 form;
        // Registering the form as the main form is what makes hiding it end the application. The
        // registration is cleared before the form goes out of scope.
        forms::application().setMainForm(&form);
        form.show();
        form.PageControl1.setActivePage(form.*command.page);
        command.run(form);
        EXPECT_FALSE(form.visible());
        // takeQuitMessage reports whether a quit message was posted.
        EXPECT_TRUE(testsupport::takeQuitMessage());
        forms::application().setMainForm(nullptr);
    }
}

TEST(MainWindowMenu, PageItemsShowTheirPages) {
    TForm1 form;
    struct Case {
        forms::MenuItem* item;
        forms::TabSheet* page;
    } cases[] = {
        {form.Watermark1, &form.TabSheet11},
        {form.Logosetup1, &form.TabSheet3},
        {form.Singleconversion1, &form.TabSheet1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item->caption);
        testsupport::chooseMenuItem(form, *c.item);
        EXPECT_EQ(form.PageControl1.activePage(), c.page);
        EXPECT_TRUE(c.page->visible());
    }
}

TEST(MainWindowMenu, HelpWebAndMailItemsOpenTheirTargets) {
    TForm1 form;
    std::vector<std::string> opened;
    // openLink is replaced, so the targets are recorded instead of opened.
    form.openLink = [&](const std::string& target) { opened.push_back(target); };
    struct Case {
        forms::MenuItem* item;
        std::string target;
    } cases[] = {
        {form.no2, folio::utf8FromPath(folio::moduleFolder()) + "\\Help.chm"},
        {form.no5, "https://www.kestrix.com/"},
        {form.Emailsupport1, "mailto:support@kestrix.com?subject=FolioEXE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item->caption);
        opened.clear();
        testsupport::chooseMenuItem(form, *c.item);
        EXPECT_EQ(opened, std::vector<std::string>{c.target});
    }
}

// helpFile adds exactly one separator: the drive root "C:\" already ends in one and gives
// "C:\Help.chm", and UNC folders are joined the same way.
TEST(MainWindowMenu, TheHelpFileIsBesideTheProgramWithOneSeparator) {
    const struct {
        const char* folder;
        const char* help;
    } cases[] = {
        {"C:\\", "C:\\Help.chm"},  // a program in a drive root
        {"D:\\Tools\\FolioEXE", "D:\\Tools\\FolioEXE\\Help.chm"},
        {"\\\\server\\share\\FolioEXE", "\\\\server\\share\\FolioEXE\\Help.chm"},
    };
    for (const auto& c : cases) EXPECT_EQ(TForm1::helpFile(folio::pathFromUtf8(c.folder)), c.help);
}

TEST(AboutBox, ShowsTheProductAndClosesWithItsResult) {
    struct Case {
        const char* name;
        void (*act)(Tform4&);
        int result;
    } cases[] = {
        {"OK button", [](Tform4& box) { PostMessageW(box.OKButton.hwnd(), BM_CLICK, 0, 0); }, forms::mrOk},
        {"Enter", [](Tform4& box) {
             PostMessageW(box.OKButton.hwnd(), WM_KEYDOWN, VK_RETURN, 0);
             PostMessageW(box.OKButton.hwnd(), WM_KEYUP, VK_RETURN, 0);
         }, forms::mrOk},
        {"title bar", [](Tform4& box) { PostMessageW(box.hwnd(), WM_CLOSE, 0, 0); }, forms::mrCancel},
    };
    // The OK button and Enter both give mrOk, while closing from the title bar gives mrCancel. In
    // every case the box is hidden after showModal returns.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tform4 box({});
        EXPECT_EQ(box.ProductName.text(), folio::product::kName);
        EXPECT_EQ(box.Version.text(), "Version: " FOLIO_VERSION);  // the project's version
        // An AGPL program reserves no rights: the line names its licence, and fits the panel.
        const std::string rights = box.Label6.text();
        EXPECT_EQ(rights.find("All rights reserved"), std::string::npos) << rights;
        EXPECT_NE(rights.find("GNU AGPL 3.0 or later"), std::string::npos) << rights;
        RECT label{}, panel{};
        GetWindowRect(box.Label6.hwnd(), &label);
        GetWindowRect(box.Panel1.hwnd(), &panel);
        // The licence line's right edge must not pass Panel1's right edge.
        EXPECT_LE(label.right, panel.right) << rights;
        // Posted now, handled once the box's modal loop runs.
        c.act(box);
        EXPECT_EQ(box.showModal(), c.result);
        EXPECT_FALSE(box.visible());
    }
}

TEST(AboutBox, LinksOpenTheMailAndTheWebSite) {
    std::vector<std::string> opened;
    // The target opener is passed to the constructor, and both links report through it.
    Tform4 box([&](const std::string& target) { opened.push_back(target); });
    for (auto* link : {&box.Comments, &box.Label5}) {
        // A down and an up message together make one click on each link, giving first the mail
        // target and then the web target.
        SendMessageW(link->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
        SendMessageW(link->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:support@kestrix.com?subject=FolioEXE", "https://www.kestrix.com/"}));
}

}  // namespace
