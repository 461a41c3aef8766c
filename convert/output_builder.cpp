#include "convert/output_builder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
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
#include "pdf/pdf_protect.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/text.h"

namespace folio {

namespace {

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
    Status addOptionFile(const char* file, const std::string& name, const Lines& lines) {
        if (!working.empty()) {
            if (Status saved = saveLines(working / file, lines, codePage); !saved) return saved;
            add(working / file, name);
            return {};
        }
        std::string text = linesText(lines, codePage);
        byteTotal += static_cast<std::int64_t>(text.size());
        entries.push_back({pathFromUtf8(file), name, std::move(text)});
        return {};
    }
};

// A new output's own identity: 32 lower-case hexadecimal digits of a fresh GUID.
Result<std::string> outputIdentity(const BuildEnvironment& environment) {
    const std::string guid = environment.newGuid ? environment.newGuid() : NewGuidText();
    std::string identity;
    for (char c : guid)
        if (std::isxdigit(static_cast<unsigned char>(c))) identity += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (identity.size() != 32) return Failure{"no identity could be made for the output"};
    return identity;
}

// A GUID text is used as one folder name; anything else (empty, a separator, "." or "..")
// would put the build into a shared or foreign folder.
bool isSingleFolderName(const std::string& text) {
    return !text.empty() && text != "." && text != ".." && text.find_first_of("/\\:") == std::string::npos;
}

// The Working folder: <temp>/kestrix/temp/<GUID>. A generator that fails (empty text) or
// repeats a name already in use is asked again a few times; if it still gives nothing
// usable the build fails with an error rather than work in — and later delete — the
// shared kestrix/temp folder or someone else's folder.
Result<std::filesystem::path> makeWorkingFolder(const BuildEnvironment& environment) {
    std::string temp = environment.tempFolder ? environment.tempFolder() : TempFolderPath();
    while (!temp.empty() && (temp.back() == '/' || temp.back() == '\\')) temp.pop_back();
    if (temp.empty()) return Failure{"The temporary folder is not known"};
    std::filesystem::path parent = pathFromUtf8(temp) / "kestrix" / "temp";

    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string guid = environment.newGuid ? environment.newGuid() : NewGuidText();
        if (!isSingleFolderName(guid)) continue;
        std::filesystem::path folder = parent / pathFromUtf8(guid);
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error)
            return Failure{"Cannot make a working folder in " + utf8FromPath(parent) + " (" + error.message() + ")"};
        if (std::filesystem::create_directory(folder, error)) return folder;  // false: already there
        if (error) return Failure{"Cannot make a working folder (" + error.message() + ")"};
    }
    return Failure{"Cannot make a working folder: no unique name could be generated"};
}

constexpr std::size_t kPdfHeaderWindow = 1024;

// A failed file operation, with the system's reason when it gave one.
Failure fileFailure(const std::string& what) {
    std::string reason = lastFileErrorText();
    return Failure{reason.empty() ? what : what + " (" + reason + ")"};
}

// The output path must be free or hold a file: a folder, FIFO or device standing there is
// not ours to replace.
Status CheckOutputPath(const std::filesystem::path& output) {
    std::error_code error;
    auto status = std::filesystem::status(output, error);
    if (!std::filesystem::exists(status)) return {};
    if (std::filesystem::is_directory(status)) return Status::failed("a folder stands at the output path");
    if (!std::filesystem::is_regular_file(status))
        return Status::failed("something that is not a file stands at the output path");
    // A read-only output, or one that a running program holds, is not replaced behind its
    // owner's back (a rename would pass over both on POSIX).
    clearFileError();
    File probe(output, File::Mode::Write);
    if (!probe.isOpen()) return fileFailure("the earlier output cannot be replaced");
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

// Makes the temporary output (and the output's folder when missing).
Result<PartialOutput> makePartialOutput(const std::filesystem::path& output) {
    static std::atomic<std::uint32_t> counter{0};
    constexpr char kNotCreated[] = "the output cannot be created";
    std::error_code error;
    const std::filesystem::path folder = output.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) return Failure{std::string(kNotCreated) + " (" + error.message() + ")"};
    }
    clearFileError();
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
        if (file.close()) return PartialOutput{candidate, std::move(hold)};
        Failure failed = fileFailure(kNotCreated);
        hold.release();
        std::filesystem::remove(candidate, error);
        return failed;
    }
    return fileFailure(kNotCreated);
}

}  // namespace

BuildEnvironment BuildEnvironment::platformDefault() {
    BuildEnvironment environment;
    environment.extractStub = [](const std::filesystem::path& output) {
        return ExtractStub(kStubResourceType, kStubResourceName, output);
    };
    environment.replaceIcon = [](const std::filesystem::path& exe, const std::filesystem::path& icon) {
        return ReplaceMainIcon(exe, icon);
    };
    environment.tempFolder = [] { return TempFolderPath(); };
    environment.newGuid = [] { return NewGuidText(); };
    return environment;
}

Status WriteAutorunFile(const std::filesystem::path& output, unsigned codePage) {
    std::string name = utf8FromPath(output.filename());
    clearFileError();
    Status saved =
        saveLines(output.parent_path() / "Autorun.inf", {"[AutoRun]", "icon=" + name + ",0", "open=" + name}, codePage);
    if (saved) return saved;
    return fileFailure("Autorun.inf could not be written beside the output");
}

Status CheckSource(const std::filesystem::path& source, const std::filesystem::path& output) {
    // By identity: another spelling, a link or another letter case is still the same file.
    if (sameFile(source, output)) return Status::failed("the source is the output itself");
    clearFileError();
    File file(source, File::Mode::Read);
    if (!file.isOpen()) return fileFailure("the source cannot be opened");
    if (!file.isRegular()) return Status::failed("the source is not a file");
    std::string head(kPdfHeaderWindow, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        auto read = file.readSome(head.data() + got, head.size() - got);
        if (!read) return fileFailure("the source cannot be read");
        if (*read == 0) break;
        got += *read;
    }
    head.resize(got);
    if (got == 0) return Status::failed("the source is empty, not a PDF");
    if (head.find("%PDF-") == std::string::npos)
        return Status::failed("the source is not a PDF (no %PDF- in its first 1,024 bytes)");
    return {};
}

Status CheckViewerOpens(const std::filesystem::path& source) {
    Result<PdfFacts> opened = OpenPdfAsViewer(source);
    return opened ? Status() : Status(opened.failure());
}

namespace {

// One build's steps in the order the progress dialog shows them. A step that fails ends the
// build with its Status; the appends all run (each gated on the one before), so the
// dialog's pauses come as they always have.
class Build {
public:
    Build(const BuildRequest& request, BuildProgress& progress, BuildObserver& observer,
          const BuildEnvironment& environment, BuildOutcome& outcome)
        : request_(request), settings_(request.settings), progress_(progress), observer_(observer),
          environment_(environment), outcome_(outcome) {}

    ~Build() {
        partial_.hold.release();
        if (!working_.empty()) DeleteWorkingFolder(working_);
        // Only this build's own file is removed; an earlier output at the path stays as it was.
        std::error_code ignored;
        if (!partial_.path.empty()) std::filesystem::remove(partial_.path, ignored);
    }

    // The output taking its place, or why it did not; a cancel is not a failure.
    Status run() {
        // Refused before anything is written: a source that is no PDF to read or one the
        // viewer could not show, the output itself, and an output path taken by something
        // that is not a file.
        if (Status refused = CheckSource(request_.source, request_.output); !refused) return refused;
        if (Status refused = CheckViewerOpens(request_.source); !refused) return refused;
        if (Status refused = CheckOutputPath(request_.output); !refused) return refused;
        if (progress_.cancel) return {};

        if (!environment_.optionFilesInMemory) {
            auto made = makeWorkingFolder(environment_);
            if (!made) return made.failure();
            working_ = *made;
        }
        outcome_.workingFolder = working_;
        pack_.working = working_;
        pack_.codePage = settings_.codePage;
        pack_.byteTotal = FileSizeOf(request_.source);
        if (Status packed = addLeadingEntries(); !packed) return packed;

        // A stub that cannot be written still lets the steps after it run their course (with
        // nothing to append), as the dialog shows them; its failure is the build's.
        Status stub;
        if (!progress_.cancel) stub = writeStub();
        if (outcome_.stubWritten) applyIcon();
        if (Status packed = addTrailingEntries(); !packed) return packed;

        std::int64_t maximum = kibRoundHalfEven(pack_.byteTotal);
        progress_.progressMaximum = static_cast<std::int32_t>(std::clamp<std::int64_t>(maximum, 0, INT32_MAX));
        observer_.stage(BuildStage::MaximumSet, "");

        // Every append counts: the output is complete only when each one succeeded.
        Status appended;
        observer_.stage(BuildStage::BeforeDocument, "");
        if (outcome_.stubWritten && !progress_.cancel) appended = appendDocument();
        outcome_.buildResult = outcome_.stubWritten && !progress_.cancel && appended;
        observer_.stage(BuildStage::BeforeArchive, "");
        if (outcome_.buildResult) {
            appended = AppendArchive(partial_.path, pack_.entries, progress_, settings_.codePage);
            outcome_.buildResult = appended.ok();
        }
        observer_.stage(BuildStage::BeforeTrailer, "");
        if (outcome_.buildResult && !progress_.cancel) {
            appended = AppendTrailerFiller(partial_.path);
            outcome_.buildResult = appended.ok();
        }
        observer_.stage(BuildStage::BeforeCleanup, "");
        if (!working_.empty()) DeleteWorkingFolder(working_);
        working_.clear();
        if (!stub) return stub;
        if (!appended && !progress_.cancel) return appended;

        if (outcome_.buildResult && !progress_.cancel && environment_.beforePlacing) {
            if (Status finished = environment_.beforePlacing(partial_.path); !finished) {
                outcome_.buildResult = false;
                return finished;
            }
        }
        observer_.stage(BuildStage::BeforeCommit, "");
        if (!outcome_.buildResult || progress_.cancel) return {};
        clearFileError();
        partial_.hold.release();
        if (!replaceFile(partial_.path, request_.output)) {
            outcome_.buildResult = false;
            return fileFailure("the output could not take the place of the earlier one");
        }
        committed_ = true;
        partial_.path.clear();
        return {};
    }

    bool committed() const { return committed_; }
    // The chosen icon could not be applied (the output keeps the viewer's own).
    const Status& iconApplied() const { return icon_; }

private:
    // The entries collected before the stub is written, in their archive order.
    Status addLeadingEntries() {
        beforeShown_ = settings_.before.show && isExistingFile(settings_.before.file);
        const bool afterShown = settings_.after.show && isExistingFile(settings_.after.file);
        const bool watermarkImage =
            settings_.watermark.kind == WatermarkKind::Image && isExistingFile(settings_.watermark.imageFile);

        if (Status added = pack_.addOptionFile(kMainOptionFile, kMainOptionName,
                                               mainOptionLines(request_.source, beforeShown_, afterShown));
            !added)
            return added;
        // The watermark picture precedes its option file in the archive.
        if (watermarkImage) pack_.add(settings_.watermark.imageFile, kWatermarkImageName);
        if (Status added = pack_.addOptionFile(kWatermarkOptionFile, kWatermarkOptionName,
                                               watermarkOptionLines(settings_.watermark, watermarkImage, settings_.codePage));
            !added)
            return added;
        if (Status added = pack_.addOptionFile(kWindowOptionFile, kWindowOptionName,
                                               viewerOptionLines(request_.source, settings_.viewer));
            !added)
            return added;
        if (afterShown) {
            pack_.add(settings_.after.file, splashImageName(kAfterDigit, imageExtension(settings_.after.file)));
            return pack_.addOptionFile(kAfterOptionFile, kAfterOptionName, splashOptionLines(kAfterDigit, settings_.after));
        }
        return {};
    }

    // The picture before the document is collected after the stub, so its entries follow
    // those of the picture after it; the code page and protection entries come last, so that
    // an output in the default code page without protection, which has neither, keeps every
    // byte it had.
    Status addTrailingEntries() {
        if (beforeShown_) {
            pack_.add(settings_.before.file, splashImageName(kBeforeDigit, imageExtension(settings_.before.file)));
            if (Status added = pack_.addOptionFile(kBeforeOptionFile, kBeforeOptionName,
                                                   splashOptionLines(kBeforeDigit, settings_.before));
                !added)
                return added;
        }
        if (const auto codePageLines = codePageOptionLines(settings_.codePage))
            if (Status added = pack_.addOptionFile(kCodePageFile, kCodePageName, *codePageLines); !added) return added;
        // The protection entry after it, and only when some protection was chosen.
        if (settings_.protection.any()) {
            auto identity = outputIdentity(environment_);
            if (!identity) return identity.failure();
            return pack_.addOptionFile(kProtectionFile, kProtectionName,
                                       protectionOptionLines(settings_.protection, *identity));
        }
        return {};
    }

    // The document as it is, or rewritten with its protection (encrypted, its permissions
    // set) straight into the output: the clear document is never written anywhere.
    Status appendDocument() {
        const ProtectionSettings& protection = settings_.protection;
        if (!protection.rewritesDocument()) return AppendDocument(request_.source, partial_.path, progress_);
        const PdfProtection rewrite{protection.openPassword, protection.ownerPassword, protection.allowPrint,
                                    protection.allowCopy};
        return AppendProducedDocument(
            partial_.path, [&](const DocumentSink& sink) { return WriteProtectedPdf(request_.source, rewrite, sink); },
            progress_);
    }

    Status writeStub() {
        auto partial = makePartialOutput(request_.output);
        if (!partial) return partial.failure();
        partial_ = std::move(*partial);
        Status extracted = environment_.extractStub ? environment_.extractStub(partial_.path)
                                                    : Status::failed("the program holds no viewer to write");
        outcome_.stubWritten = extracted.ok();
        return extracted;
    }

    // The build goes on with the viewer's own icon when the chosen one cannot be applied,
    // and says so at the end.
    void applyIcon() {
        if (!settings_.icon.replace || !isExistingFile(settings_.icon.file) || !environment_.replaceIcon) return;
        // The Windows resource updater wants the file to itself.
        partial_.hold.release();
        Status replaced = environment_.replaceIcon(partial_.path, settings_.icon.file);
        partial_.hold = FileHold(partial_.path);
        if (!replaced)
            icon_ = Status::failed("the chosen icon could not be applied, the output has the viewer's own icon (" +
                                   replaced.message() + ")");
    }

    const BuildRequest& request_;
    const BuildSettings& settings_;
    BuildProgress& progress_;
    BuildObserver& observer_;
    const BuildEnvironment& environment_;
    BuildOutcome& outcome_;
    PackList pack_;
    std::filesystem::path working_;
    PartialOutput partial_;  // the output under construction; only this build's file
    bool beforeShown_ = false;
    bool committed_ = false;  // the complete output has taken its place
    Status icon_;
};

}  // namespace

BuildOutcome BuildOutput(const BuildRequest& request, BuildProgress& progress, BuildObserver& observer,
                         const BuildEnvironment& environment) {
    BuildOutcome outcome;
    observer.stage(BuildStage::Preparing, "preparing..");
    progress.cancel = false;
    progress.progressTotal = 0;
    observer.stage(BuildStage::Named, utf8FromPath(request.output.filename()));

    Status built;
    bool committed = false;
    Status icon;
    {
        Build build(request, progress, observer, environment, outcome);
        // The steps return their failures; what the standard library may still throw (no
        // memory, a path it cannot convert) ends the build the same way.
        try {
            built = build.run();
        } catch (const std::exception& e) {
            built = Status::failed(e.what());
        } catch (...) {
            built = Status::failed("Unknown error while building the output");
        }
        committed = build.committed();
        icon = build.iconApplied();
    }  // nothing of an unfinished build stays
    if (!built) {
        outcome.stubWritten = outcome.stubWritten && committed;
        outcome.buildResult = false;
    }

    // The autorun file names the output, so it is written only beside an output that is
    // there; one that cannot be written is a failure like any other.
    Status autorun;
    if (committed && request.settings.autorun) autorun = WriteAutorunFile(request.output, request.settings.codePage);
    observer.stage(BuildStage::Finished, "");

    if (committed) outcome.status = !icon ? icon : autorun;
    else if (!built) outcome.status = built;
    else if (!progress.cancel) outcome.status = Status::failed("the output could not be written");
    outcome.built = committed && outcome.status.ok();
    return outcome;
}

}  // namespace folio
