// Tables split into numbered files, and the texts of table runs.
#include "app/split_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/converter.h"
#include "conversion/memory_stream.h"
#include "resources/string_table.h"
#include "tests/support/test_support.h"

namespace vlk {
namespace {

using test::CsvOptionsWith;
using test::Exists;
using test::ReadFile;
using test::RecordingHost;
using test::TempDir;
using test::WriteFile;

TEST(SplitFileName, NumbersAndPartsBeforeTheExtension) {
  const struct {
    const char* output;
    std::size_t part;
    std::uint64_t number;
    const char* name;
  } cases[] = {
      {"run.csv", 0, 1, "run-001.csv"},         {"run.csv", 0, 999, "run-999.csv"},
      {"run.csv", 0, 1000, "run-1000.csv"},     {"run.csv", 2, 3, "run-b2-003.csv"},
      {"run.csv", 1, 0, "run-b1.csv"},          {"d.x/run", 0, 1, "d.x/run-001.csv"},
      {"/tmp/RUN.CSV", 0, 12, "/tmp/RUN-012.CSV"}, {"a.b.txt", 1, 1, "a.b-b1-001.txt"},
      {".hidden", 0, 1, ".hidden-001.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitFileName(c.output, c.part, c.number), c.name);
    EXPECT_TRUE(IsSplitFileName(c.name, c.output, {.rows = c.number != 0, .columns = c.part != 0}));
  }
  const SplitShape shapes[] = {{.rows = true}, {.columns = true}, {.rows = true, .columns = true}};
  for (const char* other : {"run-01.csv", "run-b.csv", "run-b1-01.csv", "run-x01.csv", "run-001.txt",
                            "runs-001.csv", "run-001-001.csv", "other/run-001.csv"}) {
    SCOPED_TRACE(other);
    for (const SplitShape shape : shapes) EXPECT_FALSE(IsSplitFileName(other, "run.csv", shape));
  }
  // Only the names of the shape: numbered files, column parts, or both (a
  // table of one column part has no part tag; without numbers it keeps the name).
  const struct {
    const char* name;
    bool rows, columns, both;
  } shaped[] = {
      {"run-001.csv", true, false, true}, {"run-b2.csv", false, true, false},
      {"run-b2-001.csv", false, false, true}, {"run.csv", false, true, false},
  };
  for (const auto& c : shaped) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSplitFileName(c.name, "run.csv", shapes[0]), c.rows);
    EXPECT_EQ(IsSplitFileName(c.name, "run.csv", shapes[1]), c.columns);
    EXPECT_EQ(IsSplitFileName(c.name, "run.csv", shapes[2]), c.both);
  }
}

// Five sweeps of three bins: amplitudes -110 + 0.1 * raw.
std::string FiveSweeps(std::size_t cut = 0) {
  const auto bytes = test::RecordingBuilder(test::WorkedHeader())
                         .Sweep(10, 0, {0, 1, 2})
                         .Sweep(11, 0, {3, 4, 5})
                         .Sweep(12, 0, {6, 7, 8})
                         .Sweep(13, 0, {9, 10, 11})
                         .Sweep(14, 0, {12, 13, 14})
                         .Cut(cut)
                         .Bytes();
  return {bytes.begin(), bytes.end()};
}

const char* const kHeading = "Secnds since EPOCH,Microseconds,2400000000,2400500000,2401000000\r\n";
const char* const kLines[] = {
    "10,0,-110,-109.9000,-109.8000\r\n",        "11,0,-109.7000,-109.6000,-109.5\r\n",
    "12,0,-109.4000,-109.3000,-109.2000\r\n",   "13,0,-109.1000,-109,-108.9000\r\n",
    "14,0,-108.8000,-108.7000,-108.6000\r\n",
};

std::string Lines(std::initializer_list<int> which, const std::string& heading = kHeading) {
  std::string text = heading;
  for (int i : which) text += kLines[i];
  return text;
}

// What a split run writes and logs, for a table of row counts.
TEST(RunConversion, SplitsRowsIntoNumberedFilesEachWithTheHeading) {
  const struct {
    const char* name;
    std::string recording;
    std::uint64_t rows;
    std::vector<std::string> files;
    std::size_t warnings = 0;  // after the files: a cut last record is said
  } cases[] = {
      {"two a file, the last shorter", FiveSweeps(), 2, {Lines({0, 1}), Lines({2, 3}), Lines({4})}},
      {"an exact multiple makes no empty file", FiveSweeps(), 5, {Lines({0, 1, 2, 3, 4})}},
      {"more room than lines", FiveSweeps(), 100, {Lines({0, 1, 2, 3, 4})}},
      {"one a file", FiveSweeps(), 1, {Lines({0}), Lines({1}), Lines({2}), Lines({3}), Lines({4})}},
      {"no sweep: one file with the heading", FiveSweeps(5 * 11), 2, {Lines({})}},
      {"a cut line is a line", FiveSweeps(1), 2, {Lines({0, 1}), Lines({2, 3}), std::string(kHeading) + "14,0,-108.8000,-108.7000,"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "in.vlk", c.recording);
    RecordingHost host;
    const ConversionResult r = RunConversion(dir / "in.vlk", dir / "out.csv", host, {.rowsPerFile = c.rows});
    EXPECT_EQ(r.status, ConversionStatus::Converted);
    EXPECT_TRUE(host.alerts.empty());
    ASSERT_EQ(host.log.size(), 8 + c.files.size() + c.warnings);
    // The success text names the files written, not the table's own name.
    EXPECT_EQ(host.log[7], SuccessLogText(dir / "out-001.csv", SplitFileName(dir / "out.csv", 0, c.files.size())));
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      const std::string name = SplitFileName(dir / "out.csv", 0, i + 1);
      EXPECT_EQ(ReadFile(name), c.files[i]) << name;
      const auto lines = static_cast<std::size_t>(std::count(c.files[i].begin(), c.files[i].end(), '\n')) +
                         (c.files[i].ends_with("\n") ? 0 : 1);
      EXPECT_EQ(host.log[8 + i], WrittenFileLogText(name, lines));
    }
    EXPECT_FALSE(Exists(SplitFileName(dir / "out.csv", 0, c.files.size() + 1)));
    EXPECT_FALSE(Exists(dir / "out.csv")) << "the table's own name is never written";
  }
}

TEST(RunConversion, SplitsColumnsIntoPartsEachWithTheTimeColumns) {
  TempDir dir;
  WriteFile(dir / "in.vlk", FiveSweeps());
  RecordingHost host;
  RunOptions options;
  options.table.binsPerPart = 2;
  options.table.time = TimeFormat::Iso;
  options.rowsPerFile = 3;
  EXPECT_EQ(RunConversion(dir / "in.vlk", dir / "out.csv", host, options).status, ConversionStatus::Converted);
  EXPECT_EQ(ReadFile(dir / "out-b1-001.csv"),
            "Time (UTC),2400000000,2400500000\r\n1970-01-01T00:00:10.000000Z,-110,-109.9000\r\n"
            "1970-01-01T00:00:11.000000Z,-109.7000,-109.6000\r\n1970-01-01T00:00:12.000000Z,-109.4000,-109.3000\r\n");
  EXPECT_EQ(ReadFile(dir / "out-b1-002.csv"),
            "Time (UTC),2400000000,2400500000\r\n1970-01-01T00:00:13.000000Z,-109.1000,-109\r\n"
            "1970-01-01T00:00:14.000000Z,-108.8000,-108.7000\r\n");
  EXPECT_EQ(ReadFile(dir / "out-b2-001.csv"),
            "Time (UTC),2401000000\r\n1970-01-01T00:00:10.000000Z,-109.8000\r\n1970-01-01T00:00:11.000000Z,-109.5\r\n"
            "1970-01-01T00:00:12.000000Z,-109.2000\r\n");
  EXPECT_EQ(ReadFile(dir / "out-b2-002.csv"),
            "Time (UTC),2401000000\r\n1970-01-01T00:00:13.000000Z,-108.9000\r\n1970-01-01T00:00:14.000000Z,-108.6000\r\n");
  EXPECT_EQ(std::vector<std::string>(host.log.begin() + 8, host.log.end()),
            (std::vector<std::string>{WrittenFileLogText(dir / "out-b1-001.csv", 4),
                                      WrittenFileLogText(dir / "out-b1-002.csv", 3),
                                      WrittenFileLogText(dir / "out-b2-001.csv", 4),
                                      WrittenFileLogText(dir / "out-b2-002.csv", 3)}));
}

// The recording is never a part's file, and a file that cannot be created is named.
TEST(RunConversion, SplitFilesThatCannotBeWritten) {
  TempDir dir;
  WriteFile(dir / "t-002.csv", FiveSweeps());
  RecordingHost host;
  ConversionResult r = RunConversion(dir / "t-002.csv", dir / "t.csv", host, {.rowsPerFile = 2});
  EXPECT_EQ(r.status, ConversionStatus::WriteFailed);
  EXPECT_EQ(host.alerts, (std::vector<std::string>{
                             AlertText(IDS_CREATE_FAILED, dir / "t-002.csv", "The output is the same file as the input")}));
  EXPECT_EQ(ReadFile(dir / "t-002.csv"), FiveSweeps()) << "the recording is untouched";
  EXPECT_EQ(ReadFile(dir / "t-001.csv"), Lines({0, 1}));

  // A file of the series that holds a recording is never replaced.
  WriteFile(dir / "r-002.csv", FiveSweeps());
  RecordingHost recording;
  r = RunConversion(dir / "t-002.csv", dir / "r.csv", recording, {.rowsPerFile = 3});
  EXPECT_EQ(r.status, ConversionStatus::WriteFailed);
  ASSERT_EQ(recording.alerts.size(), 1u);
  EXPECT_EQ(recording.alerts[0].rfind(AlertText(IDS_CREATE_FAILED, dir / "r-002.csv", ""), 0), 0u) << recording.alerts[0];
  EXPECT_EQ(ReadFile(dir / "r-002.csv"), FiveSweeps());

  // A file of the series that is, through a link, the one before it: refused, and the first kept whole.
#if !defined(_WIN32)  // symbolic links need a privilege there
  std::filesystem::create_symlink("l-001.csv", test::Utf8Path(dir / "l-002.csv"));
  RecordingHost linked;
  r = RunConversion(dir / "t-002.csv", dir / "l.csv", linked, {.rowsPerFile = 2});
  EXPECT_EQ(r.status, ConversionStatus::WriteFailed);
  EXPECT_EQ(linked.alerts, (std::vector<std::string>{AlertText(
                               IDS_CREATE_FAILED, dir / "l-002.csv",
                               "The file is another file of this table (through a link), which it would overwrite")}));
  EXPECT_EQ(ReadFile(dir / "l-001.csv"), Lines({0, 1}));
#endif

  RecordingHost missing;
  r = RunConversion(dir / "t-002.csv", dir / "nowhere/t.csv", missing, {.rowsPerFile = 2});
  EXPECT_EQ(r.status, ConversionStatus::WriteFailed);
  EXPECT_TRUE(missing.log.empty()) << "the first files are created before anything is logged";
  EXPECT_EQ(missing.alerts, (std::vector<std::string>{AlertText(IDS_CREATE_FAILED, dir / "nowhere",
                                                                "No such file or directory")}));
}

TEST(RunConversion, WarnsOfFilesAnEarlierSplitLeft) {
  TempDir dir;
  WriteFile(dir / "in.vlk", FiveSweeps());
  RecordingHost first, second;
  RunConversion(dir / "in.vlk", dir / "out.csv", first, {.rowsPerFile = 1});
  EXPECT_EQ(first.log.size(), 8u + 5);
  RunConversion(dir / "in.vlk", dir / "out.csv", second, {.rowsPerFile = 2});
  ASSERT_EQ(second.log.size(), 8u + 3 + 1);
  EXPECT_EQ(second.log.back(), LeftOverFileWarning(dir / "out-004.csv", dir / "out-001.csv", dir / "out-003.csv"));
}

// Windows that keep nothing give the heading and a warning after the log texts.
TEST(ConvertRecording, WarnsWhenAWindowKeepsNothing) {
  const struct {
    const char* name;
    CsvOptions options;
    std::string warning;
  } cases[] = {
      {"band above", CsvOptionsWith([](CsvOptions& o) { o.minHz = 2500000000; }),
       "注意: 2500000000 Hz以上のビンがありません(ビンは 2400000000 Hz から 2401000000 Hz まで)。"
       "out.csv は見出し行だけです。\r\n"},
      {"band between bins", CsvOptionsWith([](CsvOptions& o) { o.minHz = 2400000001, o.maxHz = 2400499999; }),
       "注意: 2400000001 Hz以上、2400499999 Hz以下のビンがありません(ビンは 2400000000 Hz から 2401000000 Hz まで)。"
       "out.csv は見出し行だけです。\r\n"},
      {"time before", CsvOptionsWith([](CsvOptions& o) { o.toUs = 10000000; }),
       "注意: 1970-01-01T00:00:10.000000Zより前の掃引がありません。out.csv は見出し行だけです。\r\n"},
      {"time window", CsvOptionsWith([](CsvOptions& o) { o.fromUs = 20000000, o.toUs = 30000000; }),
       "注意: 1970-01-01T00:00:20.000000Z以降、1970-01-01T00:00:30.000000Zより前の掃引がありません。"
       "out.csv は見出し行だけです。\r\n"},
      {"both: the band is named", CsvOptionsWith([](CsvOptions& o) { o.maxHz = 5, o.fromUs = 20000000; }),
       "注意: 5 Hz以下のビンがありません(ビンは 2400000000 Hz から 2401000000 Hz まで)。"
       "out.csv は見出し行だけです。\r\n"},
      {"no bins for the long layout", CsvOptionsWith([](CsvOptions& o) { o.layout = TableLayout::Long; }), ""},
      {"a window that keeps something", CsvOptionsWith([](CsvOptions& o) { o.maxHz = 2400000000, o.toUs = 11000000; }),
       ""},
  };
  const std::string recording = FiveSweeps();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source({reinterpret_cast<const unsigned char*>(recording.data()), recording.size()});
    MemorySink sink;
    RecordingHost host;
    EXPECT_EQ(ConvertRecording(source, sink, {"in.vlk", "out.csv"}, host, c.options).status,
              ConversionStatus::Converted);
    ASSERT_EQ(host.log.size(), c.warning.empty() ? 8u : 9u);
    if (!c.warning.empty()) {
      EXPECT_EQ(host.log[8], c.warning);
    }
  }
}

// The spreadsheet warning follows the table written, not the plain one.
TEST(ConvertRecording, WarnsWhenTheChosenTableDoesNotFitASpreadsheet) {
  RecordingHeader wideHeader = test::WorkedHeader();
  wideHeader.binCount = 16400;
  test::RecordingBuilder wide(wideHeader);
  wide.Sweep(1, 0, std::vector<std::uint8_t>(16400, 7)).Sweep(2, 0, std::vector<std::uint8_t>(16400, 9));
  RecordingHeader longHeader = test::WorkedHeader();
  longHeader.binCount = 1000;
  test::RecordingBuilder tall(longHeader);
  for (std::uint32_t s = 0; s < 1049; ++s) tall.Sweep(s, 0, std::vector<std::uint8_t>(1000, 1));
  const struct {
    const char* name;
    const test::RecordingBuilder& recording;
    CsvOptions options;
    std::string warning;  // empty: none
  } cases[] = {
      {"too wide as it is", wide, {}, SpreadsheetLimitLogText(3, 16402)},
      {"a band that fits", wide, CsvOptionsWith([](CsvOptions& o) { o.maxHz = 2400000000 + 16381 * 500000ull; }), ""},
      {"ISO time saves a column", wide,
       CsvOptionsWith([](CsvOptions& o) { o.maxHz = 2400000000 + 16382 * 500000ull, o.time = TimeFormat::Iso; }), ""},
      {"raw time needs it", wide, CsvOptionsWith([](CsvOptions& o) { o.maxHz = 2400000000 + 16382 * 500000ull; }),
       SpreadsheetLimitLogText(3, 16385)},
      {"the long layout of many bins", tall, CsvOptionsWith([](CsvOptions& o) { o.layout = TableLayout::Long; }),
       SpreadsheetLimitLogText(1049001, 4)},
      {"the long layout cut to a band", tall,
       CsvOptionsWith([](CsvOptions& o) { o.layout = TableLayout::Long, o.maxHz = 2400000000 + 998 * 500000ull; }), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(c.recording.Bytes());
    MemorySink sink;
    RecordingHost host;
    EXPECT_EQ(ConvertRecording(source, sink, {"in.vlk", "out.csv"}, host, c.options).status,
              ConversionStatus::Converted);
    const std::size_t warnings = c.warning.empty() ? 0 : 1;
    ASSERT_EQ(host.log.size(), 8 + warnings);
    if (warnings) {
      EXPECT_EQ(host.log.back(), c.warning);
    }
  }
}

}  // namespace
}  // namespace vlk
