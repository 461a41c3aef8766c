/*
 * Face names are compared in one normalised form, and the faces that cover a script are put in the
 * order they are tried: the fixed list of usual faces first, then faces with Latin letters, then
 * the rest, each group keeping the order it was given in.
 */
#include "viewer/font_choice.h"

#include <algorithm>
#include <cctype>

namespace folio::viewer {

std::string normaliseFaceName(std::string_view name) {
    std::string out;
    // Bytes of 0x80 and above pass unchanged, so a UTF-8 name keeps its non-ASCII letters;
    // "Microsoft YaHei" becomes "microsoftyahei".
    for (unsigned char c : name) {
        if (c >= 0x80) out += static_cast<char>(c);
        else if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
    }
    return out;
}

std::vector<std::string> orderScriptFaces(std::vector<std::string> faces, const std::set<std::string>& withLatin) {
    std::vector<std::string> usual;
    for (const char* face : {"SimSun", "Microsoft YaHei", "SimHei", "NSimSun", "MingLiU", "PMingLiU", "Microsoft JhengHei",
                             "MS Mincho", "MS Gothic", "Meiryo", "Batang", "Malgun Gothic", "Gulim", "Dotum"})
        usual.push_back(normaliseFaceName(face));
    auto rank = [&](const std::string& f) {
        const std::string key = normaliseFaceName(f);
        auto it = std::find(usual.begin(), usual.end(), key);
        if (it != usual.end()) return static_cast<std::size_t>(it - usual.begin());
        // A usual face ranks by its place in the list (0 to 13); any other ranks 14 with Latin, 15
        // without, and stable_sort keeps the given order within a rank.
        return usual.size() + (withLatin.count(key) ? 0 : 1);
    };
    std::stable_sort(faces.begin(), faces.end(), [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    return faces;
}

}  // namespace folio::viewer
