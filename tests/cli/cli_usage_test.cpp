// Usage errors and exit codes of folioexe-cli, run as a process.
#include "cli/cli_support.h"
#include "folio_version.h"

namespace folio::test {
namespace {

struct UsageCase {
    const char* what;
    std::vector<std::string> args;  // "{dir}" stands for the test's folder
    int exitCode;
    const char* message;  // expected in stderr (or stdout for help)
};

class CliUsage : public CliTest {};

TEST_F(CliUsage, BadUsageGivesExitCodeTwoAndSaysWhy) {
    writeText(dir / "not-an-icon.ico", "MZ this is an executable, not an icon");
    writeText(dir / "a.pdf", "%PDF-1.4 tiny");
    const std::vector<UsageCase> cases = {
        {"no command", {}, 2, "no command given"},
        {"unknown command", {"explode"}, 2, "unknown command \"explode\""},
        {"no sources", {"convert", "--out", "{dir}/out"}, 2, "Please select the PDF source file!"},
        {"no output folder", {"convert", "{dir}/a.pdf"}, 2, "--out DIR"},
        {"unknown flag", {"convert", "--frobnicate", "{dir}/a.pdf", "--out", "{dir}/out"}, 2, "unknown option --frobnicate"},
        {"missing value", {"convert", "{dir}/a.pdf", "--out"}, 2, "--out needs a value"},
        {"switch with value", {"convert", "--autorun=yes", "{dir}/a.pdf", "--out", "{dir}/out"}, 2, "--autorun takes no value"},
        {"letters in a number field", {"convert", "--watermark-left", "12px", "{dir}/a.pdf", "--out", "{dir}/out"}, 2,
         "--watermark-left takes a whole number"},
        {"unknown watermark mode", {"convert", "--watermark", "logo", "{dir}/a.pdf", "--out", "{dir}/out"}, 2,
         "--watermark takes one of none, text, image"},
        {"image watermark without picture", {"convert", "--watermark", "image", "{dir}/a.pdf", "--out", "{dir}/out"}, 2,
         "Please select watermark image!"},
        {"missing splash picture", {"convert", "--before", "{dir}/none.jpg", "{dir}/a.pdf", "--out", "{dir}/out"}, 2,
         "--before: no such file"},
        {"icon that is no icon", {"convert", "--icon", "{dir}/not-an-icon.ico", "{dir}/a.pdf", "--out", "{dir}/out"}, 2,
         "is not an icon file"},
        {"bad colour", {"convert", "--watermark-background", "yellow", "{dir}/a.pdf", "--out", "{dir}/out"}, 2,
         "#RRGGBB"},
        {"short font line", {"convert", "--watermark-font-line", "00000000", "{dir}/a.pdf", "--out", "{dir}/out"}, 2,
         "Error Font Format String"},
        {"zero jobs", {"convert", "-j0", "{dir}/a.pdf", "--out", "{dir}/out"}, 2, "--jobs must be between 1 and 256"},
        {"inspect without file", {"inspect"}, 2, "inspect needs the Output EXE"},
        {"inspect two files", {"inspect", "{dir}/a.pdf", "{dir}/a.pdf"}, 2, "inspect takes one file"},
        {"inspect of a missing file", {"inspect", "{dir}/missing.exe"}, 1, "is not a valid Output EXE"},
        {"inspect of a PDF", {"inspect", "{dir}/a.pdf"}, 1, "is not a valid Output EXE"},
        {"help", {"help"}, 0, "folioexe-cli convert [options] PDF... --out DIR"},
        {"version", {"--version"}, 0, "folioexe-cli " FOLIO_VERSION " (FolioEXE)\n"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args;
        for (std::string a : c.args) {
            if (auto at = a.find("{dir}"); at != std::string::npos) a.replace(at, 5, dir.string());
            args.push_back(a);
        }
        CliRun result = run(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE((c.exitCode == 0 ? result.out : result.err).find(c.message), std::string::npos)
            << "stdout: " << result.out << "\nstderr: " << result.err;
        // A refused command builds nothing.
        EXPECT_FALSE(std::filesystem::exists(dir / "out" / "a.exe"));
    }
}

}  // namespace
}  // namespace folio::test
