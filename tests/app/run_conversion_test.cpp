// The run on real files: opening, locking, replacing, refusing.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "app/converter.h"
#include "app/output_policy.h"
#include "platform/file.h"
#include "resources/string_table.h"
#include "tests/support/test_support.h"

namespace vlk {
namespace {

using test::Exists;
using test::ReadFile;
using test::RecordingHost;
using test::TempDir;
using test::WriteFile;

std::string WorkedBytes() {
  const std::vector<unsigned char> bytes = test::WorkedRecording();
  return {bytes.begin(), bytes.end()};
}
const std::string kWorked = WorkedBytes();

std::string Alert(int id, const std::string& path, const std::string& reason) {
  return AlertText(id, path, reason);
}

TEST(RunConversion, ConvertsAFileAndReplacesALongerOldOutput) {
  TempDir dir;
  WriteFile(dir / "run1.vlk", kWorked);
  WriteFile(dir / "run1.csv", std::string(10000, 'x'));
  RecordingHost host;
  const ConversionResult r = RunConversion(dir / "run1.vlk", dir / "run1.csv", host);
  EXPECT_EQ(r.status, ConversionStatus::Converted);
  EXPECT_EQ(ReadFile(dir / "run1.csv"), test::kWorkedCsv);
  EXPECT_EQ(host.log.size(), 8u);
  EXPECT_TRUE(host.alerts.empty());
  EXPECT_EQ(ReadFile(dir / "run1.vlk"), kWorked);
}

// Runs that fail before converting: which alert, and what is left on disk.
TEST(RunConversion, ReportsFilesThatCannotBeUsed) {
  TempDir dir;
  const std::string in = dir / "in.vlk", out = dir / "out.csv";
  struct Case {
    const char* name;
    std::string input, output;
    ConversionStatus status;
    std::string alert;
  };
  const Case cases[] = {
      {"missing input", dir / "missing.vlk", out, ConversionStatus::InputFailed,
       Alert(IDS_OPEN_FAILED, dir / "missing.vlk", "No such file or directory")},
      {"empty input path", "", out, ConversionStatus::InputFailed,
       Alert(IDS_OPEN_FAILED, "", "No file was given")},
      {"empty output path", in, "", ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, "", "No file was given")},
      {"directory as input", dir / "folder", out, ConversionStatus::InputFailed,
       Alert(IDS_OPEN_FAILED, dir / "folder", "Is a directory")},
      {"directory as output", in, dir / "folder", ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, dir / "folder", "Is a directory")},
      {"output in a missing folder (named, not the file)", in, dir / "nowhere/out.csv",
       ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, dir / "nowhere", "No such file or directory")},
      {"output is the input", in, in, ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, in, "The output is the same file as the input")},
#if defined(_WIN32)  // file names ignore case there
      {"output is the input in capitals", in, dir / "IN.VLK", ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, dir / "IN.VLK", "The output is the same file as the input")},
#else  // symbolic links (on Windows they need a privilege)
      {"output is a symbolic link to the input", in, dir / "symlink.csv",
       ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, dir / "symlink.csv", "The output is the same file as the input")},
#endif
      {"output is the input spelt otherwise", in, dir / "./other/../in.vlk", ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, dir / "./other/../in.vlk", "The output is the same file as the input")},
      {"output is a hard link to the input", in, dir / "hardlink.csv",
       ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, dir / "hardlink.csv", "The output is the same file as the input")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    namespace fs = std::filesystem;
    fs::create_directories(test::Utf8Path(dir / "folder"));
    fs::create_directories(test::Utf8Path(dir / "other"));
    WriteFile(in, kWorked);
    fs::remove(test::Utf8Path(dir / "hardlink.csv"));
    fs::create_hard_link(test::Utf8Path(in), test::Utf8Path(dir / "hardlink.csv"));
#if !defined(_WIN32)
    fs::remove(test::Utf8Path(dir / "symlink.csv"));
    fs::create_symlink(test::Utf8Path(in), test::Utf8Path(dir / "symlink.csv"));
#endif
    fs::remove(test::Utf8Path(out));

    RecordingHost host;
    const ConversionResult r = RunConversion(c.input, c.output, host);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(host.alerts, std::vector<std::string>{c.alert});
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(ReadFile(in), kWorked) << "the recording must stay untouched";
    if (c.status == ConversionStatus::InputFailed) {
      EXPECT_FALSE(Exists(out)) << "nothing is created when the input fails";
    }
  }
}

TEST(RunConversion, WrongVersionLeavesAnExistingOutputUntouched) {
  TempDir dir;
  std::string wrong = kWorked;
  wrong[0] = 3;
  wrong[3] = 0;
  WriteFile(dir / "in.vlk", wrong);
  WriteFile(dir / "out.csv", "yesterday's table\r\n");
  RecordingHost host;
  const ConversionResult r = RunConversion(dir / "in.vlk", dir / "out.csv", host);
  EXPECT_EQ(r.status, ConversionStatus::BadVersion);
  EXPECT_EQ(ReadFile(dir / "out.csv"), "yesterday's table\r\n");
  ASSERT_EQ(host.alerts.size(), 1u);
  EXPECT_EQ(host.alerts[0], Alert(IDS_BAD_VERSION, dir / "in.vlk",
                                  "The file version is 50331648, not 3"));

  // A new output file is created before the header is read, and taken back.
  const ConversionResult fresh = RunConversion(dir / "in.vlk", dir / "new.csv", host);
  EXPECT_EQ(fresh.status, ConversionStatus::BadVersion);
  EXPECT_FALSE(test::Exists(dir / "new.csv"));
}

// A recording refused, or unreadable, before its header was accepted leaves no
// empty output that looks converted; an output that was there keeps its content.
TEST(RunConversion, ARecordingNotConvertedLeavesNoNewOutput) {
  TempDir dir;
  std::string wrongVersion = kWorked;
  wrongVersion[3] = 2;
  struct FailFirstRead final : platform::IoFaultHook {
    std::optional<platform::IoFault> Before(platform::IoCall call, std::size_t) override {
      if (call != platform::IoCall::Read) return std::nullopt;
      return platform::IoFault{.error = EIO, .limit = std::nullopt};
    }
  };
  const struct {
    const char* name;
    std::string recording;
    bool readFails;
    ConversionStatus status;
  } cases[] = {
      {"version 2", wrongVersion, false, ConversionStatus::BadVersion},
      {"short header", kWorked.substr(0, 20), false, ConversionStatus::BadVersion},
      {"empty file", "", false, ConversionStatus::BadVersion},
      {"header unreadable", kWorked, true, ConversionStatus::ReadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "in.vlk", c.recording);
    WriteFile(dir / "old.csv", "kept\r\n");
    for (const char* output : {"new.csv", "old.csv"}) {
      FailFirstRead failing;
      platform::IoFaultHook* previous = c.readFails ? platform::SetIoFaultHook(&failing) : nullptr;
      RecordingHost host;
      const ConversionResult r = RunConversion(dir / "in.vlk", dir / output, host);
      if (c.readFails) platform::SetIoFaultHook(previous);
      EXPECT_EQ(r.status, c.status);
      EXPECT_FALSE(r.outputStarted);
      EXPECT_EQ(host.alerts.size(), 1u);
      EXPECT_TRUE(host.log.empty());
    }
    EXPECT_FALSE(test::Exists(dir / "new.csv"));
    EXPECT_EQ(ReadFile(dir / "old.csv"), "kept\r\n");
  }
}

// Readers share a recording (two conversions, --info); a writer holding it, or
// anyone holding the output, keeps the run out.
TEST(RunConversion, SharesTheInputWithReadersOnly) {
  TempDir dir;
  WriteFile(dir / "in.vlk", kWorked);
  WriteFile(dir / "out.csv", "held\r\n");
  const std::string inUse = "The file is in use by another program";
  enum class Hold { InputByReader, InputByWriter, OutputByReader, OutputByWriter };
  const struct {
    const char* name;
    Hold hold;
    ConversionStatus status;
    std::string alert;
  } cases[] = {
      {"input read by another", Hold::InputByReader, ConversionStatus::Converted, ""},
      {"input written by another", Hold::InputByWriter, ConversionStatus::InputFailed,
       Alert(IDS_OPEN_FAILED, dir / "in.vlk", inUse)},
      {"output read by another", Hold::OutputByReader, ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, dir / "out.csv", inUse)},
      {"output written by another", Hold::OutputByWriter, ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, dir / "out.csv", inUse)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "out.csv", "held\r\n");
    std::error_code ec;
    const std::string held = c.hold == Hold::InputByReader || c.hold == Hold::InputByWriter ? dir / "in.vlk"
                                                                                          : dir / "out.csv";
    platform::FileReader reader;
    platform::FileWriter writer;
    if (c.hold == Hold::InputByReader || c.hold == Hold::OutputByReader) {
      reader = platform::FileReader::Open(held, ec);
    } else {
      writer = platform::FileWriter::Create(held, ec);
    }
    ASSERT_FALSE(ec);
    RecordingHost host;
    EXPECT_EQ(RunConversion(dir / "in.vlk", dir / "out.csv", host).status, c.status);
    ASSERT_FALSE(reader.Close());  // on Windows not even this test can read a held file
    ASSERT_FALSE(writer.Close());
    if (c.alert.empty()) {
      EXPECT_TRUE(host.alerts.empty());
      EXPECT_EQ(ReadFile(dir / "out.csv"), test::kWorkedCsv);
    } else {
      EXPECT_EQ(host.alerts, std::vector<std::string>{c.alert});
      EXPECT_EQ(ReadFile(dir / "out.csv"), "held\r\n") << "the lock comes before the truncation";
    }
  }
  // Once released, both files can be used again.
  RecordingHost host;
  EXPECT_EQ(RunConversion(dir / "in.vlk", dir / "out.csv", host).status,
            ConversionStatus::Converted);
}

TEST(HoldsRecording, TrueOnlyForARegularFileStartingWithVersion3) {
  TempDir dir;
  WriteFile(dir / "recording.vlk", kWorked);
  WriteFile(dir / "four.bin", std::string("\0\0\0\3", 4));
  WriteFile(dir / "three.bin", std::string("\0\0\0", 3));
  WriteFile(dir / "version2.vlk", std::string("\0\0\0\2", 4) + kWorked.substr(4));
  WriteFile(dir / "table.csv", test::kWorkedCsv);
  WriteFile(dir / "empty", "");
  ASSERT_TRUE(std::filesystem::create_directory(test::Utf8Path(dir / "folder")));
#if !defined(_WIN32)  // symbolic links need a privilege on Windows, and FIFOs are POSIX
  ASSERT_EQ(::symlink("recording.vlk", (dir / "link.csv").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
#endif
  const struct {
    const char* name;
    bool holds;
  } cases[] = {
      {"recording.vlk", true}, {"four.bin", true},   {"three.bin", false}, {"version2.vlk", false},
      {"table.csv", false},    {"empty", false},     {"folder", false},    {"missing", false},
#if !defined(_WIN32)
      {"link.csv", true},      {"fifo", false},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HoldsRecording(dir / c.name), c.holds);
  }
}

// An output that holds a recording is refused with the output alert, after
// the input was opened and before the output is; any other file is replaced.
TEST(RunConversion, NeverReplacesARecordingWithACsv) {
  TempDir dir;
  WriteFile(dir / "in.vlk", kWorked);
  const std::string version2 = std::string("\0\0\0\2", 4) + kWorked.substr(4);
  const std::string reason = "The file is a VLK recording, which a CSV never replaces";
  const struct {
    const char* name;
    std::string content;
    bool refused;
  } cases[] = {
      {"other.vlk", kWorked, true},
      {"renamed.csv", kWorked, true},
      {"version2.vlk", version2, false},
      {"table.csv", "a,b\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / c.name, c.content);
    RecordingHost host;
    const ConversionResult r = RunConversion(dir / "in.vlk", dir / c.name, host);
    if (c.refused) {
      EXPECT_EQ(r.status, ConversionStatus::OutputFailed);
      EXPECT_EQ(host.alerts, std::vector<std::string>{Alert(IDS_CREATE_FAILED, dir / c.name, reason)});
      EXPECT_EQ(ReadFile(dir / c.name), c.content);
    } else {
      EXPECT_EQ(r.status, ConversionStatus::Converted);
      EXPECT_EQ(ReadFile(dir / c.name), test::kWorkedCsv);
    }
  }
  // The input comes first: a missing one is what is said, even onto a recording.
  RecordingHost host;
  EXPECT_EQ(RunConversion(dir / "missing.vlk", dir / "other.vlk", host).status, ConversionStatus::InputFailed);
}

// An input cut by another program while it is read: converted as far as it
// goes, and said after the success text.
TEST(RunConversion, SaysWhenTheInputShrankWhileItWasRead) {
#if defined(_WIN32)
  GTEST_SKIP() << "cuts a file the run holds open: POSIX only (Windows refuses to write a file shared for reading)";
#else
  TempDir dir;
  RecordingHeader header = test::WorkedHeader();
  test::RecordingBuilder builder(header);
  for (std::uint32_t s = 0; s < 10; ++s) builder.Sweep(s, 0, {1, 2, 3});
  const std::string bytes(builder.Bytes().begin(), builder.Bytes().end());
  // Cuts the file once the run has opened it, before its first read.
  struct CutOnFirstRead final : platform::IoFaultHook {
    std::string path;
    off_t size = 0;
    bool done = false;
    std::optional<platform::IoFault> Before(platform::IoCall call, std::size_t) override {
      if (call == platform::IoCall::Read && !done) {
        done = true;
        EXPECT_EQ(::truncate(path.c_str(), size), 0);
      }
      return std::nullopt;
    }
  };
  const struct {
    const char* name;
    off_t cutTo;
    std::vector<std::string> after;  // texts after the success text
  } cases[] = {
      {"not cut", static_cast<off_t>(bytes.size()), {}},
      {"cut at a record's end", 34 + 3 * 11,
       {"注意: " + dir / "in.vlk" + " は読み込み中に短くなりました(144バイト中67バイトを変換)。\r\n"}},
      {"cut inside a record", 34 + 3 * 11 + 5,
       {"注意: " + dir / "in.vlk" + " の最後のレコードは途中で切れています(11バイト中5バイト)。\r\n",
        "注意: " + dir / "in.vlk" + " は読み込み中に短くなりました(144バイト中72バイトを変換)。\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "in.vlk", bytes);
    CutOnFirstRead cut;
    cut.path = dir / "in.vlk";
    cut.size = c.cutTo;
    platform::IoFaultHook* previous = platform::SetIoFaultHook(&cut);
    RecordingHost host;
    const ConversionResult r = RunConversion(dir / "in.vlk", dir / "out.csv", host);
    platform::SetIoFaultHook(previous);
    EXPECT_EQ(r.status, ConversionStatus::Converted);
    ASSERT_EQ(host.log.size(), 8 + c.after.size());
    EXPECT_EQ(host.log[7], SuccessLogText(dir / "out.csv"));
    EXPECT_EQ(std::vector<std::string>(host.log.begin() + 8, host.log.end()), c.after);
  }
#endif
}

// A file system without locks: the run goes on, and says so once per batch.
TEST(RunConversion, GoesOnWithoutLocksAndSaysSoOnce) {
  TempDir dir;
  WriteFile(dir / "in.vlk", kWorked);
  struct NoLocks final : platform::IoFaultHook {
    std::optional<platform::IoFault> Before(platform::IoCall call, std::size_t) override {
      if (call != platform::IoCall::Lock) return std::nullopt;
      return platform::IoFault{.error = ENOLCK, .limit = std::nullopt};
    }
  } noLocks;
  platform::IoFaultHook* previous = platform::SetIoFaultHook(&noLocks);
  RecordingHost first, second, alone;
  RunSession batch;
  const ConversionResult r1 = RunConversion(dir / "in.vlk", dir / "out.csv", first, {}, &batch);
  const ConversionResult r2 = RunConversion(dir / "in.vlk", dir / "out.csv", second, {}, &batch);
  const ConversionResult r3 = RunConversion(dir / "in.vlk", dir / "out.csv", alone);
  platform::SetIoFaultHook(previous);
  EXPECT_EQ(r1.status, ConversionStatus::Converted);
  EXPECT_EQ(r2.status, ConversionStatus::Converted);
  ASSERT_EQ(first.log.size(), 9u);
  EXPECT_EQ(first.log[0], NoLockLogText(dir / "in.vlk"));
  EXPECT_EQ(second.log.size(), 8u) << "said once, not for every file";
  EXPECT_EQ(r3.status, ConversionStatus::Converted);
  ASSERT_EQ(alone.log.size(), 9u) << "a run without a session is a batch of its own";
  EXPECT_EQ(alone.log[0], NoLockLogText(dir / "in.vlk"));
  EXPECT_EQ(ReadFile(dir / "out.csv"), test::kWorkedCsv);
}

TEST(RunConversion, WritesToDevicesAndReportsAFullOne) {
  TempDir dir;
  WriteFile(dir / "in.vlk", kWorked);
  {
    RecordingHost host;
    EXPECT_EQ(RunConversion(dir / "in.vlk", test::kNullDevice, host).status,
              ConversionStatus::Converted);
  }
  const std::optional<std::string> full = test::FullDiskFile();
  if (!full) GTEST_SKIP() << "no full disk to write to here (tools/test-windows.sh lends Wine one)";
  RecordingHost host;
  const ConversionResult r = RunConversion(dir / "in.vlk", *full, host);
  EXPECT_EQ(r.status, ConversionStatus::WriteFailed);
  EXPECT_EQ(host.alerts,
            std::vector<std::string>{Alert(IDS_CREATE_FAILED, *full, "No space left on device")});
  EXPECT_EQ(host.log.size(), 7u) << "no success text after a failed write";
}

#if !defined(_WIN32)  // folders made with a mode and FIFOs are POSIX
// A recording is what no CSV may replace: a regular file that starts with 00 00 00 03.
TEST(HoldsRecording, TellsRecordingsFromEverythingElse) {
  TempDir dir;
  std::string version2 = kWorked;
  version2[3] = 2;
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);  // opening it would wait for a writer
  const struct {
    const char* name;
    std::string content;  // written unless the name is set up above
    bool holds;
  } cases[] = {
      {"recording.vlk", kWorked, true},
      {"named.csv", kWorked, true},
      {"header-only.vlk", kWorked.substr(0, 34), true},
      {"version-field-only.vlk", kWorked.substr(0, 4), true},
      {"three-bytes.vlk", kWorked.substr(0, 3), false},
      {"empty.vlk", "", false},
      {"version-2.vlk", version2, false},
      {"table.csv", test::kWorkedCsv, false},
      {"missing.vlk", "", false},
      {"folder", "", false},
      {"fifo", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    if (std::string_view(c.name) != "missing.vlk" && !test::Exists(path)) WriteFile(path, c.content);
    EXPECT_EQ(HoldsRecording(path), c.holds);
  }
}
#endif

}  // namespace
}  // namespace vlk
