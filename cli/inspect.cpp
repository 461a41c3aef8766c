/*
 * Describes an Output EXE for the inspect command. inspectOutput opens it through the container
 * reader and copies the layout's offsets and sizes. It then lists every archive entry with its
 * packed size and stored size word, and decodes the option files line by line against the
 * positional meanings from specsFor. Last, it parses the stub's PE headers and group-icon
 * resources. The resulting Inspection is plain data, rendered as aligned text by inspectionText or
 * as JSON by inspectionJson, which passes every string through quote.
 */
#include "cli/inspect.h"

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <span>

#include "format/container_reader.h"
#include "convert/pe_resources.h"
#include "format/entry_names.h"
#include "format/font_text.h"
#include "format/protection.h"
#include "format/viewer_settings.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/resource_update.h"

namespace folio::cli {

namespace {

// The stub's resources are read from memory; a stub beyond this is not one of ours.
constexpr std::uint64_t kMaxStubRead = 256u << 20;
// Option files are a few short lines; whatever a damaged one holds, only this much is
// unpacked and only this many lines are listed, so that no file can make inspect's memory
// or output grow beyond its own size by more than a fixed amount.
constexpr std::uint64_t kMaxOptionFile = 256u << 10;
// Listing is capped at this or at the number of described lines, whichever is larger, so every
// described line is always shown; lines past that are only counted.
constexpr std::size_t kMaxListedLines = 64;

// Maps the stored value to "yes" or "no" by comparing it with the two spellings the line uses
// (some lines use "1"/"0", others "1"/"2"); anything else is reported rather than guessed.
std::string yesNo(const std::string& value, const char* yes, const char* no) {
    if (value == yes) return "yes";
    if (value == no) return "no";
    return "unexpected value";
}

// Parses the text with TextToColor. A result whose top byte is 0xFF is shown as a system colour
// index taken from its low byte; otherwise the low byte is printed first, so 0x000080FF becomes
// "#FF8000". A parse failure becomes "not a colour" instead of ending the inspection.
std::string colourText(const std::string& value) {
    try {
        std::uint32_t c = TextToColor(value);
        char text[64];
        if ((c >> 24) == 0xFF) std::snprintf(text, sizeof text, "system colour %u", c & 0xFF);
        else std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        return text;
    } catch (const std::exception&) {
        return "not a colour";
    }
}

// Any exception from TextToFont is caught and its message kept, so one bad font line does not stop
// the rest of the listing.
std::string fontText(const std::string& value, unsigned codePage) {
    FontSpec font;
    try {
        TextToFont(value, font, codePage);
    } catch (const std::exception& e) {
        return std::string("not a font line (") + e.what() + ")";
    }
    std::string style;
    // Style words are joined with single spaces in this fixed order; bold plus underline gives
    // "bold underline", and no bits at all give "regular".
    for (auto [bit, word] : {std::pair{kBold, "bold"}, {kItalic, "italic"}, {kUnderline, "underline"}, {kStrikeOut, "strikeout"}})
        if (font.style & bit) style += std::string(style.empty() ? "" : " ") + word;
    if (style.empty()) style = "regular";
    // The colour is written back as eight hex digits and put into words by colourText, so a font's
    // colour reads like any other colour line.
    char colour[16];
    std::snprintf(colour, sizeof colour, "%08X", font.color);
    return font.name + ", " + std::to_string(font.size) + " pt, " + style + ", colour " + colourText(colour) +
           ", charset " + std::to_string(font.charset);
}

// The value is compared with the decimal text of each position, so pick("2", {"none", "text",
// "image"}) gives "image". "-1" reads as "none", and anything else, including "02", is unexpected.
std::string pick(const std::string& value, std::initializer_list<const char*> words) {
    int index = 0;
    for (const char* word : words) {
        if (value == std::to_string(index)) return word;
        ++index;
    }
    return value == "-1" ? "none" : "unexpected value";
}

// A description of each line by position: its meaning, and how to put its value in words.
using Decoder = std::function<std::string(const std::string&)>;
// meaning is a string literal; decode returns an empty string when the raw value already says
// everything, and the text output then leaves the decoded part off.
struct LineSpec {
    const char* meaning;
    Decoder decode;
};

// Decoder for lines whose raw value needs no words: its result is always empty.
Decoder asIs() { return [](const std::string&) { return std::string(); }; }
Decoder flag(const char* yes, const char* no) {
    return [yes, no](const std::string& v) { return yesNo(v, yes, no); };
}

// Chooses the meanings by the entry's name. Only the watermark file also looks at its lines,
// because its first line decides which layout follows. An unknown name gives no specs, so all of
// its lines show as extra.
std::vector<LineSpec> specsFor(const std::string& name, const std::vector<std::string>& lines, unsigned codePage) {
    if (name == kMainOptionName)
        return {{"name of the restored document", asIs()},
                {"picture before the document", flag("1", "0")},
                {"picture after the document", flag("1", "0")}};
    if (name == kWindowOptionName)
        return {{"window title", asIs()},
                {"reserved", asIs()},
                {"open the web address on close", flag("1", "2")},
                {"web address opened on close", asIs()},
                {"full-screen display", flag("1", "2")},
                {"right-click menu", flag("1", "2")}};
    if (name == kBeforeOptionName || name == kAfterOptionName)
        return {{"archive name of the picture", asIs()},
                {"fade in", flag("1", "0")},
                {"close after the seconds below", flag("1", "0")},
                {"seconds until it closes", asIs()},
                {"wait for a click", flag("1", "0")},
                {"fade out", flag("1", "0")}};
    // The expiry line reads as "none" when empty, and a day count of "0" reads as "no limit";
    // other values are shown only raw.
    if (name == kProtectionName)
        return {{"expiry date (the viewer shows nothing of the document after it)",
                 [](const std::string& v) { return v.empty() ? std::string("none") : std::string(); }},
                {"days the document may be read after its first opening",
                 [](const std::string& v) { return v == "0" ? std::string("no limit") : std::string(); }},
                {"open password (the document is encrypted with AES-256)", flag("1", "0")},
                {"printing allowed by the document's permissions", flag("1", "0")},
                {"copying allowed by the document's permissions", flag("1", "0")},
                {"the output's identity (under which viewers remember when they showed it)", asIs()}};
    // Mode "1" (text) describes fourteen lines and mode "2" (image) five. Any other mode, or an
    // empty file, describes only the mode line, so the lines after it are listed as extra.
    if (name == kWatermarkOptionName) {
        LineSpec mode{"watermark mode", [](const std::string& v) { return pick(v, {"none", "text", "image"}); }};
        std::string kind = lines.empty() ? "" : lines[0];
        if (kind == "1")
            return {mode,
                    {"web address opened on a click", asIs()},
                    {"watermark text", asIs()},
                    {"left edge in pixels (custom position)", asIs()},
                    {"top edge in pixels (custom position)", asIs()},
                    {"shown every this many seconds", asIs()},
                    {"hidden again after this many seconds", asIs()},
                    {"transparent background", flag("1", "0")},
                    {"font", [codePage](const std::string& v) { return fontText(v, codePage); }},
                    {"background colour", [](const std::string& v) { return colourText(v); }},
                    {"position mode", [](const std::string& v) { return pick(v, {"custom", "relative", "random"}); }},
                    {"shown and hidden periodically", flag("1", "0")},
                    {"horizontal place (relative position)",
                     [](const std::string& v) { return pick(v, {"left", "centre", "right"}); }},
                    {"vertical place (relative position)",
                     [](const std::string& v) { return pick(v, {"top", "middle", "bottom"}); }}};
        if (kind == "2")
            return {mode,
                    {"web address opened on a click", asIs()},
                    {"left edge of the picture in pixels", asIs()},
                    {"top edge of the picture in pixels", asIs()},
                    {"transparency in per cent", asIs()}};
        return {mode};
    }
    return {};
}

// Names the IMAGE_FILE_HEADER machine values this tool reports; other values read as "unknown",
// while the number itself is still shown.
std::string machineName(std::uint16_t machine) {
    switch (machine) {
    case 0x014C: return "i386";
    case 0x8664: return "x86-64";
    case 0x01C4: return "ARM";
    case 0xAA64: return "ARM64";
    default: return "unknown";
    }
}

// Little-endian 16-bit read; the caller must make sure two bytes are available.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Everything before the document is taken as the stub and read from the start of the file. Each
// check that fails records why in stubFormat and stops, leaving machine at 0 and the icons empty.
void readStub(const std::filesystem::path& path, Inspection& out) {
    if (out.stubSize > kMaxStubRead) {
        out.stubFormat = "not read (too large)";
        return;
    }
    File file(path, File::Mode::Read);
    std::vector<std::uint8_t> stub(static_cast<std::size_t>(out.stubSize));
    if (!file.isOpen() || !file.readExact(stub.data(), stub.size())) {
        out.stubFormat = "unreadable";
        return;
    }
    // The 0x40 bytes cover the DOS header up to its field at 0x3C, which holds the offset of the
    // PE signature.
    if (stub.size() < 0x40 || stub[0] != 'M' || stub[1] != 'Z') {
        out.stubFormat = "not a Windows executable";
        return;
    }
    std::uint32_t pe = getWord(stub.data() + 0x3C);
    // Requiring pe to be at most size minus 26 keeps three things inside the buffer: the four
    // signature bytes, the file header's machine field at +4, and the optional header's magic at
    // +24 and +25.
    if (pe > stub.size() - 26 || stub[pe] != 'P' || stub[pe + 1] != 'E' || stub[pe + 2] || stub[pe + 3]) {
        out.stubFormat = "not a PE image";
        return;
    }
    out.machine = get16(stub.data() + pe + 4);
    out.machineName = machineName(out.machine);
    std::uint16_t magic = get16(stub.data() + pe + 24);
    // 0x10B and 0x20B are the optional-header magics of 32-bit and 64-bit images.
    out.stubFormat = magic == 0x10B ? "PE32" : magic == 0x20B ? "PE32+" : "unknown optional header";

    // A failure here leaves the format and machine already filled in; only the icon part reports
    // the error.
    auto resources = ReadPeResources(stub);
    if (!resources) {
        out.iconError = resources.message();
        return;
    }
    const ResourceTable& table = *resources;
    // Only group-icon resources are listed; each group's entries describe its images by resource
    // id, not by their pixel data.
    for (const auto& [key, data] : table) {
        if (!(key.type == ResourceName::number(kResourceTypeGroupIcon))) continue;
        IconGroup group;
        group.name = key.name.describe();
        group.language = key.language;
        // GRPICONDIR: reserved, type, count; then 14-byte entries.
        std::size_t count = data.size() >= 6 ? get16(data.data() + 4) : 0;
        // The loop stops at the stated count or at the first entry that does not fit whole. A
        // 30-byte group claiming five entries yields one image: 6 + 14 fits, 6 + 28 does not.
        for (std::size_t i = 0; i < count && 6 + (i + 1) * 14 <= data.size(); ++i) {
            const std::uint8_t* e = data.data() + 6 + i * 14;
            IconImage image;
            // A width or height byte of 0 stands for 256 pixels in these entries.
            image.width = e[0] ? e[0] : 256;
            image.height = e[1] ? e[1] : 256;
            image.colourCount = e[2];
            // Offsets within a 14-byte entry: colour count at 2, bit count at 6, image byte size
            // at 8 and resource id at 12.
            image.bitCount = get16(e + 6);
            image.bytes = getWord(e + 8);
            image.id = get16(e + 12);
            group.images.push_back(image);
        }
        out.icons.push_back(std::move(group));
    }
}

// The length of the well-formed UTF-8 sequence at text[at] (overlong forms, surrogates and
// code points past U+10FFFF are not well formed), or 0.
std::size_t utf8SequenceAt(const std::string& text, std::size_t at) {
    // Precondition: at is less than text.size(). An ASCII byte is one byte long; C0, C1 and F5 to
    // FF never start a sequence.
    unsigned char c = static_cast<unsigned char>(text[at]);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // E0 must be followed by A0 to BF, which rules out overlong three-byte forms; ED must be
        // followed by 80 to 9F, which rules out the surrogates D800 to DFFF.
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // F0 needs 90 or more, which rules out overlong four-byte forms; F4 is limited to 8F, so
        // nothing passes U+10FFFF.
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed, so each of its bytes is then
    // escaped on its own.
    if (text.size() - at < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char d = static_cast<unsigned char>(text[at + k]);
        // Only the second byte has the narrowed range; the later ones just need the 10xxxxxx
        // continuation pattern.
        if (k == 1 ? (d < low || d > high) : (d & 0xC0) != 0x80) return 0;
    }
    return length;
}

// JSON string with the escapes the format requires. The text is UTF-8 except where a name
// came from bytes that are not (a Linux file name can be any bytes): each byte that is not
// part of a well-formed UTF-8 sequence is written as the escape \udcXX, the lone surrogate
// by which Python's "surrogateescape" stands for that byte, so the output is valid UTF-8
// and the exact name can still be recovered from it.
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = utf8SequenceAt(text, i);
        char escape[8];
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\udc%02x", c);
            out += escape;
            ++i;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out.append(text, i, length);
            }
        }
        i += length;
    }
    return out + "\"";
}

}  // namespace

// Fails only when the container reader does. Everything after that point, including damaged
// entries or a stub that is no PE image, is reported inside the Inspection.
Result<Inspection> inspectOutput(const std::filesystem::path& file, unsigned codePage) {
    ContainerReader reader(file);
    if (!reader.ok()) return Failure{reader.error()};
    const ContainerLayout& layout = reader.layout();
    Inspection out;
    out.file = file;
    out.fileSize = layout.fileSize;
    // The stub's size is taken as everything before the document, which is where readStub later
    // reads it from.
    out.stubSize = layout.documentOffset;
    out.documentOffset = layout.documentOffset;
    out.documentSize = layout.documentSize;
    out.archiveOffset = layout.archiveOffset;
    out.directoryLength = layout.directoryLength;
    out.trailerOffset = layout.fillerOffset;
    // Unless told otherwise, the texts are read in the code page the viewer reads them in.
    if (codePage == 0) codePage = textCodePageOf(reader);

    // A second handle on the same file reads each entry's leading size word directly; readEntry is
    // used only for the option files that get unpacked.
    File in(file, File::Mode::Read);
    std::set<std::string> readOptions;
    for (const ArchiveEntry& entry : layout.entries) {
        ArchiveItem item;
        item.name = fromAnsi(entry.name, codePage);
        item.packed = entry.length;
        std::uint8_t word[4];
        // The first four bytes of an entry are its unpacked size; if they cannot be read, unpacked
        // stays 0.
        if (in.seek(entry.offset) && in.readExact(word, 4)) item.unpacked = getWord(word);
        out.archive.push_back(item);

        // Only option files and the protection file are decoded; other entries appear only in the
        // archive list.
        if (!isOptionFileName(entry.name) && entry.name != kProtectionName) continue;
        OptionFile option;
        option.name = item.name;
        // The viewer reads the first entry of a name; a later one is never unpacked.
        std::optional<std::vector<std::uint8_t>> bytes;
        // The checks stop at the first that applies. The name set comes first, so a later
        // duplicate is never unpacked, even when it is small. The size check uses the stored size
        // word before anything is inflated.
        if (!readOptions.insert(entry.name).second) {
            option.lines.push_back({"", "not read by the viewer: an earlier entry has the same name", ""});
        } else if (item.unpacked > kMaxOptionFile) {
            option.lines.push_back({"", "not read: larger than any option file", ""});
        } else if (!(bytes = reader.readEntry(entry, kMaxOptionFile))) {
            option.lines.push_back({"", "the entry is damaged", ""});
        } else {
            // Split exactly as the viewer splits it (CR LF, CR or LF), so a line shows here
            // as the viewer reads it.
            Lines lines = splitOptionLines(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), codePage);
            std::vector<LineSpec> specs = specsFor(entry.name, lines, codePage);
            std::size_t listed = std::min(lines.size(), std::max(specs.size(), kMaxListedLines));
            for (std::size_t i = 0; i < listed; ++i) {
                OptionLine line;
                line.value = lines[i];
                if (i < specs.size()) {
                    line.meaning = specs[i].meaning;
                    line.decoded = specs[i].decode(lines[i]);
                } else {
                    line.meaning = "extra line, not read by the viewer";
                }
                option.lines.push_back(std::move(line));
            }
            if (listed < lines.size())
                option.lines.push_back({"", std::to_string(lines.size() - listed) + " more lines, not read by the viewer", ""});
            // Described lines the file lacks are appended as "missing". A window file with four
            // lines therefore ends with entries for full-screen display and the right-click menu.
            for (std::size_t i = lines.size(); i < specs.size(); ++i)
                option.lines.push_back({"", std::string(specs[i].meaning), "missing"});
        }
        out.options.push_back(std::move(option));
    }
    // The handle is closed before readStub, which opens the file again by path.
    in.close();
    readStub(file, out);
    return out;
}

// Header lines and the archive list use fixed-width columns. Option lines are numbered from 1 and
// show the raw value in quotes, then its meaning, then the decoded words when there are any.
std::string inspectionText(const Inspection& x) {
    std::string t;
    char line[512];
    std::snprintf(line, sizeof line, "File:          %s (%llu bytes)\n", utf8FromPath(x.file).c_str(),
                  static_cast<unsigned long long>(x.fileSize));
    t += line;
    std::snprintf(line, sizeof line, "Viewer stub:   %llu bytes, %s, machine %s (0x%04X)\n",
                  static_cast<unsigned long long>(x.stubSize), x.stubFormat.c_str(),
                  x.machineName.empty() ? "-" : x.machineName.c_str(), x.machine);
    t += line;
    std::snprintf(line, sizeof line, "Document:      %llu bytes at offset %llu\n",
                  static_cast<unsigned long long>(x.documentSize), static_cast<unsigned long long>(x.documentOffset));
    t += line;
    std::snprintf(line, sizeof line, "Archive:       %zu entries at offset %llu, directory %u bytes, trailer at %llu\n",
                  x.archive.size(), static_cast<unsigned long long>(x.archiveOffset), x.directoryLength,
                  static_cast<unsigned long long>(x.trailerOffset));
    t += line;
    for (const ArchiveItem& item : x.archive) {
        std::snprintf(line, sizeof line, "  %-30s packed %10u  unpacked %10u\n", item.name.c_str(), item.packed,
                      item.unpacked);
        t += line;
    }
    for (const OptionFile& option : x.options) {
        t += "\nOption file " + option.name + ":\n";
        for (std::size_t i = 0; i < option.lines.size(); ++i) {
            const OptionLine& l = option.lines[i];
            t += "  " + std::to_string(i + 1) + (i + 1 < 10 ? "  " : " ") + "\"" + l.value + "\"  " + l.meaning;
            if (!l.decoded.empty()) t += ": " + l.decoded;
            t += "\n";
        }
    }
    t += "\nIcons:";
    // The resource error and "none" exclude each other; group lines follow only when icons were
    // found.
    if (!x.iconError.empty()) t += " the stub's resources cannot be read: " + x.iconError;
    else if (x.icons.empty()) t += " none";
    t += "\n";
    for (const IconGroup& group : x.icons) {
        t += "  group " + group.name + ", language " + std::to_string(group.language) + "\n";
        for (const IconImage& image : group.images) {
            std::snprintf(line, sizeof line, "    %ux%u, %u bits per pixel, %u bytes\n", image.width, image.height,
                          image.bitCount, image.bytes);
            t += line;
        }
    }
    return t;
}

// Every string passes through quote and every number is written in decimal. The separator goes
// before each element after the first, so no array ends in a comma. Empty decoded and iconError
// fields are written as "" rather than left out, so every object has the same keys.
std::string inspectionJson(const Inspection& x) {
    auto num = [](std::uint64_t v) { return std::to_string(v); };
    std::string j = "{\n";
    j += "  \"file\": " + quote(utf8FromPath(x.file)) + ",\n";
    j += "  \"fileSize\": " + num(x.fileSize) + ",\n";
    j += "  \"stub\": {\"size\": " + num(x.stubSize) + ", \"format\": " + quote(x.stubFormat) +
         ", \"machine\": " + quote(x.machineName) + ", \"machineCode\": " + num(x.machine) + "},\n";
    j += "  \"document\": {\"offset\": " + num(x.documentOffset) + ", \"size\": " + num(x.documentSize) + "},\n";
    j += "  \"archive\": {\"offset\": " + num(x.archiveOffset) + ", \"directoryLength\": " + num(x.directoryLength) +
         ", \"trailerOffset\": " + num(x.trailerOffset) + ", \"entries\": [";
    for (std::size_t i = 0; i < x.archive.size(); ++i) {
        const ArchiveItem& item = x.archive[i];
        j += std::string(i ? "," : "") + "\n    {\"name\": " + quote(item.name) + ", \"packed\": " + num(item.packed) +
             ", \"unpacked\": " + num(item.unpacked) + "}";
    }
    j += "\n  ]},\n  \"options\": [";
    for (std::size_t i = 0; i < x.options.size(); ++i) {
        const OptionFile& option = x.options[i];
        j += std::string(i ? "," : "") + "\n    {\"name\": " + quote(option.name) + ", \"lines\": [";
        for (std::size_t k = 0; k < option.lines.size(); ++k) {
            const OptionLine& l = option.lines[k];
            j += std::string(k ? "," : "") + "\n      {\"line\": " + num(k + 1) + ", \"value\": " + quote(l.value) +
                 ", \"meaning\": " + quote(l.meaning) + ", \"decoded\": " + quote(l.decoded) + "}";
        }
        j += "\n    ]}";
    }
    j += "\n  ],\n  \"icons\": [";
    for (std::size_t i = 0; i < x.icons.size(); ++i) {
        const IconGroup& group = x.icons[i];
        j += std::string(i ? "," : "") + "\n    {\"group\": " + quote(group.name) + ", \"language\": " +
             num(group.language) + ", \"images\": [";
        for (std::size_t k = 0; k < group.images.size(); ++k) {
            const IconImage& image = group.images[k];
            j += std::string(k ? ", " : "") + "{\"width\": " + num(image.width) + ", \"height\": " + num(image.height) +
                 ", \"bitCount\": " + num(image.bitCount) + ", \"bytes\": " + num(image.bytes) + ", \"id\": " +
                 num(image.id) + "}";
        }
        j += "]}";
    }
    j += "\n  ],\n  \"iconError\": " + quote(x.iconError) + "\n}\n";
    return j;
}

}  // namespace folio::cli
