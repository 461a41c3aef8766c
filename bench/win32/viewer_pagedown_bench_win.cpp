// Time from Page Down to the next screenful on screen, sharp (not a test): the viewer is
// started on an Output EXE with its trace on, its first page is waited for, and Page Down
// is pressed PRESSES times, MS apart (the pause in which a reader reads and the viewer
// draws what lies ahead). The viewer's trace gives, for each press, the time from the key
// reaching its window to the first paint that shows every tile in view at its size.
// Prints the median, the 90th percentile, the slowest, and how many presses found the
// next screenful not drawn ahead.
//
//   viewer_pagedown_bench.exe OUTPUT.exe [PRESSES] [MS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "viewer_process_win.h"

namespace fs = std::filesystem;

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_pagedown_bench OUTPUT.exe [PRESSES] [MS]\n");
        return 2;
    }
    const int presses = argc > 2 ? _wtoi(argv[2]) : 60;
    const int pauseMs = argc > 3 ? _wtoi(argv[3]) : 400;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const fs::path trace = fs::path(temp) / (L"folio-pagedown-" + std::to_wstring(GetCurrentProcessId()) + L".txt");
    std::error_code ec;
    fs::remove(trace, ec);
    {
        folio::bench::ViewerProcess viewer(argv[1], trace);
        if (!viewer.canvas()) {
            std::fprintf(stderr, "no viewer window\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        for (int i = 0; i < presses && viewer.running(); ++i) {
            PostMessageW(viewer.canvas(), WM_KEYDOWN, VK_NEXT, 0x01510001);
            PostMessageW(viewer.canvas(), WM_KEYUP, VK_NEXT, 0xC1510001);
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    }
    // "<ms> <thread> <tick> <what>" per line.
    std::vector<double> times;
    int notAhead = 0;
    double keyAt = -1;
    bool partialSeen = false;
    if (std::FILE* f = _wfopen(trace.c_str(), L"r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            double ms = 0, tick = 0;
            unsigned long thread = 0;
            int used = 0;
            if (std::sscanf(line, "%lf %lu %lf %n", &ms, &thread, &tick, &used) < 3) continue;
            const char* what = line + used;
            if (std::strncmp(what, "key: page down", 14) == 0) {
                keyAt = ms;
                partialSeen = false;
            } else if (keyAt >= 0 && std::strncmp(what, "paint: partial", 14) == 0) {
                partialSeen = true;
            } else if (keyAt >= 0 && std::strncmp(what, "paint: sharp", 12) == 0) {
                times.push_back(ms - keyAt);
                notAhead += partialSeen;
                keyAt = -1;
            }
        }
        std::fclose(f);
    }
    fs::remove(trace, ec);
    if (times.empty()) {
        std::fprintf(stderr, "no page turn was traced\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))]; };
    std::printf("presses %zu of %d: median %.1f ms, 90th percentile %.1f ms, slowest %.1f ms; "
                "not drawn ahead: %d\n",
                times.size(), presses, at(0.5), at(0.9), times.back(), notAhead);
    return 0;
}
