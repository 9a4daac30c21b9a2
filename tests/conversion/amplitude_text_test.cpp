#include "conversion/amplitude_text.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

namespace vlk {
namespace {

std::string TextOf(std::int32_t thousandths) {
  std::string text = "stale";
  FormatAmplitude(text, AmplitudeValue(thousandths));
  return text;
}

TEST(FormatAmplitude, WritesTheFewestExactDecimalsOrFour) {
  struct Case {
    std::int32_t v;
    const char* text;
  };
  const Case cases[] = {
      {-85000, "-85"},       {-85500, "-85.5"},         {-85250, "-85.25"},
      {-85125, "-85.125"},   {-85300, "-85.3000"},      {-85100, "-85.1000"},
      {-192000, "-192"},     {0, "0"},                  {1, "0.0010"},
      {50, "0.0500"},        {1500, "1.5"},             {2147483, "2147.4829"},
      {-110000, "-110"},     {-100000, "-100"},         {-84500, "-84.5"},
      {-109900, "-109.9000"}, {-1, "-0.0010"},          {999, "0.9990"},
      {-2147483648, "-2147483.75"}, {2147483647, "2147483.75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(TextOf(c.v), c.text);
  }
}

TEST(FormatAmplitude, RoundsTiesAtTheFourthDecimalAwayFromZero) {
  // 8192.03125 is exact in single precision; printf would give 8192.0312.
  EXPECT_EQ(AmplitudeValue(8192031), 8192.03125f);
  EXPECT_EQ(TextOf(8192031), "8192.0313");
  EXPECT_EQ(TextOf(-8192031), "-8192.0313");
}

TEST(ScaledAmplitude, WrapsInTwosComplement) {
  EXPECT_EQ(ScaledAmplitude(2147483647u, 1u, 1), INT32_MIN);
  EXPECT_EQ(ScaledAmplitude(0xFFFD1200u, 100u, 0), -192000);
  EXPECT_EQ(ScaledAmplitude(static_cast<std::uint32_t>(-110000), 100u, 255), -84500);
  EXPECT_EQ(ScaledAmplitude(0x80000000u, 0xFFFFFFFFu, 255), 0x7FFFFF01);
  EXPECT_EQ(TextOf(ScaledAmplitude(2147483647u, 1u, 1)), "-2147483.75");
}

// Rounds the exact decimal expansion of x at four decimals, half away from zero:
// an oracle that shares no code with the formatter.
std::string Reference(float x) {
  char exact[128];
  std::snprintf(exact, sizeof exact, "%.40f", static_cast<double>(x));  // glibc prints it exactly
  std::string s = exact;
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const std::size_t dot = s.find('.');
  std::string kept = s.substr(0, dot) + s.substr(dot + 1, 4);
  if (s[dot + 5] >= '5') {
    for (std::size_t i = kept.size(); i-- > 0;) {
      if (kept[i] == '9') {
        kept[i] = '0';
      } else {
        ++kept[i];
        break;
      }
      if (i == 0) kept.insert(0, "1");
    }
  }
  std::string text = kept.substr(0, kept.size() - 4) + "." + kept.substr(kept.size() - 4);
  // Fewer decimals when the value is exact with them.
  for (int k = 0; k < 4; ++k) {
    const double scaled = static_cast<double>(x) * (k == 0 ? 1 : k == 1 ? 10 : k == 2 ? 100 : 1000);
    if (scaled == static_cast<double>(static_cast<long long>(scaled))) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.*f", k, static_cast<double>(x));
      return buffer;
    }
  }
  if (text == "0.0000") return text;
  return (negative ? "-" : "") + text;
}

TEST(FormatAmplitude, AgreesWithAnExactDecimalOracle) {
  // A wide sweep plus every value of the range where exact ties occur.
  for (std::int64_t v = INT32_MIN; v <= INT32_MAX; v += 65537) {
    const float x = AmplitudeValue(static_cast<std::int32_t>(v));
    ASSERT_EQ(TextOf(static_cast<std::int32_t>(v)), Reference(x)) << "v = " << v;
  }
  for (std::int32_t v = 8190000; v <= 8200000; ++v) {
    ASSERT_EQ(TextOf(v), Reference(AmplitudeValue(v))) << "v = " << v;
    ASSERT_EQ(TextOf(-v), Reference(AmplitudeValue(-v))) << "v = " << -v;
  }
  for (std::int32_t v = -300000; v <= 300000; ++v) {
    ASSERT_EQ(TextOf(v), Reference(AmplitudeValue(v))) << "v = " << v;
  }
}

TEST(AmplitudeTable, HoldsTheTextOfEveryRawValue) {
  const std::uint32_t scales[][2] = {
      {static_cast<std::uint32_t>(-110000), 100}, {0xFFFD1200u, 333}, {2147483647u, 1}, {0, 0}};
  for (const auto& scale : scales) {
    SCOPED_TRACE(testing::Message() << "offset " << scale[0] << " step " << scale[1]);
    const AmplitudeTable table(scale[0], scale[1]);
    for (unsigned raw = 0; raw < 256; ++raw) {
      const auto r = static_cast<std::uint8_t>(raw);
      ASSERT_EQ(table.Text(r), TextOf(ScaledAmplitude(scale[0], scale[1], r))) << "raw " << raw;
      ASSERT_LE(table.Length(r), kMaxAmplitudeText);
    }
  }
}

}  // namespace
}  // namespace vlk
