// The stream conversion's events: what the core reports, before any text is made of it.
#include "conversion/conversion_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/csv_table.h"
#include "conversion/memory_stream.h"
#include "tests/support/test_support.h"

namespace vlk {
namespace {

// Keeps every event in order.
struct EventLog final : ConversionEvents {
  void HeaderAccepted(const RecordingHeader& header) override {
    events.push_back("accepted " + std::to_string(header.binCount));
  }
  void Finished(const ConversionResult& result) override {
    events.push_back("finished " + std::to_string(static_cast<int>(result.status)));
    finished = result;
  }
  std::vector<std::string> events;
  ConversionResult finished;
};

TEST(ConvertStream, ReportsTheHeaderThenTheEndAndWritesNoText) {
  const auto worked = test::WorkedRecording();
  const std::vector<unsigned char> wrong = test::RecordingBuilder([] {
    RecordingHeader h = test::WorkedHeader();
    h.fileVersion = 4;
    return h;
  }()).Bytes();
  const std::vector<unsigned char> cutHeader(worked.begin(), worked.begin() + 20);
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    std::vector<std::string> events;
    ConversionStatus status;
    std::error_code error;
    ConversionFile failedFile;
  } cases[] = {
      {"worked", worked, {"accepted 3", "finished 0"}, ConversionStatus::Converted, {}, ConversionFile::None},
      {"version 4", wrong, {"finished 3"}, ConversionStatus::BadVersion, ConversionErrc::BadVersion,
       ConversionFile::Input},
      {"header cut", cutHeader, {"finished 3"}, ConversionStatus::BadVersion, ConversionErrc::ShortHeader,
       ConversionFile::Input},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(c.bytes);
    MemorySink sink("old");
    EventLog log;
    SinkAsTable table(sink);
    const ConversionResult result = ConvertStream(source, table, log, {});
    EXPECT_EQ(log.events, c.events);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.FailedFile(), c.failedFile);
    EXPECT_EQ(log.finished.status, result.status);
    if (c.status == ConversionStatus::Converted) {
      EXPECT_EQ(sink.Text(), test::kWorkedCsv);
      EXPECT_EQ(result.header.binCount, 3u);
    } else {
      EXPECT_EQ(sink.Text(), "old") << "a refused recording leaves the output alone";
      EXPECT_EQ(result.header.fileVersion, c.status == ConversionStatus::BadVersion && c.error == ConversionErrc::BadVersion ? 4u : 3u);
    }
  }
}

}  // namespace
}  // namespace vlk
