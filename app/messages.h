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
#include "conversion/csv_options.h"
#include "conversion/recording_format.h"

namespace vlk {

// The names a run uses for its files in the log and in alerts.
struct ConversionNames {
  std::string inputPath;   // as the user gave it
  std::string outputPath;  // as the user gave it
};

// The seven log texts of an accepted header: six fields and the start text.
// Paths in log texts are shown as DisplayPath shows them.
std::vector<std::string> HeaderLogTexts(const RecordingHeader& header, std::string_view inputPath);

// The log text of a successful run.
std::string SuccessLogText(std::string_view outputPath);

// The log text of a successful run that split its table into files: the first
// and the last file it wrote.
std::string SuccessLogText(std::string_view firstPath, std::string_view lastPath);

// The log text naming one file a split run wrote and its number of lines.
std::string WrittenFileLogText(std::string_view path, std::uint64_t lines);

// Warnings (log texts after the success text) about a converted table that
// holds less than the user may expect: a window that kept nothing. tableName
// names the (first) file of the table; empty for a workbook refused for it.
std::vector<std::string> TableWarnings(const ConversionResult& result, const CsvOptions& options,
                                       std::string_view tableName);

// The warning (a log text) about a file an earlier split run left behind,
// with the name this run would have given its next file.
std::string LeftOverFileWarning(std::string_view leftOver, std::string_view first, std::string_view last);

// The log text after the success text when the input ended inside a record:
// which input, and how many of the record's bytes were there.
std::string CutRecordLogText(std::string_view inputPath, std::uint64_t present, std::uint64_t recordSize);

// The log text after the success text when the input was shorter at its end
// than when it was opened (another program cut it while it was read).
std::string ShrunkInputLogText(std::string_view inputPath, std::uint64_t read, std::uint64_t openedSize);

// The log text of a file used without a lock, its file system having none.
std::string NoLockLogText(std::string_view path);

// The log text of a run the user cancelled: the output holds only part of the
// CSV; a workbook (workbook) was not written at all.
std::string CancelledLogText(std::string_view outputPath, bool workbook = false);

// The log text after the success text of a CSV that does not fit a spreadsheet:
// how many lines and columns were written, and how much a spreadsheet keeps.
std::string SpreadsheetLimitLogText(std::uint64_t lines, std::uint64_t columns);

// The alert of a failed run: which file, and why.
std::string FailureAlertText(const ConversionResult& result, const ConversionNames& names);

// The alert of a run given an empty path for the input or the output.
std::string MissingPathAlertText(ConversionFile file);

// The alert of an output that is a VLK recording, which a CSV never replaces
// (as a run refusing it shows it; for a host that refuses it before the run).
std::string RecordingOutputAlertText(std::string_view outputPath);

// Why a header is refused, for a person: the version found, or how short the file is.
std::string HeaderRefusalReason(ConversionErrc reason, std::uint32_t version, std::uint64_t bytes);

// True for the errors of a refused header (ConversionErrc::BadVersion and ShortHeader).
bool IsHeaderRefusal(const std::error_code& ec) noexcept;

// Why reading a recording failed, for a person, the same in every host: a refused header's
// reason (HeaderRefusalReason of the version read and the bytes the file has), else ErrorText.
std::string ReadFailureReason(const std::error_code& ec, std::uint32_t version, std::uint64_t bytes);

// The text of an alert: string-table text, file and reason, on one line.
std::string AlertText(int messageId, std::string_view path, std::string_view reason);

// Text from outside (a path, a name) as valid UTF-8, the one check every
// printed or JSON name passes: each invalid sequence (a stray byte, a cut
// sequence, an overlong form, a surrogate, a code point above U+10FFFF, a lead
// byte F5..FF) becomes U+FFFD; valid UTF-8 stays as it is.
std::string ValidUtf8(std::string_view text);

// A path (or any text from outside) fit for a one-line message, the one way
// every printed path is shown: C0 and C1 control characters and DEL become
// '?', and each invalid UTF-8 sequence U+FFFD; valid UTF-8 stays as it is.
std::string DisplayPath(std::string_view path);

// Why a picture's size ("--size" of vlk2png, or the fields WIDTHxHEIGHT) is refused: each side 1 to maxSide.
std::string SizeRefusalText(std::string_view size, std::uint32_t maxSide);

// The text of an error for a person: the system's wording, or the conversion's own.
std::string ErrorText(const std::error_code& ec);

// A count with its thousands grouped: "12345678" as "12,345,678".
std::string GroupedNumber(std::uint64_t n);

}  // namespace vlk
