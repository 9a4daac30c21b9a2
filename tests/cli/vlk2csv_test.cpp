// vlk2csv as a user runs it: the real binary, its arguments, streams and exit status.
#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "conversion/memory_stream.h"
#include "conversion/output_path.h"
#include "platform/file.h"
#include "tests/support/process.h"
#include "tools/vlkgen/generator.h"

namespace {

using vlk::gen::GeneratorOptions;
using vlk::test::Exists;
using vlk::test::Outcome;
using vlk::test::ReadFile;
using vlk::test::TempDir;
using vlk::test::WriteFile;

const std::string kVlk2csv = VLK2CSV_PATH;
const std::string kVlkgen = VLKGEN_PATH;

// Collects what a run in memory reports, to compare with what the binary prints.
struct MemoryHost final : vlk::ConversionHost {
  std::string log;
  std::string alerts;
  std::string warnings;  // also in the log
  void AppendLog(const std::string& text) override { log += text; }
  void Alert(const std::string& text) override { alerts += text + "\n"; }
  void Warn(const std::string& text) override {
    log += text;
    warnings += text;
  }
};

std::string AsText(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// What the core makes of these bytes under these names.
struct InMemory {
  std::string csv;
  std::string log;       // every log text, warnings included
  std::string warnings;  // the warnings alone: what -q still shows
};

InMemory ConvertInMemory(const std::string& bytes, const std::string& input, const std::string& output) {
  vlk::MemorySource source({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  vlk::MemorySink sink;
  MemoryHost host;
  vlk::ConvertRecording(source, sink, {input, output}, host);
  return {sink.Text(), host.log, host.warnings};
}

GeneratorOptions Options(std::uint32_t bins, std::uint64_t sweeps, std::uint64_t cut = 0) {
  return vlk::test::GeneratorOptionsFor(bins, sweeps, cut);
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class Vlk2csv : public ::testing::Test {
 protected:
  Outcome Run(const std::vector<std::string>& args, const std::string& input = {}) {
    return vlk::test::Run(kVlk2csv, args, dir.Path(), input);
  }
  std::string Recording(const std::string& name, const GeneratorOptions& options) {
    const std::string bytes = AsText(vlk::gen::GenerateRecording(options));
    WriteFile(dir / name, bytes);
    return bytes;
  }
  TempDir dir;
};

struct UsageCase {
  std::vector<std::string> args;
  int status;
  std::string out;  // expected within standard output
  std::string err;  // expected within standard error
};

TEST_F(Vlk2csv, OptionsAndExitStatuses) {
  Recording("good.vlk", Options(4, 3));
  const std::string other = Recording("other.vlk", Options(4, 3));
  Recording("-o.vlk", Options(4, 3));
  WriteFile(dir / "x.csv", "old");
  // linked.vlk would write linked.csv, which is other.vlk under a second name.
  std::filesystem::create_hard_link(vlk::test::Utf8Path(dir / "other.vlk"), vlk::test::Utf8Path(dir / "linked.csv"));
  const UsageCase cases[] = {
      {{}, 2, "", "INPUT is required"},
      {{"--help"}, 0, "Usage: vlk2csv", ""},
      {{"-h"}, 0, "-o,--output", ""},
      {{"--version"}, 0, "vlk2csv 1.0.0.1\n", ""},
      {{"--bogus", "good.vlk"}, 2, "", "--bogus"},
      {{"good.vlk", "other.vlk", "-o", "out.csv"}, 2, "", "-o/--output takes a single INPUT"},
      {{"good.vlk", "./good.dat"}, 2, "", "good.vlk and ./good.dat would both write ./good.csv"},
      {{"good.vlk", "good.vlk"}, 2, "", "would both write good.csv"},
#if defined(_WIN32)  // file names ignore case: both outputs are one file
      {{"good.vlk", "GOOD.dat"}, 2, "", "good.vlk and GOOD.dat would both write GOOD.csv"},
#endif
      {{"other.vlk", "other.csv"}, 2, "", "other.vlk would write other.csv, which is also an input"},
      {{"linked.vlk", "other.vlk"}, 2, "", "linked.vlk would write linked.csv, which is also an input"},
      {{"-"}, 2, "", "give -o PATH"},
      {{"--info", "-o", "out.csv", "good.vlk"}, 2, "", "--info converts nothing"},
      {{"-o"}, 2, "", "-o"},
      {{"missing.vlk"}, 1, "", "missing.vlk: No such file or directory\n"},
      {{"/q", "good.vlk"}, 1, "", "オープン出来ませんでした。 /q: No such file or directory\n"},  // a path, not an option
      {{"x.csv"}, 1, "", "x.csv: The output is the same file as the input\n"},
      {{"-q", "good.vlk"}, 0, "", ""},
      {{"--quiet", "good.vlk", "other.vlk"}, 0, "", ""},
      {{"--", "good.vlk"}, 0, "", "変換成功しました。"},
      {{"good.vlk", "-o", "other.vlk"}, 1, "",
       "other.vlk: The file is a VLK recording, which a CSV never replaces\n"},
      {{"-q", "--", "-o.vlk"}, 0, "", ""},
      {{"/help"}, 1, "", "/help: No such file or directory\n"},
      {{"", "-o", "from-nothing.csv"}, 1, "", "vlk2csv: ファイルをオープン出来ませんでした。 No file was given\n"},
      {{"good.vlk", "-o", ""}, 1, "", "vlk2csv: ファイルを作成出来ませんでした。 No file was given\n"},
  };
  for (const UsageCase& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    if (c.status == 2) {
      EXPECT_FALSE(Exists(dir / "good.csv"));
      EXPECT_FALSE(Exists(dir / "out.csv"));
      EXPECT_EQ(ReadFile(dir / "x.csv"), "old");
    }
    if (!c.args.empty() && (c.args[0] == "-q" || c.args[0] == "--quiet")) {
      EXPECT_EQ(o.err, "");
    }
  }
  EXPECT_EQ(ReadFile(dir / "other.vlk"), other) << "a recording was overwritten";
  EXPECT_TRUE(Exists(dir / "-o.csv")) << "after --, -o.vlk is a file";
}

// A CSV that does not fit a spreadsheet gets one more log line after the
// success text, also in a quiet run, which prints only that warning; a CSV
// that fits gets none.
TEST_F(Vlk2csv, WarnsWhenTheCsvDoesNotFitASpreadsheet) {
  Recording("long.vlk", Options(4, 1100000));
  Recording("wide.vlk", Options(16383, 2));
  Recording("fits.vlk", Options(16382, 2));
  const struct {
    std::vector<std::string> args;
    std::string errEnd;
  } cases[] = {
      {{"long.vlk"}, vlk::SuccessLogText("long.csv") + vlk::SpreadsheetLimitLogText(1100001, 6)},
      {{"wide.vlk"}, vlk::SuccessLogText("wide.csv") + vlk::SpreadsheetLimitLogText(3, 16385)},
      {{"fits.vlk"}, vlk::SuccessLogText("fits.csv")},
      {{"-q", "long.vlk"}, vlk::SpreadsheetLimitLogText(1100001, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.err.ends_with(c.errEnd)) << o.err;
    if (c.args.front() == "-q") {
      EXPECT_EQ(o.err, c.errEnd);
    }
  }
  EXPECT_EQ(Lines(ReadFile(dir / "long.csv")), 1100001u);
}

// The CSV on disk and the log on standard error are exactly what the core makes.
TEST_F(Vlk2csv, ConvertsByteForByteAsTheCore) {
  struct Case {
    const char* name;
    GeneratorOptions options;
  } cases[] = {
      {"plain.vlk", Options(1024, 200)},
      {"no-bins.vlk", Options(0, 5)},
      {"one-bin.vlk", Options(1, 30)},
      {"cut-in-amplitudes.vlk", Options(50, 10, 20)},
      {"cut-in-stamp.vlk", Options(50, 10, 55)},
      {"header-only.vlk", Options(50, 0)},
      {"RUN.VLK", Options(3, 3)},
      {"記録 ファイル.vlk", Options(5, 4)},  // a Japanese name with a space, through the wide command line
  };
  cases[2].options.ampOffset = 2147483647;
  cases[2].options.ampStep = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Recording(c.name, c.options);
    const std::string csvName = vlk::ProposeOutputPath(c.name);
    const Outcome o = Run({c.name});
    EXPECT_EQ(o.status, 0) << o.err;
    const auto [csv, log, warnings] = ConvertInMemory(bytes, c.name, csvName);
    EXPECT_EQ(ReadFile(dir / csvName), csv);
    EXPECT_EQ(o.err, log);
    // Quiet, only the warnings remain: a cut record is never passed over in silence.
    const Outcome quiet = Run({"-q", c.name});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, warnings);
    EXPECT_EQ(warnings.empty(), c.options.cut == 0);
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(Vlk2csv, StandardStreams) {
  const std::string bytes = Recording("in.vlk", Options(20, 40, 3));
  struct Case {
    std::vector<std::string> args;
    std::string input;       // fed on standard input
    std::string outputFile;  // where the CSV lands; empty: standard output
    std::string inputName, outputName;  // as the log names them
  } cases[] = {
      {{"in.vlk", "-o", "-"}, "", "", "in.vlk", "-"},
      {{"-", "-o", "piped.csv"}, bytes, "piped.csv", "-", "piped.csv"},
      {{"-q", "-", "-o", "-"}, bytes, "", "-", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Outcome o = Run(c.args, c.input);
    EXPECT_EQ(o.status, 0) << o.err;
    const auto [csv, log, warnings] = ConvertInMemory(bytes, c.inputName, c.outputName);
    EXPECT_EQ(c.outputFile.empty() ? o.out : ReadFile(dir / c.outputFile), csv);
    EXPECT_EQ(o.err, c.args[0] == "-q" ? warnings : log);
  }
}

TEST_F(Vlk2csv, FullDiskIsAFailureNamingTheFileAndTheReason) {
  const std::optional<std::string> full = vlk::test::FullDiskFile();
  if (!full) GTEST_SKIP() << "no full disk to write to here (tools/test-windows.sh lends Wine one)";
  Recording("in.vlk", Options(1024, 2000));
  const Outcome o = Run({"-q", "in.vlk", "-o", *full});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(Lines(o.err), 1u) << o.err;
  EXPECT_EQ(o.err.rfind("vlk2csv: ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find(*full + ": No space left on device\n"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("変換成功しました。"), std::string::npos);
}

TEST_F(Vlk2csv, AFailedInputDoesNotStopTheOthers) {
  const std::string a = Recording("a.vlk", Options(8, 5));
  const std::string c = Recording("c.vlk", Options(9, 6));
  const Outcome o = Run({"-q", "a.vlk", "b.vlk", "c.vlk"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "vlk2csv: ファイルをオープン出来ませんでした。 b.vlk: No such file or directory\n");
  EXPECT_EQ(ReadFile(dir / "a.csv"), ConvertInMemory(a, "a.vlk", "a.csv").csv);
  EXPECT_EQ(ReadFile(dir / "c.csv"), ConvertInMemory(c, "c.vlk", "c.csv").csv);
  EXPECT_FALSE(Exists(dir / "b.csv"));
}

// Files that cannot be used: one alert line naming the file and the reason,
// and nothing on disk changes.
TEST_F(Vlk2csv, FilesThatCannotBeUsedAreNamedWithTheReason) {
  const std::string recording = Recording("in.vlk", Options(4, 3));
  std::filesystem::create_directory(vlk::test::Utf8Path(dir / "folder"));
  const std::string open = "vlk2csv: ファイルをオープン出来ませんでした。 ";
  const std::string create = "vlk2csv: ファイルを作成出来ませんでした。 ";
  const std::string inUse = ": The file is in use by another program\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* held;  // a file this test holds open for writing while vlk2csv runs
    std::string err;
  } cases[] = {
      {"folder as input", {"folder", "-o", "out.csv"}, nullptr, open + "folder: Is a directory\n"},
      {"folder as output", {"in.vlk", "-o", "folder"}, nullptr, create + "folder: Is a directory\n"},
      {"input in use", {"in.vlk", "-o", "out.csv"}, "in.vlk", open + "in.vlk" + inUse},
      {"output in use", {"in.vlk", "-o", "out.csv"}, "out.csv", create + "out.csv" + inUse},
      {"output is the input", {"in.vlk", "-o", "./in.vlk"}, nullptr,
       create + "./in.vlk: The output is the same file as the input\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "out.csv", "precious\r\n");
    std::error_code ec;
    vlk::platform::FileWriter held;  // a reader would share the input
    if (c.held) {
      held = vlk::platform::FileWriter::Create(dir / c.held, ec);
      ASSERT_FALSE(ec) << ec.message();
    }
    auto args = c.args;
    args.insert(args.begin(), "-q");
    const Outcome o = Run(args);
    (void)held.Close();  // on Windows even this test could not read it otherwise
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(ReadFile(dir / "in.vlk"), recording);
    EXPECT_EQ(ReadFile(dir / "out.csv"), "precious\r\n");
  }
}

// A file that is no version 3 recording is refused before its output loses anything.
TEST_F(Vlk2csv, RefusedRecordingLeavesTheExistingOutputAlone) {
  GeneratorOptions wrong = Options(4, 3);
  wrong.versionField = 50331648;
  Recording("wrong.vlk", wrong);
  WriteFile(dir / "short.vlk", std::string("\0\0\0\3\0\1", 6));
  WriteFile(dir / "empty.vlk", "");
  const struct {
    const char* input;
    const char* reason;
  } cases[] = {
      {"wrong.vlk", "The file version is 50331648, not 3"},
      {"short.vlk", "The file ends inside the header, after 6 of 34 bytes"},
      {"empty.vlk", "The file is 0 bytes long, shorter than the 34-byte header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string output = vlk::ProposeOutputPath(c.input);
    WriteFile(dir / output, "precious\r\n");
    const Outcome o = Run({c.input});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, std::string("vlk2csv: VLKのファイルバージョンが間違っております。 ") + c.input +
                         ": " + c.reason + "\n");
    EXPECT_EQ(ReadFile(dir / output), "precious\r\n");
    // From standard input the refusal is the same.
    const Outcome piped = Run({"-", "-o", output}, ReadFile(dir / c.input));
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(ReadFile(dir / output), "precious\r\n");
    // Without an output there before, none is left: an empty CSV would look converted.
    std::filesystem::remove(vlk::test::Utf8Path(dir / output));
    EXPECT_EQ(Run({"-q", c.input}).status, 1);
    EXPECT_EQ(Run({"-q", "-", "-o", output}, ReadFile(dir / c.input)).status, 1);
    EXPECT_FALSE(Exists(dir / output));
  }
}

TEST_F(Vlk2csv, InfoDescribesWithoutConverting) {
  GeneratorOptions whole = Options(1024, 1000);
  whole.startTime = 1262304000;
  whole.intervalUs = 123457;
  GeneratorOptions cut = Options(16, 3, 5);
  cut.ampOffset = -192000;
  cut.ampStep = 125;
  cut.startKHz = 4294968;
  cut.deviceVersion = 258;
  Recording("whole.vlk", whole);
  Recording("cut.vlk", cut);
  Recording("none.vlk", Options(16, 0));
  const struct {
    const char* input;
    const char* text;
  } cases[] = {
      {"whole.vlk",
       "fileVersion: 3\ndeviceVersion: 1\nfrequencyOffsetKHz: 2400000\nfrequencyResHz: 100000\n"
       "binCount: 1024\nampOffset: -120000\nampRes: 500\nfileSize: 1032034\nsweeps: 1000\n"
       "firstSweep: 2010-01-01T00:00:00.000000Z\nlastSweep: 2010-01-01T00:02:03.333543Z\n"
       "lastRecordCut: no\ncsvLines: 1001\ncsvColumns: 1026\nfitsSpreadsheet: yes\n"
       "timeBreaks: 0\ngapThresholdUs: 617285\nlongestGapUs: 123457\nstepsBack: 0\nlargestStepBackUs: none\n"},
      {"cut.vlk",
       "fileVersion: 3\ndeviceVersion: 258\nfrequencyOffsetKHz: 4294968\nfrequencyResHz: 100000\n"
       "binCount: 16\nampOffset: -192000\nampRes: 125\nfileSize: 101\nsweeps: 2\n"
       "firstSweep: 2010-01-01T00:00:00.000000Z\nlastSweep: 2010-01-01T00:00:00.100000Z\n"
       "lastRecordCut: yes, 19 of 24 bytes\ncsvLines: 4\ncsvColumns: 18\nfitsSpreadsheet: yes\n"
       "timeBreaks: 0\ngapThresholdUs: 500000\nlongestGapUs: 100000\nstepsBack: 0\nlargestStepBackUs: none\n"},
      {"none.vlk",
       "fileVersion: 3\ndeviceVersion: 1\nfrequencyOffsetKHz: 2400000\nfrequencyResHz: 100000\n"
       "binCount: 16\nampOffset: -120000\nampRes: 500\nfileSize: 34\nsweeps: 0\n"
       "firstSweep: none\nlastSweep: none\nlastRecordCut: no\ncsvLines: 1\ncsvColumns: 18\n"
       "fitsSpreadsheet: yes\n"
       "timeBreaks: 0\ngapThresholdUs: none\nlongestGapUs: none\nstepsBack: 0\nlargestStepBackUs: none\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome o = Run({"--info", c.input});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, std::string("file: ") + c.input + "\n" + c.text);
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(Exists(dir / vlk::ProposeOutputPath(c.input)));
    // Read through a pipe, the same facts.
    const Outcome piped = Run({"--info", "-"}, ReadFile(dir / c.input));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, std::string("file: -\n") + c.text);
  }
  // Several files: blocks apart by an empty line; a bad one is an error line and status 1.
  WriteFile(dir / "bad.vlk", std::string("\3\0\0\0", 4) + std::string(30, '\0'));
  const Outcome o = Run({"--info", "cut.vlk", "bad.vlk", "none.vlk"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "vlk2csv: VLKのファイルバージョンが間違っております。 bad.vlk: The file version is 50331648, not 3\n");
  EXPECT_NE(o.out.find("largestStepBackUs: none\n\nfile: none.vlk\n"), std::string::npos) << o.out;
}

// The breaks of the time axis, after the lines scripts already match: two
// recordings an hour apart joined, a recording joined to itself (the clock
// back), a gap of years, two sweeps, one stamp throughout; from a file and
// through a pipe alike, as text and as JSON.
TEST_F(Vlk2csv, InfoReportsTheBreaksOfTheTimeAxis) {
  const auto body = [](const GeneratorOptions& options) {
    return AsText(vlk::gen::GenerateRecording(options)).substr(vlk::kHeaderSize);
  };
  GeneratorOptions a = Options(256, 1000);
  a.seed = 3;
  GeneratorOptions b = a;
  b.seed = 4;
  b.startTime = 1262307600;
  GeneratorOptions years = a;
  years.startTime = 4000000000;
  GeneratorOptions two = Options(16, 2);
  two.intervalUs = 3600000000;
  GeneratorOptions still = Options(16, 100);
  still.intervalUs = 0;
  const std::string first = Recording("a.vlk", a);
  WriteFile(dir / "gap.vlk", first + body(b));
  WriteFile(dir / "twice.vlk", first + body(a));
  WriteFile(dir / "years.vlk", first + body(years));
  Recording("two.vlk", two);
  Recording("still.vlk", still);
  const struct {
    const char* input;
    const char* text;
    const char* json;
  } cases[] = {
      {"gap.vlk", "timeBreaks: 1\ngapThresholdUs: 500000\nlongestGapUs: 3500100000\nstepsBack: 0\nlargestStepBackUs: none\n",
       "\"timeBreaks\":1,\"gapThresholdUs\":500000,\"longestGapUs\":3500100000,\"stepsBack\":0,\"largestStepBackUs\":null}"},
      {"twice.vlk", "timeBreaks: 1\ngapThresholdUs: 500000\nlongestGapUs: 100000\nstepsBack: 1\nlargestStepBackUs: 99900000\n",
       "\"timeBreaks\":1,\"gapThresholdUs\":500000,\"longestGapUs\":100000,\"stepsBack\":1,\"largestStepBackUs\":99900000}"},
      {"years.vlk",
       "timeBreaks: 1\ngapThresholdUs: 500000\nlongestGapUs: 2737695900100000\nstepsBack: 0\nlargestStepBackUs: none\n",
       "\"timeBreaks\":1,\"gapThresholdUs\":500000,\"longestGapUs\":2737695900100000,\"stepsBack\":0,"
       "\"largestStepBackUs\":null}"},
      {"two.vlk", "timeBreaks: 0\ngapThresholdUs: 18000000000\nlongestGapUs: 3600000000\nstepsBack: 0\nlargestStepBackUs: none\n",
       "\"timeBreaks\":0,\"gapThresholdUs\":18000000000,\"longestGapUs\":3600000000,\"stepsBack\":0,"
       "\"largestStepBackUs\":null}"},
      {"still.vlk", "timeBreaks: 0\ngapThresholdUs: none\nlongestGapUs: 0\nstepsBack: 0\nlargestStepBackUs: none\n",
       "\"timeBreaks\":0,\"gapThresholdUs\":null,\"longestGapUs\":0,\"stepsBack\":0,\"largestStepBackUs\":null}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    for (const bool piped : {false, true}) {
      const std::string input = piped ? "-" : c.input;
      const std::string bytes = piped ? ReadFile(dir / c.input) : std::string();
      const Outcome text = Run({"--info", input}, bytes);
      EXPECT_EQ(text.status, 0) << text.err;
      EXPECT_TRUE(text.out.ends_with(std::string("fitsSpreadsheet: yes\n") + c.text)) << text.out;
      const Outcome json = Run({"--info", "--json", input}, bytes);
      EXPECT_EQ(json.status, 0) << json.err;
      EXPECT_TRUE(json.out.ends_with(std::string("\"fitsSpreadsheet\":true,") + c.json + "\n")) << json.out;
    }
  }
}

#if defined(_WIN32)
// Stopping through FIFOs, pipes and signals, the progress line on a
// pseudo-terminal and closed descriptors need POSIX; under Wine,
// cli.console_under_wine types Ctrl-C on a console instead.
TEST_F(Vlk2csv, StopsCleanlyAndSaysTheOutputIsIncomplete) {
  GTEST_SKIP() << "needs a FIFO and POSIX signals (see cli.console_under_wine)";
}
TEST_F(Vlk2csv, OneStopSignalEndsEveryWait) {
  GTEST_SKIP() << "needs FIFOs and POSIX signals (see cli.console_under_wine)";
}
TEST_F(Vlk2csv, ProgressLineOnATerminal) {
  GTEST_SKIP() << "needs a pseudo-terminal (see cli.console_under_wine)";
}
TEST_F(Vlk2csv, NoProgressLineAmidACsvOnThatTerminal) {
  GTEST_SKIP() << "needs a pseudo-terminal";
}
TEST_F(Vlk2csv, ClosedStandardStreamsNeverReceiveTheCsv) {
  GTEST_SKIP() << "needs closed POSIX descriptors";
}
TEST_F(Vlk2csv, AStoppedWorkbookLeavesTheOldFileAndNoTemporaryOne) {
  GTEST_SKIP() << "needs FIFOs and POSIX signals";
}
#else
// Waits at most 10 s for a program that should end by itself; one that is
// still there then is ended, and the test fails.
int WaitBounded(pid_t pid) {
  const std::optional<int> raw = vlk::test::WaitRaw(pid, 10000);
  if (!raw) {
    ::kill(pid, SIGKILL);
    (void)vlk::test::Wait(pid);
    ADD_FAILURE() << "the program did not end within 10 s of the stop signal";
    return -1;
  }
  return *raw;
}

// True when the program was ended by signal, as a shell loop needs to see it.
::testing::AssertionResult EndedBy(int raw, int signal) {
  if (raw >= 0 && WIFSIGNALED(raw) && WTERMSIG(raw) == signal) return ::testing::AssertionSuccess();
  if (raw >= 0 && WIFEXITED(raw)) return ::testing::AssertionFailure() << "exited with " << WEXITSTATUS(raw);
  return ::testing::AssertionFailure() << "raw status " << raw;
}

// The pieces of one stop test: the recording streams through a FIFO the test
// holds open, so the run is surely under way when the signal comes.
struct StopCase {
  int signal;
  bool inputEnds;  // the writer goes with the signal (Ctrl-C on a whole pipeline)
};

class Vlk2csvStop : public Vlk2csv, public ::testing::WithParamInterface<StopCase> {};

TEST_P(Vlk2csvStop, StopsCleanlyAndSaysTheOutputIsIncomplete) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::string fifo = dir / "in.vlk";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Recording("later.vlk", Options(4, 3));
  int errPipe[2];
  ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
  const pid_t pid = vlk::test::Spawn(kVlk2csv, {"-q", "in.vlk", "later.vlk"}, dir.Path(), -1, -1, errPipe[1]);
  ::close(errPipe[1]);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the reader
  ASSERT_GE(writer, 0);

  vlk::gen::RecordingGenerator generator(Options(1024, 100000000));
  std::string sent;
  std::vector<char> chunk(1u << 20);
  std::error_code ec;
  auto send = [&] {
    const std::size_t n = generator.Read(chunk.data(), chunk.size(), ec);
    sent.append(chunk.data(), n);  // the run may have read part of a chunk that then failed
    return vlk::test::WriteAll(writer, chunk.data(), n);
  };
  // Once 8 MiB went through the FIFO the run has read most of it: it is converting.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(send());
  ASSERT_EQ(::kill(pid, GetParam().signal), 0);
  // One signal is enough, whether the input goes on or ends: feed it until it leaves.
  while (!GetParam().inputEnds && send() && sent.size() < (1u << 30)) {
  }
  ::close(writer);
  const std::string err = vlk::test::ReadAll(errPipe[0]);
  ::close(errPipe[0]);
  EXPECT_TRUE(EndedBy(WaitBounded(pid), GetParam().signal));
  EXPECT_EQ(err, "vlk2csv: in.csv: interrupted, the output is incomplete\n");

  // What was written is a correct beginning of the CSV, ending at a line end:
  // the stop is seen at once, and a record it interrupted is left out whole.
  const std::string csv = ReadFile(dir / "in.csv");
  const std::string full = ConvertInMemory(sent, "in.vlk", "in.csv").csv;
  ASSERT_GT(csv.size(), 0u);
  EXPECT_LT(csv.size(), full.size());
  EXPECT_EQ(full.compare(0, csv.size(), csv), 0);
  EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
  // Nothing after the interruption ran, and the output is no longer held.
  EXPECT_FALSE(Exists(dir / "later.csv"));
  std::error_code openError;
  auto reopened = vlk::platform::FileWriter::Create(dir / "in.csv", openError);
  EXPECT_FALSE(openError) << openError.message();
}

INSTANTIATE_TEST_SUITE_P(Signals, Vlk2csvStop,
                         ::testing::Values(StopCase{SIGINT, false}, StopCase{SIGTERM, false},
                                           StopCase{SIGINT, true}, StopCase{SIGHUP, false}),
                         [](const auto& param) {
                           const int signal = param.param.signal;
                           return std::string(signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP") +
                                  (param.param.inputEnds ? "AndTheInputEnds" : "");
                         });

// A workbook stopped part way never takes its output's place: the old file
// keeps its bytes, the temporary workbook beside it is gone.
TEST_F(Vlk2csv, AStoppedWorkbookLeavesTheOldFileAndNoTemporaryOne) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::string fifo = dir / "in.vlk";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteFile(dir / "in.xlsx", "old");
  int errPipe[2];
  ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
  const pid_t pid = vlk::test::Spawn(kVlk2csv, {"-q", "in.vlk", "-o", "in.xlsx"}, dir.Path(), -1, -1, errPipe[1]);
  ::close(errPipe[1]);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  vlk::gen::RecordingGenerator generator(Options(1024, 100000000));
  std::vector<char> chunk(1u << 20);
  std::error_code ec;
  for (int i = 0; i < 8; ++i) {
    const std::size_t n = generator.Read(chunk.data(), chunk.size(), ec);
    ASSERT_TRUE(vlk::test::WriteAll(writer, chunk.data(), n));
  }
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  ::close(writer);
  const std::string err = vlk::test::ReadAll(errPipe[0]);
  ::close(errPipe[0]);
  EXPECT_TRUE(EndedBy(WaitBounded(pid), SIGINT));
  EXPECT_EQ(err, "vlk2csv: in.xlsx: interrupted; no workbook was written\n");
  EXPECT_EQ(ReadFile(dir / "in.xlsx"), "old");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"in.vlk", "in.xlsx"}));
}

// Waits (at most 10 s) until fd has no more unread bytes: the program took them all.
bool Drained(int fd) {
  for (int i = 0; i < 1000; ++i) {
    int unread = 0;
    if (::ioctl(fd, FIONREAD, &unread) != 0) return false;
    if (unread == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits (at most 10 s) until fd has something to read.
bool Readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 10000) == 1;
}

// One stop signal ends a run wherever it waits: in a write to a FIFO or a
// pipe whose reader never reads (on the thread that writes behind the
// formatting), in a read from a pipe that sends nothing more (before
// and after the header), in opening a FIFO nobody writes. The run ends by the
// signal, says what it left, and leaves no file it never wrote.
TEST_F(Vlk2csv, OneStopSignalEndsEveryWait) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::string bytes = Recording("big.vlk", Options(1024, 2000));
  enum class Wait { FifoOutputUnread, PipeOutputUnread, InputStalledAfterHeader, InputStalledInHeader, FifoInputUnopened };
  struct Case {
    const char* name;
    Wait where;
    int signal;
    std::vector<std::string> args;
    std::string err;     // standard error, all of it
    std::string output;  // the output file afterwards: "" none, else its name
  };
  const Case cases[] = {
      {"write to a FIFO whose reader never reads", Wait::FifoOutputUnread, SIGINT,
       {"-q", "big.vlk", "-o", "out.fifo"}, "vlk2csv: out.fifo: interrupted, the output is incomplete\n", ""},
      {"write to standard output, a pipe whose reader never reads", Wait::PipeOutputUnread, SIGTERM,
       {"-q", "big.vlk", "-o", "-"}, "vlk2csv: -: interrupted, the output is incomplete\n", ""},
      {"read from a pipe stalled after the header", Wait::InputStalledAfterHeader, SIGTERM,
       {"-q", "-", "-o", "x.csv"}, "vlk2csv: x.csv: interrupted, the output is incomplete\n", "x.csv"},
      {"split table read from a pipe stalled after the header", Wait::InputStalledAfterHeader, SIGINT,
       {"-q", "-", "-o", "parts.csv", "--split-rows", "3"},
       "vlk2csv: parts-001.csv to parts-002.csv: interrupted, the output is incomplete\n", "parts-002.csv"},
      {"read from a pipe stalled inside the header", Wait::InputStalledInHeader, SIGHUP,
       {"-q", "-", "-o", "new.csv"}, "vlk2csv: -: interrupted before its header was read; nothing was written\n", ""},
      {"opening a FIFO nobody writes", Wait::FifoInputUnopened, SIGINT,
       {"-q", "in.fifo", "-o", "new.csv"},
       "vlk2csv: in.fifo: interrupted before its header was read; nothing was written\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int inPipe[2], outPipe[2], errPipe[2];
    ASSERT_EQ(::pipe2(inPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    ::unlink((dir / "out.fifo").c_str());
    ::unlink((dir / "in.fifo").c_str());
    ASSERT_EQ(::mkfifo((dir / "out.fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "in.fifo").c_str(), 0600), 0);
    // Held open for reading, never read: the FIFO fills and the run waits in write().
    const int stalledReader = ::open((dir / "out.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(stalledReader, 0);

    const pid_t pid = vlk::test::Spawn(kVlk2csv, c.args, dir.Path(), inPipe[0], outPipe[1], errPipe[1]);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    std::string fed;
    switch (c.where) {
      case Wait::FifoOutputUnread:
        EXPECT_TRUE(Readable(stalledReader)) << "no CSV reached the FIFO";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it fill the FIFO
        break;
      case Wait::PipeOutputUnread:
        EXPECT_TRUE(Readable(outPipe[0])) << "no CSV reached the pipe";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it fill the pipe
        break;
      case Wait::InputStalledAfterHeader:
      case Wait::InputStalledInHeader:
        fed = bytes.substr(0, c.where == Wait::InputStalledInHeader ? 20 : 5000);
        ASSERT_TRUE(vlk::test::WriteAll(inPipe[1], fed.data(), fed.size()));
        EXPECT_TRUE(Drained(inPipe[1])) << "the run did not read what was sent";
        break;
      case Wait::FifoInputUnopened:
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it reach open()
        break;
    }
    ASSERT_EQ(::kill(pid, c.signal), 0);
    const int raw = WaitBounded(pid);
    ::close(inPipe[1]);
    // What reached a reader that never read: a line the stop cut is said to be cut.
    std::string reached;
    if (c.where == Wait::FifoOutputUnread || c.where == Wait::PipeOutputUnread) {
      const int reader = c.where == Wait::FifoOutputUnread ? stalledReader : outPipe[0];
      ::fcntl(reader, F_SETFL, O_NONBLOCK);
      char buffer[65536];
      for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) reached.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(outPipe[0]);
    ::close(stalledReader);
    const std::string err = vlk::test::ReadAll(errPipe[0]);
    ::close(errPipe[0]);
    EXPECT_TRUE(EndedBy(raw, c.signal));
    const bool cut = !reached.empty() && !reached.ends_with("\r\n");
    EXPECT_EQ(err, cut ? c.err.substr(0, c.err.size() - 1) + " and its last line is cut\n" : c.err);
    EXPECT_FALSE(Exists(dir / "new.csv")) << "a file the run never wrote is left behind";
    if (c.output == "parts-002.csv") {
      // The fourth whole line went into the second file, after the heading.
      const std::string whole = ConvertInMemory(fed, "-", c.output).csv;
      const std::string heading = whole.substr(0, whole.find("\r\n") + 2);
      EXPECT_EQ(ReadFile(dir / "parts-001.csv") + ReadFile(dir / c.output).substr(heading.size()),
                whole.substr(0, whole.rfind("\r\n") + 2));
      EXPECT_FALSE(Exists(dir / "parts.csv"));
    } else if (!c.output.empty()) {
      // Each whole line of what came, and nothing of the record the stop cut off.
      const std::string csv = ReadFile(dir / c.output);
      const std::string whole = ConvertInMemory(fed, "-", c.output).csv;
      EXPECT_EQ(csv, whole.substr(0, whole.rfind("\r\n") + 2));
    }
  }
}

// After a stop a CSV into a pipe ends at the end of the line in flight when
// its reader goes on reading (within a second); when the reader stops reading
// with the stop, the run still ends, and says when it cut a line.
TEST_F(Vlk2csv, AfterAStopAPipeGetsTheLineInFlight) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::string bytes = Recording("big.vlk", Options(1024, 2000));
  const std::string full = ConvertInMemory(bytes, "big.vlk", "-").csv;
  for (const bool readerGoesOn : {true, false}) {
    SCOPED_TRACE(readerGoesOn ? "a slow reader that goes on reading" : "a reader that stops with the stop");
    int outPipe[2], errPipe[2];
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    const pid_t pid = vlk::test::Spawn(kVlk2csv, {"-q", "big.vlk", "-o", "-"}, dir.Path(), -1, outPipe[1], errPipe[1]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    std::string got;
    char buffer[4096];
    const auto readSome = [&] {
      const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
      return n;
    };
    // A reader of about 4 MB/s: the run waits for it, a full pipe ahead.
    while (got.size() < (std::size_t{2} << 20) && readSome() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    if (readerGoesOn) {
      while (readSome() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int raw = WaitBounded(pid);
    ::fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    while (readSome() > 0) {
    }
    ::close(outPipe[0]);
    const std::string err = vlk::test::ReadAll(errPipe[0]);
    ::close(errPipe[0]);
    EXPECT_TRUE(EndedBy(raw, SIGINT));
    ASSERT_LT(got.size(), full.size());
    EXPECT_EQ(full.compare(0, got.size(), got), 0) << "not the beginning of the CSV";
    const bool cut = !got.ends_with("\r\n");
    if (readerGoesOn) {
      EXPECT_FALSE(cut) << "the line in flight was cut";
    }
    EXPECT_EQ(err, std::string("vlk2csv: -: interrupted, the output is incomplete") +
                       (cut ? " and its last line is cut" : "") + "\n");
  }
}

// Signals that arrive together are one stop request, not a second one that
// ends the run at once: `timeout -s INT` signals the process and then its
// group, and a sender may signal twice. The run stops as for one signal.
TEST_F(Vlk2csv, SignalsArrivingTogetherAreOneRequest) {
  const std::string bytes = Recording("big.vlk", Options(1024, 2000));
  const struct {
    const char* name;
    bool byTimeout;    // else the test sends the signals
    int second;        // the test's second signal
    int gapMs;         // and how long after the first
  } cases[] = {
      {"timeout -s INT: the process, then its group", true, 0, 0},
      {"one sender: SIGINT and SIGTERM at once", false, SIGTERM, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((dir / "x.csv").c_str());
    int inPipe[2], errPipe[2];
    ASSERT_EQ(::pipe2(inPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    std::vector<std::string> args{"-q", "-", "-o", "x.csv"};
    std::string program = kVlk2csv;
    if (c.byTimeout) {
      args.insert(args.begin(), {"-s", "INT", "--preserve-status", "1", kVlk2csv});
      program = "/usr/bin/timeout";
    }
    const pid_t pid = vlk::test::Spawn(program, args, dir.Path(), inPipe[0], -1, errPipe[1]);
    ::close(inPipe[0]);
    ::close(errPipe[1]);
    // The input stalls after some sweeps: the stop finds the run waiting for more.
    const std::string fed = bytes.substr(0, 5000);
    ASSERT_TRUE(vlk::test::WriteAll(inPipe[1], fed.data(), fed.size()));
    EXPECT_TRUE(Drained(inPipe[1])) << "the run did not read what was sent";
    if (!c.byTimeout) {
      ASSERT_EQ(::kill(pid, SIGINT), 0);
      if (c.gapMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs));
      ASSERT_EQ(::kill(pid, c.second), 0);
    }
    const int raw = WaitBounded(pid);
    ::close(inPipe[1]);
    const std::string err = vlk::test::ReadAll(errPipe[0]);
    ::close(errPipe[0]);
    // timeout passes the end on as an exit status.
    if (c.byTimeout) {
      EXPECT_TRUE(raw >= 0 && WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGINT) << raw;
    } else {
      EXPECT_TRUE(EndedBy(raw, SIGINT));
    }
    EXPECT_EQ(err, "vlk2csv: x.csv: interrupted, the output is incomplete\n");
    const std::string whole = ConvertInMemory(fed, "-", "x.csv").csv;
    EXPECT_EQ(ReadFile(dir / "x.csv"), whole.substr(0, whole.rfind("\r\n") + 2));
  }
}

// SIGALRM is no stop request: until one comes it keeps its default, so
// `timeout -s ALRM` ends a run that waits (here, to open a FIFO nobody writes).
TEST_F(Vlk2csv, AlarmBeforeAnyStopRequestEndsTheRun) {
  ASSERT_EQ(::mkfifo((dir / "in.fifo").c_str(), 0600), 0);
  const pid_t pid = vlk::test::Spawn(kVlk2csv, {"-q", "in.fifo", "-o", "x.csv"}, dir.Path(), -1, -1, -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it reach open()
  ASSERT_EQ(::kill(pid, SIGALRM), 0);
  EXPECT_TRUE(EndedBy(WaitBounded(pid), SIGALRM));
  EXPECT_FALSE(Exists(dir / "x.csv"));
}

// Runs a conversion that lasts over a second (the input pauses half way), with
// standard error on errFd; returns the status.
int RunSlowConversion(const TempDir& dir, int errFd, std::string& errText, int readFd,
                      const std::vector<std::string>& args = {"-", "-o", "out.csv"}, int outFd = -1) {
  ::signal(SIGPIPE, SIG_IGN);
  int inPipe[2];
  if (::pipe2(inPipe, O_CLOEXEC) != 0) return -1;
  const pid_t pid = vlk::test::Spawn(kVlk2csv, args, dir.Path(), inPipe[0], outFd, errFd);
  ::close(inPipe[0]);
  ::close(errFd);
  std::thread reader([&] { errText = vlk::test::ReadAll(readFd); });
  const auto bytes = vlk::gen::GenerateRecording(Options(1024, 10000));
  const std::size_t half = bytes.size() / 2;
  vlk::test::WriteAll(inPipe[1], bytes.data(), half);
  // Not an assertion on time: the pause only makes the run long enough to earn a progress line.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  vlk::test::WriteAll(inPipe[1], bytes.data() + half, bytes.size() - half);
  ::close(inPipe[1]);
  const int status = vlk::test::Wait(pid);
  reader.join();
  ::close(readFd);
  return status;
}

TEST_F(Vlk2csv, NoProgressLineWhenStandardErrorIsNoTerminal) {
  int errPipe[2];
  ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
  std::string err;
  EXPECT_EQ(RunSlowConversion(dir, errPipe[1], err, errPipe[0]), 0);
  EXPECT_EQ(err.find("/s"), std::string::npos) << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  EXPECT_NE(err.find("変換成功しました。"), std::string::npos) << err;
}

TEST_F(Vlk2csv, ProgressLineOnATerminal) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pty here";
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  std::string err;
  EXPECT_EQ(RunSlowConversion(dir, slave, err, master), 0);
  EXPECT_NE(err.find(" MiB, "), std::string::npos) << err;
  EXPECT_NE(err.find("MiB/s"), std::string::npos) << err;
  EXPECT_EQ(err.find(" of "), std::string::npos) << err;  // input from a pipe: no total, no estimate
  // The line is cleared before the success text, which starts a line of its own.
  EXPECT_NE(err.find("\r\x1b[K出力ファイル: out.csv"), std::string::npos) << err;
}

// The CSV written by name onto the very terminal standard error shows: no
// progress line may land amid it, whatever the output is called.
TEST_F(Vlk2csv, NoProgressLineAmidACsvOnThatTerminal) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pty here";
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  std::string screen;
  EXPECT_EQ(RunSlowConversion(dir, slave, screen, master, {"-", "-o", "/dev/stdout"}, slave), 0);
  EXPECT_NE(screen.find("Secnds since EPOCH"), std::string::npos);
  EXPECT_EQ(screen.find("MiB/s"), std::string::npos);
  EXPECT_EQ(screen.find('\x1b'), std::string::npos);
  EXPECT_NE(screen.find("変換成功しました。"), std::string::npos);
}

// Started with standard input and error closed: the log goes nowhere rather
// than into the CSV, which would take descriptor 2.
TEST_F(Vlk2csv, ClosedStandardStreamsNeverReceiveTheCsv) {
  const std::string bytes = Recording("in.vlk", Options(16, 20));
  const pid_t pid = vlk::test::Spawn(kVlk2csv, {"in.vlk", "-o", "x.csv"}, dir.Path(), vlk::test::kClosedStream,
                                     -1, vlk::test::kClosedStream);
  EXPECT_EQ(vlk::test::Wait(pid), 0);
  EXPECT_EQ(ReadFile(dir / "x.csv"), ConvertInMemory(bytes, "in.vlk", "x.csv").csv);
}

#endif

// A recording beyond 2^32 Hz: exact column headings (they wrapped to 1.5 GHz
// once), agreeing with --info.
TEST_F(Vlk2csv, FrequenciesBeyond32BitsAreExact) {
  GeneratorOptions o = Options(3, 1);
  o.startKHz = 5800000;
  o.resHz = 2500000;
  Recording("wifi.vlk", o);
  const Outcome converted = Run({"-q", "wifi.vlk"});
  EXPECT_EQ(converted.status, 0) << converted.err;
  const std::string csv = ReadFile(dir / "wifi.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Secnds since EPOCH,Microseconds,5800000000,5802500000,5805000000");
  const Outcome info = Run({"--info", "wifi.vlk"});
  EXPECT_NE(info.out.find("frequencyOffsetKHz: 5800000\nfrequencyResHz: 2500000\n"), std::string::npos);
}

// Two conversions, or a conversion and --info, may read one recording at once;
// a program writing it keeps them out.
TEST_F(Vlk2csv, SharesARecordingWithOtherReadersOnly) {
  const std::string bytes = Recording("in.vlk", Options(8, 5));
  std::error_code ec;
  {
    const vlk::platform::FileReader reading = vlk::platform::FileReader::Open(dir / "in.vlk", ec);
    ASSERT_FALSE(ec);
    const Outcome converted = Run({"-q", "in.vlk"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(ReadFile(dir / "in.csv"), ConvertInMemory(bytes, "in.vlk", "in.csv").csv);
    const Outcome info = Run({"--info", "in.vlk"});
    EXPECT_EQ(info.status, 0) << info.err;
  }
  const vlk::platform::FileWriter writing = vlk::platform::FileWriter::Create(dir / "in.vlk", ec);
  ASSERT_FALSE(ec);
  const Outcome refused = Run({"-q", "in.vlk"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vlk2csv: ファイルをオープン出来ませんでした。 in.vlk: The file is in use by another program\n");
}

// A name with terminal escapes, line ends and a success text of its own can
// neither steer the terminal nor fake a line: every printed path is shown safely.
TEST_F(Vlk2csv, NamesCannotForgeOutput) {
  const std::string shown = "x?[2J?変換成功しました。??\xEF\xBF\xBD\xEF\xBF\xBD.vlk";
#if defined(_WIN32)
  // No Windows name holds controls, and the wide command line carries no
  // invalid UTF-8: such a name can only be missing, its bad bytes already U+FFFD.
  const std::string name = "x\x1b[2J\n変換成功しました。\r\n\xEF\xBF\xBD\xEF\xBF\xBD.vlk";
#else
  const std::string name = "x\x1b[2J\n変換成功しました。\r\n\x9b\xff.vlk";
  Recording(name, Options(2, 1));
#endif
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"missing" + name}, 1},
#if !defined(_WIN32)
      {{name}, 0},
      {{"--info", name}, 0},
      {{name, "-o", name + "/x.csv"}, 1},  // the folder that is a file is named
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    const std::string all = o.out + o.err;
    EXPECT_EQ(all.find('\x1b'), std::string::npos);
    EXPECT_EQ(all.find("\xff"), std::string::npos);
    EXPECT_NE(all.find(shown), std::string::npos) << all;
    // Each line that says success is the program's own: at most one per run.
    std::size_t successLines = 0;
    for (std::size_t at = 0; (at = all.find("\n変換成功しました。\r\n", at)) != std::string::npos; ++at) {
      ++successLines;
    }
    EXPECT_EQ(successLines, c.status == 0 && c.args.size() == 1 ? 1u : 0u);
  }
}

}  // namespace
