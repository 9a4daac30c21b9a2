/*
 * Cuts a run of time stamps into segments by recording only the breaks between them. The builder
 * takes one stamp at a time: a step back is a break at once, while positive intervals wait in
 * m_pending until FixThreshold can tell which of them are gaps. Segments() and Summary() hand out
 * a snapshot, and segments are worked out from the sorted breaks on request.
 */
#include "conversion/time_segments.h"

#include <algorithm>
#include <utility>

namespace vlk {

TimeSegment TimeSegments::Segment(std::size_t i) const noexcept {
  // With 40 sweeps and breaks at sweeps 10 and 25, segment 1 starts at sweep 10, has 25 - 10 = 15
  // sweeps and ends with the stamp before break 1.
  TimeSegment segment;
  segment.firstSweep = i == 0 ? 0 : m_breaks[i - 1].sweep;
  segment.firstUs = i == 0 ? m_firstUs : m_breaks[i - 1].afterUs;
  const bool last = i == m_breaks.size();
  segment.sweepCount = (last ? m_sweeps : m_breaks[i].sweep) - segment.firstSweep;
  segment.lastUs = last ? m_lastUs : m_breaks[i].beforeUs;
  return segment;
}

std::size_t TimeSegments::SegmentOf(std::uint64_t s) const noexcept {
  // The number of breaks at or before s is the segment's index, which needs m_breaks sorted by
  // sweep. With breaks at 10 and 25, sweep 9 gives 0 and sweep 10 gives 1.
  const auto after = std::upper_bound(m_breaks.begin(), m_breaks.end(), s,
                                      [](std::uint64_t sweep, const TimeBreak& b) { return sweep < b.sweep; });
  return static_cast<std::size_t>(after - m_breaks.begin());
}

void TimeSegmentBuilder::AddBreak(const TimeBreak& b) {
  ++m_summary.breaks;
  if (b.IsStepBack()) {
    ++m_summary.stepsBack;
    m_summary.largestStepBackUs = std::max(m_summary.largestStepBackUs.value_or(0), -b.StepUs());
  }
  if (m_keepBreaks) m_breaks.push_back(b);
}

void TimeSegmentBuilder::Add(std::int64_t timeUs) {
  const std::uint64_t sweep = m_sweeps++;
  if (sweep == 0) {
    m_firstUs = m_lastUs = timeUs;
    return;
  }
  const std::int64_t beforeUs = m_lastUs;
  // Moves on even after a step back, so the next interval counts from the earlier stamp: 100, 200,
  // 50, 60 gives one break, not two.
  m_lastUs = timeUs;
  const std::int64_t intervalUs = timeUs - beforeUs;
  if (intervalUs < 0) {
    AddBreak({sweep, beforeUs, timeUs});
    return;
  }
  m_summary.longestGapUs = std::max(m_summary.longestGapUs.value_or(0), intervalUs);
  if (intervalUs == 0) return;  // never a gap, and no part of the median
  if (m_summary.gapThresholdUs) {
    if (intervalUs > *m_summary.gapThresholdUs) AddBreak({sweep, beforeUs, timeUs});
    return;
  }
  m_pending.push_back({sweep, beforeUs, timeUs});
  if (m_pending.size() == kIntervalSample) FixThreshold();
}

std::int64_t TimeSegmentBuilder::MedianOf(std::vector<std::int64_t> intervals) {
  // The intervals must not be empty, or size() - 1 wraps around. Four values pick index 1, five
  // pick index 2.
  const auto median = intervals.begin() + static_cast<std::ptrdiff_t>((intervals.size() - 1) / 2);
  std::nth_element(intervals.begin(), median, intervals.end());
  return *median;
}

void TimeSegmentBuilder::FixThreshold() {
  std::vector<std::int64_t> intervals;
  intervals.reserve(m_pending.size());
  for (const Pending& p : m_pending) intervals.push_back(p.afterUs - p.beforeUs);
  m_medianUs = MedianOf(std::move(intervals));
  // A median of 100 gives 500, raised to 1000; a median of 300 gives 1500.
  const std::int64_t thresholdUs = std::max(kGapFactor * *m_medianUs, kMinGapThresholdUs);
  m_summary.gapThresholdUs = thresholdUs;
  // The steps back so far and these gaps are each in sweep order; merged, the breaks are too.
  const std::vector<TimeBreak> stepsBack = std::move(m_breaks);
  m_breaks.clear();
  auto next = stepsBack.begin();
  for (const Pending& p : m_pending) {
    if (p.afterUs - p.beforeUs <= thresholdUs) continue;
    for (; next != stepsBack.end() && next->sweep < p.sweep; ++next) m_breaks.push_back(*next);
    // Counted here without AddBreak, since a pending interval is positive and cannot be a step
    // back.
    ++m_summary.breaks;
    if (m_keepBreaks) m_breaks.push_back({p.sweep, p.beforeUs, p.afterUs});
  }
  // Steps back later than the last gap.
  m_breaks.insert(m_breaks.end(), next, stepsBack.end());
  m_pending.clear();
  m_pending.shrink_to_fit();
}

TimeSegments TimeSegmentBuilder::Segments() const {
  if (!m_summary.gapThresholdUs && !m_pending.empty()) {
    // Fixes the threshold on a copy, so this builder goes on sampling intervals.
    TimeSegmentBuilder fixed = *this;
    fixed.FixThreshold();
    return fixed.Segments();
  }
  TimeSegments segments;
  segments.m_sweeps = m_sweeps;
  segments.m_firstUs = m_firstUs;
  segments.m_lastUs = m_lastUs;
  segments.m_medianUs = m_medianUs;
  segments.m_summary = m_summary;
  segments.m_breaks = m_breaks;
  return segments;
}

TimelineSummary TimeSegmentBuilder::Summary() const {
  if (!m_summary.gapThresholdUs && !m_pending.empty()) {
    TimeSegmentBuilder fixed = *this;
    fixed.FixThreshold();
    return fixed.m_summary;
  }
  return m_summary;
}

TimeSegments SegmentsOf(std::span<const std::int64_t> timesUs) {
  TimeSegmentBuilder builder;
  for (const std::int64_t t : timesUs) builder.Add(t);
  return builder.Segments();
}

std::error_code AddStampsAt(RecordingIndex& index, TimeSegmentBuilder& builder, std::uint64_t end,
                            const std::atomic<bool>* stop) {
  end = std::min(end, index.SweepCount());
  const std::size_t recordSize = index.RecordSize();
  const std::uint64_t chunk = std::max<std::uint64_t>((std::size_t{1} << 20) / recordSize, 1);
  std::vector<unsigned char> records;
  while (builder.Sweeps() < end) {
    if (stop && stop->load(std::memory_order_relaxed)) return std::make_error_code(std::errc::operation_canceled);
    // The builder's own count is the read position, so a call after a stop or a failed read
    // resumes at the first sweep not yet added.
    const std::uint64_t first = builder.Sweeps(), count = std::min(chunk, end - first);
    records.resize(static_cast<std::size_t>(count) * recordSize);
    if (auto ec = index.ReadSweeps(first, count, records)) return ec;
    for (std::size_t i = 0; i < count; ++i) builder.Add(DecodeSweepTime(records.data() + i * recordSize));
  }
  return {};
}

}  // namespace vlk
