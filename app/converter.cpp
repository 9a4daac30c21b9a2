#include "app/converter.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "app/split_output.h"
#include "conversion/csv_table.h"
#include "platform/file.h"
#include "resources/string_table.h"

namespace vlk {
namespace {

// A file system without locks is said once per process, not for every file of a batch.
std::atomic<bool> g_saidNoLock{false};

// The core's events as the host's log texts, warnings and alerts.
class TextReporter final : public ConversionEvents {
 public:
  TextReporter(const ConversionNames& names, ConversionHost& host, const CsvOptions& table = {},
               const SplitFileOutput* split = nullptr)
      : m_names(names), m_host(host), m_table(table), m_split(split) {}
  void HeaderAccepted(const RecordingHeader& header) override {
    for (const std::string& text : HeaderLogTexts(header, m_names.inputPath)) m_host.AppendLog(text);
  }
  void Finished(const ConversionResult& result) override {
    if (result.status == ConversionStatus::Converted) {
      m_host.AppendLog(SuccessLogText(m_names.outputPath));
      std::string tableName = m_names.outputPath, first, last;
      if (m_split) {
        m_split->ForEachFile([&](const WrittenFile& file) {
          m_host.AppendLog(WrittenFileLogText(file.path, file.lines));
          if (first.empty()) first = file.path;
          last = file.path;
        });
        tableName = first;
      }
      if (result.lastRecordCut) {
        m_host.Warn(CutRecordLogText(m_names.inputPath, result.cutBytes, result.header.RecordSize()));
      }
      WarnOfSpreadsheetLimits(result);
      for (const std::string& warning : TableWarnings(result, m_table, tableName)) m_host.Warn(warning);
      if (m_split) {
        for (const std::string& old : m_split->LeftOverFiles()) m_host.Warn(LeftOverFileWarning(old, first, last));
      }
    } else if (result.status != ConversionStatus::Stopped) {
      ConversionNames names = m_names;
      // A split table names the very file that failed.
      if (m_split && result.FailedFile() == ConversionFile::Output && !m_split->FailedPath().empty()) {
        names.outputPath = m_split->FailedPath();
      }
      m_host.Alert(FailureAlertText(result, names));
    }
  }
  bool Continue(std::uint64_t bytesRead) override { return m_host.Continue(bytesRead); }

 private:
  // Excel and LibreOffice Calc drop the lines and columns beyond their sheet without a word.
  void WarnOfSpreadsheetLimits(const ConversionResult& result) {
    CsvExtent extent = WrittenExtent(result);
    // A split table is as long as its longest file.
    if (m_split) {
      extent.lines = 0;
      m_split->ForEachFile([&](const WrittenFile& file) { extent.lines = std::max(extent.lines, file.lines); });
    }
    if (ExceedsSpreadsheet(extent.lines, extent.columns)) {
      m_host.Warn(SpreadsheetLimitLogText(extent.lines, extent.columns));
    }
  }

  const ConversionNames& m_names;
  ConversionHost& m_host;
  CsvOptions m_table;
  const SplitFileOutput* m_split;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(platform::FileReader& file, std::optional<std::uint64_t> sizeWhenOpened = std::nullopt)
      : m_file(file), m_sizeWhenOpened(sizeWhenOpened) {}
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override {
    return m_file.Read(data, size, ec);
  }
  std::optional<std::uint64_t> SizeWhenOpened() const override { return m_sizeWhenOpened; }

 private:
  platform::FileReader& m_file;
  std::optional<std::uint64_t> m_sizeWhenOpened;
};

class PositionalFileSource final : public RandomAccessSource {
 public:
  PositionalFileSource(platform::FileReader& file, std::uint64_t size) : m_file(file), m_size(size) {}
  std::uint64_t Size() const override { return m_size; }
  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size, std::error_code& ec) override {
    return m_file.ReadAt(offset, data, size, ec);
  }

 private:
  platform::FileReader& m_file;
  std::uint64_t m_size;
};

// Says once per process that a file is used without a lock.
void NoteMissingLock(ConversionHost& host, bool unsupported, const std::string& path) {
  if (unsupported && !g_saidNoLock.exchange(true)) host.Warn(NoLockLogText(path));
}

// The run stopped while it waited to open a file (a FIFO nobody opened): no alert.
bool StoppedWaiting(const std::error_code& ec) { return ec == std::errc::operation_canceled; }

ConversionResult StoppedEarly() {
  ConversionResult result;
  result.status = ConversionStatus::Stopped;
  return result;
}

class FileSink final : public ByteSink {
 public:
  explicit FileSink(platform::FileWriter& file) : m_file(file) {}
  std::error_code Start() override { return m_file.Truncate(); }
  std::error_code Write(const char* data, std::size_t size) override {
    return m_file.Write(data, size);
  }
  std::error_code Finish() override { return m_file.Close(); }

 private:
  platform::FileWriter& m_file;
};

// Says when the input was shorter at its end than when it was opened (the
// size its source gave the run).
void WarnIfShrunk(ConversionHost& host, const ConversionResult& result, const ConversionNames& names,
                  const std::optional<std::uint64_t>& inputSize) {
  if (result.Succeeded() && result.inputShrank && inputSize) {
    host.Warn(ShrunkInputLogText(names.inputPath, result.bytesRead, *inputSize));
  }
}

// Reports a run that failed before the core saw it.
ConversionResult FailEarly(ConversionHost& host, const ConversionNames& names, ConversionStatus status,
                           std::error_code error) {
  ConversionResult result;
  result.status = status;
  result.error = error;
  host.Alert(FailureAlertText(result, names));
  return result;
}

}  // namespace

ConversionResult ConvertRecording(ByteSource& in, ByteSink& out, const ConversionNames& names,
                                  ConversionHost& host) {
  return ConvertRecording(in, out, names, host, CsvOptions{});
}

ConversionResult ConvertRecording(ByteSource& in, ByteSink& out, const ConversionNames& names,
                                  ConversionHost& host, const CsvOptions& table) {
  TextReporter reporter(names, host, table);
  SinkAsTable single(out);
  // A single output holds one table: it is never cut into column parts.
  CsvOptions oneTable = table;
  oneTable.binsPerPart = 0;
  return ConvertStream(in, single, reporter, oneTable);
}

bool HoldsRecording(const std::string& path) {
  static constexpr char kVersion3[] = {0, 0, 0, 3};
  const std::optional<std::string> start = platform::ReadFileStart(path, sizeof kVersion3);
  return start && *start == std::string_view(kVersion3, sizeof kVersion3);
}

ConversionResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                               ConversionHost& host, const RunOptions& options) {
  const ConversionNames names{inputPath, outputPath};
  // An empty path would reach the system as a name, and the alert would name no file.
  for (const auto& [path, file] : {std::pair{&inputPath, ConversionFile::Input},
                                   std::pair{&outputPath, ConversionFile::Output}}) {
    if (path->empty()) {
      ConversionResult result;
      result.status = file == ConversionFile::Input ? ConversionStatus::InputFailed
                                                    : ConversionStatus::OutputFailed;
      result.error = std::make_error_code(std::errc::invalid_argument);
      host.Alert(MissingPathAlertText(file));
      return result;
    }
  }
  const bool fromStandardInput = options.dashIsStandardStream && inputPath == "-";
  std::error_code ec;
  platform::FileReader input = fromStandardInput
                                   ? platform::FileReader::StandardInput(options.bufferSize)
                                   : platform::FileReader::Open(inputPath, ec, options.bufferSize);
  if (StoppedWaiting(ec)) return StoppedEarly();
  if (ec) return FailEarly(host, names, ConversionStatus::InputFailed, ec);

  if (options.rowsPerFile || options.table.binsPerPart) {
    // Numbered files have a name each; standard output has none.
    if (options.dashIsStandardStream && outputPath == "-") {
      return FailEarly(host, names, ConversionStatus::OutputFailed, std::make_error_code(std::errc::invalid_argument));
    }
    NoteMissingLock(host, input.LockUnsupported(), inputPath);
    const std::optional<std::uint64_t> inputSize = input.Size();
    host.FilesOpened({.inputSize = inputSize, .outputOnErrorTerminal = false});
    const std::optional<std::uint64_t> sizeWhenOpened = fromStandardInput ? std::nullopt : inputSize;
    // The files are created once the header is accepted, each checked as a single output is.
    SplitFileOutput split(outputPath, options.rowsPerFile, input, options.bufferSize,
                          [&host](const std::string& path) { NoteMissingLock(host, true, path); });
    FileSource source(input, sizeWhenOpened);
    TextReporter reporter(names, host, options.table, &split);
    const ConversionResult result = ConvertStream(source, split, reporter, options.table);
    (void)input.Close();
    WarnIfShrunk(host, result, names, sizeWhenOpened);
    return result;
  }

  const bool toStandardOutput = options.dashIsStandardStream && outputPath == "-";
  // Checked before the output is opened: creating it must not touch the recording.
  if (!toStandardOutput && input.IsSameFile(outputPath)) {
    return FailEarly(host, names, ConversionStatus::OutputFailed, ConversionErrc::SameFile);
  }
  if (!toStandardOutput && HoldsRecording(outputPath)) {
    return FailEarly(host, names, ConversionStatus::OutputFailed, ConversionErrc::OutputIsRecording);
  }
  platform::FileWriter output = toStandardOutput
                                    ? platform::FileWriter::StandardOutput(options.bufferSize)
                                    : platform::FileWriter::Create(outputPath, ec, options.bufferSize);
  if (StoppedWaiting(ec)) return StoppedEarly();
  if (ec) return FailEarly(host, names, ConversionStatus::OutputFailed, ec);
  if (output.IsSameFile(input)) {  // standard output redirected onto the recording
    return FailEarly(host, names, ConversionStatus::OutputFailed, ConversionErrc::SameFile);
  }
  NoteMissingLock(host, input.LockUnsupported(), inputPath);
  NoteMissingLock(host, output.LockUnsupported(), outputPath);
  const std::optional<std::uint64_t> inputSize = input.Size();
  host.FilesOpened({.inputSize = inputSize, .outputOnErrorTerminal = output.IsStandardErrorTerminal()});

  // Standard input may have been read from part way into its file: its size proves nothing.
  const std::optional<std::uint64_t> sizeWhenOpened = fromStandardInput ? std::nullopt : inputSize;
  FileSource source(input, sizeWhenOpened);
  FileSink sink(output);
  const ConversionResult result = ConvertRecording(source, sink, names, host, options.table);
  // A refused recording leaves no empty file behind that looks converted.
  if (!result.outputStarted) (void)output.Discard();
  (void)input.Close();  // nothing was written to it, so nothing can be lost here
  WarnIfShrunk(host, result, names, sizeWhenOpened);
  return result;
}

CsvExtent WrittenExtent(const ConversionResult& result) {
  if (result.tableColumns > 0) return {1 + result.tableLines, result.tableColumns};
  return PlainCsvExtent(result.header.binCount, result.sweeps, result.lastRecordCut ? result.cutBytes : 0);
}

std::error_code ReadRecordingInfo(platform::FileReader& file, RecordingInfo& info, ConversionHost* host) {
  if (file.IsRegular()) {
    if (auto size = file.Size()) {
      PositionalFileSource source(file, *size);
      return ReadRecordingInfoAt(source, info);
    }
  }
  FileSource source(file);
  KeepGoing keepGoing;
  if (host) keepGoing = [host](std::uint64_t bytesRead) { return host->Continue(bytesRead); };
  return ReadRecordingInfo(source, info, keepGoing);
}

std::string InfoFailureText(const std::string& input, const std::error_code& ec,
                            const RecordingInfo& info) {
  for (const ConversionErrc refusal : {ConversionErrc::BadVersion, ConversionErrc::ShortHeader}) {
    if (ec == refusal) {
      return AlertText(IDS_BAD_VERSION, input,
                       HeaderRefusalReason(refusal, info.header.fileVersion, info.fileSize));
    }
  }
  return AlertText(IDS_OPEN_FAILED, input, ErrorText(ec));
}

}  // namespace vlk
