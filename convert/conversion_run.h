#pragma once
// The batch run of the Convert command apart from its windows: one output per source
// entry, in list order, with the names the outputs get and the failures collected.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/result.h"

namespace folio {

// The names derived from one source entry S.
struct OutputNames {
    std::string fileName;  // N: the part after the last separator
    std::string baseName;  // B: N without its last extension
    std::string exeName;   // E: B + ".exe"
};
OutputNames DeriveOutputNames(const std::string& source);

// The output path of a source: the output folder text (ending in its separator) + E, or
// with autorun folder text + B + separator + E, so that each document gets its own folder.
std::string OutputPathFor(const std::string& outputFolder, const std::string& source, bool autorun);

// Two output paths name one output when the file system takes them for one name: as
// absolute, normalised paths, without letter case on Windows.
std::string OutputPathKey(const std::filesystem::path& output);

// The outputs of one run, claimed in list order: a source whose output an earlier source of
// the run already claimed is not built, so that nothing built in the run is replaced by a
// later document of the same name.
class OutputClaims {
public:
    // "" when the output is free and now belongs to `source`; otherwise the reason, which
    // names the earlier source.
    std::string claim(const std::string& source, const std::filesystem::path& output);

private:
    std::map<std::string, std::string> owners_;  // output key -> source
};

// What building one planned output came to.
struct BuildReport {
    bool cancelled = false;  // the user stopped this build (and so the batch)
    bool built = false;      // everything asked was done: the complete output stands at its path
    Status status;           // why it was not built (ok when built or cancelled)
};

// One source of a run, as the batch rules see it before anything is built.
struct PlannedOutput {
    std::size_t index = 0;  // place in the list
    std::string source;
    std::string output;     // OutputPathFor
    std::string refusal;    // why it is not built at all: its output is an earlier source's
};

// The run's outputs in list order, each claimed by the first source that has it.
std::vector<PlannedOutput> PlanOutputs(const std::vector<std::string>& sources, const std::string& outputFolder,
                                       bool autorun);

// Builds one planned output: the converter shows it in its progress dialog, folioexe-cli
// runs the builder on one of its threads.
using BuildOne = std::function<BuildReport(const PlannedOutput& planned)>;

// The verdict on one source.
struct ItemVerdict {
    PlannedOutput item;
    BuildReport report;
};

// Told of each source as the batch takes it up and as its verdict comes; called from the
// thread that builds it, never two calls at once.
class BatchObserver {
public:
    virtual ~BatchObserver() = default;
    virtual void started(const PlannedOutput& item) { (void)item; }
    virtual void finished(const ItemVerdict& verdict) { (void)verdict; }
};

struct BatchResult {
    bool cancelled = false;
    std::size_t built = 0;
    std::vector<ItemVerdict> failed;     // not built and not cancelled, in list order
    std::string lastSource, lastOutput;  // the paths of the last source taken up
};

// The failure log's lines: each output path, followed by its reason when there is one.
std::vector<std::string> FailureLines(const BatchResult& run);

// The one batch driver of the converter's Convert command and of folioexe-cli convert.
// Sources are taken up in list order by `jobs` builders side by side (the converter: one).
// A source whose output an earlier source has is refused with that reason and not built;
// with autorun each output's folder is made first (an earlier output there stays until the
// builder replaces it with a complete new one), and a folder made for it goes again when
// the build left nothing in it. A build that reports itself cancelled, or `stop` set from
// outside (Ctrl-C), ends the batch: builds that run see it at their next chunk, and no new
// one starts.
BatchResult RunBatch(const std::vector<PlannedOutput>& plan, bool autorun, unsigned jobs, const std::atomic<bool>& stop,
                     const BuildOne& build, BatchObserver& observer);

}  // namespace folio
