#pragma once
// The command line of folioexe-cli: two commands (convert, inspect) and one flag per
// setting of the converter's pages, each defaulting to the value its control starts with.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/signing.h"
#include "format/build_settings.h"

namespace folio::cli {

// Bad usage: an unknown flag, a missing or malformed value, no sources. Exit code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ConvertCommand {
    std::vector<std::filesystem::path> sources;
    std::filesystem::path outputFolder;
    BuildSettings settings;
    unsigned jobs = 0;  // 0: one per processor
    bool quiet = false;
    bool sign = false;  // --sign-pkcs12
    SigningKey signing;
    std::string signingPasswordFile;  // read once the command is known to be whole
    // The passwords of the document's protection, read the same way; never arguments.
    std::string openPasswordFile, ownerPasswordFile;
};

struct InspectCommand {
    std::filesystem::path file;
    bool json = false;
    unsigned codePage = 0;  // --codepage; 0: the one the output records
};

struct Command {
    enum class Kind { Convert, Inspect, Help, Version };
    Kind kind = Kind::Help;
    ConvertCommand convert;
    InspectCommand inspect;
};

// The code page of the text files when --codepage is not given: on Windows the system's
// (as the converter writes them there), elsewhere 936, the page the viewer's users run.
unsigned defaultCodePage();

// The settings every conversion starts from: the controls' initial values, with the
// default code page.
BuildSettings defaultSettings();

// Parses the arguments after the program name. Throws UsageError.
Command parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

}  // namespace folio::cli
