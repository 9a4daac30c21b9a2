#include "app/messages.h"

#include "conversion/utc_time.h"
#include "platform/file.h"
#include "resources/string_table.h"

namespace vlk {
namespace {

std::string Signed(std::uint32_t field) { return std::to_string(static_cast<std::int32_t>(field)); }

}  // namespace

std::vector<std::string> HeaderLogTexts(const RecordingHeader& header, std::string_view inputPath) {
  return {
      "Fileバージョン：" + Signed(header.fileVersion) + "\n",
      "Deviceバージョン：" + Signed(header.deviceVersion) + "\n",
      "Frequance Offset(KHz):" + Signed(header.frequencyOffsetKHz) + "\n",
      "Frequance Res(Hz): " + Signed(header.frequencyResHz) + "\n",
      "amp Offset: " + Signed(header.ampOffset) + "\n",
      "amp Res: " + Signed(header.ampRes) + "\n",
      "変換ファイル: " + std::string(inputPath) + "\r\n変換を始まります。\r\n",
  };
}

std::string SuccessLogText(std::string_view outputPath) {
  return "出力ファイル: " + std::string(outputPath) + "\r\n変換成功しました。\r\n";
}

std::string WrittenFileLogText(std::string_view path, std::uint64_t lines) {
  return "written: " + std::string(path) + " (" + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
         ")\r\n";
}

std::vector<std::string> TableWarnings(const ConversionResult& result, const CsvOptions& options,
                                       std::string_view tableName) {
  const std::string heading = ": " + DisplayPath(tableName) + " holds the heading only";
  const RecordingHeader& h = result.header;
  if (result.binsKept == 0 && options.HasFrequencyWindow()) {
    const CsvOptions all;
    std::string text = "no bin lies";
    if (options.minHz != all.minHz) text += " at or above " + std::to_string(options.minHz) + " Hz";
    if (options.minHz != all.minHz && options.maxHz != all.maxHz) text += " and";
    if (options.maxHz != all.maxHz) text += " at or below " + std::to_string(options.maxHz) + " Hz";
    if (h.binCount > 0) {
      text += " (the bins run from " + std::to_string(std::uint64_t{h.ColumnFrequency(0)}) + " Hz to " +
              std::to_string(std::uint64_t{h.ColumnFrequency(h.binCount - 1)}) + " Hz)";
    } else {
      text += " (the recording has no bins)";
    }
    return {text + heading};
  }
  if (result.binsKept == 0 && options.layout == TableLayout::Long) {
    return {"the recording has no bins, so the long layout has no line" + heading};
  }
  if (result.sweepsKept == 0 && options.HasTimeWindow()) {
    const CsvOptions all;
    std::string text = "no sweep lies";
    if (options.fromUs != all.fromUs) text += " at or after " + UtcText(options.fromUs);
    if (options.fromUs != all.fromUs && options.toUs != all.toUs) text += " and";
    if (options.toUs != all.toUs) text += " before " + UtcText(options.toUs);
    return {text + heading};
  }
  return {};
}

std::string LeftOverFileWarning(std::string_view leftOver, std::string_view first, std::string_view last) {
  return DisplayPath(leftOver) + " is left from an earlier run; this run wrote " + DisplayPath(first) +
         (first == last ? "" : " to " + DisplayPath(last));
}

std::string FailureAlertText(const ConversionResult& result, const ConversionNames& names) {
  switch (result.status) {
    case ConversionStatus::BadVersion:
      return AlertText(IDS_BAD_VERSION, names.inputPath,
                       HeaderRefusalReason(static_cast<ConversionErrc>(result.error.value()),
                                           result.header.fileVersion, result.bytesRead));
    case ConversionStatus::InputFailed:
    case ConversionStatus::ReadFailed:
      return AlertText(IDS_OPEN_FAILED, names.inputPath, ErrorText(result.error));
    case ConversionStatus::OutputFailed:
    case ConversionStatus::WriteFailed:
      return AlertText(IDS_CREATE_FAILED, names.outputPath, ErrorText(result.error));
    case ConversionStatus::Converted:
    case ConversionStatus::Stopped:
      break;
  }
  return {};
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

std::string DisplayPath(std::string_view path) {
  std::string shown(path);
  for (char& c : shown) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return shown;
}

std::string ErrorText(const std::error_code& ec) { return platform::ErrorText(ec); }

}  // namespace vlk
