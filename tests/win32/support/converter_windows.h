#pragma once
// The converter's windows as start-up makes them: the main window, the progress dialog, the
// failure log and the folder scan dialog, wired to each other and shown; torn down in the
// reverse order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "convert/failure_log_win.h"
#include "convert/workcompress_win.h"
#include "sources/folder_scan_win.h"

namespace testsupport {

// The main window alone, made and shown as the application's main form.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        main_ = std::make_unique<TForm1>();
        forms::application().setMainForm(main_.get());
        main_->show();
    }
    void TearDown() override {
        forms::application().setMainForm(nullptr);
        main_.reset();
    }

    std::unique_ptr<TForm1> main_;
};

class ConverterWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        main_ = std::make_unique<TForm1>();
        forms::application().setMainForm(main_.get());
        progress_ = std::make_unique<TForm2>();
        log_ = std::make_unique<TForm7>();
        scan_ = std::make_unique<TForm8>();
        main_->convertPage.Form2 = progress_.get();
        main_->convertPage.Form7 = log_.get();
        main_->convertPage.sources.Form8 = scan_.get();
        main_->show();
    }
    void TearDown() override {
        scan_.reset();
        log_.reset();
        progress_.reset();
        forms::application().setMainForm(nullptr);
        main_.reset();
    }

    // The source list's rows, top to bottom.
    std::vector<std::string> rows() const {
        std::vector<std::string> list;
        for (int i = 0; i < main_->convertPage.sources.ListView1.itemCount(); ++i) list.push_back(main_->convertPage.sources.ListView1.itemText(i));
        return list;
    }

    std::unique_ptr<TForm1> main_;
    std::unique_ptr<TForm2> progress_;
    std::unique_ptr<TForm7> log_;
    std::unique_ptr<TForm8> scan_;
};

}  // namespace testsupport
