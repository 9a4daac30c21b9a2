// Rows by time: the break labels, the segments' rows and bands over a gap
// corpus at many plot heights, and time labels that never overlap.
#include "render/time_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "render/label_text.h"
#include "tests/support/gap_corpus.h"

namespace vlk::render {
namespace {

using namespace vlk::test::gaps;

TEST(BreakLabel, SaysWhatHappened) {
  const struct {
    std::int64_t us;
    const char* text;
  } durations[] = {
      {0, "0 us"}, {850, "850 us"}, {999, "999 us"}, {1000, "1 ms"}, {40400, "40 ms"},
      {999499, "999 ms"}, {999500, "1.0 s"}, {3000000, "3.0 s"}, {9949999, "9.9 s"}, {9950000, "10 s"},
      {42 * kSecond, "42 s"}, {59499999, "59 s"}, {59500000, "1 min 0 s"}, {3500100000, "58 min 20 s"},
      {3598 * kSecond, "59 min 58 s"}, {3599499999, "59 min 59 s"}, {3599500000, "1 h 0 min"},
      {(2 * 3600 + 5 * 60) * kSecond, "2 h 5 min"}, {86369999999, "23 h 59 min"}, {86370000000, "1 d 0 h"},
      {(3 * 86400 + 4 * 3600) * kSecond, "3 d 4 h"}, {std::int64_t{96} * 365 * 86400 * kSecond, "35040 d 0 h"},
      {-3000000, "3.0 s"},
  };
  for (const auto& d : durations) EXPECT_EQ(DurationText(d.us), d.text) << d.us;
  EXPECT_EQ(BreakLabel({1000, kStart, kStart + 3598 * kSecond}), "+59 min 58 s");
  EXPECT_EQ(BreakLabel({5, kStart, kStart - 3 * kSecond}), "clock -3.0 s");
  EXPECT_EQ(BreakLabel({5, kStart, kStart - 1}), "clock -1 us");
}

WindowSegments WholeWindow(const std::vector<std::int64_t>& times) {
  return SegmentsInWindow(SegmentsOf(times), 0, times.size(), times.front(), times.back());
}

// Each segment's own time axis, as a drawer makes it from the rows it folded.
std::vector<Axis> SegmentAxes(const TimeLayout& layout, const std::vector<std::int64_t>& times) {
  std::vector<Axis> axes;
  const double minSpacing = 3.0 * Metrics(FontStyle::Regular).lineHeight;
  for (const SegmentRows& s : layout.segments) {
    std::vector<std::int64_t> rowTimes;
    for (std::uint32_t r = 0; r < s.rows; ++r) rowTimes.push_back(times[s.segment.firstSweep + r * s.segment.sweepCount / s.rows]);
    axes.push_back(TimeAxis(rowTimes, s.segment.lastUs, s.segment.sweepCount, layout.rowHeight, minSpacing));
  }
  return axes;
}

void ExpectDisjoint(const Axis& axis, int plotHeight) {
  for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
    const LabelSpan a = TimeLabelSpan(axis.ticks[i], plotHeight);
    for (std::size_t j = i + 1; j < axis.ticks.size(); ++j) {
      const LabelSpan b = TimeLabelSpan(axis.ticks[j], plotHeight);
      ASSERT_FALSE(a.top < b.bottom && b.top < a.bottom)
          << "\"" << axis.ticks[i].label << "\" and \"" << axis.ticks[j].label << "\" at " << plotHeight;
    }
  }
}

// What every layout holds: segments top to bottom with a band between two,
// each segment one row at least and a row per sweep at most, all within the
// plot; every sweep's row within one row of the linear mapping of its time
// inside its segment; every label box apart from every other.
void ExpectLaidOut(const TimeLayout& layout, const WindowSegments& window, const std::vector<std::int64_t>& times,
                   int plotHeight, bool blocks) {
  ASSERT_FALSE(layout.segments.empty());
  ASSERT_EQ(layout.bands.size() + 1, layout.segments.size());
  ASSERT_LE(layout.height, plotHeight);
  ASSERT_GE(layout.rowHeight, 1u);
  if (!blocks) {
    ASSERT_EQ(layout.rowHeight, 1u);
  }
  int y = 0;
  std::uint64_t sweep = 0;
  for (std::size_t i = 0; i < layout.segments.size(); ++i) {
    const SegmentRows& s = layout.segments[i];
    ASSERT_EQ(s.top, y);
    ASSERT_EQ(s.segment.firstSweep, sweep);
    ASSERT_GE(s.rows, 1u);
    ASSERT_LE(s.rows, s.segment.sweepCount);
    y += static_cast<int>(s.rows * layout.rowHeight);
    sweep += s.segment.sweepCount;
    if (i < layout.bands.size()) {
      const BreakBand& b = layout.bands[i];
      ASSERT_EQ(b.top, y);
      ASSERT_EQ(b.at.sweep, sweep) << "a band lies between the sweeps of its break";
      ASSERT_EQ(b.label, BreakLabel(b.at));
      y += layout.bandHeight;
    }
  }
  ASSERT_EQ(y, layout.height);
  ASSERT_GE(layout.bandHeight, kBreakBand);
  ASSERT_EQ(layout.bandHeight % static_cast<int>(layout.rowHeight), 0) << "a band of whole rows";
  ASSERT_EQ(sweep, times.size());
  // Every sweep's row against the line through its segment's time (its
  // index where breaks were left out for want of room).
  const bool allShown = layout.bands.size() == window.breaks.size();
  const double interval = allShown ? static_cast<double>(window.medianIntervalUs.value_or(0)) : 0;
  for (std::uint64_t k = 0; k < times.size(); ++k) {
    const SegmentRows& s = layout.segments[layout.SegmentOf(k)];
    const int row = (layout.PixelOf(k) - s.top) / static_cast<int>(layout.rowHeight);
    const double span = allShown ? static_cast<double>(s.segment.lastUs - s.segment.firstUs) + interval : 0;
    const double linear = span > 0 ? static_cast<double>(times[k] - s.segment.firstUs) / span * s.rows
                                   : static_cast<double>(k - s.segment.firstSweep) * s.rows /
                                         static_cast<double>(s.segment.sweepCount);
    ASSERT_LE(std::abs(row - linear), 1.0) << "sweep " << k << " at " << plotHeight;
  }
  const Axis labels = TimeLabels(layout, SegmentAxes(layout, times), plotHeight);
  ExpectDisjoint(labels, plotHeight);
  // Breaks are labelled first: only another band's label within a line may leave one out.
  const int line = Metrics(FontStyle::Regular).lineHeight;
  for (const BreakBand& b : layout.bands) {
    bool labelled = false, crowded = false;
    for (const Tick& t : labels.ticks) labelled |= t.label == b.label && t.position == b.top + layout.bandHeight / 2;
    for (const BreakBand& other : layout.bands) crowded |= &other != &b && std::abs(other.top - b.top) < line;
    if (!crowded) {
      ASSERT_TRUE(labelled) << b.label << " at " << plotHeight;
    }
  }
}

TEST(TimeLayout, GapCorpusAtManyHeights) {
  for (const CorpusCase& c : Corpus()) {
    SCOPED_TRACE(c.what);
    const std::vector<std::int64_t>& times = c.stamps.Times();
    const WindowSegments window = WholeWindow(times);
    ASSERT_EQ(window.breaks.size(), c.breaks);
    for (int height = 1; height <= 1300; height += height < 40 ? 1 : 37) {
      for (const bool blocks : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "height " << height << (blocks ? " in blocks" : ""));
        const TimeLayout layout = LayoutTime(window, height, blocks);
        ExpectLaidOut(layout, window, times, height, blocks);
        // Rows as many as the sweeps or the pixels left by the bands allow.
        const auto available = static_cast<std::uint64_t>(height - kBreakBand * static_cast<int>(layout.bands.size()));
        EXPECT_EQ(layout.Rows(), std::min<std::uint64_t>(times.size(), available));
        if (height >= 400 && c.breaks <= 3) {
          EXPECT_EQ(layout.bands.size(), c.breaks);
        }
      }
    }
  }
}

// A picture without a break keeps its rows and its ticks: min(height, sweeps)
// rows from the top, blocks as high as fill more than half, no label left out.
TEST(TimeLayout, OneSegmentIsLaidOutAsBefore) {
  for (const std::uint64_t sweeps : {1u, 37u, 799u, 800u, 801u, 20000u}) {
    const std::vector<std::int64_t> times = Stamps().Run(sweeps, 123457).Times();
    for (const int height : {1, 2, 100, 800, 1000}) {
      for (const bool blocks : {false, true}) {
        SCOPED_TRACE(::testing::Message() << sweeps << " sweeps, height " << height << (blocks ? " in blocks" : ""));
        const TimeLayout layout = LayoutTime(WholeWindow(times), height, blocks);
        ASSERT_EQ(layout.segments.size(), 1u);
        const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(sweeps, static_cast<std::uint64_t>(height)));
        EXPECT_EQ(layout.segments[0].rows, rows);
        EXPECT_EQ(layout.segments[0].top, 0);
        EXPECT_EQ(layout.rowHeight, blocks ? static_cast<std::uint32_t>(height) / rows : 1u);
        const std::vector<Axis> axes = SegmentAxes(layout, times);
        const int plotHeight = static_cast<int>(rows * layout.rowHeight);
        const Axis labels = TimeLabels(layout, axes, plotHeight);
        ASSERT_EQ(labels.ticks.size(), axes[0].ticks.size());
        for (std::size_t i = 0; i < labels.ticks.size(); ++i) {
          EXPECT_EQ(labels.ticks[i].position, TickPixel(axes[0].ticks[i], plotHeight));
          EXPECT_EQ(labels.ticks[i].label, axes[0].ticks[i].label);
          EXPECT_EQ(labels.ticks[i].date, axes[0].ticks[i].date);
        }
      }
    }
  }
}

// The seam of the issue: the last label of the first recording and the first
// of the second no longer print over each other, and the band says the gap.
TEST(TimeLayout, TwoRecordingsJoinedShowTheHourBetween) {
  const std::vector<std::int64_t> times =
      Stamps().Run(1000, kMs100).Jump(3600 * kSecond - 1000 * kMs100).Run(1000, kMs100).Times();
  const WindowSegments window = WholeWindow(times);
  const TimeLayout layout = LayoutTime(window, 800, true);
  ASSERT_EQ(layout.bands.size(), 1u);
  EXPECT_EQ(layout.bands[0].label, "+58 min 20 s");
  // Equal durations, equal rows.
  EXPECT_EQ(layout.segments[0].rows, layout.segments[1].rows + 1);
  EXPECT_EQ(layout.Rows(), 800u - kBreakBand);
  const Axis labels = TimeLabels(layout, SegmentAxes(layout, times), layout.height);
  ExpectDisjoint(labels, layout.height);
  std::vector<std::string> texts;
  for (const Tick& t : labels.ticks) texts.push_back(t.label);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "+58 min 20 s"), texts.end());
  EXPECT_EQ(texts.front(), "00:00:00");
  // The second segment's first label shows its date again.
  const Tick* after = nullptr;
  for (const Tick& t : labels.ticks) {
    if (!after && t.position > layout.bands[0].top + kBreakBand) after = &t;
  }
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->date, "2010-01-01");
  EXPECT_EQ(after->label.substr(0, 3), "01:");
}

// More breaks than the plot has room for: the longest are shown, the
// segments either side of the others drawn as one.
TEST(TimeLayout, TooManyBreaksKeepTheLongest) {
  Stamps stamps;
  for (int i = 0; i < 2000; ++i) stamps.Run(10, kMs100).Jump((i % 50 == 7 ? 3600 : 2) * kSecond);
  const std::vector<std::int64_t>& times = stamps.Times();
  const WindowSegments window = WholeWindow(times);
  ASSERT_EQ(window.breaks.size(), 1999u);
  const TimeLayout layout = LayoutTime(window, 300, false);
  ASSERT_EQ(layout.bands.size(), 49u);  // (300 - 1) / (1 + kBreakBand)
  // The 40 pauses of an hour, then the first 9 of 2 s.
  int hours = 0;
  for (const BreakBand& b : layout.bands) hours += b.label == "+1 h 0 min";
  EXPECT_EQ(hours, 40);
  EXPECT_EQ(layout.bands[0].label, "+2.1 s");
  EXPECT_EQ(layout.bands[0].at.sweep, 10u);
  ExpectLaidOut(layout, window, times, 300, false);
}

TEST(SegmentsInWindow, CutsTheSegmentsToTheWindow) {
  const std::vector<std::int64_t> times =
      Stamps().Run(100, kMs100).Jump(3600 * kSecond).Run(100, kMs100).Jump(-kSecond).Run(100, kMs100).Times();
  const TimeSegments segments = SegmentsOf(times);
  ASSERT_EQ(segments.Breaks().size(), 2u);
  const WindowSegments inside = SegmentsInWindow(segments, 120, 50, times[120], times[169]);
  ASSERT_EQ(inside.segments.size(), 1u);
  EXPECT_EQ(inside.segments[0], (TimeSegment{0, 50, times[120], times[169]}));
  EXPECT_TRUE(inside.breaks.empty());
  const WindowSegments across = SegmentsInWindow(segments, 50, 200, times[50], times[249]);
  ASSERT_EQ(across.segments.size(), 3u);
  EXPECT_EQ(across.segments[0], (TimeSegment{0, 50, times[50], times[99]}));
  EXPECT_EQ(across.segments[1], (TimeSegment{50, 100, times[100], times[199]}));
  EXPECT_EQ(across.segments[2], (TimeSegment{150, 50, times[200], times[249]}));
  ASSERT_EQ(across.breaks.size(), 2u);
  EXPECT_EQ(across.breaks[0], (TimeBreak{50, times[99], times[100]}));
  EXPECT_EQ(across.breaks[1], (TimeBreak{150, times[199], times[200]}));
  EXPECT_EQ(across.medianIntervalUs, kMs100);
  EXPECT_TRUE(SegmentsInWindow(segments, 10, 0, 0, 0).segments.empty());
}

}  // namespace
}  // namespace vlk::render
