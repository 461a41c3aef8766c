#include "format/option_files.h"

#include <stdexcept>

#include "platform/file.h"
#include "platform/text.h"
#include "platform/text_rules.h"

namespace folio {

namespace {

// The file name part of a path as the user sees it. Both separators count, so a path
// typed the Windows way names the same file on every platform.
std::string fileNamePart(const std::filesystem::path& file) {
    std::string text = utf8FromPath(file);
    std::size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

const char* yesNo(bool value) { return value ? "1" : "0"; }
// The viewer's own file says no with "2".
const char* yesNoViewer(bool value) { return value ? "1" : "2"; }

}  // namespace

bool isNoFadePicture(const std::string& path) {
    const std::string extension = UpperExtension(path);
    return extension == ".GIF" || extension == ".PNG" || extension == ".WMF" || extension == ".EMF";
}

std::string imageExtension(const std::filesystem::path& file) {
    std::string name = fileNamePart(file);
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    // The extension becomes part of an Archive name, which stands on a directory line of
    // its own and ends at the first "|" there: such characters in a file name become "_".
    std::string extension = name.substr(dot);
    for (char& c : extension)
        if (c == '|' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return extension;
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

std::string baseNameWithoutExtension(const std::filesystem::path& file) {
    std::string name = fileNamePart(file);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

Lines mainOptionLines(const std::filesystem::path& source, bool beforeShown, bool afterShown) {
    return {"~~~~~" + imageExtension(source), yesNo(beforeShown), yesNo(afterShown)};
}

Lines viewerOptionLines(const std::filesystem::path& source, const ViewerOptions& options) {
    std::string title = options.fileNameInTitle ? baseNameWithoutExtension(source) + options.titleText
                                                : options.titleText;
    return {title,
            "0",
            yesNoViewer(options.openWebOnClose),
            options.webAddress,
            yesNoViewer(options.fullScreen),
            yesNoViewer(options.contextMenu)};
}

Lines watermarkOptionLines(const WatermarkSettings& w, bool imageExists, unsigned codePage) {
    switch (w.kind) {
    case WatermarkKind::None:
        return {"0"};
    case WatermarkKind::Text:
        return {"1",
                w.webAddress,
                w.text,
                w.left,
                w.top,
                w.everySeconds,
                w.hideAfterSeconds,
                yesNo(w.transparentBackground),
                FontToText(w.font, codePage),
                ColorToText(w.backgroundColor),
                std::to_string(w.positionMode),
                yesNo(w.periodic),
                std::to_string(w.horizontalIndex),
                std::to_string(w.verticalIndex)};
    case WatermarkKind::Image:
        // Without its picture the image watermark is no watermark at all.
        if (!imageExists) return {"0"};
        return {"2", w.webAddress, w.imageLeft, w.imageTop, std::to_string(w.imageTransparency)};
    }
    return {"0"};
}

Lines splashOptionLines(char digit, const SplashImage& image) {
    return {splashImageName(digit, imageExtension(image.file)),
            yesNo(image.fadeIn),
            yesNo(image.closeAfterSeconds),
            image.seconds,
            yesNo(image.waitForClick),
            yesNo(image.fadeOut)};
}

std::optional<Lines> codePageOptionLines(unsigned codePage) {
    const unsigned effective = codePage == 0 ? systemAnsiCodePage() : codePage;
    if (effective == kDefaultTextCodePage) return std::nullopt;
    return Lines{std::to_string(effective)};
}

std::string linesText(const Lines& lines, unsigned codePage) {
    std::string text;
    for (const std::string& line : lines) {
        // A value is one line: text from outside (a file name in the title, an address)
        // must never add a line that the viewer would read as another setting.
        text += toAnsi(oneLine(line), codePage);
        text += "\r\n";
    }
    return text;
}

Status saveLines(const std::filesystem::path& file, const Lines& lines, unsigned codePage) {
    const std::string text = linesText(lines, codePage);
    File out(file, File::Mode::Create);
    if (!out.isOpen()) return Status::failed("Cannot create file \"" + utf8FromPath(file) + "\"");
    if (!out.writeAll(text.data(), text.size()) || !out.close())
        return Status::failed("Cannot write file \"" + utf8FromPath(file) + "\"");
    return {};
}

}  // namespace folio
