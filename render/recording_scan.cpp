#include "render/recording_scan.h"

#include <algorithm>
#include <span>
#include <vector>

#include "conversion/sweep_reader.h"

namespace vlk::render {

std::uint64_t SweepsInSize(const RecordingHeader& header, std::uint64_t size) noexcept {
  if (size < kHeaderSize) return 0;
  const std::uint64_t body = size - kHeaderSize, record = header.RecordSize();
  return body / record + (body % record > kTimeStampSize ? 1 : 0);
}

BandBins BinsInBand(const RecordingHeader& header, const CsvOptions& window) noexcept {
  // Heading frequencies grow with the bin (or are all equal): the band is one run of bins.
  BandBins band;
  while (band.first < header.binCount && header.ColumnFrequency(band.first) < window.minHz) ++band.first;
  while (band.first + band.count < header.binCount && header.ColumnFrequency(band.first + band.count) <= window.maxHz) {
    ++band.count;
  }
  return band;
}

namespace {

bool InSpan(std::int64_t t, const CsvOptions& window) noexcept { return t >= window.fromUs && t < window.toUs; }

// Bins of the band among the first `present` bins of a sweep.
std::uint32_t PresentInBand(const BandBins& band, std::size_t present) noexcept {
  return present <= band.first ? 0 : static_cast<std::uint32_t>(std::min<std::size_t>(present - band.first, band.count));
}

}  // namespace

std::error_code CountSweepsInSpan(RecordingIndex& index, const CsvOptions& window, std::uint64_t& count) {
  count = 0;
  if (index.Header().error) return index.Header().error;
  SweepTime time;
  for (std::uint64_t i = 0; i < index.SweepCount(); ++i) {
    if (const std::error_code ec = index.ReadTime(i, time)) return ec;
    if (InSpan(SweepTimeUs(time), window)) ++count;
  }
  if (index.CutBytes() > kTimeStampSize) {
    std::vector<unsigned char> cut(static_cast<std::size_t>(index.CutBytes()));  // less than one record
    if (const std::error_code ec = index.ReadCutSweep(cut)) return ec;
    const BandBins band = BinsInBand(index.Header().header, window);
    if (InSpan(SweepTimeUs(DecodeSweepTime(cut.data())), window) &&
        PresentInBand(band, cut.size() - kTimeStampSize) > 0) {
      ++count;
    }
  }
  return {};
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

  const CsvOptions& window = options.window;
  const BandBins band = BinsInBand(header, window);
  scan.firstBin = band.first;
  std::optional<std::uint64_t> expected;
  if (window.HasTimeWindow()) {
    expected = options.windowSweeps;
  } else if (options.inputSize) {
    expected = SweepsInSize(header, *options.inputSize);
    // A cut last sweep without a bin of the band is left out.
    const std::uint64_t size = std::max<std::uint64_t>(*options.inputSize, kHeaderSize);
    const std::uint64_t cut = (size - kHeaderSize) % header.RecordSize();
    if (cut > kTimeStampSize && PresentInBand(band, static_cast<std::size_t>(cut - kTimeStampSize)) == 0) --*expected;
  }
  SweepGrid grid(scan.scale, options.reduction, band.count, options.width, options.height, expected);

  const std::size_t bins = header.binCount;
  std::vector<std::uint8_t> ranks(scan.scale.RanksAreRaw() ? 0 : band.count);
  // Folds the band of a sweep in the span; false when it is left out.
  const auto fold = [&](const unsigned char* record, std::size_t present) {
    const std::int64_t time = SweepTimeUs(DecodeSweepTime(record));
    const std::uint32_t inBand = PresentInBand(band, present);
    // A cut sweep without a bin of the band is not in the cut recording.
    if (!InSpan(time, window) || (present < bins && inBand == 0)) return false;
    const std::uint8_t* r = record + kTimeStampSize + band.first;
    if (!ranks.empty()) {
      scan.scale.ToRanks(r, ranks.data(), inBand);
      r = ranks.data();
    }
    grid.Add(r, inBand, time);
    return true;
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
  if (cut.size() > kTimeStampSize) {
    if (fold(cut.data(), cut.size() - kTimeStampSize)) {
      scan.lastSweepCut = PresentInBand(band, cut.size() - kTimeStampSize) < band.count;
    }
  } else {
    scan.lastSweepCut = !cut.empty();
  }
  scan.waterfall = grid.Finish();
  return scan;
}

}  // namespace vlk::render
