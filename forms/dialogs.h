#pragma once
// Every question the program puts to the user through a standard dialog goes through this
// interface: message boxes, the folder picker, the file open dialog, the font and the
// colour dialogs. The program uses the Win32 dialogs; tests install an implementation that
// answers in the user's place.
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

enum class FontPitch : BYTE { Default = 0, Variable = 1, Fixed = 2 };

// A font as the font dialog shows and returns it, colour included.
struct FontChoice {
    std::string face{};
    int height = 0;  // pixels at 96 DPI; negative for the character height
    BYTE charset = DEFAULT_CHARSET;
    FontPitch pitch = FontPitch::Default;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    COLORREF color = 0;  // 0x00BBGGRR
    bool operator==(const FontChoice&) const = default;
};

// The colour a value stands for now: a system colour value (top byte 0xFF, the index of
// the system colour in the low byte) is looked up; any other value is itself.
COLORREF plainColor(COLORREF color);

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
    // Font dialog with effects (underline, strike-out, colour), opened at `initial`.
    // The chosen font, or nothing when cancelled.
    virtual std::optional<FontChoice> chooseFont(HWND owner, const FontChoice& initial) = 0;
    // Colour dialog opened at `initial` (a system colour value opens at its present colour).
    // The chosen colour, or nothing when cancelled.
    virtual std::optional<COLORREF> chooseColor(HWND owner, COLORREF initial) = 0;
};

// The font dialog of a window: it opens with the font last chosen in it, whatever the
// window shows.
class FontDialog {
public:
    FontChoice font{};
    // True when the user chose a font; `font` then holds it.
    bool execute(HWND owner);
};

// The colour dialog of a window: opens at `color`, which takes the choice.
class ColorDialog {
public:
    COLORREF color = 0;
    bool execute(HWND owner);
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
    std::optional<FontChoice> chooseFont(HWND owner, const FontChoice& initial) override;
    std::optional<COLORREF> chooseColor(HWND owner, COLORREF initial) override;

private:
    COLORREF customColors_[16] = {};  // the colour dialog's own row, kept for the run
};

}  // namespace forms
