#include "conversion/conversion_run.h"

#include "conversion/csv_writer.h"

namespace vlk {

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

bool ReadAcceptedHeader(SweepReader& reader, ConversionEvents& events, ConversionResult& result) {
  const HeaderRead& read = reader.ReadHeader();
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

ConversionResult EndRun(ConversionEvents& events, ConversionResult result, const SweepReader& reader,
                        std::error_code writeError, bool writeFailedFirst) {
  result.bytesRead = reader.BytesRead();
  result.sweeps = reader.Sweeps();
  result.cutBytes = reader.CutSweep() ? reader.CutSweep()->bytes : 0;
  result.lastRecordCut = result.cutBytes > 0;
  result.inputShrank = reader.Shrank();
  // A read or write that gave up for a stop request is a stop, not a failure.
  const std::error_code& readError = reader.Error();
  if (writeFailedFirst && writeError && !IsStop(writeError)) {
    return Fail(events, result, ConversionStatus::WriteFailed, writeError);
  }
  if (readError && !IsStop(readError)) return Fail(events, result, ConversionStatus::ReadFailed, readError);
  if (writeError && !IsStop(writeError)) return Fail(events, result, ConversionStatus::WriteFailed, writeError);
  const bool stopped = reader.Status() == SweepReadStatus::Stopped || IsStop(writeError);
  result.status = stopped ? ConversionStatus::Stopped : ConversionStatus::Converted;
  events.Finished(result);
  return result;
}

}  // namespace detail
}  // namespace vlk
