#include "tests/reliability/conversion_check.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "conversion/amplitude_text.h"
#include "app/converter.h"
#include "conversion/memory_stream.h"
#include "conversion/recording_format.h"
#include "resources/string_table.h"

namespace vlk::test {
namespace {

constexpr std::string_view kOldOutput = "old output\r\n";
const ConversionNames kNames{"in.vlk", "out.csv"};

void AppendUnsigned(std::string& csv, std::uint64_t value) {
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  csv.append(text, static_cast<std::size_t>(n));
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal without sign or leading zeros that is at most max.
bool IsUnsignedUpTo(std::string_view s, std::uint64_t max) {
  if (!IsDigits(s) || s.size() > 20 || (s.size() > 1 && s[0] == '0')) return false;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc() && value <= max;
}

bool IsUnsigned32(std::string_view s) { return IsUnsignedUpTo(s, 0xFFFFFFFFu); }

// The highest column frequency a header can give: 4294967295 kHz + 4294967295 Hz x 65534.
constexpr std::uint64_t kHighestFrequency = 4294967295000u + 65534u * std::uint64_t{4294967295u};

// An amplitude: "-" only before a non-zero value, no leading zeros, 1 to 3
// decimals only when the last is not 0 (fewer would do), else exactly 4, and
// never beyond what 32 bits of thousandths can reach.
bool IsAmplitude(std::string_view s) {
  const std::string_view whole = s;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  const std::size_t dot = s.find('.');
  const std::string_view integer = s.substr(0, dot);
  if (!IsDigits(integer) || (integer.size() > 1 && integer[0] == '0')) return false;
  if (dot != std::string_view::npos) {
    const std::string_view fraction = s.substr(dot + 1);
    if (!IsDigits(fraction) || fraction.size() > 4) return false;
    if (fraction.size() < 4 && fraction.back() == '0') return false;
  }
  double value = 0;
  std::from_chars(whole.data(), whole.data() + whole.size(), value);
  if (negative && value == 0.0) return false;
  return value >= -2147483.75 && value <= 2147483.75;
}

std::string Quote(std::string_view s) {
  std::string q = "\"";
  for (const char c : s.substr(0, 80)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      q += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      q += hex;
    }
  }
  return q + (s.size() > 80 ? "...\"" : "\"");
}

// Checks the fields of one data line (complete or cut) from its first on.
std::string CheckDataFields(const std::vector<std::string_view>& fields, std::uint32_t binCount,
                            std::size_t lineNumber) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // With no bins every field is a time stamp field.
    const bool time = binCount == 0 || i < 2;
    if (time ? !IsUnsigned32(fields[i]) : !IsAmplitude(fields[i])) {
      return "line " + std::to_string(lineNumber) + ", field " + std::to_string(i + 1) + ": " +
             Quote(fields[i]) + (time ? " is not a 32-bit unsigned number" : " is not an amplitude");
    }
  }
  return {};
}

// The CSV of a recording built field by field the slow way, and where each
// field's text ends: cutting the input after a field keeps the text up to there.
struct Model {
  std::string csv;
  // (end of the field in the input, end of its text in the CSV), heading first.
  std::vector<std::pair<std::size_t, std::size_t>> ends;

  // The CSV of the recording cut after its first `cut` bytes (cut >= the header).
  std::string_view Cut(std::size_t cut) const {
    std::size_t keep = 0;
    for (const auto& [inputEnd, csvEnd] : ends) {
      if (inputEnd > cut) break;
      keep = csvEnd;
    }
    return std::string_view(csv).substr(0, keep);
  }
};

std::optional<Model> BuildModel(std::span<const unsigned char> recording) {
  const std::size_t size = recording.size();
  if (size < kHeaderSize || ReadBigEndian(recording.data(), 4) != kSupportedVersion) return std::nullopt;
  const RecordingHeader header = DecodeHeader(recording.first<kHeaderSize>());
  const std::uint32_t n = header.binCount;

  Model m;
  m.csv.reserve(64 + 11 * n + 14 * size);
  m.csv = "Secnds since EPOCH,Microseconds,";
  for (std::uint32_t i = 0; i < n; ++i) {
    // Exact: the column frequencies go beyond 32 bits.
    AppendUnsigned(m.csv, std::uint64_t{header.frequencyOffsetKHz} * 1000u +
                              std::uint64_t{header.frequencyResHz} * i);
    if (i != n - 1) m.csv += ',';
  }
  m.csv += "\r\n";
  std::size_t at = kHeaderSize;
  m.ends.emplace_back(at, m.csv.size());

  std::string cell;
  for (;;) {
    if (size - at < 4) break;
    AppendUnsigned(m.csv, ReadBigEndian(recording.data() + at, 4));
    m.csv += ',';
    at += 4;
    m.ends.emplace_back(at, m.csv.size());
    if (size - at < 4) break;
    AppendUnsigned(m.csv, ReadBigEndian(recording.data() + at, 4));
    m.csv += ',';
    at += 4;
    m.ends.emplace_back(at, m.csv.size());
    for (std::uint32_t i = 0; i < n; ++i) {
      if (at == size) break;
      FormatAmplitude(cell, AmplitudeValue(ScaledAmplitude(header.ampOffset, header.ampRes,
                                                           recording[at])));
      ++at;
      m.csv += cell;
      m.csv += i == n - 1 ? "\r\n" : ",";
      m.ends.emplace_back(at, m.csv.size());
    }
  }
  return m;
}

class QuietHost final : public ConversionHost {
 public:
  void AppendLog(const std::string& text) override { log.push_back(text); }
  void Alert(const std::string& text) override { alerts.push_back(text); }
  std::vector<std::string> log;
  std::vector<std::string> alerts;
};

struct Outcome {
  ConversionResult result;
  std::unique_ptr<MemorySink> sink;
  std::string_view output;  // the sink's text
  bool started = false;
  bool finished = false;
  QuietHost host;
};

Outcome Convert(std::span<const unsigned char> bytes) {
  // Room for the longest CSV the bytes can give (a heading cell of 11 chars per
  // bin, at most 14 per input byte): growing a large string costs the fuzzer dearly.
  const std::size_t bins = bytes.size() >= 16 ? ReadBigEndian(bytes.data() + 14, 2) : 0;
  std::string old;
  old.reserve(64 + 11 * bins + 14 * bytes.size());
  old = kOldOutput;
  Outcome o;
  o.sink = std::make_unique<MemorySink>(std::move(old));
  MemorySource source(bytes);
  o.result = ConvertRecording(source, *o.sink, kNames, o.host);
  o.output = o.sink->Text();
  o.started = o.sink->Started();
  o.finished = o.sink->Finished();
  return o;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Checks the outcome of one conversion of bytes against the CSV expected of
// them (nothing when they must be refused).
std::string CheckOutcome(std::span<const unsigned char> bytes, const Outcome& o,
                         std::optional<std::string_view> expected) {
  const std::string size = " (" + std::to_string(bytes.size()) + " bytes)";
  if (!expected) {
    if (o.result.status != ConversionStatus::BadVersion) return "refused input not reported as BadVersion" + size;
    if (o.host.alerts.size() != 1) return "refused input: not exactly one alert" + size;
    if (!StartsWith(o.host.alerts[0], resources::LoadString(IDS_BAD_VERSION)) ||
        o.host.alerts[0].find(kNames.inputPath) == std::string::npos) {
      return "refused input: alert " + Quote(o.host.alerts[0]) + " does not name the version and the file";
    }
    if (!o.host.log.empty()) return "refused input: something was logged" + size;
    if (o.started || o.output != kOldOutput) return "refused input: the old output was touched" + size;
    return {};
  }
  if (o.result.status != ConversionStatus::Converted) {
    return "convertible input not converted (status " +
           std::to_string(static_cast<int>(o.result.status)) + ")" + size;
  }
  if (!o.host.alerts.empty()) return "converted input raised an alert: " + Quote(o.host.alerts[0]);
  if (o.host.log.size() != (o.result.lastRecordCut ? 9u : 8u) ||
      o.host.log[7] != "出力ファイル: out.csv\r\n変換成功しました。\r\n") {
    return "converted input: the log is not the header, the start and the success texts" + size;
  }
  if (o.result.lastRecordCut &&
      o.host.log[8] != CutRecordLogText(kNames.inputPath, o.result.cutBytes, o.result.header.RecordSize())) {
    return "converted input: a cut last record is not said after the success text" + size;
  }
  if (!o.finished) return "converted input: the output was not finished" + size;
  if (o.output != *expected) {
    const auto [a, b] = std::mismatch(o.output.begin(), o.output.end(), expected->begin(), expected->end());
    const auto at = static_cast<std::size_t>(a - o.output.begin());
    return "CSV differs from the model at offset " + std::to_string(at) + size + ": got " +
           Quote(std::string_view(o.output).substr(at)) + ", want " +
           Quote(std::string_view(*expected).substr(at));
  }
  const std::uint32_t binCount = ReadBigEndian(bytes.data() + 14, 2);
  const std::size_t recordSize = kTimeStampSize + binCount;
  const std::size_t body = bytes.size() - kHeaderSize;
  if (o.result.bytesRead != bytes.size()) return "bytesRead is not the input size" + size;
  if (o.result.bytesWritten != o.output.size()) return "bytesWritten is not the CSV size" + size;
  if (o.result.sweeps != body / recordSize) return "sweeps is not the number of whole records" + size;
  if (o.result.lastRecordCut != (body % recordSize != 0)) return "lastRecordCut is wrong" + size;
  if (o.result.cutBytes != body % recordSize) return "cutBytes is not what the last record holds" + size;
  return {};
}

}  // namespace

std::optional<std::string> ReferenceCsv(std::span<const unsigned char> recording) {
  std::optional<Model> model = BuildModel(recording);
  if (!model) return std::nullopt;
  return std::move(model->csv);
}

std::string CheckCsvShape(std::string_view csv, std::uint32_t binCount) {
  for (std::size_t i = 0; i < csv.size(); ++i) {
    const auto c = static_cast<unsigned char>(csv[i]);
    const bool lineEnd = (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') ||
                         (c == '\n' && i > 0 && csv[i - 1] == '\r');
    if (!lineEnd && (c < 0x20 || c >= 0x7F)) {
      return "byte " + std::to_string(c) + " at offset " + std::to_string(i) +
             " is not printable ASCII nor part of CR LF";
    }
  }
  const std::size_t headingEnd = csv.find("\r\n");
  if (headingEnd == std::string_view::npos) return "no heading line";
  const std::string_view heading = csv.substr(0, headingEnd);
  if (binCount == 0) {
    if (heading != "Secnds since EPOCH,Microseconds,") return "heading " + Quote(heading) + " for 0 bins";
  } else {
    const std::vector<std::string_view> titles = SplitFields(heading);
    if (titles.size() != binCount + 2u) {
      return "heading has " + std::to_string(titles.size()) + " fields, not " + std::to_string(binCount + 2u);
    }
    if (titles[0] != "Secnds since EPOCH" || titles[1] != "Microseconds") return "heading titles " + Quote(heading);
    for (std::size_t i = 2; i < titles.size(); ++i) {
      if (!IsUnsignedUpTo(titles[i], kHighestFrequency)) {
        return "heading field " + Quote(titles[i]) + " is not a frequency";
      }
    }
  }

  std::string_view rest = csv.substr(headingEnd + 2);
  for (std::size_t lineNumber = 2;; ++lineNumber) {
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) {
      // The last line, cut by the end of the input: whole fields, each followed by ",".
      if (rest.empty()) return {};
      if (rest.back() != ',') return "cut last line " + Quote(rest) + " does not end in \",\"";
      std::vector<std::string_view> fields = SplitFields(rest.substr(0, rest.size() - 1));
      if (binCount > 0 && fields.size() > binCount + 1u) return "cut last line has too many fields";
      return CheckDataFields(fields, binCount, lineNumber);
    }
    if (binCount == 0) return "a line end after the heading with 0 bins";
    const std::vector<std::string_view> fields = SplitFields(rest.substr(0, end));
    if (fields.size() != binCount + 2u) {
      return "line " + std::to_string(lineNumber) + " has " + std::to_string(fields.size()) +
             " fields, not " + std::to_string(binCount + 2u);
    }
    if (std::string fault = CheckDataFields(fields, binCount, lineNumber); !fault.empty()) return fault;
    rest.remove_prefix(end + 2);
  }
}

std::string CheckConversion(std::span<const unsigned char> recording) {
  const std::optional<Model> model = BuildModel(recording);
  const Outcome whole = Convert(recording);
  if (std::string fault = CheckOutcome(recording, whole, model ? std::optional<std::string_view>(model->csv)
                                                               : std::nullopt);
      !fault.empty()) {
    return fault;
  }
  if (model) {
    const std::uint32_t binCount = ReadBigEndian(recording.data() + 14, 2);
    if (std::string fault = CheckCsvShape(whole.output, binCount); !fault.empty()) return fault;
  }

  // A few cuts: the shortest refusals (cheap), and one that converts (a whole
  // run), chosen by the content: anywhere after the header, or inside the last
  // record, where the cut record's fields are decided.
  const std::size_t size = recording.size();
  std::vector<std::size_t> cuts = {0, 3, 4, 33};
  if (size > kHeaderSize) {
    const std::size_t recordSize = kTimeStampSize + ReadBigEndian(recording.data() + 14, 2);
    const std::size_t lastStart = kHeaderSize + (size - kHeaderSize - 1) / recordSize * recordSize;
    std::uint32_t hash = 2166136261u;
    for (const unsigned char b : recording) hash = (hash ^ b) * 16777619u;
    cuts.push_back(hash & 1 ? kHeaderSize + (hash >> 1) % (size - kHeaderSize)
                            : lastStart + (hash >> 1) % (size - lastStart));
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (const std::size_t cut : cuts) {
    if (cut >= size) continue;
    const auto prefix = recording.first(cut);
    const Outcome part = Convert(prefix);
    std::optional<std::string_view> expected;
    if (model && cut >= kHeaderSize) expected = model->Cut(cut);
    if (std::string fault = CheckOutcome(prefix, part, expected); !fault.empty()) {
      return "cut at " + std::to_string(cut) + ": " + fault;
    }
    if (whole.result.Succeeded() && part.result.Succeeded() && !StartsWith(whole.output, part.output)) {
      return "cut at " + std::to_string(cut) + " changed the CSV written before the cut";
    }
  }
  return {};
}

}  // namespace vlk::test
