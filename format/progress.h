#pragma once
// The state shared by the progress dialog, the output builder and the packer during one
// build: the Cancel flag and the progress counters. What the build achieved is its outcome
// (convert/output_builder.h), not part of this. The arithmetic
// of the progress reports lives here so that it is the same for the dialog and the CLI;
// what "showing" progress means is left to a ProgressView.
#include <cstdint>
#include <string>

namespace folio {

class ProgressView {
public:
    virtual ~ProgressView() = default;
    // Current position of the progress bar.
    virtual int barPosition() const = 0;
    // Move the bar to `position` and show `percentText` (for example "42%").
    virtual void showProgress(int position, const std::string& percentText) = 0;
    // Let the GUI handle pending window messages (Cancel clicks arrive here).
    virtual void processMessages() = 0;
};

class BuildProgress {
public:
    explicit BuildProgress(ProgressView* view = nullptr) : view_(view) {}
    void setView(ProgressView* view) { view_ = view; }

    bool cancel = false;             // Cancel flag
    std::int32_t progressMaximum = 0;  // units of 1,024 bytes; 0 shows nothing
    std::uint32_t progressTotal = 0;   // units of 1,024 bytes

    // Called by the packer after every chunk of the document blob.
    void reportBytes(std::uint32_t byteCount);
    // Called by the compressor each time it flushed a full output buffer; `position` is
    // the number of input bytes of the current file taken in so far.
    void reportCompression(std::uint64_t position);
    // After each packed file: add round-half-even(size / 1024) to the total (-1 adds 0).
    void addPackedFile(std::int32_t fileSize);

    void reset() { progressMaximum = 0; progressTotal = 0; }

private:
    void show(std::uint64_t value);
    ProgressView* view_;
};

// size / 1024 rounded to the nearest integer, halves to even.
std::int64_t kibRoundHalfEven(std::int64_t bytes);
// value * 100 / maximum in floating point, rounded half to even, as "N%".
std::string percentText(std::uint64_t value, std::int32_t maximum);

}  // namespace folio
