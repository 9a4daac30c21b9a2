#include "conversion/recording_info.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/utc_time.h"

namespace vlk {
namespace {

SweepTime StampOf(const unsigned char* bytes) noexcept {
  return {ReadBigEndian(bytes, 4), ReadBigEndian(bytes + 4, 4)};
}

// Serves a random-access source from its start, front to back.
class FromStart final : public ByteSource {
 public:
  explicit FromStart(RandomAccessSource& source) : m_source(source) {}
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override {
    const std::size_t got = m_source.ReadAt(m_position, data, size, ec);
    m_position += got;
    return got;
  }

 private:
  RandomAccessSource& m_source;
  std::uint64_t m_position = 0;
};

// Reads and checks the header as the conversion does; keeps the version of a refused one.
std::error_code TakeHeader(ByteSource& source, RecordingInfo& info) {
  const HeaderRead read = ReadHeader(source);
  info.header = read.header;
  info.fileSize = read.bytes;
  return read.error;
}

std::error_code ReadByPosition(RandomAccessSource& file, RecordingInfo& info) {
  FromStart start(file);
  const std::error_code bad = TakeHeader(start, info);
  const std::uint64_t size = file.Size();
  if (bad && bad.category() != ConversionCategory()) return bad;
  info.fileSize = size;
  if (bad) return bad;

  const std::uint64_t recordSize = info.header.RecordSize();
  const std::uint64_t body = size > kHeaderSize ? size - kHeaderSize : 0;
  info.sweeps = body / recordSize;
  info.cutBytes = body % recordSize;
  info.lastRecordCut = info.cutBytes != 0;
  if (info.sweeps == 0) return {};
  std::error_code ec;
  std::array<unsigned char, kTimeStampSize> stamp{};
  for (const auto& [index, target] : {std::pair{std::uint64_t{0}, &info.firstSweep},
                                      std::pair{info.sweeps - 1, &info.lastSweep}}) {
    if (file.ReadAt(kHeaderSize + index * recordSize, stamp.data(), stamp.size(), ec) != stamp.size()) {
      // The file shrank under us: report what it holds now rather than guess.
      return ec ? ec : std::make_error_code(std::errc::io_error);
    }
    *target = StampOf(stamp.data());
  }
  return {};
}

std::error_code ReadThrough(ByteSource& file, RecordingInfo& info, const KeepGoing& keepGoing) {
  if (auto bad = TakeHeader(file, info)) return bad;
  std::error_code ec;

  const std::uint64_t recordSize = info.header.RecordSize();
  std::array<unsigned char, kTimeStampSize> stamp{};
  std::uint64_t inRecord = 0;  // bytes of the current record seen so far
  std::uint64_t nextProgress = kProgressStep;
  std::vector<unsigned char> chunk(1u << 20);
  for (;;) {
    const std::size_t n = file.Read(chunk.data(), chunk.size(), ec);
    if (ec) return ec;
    if (n == 0) break;
    info.fileSize += n;
    std::size_t pos = 0;
    while (pos < n) {
      std::size_t take;
      if (inRecord < kTimeStampSize) {
        take = std::min<std::size_t>(kTimeStampSize - static_cast<std::size_t>(inRecord), n - pos);
        std::memcpy(stamp.data() + inRecord, chunk.data() + pos, take);
      } else {
        take = static_cast<std::size_t>(std::min<std::uint64_t>(recordSize - inRecord, n - pos));
      }
      pos += take;
      inRecord += take;
      if (inRecord == recordSize) {
        const SweepTime time = StampOf(stamp.data());
        if (!info.firstSweep) info.firstSweep = time;
        info.lastSweep = time;
        ++info.sweeps;
        inRecord = 0;
      }
    }
    if (keepGoing && info.fileSize >= nextProgress) {
      nextProgress = info.fileSize + kProgressStep;
      if (!keepGoing(info.fileSize)) return std::make_error_code(std::errc::interrupted);
    }
  }
  info.cutBytes = inRecord;
  info.lastRecordCut = inRecord != 0;
  return {};
}

}  // namespace

std::error_code ReadRecordingInfo(ByteSource& source, RecordingInfo& info, const KeepGoing& keepGoing) {
  info = {};
  return ReadThrough(source, info, keepGoing);
}

std::error_code ReadRecordingInfoAt(RandomAccessSource& source, RecordingInfo& info) {
  info = {};
  return ReadByPosition(source, info);
}

CsvExtent PlainCsvExtent(std::uint32_t binCount, std::uint64_t sweeps, std::uint64_t cutBytes) noexcept {
  // A cut record keeps its whole fields: seconds, microseconds, then amplitudes.
  const std::uint64_t cutFields = cutBytes < 4 ? 0 : cutBytes < 8 ? 1 : cutBytes - 6;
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
