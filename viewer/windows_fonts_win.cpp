/*
 * Finds a Windows font for a font that a document names but does not embed. readInstalledFonts
 * reads the registry into a table from a normalised face name to a file and its index in a
 * collection. candidatesFor expands a document's font name into Windows faces through a table of
 * Chinese, Japanese and Korean aliases, and by trimming a subset prefix, a style suffix and a dash
 * part. fontFilesFor and cjkFontFilesFor look those faces up in the table; cjkFontFilesFor adds
 * fallbacks for each script. facesCoveringScript asks GDI which installed TrueType faces hold a
 * script's characters, and fontDataOfFace takes a face's bytes from GDI, finding the face inside a
 * collection. Every lookup compares names through the same normalisation.
 */
#include "viewer/windows_fonts_win.h"

#include "viewer/font_choice.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "platform/handles.h"
#include "platform/registry_key_win.h"
#include "platform/text.h"

namespace folio::viewer {

namespace {

// Every key and every lookup goes through this, so names from the registry, the alias table and
// documents compare alike.
std::string normalise(std::string_view name) { return normaliseFaceName(name); }

std::wstring fontsFolder() {
    wchar_t buffer[MAX_PATH] = {};
    // Falls back to the Windows directory plus \Fonts when the shell call fails or gives an empty
    // path.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, 0, buffer)) && buffer[0]) return buffer;
    GetWindowsDirectoryW(buffer, MAX_PATH);
    return std::wstring(buffer) + L"\\Fonts";
}

// Names that documents use for the common Chinese, Japanese and Korean faces, and the
// Windows face that stands in for each.
const std::map<std::string, std::vector<std::string>>& aliases() {
    // Built once, on first use. Its keys are normalised, so a lookup with a normalised name finds
    // them.
    static const std::map<std::string, std::vector<std::string>> table = [] {
        std::map<std::string, std::vector<std::string>> t;
        auto add = [&](std::string_view name, std::vector<std::string> faces) { t[normalise(name)] = std::move(faces); };
        add("宋体", {"SimSun"});
        add("新宋体", {"NSimSun", "SimSun"});
        add("黑体", {"SimHei", "Microsoft YaHei"});
        add("微软雅黑", {"Microsoft YaHei", "SimHei"});
        add("楷体", {"KaiTi", "SimKai", "SimSun"});
        add("楷体_GB2312", {"KaiTi_GB2312", "KaiTi", "SimSun"});
        add("仿宋", {"FangSong", "SimSun"});
        add("仿宋_GB2312", {"FangSong_GB2312", "FangSong", "SimSun"});
        add("等线", {"DengXian", "Microsoft YaHei"});
        add("STSong-Light", {"SimSun"});
        add("STSongStd-Light", {"SimSun"});
        add("AdobeSongStd-Light", {"SimSun"});
        add("STHeiti", {"SimHei", "Microsoft YaHei"});
        add("STKaiti", {"KaiTi", "SimSun"});
        add("STFangsong", {"FangSong", "SimSun"});
        add("MSung-Light", {"MingLiU", "PMingLiU"});
        add("MHei-Medium", {"Microsoft JhengHei", "MingLiU"});
        add("HeiseiMin-W3", {"MS Mincho"});
        add("HeiseiKakuGo-W5", {"MS Gothic"});
        add("HYSMyeongJo-Medium", {"Batang"});
        add("HYGoThic-Medium", {"Dotum", "Malgun Gothic"});
        return t;
    }();
    return table;
}

// The Windows faces to try for a name that a document uses, best first.
std::vector<std::string> candidatesFor(std::string_view fontName) {
    std::string_view name = fontName;
    // A subset prefix is six characters and then '+': "ABCDEF+SimSun" gives "SimSun". A name of
    // exactly seven characters is left whole.
    if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);  // subset prefix "ABCDEF+"
    std::vector<std::string> out;
    // Each form adds its alias faces first and then itself: "黑体" gives SimHei, then Microsoft
    // YaHei, then its own key.
    auto addName = [&](std::string_view n) {
        std::string key = normalise(n);
        if (key.empty()) return;
        if (auto a = aliases().find(key); a != aliases().end())
            for (const auto& face : a->second) out.push_back(normalise(face));
        // A name in the document's own code page (GBK bytes) reads like its alias in UTF-8.
        std::string utf8 = normalise(fromAnsi(std::string(n), 936));
        if (utf8 != key)
            if (auto a = aliases().find(utf8); a != aliases().end())
                for (const auto& face : a->second) out.push_back(normalise(face));
        out.push_back(key);
    };
    // For "SimHei-Regular,Bold" the forms tried are the whole name, then "SimHei-Regular", then
    // "SimHei", so the fuller names come first. A face may appear more than once in the result.
    addName(name);
    std::string_view base = name.substr(0, name.find(','));  // "SimSun,Bold"
    if (base != name) addName(base);
    std::string_view beforeDash = base.substr(0, base.find('-'));  // "SimHei-Regular"
    if (beforeDash != base) addName(beforeDash);
    return out;
}

// A face that is not installed adds nothing.
void addFile(const FontTable& fonts, const std::string& face, std::vector<FontFile>& out) {
    if (auto it = fonts.find(face); it != fonts.end()) out.push_back(it->second);
}

}  // namespace

// "SimSun & NSimSun (TrueType)" = "simsun.ttc": both faces, at their index in the collection.
FontTable readInstalledFonts() {
    FontTable map;
    std::wstring folder = fontsFolder();
    // HKEY_LOCAL_MACHINE is read first, and emplace keeps the first entry for a face, so a
    // machine-wide font wins over a per-user one with the same face name.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        RegistryKey key = RegistryKey::openForReading(root, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
        if (!key) continue;
        for (DWORD i = 0;; ++i) {
            wchar_t name[512];
            wchar_t data[MAX_PATH * 2];
            DWORD nameLen = 512, dataLen = sizeof data, type = 0;
            LONG r = RegEnumValueW(key.get(), i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLen);
            if (r == ERROR_NO_MORE_ITEMS) break;
            if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
            // A registry string may lack its terminating NUL, so one is written after the data,
            // and always inside the buffer.
            data[std::min<DWORD>(dataLen / sizeof(wchar_t), MAX_PATH * 2 - 1)] = 0;
            std::wstring file = data;
            // A value without a backslash is a bare file name in the fonts folder.
            if (file.find(L'\\') == std::wstring::npos) file = folder + L"\\" + file;
            std::string faces = narrow(name);
            // The registry's type suffix is dropped: "Arial Bold (TrueType)" gives "Arial Bold".
            if (auto paren = faces.find(" ("); paren != std::string::npos) faces.resize(paren);
            int index = 0;
            std::size_t start = 0;
            // The faces joined by " & " take indices 0, 1 and so on, in their order in the name.
            for (;;) {
                std::size_t amp = faces.find(" & ", start);
                std::string face = faces.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
                map.emplace(normalise(face), FontFile{narrow(file), index++});
                if (amp == std::string::npos) break;
                start = amp + 3;
            }
        }
    }
    return map;
}

const FontTable& installedFonts() {
    // Read on the first call only: fonts installed later during the run are not seen.
    static const FontTable fonts = readInstalledFonts();
    return fonts;
}

bool isBase14Name(std::string_view fontName) {
    std::string_view name = fontName;
    if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);
    // Only the part before the first ',' or '-' is compared, so "Times-Bold" and "Courier,Italic"
    // count by their family.
    std::string key = normalise(name.substr(0, name.find_first_of(",-")));
    return key == "courier" || key == "helvetica" || key == "times" || key == "timesroman" ||
           key == "symbol" || key == "zapfdingbats";
}

std::vector<FontFile> fontFilesFor(const FontTable& fonts, std::string_view fontName, bool bold, bool italic) {
    std::vector<FontFile> out;
    for (const auto& face : candidatesFor(fontName)) {
        // Styled faces are separate entries ("Arial Bold"); try them first.
        std::string styled = face + (bold ? "bold" : "") + (italic ? "italic" : "");
        if (styled != face) addFile(fonts, styled, out);
        addFile(fonts, face, out);
    }
    return out;
}

std::vector<FontFile> cjkFontFilesFor(const FontTable& fonts, std::string_view fontName, int ordering, bool serif) {
    std::vector<FontFile> out;
    // The document's own name comes first, then the fallbacks for the script; the same file may
    // appear twice.
    if (!fontName.empty())
        for (const auto& face : candidatesFor(fontName)) addFile(fonts, face, out);
    std::vector<const char*> faces;
    // A serif request puts Song or Mincho faces first, and otherwise sans-serif faces. An ordering
    // outside the four cases adds no fallbacks.
    switch (static_cast<CjkOrdering>(ordering)) {
    case CjkOrdering::Gb:
        faces = serif ? std::vector<const char*>{"SimSun", "NSimSun", "Microsoft YaHei", "SimHei"}
                      : std::vector<const char*>{"Microsoft YaHei", "SimHei", "SimSun"};
        break;
    case CjkOrdering::Cns: faces = {"MingLiU", "PMingLiU", "Microsoft JhengHei"}; break;
    case CjkOrdering::Japan: faces = serif ? std::vector<const char*>{"MS Mincho", "MS Gothic", "Meiryo"}
                                           : std::vector<const char*>{"MS Gothic", "Meiryo", "MS Mincho"}; break;
    case CjkOrdering::Korea: faces = {"Batang", "Malgun Gothic", "Gulim", "Dotum"}; break;
    }
    // The fallback names are normalised here, as candidatesFor's faces already are.
    for (const char* face : faces) addFile(fonts, normalise(face), out);
    return out;
}

namespace {

// Used both to enumerate faces and to create them; an unknown ordering counts as GB.
BYTE charsetOf(CjkOrdering ordering) {
    switch (ordering) {
    case CjkOrdering::Cns: return CHINESEBIG5_CHARSET;
    case CjkOrdering::Japan: return SHIFTJIS_CHARSET;
    case CjkOrdering::Korea: return HANGUL_CHARSET;
    case CjkOrdering::Gb:
    default: return GB2312_CHARSET;
    }
}

// Characters every font of the script has: "中文" / "中文" / "日本あ" / "한국".
std::wstring probeOf(CjkOrdering ordering) {
    switch (ordering) {
    case CjkOrdering::Japan: return L"\u65E5\u672C\u3042";
    case CjkOrdering::Korea: return L"\uD55C\uAD6D";
    default: return L"\u4E2D\u6587";
    }
}

// Returning 1 keeps the enumeration going.
int CALLBACK collectFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lp) {
    // Vertical-writing variants ("@SimSun") and bitmap fonts are of no use to MuPDF.
    if (lf->lfFaceName[0] != L'@' && (type & TRUETYPE_FONTTYPE))
        reinterpret_cast<std::vector<std::wstring>*>(lp)->push_back(lf->lfFaceName);
    return 1;
}

win::FontHandle newTrueTypeFont(const std::wstring& face, BYTE charset) {
    LOGFONTW lf{};
    // The size does not matter: only the selected face's name, glyphs and data are read.
    // OUT_TT_ONLY_PRECIS asks GDI for a TrueType face.
    lf.lfHeight = -16;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    // lf was zeroed, and at most LF_FACESIZE - 1 characters are copied, so the face name stays
    // NUL-terminated.
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return win::FontHandle(CreateFontIndirectW(&lf));
}

// A face asked for by name, selected into a DC while this object lives.
struct SelectedFont {
    HDC dc;
    win::FontHandle font;
    win::SelectScope selected;  // after the font: the DC lets go of it before it is deleted
    // Members are set up in declaration order: the font is created first, then selected into the
    // DC.
    SelectedFont(HDC d, const std::wstring& face, BYTE charset)
        : dc(d), font(newTrueTypeFont(face, charset)), selected(d, font.get()) {}
    // The face really selected: Windows substitutes another when the asked one is missing.
    std::wstring face() const {
        wchar_t name[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, name);
        return name;
    }
};

bool hasGlyphs(HDC dc, const std::wstring& text) {
    std::vector<WORD> glyphs(text.size());
    // GGI_MARK_NONEXISTING_GLYPHS marks a missing character as 0xFFFF. Glyph 0 (.notdef) is
    // counted as missing too. An empty text counts as covered.
    if (GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) ==
        GDI_ERROR)
        return false;
    return std::none_of(glyphs.begin(), glyphs.end(), [](WORD g) { return g == 0xFFFF || g == 0; });
}

std::uint32_t be32(const unsigned char* p) {
    // Font files store their numbers big-endian.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

constexpr DWORD tag(char a, char b, char c, char d) {
    // GetFontData takes table tags with the first letter in the low byte.
    return DWORD(std::uint8_t(a)) | (DWORD(std::uint8_t(b)) << 8) | (DWORD(std::uint8_t(c)) << 16) |
           (DWORD(std::uint8_t(d)) << 24);
}

std::vector<unsigned char> tableOf(HDC dc, DWORD table) {
    // The first call gives the size and the second fills the buffer; a short read gives nothing.
    // Table 0 asks for the whole font file.
    DWORD size = GetFontData(dc, table, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) return {};
    std::vector<unsigned char> data(size);
    if (GetFontData(dc, table, 0, data.data(), size) != size) return {};
    return data;
}

}  // namespace

std::vector<std::string> facesCoveringScript(int ordering) {
    auto script = static_cast<CjkOrdering>(ordering);
    // A memory DC compatible with the screen, used to select each face and test its glyphs.
    win::MemoryDC mem(nullptr);
    if (!mem.get()) return {};
    LOGFONTW want{};
    want.lfCharSet = charsetOf(script);
    std::vector<std::wstring> listed;
    EnumFontFamiliesExW(mem.get(), &want, collectFace, reinterpret_cast<LPARAM>(&listed), 0);
    std::vector<std::string> faces;
    std::set<std::string> seen, withLatin;
    for (const auto& face : listed) {
        // Several listed names can lead to the same real face once Windows substitutes, so faces
        // are deduplicated by the name GDI really selected.
        SelectedFont selected(mem.get(), face, want.lfCharSet);
        std::string name = narrow(selected.face());
        if (name.empty() || !seen.insert(normalise(name)).second) continue;
        // A face without every probe character is left out.
        if (!hasGlyphs(mem.get(), probeOf(script))) continue;
        faces.push_back(name);
        // MuPDF draws a font the document does not embed from one face only: a face with
        // Latin letters and digits draws them in its own style (without, they come from
        // MuPDF's Latin faces: page_drawing_mupdf.cpp).
        if (hasGlyphs(mem.get(), L"AZaz09")) withLatin.insert(normalise(name));
    }
    // The faces that draw Latin letters themselves are handed on, so that orderScriptFaces can
    // rank by them.
    return orderScriptFaces(std::move(faces), withLatin);
}

bool fontDataOfFace(const std::string& face, std::vector<unsigned char>* data, int* index) {
    win::MemoryDC mem(nullptr);
    if (!mem.get()) return false;
    SelectedFont selected(mem.get(), widen(face), DEFAULT_CHARSET);
    // When Windows substituted another face, the asked one is not installed.
    if (normalise(narrow(selected.face())) != normalise(face)) return false;
    *index = 0;
    // For a face in a collection, the 'ttcf' tag gives the whole collection file. Otherwise the
    // call fails or gives data without the ttcf header, and the whole single font is taken through
    // table 0, valid only if it has at least 12 bytes.
    std::vector<unsigned char> collection = tableOf(mem.get(), tag('t', 't', 'c', 'f'));
    if (collection.size() < 12 || std::memcmp(collection.data(), "ttcf", 4) != 0) {
        *data = tableOf(mem.get(), 0);
        return data->size() >= 12;
    }
    // A collection: the face is the one whose naming table is this face's.
    std::vector<unsigned char> names = tableOf(mem.get(), tag('n', 'a', 'm', 'e'));
    // A collection header holds the count of fonts at byte 8 and one 32-bit offset per font from
    // byte 12. Every read is checked against the collection's size.
    std::uint32_t count = be32(&collection[8]);
    for (std::uint32_t i = 0; i < count && 12 + 4 * (i + 1) <= collection.size(); ++i) {
        std::uint32_t header = be32(&collection[12 + 4 * i]);
        if (header + 12 > collection.size()) break;
        // The font's table count is at byte 4 of its offset table. Its 16-byte records start at
        // byte 12: tag, checksum, offset, length.
        unsigned tables = (unsigned(collection[header + 4]) << 8) | collection[header + 5];
        for (unsigned t = 0; t < tables; ++t) {
            std::size_t record = header + 12 + 16 * std::size_t(t);
            if (record + 16 > collection.size()) break;
            if (std::memcmp(&collection[record], "name", 4) != 0) continue;
            std::uint32_t offset = be32(&collection[record + 8]), length = be32(&collection[record + 12]);
            // GDI's name table belongs to the selected face. The first member whose name table has
            // the same bytes gives the index.
            if (length == names.size() && std::uint64_t(offset) + length <= collection.size() &&
                std::memcmp(&collection[offset], names.data(), length) == 0) {
                *index = static_cast<int>(i);
                *data = std::move(collection);
                return true;
            }
        }
    }
    *data = std::move(collection);  // the face's own table was not found: its first face
    return true;
}

// Null when the face is not installed. The pointer stays valid while the table lives.
const FontFile* fileOfFace(const FontTable& fonts, const std::string& face) {
    auto it = fonts.find(normalise(face));
    return it == fonts.end() ? nullptr : &it->second;
}

}  // namespace folio::viewer
