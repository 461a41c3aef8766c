/*
 * Turns the lines of the option files packed into a viewer into option structures. Every parser
 * reads through lineAt, so a missing line acts as an empty one and falls back to the field's
 * default; numbers go through parseNumber and yes/no values through isYes. textCodePageOf picks
 * the code page, and splitOptionLines uses it to convert each line. isSafeWebAddress checks
 * addresses before they reach the shell, and pictureKindOf decides which splash pictures lose
 * their fades.
 */
#include "format/viewer_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>

#include "format/picture_timing.h"
#include "platform/text.h"
#include "platform/text_rules.h"

namespace folio {

namespace {

const std::string& lineAt(const Lines& lines, std::size_t oneBased) {
    static const std::string empty;
    // Lines past the end read as a shared empty string, so the caller gets a default instead of an
    // out-of-range error.
    return oneBased <= lines.size() ? lines[oneBased - 1] : empty;
}

bool isYes(const Lines& lines, std::size_t oneBased) {
    // Blanks and tabs around the value are ignored, so " 1\t" is yes, while "01", "yes" or an
    // empty line are no.
    std::string_view v = lineAt(lines, oneBased);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    return v == "1";
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view v) {
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
    return v;
}

}  // namespace

Lines splitOptionLines(std::string_view ansi, unsigned codePage) {
    // The bytes are split first and each line is converted on its own, so the line breaks are
    // found in the ANSI bytes.
    Lines lines = splitLines(ansi);
    for (std::string& line : lines) line = fromAnsi(line, codePage);
    return lines;
}

unsigned textCodePageOf(const ContainerReader& reader) {
    if (!reader.find(kCodePageName)) return kDefaultTextCodePage;
    // A few digits: anything longer is no code page.
    const auto bytes = reader.readEntry(kCodePageName, 64);
    // The entry exists but could not be read, so the reader's own code page is used rather than
    // the default. Examples: "1252" gives 1252, while "70000", "-5" or "abc" give 0.
    if (!bytes) return 0;
    const Lines lines = splitLines(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    const int value = parseNumber(lineAt(lines, 1), 0);
    return value >= 1 && value <= 65535 ? static_cast<unsigned>(value) : 0;
}

int parseNumber(std::string_view text, int fallback) { return readWholeNumber(text).value_or(fallback); }

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return false;
        if (std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) return false;
    }
    // Windows drops trailing dots and blanks, which would make two names one.
    if (name.back() == '.' || name.back() == ' ' || name.front() == ' ') return false;
    // The stem runs up to the first dot, and its trailing blanks are dropped before the device
    // check, so "con.txt", "NUL .pdf" and "Com1.x" are all refused. "com10" has five characters
    // and passes.
    std::string stem = lower(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    static const std::array<const char*, 4> devices{"con", "prn", "aux", "nul"};
    for (const char* d : devices)
        if (stem == d) return false;
    if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9')
        return false;
    return true;
}

MainOptions parseMainOptions(const Lines& lines) {
    MainOptions options;
    std::string_view first = lineAt(lines, 1);
    // The first line is used exactly as written: a name with a leading blank fails isPlainFileName
    // and leaves the fallback name in place.
    if (isPlainFileName(first)) options.documentName = std::string(first);
    options.before = isYes(lines, 2);
    options.after = isYes(lines, 3);
    return options;
}

WindowOptions parseWindowOptions(const Lines& lines) {
    WindowOptions options;
    options.title = lineAt(lines, 1);
    options.openAddressOnClose = isYes(lines, 3);
    options.closeAddress = std::string(trim(lineAt(lines, 4)));
    options.fullScreenAllowed = isYes(lines, 5);
    options.contextMenu = isYes(lines, 6);
    return options;
}

namespace {

bool isHostCharacter(unsigned char c) {
    // Letters, digits, '-' and '.', and the bytes of an international name.
    return std::isalnum(c) || c == '-' || c == '.' || c >= 0x80;
}

// host[:port], where host is a name of labels or a bracketed IPv6 address; no user part
// (an "@" lets an address show one host and go to another).
bool isWellFormedAuthority(std::string_view authority) {
    // Only the part between the scheme and the first '/', '?' or '#' arrives here. An '@' is
    // neither a host character nor a hex digit, so "user@host" fails in either branch.
    std::string_view host = authority, port;
    if (host.starts_with('[')) {
        std::size_t close = host.find(']');
        // "[]" is refused because close == 1. "[::1]:8080" keeps "::1" as the host and ":8080" as
        // the port.
        if (close == std::string_view::npos || close == 1) return false;
        for (char c : host.substr(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        port = host.substr(close + 1);
        if (!port.empty() && port.front() != ':') return false;
    } else {
        // The split is at the first colon, so "a:b:c" leaves ":b:c" as the port, which fails the
        // digit test.
        if (std::size_t colon = host.find(':'); colon != std::string_view::npos) {
            port = host.substr(colon);
            host = host.substr(0, colon);
        }
        if (host.empty() || host.front() == '.' || host.front() == '-' || host.back() == '-') return false;
        if (host.find("..") != std::string_view::npos) return false;
        for (unsigned char c : host)
            if (!isHostCharacter(c)) return false;
    }
    if (!port.empty()) {
        port.remove_prefix(1);
        // A colon with nothing after it is refused. The port may have at most five digits.
        if (port.empty() || port.size() > 5) return false;
        for (char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// A mailto: address whose parameters ask a mail program to attach a file of the reader's.
bool asksForAttachment(std::string_view lowered) {
    std::size_t query = lowered.find('?');
    while (query != std::string_view::npos) {
        std::string_view name = lowered.substr(query + 1);
        name = name.substr(0, name.find_first_of("=&"));
        if (name.find("attach") != std::string_view::npos) return true;
        query = lowered.find('&', query + 1);
    }
    return false;
}

}  // namespace

bool isSafeWebAddress(std::string_view address) {
    // Blanks around an address typed into the converter are not part of it; nothing else is
    // taken away (a trailing control character of a document's link is refused below).
    while (address.starts_with(' ')) address.remove_prefix(1);
    while (address.ends_with(' ')) address.remove_suffix(1);
    if (address.empty() || address.size() > kMaxWebAddressLength) return false;
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == '\\') return false;
    std::string low = lower(address);
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (low.starts_with(scheme)) {
            std::string_view rest = std::string_view(low).substr(scheme.size());
            return isWellFormedAuthority(rest.substr(0, rest.find_first_of("/?#")));
        }
    }
    // "mailto:" on its own is refused; at least one character must follow it.
    if (!low.starts_with("mailto:") || low.size() <= 7) return false;
    return !asksForAttachment(std::string_view(low).substr(7));
}

PictureKind pictureKindOf(std::string_view name) {
    std::size_t dot = name.rfind('.');
    std::size_t sep = name.find_last_of("\\/");
    // A dot counts only after the last separator, so "pics.v2\\logo" is Other and not treated as
    // an extension.
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return PictureKind::Other;
    std::string ext = lower(name.substr(dot));
    if (ext == ".png") return PictureKind::Png;
    if (ext == ".gif") return PictureKind::Gif;
    if (ext == ".wmf" || ext == ".emf") return PictureKind::Metafile;
    return PictureKind::Other;
}

SplashOptions parseSplashOptions(const Lines& lines) {
    SplashOptions options;
    options.imageName = lineAt(lines, 1);
    options.fadeIn = isYes(lines, 2);
    // The two close modes come from one radio group; when neither reads "1" the picture
    // closes by itself rather than waiting for a click that the user may not know about.
    options.autoClose = isYes(lines, 3) || !isYes(lines, 5);
    options.seconds = readPictureSeconds(lineAt(lines, 4)).value_or(3);
    options.fadeOut = isYes(lines, 6);
    if (pictureKindOf(options.imageName) != PictureKind::Other) {
        options.fadeIn = false;
        options.fadeOut = false;
    }
    return options;
}

FontSpec WatermarkOptions::defaultFont() {
    FontSpec font;
    font.name = "Arial";
    font.size = 24;
    font.pixelsPerInch = 96;
    // The height is derived from the 24-point size at 96 pixels per inch, so it stays consistent
    // with the size.
    font.height = heightFromSize(font.size, font.pixelsPerInch);
    font.color = 0x000000FF;  // red
    return font;
}

WatermarkOptions parseWatermarkOptions(const Lines& lines, unsigned codePage) {
    WatermarkOptions options;
    int mode = parseNumber(lineAt(lines, 1), 0);
    if (mode == 1) {
        options.mode = WatermarkMode::Text;
        options.address = std::string(trim(lineAt(lines, 2)));
        options.text = lineAt(lines, 3);
        options.left = parseNumber(lineAt(lines, 4), 0);
        options.top = parseNumber(lineAt(lines, 5), 0);
        // Negative intervals become 0.
        options.showEverySeconds = std::max(0, parseNumber(lineAt(lines, 6), 0));
        options.hideAfterSeconds = std::max(0, parseNumber(lineAt(lines, 7), 0));
        options.transparent = isYes(lines, 8);
        try {
            // The parsed font starts from the default, and it replaces options.font only when it
            // has a name and a positive size; otherwise the default font stays.
            FontSpec font = WatermarkOptions::defaultFont();
            TextToFont(lineAt(lines, 9), font, codePage);
            if (!font.name.empty() && font.size > 0) options.font = font;
        } catch (const std::exception&) {
            // keep the default font: a damaged line must not lose the watermark
        }
        try {
            // When the colour text throws, the background keeps its default of 0x00FFFFFF.
            options.background = TextToColor(lineAt(lines, 10));
        } catch (const std::exception&) {
        }
        int place = parseNumber(lineAt(lines, 11), 0);
        options.place = place == 1 ? WatermarkPlace::Relative : place == 2 ? WatermarkPlace::Random : WatermarkPlace::Custom;
        options.periodic = isYes(lines, 12);
        int h = parseNumber(lineAt(lines, 13), 0);
        int v = parseNumber(lineAt(lines, 14), 0);
        // A value outside 0 to 2 becomes 0, so "3" or "-1" means left or top.
        options.horizontal = h >= 0 && h <= 2 ? h : 0;
        options.vertical = v >= 0 && v <= 2 ? v : 0;
        // Without text the mode falls back to None, although the other text fields keep the values
        // they read.
        if (options.text.empty()) options.mode = WatermarkMode::None;
    } else if (mode == 2) {
        options.mode = WatermarkMode::Image;
        options.address = std::string(trim(lineAt(lines, 2)));
        options.left = parseNumber(lineAt(lines, 3), 0);
        options.top = parseNumber(lineAt(lines, 4), 0);
        // Example: "150" gives 100 and "-20" gives 0.
        options.transparencyPercent = std::clamp(parseNumber(lineAt(lines, 5), 0), 0, 100);
    }
    return options;
}

}  // namespace folio
