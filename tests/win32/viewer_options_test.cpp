// The options group of the Convert page as the outputs see it: the title line and the
// flags of the viewer's option file in a real Output EXE.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "platform/product.h"
#include "format/container_reader.h"
#include "convert/workcompress_win.h"
#include "support/gui_support.h"

namespace {

namespace fs = std::filesystem;

class ViewerOptionsTest : public testing::Test {
protected:
    void SetUp() override {
        main_ = std::make_unique<TForm1>();
        forms::application().setMainForm(main_.get());
        dialog_ = std::make_unique<TForm2>();
        main_->show();
        main_->convertPage.currentSourcePath = scratch_.path() / "Annual Report.final.pdf";
        main_->convertPage.currentOutputPath = scratch_.path() / "Annual Report.final.exe";
        testsupport::writePdfLike(main_->convertPage.currentSourcePath, 2048, 3);
    }
    void TearDown() override {
        dialog_.reset();
        forms::application().setMainForm(nullptr);
        main_.reset();
    }
    // The viewer's option file of an output built now, as text in the system code page.
    std::vector<std::string> viewerOptionLines() {
        dialog_->run(main_->convertPage.currentRequest());
        folio::ContainerReader reader(main_->convertPage.currentOutputPath);
        EXPECT_TRUE(reader.ok()) << reader.error();
        auto bytes = reader.readEntry("option\\winoptions.dll");
        if (!bytes) return {};
        std::string text = folio::fromAnsi(std::string(bytes->begin(), bytes->end()));
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    testsupport::ScratchFolder scratch_{"viewer-options"};
    std::unique_ptr<TForm1> main_;
    std::unique_ptr<TForm2> dialog_;
};

TEST_F(ViewerOptionsTest, StartsWithItsDefaults) {
    EXPECT_EQ(main_->convertPage.GroupBox3.text(), "选项：");
    EXPECT_EQ(main_->convertPage.options.Label6.text(), "应用标题：");
    EXPECT_EQ(main_->convertPage.options.Edit23.text(), "-为您提供有用的知识");
    EXPECT_EQ(main_->convertPage.options.Edit24.text(), folio::product::kWebSite);
    for (auto* box : {&main_->convertPage.options.CheckBox19, &main_->convertPage.options.CheckBox26, &main_->convertPage.options.CheckBox29, &main_->convertPage.options.CheckBox3})
        EXPECT_FALSE(box->checked()) << box->text();
}

// Where a control lies inside the options group, in device pixels.
RECT inGroup(const TForm1& form, const forms::Control& control) {
    RECT r;
    GetWindowRect(control.hwnd(), &r);
    MapWindowPoints(nullptr, form.convertPage.GroupBox3.hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The width the control's caption takes in the control's own font.
int captionWidth(const forms::Control& control) {
    std::wstring caption = folio::widen(control.text());
    forms::WindowDC dc(control.hwnd());
    HGDIOBJ old = SelectObject(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(control.hwnd(), WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &size);
    SelectObject(dc.get(), old);
    return size.cx;
}

TEST_F(ViewerOptionsTest, TheTitleRowHoldsItsLabelTheFileNameBoxAndTheTitleSideBySide) {
    TForm1& f = *main_;
    RECT group;
    GetClientRect(f.convertPage.GroupBox3.hwnd(), &group);
    const RECT label = inGroup(f, f.convertPage.options.Label6), box = inGroup(f, f.convertPage.options.CheckBox19), title = inGroup(f, f.convertPage.options.Edit23);
    // Left to right, none over another, all inside the group.
    EXPECT_GE(label.left, 0);
    EXPECT_LE(label.right, box.left);
    EXPECT_LE(box.right, title.left);
    EXPECT_LE(title.right, group.right);
    // One row: the label's and the box's middles lie within the title edit's height.
    for (const RECT& r : {label, box}) {
        const LONG middle = (r.top + r.bottom) / 2;
        EXPECT_GT(middle, title.top);
        EXPECT_LT(middle, title.bottom);
    }
    // The title still takes most of the row.
    EXPECT_GE(title.right - title.left, (group.right - group.left) * 6 / 10);

    // Every check box of the group shows its whole caption beside its box, and no two
    // controls of the group cover one another.
    const int boxSide = GetSystemMetrics(SM_CXMENUCHECK);
    for (const forms::CheckBox* check : {&f.convertPage.options.CheckBox19, &f.convertPage.options.CheckBox26, &f.convertPage.options.CheckBox29, &f.convertPage.options.CheckBox3}) {
        const RECT r = inGroup(f, *check);
        EXPECT_GE(r.right - r.left, boxSide + 4 + captionWidth(*check)) << check->text();
        EXPECT_LE(r.right, group.right) << check->text();
    }
    const forms::Control* controls[] = {&f.convertPage.options.Label6, &f.convertPage.options.CheckBox19, &f.convertPage.options.Edit23, &f.convertPage.options.CheckBox26,
                                        &f.convertPage.options.CheckBox29, &f.convertPage.options.CheckBox3, &f.convertPage.options.Edit24};
    for (const forms::Control* a : controls)
        for (const forms::Control* b : controls) {
            if (a >= b) continue;
            RECT ra = inGroup(f, *a), rb = inGroup(f, *b), both;
            EXPECT_FALSE(IntersectRect(&both, &ra, &rb)) << a->text() << " / " << b->text();
        }
}

TEST_F(ViewerOptionsTest, TheOptionFileCarriesTheTitleAndTheFlags) {
    // What the code page cannot hold comes back as '?', in the expectation as in the file.
    auto asStored = [](const std::string& text) { return folio::fromAnsi(folio::toAnsi(text)); };
    struct Case {
        const char* name;
        bool fileName, fullScreen, contextMenu, web;
        std::string title, address;
        std::vector<std::string> lines;
    } cases[] = {
        {"file name before the default title", true, false, false, false, "-为您提供有用的知识", "https://x.example/",
         {asStored("Annual Report.final-为您提供有用的知识"), "0", "2", "https://x.example/", "2", "2"}},
        {"default title alone", false, true, false, true, "-为您提供有用的知识", "https://x.example/",
         {asStored("-为您提供有用的知识"), "0", "1", "https://x.example/", "1", "2"}},
        {"file name alone", true, false, true, true, "", "", {"Annual Report.final", "0", "1", "", "2", "1"}},
        {"nothing", false, true, true, false, "", "not a URL", {"", "0", "2", "not a URL", "1", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main_->convertPage.options.CheckBox19.setChecked(c.fileName);
        main_->convertPage.options.CheckBox26.setChecked(c.fullScreen);
        main_->convertPage.options.CheckBox29.setChecked(c.contextMenu);
        main_->convertPage.options.CheckBox3.setChecked(c.web);
        main_->convertPage.options.Edit23.setText(c.title);
        main_->convertPage.options.Edit24.setText(c.address);
        EXPECT_EQ(viewerOptionLines(), c.lines);
    }
}

}  // namespace
