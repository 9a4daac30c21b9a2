#include "app/messages.h"

#include "conversion/utc_time.h"
#include "platform/file.h"
#include "resources/string_table.h"

namespace vlk {
namespace {

std::string Signed(std::uint32_t field) { return std::to_string(static_cast<std::int32_t>(field)); }

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at text[at], or 0 when there is
// none; then invalid is the length of its longest start that could have been
// one (at least 1), which is replaced as a whole.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, std::size_t& invalid) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t continuations = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    invalid = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= continuations; ++k) {
    const bool inRange = at + k < text.size() &&
                         static_cast<unsigned char>(text[at + k]) >= (k == 1 ? low : 0x80) &&
                         static_cast<unsigned char>(text[at + k]) <= (k == 1 ? high : 0xBF);
    if (!inRange) {
      invalid = k;
      return 0;
    }
  }
  return continuations + 1;
}

// Files first to last, as the log names them.
std::string FileRange(std::string_view first, std::string_view last) {
  return first == last ? DisplayPath(first) : DisplayPath(first) + " から " + DisplayPath(last) + " まで";
}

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

std::string SuccessLogText(std::string_view firstPath, std::string_view lastPath) {
  return "出力ファイル: " + FileRange(firstPath, lastPath) + "\r\n変換成功しました。\r\n";
}

std::string CutRecordLogText(std::string_view inputPath, std::uint64_t present, std::uint64_t recordSize) {
  return "注意: " + DisplayPath(inputPath) + " の最後のレコードは途中で切れています(" +
         std::to_string(recordSize) + "バイト中" + std::to_string(present) + "バイト)。\r\n";
}

std::string ShrunkInputLogText(std::string_view inputPath, std::uint64_t read, std::uint64_t openedSize) {
  return "注意: " + DisplayPath(inputPath) + " は読み込み中に短くなりました(" + std::to_string(openedSize) +
         "バイト中" + std::to_string(read) + "バイトを変換)。\r\n";
}

std::string NoLockLogText(std::string_view path) {
  return "注意: " + DisplayPath(path) +
         " のファイルシステムはロックに対応していません。ロックせずに続けます。\r\n";
}

std::string WrittenFileLogText(std::string_view path, std::uint64_t lines) {
  return "分割ファイル: " + DisplayPath(path) + "(" + std::to_string(lines) + "行)\r\n";
}

std::vector<std::string> TableWarnings(const ConversionResult& result, const CsvOptions& options,
                                       std::string_view tableName) {
  // Without a name the table was a workbook, which was not written.
  const std::string headingOnly = tableName.empty() ? std::string("\r\n") : DisplayPath(tableName) + " は見出し行だけです。\r\n";
  const RecordingHeader& h = result.header;
  const CsvOptions all;
  if (result.binsKept == 0 && options.HasFrequencyWindow()) {
    std::string band;
    if (options.minHz != all.minHz) band += std::to_string(options.minHz) + " Hz以上";
    if (options.minHz != all.minHz && options.maxHz != all.maxHz) band += "、";
    if (options.maxHz != all.maxHz) band += std::to_string(options.maxHz) + " Hz以下";
    const std::string bins =
        h.binCount > 0 ? "ビンは " + std::to_string(h.ColumnFrequency(0)) + " Hz から " +
                             std::to_string(h.ColumnFrequency(h.binCount - 1)) + " Hz まで"
                       : "記録にビンがありません";
    return {"注意: " + band + "のビンがありません(" + bins + ")。" + headingOnly};
  }
  if (result.binsKept == 0 && options.layout == TableLayout::Long) {
    return {"注意: 記録にビンがないため、縦長の表(--layout long)に行がありません。" + headingOnly};
  }
  if (result.sweepsKept == 0 && options.HasTimeWindow()) {
    std::string span;
    if (options.fromUs != all.fromUs) span += UtcText(options.fromUs) + "以降";
    if (options.fromUs != all.fromUs && options.toUs != all.toUs) span += "、";
    if (options.toUs != all.toUs) span += UtcText(options.toUs) + "より前";
    return {"注意: " + span + "の掃引がありません。" + headingOnly};
  }
  return {};
}

std::string LeftOverFileWarning(std::string_view leftOver, std::string_view first, std::string_view last) {
  return "注意: " + DisplayPath(leftOver) + " は以前の変換で書かれたファイルです(今回の出力は " + FileRange(first, last) +
         ")。\r\n";
}

std::string CancelledLogText(std::string_view outputPath, bool workbook) {
  if (workbook) return "変換をキャンセルしました。ワークブックは書き出していません: " + DisplayPath(outputPath) + "\r\n";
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
  return AlertText(IDS_CREATE_FAILED, outputPath, ErrorText(ConversionErrc::OutputIsRecording));
}

std::string HeaderRefusalReason(ConversionErrc reason, std::uint32_t version, std::uint64_t bytes) {
  if (reason == ConversionErrc::BadVersion) return "The file version is " + Signed(version) + ", not 3";
  if (bytes < 4) {
    return "The file is " + std::to_string(bytes) + " bytes long, shorter than the 34-byte header";
  }
  return "The file ends inside the header, after " + std::to_string(bytes) + " of 34 bytes";
}

bool IsHeaderRefusal(const std::error_code& ec) noexcept {
  return ec == ConversionErrc::BadVersion || ec == ConversionErrc::ShortHeader;
}

std::string ReadFailureReason(const std::error_code& ec, std::uint32_t version, std::uint64_t bytes) {
  if (IsHeaderRefusal(ec)) return HeaderRefusalReason(static_cast<ConversionErrc>(ec.value()), version, bytes);
  return ErrorText(ec);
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

std::string ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      valid += text[at++];
      continue;
    }
    std::size_t invalid = 0;
    const std::size_t length = Utf8SequenceAt(text, at, invalid);
    valid += length ? text.substr(at, length) : kReplacementCharacter;
    at += length ? length : invalid;
  }
  return valid;
}

std::string DisplayPath(std::string_view path) {
  const std::string valid = ValidUtf8(path);
  std::string shown;
  shown.reserve(valid.size());
  for (std::size_t at = 0; at < valid.size(); ++at) {
    const auto byte = static_cast<unsigned char>(valid[at]);
    if (byte < 0x20 || byte == 0x7F) {
      shown += '?';
    } else if (byte == 0xC2 && static_cast<unsigned char>(valid[at + 1]) <= 0x9F) {
      shown += '?';  // C1 controls (U+0080..U+009F) steer terminals as C0 ones do
      ++at;
    } else {
      shown += valid[at];
    }
  }
  return shown;
}

std::string ErrorText(const std::error_code& ec) { return platform::ErrorText(ec); }

}  // namespace vlk

namespace vlk {

std::string GroupedNumber(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string SizeRefusalText(std::string_view size, std::uint32_t maxSide) {
  return "--size " + DisplayPath(size) + ": give WIDTHxHEIGHT, each 1 to " + std::to_string(maxSide) + ", e.g. 1200x800";
}

}  // namespace vlk
