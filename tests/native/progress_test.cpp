/*
 * These tests cover the build's progress arithmetic and reporting. Byte counts become kibibytes
 * rounded half to even, and percentages are formatted the same way. BuildProgress keeps a running
 * total in kibibytes and shows it against progressMaximum through a view. It reports only when the
 * value passes the bar's current position, no maximum is zero and cancel is not set. Compression
 * reports only show a value and never add to the total.
 */
#include "format/progress.h"
#include "test_support.h"

namespace folio {
namespace {

TEST(ProgressArithmetic, KibibytesRoundHalfToEven) {
    struct Case { std::int64_t bytes, units; };
    // Examples: 1536 is 1.5 KiB and rounds to 2, 2560 is 2.5 KiB and rounds to 2, and 1000000 is
    // about 976.6 KiB and gives 977. Negative counts give 0.
    for (Case c : {Case{0, 0}, Case{-1, 0}, Case{511, 0}, Case{512, 0}, Case{513, 1}, Case{1535, 1},
                   Case{1536, 2}, Case{2560, 2}, Case{2561, 3}, Case{3584, 4}, Case{61440, 60},
                   Case{1000000, 977}}) {
        EXPECT_EQ(kibRoundHalfEven(c.bytes), c.units) << c.bytes;
    }
}

TEST(ProgressArithmetic, PercentRoundsHalfToEven) {
    struct Case { std::uint64_t value; std::int32_t maximum; const char* text; };
    // 1/8 is 12.5 and rounds down to 12, and 3/8 is 37.5 and rounds up to 38. Values above the
    // maximum are not clamped.
    for (Case c : {Case{0, 10, "0%"}, Case{1, 3, "33%"}, Case{2, 3, "67%"}, Case{1, 8, "12%"},
                   Case{3, 8, "38%"}, Case{1, 200, "0%"}, Case{3, 200, "2%"}, Case{10, 10, "100%"},
                   Case{101, 100, "101%"}}) {
        EXPECT_EQ(percentText(c.value, c.maximum), c.text) << c.value << "/" << c.maximum;
    }
}

TEST(BuildProgress, ReportBytesAddsWholeKibibytesPerCallAndShowsThem) {
    test::RecordingView view;
    BuildProgress progress(&view);
    progress.progressMaximum = 977;
    // Each call adds 61440 bytes, which is 60 KiB, giving totals of 60, 120 and 180, and 180 of
    // 977 shows 18%.
    for (int i = 0; i < 3; ++i) progress.reportBytes(61440);
    EXPECT_EQ(progress.progressTotal, 180u);
    EXPECT_EQ(view.shown, (std::vector<int>{60, 120, 180}));
    EXPECT_EQ(view.texts.back(), "18%");  // 18.42
    EXPECT_EQ(view.pumps, 3);
    // reportBytes truncates each call to whole kibibytes, so 1023 bytes adds 0 although
    // kibRoundHalfEven(1023) would give 1.
    progress.reportBytes(1023);  // remainders are dropped in every call
    progress.reportBytes(1023);
    EXPECT_EQ(progress.progressTotal, 180u);
    EXPECT_EQ(view.pumps, 3);
}

TEST(BuildProgress, NothingHappensWithoutAMaximum) {
    test::RecordingView view;
    BuildProgress progress(&view);
    progress.reportBytes(61440);
    progress.reportCompression(1 << 20);
    EXPECT_EQ(progress.progressTotal, 0u);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(view.pumps, 0);
}

TEST(BuildProgress, ReportsNotAheadOfTheBarChangeNothing) {
    test::RecordingView view;
    view.position = 50;
    BuildProgress progress(&view);
    progress.progressMaximum = 100;
    progress.reportBytes(50 * 1024);  // total 50, bar at 50
    EXPECT_EQ(progress.progressTotal, 50u);
    // A compression report shows the total plus its own kibibytes. It moves the bar only when that
    // sum exceeds the view's position.
    progress.reportCompression(0);    // 0 + 50: not greater
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(view.pumps, 0);
    progress.reportCompression(1024);  // 51: moves
    EXPECT_EQ(view.shown, std::vector<int>{51});
    EXPECT_EQ(view.texts, std::vector<std::string>{"51%"});
    EXPECT_EQ(progress.progressTotal, 50u);  // compression reports only show
}

TEST(BuildProgress, CancelledReportsStillCountButDoNotShow) {
    test::RecordingView view;
    BuildProgress progress(&view);
    progress.progressMaximum = 100;
    progress.cancel = true;
    progress.reportBytes(61440);
    progress.reportCompression(1 << 20);
    EXPECT_EQ(progress.progressTotal, 60u);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(view.pumps, 0);
}

TEST(BuildProgress, PackedFilesAddRoundedSizesAndMissingFilesNothing) {
    BuildProgress progress;  // no view: the counters still move
    // Rounded sizes are 1536 to 2, 2560 to 2 and 100 to 0, while -1, a missing file, adds nothing,
    // for a total of 4.
    progress.addPackedFile(1536);
    progress.addPackedFile(2560);
    progress.addPackedFile(-1);
    progress.addPackedFile(100);
    EXPECT_EQ(progress.progressTotal, 4u);
}

}  // namespace
}  // namespace folio
