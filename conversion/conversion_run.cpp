#include "conversion/conversion_run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "conversion/amplitude_text.h"
#include "conversion/recording_format.h"
#include "platform/file.h"
#include "ui/resources/string_table.h"

namespace vlk {
namespace {

constexpr std::string_view kHeadingStart = "Secnds since EPOCH,Microseconds,";

std::string Signed(std::uint32_t field) { return std::to_string(static_cast<std::int32_t>(field)); }

// Gathers CSV text into large chunks, so the sink sees few, big writes.
class CsvWriter {
 public:
  CsvWriter(ByteSink& sink, std::size_t longestPiece)
      : m_sink(sink),
        m_reserve(longestPiece),
        m_size(std::max<std::size_t>(1u << 20, 2 * longestPiece)),
        // Not zeroed: a small conversion touches only the pages it fills.
        m_buffer(std::make_unique_for_overwrite<char[]>(m_size)) {}

  // Room for one piece of at most longestPiece bytes.
  char* Reserve() {
    if (m_size - m_used < m_reserve) Flush();
    return m_buffer.get() + m_used;
  }
  // The piece ends at end.
  void Commit(char* end) { m_used = static_cast<std::size_t>(end - m_buffer.get()); }

  std::error_code Flush() {
    if (m_used && !m_error) {
      m_error = m_sink.Write(m_buffer.get(), m_used);
      if (!m_error) m_written += m_used;
    }
    m_used = 0;
    return m_error;
  }
  const std::error_code& Error() const noexcept { return m_error; }
  std::uint64_t Written() const noexcept { return m_written; }

 private:
  ByteSink& m_sink;
  std::size_t m_reserve;
  std::size_t m_size;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_used = 0;
  std::error_code m_error;
  std::uint64_t m_written = 0;
};

char* PutUnsigned(char* p, std::uint32_t value) { return std::to_chars(p, p + 10, value).ptr; }

// Writes what a record cut short by the end of the input holds: each whole
// field, each followed by ",", and no line end.
char* PutCutRecord(char* p, const unsigned char* record, std::size_t got, const AmplitudeTable& table) {
  if (got < 4) return p;
  p = PutUnsigned(p, ReadBigEndian(record, 4));
  *p++ = ',';
  if (got < 8) return p;
  p = PutUnsigned(p, ReadBigEndian(record + 4, 4));
  *p++ = ',';
  for (std::size_t i = kTimeStampSize; i < got; ++i) {
    const std::string_view text = table.Text(record[i]);
    p = std::copy(text.begin(), text.end(), p);
    *p++ = ',';
  }
  return p;
}

ConversionResult Fail(ConversionHost& host, ConversionResult result, ConversionStatus status,
                      std::error_code error, int messageId, std::string_view path,
                      std::string_view reason = {}) {
  result.status = status;
  result.error = error;
  host.Alert(AlertText(messageId, path, reason.empty() ? platform::ErrorText(error) : reason));
  return result;
}

}  // namespace

std::string DisplayPath(std::string_view path) {
  std::string shown(path);
  for (char& c : shown) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return shown;
}

std::string HeaderRefusalReason(ConversionErrc reason, std::uint32_t version, std::uint64_t bytes) {
  if (reason == ConversionErrc::BadVersion) return "The file version is " + Signed(version) + ", not 3";
  if (bytes < 4) {
    return "The file is " + std::to_string(bytes) + " bytes long, shorter than the 34-byte header";
  }
  return "The file ends inside the header, after " + std::to_string(bytes) + " of 34 bytes";
}

std::string AlertText(int messageId, std::string_view path, std::string_view reason) {
  std::string text(resources::LoadString(messageId));
  if (!path.empty()) text += ' ' + DisplayPath(path);
  if (!reason.empty()) {
    text += path.empty() ? " " : ": ";
    text += DisplayPath(reason);
  }
  return text;
}

ConversionResult ConvertRecording(ByteSource& in, ByteSink& out, const ConversionNames& names,
                                  ConversionHost& host) {
  ConversionResult result;
  std::error_code ec;

  // The version is checked on its own four bytes before anything else is read.
  std::array<unsigned char, kHeaderSize> headerBytes{};
  std::size_t got = in.Read(headerBytes.data(), 4, ec);
  result.bytesRead = got;
  if (ec) return Fail(host, result, ConversionStatus::ReadFailed, ec, IDS_OPEN_FAILED, names.inputPath);
  const std::uint32_t version = ReadBigEndian(headerBytes.data(), 4);
  const auto refuse = [&](ConversionErrc reason) {
    return Fail(host, result, ConversionStatus::BadVersion, reason, IDS_BAD_VERSION, names.inputPath,
                HeaderRefusalReason(reason, version, result.bytesRead));
  };
  if (got < 4) return refuse(ConversionErrc::ShortHeader);
  if (version != kSupportedVersion) return refuse(ConversionErrc::BadVersion);
  got = in.Read(headerBytes.data() + 4, kHeaderSize - 4, ec);
  result.bytesRead += got;
  if (ec) return Fail(host, result, ConversionStatus::ReadFailed, ec, IDS_OPEN_FAILED, names.inputPath);
  if (got < kHeaderSize - 4) return refuse(ConversionErrc::ShortHeader);
  const RecordingHeader header = DecodeHeader(headerBytes);

  // Only now may the output lose what it held.
  if (auto startError = out.Start()) {
    return Fail(host, result, ConversionStatus::WriteFailed, startError, IDS_CREATE_FAILED,
                names.outputPath);
  }

  host.AppendLog("Fileバージョン：" + Signed(header.fileVersion) + "\n");
  host.AppendLog("Deviceバージョン：" + Signed(header.deviceVersion) + "\n");
  host.AppendLog("Frequance Offset(KHz):" + Signed(header.frequencyOffsetKHz) + "\n");
  host.AppendLog("Frequance Res(Hz): " + Signed(header.frequencyResHz) + "\n");
  host.AppendLog("amp Offset: " + Signed(header.ampOffset) + "\n");
  host.AppendLog("amp Res: " + Signed(header.ampRes) + "\n");
  host.AppendLog("変換ファイル: " + names.inputPath + "\r\n変換を始まります。\r\n");

  const std::uint32_t binCount = header.binCount;
  const AmplitudeTable table(header.ampOffset, header.ampRes);
  // Longest line: two 10-digit time fields, N cells of at most 13 chars, each
  // with its separator, CR LF; plus a slot's width, as cells are copied whole slots.
  const std::size_t longestLine =
      2 * 11 + binCount * (kMaxAmplitudeText + 1) + 2 + AmplitudeTable::kSlot;
  CsvWriter writer(out, longestLine);

  char* p = writer.Reserve();
  p = std::copy(kHeadingStart.begin(), kHeadingStart.end(), p);
  writer.Commit(p);
  for (std::uint32_t i = 0; i < binCount; ++i) {
    p = writer.Reserve();
    p = PutUnsigned(p, header.ColumnFrequency(i));
    if (i + 1 != binCount) *p++ = ',';
    writer.Commit(p);
  }
  p = writer.Reserve();
  *p++ = '\r';
  *p++ = '\n';
  writer.Commit(p);

  const std::size_t recordSize = header.RecordSize();
  std::vector<unsigned char> record(recordSize);
  std::uint64_t nextProgress = kProgressStep;
  bool stopped = false;
  while (!writer.Error()) {
    got = in.Read(record.data(), recordSize, ec);
    result.bytesRead += got;
    p = writer.Reserve();
    if (got < recordSize) {
      // The end of the input (or a read error): keep every whole field before it.
      writer.Commit(PutCutRecord(p, record.data(), got, table));
      result.lastRecordCut = got > 0;
      break;
    }
    p = PutUnsigned(p, ReadBigEndian(record.data(), 4));
    *p++ = ',';
    p = PutUnsigned(p, ReadBigEndian(record.data() + 4, 4));
    *p++ = ',';
    for (std::size_t i = kTimeStampSize; i < recordSize; ++i) {
      // One fixed-size copy of the slot (text and ",") beats copying exactly the text.
      std::memcpy(p, table.Slot(record[i]), AmplitudeTable::kSlot);
      p += table.Length(record[i]) + 1;
    }
    if (binCount > 0) {
      p[-1] = '\r';
      *p++ = '\n';
    }
    writer.Commit(p);
    ++result.sweeps;
    if (result.bytesRead >= nextProgress) {
      nextProgress = result.bytesRead + kProgressStep;
      if (!host.Continue(result.bytesRead)) {
        stopped = true;
        break;
      }
    }
  }

  std::error_code writeError = writer.Flush();
  const std::error_code finishError = out.Finish();
  if (!writeError) writeError = finishError;
  result.bytesWritten = writer.Written();
  if (ec) return Fail(host, result, ConversionStatus::ReadFailed, ec, IDS_OPEN_FAILED, names.inputPath);
  if (writeError) {
    return Fail(host, result, ConversionStatus::WriteFailed, writeError, IDS_CREATE_FAILED,
                names.outputPath);
  }
  if (stopped) {
    result.status = ConversionStatus::Stopped;
    return result;
  }
  host.AppendLog("出力ファイル: " + names.outputPath + "\r\n変換成功しました。\r\n");
  return result;
}

namespace {

class FileSource final : public ByteSource {
 public:
  explicit FileSource(platform::File& file) : m_file(file) {}
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override {
    return m_file.Read(data, size, ec);
  }

 private:
  platform::File& m_file;
};

class FileSink final : public ByteSink {
 public:
  explicit FileSink(platform::File& file) : m_file(file) {}
  std::error_code Start() override { return m_file.Truncate(); }
  std::error_code Write(const char* data, std::size_t size) override {
    return m_file.Write(data, size);
  }
  std::error_code Finish() override { return m_file.Close(); }

 private:
  platform::File& m_file;
};

}  // namespace

ConversionResult RunConversion(const std::string& inputPath, const std::string& outputPath,
                               ConversionHost& host, const RunOptions& options) {
  ConversionResult result;
  std::error_code ec;
  platform::File input = options.dashIsStandardStream && inputPath == "-"
                             ? platform::File::StandardInput(options.bufferSize)
                             : platform::File::OpenForReading(inputPath, ec, options.bufferSize);
  if (ec) return Fail(host, result, ConversionStatus::InputFailed, ec, IDS_OPEN_FAILED, inputPath);

  const bool toStandardOutput = options.dashIsStandardStream && outputPath == "-";
  // Checked before the output is opened: creating it must not touch the recording.
  if (!toStandardOutput && input.IsSameFile(outputPath)) {
    return Fail(host, result, ConversionStatus::OutputFailed, ConversionErrc::SameFile,
                IDS_CREATE_FAILED, outputPath);
  }
  platform::File output = toStandardOutput
                              ? platform::File::StandardOutput(options.bufferSize)
                              : platform::File::CreateForWriting(outputPath, ec, options.bufferSize);
  if (ec) return Fail(host, result, ConversionStatus::OutputFailed, ec, IDS_CREATE_FAILED, outputPath);
  if (output.IsSameFile(input)) {  // standard output redirected onto the recording
    return Fail(host, result, ConversionStatus::OutputFailed, ConversionErrc::SameFile,
                IDS_CREATE_FAILED, outputPath);
  }

  FileSource source(input);
  FileSink sink(output);
  result = ConvertRecording(source, sink, {inputPath, outputPath}, host);
  (void)input.Close();  // nothing was written to it, so nothing can be lost here
  return result;
}

}  // namespace vlk
