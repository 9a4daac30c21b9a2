#include "tools/vlkgen/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>

#include "app/converter.h"
#include "conversion/memory_stream.h"
#include "tests/support/test_support.h"

namespace {

using vlk::gen::GeneratorOptions;

GeneratorOptions Small(std::uint32_t bins, std::uint64_t sweeps, std::uint64_t cut = 0) {
  return vlk::test::GeneratorOptionsFor(bins, sweeps, cut);
}

TEST(RecordingGenerator, SizeFollowsBinsSweepsAndCut) {
  struct Case {
    GeneratorOptions options;
    std::uint64_t size;
  };
  const Case cases[] = {
      {Small(1024, 1000), 34 + 1000 * 1032},
      {Small(3, 2), 34 + 2 * 11},
      {Small(3, 2, 2), 34 + 2 * 11 - 2},
      {Small(0, 5), 34 + 5 * 8},
      {Small(10, 0), 34},
      {Small(10, 1, 1000), 0},
      {Small(65535, 1), 34 + 65543},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bins " << c.options.bins << " sweeps "
                                      << c.options.sweeps << " cut " << c.options.cut);
    EXPECT_EQ(vlk::gen::RecordingSize(c.options), c.size);
    EXPECT_EQ(vlk::gen::GenerateRecording(c.options).size(), c.size);
  }
}

TEST(RecordingGenerator, WritesTheHeaderOfTheOptions) {
  GeneratorOptions o = Small(7, 3);
  o.startKHz = 4294968;
  o.resHz = 250;
  o.ampOffset = -192000;
  o.ampStep = 125;
  o.versionField = 4;
  o.deviceVersion = 258;
  const auto bytes = vlk::gen::GenerateRecording(o);
  ASSERT_GE(bytes.size(), vlk::kHeaderSize);
  const auto header = vlk::DecodeHeader(std::span<const unsigned char, vlk::kHeaderSize>(bytes.data(), vlk::kHeaderSize));
  EXPECT_EQ(header.fileVersion, 4u);
  EXPECT_EQ(header.deviceVersion, 258u);
  EXPECT_EQ(header.frequencyOffsetKHz, 4294968u);
  EXPECT_EQ(header.frequencyResHz, 250u);
  EXPECT_EQ(header.binCount, 7u);
  EXPECT_EQ(static_cast<std::int32_t>(header.ampOffset), -192000);
  EXPECT_EQ(static_cast<std::int32_t>(header.ampRes), 125);
}

TEST(RecordingGenerator, TimeStampsAdvanceByTheInterval) {
  GeneratorOptions o = Small(2, 3);
  o.startTime = 1262304000;
  o.intervalUs = 999999;
  const auto bytes = vlk::gen::GenerateRecording(o);
  const std::array<std::pair<std::uint32_t, std::uint32_t>, 3> expected{
      {{1262304000u, 0u}, {1262304000u, 999999u}, {1262304001u, 999998u}}};
  for (std::size_t s = 0; s < expected.size(); ++s) {
    SCOPED_TRACE(s);
    const unsigned char* record = bytes.data() + vlk::kHeaderSize + s * 10;
    EXPECT_EQ(vlk::ReadBigEndian(record, 4), expected[s].first);
    EXPECT_EQ(vlk::ReadBigEndian(record + 4, 4), expected[s].second);
  }
}

TEST(RecordingGenerator, SameSeedSameBytesAnyChunking) {
  GeneratorOptions o = Small(300, 50, 17);
  const auto whole = vlk::gen::GenerateRecording(o);
  vlk::gen::RecordingGenerator generator(o);
  std::vector<unsigned char> pieces;
  std::error_code ec;
  for (std::size_t chunk = 1; generator.Remaining() > 0; chunk = chunk * 3 + 1) {
    std::vector<unsigned char> buffer(chunk);
    buffer.resize(generator.Read(buffer.data(), buffer.size(), ec));
    pieces.insert(pieces.end(), buffer.begin(), buffer.end());
  }
  EXPECT_EQ(pieces, whole);
  o.seed = 2;
  EXPECT_NE(vlk::gen::GenerateRecording(o), whole);
}

// The content must look like a spectrum: a floor most bins sit on, and peaks well above it.
TEST(RecordingGenerator, HasANoiseFloorAndCarriers) {
  const GeneratorOptions o = Small(1024, 20);
  const auto bytes = vlk::gen::GenerateRecording(o);
  for (std::size_t s = 0; s < o.sweeps; ++s) {
    SCOPED_TRACE(s);
    std::vector<unsigned char> row(bytes.begin() + static_cast<std::ptrdiff_t>(34 + s * 1032 + 8),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(34 + (s + 1) * 1032));
    std::sort(row.begin(), row.end());
    const int median = row[row.size() / 2];
    EXPECT_GT(median, 25);
    EXPECT_LT(median, 60);
    EXPECT_GT(row.back(), median + 30);  // at least one carrier stands out
    EXPECT_NE(row.front(), row[row.size() / 2]);  // the floor is noisy
  }
}

TEST(RecordingGenerator, ConvertsToTheExpectedNumberOfLines) {
  const auto bytes = vlk::gen::GenerateRecording(Small(16, 9, 5));
  vlk::MemorySource source(bytes);
  vlk::MemorySink sink;
  struct : vlk::ConversionHost {
    void AppendLog(const std::string&) override {}
    void Alert(const std::string& text) override { ADD_FAILURE() << text; }
  } host;
  const auto result = vlk::ConvertRecording(source, sink, {"in.vlk", "out.csv"}, host);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.sweeps, 8u);
  EXPECT_TRUE(result.lastRecordCut);
  EXPECT_EQ(std::count(sink.Text().begin(), sink.Text().end(), '\n'), 9);
}

}  // namespace
