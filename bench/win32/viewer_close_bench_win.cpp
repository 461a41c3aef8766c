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

#include "viewer_process_win.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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
        folio::bench::ViewerProcess viewer(exe);
        HWND frame = viewer.frame(), canvas = viewer.canvas();
        if (!canvas) {
            std::fprintf(stderr, "no viewer window\n");
            return 1;
        }
        // Large pages in the making when the window closes.
        for (int i = 0; i < 10; ++i) PostMessageW(canvas, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
        auto t0 = std::chrono::steady_clock::now();
        PostMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);  // what Alt+F4 sends
        HWND after = nullptr;
        while (!(after = folio::bench::visibleWindowOf(viewer.id(), L"FolioViewerPicture")) && !viewer.pastDeadline() &&
               viewer.running())
            std::this_thread::sleep_for(1ms);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!after) {
            std::fprintf(stderr, "no after picture\n");
            return 1;
        }
        std::printf("run %d: %.1f ms\n", run + 1, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("median %.1f ms\n", times[times.size() / 2]);
    return 0;
}
