#pragma once
// How a batch shows itself: a redrawn bar on a terminal, one line per document otherwise,
// nothing with --quiet. Failures always go to stderr at the end, from main.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/batch.h"

namespace folio::cli {

class ProgressDisplay : public BatchListener {
public:
    enum class Mode { Bar, Lines, Quiet };
    ProgressDisplay(Mode mode, std::size_t documents, std::uint64_t totalBytes, std::FILE* out);

    void started(const PlannedOutput& item) override;
    void bytes(std::uint64_t done) override;
    void finished(const ItemVerdict& verdict) override;
    // Clears the bar before the summary is printed.
    void close();

    // "12.3 MiB", "1.0 GiB": the text of a byte count on the bar.
    static std::string sizeText(std::uint64_t bytes);
    // The bar line for the given state, width characters of bar.
    static std::string barLine(std::size_t done, std::size_t documents, std::uint64_t bytesDone,
                               std::uint64_t totalBytes, double elapsedSeconds, int width);

private:
    void draw(bool force);

    Mode mode_;
    std::size_t documents_;
    std::uint64_t totalBytes_;
    std::FILE* out_;
    std::size_t done_ = 0;
    std::uint64_t bytesDone_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
    bool drawn_ = false;
};

}  // namespace folio::cli
