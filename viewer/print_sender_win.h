#pragma once
// The printer's side of a print job, on a thread of its own: everything that goes through
// the printer's device context (pages begun and ended, the drawn bands' ink, the watermark)
// runs there in order, while the job's thread draws the next band with MuPDF.
//
// A drawn band's inked parts (print_plan.h) go to a PostScript printer as PostScript of our
// own (postscript_image.h), to any other as bitmaps of one bit, 8-bit grey or 32 bits a
// pixel. Finding and encoding them costs about what drawing costs; the sender does it, and
// the job's thread too whenever it would otherwise wait for a free band (it takes the
// newest drawn band, the sender the oldest), so that both threads stay busy. Three bands
// are in flight at most; what goes through the device context still goes from the sender's
// thread alone, in order.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "viewer/worker_thread_win.h"

namespace folio::viewer {

class PrintSender {
public:
    // `stop`: set when the job is cancelled; queued steps are then skipped.
    PrintSender(HDC printer, const std::atomic<bool>* stop);
    ~PrintSender();  // waits for the thread
    PrintSender(const PrintSender&) = delete;
    PrintSender& operator=(const PrintSender&) = delete;

    bool start();
    // A band of `count` white pixels to draw into, once one is free; null when the job is
    // stopped or a step has failed.
    std::uint32_t* takeBand(std::size_t count);
    // Queues the band last taken, drawn as width x height pixels to go at (x, y) on the
    // printable area; the band is free again once sent.
    void sendBand(int x, int y, int width, int height);
    // Gives the band last taken back unsent (its drawing failed or was cancelled).
    void dropBand();
    void startPage();
    // Queues the page's end: `finish` draws what goes over the page (through GDI), then the
    // page is ended and `ended` called.
    void endPage(std::function<void(HDC)> finish, std::function<void()> ended);
    // Waits until every queued step has run; false when one failed.
    bool finish();
    bool failed() const { return failed_; }

private:
    struct Slot;
    void run();
    void queue(std::function<bool()> step);
    // Finds and encodes the ink of a drawn band; called with `lock` held, which it lets go
    // meanwhile.
    void prepare(Slot& slot, std::unique_lock<std::mutex>& lock);
    bool sendSlot(Slot& slot);
    bool sendBitmaps(const Slot& slot);
    bool passThrough(const std::string& postscript);

    HDC dc_;
    const std::atomic<bool>* stop_;
    bool postscript_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<bool()>> steps_;
    bool closed_ = false;
    std::atomic<bool> failed_{false};
    std::vector<std::unique_ptr<Slot>> slots_;
    Slot* taken_ = nullptr;  // the band takeBand() gave last
    long long drawn_ = 0;    // bands drawn so far
    // The sender thread's own working memory.
    std::vector<std::uint8_t> bits_;  // one part as 8-bit grey or 1-bit ink
    std::vector<char> escape_;
    WorkerThread thread_;
};

}  // namespace folio::viewer
