// The run on real files: opening, locking, replacing, refusing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/converter.h"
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
       Alert(IDS_OPEN_FAILED, "", "No such file or directory")},
      {"directory as input", dir / "folder", out, ConversionStatus::InputFailed,
       Alert(IDS_OPEN_FAILED, dir / "folder", "Is a directory")},
      {"directory as output", in, dir / "folder", ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, dir / "folder", "Is a directory")},
      {"output in a missing folder", in, dir / "nowhere/out.csv",
       ConversionStatus::OutputFailed,
       Alert(IDS_CREATE_FAILED, dir / "nowhere/out.csv", "No such file or directory")},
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

  // A new output file is created before the header is read, and stays empty.
  const ConversionResult fresh = RunConversion(dir / "in.vlk", dir / "new.csv", host);
  EXPECT_EQ(fresh.status, ConversionStatus::BadVersion);
  EXPECT_TRUE(Exists(dir / "new.csv"));
  EXPECT_EQ(ReadFile(dir / "new.csv"), "");
}

TEST(RunConversion, RefusesFilesAnotherOpenerHolds) {
  TempDir dir;
  WriteFile(dir / "in.vlk", kWorked);
  WriteFile(dir / "out.csv", "held\r\n");
  const std::string inUse = "The file is in use by another program";
  {
    std::error_code ec;
    platform::FileReader held = platform::FileReader::Open(dir / "in.vlk", ec);
    ASSERT_FALSE(ec);
    RecordingHost host;
    EXPECT_EQ(RunConversion(dir / "in.vlk", dir / "out.csv", host).status,
              ConversionStatus::InputFailed);
    EXPECT_EQ(host.alerts, std::vector<std::string>{Alert(IDS_OPEN_FAILED, dir / "in.vlk", inUse)});
  }
  {
    std::error_code ec;
    platform::FileWriter held = platform::FileWriter::Create(dir / "out.csv", ec);
    ASSERT_FALSE(ec);
    RecordingHost host;
    EXPECT_EQ(RunConversion(dir / "in.vlk", dir / "out.csv", host).status,
              ConversionStatus::OutputFailed);
    EXPECT_EQ(host.alerts,
              std::vector<std::string>{Alert(IDS_CREATE_FAILED, dir / "out.csv", inUse)});
    ASSERT_FALSE(held.Close());  // on Windows not even this test can read it before
    EXPECT_EQ(ReadFile(dir / "out.csv"), "held\r\n") << "the lock comes before the truncation";
  }
  // Once released, both files can be used again.
  RecordingHost host;
  EXPECT_EQ(RunConversion(dir / "in.vlk", dir / "out.csv", host).status,
            ConversionStatus::Converted);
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

}  // namespace
}  // namespace vlk
