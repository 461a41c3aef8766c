// The viewer's About box: reached by F1, the toolbar's "?" button and the right-click menu,
// it names the product, its licence, the libraries it contains and where its source is to
// be had, in the reader's language. The test stands in for the person: it presses the keys
// and the button, reads the box and closes it.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/output_builder.h"
#include "platform/product.h"
#include "platform/text.h"
#include "support/gui_support.h"
#include "support/viewer_support.h"

using namespace viewersupport;
using testsupport::ScratchFolder;

namespace {

bool contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

TEST(ViewerAbout, NamesLicenceLibrariesAndSourceFromEveryEntry) {
    struct Case {
        const wchar_t* language;
        const wchar_t* title;
        std::vector<std::wstring> parts;  // besides the name, version and web site
    };
    const Case cases[] = {
        {L"zh", L"关于", {L"阅读器", L"GNU AGPL 3.0 或更高版本", L"MuPDF（AGPL）", L"源代码：", L"发布者也必须"}},
        {L"en", L"About", {L"viewer", L"GNU AGPL 3.0 or later", L"MuPDF (AGPL)", L"Source code:", L"publisher who gave you"}},
    };
    const std::vector<std::wstring> common = {folio::widen(folio::product::kName), folio::widen(folio::product::kVersion),
                                              folio::widen(folio::product::kWebSite), L"FreeType", L"jbig2dec",
                                              L"OpenJPEG", L"libjpeg-turbo", L"zlib"};
    ScratchFolder dir("about");
    auto output = buildOutput(kFixtures / L"pages12.pdf", dir.path() / L"about.exe",
                              [](folio::BuildSettings& s) { s.viewer.contextMenu = true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(folio::narrow(c.language));
        RunningViewer viewer(output, c.language);
        ASSERT_TRUE(viewer.ok());
        HWND button = nullptr;
        for (HWND h : childrenOf(viewer.frame))
            if (className(h) == L"Button" && windowText(h) == L"?") button = h;
        ASSERT_TRUE(button);
        enum class Way { F1, Button };
        for (Way way : {Way::F1, Way::Button}) {
            SCOPED_TRACE(way == Way::F1 ? "F1" : "? button");
            if (way == Way::F1) pressKeys(viewer.frame, {VK_F1});
            else PostMessageW(button, BM_CLICK, 0, 0);
            HWND box = waitForMessageBox(GetProcessId(viewer.process()));
            ASSERT_TRUE(box);
            EXPECT_EQ(windowText(box), c.title);
            std::wstring shown = windowText(GetDlgItem(box, 0xFFFF));
            for (const auto& part : common) EXPECT_TRUE(contains(shown, part)) << folio::narrow(part) << " in " << folio::narrow(shown);
            for (const auto& part : c.parts) EXPECT_TRUE(contains(shown, part)) << folio::narrow(part) << " in " << folio::narrow(shown);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(waitFor([&] { return !IsWindow(box); }));
        }

        // The right-click menu (allowed for this output) has the item just above Print's,
        // the last: Up, Up and Enter choose it.
        POINT at{50, 50};
        ClientToScreen(viewer.canvas, &at);
        PostMessageW(viewer.canvas, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer.canvas), MAKELPARAM(at.x, at.y));
        HWND popup = waitForChild([] { return FindWindowW(L"#32768", nullptr); });
        ASSERT_TRUE(popup);
        pressKeys(popup, {VK_UP, VK_UP, VK_RETURN});
        HWND box = waitForMessageBox(GetProcessId(viewer.process()));
        ASSERT_TRUE(box);
        EXPECT_EQ(windowText(box), c.title);
        EXPECT_TRUE(contains(windowText(GetDlgItem(box, 0xFFFF)), folio::widen(folio::product::kWebSite)));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(box); }));
    }
}

}  // namespace
