#include "viewer/print_job_win.h"

#include <algorithm>
#include <cstring>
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
#include "viewer/postscript_image.h"
#include "viewer/print_plan.h"
#include "viewer/viewer_texts.h"
#include "viewer/watermark_paint_win.h"

namespace folio::viewer {

PrintJob::PrintJob(OpenDocument open, HWND notify, UINT message)
    : open_(std::move(open)), notify_(notify), message_(message) {}

PrintJob::~PrintJob() {
    cancel();
    thread_.join();
    if (dc_) DeleteDC(dc_);
}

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
    if (!started) {
        DeleteDC(dc_);
        dc_ = nullptr;
    }
    return started;
}

void PrintJob::cancel() {
    cancelled_ = true;
    std::lock_guard lock(cookieMutex_);
    if (abort_) *abort_ = 1;
}

namespace {

// A PostScript printer's driver: it knows the PostScript-only escape, and takes the
// PASSTHROUGH that embeds PostScript of ours in its own page (a PCL driver may take
// PASSTHROUGH too, for PCL). FOLIOVIEWER_PRINT_BITMAPS=1 sends bitmaps to every printer.
bool takesPostScript(HDC dc) {
    if (GetEnvironmentVariableW(L"FOLIOVIEWER_PRINT_BITMAPS", nullptr, 0) > 0) return false;
    auto supports = [dc](int escape) {
        return ExtEscape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0, nullptr) > 0;
    };
    return supports(POSTSCRIPT_PASSTHROUGH) && supports(PASSTHROUGH);
}

}  // namespace

PrintOutcome PrintJob::run() {
    // A context of the job's own, used by this thread only, its store capped.
    ContextOwner context(fz_new_context(nullptr, nullptr, kStoreBytes));
    fz_context* ctx = context.get();
    if (!ctx) return PrintOutcome::Failed;
    installWindowsFontLoader(ctx);
    bool registered = false;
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
    DocumentOwner doc = open_(ctx, &cancelled_);
    if (!doc) return cancelled_ ? PrintOutcome::Cancelled : PrintOutcome::Failed;

    // The watermark at the printer's scale: as large on paper as it is on the screen.
    std::unique_ptr<WatermarkPainter> mark;
    if (request_.watermark.mode != WatermarkMode::None) {
        int screenDpi = GetDeviceCaps(win::WindowDC(nullptr).get(), LOGPIXELSY);
        double scale = static_cast<double>(GetDeviceCaps(dc_, LOGPIXELSY)) / std::max(1, screenDpi);
        mark = std::make_unique<WatermarkPainter>(request_.watermark, scale);
        if (request_.watermark.mode == WatermarkMode::Image && !request_.watermarkImage.empty())
            mark->setImage(loadGdiplusPicture(request_.watermarkImage.data(), request_.watermarkImage.size()).image);
    }

    postscript_ = takesPostScript(dc_);
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = request_.documentName.c_str();
    if (StartDocW(dc_, &info) <= 0) return PrintOutcome::Failed;
    std::vector<std::uint32_t> band;  // reused by every band of every page, freed at the end
    int place = 0;
    for (int index : request_.pages) {
        if (cancelled_) break;
        PostMessageW(notify_, message_, PageStarted, ++place);
        if (!printPage(ctx, doc.get(), index, mark.get(), band)) break;
        ++pagesDone_;
    }
    if (cancelled_) {
        AbortDoc(dc_);
        return PrintOutcome::Cancelled;
    }
    if (pagesDone_ != static_cast<int>(request_.pages.size())) {
        AbortDoc(dc_);
        return PrintOutcome::Failed;
    }
    return EndDoc(dc_) > 0 ? PrintOutcome::Printed : PrintOutcome::Failed;
}

namespace {

// A 32-bit top-down picture, or one with a palette: 8-bit grey, or 1 bit of paper and ink.
struct DibHeader {
    BITMAPINFOHEADER header{};
    RGBQUAD palette[256];
    DibHeader(int width, int height, int bits) {
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = -height;  // top-down rows
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bits);
        header.biCompression = BI_RGB;
        header.biClrUsed = bits <= 8 ? (1u << bits) : 0;
        for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

}  // namespace

bool PrintJob::passThrough(const std::string& postscript) {
    // Each escape carries a 16-bit count before its bytes.
    constexpr std::size_t kChunk = 0x8000;
    for (std::size_t at = 0; at < postscript.size(); at += kChunk) {
        std::size_t n = std::min(kChunk, postscript.size() - at);
        escape_.resize(n + 2);
        const auto count = static_cast<WORD>(n);
        std::memcpy(escape_.data(), &count, 2);
        std::memcpy(escape_.data() + 2, postscript.data() + at, n);
        if (ExtEscape(dc_, PASSTHROUGH, static_cast<int>(n + 2), escape_.data(), 0, nullptr) <= 0) return false;
    }
    return true;
}

// Sends the inked parts of a drawn band (width x height at x, y on the paper) to the printer.
bool PrintJob::sendInk(int x, int y, int width, int height, const std::uint32_t* pixels) {
    std::vector<InkedPart> parts = inkedParts(pixels, width, height);
    if (postscript_) {
        postscriptText_.clear();
        for (const InkedPart& part : parts) appendInkedPart(postscriptText_, pixels, width, part, x, y, scratch_);
        return passThrough(postscriptText_);
    }
    for (const InkedPart& part : parts) {
        const std::uint32_t* rows = pixels + static_cast<std::size_t>(part.top) * width;
        if (part.oneInk) {
            // One bit a pixel: 0 the paper, 1 the ink.
            int stride = ((part.width + 31) / 32) * 4;
            bits_.assign(static_cast<std::size_t>(stride) * part.height, 0);
            for (int r = 0; r < part.height; ++r) {
                const std::uint32_t* row = rows + static_cast<std::size_t>(r) * width + part.left;
                std::uint8_t* out = bits_.data() + static_cast<std::size_t>(r) * stride;
                for (int c = 0; c < part.width; ++c)
                    if ((row[c] & 0xFFFFFFu) != 0xFFFFFFu) out[c >> 3] |= static_cast<std::uint8_t>(0x80 >> (c & 7));
            }
            DibHeader dib(part.width, part.height, 1);
            dib.palette[0] = RGBQUAD{255, 255, 255, 0};
            dib.palette[1] = RGBQUAD{static_cast<BYTE>(part.ink & 0xFF), static_cast<BYTE>((part.ink >> 8) & 0xFF),
                                     static_cast<BYTE>((part.ink >> 16) & 0xFF), 0};
            StretchDIBits(dc_, x + part.left, y + part.top, part.width, part.height, 0, 0, part.width, part.height,
                          bits_.data(), dib.info(), DIB_RGB_COLORS, SRCCOPY);
        } else if (part.grey) {
            int stride = (part.width + 3) & ~3;
            bits_.assign(static_cast<std::size_t>(stride) * part.height, 0xFF);
            for (int r = 0; r < part.height; ++r)
                for (int c = 0; c < part.width; ++c)
                    bits_[static_cast<std::size_t>(r) * stride + c] =
                        static_cast<std::uint8_t>(rows[static_cast<std::size_t>(r) * width + part.left + c] & 0xFF);
            DibHeader dib(part.width, part.height, 8);
            StretchDIBits(dc_, x + part.left, y + part.top, part.width, part.height, 0, 0, part.width, part.height,
                          bits_.data(), dib.info(), DIB_RGB_COLORS, SRCCOPY);
        } else {
            DibHeader dib(width, part.height, 32);
            StretchDIBits(dc_, x + part.left, y + part.top, part.width, part.height, part.left, 0, part.width, part.height,
                          rows, dib.info(), DIB_RGB_COLORS, SRCCOPY);
        }
    }
    return true;
}

bool PrintJob::printPage(fz_context* ctx, fz_document* doc, int index, WatermarkPainter* mark,
                         std::vector<std::uint32_t>& band) {
    fz_cookie cookie{};
    {
        std::lock_guard lock(cookieMutex_);
        abort_ = &cookie.abort;
        if (cancelled_) cookie.abort = 1;
    }
    struct Release {
        PrintJob* job;
        ~Release() {
            std::lock_guard lock(job->cookieMutex_);
            job->abort_ = nullptr;
        }
    } release{this};

    fz_display_list* raw = nullptr;
    fz_rect bounds{};
    bool readable = readPage(ctx, doc, index, &raw, &bounds, &cookie);
    DisplayListOwner list(raw, {ctx});
    if (cancelled_) return false;
    if (StartPage(dc_) <= 0) return false;

    const int areaW = GetDeviceCaps(dc_, HORZRES), areaH = GetDeviceCaps(dc_, VERTRES);
    const int dpiX = GetDeviceCaps(dc_, LOGPIXELSX), dpiY = GetDeviceCaps(dc_, LOGPIXELSY);
    // A page that cannot be read takes a Letter page's place and says so, as on screen.
    double pageW = readable ? bounds.x1 - bounds.x0 : 612, pageH = readable ? bounds.y1 - bounds.y0 : 792;
    PagePlacement p = placePage(pageW, pageH, areaW, areaH, dpiX, dpiY);
    if (readable && p.width > 0) {
        for (const Band& b : bandsFor(p.width, p.height)) {
            if (cancelled_) return false;
            std::size_t count = static_cast<std::size_t>(p.width) * b.height;
            band.assign(count, 0xFFFFFFFFu);
            largestBand_ = std::max(largestBand_.load(), count * 4);
            bool drawn = drawWithMatrix(ctx, list.get(), matrixOf(bandTransform(p, bounds.x0, bounds.y0, b.top)), p.width,
                                        b.height, band.data(), &cookie);
            if (cancelled_) return false;
            if (!drawn) {
                readable = false;
                break;
            }
            if (!sendInk(p.left, p.top + b.top, p.width, b.height, band.data())) return false;
        }
    }
    if (!readable) {
        std::wstring message = text(Text::PageNotShown);
        RECT box{p.left, p.top, p.left + p.width, p.top + p.height};
        DrawTextW(dc_, message.c_str(), static_cast<int>(message.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (mark && mark->ready()) {
        RECT page{p.left, p.top, p.left + p.width, p.top + p.height};
        mark->paint(dc_, mark->box(dc_, page, page, request_.randomX, request_.randomY));
    }
    return EndPage(dc_) > 0;
}

}  // namespace folio::viewer
