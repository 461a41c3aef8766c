// The place a reader left a document, as kept between runs: written and read back, damaged or
// hostile texts refused, the documents told apart by their identity, the list kept bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/reading_place.h"

using namespace folio::viewer;

TEST(ViewerReadingPlace, APlaceReadsBackAsItWasWritten) {
    const ReadingPlace places[] = {
        {0, 0, ZoomMode::FitWidth, 1000, 0, 0},
        {41, 2500, ZoomMode::Fixed, 1250, 90, 17},
        {999999, 10000, ZoomMode::FitPage, 100, 270, 999999999999999999ull},
    };
    for (const auto& p : places) {
        std::string text = formatReadingPlace(p);
        SCOPED_TRACE(text);
        auto back = parseReadingPlace(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->page, p.page);
        EXPECT_EQ(back->downPerMyriad, p.downPerMyriad);
        EXPECT_EQ(back->mode, p.mode);
        EXPECT_EQ(back->zoomPerMille, p.zoomPerMille);
        EXPECT_EQ(back->rotation, p.rotation);
        EXPECT_EQ(back->sequence, p.sequence);
    }
    EXPECT_EQ(formatReadingPlace({2, 500, ZoomMode::FitPage, 1000, 0, 3}), "page=3 down=500 mode=page zoom=1000 rotation=0 seq=3");
}

TEST(ViewerReadingPlace, DamagedOrHostileTextsAreRefused) {
    const std::string good = "page=3 down=500 mode=page zoom=1000 rotation=0 seq=3";
    ASSERT_TRUE(parseReadingPlace(good));
    const char* bad[] = {
        "",
        "page=3",                                                        // fields missing
        "page=0 down=500 mode=page zoom=1000 rotation=0 seq=3",          // pages count from 1
        "page=-3 down=500 mode=page zoom=1000 rotation=0 seq=3",         // a sign
        "page=+3 down=500 mode=page zoom=1000 rotation=0 seq=3",
        "page=99999999 down=500 mode=page zoom=1000 rotation=0 seq=3",   // too many digits
        "page=3 down=10001 mode=page zoom=1000 rotation=0 seq=3",        // beyond the page's bottom
        "page=3 down=500 mode=wide zoom=1000 rotation=0 seq=3",          // no such mode
        "page=3 down=500 mode=page zoom=99 rotation=0 seq=3",            // below the smallest zoom
        "page=3 down=500 mode=page zoom=8001 rotation=0 seq=3",          // above the largest
        "page=3 down=500 mode=page zoom=1e3 rotation=0 seq=3",           // not a whole number
        "page=3 down=500 mode=page zoom=1000 rotation=45 seq=3",         // not a quarter turn
        "page=3 down=500 mode=page zoom=1000 rotation=360 seq=3",
        "page=3 down=500 mode=page zoom=1000 rotation=0 seq=3 seq=4",    // a field twice
        "page=3 down=500 mode=page zoom=1000 rotation=0 seq=3 evil=1",   // a field unknown
        "page=3 down=500 mode=page zoom=1000 rotation=0 seq=3 ",         // a trailing blank
        "page=3  down=500 mode=page zoom=1000 rotation=0 seq=3",         // two blanks
        "page=3\tdown=500 mode=page zoom=1000 rotation=0 seq=3",
        "page=3 down=500 mode=page zoom=1000 rotation=0 seq=1234567890123456789",  // seq too long
        "page=3 down= mode=page zoom=1000 rotation=0 seq=3",             // an empty value
        "page=3 down mode=page zoom=1000 rotation=0 seq=3",              // no value
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseReadingPlace(text));
    }
    EXPECT_FALSE(parseReadingPlace(good + std::string(200, 'x')));  // far too long
    EXPECT_FALSE(parseReadingPlace(std::string_view("page=3\0 down=500", 16)));
}

TEST(ViewerReadingPlace, DocumentsAreToldApartByTheirIdentifierAndLength) {
    const std::string a = documentIdentity("\x12\x34identifier", 1000);
    EXPECT_TRUE(isDocumentIdentity(a));
    EXPECT_EQ(a, documentIdentity("\x12\x34identifier", 1000));  // the same document again
    EXPECT_NE(a, documentIdentity("\x12\x34identifier", 1001));   // changed and saved again
    EXPECT_NE(a, documentIdentity("\x12\x35identifier", 1000));
    EXPECT_NE(documentIdentity("", 0), documentIdentity("", 1));
    const char* notNames[] = {"", "0123456789abcde", "0123456789abcdef0", "0123456789ABCDEF", "0123456789abcdeg"};
    for (const char* n : notNames) EXPECT_FALSE(isDocumentIdentity(n)) << n;
}

TEST(ViewerReadingPlace, TheListForgetsForeignAndDamagedEntriesThenTheLeastRecentlyRead) {
    auto place = [](std::uint64_t seq) { return formatReadingPlace({0, 0, ZoomMode::FitWidth, 1000, 0, seq}); };
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 5; ++i) entries.emplace_back(documentIdentity("doc", static_cast<std::uint64_t>(i)), place(10 + i));
    entries.emplace_back("not a document", place(99));
    entries.emplace_back(documentIdentity("damaged", 1), "page=1 seq=x");
    // Room for three: the two odd entries and the two oldest places go.
    auto forget = placesToForget(entries, 3);
    std::vector<std::string> expected = {"not a document", documentIdentity("damaged", 1), documentIdentity("doc", 0),
                                         documentIdentity("doc", 1)};
    EXPECT_EQ(forget, expected);
    // With room for all, only the odd ones.
    EXPECT_EQ(placesToForget(entries, kPlacesKept).size(), 2u);
    EXPECT_TRUE(placesToForget({}, 3).empty());
}
