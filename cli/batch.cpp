#include "cli/batch.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "convert/conversion_run.h"
#include "platform/file.h"
#include "platform/text.h"

namespace folio::cli {

namespace {

// The per-build view of progress. The builder calls it on the build's own thread; this is
// where a Ctrl-C reaches the build's Cancel flag, so the flag is only ever touched by the
// thread that runs the build.
class JobView : public ProgressView, public BuildObserver {
public:
    JobView(BuildProgress& progress, const std::atomic<bool>& stop, std::function<void(std::uint64_t)> addBytes)
        : progress_(progress), stop_(stop), addBytes_(std::move(addBytes)) {}

    int barPosition() const override { return position_; }
    void showProgress(int position, const std::string&) override {
        // The bar counts KiB of the document and of the archive; only the document part is
        // reported so that the batch total stays the sum of the sources.
        std::uint64_t kib = static_cast<std::uint64_t>(std::max(position, 0));
        std::uint64_t bytes = std::min<std::uint64_t>(kib * 1024, limit_);
        if (bytes > reported_) {
            addBytes_(bytes - reported_);
            reported_ = bytes;
        }
        position_ = position;
    }
    void processMessages() override { checkStop(); }
    void stage(BuildStage, const std::string&) override { checkStop(); }

    void setLimit(std::uint64_t bytes) { limit_ = bytes; }
    // Brings the batch total to the whole document once the build is over.
    void complete() {
        if (limit_ > reported_) addBytes_(limit_ - reported_);
        reported_ = limit_;
    }

private:
    void checkStop() {
        if (stop_.load(std::memory_order_relaxed)) progress_.cancel = true;
    }

    BuildProgress& progress_;
    const std::atomic<bool>& stop_;
    std::function<void(std::uint64_t)> addBytes_;
    int position_ = 0;
    std::uint64_t reported_ = 0;
    std::uint64_t limit_ = 0;
};

}  // namespace

namespace {

// The output folder as the converter's field holds it: its text ending in a separator.
std::string folderText(const std::filesystem::path& folder) {
    std::string text = utf8FromPath(folder);
    if (!text.empty() && text.back() != '/' && text.back() != kPathSeparator) text += kPathSeparator;
    return text;
}

}  // namespace

std::filesystem::path outputPathFor(const std::filesystem::path& source, const std::filesystem::path& folder,
                                    bool autorun) {
    return pathFromUtf8(OutputPathFor(folderText(folder), utf8FromPath(source), autorun));
}

std::vector<BatchItem> planBatch(const ConvertCommand& command) {
    std::vector<std::string> sources;
    for (const auto& source : command.sources) sources.push_back(utf8FromPath(source));
    std::vector<BatchItem> items;
    for (PlannedOutput& planned : PlanOutputs(sources, folderText(command.outputFolder), command.settings.autorun)) {
        BatchItem item;
        item.index = planned.index;
        item.source = command.sources[planned.index];
        item.output = pathFromUtf8(planned.output);
        std::error_code error;
        auto size = std::filesystem::file_size(item.source, error);
        item.sourceBytes = error ? 0 : size;
        item.planned = std::move(planned);
        items.push_back(std::move(item));
    }
    return items;
}

BatchResult runBatch(const ConvertCommand& command, const BuildEnvironment& environment,
                     const std::atomic<bool>& stop, BatchListener& listener) {
    const auto items = planBatch(command);
    std::mutex lock;  // guards the results and serialises the listener
    std::vector<ItemResult> results;
    std::uint64_t bytesDone = 0;
    std::atomic<std::size_t> nextItem{0};

    auto addBytes = [&](std::uint64_t count) {
        std::lock_guard guard(lock);
        bytesDone += count;
        listener.bytes(bytesDone);
    };

    auto buildOne = [&](const BatchItem& item) {
        ItemResult result;
        result.item = item;
        {
            std::lock_guard guard(lock);
            listener.started(item);
        }
        const BuildReport report = BuildPlanned(
            item.planned, command.settings.autorun, [&](const std::string&, const std::string&) {
                BuildProgress progress;
                JobView view(progress, stop, addBytes);
                view.setLimit(item.sourceBytes);
                progress.setView(&view);
                BuildRequest request{item.source, item.output, command.settings};
                BuildOutcome outcome = BuildOutput(request, progress, view, environment);
                view.complete();
                return BuildReport{progress.cancel && !outcome.built, outcome.built,
                                   outcome.reason.empty() ? "the output could not be written" : outcome.reason};
            });
        result.built = report.built;
        result.cancelled = report.cancelled;
        if (!report.built && !report.cancelled) result.reason = report.reason;
        std::lock_guard guard(lock);
        listener.finished(result);
        results.push_back(std::move(result));
    };

    auto worker = [&] {
        for (;;) {
            if (stop.load()) return;
            std::size_t next = nextItem.fetch_add(1);
            if (next >= items.size()) return;
            buildOne(items[next]);
        }
    };

    unsigned jobs = command.jobs ? command.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(items.size(), 1)));
    if (jobs <= 1) {
        worker();
    } else {
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < jobs; ++i) threads.emplace_back(worker);
        for (auto& thread : threads) thread.join();
    }

    BatchResult batch;
    batch.cancelled = stop.load();
    std::sort(results.begin(), results.end(),
              [](const ItemResult& a, const ItemResult& b) { return a.item.index < b.item.index; });
    for (auto& result : results) {
        if (result.built) ++batch.built;
        else if (!result.cancelled) batch.failed.push_back(std::move(result));
    }
    return batch;
}

}  // namespace folio::cli
