// The password prompt's portable rules: the pause after wrong passwords, and wiping.
#include <gtest/gtest.h>

#include <string>

#include "viewer/password_prompt.h"

using folio::viewer::passwordPauseSeconds;

TEST(PasswordPrompt, ThePauseGrowsAfterEachWrongPasswordUpToItsLimit) {
    struct Case {
        int wrong;
        int seconds;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 8}, {6, 16}, {7, 16}, {1000, 16}, {-1, 0}};
    for (const Case& c : cases) EXPECT_EQ(passwordPauseSeconds(c.wrong), c.seconds) << c.wrong << " wrong";
}

TEST(PasswordPrompt, WipingOverwritesEveryCharacterBeforeEmptying) {
    std::string narrow(64, 's');
    std::wstring wide(64, L'w');
    const char* narrowData = narrow.data();
    const wchar_t* wideData = wide.data();
    folio::viewer::wipe(narrow);
    folio::viewer::wipe(wide);
    EXPECT_TRUE(narrow.empty());
    EXPECT_TRUE(wide.empty());
    // The same storage (clear keeps it): no character of the password is left in it.
    ASSERT_EQ(narrow.data(), narrowData);
    ASSERT_EQ(wide.data(), wideData);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(narrowData[i], 0) << i;
        EXPECT_EQ(wideData[i], 0) << i;
    }
}
