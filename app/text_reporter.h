// The conversion's events as texts: the host a run reports to, and the
// reporter that turns the core's events into the host's log texts, warnings
// and alerts (the words themselves are in messages.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "app/messages.h"
#include "conversion/byte_stream.h"
#include "conversion/conversion_run.h"
#include "conversion/csv_options.h"
#include "conversion/recording_info.h"

namespace vlk {

class SplitFileOutput;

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
  // record, a missing lock, a window that kept nothing); a host that hides the
  // log may still show these.
  virtual void Warn(const std::string& text) { AppendLog(text); }
  // A run on files has opened both files (a split run: its input); the conversion follows.
  virtual void FilesOpened(const OpenedFiles& files) { (void)files; }
  // A run that cut its table into files has ended, however it ended: the first
  // and the last file it wrote, in the order the log names them.
  virtual void SplitFilesWritten(const std::string& first, const std::string& last) {
    (void)first;
    (void)last;
  }
  // Called every kProgressStep input bytes with the bytes read so far; false stops the run.
  virtual bool Continue(std::uint64_t bytesRead) {
    (void)bytesRead;
    return true;
  }
  // The flag a window's Cancel sets, for a pass that looks at a flag instead of asking Continue
  // (the count of a span's sweeps); nullptr when only Continue says stop.
  virtual const std::atomic<bool>* StopFlag() const noexcept { return nullptr; }
};

// Converts a recording from a source into a sink and reports to the host: the
// header and the start in the log, the success text once the output is closed,
// or one alert naming the file and the reason.
ConversionResult ConvertRecording(ByteSource& in, ByteSink& out, const ConversionNames& names,
                                  ConversionHost& host);

// The same for the table the options describe; warns (host.Warn) when a
// window kept nothing.
ConversionResult ConvertRecording(ByteSource& in, ByteSink& out, const ConversionNames& names,
                                  ConversionHost& host, const CsvOptions& table);

// The core's events as the host's log texts, warnings and alerts; a split
// table (split) also names each file it wrote. A workbook (workbook) has its
// sheets for the spreadsheets' limits, and says why a window it was not
// written for kept no cells.
class TextReporter final : public ConversionEvents {
 public:
  TextReporter(const ConversionNames& names, ConversionHost& host, const CsvOptions& table = {},
               const SplitFileOutput* split = nullptr, bool workbook = false)
      : m_names(names), m_host(host), m_table(table), m_split(split), m_workbook(workbook) {}
  void HeaderAccepted(const RecordingHeader& header) override;
  void Finished(const ConversionResult& result) override;
  bool Continue(std::uint64_t bytesRead) override { return m_host.Continue(bytesRead); }

 private:
  void WarnOfSpreadsheetLimits(const ConversionResult& result);

  const ConversionNames& m_names;
  ConversionHost& m_host;
  CsvOptions m_table;
  const SplitFileOutput* m_split;
  bool m_workbook;
};

// The extent of the CSV a run wrote (CsvExtent: recording_info.h): of the
// plain table, or of the chosen table's widest part.
CsvExtent WrittenExtent(const ConversionResult& result);

}  // namespace vlk
