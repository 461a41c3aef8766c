#pragma once
// The batch run of the Convert command apart from its windows: one output per source
// entry, in list order, with the names the outputs get and the failures collected.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

struct BuildReport {
    bool cancelled = false;  // the user cancelled this build (and so the batch)
    bool built = false;      // the complete output stands at its path
    std::string reason;      // why it was not built, when the builder knows
};

// Builds one document: (source, output) -> what the progress dialog reports afterwards.
using BuildOne = std::function<BuildReport(const std::string& source, const std::string& output)>;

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

// Builds one planned output by the batch rules, the same for the converter and for
// folioexe-cli: a refused one is not built; with autorun its folder is made first (an
// earlier output there stays until the builder replaces it with a complete new one), and a
// folder made for it goes again when the build left nothing in it.
BuildReport BuildPlanned(const PlannedOutput& planned, bool autorun, const BuildOne& build);

struct RunResult {
    bool cancelled = false;
    std::vector<std::string> failures;  // output paths not built, in list order (empty when cancelled)
    std::vector<std::string> reasons;   // the reason for each failure, "" when none is known
    std::string lastSource, lastOutput; // the paths of the last entry handled
};

// The failure log's lines: each output path, followed by its reason when there is one.
std::vector<std::string> FailureLines(const RunResult& run);

// Runs the batch one output after another (BuildPlanned); a cancelled build ends the run at
// once with nothing to report.

RunResult RunConversion(const std::vector<std::string>& sources, const std::string& outputFolder, bool autorun,
                        const BuildOne& build);

}  // namespace folio
