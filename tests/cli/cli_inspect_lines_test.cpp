// inspect reads an option file's lines as the viewer reads them: a lone CR or LF ends a
// line there too, so what inspect shows is what the viewer will act on.
#include "cli/cli_support.h"
#include "format/compressfunction.h"
#include "format/container_reader.h"

namespace folio::test {
namespace {

class CliInspectLines : public CliTest {};

TEST_F(CliInspectLines, SplitsOptionLinesAtCrLfCrAndLfAsTheViewerDoes) {
    // A real viewer stub, taken from an output that folioexe-cli built.
    auto source = pdf("Guide.pdf", 3000, 5);
    CliRun built = run({"convert", "--quiet", "--out", (dir / "out").string(), source.string()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    ContainerReader reader(dir / "out" / "Guide.exe");
    ASSERT_TRUE(reader.ok()) << reader.error();
    Bytes whole = readAll(dir / "out" / "Guide.exe");
    const auto output = dir / "crafted.exe";
    writeAll(output, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(reader.layout().documentOffset)));

    // A viewer option file whose title holds a lone CR and whose address holds a lone LF.
    writeText(dir / "winoptions.dll", "Title\rfrom a file name\r\n0\r\n1\r\nhttp://a/\nb\r\n2\r\n2\r\n");
    BuildProgress progress;
    ASSERT_TRUE(AppendDocument(source, output, progress));
    std::vector<std::string> names = {"option\\winoptions.dll"};
    ASSERT_TRUE(AppendArchive(output, {dir / "winoptions.dll"}, &names, progress, 936));
    ASSERT_TRUE(AppendTrailerFiller(output));

    CliRun inspected = run({"inspect", output.string()});
    ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
    // The viewer reads eight lines: the lone CR and LF each end one.
    for (const char* expected : {"  1  \"Title\"  window title\n", "  2  \"from a file name\"  reserved\n",
                                 "  5  \"http://a/\"  full-screen display: unexpected value\n",
                                 "  6  \"b\"  right-click menu: unexpected value\n",
                                 "  8  \"2\"  extra line, not read by the viewer\n"})
        EXPECT_NE(inspected.out.find(expected), std::string::npos) << "missing: " << expected << "\n" << inspected.out;
}

}  // namespace
}  // namespace folio::test
