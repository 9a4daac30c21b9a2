// Conversions as the programs run them: the core's events made into the log
// texts and alerts of a host, and the runs on files (opening, locking,
// refusing the input as its own output, closing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// What a run on files found once it had opened them.
struct OpenedFiles {
  std::optional<std::uint64_t> inputSize;  // bytes of a regular input; empty for pipes and devices
  bool outputOnErrorTerminal = false;      // the CSV goes to the terminal standard error shows
};

// Where a run reports to: the dialog or the command line.
class ConversionHost {
 public:
  virtual ~ConversionHost() = default;
  // Adds a text at the very end of the log (UTF-8; each text carries its own line ends).
  virtual void AppendLog(const std::string& text) = 0;
  // Shows a failure: one line naming the file and the reason.
  virtual void Alert(const std::string& text) = 0;
  // Adds a log text that warns of something in the data or the files (a cut
  // record, a missing lock); a host that hides the log may still show these.
  virtual void Warn(const std::string& text) { AppendLog(text); }
  // A run on files has opened both files; the conversion follows.
  virtual void FilesOpened(const OpenedFiles& files) { (void)files; }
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

// True when the file at path exists, is a regular file and starts with the
// header bytes of a version 3 recording (00 00 00 03): a CSV must not replace it.
bool HoldsRecording(const std::string& path);

// The whole run on files: opens the input (shared lock), refuses an output that
// is the input or holds a recording, creates the output (exclusive lock,
// emptied only once the header is accepted; taken back when the run made it
// and never wrote it), converts, closes both.
ConversionResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                               ConversionHost& host, const RunOptions& options = {});

// What a recording file holds, without converting it: by position for a
// regular file, read through otherwise (asking host->Continue now and then).
std::error_code ReadRecordingInfo(platform::FileReader& file, RecordingInfo& info,
                                  ConversionHost* host = nullptr);

// The alert text of a failed --info on input.
std::string InfoFailureText(const std::string& input, const std::error_code& ec,
                            const RecordingInfo& info);

}  // namespace vlk
