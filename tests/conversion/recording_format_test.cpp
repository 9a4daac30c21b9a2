#include "conversion/recording_format.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vlk {
namespace {

TEST(ReadBigEndian, DecodesMostSignificantFirstAndZeroExtends) {
  struct Case {
    std::vector<unsigned char> bytes;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x03}, 3u},
      {{0x03, 0x00, 0x00, 0x00}, 50331648u},
      {{0x01, 0x02}, 258u},
      {{0xFF}, 255u},
      {{0xFF, 0xFD, 0x12, 0x00}, 0xFFFD1200u},
      {{0xFF, 0xFF}, 65535u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(ReadBigEndian(c.bytes.data(), c.bytes.size()), c.expected);
  }
}

TEST(DecodeHeader, TakesEachFieldFromItsOffset) {
  // Every byte is distinct, so a field read from a wrong offset shows.
  std::array<unsigned char, kHeaderSize> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(0x10 + i);
  const RecordingHeader h = DecodeHeader(bytes);
  EXPECT_EQ(h.fileVersion, 0x10111213u);
  EXPECT_EQ(h.deviceVersion, 0x1415u);
  EXPECT_EQ(h.frequencyOffsetKHz, 0x16171819u);
  EXPECT_EQ(h.frequencyResHz, 0x1A1B1C1Du);
  EXPECT_EQ(h.binCount, 0x1E1Fu);
  EXPECT_EQ(h.ampOffset, 0x20212223u);
  EXPECT_EQ(h.ampRes, 0x24252627u);
  EXPECT_EQ(h.RecordSize(), 8u + 0x1E1Fu);
}

TEST(EncodeHeader, IsTheInverseOfDecodeHeader) {
  const RecordingHeader h{3, 258, 2400000, 500000, 65535, 0xFFFD1200u, 100};
  std::array<unsigned char, kHeaderSize> bytes{};
  EncodeHeader(h, bytes);
  const RecordingHeader back = DecodeHeader(bytes);
  EXPECT_EQ(back.fileVersion, 3u);
  EXPECT_EQ(back.deviceVersion, 258u);
  EXPECT_EQ(back.frequencyOffsetKHz, 2400000u);
  EXPECT_EQ(back.frequencyResHz, 500000u);
  EXPECT_EQ(back.binCount, 65535u);
  EXPECT_EQ(back.ampOffset, 0xFFFD1200u);
  EXPECT_EQ(back.ampRes, 100u);
  EXPECT_EQ((std::array<unsigned char, 4>{bytes[16], bytes[17], bytes[18], bytes[19]}),
            (std::array<unsigned char, 4>{0xFF, 0xFD, 0x12, 0x00}));
}

// Exact in 64 bits: a 5.8 GHz recording has 5.8 GHz columns, not 1.5 GHz ones.
TEST(ColumnFrequency, IsExactBeyond32Bits) {
  struct Case {
    std::uint32_t offsetKHz, resHz, bin;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {2400000, 500000, 0, 2400000000u},
      {2400000, 500000, 2, 2401000000u},
      {2400000, 1000000, 2, 2402000000u},
      {4294967, 295, 1, 4294967295u},             // the last value 32 bits hold
      {4294967, 296, 1, 4294967296u},             // the first they do not
      {4294968, 0, 0, 4294968000u},               // 704 when it wrapped modulo 2^32
      {5800000, 100000, 1023, 5902300000u},       // 5.8 GHz
      {0, 4000000000u, 2, 8000000000u},
      {4294967295u, 4294967295u, 65534, 285761354005530u},  // the highest a header gives
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offsetKHz << " kHz + " << c.resHz << " Hz * " << c.bin);
    RecordingHeader h;
    h.frequencyOffsetKHz = c.offsetKHz;
    h.frequencyResHz = c.resHz;
    EXPECT_EQ(h.ColumnFrequency(c.bin), c.expected);
  }
}

}  // namespace
}  // namespace vlk
