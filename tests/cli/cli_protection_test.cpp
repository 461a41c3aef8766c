// Protected outputs, checked from outside: the document restored from an output is the
// source rewritten with the PDF standard's AES-256 encryption (qpdf tells the method and the
// permissions), poppler reads its text with the open password and not without; the expiry
// goes into the output's protection entry; bad input is refused before anything is built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/cli_support.h"
#include "format/container_reader.h"
#include "format/protection.h"
#include "format/viewer_settings.h"

namespace folio::test {
namespace {

// A one-page PDF whose page shows `text` in Helvetica.
std::string pdfWithText(const std::string& text) {
    // The text goes into a PDF literal string as it is, so it should hold no parentheses or
    // backslashes; it is drawn at 24 pt, 72 points from the left and 700 up.
    const std::string content = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
    // The references assume the objects are numbered in order from 1: catalog 1, page tree 2, page
    // 3, content stream 4, font 5. /Length is the content's byte count, which a reader uses to
    // find the end of the stream.
    return pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                         "/Resources << /Font << /F1 5 0 R >> >> >>",
                         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

class CliProtection : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // `command -v` fails when a tool is missing; GTEST_SKIP in SetUp then skips each test of
        // this fixture instead of failing it.
        if (std::system("command -v qpdf >/dev/null && command -v pdftotext >/dev/null") != 0)
            GTEST_SKIP() << "qpdf or pdftotext is not installed";
        // The outputs below are named after this file, so every test looks for notes.exe.
        source_ = dir / "notes.pdf";
        writeText(source_, pdfWithText("Protected words"));
    }
    // The document restored from the output, as the viewer reads it.
    std::filesystem::path restore(const std::filesystem::path& output) {
        // The checks use EXPECT rather than ASSERT so the path is still returned; a failed restore
        // then also shows up in the caller's own checks on that file.
        ContainerReader reader(output);
        EXPECT_TRUE(reader.ok()) << reader.error();
        const auto target = dir / "restored.pdf";
        EXPECT_TRUE(reader.restoreDocument(target));
        return target;
    }
    // What a shell command printed, and whether it succeeded.
    std::pair<bool, std::string> shell(const std::string& command) {
        const auto out = dir / "shell.txt";
        // Standard error goes into the same file as standard output, so a tool's refusal message
        // can be searched like its normal output.
        const bool ok = std::system((command + " > '" + out.string() + "' 2>&1").c_str()) == 0;
        return {ok, readText(out)};
    }
    std::filesystem::path source_;
};

TEST_F(CliProtection, AnOpenPasswordEncryptsTheDocumentWithAes256) {
    // The qpdf and pdftotext calls use "秘密 pass" without the trailing newline, so the newline that
    // ends the file must not become part of the password.
    writeText(dir / "open.txt", "秘密 pass\n");
    const std::string out = (dir / "out").string();
    CliRun result = run({"convert", "--open-password-file", (dir / "open.txt").string(), "--no-print",
                         source_.string(), "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The password must not be echoed in the CLI's output or error text.
    EXPECT_EQ(result.err.find("秘密"), std::string::npos);
    EXPECT_EQ(result.out.find("秘密"), std::string::npos);
    const auto restored = restore(dir / "out" / "notes.exe");
    // Nothing of the clear text is in the output.
    EXPECT_EQ(readText(dir / "out" / "notes.exe").find("Protected words"), std::string::npos);

    // For AES-256, qpdf reports revision 6 and the AESv3 method; --no-print shows as
    // low-resolution printing not allowed, while extraction stays allowed because --no-copy was
    // not given.
    auto [shown, encryption] = shell("qpdf --show-encryption --password='秘密 pass' '" + restored.string() + "'");
    EXPECT_TRUE(shown) << encryption;
    EXPECT_NE(encryption.find("R = 6"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("AESv3"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("print low resolution: not allowed"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("extract for any purpose: allowed"), std::string::npos) << encryption;

    auto [withPassword, text] = shell("pdftotext -upw '秘密 pass' '" + restored.string() + "' -");
    EXPECT_TRUE(withPassword) << text;
    EXPECT_NE(text.find("Protected words"), std::string::npos) << text;
    // Without -upw, pdftotext must fail, and none of the page text may appear in its messages.
    auto [without, refusal] = shell("pdftotext '" + restored.string() + "' -");
    EXPECT_FALSE(without) << refusal;
    EXPECT_EQ(refusal.find("Protected words"), std::string::npos);

    // inspect tells the protection without the password.
    CliRun inspected = run({"inspect", (dir / "out" / "notes.exe").string()});
    EXPECT_EQ(inspected.exitCode, 0) << inspected.err;
    // inspect can report the protection without a password, so the protection is readable in the
    // output even though the document is encrypted.
    EXPECT_NE(inspected.out.find("open password"), std::string::npos) << inspected.out;
}

TEST_F(CliProtection, PermissionsAloneLeaveTheDocumentOpenToRead) {
    const std::string out = (dir / "out").string();
    CliRun result = run({"convert", "--no-copy", source_.string(), "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto restored = restore(dir / "out" / "notes.exe");
    // With only --no-copy, the restored file is still encrypted (qpdf lists its permissions), but
    // it has no open password.
    auto [shown, encryption] = shell("qpdf --show-encryption '" + restored.string() + "'");
    EXPECT_TRUE(shown) << encryption;
    EXPECT_NE(encryption.find("extract for any purpose: not allowed"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("print high resolution: allowed"), std::string::npos) << encryption;
    auto [read, text] = shell("pdftotext '" + restored.string() + "' -");
    EXPECT_TRUE(read) << text;
    EXPECT_NE(text.find("Protected words"), std::string::npos) << text;
}

TEST_F(CliProtection, TheExpiryGoesIntoTheProtectionEntryAndTheDocumentStaysAsItWas) {
    const std::string out = (dir / "out").string();
    // Thirty days after the local today, written as YYYY-MM-DD, so the date cannot count as
    // already passed.
    const std::string later = civilDateText(civilFromDays(daysFromCivil(localToday()) + 30));
    CliRun result = run({"convert", "--expires", later, "--expires-after-days", "7", source_.string(), "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Expiry alone does not rewrite the document: the restored bytes equal the source, and
    // `encrypted` is false below.
    EXPECT_EQ(readAll(restore(dir / "out" / "notes.exe")), readAll(source_));
    ContainerReader reader(dir / "out" / "notes.exe");
    auto bytes = reader.readEntry(kProtectionName);
    ASSERT_TRUE(bytes);
    // The protection entry is stored as option lines, so it is split the same way as any option
    // file before it is parsed.
    auto entry = parseProtectionEntry(splitOptionLines(std::string(bytes->begin(), bytes->end())));
    ASSERT_TRUE(entry) << entry.message();
    EXPECT_EQ(civilDateText(*entry->expiresOn), later);
    EXPECT_EQ(entry->expiresAfterDays, 7u);
    EXPECT_FALSE(entry->encrypted);
    // A second output gets an identity of its own.
    ASSERT_EQ(run({"convert", "--expires", later, source_.string(), "--out", (dir / "again").string()}).exitCode, 0);
    ContainerReader again(dir / "again" / "notes.exe");
    auto other = again.readEntry(kProtectionName);
    ASSERT_TRUE(other);
    EXPECT_NE(parseProtectionEntry(splitOptionLines(std::string(other->begin(), other->end())))->identity, entry->identity);
}

TEST_F(CliProtection, BadInputIsRefusedBeforeAnythingIsBuilt) {
    // A file holding only a newline reads as an empty password; 200 bytes is over the 127-byte
    // limit.
    writeText(dir / "empty.txt", "\n");
    writeText(dir / "long.txt", std::string(200, 'p') + "\n");
    const std::string yesterday = civilDateText(civilFromDays(daysFromCivil(localToday()) - 1));
    struct Case {
        std::vector<std::string> flags;
        const char* message;
    } cases[] = {
        {{"--open-password-file", (dir / "empty.txt").string()}, "--open-password-file: the password is empty"},
        {{"--open-password-file", (dir / "long.txt").string()}, "the open password is longer than 127 bytes"},
        {{"--open-password-file", (dir / "none.txt").string()}, "--open-password-file: cannot read"},
        {{"--expires", yesterday}, "has already passed"},
        {{"--expires", "2027-02-30"}, "--expires takes a date as YYYY-MM-DD"},
        {{"--expires-after-days", "0"}, "--expires-after-days must be between 1 and 36500"},
        {{"--open-password-file", "-", "--owner-password-file", "-"}, "only one password can come from standard input"},
        {{"--owner-password-file", (dir / "long.txt").string()}, "--owner-password-file goes with"},
    };
    // Each refusal must give exit code 2, not the 1 used for failures while converting, and must
    // leave no output file behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"convert", source_.string(), "--out", (dir / "out").string()};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        CliRun result = run(args);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out" / "notes.exe"));
    }
}

TEST_F(CliProtection, ASourceLockedByItsOwnPasswordIsNotRewritten) {
    const auto locked = dir / "locked.pdf";
    // AES-256 encryption with user password "user" and owner password "owner", so the source
    // already carries passwords of its own.
    auto [made, why] = shell("qpdf --encrypt user owner 256 -- '" + source_.string() + "' '" + locked.string() + "'");
    ASSERT_TRUE(made) << why;
    CliRun result = run({"convert", "--no-print", locked.string(), "--out", (dir / "out").string()});
    // The flags here are valid; the refusal comes from the source itself, so the exit code is 1
    // and nothing is written.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("locked by a password of its own"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "locked.exe"));
}

}  // namespace
}  // namespace folio::test
