/*
 * Turns the source list into planned output paths and runs the batch over them. PlanOutputs claims
 * each output key in list order, so a later duplicate carries a refusal. RunBatch's workers share
 * an atomic index into the plan, build each item through buildPlanned and report to the observer
 * under one mutex. At the end it sorts verdicts back into list order. FailureLines then formats
 * the failed ones.
 */
#include "convert/conversion_run.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <thread>
#include <system_error>

#include "format/option_files.h"
#include "platform/file.h"
#include "platform/text.h"

namespace folio {

OutputNames DeriveOutputNames(const std::string& source) {
    OutputNames names;
    // Either separator counts: "C:\\docs/a.pdf" gives the file name "a.pdf".
    const std::size_t separator = source.find_last_of("\\/");
    names.fileName = separator == std::string::npos ? source : source.substr(separator + 1);
    names.baseName = baseNameWithoutExtension(pathFromUtf8(source));
    names.exeName = names.baseName + ".exe";
    return names;
}

std::string OutputPathFor(const std::string& outputFolder, const std::string& source, bool autorun) {
    const OutputNames names = DeriveOutputNames(source);
    // No separator is added before the name. With folder "D:\\out\\" and source "x\\guide.pdf",
    // autorun gives "D:\\out\\guide\\guide.exe", and without it "D:\\out\\guide.exe".
    return autorun ? outputFolder + names.baseName + kPathSeparator + names.exeName : outputFolder + names.exeName;
}

std::string OutputPathKey(const std::filesystem::path& output) {
    std::error_code error;
    // When absolute fails, the given path is normalised instead.
    std::filesystem::path absolute = std::filesystem::absolute(output, error);
    std::string key = utf8FromPath((error ? output : absolute).lexically_normal());
#ifdef _WIN32
    // Lower-casing byte by byte lets "D:\\Out\\A.exe" and "d:\\out\\a.exe" share one key.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
#endif
    return key;
}

std::string OutputClaims::claim(const std::string& source, const std::filesystem::path& output) {
    // emplace never replaces an entry. On a duplicate, owner points at the first source that
    // claimed the key.
    auto [owner, claimed] = owners_.emplace(OutputPathKey(output), source);
    if (claimed) return {};
    return "an earlier source of this run has the same output: " + owner->second;
}

std::vector<PlannedOutput> PlanOutputs(const std::vector<std::string>& sources, const std::string& outputFolder,
                                       bool autorun) {
    std::vector<PlannedOutput> planned;
    OutputClaims claims;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        PlannedOutput item{i, sources[i], OutputPathFor(outputFolder, sources[i], autorun), {}};
        item.refusal = claims.claim(item.source, pathFromUtf8(item.output));
        planned.push_back(std::move(item));
    }
    return planned;
}

namespace {

// Builds one planned output by the batch rules.
BuildReport buildPlanned(const PlannedOutput& planned, bool autorun, const BuildOne& build) {
    // A refused item never calls the build and makes no folder.
    if (!planned.refusal.empty()) return BuildReport{false, false, Status::failed(planned.refusal)};
    const std::filesystem::path folder = pathFromUtf8(planned.output).parent_path();
    std::error_code error;
    bool madeFolder = false;
    // Whether the folder could be made shows in the build: the output cannot be created.
    if (autorun && !std::filesystem::is_directory(folder, error))
        madeFolder = std::filesystem::create_directories(folder, error);
    BuildReport report = build(planned);
    // Every output that is not built as asked says why, whatever step failed.
    if (!report.built && !report.cancelled && report.status.ok())
        report.status = Status::failed("the output could not be written");
    // Nothing of an unbuilt document stays, not even its empty folder (a folder that holds
    // anything is not removed).
    if (!report.built && madeFolder) std::filesystem::remove(folder, error);
    return report;
}

}  // namespace

std::vector<std::string> FailureLines(const BatchResult& run) {
    std::vector<std::string> lines;
    for (const ItemVerdict& failed : run.failed) {
        const std::string& reason = failed.report.status.message();
        // The reason follows the path after two spaces and a separator character.
        lines.push_back(reason.empty() ? failed.item.output : failed.item.output + "  \xE2\x80\x94 " + reason);
    }
    return lines;
}

BatchResult RunBatch(const std::vector<PlannedOutput>& plan, bool autorun, unsigned jobs, const std::atomic<bool>& stop,
                     const BuildOne& build, BatchObserver& observer) {
    std::mutex lock;  // guards the result and serialises the observer
    BatchResult result;
    std::vector<ItemVerdict> verdicts;
    std::size_t lastStarted = 0;
    bool anyStarted = false;
    // Each fetch_add hands one index to one worker, so no item is built twice.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> cancelled{false};  // a build reported that the user stopped it

    auto worker = [&] {
        for (;;) {
            // Checked before taking an item: after a stop, no new build starts, while running ones
            // finish.
            if (stop.load() || cancelled.load()) return;
            const std::size_t at = next.fetch_add(1);
            if (at >= plan.size()) return;
            const PlannedOutput& item = plan[at];
            {
                std::lock_guard guard(lock);
                // Threads can reach the lock out of order. If 4 locks before 3, lastStarted stays
                // 4.
                if (!anyStarted || at > lastStarted) lastStarted = at;
                anyStarted = true;
                observer.started(item);
            }
            ItemVerdict verdict{item, buildPlanned(item, autorun, build)};
            if (verdict.report.cancelled) cancelled = true;
            std::lock_guard guard(lock);
            observer.finished(verdict);
            verdicts.push_back(std::move(verdict));
        }
    };

    // For example, jobs 8 over 3 items gives 3 threads, jobs 0 gives 1, and an empty plan gives 1
    // worker that returns at once.
    jobs = static_cast<unsigned>(std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(plan.size(), 1)));
    if (jobs == 1) {
        // A single job runs on the calling thread.
        worker();
    } else {
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < jobs; ++i) threads.emplace_back(worker);
        for (auto& thread : threads) thread.join();
    }

    result.cancelled = stop.load() || cancelled.load();
    if (anyStarted) {
        result.lastSource = plan[lastStarted].source;
        result.lastOutput = plan[lastStarted].output;
    }
    // Verdicts arrive in finishing order. Sorting by index puts the failures in list order.
    std::sort(verdicts.begin(), verdicts.end(),
              [](const ItemVerdict& a, const ItemVerdict& b) { return a.item.index < b.item.index; });
    for (ItemVerdict& verdict : verdicts) {
        // Cancelled items count as neither built nor failed.
        if (verdict.report.built) ++result.built;
        else if (!verdict.report.cancelled) result.failed.push_back(std::move(verdict));
    }
    return result;
}

}  // namespace folio
