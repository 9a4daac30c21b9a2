/*
 * Turns a window of sweeps into segments, rows, bands and time labels with pixel positions.
 * SegmentsInWindow clips the recording's segments and counts them from the window's first sweep;
 * LayoutTime takes that result, picks the breaks that get a band and shares out the rows. The
 * finished layout then answers where a sweep lies, and TimeLabels places its labels against the
 * same pixels. A grid of separately folded segments is built by starting from NoRowsLike and
 * appending segment rows and band rows in turn, top to bottom.
 */
#include "render/time_layout.h"

#include <algorithm>
#include <numeric>
#include <queue>
#include <utility>

#include "render/label_text.h"

namespace vlk::render {

std::string DurationText(std::int64_t us) {
  us = us < 0 ? -us : us;
  const auto rounded = [us](std::int64_t unit) { return (us + unit / 2) / unit; };
  const auto n = [](std::int64_t value) { return std::to_string(value); };
  constexpr std::int64_t kMs = 1000, kS = 1000 * kMs, kMin = 60 * kS, kH = 60 * kMin, kDay = 24 * kH;
  // Each unit from where its rounded value no longer reads as the smaller one.
  if (us < kMs) return n(us) + " us";
  // The limits lie half a rounding step below the next unit: 999499 us gives 999 ms, while 999500
  // us falls through and reads 1.0 s, not 1000 ms.
  if (us < kS - kMs / 2) return n(rounded(kMs)) + " ms";
  if (us < 10 * kS - kS / 20) {
    const std::int64_t tenths = rounded(kS / 10);
    return n(tenths / 10) + "." + n(tenths % 10) + " s";
  }
  if (us < kMin - kS / 2) return n(rounded(kS)) + " s";
  if (us < kH - kS / 2) {
    const std::int64_t s = rounded(kS);
    return n(s / 60) + " min " + n(s % 60) + " s";
  }
  if (us < kDay - kMin / 2) {
    const std::int64_t m = rounded(kMin);
    return n(m / 60) + " h " + n(m % 60) + " min";
  }
  // Reached from 23 h 59 min 30 s on, which rounds to 24 hours and reads 1 d 0 h.
  const std::int64_t h = rounded(kH);
  return n(h / 24) + " d " + n(h % 24) + " h";
}

std::string BreakLabel(const TimeBreak& b) {
  // DurationText drops the sign, so the prefix alone tells a step back from a gap.
  return (b.IsStepBack() ? "clock -" : "+") + DurationText(b.StepUs());
}

WindowSegments SegmentsInWindow(const TimeSegments& segments, std::uint64_t first, std::uint64_t count,
                                std::int64_t firstUs, std::int64_t lastUs) {
  WindowSegments window;
  window.medianIntervalUs = segments.MedianIntervalUs();
  // An empty window has no last sweep: end - 1 would name the sweep before it, or wrap round at
  // first = 0.
  if (count == 0) return window;
  const std::uint64_t end = first + count;
  const std::size_t from = segments.SegmentOf(first), to = segments.SegmentOf(end - 1);
  for (std::size_t i = from; i <= to; ++i) {
    TimeSegment s = segments.Segment(i);
    if (i == from) {
      // The count shrinks before firstSweep is overwritten, as it needs the old start. With
      // segments [0, 10) and [10, 30) and a window [5, 15), the first keeps 10 - 5 = 5 sweeps.
      s.sweepCount -= first - s.firstSweep;
      s.firstSweep = first;
      s.firstUs = firstUs;
    }
    if (i == to) {
      // Counts from the start as clipped above, so a window inside a single segment, where both
      // branches run, gets exactly count sweeps.
      s.sweepCount = end - s.firstSweep;
      s.lastUs = lastUs;
    }
    // Shifted last, because both clips work in the recording's numbering.
    s.firstSweep -= first;
    window.segments.push_back(s);
    if (i < to) {
      TimeBreak b = segments.Breaks()[i];
      b.sweep -= first;
      window.breaks.push_back(b);
    }
  }
  return window;
}

std::uint32_t TimeLayout::Rows() const noexcept {
  std::uint32_t rows = 0;
  for (const SegmentRows& s : segments) rows += s.rows;
  return rows;
}

std::pair<std::uint64_t, std::uint64_t> TimeLayout::RowSweeps() const noexcept {
  std::uint64_t least = UINT64_MAX, most = 0;
  for (const SegmentRows& s : segments) {
    // A segment's rows hold either the floor or the ceiling of sweeps / rows: 10 sweeps in 4 rows
    // start at 0, 2, 5 and 7, so rows hold 2 or 3.
    least = std::min(least, s.segment.sweepCount / s.rows);
    most = std::max(most, (s.segment.sweepCount + s.rows - 1) / s.rows);
  }
  return {least, most};
}

std::size_t TimeLayout::SegmentOf(std::uint64_t s) const noexcept {
  const auto after = std::upper_bound(segments.begin(), segments.end(), s, [](std::uint64_t sweep, const SegmentRows& r) {
    return sweep < r.segment.firstSweep;
  });
  // The segment before the first one that starts after s; a sweep past the end falls to the last
  // segment.
  return after == segments.begin() ? 0 : static_cast<std::size_t>(after - segments.begin()) - 1;
}

int TimeLayout::PixelOf(std::uint64_t s) const noexcept {
  const SegmentRows& r = segments[SegmentOf(s)];
  // The row whose first sweep, floor(row * sweeps / rows), is the last at or before s: as the fold cuts it.
  const std::uint64_t k = s - r.segment.firstSweep;
  // With 10 sweeps in 4 rows, k = 2 gives (3 * 4 - 1) / 10 = 1, the row that starts at sweep 2;
  // plain k * rows / sweeps would give 0. The layout must have a segment.
  const std::uint64_t row = ((k + 1) * r.rows - 1) / r.segment.sweepCount;
  return r.top + static_cast<int>(row * rowHeight);
}

Waterfall NoRowsLike(const Waterfall& grid) {
  Waterfall rows;
  rows.bins = grid.bins;
  rows.columns = grid.columns;
  rows.reduction = grid.reduction;
  rows.rankValues = grid.rankValues;
  rows.columnStart = grid.columnStart;
  rows.sweeps = grid.sweeps;
  rows.firstTime = grid.firstTime;
  rows.lastTime = grid.lastTime;
  return rows;
}

void AppendSegmentRows(Waterfall& rows, const Waterfall& segment) {
  // Cells are found by row * columns + column, so the segment must have the same number of
  // columns. A plane it leaves empty adds nothing.
  rows.ranks.insert(rows.ranks.end(), segment.ranks.begin(), segment.ranks.end());
  rows.means.insert(rows.means.end(), segment.means.begin(), segment.means.end());
  rows.rowPresent.insert(rows.rowPresent.end(), segment.rowPresent.begin(), segment.rowPresent.end());
  rows.rowTimes.insert(rows.rowTimes.end(), segment.rowTimes.begin(), segment.rowTimes.end());
  rows.rows += segment.rows;
}

void AppendBandRows(Waterfall& rows, std::uint32_t bandRows, std::int64_t time) {
  const std::size_t cells = std::size_t{bandRows} * rows.columns;
  // Only a plane that already has cells is filled, so a band has to follow a segment's rows. The
  // zeros just keep later rows in step: with rowPresent 0, At gives NaN before it reads them.
  if (!rows.ranks.empty()) rows.ranks.insert(rows.ranks.end(), cells, std::uint8_t{0});
  if (!rows.means.empty()) rows.means.insert(rows.means.end(), cells, 0.0f);
  rows.rowPresent.insert(rows.rowPresent.end(), bandRows, 0u);
  rows.rowTimes.insert(rows.rowTimes.end(), bandRows, time);
  rows.rows += bandRows;
}

TimeLayout LayoutTime(const WindowSegments& window, int plotHeight, bool blocks) {
  TimeLayout layout;
  plotHeight = std::max(plotHeight, 1);
  std::uint64_t sweeps = 0;
  for (const TimeSegment& s : window.segments) sweeps += s.sweepCount;
  if (sweeps == 0) return layout;

  // The breaks there is room for, a band and a row each: the longest.
  const std::size_t room = static_cast<std::size_t>((plotHeight - 1) / (1 + kBreakBand));
  // With n bands there are n + 1 segments of at least a row, 6n + 1 pixels in all: a plot of 20
  // pixels has room for (20 - 1) / 6 = 3 breaks.
  std::vector<bool> shown(window.breaks.size(), true);
  if (window.breaks.size() > room) {
    std::vector<std::size_t> order(window.breaks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto size = [&](std::size_t i) {
      const std::int64_t step = window.breaks[i].StepUs();
      return step < 0 ? -step : step;
    };
    // Stable, so of equally long breaks the earlier ones are kept.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return size(a) > size(b); });
    for (std::size_t k = room; k < order.size(); ++k) shown[order[k]] = false;
  }

  // The segments drawn, each with its weight: its parts' durations, or its sweeps.
  struct Part {
    TimeSegment segment;
    double weight = 0;
  };
  std::vector<Part> parts;
  for (std::size_t i = 0; i < window.segments.size(); ++i) {
    const TimeSegment& s = window.segments[i];
    const double weight = window.medianIntervalUs
                              ? static_cast<double>(s.lastUs - s.firstUs) + static_cast<double>(*window.medianIntervalUs)
                              : static_cast<double>(s.sweepCount);
    if (i > 0 && !shown[i - 1]) {
      // Joins the segment to the part above. The weights add up without the time of the dropped
      // gap, so that gap takes no height.
      Part& last = parts.back();
      last.segment.sweepCount += s.sweepCount;
      last.segment.lastUs = s.lastUs;
      last.weight += weight;
    } else {
      parts.push_back({s, weight});
      // Pushed together with the part below it, which keeps bands[k] between parts k and k + 1.
      if (i > 0) layout.bands.push_back({window.breaks[i - 1], 0, BreakLabel(window.breaks[i - 1])});
    }
  }

  const int bands = static_cast<int>(layout.bands.size());
  const int available = plotHeight - bands * kBreakBand;
  const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(sweeps, static_cast<std::uint64_t>(available)));
  layout.rowHeight = blocks ? std::max<std::uint32_t>(static_cast<std::uint32_t>(available) / rows, 1) : 1;
  // A band of whole rows: the rows shrink until the bands rounded up to them fit too.
  const auto bandOf = [](std::uint32_t rowHeight) {
    const int h = static_cast<int>(rowHeight);
    return (kBreakBand + h - 1) / h * h;
  };
  const auto fits = [&](std::uint32_t rowHeight) {
    // For 7 rows and one band in 100 pixels, 95 / 7 gives height 13, but 91 + 13 = 104 is too
    // much; at 12 it is 84 + 12 = 96. Height 1 fits, as rows is at most what the bands leave.
    return std::int64_t{rows} * rowHeight + std::int64_t{bands} * bandOf(rowHeight) <= plotHeight;
  };
  while (layout.rowHeight > 1 && !fits(layout.rowHeight)) --layout.rowHeight;
  layout.bandHeight = bandOf(layout.rowHeight);

  // One row each, then each next row by Sainte-Lague's rule (the highest weight / (2 rows + 1))
  // among those with sweeps to spare: rows in proportion to weights, no bias to long or short.
  std::vector<std::uint32_t> counts(parts.size(), 1);
  using Claim = std::pair<double, std::size_t>;  // the quotient, then the earlier part first
  const auto later = [](const Claim& a, const Claim& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  };
  std::priority_queue<Claim, std::vector<Claim>, decltype(later)> claims(later);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].segment.sweepCount > 1) claims.push({parts[i].weight / 3.0, i});
  }
  for (std::uint32_t left = rows - static_cast<std::uint32_t>(parts.size()); left > 0 && !claims.empty(); --left) {
    const std::size_t i = claims.top().second;
    claims.pop();
    // A part with a row for each sweep makes no further claim. Weights 6 and 2 sharing 4 rows: the
    // first claims with 2, then 6 / 5 = 1.2, both above 2 / 3, and ends with 3 rows to 1.
    if (++counts[i] < parts[i].segment.sweepCount) claims.push({parts[i].weight / (2.0 * counts[i] + 1.0), i});
  }

  int y = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    layout.segments.push_back({parts[i].segment, counts[i], y});
    y += static_cast<int>(counts[i] * layout.rowHeight);
    if (i < layout.bands.size()) {
      layout.bands[i].top = y;
      y += layout.bandHeight;
    }
  }
  layout.height = y;
  return layout;
}

LabelSpan TimeLabelSpan(const Tick& tick, int plotHeight) noexcept {
  const FontMetrics text = Metrics(FontStyle::Regular);
  const int baseline = TickPixel(tick, plotHeight) + text.capHeight / 2;
  LabelSpan span{baseline - text.ascent, baseline - text.ascent + text.lineHeight, baseline};
  // The date's line lies above the time, so only the top moves.
  if (!tick.date.empty()) span.top -= text.lineHeight;
  return span;
}

Axis TimeLabels(const TimeLayout& layout, const std::vector<Axis>& segmentAxes, int plotHeight) {
  Axis axis;
  std::vector<LabelSpan> taken;
  const auto place = [&](const Tick& tick) {
    const LabelSpan span = TimeLabelSpan(tick, plotHeight);
    for (const LabelSpan& t : taken) {
      // Spans are half open, so labels that just touch are both kept.
      if (span.top < t.bottom && t.top < span.bottom) return false;
    }
    taken.push_back(span);
    axis.ticks.push_back(tick);
    return true;
  };

  std::vector<const BreakBand*> bands;
  for (const BreakBand& b : layout.bands) bands.push_back(&b);
  const auto size = [](const BreakBand* b) {
    const std::int64_t step = b->at.StepUs();
    return step < 0 ? -step : step;
  };
  std::stable_sort(bands.begin(), bands.end(), [&](const BreakBand* a, const BreakBand* b) { return size(a) > size(b); });
  for (const BreakBand* b : bands) {
    Tick tick;
    tick.position = b->top + layout.bandHeight / 2;
    tick.label = b->label;
    // The result is not needed: a band whose label finds no room stays unlabelled.
    place(tick);
  }

  for (std::size_t i = 0; i < layout.segments.size() && i < segmentAxes.size(); ++i) {
    const SegmentRows& s = layout.segments[i];
    const int pixels = static_cast<int>(s.rows * layout.rowHeight);
    std::string date;  // of a tick left out, for the next one
    for (Tick tick : segmentAxes[i].ticks) {
      tick.position = s.top + TickPixel(tick, pixels);
      // Set before placing, so that the span tested includes the inherited date line. A tick's own
      // date wins over an inherited one.
      if (tick.date.empty()) tick.date = date;
      date = place(tick) ? std::string() : tick.date;
    }
  }
  // Placing went by importance, not by position, so the ticks are put in order down the plot here.
  std::stable_sort(axis.ticks.begin(), axis.ticks.end(),
                   [](const Tick& a, const Tick& b) { return a.position < b.position; });
  return axis;
}

}  // namespace vlk::render
