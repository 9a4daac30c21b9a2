// The conversion run: a VLK recording in, a CSV table out, the header and the
// outcome reported to a host (the dialog or the command line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "conversion/byte_stream.h"
#include "conversion/conversion_error.h"

namespace vlk {

// Input bytes between two calls of ConversionHost::Continue().
inline constexpr std::uint64_t kProgressStep = 4u << 20;

// Where a run reports to.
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

// How a run ended.
enum class ConversionStatus {
  Converted,     // the whole input became CSV
  InputFailed,   // the input could not be opened
  OutputFailed,  // the output could not be created (or is the input itself)
  BadVersion,    // not a version 3 recording, or its header is cut short
  ReadFailed,    // reading the input failed part way
  WriteFailed,   // writing or closing the output failed
  Stopped,       // the host asked to stop; the output holds what was converted
};

// What a run did.
struct ConversionResult {
  ConversionStatus status = ConversionStatus::Converted;  // how it ended
  std::error_code error;            // why, when it did not convert
  std::uint64_t bytesRead = 0;      // input bytes consumed, header included
  std::uint64_t bytesWritten = 0;   // CSV bytes handed to the output
  std::uint64_t sweeps = 0;         // whole sweep records converted
  bool lastRecordCut = false;       // the input ended inside a record

  // True when the recording was converted to its end.
  bool Succeeded() const noexcept { return status == ConversionStatus::Converted; }
};

// The names the run uses for its files in the log and in alerts.
struct ConversionNames {
  std::string inputPath;   // as the user gave it
  std::string outputPath;  // as the user gave it
};

// Converts a recording, from its header on, into CSV: checks the version, logs
// the header, writes the heading and one line per sweep, logs the success.
ConversionResult ConvertRecording(ByteSource& in, ByteSink& out, const ConversionNames& names,
                                  ConversionHost& host);

// Options of a run on files.
struct RunOptions {
  bool dashIsStandardStream = false;       // "-" names standard input or output
  std::size_t bufferSize = 256 * 1024;     // size of each file buffer
};

// The whole run on files: opens the input, creates the output (without sharing,
// emptied only once the header is accepted), converts, closes both.
ConversionResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                               ConversionHost& host, const RunOptions& options = {});

// Why a header is refused, for a person: the version found, or how short the file is.
std::string HeaderRefusalReason(ConversionErrc reason, std::uint32_t version, std::uint64_t bytes);

// The text of an alert: string-table text, file and reason, on one line.
std::string AlertText(int messageId, std::string_view path, std::string_view reason);

// A path fit for a one-line message: control characters become '?'.
std::string DisplayPath(std::string_view path);

}  // namespace vlk

