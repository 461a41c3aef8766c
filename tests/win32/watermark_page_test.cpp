// The Watermark page: its controls as the user meets them, the dialogs behind its buttons,
// the repairs of its number boxes, the image refresh, and what the outputs carry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "format/container_reader.h"
#include "format/option_files.h"
#include "convert/workcompress_win.h"
#include "forms/scripted_dialogs.h"
#include "support/converter_windows.h"
#include "support/gui_support.h"

namespace {

// Drives the Watermark tab of the main window through its real Win32 controls and scripted
// dialogs. The tests check the start-up state, key filtering, the repairs made when a box loses
// focus, image choice and refresh, the font and colour dialogs, and the option lines written into
// built outputs. WatermarkPageTest switches to the tab before each test. It holds a
// ScriptedDialogs whose queued answers the page's file, font and colour dialogs take in order,
// while the requests and messages are recorded for checking. WatermarkOutputTest adds a scratch
// source document and a progress dialog. Its build() runs a conversion and reads back the entry
// names, the watermark option lines and any packed image.
const std::filesystem::path kData = folio::pathFromUtf8(FOLIO_TEST_DATA) / "watermark";
const std::filesystem::path kJpeg = kData / "mark.jpg";            // 37 x 23
const std::filesystem::path kPngNamedJpg = kData / "png-named.jpg";  // a PNG, whatever its name says

constexpr COLORREF kTeal = RGB(0x00, 0x80, 0x80);
constexpr COLORREF kYellow = RGB(0xFF, 0xFF, 0x00);

class WatermarkPageTest : public testsupport::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        main_->PageControl1.setActivePage(main_->TabSheet11);
    }
    // Typing as the keyboard delivers it: one WM_CHAR per character.
    static void type(forms::Edit& edit, const std::wstring& keys) {
        // Each character goes through the edit's own WM_CHAR handling with a zero lParam, so any
        // filtering the page puts on keystrokes applies exactly as for real typing.
        for (wchar_t c : keys) SendMessageW(edit.hwnd(), WM_CHAR, c, 0);
    }
    // Leaves `edit` the way the user does: the focus moves on to another control.
    void leave(forms::Edit& edit) {
        // Focusing the box first makes the following focus change a real loss of focus, which is
        // when the page repairs the text. Edit31 is never one of the boxes passed in, so the focus
        // really moves.
        edit.setFocus();
        main_->watermarkPage.Edit31.setFocus();
    }

    forms::ScriptedDialogs user_;
};

TEST_F(WatermarkPageTest, StartsAsDesigned) {
    TForm1& f = *main_;
    EXPECT_TRUE(f.watermarkPage.RadioButton16.checked());
    EXPECT_FALSE(f.watermarkPage.RadioButton14.checked());
    EXPECT_FALSE(f.watermarkPage.RadioButton15.checked());
    EXPECT_TRUE(f.watermarkPage.RadioButton21.checked());
    EXPECT_EQ(f.watermarkPage.Edit32.text(), "请在这里输入你的水印！");
    EXPECT_EQ(f.watermarkPage.Edit32.color(), kYellow);
    const forms::FontChoice font = f.watermarkPage.Edit32.textFont();
    EXPECT_EQ(font.face, "宋体");
    EXPECT_EQ(font.height, -16);
    EXPECT_TRUE(font.bold);
    EXPECT_EQ(font.color, kTeal);
    EXPECT_EQ(font.charset, 134);
    EXPECT_EQ(f.watermarkPage.ComboBox1.items(), (std::vector<std::string>{"左", "中", "右"}));
    EXPECT_EQ(f.watermarkPage.ComboBox2.items(), (std::vector<std::string>{"顶", "中", "底"}));
    for (const forms::UpDown* upDown : {&f.watermarkPage.UpDown10, &f.watermarkPage.UpDown11}) {
        EXPECT_EQ(upDown->min(), 0);
        EXPECT_EQ(upDown->max(), 10000);
    }
    for (const forms::UpDown* upDown : {&f.watermarkPage.UpDown14, &f.watermarkPage.UpDown15}) {
        EXPECT_EQ(upDown->min(), 0);
        EXPECT_EQ(upDown->max(), 32767);
    }
    // Start-up presses the load button, whose refresh finds no stored image.
    EXPECT_EQ(f.watermarkPage.Edit37.text(), "Please click right button to select a image file->");
    EXPECT_TRUE(f.watermarkPage.Edit37.readOnly());
    EXPECT_EQ(f.watermarkPage.Label60.text(), "Width: 0");
    EXPECT_EQ(f.watermarkPage.Label61.text(), "Height: 0");
    EXPECT_FALSE(f.watermarkPage.TrackBar1.visible());
    EXPECT_FALSE(f.watermarkPage.Label70.visible());
    EXPECT_FALSE(f.watermarkPage.Label71.visible());
    EXPECT_EQ(f.watermarkPage.TrackBar1.position(), 0);
    EXPECT_EQ(f.watermarkPage.TrackBar1.max(), 100);
    for (const forms::Control* c : {&f.watermarkPage.Button10, &f.watermarkPage.Button11, &f.watermarkPage.Button12}) EXPECT_TRUE(c->visible());

    // What the controls hold at first is what the outputs got before the page existed.
    folio::WatermarkSettings read = f.gatherBuildSettings().watermark;
    folio::WatermarkSettings initial = folio::initialBuildSettings().watermark;
    read.kind = initial.kind = folio::WatermarkKind::Text;
    // The starting kind is the no-watermark one, which writes a single "0" line (see the output
    // tests). Both kinds are forced to Text so that the comparison covers every text field rather
    // than two identical one-line results.
    EXPECT_EQ(folio::watermarkOptionLines(read, false, 936), folio::watermarkOptionLines(initial, false, 936));
}

TEST_F(WatermarkPageTest, NumberBoxesTakeOnlyDigitsBackspaceAndEnter) {
    WatermarkPage& f = main_->watermarkPage;
    for (forms::Edit* edit : {&f.Edit33, &f.Edit34, &f.Edit35, &f.Edit36, &f.Edit38, &f.Edit39}) {
        edit->setText("");
        // The literal is split before "4" because a hex escape takes every following hex digit:
        // written together, \x4E004 would be one escape, not an ideograph followed by a digit.
        // Only 1, 2, 3 and 4 survive the filter.
        type(*edit, L"1a-2 .3\x4E00" L"4");
        EXPECT_EQ(edit->text(), "1234");
        // Backspace is let through and deletes the last digit, so "1234" becomes "123".
        type(*edit, L"\b");
        EXPECT_EQ(edit->text(), "123");
    }
    // The text box of the watermark takes anything.
    f.Edit32.setText("");
    type(f.Edit32, L"a-1");
    EXPECT_EQ(f.Edit32.text(), "a-1");
}

TEST_F(WatermarkPageTest, BoxesAreRepairedWhenLeft) {
    WatermarkPage& f = main_->watermarkPage;
    struct Case {
        forms::Edit* edit;
        const char* typed;
        const char* shown;
    };
    // Each case types into a box and then leaves it. The clamp to 10000 matches UpDown10's maximum
    // set at start-up, while an unreadable overflow becomes 0 rather than the maximum. Empty
    // Edit35 and Edit36 become 60. Edit38 and Edit39 keep what was typed, even when empty or out
    // of range.
    const Case cases[] = {
        {&f.Edit33, "12000", "10000"},  // held by its up-down
        {&f.Edit33, "", "0"},
        {&f.Edit34, "0250", "250"},
        {&f.Edit34, "99999999999", "0"},  // too large to read: 0
        {&f.Edit35, "", "60"},
        {&f.Edit35, "007", "7"},
        {&f.Edit36, "", "60"},  // 60, not its starting 5
        {&f.Edit38, "40000", "40000"},  // the image position is not corrected
        {&f.Edit39, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " -> " + c.shown);
        c.edit->setText(c.typed);
        leave(*c.edit);
        EXPECT_EQ(c.edit->text(), c.shown);
    }
    // The overflow case of Edit34 left "0", and the up-down reads 0 with it rather than any
    // clamped large value.
    EXPECT_EQ(f.UpDown11.position(), 0);
    // Edit33 is typed again because the loop ended with it at "0". Leaving it at 12000 moves
    // UpDown10 to its 10000 limit along with the text.
    f.Edit33.setText("12000");
    leave(f.Edit33);
    EXPECT_EQ(f.UpDown10.position(), 10000);
}

TEST_F(WatermarkPageTest, ChoosingAnImageShowsItsSizeOrComplainsAndStillTakesThePath) {
    WatermarkPage& f = main_->watermarkPage;
    // Answers are taken in queue order. A click with nothing queued behaves as a cancelled dialog,
    // which the last part of this test relies on.
    user_.fileAnswers.push_back({kJpeg});
    f.SpeedButton1.click();
    ASSERT_EQ(user_.fileRequests.size(), 1u);
    ASSERT_EQ(user_.fileRequests[0].filters.size(), 1u);
    EXPECT_EQ(user_.fileRequests[0].filters[0].description, "JPEG Image File (*.jpg;*.jpeg)");
    EXPECT_EQ(user_.fileRequests[0].filters[0].pattern, "*.jpg;*.jpeg");
    EXPECT_TRUE(user_.messages.empty());
    EXPECT_EQ(f.Edit37.text(), folio::utf8FromPath(kJpeg));
    EXPECT_EQ(f.Label60.text(), "Width: 37");
    EXPECT_EQ(f.Label61.text(), "Height: 23");

    // Not a JPEG (a PNG with a .jpg name, a file of text): the message, the path all the same,
    // and the labels of the last good image.
    testsupport::ScratchFolder scratch("watermark-image");
    // A text file with a .jpg name is accepted by the file filter but fails the format check, like
    // the PNG named .jpg.
    const auto text = scratch.path() / "notes.jpg";
    std::ofstream(text) << "not a picture";
    // Both files go through the same path. The error message is shown, yet the path is still
    // written into Edit37, and the size labels keep the 37 x 23 of the earlier good JPEG.
    for (const auto& file : {kPngNamedJpg, text}) {
        SCOPED_TRACE(folio::utf8FromPath(file));
        user_.messages.clear();
        user_.fileAnswers.push_back({file});
        f.SpeedButton1.click();
        EXPECT_EQ(user_.messages, std::vector<std::string>{"Error Image file format!"});
        EXPECT_EQ(f.Edit37.text(), folio::utf8FromPath(file));
        EXPECT_EQ(f.Label60.text(), "Width: 37");
        EXPECT_EQ(f.Label61.text(), "Height: 23");
    }

    // Cancelled: nothing changes.
    user_.messages.clear();
    f.SpeedButton1.click();
    EXPECT_TRUE(user_.messages.empty());
    // The field still holds the last path taken, the text file, because a cancelled choice leaves
    // it untouched.
    EXPECT_EQ(f.Edit37.text(), folio::utf8FromPath(text));
}

TEST_F(WatermarkPageTest, RefreshFollowsTheStoredImage) {
    WatermarkPage& f = main_->watermarkPage;
    struct Case {
        std::filesystem::path file;
        const char* field;  // nullptr: the path stays
        const char* width;
        const char* height;
    };
    // Button11 re-reads whatever path Edit37 holds. A missing file, a non-JPEG or a folder resets
    // both the field and the labels to their empty state. A good JPEG keeps its path and shows its
    // size, so the cases alternate between good and bad to prove the labels are recomputed each
    // time.
    const Case cases[] = {
        {kJpeg, nullptr, "Width: 37", "Height: 23"},
        {kData / "gone.jpg", "Please click right button to select a image file->", "Width: 0", "Height: 0"},
        {kPngNamedJpg, "Please click right button to select a image file->", "Width: 0", "Height: 0"},
        {kJpeg, nullptr, "Width: 37", "Height: 23"},
        {kData, "Please click right button to select a image file->", "Width: 0", "Height: 0"},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(folio::utf8FromPath(c.file));
        f.Edit37.setText(folio::utf8FromPath(c.file));
        f.Button11.click();
        EXPECT_EQ(f.Edit37.text(), c.field ? c.field : folio::utf8FromPath(c.file));
        EXPECT_EQ(f.Label60.text(), c.width);
        EXPECT_EQ(f.Label61.text(), c.height);
    }
    // Refresh reports bad images silently through the field and the labels, unlike choosing
    // through SpeedButton1, which shows a message.
    EXPECT_TRUE(user_.messages.empty());
}

TEST_F(WatermarkPageTest, FontDialogKeepsItsOwnFontAndBringsItsColour) {
    WatermarkPage& f = main_->watermarkPage;
    // Red is passed as the font colour so the check below can show that the dialog's colour is
    // copied into the box's font.
    const forms::FontChoice arial{.face = "Arial", .height = -20, .charset = 0, .bold = true, .italic = true,
                                  .color = RGB(0xFF, 0, 0)};
    user_.fontAnswers.push_back(arial);
    f.BitBtn6.click();
    ASSERT_EQ(user_.fontRequests.size(), 1u);
    // The first request uses the dialog's own starting font: height -11, against the box's -16
    // checked at start-up.
    EXPECT_EQ(user_.fontRequests[0].face, "宋体");  // its own starting font, not the box's
    EXPECT_EQ(user_.fontRequests[0].height, -11);
    EXPECT_EQ(user_.fontRequests[0].charset, 134);
    EXPECT_EQ(f.Edit32.textFont(), arial);  // the colour came with the font
    // Choosing a font leaves the yellow background alone.
    EXPECT_EQ(f.Edit32.color(), kYellow);

    // The box's font colour changes elsewhere; the dialog still opens with its last font.
    user_.colorAnswers.push_back(RGB(0, 0, 0xFF));
    f.BitBtn8.click();
    f.BitBtn6.click();  // cancelled
    ASSERT_EQ(user_.fontRequests.size(), 2u);
    // The second request opens with the whole Arial choice, red included, even though the box's
    // font colour is now blue.
    EXPECT_EQ(user_.fontRequests[1], arial);
    EXPECT_EQ(f.Edit32.textFont().color, RGB(0, 0, 0xFF));
    EXPECT_EQ(f.Edit32.textFont().face, "Arial");
}

TEST_F(WatermarkPageTest, ColourDialogsOpenAtTheBoxsColours) {
    WatermarkPage& f = main_->watermarkPage;
    struct Case {
        forms::Button* button;
        std::optional<COLORREF> answer;
        COLORREF opensAt;
        COLORREF fontColor;
        COLORREF background;
    };
    const COLORREF green = RGB(0, 0xC0, 0), grey = RGB(0x80, 0x80, 0x80);
    // Traced in order: cancelling BitBtn8 keeps teal, and picking green changes only the font
    // colour. BitBtn7 opens at yellow and then sets grey as the background. The last BitBtn8 opens
    // at the green left by the second case and restores teal, so the box ends with teal text on
    // grey.
    const Case cases[] = {
        {&f.BitBtn8, std::nullopt, kTeal, kTeal, kYellow},
        {&f.BitBtn8, green, kTeal, green, kYellow},
        {&f.BitBtn7, std::nullopt, kYellow, green, kYellow},
        {&f.BitBtn7, grey, kYellow, green, grey},
        {&f.BitBtn8, kTeal, green, kTeal, grey},
    };
    for (const Case& c : cases) {
        user_.colorRequests.clear();
        user_.colorAnswers.push_back(c.answer);
        c.button->click();
        ASSERT_EQ(user_.colorRequests.size(), 1u);
        EXPECT_EQ(user_.colorRequests[0], c.opensAt);
        EXPECT_EQ(f.Edit32.textFont().color, c.fontColor);
        EXPECT_EQ(f.Edit32.color(), c.background);
    }
    // The box paints with them.
    HDC dc = GetDC(f.Edit32.hwnd());
    // WM_CTLCOLOREDIT is sent to Panel12 as the edit's parent. The handler sets the text and
    // background colours on the DC and returns the brush used to fill the box.
    HBRUSH brush = reinterpret_cast<HBRUSH>(
        SendMessageW(f.Panel12.hwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(f.Edit32.hwnd())));
    EXPECT_EQ(GetTextColor(dc), kTeal);
    EXPECT_EQ(GetBkColor(dc), grey);
    LOGBRUSH lb{};
    // Reading the brush back as a LOGBRUSH shows it was made in the background colour (grey), not
    // the default window colour.
    ASSERT_TRUE(GetObjectW(brush, sizeof lb, &lb));
    EXPECT_EQ(lb.lbColor, grey);
    ReleaseDC(f.Edit32.hwnd(), dc);
}

TEST_F(WatermarkPageTest, HiddenTransparencyFollowsItsPosition) {
    TForm1& f = *main_;
    // The track bar's range is 0 to 100. Label71 shows the position as a percentage, and the build
    // settings take the same number as imageTransparency.
    f.watermarkPage.TrackBar1.setPosition(35);
    EXPECT_EQ(f.watermarkPage.Label71.text(), "35%");
    EXPECT_EQ(f.gatherBuildSettings().watermark.imageTransparency, 35);
    // A position of 250 is clamped to the maximum of 100, and the label follows the clamped value.
    f.watermarkPage.TrackBar1.setPosition(250);  // held by the range
    EXPECT_EQ(f.watermarkPage.Label71.text(), "100%");
}

// The help describes the image watermark's controls as the page shows them: the
// transparency track bar is hidden, so the help promises no transparency.
TEST_F(WatermarkPageTest, TheHelpPromisesOnlyTheImageControlsThePageShows) {
    TForm1& f = *main_;
    // Only the image watermark section of the help page is searched, so a transparency mention in
    // the text watermark section does not count.
    const std::string image = testsupport::helpSection(testsupport::helpPageText("watermark.html"), "图像水印</h2>");
    ASSERT_FALSE(image.empty());
    EXPECT_NE(image.find("左、顶位置"), std::string::npos);
    // Without this check, a track bar whose window was never created could also report itself as
    // not visible, and the test would pass for the wrong reason.
    ASSERT_TRUE(IsWindow(f.watermarkPage.TrackBar1.hwnd()));
    // The word for transparency must appear exactly when the track bar is visible. The bar is
    // hidden, so the help must not mention it.
    EXPECT_EQ(image.find("透明度") != std::string::npos, f.watermarkPage.TrackBar1.visible()) << image;
}

TEST_F(WatermarkPageTest, ConvertCheckAsksForTheImageOnlyWhenItIsMissing) {
    TForm1& f = *main_;
    struct Case {
        forms::RadioButton* kind;
        std::filesystem::path file;
        bool missing;
    };
    // Only the image kind (RadioButton15) can report a missing image. A folder counts as missing,
    // but any existing file counts as present, even the PNG named .jpg. The format is not checked
    // here, unlike on the refresh path.
    const Case cases[] = {
        {&f.watermarkPage.RadioButton16, kData / "gone.jpg", false},
        {&f.watermarkPage.RadioButton14, kData / "gone.jpg", false},
        {&f.watermarkPage.RadioButton15, kData / "gone.jpg", true},
        {&f.watermarkPage.RadioButton15, kData, true},
        {&f.watermarkPage.RadioButton15, kPngNamedJpg, false},  // any existing file will do
        {&f.watermarkPage.RadioButton15, kJpeg, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(folio::utf8FromPath(c.file));
        c.kind->setChecked(true);
        f.watermarkPage.Edit37.setText(folio::utf8FromPath(c.file));
        EXPECT_EQ(f.watermarkPage.imageWatermarkMissing(), c.missing);
    }
    // Starting from another tab shows that showWatermarkImageField switches back to the Watermark
    // tab and puts the focus in Edit37.
    f.PageControl1.setActivePage(f.TabSheet1);
    f.showWatermarkImageField();
    EXPECT_EQ(f.PageControl1.activePage(), &f.TabSheet11);
    EXPECT_EQ(GetFocus(), f.watermarkPage.Edit37.hwnd());
}

// Output EXEs built through the progress dialog, one per kind of watermark.
class WatermarkOutputTest : public WatermarkPageTest {
protected:
    void SetUp() override {
        // The base SetUp has already switched tabs. The source is a generated document of 64 KiB
        // in the scratch folder, and the output path is set beside it so that build() knows where
        // to read.
        WatermarkPageTest::SetUp();
        dialog_ = std::make_unique<TForm2>();
        main_->convertPage.currentSourcePath = scratch_.path() / "guide.pdf";
        testsupport::writePdfLike(main_->convertPage.currentSourcePath, 64 * 1024, 3);
        main_->convertPage.currentOutputPath = scratch_.path() / "guide.exe";
    }
    void TearDown() override {
        dialog_.reset();
        WatermarkPageTest::TearDown();
    }
    struct Output {
        std::vector<std::string> names;
        std::vector<std::string> watermarkLines;
        std::vector<std::uint8_t> image;
    };
    // The reader is opened only after run() returns, so the output is expected to be fully written
    // by then. A file that cannot be read fails the test and returns an empty Output.
    Output build() {
        dialog_->run(main_->convertPage.currentRequest());
        Output out;
        folio::ContainerReader reader(main_->convertPage.currentOutputPath);
        EXPECT_TRUE(reader.ok()) << reader.error();
        if (!reader.ok()) return out;
        for (const auto& entry : reader.layout().entries) out.names.push_back(entry.name);
        auto bytes = reader.readEntry("option\\wateroptions.dll");
        EXPECT_TRUE(bytes.has_value());
        std::string text = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
        // The option file must end in CRLF. The split below then produces no empty trailing line.
        // For "0\r\n", the first find gives end 1, the line is "0", then at becomes 3, which
        // equals the size and ends the loop.
        EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") << text;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find("\r\n", at);
            // A final line without CRLF is still taken. Since at then passes the size, the loop
            // stops.
            if (end == std::string::npos) end = text.size();
            out.watermarkLines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        // The image entry is optional, so out.image stays empty for outputs that carry no picture.
        if (auto image = reader.readEntry("option\\wateroptionimage.dll")) out.image = *image;
        return out;
    }

    testsupport::ScratchFolder scratch_{"watermark-output"};
    std::unique_ptr<TForm2> dialog_;
};

// The entry names are compared as ordered vectors, so this order is part of what the tests check.
const std::vector<std::string> kWithoutImage = {"option\\winsetbrower.dll", "option\\wateroptions.dll",
                                                "option\\winoptions.dll"};

TEST_F(WatermarkOutputTest, NoWatermarkAndAMissingImageWriteOneZeroLine) {
    WatermarkPage& f = main_->watermarkPage;
    struct Case {
        forms::RadioButton* kind;
        std::filesystem::path file;
    };
    // The no-watermark kind, and the image kind with a missing file, both write the single "0"
    // line and pack no image entry.
    const Case cases[] = {{&f.RadioButton16, kJpeg}, {&f.RadioButton15, kData / "gone.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(folio::utf8FromPath(c.file));
        c.kind->setChecked(true);
        f.Edit37.setText(folio::utf8FromPath(c.file));
        Output out = build();
        EXPECT_EQ(out.names, testsupport::withCodePageEntry(kWithoutImage));
        EXPECT_EQ(out.watermarkLines, std::vector<std::string>{"0"});
    }
}

TEST_F(WatermarkOutputTest, TextWatermarkCarriesThePageValues) {
    WatermarkPage& f = main_->watermarkPage;
    f.RadioButton14.setChecked(true);
    f.Edit31.setText("");
    f.Edit32.setText("Draft copy");
    f.Edit33.setText("120");
    f.Edit34.setText("45");
    f.Edit35.setText("30");
    f.Edit36.setText("8");
    f.CheckBox28.setChecked(true);
    user_.fontAnswers.push_back(forms::FontChoice{.face = "Arial", .height = -20, .charset = 0, .bold = true,
                                                  .italic = true, .color = RGB(0xFF, 0, 0)});
    f.BitBtn6.click();
    user_.colorAnswers.push_back(RGB(0xFF, 0xFF, 0xFF));
    f.BitBtn7.click();
    // RadioButton22 is the position mode written as "1". The test later switches to RadioButton23
    // ("2") and RadioButton21 ("0") to cover all three.
    f.RadioButton22.setChecked(true);
    f.ComboBox1.setItemIndex(2);
    f.ComboBox2.setItemIndex(1);
    f.CheckBox37.setChecked(true);
    // Image settings stay out of a text watermark.
    f.Edit37.setText(folio::utf8FromPath(kJpeg));
    // Edit37 and Edit38 hold image values here, but the expected text lines contain neither the
    // path nor "7", and their count stays at 14.
    f.Edit38.setText("7");

    Output out = build();
    EXPECT_EQ(out.names, testsupport::withCodePageEntry(kWithoutImage));
    // Index by index: kind 1, Edit31, text, Edit33 to Edit36, CheckBox28, font, white background
    // from BitBtn7, position mode, CheckBox37, ComboBox1 index 2, ComboBox2 index 1.
    const std::vector<std::string> expected = {
        "1", "", "Draft copy", "120", "45", "30", "8", "1",
        "000000FFFFFFFFEC000F006000030005Arial",  // red, -20 px, 15 pt, 96 dpi, bold italic
        "00FFFFFF", "1", "1", "2", "1"};
    EXPECT_EQ(out.watermarkLines, expected);

    // The other position modes and the combo boxes' own values.
    f.RadioButton23.setChecked(true);
    f.CheckBox37.setChecked(false);
    f.ComboBox1.setItemIndex(-1);
    out = build();
    // Indices 10 to 12 are the position mode, CheckBox37 and ComboBox1. An item index of -1 (no
    // selection) is written as "-1", not replaced by a default.
    ASSERT_EQ(out.watermarkLines.size(), 14u);
    EXPECT_EQ(out.watermarkLines[10], "2");
    EXPECT_EQ(out.watermarkLines[11], "0");
    EXPECT_EQ(out.watermarkLines[12], "-1");
    f.RadioButton21.setChecked(true);
    out = build();
    ASSERT_EQ(out.watermarkLines.size(), 14u);
    EXPECT_EQ(out.watermarkLines[10], "0");
}

TEST_F(WatermarkOutputTest, ImageWatermarkPacksThePictureBeforeItsOptionFile) {
    WatermarkPage& f = main_->watermarkPage;
    // The image is chosen through SpeedButton1, as a user would, so Edit37 holds the path the
    // dialog returned.
    f.RadioButton15.setChecked(true);
    user_.fileAnswers.push_back({kJpeg});
    f.SpeedButton1.click();
    f.Edit31.setText("https://example.org/");
    f.Edit38.setText("15");
    f.Edit39.setText("40000");  // as typed: only the arrows are held
    f.TrackBar1.setPosition(0);

    Output out = build();
    // wateroptionimage.dll sits before wateroptions.dll in the entry list, which is the order the
    // test name refers to.
    EXPECT_EQ(out.names, testsupport::withCodePageEntry({"option\\winsetbrower.dll", "option\\wateroptionimage.dll",
                                                         "option\\wateroptions.dll", "option\\winoptions.dll"}));
    // The image lines are kind 2, Edit31, Edit38, Edit39 and the track bar position. The text,
    // font and colour fields are absent.
    EXPECT_EQ(out.watermarkLines, (std::vector<std::string>{"2", "https://example.org/", "15", "40000", "0"}));
    // The packed image matches the chosen file byte for byte.
    EXPECT_EQ(out.image, testsupport::readAll(kJpeg));
}

}  // namespace
