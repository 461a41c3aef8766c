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

std::filesystem::path outputPathFor(const std::filesystem::path& source, const std::filesystem::path& folder,
                                    bool autorun) {
    // The converter's naming rule, with the folder's text ending in a separator as the
    // output folder field's does.
    std::string folderText = utf8FromPath(folder);
    if (!folderText.empty() && folderText.back() != '/' && folderText.back() != kPathSeparator) folderText += kPathSeparator;
    return pathFromUtf8(OutputPathFor(folderText, utf8FromPath(source), autorun));
}

std::vector<BatchItem> planBatch(const ConvertCommand& command) {
    std::vector<BatchItem> items;
    OutputClaims claims;
    for (std::size_t i = 0; i < command.sources.size(); ++i) {
        BatchItem item;
        item.index = i;
        item.source = command.sources[i];
        item.output = outputPathFor(item.source, command.outputFolder, command.settings.autorun);
        std::error_code error;
        auto size = std::filesystem::file_size(item.source, error);
        item.sourceBytes = error ? 0 : size;
        item.refusal = claims.claim(utf8FromPath(item.source), item.output);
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
        bool madeFolder = false;
        std::error_code error;
        const bool skip = !item.refusal.empty();
        if (skip) result.reason = item.refusal;
        // Each output stands in its own subfolder; an earlier output there stays until the
        // new one is complete (the builder replaces it).
        if (!skip && command.settings.autorun && !std::filesystem::is_directory(item.output.parent_path(), error))
            madeFolder = std::filesystem::create_directories(item.output.parent_path(), error);
        if (!skip) {
            BuildProgress progress;
            JobView view(progress, stop, addBytes);
            view.setLimit(item.sourceBytes);
            progress.setView(&view);
            BuildRequest request{item.source, item.output, command.settings};
            BuildOutcome outcome = BuildOutput(request, progress, view, environment);
            result.built = outcome.built;
            result.cancelled = progress.cancel && !outcome.built;
            if (!result.built && !result.cancelled)
                result.reason = outcome.reason.empty() ? "the output could not be written" : outcome.reason;
            view.complete();
        }
        if (!result.built && madeFolder) {
            // Nothing of an unbuilt document stays, not even its empty subfolder.
            std::filesystem::remove(item.output.parent_path(), error);
        }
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
