/*
 * Prints the requested pages on a worker thread with a MuPDF context of the job's own. Each page
 * is read into a display list, placed on the printable area, then drawn band by band into buffers
 * that PrintSender hands out and sends, finishing with a GDI overlay for the watermark or the
 * unreadable-page message. cancel() can run on any thread: it sets cancelled_ and, under
 * cookieMutex_, aborts the cookie that printPage publishes in abort_ for the page being drawn. The
 * notify window gets PageStarted for each page and, last, one Finished carrying the outcome.
 */
#include "viewer/print_job_win.h"

#include <algorithm>
#include <memory>

#include <objidl.h>

#include <gdiplus.h>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gdiplus_session_win.h"
#include "platform/handles.h"
#include "viewer/page_drawing_mupdf.h"
#include "viewer/pdf_renderer_win.h"
#include "viewer/print_sender_win.h"
#include "viewer/print_plan.h"
#include "viewer/viewer_texts.h"
#include "viewer/watermark_paint_win.h"

namespace folio::viewer {

PrintJob::PrintJob(OpenDocument open, HWND notify, UINT message)
    : open_(std::move(open)), notify_(notify), message_(message) {}

// Cancelling before the join stops the thread within its current page instead of letting it print
// to the end. The join comes before DeleteDC because the thread still uses dc_.
PrintJob::~PrintJob() {
    cancel();
    thread_.join();
    if (dc_) DeleteDC(dc_);
}

// dc_ and request_ are set before the thread starts because the lambda reads them. If run throws,
// the outcome stays Failed.
bool PrintJob::start(HDC printer, PrintRequest request) {
    dc_ = printer;
    request_ = std::move(request);
    bool started = thread_.start([this] {
        PrintOutcome outcome = PrintOutcome::Failed;
        try {
            outcome = run();
        } catch (...) {
            AbortDoc(dc_);
        }
        PostMessageW(notify_, message_, Finished, static_cast<LPARAM>(outcome));
    });
    // dc_ is cleared after deleting it so that the destructor does not delete it a second time.
    if (!started) {
        DeleteDC(dc_);
        dc_ = nullptr;
    }
    return started;
}

// The flag is set before the lock, so a page whose cookie is not yet published sees it at the
// check under the same lock and aborts itself. The lock keeps abort_ from being cleared while it
// is written to, because the cookie is a local of printPage.
void PrintJob::cancel() {
    cancelled_ = true;
    std::lock_guard lock(cookieMutex_);
    if (abort_) *abort_ = 1;
}

PrintOutcome PrintJob::run() {
    // A context of the job's own, used by this thread only, its store capped.
    ContextOwner context(fz_new_context(nullptr, nullptr, kStoreBytes));
    fz_context* ctx = context.get();
    if (!ctx) return PrintOutcome::Failed;
    installWindowsFontLoader(ctx);
    bool registered = false;
    // fz_var keeps the flag's value reliable across fz_try's jump into fz_catch.
    fz_var(registered);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        registered = true;
    }
    fz_catch(ctx) registered = false;
    if (!registered) return PrintOutcome::Failed;
    // At a printer's resolution edges need no anti-aliasing (a printer halftones the greys it
    // would add), and text and lines then come out in their one colour: strips of one ink go
    // to the printer as one bit a pixel.
    fz_set_aa_level(ctx, 0);
    // Passing cancelled_ lets a cancel stop a slow open. A failed open after a cancel is reported
    // as Cancelled.
    DocumentOwner doc = open_(ctx, &cancelled_);
    area_ = {GetDeviceCaps(dc_, HORZRES), GetDeviceCaps(dc_, VERTRES)};
    dpi_ = {GetDeviceCaps(dc_, LOGPIXELSX), GetDeviceCaps(dc_, LOGPIXELSY)};
    if (!doc) return cancelled_ ? PrintOutcome::Cancelled : PrintOutcome::Failed;

    // The watermark at the printer's scale: as large on paper as it is on the screen.
    std::unique_ptr<WatermarkPainter> mark;
    if (request_.watermark.mode != WatermarkMode::None) {
        // Example: a 600 dpi printer and a 96 dpi screen give a scale of 6.25.
        int screenDpi = GetDeviceCaps(win::WindowDC(nullptr).get(), LOGPIXELSY);
        double scale = static_cast<double>(GetDeviceCaps(dc_, LOGPIXELSY)) / std::max(1, screenDpi);
        mark = std::make_unique<WatermarkPainter>(request_.watermark, scale);
        if (request_.watermark.mode == WatermarkMode::Image && !request_.watermarkImage.empty())
            mark->setImage(loadGdiplusPicture(request_.watermarkImage.data(), request_.watermarkImage.size()).image);
    }

    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = request_.documentName.c_str();
    // No document has started yet, so there is nothing to abort.
    if (StartDocW(dc_, &info) <= 0) return PrintOutcome::Failed;
    PrintSender sender(dc_, &cancelled_);
    if (!sender.start()) {
        AbortDoc(dc_);
        return PrintOutcome::Failed;
    }
    int place = 0;
    for (int index : request_.pages) {
        if (cancelled_ || sender.failed()) break;
        // Places count from 1 in job order. Two copies of page 4 post 1 and then 2.
        PostMessageW(notify_, message_, PageStarted, ++place);
        printPage(ctx, doc.get(), index, mark.get(), sender);
    }
    // finish runs even after a break, before AbortDoc or EndDoc.
    sender.finish();
    if (cancelled_) {
        AbortDoc(dc_);
        return PrintOutcome::Cancelled;
    }
    // pagesDone_ grows only in endPage's callback, so a page that returned early leaves it short
    // and the job fails.
    if (pagesDone_ != static_cast<int>(request_.pages.size())) {
        AbortDoc(dc_);
        return PrintOutcome::Failed;
    }
    return EndDoc(dc_) > 0 ? PrintOutcome::Printed : PrintOutcome::Failed;
}

void PrintJob::printPage(fz_context* ctx, fz_document* doc, int index, WatermarkPainter* mark, PrintSender& sender) {
    fz_cookie cookie{};
    {
        std::lock_guard lock(cookieMutex_);
        abort_ = &cookie.abort;
        if (cancelled_) cookie.abort = 1;
    }
    // The destructor clears abort_ on every return path, so cancel never writes to a cookie that
    // no longer exists.
    struct Release {
        PrintJob* job;
        ~Release() {
            std::lock_guard lock(job->cookieMutex_);
            job->abort_ = nullptr;
        }
    } release{this};

    fz_display_list* raw = nullptr;
    fz_rect bounds{};
    bool readable = readPage(ctx, doc, index, &raw, &bounds, &cookie, true);
    DisplayListOwner list(raw, {ctx});
    // Returning here, before startPage, leaves no page begun.
    if (cancelled_) return;
    sender.startPage();
    // A page that cannot be read takes a Letter page's place and says so, as on screen.
    double pageW = readable ? bounds.x1 - bounds.x0 : 612, pageH = readable ? bounds.y1 - bounds.y0 : 792;
    PagePlacement p = placePage(pageW, pageH, area_.cx, area_.cy, dpi_.cx, dpi_.cy, request_.rotation);
    if (readable && p.width > 0) {
        for (const Band& b : bandsFor(p.width, p.height)) {
            std::size_t count = static_cast<std::size_t>(p.width) * b.height;
            std::uint32_t* band = sender.takeBand(count);
            if (!band) return;  // cancelled, or the printer failed
            // Four bytes a pixel, since the band holds 32-bit pixels.
            largestBand_ = std::max(largestBand_.load(), count * 4);
            bool drawn = drawWithMatrix(ctx, list.get(), matrixOf(bandTransform(p, bounds.x0, bounds.y0, b.top)), p.width,
                                        b.height, band, &cookie);
            if (!drawn || cancelled_) {
                sender.dropBand();
                if (cancelled_) return;
                // The band that failed to draw is dropped, and the page is marked unreadable so
                // its overlay draws the message over the page's box.
                readable = false;
                break;
            }
            sender.sendBand(p.left, p.top + b.top, p.width, b.height);
        }
    }
    RECT page{p.left, p.top, p.left + p.width, p.top + p.height};
    sender.endPage(
        [this, readable, page, mark](HDC dc) {
            if (!readable) {
                std::wstring message = text(Text::PageNotShown);
                RECT box = page;
                DrawTextW(dc, message.c_str(), static_cast<int>(message.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            }
            if (mark && mark->ready()) mark->paint(dc, mark->box(dc, page, page, request_.randomX, request_.randomY));
        },
        [this] { ++pagesDone_; });
}

}  // namespace folio::viewer
