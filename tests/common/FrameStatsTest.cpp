#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/uFrameStats.h"
#include "common/uIntervalHistogram.h"

namespace qx {
namespace {

// Frames at 32 ms with 2 ms of CPU each, one late one among them.
TEST(FrameStats, MedianIntervalAndCpuPerFrame) {
  TFrameStats stats(true);
  double seconds = 10.0;
  double cpu = 1.0;
  for (int frame = 0; frame < 9; ++frame) {
    stats.FramePresented(seconds, cpu, 1920, 1080);
    seconds += frame == 4 ? 0.100 : 0.032;
    cpu += 0.002;
  }
  EXPECT_EQ(stats.Frames(), 9);
  EXPECT_EQ(stats.FrameWidth(), 1920);
  EXPECT_DOUBLE_EQ(stats.FirstFrameSeconds(), 10.0);
  // Within the histogram's half bin.
  EXPECT_NEAR(stats.MedianIntervalMilliseconds(), 32.0, TIntervalHistogram::kBinMilliseconds / 2 + 1e-9);
  EXPECT_NEAR(stats.IntervalPercentileMilliseconds(1.0), 100.0, TIntervalHistogram::kBinMilliseconds / 2 + 1e-9);
  EXPECT_NEAR(stats.CpuPerFrameMilliseconds(), 2.0, 1e-9);
}

// Percentiles against the exact ones of the sorted intervals, as MedianOf
// picks them, on a spread of intervals with a long tail.
TEST(IntervalHistogram, PercentilesAreTheSortedOnesWithinHalfABin) {
  TIntervalHistogram histogram;
  std::vector<double> intervals;
  for (int i = 0; i < 1001; ++i) {
    const double interval = 28.0 + (i * 7919 % 1000) * 0.013 + (i % 97 == 0 ? 40.0 : 0.0);
    histogram.Add(interval);
    intervals.push_back(interval);
  }
  std::sort(intervals.begin(), intervals.end());
  for (double fraction : {0.0, 0.05, 0.5, 0.95, 0.99, 1.0}) {
    SCOPED_TRACE(fraction);
    const auto index = std::min(intervals.size() - 1, static_cast<size_t>(fraction * intervals.size()));
    EXPECT_NEAR(histogram.Percentile(fraction), intervals[index], TIntervalHistogram::kBinMilliseconds / 2 + 1e-9);
  }
  EXPECT_NEAR(histogram.Percentile(0.5), MedianOf(intervals), TIntervalHistogram::kBinMilliseconds / 2 + 1e-9);
}

// Beyond the last bin the longest interval is kept itself; nothing below
// 0 or beyond the bins goes astray; an empty histogram answers 0.
TEST(IntervalHistogram, TheEdges) {
  TIntervalHistogram histogram;
  EXPECT_EQ(histogram.Percentile(0.5), 0.0);
  histogram.Add(-3.0);
  histogram.Add(1e9);
  histogram.Add(5000.0);
  EXPECT_EQ(histogram.Count(), 3u);
  EXPECT_NEAR(histogram.Percentile(0.0), TIntervalHistogram::kBinMilliseconds / 2, 1e-9);
  EXPECT_EQ(histogram.Percentile(1.0), 1e9);
  EXPECT_EQ(histogram.Percentile(0.5), 1e9) << "in the last bin: the longest";
  histogram.Clear();
  EXPECT_EQ(histogram.Count(), 0u);
  EXPECT_EQ(histogram.Percentile(1.0), 0.0);
}

// A run of any length: the statistics of ten million frames (three days at
// 31 a second) take no more memory than those of ten.
TEST(FrameStats, AnyNumberOfFramesInTheSameMemory) {
  TFrameStats stats(true);
  double seconds = 0;
  for (int frame = 0; frame < 10'000'000; ++frame) {
    stats.FramePresented(seconds, 0, 8, 8);
    seconds += frame % 10 == 0 ? 0.040 : 0.032;
  }
  static_assert(sizeof(TFrameStats) < 256, "the histogram's bins live outside the object, allocated once");
  EXPECT_EQ(stats.Frames(), 10'000'000);
  EXPECT_NEAR(stats.MedianIntervalMilliseconds(), 32.0, TIntervalHistogram::kBinMilliseconds / 2 + 1e-6);
  EXPECT_NEAR(stats.IntervalPercentileMilliseconds(0.95), 40.0, TIntervalHistogram::kBinMilliseconds / 2 + 1e-6);
}

TEST(FrameStats, WithoutKeptIntervalsOrFramesThereIsNoMedian) {
  TFrameStats stats(false);
  EXPECT_EQ(stats.CpuPerFrameMilliseconds(), 0.0);
  stats.FramePresented(0, 0, 8, 8);
  EXPECT_EQ(stats.CpuPerFrameMilliseconds(), 0.0);
  stats.FramePresented(0.032, 0.001, 8, 8);
  EXPECT_EQ(stats.MedianIntervalMilliseconds(), 0.0);
  EXPECT_NEAR(stats.CpuPerFrameMilliseconds(), 1.0, 1e-9);
}

// The rate and load of the last second appear once a second has passed
// and are renewed a second later.
TEST(FrameStats, TheLastSecondsRateAndLoad) {
  TFrameStats stats(false);
  for (int frame = 0; frame <= 25; ++frame) {
    stats.FramePresented(frame * 0.04, frame * 0.004, 8, 8);
    if (frame < 25) {
      EXPECT_FALSE(stats.LastSecondFps().has_value()) << frame;
    }
  }
  ASSERT_TRUE(stats.LastSecondFps().has_value());
  EXPECT_NEAR(*stats.LastSecondFps(), 25.0, 1e-9);
  EXPECT_NEAR(*stats.LastSecondLoad(), 10.0, 1e-9);
}

TEST(FrameStats, TheMemcpyYardstickMeasuresBothWays) {
  double now = 0;
  // A clock that advances 1 ms per reading: every copy takes 1 ms.
  static double* ticking = nullptr;
  ticking = &now;
  const TMemcpyYardstick yardstick = MeasureFrameMemcpy(64, 64, [] { return *ticking += 0.001; });
  EXPECT_NEAR(yardstick.CachedMilliseconds, 1.0, 1e-6);
  EXPECT_NEAR(yardstick.FromMainMemoryMilliseconds, 1.0, 1e-6);
  const TMemcpyYardstick none = MeasureFrameMemcpy(0, 64, [] { return 0.0; });
  EXPECT_EQ(none.CachedMilliseconds, 0.0);
}

TEST(FrameStats, CpuTicksOfAProcStatLine) {
  const struct {
    std::string Text;
    std::optional<uint64_t> Ticks;
  } cases[] = {
      {"1234 (Xvfb) S 1 1234 1234 0 -1 4194560 1000 0 0 0 150 25 0 0 20 0 1 0 100 0 0", 175},
      // A command name with blanks and parentheses of its own.
      {"77 (a (b) c) R 1 2 3 4 5 6 7 8 9 10 11 12 0 0", 23},
      // Runs of blanks of any kind between fields, and the file's last newline.
      {"77 (x)  R 1 2 3 4 5 6 7 8 9 10\t11 \t12\n", 23},
      {"77 (short) R 1 2 3", std::nullopt},
      {"no parenthesis 1 2 3 4 5 6 7 8 9 10 11 12 13", std::nullopt},
      {"77 (x) R 1 2 3 4 5 6 7 8 9 10 x1 12", std::nullopt},
      {"77 (x) R 1 2 3 4 5 6 7 8 9 10 -1 12", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(CpuTicksOfProcStat(c.Text), c.Ticks);
  }
}

TEST(FrameStats, AnEntryOfAProcEnviron) {
  using namespace std::string_literals;
  const std::string entries = "HOME=/root\0WINEPREFIX=/b/w/prefix\0PATH=/bin\0"s;
  const struct {
    std::string Text;
    std::string Value;
    bool Holds;
  } cases[] = {
      {entries, "/b/w/prefix", true},
      // Another prefix, one that only starts or ends alike, or none at all.
      {entries, "/b/x/prefix", false},
      {entries, "/b/w", false},
      {"WINEPREFIX=/b/w/prefix/more\0"s, "/b/w/prefix", false},
      {"XWINEPREFIX=/b/w/prefix\0"s, "/b/w/prefix", false},
      {"HOME=/root\0"s, "/b/w/prefix", false},
      // The first entry, and a last one without its NUL.
      {"WINEPREFIX=/b/w/prefix\0HOME=/\0"s, "/b/w/prefix", true},
      {"HOME=/\0WINEPREFIX=/b/w/prefix"s, "/b/w/prefix", true},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ProcEnvironHolds(c.Text, "WINEPREFIX", c.Value), c.Holds);
  }
}

TEST(FrameStats, MedianOfNoneOneAndMany) {
  EXPECT_EQ(MedianOf({}), 0.0);
  EXPECT_EQ(MedianOf({5}), 5.0);
  EXPECT_EQ(MedianOf({9, 1, 5}), 5.0);
  EXPECT_EQ(MedianOf({4, 1, 3, 2}), 3.0);
}

}  // namespace
}  // namespace qx
