#include <gtest/gtest.h>

#include "conversion/csv_options.h"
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

namespace {

// The plain CSV as a spreadsheet counts it, and whether a sheet holds it.
TEST(PlainCsvExtent, LinesAndColumnsAgainstTheSpreadsheetLimits) {
  const struct {
    std::uint32_t bins;
    std::uint64_t sweeps, cutBytes;
    std::uint64_t lines, columns;
    bool fits;
  } cases[] = {
      {1024, 1000, 0, 1001, 1026, true},
      {16382, 3, 0, 4, 16384, true},             // the widest that fits
      {16383, 3, 0, 4, 16385, false},
      {10, 1048575, 0, 1048576, 12, true},       // the longest that fits
      {10, 1048576, 0, 1048577, 12, false},
      {10, 1048575, 4, 1048577, 12, false},      // a cut record with its seconds is a line
      {10, 1048575, 3, 1048576, 12, true},       // without them it is nothing
      {0, 0, 0, 1, 2, true},                     // "Secnds since EPOCH,Microseconds,"
      {0, 5, 0, 2, 10, true},                    // every record on the second line
      {0, 5, 5, 2, 11, true},
      {0, 8192, 0, 2, 16384, true},
      {0, 10000, 0, 2, 20000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bins << " bins, " << c.sweeps << " sweeps, cut " << c.cutBytes);
    vlk::RecordingInfo info;
    info.header.binCount = c.bins;
    info.sweeps = c.sweeps;
    info.cutBytes = c.cutBytes;
    info.lastRecordCut = c.cutBytes != 0;
    const vlk::CsvExtent extent = vlk::PlainCsvExtent(info);
    EXPECT_EQ(extent.lines, c.lines);
    EXPECT_EQ(extent.columns, c.columns);
    EXPECT_EQ(vlk::ExceedsSpreadsheet(extent.lines, extent.columns), !c.fits);
  }
}

}  // namespace
