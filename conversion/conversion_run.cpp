#include "conversion/conversion_run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "conversion/amplitude_text.h"
#include "conversion/csv_writer.h"
#include "conversion/recording_format.h"

namespace vlk {
namespace {

using detail::CsvWriter;
using detail::IsStop;

constexpr std::string_view kHeadingStart = "Secnds since EPOCH,Microseconds,";

char* PutUnsigned(char* p, std::uint32_t value) { return std::to_chars(p, p + 10, value).ptr; }
char* PutUnsigned(char* p, std::uint64_t value) { return std::to_chars(p, p + 20, value).ptr; }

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

namespace detail {

bool ReadAcceptedHeader(ByteSource& in, ConversionEvents& events, ConversionResult& result) {
  const HeaderRead read = ReadHeader(in);
  result.bytesRead = read.bytes;
  result.header = read.header;
  if (!read.error) return true;
  const bool refused = read.error.category() == ConversionCategory();
  const ConversionStatus status = IsStop(read.error) ? ConversionStatus::Stopped
                                  : refused          ? ConversionStatus::BadVersion
                                                     : ConversionStatus::ReadFailed;
  result = Fail(events, result, status, read.error);
  return false;
}

ConversionResult Fail(ConversionEvents& events, ConversionResult result, ConversionStatus status,
                      std::error_code error) {
  result.status = status;
  result.error = error;
  events.Finished(result);
  return result;
}

ConversionResult EndRun(ConversionEvents& events, ConversionResult result, std::error_code readError,
                        std::error_code writeError, bool stopped) {
  // A read or write that gave up for a stop request is a stop, not a failure.
  if (readError && !IsStop(readError)) return Fail(events, result, ConversionStatus::ReadFailed, readError);
  if (writeError && !IsStop(writeError)) return Fail(events, result, ConversionStatus::WriteFailed, writeError);
  stopped = stopped || IsStop(readError) || IsStop(writeError);
  result.status = stopped ? ConversionStatus::Stopped : ConversionStatus::Converted;
  events.Finished(result);
  return result;
}

ConversionResult WritePlainTable(ByteSource& in, ByteSink& out, ConversionEvents& events,
                                 ConversionResult result) {
  std::error_code ec;
  const RecordingHeader& header = result.header;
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
      if (got >= kTimeStampSize) ++result.sweepsKept;
      break;
    }
    p = PutUnsigned(p, ReadBigEndian(record.data(), 4));
    *p++ = ',';
    p = PutUnsigned(p, ReadBigEndian(record.data() + 4, 4));
    *p++ = ',';
    p = detail::PutCells(p, record.data() + kTimeStampSize, binCount, table);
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
  result.sweepsKept += result.sweeps;
  result.binsKept = binCount;

  std::error_code writeError = writer.Flush();
  const std::error_code finishError = out.Finish();
  if (!writeError) writeError = finishError;
  result.bytesWritten = writer.Written();
  return EndRun(events, result, ec, writeError, stopped);
}

}  // namespace detail

ConversionResult ConvertStream(ByteSource& in, ByteSink& out, ConversionEvents& events) {
  ConversionResult result;
  if (!detail::ReadAcceptedHeader(in, events, result)) return result;
  // Only now may the output lose what it held.
  if (auto startError = out.Start()) {
    return detail::Fail(events, result, ConversionStatus::WriteFailed, startError);
  }
  result.outputStarted = true;
  events.HeaderAccepted(result.header);
  return detail::WritePlainTable(in, out, events, result);
}

}  // namespace vlk
