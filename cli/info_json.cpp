#include "cli/info_json.h"

#include <cstdio>

#include "app/messages.h"
#include "conversion/csv_options.h"

namespace vlk::cli {
namespace {

// A JSON string; bytes that are no UTF-8 become U+FFFD, as JSON must be UTF-8.
std::string JsonString(const std::string& text) {
  const std::string s = ValidUtf8(text);
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Time(const std::optional<SweepTime>& time) {
  if (!time) return "null";
  std::string text = "\"";
  text += FormatUtcTime(*time);
  text += '"';
  return text;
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
  if (info.timeline) {
    const TimelineSummary& t = *info.timeline;
    const auto us = [](const std::optional<std::int64_t>& value) {
      return value ? std::to_string(*value) : std::string("null");
    };
    const std::pair<const char*, std::string> timeline[] = {
        {"timeBreaks", number(t.breaks)},
        {"gapThresholdUs", us(t.gapThresholdUs)},
        {"longestGapUs", us(t.longestGapUs)},
        {"stepsBack", number(t.stepsBack)},
        {"largestStepBackUs", us(t.largestStepBackUs)},
    };
    for (const auto& [key, value] : timeline) line += ",\"" + std::string(key) + "\":" + value;
  }
  return line + "}\n";
}

}  // namespace vlk::cli
