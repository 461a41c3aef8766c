#pragma once
// Helpers shared by the tests of the windows: scratch folders, whole-file reads, and
// driving controls through the messages a user's input produces.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "format/entry_names.h"
#include "native/pdf_fixture.h"
#include "forms/forms.h"
#include "platform/system.h"
#include "platform/text.h"
#include "settings/stored_values.h"

namespace testsupport {

// A fresh folder under the temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) {
        path_ = folio::pathFromUtf8(folio::TempFolderPath()) / "folio-tests" / folio::pathFromUtf8(folio::NewGuidText() + "-" + name);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A document of `size` bytes (at least a few hundred): a one-page PDF that carries random
// bytes, which MuPDF opens as the viewer does (native/pdf_fixture.h).
inline void writePdfLike(const std::filesystem::path& file, std::size_t size, unsigned seed) {
    const std::string bytes = folio::test::pdfOfSize(size, seed);
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A PDF-like document at `relative` (UTF-8, either separator) below `folder`, its folders
// made as needed; its full path.
inline std::filesystem::path pdfFileIn(const std::filesystem::path& folder, const std::string& relative,
                                       std::size_t size = 32, unsigned seed = 1) {
    const std::filesystem::path path = (folder / folio::pathFromUtf8(relative)).make_preferred();
    std::filesystem::create_directories(path.parent_path());
    writePdfLike(path, size, seed);
    return path;
}

// A click as the mouse gives it: the control handles it and notifies its parent.
// The archive names of an output built on this system: `names`, then the code page entry
// when the system's code page is not the default one.
inline std::vector<std::string> withCodePageEntry(std::vector<std::string> names) {
    if (folio::systemAnsiCodePage() != folio::kDefaultTextCodePage) names.push_back(folio::kCodePageName);
    return names;
}

// The text of one page of the help's sources (help/NAME), as UTF-8.
inline std::string helpPageText(const char* name) {
    const auto bytes = readAll(folio::pathFromUtf8(std::string(FOLIO_TEST_DATA) + "/../../help/" + name));
    return std::string(bytes.begin(), bytes.end());
}

// The part of `text` from the heading that holds `heading` to the next heading.
inline std::string helpSection(const std::string& text, const std::string& heading) {
    const std::size_t at = text.find(heading);
    if (at == std::string::npos) return {};
    const std::size_t end = text.find("<h2>", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

inline void click(const forms::Control& control) { SendMessageW(control.hwnd(), BM_CLICK, 0, 0); }

// Takes the quit message that ending the application posts; true if there was one.
inline bool takeQuitMessage() {
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

// The converter's stored defaults, removed with everything under them, so that a window
// starts as on a machine where the program never ran.
inline void removeSettingsKey() { RegDeleteTreeW(HKEY_CURRENT_USER, folio::kSettingsKeyPath); }

// Chooses a menu item as the user's click on it does.
inline void chooseMenuItem(const forms::Form& form, const forms::MenuItem& item) {
    SendMessageW(form.hwnd(), WM_COMMAND, MAKEWPARAM(item.id(), 0), 0);
}

}  // namespace testsupport
