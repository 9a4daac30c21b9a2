#include "app/converter.h"

#include <atomic>

#include "platform/file.h"
#include "resources/string_table.h"

namespace vlk {
namespace {

// A file system without locks is said once per process, not for every file of a batch.
std::atomic<bool> g_saidNoLock{false};

// The core's events as the host's log texts and alerts.
class TextReporter final : public ConversionEvents {
 public:
  TextReporter(const ConversionNames& names, ConversionHost& host) : m_names(names), m_host(host) {}
  void HeaderAccepted(const RecordingHeader& header) override {
    for (const std::string& text : HeaderLogTexts(header, m_names.inputPath)) m_host.AppendLog(text);
  }
  void Finished(const ConversionResult& result) override {
    if (result.status == ConversionStatus::Converted) {
      m_host.AppendLog(SuccessLogText(m_names.outputPath));
      if (result.lastRecordCut) {
        m_host.Warn(CutRecordLogText(m_names.inputPath, result.cutBytes, result.header.RecordSize()));
      }
    } else if (result.status != ConversionStatus::Stopped) {
      m_host.Alert(FailureAlertText(result, m_names));
    }
  }
  bool Continue(std::uint64_t bytesRead) override { return m_host.Continue(bytesRead); }

 private:
  const ConversionNames& m_names;
  ConversionHost& m_host;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(platform::FileReader& file) : m_file(file) {}
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override {
    return m_file.Read(data, size, ec);
  }

 private:
  platform::FileReader& m_file;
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
  TextReporter reporter(names, host);
  return ConvertStream(in, out, reporter);
}

bool HoldsRecording(const std::string& path) {
  static constexpr char kVersion3[] = {0, 0, 0, 3};
  const std::optional<std::string> start = platform::ReadFileStart(path, sizeof kVersion3);
  return start && *start == std::string_view(kVersion3, sizeof kVersion3);
}

ConversionResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                               ConversionHost& host, const RunOptions& options) {
  const ConversionNames names{inputPath, outputPath};
  const bool fromStandardInput = options.dashIsStandardStream && inputPath == "-";
  std::error_code ec;
  platform::FileReader input = fromStandardInput
                                   ? platform::FileReader::StandardInput(options.bufferSize)
                                   : platform::FileReader::Open(inputPath, ec, options.bufferSize);
  if (StoppedWaiting(ec)) return StoppedEarly();
  if (ec) return FailEarly(host, names, ConversionStatus::InputFailed, ec);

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

  FileSource source(input);
  FileSink sink(output);
  const ConversionResult result = ConvertRecording(source, sink, names, host);
  // A refused recording leaves no empty file behind that looks converted.
  if (!result.outputStarted) (void)output.Discard();
  (void)input.Close();  // nothing was written to it, so nothing can be lost here
  // Standard input may have been read from part way into its file: its size proves nothing.
  if (result.Succeeded() && !fromStandardInput && inputSize && result.bytesRead < *inputSize) {
    host.Warn(ShrunkInputLogText(inputPath, result.bytesRead, *inputSize));
  }
  return result;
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
