#include "viewer/print_sender_win.h"

#include <algorithm>
#include <cstring>

#include "viewer/print_plan.h"

namespace folio::viewer {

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

// The sender's thread needs no deep stack: it never calls into MuPDF.
constexpr SIZE_T kSenderStack = 1u << 20;

}  // namespace

PrintSender::PrintSender(HDC printer, const std::atomic<bool>* stop)
    : dc_(printer), stop_(stop), postscript_(takesPostScript(printer)) {}

PrintSender::~PrintSender() { finish(); }

bool PrintSender::start() { return thread_.start([this] { run(); }, kSenderStack); }

void PrintSender::run() {
    for (;;) {
        std::function<bool()> step;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return closed_ || !steps_.empty(); });
            if (steps_.empty()) return;
            step = std::move(steps_.front());
            steps_.pop_front();
        }
        // A failed or stopped job runs its steps only for what they free.
        bool ok = step();
        if (!ok) failed_ = true;
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }
}

void PrintSender::queue(std::function<bool()> step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
    changed_.notify_all();
}

bool PrintSender::finish() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    thread_.join();
    return !failed_;
}

std::uint32_t* PrintSender::takeBand(std::size_t count) {
    int slot = -1;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            if (failed_ || *stop_) return true;
            slot = !busy_[0] ? 0 : (!busy_[1] ? 1 : -1);
            return slot >= 0;
        });
        if (failed_ || *stop_) return nullptr;
        busy_[slot] = true;
    }
    taken_ = slot;
    // The sender whitens a band once sent, off the drawing thread; a band of another size
    // (the page's size changed) is whitened here.
    if (bands_[slot].size() != count) bands_[slot].assign(count, 0xFFFFFFFFu);
    return bands_[slot].data();
}

void PrintSender::sendBand(int x, int y, int width, int height) {
    const int slot = taken_;
    queue([=, this] {
        std::vector<std::uint32_t>& band = bands_[slot];
        bool ok = true;
        if (failed_ || *stop_) std::fill(band.begin(), band.end(), 0xFFFFFFFFu);
        else ok = sendInk(x, y, width, height, band.data());
        std::lock_guard lock(mutex_);
        busy_[slot] = false;
        return ok;
    });
}

void PrintSender::dropBand() {
    const int slot = taken_;
    queue([=, this] {
        std::fill(bands_[slot].begin(), bands_[slot].end(), 0xFFFFFFFFu);
        std::lock_guard lock(mutex_);
        busy_[slot] = false;
        return true;
    });
}

void PrintSender::startPage() {
    queue([this] { return failed_ || *stop_ || StartPage(dc_) > 0; });
}

void PrintSender::endPage(std::function<void(HDC)> finish, std::function<void()> ended) {
    queue([this, finish = std::move(finish), ended = std::move(ended)] {
        if (failed_ || *stop_) return true;
        finish(dc_);
        if (EndPage(dc_) <= 0) return false;
        ended();
        return true;
    });
}

bool PrintSender::passThrough(const std::string& postscript) {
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

// Sends the inked parts of a drawn band (width x height at x, y on the paper) to the printer,
// and whitens them for the band's next use: nothing outside them has ink.
bool PrintSender::sendInk(int x, int y, int width, int height, std::uint32_t* pixels) {
    std::vector<InkedPart> parts = inkedParts(pixels, width, height);
    bool ok;
    if (postscript_) {
        postscriptText_.clear();
        for (const InkedPart& part : parts) appendInkedPart(postscriptText_, pixels, width, part, x, y, scratch_);
        ok = passThrough(postscriptText_);
    } else {
        ok = sendBitmaps(x, y, width, pixels, parts);
    }
    for (const InkedPart& part : parts)
        for (int r = 0; r < part.height; ++r) {
            std::uint32_t* row = pixels + static_cast<std::size_t>(part.top + r) * width + part.left;
            std::fill(row, row + part.width, 0xFFFFFFFFu);
        }
    return ok;
}

bool PrintSender::sendBitmaps(int x, int y, int width, const std::uint32_t* pixels, const std::vector<InkedPart>& parts) {
    for (const InkedPart& part : parts) {
        const std::uint32_t* rows = pixels + static_cast<std::size_t>(part.top) * width;
        if (part.oneInk()) {
            // One bit a pixel: 0 the paper, 1 the ink.
            int stride = ((part.width + 31) / 32) * 4;
            bits_.assign(static_cast<std::size_t>(stride) * part.height, 0);
            for (int r = 0; r < part.height; ++r)
                packInkBits(rows + static_cast<std::size_t>(r) * width + part.left, part.width, part.inks[0],
                            bits_.data() + static_cast<std::size_t>(r) * stride);
            DibHeader dib(part.width, part.height, 1);
            dib.palette[0] = RGBQUAD{255, 255, 255, 0};
            const std::uint32_t ink = part.inks[0];
            dib.palette[1] = RGBQUAD{static_cast<BYTE>(ink & 0xFF), static_cast<BYTE>((ink >> 8) & 0xFF),
                                     static_cast<BYTE>((ink >> 16) & 0xFF), 0};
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

}  // namespace folio::viewer
