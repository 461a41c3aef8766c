/*
 * These tests cover the platform layer. They check UTF-8 conversion to and from ANSI code pages
 * and wide strings, the GUID text form and the temporary folder taken from TMPDIR. They also check
 * how File behaves in its Read, Write and Create modes, and how embedded resources and the
 * program's folder are found. The expectations assume a system ANSI code page of 936 and a 32-bit
 * wchar_t.
 */
#include <regex>

#include "platform/file.h"
#include "platform/system.h"
#include "platform/text.h"
#include "test_support.h"

namespace folio {
namespace {

TEST(AnsiText, ConvertsToAndFromCodePages) {
    struct Case { const char* utf8; unsigned codePage; std::string ansi; };
    for (const Case& c : {Case{"宋体", 936, "\xCB\xCE\xCC\xE5"}, Case{"宋体", 0, "\xCB\xCE\xCC\xE5"},
                          Case{"abc|12\r\n", 936, "abc|12\r\n"}, Case{"€", 1252, "\x80"}}) {
        EXPECT_EQ(toAnsi(c.utf8, c.codePage), c.ansi) << c.utf8 << " " << c.codePage;
        EXPECT_EQ(fromAnsi(c.ansi, c.codePage), c.utf8) << c.utf8 << " " << c.codePage;
    }
}

TEST(AnsiText, UnrepresentableCharactersBecomeQuestionMarks) {
    // An emoji becomes a single '?', not one per UTF-16 unit or per byte.
    EXPECT_EQ(toAnsi("a😀b", 936), "a?b");
    EXPECT_EQ(toAnsi("宋体", 1252), "??");
    EXPECT_EQ(toAnsi("x\xFFy", 936), "x?y");  // not UTF-8 at all
    EXPECT_EQ(fromAnsi("\xCB", 936), "?");     // a lead byte without its trail
    EXPECT_EQ(systemAnsiCodePage(), 936u);
}

TEST(WideText, RoundTripsThroughWideCharacters) {
    std::string text = "Ab宋体😀";
    std::wstring wide = widen(text);
    // Five characters give five wide units, so every character, the emoji included, takes one
    // wchar_t here.
    EXPECT_EQ(wide.size(), 5u);
    EXPECT_EQ(narrow(wide), text);
    EXPECT_EQ(utf8FromPath(pathFromUtf8(text)), text);
}

TEST(Guid, RegistryFormUpperCaseVersionFourAndFresh) {
    std::string a = NewGuidText(), b = NewGuidText();
    // The pattern requires the braced registry form in upper case, with version digit 4 and a
    // variant digit from 8 to B.
    std::regex form(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})");
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_EQ(a.size(), 38u);
    EXPECT_NE(a, b);
}

TEST(TempFolder, FollowsTmpdirWithATrailingSeparator) {
    // TMPDIR is saved and restored at the end. EXPECT_EQ does not abort, so the restore runs even
    // when a check fails; a variable that was unset before is left unset.
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", "/some/where", 1);
    EXPECT_EQ(TempFolderPath(), "/some/where/");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(TempFolderPath(), "/tmp/");
    if (old) ::setenv("TMPDIR", saved.c_str(), 1);
}

class FileSystemTest : public test::ScratchTest {};

TEST_F(FileSystemTest, FileSizeOfFilesFoldersAndNothing) {
    test::writeAll(dir / "f", test::Bytes(1234, 1));
    EXPECT_EQ(FileSizeOf(dir / "f"), 1234);
    EXPECT_EQ(FileSizeOf(dir / "missing"), -1);
    // The size of a folder reads as 0 and a missing path as -1.
    EXPECT_EQ(FileSizeOf(dir), 0);
}

TEST_F(FileSystemTest, FileReportsShortReadsAndSizes) {
    test::writeAll(dir / "f", {1, 2, 3});
    File in(dir / "f", File::Mode::Read);
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(in.size(), std::optional<std::uint64_t>(3));
    std::uint8_t buffer[4];
    // Asking for 4 bytes from a 3-byte file fails. After seek(1), two bytes give {2, 3}.
    EXPECT_FALSE(in.readExact(buffer, 4));
    ASSERT_TRUE(in.seek(1));
    EXPECT_TRUE(in.readExact(buffer, 2));
    EXPECT_EQ(buffer[1], 3);
    EXPECT_FALSE(File(dir / "missing", File::Mode::Write).isOpen());  // appends never create
    EXPECT_FALSE(File(dir, File::Mode::Read).isOpen());               // nor read folders
    File out(dir / "f", File::Mode::Write);
    // Write mode opens an existing file without truncating it. seekEnd returns the length, 3, and
    // the next write appends.
    EXPECT_EQ(out.seekEnd(), std::optional<std::uint64_t>(3));
    EXPECT_TRUE(out.writeAll("\x04", 1));
    EXPECT_TRUE(out.close());
    EXPECT_EQ(test::readAll(dir / "f"), (test::Bytes{1, 2, 3, 4}));
}

TEST_F(FileSystemTest, CreateStartsEveryFileEmpty) {
    // A file that holds something, one that is empty (the builder's fresh temporary output)
    // and one that does not exist yet: each holds only what is written after Create.
    test::writeAll(dir / "full", test::Bytes(5000, 7));
    test::writeAll(dir / "empty", {});
    for (const char* name : {"full", "empty", "new"}) {
        // Create truncates an existing file and creates a missing one.
        File out(dir / name, File::Mode::Create);
        ASSERT_TRUE(out.isOpen()) << name;
        EXPECT_TRUE(out.writeAll("ab", 2)) << name;
        EXPECT_TRUE(out.close()) << name;
        EXPECT_EQ(test::readAll(dir / name), (test::Bytes{'a', 'b'})) << name;
    }
    EXPECT_FALSE(File(dir, File::Mode::Create).isOpen());  // a folder is never a file
}

TEST_F(FileSystemTest, ResourcesAreFoundWithoutCase) {
    static const std::uint8_t data[] = {1, 2, 3};
    registerOwnResource("IconFile", "KesIcon", data);
    auto found = ownResource("ICONFILE", "kesicon");
    ASSERT_TRUE(found);
    // The found span points at the registered array itself, and lookup ignores case in both names.
    EXPECT_EQ(found->data(), data);
    EXPECT_EQ(found->size(), 3u);
    EXPECT_FALSE(ownResource("ICONFILE", "other"));
}

TEST_F(FileSystemTest, ModuleFolderHoldsTheTestProgram) {
    std::filesystem::path folder = moduleFolder();
    // The module folder is the one holding the running test executable.
    EXPECT_TRUE(std::filesystem::exists(folder / "folio_native_tests"));
}

}  // namespace
}  // namespace folio
