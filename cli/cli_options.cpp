/*
 * Turns the command-line words of folioexe-cli into a Command: a verb first, then either the
 * convert options, the inspect arguments, or nothing for help and version. Every convert option
 * lives in one table of FlagSpec entries, each with a value name, a help line and a function that
 * writes the value into a ConvertCommand; the same table drives parsing, lookup and the usage
 * text, so a flag added there appears in all three. Values are checked by small helpers that throw
 * UsageError with the flag's name. parseConvert applies flags in command-line order, holds back
 * the font line until all other flags are in, and then checks rules that span several flags.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <optional>

#include "format/font_text.h"
#include "format/option_files.h"
#include "platform/text.h"

namespace folio::cli {

namespace {

// What a flag does with its value (empty for a switch).
using Apply = std::function<void(ConvertCommand&, const std::string&)>;

// One convert option: name is matched without its leading dashes, and apply receives an empty
// string when the flag is a switch.
struct FlagSpec {
    std::string name;
    const char* valueName;  // nullptr: a switch without value
    const char* help;
    Apply apply;
};

// The numeric edit fields take digits only; the option files carry them as typed.
std::string digits(const std::string& flag, const std::string& value) {
    // An empty value fails as well as any non-digit, so "", "-3" and "1.5" are all refused; the
    // text itself is returned unchanged, leading zeros included.
    if (value.empty() || !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }))
        throw UsageError(flag + " takes a whole number of digits, not \"" + value + "\"");
    return value;
}

// Checks the digits first, so stoul never sees a sign, space or letter. The nine-digit cap keeps
// the value below 1,000,000,000 before conversion, so stoul cannot overflow; leading zeros count
// toward it, so "0000000001" is refused as out of range even though it means 1.
unsigned number(const std::string& flag, const std::string& value, unsigned low, unsigned high) {
    digits(flag, value);
    if (value.size() > 9) throw UsageError(flag + " is out of range: " + value);
    unsigned result = static_cast<unsigned>(std::stoul(value));
    if (result < low || result > high)
        throw UsageError(flag + " must be between " + std::to_string(low) + " and " + std::to_string(high));
    return result;
}

// "#RRGGBB" as people write colours, or the 8 hexadecimal digits of the platform value
// (0x00BBGGRR) as the option file carries it.
std::uint32_t colour(const std::string& flag, const std::string& value) {
    auto hex = [](const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
    };
    if (value.size() == 7 && value[0] == '#' && hex(value.substr(1))) {
        std::uint32_t rgb = static_cast<std::uint32_t>(std::stoul(value.substr(1), nullptr, 16));
        return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
    if (value.size() == 8 && hex(value)) return static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
    throw UsageError(flag + " takes #RRGGBB or 8 hexadecimal digits (00BBGGRR), not \"" + value + "\"");
}

// Splits the list on commas and ORs one bit per word, so repeats are harmless and "regular" or
// "none" add nothing. Because the loop runs while start is at most the size, an empty value or a
// trailing comma yields an empty word, which is refused: "bold," fails on the word after the
// comma.
std::uint8_t fontStyle(const std::string& flag, const std::string& value) {
    std::uint8_t style = 0;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        std::string word = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (word == "bold") style |= kBold;
        else if (word == "italic") style |= kItalic;
        else if (word == "underline") style |= kUnderline;
        else if (word == "strikeout") style |= kStrikeOut;
        else if (word != "regular" && word != "none")
            throw UsageError(flag + ": unknown style \"" + word + "\" (bold, italic, underline, strikeout, regular)");
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return style;
}

// Returns the position of the matching word in the given list, so "text" in {"none", "text",
// "image"} gives 1; the callers rely on that order. The list of accepted words is built as the
// loop goes, so on a miss the message names all of them.
int choice(const std::string& flag, const std::string& value, std::initializer_list<const char*> words) {
    int index = 0;
    std::string list;
    for (const char* word : words) {
        if (value == word) return index;
        list += (index ? ", " : "") + std::string(word);
        ++index;
    }
    throw UsageError(flag + " takes one of " + list + ", not \"" + value + "\"");
}

// The error_code overload is used so that a path that cannot be examined is reported as missing
// instead of throwing a filesystem exception.
std::filesystem::path existingFile(const std::string& flag, const std::string& value) {
    std::filesystem::path file = pathFromUtf8(value);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) throw UsageError(flag + ": no such file: " + value);
    return file;
}

// The flags of the before and after pictures differ only in their prefix.
void addSplashFlags(std::vector<FlagSpec>& flags, const char* prefix, SplashImage BuildSettings::*member) {
    // Each lambda reaches the picture through this accessor, so the same code serves both the
    // before and the after picture.
    auto image = [member](ConvertCommand& c) -> SplashImage& { return c.settings.*member; };
    std::string p = prefix;
    auto name = [&](const char* suffix) { return p + suffix; };
    flags.push_back({name(""), "FILE", "show this picture (JPEG, GIF, PNG, BMP)",
                     [image, p](ConvertCommand& c, const std::string& v) {
                         image(c).show = true;
                         image(c).file = existingFile("--" + p, v);
                     }});
    flags.push_back({name("-fade-in"), nullptr, "fade the picture in (not GIF, PNG, WMF, EMF pictures)",
                     [image](ConvertCommand& c, const std::string&) { image(c).fadeIn = true; }});
    flags.push_back({name("-fade-out"), nullptr, "fade the picture out (not GIF, PNG, WMF, EMF pictures)",
                     [image](ConvertCommand& c, const std::string&) { image(c).fadeOut = true; }});
    // The seconds are kept as the digit text; giving them also switches the picture to close by
    // time and clears wait-for-click.
    flags.push_back({name("-seconds"), "N", "close the picture after N seconds (default 3)",
                     [image, p](ConvertCommand& c, const std::string& v) {
                         image(c).seconds = digits("--" + p + "-seconds", v);
                         image(c).closeAfterSeconds = true;
                         image(c).waitForClick = false;
                     }});
    // The reverse of the seconds flag; whichever of the two comes last on the command line decides
    // how the picture closes.
    flags.push_back({name("-wait-click"), nullptr, "keep the picture until it is clicked",
                     [image](ConvertCommand& c, const std::string&) {
                         image(c).closeAfterSeconds = false;
                         image(c).waitForClick = true;
                     }});
}

// A function-local static, so the table is built once on first use; its order is the order of the
// help text and of the search in findFlag.
const std::vector<FlagSpec>& convertFlags() {
    static const std::vector<FlagSpec> flags = [] {
        std::vector<FlagSpec> f;
        f.push_back({"out", "DIR", "folder that receives the outputs (created when missing)",
                     [](ConvertCommand& c, const std::string& v) { c.outputFolder = pathFromUtf8(v); }});
        // The 1 to 256 range keeps a zero or runaway job count out of the batch driver; runBatch
        // falls back to the processor count only when jobs stays zero.
        f.push_back({"jobs", "N", "documents built at the same time (default: one per processor)",
                     [](ConvertCommand& c, const std::string& v) { c.jobs = number("--jobs", v, 1, 256); }});
        f.push_back({"quiet", nullptr, "print nothing but failures",
                     [](ConvertCommand& c, const std::string&) { c.quiet = true; }});
        // Only records the certificate; whether signing is possible at all is decided after every
        // flag is read.
        f.push_back({"sign-pkcs12", "FILE", "sign every output (Authenticode, SHA-256) with this certificate and key",
                     [](ConvertCommand& c, const std::string& v) {
                         c.sign = true;
                         c.signing.pkcs12 = existingFile("--sign-pkcs12", v);
                     }});
        f.push_back({"sign-password-file", "FILE", "the password of the --sign-pkcs12 file, from FILE's first line (- reads standard input)",
                     [](ConvertCommand& c, const std::string& v) { c.signingPasswordFile = v; }});
        f.push_back({"timestamp", "URL", "a time-stamping server (RFC 3161) for the signatures",
                     [](ConvertCommand& c, const std::string& v) {
                         // Only the scheme prefix is checked; the rest of the address is taken as
                         // given.
                         if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
                             throw UsageError("--timestamp takes an http or https address, not \"" + v + "\"");
                         c.signing.timestampUrl = v;
                     }});
        // Protection
        f.push_back({"open-password-file", "FILE",
                     "encrypt each document (AES-256) with the password on FILE's first line (- reads standard input)",
                     [](ConvertCommand& c, const std::string& v) { c.openPasswordFile = v; }});
        f.push_back({"owner-password-file", "FILE",
                     "the owner password of the permissions, from FILE's first line (default: a random one)",
                     [](ConvertCommand& c, const std::string& v) { c.ownerPasswordFile = v; }});
        f.push_back({"no-print", nullptr, "the document's permissions forbid printing (a deterrent)",
                     [](ConvertCommand& c, const std::string&) { c.settings.protection.allowPrint = false; }});
        f.push_back({"no-copy", nullptr, "the document's permissions forbid copying its text (a deterrent)",
                     [](ConvertCommand& c, const std::string&) { c.settings.protection.allowCopy = false; }});
        f.push_back({"expires", "YYYY-MM-DD", "the viewer shows nothing of the document after that day (a deterrent)",
                     [](ConvertCommand& c, const std::string& v) {
                         // The text is stored as typed once parseCivilDate accepts it.
                         if (!parseCivilDate(v)) throw UsageError("--expires takes a date as YYYY-MM-DD, not \"" + v + "\"");
                         c.settings.protection.expiresOn = v;
                     }});
        f.push_back({"expires-after-days", "N", "the viewer shows nothing of the document N days after its first opening (a deterrent)",
                     [](ConvertCommand& c, const std::string& v) {
                         c.settings.protection.expiresAfterDays = number("--expires-after-days", v, 1, kMaxExpiryDays);
                     }});
        f.push_back({"autorun", nullptr, "one subfolder per document, with an Autorun.inf",
                     [](ConvertCommand& c, const std::string&) { c.settings.autorun = true; }});
        f.push_back({"codepage", "N", "ANSI code page of the text inside the outputs",
                     [](ConvertCommand& c, const std::string& v) { c.settings.codePage = number("--codepage", v, 1, 65535); }});
        // Viewer window
        f.push_back({"title", "TEXT", "viewer window title (default \"-为您提供有用的知识\")",
                     [](ConvertCommand& c, const std::string& v) { c.settings.viewer.titleText = v; }});
        f.push_back({"file-name-in-title", nullptr, "put the document's name before the title",
                     [](ConvertCommand& c, const std::string&) { c.settings.viewer.fileNameInTitle = true; }});
        f.push_back({"full-screen", nullptr, "offer full-screen display",
                     [](ConvertCommand& c, const std::string&) { c.settings.viewer.fullScreen = true; }});
        f.push_back({"context-menu", nullptr, "enable the viewer's right-click menu",
                     [](ConvertCommand& c, const std::string&) { c.settings.viewer.contextMenu = true; }});
        f.push_back({"web-on-close", nullptr, "open the web address when the viewer closes",
                     [](ConvertCommand& c, const std::string&) { c.settings.viewer.openWebOnClose = true; }});
        f.push_back({"web-address", "URL", "the address opened on close",
                     [](ConvertCommand& c, const std::string& v) { c.settings.viewer.webAddress = v; }});
        f.push_back({"icon", "FILE", "icon of the outputs (.ico)",
                     [](ConvertCommand& c, const std::string& v) {
                         c.settings.icon.replace = true;
                         c.settings.icon.file = existingFile("--icon", v);
                     }});
        addSplashFlags(f, "before", &BuildSettings::before);
        addSplashFlags(f, "after", &BuildSettings::after);
        // Watermark
        f.push_back({"watermark", "MODE", "none, text or image (default none)",
                     [](ConvertCommand& c, const std::string& v) {
                         c.settings.watermark.kind =
                             static_cast<WatermarkKind>(choice("--watermark", v, {"none", "text", "image"}));
                     }});
        f.push_back({"watermark-web", "URL", "address opened when the watermark is clicked",
                     [](ConvertCommand& c, const std::string& v) { c.settings.watermark.webAddress = v; }});
        f.push_back({"watermark-text", "TEXT", "the text of a text watermark",
                     [](ConvertCommand& c, const std::string& v) { c.settings.watermark.text = v; }});
        f.push_back({"watermark-left", "N", "left edge in pixels (custom position)",
                     [](ConvertCommand& c, const std::string& v) { c.settings.watermark.left = digits("--watermark-left", v); }});
        f.push_back({"watermark-top", "N", "top edge in pixels (custom position)",
                     [](ConvertCommand& c, const std::string& v) { c.settings.watermark.top = digits("--watermark-top", v); }});
        f.push_back({"watermark-every", "N", "show the watermark every N seconds (default 60)",
                     [](ConvertCommand& c, const std::string& v) { c.settings.watermark.everySeconds = digits("--watermark-every", v); }});
        f.push_back({"watermark-hide-after", "N", "hide it again after N seconds (default 5)",
                     [](ConvertCommand& c, const std::string& v) { c.settings.watermark.hideAfterSeconds = digits("--watermark-hide-after", v); }});
        f.push_back({"watermark-periodic", nullptr, "show and hide the watermark periodically",
                     [](ConvertCommand& c, const std::string&) { c.settings.watermark.periodic = true; }});
        f.push_back({"watermark-transparent", nullptr, "transparent background behind the text",
                     [](ConvertCommand& c, const std::string&) { c.settings.watermark.transparentBackground = true; }});
        // Parses into a copy of the current font and assigns it only when TextToFont succeeds; a
        // parse failure becomes a UsageError naming the flag. The current code page is passed in,
        // which is why parseConvert defers this flag.
        f.push_back({"watermark-font-line", "LINE", "the whole font as a font line (overrides the font flags)",
                     [](ConvertCommand& c, const std::string& v) {
                         FontSpec font = c.settings.watermark.font;
                         try {
                             TextToFont(v, font, c.settings.codePage);
                         } catch (const std::exception& e) {
                             throw UsageError(std::string("--watermark-font-line: ") + e.what());
                         }
                         c.settings.watermark.font = font;
                     }});
        f.push_back({"watermark-font", "NAME", "font face (default 宋体)",
                     [](ConvertCommand& c, const std::string& v) { c.settings.watermark.font.name = v; }});
        // Height is recomputed from the new size and the font's pixels per inch, so size and
        // height stay in step; a font line, applied last, replaces both.
        f.push_back({"watermark-font-size", "PT", "font size in points (default 12)",
                     [](ConvertCommand& c, const std::string& v) {
                         FontSpec& font = c.settings.watermark.font;
                         font.size = static_cast<std::int32_t>(number("--watermark-font-size", v, 1, 1638));
                         font.height = heightFromSize(font.size, font.pixelsPerInch);
                     }});
        f.push_back({"watermark-font-style", "LIST", "bold,italic,underline,strikeout or regular (default bold)",
                     [](ConvertCommand& c, const std::string& v) {
                         c.settings.watermark.font.style = fontStyle("--watermark-font-style", v);
                     }});
        f.push_back({"watermark-font-color", "COLOUR", "text colour, #RRGGBB or 00BBGGRR (default #008080)",
                     [](ConvertCommand& c, const std::string& v) {
                         c.settings.watermark.font.color = colour("--watermark-font-color", v);
                     }});
        f.push_back({"watermark-font-charset", "N", "character set number (default 134)",
                     [](ConvertCommand& c, const std::string& v) {
                         c.settings.watermark.font.charset =
                             static_cast<std::uint8_t>(number("--watermark-font-charset", v, 0, 255));
                     }});
        f.push_back({"watermark-background", "COLOUR", "background colour (default #FFFF00)",
                     [](ConvertCommand& c, const std::string& v) {
                         c.settings.watermark.backgroundColor = colour("--watermark-background", v);
                     }});
        f.push_back({"watermark-position", "MODE", "custom, relative or random (default custom)",
                     [](ConvertCommand& c, const std::string& v) {
                         // The index is stored as the chosen word's position in the list.
                         c.settings.watermark.positionMode = choice("--watermark-position", v, {"custom", "relative", "random"});
                     }});
        f.push_back({"watermark-horizontal", "PLACE", "left, centre or right (relative position)",
                     [](ConvertCommand& c, const std::string& v) {
                         c.settings.watermark.horizontalIndex = choice("--watermark-horizontal", v, {"left", "centre", "right"});
                     }});
        f.push_back({"watermark-vertical", "PLACE", "top, middle or bottom (relative position)",
                     [](ConvertCommand& c, const std::string& v) {
                         c.settings.watermark.verticalIndex = choice("--watermark-vertical", v, {"top", "middle", "bottom"});
                     }});
        f.push_back({"watermark-image", "FILE", "picture of an image watermark (JPEG)",
                     [](ConvertCommand& c, const std::string& v) { c.settings.watermark.imageFile = pathFromUtf8(v); }});
        f.push_back({"watermark-image-left", "N", "left edge of the picture in pixels",
                     [](ConvertCommand& c, const std::string& v) { c.settings.watermark.imageLeft = digits("--watermark-image-left", v); }});
        f.push_back({"watermark-image-top", "N", "top edge of the picture in pixels",
                     [](ConvertCommand& c, const std::string& v) { c.settings.watermark.imageTop = digits("--watermark-image-top", v); }});
        f.push_back({"watermark-image-transparency", "N", "transparency of the picture in per cent (default 0)",
                     [](ConvertCommand& c, const std::string& v) {
                         c.settings.watermark.imageTransparency =
                             static_cast<int>(number("--watermark-image-transparency", v, 0, 100));
                     }});
        // The splash flags sit between the icon and watermark flags because they are inserted at
        // that point of the build.
        return f;
    }();
    return flags;
}

// A linear search over the table; names are compared exactly, so a shortened or mistyped name is
// not found.
const FlagSpec* findFlag(const std::string& name) {
    for (const FlagSpec& flag : convertFlags())
        if (name == flag.name) return &flag;
    return nullptr;
}

// Splits "--name=value" and "--name value"; returns the flag name without dashes.
struct FlagArgument {
    std::string name;
    std::optional<std::string> inlineValue;
};

// The argument is known to start with two dashes, which are dropped. Only the first '=' splits, so
// "--title=a=b" gives the value "a=b"; "--out=" gives a present but empty value.
FlagArgument splitFlag(const std::string& arg) {
    FlagArgument flag;
    std::string body = arg.substr(2);
    std::size_t equals = body.find('=');
    if (equals != std::string::npos) {
        flag.inlineValue = body.substr(equals + 1);
        body.resize(equals);
    }
    flag.name = body;
    return flag;
}

// Fills the defaults first so every flag only overrides one setting, then applies flags in order,
// so a later repeat of a flag overwrites an earlier one.
ConvertCommand parseConvert(const std::vector<std::string>& args) {
    ConvertCommand command;
    command.settings = defaultSettings();
    // The font line's name length depends on the code page, so it is read after --codepage
    // wherever it stands.
    std::vector<std::pair<const FlagSpec*, std::string>> late;
    bool onlySources = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and any word not starting with a dash are sources, as is everything after
        // "--".
        if (onlySources || arg.size() < 2 || arg[0] != '-') {
            command.sources.push_back(pathFromUtf8(arg));
            continue;
        }
        if (arg == "--") {
            onlySources = true;
            continue;
        }
        FlagArgument flag;
        // Any word starting with -j is the jobs flag, with the rest as its value: "-j4" gives 4,
        // "-j" takes the next word, and "-jx" fails in number.
        if (arg.rfind("-j", 0) == 0) {
            flag.name = "jobs";
            if (arg.size() > 2) flag.inlineValue = arg.substr(2);
        } else if (arg == "-q") {
            flag.name = "quiet";
        } else if (arg.rfind("--", 0) == 0) {
            flag = splitFlag(arg);
        } else {
            throw UsageError("unknown option " + arg);
        }
        const FlagSpec* spec = findFlag(flag.name);
        if (!spec) throw UsageError("unknown option --" + flag.name);
        std::string value;
        // A missing inline value takes the next word whatever it looks like, so "--title -x" sets
        // the title to "-x".
        if (spec->valueName) {
            if (flag.inlineValue) {
                value = *flag.inlineValue;
            } else {
                if (i + 1 >= args.size()) throw UsageError("--" + flag.name + " needs a value (" + spec->valueName + ")");
                value = args[++i];
            }
        } else if (flag.inlineValue) {
            throw UsageError("--" + flag.name + " takes no value");
        }
        // Only the font line is held back; its value has already been consumed so the argument
        // index stays right.
        if (flag.name == "watermark-font-line") late.emplace_back(spec, value);
        else spec->apply(command, value);
    }
    // Applying the font line after the loop means it sees the final code page and overrides the
    // separate font flags wherever it stands.
    for (auto& [spec, value] : late) spec->apply(command, value);

    // As on the Logo page: pictures that cannot be faded (GIF, PNG, WMF, EMF) never fade.
    for (SplashImage* image : {&command.settings.before, &command.settings.after}) {
        // Done after all flags so that the result does not depend on whether the fade flag came
        // before or after the picture.
        if (isNoFadePicture(utf8FromPath(image->file))) image->fadeIn = image->fadeOut = false;
    }

    // Any one of the three signing flags triggers the checks; on Windows every one of them is
    // refused, elsewhere the certificate and its password file must come together.
    if (command.sign || !command.signingPasswordFile.empty() || !command.signing.timestampUrl.empty()) {
#ifdef _WIN32
        throw UsageError("--sign-pkcs12: this build signs nothing; on Windows sign the outputs with signtool (see the help)");
#else
        if (!command.sign) throw UsageError("--sign-password-file and --timestamp go with --sign-pkcs12");
        if (command.signingPasswordFile.empty()) throw UsageError("--sign-pkcs12 needs --sign-password-file FILE (- for standard input)");
#endif
    }
    {
        // Standard input can be read only once, so at most one of the three password files may be
        // "-".
        int fromInput = 0;
        for (const std::string* file : {&command.signingPasswordFile, &command.openPasswordFile, &command.ownerPasswordFile})
            fromInput += *file == "-";
        if (fromInput > 1) throw UsageError("only one password can come from standard input (-)");
        const ProtectionSettings& protection = command.settings.protection;
        // An owner password changes nothing when printing and copying are both allowed and no open
        // password is set, so it is refused alone.
        if (!command.ownerPasswordFile.empty() && protection.allowPrint && protection.allowCopy &&
            command.openPasswordFile.empty())
            throw UsageError("--owner-password-file goes with --no-print, --no-copy or --open-password-file");
    }
    // Sources and the output folder are checked only after all flags, so their position on the
    // line does not matter.
    if (command.sources.empty()) throw UsageError("Please select the PDF source file!");
    if (command.outputFolder.empty()) throw UsageError("Please select the EXE output folder! (--out DIR)");
    // As the Convert command checks it first: an image watermark needs its picture.
    if (command.settings.watermark.kind == WatermarkKind::Image) {
        std::error_code error;
        // Checked here only for the image kind; a picture given with a text watermark is not
        // looked at.
        if (!std::filesystem::is_regular_file(command.settings.watermark.imageFile, error))
            throw UsageError("Please select watermark image! (--watermark-image FILE)");
    }
    return command;
}

InspectCommand parseInspect(const std::vector<std::string>& args) {
    InspectCommand command;
    command.codePage = 0;  // the one the output records
    bool haveFile = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--json") {
            command.json = true;
        } else if (arg == "--codepage" || arg.rfind("--codepage=", 0) == 0) {
            std::string value;
            if (arg.size() > 10) value = arg.substr(11);
            else if (i + 1 < args.size()) value = args[++i];
            else throw UsageError("--codepage needs a value (N)");
            command.codePage = number("--codepage", value, 1, 65535);
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else if (haveFile) {
            throw UsageError("inspect takes one file");
        } else {
            command.file = pathFromUtf8(arg);
            haveFile = true;
        }
    }
    if (!haveFile) throw UsageError("inspect needs the Output EXE to describe");
    return command;
}

}  // namespace

// Without Windows there is no system ANSI code page to ask for, so a fixed value is used.
unsigned defaultCodePage() {
#ifdef _WIN32
    return systemAnsiCodePage();
#else
    return 936;
#endif
}

// The converter's own starting settings with the code page replaced by the one this platform
// gives.
BuildSettings defaultSettings() {
    BuildSettings settings = initialBuildSettings();
    settings.codePage = defaultCodePage();
    return settings;
}

// Words after help or version are ignored; only convert and inspect parse the rest.
Command parseCommandLine(const std::vector<std::string>& args) {
    Command command;
    if (args.empty()) throw UsageError("no command given");
    const std::string& verb = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (verb == "convert") {
        command.kind = Command::Kind::Convert;
        command.convert = parseConvert(rest);
    } else if (verb == "inspect") {
        command.kind = Command::Kind::Inspect;
        command.inspect = parseInspect(rest);
    } else if (verb == "help" || verb == "--help" || verb == "-h") {
        command.kind = Command::Kind::Help;
    } else if (verb == "--version" || verb == "version") {
        command.kind = Command::Kind::Version;
    } else {
        throw UsageError("unknown command \"" + verb + "\"");
    }
    return command;
}

// The jobs and quiet entries are written by hand because they have short forms; the loop skips
// them and lists every other table entry with its value name and help.
std::string usageText() {
    std::string text =
        "Usage:\n"
        "  folioexe-cli convert [options] PDF... --out DIR\n"
        "  folioexe-cli inspect OUTPUT.exe [--json] [--codepage N]\n"
        "  folioexe-cli help | --version\n"
        "\n"
        "convert builds one Output EXE per PDF: DIR/NAME.exe, or DIR/NAME/NAME.exe with --autorun.\n"
        "Exit code 0: every output built; 1: some were not (listed on stderr); 2: bad usage;\n"
        "130: stopped by Ctrl-C (nothing half-built is left behind).\n"
        "\n"
        "Options of convert (defaults are those of the converter's pages):\n"
        "  -j N, --jobs N\n"
        "      documents built at the same time (default: one per processor)\n"
        "  -q, --quiet\n"
        "      print nothing but failures\n";
    for (const FlagSpec& flag : convertFlags()) {
        if (flag.name == "jobs" || flag.name == "quiet") continue;
        text += "  --" + flag.name;
        if (flag.valueName) text += std::string(" ") + flag.valueName;
        text += "\n      " + std::string(flag.help) + "\n";
    }
    // The code page shown is the one parseConvert would start from on this platform.
    text += "\nThe default code page is " + std::to_string(defaultCodePage()) +
#ifdef _WIN32
            " (the system's ANSI code page).\n";
#else
            ".\n";
#endif
    return text;
}

}  // namespace folio::cli
