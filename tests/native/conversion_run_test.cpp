// The one batch driver apart from any window: output names, the order of the builds,
// builds side by side, autorun folders, failures and cancelling.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "convert/conversion_run.h"
#include "sources/source_list.h"
#include "test_support.h"

namespace folio {
namespace {

namespace fs = std::filesystem;
// The platform separator as a string, because with autorun the run joins the subfolder and the
// output name with it, not with the folder's own slash.
const std::string sep(1, kPathSeparator);

// Only the last extension goes: report.final.pdf keeps report.final, the dot in the folder v1.2 is
// no extension, and a name without a dot stays whole.
TEST(OutputNames, ComeFromTheFileNameWithoutItsLastExtension) {
    struct Case {
        const char* source;
        const char* n;
        const char* b;
    } cases[] = {
        {"C:\\docs\\report.final.pdf", "report.final.pdf", "report.final"},
        {"C:\\docs\\Annual Report.PDF", "Annual Report.PDF", "Annual Report"},
        {"/srv/docs/plain", "plain", "plain"},
        {"C:\\v1.2\\notes.pdf", "notes.pdf", "notes"},
        {"C:\\docs\\报告.pdf", "报告.pdf", "报告"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const OutputNames names = DeriveOutputNames(c.source);
        EXPECT_EQ(names.fileName, c.n);
        EXPECT_EQ(names.baseName, c.b);
        EXPECT_EQ(names.exeName, std::string(c.b) + ".exe");
    }
    EXPECT_EQ(OutputPathFor("D:\\out\\", "C:\\a\\report.final.pdf", false), "D:\\out\\report.final.exe");
    EXPECT_EQ(OutputPathFor("D:\\out\\", "C:\\a\\report.final.pdf", true),
              "D:\\out\\report.final" + sep + "report.final.exe");
}

class ConversionRun : public test::ScratchTest {
protected:
    std::string folder() const { return dir.string() + "/"; }
    // The /in/ sources need not exist, since the fake builder never opens them.
    std::vector<std::string> sources(std::initializer_list<const char*> names) const {
        std::vector<std::string> list;
        for (const char* name : names) list.push_back("/in/" + std::string(name));
        return list;
    }
    // Calls seen by the build, and what each should report.
    std::vector<std::pair<std::string, std::string>> calls;
    // Maps a call's arrival index to the report the fake build returns; every build succeeds until
    // a test assigns another function before calling run.
    std::function<BuildReport(std::size_t)> report = [](std::size_t) { return built(); };
    // With more than one job RunBatch may call the builder from several threads at once.
    std::mutex callsLock;
    BuildOne builder() {
        return [this](const PlannedOutput& planned) {
            std::size_t i;
            {
                std::lock_guard guard(callsLock);
                calls.emplace_back(planned.source, planned.output);
                // The index is taken under the same lock as the append, so overlapping builds each
                // get their own position; report then runs outside the lock.
                i = calls.size() - 1;
            }
            return report(i);
        };
    }
    static BuildReport built() { return BuildReport{false, true, {}}; }
    static BuildReport failed(const char* reason) { return BuildReport{false, false, Status::failed(reason)}; }
    static BuildReport cancelled() { return BuildReport{true, false, {}}; }
    // The converter's way: one build after another.
    BatchResult run(const std::vector<std::string>& list, bool autorun, unsigned jobs = 1) {
        BatchObserver quiet;
        std::atomic<bool> stop{false};
        return RunBatch(PlanOutputs(list, folder(), autorun), autorun, jobs, stop, builder(), quiet);
    }
    // Keeps the order of result.failed, which the tests expect to follow the list.
    static std::vector<std::string> outputsOf(const BatchResult& result) {
        std::vector<std::string> outputs;
        for (const ItemVerdict& failed : result.failed) outputs.push_back(failed.item.output);
        return outputs;
    }
};

TEST_F(ConversionRun, BuildsEveryEntryInOrderAndListsTheOutputsNotBuilt) {
    // A build that fails without saying why still gets a reason in the log.
    report = [](std::size_t i) {
        // Calls 1 and 3, b.pdf and d.pdf, fail, the second with an empty status, so five sources
        // give 3 built and two listed.
        return i == 1 ? failed("the source is not a PDF") : i == 3 ? BuildReport{false, false, {}} : built();
    };
    const BatchResult result = run(sources({"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}), false);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], (std::pair<std::string, std::string>{"/in/a.pdf", folder() + "a.exe"}));
    EXPECT_EQ(calls[4].second, folder() + "e.exe");
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.built, 3u);
    EXPECT_EQ(outputsOf(result), (std::vector<std::string>{folder() + "b.exe", folder() + "d.exe"}));
    // The log shows each path with the reason after it.
    EXPECT_EQ(FailureLines(result),
              (std::vector<std::string>{folder() + "b.exe  \xE2\x80\x94 the source is not a PDF",
                                        folder() + "d.exe  \xE2\x80\x94 the output could not be written"}));
    // The last source and output belong to the final planned item, whatever happened to the
    // earlier ones.
    EXPECT_EQ(result.lastSource, "/in/e.pdf");
    EXPECT_EQ(result.lastOutput, folder() + "e.exe");
}

TEST_F(ConversionRun, BuildsSideBySideGiveTheSameVerdictsInListOrder) {
    // folioexe-cli's way: two builders take the sources as they come free.
    std::atomic<int> builds{0};
    auto build = [&](const PlannedOutput& planned) {
        ++builds;
        return planned.source == "/in/b.pdf" || planned.source == "/in/e.pdf" ? failed("no") : built();
    };
    BatchObserver quiet;
    std::atomic<bool> stop{false};
    const BatchResult result = RunBatch(PlanOutputs(sources({"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf", "f.pdf"}),
                                                    folder(), false),
                                        false, 2, stop, build, quiet);
    // Each of the six sources reaches a builder exactly once, and b and e are listed in list order
    // whichever build finished first.
    EXPECT_EQ(builds.load(), 6);
    EXPECT_EQ(result.built, 4u);
    EXPECT_EQ(outputsOf(result), (std::vector<std::string>{folder() + "b.exe", folder() + "e.exe"}));
}

TEST_F(ConversionRun, AStopFromOutsideStartsNoBuild) {
    BatchObserver quiet;
    std::atomic<bool> stop{true};  // Ctrl-C before the first build
    const BatchResult result =
        RunBatch(PlanOutputs(sources({"a.pdf", "b.pdf"}), folder(), false), false, 2, stop, builder(), quiet);
    // The stop is seen before any item is handed out, so the builder is never called.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.built, 0u);
}

TEST_F(ConversionRun, ACancelledBuildEndsTheRunWithNothingToReport) {
    // Calls 0 and 1 fail and call 2, c.pdf, reports a cancel, so d and e never reach the builder.
    report = [](std::size_t i) { return i == 2 ? cancelled() : failed("the first two fail"); };
    const BatchResult result = run(sources({"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}), false);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(result.cancelled);
    // The last output is the one whose build was cancelled, not the last one planned.
    EXPECT_EQ(result.lastOutput, folder() + "c.exe");
}

TEST_F(ConversionRun, AutorunMakesTheFolderAndLeavesWhatStandsAtTheOutputToTheBuilder) {
    // An earlier output, and a source that stands where its own output goes: the run
    // deletes neither; the builder replaces the one only when the new output is complete,
    // and refuses the other.
    fs::create_directories(dir / "report.final");
    test::writeText(dir / "report.final" / "report.final.exe", "old output");
    fs::create_directories(dir / "a");
    // The second source is this very file: with autorun a/a.exe plans its output at a/a.exe.
    test::writeText(dir / "a" / "a.exe", "the source");
    std::vector<std::string> seen;
    report = [&](std::size_t i) {
        // Reads what stands at each output path while its build runs, so the run cannot have
        // removed it beforehand.
        seen.push_back(i == 0 ? test::readText(dir / "report.final" / "report.final.exe") : test::readText(dir / "a" / "a.exe"));
        return built();
    };
    run({"/in/report.final.pdf", (dir / "a" / "a.exe").string()}, true);
    EXPECT_EQ(seen, (std::vector<std::string>{"old output", "the source"}));
    EXPECT_EQ(test::readText(dir / "a" / "a.exe"), "the source");

    bool folderMade = false;
    report = [&](std::size_t) {
        // The folder is checked from inside the build: the run makes it before calling the
        // builder.
        folderMade = fs::is_directory(dir / "new");
        return built();
    };
    run({"/x/new.pdf"}, true);
    EXPECT_TRUE(folderMade);
    EXPECT_EQ(calls.back().second, folder() + "new" + sep + "new.exe");
}

TEST_F(ConversionRun, AnAutorunFolderMadeForADocumentGoesWhenNothingWasBuiltInIt) {
    fs::create_directories(dir / "kept");  // there before the run
    report = [&](std::size_t i) {
        // The second build leaves its output (its icon failed); the fourth is built.
        if (i == 1) test::writeText(dir / "icon" / "icon.exe", "an output without its icon");
        // Only call 3 succeeds; of the failures, refused leaves nothing, icon leaves a file, and
        // kept names a folder that existed before the run.
        return i == 3 ? built() : failed("a reason");
    };
    const BatchResult result = run({"/in/refused.pdf", "/in/icon.pdf", "/in/kept.pdf", "/in/built.pdf"}, true);
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_FALSE(fs::exists(dir / "refused")) << "nothing of an unbuilt document stays";
    EXPECT_TRUE(fs::exists(dir / "icon" / "icon.exe"));
    EXPECT_TRUE(fs::is_directory(dir / "kept"));
    EXPECT_TRUE(fs::is_directory(dir / "built"));
    EXPECT_EQ(result.failed.size(), 3u);
}

TEST_F(ConversionRun, WithoutAutorunAnOldOutputIsLeftToTheBuilder) {
    test::writeText(dir / "a.exe", "old output");
    bool oldOutputThere = false;
    report = [&](std::size_t) {
        // Without autorun the old output is still there during the build, and no subfolder a is
        // made.
        oldOutputThere = fs::exists(dir / "a.exe");
        return built();
    };
    run({"/in/a.pdf"}, false);
    EXPECT_TRUE(oldOutputThere);
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST_F(ConversionRun, ALaterSourceWithTheOutputOfAnEarlierOneIsListedNotBuilt) {
    for (bool autorun : {false, true}) {
        SCOPED_TRACE(autorun);
        // The fake builder writes nothing, so the first pass leaves no file behind for the second.
        calls.clear();
        const BatchResult result =
            run({"/one/report.pdf", "/two/report.pdf", "/x/other.pdf", "/one/report.pdf", "/three/report.PDF"}, autorun);
        // The folder is dropped and only the last extension removed, so /two/report.pdf, the
        // repeated /one/report.pdf and /three/report.PDF all plan this output.
        const std::string report = OutputPathFor(folder(), "/one/report.pdf", autorun);
        // Built once, from the first source; nothing built in the run is replaced.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0], (std::pair<std::string, std::string>{"/one/report.pdf", report}));
        EXPECT_EQ(calls[1].first, "/x/other.pdf");
        const std::string reason = "an earlier source of this run has the same output: /one/report.pdf";
        // Three refused entries, each at the first source's output and each naming that source in
        // its reason.
        EXPECT_EQ(outputsOf(result), (std::vector<std::string>{report, report, report}));
        for (const ItemVerdict& failed : result.failed) EXPECT_EQ(failed.report.status.message(), reason);
    }
    // As the file system compares names: another spelling of one path is one output.
    OutputClaims claims;
    // A first claim gets an empty reason; a later claim of the same output gets the reason naming
    // the source that claimed it first.
    EXPECT_EQ(claims.claim("/a/x.pdf", dir / "out" / "x.exe"), "");
    // sub/.. leads back to out, so this is x.exe again and is refused.
    EXPECT_EQ(claims.claim("/b/x.pdf", dir / "out" / "sub" / ".." / "x.exe"),
              "an earlier source of this run has the same output: /a/x.pdf");
    // A different output in the same folder stays free after a refusal.
    EXPECT_EQ(claims.claim("/c/y.pdf", dir / "out" / "y.exe"), "");
}

}  // namespace
}  // namespace folio
