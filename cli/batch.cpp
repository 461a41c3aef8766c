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

namespace {

// Serialises the listener between the driver's calls and the build threads' byte counts.
class SerialListener : public BatchObserver {
public:
    explicit SerialListener(BatchListener& listener) : listener_(listener) {}
    void started(const PlannedOutput& item) override {
        std::lock_guard guard(lock_);
        listener_.started(item);
    }
    void finished(const ItemVerdict& verdict) override {
        std::lock_guard guard(lock_);
        listener_.finished(verdict);
    }
    void addBytes(std::uint64_t count) {
        std::lock_guard guard(lock_);
        done_ += count;
        listener_.bytes(done_);
    }

private:
    BatchListener& listener_;
    std::mutex lock_;
    std::uint64_t done_ = 0;
};

}  // namespace

BatchResult runBatch(const ConvertCommand& command, const BuildEnvironment& environment, const std::atomic<bool>& stop,
                     BatchListener& listener) {
    std::vector<std::string> sources;
    for (const auto& source : command.sources) sources.push_back(utf8FromPath(source));
    const bool autorun = command.settings.autorun;
    SerialListener serial(listener);

    auto buildOne = [&](const PlannedOutput& planned) {
        const std::filesystem::path& source = command.sources[planned.index];
        std::error_code error;
        const std::uint64_t size = std::filesystem::file_size(source, error);
        BuildProgress progress;
        JobView view(progress, stop, [&serial](std::uint64_t count) { serial.addBytes(count); });
        view.setLimit(error ? 0 : size);
        progress.setView(&view);
        BuildRequest request{source, pathFromUtf8(planned.output), command.settings};
        BuildOutcome outcome = BuildOutput(request, progress, view, environment);
        view.complete();
        return BuildReport{progress.cancel && !outcome.built, outcome.built, outcome.status};
    };

    unsigned jobs = command.jobs ? command.jobs : std::max(1u, std::thread::hardware_concurrency());
    return RunBatch(PlanOutputs(sources, folderText(command.outputFolder), autorun), autorun, jobs, stop, buildOne,
                    serial);
}

}  // namespace folio::cli
