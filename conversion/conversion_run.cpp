#include "conversion/conversion_run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "conversion/amplitude_text.h"
#include "conversion/recording_format.h"

namespace vlk {
namespace {

constexpr std::string_view kHeadingStart = "Secnds since EPOCH,Microseconds,";

// Gathers CSV text into large chunks, so the sink sees few, big writes.
class CsvWriter {
 public:
  CsvWriter(ByteSink& sink, std::size_t longestPiece)
      : m_sink(sink),
        m_reserve(longestPiece),
        m_size(std::max<std::size_t>(1u << 20, 2 * longestPiece)),
        // Not zeroed: a small conversion touches only the pages it fills.
        m_buffer(std::make_unique_for_overwrite<char[]>(m_size)) {}

  // Room for one piece of at most longestPiece bytes.
  char* Reserve() {
    if (m_size - m_used < m_reserve) Flush();
    return m_buffer.get() + m_used;
  }
  // The piece ends at end.
  void Commit(char* end) { m_used = static_cast<std::size_t>(end - m_buffer.get()); }

  std::error_code Flush() {
    if (m_used && !m_error) {
      m_error = m_sink.Write(m_buffer.get(), m_used);
      if (!m_error) m_written += m_used;
    }
    m_used = 0;
    return m_error;
  }
  const std::error_code& Error() const noexcept { return m_error; }
  std::uint64_t Written() const noexcept { return m_written; }

 private:
  ByteSink& m_sink;
  std::size_t m_reserve;
  std::size_t m_size;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_used = 0;
  std::error_code m_error;
  std::uint64_t m_written = 0;
};

char* PutUnsigned(char* p, std::uint32_t value) { return std::to_chars(p, p + 10, value).ptr; }
char* PutUnsigned(char* p, std::uint64_t value) { return std::to_chars(p, p + 20, value).ptr; }

// A read or write that gave up because a stop was requested.
bool IsStop(const std::error_code& ec) noexcept { return ec == std::errc::operation_canceled; }

// Writes what a record cut short by the end of the input holds: each whole
// field, each followed by ",", and no line end.
char* PutCutRecord(char* p, const unsigned char* record, std::size_t got, const AmplitudeTable& table) {
  if (got < 4) return p;
  p = PutUnsigned(p, ReadBigEndian(record, 4));
  *p++ = ',';
  if (got < 8) return p;
  p = PutUnsigned(p, ReadBigEndian(record + 4, 4));
  *p++ = ',';
  for (std::size_t i = kTimeStampSize; i < got; ++i) {
    const std::string_view text = table.Text(record[i]);
    p = std::copy(text.begin(), text.end(), p);
    *p++ = ',';
  }
  return p;
}

// Ends a run that failed or was stopped early: one event, then the result.
ConversionResult Fail(ConversionEvents& events, ConversionResult result, ConversionStatus status,
                      std::error_code error) {
  result.status = status;
  result.error = error;
  events.Finished(result);
  return result;
}

}  // namespace

ConversionFile ConversionResult::FailedFile() const noexcept {
  switch (status) {
    case ConversionStatus::InputFailed:
    case ConversionStatus::ReadFailed:
    case ConversionStatus::BadVersion:
      return ConversionFile::Input;
    case ConversionStatus::OutputFailed:
    case ConversionStatus::WriteFailed:
      return ConversionFile::Output;
    case ConversionStatus::Converted:
    case ConversionStatus::Stopped:
      break;
  }
  return ConversionFile::None;
}

ConversionResult ConvertStream(ByteSource& in, ByteSink& out, ConversionEvents& events) {
  ConversionResult result;
  std::error_code ec;

  const HeaderRead read = ReadHeader(in);
  result.bytesRead = read.bytes;
  result.header = read.header;
  if (IsStop(read.error)) return Fail(events, result, ConversionStatus::Stopped, read.error);
  if (read.error) {
    const bool refused = read.error.category() == ConversionCategory();
    return Fail(events, result, refused ? ConversionStatus::BadVersion : ConversionStatus::ReadFailed,
                read.error);
  }
  const RecordingHeader& header = read.header;

  // Only now may the output lose what it held.
  if (auto startError = out.Start()) {
    return Fail(events, result, ConversionStatus::WriteFailed, startError);
  }
  result.outputStarted = true;
  events.HeaderAccepted(header);

  const std::uint32_t binCount = header.binCount;
  const AmplitudeTable table(header.ampOffset, header.ampRes);
  // Longest line: two 10-digit time fields, N cells of at most 13 chars, each
  // with its separator, CR LF; plus a slot's width, as cells are copied whole
  // slots. It also holds any heading cell (15 digits and ",").
  const std::size_t longestLine =
      2 * 11 + binCount * (kMaxAmplitudeText + 1) + 2 + AmplitudeTable::kSlot;
  CsvWriter writer(out, longestLine);

  char* p = writer.Reserve();
  p = std::copy(kHeadingStart.begin(), kHeadingStart.end(), p);
  writer.Commit(p);
  for (std::uint32_t i = 0; i < binCount; ++i) {
    p = writer.Reserve();
    p = PutUnsigned(p, header.ColumnFrequency(i));
    if (i + 1 != binCount) *p++ = ',';
    writer.Commit(p);
  }
  p = writer.Reserve();
  *p++ = '\r';
  *p++ = '\n';
  writer.Commit(p);

  const std::size_t recordSize = header.RecordSize();
  std::vector<unsigned char> record(recordSize);
  std::uint64_t nextProgress = kProgressStep;
  bool stopped = false;
  while (!writer.Error()) {
    const std::size_t got = in.Read(record.data(), recordSize, ec);
    result.bytesRead += got;
    p = writer.Reserve();
    if (IsStop(ec)) {
      stopped = true;  // the record is not cut, only unread: the CSV ends at its last line end
      break;
    }
    if (got < recordSize) {
      // The end of the input (or a read error): keep every whole field before it.
      writer.Commit(PutCutRecord(p, record.data(), got, table));
      result.lastRecordCut = got > 0;
      result.cutBytes = got;
      break;
    }
    p = PutUnsigned(p, ReadBigEndian(record.data(), 4));
    *p++ = ',';
    p = PutUnsigned(p, ReadBigEndian(record.data() + 4, 4));
    *p++ = ',';
    for (std::size_t i = kTimeStampSize; i < recordSize; ++i) {
      // One fixed-size copy of the slot (text and ",") beats copying exactly the text.
      std::memcpy(p, table.Slot(record[i]), AmplitudeTable::kSlot);
      p += table.Length(record[i]) + 1;
    }
    if (binCount > 0) {
      p[-1] = '\r';
      *p++ = '\n';
    }
    writer.Commit(p);
    ++result.sweeps;
    if (result.bytesRead >= nextProgress) {
      nextProgress = result.bytesRead + kProgressStep;
      if (!events.Continue(result.bytesRead)) {
        stopped = true;
        break;
      }
    }
  }

  std::error_code writeError = writer.Flush();
  const std::error_code finishError = out.Finish();
  if (!writeError) writeError = finishError;
  result.bytesWritten = writer.Written();
  if (ec && !IsStop(ec)) return Fail(events, result, ConversionStatus::ReadFailed, ec);
  if (writeError && !IsStop(writeError)) return Fail(events, result, ConversionStatus::WriteFailed, writeError);
  stopped = stopped || IsStop(ec) || IsStop(writeError);
  result.status = stopped ? ConversionStatus::Stopped : ConversionStatus::Converted;
  events.Finished(result);
  return result;
}

}  // namespace vlk
