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
        dialog_ = std::make_unique<TForm2>(*main_);
        main_->show();
        main_->currentSourcePath = scratch_.path() / "Annual Report.final.pdf";
        main_->currentOutputPath = scratch_.path() / "Annual Report.final.exe";
        testsupport::writePdfLike(main_->currentSourcePath, 2048, 3);
    }
    void TearDown() override {
        dialog_.reset();
        forms::application().setMainForm(nullptr);
        main_.reset();
    }
    // The viewer's option file of an output built now, as text in the system code page.
    std::vector<std::string> viewerOptionLines() {
        dialog_->progress.cancel = false;
        dialog_->showModal();
        folio::ContainerReader reader(main_->currentOutputPath);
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
    EXPECT_EQ(main_->GroupBox3.text(), "选项：");
    EXPECT_EQ(main_->Label6.text(), "应用标题：");
    EXPECT_EQ(main_->Edit23.text(), "-为您提供有用的知识");
    EXPECT_EQ(main_->Edit24.text(), folio::product::kWebSite);
    for (auto* box : {&main_->CheckBox19, &main_->CheckBox26, &main_->CheckBox29, &main_->CheckBox3})
        EXPECT_FALSE(box->checked()) << box->text();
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
        main_->CheckBox19.setChecked(c.fileName);
        main_->CheckBox26.setChecked(c.fullScreen);
        main_->CheckBox29.setChecked(c.contextMenu);
        main_->CheckBox3.setChecked(c.web);
        main_->Edit23.setText(c.title);
        main_->Edit24.setText(c.address);
        EXPECT_EQ(viewerOptionLines(), c.lines);
    }
}

}  // namespace
