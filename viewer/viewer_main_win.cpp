// The viewer stub: the program at the head of every Output EXE. It reads the container at the
// end of its own file, restores the document into a private temporary folder, opens it with
// the system's handler for PDF files and removes the folder when that handler is done.
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "convert/container_reader.h"
#include "platform/system.h"
#include "platform/text.h"

namespace {

constexpr const wchar_t* kCaption = L"FolioEXE";

void showError(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
}

std::filesystem::path ownPath() {
    std::wstring buffer(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(n);
    return std::filesystem::path(buffer);
}

// The first line of the main option file names the restored document. Only a plain file
// name is accepted: a name that tries to reach another folder falls back to a fixed one.
std::wstring documentFileName(const folio::ContainerReader& reader) {
    const std::wstring fallback = L"document.pdf";
    auto options = reader.readEntry("option\\winsetbrower.dll");
    if (!options) return fallback;
    std::string text(options->begin(), options->end());
    std::string first = text.substr(0, text.find_first_of("\r\n"));
    std::wstring name = folio::widen(folio::fromAnsi(first));
    if (name.empty() || name == L"." || name == L".." ||
        name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos)
        return fallback;
    return name;
}

// A folder of our own for this run, under the temporary folder.
std::filesystem::path makeRunFolder() {
    std::filesystem::path base = folio::pathFromUtf8(folio::TempFolderPath()) / L"FolioEXE";
    std::string guid = folio::NewGuidText();
    if (guid.empty()) guid = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    std::filesystem::path folder = base / folio::pathFromUtf8(guid);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return ec ? std::filesystem::path() : folder;
}

// Removes the run folder once nothing holds the document open any more.
void removeWhenFree(const std::filesystem::path& folder) {
    for (;;) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (!ec || !std::filesystem::exists(folder)) return;
        Sleep(1000);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    folio::ContainerReader reader(ownPath());
    if (!reader.ok()) {
        showError(L"This program does not contain a readable document.\n\n" + folio::widen(reader.error()));
        return 1;
    }
    // A container without entries carries nothing to show.
    if (reader.layout().entries.empty()) return 0;

    std::filesystem::path folder = makeRunFolder();
    if (folder.empty()) {
        showError(L"The document could not be restored: no temporary folder could be created.");
        return 1;
    }
    std::filesystem::path document = folder / documentFileName(reader);
    if (!reader.restoreDocument(document)) {
        removeWhenFree(folder);
        showError(L"The document could not be restored into the temporary folder.");
        return 1;
    }

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    std::wstring target = document.wstring();
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        DWORD error = GetLastError();
        removeWhenFree(folder);
        showError(L"No program could open the document (error " + std::to_wstring(error) +
                  L"). Please install a PDF reader.");
        return 1;
    }
    if (info.hProcess) {
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hProcess);
    }
    removeWhenFree(folder);
    return 0;
}
