#pragma once
// One print job, run off the window's thread: the chosen pages drawn by MuPDF at the
// printer's resolution, a band at a time, each page fitted to the printable area and turned
// to match the paper (print_plan.h), the watermark printed as the window shows it. While
// MuPDF draws a band, the band before it goes to the printer (print_sender_win.h). The page's
// text is recorded a line at a time (readPage's byLine): each band skips the lines outside it.
//
// Memory: three bands of at most kBandBytes (8 MiB) of pixels (one drawn, two sent) and
// their ink as the printer takes it, the display list of the page being printed, and MuPDF's
// store of the job's own context, capped at kStoreBytes; nothing grows with the page's size,
// the printer's resolution or the number of pages.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "format/viewer_settings.h"
#include "viewer/mupdf_objects_win.h"
#include "viewer/worker_thread_win.h"

namespace folio::viewer {

// Opens the document in the given context (the renderer's openAnother); `stop` makes its
// reads fail. No document when it cannot be opened.
using OpenDocument = std::function<DocumentOwner(fz_context* ctx, const std::atomic<bool>* stop)>;

struct PrintRequest {
    std::vector<int> pages;     // 0-based, in the printer's order, copies included
    std::wstring documentName;  // the job's name in the spooler
    WatermarkOptions watermark;
    std::vector<std::uint8_t> watermarkImage;
    int rotation = 0;  // the reader's turn of the pages on screen: they print as shown
    double randomX = 0.5, randomY = 0.5;  // where a random watermark goes, as on screen
};

enum class PrintOutcome : LPARAM { Printed = 1, Cancelled = 2, Failed = 3 };

class PrintJob {
public:
    static constexpr std::size_t kStoreBytes = 32u << 20;
    // Posted to `notify` with `message`: PageStarted (lParam: its place in the job, from 1)
    // and, last, Finished (lParam: a PrintOutcome).
    enum Event : WPARAM { PageStarted = 1, Finished = 2 };

    PrintJob(OpenDocument open, HWND notify, UINT message);
    ~PrintJob();  // cancels and waits for the thread
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Takes the printer's device context (deleted when the job ends) and starts printing.
    // False when no thread could start (the context is deleted then too).
    bool start(HDC printer, PrintRequest request);
    // Stops within the page being drawn: the spooler is told to drop the whole job (AbortDoc).
    void cancel();
    int pagesDone() const { return pagesDone_.load(); }
    // The largest band drawn, in bytes: what the job's pixels cost at most.
    std::size_t largestBand() const { return largestBand_.load(); }

private:
    PrintOutcome run();
    void printPage(fz_context* ctx, fz_document* doc, int index, class WatermarkPainter* mark, class PrintSender& sender);

    OpenDocument open_;
    HWND notify_;
    UINT message_;
    HDC dc_ = nullptr;
    PrintRequest request_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> pagesDone_{0};
    std::atomic<std::size_t> largestBand_{0};
    std::mutex cookieMutex_;
    int* abort_ = nullptr;  // the cookie of the page being drawn, under cookieMutex_
    SIZE area_{}, dpi_{};  // the printable area in the printer's pixels, and its resolution
    WorkerThread thread_;
};

}  // namespace folio::viewer
