// Rows by time: the plot's height shared among the segments of the sweeps
// drawn (conversion/time_segments.h), with a band of the no-data colour
// between two segments, labelled with what happened at the break, and the
// time labels of every segment placed so that no two overlap.
//
// The rule of the rows. Each segment is folded as a window of its own: its
// rows hold its sweeps by index, as one recording's rows do (inside a segment
// no interval is longer than the gap threshold, so index follows time). The
// segments share the rows by duration: segment i weighs its span of time plus
// the median interval (a segment of one sweep lasts one interval), or its
// sweeps where the recording has no interval longer than zero; each gets at
// least one row and at most a row per sweep, the rest in proportion to the
// weights (Sainte-Lague's rule: the next row to the highest weight / (2 rows + 1)). Duration,
// not sweep counts, because the axis is one of time: two hours take twice the
// height of one, whatever the sweeps per second in each. A picture of one
// segment is laid out exactly as before (min(height, sweeps) rows, at the top).
//
// More breaks than the height has room for (a band and a row each) keep the
// largest breaks only, by the length of their gap or step back; the segments
// either side of a dropped break are drawn as one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/time_segments.h"
#include "render/axis_ticks.h"
#include "render/sweep_grid.h"

namespace vlk::render {

// Breaks a picture's segments are looked for up to: far more than any plot
// has room for (a band and a row each), few enough to keep in memory. A
// recording with more in its window (a clock that jumps at every sweep) is
// drawn by index, as one segment.
inline constexpr std::uint64_t kMostBreaks = std::uint64_t{1} << 16;
// Sweeps whose stamps are taken at a time while the breaks are counted against kMostBreaks.
inline constexpr std::uint64_t kStampPiece = std::uint64_t{1} << 16;

// Pixels down a break's band.
inline constexpr int kBreakBand = 5;

// A duration as a label says it: "850 us", "40 ms", "3.0 s", "42 s",
// "59 min 58 s", "2 h 5 min", "3 d 4 h" (rounded to its last unit; never negative).
std::string DurationText(std::int64_t us);

// What happened at a break: "+59 min 58 s" for a gap, "clock -3.0 s" for a step back.
std::string BreakLabel(const TimeBreak& b);

// The segments of a window of sweeps, counted from the window's first sweep.
struct WindowSegments {
  std::vector<TimeSegment> segments;   // in order, at least one for a window with sweeps
  std::vector<TimeBreak> breaks;       // breaks[i] between segments i and i + 1
  std::optional<std::int64_t> medianIntervalUs;  // the recording's (TimeSegments::MedianIntervalUs)
};

// The segments of sweeps [first, first + count) of a recording (within
// segments.Sweeps()), whose first and last sweep have the stamps firstUs and lastUs.
WindowSegments SegmentsInWindow(const TimeSegments& segments, std::uint64_t first, std::uint64_t count,
                                std::int64_t firstUs, std::int64_t lastUs);

// One segment's place in the plot.
struct SegmentRows {
  TimeSegment segment;     // sweeps counted from the window's first
  std::uint32_t rows = 0;  // rows it is folded into (1 .. its sweeps)
  int top = 0;             // pixel of its first row
};

// A break's band between two segments.
struct BreakBand {
  TimeBreak at;       // the break (sweeps counted from the window's first)
  int top = 0;        // its first pixel
  std::string label;  // BreakLabel(at)
};

// The plot's rows, top to bottom: segments with bands between them.
struct TimeLayout {
  std::vector<SegmentRows> segments;
  std::vector<BreakBand> bands;      // bands[i] below segments[i]
  std::uint32_t rowHeight = 1;       // pixels down each row
  int bandHeight = kBreakBand;       // pixels down each band: whole rows, kBreakBand at least
  int height = 0;                    // pixels used, bands included (at most the plot's height)

  // Rows of every segment.
  std::uint32_t Rows() const noexcept;
  // Rows of each band.
  std::uint32_t BandRows() const noexcept { return static_cast<std::uint32_t>(bandHeight) / rowHeight; }
  // The segment that holds window sweep s.
  std::size_t SegmentOf(std::uint64_t s) const noexcept;
  // The fewest and the most sweeps a row holds, over every segment.
  std::pair<std::uint64_t, std::uint64_t> RowSweeps() const noexcept;
  // The pixel of the first row of window sweep s: its segment's rows hold its sweeps by index.
  int PixelOf(std::uint64_t s) const noexcept;
};

// Lays out the window's segments in plotHeight pixels (at least 1). With
// blocks, fewer sweeps than rows are drawn as rows of whole pixels, as
// high as fill more than half of what the bands leave, each band as many
// whole rows as hold kBreakBand pixels; without, a pixel each.
TimeLayout LayoutTime(const WindowSegments& window, int plotHeight, bool blocks);

// A grid of no rows with the shape of grid (its bins, columns, reduction, levels and times), to append rows to.
Waterfall NoRowsLike(const Waterfall& grid);
// Appends a segment's folded rows below the rows of a picture by time (the planes it holds).
void AppendSegmentRows(Waterfall& rows, const Waterfall& segment);
// Appends bandRows rows that no sweep reached, each at time `time`, below the rows of a picture by time.
void AppendBandRows(Waterfall& rows, std::uint32_t bandRows, std::int64_t time);

// The span [top, bottom) of pixels a time label covers, its date line included,
// for a tick drawn as DrawTimeTicks draws it on a plot plotHeight pixels high.
struct LabelSpan {
  int top = 0;
  int bottom = 0;
  int baseline = 0;  // of the time; its date's is a line above
};
LabelSpan TimeLabelSpan(const Tick& tick, int plotHeight) noexcept;

// The one time axis of a layout: a tick on each band's middle labelled with
// its break, then the ticks of each segment's own axis (positions from the
// segment's top), without any label that would overlap one already placed
// (breaks first, the longest first); a segment's date moves on to its next
// tick when the tick that had it is left out.
Axis TimeLabels(const TimeLayout& layout, const std::vector<Axis>& segmentAxes, int plotHeight);

}  // namespace vlk::render
