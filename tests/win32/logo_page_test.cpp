// The Logo page: choosing the outputs' icon and seeing its images, the pictures shown
// before and after the document with their fades and timing, and what an Output EXE
// built from the page carries.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "format/container_reader.h"
#include "convert/workcompress_win.h"
#include "customise/icon_split.h"
#include "customise/unit5_win.h"
#include "forms/scripted_dialogs.h"
#include "support/converter_windows.h"
#include "support/gui_support.h"

namespace {

namespace fs = std::filesystem;

// The text Edit6 shows whenever no icon file of the user's is in use: at start-up, after the
// default-icon button, and after an icon file fails to load.
constexpr char kIconPlaceholder[] = "Please click right button to select a icon file->";
// The text a picture panel's edit shows after a picture fails to load; choosing a good file
// replaces it with that file's path.
constexpr char kImagePlaceholder[] = "Please click right button to select an image file->";

// Files under the logo subfolder of the test data; sharedData reaches the folder above it, so
// four.ico is the same file as data("../four.ico") and sharedData("four.ico").
fs::path data(const std::string& name) { return fs::path(FOLIO_TEST_DATA) / "logo" / name; }
fs::path sharedData(const std::string& name) { return fs::path(FOLIO_TEST_DATA) / name; }

// Width of the only image of a single-image icon file.
int singleImageWidth(const fs::path& file) {
    // This reads the ICO header: byte 4 is the low byte of the image count, and byte 6 is the
    // width in the first 16-byte directory entry after the 6-byte header, where 0 means 256. A
    // file shorter than 6 + 16 = 22 bytes, or one whose count byte is not 1, gives -1.
    auto bytes = testsupport::readAll(file);
    if (bytes.size() < 22 || bytes[4] != 1) return -1;
    return bytes[6] == 0 ? 256 : bytes[6];
}

// Every test starts on the Logo page. dialogs_ scripts the file dialogs: a queued answer is what
// the next dialog returns, and with none queued the dialog counts as cancelled, as the cancelling
// test relies on.
class LogoPageTest : public testsupport::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        main_->Logosetup1Click();
    }
    // Queue the file first, then press the button, so the dialog that SpeedButton5Click opens
    // picks it up.
    void chooseIcon(const fs::path& file) {
        dialogs_.fileAnswers.push_back({file});
        main_->logoPage.SpeedButton5Click();
    }
    // What ComboBox3DrawItem puts into a row of the list, drawn on a white bitmap.
    struct Row {
        std::vector<COLORREF> pixels;
        int width = 0, height = 0;
        // Pixels are stored row-major in the order drawRow reads them, so for example at(5, 2) is
        // index 2 * 91 + 5 = 187.
        COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
        // The smallest rectangle holding every pixel that is not white.
        RECT inked() const {
            // The rectangle starts inverted (left = width, right = 0), so a row with no ink
            // returns right 0, which the missing-image check relies on.
            RECT r{width, height, 0, 0};
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (at(x, y) != RGB(255, 255, 255)) {
                        r.left = std::min<LONG>(r.left, x);
                        r.top = std::min<LONG>(r.top, y);
                        r.right = std::max<LONG>(r.right, x + 1);
                        r.bottom = std::max<LONG>(r.bottom, y + 1);
                    }
            return r;
        }
    };
    // The row is filled with `rowColour`, as the list fills the selected row with the
    // highlight colour; white around and below it.
    Row drawRow(int index, COLORREF rowColour = RGB(255, 255, 255)) {
        Row row;
        row.width = 91;
        row.height = 64 + 40;  // room below the row: a large image must not spill into it
        forms::WindowDC screen(nullptr);
        forms::BitmapHandle bitmap(CreateCompatibleBitmap(screen.get(), row.width, row.height));
        forms::MemoryDC dc(screen.get());
        dc.select(bitmap.get());
        RECT all{0, 0, row.width, row.height};
        FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        forms::ComboDrawItem item;
        item.dc = dc.get();
        // This is the row's own rectangle, 91 by 64; images larger than 64 pixels must be scaled
        // down to fit within it.
        item.rect = {0, 0, 91, 64};
        item.index = index;
        // ComboBox3DrawItem fills the row with this brush, so a colour other than white shows
        // where an image lets the row show through.
        forms::BrushHandle brush(CreateSolidBrush(rowColour));
        item.brush = brush.get();
        main_->logoPage.ComboBox3DrawItem(main_->logoPage.ComboBox3, item);
        for (int y = 0; y < row.height; ++y)
            for (int x = 0; x < row.width; ++x) row.pixels.push_back(GetPixel(dc.get(), x, y));
        return row;
    }

    forms::ScriptedDialogs dialogs_;
    // A private folder for files the tests copy or lock, so the shared test data is never changed.
    testsupport::ScratchFolder scratch_{"logo"};
};

// ---------------------------------------------------------------- icon

TEST_F(LogoPageTest, StartUpListsTheDefaultIconWithThePlaceholder) {
    // With no icon chosen, the list holds three entries for the default icon with the first
    // selected. Panel3 stays hidden and Label14 shown until CheckBox8 is ticked.
    EXPECT_EQ(main_->logoPage.ComboBox3.itemCount(), 3);
    EXPECT_EQ(main_->logoPage.ComboBox3.itemIndex(), 0);
    EXPECT_EQ(main_->logoPage.Edit6.text(), kIconPlaceholder);
    EXPECT_FALSE(main_->logoPage.Panel3.visible());
    EXPECT_TRUE(main_->logoPage.Label14.visible());
}

// The box starts unticked, so three clicks give ticked, unticked, ticked. At each step Panel3 and
// the four labels swap visibility, while the chosen file and its three list entries stay
// unchanged.
TEST_F(LogoPageTest, TickingTheIconBoxSwapsThePanelAndItsLabelsAndKeepsTheChoice) {
    chooseIcon(data("three.ico"));
    const std::string chosen = main_->logoPage.Edit6.text();
    for (bool ticked : {true, false, true}) {
        testsupport::click(main_->logoPage.CheckBox8);
        ASSERT_EQ(main_->logoPage.CheckBox8.checked(), ticked);
        EXPECT_EQ(main_->logoPage.Panel3.visible(), ticked);
        for (auto* label : {&main_->logoPage.Label14, &main_->logoPage.Label17, &main_->logoPage.Label19, &main_->logoPage.Label24})
            EXPECT_EQ(label->visible(), !ticked);
        EXPECT_EQ(main_->logoPage.Edit6.text(), chosen);
        EXPECT_EQ(main_->logoPage.ComboBox3.itemCount(), 3);
    }
}

// Each image in the icon becomes one list entry, in file order rather than sorted by size:
// four.ico lists 256 before 16. Each image is also written to its own single-image file in
// iconImageFolder. Entries hold only a space because the rows are owner-drawn.
TEST_F(LogoPageTest, ChosenIconsAreListedOneEntryPerImageInOrderAtTheirOwnSize) {
    struct Case {
        const char* file;
        std::vector<int> widths;
    };
    const Case cases[] = {{"three.ico", {16, 32, 48}}, {"../four.ico", {256, 48, 32, 16}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = data(c.file);
        chooseIcon(file);
        // Choosing a second icon replaces the first icon's entries rather than adding to them.
        ASSERT_EQ(main_->logoPage.ComboBox3.itemCount(), static_cast<int>(c.widths.size()));
        EXPECT_EQ(main_->logoPage.ComboBox3.items(), std::vector<std::string>(c.widths.size(), " "));
        EXPECT_EQ(main_->logoPage.ComboBox3.itemIndex(), 0);
        EXPECT_EQ(folio::pathFromUtf8(main_->logoPage.Edit6.text()), file);
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(singleImageWidth(folio::iconImageFile(main_->iconImageFolder, static_cast<int>(i))), c.widths[i]);
    }
    // Each choice opened exactly one dialog, and both dialogs use the same single ICO filter.
    ASSERT_EQ(dialogs_.fileRequests.size(), 2u);
    ASSERT_EQ(dialogs_.fileRequests[0].filters.size(), 1u);
    EXPECT_EQ(dialogs_.fileRequests[0].filters[0].description, "Icons (*.ico)");
    EXPECT_EQ(dialogs_.fileRequests[0].filters[0].pattern, "*.ico;*.ICO");
    EXPECT_EQ(dialogs_.fileRequests[0].defaultExtension, "ico");  // a name typed without one
    EXPECT_TRUE(dialogs_.messages.empty());
}

// The three images in three.ico are solid squares, red at 16, green at 32 and blue at 48 pixels.
// Each must be drawn from (0,0) at its own size: for example, index 1 gives ink from 0 to 32 and a
// green pixel at (16,16).
TEST_F(LogoPageTest, EachEntryIsDrawnAtTheTopLeftAtItsOwnSizeInsideItsRow) {
    chooseIcon(data("three.ico"));
    const struct {
        int size;
        COLORREF colour;
    } three[] = {{16, RGB(255, 0, 0)}, {32, RGB(0, 255, 0)}, {48, RGB(0, 0, 255)}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Row row = drawRow(i);
        RECT ink = row.inked();
        EXPECT_EQ(ink.left, 0);
        EXPECT_EQ(ink.top, 0);
        EXPECT_EQ(ink.right, three[i].size);
        EXPECT_EQ(ink.bottom, three[i].size);
        EXPECT_EQ(row.at(three[i].size / 2, three[i].size / 2), three[i].colour);
    }
    EXPECT_EQ(drawRow(3).inked().right, 0);  // no such image file: the row stays empty
}

TEST_F(LogoPageTest, ImagesLargerThanTheRowAreScaledIntoItWithTheirAlpha) {
    // A tolerance of 12 per channel allows for blending when an image is scaled down.
    auto closeTo = [](COLORREF c, int r, int g, int b) {
        return std::abs(GetRValue(c) - r) <= 12 && std::abs(GetGValue(c) - g) <= 12 && std::abs(GetBValue(c) - b) <= 12;
    };
    // A 256-pixel gradient from red at the top to blue at the bottom (PNG-compressed):
    // the whole of it in the 64-pixel row, nothing beyond.
    chooseIcon(sharedData("four.ico"));
    // The 256-pixel image is scaled to exactly 64 by 64, so its top row is still red and its
    // bottom row, at y = 63, still blue.
    Row gradient = drawRow(0);
    RECT ink = gradient.inked();
    EXPECT_EQ(ink.left, 0);
    EXPECT_EQ(ink.top, 0);
    EXPECT_EQ(ink.right, 64);
    EXPECT_EQ(ink.bottom, 64);
    EXPECT_TRUE(closeTo(gradient.at(32, 0), 255, 0, 0)) << std::hex << gradient.at(32, 0);
    EXPECT_TRUE(closeTo(gradient.at(32, 63), 0, 0, 255)) << std::hex << gradient.at(32, 63);

    // Red on the left half, half-transparent blue top right, see-through bottom right, as a
    // 256-pixel PNG image and a 48-pixel 32-bit image, on a green row (a selected row is
    // filled with its highlight colour): the row's colour shows through where the image lets it.
    chooseIcon(data("alpha.ico"));
    const COLORREF green = RGB(0, 128, 0);
    const struct {
        int index;
        int drawn;  // the image's side in the row
    } images[] = {{0, 64}, {1, 48}};
    for (const auto& image : images) {
        SCOPED_TRACE(image.index);
        Row row = drawRow(image.index, green);
        // For the 64-pixel image, quarter is 16 and threeQuarters is 48; for the 48-pixel one they
        // are 12 and 36. Half-transparent blue over green RGB(0,128,0) blends to about (0, 64,
        // 128), while the see-through quarter shows the green row exactly.
        const int quarter = image.drawn / 4, threeQuarters = image.drawn * 3 / 4;
        EXPECT_TRUE(closeTo(row.at(quarter, quarter), 255, 0, 0)) << std::hex << row.at(quarter, quarter);
        EXPECT_TRUE(closeTo(row.at(quarter, threeQuarters), 255, 0, 0));
        EXPECT_TRUE(closeTo(row.at(threeQuarters, quarter), 0, 64, 128)) << std::hex << row.at(threeQuarters, quarter);
        EXPECT_EQ(row.at(threeQuarters, threeQuarters), green);
        EXPECT_EQ(row.at(image.drawn + 2, 2), green);      // right of the image: the row
        EXPECT_EQ(row.at(2, 64 + 2), RGB(255, 255, 255));  // below the row: untouched
    }
}

// Both the button and a double-click on Edit6 open the icon dialog. With nothing queued, both are
// cancelled: that makes three requests in all, and the earlier choice stays.
TEST_F(LogoPageTest, CancellingTheIconDialogChangesNothing) {
    chooseIcon(data("three.ico"));
    const std::string chosen = main_->logoPage.Edit6.text();
    main_->logoPage.SpeedButton5Click();  // no answer queued: the user cancels
    SendMessageW(main_->logoPage.Edit6.hwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));  // the same dialog again
    EXPECT_EQ(dialogs_.fileRequests.size(), 3u);
    EXPECT_EQ(main_->logoPage.Edit6.text(), chosen);
    EXPECT_EQ(main_->logoPage.ComboBox3.itemCount(), 3);
    EXPECT_EQ(main_->logoPage.ComboBox3.itemIndex(), 0);
}

// Starting from the four-image icon, the button brings back the default icon's three entries and
// rewrites the split image files at 16, 32 and 48 pixels.
TEST_F(LogoPageTest, DefaultIconButtonListsItsThreeImagesAndPutsThePlaceholderBack) {
    chooseIcon(sharedData("four.ico"));
    testsupport::click(main_->logoPage.Button18);
    EXPECT_EQ(main_->logoPage.ComboBox3.itemCount(), 3);
    EXPECT_EQ(main_->logoPage.ComboBox3.itemIndex(), 0);
    EXPECT_EQ(main_->logoPage.Edit6.text(), kIconPlaceholder);
    const int widths[] = {16, 32, 48};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(singleImageWidth(folio::iconImageFile(main_->iconImageFolder, i)), widths[i]);
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(LogoPageTest, ALockedIconFileEmptiesTheListWithoutAMessage) {
    const fs::path locked = scratch_.path() / "locked.ico";
    fs::copy_file(data("three.ico"), locked);
    // A share mode of 0 denies any other open while holder is alive, so the page cannot read the
    // file while it is being chosen.
    HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    chooseIcon(locked);
    // The handle is closed only after the choice, so the lock covers the whole load and the
    // scratch copy can be removed afterwards.
    CloseHandle(holder);
    EXPECT_EQ(main_->logoPage.ComboBox3.itemCount(), 0);
    EXPECT_EQ(main_->logoPage.Edit6.text(), kIconPlaceholder);
    EXPECT_TRUE(dialogs_.messages.empty());
}

// ---------------------------------------------------------------- pictures

struct PanelOf {
    // Pointers-to-member let one test body drive both the before and the after panel. tellsUser
    // records whether a bad picture brings a message box.
    const char* name;
    forms::Edit LogoPage::*file;
    forms::PictureBox LogoPage::*thumbnail;
    forms::CheckBox LogoPage::*fadeIn;
    forms::CheckBox LogoPage::*fadeOut;
    void (LogoPage::*choose)();
    bool tellsUser;
};
// The before panel uses Edit3, Image1, CheckBox4, CheckBox5 and SpeedButton3; the after panel uses
// Edit7, Image2, CheckBox9, CheckBox10 and SpeedButton6.
const PanelOf kPanels[] = {
    {"before", &LogoPage::Edit3, &LogoPage::Image1, &LogoPage::CheckBox4, &LogoPage::CheckBox5, &LogoPage::SpeedButton3Click, true},
    {"after", &LogoPage::Edit7, &LogoPage::Image2, &LogoPage::CheckBox9, &LogoPage::CheckBox10, &LogoPage::SpeedButton6Click, false},
};

// Only the JPEG pictures enable and tick both fade boxes. A PNG or GIF disables and unticks them,
// even though each case starts with them enabled and ticked.
TEST_F(LogoPageTest, ChosenPicturesSetTheFadeBoxesByTheirKind) {
    const struct {
        const char* file;
        bool fades;
    } pictures[] = {{"after.png", false}, {"before.jpg", true}, {"pic.gif", false}, {"wide.jpg", true}};
    for (const auto& panel : kPanels) {
        for (const auto& picture : pictures) {
            SCOPED_TRACE(std::string(panel.name) + " " + picture.file);
            LogoPage& m = main_->logoPage;
            // Ticked and enabled beforehand, as the user left them.
            for (auto box : {panel.fadeIn, panel.fadeOut}) {
                (m.*box).setEnabled(true);
                (m.*box).setChecked(true);
            }
            dialogs_.fileAnswers.push_back({data(picture.file)});
            (m.*panel.choose)();
            EXPECT_EQ(folio::pathFromUtf8((m.*panel.file).text()), data(picture.file));
            EXPECT_TRUE((m.*panel.thumbnail).visible());
            for (auto box : {panel.fadeIn, panel.fadeOut}) {
                EXPECT_EQ((m.*box).enabled(), picture.fades);
                EXPECT_EQ((m.*box).checked(), picture.fades);
            }
        }
    }
    EXPECT_TRUE(dialogs_.messages.empty());
    // The picture filter also admits EMF files, checked here on the first dialog the before panel
    // opened.
    EXPECT_TRUE(dialogs_.fileRequests[0].filters[0].pattern.find("*.emf") != std::string::npos);
}

// wide.jpg, at 234 by 152, is halved to 117 by 76, which keeps its ratio, and then scaled for the
// window's DPI. The 48 by 32 picture is smaller than the box and keeps its pixel size with no DPI
// scaling.
TEST_F(LogoPageTest, ThumbnailsAreScaledDownProportionallyAndSmallOnesKeepTheirSize) {
    TForm1& m = *main_;
    dialogs_.fileAnswers.push_back({data("wide.jpg")});  // 234 x 152
    m.logoPage.SpeedButton3Click();
    RECT r = m.logoPage.Image1.pictureRect();
    EXPECT_EQ(r.right - r.left, forms::scale(117, m.dpi()));
    EXPECT_EQ(r.bottom - r.top, forms::scale(76, m.dpi()));
    dialogs_.fileAnswers.push_back({data("before.jpg")});  // 48 x 32
    m.logoPage.SpeedButton3Click();
    r = m.logoPage.Image1.pictureRect();
    EXPECT_EQ(r.right - r.left, 48);
    EXPECT_EQ(r.bottom - r.top, 32);
}

TEST_F(LogoPageTest, ACorruptPictureHidesTheThumbnailAndOnlyTheBeforePanelSaysSo) {
    for (const auto& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        LogoPage& m = main_->logoPage;
        // Messages are cleared for each panel, so the after panel's check sees only what its own
        // choice produced.
        dialogs_.messages.clear();
        dialogs_.fileAnswers.push_back({data("before.jpg")});
        (m.*panel.choose)();
        ASSERT_TRUE((m.*panel.thumbnail).visible());
        dialogs_.fileAnswers.push_back({data("corrupt.jpg")});
        (m.*panel.choose)();
        EXPECT_FALSE((m.*panel.thumbnail).visible());
        EXPECT_EQ((m.*panel.file).text(), kImagePlaceholder);
        if (panel.tellsUser)
            EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"Image file is incorrect,please select another one!"});
        else
            EXPECT_TRUE(dialogs_.messages.empty());
        // Cancelling afterwards leaves the panel alone.
        (m.*panel.choose)();
        EXPECT_EQ((m.*panel.file).text(), kImagePlaceholder);
    }
}

// Typing "1a-2 ." plus a non-ASCII letter and "3" keeps only the digits, giving "123", and
// Backspace (8) still deletes. Leaving an emptied edit refills it with "3", but a typed "0" is
// kept.
TEST_F(LogoPageTest, SecondsEditsTakeDigitsOnlyAndRefillAnEmptyEditWithThree) {
    for (forms::Edit* edit : {&main_->logoPage.Edit5, &main_->logoPage.Edit8}) {
        edit->setText("");
        for (wchar_t c : std::wstring(L"1a-2 .\x4E00" L"3"))
            SendMessageW(edit->hwnd(), WM_CHAR, c, 0);
        EXPECT_EQ(edit->text(), "123");
        SendMessageW(edit->hwnd(), WM_CHAR, 8, 0);  // Backspace goes through
        EXPECT_EQ(edit->text(), "12");
        edit->setText("");
        edit->setFocus();
        main_->logoPage.Edit6.setFocus();
        EXPECT_EQ(edit->text(), "3");
        edit->setText("0");
        edit->setFocus();
        main_->logoPage.Edit6.setFocus();
        EXPECT_EQ(edit->text(), "0");  // no other correction
    }
    EXPECT_EQ(main_->logoPage.UpDown1.min(), 1);
    EXPECT_EQ(main_->logoPage.UpDown2.max(), 32767);
}

// CheckBox6 pairs with Panel2 and Label11, and CheckBox7 with Panel4 and Label15. Each click
// toggles the box, which shows its panel and hides its label. At start-up RadioButton1 is selected
// and Edit5 holds "3".
TEST_F(LogoPageTest, PanelsFollowTheirBoxesAndStartHidden) {
    struct Twin {
        forms::CheckBox& box;
        forms::Panel& panel;
        forms::Label& label;
        void (LogoPage::*click)();
    };
    Twin twins[] = {{main_->logoPage.CheckBox6, main_->logoPage.Panel2, main_->logoPage.Label11, &LogoPage::CheckBox6Click},
                    {main_->logoPage.CheckBox7, main_->logoPage.Panel4, main_->logoPage.Label15, &LogoPage::CheckBox7Click}};
    for (auto& t : twins) {
        EXPECT_FALSE(t.panel.visible());
        EXPECT_TRUE(t.label.visible());
        testsupport::click(t.box);
        EXPECT_TRUE(t.box.checked());
        EXPECT_TRUE(t.panel.visible());
        EXPECT_FALSE(t.label.visible());
        testsupport::click(t.box);
        EXPECT_FALSE(t.panel.visible());
    }
    EXPECT_TRUE(main_->logoPage.RadioButton1.checked());
    EXPECT_FALSE(main_->logoPage.RadioButton2.checked());
    EXPECT_EQ(main_->logoPage.Edit5.text(), "3");
}

// ---------------------------------------------------------------- outputs

// The icon group MAINICON of an executable: its language and the sizes of its images.
struct IconGroup {
    // This stays 0 when the group has no language to report.
    WORD language = 0;
    std::vector<int> widths;
};

// EnumResourceLanguages calls this once per language; returning FALSE stops after the first, so
// only the first language is stored.
BOOL CALLBACK firstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
    *reinterpret_cast<WORD*>(param) = language;
    return FALSE;
}

// The executable is loaded as a data file, and the group's first language is found. The GRPICONDIR
// is then read: the count is in little-endian bytes 4 and 5, followed by 14-byte entries starting
// at byte 6, each beginning with the width. An executable that cannot be loaded, or that has no
// such group, gives language 0 and no widths.
IconGroup mainIconGroup(const fs::path& exe) {
    IconGroup group;
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return group;
    EnumResourceLanguagesW(module, RT_GROUP_ICON, L"MAINICON", firstLanguage, reinterpret_cast<LONG_PTR>(&group.language));
    if (HRSRC found = FindResourceExW(module, RT_GROUP_ICON, L"MAINICON", group.language)) {
        auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
        // For example, a count of 4 reads widths at offsets 6, 20, 34 and 48.
        const int count = bytes[4] | (bytes[5] << 8);
        for (int i = 0; i < count; ++i) {
            const BYTE width = bytes[6 + 14 * i];
            group.widths.push_back(width == 0 ? 256 : width);
        }
    }
    FreeLibrary(module);
    return group;
}

// Adds a build dialog, a generated PDF-like source in the scratch folder, and an output path
// beside it. build() deletes any earlier output first, so a stale file can never pass a check,
// then asserts that the build succeeded.
class LogoOutputTest : public LogoPageTest {
protected:
    void SetUp() override {
        LogoPageTest::SetUp();
        dialog_ = std::make_unique<TForm2>();
        source_ = scratch_.path() / "Handbook.pdf";
        testsupport::writePdfLike(source_, 40000, 3);
        main_->convertPage.currentSourcePath = source_;
        main_->convertPage.currentOutputPath = scratch_.path() / "Handbook.exe";
    }
    void TearDown() override {
        // The dialog is released before the base fixture's TearDown runs.
        dialog_.reset();
        LogoPageTest::TearDown();
    }
    void build() {
        fs::remove(main_->convertPage.currentOutputPath);
        const folio::BuildOutcome& outcome = dialog_->run(main_->convertPage.currentRequest());
        ASSERT_TRUE(outcome.buildResult) << outcome.status.message();
    }
    std::unique_ptr<TForm2> dialog_;
    fs::path source_;
};

// The first build uses the page's defaults, so its three-image group is the baseline. Only a
// ticked box with a chosen icon changes the output's group: it becomes four.ico's four images
// under language 1033. An unticked box, or the default icon, leaves the baseline.
TEST_F(LogoOutputTest, TheChosenIconIsTheOutputsIconOnlyWhileTicked) {
    build();
    const IconGroup stub = mainIconGroup(main_->convertPage.currentOutputPath);
    ASSERT_EQ(stub.widths.size(), 3u);
    EXPECT_NE(stub.language, 1033);

    const fs::path chosen = data("three.ico");
    struct Case {
        const char* name;
        std::function<void()> set;
        WORD language;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"ticked with a chosen icon", [&] { main_->logoPage.CheckBox8.setChecked(true); chooseIcon(sharedData("four.ico")); },
         1033, {256, 48, 32, 16}},
        {"chosen but not ticked", [&] { main_->logoPage.CheckBox8.setChecked(false); chooseIcon(chosen); }, stub.language,
         stub.widths},
        {"ticked with the default icon", [&] { main_->logoPage.CheckBox8.setChecked(true); main_->logoPage.Button18Click(); },
         stub.language, stub.widths},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        build();
        IconGroup got = mainIconGroup(main_->convertPage.currentOutputPath);
        EXPECT_EQ(got.language, c.language);
        EXPECT_EQ(got.widths, c.widths);
    }
}

TEST_F(LogoOutputTest, BothPicturesGoIntoTheArchiveAfterBeforeInOrder) {
    // The pictures are copied under other names, with one extension in upper case, so the archive
    // names can be seen to come from the slot ("1" before, "2" after) while keeping each file's
    // own extension.
    const fs::path end = scratch_.path() / "end.JPG";
    const fs::path start = scratch_.path() / "start.png";
    fs::copy_file(data("wide.jpg"), end);
    fs::copy_file(data("after.png"), start);
    TForm1& m = *main_;
    // Ticking both boxes turns the before and after pictures on.
    testsupport::click(m.logoPage.CheckBox6);
    testsupport::click(m.logoPage.CheckBox7);
    dialogs_.fileAnswers.push_back({start});
    m.logoPage.SpeedButton3Click();
    dialogs_.fileAnswers.push_back({end});
    m.logoPage.SpeedButton6Click();
    m.logoPage.CheckBox9.setChecked(true);
    // RadioButton4 makes the after picture wait for a click instead of closing after a number of
    // seconds, as the settings below confirm.
    m.logoPage.RadioButton4.setChecked(true);
    build();

    folio::ContainerReader reader(m.convertPage.currentOutputPath);
    ASSERT_TRUE(reader.ok()) << reader.error();
    std::vector<std::string> names;
    for (const auto& entry : reader.layout().entries) names.push_back(entry.name);
    // Each picture is stored just ahead of its own options entry, with the after picture's pair
    // before the before picture's pair.
    EXPECT_EQ(names, testsupport::withCodePageEntry({"option\\winsetbrower.dll", "option\\wateroptions.dll",
                                                     "option\\winoptions.dll", "option\\2.JPG", "option\\trmack2.dll",
                                                     "option\\1.png", "option\\trmack1.dll"}));
    // The archive holds each picture byte for byte as it was chosen.
    EXPECT_EQ(reader.readEntry("option\\2.JPG"), testsupport::readAll(end));
    EXPECT_EQ(reader.readEntry("option\\1.png"), testsupport::readAll(start));

    folio::BuildSettings settings = m.gatherBuildSettings();
    EXPECT_TRUE(settings.before.show);
    EXPECT_EQ(settings.before.file, start);
    // The PNG's choice disabled and unticked the before fade, which is why fadeIn stays false.
    EXPECT_FALSE(settings.before.fadeIn);  // a PNG never fades
    EXPECT_TRUE(settings.after.fadeIn);
    EXPECT_TRUE(settings.after.waitForClick);
    EXPECT_FALSE(settings.after.closeAfterSeconds);
    EXPECT_EQ(settings.after.seconds, "3");
}

}  // namespace
