/*
 * Implements the standard dialogs behind the Dialogs interface with Win32 calls, plus the switch
 * that lets a replacement stand in. dialogs() hands callers either the installed replacement or a
 * SystemDialogs built on first use, and FontDialog and ColorDialog go through it, so a replacement
 * answers them too. Each SystemDialogs method fills the dialog's request structure from the
 * program's terms (UTF-8 text, 96-DPI heights, system colour values), runs the modal dialog and
 * converts the answer back, giving nothing or an empty list on cancel. The folder picker also
 * subclasses its dialog to read a typed path when OK is pressed.
 */
#include "forms/dialogs.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>
#include <memory>
#include <string>

#include "forms/application.h"
#include "forms/win.h"
#include "platform/handles.h"

namespace forms {

namespace {
// Replacement set by installDialogs; not owned here, so the caller must keep it alive while it is
// installed.
Dialogs* installed = nullptr;

// Deleter that lets a unique_ptr release a shell item list with the COM task allocator.
struct TaskMemFree {
    void operator()(void* p) const { CoTaskMemFree(p); }
};

// Owner for a message box: the thread's active window, else the main form's window, else null for
// an unowned box.
HWND messageOwner() {
    HWND active = GetActiveWindow();
    if (active) return active;
    Form* main = application().mainForm();
    return main ? main->hwnd() : nullptr;
}

// Wine's folder dialog returns the folder selected in its tree and ignores a path typed into
// its edit box; a user who types a path and presses OK would get whatever the tree showed
// (at first the desktop), and Wine's tree cannot be made to select every folder (not those
// of a drive mapped to the Unix root). So when the dialog takes OK, a typed full path of an
// existing folder is kept and becomes the answer. Windows reads the typed path itself and
// gives the same folder.
constexpr UINT_PTR kBrowseSubclassId = 0xB0F5;

std::wstring typedFolder(HWND dialog) {
    HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
    if (!edit) return {};
    // Sized for the text plus its terminator, then cut to the count GetWindowTextW actually
    // copied.
    std::wstring typed(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    typed.resize(static_cast<std::size_t>(GetWindowTextW(edit, typed.data(), static_cast<int>(typed.size()))));
    const auto first = typed.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return {};
    typed = typed.substr(first, typed.find_last_not_of(L" \t") - first + 1);
    // Relative paths are refused: GetFullPathNameW would resolve them against the process's
    // current folder, not anything the dialog shows.
    if (PathIsRelativeW(typed.c_str())) return {};
    wchar_t full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(typed.c_str(), MAX_PATH, full, nullptr);
    // Zero means failure; MAX_PATH or more means the full path did not fit in the buffer.
    if (length == 0 || length >= MAX_PATH) return {};
    const DWORD attributes = GetFileAttributesW(full);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    PathRemoveBackslashW(full);  // keeps the separator of a drive's root, as the dialog gives it
    return full;
}

// Reads the edit box just before the dialog handles OK, while the box still exists; the reference
// data is the address of browseForFolder's local string.
LRESULT CALLBACK browseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR typed) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        *reinterpret_cast<std::wstring*>(typed) = typedFolder(dialog);
    } else if (message == WM_NCDESTROY) {
        // Removed on the last message the window gets, so the subclass never outlives the dialog
        // or the string it writes to.
        RemoveWindowSubclass(dialog, &browseDialogProc, kBrowseSubclassId);
    }
    return DefSubclassProc(dialog, message, wParam, lParam);
}

// The subclass is installed once the dialog window exists; returning 0 is what the shell expects
// from this callback.
int CALLBACK browseCallback(HWND dialog, UINT message, LPARAM, LPARAM typed) {
    if (message == BFFM_INITIALIZED) SetWindowSubclass(dialog, &browseDialogProc, kBrowseSubclassId, static_cast<DWORD_PTR>(typed));
    return 0;
}
}  // namespace

// The static SystemDialogs is built on the first call and lives for the rest of the run, so its
// custom colour row persists between colour dialogs.
Dialogs& dialogs() {
    static SystemDialogs system;
    return installed ? *installed : system;
}

void installDialogs(Dialogs* replacement) { installed = replacement; }

void SystemDialogs::showMessage(const std::string& text) {
    MessageBoxW(messageOwner(), wide(text).c_str(), wide(application().title).c_str(), MB_OK);
}

// SHBrowseForFolderW is modal, so the local `typed` string outlives every write the subclass makes
// to it.
std::optional<std::filesystem::path> SystemDialogs::browseForFolder(HWND owner, const std::string& prompt) {
    wchar_t displayName[MAX_PATH] = {};
    std::wstring title = wide(prompt);
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;  // the desktop: the whole shell namespace
    info.pszDisplayName = displayName;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    std::wstring typed;
    info.lpfn = &browseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&typed);
    // A null item list means the user cancelled; otherwise the list is freed with the task
    // allocator on every return path.
    std::unique_ptr<ITEMIDLIST, TaskMemFree> chosen(SHBrowseForFolderW(&info));
    if (!chosen) return std::nullopt;
    // A path taken from the edit box at OK wins over the tree's selection.
    if (!typed.empty()) return std::filesystem::path(typed);
    wchar_t path[MAX_PATH] = {};
    // Items with no file-system path, or an empty one, count as no answer.
    if (!SHGetPathFromIDListW(chosen.get(), path) || path[0] == L'\0') return std::nullopt;
    return std::filesystem::path(path);
}

std::vector<std::filesystem::path> SystemDialogs::openFiles(HWND owner, const OpenFileRequest& request) {
    // Filter: description NUL pattern NUL ... NUL
    std::wstring filter;
    // Each filter adds "description\0pattern\0"; the final push gives the list its closing second
    // NUL, e.g. "PDF files (*.pdf)\0*.pdf\0\0".
    for (const auto& f : request.filters) {
        filter += wide(f.description);
        filter.push_back(L'\0');
        filter += wide(f.pattern);
        filter.push_back(L'\0');
    }
    filter.push_back(L'\0');
    std::wstring title = wide(request.title);
    std::wstring initial = request.initialFolder.wstring();
    std::wstring defaultExtension = wide(request.defaultExtension);
    // Room for many names when several files may be chosen.
    std::wstring buffer(request.multiSelect ? 65536 : MAX_PATH, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // With no filters the dialog gets no filter list at all rather than an empty one.
    ofn.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(request.filterIndex);
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
    ofn.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                (request.multiSelect ? OFN_ALLOWMULTISELECT : 0);
    // Cancel, or any failure such as too many names for the buffer, yields an empty list.
    if (!GetOpenFileNameW(&ofn)) return {};
    std::vector<std::filesystem::path> chosen;
    const wchar_t* p = buffer.c_str();
    std::wstring first = p;
    p += first.size() + 1;
    // With one file chosen the buffer holds just its full path followed by a second NUL, even in
    // multi-select mode.
    if (!request.multiSelect || *p == L'\0') {
        chosen.emplace_back(first);
        return chosen;
    }
    // Several files: the folder, then each name.
    std::filesystem::path folder(first);
    // Names follow the folder one per NUL-terminated string until an empty one; e.g.
    // "C:\Docs\0a.pdf\0b.pdf\0\0" gives C:\Docs\a.pdf and C:\Docs\b.pdf.
    while (*p) {
        std::wstring name = p;
        chosen.push_back(folder / name);
        p += name.size() + 1;
    }
    return chosen;
}


namespace {
// Vertical DPI of the screen, 96 when the device reports none.
int screenDpi() {
    WindowDC screen(nullptr);
    int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    return dpi > 0 ? dpi : 96;
}
}  // namespace

// A value whose top byte is 0xFF is resolved through GetSysColor using its low byte; every other
// value passes through unchanged.
COLORREF plainColor(COLORREF color) {
    if ((color & 0xFF000000u) == 0xFF000000u) return GetSysColor(static_cast<int>(color & 0xFF));
    return color;
}

std::optional<FontChoice> SystemDialogs::chooseFont(HWND owner, const FontChoice& initial) {
    // The dialog speaks in pixels of the screen; the program in 96-DPI pixels.
    const int dpi = screenDpi();
    LOGFONTW lf{};
    // Scaled to screen pixels and back after the dialog; e.g. at 144 DPI a height of -12 opens as
    // -18, and -18 returns as -12.
    lf.lfHeight = MulDiv(initial.height, dpi, 96);
    lf.lfWeight = initial.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = initial.italic;
    lf.lfUnderline = initial.underline;
    lf.lfStrikeOut = initial.strikeOut;
    lf.lfCharSet = initial.charset;
    lf.lfPitchAndFamily = initial.pitch == FontPitch::Fixed      ? FIXED_PITCH
                          : initial.pitch == FontPitch::Variable ? VARIABLE_PITCH
                                                                 : DEFAULT_PITCH;
    std::wstring face = wide(initial.face);
    // Copies at most LF_FACESIZE - 1 characters; the zeroed LOGFONTW supplies the terminator for a
    // long name.
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);

    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    // CF_EFFECTS adds underline, strike-out and colour; CF_INITTOLOGFONTSTRUCT opens the dialog at
    // lf.
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    cf.rgbColors = plainColor(initial.color);
    if (!ChooseFontW(&cf)) return std::nullopt;

    FontChoice chosen;
    chosen.face = utf8(lf.lfFaceName);
    chosen.height = MulDiv(lf.lfHeight, 96, dpi);
    chosen.charset = lf.lfCharSet;
    // Only the low two bits of lfPitchAndFamily hold the pitch; the family bits are dropped.
    const BYTE pitch = lf.lfPitchAndFamily & 3;
    chosen.pitch = pitch == FIXED_PITCH ? FontPitch::Fixed : pitch == VARIABLE_PITCH ? FontPitch::Variable : FontPitch::Default;
    // Weights below FW_BOLD, such as semibold, come back as not bold.
    chosen.bold = lf.lfWeight >= FW_BOLD;
    chosen.italic = lf.lfItalic != 0;
    chosen.underline = lf.lfUnderline != 0;
    chosen.strikeOut = lf.lfStrikeOut != 0;
    chosen.color = cf.rgbColors;
    return chosen;
}

std::optional<COLORREF> SystemDialogs::chooseColor(HWND owner, COLORREF initial) {
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.rgbResult = plainColor(initial);
    // The custom colour row lives in this object, so colours the user adds remain for the next
    // colour dialog of the run.
    cc.lpCustColors = customColors_;
    cc.Flags = CC_RGBINIT;
    if (!ChooseColorW(&cc)) return std::nullopt;
    return cc.rgbResult;
}

// `font` changes only when the user picks a font; a cancel leaves it as it was.
bool FontDialog::execute(HWND owner) {
    auto chosen = dialogs().chooseFont(owner, font);
    if (!chosen) return false;
    font = *chosen;
    return true;
}

// `color` takes the choice only on OK; a cancel leaves it unchanged.
bool ColorDialog::execute(HWND owner) {
    auto chosen = dialogs().chooseColor(owner, color);
    if (!chosen) return false;
    color = *chosen;
    return true;
}

}  // namespace forms
