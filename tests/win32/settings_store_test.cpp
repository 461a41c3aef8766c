// The stored defaults in the registry of the test prefix: the first start without them,
// each group saved and loaded back, a restart, and how stored texts that are odd or of the
// wrong type read back. Every test starts without the key (support/test_main.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "customise/icon_split.h"
#include "forms/scripted_dialogs.h"
#include "support/gui_support.h"

namespace {

namespace fs = std::filesystem;

// The text Edit6 shows when no icon file is loaded. Tests compare it to the control's text
// exactly, so it must stay identical to the form's wording, character for character.
constexpr char kIconPlaceholder[] = "Please click right button to select a icon file->";
constexpr char kImagePlaceholder[] = "Please click right button to select an image file->";
// Edit32 shows this colour on first start. A stored watercolor of "0000FFFF" also reads back as
// this colour, because RGB(0xFF, 0xFF, 0x00) is the COLORREF 0x0000FFFF.
constexpr COLORREF kYellow = RGB(0xFF, 0xFF, 0x00);

// Paths into the test data are turned into UTF-8 text, because the settings keep file names as
// text and the edits show them as text.
std::string logoData(const char* name) { return folio::utf8FromPath(fs::path(FOLIO_TEST_DATA) / "logo" / name); }
std::string watermarkData(const char* name) {
    return folio::utf8FromPath(fs::path(FOLIO_TEST_DATA) / "watermark" / name);
}

// The key straight through the registry functions, apart from the code under test.
class StoredKey {
public:
    // Creates the key if it is missing and opens it with full access. This means constructing a
    // StoredKey can itself make the key exist. If the call fails, key_ stays null and the
    // destructor closes nothing.
    StoredKey() {
        RegCreateKeyExW(HKEY_CURRENT_USER, folio::kSettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                        nullptr);
    }
    ~StoredKey() {
        if (key_) RegCloseKey(key_);
    }
    // Opens the key read-only and closes it at once. Unlike the constructor, it never creates the
    // key, so it is the only way here to see that the key is absent.
    static bool exists() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, folio::kSettingsKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // Writes a REG_SZ value as UTF-16. The size counts the terminating null: "8" becomes two
    // wchar_t, which is 4 bytes.
    void text(const char* name, const std::string& value) {
        std::wstring w = folio::widen(value);
        RegSetValueExW(key_, folio::widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                       static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
    }
    // Writes a REG_DWORD value. The tests use it to store a value of another type than the text
    // the settings code expects.
    void number(const char* name, DWORD value) {
        RegSetValueExW(key_, folio::widen(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
    }
    // The value's type, and its text when it is a string; nothing when it is missing.
    struct Stored {
        DWORD type = REG_NONE;
        std::string text;
    };
    // The byte limit is one wchar_t short of the buffer, so the last element stays zero and the
    // narrowed text always ends, even for a string stored without a terminator. A value too large
    // for the buffer makes the query fail, which reads as missing. Values that are not REG_SZ keep
    // an empty text.
    std::optional<Stored> read(const char* name) const {
        wchar_t buffer[2048] = {};
        DWORD bytes = sizeof buffer - sizeof(wchar_t);
        Stored stored;
        if (RegQueryValueExW(key_, folio::widen(name).c_str(), nullptr, &stored.type,
                             reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        if (stored.type == REG_SZ) stored.text = folio::narrow(buffer);
        return stored;
    }
    // If the query fails, the count stays 0.
    DWORD valueCount() const {
        DWORD count = 0;
        RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                         nullptr);
        return count;
    }

private:
    HKEY key_ = nullptr;
};

// The form becomes the application's main form before it is shown. The caller owns it through the
// returned pointer.
std::unique_ptr<TForm1> startMainWindow() {
    auto form = std::make_unique<TForm1>();
    forms::application().setMainForm(form.get());
    form->show();
    return form;
}

// A close as the user's Close button gives it; the window then ends the application.
void closeMainWindow(TForm1& form) {
    form.convertPage.Button2Click();
    testsupport::takeQuitMessage();
    forms::application().setMainForm(nullptr);
}

class SettingsTest : public testing::Test {
protected:
    // Each test gets a shown main window, started with the key absent.
    void SetUp() override { form_ = startMainWindow(); }
    // The main form is cleared before the form is destroyed, so the application never points at a
    // freed window.
    void TearDown() override {
        forms::application().setMainForm(nullptr);
        form_.reset();
    }
    // The tests below rely on the close, not on a save button, to store the viewer options. For
    // the logo and watermark groups, only what their own save buttons stored comes back.
    void restart() {
        closeMainWindow(*form_);
        form_.reset();
        form_ = startMainWindow();
    }

    // Declared before form_, so it is destroyed after the form and outlives every dialog the form
    // could open.
    forms::ScriptedDialogs user_;  // any message would be recorded, never shown
    std::unique_ptr<TForm1> form_;
};

// ---------------------------------------------------------------- first start

TEST(SettingsFirstStart, CreatesTheKeyAndShowsWhatMissingValuesGive) {
    // Holds only because the key is removed before each test. exists() is used so that checking
    // does not create the key.
    ASSERT_FALSE(StoredKey::exists());
    forms::ScriptedDialogs user;
    auto form = startMainWindow();
    TForm1& f = *form;

    ASSERT_TRUE(StoredKey::exists());
    // Loading creates the key but stores no value in it.
    EXPECT_EQ(StoredKey().valueCount(), 0u) << "loading writes nothing";
    EXPECT_FALSE(f.logoPage.Panel3.visible());
    EXPECT_FALSE(f.logoPage.Panel2.visible());
    EXPECT_FALSE(f.logoPage.Panel4.visible());
    // With no values stored, all four fade boxes start checked and enabled.
    for (forms::CheckBox* fade : {&f.logoPage.CheckBox4, &f.logoPage.CheckBox5, &f.logoPage.CheckBox9, &f.logoPage.CheckBox10}) {
        EXPECT_TRUE(fade->checked());
        EXPECT_TRUE(fade->enabled());
    }
    EXPECT_TRUE(f.logoPage.RadioButton1.checked());
    EXPECT_FALSE(f.logoPage.RadioButton2.checked());
    EXPECT_TRUE(f.logoPage.RadioButton3.checked());
    EXPECT_FALSE(f.logoPage.RadioButton4.checked());
    EXPECT_EQ(f.logoPage.Edit5.text(), "3");
    EXPECT_EQ(f.logoPage.UpDown1.position(), 3);
    EXPECT_EQ(f.logoPage.Edit8.text(), "3");
    EXPECT_EQ(f.logoPage.UpDown2.position(), 3);
    EXPECT_EQ(f.logoPage.Edit3.text(), kImagePlaceholder);
    EXPECT_EQ(f.logoPage.Edit7.text(), kImagePlaceholder);
    EXPECT_FALSE(f.logoPage.Image1.visible());
    EXPECT_FALSE(f.logoPage.Image2.visible());
    EXPECT_EQ(f.logoPage.Edit6.text(), kIconPlaceholder);
    // The default icon gives three entries, and the image file for index 2 has been written into
    // the icon image folder.
    EXPECT_EQ(f.logoPage.ComboBox3.itemCount(), 3);
    EXPECT_TRUE(fs::is_regular_file(folio::iconImageFile(f.iconImageFolder, 2)));
    // The viewer options and the watermark keep the form's own starting values.
    EXPECT_EQ(f.convertPage.options.Edit23.text(), "-为您提供有用的知识");
    EXPECT_FALSE(f.convertPage.options.CheckBox19.checked());
    EXPECT_TRUE(f.watermarkPage.RadioButton16.checked());
    EXPECT_EQ(f.watermarkPage.Edit32.text(), "请在这里输入你的水印！");
    EXPECT_EQ(f.watermarkPage.Edit35.text(), "60");
    EXPECT_EQ(f.watermarkPage.Edit36.text(), "5");
    EXPECT_EQ(f.watermarkPage.Edit32.color(), kYellow);
    EXPECT_TRUE(user.messages.empty());
    // There is no fixture here, so the main form is cleared before the local form goes out of
    // scope.
    forms::application().setMainForm(nullptr);
}

// ---------------------------------------------------------------- round trips

struct ViewerOptionsState {
    // One flag per viewer check box and two texts. apply and expectShown map them to CheckBox19,
    // 29, 26 and 3, and to Edit23 and Edit24.
    bool fileName, contextMenu, fullScreen, web;
    std::string title, site;
};

// Sets the controls directly and stores nothing. A following close or save is what must store
// them.
void apply(ViewerOptionsGroup& f, const ViewerOptionsState& s) {
    f.CheckBox19.setChecked(s.fileName);
    f.CheckBox29.setChecked(s.contextMenu);
    f.CheckBox26.setChecked(s.fullScreen);
    f.CheckBox3.setChecked(s.web);
    f.Edit23.setText(s.title);
    f.Edit24.setText(s.site);
}

void expectShown(ViewerOptionsGroup& f, const ViewerOptionsState& s) {
    EXPECT_EQ(f.CheckBox19.checked(), s.fileName);
    EXPECT_EQ(f.CheckBox29.checked(), s.contextMenu);
    EXPECT_EQ(f.CheckBox26.checked(), s.fullScreen);
    EXPECT_EQ(f.CheckBox3.checked(), s.web);
    EXPECT_EQ(f.Edit23.text(), s.title);
    EXPECT_EQ(f.Edit24.text(), s.site);
}

TEST_F(SettingsTest, ViewerOptionsComeBackAfterEveryCloseAndStart) {
    // The two states differ in every field, and the second has an empty title, so the second round
    // cannot pass on what the first left behind.
    const ViewerOptionsState states[] = {
        {true, false, true, false, "标题 one", "http://example.org/a"},
        {false, true, false, true, "", "https://example.org/second?x=1"},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.site);
        apply(form_->convertPage.options, s);
        // Only the close, done inside restart, stores these options.
        restart();
        expectShown(form_->convertPage.options, s);
    }
    StoredKey key;
    // Each viewer value is stored as REG_SZ text, flags as "1" or "0". The second state was stored
    // last: its contextMenu is true, giving "1", and its fullScreen is false, giving "0".
    for (const char* name : {"appplusfilename", "appmouseclick", "appfullscreen", "appcaptions", "appallowweb", "appwebsite"}) {
        auto stored = key.read(name);
        ASSERT_TRUE(stored) << name;
        EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ)) << name;
    }
    EXPECT_EQ(key.read("appmouseclick")->text, "1");
    EXPECT_EQ(key.read("appfullscreen")->text, "0");
}

// One logo group. The seconds are texts because Edit5 and Edit8 hold text, and expectShown
// compares each UpDown with std::stoi of them.
struct LogoState {
    bool icon;
    std::string iconFile;
    bool before;
    std::string beforeFile;
    bool fadeIn1, fadeOut1, waitClick1;
    std::string seconds1;
    bool after;
    std::string afterFile;
    bool fadeIn2, fadeOut2, waitClick2;
    std::string seconds2;
};

// Checking one radio button of each pair is enough to leave exactly one of the pair checked.
void apply(LogoPage& f, const LogoState& s) {
    f.CheckBox8.setChecked(s.icon);
    f.Edit6.setText(s.iconFile);
    f.CheckBox6.setChecked(s.before);
    f.Edit3.setText(s.beforeFile);
    f.CheckBox4.setChecked(s.fadeIn1);
    f.CheckBox5.setChecked(s.fadeOut1);
    (s.waitClick1 ? f.RadioButton2 : f.RadioButton1).setChecked(true);
    f.Edit5.setText(s.seconds1);
    f.CheckBox7.setChecked(s.after);
    f.Edit7.setText(s.afterFile);
    f.CheckBox9.setChecked(s.fadeIn2);
    f.CheckBox10.setChecked(s.fadeOut2);
    (s.waitClick2 ? f.RadioButton4 : f.RadioButton3).setChecked(true);
    f.Edit8.setText(s.seconds2);
}

// Each panel is expected to be visible exactly when its check box is checked. Image1 and Image2
// are expected to be visible because every state here names a picture that exists.
void expectShown(LogoPage& f, const LogoState& s) {
    EXPECT_EQ(f.CheckBox8.checked(), s.icon);
    EXPECT_EQ(f.Panel3.visible(), s.icon);
    EXPECT_EQ(f.Edit6.text(), s.iconFile);
    EXPECT_EQ(f.CheckBox6.checked(), s.before);
    EXPECT_EQ(f.Panel2.visible(), s.before);
    EXPECT_EQ(f.Edit3.text(), s.beforeFile);
    EXPECT_TRUE(f.Image1.visible());
    EXPECT_EQ(f.CheckBox4.checked(), s.fadeIn1);
    EXPECT_EQ(f.CheckBox5.checked(), s.fadeOut1);
    EXPECT_EQ(f.RadioButton2.checked(), s.waitClick1);
    EXPECT_EQ(f.RadioButton1.checked(), !s.waitClick1);
    EXPECT_EQ(f.Edit5.text(), s.seconds1);
    EXPECT_EQ(f.UpDown1.position(), std::stoi(s.seconds1));
    EXPECT_EQ(f.CheckBox7.checked(), s.after);
    EXPECT_EQ(f.Panel4.visible(), s.after);
    EXPECT_EQ(f.Edit7.text(), s.afterFile);
    EXPECT_TRUE(f.Image2.visible());
    EXPECT_EQ(f.CheckBox9.checked(), s.fadeIn2);
    EXPECT_EQ(f.CheckBox10.checked(), s.fadeOut2);
    EXPECT_EQ(f.RadioButton4.checked(), s.waitClick2);
    EXPECT_EQ(f.RadioButton3.checked(), !s.waitClick2);
    EXPECT_EQ(f.Edit8.text(), s.seconds2);
    EXPECT_EQ(f.UpDown2.position(), std::stoi(s.seconds2));
}

TEST_F(SettingsTest, LogoGroupLoadsBackWhatWasSaved) {
    // a and b differ in every control, so a load that misses any value leaves that control at the
    // other state's setting.
    const LogoState a{true,  logoData("three.ico"), true,  logoData("before.jpg"), false, true, true, "7",
                      false, logoData("wide.jpg"),  true,  false, false, "12"};
    // b's icon is the form's default icon file, so the round trip also covers storing the default.
    const LogoState b{false, folio::utf8FromPath(form_->defaultIconFile), false, logoData("wide.jpg"), true, false,
                      false, "4", true, logoData("before.jpg"), false, true, true, "30"};
    // For each pair: set the state and save it with Button19, set the other state, then load with
    // Button20. The load must move every control back. The swapped pair covers both directions.
    for (const auto& [saved, other] : {std::pair{a, b}, std::pair{b, a}}) {
        SCOPED_TRACE(saved.seconds1);
        apply(form_->logoPage, saved);
        form_->logoPage.Button19Click();
        apply(form_->logoPage, other);
        form_->logoPage.Button20Click();
        expectShown(form_->logoPage, saved);
    }
    // The icon last loaded gives three entries in the combo, and nothing asked the user anything.
    EXPECT_EQ(form_->logoPage.ComboBox3.itemCount(), 3);
    EXPECT_TRUE(user_.messages.empty());
}

struct WatermarkState {
    // The index into kinds in apply, whose order is RadioButton16, 14, 15, not the buttons'
    // numbering.
    int kind;  // 0 none, 1 text, 2 image
    std::string text, left, top, every, hide;
    int position;  // 0 custom, 1 relative, 2 random
    bool transparent;
    std::string image, imageLeft, imageTop, web;
    int horizontal, vertical;
    forms::FontChoice font;
    COLORREF color;
    bool periodic;
};

void apply(WatermarkPage& f, const WatermarkState& s) {
    // Index 0 is RadioButton16, index 1 is RadioButton14 and index 2 is RadioButton15. An
    // out-of-range kind would index past the array.
    forms::RadioButton* kinds[] = {&f.RadioButton16, &f.RadioButton14, &f.RadioButton15};
    kinds[s.kind]->setChecked(true);
    f.Edit32.setText(s.text);
    f.Edit33.setText(s.left);
    f.Edit34.setText(s.top);
    f.Edit35.setText(s.every);
    f.Edit36.setText(s.hide);
    forms::RadioButton* places[] = {&f.RadioButton21, &f.RadioButton22, &f.RadioButton23};
    places[s.position]->setChecked(true);
    f.CheckBox28.setChecked(s.transparent);
    f.Edit37.setText(s.image);
    f.Edit38.setText(s.imageLeft);
    f.Edit39.setText(s.imageTop);
    f.Edit31.setText(s.web);
    f.ComboBox1.setItemIndex(s.horizontal);
    f.ComboBox2.setItemIndex(s.vertical);
    f.Edit32.setTextFont(s.font);
    f.Edit32.setColor(s.color);
    f.CheckBox37.setChecked(s.periodic);
}

// Only the left edit is checked against its UpDown. The other number edits are compared as text
// alone.
void expectShown(WatermarkPage& f, const WatermarkState& s) {
    EXPECT_EQ(f.RadioButton16.checked(), s.kind == 0);
    EXPECT_EQ(f.RadioButton14.checked(), s.kind == 1);
    EXPECT_EQ(f.RadioButton15.checked(), s.kind == 2);
    EXPECT_EQ(f.Edit32.text(), s.text);
    EXPECT_EQ(f.Edit33.text(), s.left);
    EXPECT_EQ(f.UpDown10.position(), std::stoi(s.left));
    EXPECT_EQ(f.Edit34.text(), s.top);
    EXPECT_EQ(f.Edit35.text(), s.every);
    EXPECT_EQ(f.Edit36.text(), s.hide);
    EXPECT_EQ(f.RadioButton21.checked(), s.position == 0);
    EXPECT_EQ(f.RadioButton22.checked(), s.position == 1);
    EXPECT_EQ(f.RadioButton23.checked(), s.position == 2);
    EXPECT_EQ(f.CheckBox28.checked(), s.transparent);
    EXPECT_EQ(f.Edit37.text(), s.image);
    EXPECT_EQ(f.Edit38.text(), s.imageLeft);
    EXPECT_EQ(f.Edit39.text(), s.imageTop);
    EXPECT_EQ(f.Edit31.text(), s.web);
    EXPECT_EQ(f.ComboBox1.itemIndex(), s.horizontal);
    EXPECT_EQ(f.ComboBox2.itemIndex(), s.vertical);
    EXPECT_EQ(f.Edit32.textFont(), s.font);
    EXPECT_EQ(f.Edit32.color(), s.color);
    EXPECT_EQ(f.CheckBox37.checked(), s.periodic);
}

TEST_F(SettingsTest, WatermarkGroupLoadsBackWhatWasSaved) {
    // The states differ in kind, position, both combo indexes, every font field, the colour and
    // the flags. b leaves italic, underline and strike-out at their defaults.
    const WatermarkState a{2, "Copy 水印", "12", "34", "90", "8", 1, true, watermarkData("mark.jpg"), "5", "6",
                           "http://example.org/w", 2, 1,
                           {.face = "Arial", .height = -13, .charset = 1, .pitch = forms::FontPitch::Variable,
                            .bold = false, .italic = true, .underline = true, .strikeOut = true,
                            .color = RGB(0x12, 0x34, 0x56)},
                           RGB(0x00, 0xFF, 0x00), true};
    const WatermarkState b{1, "other", "0", "7", "61", "3", 2, false, watermarkData("mark.jpg"), "100", "0", "",
                           0, 2,
                           {.face = "Courier New", .height = -16, .charset = 0, .pitch = forms::FontPitch::Fixed,
                            .bold = true, .color = RGB(0xFF, 0, 0)},
                           RGB(0x80, 0x80, 0x80), false};
    for (const auto& [saved, other] : {std::pair{a, b}, std::pair{b, a}}) {
        SCOPED_TRACE(saved.text);
        apply(form_->watermarkPage, saved);
        // Button10 saves the watermark group and Button11 loads it back over the other state.
        form_->watermarkPage.Button10Click();
        apply(form_->watermarkPage, other);
        form_->watermarkPage.Button11Click();
        expectShown(form_->watermarkPage, saved);
        // Label60 reads the same after either load.
        EXPECT_EQ(form_->watermarkPage.Label60.text(), "Width: 37");
    }
    StoredKey key;
    // Every stored text read here comes from b, the state saved last.
    EXPECT_EQ(key.read("waterstringtrans")->text, "2");  // b, saved last
    // b's grey, RGB(0x80, 0x80, 0x80), is stored as the COLORREF's eight hex digits, 00808080.
    EXPECT_EQ(key.read("watercolor")->text, "00808080");
    // Pins the exact stored layout of b's font.
    EXPECT_EQ(key.read("waterfont")->text, "000000FFFFFFFFF0000C00602001000BCourier New");
}

// The logo and watermark groups are saved with their buttons, and the viewer option is stored by
// the close. The source list, the output folder and CheckBox1 belong to this run only.
TEST_F(SettingsTest, ARestartKeepsTheStoredGroupsButNotTheRunsOwnChoices) {
    TForm1& f = *form_;
    f.logoPage.CheckBox6.setChecked(true);
    f.logoPage.Edit3.setText(logoData("before.jpg"));
    f.logoPage.Edit5.setText("9");
    f.logoPage.Button19Click();
    f.watermarkPage.RadioButton14.setChecked(true);
    f.watermarkPage.Edit32.setText("kept");
    f.watermarkPage.Button10Click();
    f.convertPage.options.CheckBox26.setChecked(true);
    f.convertPage.sources.sourceList.Append("C:\\docs\\a.pdf");
    f.convertPage.Edit2.setText("C:\\out\\");
    f.convertPage.CheckBox1.setChecked(true);
    // Changed after saving: not kept.
    f.logoPage.Edit8.setText("17");
    f.watermarkPage.Edit36.setText("44");

    restart();
    TForm1& g = *form_;
    EXPECT_TRUE(g.logoPage.CheckBox6.checked());
    EXPECT_TRUE(g.logoPage.Panel2.visible());
    EXPECT_EQ(g.logoPage.Edit3.text(), logoData("before.jpg"));
    EXPECT_EQ(g.logoPage.Edit5.text(), "9");
    EXPECT_TRUE(g.watermarkPage.RadioButton14.checked());
    EXPECT_EQ(g.watermarkPage.Edit32.text(), "kept");
    EXPECT_TRUE(g.convertPage.options.CheckBox26.checked());
    // The restarted window starts with an empty source list and the output edit back at its
    // placeholder.
    EXPECT_EQ(g.convertPage.sources.ListView1.itemCount(), 0);
    EXPECT_EQ(g.convertPage.Edit2.text(), "请点击右键选择输出EXE文件夹->");
    EXPECT_FALSE(g.convertPage.CheckBox1.checked());
    EXPECT_EQ(g.logoPage.Edit8.text(), "3");
    EXPECT_EQ(g.watermarkPage.Edit36.text(), "5");
}

// ---------------------------------------------------------------- logo texts that read oddly

TEST_F(SettingsTest, StoredPngBeforeImageTurnsItsFadesOffWhateverTheFlagsSay) {
    // Only the values written here exist. Everything else is missing, since the key was removed
    // before the test.
    StoredKey key;
    key.text("showfirstimage", "1");
    key.text("firstimage", logoData("after.png"));
    key.text("firsttrans1", "1");
    key.text("firsttrans2", "1");
    // Although both fade flags are stored as "1", a PNG before-image leaves both fade boxes
    // unchecked and disabled.
    form_->logoPage.Button20Click();
    EXPECT_TRUE(form_->logoPage.Image1.visible());
    for (forms::CheckBox* fade : {&form_->logoPage.CheckBox4, &form_->logoPage.CheckBox5}) {
        EXPECT_FALSE(fade->checked());
        EXPECT_FALSE(fade->enabled());
    }
}

// Each case stores one value in an otherwise empty key and checks one control. Examples: "abc" and
// "" for firstsec give the default 3. "025" gives 25 with the leading zero dropped. "2" for
// firstclick selects RadioButton1. "" for firsttrans1 checks CheckBox4. "yes" for changeicon
// leaves CheckBox8 unchecked.
TEST_F(SettingsTest, StoredLogoTextsReadBackByTheirRules) {
    struct Case {
        const char* name;
        std::string stored;
        std::function<void(LogoPage&)> expect;
    } cases[] = {
        {"firstsec", "abc", [](LogoPage& f) { EXPECT_EQ(f.Edit5.text(), "3"); EXPECT_EQ(f.UpDown1.position(), 3); }},
        {"firstsec", "", [](LogoPage& f) { EXPECT_EQ(f.Edit5.text(), "3"); EXPECT_EQ(f.UpDown1.position(), 3); }},
        {"secondsec", "025", [](LogoPage& f) { EXPECT_EQ(f.Edit8.text(), "25"); EXPECT_EQ(f.UpDown2.position(), 25); }},
        {"secondclick", "1", [](LogoPage& f) { EXPECT_TRUE(f.RadioButton4.checked()); EXPECT_FALSE(f.RadioButton3.checked()); }},
        {"firstclick", "2", [](LogoPage& f) { EXPECT_TRUE(f.RadioButton1.checked()); EXPECT_FALSE(f.RadioButton2.checked()); }},
        {"firsttrans1", "", [](LogoPage& f) { EXPECT_TRUE(f.CheckBox4.checked()); }},
        {"secondtrans2", "0", [](LogoPage& f) { EXPECT_FALSE(f.CheckBox10.checked()); }},
        {"changeicon", "yes", [](LogoPage& f) { EXPECT_FALSE(f.CheckBox8.checked()); }},
        // A saved picture that has since gone: the placeholder, no thumbnail.
        {"firstimage", logoData("gone.jpg"), [](LogoPage& f) {
             EXPECT_EQ(f.Edit3.text(), kImagePlaceholder);
             EXPECT_FALSE(f.Image1.visible());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = '" + c.stored + "'");
        // Removing the key for each case makes the one stored value the only one present.
        testsupport::removeSettingsKey();
        // The controls stand elsewhere first, so that the load has to move them.
        form_->logoPage.RadioButton2.setChecked(true);
        form_->logoPage.RadioButton3.setChecked(true);
        form_->logoPage.CheckBox4.setChecked(false);
        form_->logoPage.CheckBox10.setChecked(true);
        form_->logoPage.CheckBox8.setChecked(true);
        form_->logoPage.Edit5.setText("8");
        StoredKey().text(c.name, c.stored);
        form_->logoPage.Button20Click();
        c.expect(form_->logoPage);
    }
}

// Each case stores its own value as a REG_DWORD and every other logo value as text. After the
// load, that value must be REG_SZ with the repair text. expect checks the control afterwards: for
// firstsec and secondsec, the edit keeps the 8 it already held.
TEST_F(SettingsTest, LogoValueOfAnotherTypeIsRepairedAndTheLoadGoesOn) {
    struct Case {
        const char* name;
        std::string repair;
        std::function<void(LogoPage&)> expect;  // the control after the repair
    } cases[] = {
        {"changeicon", "0", [](LogoPage& f) { EXPECT_FALSE(f.CheckBox8.checked()); }},
        {"iconfilename", "", nullptr},
        {"showfirstimage", "0", [](LogoPage& f) { EXPECT_FALSE(f.CheckBox6.checked()); }},
        {"firstimage", "", [](LogoPage& f) { EXPECT_EQ(f.Edit3.text(), kImagePlaceholder); }},
        {"firsttrans1", "1", [](LogoPage& f) { EXPECT_TRUE(f.CheckBox4.checked()); }},
        {"firsttrans2", "1", [](LogoPage& f) { EXPECT_TRUE(f.CheckBox5.checked()); }},
        {"firstclick", "0", [](LogoPage& f) { EXPECT_TRUE(f.RadioButton2.checked()); }},
        {"firstsec", "3", [](LogoPage& f) { EXPECT_EQ(f.Edit5.text(), "8"); }},
        {"showsecondimage", "0", [](LogoPage& f) { EXPECT_FALSE(f.CheckBox7.checked()); }},
        {"secondimage", kImagePlaceholder, nullptr},
        {"secondtrans1", "1", [](LogoPage& f) { EXPECT_TRUE(f.CheckBox9.checked()); }},
        {"secondtrans2", "1", [](LogoPage& f) { EXPECT_FALSE(f.CheckBox10.checked()); }},
        {"secondclick", "1", [](LogoPage& f) { EXPECT_TRUE(f.RadioButton4.checked()); }},
        {"secondsec", "3", [](LogoPage& f) { EXPECT_EQ(f.Edit8.text(), "8"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::removeSettingsKey();
        LogoPage& f = form_->logoPage;
        // Every control away from what a repair would set, and every other value stored as
        // text that moves its control somewhere else again.
        f.CheckBox8.setChecked(true);
        f.CheckBox6.setChecked(true);
        f.CheckBox7.setChecked(true);
        f.CheckBox4.setChecked(false);
        f.CheckBox5.setChecked(false);
        f.CheckBox9.setChecked(false);
        f.CheckBox10.setChecked(false);
        f.RadioButton2.setChecked(true);
        f.RadioButton3.setChecked(true);
        f.Edit5.setText("8");
        f.Edit8.setText("8");
        {
            StoredKey key;
            const std::pair<const char*, std::string> others[] = {
                {"changeicon", "1"},    {"showfirstimage", "1"}, {"firstimage", logoData("before.jpg")},
                {"firsttrans1", "0"},   {"firsttrans2", "0"},    {"firstclick", "1"}, {"firstsec", "8"},
                {"showsecondimage", "1"}, {"secondtrans1", "0"}, {"secondtrans2", "0"}, {"secondclick", "0"},
                {"secondsec", "8"}};
            // The case's own name is skipped here, so it holds only the number written below.
            for (const auto& [name, text] : others)
                if (std::string(name) != c.name) key.text(name, text);
            // Stored last and as a number, so that only the type differs from what the load
            // expects.
            key.number(c.name, 1);
        }
        f.Button20Click();

        // A new StoredKey is opened after the load, so the read shows what the load wrote.
        auto stored = StoredKey().read(c.name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(stored->text, c.repair);
        if (c.expect) c.expect(f);
        // The values after it were still read.
        if (std::string(c.name) != "secondsec") {
            EXPECT_EQ(f.Edit8.text(), "8");
            EXPECT_FALSE(f.CheckBox10.checked());
        }
        if (std::string(c.name) != "secondclick") {
            EXPECT_TRUE(f.RadioButton3.checked());
        }
    }
    // No repair showed a message.
    EXPECT_TRUE(user_.messages.empty());
}

// Both files lie in a scratch folder that is removed with the test. Neither is ever a real icon.
TEST_F(SettingsTest, StoredIconFileThatDoesNotSplitGivesTheDefaultIconQuietlyAndOneWithoutImagesIsKept) {
    testsupport::ScratchFolder folder("settings-icon");
    const fs::path cutShort = folder.path() / "short.ico";
    const fs::path noImages = folder.path() / "empty.ico";
    auto write = [](const fs::path& file, std::string bytes) { std::ofstream(file, std::ios::binary) << bytes; };
    // Four bytes, which is shorter than the six-byte header.
    write(cutShort, std::string("\0\0\1\0", 4));
    write(noImages, std::string("\0\0\1\0\0\0", 6));  // a whole header that counts no image
    const struct {
        fs::path file;
        bool kept;
    } cases[] = {{cutShort, false}, {noImages, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(folio::utf8FromPath(c.file));
        // Clearing the combo first lets the count show what this load filled in: 3 from the
        // default icon after a file that does not split, and 0 for the file without images.
        form_->logoPage.ComboBox3.clear();
        StoredKey().text("iconfilename", folio::utf8FromPath(c.file));
        form_->logoPage.Button20Click();
        EXPECT_EQ(form_->logoPage.Edit6.text(), c.kept ? folio::utf8FromPath(c.file) : kIconPlaceholder);
        EXPECT_EQ(form_->logoPage.ComboBox3.itemCount(), c.kept ? 0 : 3);
    }
    EXPECT_TRUE(user_.messages.empty());
}

// ---------------------------------------------------------------- watermark texts that read oddly

TEST_F(SettingsTest, StoredWatermarkTextsReadBackByTheirRules) {
    // Each case stores one or two texts in an empty key and loads with Button11. Examples: "007"
    // every-second gives "7", and "x" gives the default "60". When both wateredissecond and
    // waterdisappear are stored, waterdisappear's "9" wins. "000000ffrest" gives red from its
    // first eight hex digits, 0x000000FF. "zz" leaves the colour at RGB(1, 2, 3). watertype "3"
    // leaves RadioButton14 as it was.
    struct Case {
        std::vector<std::pair<const char*, std::string>> stored;
        std::function<void(WatermarkPage&)> expect;
    } cases[] = {
        {{{"watereverysecond", "007"}}, [](WatermarkPage& f) { EXPECT_EQ(f.Edit35.text(), "7"); }},
        {{{"watereverysecond", "x"}}, [](WatermarkPage& f) { EXPECT_EQ(f.Edit35.text(), "60"); }},
        {{{"wateredissecond", "x"}}, [](WatermarkPage& f) { EXPECT_EQ(f.Edit36.text(), "5"); }},
        {{{"waterdisappear", ""}}, [](WatermarkPage& f) { EXPECT_EQ(f.Edit36.text(), "60"); }},
        {{{"wateredissecond", "8"}, {"waterdisappear", "9"}}, [](WatermarkPage& f) { EXPECT_EQ(f.Edit36.text(), "9"); }},
        {{{"watereverysecond", "8"}, {"waterappear", "09"}}, [](WatermarkPage& f) { EXPECT_EQ(f.Edit35.text(), "9"); }},
        {{{"waterleft1", "abc"}}, [](WatermarkPage& f) { EXPECT_EQ(f.Edit33.text(), "0"); EXPECT_EQ(f.UpDown10.position(), 0); }},
        {{{"watertop2", "250"}}, [](WatermarkPage& f) { EXPECT_EQ(f.Edit39.text(), "250"); EXPECT_EQ(f.UpDown15.position(), 250); }},
        {{{"watercolor", "0000FFFF"}}, [](WatermarkPage& f) { EXPECT_EQ(f.Edit32.color(), kYellow); }},
        {{{"watercolor", "000000ffrest"}}, [](WatermarkPage& f) { EXPECT_EQ(f.Edit32.color(), RGB(0xFF, 0, 0)); }},
        {{{"watercolor", "zz"}}, [](WatermarkPage& f) { EXPECT_EQ(f.Edit32.color(), RGB(1, 2, 3)); }},
        {{{"waterstringtrans", "2"}}, [](WatermarkPage& f) { EXPECT_FALSE(f.CheckBox28.checked()); }},
        {{{"waterhasdis", "0"}}, [](WatermarkPage& f) { EXPECT_FALSE(f.CheckBox37.checked()); }},
        {{{"watertype", "2"}}, [](WatermarkPage& f) { EXPECT_TRUE(f.RadioButton15.checked()); EXPECT_FALSE(f.RadioButton14.checked()); }},
        {{{"watertype", "3"}}, [](WatermarkPage& f) { EXPECT_TRUE(f.RadioButton14.checked()); }},
        {{{"waterstringposition", "x"}}, [](WatermarkPage& f) { EXPECT_TRUE(f.RadioButton22.checked()); }},
        {{{"waterstringhr", "z"}, {"waterstringver", "2"}},
         [](WatermarkPage& f) { EXPECT_EQ(f.ComboBox1.itemIndex(), 0); EXPECT_EQ(f.ComboBox2.itemIndex(), 2); }},
        // A font line too short to read changes nothing.
        {{{"waterfont", "000000FFFFFFFFF40009006000110005"}},
         [](WatermarkPage& f) { EXPECT_EQ(f.Edit32.textFont().face, "宋体"); EXPECT_EQ(f.Edit32.textFont().color, RGB(0, 0x80, 0x80)); }},
        // One that breaks at the style keeps the fields before it.
        {{{"waterfont", "000000FFFFFFFFF400090060001Z0005Arial"}},
         [](WatermarkPage& f) {
             const forms::FontChoice font = f.Edit32.textFont();
             EXPECT_EQ(font.color, RGB(0xFF, 0, 0));
             EXPECT_EQ(font.height, -12);
             EXPECT_EQ(font.charset, 1);
             EXPECT_TRUE(font.bold);
             EXPECT_EQ(font.face, "宋体");
         }},
    };
    for (const Case& c : cases) {
        // Only the first stored pair is named in the trace.
        SCOPED_TRACE(std::string(c.stored.front().first) + " = '" + c.stored.front().second + "'");
        testsupport::removeSettingsKey();
        WatermarkPage& f = form_->watermarkPage;
        // Every control that a case checks is moved away from its default first. For example,
        // Edit35 and Edit36 hold "1", so "60" and "5" can only come from the load.
        f.Edit35.setText("1");
        f.Edit36.setText("1");
        f.UpDown10.setPosition(5);
        f.Edit32.setColor(RGB(1, 2, 3));
        f.CheckBox28.setChecked(true);
        f.CheckBox37.setChecked(true);
        f.RadioButton14.setChecked(true);
        f.RadioButton22.setChecked(true);
        f.ComboBox1.setItemIndex(1);
        {
            StoredKey key;
            for (const auto& [name, text] : c.stored) key.text(name, text);
        }
        f.Button11Click();
        c.expect(f);
    }
}

// Viewer and watermark values stored as numbers are neither read into their controls nor rewritten
// as text. The text values stored alongside them are still read.
TEST_F(SettingsTest, ViewerAndWatermarkValuesOfAnotherTypeAreLeftAlone) {
    TForm1& f = *form_;
    {
        StoredKey key;
        key.number("appcaptions", 5);
        key.number("appplusfilename", 1);
        key.number("watertext", 1);
        key.number("waterstringtrans", 1);
        key.number("watereverysecond", 30);
        key.text("waterweb", "http://after.example/");  // read after the others
        key.text("appwebsite", "http://viewer.example/");
    }
    f.convertPage.options.Edit23.setText("title");
    f.convertPage.options.CheckBox19.setChecked(false);
    f.watermarkPage.Edit32.setText("text");
    f.watermarkPage.CheckBox28.setChecked(false);
    f.watermarkPage.Edit35.setText("45");
    f.watermarkPage.Button11Click();
    // The viewer options are loaded directly, without a restart.
    f.convertPage.options.LoadViewerOptions();
    EXPECT_EQ(f.convertPage.options.Edit23.text(), "title");
    EXPECT_FALSE(f.convertPage.options.CheckBox19.checked());
    EXPECT_EQ(f.watermarkPage.Edit32.text(), "text");
    EXPECT_FALSE(f.watermarkPage.CheckBox28.checked());
    EXPECT_EQ(f.watermarkPage.Edit35.text(), "45");
    EXPECT_EQ(f.watermarkPage.Edit31.text(), "http://after.example/");
    EXPECT_EQ(f.convertPage.options.Edit24.text(), "http://viewer.example/");
    StoredKey key;
    // These keep the REG_DWORD type, unlike the logo values, which are rewritten as text.
    EXPECT_EQ(key.read("appcaptions")->type, static_cast<DWORD>(REG_DWORD)) << "not repaired";
    EXPECT_EQ(key.read("watertext")->type, static_cast<DWORD>(REG_DWORD));
}

}  // namespace
