#include <gtest/gtest.h>

#include <algorithm>

#include "app/converter.h"
#include "platform/file.h"
#include "tests/support/test_support.h"
#include "tools/vlkgen/generator.h"

namespace {

// The facts read by position from a regular file, and the same read through
// with the time axis's breaks.
TEST(ReadRecordingInfo, CountsWholeSweepsAndTheCutRecord) {
  vlk::test::TempDir dir;
  const struct {
    std::uint32_t bins;
    std::uint64_t sweeps, cut;
    std::uint64_t wholeSweeps, cutBytes;
  } cases[] = {
      {10, 5, 0, 5, 0},  {10, 5, 1, 4, 17},  {10, 5, 18, 4, 0}, {10, 5, 10, 4, 8},
      {0, 7, 0, 7, 0},   {0, 7, 3, 6, 5},    {10, 0, 0, 0, 0},  {10, 1, 17, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bins " << c.bins << " sweeps " << c.sweeps << " cut " << c.cut);
    vlk::gen::GeneratorOptions options;
    options.bins = c.bins;
    options.sweeps = c.sweeps;
    options.cut = c.cut;
    options.intervalUs = 1500000;
    const auto bytes = vlk::gen::GenerateRecording(options);
    vlk::test::WriteFile(dir / "r.vlk", std::string(bytes.begin(), bytes.end()));
    for (const bool timeline : {false, true}) {
      SCOPED_TRACE(timeline ? "read through" : "by position");
      std::error_code ec;
      auto file = vlk::platform::FileReader::Open(dir / "r.vlk", ec);
      ASSERT_FALSE(ec);
      vlk::RecordingInfo info;
      ASSERT_FALSE(vlk::ReadRecordingInfo(file, info, nullptr, timeline));
      EXPECT_EQ(info.timeline.has_value(), timeline);
      if (timeline) {
        EXPECT_EQ(info.timeline->breaks, 0u);
      }
      EXPECT_EQ(info.fileSize, bytes.size());
      EXPECT_EQ(info.header.binCount, c.bins);
      EXPECT_EQ(info.sweeps, c.wholeSweeps);
      EXPECT_EQ(info.cutBytes, c.cutBytes);
      EXPECT_EQ(info.lastRecordCut, c.cutBytes != 0);
      EXPECT_EQ(info.firstSweep.has_value(), c.wholeSweeps > 0);
      if (c.wholeSweeps > 0) {
        EXPECT_EQ(info.firstSweep->seconds, 1262304000u);
        EXPECT_EQ(info.firstSweep->microseconds, 0u);
        const std::uint64_t last = 1262304000ull * 1000000 + (c.wholeSweeps - 1) * 1500000;
        EXPECT_EQ(info.lastSweep->seconds, last / 1000000);
        EXPECT_EQ(info.lastSweep->microseconds, last % 1000000);
      }
    }
  }
}

TEST(ReadRecordingInfo, RefusesWhatTheConversionRefuses) {
  vlk::test::TempDir dir;
  const struct {
    std::string bytes;
    std::error_code error;
  } cases[] = {
      {"", vlk::ConversionErrc::ShortHeader},
      {std::string("\0\0\0", 3), vlk::ConversionErrc::ShortHeader},
      {std::string("\0\0\0\3", 4), vlk::ConversionErrc::ShortHeader},
      {std::string("\0\0\0\4", 4) + std::string(40, '\0'), vlk::ConversionErrc::BadVersion},
      {std::string("\3\0\0\0", 4), vlk::ConversionErrc::BadVersion},  // the version comes first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    vlk::test::WriteFile(dir / "r.vlk", c.bytes);
    std::error_code ec;
    auto file = vlk::platform::FileReader::Open(dir / "r.vlk", ec);
    ASSERT_FALSE(ec);
    vlk::RecordingInfo info;
    EXPECT_EQ(vlk::ReadRecordingInfo(file, info), c.error);
    auto again = vlk::platform::FileReader::Open(dir / "r.vlk", ec);
    EXPECT_EQ(vlk::ReadRecordingInfo(again, info, nullptr, true), c.error);
  }
}

// The forecast of the plain CSV before a conversion: its lines and columns
// as the run writes them, and its size within a few per cent for amplitudes
// of any scale; a cut last record and an empty recording too.
TEST(ForecastPlainCsv, LinesAndColumnsExactAndTheSizeClose) {
  vlk::test::TempDir dir;
  const struct {
    std::uint32_t bins;
    std::uint64_t sweeps, cut;
    std::int32_t ampOffset, ampStep;
  } cases[] = {
      {64, 3000, 0, -120000, 500},   // "-120", "-119.5": half dB steps
      {64, 3000, 1000, -120000, 1},  // thousandths: long texts; a cut record
      {300, 200, 0, 0, 1000},        // whole numbers from 0
      {16383, 2, 0, -120000, 500},   // beyond a sheet's columns
      {8, 0, 0, -120000, 500},       // no sweep: the heading only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bins " << c.bins << " step " << c.ampStep << " cut " << c.cut);
    vlk::gen::GeneratorOptions options;
    options.bins = c.bins;
    options.sweeps = c.sweeps;
    options.cut = c.cut;
    options.ampOffset = c.ampOffset;
    options.ampStep = c.ampStep;
    const auto bytes = vlk::gen::GenerateRecording(options);
    vlk::test::WriteFile(dir / "r.vlk", std::string(bytes.begin(), bytes.end()));
    const auto forecast = vlk::ForecastPlainCsv(dir / "r.vlk");
    ASSERT_TRUE(forecast.has_value());
    vlk::test::RecordingHost host;
    ASSERT_EQ(vlk::RunConversion(dir / "r.vlk", dir / "r.csv", host).status, vlk::ConversionStatus::Converted);
    const std::string csv = vlk::test::ReadFile(dir / "r.csv");
    // Lines as a spreadsheet counts them: a cut last one without its line end too.
    const std::uint64_t lines =
        static_cast<std::uint64_t>(std::count(csv.begin(), csv.end(), '\n')) + (csv.ends_with('\n') ? 0 : 1);
    EXPECT_EQ(forecast->extent.lines, lines);
    EXPECT_EQ(forecast->extent.columns, 2u + c.bins);
    const double written = static_cast<double>(csv.size());
    EXPECT_NEAR(static_cast<double>(forecast->bytes), written, 0.03 * written);
    EXPECT_EQ(vlk::IsLargeCsv(*forecast), c.bins > 16382);
  }
  EXPECT_FALSE(vlk::ForecastPlainCsv(dir / "missing.vlk").has_value());
}

}  // namespace
