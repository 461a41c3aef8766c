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

RunResult RunConversion(const std::vector<std::string>& sources, const std::string& outputFolder, bool autorun,
                        const BuildOne& build) {
    RunResult result;
    OutputClaims claims;
    for (const std::string& source : sources) {
        result.lastSource = source;
        result.lastOutput = OutputPathFor(outputFolder, source, autorun);
        const std::filesystem::path output = pathFromUtf8(result.lastOutput);
        if (std::string taken = claims.claim(source, output); !taken.empty()) {
            result.failures.push_back(result.lastOutput);
            result.reasons.push_back(std::move(taken));
            continue;
        }
        if (autorun) {
            // Whether the folder could be made shows in the build: no stub written.
            std::error_code error;
            std::filesystem::create_directories(output.parent_path(), error);
        }
        const BuildReport report = build(source, result.lastOutput);
        if (report.cancelled) {
            result.cancelled = true;
            result.failures.clear();
            result.reasons.clear();
            return result;
        }
        // Every output that is not built as asked is listed, whatever step failed.
        if (!report.built) {
            result.failures.push_back(result.lastOutput);
            result.reasons.push_back(report.reason);
        }
    }
    return result;
}

}  // namespace folio
