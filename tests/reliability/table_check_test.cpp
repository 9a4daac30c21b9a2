// The model of the chosen tables must agree with hand-computed tables, and
// the core with the model for recordings of every shape.
#include "tests/reliability/table_check.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace vlk::test {
namespace {

TEST(ReferenceTable, GivesHandComputedTables) {
  const std::vector<unsigned char> bytes = RecordingBuilder(WorkedHeader())
                                               .Sweep(1262304000, 1500000, {0, 100, 255})
                                               .Sweep(1262304003, 0, {1, 2, 3})
                                               .Sweep(1262304004, 0, {7})
                                               .Bytes();
  CsvOptions groups;
  groups.every = 2;
  groups.time = TimeFormat::Iso;
  groups.binsPerPart = 2;
  EXPECT_EQ(ReferenceTable(bytes, groups),
            (std::vector<std::string>{"Time (UTC),2400000000,2400500000\r\n"
                                      "2010-01-01T00:00:01.500000Z,-109.9000,-100\r\n"
                                      "2010-01-01T00:00:04.000000Z,-109.3000,",
                                      "Time (UTC),2401000000\r\n2010-01-01T00:00:01.500000Z,-84.5\r\n"}));
  CsvOptions band;
  band.layout = TableLayout::Long;
  band.minHz = 2400000001;
  band.maxHz = 2400500000;
  band.fromUs = 1262304001500000;
  band.reduce = Reduction::Min;
  EXPECT_EQ(ReferenceTable(bytes, band),
            (std::vector<std::string>{"Secnds since EPOCH,Microseconds,Frequency (Hz),Amplitude\r\n"
                                      "1262304000,1500000,2400500000,-100\r\n1262304003,0,2400500000,-109.8000\r\n"}));
  EXPECT_EQ(ReferenceTable(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 33), band), std::nullopt);
}

TEST(CheckTables, PassesRecordingsOfEveryShape) {
  RecordingHeader noBins = WorkedHeader();
  noBins.binCount = 0;
  RecordingHeader wide = WorkedHeader();
  wide.binCount = 300;
  wide.ampRes = static_cast<std::uint32_t>(-77);
  std::vector<std::uint8_t> raw(300);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7);
  RecordingBuilder many(WorkedHeader());
  for (std::uint32_t s = 0; s < 3000; ++s) {
    many.Sweep(1262304000 + s / 3, s * 333333 % 2000000, {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s * 5), 9});
  }
  const std::vector<std::vector<unsigned char>> recordings = {
      {},
      {0, 0, 0, 3},
      WorkedRecording(),
      RecordingBuilder(noBins).Sweep(1, 2, {}).Sweep(3, 4, {}).Field(3, 4).Bytes(),
      RecordingBuilder(wide).Sweep(5, 6, raw).Sweep(7, 8, raw).Field(9, 4).Field(1, 4).Field(1, 1).Bytes(),
      many.Cut(2).Bytes(),
  };
  for (const auto& bytes : recordings) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(CheckTables(bytes), "");
    // Every byte string picks other options: a few neighbours widen the net.
    for (std::size_t cut : {1u, 5u, 13u}) {
      if (bytes.size() <= 34 + cut) continue;
      EXPECT_EQ(CheckTables(std::span(bytes).first(bytes.size() - cut)), "") << "cut " << cut;
    }
  }
}

}  // namespace
}  // namespace vlk::test
