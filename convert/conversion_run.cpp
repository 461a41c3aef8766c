#include "convert/conversion_run.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "format/option_files.h"
#include "platform/file.h"
#include "platform/text.h"

namespace folio {

OutputNames DeriveOutputNames(const std::string& source) {
    OutputNames names;
    const std::size_t separator = source.find_last_of("\\/");
    names.fileName = separator == std::string::npos ? source : source.substr(separator + 1);
    names.baseName = baseNameWithoutExtension(pathFromUtf8(source));
    names.exeName = names.baseName + ".exe";
    return names;
}

std::string OutputPathFor(const std::string& outputFolder, const std::string& source, bool autorun) {
    const OutputNames names = DeriveOutputNames(source);
    return autorun ? outputFolder + names.baseName + kPathSeparator + names.exeName : outputFolder + names.exeName;
}

std::string OutputPathKey(const std::filesystem::path& output) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(output, error);
    std::string key = utf8FromPath((error ? output : absolute).lexically_normal());
#ifdef _WIN32
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
#endif
    return key;
}

std::string OutputClaims::claim(const std::string& source, const std::filesystem::path& output) {
    auto [owner, claimed] = owners_.emplace(OutputPathKey(output), source);
    if (claimed) return {};
    return "an earlier source of this run has the same output: " + owner->second;
}

std::vector<std::string> FailureLines(const RunResult& run) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < run.failures.size(); ++i) {
        const std::string& reason = i < run.reasons.size() ? run.reasons[i] : std::string();
        lines.push_back(reason.empty() ? run.failures[i] : run.failures[i] + "  \xE2\x80\x94 " + reason);
    }
    return lines;
}

std::vector<PlannedOutput> PlanOutputs(const std::vector<std::string>& sources, const std::string& outputFolder,
                                       bool autorun) {
    std::vector<PlannedOutput> planned;
    OutputClaims claims;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        PlannedOutput item{i, sources[i], OutputPathFor(outputFolder, sources[i], autorun), {}};
        item.refusal = claims.claim(item.source, pathFromUtf8(item.output));
        planned.push_back(std::move(item));
    }
    return planned;
}

BuildReport BuildPlanned(const PlannedOutput& planned, bool autorun, const BuildOne& build) {
    if (!planned.refusal.empty()) return BuildReport{false, false, planned.refusal};
    const std::filesystem::path folder = pathFromUtf8(planned.output).parent_path();
    std::error_code error;
    bool madeFolder = false;
    // Whether the folder could be made shows in the build: the output cannot be created.
    if (autorun && !std::filesystem::is_directory(folder, error))
        madeFolder = std::filesystem::create_directories(folder, error);
    const BuildReport report = build(planned.source, planned.output);
    // Nothing of an unbuilt document stays, not even its empty folder (a folder that holds
    // anything is not removed).
    if (!report.built && madeFolder) std::filesystem::remove(folder, error);
    return report;
}

RunResult RunConversion(const std::vector<std::string>& sources, const std::string& outputFolder, bool autorun,
                        const BuildOne& build) {
    RunResult result;
    for (const PlannedOutput& planned : PlanOutputs(sources, outputFolder, autorun)) {
        result.lastSource = planned.source;
        result.lastOutput = planned.output;
        const BuildReport report = BuildPlanned(planned, autorun, build);
        if (report.cancelled) {
            result.cancelled = true;
            result.failures.clear();
            result.reasons.clear();
            return result;
        }
        // Every output that is not built as asked is listed, whatever step failed.
        if (!report.built) {
            result.failures.push_back(planned.output);
            result.reasons.push_back(report.reason);
        }
    }
    return result;
}

}  // namespace folio
