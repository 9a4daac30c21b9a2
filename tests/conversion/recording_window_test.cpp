// The one window type of a recording and its conversions to and from a band and a span.
#include "conversion/recording_window.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "conversion/memory_stream.h"
#include "tests/support/test_support.h"

namespace vlk {
namespace {

constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();

// The worked header's bins head 2400000000, 2400500000 and 2401000000 Hz.
TEST(RecordingWindow, TheBinsOfABand) {
  const RecordingHeader header = test::WorkedHeader();
  const struct {
    const char* name;
    std::uint64_t minHz, maxHz;
    std::uint32_t firstBin, bins;
  } cases[] = {
      {"every frequency", 0, kAll, 0, 3},
      {"both ends on a bin", 2400500000, 2401000000, 1, 2},
      {"one Hz past the first bin", 2400000001, kAll, 1, 2},
      {"one Hz short of the second bin", 0, 2400499999, 0, 1},
      {"between two bins", 2400000001, 2400499999, 1, 0},
      {"above the last bin", 2401000001, kAll, 3, 0},
      {"below the first bin", 0, 2399999999, 0, 0},
  };
  for (const auto& c : cases) {
    const RecordingWindow window = WindowOfBand(header, c.minHz, c.maxHz, 7);
    EXPECT_EQ(window, (RecordingWindow{0, 7, c.firstBin, c.bins})) << c.name;
  }
  // Every run of bins is the window of its own band.
  for (std::uint32_t first = 0; first < header.binCount; ++first) {
    for (std::uint32_t bins = 1; first + bins <= header.binCount; ++bins) {
      const FrequencyBand band = BandOfWindow(header, {0, 1, first, bins});
      EXPECT_EQ(WindowOfBand(header, band.minHz, band.maxHz, 1), (RecordingWindow{0, 1, first, bins}));
    }
  }
}

// A span runs from the earlier of its end sweeps to just after the later; a table's window
// leaves out what the window holds whole, and refuses an empty or outside window.
TEST(RecordingWindow, TheSpanAndTheTableWindow) {
  // The clock steps back between the second and the third sweep.
  const std::vector<unsigned char> bytes = test::RecordingBuilder(test::WorkedHeader())
                                               .Sweep(100, 5, {1, 2, 3})
                                               .Sweep(101, 0, {1, 2, 3})
                                               .Sweep(99, 999999, {1, 2, 3})
                                               .Sweep(102, 0, {1, 2, 3})
                                               .Bytes();
  MemorySource source(bytes);
  RecordingIndex index(source);
  ASSERT_EQ(index.SweepCount(), 4u);
  const auto us = [](std::int64_t s, std::int64_t u) { return s * 1000000 + u; };
  const struct {
    RecordingWindow window;
    TimeSpan span;
  } spans[] = {
      {{0, 1, 0, 3}, {us(100, 5), us(100, 6)}},
      {{0, 2, 0, 3}, {us(100, 5), us(101, 1)}},
      {{1, 2, 0, 3}, {us(99, 999999), us(101, 1)}},
      {{0, 4, 0, 3}, {us(100, 5), us(102, 1)}},
  };
  for (const auto& c : spans) {
    TimeSpan span;
    ASSERT_FALSE(SpanOfWindow(index, c.window, span));
    EXPECT_EQ(span.fromUs, c.span.fromUs);
    EXPECT_EQ(span.toUs, c.span.toUs);
  }
  CsvOptions whole;
  ASSERT_FALSE(SetTableWindow(index, {0, 4, 0, 3}, whole));
  EXPECT_FALSE(whole.HasFrequencyWindow() || whole.HasTimeWindow());
  CsvOptions part;
  ASSERT_FALSE(SetTableWindow(index, {1, 2, 1, 1}, part));
  EXPECT_EQ(part.minHz, 2400500000u);
  EXPECT_EQ(part.maxHz, 2400500000u);
  EXPECT_EQ(part.fromUs, us(99, 999999));
  EXPECT_EQ(part.toUs, us(101, 1));
  for (const RecordingWindow bad : {RecordingWindow{0, 0, 0, 3}, RecordingWindow{0, 2, 0, 0},
                                    RecordingWindow{3, 2, 0, 3}, RecordingWindow{0, 2, 2, 2}}) {
    CsvOptions table;
    EXPECT_EQ(SetTableWindow(index, bad, table), std::errc::invalid_argument);
  }
}

}  // namespace
}  // namespace vlk
