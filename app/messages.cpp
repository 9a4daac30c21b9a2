#include "app/messages.h"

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
      "変換ファイル: " + DisplayPath(inputPath) + "\r\n変換を始まります。\r\n",
  };
}

std::string SuccessLogText(std::string_view outputPath) {
  return "出力ファイル: " + DisplayPath(outputPath) + "\r\n変換成功しました。\r\n";
}

std::string CancelledLogText(std::string_view outputPath) {
  return "変換をキャンセルしました。途中までの不完全なCSV: " + DisplayPath(outputPath) + "\r\n";
}

std::string SpreadsheetLimitLogText(std::uint64_t lines, std::uint64_t columns) {
  return "注意: 書き出したCSVは " + std::to_string(lines) + " 行 × " + std::to_string(columns) +
         " 列です。Excel や LibreOffice Calc が読み込むのは最初の " + std::to_string(kSpreadsheetRows) +
         " 行 × " + std::to_string(kSpreadsheetColumns) + " 列までです。\r\n";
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

std::string MissingPathAlertText(ConversionFile file) {
  return AlertText(file == ConversionFile::Output ? IDS_CREATE_FAILED : IDS_OPEN_FAILED, {},
                   "No file was given");
}

std::string RecordingOutputAlertText(std::string_view outputPath) {
  return AlertText(IDS_CREATE_FAILED, outputPath, "The file is a VLK recording, which a CSV never replaces");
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
