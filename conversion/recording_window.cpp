/*
 * Converts between a rectangle of sweep and bin indexes and the bounds that table options hold.
 * Bands follow from the header by arithmetic, whereas time spans need stamps read through
 * RecordingIndex and can therefore fail. SetTableWindow writes bounds in Hz and microseconds,
 * HasTableWindow derives the same bounds again to compare them, and SetTableSelection writes plain
 * indexes instead.
 */
#include "conversion/recording_window.h"

#include <algorithm>

namespace vlk {

RecordingWindow WindowOfBand(const RecordingHeader& header, std::uint64_t minHz, std::uint64_t maxHz,
                             std::uint64_t sweeps) noexcept {
  RecordingWindow window{0, sweeps, 0, 0};
  while (window.firstBin < header.binCount && header.ColumnFrequency(window.firstBin) < minHz) ++window.firstBin;
  // Stopping at the first bin above maxHz is enough because frequencies never fall. With an offset
  // of 100 kHz and a spacing of 500 Hz, the band 100400 to 101000 skips bin 0 and keeps bins 1 and
  // 2. A band between two bins ends with bins at 0.
  while (window.firstBin + window.bins < header.binCount &&
         header.ColumnFrequency(window.firstBin + window.bins) <= maxHz) {
    ++window.bins;
  }
  return window;
}

RecordingWindow BinsOfBand(const RecordingHeader& header, const std::optional<FrequencyBand>& band) noexcept {
  // Both branches leave sweeps at 0: the result describes bins only.
  return band ? WindowOfBand(header, band->minHz, band->maxHz) : RecordingWindow{0, 0, 0, header.binCount};
}

FrequencyBand BandOfWindow(const RecordingHeader& header, const RecordingWindow& window) noexcept {
  return {header.ColumnFrequency(window.firstBin), header.ColumnFrequency(window.firstBin + window.bins - 1)};
}

std::error_code SpanOfWindow(RecordingIndex& index, const RecordingWindow& window, TimeSpan& span) {
  SweepTime first, last;
  if (auto ec = index.ReadTime(window.firstSweep, first)) return ec;
  if (auto ec = index.ReadTime(window.firstSweep + window.sweeps - 1, last)) return ec;
  const std::int64_t a = SweepTimeUs(first), b = SweepTimeUs(last);
  // The end is exclusive, hence the added microsecond: stamps of 5000000 and 3000000 give 3000000
  // to 5000001. Sweeps between the two are not looked at.
  span = {std::min(a, b), std::max(a, b) + 1};
  return {};
}

bool HasTableWindow(RecordingIndex& index, const RecordingWindow& window, const CsvOptions& table) {
  CsvOptions given;
  // A window that is refused, or whose stamps cannot be read, counts as no match.
  if (SetTableWindow(index, window, given)) return false;
  return table.minHz == given.minHz && table.maxHz == given.maxHz && table.fromUs == given.fromUs &&
         table.toUs == given.toUs;
}

void SetTableSelection(RecordingIndex& index, const RecordingWindow& window, CsvOptions& table) {
  // Default options supply the unset values, so an earlier band or span does not keep narrowing
  // the table beside the indexes.
  const CsvOptions all;
  table.minHz = all.minHz;
  table.maxHz = all.maxHz;
  table.fromUs = all.fromUs;
  table.toUs = all.toUs;
  if (window.bins < index.Header().header.binCount) {
    table.firstBin = window.firstBin;
    table.endBin = window.firstBin + window.bins;
  }
  if (window.sweeps < index.SweepCount()) {
    table.firstSweep = window.firstSweep;
    table.endSweep = window.firstSweep + window.sweeps;
  }
}

std::error_code SetTableWindow(RecordingIndex& index, const RecordingWindow& window, CsvOptions& table) {
  const RecordingHeader& header = index.Header().header;
  // The bin sum is widened to 64 bits because in 32 bits it could wrap to a small number and pass.
  if (window.bins == 0 || window.sweeps == 0 || std::uint64_t{window.firstBin} + window.bins > header.binCount ||
      window.firstSweep + window.sweeps > index.SweepCount()) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  if (window.bins < header.binCount) {
    const FrequencyBand band = BandOfWindow(header, window);
    table.minHz = band.minHz;
    table.maxHz = band.maxHz;
  }
  // Stamps are read only when some sweeps are left out; a window of all sweeps costs no read here.
  if (window.sweeps < index.SweepCount()) {
    TimeSpan span;
    if (auto ec = SpanOfWindow(index, window, span)) return ec;
    table.fromUs = span.fromUs;
    table.toUs = span.toUs;
  }
  return {};
}

}  // namespace vlk
