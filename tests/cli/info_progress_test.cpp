#include <gtest/gtest.h>

#include "cli/progress.h"
#include "conversion/recording_info.h"
#include "platform/file.h"
#include "tests/cli/process.h"
#include "tools/vlkgen/generator.h"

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

TEST(ProgressLine, BytesRateAndTimeLeft) {
  constexpr std::uint64_t MiB = 1u << 20;
  constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
  const struct {
    std::uint64_t done;
    std::optional<std::uint64_t> total;
    double seconds;
    const char* text;
  } cases[] = {
      {0, std::nullopt, 0, "0 B"},
      {1536, std::nullopt, 1.0, "1.5 KiB, 1.5 KiB/s"},
      {100 * MiB, std::nullopt, 0.5, "100.0 MiB, 200.0 MiB/s"},
      {512 * MiB, 1024 * MiB, 2.0, "512.0 MiB of 1.0 GiB, 256.0 MiB/s, 0:00:02 left"},
      {1 * MiB, 3601 * MiB, 1.0, "1.0 MiB of 3.5 GiB, 1.0 MiB/s, 1:00:00 left"},
      {0, 10 * MiB, 1.0, "0 B of 10.0 MiB, 0 B/s"},  // no rate yet: no estimate
      {20 * MiB, 10 * MiB, 1.0, "20.0 MiB of 10.0 MiB, 20.0 MiB/s"},  // the file grew
      // Counts beyond 32 bits.
      {5 * GiB, 6 * GiB, 5.0, "5.0 GiB of 6.0 GiB, 1.0 GiB/s, 0:00:01 left"},
      {4 * GiB + 1, std::nullopt, 4.0, "4.0 GiB, 1.0 GiB/s"},
      {1 * GiB, 9 * GiB, 1.0, "1.0 GiB of 9.0 GiB, 1.0 GiB/s, 0:00:08 left"},
      {3000 * GiB, 4096 * GiB, 3000.0, "2.9 TiB of 4.0 TiB, 1.0 GiB/s, 0:18:16 left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(vlk::cli::ProgressLine(c.done, c.total, c.seconds), c.text);
  }
}

// The facts read by position from a regular file.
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
    std::error_code ec;
    auto file = vlk::platform::File::OpenForReading(dir / "r.vlk", ec);
    ASSERT_FALSE(ec);
    vlk::RecordingInfo info;
    ASSERT_FALSE(vlk::ReadRecordingInfo(file, info));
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
    auto file = vlk::platform::File::OpenForReading(dir / "r.vlk", ec);
    ASSERT_FALSE(ec);
    vlk::RecordingInfo info;
    EXPECT_EQ(vlk::ReadRecordingInfo(file, info), c.error);
  }
}

TEST(Vlkgen, WritesWhatTheLibraryGenerates) {
  vlk::test::TempDir dir;
  vlk::gen::GeneratorOptions options;
  options.bins = 33;
  options.sweeps = 70;
  options.seed = 7;
  options.cut = 5;
  options.ampOffset = -90000;
  options.ampStep = 250;
  options.versionField = 4;
  const auto bytes = vlk::gen::GenerateRecording(options);
  const std::string expected(bytes.begin(), bytes.end());
  const std::vector<std::string> common = {"--bins", "33", "--sweeps", "70", "--seed", "7", "--cut", "5",
                                           "--amp-offset", "-90000", "--amp-step", "250", "--version-field", "4"};
  auto args = common;
  args.push_back("-");
  const auto piped = vlk::test::Run(VLKGEN_PATH, args, dir.Path());
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, expected);
  vlk::test::WriteFile(dir / "old.vlk", std::string(100000, 'x'));  // replaced, not overwritten in place
  args.back() = "old.vlk";
  EXPECT_EQ(vlk::test::Run(VLKGEN_PATH, args, dir.Path()).status, 0);
  EXPECT_EQ(vlk::test::ReadFile(dir / "old.vlk"), expected);

  const auto bad = vlk::test::Run(VLKGEN_PATH, {"--bins", "70000", "x.vlk"}, dir.Path());
  EXPECT_NE(bad.status, 0);
  EXPECT_FALSE(vlk::test::Exists(dir / "x.vlk"));
  const auto full = vlk::test::Run(VLKGEN_PATH, {"/dev/full"}, dir.Path());
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "vlkgen: /dev/full: No space left on device\n");
}

}  // namespace
