#pragma once
// What the viewer takes from the option files packed into its own file. Every reader
// accepts any bytes: a missing or short file, a line that is not a number or an unknown
// mode falls back to the default of that value, never to an error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/container_reader.h"
#include "format/entry_names.h"
#include "format/font_text.h"
#include "format/lines.h"

namespace folio {

// Splits a file's bytes (ANSI, codePage 0 = the system's) into lines at CR LF, LF or CR.
// A final line ending does not add an empty line.
Lines splitOptionLines(std::string_view ansi, unsigned codePage = 0);

// The code page the option files and archive names of an output are written in, from its
// code page entry: no entry is the default code page; a whole number from 1 to 65535 is that
// code page; anything else (a damaged entry included) gives 0, the reader's own code page.
unsigned textCodePageOf(const ContainerReader& reader);

// A decimal integer with optional sign and surrounding blanks; `fallback` for anything
// else, an empty line or a value outside 32 bits included.
int parseNumber(std::string_view text, int fallback);

// The restored document's file name when the first line is no plain file name.
inline constexpr const char* kFallbackDocumentName = "document.pdf";
// True for a plain file name that names a file inside a folder and nothing else: no
// separators, drive, stream, wildcard or control characters, no "." or "..", no trailing
// dot or blank, no device name (CON, NUL, COM1 ...).
bool isPlainFileName(std::string_view name);

struct MainOptions {
    std::string documentName = kFallbackDocumentName;
    bool before = false;  // a picture is shown before the document
    bool after = false;   // a picture is shown after the document
};
MainOptions parseMainOptions(const Lines& lines);

struct WindowOptions {
    std::string title;
    bool openAddressOnClose = false;
    std::string closeAddress;
    bool fullScreenAllowed = false;
    bool contextMenu = false;
};
WindowOptions parseWindowOptions(const Lines& lines);

// Only web and mail addresses are handed to the shell: a converter setting or a document's
// link must never be able to start a program or open a file on the reader's machine. A web
// address is http or https with a real host (no user part, no backslash, no blank or control
// character anywhere); a mail address may not ask for an attachment. Neither may be longer
// than kMaxWebAddressLength: the shell copies addresses into buffers of its own, and Wine's
// overflows at 990 characters (the document's text becoming a return address) and hangs the
// process past 4,100; half of the first is still more than any address a reader types or a
// page needs.
inline constexpr std::size_t kMaxWebAddressLength = 500;
bool isSafeWebAddress(std::string_view address);

enum class PictureKind { Other, Png, Gif, Metafile };
// By the extension of a file or archive name, without regard to case.
PictureKind pictureKindOf(std::string_view name);

struct SplashOptions {
    std::string imageName;  // archive name of the picture
    bool fadeIn = false;
    bool autoClose = true;  // else the picture waits for a click
    int seconds = 3;        // 0 or less: the display time never ends by itself
    bool fadeOut = false;
};
// The fades are switched off for pictures drawn with transparency or as metafiles.
SplashOptions parseSplashOptions(const Lines& lines);

enum class WatermarkMode { None, Text, Image };
enum class WatermarkPlace { Custom, Relative, Random };

struct WatermarkOptions {
    WatermarkMode mode = WatermarkMode::None;
    std::string address;  // opened on a click when not empty (http, https, mailto only)
    // text
    std::string text;
    int left = 0;
    int top = 0;
    int showEverySeconds = 0;
    int hideAfterSeconds = 0;
    bool transparent = false;
    FontSpec font = defaultFont();
    std::uint32_t background = 0x00FFFFFF;  // 0x00BBGGRR or a system colour
    WatermarkPlace place = WatermarkPlace::Custom;
    bool periodic = false;
    int horizontal = 0;  // 0 left, 1 centre, 2 right
    int vertical = 0;    // 0 top, 1 middle, 2 bottom
    // image
    int transparencyPercent = 0;  // 0 opaque .. 100 invisible

    static FontSpec defaultFont();
};
WatermarkOptions parseWatermarkOptions(const Lines& lines, unsigned codePage = 0);

}  // namespace folio
