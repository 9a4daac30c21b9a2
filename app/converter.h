// Conversions as the programs run them: the core's events made into the log
// texts and alerts of a host, and the runs on files (opening, locking,
// refusing the input as its own output, closing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "app/messages.h"
#include "conversion/byte_stream.h"
#include "conversion/conversion_run.h"
#include "conversion/recording_info.h"

namespace vlk {

namespace platform {
class FileReader;
}

// Where a run reports to: the dialog or the command line.
class ConversionHost {
 public:
  virtual ~ConversionHost() = default;
  // Adds a text at the very end of the log (UTF-8; each text carries its own line ends).
  virtual void AppendLog(const std::string& text) = 0;
  // Shows a failure: one line naming the file and the reason.
  virtual void Alert(const std::string& text) = 0;
  // Called every kProgressStep input bytes with the bytes read so far; false stops the run.
  virtual bool Continue(std::uint64_t bytesRead) {
    (void)bytesRead;
    return true;
  }
};

// Converts a recording from a source into a sink and reports to the host: the
// header and the start in the log, the success text once the output is closed,
// or one alert naming the file and the reason.
ConversionResult ConvertRecording(ByteSource& in, ByteSink& out, const ConversionNames& names,
                                  ConversionHost& host);

// Options of a run on files.
struct RunOptions {
  bool dashIsStandardStream = false;                // "-" names standard input or output
  std::size_t bufferSize = 256 * 1024;              // size of each file buffer
};

// The whole run on files: refuses an empty path, opens the input, creates the
// output (without sharing, emptied only once the header is accepted), converts,
// closes both. After the success text the log warns when the CSV does not fit
// a spreadsheet.
ConversionResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                               ConversionHost& host, const RunOptions& options = {});

// True when the file at path exists, is a regular file and starts with the
// version 3 header bytes 00 00 00 03: a recording no CSV may replace.
bool HoldsRecording(const std::string& path);

// Lines and columns of a CSV as a spreadsheet counts them.
struct CsvExtent {
  std::uint64_t lines = 0;    // the heading and each line after it, ended or not
  std::uint64_t columns = 0;  // fields of the widest line
};

// The extent of the CSV a run wrote.
CsvExtent WrittenExtent(const ConversionResult& result);

// What a recording file holds, without converting it: by position for a
// regular file, read through otherwise (asking host->Continue now and then).
std::error_code ReadRecordingInfo(platform::FileReader& file, RecordingInfo& info,
                                  ConversionHost* host = nullptr);

// The alert text of a failed --info on input.
std::string InfoFailureText(const std::string& input, const std::error_code& ec,
                            const RecordingInfo& info);

}  // namespace vlk
