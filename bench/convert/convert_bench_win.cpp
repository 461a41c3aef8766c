// Where the converter's time per document goes. Drives the real main window, progress
// dialog and Convert command over N small documents, once without and once with an icon,
// two pictures and a text watermark, and times every stage of every build. In the same run
// a bare Win32 program (no forms library) shows and closes one modal dialog with a 10 ms
// timer, the least the platform takes for what the progress dialog does around a build.
//   folio_convert_bench.exe WORK DATA [N]
// WORK: a scratch folder (emptied); DATA: tests/data (the icon and the pictures).
// Prints a report, and one "key=value" line per figure for scripts.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "native/pdf_fixture.h"
#include "platform/product.h"
#include "format/compressfunction.h"
#include "convert/failure_log_win.h"
#include "convert/icon_replace.h"
#include "convert/output_builder.h"
#include "convert/pe_resources.h"
#include "convert/stub_writer.h"
#include "convert/working_folder.h"
#include "platform/system.h"
#include "convert/workcompress_win.h"
#include "forms/scripted_dialogs.h"
#include "platform/text.h"
#include "sources/folder_scan_win.h"
#include "wall_clock_win.h"

namespace fs = std::filesystem;

namespace {

using bench::now;

// The moments of one build, in the order they happen.
enum Moment {
    Shown,            // the driver showed the dialog (OnShow)
    Prepared,         // "preparing.." shown and messages pumped
    Named,            // the output's name shown; next: working folder and option files
    StubStart, StubEnd,
    IconStart, IconEnd,
    MaximumSet,       // every option file written, the pack list complete
    Wait1Start, Wait1End,  // the waits of the dialog and the appends between them
    Wait2Start, Wait2End,
    Wait3Start, Wait3End,
    Wait4Start, Wait4End,
    Finished,         // working folder deleted, autorun written; the dialog closes next
    MomentCount
};

struct Clock {
    std::vector<std::vector<double>> builds;  // one row of moments per build
    double runStart = 0, runEnd = 0;
    void mark(Moment m) {
        if (m == Shown) builds.emplace_back(MomentCount, 0.0);
        if (!builds.empty()) builds.back()[m] = now();
    }
};
Clock clock_;

// The user: answers "Convert finished!" and notes when it came.
class BenchUser : public forms::ScriptedDialogs {
public:
    void showMessage(const std::string& text) override {
        clock_.runEnd = now();
        ScriptedDialogs::showMessage(text);
    }
};

void writeDocument(const fs::path& file, std::size_t size, unsigned seed) {
    // A one-page PDF that carries random bytes: the converter opens every source.
    const std::string bytes = folio::test::pdfOfSize(size, seed);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Stage {
    const char* key;
    const char* label;
    Moment from, to;
};
const Stage kStages[] = {
    {"prepare", "dialog shown -> preparing.. and its message pump", Shown, Prepared},
    {"stub", "stub extraction", StubStart, StubEnd},
    {"icon", "icon replacement", IconStart, IconEnd},
    {"wait1", "wait 100 ms", Wait1Start, Wait1End},
    {"document", "AppendDocument", Wait1End, Wait2Start},
    {"wait2", "wait 100 ms", Wait2Start, Wait2End},
    {"archive", "AppendArchive", Wait2End, Wait3Start},
    {"wait3", "wait 100 ms", Wait3Start, Wait3End},
    {"trailer", "AppendTrailerFiller", Wait3End, Wait4Start},
    {"wait4", "wait 10 ms", Wait4Start, Wait4End},
    {"cleanup", "working folder deleted, autorun", Wait4End, Finished},
};

double at(const std::vector<double>& b, Moment m) { return b[m]; }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// ---------------------------------------------------------------- the bare program

struct BareDialog {
    bool done = false;
};
BareDialog bare;

LRESULT CALLBACK bareProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE) SetTimer(hwnd, 1, 10, nullptr);
        break;
    case WM_TIMER:
        KillTimer(hwnd, 1);
        bare.done = true;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Shows and closes a captioned modal popup, as the progress dialog is shown once per
// document: the owner disabled, the popup shown and activated, a 10 ms timer, then the
// owner enabled, the popup hidden and the owner active again. Milliseconds per showing.
std::vector<double> bareModalShowings(int count) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = bareProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BareModal";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassW(&wc);
    HWND owner = CreateWindowExW(0, L"BareModal", L"owner", WS_OVERLAPPEDWINDOW, 50, 50, 500, 400, nullptr, nullptr,
                                 wc.hInstance, nullptr);
    ShowWindow(owner, SW_SHOW);
    HWND popup = CreateWindowExW(WS_EX_DLGMODALFRAME, L"BareModal", L"modal", WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                                 100, 100, 380, 130, owner, nullptr, wc.hInstance, nullptr);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const double start = now();
        EnableWindow(owner, FALSE);
        bare.done = false;
        ShowWindow(popup, SW_SHOW);
        SetForegroundWindow(popup);
        MSG msg;
        while (!bare.done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        EnableWindow(owner, TRUE);
        ShowWindow(popup, SW_HIDE);
        SetActiveWindow(owner);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        times.push_back((now() - start) * 1000);
    }
    DestroyWindow(popup);
    DestroyWindow(owner);
    return times;
}

// ---------------------------------------------------------------- the parts, side by side

// The ways each costly step can be done, timed on their own: the stub inflated per output
// or once, the icon through the Windows functions or our PE writer, the working folder
// deleted by the shell or directly. Median milliseconds of `count` repetitions.
void partsSideBySide(const fs::path& work, const fs::path& data, int count, std::map<std::string, double>& figures) {
    const fs::path exe = work / "parts.exe";
    auto time = [&](const char* key, const char* label, auto&& prepare, auto&& step) {
        std::vector<double> values;
        for (int i = 0; i < count; ++i) {
            prepare();
            const double start = now();
            step();
            values.push_back((now() - start) * 1000);
        }
        figures[std::string("part_") + key + "_ms"] = median(values);
        std::printf("    %-52s %8.2f ms\n", label, median(values));
    };
    auto nothing = [] {};
    const auto resource = folio::ownResource("exefile", "head");
    if (!resource) return;
    const auto stub = folio::InflateStub(*resource);
    if (!stub) return;
    // A part that fails measures nothing: the bench stops with its reason.
    auto must = [](const folio::Status& done) {
        if (done) return;
        std::fprintf(stderr, "convert bench: %s\n", done.message().c_str());
        std::exit(1);
    };
    std::printf("\nparts, median of %d:\n", count);
    time("stub_inflate_write", "stub inflated from the resource and written", nothing,
         [&] { must(folio::ExtractStub("exefile", "head", exe)); });
    time("stub_write", "stub inflated once, written", nothing, [&] { must(folio::WriteStub(*stub, exe)); });
    const fs::path icon = data / "four.ico";
    auto freshStub = [&] { must(folio::WriteStub(*stub, exe)); };
    time("icon_windows", "icon replaced by the Windows functions", freshStub, [&] {
        auto updater = folio::makeWindowsResourceUpdater();
        must(folio::ReplaceMainIconWith(*updater, exe, icon));
    });
    time("icon_portable", "icon replaced by our PE writer", freshStub, [&] {
        auto updater = folio::makePortableResourceUpdater();
        must(folio::ReplaceMainIconWith(*updater, exe, icon));
    });
    time("icon_platform", "icon replaced by ReplaceMainIcon", freshStub, [&] { must(folio::ReplaceMainIcon(exe, icon)); });
    folio::StubWriter stubs([] { return folio::ownResource("exefile", "head"); });
    must(stubs.extract(exe));
    must(stubs.replaceIcon(exe, icon));  // the first output of a run applies the icon in memory
    time("stub_writer", "converter: stub written (inflated once)", nothing, [&] { must(stubs.extract(exe)); });
    time("icon_writer", "converter: icon patched into the stub it wrote", [&] { must(stubs.extract(exe)); },
         [&] { must(stubs.replaceIcon(exe, icon)); });
    // The open check of every source, part of each build: a document as small as the run's,
    // and the 12-page one the viewer's tests show.
    const fs::path small = work / "open-small.pdf";
    writeDocument(small, 16384, 5);
    time("open_check_small", "source opened as the viewer will (16 KiB, 1 page)", nothing, [&] {
        if (!folio::CheckViewerOpens(small)) std::printf("      refused\n");
    });
    const fs::path pages = data / "tall_pages.pdf";
    time("open_check_fixture", "the same for tests/data/tall_pages.pdf", nothing, [&] {
        if (!folio::CheckViewerOpens(pages)) std::printf("      refused\n");
    });
    const fs::path folder = work / "folder";
    auto fill = [&] {
        fs::create_directories(folder);
        for (const char* name : {"winsetbrower.dll", "wateroptions.dll", "winoptions.dll", "trmack1.dll", "trmack2.dll"})
            std::ofstream(folder / name) << "1\r\n2\r\n";
    };
    time("delete_tree", "working folder of 5 files deleted (DeleteFolderTree)", fill,
         [&] { folio::DeleteFolderTree(folder); });
    time("delete_working", "the same deleted by DeleteWorkingFolder (the builder's)", fill, [&] {
        if (!folio::DeleteWorkingFolder(folder)) std::printf("      DeleteWorkingFolder failed\n");
    });
    time("delete_direct", "the same deleted by std::filesystem::remove_all", fill, [&] {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    });
    std::error_code ignored;
    fs::remove(exe, ignored);
}

// ---------------------------------------------------------------- the converter

struct Setup {
    const char* name;
    bool extras;  // icon, a picture before and after, a text watermark
};

void configure(TForm1& main, const Setup& setup, const fs::path& data) {
    main.logoPage.CheckBox8.setChecked(setup.extras);
    main.logoPage.Edit6.setText(folio::utf8FromPath(data / "four.ico"));
    main.logoPage.CheckBox6.setChecked(setup.extras);
    main.logoPage.Edit3.setText(folio::utf8FromPath(data / "logo" / "before.jpg"));
    main.logoPage.CheckBox7.setChecked(setup.extras);
    main.logoPage.Edit7.setText(folio::utf8FromPath(data / "logo" / "after.png"));
    main.watermarkPage.RadioButton16.setChecked(!setup.extras);
    main.watermarkPage.RadioButton14.setChecked(setup.extras);
    main.watermarkPage.RadioButton15.setChecked(false);
    main.watermarkPage.Edit32.setText("Draft");
    main.convertPage.CheckBox1.setChecked(false);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: folio_convert_bench WORK DATA [N]\n");
        return 2;
    }
    const fs::path work = argv[1];
    const fs::path data = argv[2];
    const int n = argc > 3 ? std::max(1, _wtoi(argv[3])) : 9;

    forms::Application& app = forms::application();
    app.initialize();
    app.title = folio::product::kName;

    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(work / "in");
    fs::create_directories(work / "out");

    std::map<std::string, double> figures;
    {
        TForm1& main = app.createForm<TForm1>();
        TForm2& progress = app.createForm<TForm2>();
        TForm7& log = app.createForm<TForm7>();
        TForm8& scan = app.createForm<TForm8>();
        main.convertPage.Form2 = &progress;
        main.convertPage.Form7 = &log;
        main.convertPage.sources.Form8 = &scan;
        main.show();
        BenchUser user;

        for (int i = 0; i < n; ++i) {
            const fs::path document = work / "in" / ("doc" + std::to_string(i) + ".pdf");
            writeDocument(document, 16384 + 37 * static_cast<std::size_t>(i), static_cast<unsigned>(i + 1));
            main.convertPage.sources.sourceList.Append(folio::utf8FromPath(document));
        }
        main.convertPage.Edit2.setText(folio::utf8FromPath(work / "out") + "\\");

        // Every moment of a build, from the dialog's own events and the builder's stages.
        auto onShow = progress.onShow;
        progress.onShow = [&, onShow] {
            clock_.mark(Shown);
            if (onShow) onShow();
        };
        auto extract = progress.environment.extractStub;
        progress.environment.extractStub = [extract](const fs::path& output) {
            clock_.mark(StubStart);
            folio::Status written = extract(output);
            clock_.mark(StubEnd);
            return written;
        };
        auto replace = progress.environment.replaceIcon;
        progress.environment.replaceIcon = [replace](const fs::path& exe, const fs::path& icon) {
            clock_.mark(IconStart);
            struct End {
                ~End() { clock_.mark(IconEnd); }
            } end;
            return replace(exe, icon);
        };
        progress.stageWatch = [](folio::BuildStage stage, bool done) {
            switch (stage) {
            case folio::BuildStage::Preparing: if (done) clock_.mark(Prepared); break;
            case folio::BuildStage::Named: if (done) clock_.mark(Named); break;
            case folio::BuildStage::MaximumSet: if (!done) clock_.mark(MaximumSet); break;
            case folio::BuildStage::BeforeDocument: clock_.mark(done ? Wait1End : Wait1Start); break;
            case folio::BuildStage::BeforeArchive: clock_.mark(done ? Wait2End : Wait2Start); break;
            case folio::BuildStage::BeforeTrailer: clock_.mark(done ? Wait3End : Wait3Start); break;
            case folio::BuildStage::BeforeCleanup: clock_.mark(done ? Wait4End : Wait4Start); break;
            case folio::BuildStage::Finished: if (!done) clock_.mark(Finished); break;
            }
        };

        const Setup setups[] = {{"plain", false}, {"extras", true}};
        // One run first that is not counted: the first build loads what later ones reuse.
        configure(main, setups[1], data);
        clock_ = {};
        SendMessageW(main.convertPage.Button1.hwnd(), BM_CLICK, 0, 0);

        for (const Setup& setup : setups) {
            configure(main, setup, data);
            clock_ = {};
            clock_.runStart = now();
            SendMessageW(main.convertPage.Button1.hwnd(), BM_CLICK, 0, 0);
            if (user.messages.empty() || user.messages.back() != "Convert finished!") {
                std::fprintf(stderr, "%s: the run did not finish cleanly\n", setup.name);
                return 1;
            }
            const auto& builds = clock_.builds;
            if (static_cast<int>(builds.size()) != n) {
                std::fprintf(stderr, "%s: %zu builds seen, %d expected\n", setup.name, builds.size(), n);
                return 1;
            }
            const double perDocument = (clock_.runEnd - clock_.runStart) * 1000 / n;
            std::printf("\n%s: %d documents of 16 KiB%s\n", setup.name, n,
                        setup.extras ? ", icon, a picture before and after, text watermark" : "");
            std::printf("  whole run: %.0f ms, %.1f ms per document\n", (clock_.runEnd - clock_.runStart) * 1000,
                        perDocument);
            std::printf("  median per document, by stage:\n");
            double stageSum = 0;
            auto report = [&](const std::string& key, const std::string& label, const std::vector<double>& values) {
                const double m = median(values);
                stageSum += m;
                std::printf("    %-42s %8.2f ms\n", label.c_str(), m);
                figures[std::string(setup.name) + "_" + key + "_ms"] = m;
            };
            for (const Stage& stage : kStages) {
                std::vector<double> values;
                for (const auto& b : builds)
                    if (at(b, stage.from) > 0 && at(b, stage.to) > 0) values.push_back((at(b, stage.to) - at(b, stage.from)) * 1000);
                if (!values.empty()) report(stage.key, stage.label, values);
                if (stage.to == Prepared) {
                    // Working folder and option files: from the name to the complete pack
                    // list, less the stub and the icon.
                    std::vector<double> options;
                    for (const auto& b : builds) {
                        double t = at(b, MaximumSet) - at(b, Named);
                        t -= at(b, StubEnd) - at(b, StubStart);
                        if (at(b, IconStart) > 0) t -= at(b, IconEnd) - at(b, IconStart);
                        options.push_back(t * 1000);
                    }
                    report("options", "working folder and option files", options);
                }
            }
            std::vector<double> between;  // dialog closed, driver's next entry, dialog shown
            for (std::size_t i = 0; i < builds.size(); ++i) {
                const double next = i + 1 < builds.size() ? builds[i + 1][Shown] : clock_.runEnd;
                between.push_back((next - builds[i][Finished]) * 1000);
            }
            report("close", "dialog closed -> next shown", between);
            std::vector<double> first{(builds.front()[Shown] - clock_.runStart) * 1000};
            std::printf("    %-42s %8.2f ms (once per run)\n", "Convert clicked -> first dialog shown", first[0]);
            const double waits = figures[std::string(setup.name) + "_wait1_ms"] + figures[std::string(setup.name) + "_wait2_ms"] +
                                 figures[std::string(setup.name) + "_wait3_ms"] + figures[std::string(setup.name) + "_wait4_ms"];
            std::printf("  fixed waits as measured: %.1f ms; beyond them: %.1f ms per document (target <= 60 ms)\n", waits,
                        perDocument - 310);
            figures[std::string(setup.name) + "_per_document_ms"] = perDocument;
            figures[std::string(setup.name) + "_beyond_waits_ms"] = perDocument - 310;
        }
        main.convertPage.Form2 = nullptr;
        app.setMainForm(nullptr);
    }
    app.shutdown();

    partsSideBySide(work, data, std::max(n, 5), figures);

    const std::vector<double> bareTimes = bareModalShowings(std::max(n, 5));
    const double bareMedian = median(bareTimes);
    std::printf("\nbare Win32 program, one modal dialog shown and closed with a 10 ms timer: %.1f ms (median of %zu)\n",
                bareMedian, bareTimes.size());
    std::printf("  the converter's dialog around a build (show + timer + close): plain %.1f ms, extras %.1f ms\n",
                figures["plain_show_ms"] + figures["plain_timer_ms"] + figures["plain_close_ms"],
                figures["extras_show_ms"] + figures["extras_timer_ms"] + figures["extras_close_ms"]);
    figures["bare_modal_ms"] = bareMedian;
    std::printf("\n");
    for (const auto& [key, value] : figures) std::printf("%s=%.2f\n", key.c_str(), value);
    fs::remove_all(work, ignored);
    return 0;
}
