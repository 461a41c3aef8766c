#pragma once
// Helpers shared by the tests that drive a running viewer stub from outside: building an
// Output EXE from a fixture, reading its windows' texts, finding its controls, waiting for
// what it shows, and standing in for the programs the shell would open.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "convert/output_builder.h"
#include "format/container_reader.h"
#include "platform/product.h"

namespace viewersupport {

// The PDFs the viewer's tests run on, made by scripts at build time.
inline const std::filesystem::path kFixtures{FOLIO_VIEWER_FIXTURES};

// An Output EXE for `source` with the initial settings, changed by `change` when given.
inline std::filesystem::path buildOutput(const std::filesystem::path& source, const std::filesystem::path& output,
                                         const std::function<void(folio::BuildSettings&)>& change = {}) {
    folio::BuildRequest request;
    request.source = source;
    request.output = output;
    request.settings = folio::initialBuildSettings();
    if (change) change(request.settings);
    folio::BuildProgress progress;
    folio::BuildObserver observer;
    folio::BuildOutcome outcome = folio::BuildOutput(request, progress, observer, folio::BuildEnvironment::platformDefault());
    EXPECT_TRUE(outcome.built) << outcome.status.message();
    return output;
}

// The viewer opens a document where its reader left it last time: a test that expects the
// first view at the top of page 1 starts with no places kept (the registry of the test prefix
// is shared by every test that runs a viewer).
inline void forgetReadingPlaces() { RegDeleteTreeW(HKEY_CURRENT_USER, folio::product::kViewerPlacesKey); }

// An output whose document was damaged after it was built (the converter itself refuses a
// source the viewer cannot open): every byte of the document in it overwritten.
inline std::filesystem::path damagedOutput(const std::filesystem::path& source, const std::filesystem::path& output) {
    buildOutput(source, output);
    folio::ContainerReader reader(output);
    EXPECT_TRUE(reader.ok()) << reader.error();
    const std::string junk(static_cast<std::size_t>(reader.layout().documentSize), 'x');
    std::fstream file(output, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(reader.layout().documentOffset));
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    return output;
}

// The text of a window of the viewer's process (GetWindowText reads only captions there).
inline std::wstring windowText(HWND hwnd) {
    wchar_t buffer[1024] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK, 5000, &ignored);
    return buffer;
}

inline std::wstring className(HWND hwnd) {
    wchar_t buffer[256] = {};
    GetClassNameW(hwnd, buffer, 256);
    return buffer;
}

inline BOOL CALLBACK collectChild(HWND hwnd, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

inline std::vector<HWND> childrenOf(HWND parent) {
    std::vector<HWND> all;
    EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&all));
    return all;
}

inline HWND childWithId(HWND parent, int id) {
    for (HWND h : childrenOf(parent))
        if (GetDlgCtrlID(h) == id) return h;
    return nullptr;
}

inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Waits until the window's text is `want`; returns the last text read.
inline std::wstring waitForText(HWND hwnd, const std::wstring& want, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::wstring text;
    waitFor([&] { return (text = windowText(hwnd)) == want; }, limit);
    return text;
}

// A shell verb for a protocol or file type in the test prefix, removed at the end. Set to a
// command that writes what it was given into a file, it stands in for the browser or the
// program the system's shell would start: the viewer's ShellExecute is real.
class OpenCommand {
public:
    OpenCommand(const std::wstring& key, const std::wstring& command, bool protocol) : key_(key) {
        HKEY h;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (key_ + L"\\shell\\open\\command").c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
            wchar_t old[2048] = {};
            DWORD size = sizeof old - sizeof(wchar_t);
            if (RegQueryValueExW(h, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS) {
                previous_ = old;
                hadPrevious_ = true;
            }
            RegCloseKey(h);
        }
        set(key_, protocol ? L"URL:test" : L"test file", protocol);
        set(key_ + L"\\shell\\open\\command", command, false);
    }
    ~OpenCommand() {
        if (hadPrevious_) set(key_ + L"\\shell\\open\\command", previous_, false);
        else RegDeleteTreeW(HKEY_CLASSES_ROOT, key_.c_str());
    }
    OpenCommand(const OpenCommand&) = delete;
    OpenCommand& operator=(const OpenCommand&) = delete;

private:
    static void set(const std::wstring& key, const std::wstring& value, bool protocol) {
        HKEY h;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
        RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        if (protocol) RegSetValueExW(h, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
        RegCloseKey(h);
    }
    std::wstring key_;
    std::wstring previous_;
    bool hadPrevious_ = false;
};

// Presses and releases each key in turn through the input queue, as the user's hands would,
// into the foreground window `to` (with Shift, Ctrl and Alt held when asked).
inline void pressKeys(HWND to, const std::vector<WORD>& keys, bool shift = false, bool ctrl = false, bool alt = false) {
    std::vector<INPUT> in;
    auto push = [&](WORD k, bool up) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        in.push_back(i);
    };
    if (shift) push(VK_SHIFT, false);
    if (ctrl) push(VK_CONTROL, false);
    if (alt) push(VK_MENU, false);
    for (WORD k : keys) {
        push(k, false);
        push(k, true);
    }
    if (alt) push(VK_MENU, true);
    if (ctrl) push(VK_CONTROL, true);
    if (shift) push(VK_SHIFT, true);
    // The switch reaches the window asynchronously under Wine: keys sent before it lands go
    // to whichever window had the keyboard.
    SetForegroundWindow(to);
    waitFor([&] { return GetForegroundWindow() == to; }, std::chrono::seconds(5));
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// Waits until `find` gives a window.
inline HWND waitForChild(const std::function<HWND()>& find, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (HWND h = find()) return h;
        if (std::chrono::steady_clock::now() > deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// True once the frame's toolbar has all its controls. They are made in one message of the
// window's thread after the first page: About's "?" comes last, and a message sent to the
// frame is handled only after that one has returned (placing included).
inline bool toolbarFilled(HWND frame) {
    if (!childWithId(frame, 115)) return false;
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored) != 0;
}

inline HWND childOfClass(HWND parent, const wchar_t* cls) {
    for (HWND h : childrenOf(parent))
        if (className(h) == cls) return h;
    return nullptr;
}

struct TopWindowVisit {
    DWORD pid;
    const std::function<bool(HWND)>* wanted;
    HWND found;
};

inline BOOL CALLBACK visitTopWindow(HWND hwnd, LPARAM lp) {
    auto* visit = reinterpret_cast<TopWindowVisit*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == visit->pid && IsWindowVisible(hwnd) && (*visit->wanted)(hwnd)) {
        visit->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The first visible top-level window of process `pid` that `wanted` accepts, or null.
inline HWND topWindowOf(DWORD pid, const std::function<bool(HWND)>& wanted) {
    TopWindowVisit visit{pid, &wanted, nullptr};
    EnumWindows(visitTopWindow, reinterpret_cast<LPARAM>(&visit));
    return visit.found;
}

// The viewer's document window of process `pid`, or null.
inline HWND viewerFrameOf(DWORD pid) {
    return topWindowOf(pid, [](HWND h) { return className(h) == L"FolioViewerWindow"; });
}

// A message box (a dialog with a static text of id 0xFFFF) of process `pid`, or null.
inline HWND messageBoxOf(DWORD pid) {
    return topWindowOf(pid, [](HWND h) { return className(h) == L"#32770" && GetDlgItem(h, 0xFFFF); });
}

// The message box of process `pid` once it shows; null when none comes.
inline HWND waitForMessageBox(DWORD pid) {
    return waitForChild([&] { return messageBoxOf(pid); });
}

// A running viewer with the controls the tests use.
// The viewer's password prompt: a dialog with an edit box, unlike its message boxes. The
// tests stand in for the person at the keyboard: they type into its box and press its
// buttons through the messages that typing and clicking send.
struct PasswordPrompt {
    HWND dialog = nullptr, edit = nullptr, ok = nullptr, status = nullptr;
};

// The password prompt of process `pid` once it shows; null members when it does not come.
inline PasswordPrompt waitForPasswordPrompt(DWORD pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    HWND dialog = waitForChild([&] {
        return topWindowOf(pid, [](HWND h) {
            return className(h) == L"#32770" && FindWindowExW(h, nullptr, L"Edit", nullptr) != nullptr;
        });
    }, limit);
    if (!dialog) return {};
    return {dialog, FindWindowExW(dialog, nullptr, L"Edit", nullptr), GetDlgItem(dialog, IDOK), GetDlgItem(dialog, 102)};
}

// Types `password` into the prompt and presses OK.
inline void answerPasswordPrompt(const PasswordPrompt& prompt, const wchar_t* password) {
    SendMessageW(prompt.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password));
    PostMessageW(prompt.dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(prompt.ok));
}

inline std::vector<char> readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the viewer reported in its snapshot.
struct Snapshot {
    std::map<std::string, std::string> values;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top-down

    std::vector<int> numbers(const std::string& key) const {
        std::vector<int> out;
        std::stringstream in(values.count(key) ? values.at(key) : "");
        std::string part;
        while (std::getline(in, part, ',')) out.push_back(std::stoi(part));
        return out;
    }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
};

// Reads a 32-bit top-down BMP as our viewer and reference renderer write it.
inline bool readBmp(const std::filesystem::path& file, int& width, int& height, std::vector<std::uint32_t>& pixels) {
    std::vector<char> bytes = readAll(file);
    if (bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, bytes.data() + sizeof(BITMAPFILEHEADER), sizeof bi);
    if (bi.biBitCount != 32 || bi.biHeight >= 0) return false;
    width = bi.biWidth;
    height = -bi.biHeight;
    std::size_t offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    if (bytes.size() < offset + static_cast<std::size_t>(width) * height * 4) return false;
    pixels.resize(static_cast<std::size_t>(width) * height);
    std::memcpy(pixels.data(), bytes.data() + offset, pixels.size() * 4);
    return true;
}

inline bool waitForSnapshot(const std::filesystem::path& dir, Snapshot& shot, std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The snapshot is there once its description reads whole (its last line included).
    for (;;) {
        shot.values.clear();
        std::ifstream in(dir / L"view.txt");
        std::string line;
        while (std::getline(in, line))
            if (auto eq = line.find('='); eq != std::string::npos) shot.values[line.substr(0, eq)] = line.substr(eq + 1);
        if (shot.values.count("bytes_read")) break;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return readBmp(dir / L"view.bmp", shot.width, shot.height, shot.pixels);
}

class RunningViewer {
public:
    // `language` ("zh", "en") chooses the language of its texts, as FOLIOVIEWER_LANGUAGE does;
    // `trace`, when given, is where it writes its trace (FOLIOVIEWER_TRACE); `password`, when
    // given, is typed into the password prompt of a locked document. The places kept by
    // earlier viewers are forgotten first unless `keepPlaces`. `snapshot`, when given, is
    // where it writes its snapshots (FOLIOVIEWER_SNAPSHOT).
    explicit RunningViewer(const std::filesystem::path& exe, const wchar_t* language = nullptr,
                           const std::filesystem::path& trace = {}, const wchar_t* password = nullptr,
                           bool keepPlaces = false, const std::filesystem::path& snapshot = {}) {
        if (!keepPlaces) forgetReadingPlaces();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        std::wstring cmd = L"\"" + exe.wstring() + L"\"";
        SetEnvironmentVariableW(L"FOLIOVIEWER_LANGUAGE", language);
        SetEnvironmentVariableW(L"FOLIOVIEWER_TRACE", trace.empty() ? nullptr : trace.c_str());
        SetEnvironmentVariableW(L"FOLIOVIEWER_SNAPSHOT", snapshot.empty() ? nullptr : snapshot.c_str());
        started_ = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_) != 0;
        SetEnvironmentVariableW(L"FOLIOVIEWER_LANGUAGE", nullptr);
        SetEnvironmentVariableW(L"FOLIOVIEWER_TRACE", nullptr);
        SetEnvironmentVariableW(L"FOLIOVIEWER_SNAPSHOT", nullptr);
        EXPECT_TRUE(started_) << "CreateProcess failed: " << GetLastError();
        if (!started_) return;
        if (password) answerPasswordPrompt(waitForPasswordPrompt(pi_.dwProcessId), password);
        frame = waitForChild([&] { return viewerFrameOf(pi_.dwProcessId); }, std::chrono::seconds(60));
        if (!frame) return;
        canvas = childOfClass(frame, L"FolioViewerPages");
        // The toolbar's controls come once the first page is on screen.
        waitFor([&] { return toolbarFilled(frame); }, std::chrono::seconds(30));
        page = childWithId(frame, 110);        // the toolbar's page number
        HWND count = childWithId(frame, 111);  // and page count
        // The document is open once the page count shows.
        waitFor([&] { return !windowText(count).empty(); });
    }
    ~RunningViewer() {
        if (!started_) return;
        if (frame) PostMessageW(frame, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi_.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 99);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    RunningViewer(const RunningViewer&) = delete;
    RunningViewer& operator=(const RunningViewer&) = delete;
    bool ok() const { return frame && canvas && page; }
    HANDLE process() const { return pi_.hProcess; }
    bool running() const { return started_ && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    // Closes the window and waits for the process to end; its exit code, or -1 when it did not end.
    long closeAndWait(std::chrono::seconds limit) {
        if (frame) PostMessageW(frame, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(limit.count() * 1000)) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return static_cast<long>(code);
    }
    // The page number shown, once it is `want` (or the last one shown when it never is).
    std::wstring pageShown(const std::wstring& want, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        waitFor([&] { return windowText(page) == want; }, limit);
        return windowText(page);
    }
    void key(WPARAM vk, HWND to = nullptr) const { PostMessageW(to ? to : canvas, WM_KEYDOWN, vk, 0); }
    void command(int id) const { PostMessageW(frame, WM_COMMAND, id, 0); }
    int prop(const wchar_t* name) const { return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(canvas, name))); }
    // The outline's tree once it is there and shown (it opens by itself after the first
    // page); null when it does not come.
    HWND shownOutline() const {
        HWND tree = waitForChild([&] { return childOfClass(frame, L"SysTreeView32"); });
        if (!tree || !waitFor([&] { return IsWindowVisible(tree) != 0; })) return nullptr;
        return tree;
    }

    HWND frame = nullptr, canvas = nullptr, page = nullptr;

private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

}  // namespace viewersupport
