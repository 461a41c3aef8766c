#include "platform/text.h"

// Apart from the other conversions: the viewer stub uses those and no paths, and a path
// here would link the C++ file system library (some 900 KB) into every output.
namespace folio {

std::filesystem::path pathFromUtf8(std::string_view utf8) { return std::filesystem::path(widen(utf8)); }

std::string utf8FromPath(const std::filesystem::path& path) { return narrow(path.native()); }

}  // namespace folio
