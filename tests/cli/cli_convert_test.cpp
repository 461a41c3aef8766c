// Batch conversion through the built folioexe-cli: naming, failures, serialised outputs,
// Ctrl-C.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <sys/stat.h>
#include <thread>

#include "cli/cli_support.h"
#include "format/container_reader.h"

namespace folio::test {
namespace {

// Adds a way to read an output back into the document it carries, for comparing with the source
// bytes.
class CliConvert : public CliTest {
protected:
    // The document restored from an output, as the viewer would restore it.
    Bytes restored(const std::filesystem::path& output) {
        // Failures are recorded with EXPECT rather than ASSERT, so a broken output fails the test
        // and the comparison still runs; every call writes to the same restored.bin.
        ContainerReader reader(output);
        EXPECT_TRUE(reader.ok()) << output << ": " << reader.error();
        std::filesystem::path target = dir / "restored.bin";
        EXPECT_TRUE(reader.restoreDocument(target));
        return readAll(target);
    }
};

// Four sources with -j2: a folder named like a PDF and a missing file fail, and the two real
// documents must still be built.
TEST_F(CliConvert, OneUnreadableSourceIsListedAndTheRestAreBuilt) {
    auto first = pdf("first.pdf", 70000, 1);
    auto third = pdf("third.pdf", 1000, 3);
    // A folder with a .pdf name, so the name alone cannot rule it out.
    std::filesystem::create_directories(dir / "src" / "folder.pdf");  // a folder, not a document
    std::string missing = (dir / "src" / "missing.pdf").string();
    std::string out = (dir / "out").string();

    CliRun result = run({"convert", "-j2", first.string(), (dir / "src" / "folder.pdf").string(), missing,
                         third.string(), "--out", out});

    // Exit code 1 means some outputs failed; the summary counts the two failures out of four.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("2 of 4 output(s) were not built"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(out + "/folder.exe"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(out + "/missing.exe"), std::string::npos) << result.err;
    EXPECT_EQ(restored(dir / "out" / "first.exe"), readAll(first));
    EXPECT_EQ(restored(dir / "out" / "third.exe"), readAll(third));
    // Neither failure leaves a partial output under its name.
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "folder.exe"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "missing.exe"));
    // No working folder of a build may survive, whether the build succeeded or failed.
    EXPECT_TRUE(leftoverWorkingFolders().empty());
    // Not a terminal: one plain line per document.
    EXPECT_NE(result.out.find("built " + out + "/first.exe"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("not built " + out + "/missing.exe"), std::string::npos) << result.out;
}

// Eight sources, each refused for a different reason except the good one and the password-locked
// one, which are both built.
TEST_F(CliConvert, EverySourceThatIsNoPdfIsRefusedWithItsReason) {
    auto good = pdf("good.pdf", 5000, 1);
    auto text = dir / "src" / "notes.pdf";
    writeAll(text, randomBytes(3000, 2, 'a', 'z'));
    auto empty = dir / "src" / "empty.pdf";
    writeAll(empty, {});
    auto fifo = dir / "src" / "pipe.pdf";
    // A named pipe with a .pdf name, which must be refused as not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Starts like a PDF, but the viewer would find nothing in it.
    auto headerOnly = dir / "src" / "header.pdf";
    writeText(headerOnly, "%PDF-1.7\n");
    // Locked by a user password: converted, the viewer asks for the password.
    auto locked = dir / "src" / "locked.pdf";
    // Makes the locked copy with qpdf under a user password; the test needs qpdf on the path and
    // stops if it fails.
    const std::string qpdf = "qpdf --encrypt user owner 256 -- '" + good.string() + "' '" + locked.string() + "'";
    ASSERT_EQ(std::system(qpdf.c_str()), 0) << qpdf;
    std::string out = (dir / "out").string();

    CliRun result = run({"convert", "-j2", good.string(), text.string(), empty.string(), fifo.string(), "/dev/null",
                         (dir / "src" / "missing.pdf").string(), headerOnly.string(), locked.string(), "--out", out});

    EXPECT_EQ(result.exitCode, 1) << result.err;
    // Six failures: header, notes, empty, pipe, /dev/null and missing; each line below names the
    // output, the source and its reason.
    EXPECT_NE(result.err.find("6 of 8 output(s) were not built"), std::string::npos) << result.err;
    for (const std::string& line : {
             out + "/header.exe  (from " + headerOnly.string() + ": the source cannot be opened as a PDF (no objects found))",
             out + "/notes.exe  (from " + text.string() + ": the source is not a PDF (no %PDF- in its first 1,024 bytes))",
             out + "/empty.exe  (from " + empty.string() + ": the source is empty, not a PDF)",
             out + "/pipe.exe  (from " + fifo.string() + ": the source is not a file)",
             out + "/null.exe  (from /dev/null: the source is not a file)",
             out + "/missing.exe  (from " + (dir / "src" / "missing.pdf").string() +
                 ": the source cannot be opened (No such file or directory))"})
        EXPECT_NE(result.err.find(line), std::string::npos) << line << "\n" << result.err;
    EXPECT_EQ(restored(dir / "out" / "good.exe"), readAll(good));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // The output folder holds exactly the two built outputs, sorted so that directory order does
    // not matter.
    EXPECT_EQ(names, (std::vector<std::string>{"good.exe", "locked.exe"}));
}

// Passing an earlier output back in as a source must fail without touching it, for both plain and
// autorun naming.
TEST_F(CliConvert, ASourceThatIsItsOwnOutputIsLeftAlone) {
    // convert --out docs docs/*: the folder holds an earlier output beside its document.
    auto docs = dir / "docs";
    std::filesystem::create_directories(docs);
    writeAll(docs / "guide.pdf", pdfBytes(6000, 3));
    CliRun first = run({"convert", "--quiet", (docs / "guide.pdf").string(), "--out", docs.string()});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // Holds PDF bytes, so a refusal can only come from the path being the output's own.
    writeAll(docs / "manual.exe", pdfBytes(4000, 4));  // a PDF under an .exe name, to be sure
    const Bytes guideExe = readAll(docs / "guide.exe"), manualExe = readAll(docs / "manual.exe");

    // In the plain case docs/guide.exe and docs/manual.exe are exactly the outputs their own names
    // give in docs.
    for (bool autorun : {false, true}) {
        SCOPED_TRACE(autorun ? "autorun" : "plain");
        std::vector<std::string> args = {"convert", "--quiet", "--out", docs.string(), (docs / "guide.exe").string(),
                                         (docs / "manual.exe").string()};
        if (autorun) {
            // The source stands where its own output goes: docs/manual/manual.exe.
            std::filesystem::create_directories(docs / "manual");
            std::filesystem::copy_file(docs / "manual.exe", docs / "manual" / "manual.exe",
                                       std::filesystem::copy_options::overwrite_existing);
            // With --autorun the output of docs/manual/manual.exe is docs/manual/manual.exe
            // itself.
            args = {"convert", "--quiet", "--autorun", "--out", docs.string(), (docs / "manual" / "manual.exe").string()};
        }
        CliRun result = run(args);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("the source is the output itself"), std::string::npos) << result.err;
        if (autorun) {
            EXPECT_EQ(readAll(docs / "manual" / "manual.exe"), manualExe);
        } else {
            EXPECT_EQ(readAll(docs / "guide.exe"), guideExe);
            EXPECT_EQ(readAll(docs / "manual.exe"), manualExe);
        }
    }
}

// Plain outputs go beside each other as NAME.exe; autorun outputs go into a folder NAME with
// NAME.exe and an Autorun.inf.
TEST_F(CliConvert, OutputNamesFollowTheDocumentNames) {
    struct Case {
        const char* source;
        bool autorun;
        const char* output;  // relative to the output folder
    };
    // The last extension alone is dropped, in any letter case, and a name without one keeps its
    // whole text.
    const std::vector<Case> cases = {
        {"report.final.pdf", false, "report.final.exe"},
        {"report.final.pdf", true, "report.final/report.final.exe"},
        {"NoExtension", false, "NoExtension.exe"},
        {"Upper.PDF", true, "Upper/Upper.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + (c.autorun ? " autorun" : ""));
        auto source = pdf(c.source, 5000, 9);
        // Plain and autorun runs write to separate folders so an Autorun.inf of one cannot be seen
        // by the other.
        auto out = dir / (c.autorun ? "auto" : "plain");
        std::vector<std::string> args = {"convert", "--quiet", source.string(), "--out", out.string()};
        if (c.autorun) args.push_back("--autorun");
        CliRun result = run(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "");  // --quiet
        EXPECT_EQ(restored(out / c.output), readAll(source));
        auto autorun = (out / c.output).parent_path() / "Autorun.inf";
        if (c.autorun) {
            std::string name = std::filesystem::path(c.output).filename().string();
            // The Autorun.inf text uses CRLF line ends and names the output both as icon (index 0)
            // and as the program to open.
            EXPECT_EQ(readText(autorun), "[AutoRun]\r\nicon=" + name + ",0\r\nopen=" + name + "\r\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(autorun));
        }
    }
}

// Each pair a/docN.pdf and b/docN.pdf maps to the same autorun output out/docN/docN.exe, so the
// later one must be refused.
TEST_F(CliConvert, ALaterSourceWithTheOutputOfAnEarlierOneIsListedAndNotBuilt) {
    // Several pairs so that with parallel builds a race would have a chance to show.
    const std::string out = (dir / "out").string();
    std::vector<std::string> args = {"convert", "-j2", "--autorun", "--out", out};
    std::vector<std::filesystem::path> earlier, later;
    for (int i = 0; i < 4; ++i) {
        std::string name = "doc" + std::to_string(i) + ".pdf";
        auto a = dir / "a" / name, b = dir / "b" / name;
        std::filesystem::create_directories(a.parent_path());
        std::filesystem::create_directories(b.parent_path());
        // Large, different documents per pair keep the two -j2 builds running long enough to
        // overlap.
        writeAll(a, pdfBytes(400000, 10 + i));
        writeAll(b, pdfBytes(300000, 20 + i));
        args.push_back(a.string());
        args.push_back(b.string());
        earlier.push_back(a);
        later.push_back(b);
    }
    CliRun result = run(args);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // Four of the eight, one later source from each pair.
    EXPECT_NE(result.err.find("4 of 8 output(s) were not built"), std::string::npos) << result.err;
    for (int i = 0; i < 4; ++i) {
        std::string stem = "doc" + std::to_string(i);
        // Nothing built in the run is replaced: the output holds the first source's document.
        EXPECT_EQ(restored(dir / "out" / stem / (stem + ".exe")), readAll(earlier[i])) << stem;
        const std::string line = out + "/" + stem + "/" + stem + ".exe  (from " + later[i].string() +
                                 ": an earlier source of this run has the same output: " + earlier[i].string() + ")";
        EXPECT_NE(result.err.find(line), std::string::npos) << line << "\n" << result.err;
    }
}

// A refused rebuild leaves the earlier output and its Autorun.inf byte for byte; a later
// successful rebuild replaces them.
TEST_F(CliConvert, AFailedAutorunRebuildKeepsTheEarlierOutputAndItsAutorunFile) {
    auto source = pdf("guide.pdf", 6000, 3);
    const auto folder = dir / "out" / "guide";
    const std::vector<std::string> args = {"convert", "--quiet", "--autorun", source.string(), "--out", (dir / "out").string()};
    ASSERT_EQ(run(args).exitCode, 0);
    const Bytes earlierExe = readAll(folder / "guide.exe"), earlierInf = readAll(folder / "Autorun.inf");

    // Random lowercase letters, so the source is no longer a PDF.
    writeAll(source, randomBytes(3000, 2, 'a', 'z'));  // no longer a PDF: the rebuild is refused
    CliRun refused = run(args);
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_EQ(readAll(folder / "guide.exe"), earlierExe);
    EXPECT_EQ(readAll(folder / "Autorun.inf"), earlierInf);

    writeAll(source, pdfBytes(9000, 4));  // a rebuild that succeeds replaces the output
    ASSERT_EQ(run(args).exitCode, 0);
    EXPECT_EQ(restored(folder / "guide.exe"), readAll(source));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // Nothing is left in the folder from the refused run: only the two files of an autorun output.
    EXPECT_EQ(names, (std::vector<std::string>{"Autorun.inf", "guide.exe"}));
}

// The system's reason appears in the message, and the failure is a build failure (exit 1), not a
// usage error.
TEST_F(CliConvert, AnOutputFolderThatCannotBeMadeIsAFailureWithTheSystemsReason) {
    auto source = pdf("guide.pdf", 6000, 3);
    // A path beneath a regular file, where creating a folder fails with "Not a directory".
    const auto out = source / "out";  // below a file
    CliRun result = run({"convert", source.string(), "--out", out.string()});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("the output folder " + out.string() + " cannot be created (Not a directory)"), std::string::npos)
        << result.err;
    // A usage error would point to the help; this failure must not.
    EXPECT_EQ(result.err.find("folioexe-cli help"), std::string::npos) << "not a usage error";
}

// Signed outputs: each is signed complete, before it takes its place, so that its signature
// verifies (osslsigncode verify, against the test's own certificate) and the container is
// still read; a signing that fails leaves the earlier output as it was and nothing half done.
class CliSigning : public CliConvert {
protected:
    // Each signing test makes its own self-signed code-signing certificate, and is skipped where
    // the tools are missing.
    void SetUp() override {
        CliConvert::SetUp();
        if (std::system("command -v osslsigncode >/dev/null && command -v openssl >/dev/null") != 0)
            GTEST_SKIP() << "osslsigncode or openssl is not installed";
        writeText(dir / "pw.txt", "right horse battery\n");
        const std::string d = dir.string();
        // Creates key.pem and cert.pem, then packs them into signer.p12 protected by the password
        // in pw.txt.
        ASSERT_EQ(std::system(("cd '" + d + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                               "-days 2 -subj '/CN=FolioEXE test signer' -addext extendedKeyUsage=codeSigning 2>/dev/null && "
                               "openssl pkcs12 -export -in cert.pem -inkey key.pem -out signer.p12 -passout file:pw.txt")
                                  .c_str()),
                  0);
    }
    // True only when osslsigncode exits with 0 and its saved output reports a verified signature
    // against cert.pem.
    bool verifies(const std::filesystem::path& exe) {
        std::string command = "osslsigncode verify -CAfile '" + (dir / "cert.pem").string() + "' -in '" + exe.string() +
                              "' > '" + (dir / "verify.txt").string() + "' 2>&1";
        return std::system(command.c_str()) == 0 && readText(dir / "verify.txt").find("Signature verification: ok") != std::string::npos;
    }
};

// Both outputs must verify, still restore to their sources, and leave no non-.exe file behind.
TEST_F(CliSigning, EveryOutputIsSignedAndStillAnOutputExe) {
    auto first = pdf("first.pdf", 70000, 1);
    auto second = pdf("second.pdf", 1000, 2);
    const std::string out = (dir / "out").string();
    CliRun result = run({"convert", "-j2", "--sign-pkcs12", (dir / "signer.p12").string(), "--sign-password-file",
                         (dir / "pw.txt").string(), first.string(), second.string(), "--out", out});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const auto& [exe, source] : {std::pair{dir / "out" / "first.exe", first}, std::pair{dir / "out" / "second.exe", second}}) {
        EXPECT_TRUE(verifies(exe)) << readText(dir / "verify.txt");
        EXPECT_EQ(restored(exe), readAll(source));
    }
    // The signing password must not appear in either stream.
    EXPECT_EQ(result.err.find("right horse"), std::string::npos);
    EXPECT_EQ(result.out.find("right horse"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
        EXPECT_EQ(entry.path().extension(), ".exe") << "left behind: " << entry.path();
}

// The first, unsigned run succeeds; the second, with a wrong password, must fail and keep the
// earlier doc.exe exactly.
TEST_F(CliSigning, AFailedSigningLeavesTheEarlierOutputAndNothingHalfDone) {
    auto source = pdf("doc.pdf", 5000, 4);
    const std::string out = (dir / "out").string();
    ASSERT_EQ(run({"convert", source.string(), "--out", out}).exitCode, 0);
    Bytes earlier = readAll(dir / "out" / "doc.exe");
    writeText(dir / "wrong.txt", "wrong\n");
    CliRun result = run({"convert", "--sign-pkcs12", (dir / "signer.p12").string(), "--sign-password-file",
                         (dir / "wrong.txt").string(), source.string(), "--out", out});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("could not be signed"), std::string::npos) << result.err;
    EXPECT_EQ(readAll(dir / "out" / "doc.exe"), earlier);
    // Only doc.exe may remain, so no temporary or half-signed file is left.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
        EXPECT_EQ(entry.path().filename(), "doc.exe") << "left behind: " << entry.path();
}

// Each set of flags is incomplete or points to a missing file, and must be refused as a usage
// error (exit 2) before any output is made.
TEST_F(CliSigning, SigningFlagsGoTogether) {
    auto source = pdf("doc.pdf", 5000, 5);
    const std::string out = (dir / "out").string(), p12 = (dir / "signer.p12").string(), pw = (dir / "pw.txt").string();
    const std::vector<std::vector<std::string>> cases = {
        {"--sign-pkcs12", p12},
        {"--sign-password-file", pw},
        {"--sign-pkcs12", p12, "--sign-password-file", pw, "--timestamp", "ftp://example.com"},
        {"--sign-pkcs12", (dir / "none.p12").string(), "--sign-password-file", pw},
        {"--sign-pkcs12", p12, "--sign-password-file", (dir / "none.txt").string()},
    };
    for (const auto& flags : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), flags.begin(), flags.end());
        args.insert(args.end(), {source.string(), "--out", out});
        CliRun result = run(args);
        // Prints the first two flags of the case so a failure names which set it was.
        EXPECT_EQ(result.exitCode, 2) << flags[0] << " " << flags[1] << ": " << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out" / "doc.exe"));
    }
}

// Interrupting the build part-way must remove the output under construction, its autorun folder
// and every working folder.
TEST_F(CliConvert, CtrlCDuringALargeConversionLeavesNothingBehind) {
    // A sparse document: large enough that the copy is still running when the signal
    // comes, cheap to make. Below 2 GiB: the progress reports, through which a stop reaches
    // the build, count a signed 32-bit byte total and stay silent above it.
    auto source = dir / "src" / "huge.pdf";
    std::filesystem::create_directories(source.parent_path());
    // A 1.5 GiB (1536 << 20 bytes) sparse document, under the 2 GiB limit named above.
    writeSparsePdf(source, 1536ull << 20);
    auto out = dir / "out";
    auto output = out / "huge" / "huge.exe";

    CliProcess process({"convert", "--autorun", source.string(), "--out", out.string()}, temp_, dir);
    // Wait until the document is being appended: the output under construction (beside the
    // output, under a name of its own) is larger than the stub.
    std::uintmax_t size = 0;
    // Polls about once a millisecond, for at most 20000 tries, until some file in the output
    // folder reaches 4 MiB.
    for (int i = 0; i < 20000 && size < (4u << 20); ++i) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(output.parent_path(), error)) {
            size = std::max<std::uintmax_t>(size, entry.file_size(error));
            // An entry whose size cannot be read resets the measure instead of counting it.
            if (error) size = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(size, 4u << 20) << "the conversion never got going";
    process.signal(SIGINT);
    CliRun result = process.wait();

    // 130 is 128 plus the number of SIGINT, the usual exit status for a run stopped by it.
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_NE(result.err.find("stopped"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(output));
    // The autorun subfolder was created for this build, so it has to go too.
    EXPECT_FALSE(std::filesystem::exists(out / "huge"));  // not even its subfolder
    EXPECT_TRUE(leftoverWorkingFolders().empty());
}

}  // namespace
}  // namespace folio::test
