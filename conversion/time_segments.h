// The time axis of a recording cut into segments: runs of sweeps whose time
// stamps go forward (equal stamps allowed) with no interval longer than the
// gap threshold. A break starts each segment after the first: a gap (the
// next stamp later than the one before it by more than the threshold) or a
// step back (the next stamp earlier than the one before it, by any amount).
//
// The gap threshold is kGapFactor times the median of the first
// kIntervalSample intervals that are longer than zero (the lower median for
// an even number), and at least kMinGapThresholdUs. The median is exact:
// over every positive interval of a recording that has fewer than
// kIntervalSample of them, over the first kIntervalSample of a longer one, so
// that a growing recording keeps its threshold once that many have been
// seen. Without a positive interval (no sweeps, one sweep, equal stamps
// throughout) there is no threshold and no gap, only steps back.
//
// Built front to back from the stamps, one at a time; memory grows with the
// breaks kept (none for the figures alone), never with the sweeps, and with
// at most kIntervalSample intervals held until the threshold is fixed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "conversion/recording_format.h"
#include "conversion/sweep_reader.h"

namespace vlk {

// The gap threshold is this many times the median positive interval.
inline constexpr std::int64_t kGapFactor = 5;
// Positive intervals the median is taken of, from the first on.
inline constexpr std::size_t kIntervalSample = 4096;
// No shorter pause is a gap, whatever the median (microseconds).
inline constexpr std::int64_t kMinGapThresholdUs = 1000;

// The start of a segment after the first: the stamps either side of it.
struct TimeBreak {
  std::uint64_t sweep = 0;    // the first sweep after the break
  std::int64_t beforeUs = 0;  // time stamp of the sweep before it (SweepTimeUs)
  std::int64_t afterUs = 0;   // time stamp of that first sweep

  // The interval across the break: longer than the threshold for a gap, below zero for a step back.
  std::int64_t StepUs() const noexcept { return afterUs - beforeUs; }
  // True when the clock went back.
  bool IsStepBack() const noexcept { return afterUs < beforeUs; }
  friend bool operator==(const TimeBreak&, const TimeBreak&) = default;
};

// A run of sweeps without a break.
struct TimeSegment {
  std::uint64_t firstSweep = 0;
  std::uint64_t sweepCount = 0;
  std::int64_t firstUs = 0;  // time stamp of its first sweep
  std::int64_t lastUs = 0;   // time stamp of its last sweep, the latest in it
  friend bool operator==(const TimeSegment&, const TimeSegment&) = default;
};

// The figures --info reports about the time axis.
struct TimelineSummary {
  std::uint64_t breaks = 0;                       // gaps and steps back
  std::optional<std::int64_t> gapThresholdUs;     // none without a positive interval
  std::optional<std::int64_t> longestGapUs;       // the longest interval forward between two sweeps
  std::uint64_t stepsBack = 0;                    // breaks where the clock went back
  std::optional<std::int64_t> largestStepBackUs;  // by how much at most (a positive amount)
  friend bool operator==(const TimelineSummary&, const TimelineSummary&) = default;
};

// The segments of the sweeps seen so far, queried by sweep index.
class TimeSegments {
 public:
  TimeSegments() = default;

  // Sweeps on the time axis.
  std::uint64_t Sweeps() const noexcept { return m_sweeps; }
  // The threshold the gaps were found with, if any.
  std::optional<std::int64_t> GapThresholdUs() const noexcept { return m_summary.gapThresholdUs; }
  // The median positive interval it was taken of, if any.
  std::optional<std::int64_t> MedianIntervalUs() const noexcept { return m_medianUs; }
  // Breaks in the order of their sweeps.
  std::span<const TimeBreak> Breaks() const noexcept { return m_breaks; }
  // Segments: one more than the breaks, none without sweeps.
  std::size_t SegmentCount() const noexcept { return m_sweeps == 0 ? 0 : m_breaks.size() + 1; }
  // Segment i (i < SegmentCount()).
  TimeSegment Segment(std::size_t i) const noexcept;
  // The segment that holds sweep s (s < Sweeps()).
  std::size_t SegmentOf(std::uint64_t s) const noexcept;
  // The figures of --info.
  const TimelineSummary& Summary() const noexcept { return m_summary; }

 private:
  friend class TimeSegmentBuilder;

  std::uint64_t m_sweeps = 0;
  std::int64_t m_firstUs = 0;
  std::int64_t m_lastUs = 0;
  std::optional<std::int64_t> m_medianUs;
  TimelineSummary m_summary;
  std::vector<TimeBreak> m_breaks;
};

// Cuts the time axis as the stamps come, front to back.
class TimeSegmentBuilder {
 public:
  // Keeps every break for Segments(); without keepBreaks only their figures
  // (Summary()), in memory that does not grow with them.
  explicit TimeSegmentBuilder(bool keepBreaks = true) : m_keepBreaks(keepBreaks) {}
  // Takes the stamp of the next sweep.
  void Add(std::int64_t timeUs);
  void Add(const SweepTime& time) { Add(SweepTimeUs(time)); }
  // Sweeps taken.
  std::uint64_t Sweeps() const noexcept { return m_sweeps; }
  // The segments so far (with keepBreaks); a later stamp may still fix the
  // threshold (while fewer than kIntervalSample positive intervals have come).
  TimeSegments Segments() const;
  // The figures of the breaks so far, as Segments().Summary() gives them.
  TimelineSummary Summary() const;

 private:
  // A positive interval not yet judged against the threshold.
  struct Pending {
    std::uint64_t sweep;
    std::int64_t beforeUs, afterUs;
  };
  static std::int64_t MedianOf(std::vector<std::int64_t> intervals);
  void FixThreshold();

  void AddBreak(const TimeBreak& b);

  bool m_keepBreaks;
  std::uint64_t m_sweeps = 0;
  std::int64_t m_firstUs = 0;
  std::int64_t m_lastUs = 0;
  std::optional<std::int64_t> m_medianUs;
  TimelineSummary m_summary;       // the threshold once fixed, and the breaks found so far
  std::vector<Pending> m_pending;  // until the threshold is fixed
  std::vector<TimeBreak> m_breaks;  // with keepBreaks: the steps back, and the gaps once the threshold is fixed
};

// The segments of a whole run of stamps.
TimeSegments SegmentsOf(std::span<const std::int64_t> timesUs);

// Takes the stamps of the sweeps from builder.Sweeps() up to end (at most
// index.SweepCount()) by position, a MiB of records a read: a recording
// that has grown goes on from where its segments stopped. Gives up with
// std::errc::operation_canceled once stop (when given) is set, looked at
// every read; fails with the index's read error, the stamps read before it kept.
std::error_code AddStampsAt(RecordingIndex& index, TimeSegmentBuilder& builder, std::uint64_t end,
                            const std::atomic<bool>* stop = nullptr);

}  // namespace vlk
