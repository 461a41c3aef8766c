#pragma once
// Which installed face draws a script when a document names a font it does not embed and no
// face of that name is installed: plain rules, apart from how Windows lists the faces.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace folio::viewer {

// A face name as compared: letters and digits only, lower case (non-ASCII bytes kept).
std::string normaliseFaceName(std::string_view name);

// The faces that cover a script in the order they are tried: the usual faces of Chinese,
// Japanese and Korean Windows first, in their usual order; then the others that also have
// Latin letters and digits (`withLatin`, normalised names); the rest as listed. MuPDF draws a
// font the document does not embed from one face only: with a face without Latin letters (Droid
// Sans Fallback) the page drawing has to take every Latin letter and digit from MuPDF's own
// Latin faces, which match the face less well than its own letters.
std::vector<std::string> orderScriptFaces(std::vector<std::string> faces, const std::set<std::string>& withLatin);

}  // namespace folio::viewer
