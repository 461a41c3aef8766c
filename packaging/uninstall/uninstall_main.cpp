// uninstall.exe: the program the uninstall entry and the Start menu run. It starts the
// installer's own uninstaller (uninstall-core.exe, beside it) in place, waits for it to end,
// then removes that program, itself and the then empty folder, and exits with its exit code.
//
// Run by itself, an NSIS uninstaller copies itself into a new folder in %TEMP%, starts the
// copy and returns at once: whoever waits for it (a silent uninstall in a script, the
// Control Panel) carries on while the files are still there, and the copy's folder stays
// behind (its removal is only scheduled for the next restart). Run with "_?=FOLDER" it
// works in place and ends when it is done, but cannot remove its own file: that is left to
// this program, which outlives it.
#include <windows.h>

#include <initializer_list>
#include <string>

namespace {

std::wstring modulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The arguments after the program's name, as given (/S, /LANG=2052), without the program.
std::wstring argumentsOf(const wchar_t* line) {
    bool quoted = false;
    const wchar_t* p = line;
    for (; *p; ++p) {
        if (*p == L'"') quoted = !quoted;
        else if (!quoted && (*p == L' ' || *p == L'\t')) break;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

// Whether the arguments hold /S, the uninstaller's silent switch.
bool silent(const std::wstring& arguments) {
    std::size_t at = 0;
    while ((at = arguments.find(L"/S", at)) != std::wstring::npos) {
        bool starts = at == 0 || arguments[at - 1] == L' ' || arguments[at - 1] == L'\t';
        bool ends = at + 2 == arguments.size() || arguments[at + 2] == L' ' || arguments[at + 2] == L'\t';
        if (starts && ends) return true;
        at += 2;
    }
    return false;
}

// A failure that stops the uninstall before the uninstaller's own pages (which say
// everything else), in Chinese for a Chinese user and in English otherwise.
struct Failure {
    const wchar_t* chinese;
    const wchar_t* english;
};

int fail(const std::wstring& arguments, Failure what) {
    const bool chinese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
    if (!silent(arguments)) MessageBoxW(nullptr, chinese ? what.chinese : what.english, L"FolioEXE", MB_ICONERROR | MB_OK);
    return 2;
}

// Removes a file whose program has ended, waiting a moment for the system to let go of it;
// true when it is gone.
bool removeEndedProgram(const std::wstring& path) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        Sleep(100);
    }
    return false;
}

// Whether the folder holds nothing but the named files.
bool holdsOnly(const std::wstring& folder, std::initializer_list<const std::wstring*> files) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool only = true;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        bool listed = false;
        for (const std::wstring* file : files)
            listed = listed || lstrcmpiW((folder + L"\\" + name).c_str(), file->c_str()) == 0;
        only = only && listed;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return only;
}

// A running program's file cannot be deleted, on Windows as under Wine, but it can be moved
// on its volume: this program moves its file out of the install folder into a folder of its
// own in %TEMP%, removes the install folder, and leaves the removal of that folder to a
// command processor that retries until this program has ended (a moment after). Should the
// move fail (%TEMP% on another volume), the file and the then empty install folder are
// removed at the next restart.
void leaveFolder(const std::wstring& self, const std::wstring& core, const std::wstring& folder) {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    wchar_t system[MAX_PATH] = {};
    UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
    // A name of our own, plain ASCII: the command below names it relative to %TEMP%, so no
    // character of the user's paths ever reaches the command line.
    wchar_t name[64];
    wsprintfW(name, L"FolioEXE-uninstall-%08lX%08lX", GetCurrentProcessId(), GetTickCount());
    const std::wstring parking = std::wstring(temp, length) + name;
    const std::wstring parked = parking + L"\\uninstall.exe";
    if (length == 0 || length > MAX_PATH || systemLength == 0 || systemLength >= MAX_PATH ||
        !CreateDirectoryW(parking.c_str(), nullptr)) {
        MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    } else if (!MoveFileExW(self.c_str(), parked.c_str(), 0)) {
        RemoveDirectoryW(parking.c_str());
        MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    } else {
        // Should the command processor not get to it, the restart does.
        MoveFileExW(parked.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        MoveFileExW(parking.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        std::wstring command = L"\"" + std::wstring(system, systemLength) +
                               L"\\cmd.exe\" /d /q /c for /l %i in (1,1,3000) do (rd /s /q " + name +
                               L" 2>nul & if not exist " + name + L" exit)";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                           std::wstring(temp, length).c_str(), &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    // Only an empty folder goes: files the user put there stay, and so does it. When this
    // program's file or the uninstaller's waits for the restart there, the folder goes after them
    // if nothing else is in it.
    if (!RemoveDirectoryW(folder.c_str()) && holdsOnly(folder, {&self, &core}))
        MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring arguments = argumentsOf(GetCommandLineW());
    const std::wstring self = modulePath();
    const std::size_t slash = self.find_last_of(L'\\');
    if (slash == std::wstring::npos) return fail(arguments, {L"卸载程序找不到它所在的文件夹。", L"The uninstaller cannot find its folder."});
    const std::wstring folder = self.substr(0, slash);
    const std::wstring core = folder + L"\\uninstall-core.exe";
    if (GetFileAttributesW(core.c_str()) == INVALID_FILE_ATTRIBUTES)
        return fail(arguments, {L"缺少 uninstall-core.exe，无法从这里卸载 FolioEXE。",
                               L"uninstall-core.exe is missing: FolioEXE cannot be uninstalled from here."});

    // "_?=" comes last and unquoted: the rest of the line is the folder to uninstall.
    std::wstring line = L"\"" + core + L"\" " + arguments;
    if (line.back() != L' ') line += L' ';
    line += L"_?=" + folder;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(core.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process))
        return fail(arguments, {L"无法启动卸载程序。", L"The uninstaller could not be started."});
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    // 1: the user cancelled; 2: the uninstaller stopped itself. FolioEXE stays installed.
    if (code != 0) return static_cast<int>(code);

    // The uninstaller has removed everything else it installed; its own file and this one are left.
    if (!removeEndedProgram(core)) MoveFileExW(core.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    leaveFolder(self, core, folder);
    return 0;
}
