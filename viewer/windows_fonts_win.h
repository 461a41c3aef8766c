#pragma once
// Where a font that a document names but does not embed lives on this machine: the list of
// installed fonts Windows keeps in the registry, read with the names documents use for the
// common Chinese, Japanese and Korean faces. MuPDF loads the files it finds here before its
// own substitutes (see installWindowsFontLoader).
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace folio::viewer {

struct FontFile {
    std::string path;  // UTF-8
    int index = 0;     // face inside a collection
};

// Normalised face name ("simsun", "微软雅黑") -> file.
using FontTable = std::map<std::string, FontFile>;

// From "HKLM|HKCU\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts": a bare file name
// there is in the Windows fonts folder.
FontTable readInstalledFonts();
// The same, read once for the life of the process.
const FontTable& installedFonts();

// MuPDF's own base-14 fonts have the metrics these names promise: never replaced.
bool isBase14Name(std::string_view fontName);

// The files to try for a font a document names, best first (styled faces before plain).
std::vector<FontFile> fontFilesFor(const FontTable& fonts, std::string_view fontName, bool bold, bool italic);

// Same values as MuPDF's FZ_ADOBE_* orderings.
enum class CjkOrdering { Cns = 0, Gb = 1, Japan = 2, Korea = 3 };
// The files for a CJK font: by its name first, then the usual faces of its script.
std::vector<FontFile> cjkFontFilesFor(const FontTable& fonts, std::string_view fontName, int ordering, bool serif);

// The faces installed on this machine that cover the script of the ordering, whatever
// they are called: listed by Windows for the script's character set and checked to have
// glyphs for a few common characters of it. Usual faces of the script first.
std::vector<std::string> facesCoveringScript(int ordering);

// A face's font data as Windows holds it, for a font that has no file Windows lists (fonts
// a system adds from elsewhere): the whole file, and the face's index when the file is a
// collection. False when the face has no TrueType or OpenType data.
bool fontDataOfFace(const std::string& face, std::vector<unsigned char>* data, int* index);

// The file Windows lists for a face, if any.
const FontFile* fileOfFace(const FontTable& fonts, const std::string& face);

}  // namespace folio::viewer
