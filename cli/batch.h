#pragma once
// The batch driver of folioexe-cli: one Output EXE per source, built through the same
// builder as the converter's progress dialog, several at a time.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "convert/conversion_run.h"
#include "convert/output_builder.h"

namespace folio::cli {

// N, B and E of a source: the output is folder/B.exe, or folder/B/B.exe with autorun; the
// converter's rule (OutputPathFor).
std::filesystem::path outputPathFor(const std::filesystem::path& source, const std::filesystem::path& folder,
                                    bool autorun);

struct BatchItem {
    std::size_t index = 0;  // position on the command line
    std::filesystem::path source;
    std::filesystem::path output;
    std::uint64_t sourceBytes = 0;
    PlannedOutput planned;  // the batch rules' view of it, as the converter has it
};

// The items in command-line order, planned as the converter plans its run (PlanOutputs): a
// source whose output an earlier source of the batch has is refused, so nothing built in
// the batch is replaced by a later document of the same name, every output is built by at
// most one item and the items may be built side by side.
std::vector<BatchItem> planBatch(const ConvertCommand& command);

struct ItemResult {
    BatchItem item;
    bool built = false;
    bool cancelled = false;
    std::string reason;  // why it was not built
};

// What the batch tells whoever shows its progress. Called from the build threads, never
// two calls at once.
class BatchListener {
public:
    virtual ~BatchListener() = default;
    virtual void started(const BatchItem& item) { (void)item; }
    // Bytes of the source documents written so far, over the whole batch.
    virtual void bytes(std::uint64_t done) { (void)done; }
    virtual void finished(const ItemResult& result) { (void)result; }
};

struct BatchResult {
    std::vector<ItemResult> failed;  // in command-line order
    std::size_t built = 0;
    bool cancelled = false;
};

// Runs the batch. `stop` (set by Ctrl-C) cancels every running build at its next chunk and
// starts no new one; cancelled outputs are removed by the builder.
BatchResult runBatch(const ConvertCommand& command, const BuildEnvironment& environment,
                     const std::atomic<bool>& stop, BatchListener& listener);

}  // namespace folio::cli
