#include "conversion/utc_time.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vlk {
namespace {

TEST(UtcText, MomentsAsIso8601) {
  constexpr std::int64_t kSecond = 1000000;
  const struct {
    std::int64_t microseconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000000Z"},
      {-1, "1969-12-31T23:59:59.999999Z"},
      {1262304000 * kSecond + 123456, "2010-01-01T00:00:00.123456Z"},
      {253402300799 * kSecond + 999999, "9999-12-31T23:59:59.999999Z"},
      // 9999-12-31T23:59:59.9999999 rounded up to a whole microsecond.
      {253402300800 * kSecond, "10000-01-01T00:00:00.000000Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UtcText(c.microseconds), c.text);
  }
}

}  // namespace
}  // namespace vlk
