#include "forms/dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include <memory>

#include "forms/application.h"

namespace forms {

namespace {
Dialogs* installed = nullptr;

struct TaskMemFree {
    void operator()(void* p) const { CoTaskMemFree(p); }
};

HWND messageOwner() {
    HWND active = GetActiveWindow();
    if (active) return active;
    Form* main = application().mainForm();
    return main ? main->hwnd() : nullptr;
}
}  // namespace

Dialogs& dialogs() {
    static SystemDialogs system;
    return installed ? *installed : system;
}

void installDialogs(Dialogs* replacement) { installed = replacement; }

void SystemDialogs::showMessage(const std::string& text) {
    MessageBoxW(messageOwner(), wide(text).c_str(), wide(application().title).c_str(), MB_OK);
}

std::optional<std::filesystem::path> SystemDialogs::browseForFolder(HWND owner, const std::string& prompt) {
    wchar_t displayName[MAX_PATH] = {};
    std::wstring title = wide(prompt);
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;  // the desktop: the whole shell namespace
    info.pszDisplayName = displayName;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    std::unique_ptr<ITEMIDLIST, TaskMemFree> chosen(SHBrowseForFolderW(&info));
    if (!chosen) return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(chosen.get(), path) || path[0] == L'\0') return std::nullopt;
    return std::filesystem::path(path);
}

std::vector<std::filesystem::path> SystemDialogs::openFiles(HWND owner, const OpenFileRequest& request) {
    // Filter: description NUL pattern NUL ... NUL
    std::wstring filter;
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
    ofn.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(request.filterIndex);
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
    ofn.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                (request.multiSelect ? OFN_ALLOWMULTISELECT : 0);
    if (!GetOpenFileNameW(&ofn)) return {};
    std::vector<std::filesystem::path> chosen;
    const wchar_t* p = buffer.c_str();
    std::wstring first = p;
    p += first.size() + 1;
    if (!request.multiSelect || *p == L'\0') {
        chosen.emplace_back(first);
        return chosen;
    }
    // Several files: the folder, then each name.
    std::filesystem::path folder(first);
    while (*p) {
        std::wstring name = p;
        chosen.push_back(folder / name);
        p += name.size() + 1;
    }
    return chosen;
}

}  // namespace forms
