/*
 * Shows a batch's progress from the listener calls the batch makes. started and bytes redraw the
 * bar at most ten times a second. finished counts a document and forces a redraw; in Lines mode it
 * also prints built, stopped, or not built with the reason. The bar is one line rewritten in
 * place, and Quiet mode prints nothing. close must follow the last call, so the bar ends with a
 * newline before the summary.
 */
#include "cli/progress_display.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace folio::cli {

namespace {

// Rounds to whole seconds and treats negative input as zero; 125 s gives "2:05" and 3725 s gives
// "1:02:05".
std::string clockText(double seconds) {
    long long s = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

}  // namespace

ProgressDisplay::ProgressDisplay(Mode mode, std::size_t documents, std::uint64_t totalBytes, std::FILE* out)
    : mode_(mode), documents_(documents), totalBytes_(totalBytes), out_(out),
      start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

// Binary units with one decimal; 1536 gives "1.5 KiB" and 1023 gives "1023 B".
std::string ProgressDisplay::sizeText(std::uint64_t bytes) {
    char text[32];
    if (bytes >= (1ull << 30)) std::snprintf(text, sizeof text, "%.1f GiB", bytes / 1073741824.0);
    else if (bytes >= (1ull << 20)) std::snprintf(text, sizeof text, "%.1f MiB", bytes / 1048576.0);
    else if (bytes >= 1024) std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    else std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    return text;
}

std::string ProgressDisplay::barLine(std::size_t done, std::size_t documents, std::uint64_t bytesDone,
                                     std::uint64_t totalBytes, double elapsedSeconds, int width) {
    // Bytes measure the work better than documents when the sizes differ; an empty batch
    // of bytes (empty PDFs) falls back to the documents.
    double fraction = totalBytes ? static_cast<double>(std::min(bytesDone, totalBytes)) / totalBytes
                                 : (documents ? static_cast<double>(done) / documents : 1.0);
    // 50 MiB done of 200 MiB gives a fraction of 0.25, which fills 7 of 30 cells. After 10 s the
    // estimate is 10 × 0.75 / 0.25 = 30 s, shown as "0:30".
    int filled = std::clamp(static_cast<int>(fraction * width), 0, width);
    std::string eta = "--:--";
    // The estimate stays "--:--" until some work is done and more than half a second has passed.
    if (fraction >= 1.0) eta = "0:00";
    else if (fraction > 0.0 && elapsedSeconds > 0.5) eta = clockText(elapsedSeconds * (1.0 - fraction) / fraction);
    // Appended piece by piece: GCC 12 warns wrongly about chains of string additions here.
    std::string line;
    line.reserve(static_cast<std::size_t>(width) + 80);
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(width - filled), '-');
    line += "] ";
    line += std::to_string(done);
    line += '/';
    line += std::to_string(documents);
    line += " documents  ";
    line += sizeText(bytesDone);
    line += " / ";
    line += sizeText(totalBytes);
    line += "  ETA ";
    line += eta;
    return line;
}

void ProgressDisplay::draw(bool force) {
    if (mode_ != Mode::Bar) return;
    auto now = std::chrono::steady_clock::now();
    // A redraw ten times a second is smooth enough and costs nothing next to the copying.
    if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    std::string line = barLine(done_, documents_, bytesDone_, totalBytes_, elapsed, 30);
    // \r returns to the start of the line, and ESC [K erases whatever remains of a longer earlier
    // line.
    std::fprintf(out_, "\r%s\x1b[K", line.c_str());
    std::fflush(out_);
    drawn_ = true;
}

void ProgressDisplay::started(const PlannedOutput&) { draw(false); }

// done is taken as the byte count so far and stored as it is, not added to the previous value.
void ProgressDisplay::bytes(std::uint64_t done) {
    bytesDone_ = done;
    draw(false);
}

void ProgressDisplay::finished(const ItemVerdict& verdict) {
    ++done_;
    if (mode_ == Mode::Lines) {
        const char* output = verdict.item.output.c_str();
        if (verdict.report.built)
            std::fprintf(out_, "built %s\n", output);
        else if (verdict.report.cancelled)
            std::fprintf(out_, "stopped %s\n", output);
        else
            std::fprintf(out_, "not built %s (%s)\n", output, verdict.report.status.message().c_str());
        std::fflush(out_);
    }
    // Forced, so the document count changes on screen at once, whatever the throttle says.
    draw(true);
}

// Does nothing unless a bar was drawn. Otherwise it draws the final state and ends the line, so
// the summary starts on a fresh line.
void ProgressDisplay::close() {
    if (mode_ == Mode::Bar && drawn_) {
        draw(true);
        std::fprintf(out_, "\n");
        std::fflush(out_);
    }
}

}  // namespace folio::cli
