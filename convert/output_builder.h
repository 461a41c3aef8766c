#pragma once
// The one conversion pipeline: makes one Output EXE from one PDF. The progress dialog
// (TForm2.BuildOutput) and folioexe-cli both drive this; the dialog adds its waits and
// message pumping through the observer.
#include <filesystem>
#include <functional>
#include <string>

#include "format/build_settings.h"
#include "format/progress.h"

namespace folio {

enum class BuildStage {
    Preparing,        // step 1: status "preparing.."
    Named,            // step 3: status = output file name
    MaximumSet,       // step 14: progress maximum known
    BeforeDocument,   // before step 15's append (the dialog waits 100 ms)
    BeforeArchive,    // step 16 (100 ms)
    BeforeTrailer,    // step 17 (100 ms)
    BeforeCleanup,    // step 18 (10 ms)
    Finished,         // step 20: status cleared
};

class BuildObserver {
public:
    virtual ~BuildObserver() = default;
    virtual void stage(BuildStage stage, const std::string& text) { (void)stage; (void)text; }
};

struct BuildRequest {
    std::filesystem::path source;   // Current source path
    std::filesystem::path output;   // Current output path
    BuildSettings settings;
};

struct BuildEnvironment {
    // Writes the viewer stub to the output path; default: ExtractStub("exefile", "head", ...).
    std::function<bool(const std::filesystem::path&)> extractStub;
    // Replaces the icon group of the output in place; may throw (the error is ignored).
    // Empty: icon replacement not available.
    std::function<void(const std::filesystem::path& exe, const std::filesystem::path& icon)> replaceIcon;
    // Temporary folder (TempFolderPath) and GUID source (NewGuidText).
    std::function<std::string()> tempFolder;
    std::function<std::string()> newGuid;
    static BuildEnvironment platformDefault();
};

struct BuildOutcome {
    bool built = false;            // stub written, every append succeeded, not cancelled
    std::string error;             // an unexpected error that ended the build, if any
    std::filesystem::path workingFolder;  // the folder used (gone afterwards)
};

// Runs the whole pipeline. Sets progress.stubWritten / buildResult / cancel as the dialog's
// flags. An unexpected error (unwritable working folder, unreadable image, ...) ends the
// build with the working folder and the partial output removed and stubWritten false, so
// that the driver lists the output as not built.
BuildOutcome BuildOutput(const BuildRequest& request, BuildProgress& progress,
                         BuildObserver& observer, const BuildEnvironment& environment);

// WriteAutorunFile: "Autorun.inf" beside the output with [AutoRun], icon=N,0, open=N.
bool WriteAutorunFile(const std::filesystem::path& output, unsigned codePage);

}  // namespace folio
