#pragma once
// Every question the program puts to the user through a standard dialog goes through this
// interface: message boxes, the folder picker and the file open dialog. The program uses
// the Win32 dialogs; tests install an implementation that answers in the user's place.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "forms/win.h"

namespace forms {

struct FileFilter {
    std::string description;  // "PDF files (*.pdf)"
    std::string pattern;      // "*.pdf" (several separated by ';')
};

struct OpenFileRequest {
    std::string title{};
    std::vector<FileFilter> filters{};
    int filterIndex = 1;  // 1-based, as the dialog counts
    bool multiSelect = false;
    std::filesystem::path initialFolder{};
    std::string defaultExtension{};  // added to a typed name without one ("pdf")
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain message box: the application title as caption, one OK button.
    virtual void showMessage(const std::string& text) = 0;
    // Browse-for-folder dialog rooted at the desktop, with an edit box, accepting only
    // file-system folders. The folder's full path, or nothing when cancelled.
    virtual std::optional<std::filesystem::path> browseForFolder(HWND owner, const std::string& prompt) = 0;
    // File open dialog. The chosen files (several only with multiSelect); empty when cancelled.
    virtual std::vector<std::filesystem::path> openFiles(HWND owner, const OpenFileRequest& request) = 0;
};

// The dialogs in use: the Win32 ones unless a test installed others.
Dialogs& dialogs();
// Installs `replacement` (null restores the Win32 dialogs). The caller keeps ownership.
void installDialogs(Dialogs* replacement);

// The Win32 implementation.
class SystemDialogs : public Dialogs {
public:
    void showMessage(const std::string& text) override;
    std::optional<std::filesystem::path> browseForFolder(HWND owner, const std::string& prompt) override;
    std::vector<std::filesystem::path> openFiles(HWND owner, const OpenFileRequest& request) override;
};

}  // namespace forms
