// The conversion as the programs report it: the CSV, the log texts and the alerts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/converter.h"
#include "conversion/memory_stream.h"
#include "tests/support/test_support.h"
#include "tools/vlkgen/generator.h"
#include "resources/string_table.h"

namespace vlk {
namespace {

using test::RecordingBuilder;
using test::RecordingHost;

struct Outcome {
  ConversionResult result;
  std::string output;
  bool started = false;
  RecordingHost host;
};

Outcome Convert(const std::vector<unsigned char>& recording, const std::string& oldOutput = "old",
                const ConversionNames& names = {"in.vlk", "out.csv"}) {
  Outcome o;
  MemorySource source(recording);
  MemorySink sink(oldOutput);
  o.result = ConvertRecording(source, sink, names, o.host);
  o.output = sink.Text();
  o.started = sink.Started();
  return o;
}

std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(ConvertRecording, WorkedRunWritesTheCsvAndTheEightLogTexts) {
  const Outcome o = Convert(test::WorkedRecording());
  EXPECT_EQ(o.result.status, ConversionStatus::Converted);
  EXPECT_EQ(o.output, test::kWorkedCsv);
  EXPECT_EQ(o.host.log, (std::vector<std::string>{
                            "Fileバージョン：3\n",
                            "Deviceバージョン：1\n",
                            "Frequance Offset(KHz):2400000\n",
                            "Frequance Res(Hz): 500000\n",
                            "amp Offset: -110000\n",
                            "amp Res: 100\n",
                            "変換ファイル: in.vlk\r\n変換を始まります。\r\n",
                            "出力ファイル: out.csv\r\n変換成功しました。\r\n",
                        }));
  EXPECT_TRUE(o.host.alerts.empty());
  EXPECT_EQ(o.result.sweeps, 2u);
  EXPECT_FALSE(o.result.lastRecordCut);
  EXPECT_EQ(o.result.bytesRead, 34u + 2 * 11);
  EXPECT_EQ(o.result.bytesWritten, o.output.size());
}

// Recordings that convert, and the whole CSV each must give.
TEST(ConvertRecording, WritesExactlyTheCsvOfTheRecording) {
  RecordingHeader megahertz = test::WorkedHeader();
  megahertz.frequencyResHz = 1000000;
  RecordingHeader beyond32Bits = test::WorkedHeader();
  beyond32Bits.frequencyOffsetKHz = 4294968;
  beyond32Bits.frequencyResHz = 1505032000;
  beyond32Bits.binCount = 2;
  RecordingHeader noBins = test::WorkedHeader();
  noBins.binCount = 0;
  RecordingHeader shifted = test::WorkedHeader();
  shifted.binCount = 2;
  shifted.ampOffset = 0xFFFD1200u;  // -192000
  const std::vector<unsigned char> worked = test::WorkedRecording();

  struct Case {
    const char* name;
    std::vector<unsigned char> recording;
    std::string csv;
    std::uint64_t cutBytes;  // bytes of a cut last record that were there; 0: none is cut
  };
  const std::string heading = "Secnds since EPOCH,Microseconds,2400000000,2400500000,2401000000\r\n";
  const Case cases[] = {
      {"resolution 1 MHz, columns beyond the signed range",
       RecordingBuilder(megahertz).Bytes(),
       "Secnds since EPOCH,Microseconds,2400000000,2401000000,2402000000\r\n", 0},
      {"columns beyond 32 bits", RecordingBuilder(beyond32Bits).Sweep(7, 8, {0, 0}).Bytes(),
       "Secnds since EPOCH,Microseconds,4294968000,5800000000\r\n7,8,-110,-110\r\n", 0},
      {"no bins: records run together on one line",
       RecordingBuilder(noBins).Sweep(1, 2, {}).Sweep(3, 4, {}).Bytes(),
       "Secnds since EPOCH,Microseconds,\r\n1,2,3,4,", 0},
      {"header only", Cut(worked, 34), heading, 0},
      {"ends inside the seconds", Cut(worked, 36), heading, 2},
      {"ends after the seconds", Cut(worked, 38), heading + "1262304000,", 4},
      {"ends inside the microseconds", Cut(worked, 41), heading + "1262304000,", 7},
      {"ends after the microseconds", Cut(worked, 42), heading + "1262304000,123456,", 8},
      {"ends inside the amplitudes", Cut(worked, 43), heading + "1262304000,123456,-110,", 9},
      {"ends one byte short of a sweep", Cut(worked, 44),
       heading + "1262304000,123456,-110,-100,", 10},
      {"raw 0 at offset FF FD 12 00", RecordingBuilder(shifted).Sweep(0, 0, {0, 0}).Bytes(),
       "Secnds since EPOCH,Microseconds,2400000000,2400500000\r\n0,0,-192,-192\r\n", 0},
      {"largest time stamp", RecordingBuilder(shifted).Sweep(4294967295u, 4294967295u, {1, 2}).Bytes(),
       "Secnds since EPOCH,Microseconds,2400000000,2400500000\r\n"
       "4294967295,4294967295,-191.9000,-191.8000\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Convert(c.recording);
    EXPECT_EQ(o.result.status, ConversionStatus::Converted);
    EXPECT_EQ(o.output, c.csv);
    EXPECT_EQ(o.result.lastRecordCut, c.cutBytes != 0);
    EXPECT_EQ(o.result.cutBytes, c.cutBytes);
    EXPECT_TRUE(o.host.alerts.empty());
    // A cut last record is said after the success text, with how much of it was there.
    ASSERT_EQ(o.host.log.size(), c.cutBytes ? 9u : 8u);
    EXPECT_EQ(o.host.log[7], "出力ファイル: out.csv\r\n変換成功しました。\r\n");
    if (c.cutBytes) {
      EXPECT_EQ(o.host.log[8], "注意: in.vlk の最後のレコードは途中で切れています(11バイト中" +
                                   std::to_string(c.cutBytes) + "バイト)。\r\n");
    }
  }
}

// Recordings that are refused: the old output stays as it was and nothing is logged.
TEST(ConvertRecording, RefusesWrongVersionsAndShortHeadersWithoutTouchingTheOutput) {
  RecordingHeader four = test::WorkedHeader();
  four.fileVersion = 4;
  RecordingHeader swapped = test::WorkedHeader();
  swapped.fileVersion = 50331648;  // 03 00 00 00
  const std::vector<unsigned char> worked = test::WorkedRecording();
  const std::string versionText(resources::LoadString(IDS_BAD_VERSION));
  struct Case {
    const char* name;
    std::vector<unsigned char> recording;
    ConversionErrc reason;
    std::string alert;
  };
  const Case cases[] = {
      {"empty file", {}, ConversionErrc::ShortHeader,
       versionText + " in.vlk: The file is 0 bytes long, shorter than the 34-byte header"},
      {"three bytes", Cut(worked, 3), ConversionErrc::ShortHeader,
       versionText + " in.vlk: The file is 3 bytes long, shorter than the 34-byte header"},
      {"version 4", RecordingBuilder(four).Bytes(), ConversionErrc::BadVersion,
       versionText + " in.vlk: The file version is 4, not 3"},
      {"bytes 03 00 00 00", RecordingBuilder(swapped).Bytes(), ConversionErrc::BadVersion,
       versionText + " in.vlk: The file version is 50331648, not 3"},
      {"version 3, header cut after 20 bytes", Cut(worked, 20), ConversionErrc::ShortHeader,
       versionText + " in.vlk: The file ends inside the header, after 20 of 34 bytes"},
      {"version 3, header one byte short", Cut(worked, 33), ConversionErrc::ShortHeader,
       versionText + " in.vlk: The file ends inside the header, after 33 of 34 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Convert(c.recording, "precious old csv");
    EXPECT_EQ(o.result.status, ConversionStatus::BadVersion);
    EXPECT_EQ(o.result.error, make_error_code(c.reason));
    EXPECT_EQ(o.output, "precious old csv");
    EXPECT_FALSE(o.started);
    EXPECT_TRUE(o.host.log.empty());
    EXPECT_EQ(o.host.alerts, std::vector<std::string>{c.alert});
  }
}

TEST(ConvertRecording, LogsHeaderFieldsAsSigned32BitNumbers) {
  RecordingHeader h = test::WorkedHeader();
  h.deviceVersion = 65535;
  h.frequencyOffsetKHz = 0x80000000u;
  h.frequencyResHz = 0xFFFFFFFFu;
  h.ampOffset = 0xFFFD1200u;
  h.ampRes = 0x7FFFFFFFu;
  const Outcome o = Convert(RecordingBuilder(h).Bytes());
  ASSERT_EQ(o.host.log.size(), 8u);
  EXPECT_EQ(o.host.log[1], "Deviceバージョン：65535\n");
  EXPECT_EQ(o.host.log[2], "Frequance Offset(KHz):-2147483648\n");
  EXPECT_EQ(o.host.log[3], "Frequance Res(Hz): -1\n");
  EXPECT_EQ(o.host.log[4], "amp Offset: -192000\n");
  EXPECT_EQ(o.host.log[5], "amp Res: 2147483647\n");
}

TEST(ConvertRecording, LogsNonAsciiPathsUnchangedAndKeepsTheCsvAscii) {
  const Outcome o = Convert(test::WorkedRecording(), "", {"/データ/測定 1.vlk", "/データ/測定 1.csv"});
  EXPECT_EQ(o.host.log[6], "変換ファイル: /データ/測定 1.vlk\r\n変換を始まります。\r\n");
  EXPECT_EQ(o.host.log[7], "出力ファイル: /データ/測定 1.csv\r\n変換成功しました。\r\n");
  EXPECT_EQ(o.output, test::kWorkedCsv);
}

TEST(ConvertRecording, HandlesTheWidestRecords) {
  RecordingHeader h = test::WorkedHeader();
  h.binCount = 65535;
  h.ampOffset = 2147483647u;  // raw 1 wraps to the longest text
  h.ampRes = 1;
  std::vector<std::uint8_t> raw(65535, 1);
  raw[0] = 0;
  const Outcome o = Convert(RecordingBuilder(h).Sweep(1, 2, raw).Sweep(3, 4, raw).Bytes());
  EXPECT_EQ(o.result.status, ConversionStatus::Converted);
  std::string line = "1,2,2147483.75";
  for (int i = 1; i < 65535; ++i) line += ",-2147483.75";
  const std::size_t firstLine = o.output.find("\r\n") + 2;
  EXPECT_EQ(o.output.substr(firstLine, line.size() + 2), line + "\r\n");
  EXPECT_EQ(o.output.size(), firstLine + 2 * (line.size() + 2));
}

// The run stops when the host asks; what was converted stays.
TEST(ConvertRecording, StopsWhenTheHostAsks) {
  struct StoppingHost : RecordingHost {
    bool Continue(std::uint64_t) override { return false; }
  };
  RecordingHeader h = test::WorkedHeader();
  h.binCount = 4096;
  RecordingBuilder builder(h);
  for (std::uint32_t s = 0; s < 2000; ++s) builder.Sweep(s, 0, std::vector<std::uint8_t>(4096, 7));
  MemorySource source(builder.Bytes());
  MemorySink sink;
  StoppingHost host;
  const ConversionResult result = ConvertRecording(source, sink, {"in.vlk", "out.csv"}, host);
  EXPECT_EQ(result.status, ConversionStatus::Stopped);
  EXPECT_GT(result.sweeps, 0u);
  EXPECT_LT(result.sweeps, 2000u);
  EXPECT_TRUE(sink.Finished());
  EXPECT_EQ(sink.Text().size(), result.bytesWritten);
  EXPECT_EQ(std::count(sink.Text().begin(), sink.Text().end(), '\n'),
            static_cast<std::ptrdiff_t>(result.sweeps + 1));
  EXPECT_EQ(host.log.size(), 7u);  // no success text
  EXPECT_TRUE(host.alerts.empty());
}

TEST(ConvertRecording, LogsPathsWithControlCharactersAsTheCommandLineShowsThem) {
  const Outcome o = Convert(test::WorkedRecording(), "", {"in\n変換成功しました。\r\n.vlk", "out\t\x1b[2J.csv"});
  EXPECT_EQ(o.host.log[6], "変換ファイル: in?変換成功しました。??.vlk\r\n変換を始まります。\r\n");
  EXPECT_EQ(o.host.log[7], "出力ファイル: out??[2J.csv\r\n変換成功しました。\r\n");
  EXPECT_EQ(CancelledLogText("a\nb.csv"),
            "変換をキャンセルしました。途中までの不完全なCSV: a?b.csv\r\n");
  EXPECT_EQ(CancelledLogText("a\nb.xlsx", true),
            "変換をキャンセルしました。ワークブックは書き出していません: a?b.xlsx\r\n");
}

// A CSV with more lines or columns than a spreadsheet keeps gets one more log
// text right after the success text; the extent it names is the one written.
TEST(ConvertRecording, WarnsAfterTheSuccessWhenTheCsvDoesNotFitASpreadsheet) {
  // Counts the lines of the CSV and the fields of its widest line, without keeping it.
  class ExtentSink final : public ByteSink {
   public:
    std::error_code Start() override { return {}; }
    std::error_code Write(const char* data, std::size_t size) override {
      const char* end = data + size;
      while (data < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
        const char* stop = lineEnd != nullptr ? lineEnd : end;
        if (stop > data) {
          m_commas += static_cast<std::uint64_t>(std::count(data, stop, ','));
          const char last = stop[-1] == '\r' && stop - 1 > data ? stop[-2] : stop[-1];
          if (last != '\r') m_endsWithComma = last == ',';
          m_inLine = true;
        }
        if (lineEnd == nullptr) break;
        m_widest = std::max(m_widest, Fields());
        ++m_lines;
        m_commas = 0;
        m_inLine = false;
        m_endsWithComma = false;
        data = lineEnd + 1;
      }
      return {};
    }
    std::error_code Finish() override { return {}; }
    CsvExtent Extent() const {
      CsvExtent extent{m_lines, m_widest};
      if (m_inLine) {  // a last line without a line end
        ++extent.lines;
        extent.columns = std::max(extent.columns, Fields());
      }
      return extent;
    }

   private:
    // A separator at the very end of a line starts no field.
    std::uint64_t Fields() const { return m_commas + 1 - (m_endsWithComma ? 1 : 0); }

    std::uint64_t m_lines = 0, m_widest = 0, m_commas = 0;
    bool m_inLine = false, m_endsWithComma = false;
  };
  const auto options = [](std::uint32_t bins, std::uint64_t sweeps, std::uint64_t cut = 0) {
    gen::GeneratorOptions o;
    o.bins = bins;
    o.sweeps = sweeps;
    o.cut = cut;
    return o;
  };
  const struct {
    const char* name;
    gen::GeneratorOptions options;
    CsvExtent extent;
    bool warned;
  } cases[] = {
      {"as many lines as a sheet has", options(4, 1048575), {1048576, 6}, false},
      {"one line more", options(4, 1048576), {1048577, 6}, true},
      {"the extra line is a cut record", options(4, 1048576, 8), {1048577, 6}, true},
      {"a cut too short for a field adds no line", options(4, 1048576, 9), {1048576, 6}, false},
      {"as many columns as a sheet has", options(16382, 3), {4, 16384}, false},
      {"one column more", options(16383, 3), {4, 16385}, true},
      {"without bins the sweeps share one line", options(0, 8192), {2, 16384}, false},
      {"without bins, one sweep more", options(0, 8193), {2, 16386}, true},
      {"header only", options(0, 0), {1, 2}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gen::RecordingGenerator source(c.options);
    ExtentSink sink;
    RecordingHost host;
    const ConversionResult result = ConvertRecording(source, sink, {"in.vlk", "out.csv"}, host);
    ASSERT_EQ(result.status, ConversionStatus::Converted);
    EXPECT_EQ(sink.Extent().lines, c.extent.lines);
    EXPECT_EQ(sink.Extent().columns, c.extent.columns);
    EXPECT_EQ(WrittenExtent(result).lines, c.extent.lines);
    EXPECT_EQ(WrittenExtent(result).columns, c.extent.columns);
    // The success text, the cut record's warning if any, then this one.
    ASSERT_EQ(host.log.size(), 8u + (result.lastRecordCut ? 1u : 0u) + (c.warned ? 1u : 0u));
    EXPECT_EQ(host.log[7], SuccessLogText("out.csv"));
    if (c.warned) {
      EXPECT_EQ(host.log.back(), SpreadsheetLimitLogText(c.extent.lines, c.extent.columns));
    }
  }
  EXPECT_EQ(SpreadsheetLimitLogText(1100001, 6),
            "注意: 書き出したCSVは 1100001 行 × 6 列です。Excel や LibreOffice Calc が読み込むのは最初の "
            "1048576 行 × 16384 列までです。\r\n");
}

TEST(AlertText, NamesTheFileAndTheReasonOnOneLine) {
  EXPECT_EQ(AlertText(IDS_OPEN_FAILED, "/data/run1.vlk", "No such file or directory"),
            "ファイルをオープン出来ませんでした。 /data/run1.vlk: No such file or directory");
  EXPECT_EQ(AlertText(IDS_CREATE_FAILED, "a\nb\x7f.csv", "Is a directory"),
            "ファイルを作成出来ませんでした。 a?b?.csv: Is a directory");
  EXPECT_EQ(AlertText(IDS_OPEN_FAILED, "", "No such file or directory"),
            "ファイルをオープン出来ませんでした。 No such file or directory");
}

// Every host words a failed reading alike: a refused header by what was found, anything else by ErrorText.
TEST(ReadFailureReason, ARefusedHeaderOrTheError) {
  const struct {
    std::error_code ec;
    std::uint32_t version;
    std::uint64_t bytes;
    bool refusal;
    std::string reason;
  } cases[] = {
      {ConversionErrc::BadVersion, 2, 500, true, "The file version is 2, not 3"},
      {ConversionErrc::BadVersion, 0xffffffffu, 34, true, "The file version is -1, not 3"},
      {ConversionErrc::ShortHeader, 0, 3, true, "The file is 3 bytes long, shorter than the 34-byte header"},
      {ConversionErrc::ShortHeader, 3, 20, true, "The file ends inside the header, after 20 of 34 bytes"},
      {std::make_error_code(std::errc::io_error), 3, 500, false, ErrorText(std::make_error_code(std::errc::io_error))},
      {ConversionErrc::HeaderChanged, 3, 500, false, ErrorText(ConversionErrc::HeaderChanged)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsHeaderRefusal(c.ec), c.refusal) << c.reason;
    EXPECT_EQ(ReadFailureReason(c.ec, c.version, c.bytes), c.reason);
  }
}

// Every printed path goes through DisplayPath: nothing in a name can steer a
// terminal or start a line of its own, and valid UTF-8 stays as it is.
TEST(DisplayPath, ReplacesControlsAndInvalidUtf8AndKeepsValidText) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::string path, shown;
  } cases[] = {
      {"plain", "/data/run1.vlk", "/data/run1.vlk"},
      {"Japanese", "/データ/記録１.vlk", "/データ/記録１.vlk"},
      {"four-byte character", "\xF0\x9F\x93\x88.vlk", "\xF0\x9F\x93\x88.vlk"},
      {"U+00A0 and U+00FF, the first after C1", "\xC2\xA0\xC3\xBF", "\xC2\xA0\xC3\xBF"},
      {"escape sequence", "a\x1b[2Jb", "a?[2Jb"},
      {"line feed, carriage return, tab", "a\nb\rc\td", "a?b?c?d"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a?b?"},
      {"C1: NEL and CSI", "a\xC2\x85" "b\xC2\x9B" "2J", "a?b?2J"},
      {"lone continuation byte", "a\x80" "b", "a" + fffd + "b"},
      {"lone lead byte", "a\xE3" "b", "a" + fffd + "b"},
      {"sequence cut short, replaced as one", "a\xE3\x81", "a" + fffd},
      {"overlong slash", "a\xC0\xAF" "b", "a" + fffd + fffd + "b"},
      {"overlong three-byte form", "\xE0\x80\xAF", fffd + fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"byte FF", "\xFF", fffd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DisplayPath(c.path), c.shown);
  }
}

TEST(DisplayPath, IsWhatTheLogTextsShow) {
  const std::string forged = "x\n変換成功しました。\r\n\x1b[1A.vlk";
  const std::string shown = "x?変換成功しました。???[1A.vlk";
  EXPECT_EQ(HeaderLogTexts(test::WorkedHeader(), forged).back(),
            "変換ファイル: " + shown + "\r\n変換を始まります。\r\n");
  EXPECT_EQ(SuccessLogText(forged), "出力ファイル: " + shown + "\r\n変換成功しました。\r\n");
  EXPECT_EQ(CutRecordLogText(forged, 5, 11), "注意: " + shown + " の最後のレコードは途中で切れています(11バイト中5バイト)。\r\n");
  EXPECT_EQ(ShrunkInputLogText(forged, 67, 144),
            "注意: " + shown + " は読み込み中に短くなりました(144バイト中67バイトを変換)。\r\n");
  EXPECT_EQ(NoLockLogText(forged),
            "注意: " + shown + " のファイルシステムはロックに対応していません。ロックせずに続けます。\r\n");
  EXPECT_EQ(AlertText(IDS_OPEN_FAILED, forged, "No such file or directory"),
            "ファイルをオープン出来ませんでした。 " + shown + ": No such file or directory");
}

}  // namespace
}  // namespace vlk
