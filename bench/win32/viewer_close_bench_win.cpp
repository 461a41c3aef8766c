// Time from closing the viewer's window to its after picture (not a test): the viewer is
// started on an Output EXE that has an after picture, its first page is waited for, the
// view is zoomed in a few steps so that MuPDF is busy drawing large pages, and shortly
// after (300 ms unless given) the window is closed as Alt+F4 closes it. Prints each run's
// time and the median.
//
//   viewer_close_bench.exe OUTPUT.exe [RUNS] [MS-BETWEEN-ZOOM-AND-CLOSE]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Find {
    DWORD pid;
    const wchar_t* cls;
    HWND found;
};

BOOL CALLBACK visit(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<Find*>(lp);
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

HWND windowOf(DWORD pid, const wchar_t* cls) {
    Find f{pid, cls, nullptr};
    EnumWindows(visit, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

HWND childOf(HWND parent, const wchar_t* cls) {
    return FindWindowExW(parent, nullptr, cls, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_close_bench OUTPUT.exe [RUNS] [MS]\n");
        return 2;
    }
    fs::path exe = argv[1];
    int runs = argc > 2 ? _wtoi(argv[2]) : 5;
    int busyMs = argc > 3 ? _wtoi(argv[3]) : 300;  // from the zoom to the close
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        fs::path shot = fs::path(temp) / (L"folio-close-bench-" + std::to_wstring(GetCurrentProcessId()));
        std::error_code ec;
        fs::remove_all(shot, ec);
        fs::create_directories(shot);
        SetEnvironmentVariableW(L"FOLIOVIEWER_SNAPSHOT", shot.c_str());
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::wstring cmd = L"\"" + exe.wstring() + L"\"";
        if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            std::fprintf(stderr, "cannot start the viewer\n");
            return 1;
        }
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(shot / L"view.txt") && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
        HWND frame = windowOf(pi.dwProcessId, L"FolioViewerWindow");
        HWND canvas = frame ? childOf(frame, L"FolioViewerPages") : nullptr;
        if (!canvas) {
            std::fprintf(stderr, "no viewer window\n");
            TerminateProcess(pi.hProcess, 1);
            return 1;
        }
        // Large pages in the making when the window closes.
        for (int i = 0; i < 10; ++i) PostMessageW(canvas, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
        auto t0 = std::chrono::steady_clock::now();
        PostMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);  // what Alt+F4 sends
        HWND after = nullptr;
        while (!(after = windowOf(pi.dwProcessId, L"FolioViewerPicture")) && std::chrono::steady_clock::now() < deadline &&
               WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
            std::this_thread::sleep_for(1ms);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!after) {
            std::fprintf(stderr, "no after picture\n");
            TerminateProcess(pi.hProcess, 1);
            return 1;
        }
        std::printf("run %d: %.1f ms\n", run + 1, ms);
        times.push_back(ms);
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        fs::remove_all(shot, ec);
    }
    std::sort(times.begin(), times.end());
    std::printf("median %.1f ms\n", times[times.size() / 2]);
    return 0;
}
