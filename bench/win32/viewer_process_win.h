#pragma once
// A viewer started by a benchmark: its process, its first page waited for (the snapshot it
// writes once every page in view is drawn) and its windows found.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace folio::bench {

namespace detail {
struct FindWindow {
    DWORD pid;
    const wchar_t* cls;
    HWND found;
};

inline BOOL CALLBACK visit(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<FindWindow*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (pid == f->pid && IsWindowVisible(hwnd) && std::wstring(cls) == f->cls) {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
}  // namespace detail

// The process's visible top-level window of that class, or null.
inline HWND visibleWindowOf(DWORD pid, const wchar_t* cls) {
    detail::FindWindow f{pid, cls, nullptr};
    EnumWindows(detail::visit, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

class ViewerProcess {
public:
    // Starts `exe` with its snapshot (and, when given, its trace) going to files of this
    // process's own, and waits up to a minute for its first page.
    explicit ViewerProcess(const std::filesystem::path& exe, const std::filesystem::path& trace = {}) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        shot_ = std::filesystem::path(temp) / (L"folio-viewer-bench-" + std::to_wstring(GetCurrentProcessId()));
        std::error_code ec;
        std::filesystem::remove_all(shot_, ec);
        std::filesystem::create_directories(shot_);
        SetEnvironmentVariableW(L"FOLIOVIEWER_SNAPSHOT", shot_.c_str());
        SetEnvironmentVariableW(L"FOLIOVIEWER_TRACE", trace.empty() ? nullptr : trace.c_str());
        STARTUPINFOW si{};
        si.cb = sizeof si;
        std::wstring cmd = L"\"" + exe.wstring() + L"\"";
        if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) return;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(shot_ / L"view.txt") && std::chrono::steady_clock::now() < deadline_)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame_ = visibleWindowOf(pi_.dwProcessId, L"FolioViewerWindow");
        canvas_ = frame_ ? FindWindowExW(frame_, nullptr, L"FolioViewerPages", nullptr) : nullptr;
    }
    ~ViewerProcess() {
        if (pi_.hProcess) {
            TerminateProcess(pi_.hProcess, 0);
            WaitForSingleObject(pi_.hProcess, 10000);
            CloseHandle(pi_.hThread);
            CloseHandle(pi_.hProcess);
        }
        std::error_code ec;
        std::filesystem::remove_all(shot_, ec);
    }
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    HWND frame() const { return frame_; }
    HWND canvas() const { return canvas_; }  // null when the first page never came
    DWORD id() const { return pi_.dwProcessId; }
    bool running() const { return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    bool pastDeadline() const { return std::chrono::steady_clock::now() >= deadline_; }

private:
    std::filesystem::path shot_;
    PROCESS_INFORMATION pi_{};
    std::chrono::steady_clock::time_point deadline_{};
    HWND frame_ = nullptr, canvas_ = nullptr;
};

}  // namespace folio::bench
