// The table options of vlk2csv: their values and how they go together.
#include "app/table_options.h"

#include <gtest/gtest.h>

#include <limits>

namespace vlk {
namespace {

TEST(ParseFrequency, HertzWithAnOptionalUnit) {
  const struct {
    const char* text;
    std::uint64_t hertz;
    const char* fraction;
  } cases[] = {
      {"2400000000", 2400000000, ""}, {"2.4G", 2400000000, ""},   {"2400M", 2400000000, ""},
      {"2.4005GHz", 2400500000, ""},  {"100k", 100000, ""},       {"0", 0, ""},
      {"12.5", 12, "5"},              {"1.0000000005G", 1000000000, "5"}, {".5k", 500, ""},
      {"007", 7, ""},                 {"1000000000000000000", 1000000000000000000, ""}, {"1.50Hz", 1, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto f = ParseFrequency(c.text);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->hertz, c.hertz);
    EXPECT_EQ(f->fraction, c.fraction);
  }
  for (const char* bad : {"", "5X", "k", "2.4g", "1e9", "-5", "1.2.3", "2.4 G", ".", "Hz", "1000000000000000001", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseFrequency(bad));
  }
  EXPECT_LT(*ParseFrequency("1.45"), *ParseFrequency("1.5"));
  EXPECT_EQ(ParseFrequency("1.5")->Ceiling(), 2u);
}

TEST(ParseUtcTime, Iso8601OrSecondsSinceTheEpoch) {
  constexpr std::int64_t k2010 = 1262304000000000;
  const struct {
    const char* text;
    std::int64_t microseconds;
  } cases[] = {
      {"2010-01-01T00:00:10Z", k2010 + 10000000},
      {"2010-01-01T00:00:10", k2010 + 10000000},
      {"2010-01-01 00:00:10.5", k2010 + 10500000},
      {"2010-01-01T00:00:10.123456Z", k2010 + 10123456},
      {"2010-01-01T00:00:10.1234561Z", k2010 + 10123457},  // rounded up: the same sweeps as the exact time
      {"2010-01-01T00:00:10.1234560000Z", k2010 + 10123456},
      {"2010-01-01T01:02Z", k2010 + 3720000000},
      {"2010-01-01", k2010},
      {"2000-02-29T23:59:59Z", 951868799000000},
      {"1262304010", k2010 + 10000000},
      {"1262304010.25", k2010 + 10250000},
      {"0", 0},
      {"1969-12-31T23:59:59Z", -1000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseUtcTime(c.text), c.microseconds);
  }
  for (const char* bad : {"", "yesterday", "2010-13-01", "2010-02-29", "2010-01-01T24:00:00Z", "2010-01-01T00:60Z",
                          "2010-01-01T00:00:60Z", "2010-01-01T00:00:10+01:00", "2010-1-1", "2010-01-01T", "-5",
                          "1262304010.", "12.3.4", "2010-01-01T00:00:10.Z", "253402300800"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseUtcTime(bad));
  }
}

TableArguments Args(void (*change)(TableArguments&)) {
  TableArguments a;
  change(a);
  return a;
}

// Values and combinations that are refused, each naming the option.
TEST(ParseTableArguments, RefusesBadValuesAndCombinations) {
  const struct {
    TableArguments args;
    bool info, toStandardOutput;
    const char* refusal;
  } cases[] = {
      {Args([](TableArguments& a) { a.every = "0"; }), false, false, "--every 0: give a number of sweeps of 1 or more"},
      {Args([](TableArguments& a) { a.every = "two"; }), false, false, "--every two:"},
      {Args([](TableArguments& a) { a.fmin = "5X"; }), false, false, "--fmin 5X: give a frequency in hertz"},
      {Args([](TableArguments& a) { a.fmax = ""; }), false, false, "--fmax : give a frequency"},
      {Args([](TableArguments& a) { a.from = "yesterday"; }), false, false, "--from yesterday: give a UTC time"},
      {Args([](TableArguments& a) { a.to = "2010-02-30"; }), false, false, "--to 2010-02-30: give a UTC time"},
      {Args([](TableArguments& a) { a.fmin = "2.5G", a.fmax = "2.4G"; }), false, false, "--fmin 2.5G is above --fmax 2.4G"},
      {Args([](TableArguments& a) { a.fmin = "1.5", a.fmax = "1.45"; }), false, false, "--fmin 1.5 is above --fmax 1.45"},
      {Args([](TableArguments& a) { a.from = "20", a.to = "10"; }), false, false, "--from 20 is not before --to 10"},
      {Args([](TableArguments& a) { a.from = "10", a.to = "1970-01-01T00:00:10Z"; }), false, false, "is not before"},
      {Args([](TableArguments& a) { a.time = "local"; }), false, false, "--time local: give one of raw, iso, sheet"},
      {Args([](TableArguments& a) { a.reduce = "median", a.every = "2"; }), false, false, "--reduce median: give one of max, min, mean"},
      {Args([](TableArguments& a) { a.layout = "tall"; }), false, false, "--layout tall: give one of wide, long"},
      {Args([](TableArguments& a) { a.reduce = "mean"; }), false, false, "--reduce needs --every N"},
      {Args([](TableArguments& a) { a.splitRows = "0"; }), false, false, "--split-rows 0: give a number of lines of 1 or more"},
      {Args([](TableArguments& a) { a.splitRows = "10"; }), false, true, "--split-rows writes numbered files"},
      {Args([](TableArguments& a) { a.spreadsheet = true; }), false, true, "--spreadsheet writes numbered files"},
      {Args([](TableArguments& a) { a.spreadsheet = true, a.splitRows = "1048576"; }), false, false,
       "--split-rows 1048576 does not fit a spreadsheet"},
      {Args([](TableArguments& a) { a.time = "iso"; }), true, false, "--info converts nothing and takes no --time"},
      {Args([](TableArguments& a) { a.spreadsheet = true; }), true, false, "--info converts nothing and takes no --spreadsheet"},
      {Args([](TableArguments& a) { a.json = true; }), false, false, "--json goes with --info"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    const auto parsed = ParseTableArguments(c.args, c.info, c.toStandardOutput);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_NE(std::get<std::string>(parsed).find(c.refusal), std::string::npos) << std::get<std::string>(parsed);
  }
}

TEST(ParseTableArguments, TurnsTheOptionsIntoATable) {
  const auto choice = [](const TableArguments& args, bool info = false) {
    const auto parsed = ParseTableArguments(args, info, false);
    EXPECT_TRUE(std::holds_alternative<TableChoice>(parsed)) << std::get<std::string>(parsed);
    return std::get<TableChoice>(parsed);
  };
  EXPECT_TRUE(choice({}).table.IsPlain());
  EXPECT_FALSE(choice({}).Splits());
  EXPECT_TRUE(choice(Args([](TableArguments& a) { a.json = true; }), true).json);

  const TableChoice all = choice(Args([](TableArguments& a) {
    a.time = "sheet", a.fmin = "2.4G", a.fmax = "2400.5M", a.from = "2010-01-01T00:00:00Z", a.to = "1262307600",
    a.every = "10", a.reduce = "mean", a.layout = "long", a.splitRows = "1000";
  }));
  EXPECT_EQ(all.table.time, TimeFormat::Sheet);
  EXPECT_EQ(all.table.minHz, 2400000000u);
  EXPECT_EQ(all.table.maxHz, 2400500000u);
  EXPECT_EQ(all.table.fromUs, 1262304000000000);
  EXPECT_EQ(all.table.toUs, 1262307600000000);
  EXPECT_EQ(all.table.every, 10u);
  EXPECT_EQ(all.table.reduce, Reduction::Mean);
  EXPECT_EQ(all.table.layout, TableLayout::Long);
  EXPECT_EQ(all.rowsPerFile, 1000u);
  EXPECT_EQ(all.table.binsPerPart, 0u);

  // Fractions of a hertz narrow the band to the whole hertz inside it.
  const TableChoice band = choice(Args([](TableArguments& a) { a.fmin = "10.5", a.fmax = "20.5"; }));
  EXPECT_EQ(band.table.minHz, 11u);
  EXPECT_EQ(band.table.maxHz, 20u);

  const TableChoice sheet = choice(Args([](TableArguments& a) { a.spreadsheet = true; }));
  EXPECT_EQ(sheet.rowsPerFile, 1048575u);
  EXPECT_EQ(sheet.table.binsPerPart, 16382u);
  EXPECT_EQ(choice(Args([](TableArguments& a) { a.spreadsheet = true, a.splitRows = "5000"; })).rowsPerFile, 5000u);
}

}  // namespace
}  // namespace vlk
