// The viewer's lookup of fonts a document names without embedding them, against the test
// prefix: a Chinese font file placed in the prefix's fonts folder and listed in the
// registry the way Windows lists SimSun and SimHei.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text.h"
#include "viewer/windows_fonts_win.h"

namespace fs = std::filesystem;
using folio::viewer::CjkOrdering;
using folio::viewer::FontFile;

namespace {

constexpr const wchar_t* kFontsKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// Any TrueType collection does: the lookup goes by the registry's names, not the file's.
const fs::path kSystemFont = L"Z:\\usr\\share\\fonts\\truetype\\wqy\\wqy-microhei.ttc";

fs::path fontsFolder() {
    wchar_t buffer[MAX_PATH] = {};
    EXPECT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, 0, buffer)));
    return buffer;
}

// Two font files in the prefix's fonts folder, listed in HKCU for the test's duration.
class InstalledChineseFonts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kSystemFont)) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
        fs::create_directories(fontsFolder());
        for (const auto& [value, file] : kEntries) {
            fs::copy_file(kSystemFont, fontsFolder() / file, fs::copy_options::overwrite_existing);
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kFontsKey, value, REG_SZ, file,
                                      static_cast<DWORD>((wcslen(file) + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        }
    }
    void TearDown() override {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kFontsKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            for (const auto& entry : kEntries) RegDeleteValueW(key, entry.first);
            RegCloseKey(key);
        }
        std::error_code ec;
        for (const auto& entry : kEntries) fs::remove(fontsFolder() / entry.second, ec);
    }
    std::string fileOf(const wchar_t* name) const { return folio::narrow((fontsFolder() / name).wstring()); }

    static constexpr std::pair<const wchar_t*, const wchar_t*> kEntries[] = {
        {L"SimSun & NSimSun (TrueType)", L"folio-test-simsun.ttc"},
        {L"SimHei (TrueType)", L"folio-test-simhei.ttc"},
    };
};

TEST_F(InstalledChineseFonts, NamesADocumentUsesFindTheFileInTheFontsFolder) {
    folio::viewer::FontTable fonts = folio::viewer::readInstalledFonts();
    const std::string simsun = fileOf(L"folio-test-simsun.ttc"), simhei = fileOf(L"folio-test-simhei.ttc");
    struct Case {
        const char* name;
        std::string file;
        int index;
    };
    const Case cases[] = {
        {"SimSun", simsun, 0},
        {"NSimSun", simsun, 1},                 // the second face of the collection
        {"BCDEFG+SimSun,Bold", simsun, 0},      // subset prefix and style suffix
        {"宋体", simsun, 0},                     // the Chinese name, UTF-8
        {"\xCB\xCE\xCC\xE5", simsun, 0},        // the same name in GBK, as many PDFs carry it
        {"黑体", simhei, 0},
        {"SimHei-Regular", simhei, 0},
        {"微软雅黑", simhei, 0},                 // Microsoft YaHei is missing: SimHei stands in
        {"楷体_GB2312", simsun, 0},              // no KaiTi here: SimSun
        {"STSong-Light", simsun, 0},            // Adobe's CMap font name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FontFile> found = folio::viewer::fontFilesFor(fonts, c.name, false, false);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front().path, c.file);
        EXPECT_EQ(found.front().index, c.index);
        std::ifstream in(folio::pathFromUtf8(found.front().path), std::ios::binary);
        char tag[4] = {};
        in.read(tag, 4);
        EXPECT_EQ(std::string(tag, 4), "ttcf") << "the file is there and is a font collection";
    }
    EXPECT_TRUE(folio::viewer::fontFilesFor(fonts, "NoSuchFace", false, false).empty());
}

TEST_F(InstalledChineseFonts, ChineseTextWithAnUnknownFontNameGetsTheUsualFaceOfItsStyle) {
    folio::viewer::FontTable fonts = folio::viewer::readInstalledFonts();
    struct Case {
        const char* name;
        bool serif;
        std::string file;
    };
    const Case cases[] = {
        {"", true, fileOf(L"folio-test-simsun.ttc")},
        {"UnknownSong", true, fileOf(L"folio-test-simsun.ttc")},
        {"UnknownHei", false, fileOf(L"folio-test-simhei.ttc")},  // sans serif: YaHei, else SimHei
        {"黑体", true, fileOf(L"folio-test-simhei.ttc")},          // a known name wins over the style
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = folio::viewer::cjkFontFilesFor(fonts, c.name, static_cast<int>(CjkOrdering::Gb), c.serif);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front().path, c.file);
    }
    // Japanese text does not take a Chinese face.
    EXPECT_TRUE(folio::viewer::cjkFontFilesFor(fonts, "", static_cast<int>(CjkOrdering::Japan), true).empty());
}

}  // namespace

namespace {

std::vector<char> fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Faces found by the script they cover, whatever their names: the only Chinese font of the
// test system is WenQuanYi, which no table of Chinese font names lists.
TEST(ScriptFonts, ChineseFacesAreFoundByWhatTheyCoverAndTheirDataReadFromWindows) {
    if (!fs::exists(kSystemFont)) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    std::vector<std::string> faces = folio::viewer::facesCoveringScript(static_cast<int>(CjkOrdering::Gb));
    ASSERT_FALSE(faces.empty());
    bool wenQuanYi = false;
    for (const auto& face : faces) {
        EXPECT_NE(face.front(), '@') << "no vertical-writing faces";
        wenQuanYi = wenQuanYi || face.find("WenQuanYi") != std::string::npos;
    }
    EXPECT_TRUE(wenQuanYi);

    // The font data as GDI holds it is the whole collection file, with each face's index.
    std::vector<char> file = fileBytes(kSystemFont);
    struct Case {
        const char* face;
        int index;
    };
    for (Case c : {Case{"WenQuanYi Micro Hei", 0}, Case{"WenQuanYi Micro Hei Mono", 1}}) {
        SCOPED_TRACE(c.face);
        std::vector<unsigned char> data;
        int index = -1;
        ASSERT_TRUE(folio::viewer::fontDataOfFace(c.face, &data, &index));
        EXPECT_EQ(index, c.index);
        ASSERT_EQ(data.size(), file.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin(),
                               [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }));
    }
    std::vector<unsigned char> none;
    int index = 0;
    EXPECT_FALSE(folio::viewer::fontDataOfFace("Folio No Such Face", &none, &index));
}
