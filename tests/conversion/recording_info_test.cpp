#include <gtest/gtest.h>

#include "conversion/recording_info.h"

namespace {

TEST(FormatUtcTime, Iso8601WithMicroseconds) {
  const struct {
    vlk::SweepTime time;
    const char* text;
  } cases[] = {
      {{0, 0}, "1970-01-01T00:00:00.000000Z"},
      {{1262304000, 123456}, "2010-01-01T00:00:00.123456Z"},
      {{951782400, 1}, "2000-02-29T00:00:00.000001Z"},
      {{1709251199, 999999}, "2024-02-29T23:59:59.999999Z"},
      {{4294967295u, 999999}, "2106-02-07T06:28:15.999999Z"},
      {{0, 4294967295u}, "1970-01-01T01:11:34.967295Z"},  // a million microseconds and more carry
      {{4294967295u, 1000000}, "2106-02-07T06:28:16.000000Z"},  // past the 32-bit seconds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(vlk::FormatUtcTime(c.time), c.text);
  }
}

}  // namespace
