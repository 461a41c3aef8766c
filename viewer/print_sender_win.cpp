#include "viewer/print_sender_win.h"

#include <algorithm>
#include <cstring>

#include "viewer/postscript_image.h"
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

// Bands in flight: one being drawn, two being found, encoded and sent. With two the drawing
// thread waited or helped more than it needed (50 pages of the manual: 0.33 s against 0.29 s
// with three); a fourth gained nothing.
constexpr int kBands = 3;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace

struct PrintSender::Slot {
    enum class State { Free, Drawing, Drawn, Preparing, Prepared };
    State state = State::Free;
    long long seq = 0;  // the order the bands were drawn in
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<InkedPart> parts;
    std::string postscript;
    ImageScratch scratch;

    // The band white again: its inked parts, or all of it when they were not found.
    void whiten(bool all) {
        if (all) {
            std::fill(pixels.begin(), pixels.end(), kWhite);
        } else {
            for (const InkedPart& part : parts)
                for (int r = 0; r < part.height; ++r) {
                    std::uint32_t* row = pixels.data() + static_cast<std::size_t>(part.top + r) * width + part.left;
                    std::fill(row, row + part.width, kWhite);
                }
        }
        parts.clear();
    }
};

PrintSender::PrintSender(HDC printer, const std::atomic<bool>* stop)
    : dc_(printer), stop_(stop), postscript_(takesPostScript(printer)) {
    for (int i = 0; i < kBands; ++i) slots_.push_back(std::make_unique<Slot>());
}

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

void PrintSender::prepare(Slot& slot, std::unique_lock<std::mutex>& lock) {
    slot.state = Slot::State::Preparing;
    lock.unlock();
    bool done = false;
    try {
        slot.parts = inkedParts(slot.pixels.data(), slot.width, slot.height);
        if (postscript_) {
            slot.postscript.clear();
            for (const InkedPart& part : slot.parts)
                appendInkedPart(slot.postscript, slot.pixels.data(), slot.width, part, slot.x, slot.y, slot.scratch);
        }
        done = true;
    } catch (...) {
        // (out of memory) The job fails; the band goes back unsent, made all white, and no
        // thread waits for it.
        slot.parts.clear();
        failed_ = true;
    }
    lock.lock();
    slot.state = done ? Slot::State::Prepared : Slot::State::Drawn;
    changed_.notify_all();
}

std::uint32_t* PrintSender::takeBand(std::size_t count) {
    Slot* taken = nullptr;
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (failed_ || *stop_) return nullptr;
            for (auto& slot : slots_)
                if (slot->state == Slot::State::Free) {
                    taken = slot.get();
                    break;
                }
            if (taken) break;
            // None is free: rather than wait, this thread finds and encodes the ink of the
            // newest drawn band (the sender takes them oldest first).
            Slot* newest = nullptr;
            for (auto& slot : slots_)
                if (slot->state == Slot::State::Drawn && (!newest || slot->seq > newest->seq)) newest = slot.get();
            if (newest) prepare(*newest, lock);
            else changed_.wait(lock);
        }
        taken->state = Slot::State::Drawing;
    }
    taken_ = taken;
    // A band of another size (the page's size changed) is made white here; one of the same
    // size was left white once sent.
    if (taken->pixels.size() != count) taken->pixels.assign(count, kWhite);
    return taken->pixels.data();
}

void PrintSender::sendBand(int x, int y, int width, int height) {
    Slot* slot = taken_;
    {
        std::lock_guard lock(mutex_);
        slot->x = x;
        slot->y = y;
        slot->width = width;
        slot->height = height;
        slot->seq = drawn_++;
        slot->state = Slot::State::Drawn;
    }
    queue([this, slot] {
        std::unique_lock lock(mutex_);
        if (slot->state == Slot::State::Drawn && !failed_ && !*stop_) prepare(*slot, lock);
        changed_.wait(lock, [slot] { return slot->state != Slot::State::Preparing; });
        const bool prepared = slot->state == Slot::State::Prepared;
        lock.unlock();
        bool ok = true;
        if (prepared && !failed_ && !*stop_) ok = sendSlot(*slot);
        slot->whiten(!prepared);
        lock.lock();
        slot->state = Slot::State::Free;
        changed_.notify_all();
        return ok;
    });
}

void PrintSender::dropBand() {
    Slot* slot = taken_;
    slot->whiten(true);
    std::lock_guard lock(mutex_);
    slot->state = Slot::State::Free;
    changed_.notify_all();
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

bool PrintSender::sendSlot(Slot& slot) { return postscript_ ? passThrough(slot.postscript) : sendBitmaps(slot); }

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

bool PrintSender::sendBitmaps(const Slot& slot) {
    const int x = slot.x, y = slot.y, width = slot.width;
    const std::uint32_t* pixels = slot.pixels.data();
    for (const InkedPart& part : slot.parts) {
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
