#include "render/recording_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vlk::render {
namespace {

// Input is read in pieces of about this size, whole records each.
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;

std::int64_t SweepTime(const unsigned char* record) noexcept {
  // Microseconds are not range-checked in the file: a million or more carries.
  return std::int64_t{ReadBigEndian(record, 4)} * 1000000 + std::int64_t{ReadBigEndian(record + 4, 4)};
}

}  // namespace

std::uint64_t SweepsInSize(const RecordingHeader& header, std::uint64_t size) noexcept {
  if (size < kHeaderSize) return 0;
  const std::uint64_t body = size - kHeaderSize, record = header.RecordSize();
  return body / record + (body % record > kTimeStampSize ? 1 : 0);
}

RecordingScan ScanRecording(ByteSource& source, const ScanOptions& options) {
  RecordingScan scan;
  scan.header = ReadHeader(source);
  scan.bytesRead = scan.header.bytes;
  if ((scan.error = scan.header.error)) return scan;
  const RecordingHeader& header = scan.header.header;
  scan.scale = AmplitudeScale(header.ampOffset, header.ampRes);

  std::optional<std::uint64_t> expected;
  if (options.inputSize) expected = SweepsInSize(header, *options.inputSize);
  SweepGrid grid(scan.scale, options.reduction, header.binCount, options.width, options.height, expected);

  const std::size_t record = header.RecordSize();
  const std::size_t bins = header.binCount;
  std::vector<unsigned char> chunk(std::max<std::size_t>(1, kChunkBytes / record) * record);
  std::vector<std::uint8_t> ranks(scan.scale.RanksAreRaw() ? 0 : bins);
  const auto fold = [&](const unsigned char* data, std::size_t present) {
    const std::uint8_t* r = data + kTimeStampSize;
    if (!ranks.empty()) {
      scan.scale.ToRanks(r, ranks.data(), present);
      r = ranks.data();
    }
    scan.histogram.Add(r, present);
    grid.Add(r, static_cast<std::uint32_t>(present), SweepTime(data));
  };

  std::size_t held = 0;  // bytes of a record begun in the previous piece
  for (;;) {
    const std::size_t wanted = chunk.size() - held;
    std::error_code ec;
    const std::size_t got = source.Read(chunk.data() + held, wanted, ec);
    scan.bytesRead += got;
    if (ec) {
      scan.error = ec;
      return scan;
    }
    const std::size_t filled = held + got;
    const std::size_t whole = filled / record * record;
    for (std::size_t at = 0; at < whole; at += record) fold(chunk.data() + at, bins);
    held = filled - whole;
    if (held > 0) std::memmove(chunk.data(), chunk.data() + whole, held);
    if (got < wanted) break;
  }
  // A cut last record: its whole bins are drawn once its time stamp is complete.
  scan.cutBytes = held;
  if (held > kTimeStampSize) fold(chunk.data(), held - kTimeStampSize);
  scan.waterfall = grid.Finish();
  return scan;
}

}  // namespace vlk::render
