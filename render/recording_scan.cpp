#include "render/recording_scan.h"

#include <span>
#include <vector>

#include "conversion/sweep_reader.h"

namespace vlk::render {

std::uint64_t SweepsInSize(const RecordingHeader& header, std::uint64_t size) noexcept {
  if (size < kHeaderSize) return 0;
  const std::uint64_t body = size - kHeaderSize, record = header.RecordSize();
  return body / record + (body % record > kTimeStampSize ? 1 : 0);
}

RecordingScan ScanRecording(ByteSource& source, const ScanOptions& options) {
  RecordingScan scan;
  if (options.reduction == Reduction::Min) {
    scan.error = std::make_error_code(std::errc::invalid_argument);
    return scan;
  }
  SweepReader reader(source, options.inputSize);
  scan.header = reader.ReadHeader();
  scan.bytesRead = scan.header.bytes;
  if ((scan.error = scan.header.error)) return scan;
  const RecordingHeader& header = scan.header.header;
  scan.scale = AmplitudeScale(header.ampOffset, header.ampRes);

  std::optional<std::uint64_t> expected;
  if (options.inputSize) expected = SweepsInSize(header, *options.inputSize);
  SweepGrid grid(scan.scale, options.reduction, header.binCount, options.width, options.height, expected);

  const std::size_t bins = header.binCount;
  std::vector<std::uint8_t> ranks(scan.scale.RanksAreRaw() ? 0 : bins);
  const auto fold = [&](const unsigned char* record, std::size_t present) {
    const std::uint8_t* r = record + kTimeStampSize;
    if (!ranks.empty()) {
      scan.scale.ToRanks(r, ranks.data(), present);
      r = ranks.data();
    }
    grid.Add(r, static_cast<std::uint32_t>(present), SweepTimeUs(DecodeSweepTime(record)));
  };
  while (const unsigned char* record = reader.Next()) fold(record, bins);
  scan.bytesRead = reader.BytesRead();
  if (reader.Status() != SweepReadStatus::End) {
    scan.error = reader.Error();
    return scan;
  }
  // A cut last record: its whole bins are drawn once its time stamp is complete.
  const std::span<const unsigned char> cut = reader.CutSweep();
  scan.cutBytes = cut.size();
  if (cut.size() > kTimeStampSize) fold(cut.data(), cut.size() - kTimeStampSize);
  scan.waterfall = grid.Finish();
  return scan;
}

}  // namespace vlk::render
