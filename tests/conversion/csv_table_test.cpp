// The chosen table: each option of CsvOptions against small hand-computed cases.
#include "conversion/csv_table.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>
#include <vector>

#include "conversion/memory_stream.h"
#include "conversion/utc_time.h"
#include "tests/support/test_support.h"

namespace vlk {
namespace {

using test::CsvOptionsWith;

// Three bins at 2.4 GHz, 0.5 MHz apart; amplitude -110 + 0.5 * raw.
RecordingHeader Header(std::uint32_t bins = 3, std::int32_t ampRes = 500) {
  RecordingHeader h = test::WorkedHeader();
  h.binCount = bins;
  h.ampRes = static_cast<std::uint32_t>(ampRes);
  return h;
}

// Five sweeps; the fourth stores 1.5 million microseconds (2010-01-01T00:00:02.5).
test::RecordingBuilder FiveSweeps(const RecordingHeader& header = Header()) {
  test::RecordingBuilder b(header);
  b.Sweep(1262304000, 0, {0, 20, 40})         // -110, -100, -90
      .Sweep(1262304000, 500000, {2, 10, 41})  // -109, -105, -89.5
      .Sweep(1262304001, 0, {1, 30, 20})       // -109.5, -95, -100
      .Sweep(1262304001, 1500000, {4, 4, 4})   // -108, -108, -108
      .Sweep(1262304003, 999999, {255, 0, 100});  // 17.5, -110, -60
  return b;
}

// Lines ended by CR LF, the last one too unless it is a cut line (ending in ",").
std::string Csv(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + (line.ends_with(",") ? "" : "\r\n");
  return text;
}

struct NoEvents final : ConversionEvents {
  void HeaderAccepted(const RecordingHeader&) override {}
  void Finished(const ConversionResult&) override {}
};

ConversionResult Convert(const std::vector<unsigned char>& bytes, const CsvOptions& options, std::string& csv) {
  MemorySource source(bytes);
  MemorySink sink("old");
  NoEvents events;
  SinkAsTable table(sink);
  const ConversionResult result = ConvertStream(source, table, events, options);
  csv = sink.Text();
  EXPECT_TRUE(sink.Finished());
  return result;
}

constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kStart = 1262304000 * kSecond;  // 2010-01-01T00:00:00Z

const std::string kHeading = "Secnds since EPOCH,Microseconds,2400000000,2400500000,2401000000";
const std::string kRaw[] = {
    "1262304000,0,-110,-100,-90",        "1262304000,500000,-109,-105,-89.5",
    "1262304001,0,-109.5,-95,-100",      "1262304001,1500000,-108,-108,-108",
    "1262304003,999999,17.5,-110,-60",
};

struct TableCase {
  const char* name;
  CsvOptions options;
  std::string csv;
  std::uint64_t sweepsKept;
  std::uint32_t binsKept;
};

TEST(CsvTable, EachOptionOnFiveSweeps) {
  const TableCase cases[] = {
      {"plain", {}, Csv({kHeading, kRaw[0], kRaw[1], kRaw[2], kRaw[3], kRaw[4]}), 5, 3},
      {"iso time, microseconds carried",
       CsvOptionsWith([](CsvOptions& o) { o.time = TimeFormat::Iso; }),
       Csv({"Time (UTC),2400000000,2400500000,2401000000",
            "2010-01-01T00:00:00.000000Z,-110,-100,-90", "2010-01-01T00:00:00.500000Z,-109,-105,-89.5",
            "2010-01-01T00:00:01.000000Z,-109.5,-95,-100", "2010-01-01T00:00:02.500000Z,-108,-108,-108",
            "2010-01-01T00:00:03.999999Z,17.5,-110,-60"}),
       5, 3},
      {"sheet time",
       CsvOptionsWith([](CsvOptions& o) { o.time = TimeFormat::Sheet; }),
       Csv({"Time (UTC),2400000000,2400500000,2401000000",
            "2010-01-01 00:00:00.000000,-110,-100,-90", "2010-01-01 00:00:00.500000,-109,-105,-89.5",
            "2010-01-01 00:00:01.000000,-109.5,-95,-100", "2010-01-01 00:00:02.500000,-108,-108,-108",
            "2010-01-01 00:00:03.999999,17.5,-110,-60"}),
       5, 3},
      {"window at the first bin",
       CsvOptionsWith([](CsvOptions& o) { o.minHz = 0, o.maxHz = 2400000000; }),
       Csv({"Secnds since EPOCH,Microseconds,2400000000", "1262304000,0,-110", "1262304000,500000,-109",
            "1262304001,0,-109.5", "1262304001,1500000,-108", "1262304003,999999,17.5"}),
       5, 1},
      {"window at the last bin",
       CsvOptionsWith([](CsvOptions& o) { o.minHz = 2401000000; }),
       Csv({"Secnds since EPOCH,Microseconds,2401000000", "1262304000,0,-90", "1262304000,500000,-89.5",
            "1262304001,0,-100", "1262304001,1500000,-108", "1262304003,999999,-60"}),
       5, 1},
      {"window between bins keeps the inner ones",
       CsvOptionsWith([](CsvOptions& o) { o.minHz = 2400000001, o.maxHz = 2401000000; }),
       Csv({"Secnds since EPOCH,Microseconds,2400500000,2401000000", "1262304000,0,-100,-90",
            "1262304000,500000,-105,-89.5", "1262304001,0,-95,-100", "1262304001,1500000,-108,-108",
            "1262304003,999999,-110,-60"}),
       5, 2},
      {"window over every bin is the plain table",
       CsvOptionsWith([](CsvOptions& o) { o.minHz = 2400000000, o.maxHz = 2401000000; }),
       Csv({kHeading, kRaw[0], kRaw[1], kRaw[2], kRaw[3], kRaw[4]}), 5, 3},
      {"window beside every bin: the heading only",
       CsvOptionsWith([](CsvOptions& o) { o.minHz = 2401000001; }),
       Csv({"Secnds since EPOCH,Microseconds"}), 0, 0},
      {"time window: from included, to excluded",
       CsvOptionsWith([](CsvOptions& o) {
         o.fromUs = kStart + kSecond / 2, o.toUs = kStart + 2 * kSecond + kSecond / 2;
       }),
       Csv({kHeading, kRaw[1], kRaw[2]}), 2, 3},
      {"time window sees the carried microseconds",
       CsvOptionsWith([](CsvOptions& o) { o.fromUs = kStart + 2 * kSecond, o.toUs = kStart + 3 * kSecond; }),
       Csv({kHeading, kRaw[3]}), 1, 3},
      {"a selection by index: sweeps [1, 3), bins [1, 3)",
       CsvOptionsWith([](CsvOptions& o) { o.firstSweep = 1, o.endSweep = 3, o.firstBin = 1, o.endBin = 3; }),
       Csv({"Secnds since EPOCH,Microseconds,2400500000,2401000000", "1262304000,500000,-105,-89.5",
            "1262304001,0,-95,-100"}),
       2, 2},
      {"a selection by index past the last sweep keeps what is there",
       CsvOptionsWith([](CsvOptions& o) { o.firstSweep = 3, o.endSweep = 100; }), Csv({kHeading, kRaw[3], kRaw[4]}),
       2, 3},
      {"a selection by index of every sweep and bin is the plain table's bytes",
       CsvOptionsWith([](CsvOptions& o) { o.firstSweep = 0, o.endSweep = 5, o.firstBin = 0, o.endBin = 3; }),
       Csv({kHeading, kRaw[0], kRaw[1], kRaw[2], kRaw[3], kRaw[4]}), 5, 3},
      {"time window beside every sweep: the heading only",
       CsvOptionsWith([](CsvOptions& o) { o.fromUs = kStart + 4 * kSecond; }), Csv({kHeading}), 0, 3},
      {"every 2, max; the last, shorter group is kept",
       CsvOptionsWith([](CsvOptions& o) { o.every = 2; }),
       Csv({kHeading, "1262304000,0,-109,-100,-89.5", "1262304001,0,-108,-95,-100", kRaw[4]}), 5, 3},
      {"every 2, min",
       CsvOptionsWith([](CsvOptions& o) { o.every = 2, o.reduce = Reduction::Min; }),
       Csv({kHeading, "1262304000,0,-110,-105,-90", "1262304001,0,-109.5,-108,-108", kRaw[4]}), 5, 3},
      {"every 2, mean of the linear power",
       CsvOptionsWith([](CsvOptions& o) { o.every = 2, o.reduce = Reduction::Mean; }),
       Csv({kHeading, "1262304000,0,-109.4713,-101.817,-89.7428", "1262304001,0,-108.6856,-97.7979,-102.3714",
            kRaw[4]}),
       5, 3},
      {"every 5: one line",
       CsvOptionsWith([](CsvOptions& o) { o.every = 5; }), Csv({kHeading, "1262304000,0,17.5,-95,-60"}), 5, 3},
      {"every 1, mean: each cell as a level",
       CsvOptionsWith([](CsvOptions& o) { o.reduce = Reduction::Mean, o.maxHz = 2400000000; }),
       Csv({"Secnds since EPOCH,Microseconds,2400000000", "1262304000,0,-110", "1262304000,500000,-109",
            "1262304001,0,-109.5", "1262304001,1500000,-108", "1262304003,999999,17.5"}),
       5, 1},
      {"groups are formed of the sweeps in the window",
       CsvOptionsWith([](CsvOptions& o) { o.every = 2, o.fromUs = kStart + kSecond / 2, o.time = TimeFormat::Iso; }),
       Csv({"Time (UTC),2400000000,2400500000,2401000000", "2010-01-01T00:00:00.500000Z,-109,-95,-89.5",
            "2010-01-01T00:00:02.500000Z,17.5,-108,-60"}),
       4, 3},
      {"long layout",
       CsvOptionsWith([](CsvOptions& o) { o.layout = TableLayout::Long, o.toUs = kStart + kSecond; }),
       Csv({"Secnds since EPOCH,Microseconds,Frequency (Hz),Amplitude", "1262304000,0,2400000000,-110",
            "1262304000,0,2400500000,-100", "1262304000,0,2401000000,-90", "1262304000,500000,2400000000,-109",
            "1262304000,500000,2400500000,-105", "1262304000,500000,2401000000,-89.5"}),
       2, 3},
      {"long layout, iso time, a band and groups",
       CsvOptionsWith([](CsvOptions& o) {
         o.layout = TableLayout::Long, o.time = TimeFormat::Iso, o.minHz = 2400500000, o.every = 3;
       }),
       Csv({"Time (UTC),Frequency (Hz),Amplitude", "2010-01-01T00:00:00.000000Z,2400500000,-95",
            "2010-01-01T00:00:00.000000Z,2401000000,-89.5", "2010-01-01T00:00:02.500000Z,2400500000,-108",
            "2010-01-01T00:00:02.500000Z,2401000000,-60"}),
       5, 2},
  };
  const std::vector<unsigned char> bytes = FiveSweeps().Bytes();
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string csv;
    const ConversionResult result = Convert(bytes, c.options, csv);
    EXPECT_EQ(result.status, ConversionStatus::Converted);
    EXPECT_EQ(csv, c.csv);
    EXPECT_EQ(result.sweeps, 5u);
    EXPECT_EQ(result.sweepsKept, c.sweepsKept);
    EXPECT_EQ(result.binsKept, c.binsKept);
    EXPECT_EQ(result.bytesWritten, csv.size());
    EXPECT_EQ(result.bytesRead, bytes.size());
  }
}

// A recording, the options, and the CSV they must give.
struct RecordingCase {
  const char* name;
  std::vector<unsigned char> bytes;
  CsvOptions options;
  std::string csv;
};

void ExpectTables(std::span<const RecordingCase> cases) {
  for (const RecordingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string csv;
    const ConversionResult result = Convert(c.bytes, c.options, csv);
    EXPECT_EQ(result.status, ConversionStatus::Converted);
    EXPECT_EQ(csv, c.csv);
  }
}

// Records cut by the end of the recording, with options: a cut time stamp
// gives nothing; a cut sweep gives the cells that arrived.
// A selection is its sweeps and bins, whatever their stamps and frequencies say: a
// clock that stepped back stamps sweeps outside it with its times, and bins of no
// spacing share one frequency.
TEST(CsvTable, ASelectionByIndexIsExactlyItsSweepsAndBins) {
  RecordingHeader header = Header();
  header.frequencyResHz = 0;
  test::RecordingBuilder b(header);
  b.Sweep(1000, 0, {1, 2, 3}).Sweep(1001, 0, {4, 5, 6}).Sweep(1000, 0, {7, 8, 9}).Sweep(1001, 0, {10, 11, 12});
  std::string csv;
  const ConversionResult result = Convert(b.Bytes(), CsvOptionsWith([](CsvOptions& o) {
    o.firstSweep = 2, o.endSweep = 4, o.firstBin = 1, o.endBin = 2;
  }), csv);
  EXPECT_EQ(csv, Csv({"Secnds since EPOCH,Microseconds,2400000000", "1000,0,-106", "1001,0,-104.5"}));
  EXPECT_EQ(result.sweepsKept, 2u);
  EXPECT_EQ(result.binsKept, 1u);
}

TEST(CsvTable, CutRecords) {
  const auto twoAndCut = [](std::size_t cut) {
    return test::RecordingBuilder(Header())
        .Sweep(1262304000, 0, {0, 20, 40})
        .Sweep(1262304001, 250000, {2, 10, 41})
        .Sweep(1262304002, 0, {1, 30, 20})
        .Cut(cut)
        .Bytes();
  };
  const auto iso = CsvOptionsWith([](CsvOptions& o) { o.time = TimeFormat::Iso; });
  const auto longLayout = CsvOptionsWith([](CsvOptions& o) { o.layout = TableLayout::Long; });
  const auto every2 = CsvOptionsWith([](CsvOptions& o) { o.every = 2; });
  const auto lastBin = CsvOptionsWith([](CsvOptions& o) { o.minHz = 2401000000; });
  const RecordingCase cases[] = {
      {"wide: the cells that arrived, each with \",\", no line end", twoAndCut(1), iso,
       Csv({"Time (UTC),2400000000,2400500000,2401000000", "2010-01-01T00:00:00.000000Z,-110,-100,-90",
            "2010-01-01T00:00:01.250000Z,-109,-105,-89.5", "2010-01-01T00:00:02.000000Z,-109.5,-95,"})},
      {"cut inside the time stamp: nothing", twoAndCut(6), iso,
       Csv({"Time (UTC),2400000000,2400500000,2401000000", "2010-01-01T00:00:00.000000Z,-110,-100,-90",
            "2010-01-01T00:00:01.250000Z,-109,-105,-89.5"})},
      {"cut before the kept bin: nothing", twoAndCut(1), lastBin,
       Csv({"Secnds since EPOCH,Microseconds,2401000000", "1262304000,0,-90", "1262304001,250000,-89.5"})},
      {"long layout of a cut record: a line per bin that arrived", twoAndCut(2), longLayout,
       Csv({"Secnds since EPOCH,Microseconds,Frequency (Hz),Amplitude", "1262304000,0,2400000000,-110",
            "1262304000,0,2400500000,-100", "1262304000,0,2401000000,-90", "1262304001,250000,2400000000,-109",
            "1262304001,250000,2400500000,-105", "1262304001,250000,2401000000,-89.5",
            "1262304002,0,2400000000,-109.5"})},
      {"a cut sweep alone in its group", twoAndCut(1), every2,
       Csv({kHeading, "1262304000,0,-109,-100,-89.5", "1262304002,0,-109.5,-95,"})},
      {"a group that crosses the end: the cut sweep adds the cells it has",
       test::RecordingBuilder(Header()).Sweep(1262304000, 0, {0, 20, 40}).Sweep(1262304001, 0, {2, 10, 41}).Cut(2).Bytes(),
       every2, Csv({kHeading, "1262304000,0,-109,-100,-90"})},
      {"a mean over a group that crosses the end", 
       test::RecordingBuilder(Header()).Sweep(1262304000, 0, {0, 20, 40}).Sweep(1262304001, 0, {2, 10, 41}).Cut(2).Bytes(),
       CsvOptionsWith([](CsvOptions& o) { o.every = 2, o.reduce = Reduction::Mean; }),
       Csv({kHeading, "1262304000,0,-109.4713,-100,-90"})},
  };
  ExpectTables(cases);
}

// Other scales and shapes of recording.
TEST(CsvTable, ScalesAndShapes) {
  const auto every2 = [](Reduction r) {
    CsvOptions o;
    o.every = 2;
    o.reduce = r;
    return o;
  };
  RecordingHeader huge = Header(1, 1000000);  // 1000 per raw step: powers past any double
  huge.ampOffset = 0;
  RecordingHeader falling = Header(2, -500);  // a higher raw byte is a lower amplitude
  const RecordingCase cases[] = {
      {"mean over a scale of 1000 per step", test::RecordingBuilder(huge).Sweep(7, 0, {0}).Sweep(8, 0, {1}).Bytes(),
       every2(Reduction::Mean), Csv({"Secnds since EPOCH,Microseconds,2400000000", "7,0,996.9897"})},
      {"max and min follow the values, not the raw bytes",
       test::RecordingBuilder(falling).Sweep(7, 0, {0, 30}).Sweep(8, 0, {20, 10}).Bytes(), every2(Reduction::Max),
       Csv({"Secnds since EPOCH,Microseconds,2400000000,2400500000", "7,0,-110,-115"})},
      {"min with a falling scale", test::RecordingBuilder(falling).Sweep(7, 0, {0, 30}).Sweep(8, 0, {20, 10}).Bytes(),
       every2(Reduction::Min), Csv({"Secnds since EPOCH,Microseconds,2400000000,2400500000", "7,0,-120,-125"})},
      {"max keeps the recording's own text of the cell",
       test::RecordingBuilder(test::WorkedHeader()).Sweep(7, 0, {0, 2, 3}).Sweep(8, 0, {1, 1, 1}).Bytes(),
       every2(Reduction::Max), Csv({"Secnds since EPOCH,Microseconds,2400000000,2400500000,2401000000",
                                    "7,0,-109.9000,-109.8000,-109.7000"})},
      {"no bins: one line of times per sweep",
       test::RecordingBuilder(Header(0)).Sweep(7, 1, {}).Sweep(8, 2, {}).Bytes(),
       CsvOptionsWith([](CsvOptions& o) { o.time = TimeFormat::Sheet; }),
       Csv({"Time (UTC)", "1970-01-01 00:00:07.000001", "1970-01-01 00:00:08.000002"})},
      {"no bins, long layout: the heading only", test::RecordingBuilder(Header(0)).Sweep(7, 1, {}).Bytes(),
       CsvOptionsWith([](CsvOptions& o) { o.layout = TableLayout::Long; }),
       Csv({"Secnds since EPOCH,Microseconds,Frequency (Hz),Amplitude"})},
      {"the last second a stamp can reach",
       test::RecordingBuilder(Header(1)).Sweep(4294967295u, 4294967295u, {0}).Bytes(),
       CsvOptionsWith([](CsvOptions& o) { o.time = TimeFormat::Iso; }),
       Csv({"Time (UTC),2400000000", "2106-02-07T07:39:49.967295Z,-110"})},
  };
  ExpectTables(cases);
}

// Options that change nothing give the plain conversion, byte for byte.
TEST(CsvTable, PlainOptionsGiveThePlainTable) {
  const std::vector<unsigned char> recordings[] = {
      test::WorkedRecording(), FiveSweeps().Bytes(), FiveSweeps().Cut(2).Bytes(), FiveSweeps().Cut(7).Bytes(),
      test::RecordingBuilder(Header(0)).Sweep(7, 1, {}).Sweep(8, 2, {}).Bytes(),
      test::RecordingBuilder(Header()).Bytes(),
  };
  const CsvOptions sameTables[] = {
      {}, CsvOptionsWith([](CsvOptions& o) { o.every = 1; }), CsvOptionsWith([](CsvOptions& o) { o.binsPerPart = 3; }),
  };
  for (const auto& bytes : recordings) {
    SCOPED_TRACE(bytes.size());
    // Without bins, any option but the plain ones gives proper lines (see ScalesAndShapes).
    const bool noBins = ReadBigEndian(bytes.data() + 14, 2) == 0;
    MemorySource plainSource(bytes);
    MemorySink plain;
    NoEvents events;
    SinkAsTable plainTable(plain);
    ConvertStream(plainSource, plainTable, events, {});
    for (const CsvOptions& options : sameTables) {
      if (noBins && options.binsPerPart) continue;
      MemorySource source(bytes);
      MemoryTableSink table;
      ConvertStream(source, table, events, options);
      ASSERT_EQ(table.Parts().size(), 1u);
      EXPECT_EQ(table.Parts()[0], plain.Text());
    }
  }
}

// A table cut into column parts: each part a whole table with the time columns.
TEST(CsvTable, ColumnParts) {
  const struct {
    const char* name;
    CsvOptions options;
    std::vector<std::string> parts;
  } cases[] = {
      {"two bins and one", CsvOptionsWith([](CsvOptions& o) { o.binsPerPart = 2, o.toUs = kStart + kSecond; }),
       {Csv({"Secnds since EPOCH,Microseconds,2400000000,2400500000", "1262304000,0,-110,-100",
             "1262304000,500000,-109,-105"}),
        Csv({"Secnds since EPOCH,Microseconds,2401000000", "1262304000,0,-90", "1262304000,500000,-89.5"})}},
      {"one bin each, iso time, groups",
       CsvOptionsWith([](CsvOptions& o) { o.binsPerPart = 1, o.time = TimeFormat::Iso, o.every = 4; }),
       {Csv({"Time (UTC),2400000000", "2010-01-01T00:00:00.000000Z,-108", "2010-01-01T00:00:03.999999Z,17.5"}),
        Csv({"Time (UTC),2400500000", "2010-01-01T00:00:00.000000Z,-95", "2010-01-01T00:00:03.999999Z,-110"}),
        Csv({"Time (UTC),2401000000", "2010-01-01T00:00:00.000000Z,-89.5", "2010-01-01T00:00:03.999999Z,-60"})}},
      {"parts of the kept bins",
       CsvOptionsWith([](CsvOptions& o) { o.binsPerPart = 1, o.minHz = 2400500000, o.every = 5; }),
       {Csv({"Secnds since EPOCH,Microseconds,2400500000", "1262304000,0,-95"}),
        Csv({"Secnds since EPOCH,Microseconds,2401000000", "1262304000,0,-60"})}},
      {"a cut sweep writes to the parts its cells reach",
       CsvOptionsWith([](CsvOptions& o) { o.binsPerPart = 2, o.fromUs = kStart + 3 * kSecond; }),
       {Csv({"Secnds since EPOCH,Microseconds,2400000000,2400500000", "1262304003,999999,17.5,"}),
        Csv({"Secnds since EPOCH,Microseconds,2401000000"})}},
      {"the long layout is never cut", CsvOptionsWith([](CsvOptions& o) {
         o.binsPerPart = 1, o.layout = TableLayout::Long, o.every = 5, o.maxHz = 2400000000;
       }),
       {Csv({"Secnds since EPOCH,Microseconds,Frequency (Hz),Amplitude", "1262304000,0,2400000000,17.5"})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> bytes =
        std::string(c.name).starts_with("a cut") ? FiveSweeps().Cut(2).Bytes() : FiveSweeps().Bytes();
    MemorySource source(bytes);
    MemoryTableSink table;
    NoEvents events;
    const ConversionResult result = ConvertStream(source, table, events, c.options);
    EXPECT_EQ(result.status, ConversionStatus::Converted);
    EXPECT_TRUE(table.Finished());
    EXPECT_EQ(table.Parts(), c.parts);
  }
}

// A table of several chunks is written behind the formatting, on a thread of
// the run's own, when its sink allows it: the parts hold the same bytes as
// when every write stays on the caller's thread, for the plain table, a cut
// last record, column parts, the long layout and groups.
TEST(CsvTable, WritingBehindGivesTheSameBytes) {
  // A table sink whose writes stay on the caller's thread.
  class OnCallerThread final : public TableSink {
   public:
    std::error_code Start(std::size_t parts) override { return m_sink.Start(parts); }
    std::error_code Write(std::size_t part, const char* data, std::size_t size) override {
      return m_sink.Write(part, data, size);
    }
    std::error_code Finish() override { return m_sink.Finish(); }
    bool WritesMayRunBehind() const noexcept override { return false; }
    const std::vector<std::string>& Parts() const noexcept { return m_sink.Parts(); }

   private:
    MemoryTableSink m_sink;
  };
  RecordingHeader header = Header(700);
  test::RecordingBuilder builder(header);
  std::vector<std::uint8_t> amplitudes(header.binCount);
  for (std::uint32_t s = 0; s < 1500; ++s) {  // several MB of CSV, so several chunks
    for (std::size_t b = 0; b < amplitudes.size(); ++b) amplitudes[b] = static_cast<std::uint8_t>(s + 3 * b);
    builder.Sweep(1262304000 + s / 4, 250000 * (s % 4), amplitudes);
  }
  const std::vector<unsigned char> bytes = builder.Cut(300).Bytes();
  const struct {
    const char* name;
    CsvOptions options;
  } cases[] = {
      {"plain", CsvOptions{}},
      {"column parts, iso time", CsvOptionsWith([](CsvOptions& o) { o.binsPerPart = 300, o.time = TimeFormat::Iso; })},
      {"long layout", CsvOptionsWith([](CsvOptions& o) { o.layout = TableLayout::Long, o.maxHz = 2430000000; })},
      {"groups of 3 by mean", CsvOptionsWith([](CsvOptions& o) { o.every = 3, o.reduce = Reduction::Mean; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoEvents events;
    MemorySource behindSource(bytes);
    MemoryTableSink behind;
    const ConversionResult behindResult = ConvertStream(behindSource, behind, events, c.options);
    MemorySource onCallerSource(bytes);
    OnCallerThread onCaller;
    const ConversionResult onCallerResult = ConvertStream(onCallerSource, onCaller, events, c.options);
    EXPECT_EQ(behindResult.status, ConversionStatus::Converted);
    EXPECT_EQ(behindResult.bytesWritten, onCallerResult.bytesWritten);
    std::size_t total = 0;
    for (const std::string& part : behind.Parts()) total += part.size();
    EXPECT_EQ(total, behindResult.bytesWritten);
    EXPECT_GT(total, 2u << 20) << "more than two chunks of 1 MiB";
    EXPECT_TRUE(behind.Parts() == onCaller.Parts());
  }
}

// A refused recording leaves the outputs alone, as the plain conversion does.
TEST(CsvTable, RefusedRecordingStartsNoOutput) {
  RecordingHeader wrong = Header();
  wrong.fileVersion = 4;
  const std::vector<unsigned char> bytes = test::RecordingBuilder(wrong).Bytes();
  MemorySource source(bytes);
  MemorySink sink("old");
  NoEvents events;
  SinkAsTable table(sink);
  const ConversionResult result =
      ConvertStream(source, table, events, CsvOptionsWith([](CsvOptions& o) { o.every = 3; }));
  EXPECT_EQ(result.status, ConversionStatus::BadVersion);
  EXPECT_FALSE(sink.Started());
  EXPECT_EQ(sink.Text(), "old");
}

TEST(FormatLevel, AtMostFourDecimalsRoundedHalfAwayFromZero) {
  const struct {
    double level;
    const char* text;
  } cases[] = {
      {-85.0, "-85"},       {-85.5, "-85.5"},         {-85.30000305, "-85.3"},  {-92.59637310505755, "-92.5964"},
      {0.0, "0"},           {-0.00004, "0"},          {8192.03125, "8192.0313"}, {-0.03125, "-0.0313"},
      {996.98970004, "996.9897"}, {-2147483.75, "-2147483.75"}, {0.1, "0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char out[24];
    EXPECT_EQ(std::string(out, FormatLevel(out, c.level)), c.text);
  }
}

TEST(UtcTime, DaysAndDatesAgree) {
  const struct {
    CivilDate date;
    std::int64_t days;
  } cases[] = {
      {{1970, 1, 1}, 0},     {{1969, 12, 31}, -1},  {{2000, 2, 29}, 11016},
      {{2010, 1, 1}, 14610}, {{2106, 2, 7}, 49710}, {{1600, 3, 1}, -135080},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(DaysFromCivil(c.date), c.days);
    const CivilDate back = CivilFromDays(c.days);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
  }
  EXPECT_EQ(DaysInMonth(2000, 2), 29u);
  EXPECT_EQ(DaysInMonth(1900, 2), 28u);
  EXPECT_EQ(DaysInMonth(2024, 12), 31u);
}

}  // namespace
}  // namespace vlk
