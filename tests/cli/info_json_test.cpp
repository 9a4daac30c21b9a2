// The names in --info --json: always valid UTF-8 and valid JSON, whatever bytes a file name holds.
#include "cli/info_json.h"

#include <gtest/gtest.h>

#include <string>

namespace vlk::cli {
namespace {

// The "file" member of the line, as written.
std::string FileMember(const std::string& name) {
  const std::string line = InfoJsonLine(name, RecordingInfo{});
  const std::string start = "{\"file\":";
  EXPECT_EQ(line.rfind(start, 0), 0u) << line;
  return line.substr(start.size(), line.find(",\"fileVersion\"") - start.size());
}

TEST(InfoJsonLine, NamesAreValidUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    const char* what;
    std::string name, written;
  } cases[] = {
      {"ASCII", "a.vlk", "\"a.vlk\""},
      {"quote, backslash and controls escaped", "a\"b\\c\n\x7F", "\"a\\\"b\\\\c\\u000a\\u007f\""},
      {"valid UTF-8 kept", "録音\xF0\x9F\x93\xA1.vlk", "\"録音\xF0\x9F\x93\xA1.vlk\""},
      {"highest code point kept", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
      {"overlong two-byte form", "\xC0\xAF", "\"" + fffd + fffd + "\""},
      {"overlong three-byte form", "\xE0\x80\xAF", "\"" + fffd + fffd + fffd + "\""},
      {"overlong four-byte form", "\xF0\x80\x80\xAF", "\"" + fffd + fffd + fffd + fffd + "\""},
      {"surrogate", "\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},
      {"lead bytes F5 to FF", "\xF5\xFF", "\"" + fffd + fffd + "\""},
      {"a sequence cut by the end", "a\xE3\x81", "\"a" + fffd + "\""},
      {"a sequence cut by another byte", "\xE3\x81" "b", "\"" + fffd + "b\""},
      {"a stray continuation byte", "\x80x", "\"" + fffd + "x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FileMember(c.name), c.written);
  }
}

}  // namespace
}  // namespace vlk::cli
