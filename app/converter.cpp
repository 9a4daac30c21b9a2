#include "app/converter.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <variant>
#include <vector>

#include "app/file_streams.h"
#include "app/output_policy.h"
#include "app/split_output.h"
#include "app/workbook_output.h"
#include "conversion/csv_table.h"
#include "conversion/memory_stream.h"
#include "platform/file.h"
#include "platform/text.h"
#include "resources/string_table.h"

namespace vlk {
namespace {

// The run stopped while it waited to open a file (a FIFO nobody opened): no alert.
bool StoppedWaiting(const std::error_code& ec) { return ec == std::errc::operation_canceled; }

ConversionResult StoppedEarly() {
  ConversionResult result;
  result.status = ConversionStatus::Stopped;
  return result;
}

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

// The run of a workbook: completes and commits it once the table has been
// converted to its end, before the host hears of the end; a workbook that
// cannot be completed is a failed write.
class WorkbookEvents final : public ConversionEvents {
 public:
  WorkbookEvents(ConversionEvents& inner, WorkbookOutput& book, Output& output)
      : m_inner(inner), m_book(book), m_output(output) {}
  void HeaderAccepted(const RecordingHeader& header) override { m_inner.HeaderAccepted(header); }
  bool Continue(std::uint64_t bytesRead) override { return m_inner.Continue(bytesRead); }
  void Finished(const ConversionResult& result) override {
    m_result = result;
    if (result.status == ConversionStatus::Converted) {
      if (const std::error_code ec = WriteToOutput(m_output, [this](platform::FileWriter&) { return m_book.Complete(); })) {
        // A stop asked before the workbook took its place is a stop: no workbook was written.
        m_result.status = ec == std::errc::operation_canceled ? ConversionStatus::Stopped : ConversionStatus::WriteFailed;
        m_result.error = ec;
      }
    }
    m_inner.Finished(m_result);
  }
  // The run as the host heard of it.
  const ConversionResult& Result() const noexcept { return m_result; }

 private:
  ConversionEvents& m_inner;
  WorkbookOutput& m_book;
  Output& m_output;
  ConversionResult m_result;
};

// The name of the recording a workbook is titled with: its file name, none for standard input.
std::string RecordingTitle(const std::string& inputPath, bool fromStandardInput) {
  if (fromStandardInput) return {};
  return platform::Utf8FromPath(platform::PathFromUtf8(inputPath).filename());
}

}  // namespace

bool IsWorkbookPath(const std::string& path) {
  if (path.size() < 5) return false;
  std::string end = path.substr(path.size() - 5);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".xlsx";
}

void RunSession::NoteMissingLock(ConversionHost& host, const std::string& path) {
  if (!std::exchange(m_saidNoLock, true)) host.Warn(NoLockLogText(path));
}

ConversionResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                               ConversionHost& host, const RunOptions& options, RunSession* session) {
  RunSession ownSession;
  RunSession& batch = session ? *session : ownSession;
  const auto noteMissingLock = [&](bool unsupported, const std::string& path) {
    if (unsupported) batch.NoteMissingLock(host, path);
  };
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
  if (options.sameInputAs && !input.IsSameFile(*options.sameInputAs)) {
    return FailEarly(host, names, ConversionStatus::InputFailed, ConversionErrc::InputReplaced);
  }

  // The one output of a table or a workbook, opened through the output policy and told to
  // the host; on a refusal, the run's result.
  std::optional<std::uint64_t> sizeWhenOpened;
  const auto openOutput = [&](OutputKind kind) -> std::variant<Output, ConversionResult> {
    std::variant<Output, OutputRefusal> opened = OpenOutput(outputPath, input,
                                                            {.kind = kind,
                                                             .dashIsStandardStream = options.dashIsStandardStream,
                                                             .bufferSize = options.bufferSize,
                                                             .sync = options.sync});
    if (const auto* refusal = std::get_if<OutputRefusal>(&opened)) {
      if (StoppedWaiting(refusal->error)) return StoppedEarly();
      return FailEarly(host, {inputPath, refusal->path}, ConversionStatus::OutputFailed, refusal->error);
    }
    Output& output = std::get<Output>(opened);
    noteMissingLock(input.LockUnsupported(), inputPath);
    noteMissingLock(output.LockUnsupported(), outputPath);
    const std::optional<std::uint64_t> inputSize = input.Size();
    host.FilesOpened({.inputSize = inputSize, .outputOnErrorTerminal = output.IsStandardErrorTerminal()});
    // Standard input may have been read from part way into its file: its size proves nothing.
    sizeWhenOpened = fromStandardInput ? std::nullopt : inputSize;
    return std::move(output);
  };

  if (options.workbook) {
    std::variant<Output, ConversionResult> opened = openOutput(OutputKind::Whole);
    if (auto* refused = std::get_if<ConversionResult>(&opened)) return *refused;
    Output& output = std::get<Output>(opened);
    FileSource source(input, sizeWhenOpened);
    FileSink sink(output.Writer());
    // A table wider than a sheet is cut into column parts of a sheet's columns, the time columns in each.
    CsvOptions table = options.table;
    table.binsPerPart = WorkbookBinsPerPart(table.time);
    // The parts' sheets wait beside the workbook; a workbook on standard output has no folder of its own.
    const std::string spillBeside =
        output.IsStandardOutput()
            ? platform::Utf8FromPath(std::filesystem::temp_directory_path(ec) / "vlk2csv.xlsx")
            : outputPath;
    WorkbookOutput book(sink, table, RecordingTitle(inputPath, fromStandardInput), spillBeside,
                        options.rowsPerFile ? options.rowsPerFile : kSheetDataRows);
    TextReporter reporter(names, host, table, nullptr, true);
    WorkbookEvents events(reporter, book, output);
    (void)ConvertStream(source, book, events, table);
    const ConversionResult result = events.Result();
    // A workbook that is not whole never takes the output's place.
    if (!result.Succeeded()) (void)output.Discard();
    (void)input.Close();
    WarnIfShrunk(host, result, names, sizeWhenOpened);
    return result;
  }

  if (options.rowsPerFile || options.table.binsPerPart) {
    // Numbered files have a name each; standard output has none.
    if (options.dashIsStandardStream && outputPath == "-") {
      return FailEarly(host, names, ConversionStatus::OutputFailed, std::make_error_code(std::errc::invalid_argument));
    }
    noteMissingLock(input.LockUnsupported(), inputPath);
    const std::optional<std::uint64_t> inputSize = input.Size();
    host.FilesOpened({.inputSize = inputSize, .outputOnErrorTerminal = false});
    sizeWhenOpened = fromStandardInput ? std::nullopt : inputSize;
    // The files are created once the header is accepted, each checked as a single output is.
    SplitFileOutput split(outputPath, options.rowsPerFile, input, options.bufferSize,
                          [&](const std::string& path) { noteMissingLock(true, path); }, options.sync);
    FileSource source(input, sizeWhenOpened);
    TextReporter reporter(names, host, options.table, &split);
    const ConversionResult result = ConvertStream(source, split, reporter, options.table);
    (void)input.Close();
    WarnIfShrunk(host, result, names, sizeWhenOpened);
    return result;
  }

  std::variant<Output, ConversionResult> opened = openOutput(OutputKind::Table);
  if (auto* refused = std::get_if<ConversionResult>(&opened)) return *refused;
  Output& output = std::get<Output>(opened);
  FileSource source(input, sizeWhenOpened);
  FileSink sink(output.Writer());
  ConversionResult result = ConvertRecording(source, sink, names, host, options.table);
  result.outputLineCut = result.outputStarted && output.Writer().EndsInsideALine();
  // A refused recording leaves no empty file behind that looks converted.
  if (!result.outputStarted) (void)output.Discard();
  (void)input.Close();  // nothing was written to it, so nothing can be lost here
  WarnIfShrunk(host, result, names, sizeWhenOpened);
  return result;
}

std::error_code ReadRecordingInfo(platform::FileReader& file, RecordingInfo& info, ConversionHost* host,
                                  bool timeline) {
  std::optional<std::uint64_t> size;
  if (file.IsRegular()) size = file.Size();
  if (size && !timeline) {
    PositionalFileSource source(file, *size);
    return ReadRecordingInfoAt(source, info);
  }
  FileSource source(file, size);
  KeepGoing keepGoing;
  if (host) keepGoing = [host](std::uint64_t bytesRead) { return host->Continue(bytesRead); };
  return ReadRecordingInfo(source, info, keepGoing);
}

std::string InfoFailureText(const std::string& input, const std::error_code& ec,
                            const RecordingInfo& info) {
  return AlertText(IsHeaderRefusal(ec) ? IDS_BAD_VERSION : IDS_OPEN_FAILED, input,
                   ReadFailureReason(ec, info.header.fileVersion, info.fileSize));
}

namespace {

// A host that keeps nothing: a sample's conversion says nothing.
class SilentHost final : public ConversionHost {
 public:
  void AppendLog(const std::string&) override {}
  void Alert(const std::string&) override {}
};

// Counts the bytes written.
class CountingSink final : public ByteSink {
 public:
  std::error_code Start() override { return {}; }
  std::error_code Write(const char*, std::size_t size) override {
    m_bytes += size;
    return {};
  }
  std::error_code Finish() override { return {}; }
  std::uint64_t Bytes() const noexcept { return m_bytes; }

 private:
  std::uint64_t m_bytes = 0;
};

// Bytes of the plain CSV of recording (a header and whole records), as the run writes it.
std::uint64_t PlainCsvBytes(const std::vector<unsigned char>& recording) {
  MemorySource source(recording);
  CountingSink sink;
  SilentHost host;
  (void)ConvertRecording(source, sink, {"", ""}, host);
  return sink.Bytes();
}

// Sweeps a forecast converts to measure their lines, spread over the recording.
constexpr std::uint64_t kForecastSamples = 64;

}  // namespace

std::optional<PlainCsvForecast> ForecastPlainCsv(const std::string& inputPath) {
  std::error_code ec;
  platform::FileReader file = platform::FileReader::OpenUnlocked(inputPath, ec, 4096);
  RecordingInfo info;
  if (ec || !file.IsRegular() || ReadRecordingInfo(file, info)) return std::nullopt;
  PlainCsvForecast forecast;
  forecast.extent = PlainCsvExtent(info);
  const auto size = file.Size();
  if (!size) return std::nullopt;
  PositionalFileSource positions(file, *size);
  RecordingIndex index(positions);
  if (index.Header().error) return std::nullopt;
  // The heading as written, then a few sweeps from all over the recording
  // converted as the run converts them: their mean line stands for every line.
  std::vector<unsigned char> sample(kHeaderSize);
  if (positions.ReadAt(0, sample.data(), kHeaderSize, ec) != kHeaderSize || ec) return std::nullopt;
  const std::uint64_t heading = PlainCsvBytes(sample);
  const std::uint64_t sweeps = index.SweepCount();
  const std::uint64_t samples = std::min(sweeps, kForecastSamples);
  for (std::uint64_t k = 0; k < samples; ++k) {
    const std::uint64_t i = samples == 1 ? 0 : k * (sweeps - 1) / (samples - 1);
    const std::size_t at = sample.size();
    sample.resize(at + index.RecordSize());
    if (index.ReadSweep(i, std::span(sample).subspan(at))) return std::nullopt;
  }
  forecast.bytes = heading;
  if (samples > 0) {
    const double line = static_cast<double>(PlainCsvBytes(sample) - heading) / static_cast<double>(samples);
    forecast.bytes += static_cast<std::uint64_t>(line * static_cast<double>(sweeps));
  }
  return forecast;
}

bool IsLargeCsv(const PlainCsvForecast& forecast) noexcept {
  return ExceedsSpreadsheet(forecast.extent.lines, forecast.extent.columns) || forecast.bytes > kLargeCsvBytes;
}

std::string RegularFileProblem(const std::string& path, const std::string& notRegular) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(platform::PathFromUtf8(path), ec);
  std::string reason;
  if (status.type() == std::filesystem::file_type::not_found) {
    reason = ErrorText(std::make_error_code(std::errc::no_such_file_or_directory));
  } else if (ec) {
    reason = ErrorText(ec);
  } else if (status.type() == std::filesystem::file_type::directory) {
    reason = ErrorText(std::make_error_code(std::errc::is_a_directory));
  } else if (status.type() != std::filesystem::file_type::regular) {
    reason = notRegular;
  } else {
    return {};
  }
  return AlertText(IDS_OPEN_FAILED, path, reason);
}

}  // namespace vlk
