// The shared text rules where their callers used to differ: the option file reader, the
// seconds edits and the number boxes now read numbers alike, and the source list and the
// picture checks take extensions alike.
#include <optional>

#include "platform/text_rules.h"
#include "test_support.h"

namespace folio {
namespace {

TEST(TextRules, WholeNumbersWhereTheOldReadersDisagreed) {
    struct Case { const char* text; std::optional<int> value; };
    const Case cases[] = {
        {"000000000000042", 42},  // typed leading zeros are digits like any other
        {"-000000000002147483648", -2147483647 - 1},
        {"\t7\t", 7},
        {"-0", 0},
        {"+-5", std::nullopt},  // one sign only
        {"--5", std::nullopt},
        {"- 5", std::nullopt},
        {"5-", std::nullopt},
        {"1,000", std::nullopt},
        {"\v5", std::nullopt},  // blanks are spaces and tabs only
        {"٣", std::nullopt},    // digits of other scripts are not 0 to 9
    };
    for (const Case& c : cases) EXPECT_EQ(readWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextRules, UpperExtensionOfNamesAndPaths) {
    struct Case { const char* path; const char* extension; };
    const Case cases[] = {
        {"a.b.pDf", ".PDF"},
        {"x.", "."},
        {".hidden", ".HIDDEN"},
        {"C:\\a.png\\noext", ""},  // the dot stands in a folder's name
        {"/a.b/c", ""},
        {"c:name.txt", ".TXT"},
        {"c:.", "."},
        {"文档.Pdf", ".PDF"},
        {"x.文档", ".文档"},  // only a to z change
    };
    for (const Case& c : cases) EXPECT_EQ(UpperExtension(c.path), c.extension) << c.path;
}

}  // namespace
}  // namespace folio
