// The viewer's texts: every text exists in both languages, and the language follows the
// user's interface language.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "viewer/viewer_texts.h"

using folio::viewer::Language;
using folio::viewer::Text;

// The number of %d in a text; any other conversion fails the test (the forms are filled
// with ints only).
static int conversions(const std::string& s) {
    int n = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '%') {
            EXPECT_TRUE(i + 1 < s.size() && s[i + 1] == 'd') << s;
            ++n;
            ++i;
        }
    return n;
}

TEST(ViewerTexts, EveryTextExistsInBothLanguages) {
    std::set<std::string> english, chinese;
    for (int i = 0; i < static_cast<int>(Text::Count); ++i) {
        auto id = static_cast<Text>(i);
        std::string en(folio::viewer::textIn(Language::English, id));
        std::string zh(folio::viewer::textIn(Language::Chinese, id));
        SCOPED_TRACE(en);
        EXPECT_FALSE(en.empty()) << "text " << i;
        EXPECT_FALSE(zh.empty()) << "text " << i;
        EXPECT_NE(en, zh);
        // English is plain ASCII; the Chinese has Chinese characters (UTF-8 lead bytes).
        for (unsigned char c : en) EXPECT_LT(c, 0x80);
        bool han = false;
        for (unsigned char c : zh) han = han || (c >= 0xE4 && c <= 0xE9);
        EXPECT_TRUE(han) << zh;
        // No two texts alike: a copied line would show one caption for two commands.
        EXPECT_TRUE(english.insert(en).second) << en;
        EXPECT_TRUE(chinese.insert(zh).second) << zh;
        // A printf form takes the same numbers in both languages, and only %d.
        EXPECT_EQ(conversions(en), conversions(zh)) << zh;
    }
    EXPECT_TRUE(folio::viewer::textIn(Language::English, Text::Count).empty());
}

TEST(ViewerTexts, ChineseForEveryChineseInterfaceLanguageOnly) {
    struct Case {
        unsigned langId;
        Language language;
    };
    const Case cases[] = {
        {0x0804, Language::Chinese},  // mainland
        {0x0404, Language::Chinese},  // Taiwan
        {0x0C04, Language::Chinese},  // Hong Kong
        {0x1004, Language::Chinese},  // Singapore
        {0x0409, Language::English},
        {0x0411, Language::English},  // Japanese: English texts
        {0x0412, Language::English},  // Korean
        {0x0000, Language::English},
    };
    for (const auto& c : cases) EXPECT_EQ(folio::viewer::languageForLangId(c.langId), c.language) << std::hex << c.langId;
}

TEST(ViewerTexts, LanguageTags) {
    struct Case {
        const char* tag;
        bool known;
        Language language;
    };
    const Case cases[] = {
        {"zh", true, Language::Chinese},   {"zh-CN", true, Language::Chinese}, {"ZH_tw", true, Language::Chinese},
        {"en", true, Language::English},   {"en-US", true, Language::English}, {"", false, Language::English},
        {"fr", false, Language::English},  {"zhx", false, Language::English},
    };
    for (const auto& c : cases) {
        Language got = Language::English;
        if (c.known) got = Language::Chinese == c.language ? Language::English : Language::Chinese;  // must be overwritten
        EXPECT_EQ(folio::viewer::languageFromTag(c.tag, &got), c.known) << c.tag;
        if (c.known) {
            EXPECT_EQ(got, c.language) << c.tag;
        }
    }
}
