#include "app/selection.h"

#include <algorithm>
#include <vector>

#include "conversion/amplitude_text.h"
#include "conversion/utc_time.h"

namespace vlk {

std::error_code SetWindowArguments(RecordingIndex& index, const RecordingWindow& window, TableArguments& args) {
  CsvOptions table;
  if (auto ec = SetTableWindow(index, window, table)) return ec;
  if (window.bins < index.Header().header.binCount) {
    args.fmin = std::to_string(table.minHz);
    args.fmax = std::to_string(table.maxHz);
  }
  if (window.sweeps < index.SweepCount()) {
    args.from = UtcText(table.fromUs);
    args.to = UtcText(table.toUs);
  }
  return {};
}

std::error_code WindowText(RecordingIndex& index, const RecordingWindow& window, std::string& text) {
  const RecordingHeader& header = index.Header().header;
  if (std::uint64_t{window.firstBin} + window.bins > header.binCount ||
      window.firstSweep + window.sweeps > index.SweepCount()) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  text = "Time (UTC)";
  for (std::uint32_t b = 0; b < window.bins; ++b) {
    text += '\t';
    text += std::to_string(header.ColumnFrequency(window.firstBin + b));
  }
  text += "\n";
  const AmplitudeTable amplitudes(header.ampOffset, header.ampRes);
  UtcTimeText times(' ', false);
  std::vector<unsigned char> record(index.RecordSize());
  char time[UtcTimeText::kMaxLength];
  for (std::uint64_t s = window.firstSweep; s < window.firstSweep + window.sweeps; ++s) {
    Sweep sweep;
    if (auto ec = index.ReadSweep(s, record, sweep)) return ec;
    text.append(time, times.Put(time, sweep.time.seconds, sweep.time.microseconds));
    for (std::uint32_t b = 0; b < window.bins; ++b) {
      const std::uint8_t raw = sweep.ranks[window.firstBin + b];
      text += '\t';
      text += amplitudes.Text(raw);
    }
    text += '\n';
  }
  return {};
}

}  // namespace vlk
