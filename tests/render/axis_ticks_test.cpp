// Round ticks and their labels on the three scales of the image.
#include "render/axis_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/label_text.h"
#include "render/sweep_grid.h"

namespace vlk::render {
namespace {

constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t k2010 = std::int64_t{1262304000} * kSecond;  // 2010-01-01T00:00:00Z

std::vector<std::string> Labels(const Axis& axis) {
  std::vector<std::string> labels;
  for (const Tick& t : axis.ticks) labels.push_back(t.label);
  return labels;
}

TEST(FrequencyAxis, RoundTicksInAUnitThatFitsTheSpan) {
  struct Case {
    const char* name;
    double startHz, stepHz;
    std::uint32_t bins;
    double pixels;
    std::string unit;
    std::vector<std::string> labels;
    double firstPosition;
  } cases[] = {
      {"2.4 GHz band", 2.4e9, 1e5, 1024, 1024, "GHz",
       {"2.40", "2.41", "2.42", "2.43", "2.44", "2.45", "2.46", "2.47", "2.48", "2.49", "2.50"}, 0},
      {"100 kHz wide at 1 GHz", 1e9, 100, 1000, 500, "MHz",
       {"1000.00", "1000.02", "1000.04", "1000.06", "1000.08"}, 0},
      {"reduced 2:1", 88e6, 1e4, 2000, 1000, "MHz", {"88", "90", "92", "94", "96", "98", "100", "102", "104", "106"}, 0},
      {"audio", 0, 10, 2000, 1000, "kHz", {"0", "2", "4", "6", "8", "10", "12", "14", "16", "18"}, 0},
      {"one bin", 5e6, 1e3, 1, 1, "MHz", {"5.0"}, 0},
      {"every bin at one frequency", 2.4e9, 0, 10, 10, "GHz", {"2.400"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Axis axis = FrequencyAxis(c.startHz, c.stepHz, ColumnStarts(c.bins, static_cast<std::uint32_t>(c.pixels)), 1, 70);
    EXPECT_EQ(axis.unit, c.unit);
    EXPECT_EQ(Labels(axis), c.labels);
    if (!axis.ticks.empty()) {
      EXPECT_DOUBLE_EQ(axis.ticks.front().position, c.firstPosition);
    }
    for (std::size_t i = 1; i < axis.ticks.size(); ++i) {
      EXPECT_GE(axis.ticks[i].position - axis.ticks[i - 1].position, 70 - 1e-9);
    }
  }
}

TEST(AmplitudeAxis, RoundValuesFromTheTopDown) {
  const Axis axis = AmplitudeAxis(-102.5, -65, 750, 30);
  EXPECT_EQ(Labels(axis), (std::vector<std::string>{"-102", "-100", "-98", "-96", "-94", "-92", "-90", "-88",
                                                    "-86", "-84", "-82", "-80", "-78", "-76", "-74", "-72",
                                                    "-70", "-68", "-66"}));
  EXPECT_DOUBLE_EQ(axis.ticks.back().position, 20);  // -66 is 1 below the top of 37.5 over 750 pixels
  EXPECT_EQ(Labels(AmplitudeAxis(-0.25, 0.25, 100, 30)),
            (std::vector<std::string>{"-0.2", "0.0", "0.2"}));  // 0.1 apart would be 20 pixels
}

TEST(TimeAxis, UtcTicksWithTheDateOnTheFirstAndWhereTheDayChanges) {
  const auto rows = [](std::int64_t first, std::int64_t step, std::size_t n) {
    std::vector<std::int64_t> times(n);
    for (std::size_t i = 0; i < n; ++i) times[i] = first + static_cast<std::int64_t>(i) * step;
    return times;
  };
  struct Case {
    const char* name;
    std::vector<std::int64_t> rowTimes;
    std::int64_t lastTime;
    std::uint64_t sweeps;
    std::vector<std::string> labels;
    std::vector<std::string> dates;  // per tick, empty where none is shown
  } cases[] = {
      {"a minute, one row a sweep", rows(k2010, kSecond / 10, 600), k2010 + 599 * kSecond / 10, 600,
       {"00:00:00", "00:00:05", "00:00:10", "00:00:15", "00:00:20", "00:00:25", "00:00:30", "00:00:35",
        "00:00:40", "00:00:45", "00:00:50", "00:00:55"},
       {"2010-01-01", "", "", "", "", "", "", "", "", "", "", ""}},
      {"across midnight, 10 sweeps a row", rows(k2010 - 60 * kSecond, kSecond / 4, 480),
       k2010 + 60 * kSecond - kSecond / 40, 4800,
       {"23:59:00", "23:59:15", "23:59:30", "23:59:45", "00:00:00", "00:00:15", "00:00:30", "00:00:45"},
       {"2009-12-31", "", "", "", "2010-01-01", "", "", ""}},
      {"milliseconds", rows(k2010 + 1000, 1000, 100), k2010 + 100000, 100, {"00:00:00.05", "00:00:00.10"},
       {"2010-01-01", ""}},
      {"two months, 6 hours a row", rows(k2010, 6 * 3600 * kSecond, 240),
       k2010 + 239 * 6 * 3600 * kSecond, 240, {"2010-01-11", "2010-01-31", "2010-02-20"}, {"", "", ""}},
      {"one sweep", {k2010 + 123456}, k2010 + 123456, 1, {"00:00:00.123456"}, {"2010-01-01"}},
      {"time going backwards", {k2010, k2010 - kSecond}, k2010 + kSecond, 2, {"00:00:00"}, {"2010-01-01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Axis axis = TimeAxis(c.rowTimes, c.lastTime, c.sweeps, 1, 45);
    EXPECT_EQ(Labels(axis), c.labels);
    std::vector<std::string> dates;
    for (const Tick& t : axis.ticks) dates.push_back(t.date);
    EXPECT_EQ(dates, c.dates);
    for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
      EXPECT_GE(axis.ticks[i].position, i == 0 ? 0.0 : axis.ticks[i - 1].position + 45);
      EXPECT_LT(axis.ticks[i].position, static_cast<double>(c.rowTimes.size()));
    }
  }
}

TEST(TimeAxis, TicksSitWhereTheirTimeFallsBetweenRowStarts) {
  // Rows of 10 sweeps, 0.1 s apart: 00:00:05 is the start of row 5.
  std::vector<std::int64_t> rowTimes;
  for (int i = 0; i < 60; ++i) rowTimes.push_back(k2010 + i * kSecond);
  const Axis axis = TimeAxis(rowTimes, k2010 + 59 * kSecond + 9 * kSecond / 10, 600, 1, 5);
  ASSERT_GE(axis.ticks.size(), 2u);
  EXPECT_EQ(axis.ticks[1].label, "00:00:05");
  EXPECT_DOUBLE_EQ(axis.ticks[1].position, 5);
}

// Rows drawn by index across a pause (a pipe's picture of two recordings joined):
// no tick names a time inside the pause, whatever its length, and the ticks go on
// at the rows' own pace after it.
TEST(TimeAxis, ATimeInAPauseBetweenRowsGetsNoTick) {
  constexpr std::int64_t kYear = 365 * 86400 * kSecond;
  for (const std::int64_t pause : {std::int64_t{3600} * kSecond, std::int64_t{86400} * kSecond, 30 * kYear}) {
    SCOPED_TRACE(pause);
    // 400 rows a second apart, the pause, 400 rows more.
    std::vector<std::int64_t> rowTimes;
    for (int i = 0; i < 400; ++i) rowTimes.push_back(k2010 + i * kSecond);
    for (int i = 0; i < 400; ++i) rowTimes.push_back(k2010 + 399 * kSecond + pause + i * kSecond);
    const Axis axis = TimeAxis(rowTimes, rowTimes.back(), rowTimes.size(), 1, 45);
    std::size_t after = 0;
    for (const Tick& tick : axis.ticks) {
      const std::size_t row = static_cast<std::size_t>(tick.position);
      ASSERT_LT(row, rowTimes.size());
      // The tick's row holds its time of day ("HH:MM:SS"): the rows are a second each.
      const std::int64_t day = 86400 * kSecond;
      const std::int64_t rowTime = rowTimes[row] % day;
      const std::int64_t labelled = (std::stoll(tick.label.substr(0, 2)) * 3600 + std::stoll(tick.label.substr(3, 2)) * 60 +
                                     std::stoll(tick.label.substr(6, 2))) * kSecond;
      EXPECT_LT(std::abs(labelled - rowTime), kSecond) << tick.label << " on the row of " << FormatTimeOfDay(rowTime, 0);
      after += row >= 400;
    }
    EXPECT_GE(after, 3u) << "the ticks go on after the pause";
    EXPECT_LE(axis.ticks.size(), 40u);
  }
}

// Few sweeps or bins are drawn as big blocks, each spanning many round values:
// one tick a block at most, and labels centred on their ticks (a time's date on
// the line above) never overlap, as both pictures draw them.
TEST(AxisTicks, BlocksTakeOneTickEachAndLabelsNeverOverlap) {
  const FontMetrics text = Metrics(FontStyle::Regular);
  const auto rows = [](std::vector<std::int64_t> offsets) {
    for (std::int64_t& t : offsets) t += k2010;
    return offsets;
  };
  const struct {
    const char* name;
    std::vector<std::int64_t> rowTimes;  // a time axis; else a frequency axis of
    std::uint32_t bins;
    double startHz, stepHz;
    std::uint32_t block;  // pixels a row or column
  } cases[] = {
      {"two sweeps 10 s apart", rows({0, 10 * kSecond}), 0, 0, 0, 400},
      {"three sweeps a minute apart", rows({0, 60 * kSecond, 120 * kSecond}), 0, 0, 0, 266},
      {"a row of an hour, then rows of a second", rows({0, 3600 * kSecond, 3601 * kSecond, 3602 * kSecond}), 0, 0, 0,
       20},
      {"three bins of 50 kHz", {}, 3, 2405.75e6, 50e3, 400},
      {"seven bins of 1 kHz", {}, 7, 100e6, 1e3, 170},
      {"forty bins of 100 kHz", {}, 40, 2.4e9, 1e5, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool time = !c.rowTimes.empty();
    const Axis axis = time ? TimeAxis(c.rowTimes, c.rowTimes.back(), c.rowTimes.size(), c.block, 3.0 * text.lineHeight)
                           : FittedFrequencyAxis(c.startHz, c.stepHz, ColumnStarts(c.bins, c.bins), c.block);
    ASSERT_FALSE(axis.ticks.empty());
    for (std::size_t i = 1; i < axis.ticks.size(); ++i) {
      const Tick &a = axis.ticks[i - 1], &b = axis.ticks[i];
      SCOPED_TRACE(a.label + " then " + b.label);
      EXPECT_GT(std::floor(b.position / c.block), std::floor(a.position / c.block)) << "two ticks on one block";
      if (time) {
        EXPECT_GE(b.position - a.position, text.lineHeight * (b.date.empty() ? 1 : 2));
      } else {
        EXPECT_GE(b.position - a.position,
                  (TextWidth(a.label, FontStyle::Regular) + TextWidth(b.label, FontStyle::Regular)) / 2.0);
      }
    }
  }
}

TEST(FormatTime, DatesAndTimesOfDayInUtc) {
  EXPECT_EQ(FormatDate(0), "1970-01-01");
  EXPECT_EQ(FormatDate(std::int64_t{4294967295} * kSecond), "2106-02-07");
  EXPECT_EQ(FormatTimeOfDay(std::int64_t{4294967295} * kSecond + 999999, 6), "06:28:15.999999");
  EXPECT_EQ(FormatTimeOfDay(k2010 + 1500000, 1), "00:00:01.5");
  EXPECT_EQ(FormatTimeOfDay(k2010 - 1, 0), "23:59:59");
}

TEST(LabelText, CharactersOutsideAsciiShowAsOneQuestionMarkEach) {
  EXPECT_EQ(TextWidth("?", FontStyle::Regular), TextWidth("\xC3\xA9", FontStyle::Regular));  // é
  EXPECT_EQ(TextWidth("a?b", FontStyle::Bold), TextWidth("a\xE3\x83\x95" "b", FontStyle::Bold));  // フ
  EXPECT_EQ(TextWidth("?", FontStyle::Regular), TextWidth("\t", FontStyle::Regular));
  EXPECT_GT(TextWidth("2.40", FontStyle::Regular), 0);
}

TEST(LabelText, DrawingIsClippedToTheImage) {
  IndexedImage image(20, 10, 240);
  DrawText(image, -5, 3, "Waterfall", FontStyle::Bold);
  DrawText(image, 15, 25, "x", FontStyle::Regular);
  int inked = 0;
  for (const auto p : image.pixels) inked += p > 240;
  EXPECT_GT(inked, 0);
}

}  // namespace
}  // namespace vlk::render

namespace vlk::render {
namespace {

// Every drawer places a tick on the pixel nearest to its position, inside the axis.
TEST(TickPixel, TheNearestPixelOfTheAxis) {
  const struct {
    double position;
    int pixels, pixel;
  } cases[] = {{0.0, 10, 0}, {3.49, 10, 3}, {3.5, 10, 4}, {8.7, 10, 9}, {9.6, 10, 9}, {-0.7, 10, 0}, {5.0, 1, 0}};
  for (const auto& c : cases) {
    Tick tick;
    tick.position = c.position;
    EXPECT_EQ(TickPixel(tick, c.pixels), c.pixel) << c.position << " of " << c.pixels;
  }
}

}  // namespace
}  // namespace vlk::render
