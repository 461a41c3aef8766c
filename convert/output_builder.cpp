#include "convert/output_builder.h"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "convert/compressfunction.h"
#include "convert/icon_replace.h"
#include "convert/option_files.h"
#include "convert/working_folder.h"
#include "platform/system.h"
#include "platform/text.h"

namespace folio {

namespace {

// A path field names a choice only when it names an existing file; hint texts and
// folders do not.
bool isExistingFile(const std::filesystem::path& file) {
    std::error_code error;
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

struct PackList {
    std::vector<std::filesystem::path> paths;
    std::vector<std::string> names;
    std::int64_t byteTotal = 0;

    void add(const std::filesystem::path& file, const std::string& name) {
        paths.push_back(file);
        names.push_back(name);
        byteTotal += FileSizeOf(file);
    }
};

// A GUID text is used as one folder name; anything else (empty, a separator, "." or "..")
// would put the build into a shared or foreign folder.
bool isSingleFolderName(const std::string& text) {
    return !text.empty() && text != "." && text != ".." && text.find_first_of("/\\:") == std::string::npos;
}

// The Working folder: <temp>/kestrix/temp/<GUID>. A generator that fails (empty text) or
// repeats a name already in use is asked again a few times; if it still gives nothing
// usable the build fails with an error rather than work in — and later delete — the
// shared kestrix/temp folder or someone else's folder.
std::filesystem::path makeWorkingFolder(const BuildEnvironment& environment) {
    std::string temp = environment.tempFolder ? environment.tempFolder() : TempFolderPath();
    while (!temp.empty() && (temp.back() == '/' || temp.back() == '\\')) temp.pop_back();
    if (temp.empty()) throw std::runtime_error("The temporary folder is not known");
    std::filesystem::path parent = pathFromUtf8(temp) / "kestrix" / "temp";

    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string guid = environment.newGuid ? environment.newGuid() : NewGuidText();
        if (!isSingleFolderName(guid)) continue;
        std::filesystem::path folder = parent / pathFromUtf8(guid);
        std::filesystem::create_directories(parent);  // throws filesystem_error on failure
        if (std::filesystem::create_directory(folder)) return folder;  // false: already there
    }
    throw std::runtime_error("Cannot make a working folder: no unique name could be generated");
}

}  // namespace

BuildEnvironment BuildEnvironment::platformDefault() {
    BuildEnvironment environment;
    environment.extractStub = [](const std::filesystem::path& output) { return ExtractStub("exefile", "head", output); };
    environment.replaceIcon = [](const std::filesystem::path& exe, const std::filesystem::path& icon) {
        ReplaceMainIcon(exe, icon);  // its errors are swallowed by the builder
    };
    environment.tempFolder = [] { return TempFolderPath(); };
    environment.newGuid = [] { return NewGuidText(); };
    return environment;
}

bool WriteAutorunFile(const std::filesystem::path& output, unsigned codePage) {
    try {
        std::string name = utf8FromPath(output.filename());
        saveLines(output.parent_path() / "Autorun.inf", {"[AutoRun]", "icon=" + name + ",0", "open=" + name}, codePage);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

BuildOutcome BuildOutput(const BuildRequest& request, BuildProgress& progress, BuildObserver& observer,
                         const BuildEnvironment& environment) {
    BuildOutcome outcome;
    const BuildSettings& settings = request.settings;
    const unsigned codePage = settings.codePage;
    std::filesystem::path working;
    bool outputTouched = false;  // the stub extraction has run: what stands at the output is ours

    try {
        observer.stage(BuildStage::Preparing, "preparing..");
        progress.cancel = false;
        progress.stubWritten = false;
        progress.buildResult = false;
        progress.progressTotal = 0;
        observer.stage(BuildStage::Named, utf8FromPath(request.output.filename()));

        PackList pack;
        working = makeWorkingFolder(environment);
        outcome.workingFolder = working;
        pack.byteTotal = FileSizeOf(request.source);

        const bool beforeShown = settings.before.show && isExistingFile(settings.before.file);
        const bool afterShown = settings.after.show && isExistingFile(settings.after.file);
        const bool watermarkImage =
            settings.watermark.kind == WatermarkKind::Image && isExistingFile(settings.watermark.imageFile);

        saveLines(working / "winsetbrower.dll", mainOptionLines(request.source, beforeShown, afterShown), codePage);
        pack.add(working / "winsetbrower.dll", "option\\winsetbrower.dll");

        // The watermark picture precedes its option file in the archive.
        if (watermarkImage) pack.add(settings.watermark.imageFile, "option\\wateroptionimage.dll");
        saveLines(working / "wateroptions.dll", watermarkOptionLines(settings.watermark, watermarkImage, codePage),
                  codePage);
        pack.add(working / "wateroptions.dll", "option\\wateroptions.dll");

        saveLines(working / "winoptions.dll", viewerOptionLines(request.source, settings.viewer), codePage);
        pack.add(working / "winoptions.dll", "option\\winoptions.dll");

        if (afterShown) {
            pack.add(settings.after.file, "option\\2" + imageExtension(settings.after.file));
            saveLines(working / "trmack2.dll", splashOptionLines('2', settings.after), codePage);
            pack.add(working / "trmack2.dll", "option\\trmack2.dll");
        }

        outputTouched = true;
        progress.stubWritten = environment.extractStub ? environment.extractStub(request.output) : false;

        if (progress.stubWritten && isExistingFile(settings.icon.file) && settings.icon.replace &&
            environment.replaceIcon) {
            try {
                environment.replaceIcon(request.output, settings.icon.file);
            } catch (...) {
                // The output keeps the stub's own icon.
            }
        }

        // The picture before the document is collected after the stub, so its entries
        // follow those of the picture after it.
        if (beforeShown) {
            pack.add(settings.before.file, "option\\1" + imageExtension(settings.before.file));
            saveLines(working / "trmack1.dll", splashOptionLines('1', settings.before), codePage);
            pack.add(working / "trmack1.dll", "option\\trmack1.dll");
        }

        std::int64_t maximum = kibRoundHalfEven(pack.byteTotal);
        if (maximum < 0) maximum = 0;
        if (maximum > INT32_MAX) maximum = INT32_MAX;
        progress.progressMaximum = static_cast<std::int32_t>(maximum);
        observer.stage(BuildStage::MaximumSet, "");

        observer.stage(BuildStage::BeforeDocument, "");
        progress.buildResult = AppendDocument(request.source, request.output, progress);
        observer.stage(BuildStage::BeforeArchive, "");
        if (progress.buildResult) progress.buildResult = AppendArchive(request.output, pack.paths, &pack.names, progress);
        observer.stage(BuildStage::BeforeTrailer, "");
        if (progress.buildResult) AppendTrailerFiller(request.output);
        observer.stage(BuildStage::BeforeCleanup, "");
        DeleteWorkingFolder(working);
        working.clear();
    } catch (const std::exception& e) {
        outcome.error = e.what();
    } catch (...) {
        outcome.error = "Unknown error while building the output";
    }

    std::error_code ignored;
    if (!outcome.error.empty()) {
        // An unexpected error ends the build like a failed one: nothing of it stays, and the
        // driver lists the output as not built.
        if (!working.empty()) DeleteWorkingFolder(working);
        if (outputTouched) std::filesystem::remove(request.output, ignored);
        progress.stubWritten = false;
        progress.buildResult = false;
        observer.stage(BuildStage::Finished, "");
        return outcome;
    }

    if (settings.autorun && !progress.cancel) WriteAutorunFile(request.output, codePage);
    observer.stage(BuildStage::Finished, "");

    // A stub that was not extracted also leaves no output: whatever stood at the path
    // before would otherwise carry this build's appends.
    if (progress.cancel || !progress.buildResult || !progress.stubWritten) {
        std::filesystem::remove(request.output, ignored);
    }
    outcome.built = progress.stubWritten && progress.buildResult && !progress.cancel;
    return outcome;
}

}  // namespace folio
