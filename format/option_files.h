#pragma once
// The option files packed into every Output EXE: each a list of lines whose meaning is
// their position, written in an ANSI code page with CR LF after every line.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "format/build_settings.h"
#include "format/entry_names.h"
#include "format/lines.h"

namespace folio {

// The part of a file name from its last dot on, dot included, in its own case; "" if none.
// Characters that would break an Archive directory line ("|", control characters) become "_".
std::string imageExtension(const std::filesystem::path& file);

// GIF, PNG, WMF and EMF pictures are never faded: the converter offers no fade for them and
// the viewer would not fade them.
bool isNoFadePicture(const std::string& path);
// The text with every CR and LF replaced by a space: a value that stays on its line.
std::string oneLine(std::string text);
// The file name without folder and without its last extension.
std::string baseNameWithoutExtension(const std::filesystem::path& file);

Lines mainOptionLines(const std::filesystem::path& source, bool beforeShown, bool afterShown);
Lines viewerOptionLines(const std::filesystem::path& source, const ViewerOptions& options);
// imageExists: the image watermark's file exists (else the image mode writes "0").
Lines watermarkOptionLines(const WatermarkSettings& watermark, bool imageExists, unsigned codePage);
// digit kBeforeDigit for the picture before the document, kAfterDigit for the one after it.
Lines splashOptionLines(char digit, const SplashImage& image);

// The code page entry's lines: the effective code page (0: the system's) in decimal, or
// nothing when it is the default code page, which needs no entry.
std::optional<Lines> codePageOptionLines(unsigned codePage);

// Writes the lines in the code page, CR LF after each.
Status saveLines(const std::filesystem::path& file, const Lines& lines, unsigned codePage);
// The bytes saveLines writes: each line in the code page, ended by CR LF.
std::string linesText(const Lines& lines, unsigned codePage);

}  // namespace folio
