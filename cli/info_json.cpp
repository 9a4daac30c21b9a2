#include "cli/info_json.h"

#include <cstdio>

#include "conversion/csv_options.h"

namespace vlk::cli {
namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one.
std::size_t Utf8Length(const std::string& s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// A JSON string; bytes that are no UTF-8 become U+FFFD, as JSON must be UTF-8.
std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c >= 0x80) {
      const std::size_t n = Utf8Length(s, i);
      out += n ? s.substr(i, n) : "\xEF\xBF\xBD";
      i += n ? n : 1;
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

std::string Time(const std::optional<SweepTime>& time) {
  return time ? "\"" + FormatUtcTime(*time) + "\"" : "null";
}

}  // namespace

std::string InfoJsonLine(const std::string& input, const RecordingInfo& info) {
  const RecordingHeader& h = info.header;
  const CsvExtent extent = PlainCsvExtent(info);
  const auto number = [](auto value) { return std::to_string(value); };
  std::string line = "{\"file\":" + JsonString(input);
  const std::pair<const char*, std::string> fields[] = {
      {"fileVersion", number(h.fileVersion)},
      {"deviceVersion", number(h.deviceVersion)},
      {"frequencyOffsetKHz", number(h.frequencyOffsetKHz)},
      {"frequencyResHz", number(h.frequencyResHz)},
      {"binCount", number(h.binCount)},
      {"ampOffset", number(static_cast<std::int32_t>(h.ampOffset))},
      {"ampRes", number(static_cast<std::int32_t>(h.ampRes))},
      {"fileSize", number(info.fileSize)},
      {"sweeps", number(info.sweeps)},
      {"firstSweep", Time(info.firstSweep)},
      {"lastSweep", Time(info.lastSweep)},
      {"lastRecordCut", info.lastRecordCut ? "true" : "false"},
      {"cutBytes", number(info.cutBytes)},
      {"recordSize", number(h.RecordSize())},
      {"csvLines", number(extent.lines)},
      {"csvColumns", number(extent.columns)},
      {"fitsSpreadsheet", ExceedsSpreadsheet(extent.lines, extent.columns) ? "false" : "true"},
  };
  for (const auto& [key, value] : fields) line += ",\"" + std::string(key) + "\":" + value;
  return line + "}\n";
}

}  // namespace vlk::cli
