// Conversions on files as the programs run them: opening and locking the
// input, the output through the output policy, converting with the texts of
// text_reporter.h, closing; and --info on a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "app/text_reporter.h"
#include "conversion/conversion_run.h"
#include "conversion/csv_options.h"
#include "conversion/recording_info.h"

namespace vlk {

namespace platform {
class FileReader;
}

// Options of a run on files.
struct RunOptions {
  bool dashIsStandardStream = false;                // "-" names standard input or output
  std::size_t bufferSize = 256 * 1024;              // size of each file buffer
  CsvOptions table{};                               // the table to write (the plain one by default)
  // 0: one output file; else the table goes into NAME-001.csv, NAME-002.csv, ...
  // of at most this many data lines each (see split_output.h), all named in the log.
  std::uint64_t rowsPerFile = 0;
  // When set, the input must be this very file (the recording a viewer shows), else the run
  // is refused before any output is made (ConversionErrc::InputReplaced).
  const platform::FileReader* sameInputAs = nullptr;
  // Each output is synced to the disk before it is closed: a success then
  // means the CSV is on the disk, not only handed to the system (--sync).
  bool sync = false;
  // An Excel workbook (workbook_output.h) instead of CSV: written whole through
  // a temporary file, its sheets of at most rowsPerFile data lines (0: as many as a sheet holds).
  bool workbook = false;
};

// True when path names an Excel workbook: it ends in ".xlsx", in any case.
bool IsWorkbookPath(const std::string& path);

// What the runs of one batch share (the inputs of a command line, the runs of
// a dialog): a file system without locks is said once, not for every file.
class RunSession {
 public:
  // Warns through host that path is used without a lock, the first time only.
  void NoteMissingLock(ConversionHost& host, const std::string& path);

 private:
  bool m_saidNoLock = false;
};

// The whole run on files: opens the input (shared lock), opens the output
// through the output policy (output_policy.h: refused when it is the input or
// holds a recording; created under an exclusive lock, emptied only once the
// header is accepted; taken back when the run made it and never wrote it),
// converts, closes both. An empty path is refused before anything is opened.
// After the success text the log warns when the CSV does not fit a
// spreadsheet. A workbook is written whole, through a temporary file that
// takes the output's place only once the run has converted to its end. A table cut into files (rowsPerFile, table.binsPerPart) creates
// each of them, with the same checks, once the header is accepted; its output
// path names the table and is never written. Without a session the run is a
// batch of its own.
ConversionResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                               ConversionHost& host, const RunOptions& options = {},
                               RunSession* session = nullptr);

// What a recording file holds, without converting it: by position for a
// regular file, read through otherwise (asking host->Continue now and then);
// with timeline, every file is read through for the breaks of its time axis.
std::error_code ReadRecordingInfo(platform::FileReader& file, RecordingInfo& info,
                                  ConversionHost* host = nullptr, bool timeline = false);

// The plain CSV a recording would become, as known before converting it.
struct PlainCsvForecast {
  CsvExtent extent;        // lines and columns, exact
  std::uint64_t bytes = 0;  // its size, as of 64 sweeps from all over the recording converted
};

// The forecast for a recording file (a few dozen reads, whatever its size);
// nullopt when it cannot be read as one (the run then says why).
std::optional<PlainCsvForecast> ForecastPlainCsv(const std::string& inputPath);

// A CSV worth a question before it is written: beyond a spreadsheet's sheet
// (ExceedsSpreadsheet: over 1,048,576 lines or 16,384 columns) or over 1 GiB.
inline constexpr std::uint64_t kLargeCsvBytes = std::uint64_t{1} << 30;
bool IsLargeCsv(const PlainCsvForecast& forecast) noexcept;

// The alert text for a recording path that is not an existing regular file (a
// missing file, a folder, a device or FIFO: notRegular is then the reason);
// empty for a regular file.
std::string RegularFileProblem(const std::string& path, const std::string& notRegular);

// The alert text of a failed --info on input.
std::string InfoFailureText(const std::string& input, const std::error_code& ec,
                            const RecordingInfo& info);

}  // namespace vlk
