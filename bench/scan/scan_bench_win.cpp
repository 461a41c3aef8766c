// The folder scan on a large tree, through the Convert page's BitBtn9 and the real TForm8:
// how long a whole scan takes, and how long the dialog takes to close after Cancel.
//   folio_scan_bench.exe TREE [CANCEL_RUNS] [ROUNDS]
// Prints one "key=value" line per figure; scan_bench.sh turns them into a report.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "platform/product.h"
#include "forms/scripted_dialogs.h"
#include "sources/folder_scan_win.h"
#include "wall_clock_win.h"

namespace {

using bench::now;

// Processor time of this process so far (user and kernel), in seconds: less sensitive than
// the wall clock to other programs on a shared machine, though it leaves out the work the
// window system's server does for us.
double processorSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto value = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return value(kernel) + value(user);
}

// The least a walk of the tree takes on this system: every folder listed with
// FindFirstFileExW (basic information, large fetch) and entered, nothing else done.
long long bareWalk(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileExW((folder + L"\\*.*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return 0;
    long long files = 0;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0)
                files += bareWalk(folder + L"\\" + data.cFileName);
        } else {
            ++files;
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return files;
}

// The user who clicks Cancel once the list holds `after` entries.
struct CancelUser {
    TForm1* form = nullptr;
    TForm8* dialog = nullptr;
    int after = 0;
    double clickedAt = 0;
};
CancelUser cancelUser;

void CALLBACK clickCancel(HWND, UINT, UINT_PTR, DWORD) {
    CancelUser& user = cancelUser;
    if (user.clickedAt != 0 || !user.dialog->visible() || user.form->convertPage.sources.ListView1.itemCount() < user.after) return;
    user.clickedAt = now();
    SendMessageW(user.dialog->Button1.hwnd(), BM_CLICK, 0, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: folio_scan_bench TREE [CANCEL_RUNS] [ROUNDS]\n");
        return 2;
    }
    const std::filesystem::path tree(argv[1]);
    const int cancelRuns = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    const int rounds = argc > 3 ? std::max(1, _wtoi(argv[3])) : 5;

    forms::Application& app = forms::application();
    app.initialize();
    app.title = folio::product::kName;
    {
        TForm1 form;
        TForm8 dialog;
        form.convertPage.sources.Form8 = &dialog;
        app.setMainForm(&form);
        form.show();
        forms::ScriptedDialogs user;

        // The bare walk and the scan in turns, `rounds` times each; the fastest of each counts
        // (the machine may be shared), and both meet the same warm caches. Each round's own
        // ratio is shown too: its walk and scan ran back to back, under the same load.
        double walk = 1e9, seconds = 1e9, walkCpu = 1e9, scanCpu = 1e9;
        long long walked = 0;
        int entries = 0;
        std::string roundRatios;
        for (int round = 0; round < rounds; ++round) {
            const double walkCpuStart = processorSeconds();
            double walkStart = now();
            walked = bareWalk(tree.native());
            const double walkRound = now() - walkStart;
            walk = std::min(walk, walkRound);
            walkCpu = std::min(walkCpu, processorSeconds() - walkCpuStart);
            form.convertPage.sources.bitb4Click();
            user.folderAnswers.push_back(tree);
            const double scanCpuStart = processorSeconds();
            const double start = now();
            form.convertPage.sources.BitBtn9Click();
            const double scanRound = now() - start;
            scanCpu = std::min(scanCpu, processorSeconds() - scanCpuStart);
            seconds = std::min(seconds, scanRound);
            entries = form.convertPage.sources.ListView1.itemCount();
            char text[32];
            std::snprintf(text, sizeof text, "%s%.2f", round ? " " : "", scanRound / walkRound);
            roundRatios += text;
        }
        std::printf("entries=%d\nscan_seconds=%.3f\nwalked_files=%lld\nwalk_seconds=%.3f\nratio=%.2f\nround_ratios=%s\n",
                    entries, seconds, walked, walk, seconds / walk, roundRatios.c_str());
        std::printf("walk_cpu_seconds=%.3f\nscan_cpu_seconds=%.3f\ncpu_ratio=%.2f\n", walkCpu, scanCpu, scanCpu / walkCpu);

        // The list of that many rows: scrolling from end to end and choosing rows.
        const double scrollStart = now();
        for (int step = 0; step < 50; ++step) {
            const int row = static_cast<int>(static_cast<long long>(entries - 1) * step / 49);
            form.convertPage.sources.ListView1.select(row);
            form.convertPage.sources.ListView1.ensureVisible(row);
            UpdateWindow(form.convertPage.sources.ListView1.hwnd());
        }
        std::printf("select_scroll_ms=%.2f\n", (now() - scrollStart) * 1000 / 50);

        // Cancel at points spread over the scan, after a few hundred and up to most entries.
        std::vector<double> latencies;
        for (int run = 0; run < cancelRuns; ++run) {
            form.convertPage.sources.bitb4Click();
            cancelUser = {&form, &dialog, std::max(1, entries * (run + 1) / (cancelRuns + 1)), 0};
            UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, clickCancel);
            user.folderAnswers.push_back(tree);
            form.convertPage.sources.BitBtn9Click();
            const double closed = now();
            KillTimer(nullptr, timer);
            if (cancelUser.clickedAt == 0) continue;
            latencies.push_back(closed - cancelUser.clickedAt);
            std::printf("cancel_after=%d kept=%d cancel_ms=%.2f\n", cancelUser.after, form.convertPage.sources.ListView1.itemCount(),
                        latencies.back() * 1000);
        }
        if (!latencies.empty()) {
            std::sort(latencies.begin(), latencies.end());
            std::printf("cancel_ms_median=%.2f\ncancel_ms_max=%.2f\n", latencies[latencies.size() / 2] * 1000,
                        latencies.back() * 1000);
        }
        app.setMainForm(nullptr);
    }
    app.shutdown();
    return 0;
}
