#include "convert/conversion_run.h"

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

RunResult RunConversion(const std::vector<std::string>& sources, const std::string& outputFolder, bool autorun,
                        const BuildOne& build) {
    RunResult result;
    for (const std::string& source : sources) {
        result.lastSource = source;
        result.lastOutput = OutputPathFor(outputFolder, source, autorun);
        const std::filesystem::path output = pathFromUtf8(result.lastOutput);
        if (autorun) {
            std::error_code error;
            if (std::filesystem::is_regular_file(output, error) && !std::filesystem::remove(output, error)) {
                result.failures.push_back(result.lastOutput);
                continue;
            }
            // Whether the folder could be made shows in the build: no stub written.
            std::filesystem::create_directories(output.parent_path(), error);
        }
        const BuildReport report = build(source, result.lastOutput);
        if (report.cancelled) {
            result.cancelled = true;
            result.failures.clear();
            return result;
        }
        if (!report.stubWritten) result.failures.push_back(result.lastOutput);
    }
    return result;
}

}  // namespace folio
