#include "viewer/windows_fonts_win.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>

#include "platform/text.h"

namespace folio::viewer {

namespace {

std::string normalise(std::string_view name) {
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x80) out += static_cast<char>(c);
        else if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
    }
    return out;
}

std::wstring fontsFolder() {
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, 0, buffer)) && buffer[0]) return buffer;
    GetWindowsDirectoryW(buffer, MAX_PATH);
    return std::wstring(buffer) + L"\\Fonts";
}

// Names that documents use for the common Chinese, Japanese and Korean faces, and the
// Windows face that stands in for each.
const std::map<std::string, std::vector<std::string>>& aliases() {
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
    if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);  // subset prefix "ABCDEF+"
    std::vector<std::string> out;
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
    addName(name);
    std::string_view base = name.substr(0, name.find(','));  // "SimSun,Bold"
    if (base != name) addName(base);
    std::string_view beforeDash = base.substr(0, base.find('-'));  // "SimHei-Regular"
    if (beforeDash != base) addName(beforeDash);
    return out;
}

void addFile(const FontTable& fonts, const std::string& face, std::vector<FontFile>& out) {
    if (auto it = fonts.find(face); it != fonts.end()) out.push_back(it->second);
}

}  // namespace

// "SimSun & NSimSun (TrueType)" = "simsun.ttc": both faces, at their index in the collection.
FontTable readInstalledFonts() {
    FontTable map;
    std::wstring folder = fontsFolder();
    HKEY key;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        if (RegOpenKeyExW(root, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        for (DWORD i = 0;; ++i) {
            wchar_t name[512];
            wchar_t data[MAX_PATH * 2];
            DWORD nameLen = 512, dataLen = sizeof data, type = 0;
            LONG r = RegEnumValueW(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLen);
            if (r == ERROR_NO_MORE_ITEMS) break;
            if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
            data[std::min<DWORD>(dataLen / sizeof(wchar_t), MAX_PATH * 2 - 1)] = 0;
            std::wstring file = data;
            if (file.find(L'\\') == std::wstring::npos) file = folder + L"\\" + file;
            std::string faces = narrow(name);
            if (auto paren = faces.find(" ("); paren != std::string::npos) faces.resize(paren);
            int index = 0;
            std::size_t start = 0;
            for (;;) {
                std::size_t amp = faces.find(" & ", start);
                std::string face = faces.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
                map.emplace(normalise(face), FontFile{narrow(file), index++});
                if (amp == std::string::npos) break;
                start = amp + 3;
            }
        }
        RegCloseKey(key);
    }
    return map;
}

const FontTable& installedFonts() {
    static const FontTable fonts = readInstalledFonts();
    return fonts;
}

bool isBase14Name(std::string_view fontName) {
    std::string_view name = fontName;
    if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);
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
    if (!fontName.empty())
        for (const auto& face : candidatesFor(fontName)) addFile(fonts, face, out);
    std::vector<const char*> faces;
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
    for (const char* face : faces) addFile(fonts, normalise(face), out);
    return out;
}

}  // namespace folio::viewer
