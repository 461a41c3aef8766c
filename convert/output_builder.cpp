#include "convert/output_builder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "format/compressfunction.h"
#include "convert/icon_replace.h"
#include "format/option_files.h"
#include "convert/working_folder.h"
#include "pdf/pdf_open.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/text.h"

namespace folio {

namespace {

// An option file that cannot be written ends the build; the message reaches the outcome
// through BuildOutput's one handler.
class OptionFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void writeOption(const std::filesystem::path& file, const Lines& lines, unsigned codePage) {
    if (Status saved = saveLines(file, lines, codePage); !saved) throw OptionFileError(saved.message());
}

struct PackList {
    std::vector<PackSource> entries;
    std::int64_t byteTotal = 0;
    std::filesystem::path working;  // where option files are saved; empty: kept in memory
    unsigned codePage = 0;

    void add(const std::filesystem::path& file, const std::string& name) {
        entries.push_back({file, name, std::nullopt});
        byteTotal += FileSizeOf(file);
    }
    // An option file: saved in the working folder and packed from there, or packed from
    // memory with the same bytes.
    void addOptionFile(const char* file, const std::string& name, const Lines& lines) {
        if (!working.empty()) {
            writeOption(working / file, lines, codePage);
            add(working / file, name);
            return;
        }
        std::string text = linesText(lines, codePage);
        byteTotal += static_cast<std::int64_t>(text.size());
        entries.push_back({pathFromUtf8(file), name, std::move(text)});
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

constexpr std::size_t kPdfHeaderWindow = 1024;

// The text with the system's reason for the last failed file operation, when there is one.
std::string withSystemReason(const std::string& what) {
    std::string reason = lastFileErrorText();
    return reason.empty() ? what : what + " (" + reason + ")";
}

// The output path must be free or hold a file: a folder, FIFO or device standing there is
// not ours to replace.
std::string OutputPathProblem(const std::filesystem::path& output) {
    std::error_code error;
    auto status = std::filesystem::status(output, error);
    if (!std::filesystem::exists(status)) return {};
    if (std::filesystem::is_directory(status)) return "a folder stands at the output path";
    if (!std::filesystem::is_regular_file(status)) return "something that is not a file stands at the output path";
    // A read-only output, or one that a running program holds, is not replaced behind its
    // owner's back (a rename would pass over both on POSIX).
    clearFileError();
    File probe(output, File::Mode::Write);
    if (!probe.isOpen()) return withSystemReason("the earlier output cannot be replaced");
    return {};
}

using NativeName = std::filesystem::path::string_type;

// "." + 8 hexadecimal digits + ".tmp" after the output's own name.
constexpr std::size_t kTagDigits = 8;
constexpr std::size_t kTagLength = 1 + kTagDigits + 4;

// At most `bytes` bytes of the UTF-8 text, cut at a character's edge; at least its first
// character.
std::string cutToCharacter(const std::string& text, std::size_t bytes) {
    auto continuation = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    std::size_t keep = std::min(bytes, text.size());
    while (keep > 0 && keep < text.size() && continuation(keep)) --keep;
    if (keep == 0)
        for (keep = 1; keep < text.size() && continuation(keep);) ++keep;
    return text.substr(0, keep);
}

// The first part of a temporary output's name: the output's own name, shortened when the
// tag would make the name longer than the output's may be, so that the temporary name fits
// wherever the output's name fits. Linux counts a name's UTF-8 bytes (255 at most), Windows
// its UTF-16 units (255, never more than the bytes; under Wine both hold), and on Windows
// the whole path stays within 259 units when the output's own path does.
NativeName partialPrefix(const std::filesystem::path& output) {
    const std::string name = utf8FromPath(output.filename());
    const std::size_t bytes = std::max<std::size_t>(255, name.size());
    std::string prefix = name.size() + kTagLength <= bytes ? name : cutToCharacter(name, bytes - kTagLength);
#ifdef _WIN32
    constexpr std::size_t kLongestPath = 259;  // the classic path limit without its null
    const std::size_t whole = output.native().size(), own = output.filename().native().size();
    if (whole <= kLongestPath) {
        const std::size_t budget = kLongestPath - (whole - own);
        while (prefix.size() > 1 && pathFromUtf8(prefix).native().size() + kTagLength > budget)
            prefix = cutToCharacter(prefix, prefix.size() - 1);
    }
#endif
    return pathFromUtf8(prefix).native();
}

const NativeName& tmpSuffix() {
    static const NativeName suffix{'.', 't', 'm', 'p'};
    return suffix;
}

NativeName tagText(std::uint32_t tag) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", tag);
    return NativeName(text, text + kTagDigits);
}

// A name this builder gives the temporary output of an output whose names begin `prefix`.
bool isPartialName(const NativeName& name, const NativeName& prefix) {
    if (name.size() != prefix.size() + kTagLength || name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::size_t at = prefix.size();
    if (name[at] != '.' || name.compare(at + 1 + kTagDigits, tmpSuffix().size(), tmpSuffix()) != 0) return false;
    for (std::size_t i = at + 1; i < at + 1 + kTagDigits; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
    return true;
}

// Temporary outputs of this output that a killed build left behind: each is removed unless
// a running build holds it. Nothing else in the folder is touched.
void removeLeftovers(const std::filesystem::path& folder, const NativeName& prefix) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.empty() ? std::filesystem::path(".") : folder, error);
    if (error) return;
    for (const auto& entry : entries)
        if (isPartialName(entry.path().filename().native(), prefix)) removeUnheldFile(entry.path());
}

// The output under construction: a new file beside the output, named after it, that only
// this build writes, held while the build runs.
struct PartialOutput {
    std::filesystem::path path;
    FileHold hold;
};

// Makes the temporary output (and the output's folder when missing); an empty path when no
// such file can be made.
PartialOutput makePartialOutput(const std::filesystem::path& output) {
    static std::atomic<std::uint32_t> counter{0};
    std::error_code error;
    const std::filesystem::path folder = output.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) return {};
    }
    const NativeName prefix = partialPrefix(output);
    removeLeftovers(folder, prefix);
    const auto clock = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 32; ++attempt) {
        std::uint32_t tag = static_cast<std::uint32_t>(clock * 2654435761u) ^ (counter.fetch_add(1) * 40503u);
        NativeName name = prefix;
        name += '.';
        name += tagText(tag);
        name += tmpSuffix();
        std::filesystem::path candidate = folder / name;
        File file(candidate, File::Mode::CreateNew);
        if (!file.isOpen()) continue;  // taken (or the folder refuses us: tried again, then given up)
        // Held before the creating handle closes, so no other build's clean-up sees it free.
        // (A file system without locks gives no hold: the build goes on all the same, and
        // a clean-up there removes nothing, as it cannot tell a leftover from a build.)
        FileHold hold(candidate);
        if (file.close()) return {candidate, std::move(hold)};
        hold.release();
        std::filesystem::remove(candidate, error);
        return {};
    }
    return {};
}

}  // namespace

BuildEnvironment BuildEnvironment::platformDefault() {
    BuildEnvironment environment;
    environment.extractStub = [](const std::filesystem::path& output) { return ExtractStub(kStubResourceType, kStubResourceName, output); };
    environment.replaceIcon = [](const std::filesystem::path& exe, const std::filesystem::path& icon) {
        ReplaceMainIcon(exe, icon);  // its errors end in the outcome's reason
    };
    environment.tempFolder = [] { return TempFolderPath(); };
    environment.newGuid = [] { return NewGuidText(); };
    return environment;
}

bool WriteAutorunFile(const std::filesystem::path& output, unsigned codePage) {
    try {
        std::string name = utf8FromPath(output.filename());
        return saveLines(output.parent_path() / "Autorun.inf", {"[AutoRun]", "icon=" + name + ",0", "open=" + name}, codePage)
            .ok();
    } catch (const std::exception&) {
        return false;  // out of memory: the answer is still a plain yes or no
    }
}

std::string SourceProblem(const std::filesystem::path& source, const std::filesystem::path& output) {
    // By identity: another spelling, a link or another letter case is still the same file.
    if (sameFile(source, output)) return "the source is the output itself";
    clearFileError();
    File file(source, File::Mode::Read);
    if (!file.isOpen()) return withSystemReason("the source cannot be opened");
    if (!file.isRegular()) return "the source is not a file";
    std::string head(kPdfHeaderWindow, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        auto read = file.readSome(head.data() + got, head.size() - got);
        if (!read) return withSystemReason("the source cannot be read");
        if (*read == 0) break;
        got += *read;
    }
    head.resize(got);
    if (got == 0) return "the source is empty, not a PDF";
    if (head.find("%PDF-") == std::string::npos) return "the source is not a PDF (no %PDF- in its first 1,024 bytes)";
    return {};
}

std::string ViewerOpenProblem(const std::filesystem::path& source) {
    Result<PdfFacts> opened = OpenPdfAsViewer(source);
    return opened ? std::string() : opened.message();
}

BuildOutcome BuildOutput(const BuildRequest& request, BuildProgress& progress, BuildObserver& observer,
                         const BuildEnvironment& environment) {
    BuildOutcome outcome;
    const BuildSettings& settings = request.settings;
    const unsigned codePage = settings.codePage;
    std::filesystem::path working;
    PartialOutput partial;     // the output under construction; only this build's file
    bool committed = false;    // the complete output has taken its place
    std::string iconFailure;   // the chosen icon could not be applied

    try {
        observer.stage(BuildStage::Preparing, "preparing..");
        progress.cancel = false;
        progress.progressTotal = 0;
        observer.stage(BuildStage::Named, utf8FromPath(request.output.filename()));

        // Refused before anything is written: a source that is no PDF to read, or the
        // output itself, and an output path taken by something that is not a file.
        outcome.reason = SourceProblem(request.source, request.output);
        if (outcome.reason.empty()) outcome.reason = ViewerOpenProblem(request.source);
        if (outcome.reason.empty()) outcome.reason = OutputPathProblem(request.output);
        const bool refused = !outcome.reason.empty();

        if (!refused && !progress.cancel) {
            PackList pack;
            if (!environment.optionFilesInMemory) working = makeWorkingFolder(environment);
            outcome.workingFolder = working;
            pack.working = working;
            pack.codePage = codePage;
            pack.byteTotal = FileSizeOf(request.source);

            const bool beforeShown = settings.before.show && isExistingFile(settings.before.file);
            const bool afterShown = settings.after.show && isExistingFile(settings.after.file);
            const bool watermarkImage =
                settings.watermark.kind == WatermarkKind::Image && isExistingFile(settings.watermark.imageFile);

            pack.addOptionFile(kMainOptionFile, kMainOptionName, mainOptionLines(request.source, beforeShown, afterShown));

            // The watermark picture precedes its option file in the archive.
            if (watermarkImage) pack.add(settings.watermark.imageFile, kWatermarkImageName);
            pack.addOptionFile(kWatermarkOptionFile, kWatermarkOptionName,
                               watermarkOptionLines(settings.watermark, watermarkImage, codePage));

            pack.addOptionFile(kWindowOptionFile, kWindowOptionName, viewerOptionLines(request.source, settings.viewer));

            if (afterShown) {
                pack.add(settings.after.file, splashImageName(kAfterDigit, imageExtension(settings.after.file)));
                pack.addOptionFile(kAfterOptionFile, kAfterOptionName, splashOptionLines(kAfterDigit, settings.after));
            }

            if (!progress.cancel) {
                clearFileError();
                partial = makePartialOutput(request.output);
                if (partial.path.empty()) {
                    outcome.reason = withSystemReason("the output cannot be created");
                } else {
                    outcome.stubWritten = environment.extractStub ? environment.extractStub(partial.path) : false;
                    if (!outcome.stubWritten) outcome.reason = withSystemReason("the viewer could not be written to the output");
                }
            }

            if (outcome.stubWritten && isExistingFile(settings.icon.file) && settings.icon.replace &&
                environment.replaceIcon) {
                // The Windows resource updater wants the file to itself.
                partial.hold.release();
                try {
                    environment.replaceIcon(partial.path, settings.icon.file);
                } catch (const std::exception& e) {
                    // The build goes on with the viewer's own icon, and says so at the end.
                    iconFailure = std::string("the chosen icon could not be applied, the output has the viewer's own icon (") +
                                  e.what() + ")";
                }
                partial.hold = FileHold(partial.path);
            }

            // The picture before the document is collected after the stub, so its entries
            // follow those of the picture after it.
            if (beforeShown) {
                pack.add(settings.before.file, splashImageName(kBeforeDigit, imageExtension(settings.before.file)));
                pack.addOptionFile(kBeforeOptionFile, kBeforeOptionName, splashOptionLines(kBeforeDigit, settings.before));
            }
            // Last, so that an output in the default code page, which has no such entry,
            // keeps every byte it had.
            if (const auto codePageLines = codePageOptionLines(codePage))
                pack.addOptionFile(kCodePageFile, kCodePageName, *codePageLines);

            std::int64_t maximum = kibRoundHalfEven(pack.byteTotal);
            if (maximum < 0) maximum = 0;
            if (maximum > INT32_MAX) maximum = INT32_MAX;
            progress.progressMaximum = static_cast<std::int32_t>(maximum);
            observer.stage(BuildStage::MaximumSet, "");

            // Every append counts: the output is complete only when each one succeeded.
            observer.stage(BuildStage::BeforeDocument, "");
            clearFileError();
            if (outcome.stubWritten && !progress.cancel) {
                outcome.buildResult = AppendDocument(request.source, partial.path, progress);
                if (!outcome.buildResult) outcome.reason = withSystemReason("the document could not be copied into the output");
            }
            observer.stage(BuildStage::BeforeArchive, "");
            clearFileError();
            if (outcome.buildResult)
                outcome.buildResult = AppendArchive(partial.path, pack.entries, progress, codePage);
            observer.stage(BuildStage::BeforeTrailer, "");
            clearFileError();
            if (outcome.buildResult && !progress.cancel) {
                outcome.buildResult = AppendTrailerFiller(partial.path);
                if (!outcome.buildResult) outcome.reason = withSystemReason("the output could not be written");
            }
            observer.stage(BuildStage::BeforeCleanup, "");
            if (!working.empty()) DeleteWorkingFolder(working);
            working.clear();

            if (outcome.buildResult && !progress.cancel && environment.beforePlacing) {
                Status finished = environment.beforePlacing(partial.path);
                if (!finished) {
                    outcome.buildResult = false;
                    outcome.reason = finished.message();
                }
            }
            observer.stage(BuildStage::BeforeCommit, "");
            if (outcome.buildResult && !progress.cancel) {
                clearFileError();
                partial.hold.release();
                if (replaceFile(partial.path, request.output)) {
                    committed = true;
                    partial.path.clear();
                } else {
                    outcome.buildResult = false;
                    outcome.reason = withSystemReason("the output could not take the place of the earlier one");
                }
            }
        }
    } catch (const std::exception& e) {
        outcome.error = e.what();
    } catch (...) {
        outcome.error = "Unknown error while building the output";
    }

    std::error_code ignored;
    partial.hold.release();
    if (!outcome.error.empty()) {
        // An unexpected error ends the build like a failed one: nothing of it stays, and the
        // driver lists the output as not built.
        if (!working.empty()) DeleteWorkingFolder(working);
        if (!partial.path.empty()) std::filesystem::remove(partial.path, ignored);
        outcome.stubWritten = false;
        outcome.buildResult = false;
        outcome.reason = outcome.error;
        observer.stage(BuildStage::Finished, "");
        return outcome;
    }

    // The autorun file names the output, so it is written only beside an output that is
    // there; one that cannot be written is a failure like any other.
    std::string autorunFailure;
    if (committed && settings.autorun) {
        clearFileError();
        if (!WriteAutorunFile(request.output, codePage))
            autorunFailure = withSystemReason("Autorun.inf could not be written beside the output");
    }
    observer.stage(BuildStage::Finished, "");

    // Only this build's own file is removed; an earlier output at the path stays as it was.
    if (!partial.path.empty()) std::filesystem::remove(partial.path, ignored);
    outcome.built = committed && iconFailure.empty() && autorunFailure.empty();
    if (committed) outcome.reason = !iconFailure.empty() ? iconFailure : autorunFailure;
    else if (progress.cancel) outcome.reason.clear();
    else if (outcome.reason.empty()) outcome.reason = "the output could not be written";
    return outcome;
}

}  // namespace folio
