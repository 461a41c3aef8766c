// Documents with Chinese names, as a Linux desktop names them (UTF-8 on disk, made by the
// build, not through Windows), listed by the folder commands of the Convert page and
// converted. The converter runs as a simplified Chinese system here, as scripts/run.sh
// starts it; the names must reach the list, the outputs and the viewer's title intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "format/container_reader.h"
#include "convert/failure_log_win.h"
#include "convert/workcompress_win.h"
#include "forms/scripted_dialogs.h"
#include "sources/folder_scan_win.h"
#include "support/converter_windows.h"
#include "support/gui_support.h"

namespace {

namespace fs = std::filesystem;

// The fixture tree: 中文文档\年度报告.pdf and 中文文档\子目录\说明书.pdf.
const fs::path kFolder = fs::path(FOLIO_CHINESE_NAMES) / L"中文文档";
const fs::path kReport = kFolder / L"年度报告.pdf";
const fs::path kManual = kFolder / L"子目录" / L"说明书.pdf";

std::string u8(const fs::path& path) { return folio::utf8FromPath(path); }

// The names Windows lists in a folder, as the program sees them.
std::vector<std::wstring> namesIn(const fs::path& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::string inCodePage936(const std::wstring& text) {
    const int n = WideCharToMultiByte(936, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(936, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

class ChineseFileNames : public testsupport::ConverterWindowsTest {
protected:
    void SetUp() override {
        // Without it Wine would convert the names with another locale, and this test would
        // not see what the user of scripts/run.sh sees.
        ASSERT_EQ(GetACP(), 936u) << "run under LC_ALL=zh_CN.UTF-8, as scripts/run.sh starts the converter";
        ConverterWindowsTest::SetUp();
    }

    testsupport::ScratchFolder scratch_{"chinese-names"};
    forms::ScriptedDialogs user_;
};

TEST_F(ChineseFileNames, BothFolderCommandsListThemAndTheyAreConvertedUnderTheirNames) {
    // The folder as Windows lists it: the first thing that goes wrong without the locale.
    ASSERT_EQ(namesIn(kFolder), (std::vector<std::wstring>{L"子目录", L"年度报告.pdf"}))
        << "is the locale zh_CN.UTF-8 generated? (scripts/install-deps.sh)";

    // The folder itself, then the whole tree: the report is listed once.
    user_.folderAnswers.push_back(kFolder);
    testsupport::click(main_->convertPage.sources.bitb2);
    EXPECT_EQ(rows(), std::vector<std::string>{u8(kReport)});
    user_.folderAnswers.push_back(kFolder);
    testsupport::click(main_->convertPage.sources.BitBtn9);
    ASSERT_EQ(rows(), (std::vector<std::string>{u8(kReport), u8(kManual)}));

    const fs::path output = scratch_.path() / L"输出";
    fs::create_directories(output);
    main_->convertPage.Edit2.setText(u8(output) + "\\");
    main_->convertPage.options.CheckBox19.setChecked(true);  // the document's name leads the viewer's title
    testsupport::click(main_->convertPage.Button1);
    EXPECT_EQ(user_.messages, std::vector<std::string>{"Convert finished!"});
    EXPECT_FALSE(log_->visible());
    ASSERT_EQ(namesIn(output), (std::vector<std::wstring>{L"年度报告.exe", L"说明书.exe"}));

    const struct {
        fs::path source;
        std::wstring name;
    } documents[] = {{kReport, L"年度报告"}, {kManual, L"说明书"}};
    for (const auto& d : documents) {
        SCOPED_TRACE(u8(d.source));
        folio::ContainerReader reader(output / (d.name + L".exe"));
        ASSERT_TRUE(reader.ok()) << reader.error();
        const fs::path restored = scratch_.path() / "restored.pdf";
        ASSERT_TRUE(reader.restoreDocument(restored));
        EXPECT_EQ(testsupport::readAll(restored), testsupport::readAll(d.source));
        // The title line of the viewer's option file, in the code page the viewer reads.
        auto options = reader.readEntry("option\\winoptions.dll");
        ASSERT_TRUE(options.has_value());
        const std::string text(options->begin(), options->end());
        EXPECT_EQ(text.substr(0, text.find("\r\n")), inCodePage936(d.name + L"-为您提供有用的知识"));
    }
}

}  // namespace
