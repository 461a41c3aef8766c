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

// How the batch shows itself while it runs: the driver's news of each source, and the
// bytes of the source documents written so far over the whole batch. Never two calls at once.
class BatchListener : public BatchObserver {
public:
    virtual void bytes(std::uint64_t done) { (void)done; }
};

// Runs the batch through the converter's driver (RunBatch), `command.jobs` builds side by
// side. `stop` (set by Ctrl-C) cancels every running build at its next chunk and starts no
// new one; cancelled outputs are removed by the builder.
BatchResult runBatch(const ConvertCommand& command, const BuildEnvironment& environment, const std::atomic<bool>& stop,
                     BatchListener& listener);

}  // namespace folio::cli
