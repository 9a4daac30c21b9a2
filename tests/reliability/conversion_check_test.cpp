// The checks the fuzzer relies on must catch what they claim to catch.
#include "tests/reliability/conversion_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vlk::test {
namespace {

constexpr std::string_view kHeading3 = "Secnds since EPOCH,Microseconds,1,2,3\r\n";

TEST(CheckCsvShape, AcceptsWellFormedCsvAndNamesEveryKindOfFault) {
  struct Case {
    const char* name;
    std::string csv;
    std::uint32_t bins;
    bool good;
  };
  const std::string h(kHeading3);
  const Case cases[] = {
      {"worked example", kWorkedCsv, 3, true},
      {"heading only", h, 3, true},
      {"cut after seconds", h + "1,", 3, true},
      {"cut inside amplitudes", h + "1,2,-0.5,", 3, true},
      {"four decimals", h + "1,2,-85.3000,0.0010,8192.0313\r\n", 3, true},
      {"no bins, records run together", "Secnds since EPOCH,Microseconds,\r\n1,2,3,4,5,", 0, true},
      {"no heading line end", "Secnds since EPOCH,Microseconds,1,2,3", 3, false},
      {"heading with a field too few", "Secnds since EPOCH,Microseconds,1,2\r\n", 3, false},
      {"heading title not the program's own", "Seconds since EPOCH,Microseconds,1,2,3\r\n", 3, false},
      {"frequency above 32 bits", "Secnds since EPOCH,Microseconds,1,2,4294967296\r\n", 3, true},
      {"highest frequency a header gives", "Secnds since EPOCH,Microseconds,1,2,285761354005530\r\n", 3, true},
      {"frequency above what a header gives", "Secnds since EPOCH,Microseconds,1,2,285761354005531\r\n", 3, false},
      {"frequency beyond 64 bits", "Secnds since EPOCH,Microseconds,1,2,18446744073709551616\r\n", 3, false},
      {"frequency with a leading zero", "Secnds since EPOCH,Microseconds,1,2,07\r\n", 3, false},
      {"line with a field too many", h + "1,2,3,4,5,6\r\n", 3, false},
      {"line with a field too few", h + "1,2,3,4\r\n", 3, false},
      {"five decimals", h + "1,2,3,4,5.00001\r\n", 3, false},
      {"needless trailing zero", h + "1,2,3,4,5.50\r\n", 3, false},
      {"negative zero", h + "1,2,3,4,-0\r\n", 3, false},
      {"exponent", h + "1,2,3,4,1e5\r\n", 3, false},
      {"amplitude beyond 32-bit thousandths", h + "1,2,3,4,2147484\r\n", 3, false},
      {"signed seconds", h + "-1,2,3,4,5\r\n", 3, false},
      {"non-ASCII byte", h + "1,2,3,4,\xE3\x80\x80\r\n", 3, false},
      {"bare line feed", h + "1,2,3,4,5\n", 3, false},
      {"NUL byte", h + std::string("1,2,3,4,5\0\r\n", 12), 3, false},
      {"cut line without its comma", h + "1,2,3", 3, false},
      {"cut line too long", h + "1,2,3,4,5,", 3, false},
      {"line end with no bins", "Secnds since EPOCH,Microseconds,\r\n1,2,\r\n", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fault = CheckCsvShape(c.csv, c.bins);
    if (c.good) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault, "");
    }
  }
}

TEST(ReferenceCsv, GivesTheWorkedExampleAndRefusesWhatMustBeRefused) {
  EXPECT_EQ(ReferenceCsv(WorkedRecording()), std::string(kWorkedCsv));
  std::vector<unsigned char> bytes = WorkedRecording();
  bytes.resize(33);
  EXPECT_EQ(ReferenceCsv(bytes), std::nullopt);
  bytes = WorkedRecording();
  bytes[0] = 3;
  bytes[3] = 0;
  EXPECT_EQ(ReferenceCsv(bytes), std::nullopt);
}

TEST(CheckConversion, PassesRecordingsOfEveryShape) {
  RecordingHeader noBins = WorkedHeader();
  noBins.binCount = 0;
  RecordingHeader wide = WorkedHeader();
  wide.binCount = 300;
  std::vector<std::uint8_t> raw(300);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<std::vector<unsigned char>> recordings = {
      {},
      {0, 0, 0, 3},
      WorkedRecording(),
      RecordingBuilder(noBins).Sweep(1, 2, {}).Field(3, 4).Bytes(),
      RecordingBuilder(wide).Sweep(5, 6, raw).Sweep(7, 8, raw).Field(9, 4).Field(1, 1).Bytes(),
  };
  for (const auto& bytes : recordings) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(CheckConversion(bytes), "");
  }
}

// Larger than the fuzzer's inputs: CSV of several megabytes, so the run hands
// its text to the output in more than one piece, and the widest records.
TEST(CheckConversion, PassesRecordingsLargerThanOneOutputChunk) {
  RecordingHeader narrow = WorkedHeader();
  RecordingBuilder many(narrow);
  for (std::uint32_t s = 0; s < 150000; ++s) {
    many.Sweep(s * 7919u, s, {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8), 200});
  }
  many.Field(1, 4).Field(2, 4).Field(3, 1);
  RecordingHeader widest = WorkedHeader();
  widest.binCount = 65535;
  std::vector<std::uint8_t> raw(65535);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 13);
  RecordingBuilder wide(widest);
  wide.Sweep(1, 2, raw).Sweep(3, 4, raw).Sweep(5, 6, raw).Field(7, 4).Field(8, 4).Field(9, 1);
  for (const auto* builder : {&many, &wide}) {
    SCOPED_TRACE(builder->Bytes().size());
    EXPECT_EQ(CheckConversion(builder->Bytes()), "");
  }
}

}  // namespace
}  // namespace vlk::test
