// vlk2csv's table options as a user runs them: the real binary, files, pipes, names.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/converter.h"
#include "app/messages.h"
#include "app/selection.h"
#include "app/split_output.h"
#include "app/file_streams.h"
#include "conversion/memory_stream.h"
#include "tests/support/process.h"
#include "tools/vlkgen/generator.h"

namespace {

using vlk::gen::GeneratorOptions;
using vlk::test::CsvOptionsWith;
using vlk::test::Exists;
using vlk::test::Outcome;
using vlk::test::ReadFile;
using vlk::test::TempDir;
using vlk::test::WriteFile;

const std::string kVlk2csv = VLK2CSV_PATH;

// Four sweeps a second, so that time windows have sweeps to cut between.
GeneratorOptions Options(std::uint32_t bins, std::uint64_t sweeps, std::uint64_t cut = 0) {
  GeneratorOptions o = vlk::test::GeneratorOptionsFor(bins, sweeps, cut);
  o.intervalUs = 250000;
  return o;
}

// The table the core makes of these bytes in memory.
std::string TableInMemory(const std::string& bytes, const vlk::CsvOptions& options) {
  vlk::MemorySource source({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  vlk::MemorySink sink;
  vlk::test::RecordingHost host;
  vlk::ConvertRecording(source, sink, {"in", "out"}, host, options);
  return sink.Text();
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Vlk2csvTable : public ::testing::Test {
 protected:
  Outcome Run(const std::vector<std::string>& args, const std::string& input = {}) {
    return vlk::test::Run(kVlk2csv, args, dir.Path(), input);
  }
  std::string Recording(const std::string& name, const GeneratorOptions& options) {
    const auto bytes = vlk::gen::GenerateRecording(options);
    std::string text(bytes.begin(), bytes.end());
    WriteFile(dir / name, text);
    return text;
  }
  TempDir dir;
};

// Each option on disk and through pipes gives what the core gives in memory.
TEST_F(Vlk2csvTable, OptionsGiveTheCoresTable) {
  const std::string bytes = Recording("in.vlk", Options(64, 200, 30));
  const struct {
    std::vector<std::string> args;
    vlk::CsvOptions options;
  } cases[] = {
      {{"--time", "iso"}, CsvOptionsWith([](vlk::CsvOptions& o) { o.time = vlk::TimeFormat::Iso; })},
      {{"--time", "sheet", "--layout", "long"},
       CsvOptionsWith([](vlk::CsvOptions& o) { o.time = vlk::TimeFormat::Sheet, o.layout = vlk::TableLayout::Long; })},
      {{"--fmin", "2400.5M", "--fmax", "2.401G"},
       CsvOptionsWith([](vlk::CsvOptions& o) { o.minHz = 2400500000, o.maxHz = 2401000000; })},
      {{"--from", "2010-01-01T00:00:10Z", "--to", "1262304030.5"},
       CsvOptionsWith([](vlk::CsvOptions& o) { o.fromUs = 1262304010000000, o.toUs = 1262304030500000; })},
      {{"--every", "7", "--reduce", "mean"},
       CsvOptionsWith([](vlk::CsvOptions& o) { o.every = 7, o.reduce = vlk::Reduction::Mean; })},
      {{"--every", "7"}, CsvOptionsWith([](vlk::CsvOptions& o) { o.every = 7; })},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const std::string expected = TableInMemory(bytes, c.options);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-q", "in.vlk", "-o", "out.csv"});
    Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadFile(dir / "out.csv"), expected);
    args = c.args;
    args.insert(args.end(), {"-q", "-", "-o", "-"});
    o = Run(args, bytes);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, expected);
  }
}

// A part of a recording chosen in a viewer, with the options of its export, writes
// through the application layer the bytes vlk2csv writes with the same options.
TEST_F(Vlk2csvTable, ASelectionExportsWhatVlk2csvWritesOfItsWindow) {
  Recording("in.vlk", Options(64, 200, 30));
  std::error_code ec;
  vlk::platform::FileReader file = vlk::platform::FileReader::Open(dir / "in.vlk", ec);
  ASSERT_FALSE(ec);
  vlk::PositionalFileSource positions(file, *file.Size());
  vlk::RecordingIndex index(positions);
  ASSERT_EQ(index.SweepCount(), 199u);  // and a cut one
  const struct {
    vlk::RecordingWindow window;
    std::vector<std::string> options;  // the export's other choices, as vlk2csv takes them
    std::vector<std::string> windowArgs;  // the window options the selection becomes
  } cases[] = {
      {{0, 199, 0, 64}, {}, {}},
      {{0, 199, 10, 5}, {"--time", "iso"}, {"--fmin", "2401000000", "--fmax", "2401400000"}},
      {{37, 50, 0, 64}, {"--every", "3", "--reduce", "mean"},
       {"--from", "2010-01-01T00:00:09.250000Z", "--to", "2010-01-01T00:00:21.500001Z"}},
      {{100, 20, 63, 1}, {"--time", "sheet", "--layout", "long"},
       {"--fmin", "2406300000", "--fmax", "2406300000", "--from", "2010-01-01T00:00:25.000000Z", "--to",
        "2010-01-01T00:00:29.750001Z"}},
      {{198, 1, 0, 1}, {"--every", "2", "--reduce", "min", "--time", "raw"},
       {"--fmin", "2400000000", "--fmax", "2400000000", "--from", "2010-01-01T00:00:49.500000Z", "--to", "2010-01-01T00:00:49.500001Z"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.options) shown += a + " ";
    SCOPED_TRACE(std::to_string(c.window.firstSweep) + "+" + std::to_string(c.window.sweeps) + " x " +
                 std::to_string(c.window.firstBin) + "+" + std::to_string(c.window.bins) + " " + shown);
    vlk::TableArguments args;
    ASSERT_FALSE(vlk::SetWindowArguments(index, c.window, args));
    std::vector<std::string> windowArgs;
    for (const auto& [name, value] : {std::pair{"--fmin", args.fmin}, std::pair{"--fmax", args.fmax},
                                      std::pair{"--from", args.from}, std::pair{"--to", args.to}}) {
      if (value) windowArgs.insert(windowArgs.end(), {name, *value});
    }
    EXPECT_EQ(windowArgs, c.windowArgs);
    for (std::size_t i = 0; i + 1 < c.options.size(); i += 2) {
      std::optional<std::string>* field = c.options[i] == "--time"     ? &args.time
                                          : c.options[i] == "--every"  ? &args.every
                                          : c.options[i] == "--reduce" ? &args.reduce
                                                                       : &args.layout;
      *field = c.options[i + 1];
    }
    const auto choice = vlk::ParseTableArguments(args, false, false);
    ASSERT_TRUE(std::holds_alternative<vlk::TableChoice>(choice));
    const vlk::TableChoice& table = std::get<vlk::TableChoice>(choice);
    vlk::test::RecordingHost host;
    const vlk::ConversionResult result = vlk::RunConversion(dir / "in.vlk", dir / "export.csv", host,
                                                           {.table = table.table, .rowsPerFile = table.rowsPerFile});
    EXPECT_FALSE(result.error);

    std::vector<std::string> cli = windowArgs;
    cli.insert(cli.end(), c.options.begin(), c.options.end());
    cli.insert(cli.end(), {"-q", "in.vlk", "-o", "cli.csv"});
    const Outcome o = Run(cli);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadFile(dir / "export.csv"), ReadFile(dir / "cli.csv"));
    EXPECT_GT(ReadFile(dir / "export.csv").size(), 40u);
  }
}

// Numbered files, each with the heading, whose lines together are the whole table.
TEST_F(Vlk2csvTable, SplitRowsNamesEveryFile) {
  const std::string bytes = Recording("run.vlk", Options(16, 1000));
  const Outcome o = Run({"run.vlk", "--split-rows", "300", "--time", "iso"});
  EXPECT_EQ(o.status, 0) << o.err;
  vlk::CsvOptions iso;
  iso.time = vlk::TimeFormat::Iso;
  const std::string whole = TableInMemory(bytes, iso);
  const std::string heading = whole.substr(0, whole.find("\r\n") + 2);
  std::string joined = heading;
  const char* const names[] = {"run-001.csv", "run-002.csv", "run-003.csv", "run-004.csv"};
  const std::size_t lines[] = {301, 301, 301, 101};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    const std::string part = ReadFile(dir / names[i]);
    EXPECT_EQ(part.rfind(heading, 0), 0u);
    EXPECT_EQ(Count(part, "\r\n"), lines[i]);
    joined += part.substr(heading.size());
    EXPECT_NE(o.err.find("分割ファイル: " + std::string(names[i]) + "(" + std::to_string(lines[i]) + "行)\r\n"),
              std::string::npos)
        << o.err;
  }
  EXPECT_EQ(joined, whole);
  EXPECT_FALSE(Exists(dir / "run-005.csv"));
  EXPECT_FALSE(Exists(dir / "run.csv"));
  // The written lines follow the success text.
  EXPECT_LT(o.err.find("変換成功しました。"), o.err.find("分割ファイル: run-001.csv"));
}

// A table wider than a sheet is cut into parts that each fit one.
TEST_F(Vlk2csvTable, SpreadsheetCutsColumnsAndRows) {
  Recording("wide.vlk", Options(20000, 3));
  const Outcome o = Run({"-q", "wide.vlk", "--spreadsheet", "-o", "out/table.csv"}, {});
  EXPECT_EQ(o.status, 1) << "no folder out/";
  ASSERT_TRUE(std::filesystem::create_directory(dir / "out"));
  const Outcome ok = Run({"wide.vlk", "--spreadsheet", "-o", "out/table.csv"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  const struct {
    const char* name;
    std::size_t columns;
    const char* firstBin;
  } parts[] = {{"out/table-b1-001.csv", 16384, "2400000000"}, {"out/table-b2-001.csv", 3620, "4038200000"}};
  for (const auto& p : parts) {
    SCOPED_TRACE(p.name);
    const std::string text = ReadFile(dir / p.name);
    const std::string heading = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(Count(heading, ",") + 1, p.columns);
    EXPECT_EQ(heading.rfind(std::string("Secnds since EPOCH,Microseconds,") + p.firstBin + ",", 0), 0u);
    EXPECT_EQ(Count(text, "\r\n"), 4u);
    EXPECT_NE(ok.err.find(std::string("分割ファイル: ") + p.name + "(4行)"), std::string::npos);
  }
}

// Bad values and combinations are usage errors that touch nothing.
TEST_F(Vlk2csvTable, RefusedOptionsTouchNothing) {
  Recording("a.vlk", Options(4, 3));
  WriteFile(dir / "a.csv", "precious");
  WriteFile(dir / "a-001.csv", "precious too");
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"a.vlk", "--every", "0"}, "vlk2csv: --every 0: give a number of sweeps of 1 or more\n"},
      {{"a.vlk", "--fmin", "5X"}, "vlk2csv: --fmin 5X: give a frequency in hertz"},
      {{"a.vlk", "--from", "yesterday"}, "vlk2csv: --from yesterday: give a UTC time"},
      {{"a.vlk", "--fmin", "2.5G", "--fmax", "2.4G"}, "vlk2csv: --fmin 2.5G is above --fmax 2.4G\n"},
      {{"a.vlk", "--split-rows", "2", "-o", "-"}, "vlk2csv: --split-rows writes numbered files"},
      {{"--info", "a.vlk", "--layout", "long"}, "vlk2csv: --info converts nothing and takes no --layout\n"},
      {{"a.vlk", "--every", "2", "--every", "3"}, "--every"},
      {{"a.vlk", "a-001.csv", "--split-rows", "2"}, "vlk2csv: a-001.csv could be overwritten by the files of a.csv"},
      {{"a.vlk", "./a-001.csv", "--spreadsheet"}, "vlk2csv: ./a-001.csv could be overwritten by the files of a.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadFile(dir / "a.csv"), "precious");
    EXPECT_EQ(ReadFile(dir / "a-001.csv"), "precious too");
    EXPECT_FALSE(Exists(dir / "a-002.csv"));
  }
}

// A window that keeps nothing gives the heading and a warning naming the file
// that holds it, --quiet or not; a time rounded up past year 9999 is shown as it is.
TEST_F(Vlk2csvTable, EmptyWindowsWarn) {
  Recording("a.vlk", Options(4, 3));
  const std::string heading = "Secnds since EPOCH,Microseconds,2400000000,2400100000,2400200000,2400300000\r\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
    std::string file;  // that holds the heading; "-": standard output
  } cases[] = {
      {{"-q", "a.vlk", "--from", "2020-01-01"},
       "注意: 2020-01-01T00:00:00.000000Z以降の掃引がありません。a.csv は見出し行だけです。\r\n", "a.csv"},
      {{"-q", "a.vlk", "-o", "-", "--from", "9999-12-31T23:59:59.9999999"},
       "注意: 10000-01-01T00:00:00.000000Z以降の掃引がありません。- は見出し行だけです。\r\n", "-"},
      {{"-q", "a.vlk", "--split-rows", "2", "--to", "2000-01-01"},
       "注意: 2000-01-01T00:00:00.000000Zより前の掃引がありません。a-001.csv は見出し行だけです。\r\n", "a-001.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(c.file == "-" ? o.out : ReadFile(dir / c.file), heading);
  }
}

// A split run names the files it wrote, never the table's own name, which it
// does not write: in the success text and in each file's line.
TEST_F(Vlk2csvTable, SplitRunsNameTheirFilesNotTheTable) {
  Recording("run.vlk", Options(16, 1000));
  Recording("wide.vlk", Options(20000, 3));
  const struct {
    std::vector<std::string> args;
    std::string success;
    std::string unwritten;
  } cases[] = {
      {{"run.vlk", "--split-rows", "300"}, vlk::SuccessLogText("run-001.csv", "run-004.csv"), "run.csv"},
      {{"run.vlk", "--split-rows", "5000", "-o", "one.csv"}, vlk::SuccessLogText("one-001.csv", "one-001.csv"),
       "one.csv"},
      {{"wide.vlk", "--spreadsheet"}, vlk::SuccessLogText("wide-b1-001.csv", "wide-b2-001.csv"), "wide.csv"},
  };
  EXPECT_EQ(vlk::SuccessLogText("run-001.csv", "run-004.csv"),
            "出力ファイル: run-001.csv から run-004.csv まで\r\n変換成功しました。\r\n");
  EXPECT_EQ(vlk::SuccessLogText("one-001.csv", "one-001.csv"), "出力ファイル: one-001.csv\r\n変換成功しました。\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.success);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(c.success), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(" " + c.unwritten), std::string::npos) << o.err;
    EXPECT_FALSE(Exists(dir / c.unwritten));
  }
}

// In a batch of split tables no file may be written twice: one input's files
// must not take the names another input's files or another input could have.
// The number of files is not known before the headers are read, so every name
// the split options could give counts.
TEST_F(Vlk2csvTable, BatchesWhoseFilesCouldMeetAreRefused) {
  Recording("a.vlk", Options(20000, 3));  // a-b1-001.csv, a-b2-001.csv with --spreadsheet
  Recording("a-b1.vlk", Options(5, 3));   // a-b1-001.csv with --spreadsheet
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // all of standard error
  } cases[] = {
      {{"a.vlk", "a-b1.vlk", "--spreadsheet"}, 2,
       "vlk2csv: a.vlk and a-b1.vlk could both write a-b1-001.csv; convert them one at a time with -o\n"},
      {{"-q", "a-b1.vlk", "./a.vlk", "--spreadsheet", "--split-rows", "2"}, 2,
       "vlk2csv: ./a.vlk and a-b1.vlk could both write a-b1-001.csv; convert them one at a time with -o\n"},
      // Numbered rows alone never take a part's name: a-001.csv, ... and a-b1-001.csv, ...
      // (a.vlk's rows are wider than a sheet: only --spreadsheet cuts columns).
      {{"-q", "a.vlk", "a-b1.vlk", "--split-rows", "2"}, 0, vlk::SpreadsheetLimitLogText(3, 20002)},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(Exists(dir / "a-b1-001.csv"), c.status == 0);
  }
  EXPECT_EQ(Count(ReadFile(dir / "a-002.csv"), "\r\n"), 2u);
  EXPECT_EQ(Count(ReadFile(dir / "a-b1-002.csv"), "\r\n"), 2u);
  EXPECT_EQ(ReadFile(dir / "a-b1-001.csv").find("Secnds since EPOCH,Microseconds,2400000000,"), 0u);
  EXPECT_EQ(Count(ReadFile(dir / "a-b1-001.csv"), ","), 3u * 6) << "a-b1.vlk's five bins";
}

// Outputs that are one file through links are refused before anything is
// written, in a batch and within one run of a split table: names are not files.
TEST_F(Vlk2csvTable, OutputsThatAreOneFileThroughLinksAreRefused) {
  Recording("a.vlk", Options(4, 3));
  Recording("b.vlk", Options(4, 3));
  namespace fs = std::filesystem;
  [[maybe_unused]] const auto link = [this](const char* target, const char* name) {  // symbolic links: POSIX only
    fs::create_symlink(vlk::test::Utf8Path(target), vlk::test::Utf8Path(dir / name));
  };
  const auto hardLink = [this](const char* target, const char* name) {
    WriteFile(dir / target, "kept");
    fs::create_hard_link(vlk::test::Utf8Path(dir / target), vlk::test::Utf8Path(dir / name));
  };
  const struct {
    const char* what;
    std::function<void()> setUp;
    std::vector<std::string> args;
    int status;
    std::string err;  // within standard error
  } cases[] = {
#if !defined(_WIN32)  // symbolic links need a privilege there
      {"a dangling link to the other output of a batch", [&] { link("b.csv", "a.csv"); }, {"a.vlk", "b.vlk"}, 2,
       "a.vlk and b.vlk would both write b.csv"},
      {"a dangling link between parts of two inputs", [&] { link("b-001.csv", "a-001.csv"); },
       {"--split-rows", "1", "a.vlk", "b.vlk"}, 2, "b-001.csv and a-001.csv are one file"},
      {"a link between parts of two inputs", [&] { WriteFile(dir / "b-001.csv", "kept"), link("b-001.csv", "a-001.csv"); },
       {"--split-rows", "1", "a.vlk", "b.vlk"}, 2, "are one file (through a link)"},
      {"a dangling link between parts of one run", [&] { link("r-001.csv", "r-002.csv"); },
       {"--split-rows", "1", "a.vlk", "-o", "r.csv"}, 2, "r-001.csv and r-002.csv are one file"},
      {"a link between parts of one run", [&] { WriteFile(dir / "r-001.csv", "kept"), link("r-001.csv", "r-002.csv"); },
       {"--split-rows", "1", "a.vlk", "-o", "r.csv"}, 2, "are one file (through a link)"},
      {"a dangling link out of the series is written", [&] { link("elsewhere.csv", "a-002.csv"); },
       {"--split-rows", "1", "a.vlk"}, 0, ""},
#endif
      {"hard links between parts of two inputs", [&] { hardLink("b-001.csv", "a-001.csv"); },
       {"--split-rows", "1", "a.vlk", "b.vlk"}, 2, "are one file (through a link)"},
      {"hard links between parts of one run", [&] { hardLink("r-001.csv", "r-002.csv"); },
       {"--split-rows", "1", "a.vlk", "-o", "r.csv"}, 2, "are one file (through a link)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(vlk::test::Utf8Path(dir.Path()))) {
      if (entry.path().extension() != ".vlk") fs::remove(entry.path());
    }
    c.setUp();
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(vlk::test::Utf8Path(dir.Path()))) {
      before.push_back(entry.path().filename().string() + "=" + ReadFile(entry.path().string()));
    }
    std::sort(before.begin(), before.end());
    std::vector<std::string> args{"-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    if (c.status == 0) {
      EXPECT_EQ(Count(ReadFile(dir / "elsewhere.csv"), "\r\n"), 2u) << "the link's target holds the second part";
      continue;
    }
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(vlk::test::Utf8Path(dir.Path()))) {
      after.push_back(entry.path().filename().string() + "=" + ReadFile(entry.path().string()));
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "nothing is written";
  }
}

TEST_F(Vlk2csvTable, InfoAsJsonLines) {
  Recording("whole.vlk", Options(20000, 2));
  Recording("cut.vlk", Options(4, 3, 5));
#if defined(_WIN32)  // no quotes in Windows file names; a backslash would be a folder
  const std::string odd = "odd 'name'.vlk", oddJson = "odd 'name'.vlk";
#else
  const std::string odd = "odd \"name\".vlk", oddJson = "odd \\\"name\\\".vlk";
#endif
  WriteFile(dir / odd, ReadFile(dir / "cut.vlk"));
  const Outcome o = Run({"--info", "--json", "whole.vlk", "cut.vlk", "missing.vlk", odd});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "vlk2csv: ファイルをオープン出来ませんでした。 missing.vlk: No such file or directory\n");
  const std::string cut =
      "\"fileVersion\":3,\"deviceVersion\":1,\"frequencyOffsetKHz\":2400000,\"frequencyResHz\":100000,"
      "\"binCount\":4,\"ampOffset\":-120000,\"ampRes\":500,\"fileSize\":65,\"sweeps\":2,"
      "\"firstSweep\":\"2010-01-01T00:00:00.000000Z\",\"lastSweep\":\"2010-01-01T00:00:00.250000Z\","
      "\"lastRecordCut\":true,\"cutBytes\":7,\"recordSize\":12,\"csvLines\":4,\"csvColumns\":6,"
      "\"fitsSpreadsheet\":true,\"timeBreaks\":0,\"gapThresholdUs\":1250000,\"longestGapUs\":250000,"
      "\"stepsBack\":0,\"largestStepBackUs\":null}\n";
  EXPECT_EQ(o.out,
            "{\"file\":\"whole.vlk\",\"fileVersion\":3,\"deviceVersion\":1,\"frequencyOffsetKHz\":2400000,"
            "\"frequencyResHz\":100000,\"binCount\":20000,\"ampOffset\":-120000,\"ampRes\":500,\"fileSize\":40050,"
            "\"sweeps\":2,\"firstSweep\":\"2010-01-01T00:00:00.000000Z\",\"lastSweep\":\"2010-01-01T00:00:00.250000Z\","
            "\"lastRecordCut\":false,\"cutBytes\":0,\"recordSize\":20008,\"csvLines\":3,\"csvColumns\":20002,"
            "\"fitsSpreadsheet\":false,\"timeBreaks\":0,\"gapThresholdUs\":1250000,\"longestGapUs\":250000,"
            "\"stepsBack\":0,\"largestStepBackUs\":null}\n"
            "{\"file\":\"cut.vlk\"," + cut +
            "{\"file\":\"" + oddJson + "\"," + cut);
}

}  // namespace
