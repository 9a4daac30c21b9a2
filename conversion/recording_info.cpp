#include "conversion/recording_info.h"

#include <algorithm>
#include <utility>

#include "conversion/sweep_reader.h"
#include "conversion/utc_time.h"

namespace vlk {
std::error_code ReadRecordingInfo(ByteSource& source, RecordingInfo& info, const KeepGoing& keepGoing) {
  info = {};
  SweepReader reader(source, std::nullopt, keepGoing);
  const HeaderRead& header = reader.ReadHeader();
  info.header = header.header;
  info.fileSize = header.bytes;
  if (header.error) return header.error;
  TimeSegmentBuilder timeline(false);  // the figures only: a hostile file may break at every sweep
  while (const Sweep* sweep = reader.Next()) {
    if (!info.firstSweep) info.firstSweep = sweep->time;
    info.lastSweep = sweep->time;
    timeline.Add(sweep->time);
  }
  info.fileSize = reader.BytesRead();
  info.sweeps = reader.Sweeps();
  if (reader.Error()) return reader.Error();
  if (reader.Status() == SweepReadStatus::Stopped) return std::make_error_code(std::errc::interrupted);
  info.cutBytes = reader.CutSweep() ? reader.CutSweep()->bytes : 0;
  info.lastRecordCut = info.cutBytes != 0;
  info.timeline = timeline.Summary();
  return {};
}

std::error_code ReadRecordingInfoAt(RandomAccessSource& source, RecordingInfo& info) {
  info = {};
  RecordingIndex index(source);
  const HeaderRead& header = index.Header();
  info.header = header.header;
  info.fileSize = header.bytes;
  if (header.error && header.error.category() != ConversionCategory()) return header.error;
  info.fileSize = index.Size();
  if (header.error) return header.error;

  info.sweeps = index.SweepCount();
  info.cutBytes = index.CutBytes();
  info.lastRecordCut = info.cutBytes != 0;
  if (info.sweeps == 0) return {};
  for (const auto& [i, target] : {std::pair{std::uint64_t{0}, &info.firstSweep},
                                  std::pair{info.sweeps - 1, &info.lastSweep}}) {
    SweepTime time;
    if (auto ec = index.ReadTime(i, time)) return ec;
    *target = time;
  }
  return {};
}

CsvExtent PlainCsvExtent(std::uint32_t binCount, std::uint64_t sweeps, std::uint64_t cutBytes) noexcept {
  // A cut record keeps its whole fields: seconds, microseconds, then amplitudes.
  const RecordPart cut = PartOfRecord(cutBytes);
  const std::uint64_t cutFields = cut.timeFields + cut.bins;
  if (binCount > 0) return {1 + sweeps + (cutFields > 0 ? 1 : 0), std::uint64_t{binCount} + 2};
  // Without bins no record ends its line: they all run together on the second line.
  const std::uint64_t fields = 2 * sweeps + cutFields;
  return {fields > 0 ? 2u : 1u, std::max<std::uint64_t>(2, fields)};
}

CsvExtent PlainCsvExtent(const RecordingInfo& info) noexcept {
  return PlainCsvExtent(info.header.binCount, info.sweeps, info.lastRecordCut ? info.cutBytes : 0);
}

std::string FormatUtcTime(const SweepTime& time) {
  char text[UtcTimeText::kMaxLength];
  UtcTimeText writer('T', true);
  return {text, writer.Put(text, time.seconds, time.microseconds)};
}

}  // namespace vlk
