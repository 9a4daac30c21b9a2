// The texts people read: the log texts of a conversion, the alerts and their
// reasons. The one place that turns the core's events into words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "conversion/conversion_error.h"
#include "conversion/conversion_run.h"
#include "conversion/recording_format.h"

namespace vlk {

// The names a run uses for its files in the log and in alerts.
struct ConversionNames {
  std::string inputPath;   // as the user gave it
  std::string outputPath;  // as the user gave it
};

// The seven log texts of an accepted header: six fields and the start text.
std::vector<std::string> HeaderLogTexts(const RecordingHeader& header, std::string_view inputPath);

// The log text of a successful run.
std::string SuccessLogText(std::string_view outputPath);

// The log text after the success text when the input ended inside a record:
// which input, and how many of the record's bytes were there.
std::string CutRecordLogText(std::string_view inputPath, std::uint64_t present, std::uint64_t recordSize);

// The log text after the success text when the input was shorter at its end
// than when it was opened (another program cut it while it was read).
std::string ShrunkInputLogText(std::string_view inputPath, std::uint64_t read, std::uint64_t openedSize);

// The log text of a file used without a lock, its file system having none.
std::string NoLockLogText(std::string_view path);

// The alert of a failed run: which file, and why.
std::string FailureAlertText(const ConversionResult& result, const ConversionNames& names);

// Why a header is refused, for a person: the version found, or how short the file is.
std::string HeaderRefusalReason(ConversionErrc reason, std::uint32_t version, std::uint64_t bytes);

// The text of an alert: string-table text, file and reason, on one line.
std::string AlertText(int messageId, std::string_view path, std::string_view reason);

// A path (or any text from outside) fit for a one-line message, the one way
// every printed path is shown: C0 and C1 control characters and DEL become
// '?', and each invalid UTF-8 sequence U+FFFD; valid UTF-8 stays as it is.
std::string DisplayPath(std::string_view path);

// The text of an error for a person: the system's wording, or the conversion's own.
std::string ErrorText(const std::error_code& ec);

}  // namespace vlk
