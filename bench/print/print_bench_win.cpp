// Printing next to MuPDF drawing the same pages at the same resolution, in the same Wine:
//
//   print_bench draw  PDF PRINTER PAGES   MuPDF alone: each page read and drawn whole at the
//                                         printer's resolution, fitted as printing fits it
//   print_bench crisp PDF PRINTER PAGES   the same without anti-aliasing, as printing draws
//   print_bench print PDF PRINTER PAGES   the viewer's print job to PRINTER, to EndDoc
//
// Pages beyond the document's count repeat it from its first page. Prints one line: the
// mode, pages, seconds, the process's peak commit and working set, and for printing the
// largest band drawn. bench/print/print_bench.sh runs both against the tests' PDF printer.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "../wall_clock_win.h"
#include "platform/text.h"
#include "viewer/mupdf_objects_win.h"
#include "viewer/page_drawing_mupdf.h"
#include "viewer/pdf_renderer_win.h"
#include "viewer/print_job_win.h"
#include "viewer/print_plan.h"

using namespace folio::viewer;

namespace {

DocumentOwner openFile(fz_context* ctx, const std::string& path) {
    fz_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, path.c_str());
    }
    fz_catch(ctx) doc = nullptr;
    return DocumentOwner(doc, {ctx});
}

int pageCount(fz_context* ctx, fz_document* doc) {
    int n = 0;
    fz_var(n);
    fz_try(ctx) n = fz_count_pages(ctx, doc);
    fz_catch(ctx) n = 0;
    return n;
}

bool drawWhole(HDC printer, const std::string& path, int pages, bool antiAliased) {
    ContextOwner context(fz_new_context(nullptr, nullptr, PrintJob::kStoreBytes));
    fz_context* ctx = context.get();
    if (!antiAliased) fz_set_aa_level(ctx, 0);
    DocumentOwner doc = openFile(ctx, path);
    int count = doc ? pageCount(ctx, doc.get()) : 0;
    if (count <= 0) return false;
    const int areaW = GetDeviceCaps(printer, HORZRES), areaH = GetDeviceCaps(printer, VERTRES);
    const int dpiX = GetDeviceCaps(printer, LOGPIXELSX), dpiY = GetDeviceCaps(printer, LOGPIXELSY);
    std::vector<std::uint32_t> pixels;
    for (int i = 0; i < pages; ++i) {
        fz_display_list* raw = nullptr;
        fz_rect bounds{};
        bool read = readPage(ctx, doc.get(), i % count, &raw, &bounds, nullptr);
        DisplayListOwner list(raw, {ctx});
        if (!read) return false;
        PagePlacement p = placePage(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0, areaW, areaH, dpiX, dpiY);
        pixels.assign(static_cast<std::size_t>(p.width) * p.height, 0xFFFFFFFFu);
        if (!drawWithMatrix(ctx, list.get(), matrixOf(bandTransform(p, bounds.x0, bounds.y0, 0)), p.width, p.height,
                            pixels.data(), nullptr))
            return false;
    }
    return true;
}

// The document's page count, as the viewer knows it before it prints.
int countPages(const std::string& path) {
    ContextOwner context(fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED));
    DocumentOwner doc = openFile(context.get(), path);
    return doc ? pageCount(context.get(), doc.get()) : 0;
}

bool print(HDC printer, const std::string& path, int pages, int count, std::size_t* largestBand) {
    HWND notify = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    constexpr UINT kMessage = WM_APP + 1;
    if (count <= 0) return false;
    PrintRequest request;
    for (int i = 0; i < pages; ++i) request.pages.push_back(i % count);
    request.documentName = L"print-bench";
    PrintJob job([path](fz_context* ctx, const std::atomic<bool>*) { return openFile(ctx, path); }, notify, kMessage);
    if (!job.start(printer, request)) return false;
    MSG msg;
    LPARAM outcome = 0;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == kMessage && msg.wParam == PrintJob::Finished) {
            outcome = msg.lParam;
            break;
        }
        DispatchMessageW(&msg);
    }
    *largestBand = job.largestBand();
    DestroyWindow(notify);
    return outcome == static_cast<LPARAM>(PrintOutcome::Printed);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: print_bench draw|crisp|print PDF PRINTER PAGES\n");
        return 2;
    }
    std::wstring mode = argv[1];
    std::string path = folio::narrow(argv[2]);
    int pages = _wtoi(argv[4]);
    HDC printer = CreateDCW(L"WINSPOOL", argv[3], nullptr, nullptr);
    if (!printer) {
        std::fprintf(stderr, "no printer %ls\n", argv[3]);
        return 1;
    }
    int dpi = GetDeviceCaps(printer, LOGPIXELSX);
    const bool drawing = mode == L"draw" || mode == L"crisp";
    const int count = drawing ? 0 : countPages(path);
    double start = bench::now();
    std::size_t band = 0;
    bool ok = drawing ? drawWhole(printer, path, pages, mode == L"draw") : print(printer, path, pages, count, &band);
    double seconds = bench::now() - start;
    if (drawing) DeleteDC(printer);  // the print job deletes its own
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("%ls pages=%d dpi=%d seconds=%.2f peak_commit_mb=%.1f peak_working_set_mb=%.1f largest_band_mb=%.1f %s\n",
                mode.c_str(), pages, dpi, seconds, pmc.PagefileUsage ? pmc.PeakPagefileUsage / 1048576.0 : 0.0,
                pmc.PeakWorkingSetSize / 1048576.0, band / 1048576.0, ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
