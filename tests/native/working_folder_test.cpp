// Deleting a build's working folder: directly when it holds only files, through
// DeleteFolderTree when it holds anything else; either way nothing stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/working_folder.h"
#include "test_support.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

// Every case below reuses the same folder name under dir, so each case works only if the previous
// one removed the folder completely.
class WorkingFolderTest : public test::ScratchTest {};

TEST_F(WorkingFolderTest, EveryKindOfContentGoesWithTheFolder) {
    const struct {
        const char* name;
        std::vector<std::string> files;
        bool link;
    } cases[] = {
        {"empty", {}, false},
        {"option files", {"winsetbrower.dll", "wateroptions.dll", "winoptions.dll"}, false},
        {"a subfolder", {"winoptions.dll", "sub/deeper/x.dll"}, false},
        {"a link to a file outside", {"winoptions.dll"}, true},
    };
    // The file outside the folder is written once and checked after every case: deleting the
    // folder through the link must remove the link, not its target.
    const fs::path outside = dir / "outside.txt";
    test::writeText(outside, "stays");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / "{GUID}";
        fs::create_directories(folder);
        for (const auto& f : c.files) {
            fs::create_directories((folder / f).parent_path());
            test::writeText(folder / f, "1\r\n");
        }
        if (c.link) fs::create_symlink(outside, folder / "link");
        EXPECT_TRUE(DeleteWorkingFolder(folder));
        // symlink_status is used so that a leftover entry with the folder's name still counts as
        // existing, even a dangling link.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
        EXPECT_TRUE(fs::exists(outside));
    }
    // A missing folder and an empty path both report failure instead of success.
    EXPECT_FALSE(DeleteWorkingFolder(dir / "missing"));
    EXPECT_FALSE(DeleteWorkingFolder(""));
}

}  // namespace
}  // namespace folio
