// The time axis cut into segments: a gap corpus of pauses, steps back and
// joined recordings, the threshold's rule, and a growing recording.
#include "conversion/time_segments.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/memory_stream.h"
#include "tests/support/gap_corpus.h"

namespace vlk {
namespace {

using test::gaps::kSecond;
using test::gaps::kStart;
using test::gaps::Stamps;

// What every set of segments holds: the segments cover the sweeps in order,
// each sweep is in the segment SegmentOf names, inside a segment the stamps
// never go back nor jump by more than the threshold, and a break is exactly
// the interval between its sweep and the one before.
void ExpectConsistent(const TimeSegments& segments, const std::vector<std::int64_t>& times) {
  ASSERT_EQ(segments.Sweeps(), times.size());
  ASSERT_EQ(segments.SegmentCount(), times.empty() ? 0 : segments.Breaks().size() + 1);
  std::uint64_t next = 0;
  for (std::size_t i = 0; i < segments.SegmentCount(); ++i) {
    const TimeSegment s = segments.Segment(i);
    ASSERT_EQ(s.firstSweep, next) << "segment " << i;
    ASSERT_GT(s.sweepCount, 0u) << "segment " << i;
    EXPECT_EQ(s.firstUs, times[s.firstSweep]);
    EXPECT_EQ(s.lastUs, times[s.firstSweep + s.sweepCount - 1]);
    for (std::uint64_t k = s.firstSweep; k < s.firstSweep + s.sweepCount; ++k) {
      ASSERT_EQ(segments.SegmentOf(k), i) << "sweep " << k;
      if (k == s.firstSweep) continue;
      const std::int64_t step = times[k] - times[k - 1];
      ASSERT_GE(step, 0) << "sweep " << k;
      if (segments.GapThresholdUs()) {
        ASSERT_LE(step, *segments.GapThresholdUs()) << "sweep " << k;
      }
    }
    next += s.sweepCount;
  }
  EXPECT_EQ(next, times.size());
  for (const TimeBreak& b : segments.Breaks()) {
    ASSERT_GT(b.sweep, 0u);
    EXPECT_EQ(b.beforeUs, times[b.sweep - 1]);
    EXPECT_EQ(b.afterUs, times[b.sweep]);
  }
}

constexpr std::int64_t kMs100 = 100000;

TEST(TimeSegments, GapCorpus) {
  const std::int64_t day = 86400 * kSecond;
  const struct Case {
    const char* what;
    Stamps stamps;
    std::optional<std::int64_t> thresholdUs;
    std::vector<std::pair<std::uint64_t, std::int64_t>> breaks;  // first sweep after, step
  } cases[] = {
      {"a steady recording", Stamps().Run(1000, kMs100), 5 * kMs100, {}},
      {"a pause of 1 s", Stamps().Run(300, kMs100).Jump(kSecond).Run(300, kMs100), 5 * kMs100,
       {{300, kSecond + kMs100}}},
      {"a pause of 0.4 s stays below 5 times the median", Stamps().Run(300, kMs100).Jump(400000).Run(300, kMs100),
       5 * kMs100, {}},
      {"pauses of a minute, an hour and a day",
       Stamps().Run(100, kMs100).Jump(60 * kSecond).Run(100, kMs100).Jump(3600 * kSecond).Run(100, kMs100)
           .Jump(day).Run(100, kMs100),
       5 * kMs100, {{100, 60 * kSecond + kMs100}, {200, 3600 * kSecond + kMs100}, {300, day + kMs100}}},
      {"a step back of 3 s", Stamps().Run(100, kMs100).Jump(-3 * kSecond - kMs100).Run(100, kMs100), 5 * kMs100,
       {{100, -3 * kSecond}}},
      {"a step back of 1 us", Stamps().Run(100, kMs100).Jump(-kMs100 - 1).Run(100, kMs100), 5 * kMs100,
       {{100, -1}}},
      {"two recordings an hour apart joined",
       Stamps().Run(1000, kMs100).Jump(3600 * kSecond - 1000 * kMs100).Run(1000, kMs100), 5 * kMs100,
       {{1000, 3600 * kSecond - 999 * kMs100}}},
      {"the same recording twice (the clock back by its length)",
       Stamps().Run(500, kMs100).Jump(-500 * kMs100).Run(500, kMs100), 5 * kMs100, {{500, -499 * kMs100}}},
      {"all sweeps one stamp", Stamps().Run(1000, 0), std::nullopt, {}},
      {"stamps only going backwards", Stamps().Run(1, 0).Jump(-kSecond).Run(1, 0).Jump(-kSecond).Run(1, 0)
           .Jump(-kSecond).Run(1, 0), std::nullopt, {{1, -kSecond}, {2, -kSecond}, {3, -kSecond}}},
      {"a gap of years", Stamps().Run(50, kMs100).Jump(std::int64_t{96} * 365 * day).Run(50, kMs100), 5 * kMs100,
       {{50, std::int64_t{96} * 365 * day + kMs100}}},
      {"a break at the very first sweep", Stamps().Run(1, 0).Jump(3600 * kSecond).Run(200, kMs100), 5 * kMs100,
       {{1, 3600 * kSecond + kMs100}}},
      {"a break at the very last sweep", Stamps().Run(200, kMs100).Jump(3600 * kSecond).Run(1, 0), 5 * kMs100,
       {{200, 3600 * kSecond}}},
      {"a file of two sweeps", Stamps().Run(2, 3600 * kSecond), 5 * 3600 * kSecond, {}},
      {"one sweep", Stamps().Run(1, 0), std::nullopt, {}},
      {"no sweeps", Stamps(), std::nullopt, {}},
      // A clock of whole seconds at ten sweeps a second: the zeros are no part of the median.
      {"equal stamps between steps of a second", Stamps().Run(10, 0).Jump(kSecond).Run(10, 0).Jump(kSecond)
           .Run(10, 0), 5 * kSecond, {}},
      {"a fast recorder: the threshold's floor", Stamps().Run(100, 10).Jump(900).Run(100, 10).Jump(1100)
           .Run(100, 10), kMinGapThresholdUs, {{200, 1110}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::int64_t>& times = c.stamps.Times();
    const TimeSegments segments = SegmentsOf(times);
    EXPECT_EQ(segments.GapThresholdUs(), c.thresholdUs);
    std::vector<std::pair<std::uint64_t, std::int64_t>> breaks;
    for (const TimeBreak& b : segments.Breaks()) breaks.emplace_back(b.sweep, b.StepUs());
    EXPECT_EQ(breaks, c.breaks);
    ExpectConsistent(segments, times);
    // The figures alone, without the breaks kept, are the same.
    TimeSegmentBuilder figures(false);
    for (const std::int64_t t : times) figures.Add(t);
    EXPECT_EQ(figures.Summary(), segments.Summary());
  }
}

TEST(TimeSegments, IrregularIntervalsBelowTheThresholdAreNoBreak) {
  // A USB recorder's jitter: 50 to 250 ms around a median of 100 ms.
  std::vector<std::int64_t> times{kStart};
  const std::int64_t pattern[] = {100000, 50000, 250000, 100000, 90000, 120000, 100000};
  for (int i = 0; i < 5000; ++i) times.push_back(times.back() + pattern[i % 7]);
  const TimeSegments segments = SegmentsOf(times);
  EXPECT_EQ(segments.GapThresholdUs(), 5 * 100000);
  EXPECT_TRUE(segments.Breaks().empty());
  EXPECT_EQ(segments.SegmentCount(), 1u);
  ExpectConsistent(segments, times);
}

TEST(TimeSegments, TheMedianIsOfTheFirstSampleAndStaysAsTheRecordingGrows) {
  // Past kIntervalSample positive intervals the threshold no longer moves:
  // what a growing recording has shown keeps its breaks.
  Stamps stamps;
  stamps.Run(kIntervalSample + 1, kMs100).Run(3, kSecond).Run(2 * kIntervalSample, kSecond);
  const std::vector<std::int64_t>& times = stamps.Times();
  TimeSegmentBuilder builder;
  std::optional<std::int64_t> fixed;
  for (std::size_t i = 0; i < times.size(); ++i) {
    builder.Add(times[i]);
    if (i % 997 != 0 && i != kIntervalSample && i + 1 != times.size()) continue;
    // The builder's segments so far are the segments of the stamps so far.
    const std::vector<std::int64_t> head(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(i + 1));
    const TimeSegments now = builder.Segments();
    EXPECT_EQ(now.Breaks().size(), SegmentsOf(head).Breaks().size()) << i;
    ExpectConsistent(now, head);
    if (i >= kIntervalSample) {
      if (!fixed) fixed = now.GapThresholdUs();
      EXPECT_EQ(now.GapThresholdUs(), fixed) << i;
    }
  }
  EXPECT_EQ(fixed, 5 * kMs100);
  // Every interval of a second after the sample is a gap, by the rule stated.
  EXPECT_EQ(builder.Segments().Breaks().size(), 2 * kIntervalSample + 3);
  TimeSegmentBuilder figures(false);
  for (const std::int64_t t : times) figures.Add(t);
  EXPECT_EQ(figures.Summary(), builder.Summary());
  EXPECT_EQ(figures.Summary().breaks, 2 * kIntervalSample + 3);
}

TEST(TimeSegments, StampsOfAMillionMicrosecondsAndMoreCarry) {
  // 0 s + 1,500,000 us is after 1 s + 0 us: no step back.
  TimeSegmentBuilder builder;
  for (const SweepTime t : {SweepTime{0, 0}, SweepTime{1, 0}, SweepTime{0, 1500000}, SweepTime{2, 0}}) builder.Add(t);
  const TimeSegments segments = builder.Segments();
  EXPECT_TRUE(segments.Breaks().empty());
  EXPECT_EQ(segments.Summary().longestGapUs, kSecond);
}

TEST(TimeSegments, SummaryOfBreaks) {
  const std::vector<std::int64_t> times =
      Stamps().Run(100, kMs100).Jump(3600 * kSecond).Run(100, kMs100).Jump(-3 * kSecond - kMs100).Run(100, kMs100)
          .Jump(-10 * kSecond - kMs100).Run(100, kMs100).Times();
  TimelineSummary expected;
  expected.breaks = 3;
  expected.gapThresholdUs = 5 * kMs100;
  expected.longestGapUs = 3600 * kSecond + kMs100;
  expected.stepsBack = 2;
  expected.largestStepBackUs = 10 * kSecond;
  EXPECT_EQ(SegmentsOf(times).Summary(), expected);
  // Without an interval: no threshold, no gap, nothing to say of steps back.
  EXPECT_EQ(SegmentsOf(std::vector<std::int64_t>{kStart}).Summary(), TimelineSummary{});
  EXPECT_EQ(SegmentsOf({}).Summary(), TimelineSummary{});
}

// A recording growing while it is shown: its segments go on, by position,
// from where they stopped, across a new gap, as if read in one go.
TEST(AddStampsAt, ARecordingGrowsAcrossANewGap) {
  RecordingHeader header;
  header.fileVersion = kSupportedVersion;
  header.binCount = 2;
  std::vector<unsigned char> bytes(kHeaderSize);
  EncodeHeader(header, std::span<unsigned char, kHeaderSize>(bytes.data(), kHeaderSize));
  std::vector<std::int64_t> times;
  const auto append = [&](const Stamps& stamps, std::size_t from) {
    for (std::size_t i = from; i < stamps.Times().size(); ++i) {
      const std::int64_t t = stamps.Times()[i];
      unsigned char record[10] = {};
      WriteBigEndian(record, static_cast<std::uint32_t>(t / kSecond), 4);
      WriteBigEndian(record + 4, static_cast<std::uint32_t>(t % kSecond), 4);
      bytes.insert(bytes.end(), record, record + sizeof record);
      times.push_back(t);
    }
  };
  Stamps stamps;
  append(stamps.Run(1000, kMs100), 0);

  TimeSegmentBuilder builder;
  {
    MemorySource source(bytes);
    RecordingIndex index(source);
    ASSERT_FALSE(AddStampsAt(index, builder, UINT64_MAX));
  }
  EXPECT_EQ(builder.Sweeps(), 1000u);
  EXPECT_EQ(builder.Segments().SegmentCount(), 1u);

  append(stamps.Jump(3600 * kSecond).Run(500, kMs100), 1000);
  bytes.insert(bytes.end(), {0x4B, 0x3D});  // a record cut short: no sweep yet
  MemorySource source(bytes);
  RecordingIndex index(source);
  ASSERT_EQ(index.SweepCount(), 1500u);
  std::atomic<bool> stop{true};
  EXPECT_EQ(AddStampsAt(index, builder, 1500, &stop), std::errc::operation_canceled);
  EXPECT_EQ(builder.Sweeps(), 1000u);
  ASSERT_FALSE(AddStampsAt(index, builder, 1500));
  const TimeSegments grown = builder.Segments();
  ASSERT_EQ(grown.Breaks().size(), 1u);
  EXPECT_EQ(grown.Breaks()[0], (TimeBreak{1000, times[999], times[1000]}));
  const TimeSegments whole = SegmentsOf(times);
  EXPECT_EQ(grown.Summary(), whole.Summary());
  EXPECT_EQ(grown.Segment(1), whole.Segment(1));
}

}  // namespace
}  // namespace vlk
