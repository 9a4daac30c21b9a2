// The one sweep reader: front to back from a stream and by index, the same
// records either way; progress, stop requests, failures and a shrunk input.
#include "conversion/sweep_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "conversion/memory_stream.h"
#include "tests/support/test_support.h"

namespace vlk {
namespace {

using Bytes = std::vector<unsigned char>;

// A memory source whose reads end after `limit` bytes with `error`.
class FailingSource final : public ByteSource {
 public:
  FailingSource(const Bytes& bytes, std::size_t limit, std::error_code error)
      : m_bytes(bytes), m_limit(limit), m_error(error) {}
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override {
    const std::size_t n = std::min(size, m_limit - m_position);
    std::memcpy(data, m_bytes.data() + m_position, n);
    m_position += n;
    ec = n < size ? m_error : std::error_code();
    return n;
  }

 private:
  const Bytes& m_bytes;
  std::size_t m_limit;
  std::size_t m_position = 0;
  std::error_code m_error;
};

Bytes Recording(std::uint32_t bins, std::uint64_t sweeps, std::uint64_t cut = 0) {
  return gen::GenerateRecording(test::GeneratorOptionsFor(bins, sweeps, cut));
}

// The bytes of a whole sweep record: its time stamp, then its amplitudes.
Bytes RecordOf(const Sweep& sweep) {
  Bytes record(kTimeStampSize);
  WriteBigEndian(record.data(), sweep.time.seconds, 4);
  WriteBigEndian(record.data() + 4, sweep.time.microseconds, 4);
  record.insert(record.end(), sweep.ranks.begin(), sweep.ranks.end());
  return record;
}

// Every whole record a stream reader hands out, then its end.
struct StreamRead {
  std::vector<Bytes> records;
  std::uint64_t cutBytes = 0;  // of the cut last record, then its time stamp and amplitudes
  SweepTime cutTime;
  Bytes cutRanks;
  SweepReadStatus status = SweepReadStatus::Reading;
  std::uint64_t bytesRead = 0;
};

StreamRead ReadThrough(SweepReader& reader) {
  StreamRead read;
  EXPECT_FALSE(reader.ReadHeader().error);
  while (const Sweep* sweep = reader.Next()) {
    EXPECT_FALSE(sweep->cut);
    EXPECT_EQ(sweep->bytes, reader.Header().header.RecordSize());
    read.records.push_back(RecordOf(*sweep));
  }
  EXPECT_EQ(reader.Next(), nullptr) << "nothing follows the end";
  if (const Sweep* cut = reader.CutSweep()) {
    EXPECT_TRUE(cut->cut);
    EXPECT_GT(cut->bytes, 0u);
    read.cutBytes = cut->bytes;
    read.cutTime = cut->time;
    read.cutRanks.assign(cut->ranks.begin(), cut->ranks.end());
  }
  read.status = reader.Status();
  read.bytesRead = reader.BytesRead();
  EXPECT_EQ(reader.Sweeps(), read.records.size());
  return read;
}

TEST(SweepReader, ByIndexGivesTheRecordsOfTheStream) {
  const struct {
    const char* name;
    std::uint32_t bins;
    std::uint64_t sweeps, cut;
    std::uint64_t whole, cutBytes;
  } cases[] = {
      {"no bins", 0, 7, 0, 7, 0},
      {"one bin", 1, 5, 0, 5, 0},
      {"cut in the time stamp", 10, 5, 15, 4, 3},
      {"cut in the amplitudes", 10, 5, 4, 4, 14},
      {"empty after the header", 10, 0, 0, 0, 0},
      {"many sweeps, many buffers", 1000, 700, 0, 700, 0},
      {"many sweeps and a cut one", 1000, 700, 500, 699, 508},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = Recording(c.bins, c.sweeps, c.cut);
    MemorySource stream(bytes);
    SweepReader reader(stream, bytes.size());
    const StreamRead read = ReadThrough(reader);
    EXPECT_EQ(read.status, SweepReadStatus::End);
    EXPECT_EQ(read.bytesRead, bytes.size());
    EXPECT_FALSE(reader.Shrank());
    ASSERT_EQ(read.records.size(), c.whole);
    EXPECT_EQ(read.cutBytes, c.cutBytes);

    MemorySource file(bytes);
    RecordingIndex index(file);
    ASSERT_FALSE(index.Header().error);
    EXPECT_EQ(index.Size(), bytes.size());
    ASSERT_EQ(index.SweepCount(), c.whole);
    EXPECT_EQ(index.CutBytes(), c.cutBytes);
    Bytes record(index.RecordSize());
    for (std::uint64_t i = 0; i < index.SweepCount(); ++i) {
      ASSERT_FALSE(index.ReadSweep(i, record));
      ASSERT_EQ(record, read.records[i]) << "sweep " << i;
      SweepTime time;
      ASSERT_FALSE(index.ReadTime(i, time));
      EXPECT_EQ(SweepTimeUs(time), SweepTimeUs(DecodeSweepTime(read.records[i].data())));
    }
    // A run of sweeps in one read.
    if (c.whole >= 3) {
      Bytes run(3 * index.RecordSize());
      ASSERT_FALSE(index.ReadSweeps(c.whole - 3, 3, run));
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::equal(read.records[c.whole - 3 + k].begin(), read.records[c.whole - 3 + k].end(),
                               run.begin() + static_cast<std::ptrdiff_t>(k * index.RecordSize())));
      }
    }
    if (c.cutBytes > 0) {
      Bytes buffer(index.RecordSize());
      Sweep cut;
      ASSERT_FALSE(index.ReadCutSweep(buffer, cut));
      EXPECT_EQ(cut.bytes, read.cutBytes);
      EXPECT_EQ(SweepTimeUs(cut.time), SweepTimeUs(read.cutTime));
      EXPECT_EQ(Bytes(cut.ranks.begin(), cut.ranks.end()), read.cutRanks);
    }
  }
}

// Two sweeps of 3 bins (records of 11 bytes), the second cut after each of its
// bytes: both readers hand out the same whole sweeps and the same cut one.
TEST(Sweep, BothReadersHandOutTheSameSweepsWholeOrCut) {
  const RecordingHeader header = test::WorkedHeader();
  const Bytes full = test::RecordingBuilder(header)
                         .Sweep(0x01020304, 0x05060708, {9, 10, 11})
                         .Sweep(0xA1A2A3A4, 999999, {200, 201, 202})
                         .Bytes();
  const SweepTime second{0xA1A2A3A4, 999999};
  const struct {
    std::size_t body;          // bytes after the header
    std::uint64_t whole;       // whole sweeps
    std::uint32_t timeFields;  // of the cut record (when body is not whole records)
    SweepTime time;            // of the cut record
    Bytes ranks;               // of the cut record
  } cases[] = {
      {0, 0, 0, {}, {}},  // no sweep at all
      {11, 1, 0, {}, {}},
      {12, 1, 0, {}, {}},
      {13, 1, 0, {}, {}},
      {14, 1, 0, {}, {}},
      {15, 1, 1, {0xA1A2A3A4, 0}, {}},
      {16, 1, 1, {0xA1A2A3A4, 0}, {}},
      {17, 1, 1, {0xA1A2A3A4, 0}, {}},
      {18, 1, 1, {0xA1A2A3A4, 0}, {}},
      {19, 1, 2, second, {}},
      {20, 1, 2, second, {200}},
      {21, 1, 2, second, {200, 201}},
      {22, 2, 0, {}, {}},
  };
  const auto expectWhole = [&](const Sweep& sweep, std::uint64_t i) {
    EXPECT_FALSE(sweep.cut);
    EXPECT_EQ(sweep.bytes, header.RecordSize());
    EXPECT_EQ(sweep.Part().timeFields, 2u);
    EXPECT_EQ(SweepTimeUs(sweep.time), i == 0 ? SweepTimeUs({0x01020304, 0x05060708}) : SweepTimeUs(second));
    const Bytes ranks = i == 0 ? Bytes{9, 10, 11} : Bytes{200, 201, 202};
    EXPECT_EQ(Bytes(sweep.ranks.begin(), sweep.ranks.end()), ranks);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const Bytes bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + c.body));
    const std::uint64_t cutBytes = c.body - c.whole * header.RecordSize();
    const auto expectCut = [&](const Sweep& cut) {
      EXPECT_TRUE(cut.cut);
      EXPECT_EQ(cut.bytes, cutBytes);
      EXPECT_EQ(cut.Part().timeFields, c.timeFields);
      EXPECT_EQ(cut.Part().bins, c.ranks.size());
      EXPECT_EQ(cut.HasTime(), c.timeFields == 2);
      EXPECT_EQ(cut.time.seconds, c.time.seconds);
      EXPECT_EQ(cut.time.microseconds, c.time.microseconds);
      EXPECT_EQ(Bytes(cut.ranks.begin(), cut.ranks.end()), c.ranks);
    };
    const RecordsInSize inSize = RecordsOfSize(header, bytes.size());
    EXPECT_EQ(inSize.whole, c.whole);
    EXPECT_EQ(inSize.cutBytes, cutBytes);

    // By stream.
    MemorySource stream(bytes);
    SweepReader reader(stream, bytes.size());
    ASSERT_FALSE(reader.ReadHeader().error);
    std::uint64_t i = 0;
    for (; const Sweep* sweep = reader.Next(); ++i) expectWhole(*sweep, i);
    EXPECT_EQ(i, c.whole);
    EXPECT_EQ(reader.Status(), SweepReadStatus::End);
    ASSERT_EQ(reader.CutSweep() != nullptr, cutBytes > 0);
    if (reader.CutSweep()) expectCut(*reader.CutSweep());

    // By index: one at a time, as a run, and the cut one.
    MemorySource file(bytes);
    RecordingIndex index(file);
    ASSERT_EQ(index.SweepCount(), c.whole);
    EXPECT_EQ(index.CutBytes(), cutBytes);
    Bytes buffer(2 * header.RecordSize());
    Sweep sweep;
    for (i = 0; i < c.whole; ++i) {
      ASSERT_FALSE(index.ReadSweep(i, buffer, sweep));
      expectWhole(sweep, i);
    }
    EXPECT_EQ(index.ReadSweep(c.whole, buffer, sweep), std::errc::invalid_argument) << "the cut one is not whole";
    SweepRun run;
    ASSERT_FALSE(index.ReadSweeps(0, c.whole, buffer, run));
    ASSERT_EQ(run.Size(), c.whole);
    for (i = 0; i < c.whole; ++i) expectWhole(run[static_cast<std::size_t>(i)], i);
    if (cutBytes > 0) {
      ASSERT_FALSE(index.ReadCutSweep(buffer, sweep));
      expectCut(sweep);
    } else {
      EXPECT_EQ(index.ReadCutSweep(buffer, sweep), std::errc::invalid_argument);
    }
  }
}

TEST(RecordingIndex, RefusesSweepsThatAreNotThereAndSaysWhenTheInputShrank) {
  const Bytes bytes = Recording(10, 5);
  MemorySource file(bytes);
  RecordingIndex index(file);
  Bytes record(index.RecordSize()), two(2 * index.RecordSize());
  SweepTime time;
  EXPECT_EQ(index.ReadSweep(5, record), std::errc::invalid_argument);
  EXPECT_EQ(index.ReadSweeps(4, 2, two), std::errc::invalid_argument);
  EXPECT_EQ(index.ReadSweeps(0, 2, record), std::errc::invalid_argument) << "room for one";
  EXPECT_EQ(index.ReadTime(5, time), std::errc::invalid_argument);

  // The input was 11 bytes longer when the index was made: its last time stamp is cut now.
  struct Shrunk final : RandomAccessSource {
    std::span<const unsigned char> now;
    std::uint64_t Size() const override { return now.size() + 11; }
    std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size, std::error_code& ec) override {
      ec.clear();
      const std::size_t n = offset < now.size() ? std::min<std::size_t>(size, now.size() - offset) : 0;
      if (n) std::memcpy(data, now.data() + offset, n);
      return n;
    }
  } shrunk;
  shrunk.now = {bytes.data(), bytes.size() - 11};
  RecordingIndex stale(shrunk);
  ASSERT_EQ(stale.SweepCount(), 5u);
  EXPECT_FALSE(stale.ReadSweep(3, record));
  EXPECT_EQ(stale.ReadSweep(4, record), std::errc::io_error);
  EXPECT_EQ(stale.ReadTime(4, time), std::errc::io_error);
}

TEST(SweepReader, AsksToGoOnEveryProgressStepAndStopsWhenTold) {
  const Bytes bytes = Recording(4096, 2100, 100);  // about 8.6 MB: two progress steps
  const std::size_t recordSize = kTimeStampSize + 4096;
  for (const bool goOn : {true, false}) {
    SCOPED_TRACE(goOn ? "going on" : "stopping");
    std::vector<std::uint64_t> asked;
    MemorySource source(bytes);
    SweepReader reader(source, bytes.size(), [&](std::uint64_t bytesRead) {
      asked.push_back(bytesRead);
      return goOn;
    });
    const StreamRead read = ReadThrough(reader);
    // Going on, it is also asked once at the cut record, before that counts.
    ASSERT_EQ(asked.size(), goOn ? 3u : 1u);
    if (goOn) {
      EXPECT_EQ(asked.back(), bytes.size());
      asked.pop_back();
    }
    std::uint64_t previous = 0;
    for (const std::uint64_t at : asked) {
      EXPECT_EQ((at - kHeaderSize) % recordSize, 0u) << "asked between whole sweeps";
      EXPECT_GE(at, previous + kProgressStep);
      EXPECT_LT(at, previous + kProgressStep + recordSize);
      previous = at;
    }
    if (goOn) {
      EXPECT_EQ(read.status, SweepReadStatus::End);
      EXPECT_EQ(read.records.size(), 2099u);
      EXPECT_EQ(read.cutBytes, recordSize - 100);
    } else {
      // What was handed out before the question is all there is; nothing is cut.
      EXPECT_EQ(read.status, SweepReadStatus::Stopped);
      EXPECT_FALSE(reader.Error());
      EXPECT_EQ(read.bytesRead, asked[0]);
      EXPECT_EQ(read.records.size(), (asked[0] - kHeaderSize) / recordSize);
      EXPECT_EQ(reader.CutSweep(), nullptr);
      EXPECT_FALSE(reader.Shrank());
    }
  }
}

TEST(SweepReader, ReadsThatGiveUpOrFailEndThePass) {
  const Bytes bytes = Recording(10, 40);  // records of 18 bytes
  const std::size_t limit = kHeaderSize + 30 * 18 + 5;
  const struct {
    const char* name;
    std::error_code error;
    SweepReadStatus status;
    std::size_t cut;
  } cases[] = {
      {"a stop request", std::make_error_code(std::errc::operation_canceled), SweepReadStatus::Stopped, 0},
      {"a failure", std::make_error_code(std::errc::io_error), SweepReadStatus::Failed, 5},
      {"the end", {}, SweepReadStatus::End, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingSource source(bytes, limit, c.error);
    SweepReader reader(source, bytes.size());
    const StreamRead read = ReadThrough(reader);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(reader.Error(), c.error);
    EXPECT_EQ(read.records.size(), 30u) << "the whole sweeps before it are handed out";
    EXPECT_EQ(read.cutBytes, c.cut);
    EXPECT_EQ(read.bytesRead, limit);
    // Only an input that ended early has shrunk; a failed or stopped one says nothing.
    EXPECT_EQ(reader.Shrank(), c.status == SweepReadStatus::End);
  }
}

// An input that ends inside a record as a stop is requested was cut by the
// stop: the record is dropped, not cut, and the pass is stopped.
TEST(SweepReader, AStopAtACutRecordDropsIt) {
  const Bytes bytes = Recording(10, 40, 5);  // 39 whole records of 18 bytes, then 13
  for (const bool goOn : {true, false}) {
    SCOPED_TRACE(goOn ? "going on" : "stopping");
    MemorySource source(bytes);
    SweepReader reader(source, bytes.size(), [&](std::uint64_t) { return goOn; });
    const StreamRead read = ReadThrough(reader);
    EXPECT_EQ(read.records.size(), 39u);
    EXPECT_EQ(read.status, goOn ? SweepReadStatus::End : SweepReadStatus::Stopped);
    EXPECT_EQ(read.cutBytes, goOn ? 13u : 0u);
  }
}

TEST(SweepReader, ARefusedHeaderGivesNoSweeps) {
  RecordingHeader header = test::WorkedHeader();
  header.fileVersion = 4;
  const Bytes bytes = test::RecordingBuilder(header).Sweep(1, 0, {1, 2, 3}).Bytes();
  MemorySource source(bytes);
  SweepReader reader(source);
  EXPECT_EQ(reader.ReadHeader().error, ConversionErrc::BadVersion);
  EXPECT_EQ(reader.Next(), nullptr);
  EXPECT_EQ(reader.Status(), SweepReadStatus::Failed);
  EXPECT_EQ(reader.BytesRead(), 4u);
}

}  // namespace
}  // namespace vlk
