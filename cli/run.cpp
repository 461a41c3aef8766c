#include "cli/run.h"

#include <cstdio>
#include <numeric>
#include <system_error>
#include <tuple>

#ifdef _WIN32
#include <io.h>
#define FOLIO_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define FOLIO_ISATTY(f) isatty(fileno(f))
#endif

#include "platform/product.h"
#include "cli/batch.h"
#include "cli/cli_options.h"
#include "cli/inspect.h"
#include "cli/progress_display.h"
#include "format/compressfunction.h"
#include "convert/icon_replace.h"
#include "platform/file.h"
#include "platform/system.h"
#include "platform/text.h"

namespace folio::cli {

namespace {

// The icon is checked before the batch starts: an icon file that is no icon is a mistake in
// the command, better said once than as a failure of every output.
void checkIcon(const IconChoice& icon) {
    if (!icon.replace) return;
    File file(icon.file, File::Mode::Read);
    auto size = file.size();
    if (!file.isOpen() || !size) throw UsageError("--icon: cannot read " + utf8FromPath(icon.file));
    if (*size > kMaxIconFileSize) throw UsageError("--icon: the icon file is larger than 1 MiB");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    if (!file.readExact(bytes.data(), bytes.size()) || !IsValidIconFile(bytes.data(), bytes.size()))
        throw UsageError("--icon: " + utf8FromPath(icon.file) + " is not an icon file");
}

int runConvert(const ConvertCommand& command, const std::atomic<bool>& stop, std::span<const std::uint8_t> unpackedStub) {
    checkIcon(command.settings.icon);
    SigningKey signing = command.signing;
    if (command.sign) {
        auto password = readPasswordLine(command.signingPasswordFile, "--sign-password-file");
        if (!password) throw UsageError(password.message());
        signing.password = *password;
    }
    // The passwords are read into this run's copy of the command, and live as long as it.
    ConvertCommand withPasswords = command;
    ProtectionSettings& protection = withPasswords.settings.protection;
    for (auto [file, flag, password] : {std::tuple{&command.openPasswordFile, "--open-password-file", &protection.openPassword},
                                        std::tuple{&command.ownerPasswordFile, "--owner-password-file", &protection.ownerPassword}}) {
        if (file->empty()) continue;
        auto read = readPasswordLine(*file, flag);
        if (!read) throw UsageError(read.message());
        if (read->empty()) throw UsageError(std::string(flag) + ": the password is empty");
        *password = std::move(*read);
    }
    if (Status protectable = checkProtection(protection, localToday()); !protectable)
        throw UsageError(protectable.message());
    std::error_code error;
    if (!std::filesystem::is_directory(command.outputFolder, error)) {
        // The command was right; the file system refused: a failure with its reason.
        std::filesystem::create_directories(command.outputFolder, error);
        if (!error && !std::filesystem::is_directory(command.outputFolder, error))
            error = std::make_error_code(std::errc::not_a_directory);
        if (error) {
            std::fprintf(stderr, "folioexe-cli: the output folder %s cannot be created (%s)\n",
                         utf8FromPath(command.outputFolder).c_str(), error.message().c_str());
            return kExitSomeFailed;
        }
    }

    std::uint64_t totalBytes = 0;
    for (const auto& source : command.sources) {
        auto size = std::filesystem::file_size(source, error);
        if (!error) totalBytes += size;
    }
    ProgressDisplay::Mode mode = command.quiet            ? ProgressDisplay::Mode::Quiet
                                 : FOLIO_ISATTY(stderr) ? ProgressDisplay::Mode::Bar
                                                          : ProgressDisplay::Mode::Lines;
    ProgressDisplay display(mode, command.sources.size(), totalBytes,
                            mode == ProgressDisplay::Mode::Bar ? stderr : stdout);

    BuildEnvironment environment = BuildEnvironment::platformDefault();
    // A folder made and deleted in the temporary folder for every output costs more than
    // the small option files it would hold, and the builds of a batch would queue on their
    // common parent folder: they are packed from memory.
    environment.optionFilesInMemory = true;
    // Every output starts with the same stub: written as the program carries it unpacked, or
    // else inflated once for the whole batch instead of once per document (small documents
    // spend most of their time there, and inflating it took longer than copying 100 MiB).
    std::vector<std::uint8_t> inflated;
    if (unpackedStub.empty())
        if (auto resource = ownResource("exefile", "head"))
            if (auto bytes = InflateStub(*resource)) {
                inflated = std::move(*bytes);
                unpackedStub = inflated;
            }
    if (!unpackedStub.empty())
        environment.extractStub = [unpackedStub](const std::filesystem::path& output) {
            return WriteStub(unpackedStub, output);
        };
    // Signed complete, before each output takes its place.
    if (command.sign)
        environment.beforePlacing = [&signing](const std::filesystem::path& complete) { return signOutput(signing, complete); };
    BatchResult result = runBatch(withPasswords, environment, stop, display);
    display.close();

    if (result.cancelled) {
        std::fprintf(stderr, "folioexe-cli: stopped; %zu output(s) built before the stop are kept\n", result.built);
        return kExitStopped;
    }
    if (!result.failed.empty()) {
        std::fprintf(stderr, "folioexe-cli: %zu of %zu output(s) were not built:\n", result.failed.size(),
                     command.sources.size());
        for (const ItemVerdict& failed : result.failed)
            std::fprintf(stderr, "  %s  (from %s: %s)\n", failed.item.output.c_str(), failed.item.source.c_str(),
                         failed.report.status.message().c_str());
        return kExitSomeFailed;
    }
    if (!command.quiet) std::fprintf(stdout, "Convert finished! %zu output(s) built.\n", result.built);
    return kExitOk;
}

int runInspect(const InspectCommand& command) {
    auto inspection = inspectOutput(command.file, command.codePage);
    if (!inspection) {
        std::fprintf(stderr, "folioexe-cli: %s is not a valid Output EXE: %s\n", utf8FromPath(command.file).c_str(),
                     inspection.message().c_str());
        return kExitSomeFailed;
    }
    std::string text = command.json ? inspectionJson(*inspection) : inspectionText(*inspection);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitOk;
}

}  // namespace

int runCli(const std::vector<std::string>& args, const std::atomic<bool>& stop,
           std::span<const std::uint8_t> unpackedStub) {
    try {
        Command command = parseCommandLine(args);
        switch (command.kind) {
        case Command::Kind::Convert: return runConvert(command.convert, stop, unpackedStub);
        case Command::Kind::Inspect: return runInspect(command.inspect);
        case Command::Kind::Version:
            std::printf("folioexe-cli %s (%s)\n", product::kVersion, product::kName);
            return kExitOk;
        case Command::Kind::Help:
            std::fputs(usageText().c_str(), stdout);
            return kExitOk;
        }
    } catch (const UsageError& e) {
        std::fprintf(stderr, "folioexe-cli: %s\nRun \"folioexe-cli help\" for the options.\n", e.what());
        return kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folioexe-cli: %s\n", e.what());
        return kExitSomeFailed;
    }
    return kExitUsage;
}

}  // namespace folio::cli
