// One rectangle of a recording, whatever holds it (a table's window, a
// picture's, a view, a selection): whole sweeps by index and bins by index,
// with its conversions to and from a band in Hz and a span in UTC.
#pragma once

#include <cstdint>
#include <optional>
#include <system_error>

#include "conversion/csv_options.h"
#include "conversion/recording_format.h"
#include "conversion/sweep_reader.h"

namespace vlk {

// Whole sweeps [firstSweep, firstSweep + sweeps) and bins [firstBin, firstBin + bins) of a recording.
struct RecordingWindow {
  std::uint64_t firstSweep = 0;  // the first sweep
  std::uint64_t sweeps = 0;      // sweeps held
  std::uint32_t firstBin = 0;    // the first bin
  std::uint32_t bins = 0;        // bins held
  // Equal when all four are.
  friend bool operator==(const RecordingWindow&, const RecordingWindow&) = default;
};

// The bins whose heading frequency f has minHz <= f <= maxHz, as a table keeps them, over
// sweeps [0, sweeps). Heading frequencies grow with the bin (or are all equal): the band is one run.
RecordingWindow WindowOfBand(const RecordingHeader& header, std::uint64_t minHz, std::uint64_t maxHz,
                             std::uint64_t sweeps = 0) noexcept;

// A band of heading frequencies, both ends kept.
struct FrequencyBand {
  std::uint64_t minHz = 0;  // the first bin's heading frequency
  std::uint64_t maxHz = 0;  // the last bin's
};
// The bins of a band, as WindowOfBand keeps them, or every bin without one.
RecordingWindow BinsOfBand(const RecordingHeader& header, const std::optional<FrequencyBand>& band) noexcept;
// The heading frequencies of the window's first and last bin (which holds at least one).
FrequencyBand BandOfWindow(const RecordingHeader& header, const RecordingWindow& window) noexcept;

// A span of time in microseconds since the epoch: fromUs <= t < toUs.
struct TimeSpan {
  std::int64_t fromUs = 0;
  std::int64_t toUs = 0;
};
// The span from the earlier of the times of the window's first and last sweep to just after
// the later (clocks may step back), read by position; the window holds at least one sweep.
std::error_code SpanOfWindow(RecordingIndex& index, const RecordingWindow& window, TimeSpan& span);

// The window as a table's window (CsvOptions' minHz, maxHz, fromUs and toUs): its band and span,
// each left unset when it holds all bins, or all sweeps. An empty or outside window is
// std::errc::invalid_argument.
std::error_code SetTableWindow(RecordingIndex& index, const RecordingWindow& window, CsvOptions& table);

// True when the table's band and span are those SetTableWindow gives `window`.
bool HasTableWindow(RecordingIndex& index, const RecordingWindow& window, const CsvOptions& table);

// The window as a table's selection: its sweeps and bins by index (CsvOptions' firstSweep,
// endSweep, firstBin and endBin) in place of a band and a span, which may take sweeps of
// the same times or bins of the same frequencies beside it; each left unset when it holds
// all bins, or all sweeps, so that the whole recording stays the plain table.
void SetTableSelection(RecordingIndex& index, const RecordingWindow& window, CsvOptions& table);

}  // namespace vlk
