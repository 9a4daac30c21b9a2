// Recordings cut at every byte: refused while the header is incomplete (with
// the old output untouched), and from there on exactly the whole fields
// before the cut are converted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/converter.h"
#include "tests/support/test_support.h"
#include "tests/reliability/conversion_check.h"
#include "resources/string_table.h"

namespace vlk::test {
namespace {

constexpr char kOldOutput[] = "yesterday's table\r\n";

struct Outcome {
  ConversionResult result;
  std::string output;
  RecordingHost host;
};

// Converts the first `cut` bytes on disk into an output that holds kOldOutput.
Outcome ConvertCut(const TempDir& dir, const std::vector<unsigned char>& recording, std::size_t cut) {
  const std::string in = dir / "cut.vlk", out = dir / "cut.csv";
  const std::string bytes(recording.begin(), recording.begin() + static_cast<std::ptrdiff_t>(cut));
  WriteFile(in, bytes);
  WriteFile(out, kOldOutput);
  Outcome run;
  // A 7-byte buffer, so that the cuts also fall inside and across the layer's reads.
  run.result = RunConversion(in, out, run.host, {.bufferSize = 7});
  run.output = ReadFile(out);
  EXPECT_EQ(ReadFile(in), bytes) << "the input was changed";
  return run;
}

void ExpectRefused(const Outcome& run, const TempDir& dir, std::error_code why) {
  EXPECT_EQ(run.result.status, ConversionStatus::BadVersion);
  EXPECT_EQ(run.result.error, why);
  ASSERT_EQ(run.host.alerts.size(), 1u);
  EXPECT_EQ(run.host.alerts[0].rfind(AlertText(IDS_BAD_VERSION, dir / "cut.vlk", ""), 0), 0u)
      << run.host.alerts[0];
  EXPECT_TRUE(run.host.log.empty());
  EXPECT_EQ(run.output, kOldOutput) << "a refused recording must leave the old output alone";
}

void ExpectConverted(const Outcome& run, const std::string& csv) {
  EXPECT_EQ(run.result.status, ConversionStatus::Converted);
  EXPECT_TRUE(run.host.alerts.empty());
  // A cut last record is said in one more text after the success text.
  ASSERT_EQ(run.host.log.size(), run.result.lastRecordCut ? 9u : 8u);
  EXPECT_EQ(run.output, csv);
}

// The worked example field by field: where each whole field ends in the input,
// and the CSV text it adds.
struct Piece {
  std::size_t end;
  const char* text;
};
constexpr Piece kWorkedPieces[] = {
    {34, "Secnds since EPOCH,Microseconds,2400000000,2400500000,2401000000\r\n"},
    {38, "1262304000,"},
    {42, "123456,"},
    {43, "-110,"},
    {44, "-100,"},
    {45, "-84.5\r\n"},
    {49, "1262304001,"},
    {53, "999999,"},
    {54, "-109.9000,"},
    {55, "-109.8000,"},
    {56, "-109.7000\r\n"},
};

TEST(Truncation, WorkedRecordingCutAtEveryByte) {
  TempDir dir;
  const std::vector<unsigned char> recording = WorkedRecording();
  ASSERT_EQ(recording.size(), 56u);
  for (std::size_t cut = 0; cut <= recording.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    const Outcome run = ConvertCut(dir, recording, cut);
    if (cut < 34) {
      ExpectRefused(run, dir, ConversionErrc::ShortHeader);
      continue;
    }
    std::string csv;
    for (const Piece& piece : kWorkedPieces) {
      if (piece.end <= cut) csv += piece.text;
    }
    ExpectConverted(run, csv);
    EXPECT_EQ(run.result.sweeps, (cut - 34) / 11);
    EXPECT_EQ(run.result.lastRecordCut, (cut - 34) % 11 != 0);
  }
}

TEST(Truncation, OtherRecordingsCutAtEveryByte) {
  RecordingHeader noBins = WorkedHeader();
  noBins.binCount = 0;
  RecordingHeader oneBin = WorkedHeader();
  oneBin.binCount = 1;
  oneBin.frequencyOffsetKHz = 4294968;  // the columns go beyond 32 bits
  oneBin.ampOffset = 2147483647;        // so do the amplitudes
  oneBin.ampRes = 1;
  RecordingHeader wrongVersion = WorkedHeader();
  wrongVersion.fileVersion = 0x03000000;
  RecordingHeader version4 = WorkedHeader();
  version4.fileVersion = 4;
  struct Case {
    const char* name;
    std::vector<unsigned char> recording;
    bool convertible;
  };
  const Case cases[] = {
      {"no bins", RecordingBuilder(noBins).Sweep(1262304000, 1, {}).Sweep(1262304001, 2, {}).Bytes(), true},
      {"one bin, beyond 32 bits", RecordingBuilder(oneBin).Sweep(7, 8, {1}).Sweep(9, 10, {255}).Bytes(), true},
      {"version bytes swapped", RecordingBuilder(wrongVersion).Sweep(1, 2, {3, 4, 5}).Bytes(), false},
      {"version 4", RecordingBuilder(version4).Sweep(1, 2, {3, 4, 5}).Bytes(), false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.recording.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut after " + std::to_string(cut) + " bytes");
      const Outcome run = ConvertCut(dir, c.recording, cut);
      if (cut < 4) {
        ExpectRefused(run, dir, ConversionErrc::ShortHeader);
      } else if (!c.convertible) {
        ExpectRefused(run, dir, ConversionErrc::BadVersion);
      } else if (cut < 34) {
        ExpectRefused(run, dir, ConversionErrc::ShortHeader);
      } else {
        const std::vector<unsigned char> prefix(c.recording.begin(),
                                                c.recording.begin() + static_cast<std::ptrdiff_t>(cut));
        ExpectConverted(run, ReferenceCsv(prefix).value_or("(refused)"));
      }
    }
  }
}

}  // namespace
}  // namespace vlk::test
