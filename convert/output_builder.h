#pragma once
// The one conversion pipeline: makes one Output EXE from one PDF. The progress dialog
// (TForm2.BuildOutput) and folioexe-cli both drive this; the dialog adds its waits and
// message pumping through the observer.
#include <filesystem>
#include <functional>
#include <string>

#include "format/build_settings.h"
#include "format/progress.h"
#include "platform/result.h"

namespace folio {

enum class BuildStage {
    Preparing,        // step 1: status "preparing.."
    Named,            // step 3: status = output file name
    MaximumSet,       // step 14: progress maximum known
    BeforeDocument,   // before step 15's append (the dialog waits 100 ms)
    BeforeArchive,    // step 16 (100 ms)
    BeforeTrailer,    // step 17 (100 ms)
    BeforeCleanup,    // step 18 (10 ms)
    BeforeCommit,     // the output is complete under its temporary name: a last look at Cancel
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
    std::function<Status(const std::filesystem::path&)> extractStub;
    // Replaces the icon group of the output in place. When it fails the output is still
    // built, with the viewer's own icon, and the outcome says so. Empty: not available.
    std::function<Status(const std::filesystem::path& exe, const std::filesystem::path& icon)> replaceIcon;
    // Temporary folder (TempFolderPath) and GUID source (NewGuidText).
    std::function<std::string()> tempFolder;
    std::function<std::string()> newGuid;
    // The option files are packed from memory and no working folder is made: the archive
    // is the same, without a folder and files made and deleted in the temporary folder for
    // every output. For callers that build many outputs (folioexe-cli); the converter keeps
    // its working folder.
    bool optionFilesInMemory = false;
    // Runs on the complete output, under its temporary name, before it takes its place (the
    // CLI signs it here). A failure ends the build like a failed append: nothing takes the
    // output's place, and the reason is the failure's message. Empty: nothing to do.
    std::function<Status(const std::filesystem::path& complete)> beforePlacing;
    static BuildEnvironment platformDefault();
};

struct BuildOutcome {
    bool stubWritten = false;      // result of the stub extraction
    bool buildResult = false;      // result of the last append that ran
    // Everything asked was done: the complete output stands at its path, with the chosen
    // icon and, when asked, its Autorun.inf. An output whose icon or Autorun.inf failed
    // stands complete all the same, but is not `built`: its reason says what is missing.
    bool built = false;
    // Why the output is not all that was asked: the first step that failed (ok when built
    // or cancelled).
    Status status;
    std::filesystem::path workingFolder;  // the folder used (gone afterwards); none with optionFilesInMemory
};

// What keeps a source from being converted: ok when it is a readable file that starts like
// a PDF ("%PDF-" within its first 1,024 bytes, the rule PDF readers use) and is not the
// output itself; otherwise a short reason. Opening never waits (a FIFO is refused, not read).
Status CheckSource(const std::filesystem::path& source, const std::filesystem::path& output);

// What keeps the viewer from showing a source that passed CheckSource: ok when MuPDF opens it
// as the viewer will and finds a page (or it is locked by a user password, which the viewer
// asks for); otherwise the reason ("the source cannot be opened as a PDF (MuPDF's words)",
// "the source has no pages"). Reads only what opening needs, not the whole document.
Status CheckViewerOpens(const std::filesystem::path& source);

// Runs the whole pipeline, reporting progress and reading the Cancel flag through `progress`;
// the outcome holds the dialog's result flags (stubWritten, buildResult). The output is
// written under a temporary name beside it (NAME.exe.<8 hex digits>.tmp, the name shortened
// when needed so that it fits wherever the output's name fits) and takes its place only
// when complete, so a build that fails or is cancelled leaves whatever stood at the output
// path before untouched; temporary outputs of the same output that a killed build left, and
// no running build holds, are removed first. With autorun, Autorun.inf is written only
// beside an output that now stands complete. A source that is missing, not a file, not a PDF, one the
// viewer could not open or that has no page, or the output itself is refused before anything is
// written (stubWritten false). Any other failed step
// (unwritable working folder, unreadable image, ...) ends the build the same way, so that
// the driver lists the output as not built with the step's message.
BuildOutcome BuildOutput(const BuildRequest& request, BuildProgress& progress,
                         BuildObserver& observer, const BuildEnvironment& environment);

// WriteAutorunFile: "Autorun.inf" beside the output with [AutoRun], icon=N,0, open=N.
Status WriteAutorunFile(const std::filesystem::path& output, unsigned codePage);

}  // namespace folio
