// What a conversion run reports: the accepted header and the outcome as events
// (the application makes texts of them), and the result. The run itself is
// ConvertStream (csv_table.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <system_error>

#include "conversion/byte_stream.h"
#include "conversion/conversion_error.h"
#include "conversion/recording_format.h"
#include "conversion/sweep_reader.h"

namespace vlk {

// How a run ended.
enum class ConversionStatus {
  Converted,     // the whole input became CSV
  InputFailed,   // the input could not be opened
  OutputFailed,  // the output could not be created (or is the input itself)
  BadVersion,    // not a version 3 recording, or its header is cut short
  ReadFailed,    // reading the input failed part way
  WriteFailed,   // writing or closing the output failed
  Stopped,       // the host asked to stop, or a read or write gave up for a stop
                 // request (std::errc::operation_canceled); the output holds the
                 // whole lines converted so far
};

// The two files of a run.
enum class ConversionFile { None, Input, Output };

// What a run did.
struct ConversionResult {
  ConversionStatus status = ConversionStatus::Converted;  // how it ended
  std::error_code error;            // why, when it did not convert
  std::uint64_t bytesRead = 0;      // input bytes consumed, header included
  std::uint64_t bytesWritten = 0;   // CSV bytes handed to the output
  std::uint64_t sweeps = 0;         // whole sweep records converted
  bool lastRecordCut = false;       // the input ended inside a record
  std::uint64_t cutBytes = 0;       // bytes of that last record that were there
  bool inputShrank = false;         // the input ended before the size it had when opened (SizeWhenOpened)
  bool outputStarted = false;       // the header was accepted and the output emptied for the CSV
  bool outputLineCut = false;       // the output ends inside a line (a reader that stopped reading after a stop)
  std::uint64_t sweepsKept = 0;     // sweeps in the table (a cut one counts once its time stamp is whole)
  std::uint32_t binsKept = 0;       // bins in the table
  // A chosen table (CsvOptions) other than the plain one: the lines after the
  // heading and the columns of its widest part; both 0 for the plain table.
  std::uint64_t tableLines = 0;
  std::uint64_t tableColumns = 0;
  RecordingHeader header;           // as read (only fileVersion when the version was refused)

  // The file a failed run names: the input for InputFailed, ReadFailed and
  // BadVersion, the output for OutputFailed and WriteFailed.
  ConversionFile FailedFile() const noexcept;

  // True when the recording was converted to its end.
  bool Succeeded() const noexcept { return status == ConversionStatus::Converted; }
};

// Where a run reports what happens; hosts make texts of these events.
class ConversionEvents {
 public:
  virtual ~ConversionEvents() = default;
  // The header has been read and accepted and the output emptied; the CSV follows.
  virtual void HeaderAccepted(const RecordingHeader& header) = 0;
  // The run has ended and the output is closed; result.status says how.
  virtual void Finished(const ConversionResult& result) = 0;
  // Asked every kProgressStep input bytes with the bytes read so far; false stops the run.
  virtual bool Continue(std::uint64_t bytesRead) {
    (void)bytesRead;
    return true;
  }
};

}  // namespace vlk
