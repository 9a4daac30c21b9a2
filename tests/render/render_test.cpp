// The renderer on recordings built in memory: what each pixel holds, the
// colour range, the edge cases of the format, and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "conversion/amplitude_text.h"
#include "conversion/memory_stream.h"
#include "render/plot_frame.h"
#include "render/recording_scan.h"
#include "render/waterfall.h"
#include "tests/support/decoded_png.h"
#include "tests/support/same_waterfall.h"
#include "tests/support/test_support.h"

namespace vlk::render {
namespace {

using test::DecodedPng;
using test::RecordingBuilder;

constexpr std::uint32_t kStart = 1262304000;  // 2010-01-01T00:00:00Z

RecordingHeader Header(std::uint32_t bins, std::int32_t ampOffset = -120000, std::int32_t ampRes = 500) {
  RecordingHeader h = test::WorkedHeader();
  h.binCount = bins;
  h.ampOffset = static_cast<std::uint32_t>(ampOffset);
  h.ampRes = static_cast<std::uint32_t>(ampRes);
  return h;
}

// A recording of sweeps 0.1 s apart whose raw bytes are raw(bin, sweep).
template <typename Raw>
std::vector<unsigned char> Recording(const RecordingHeader& header, std::uint32_t sweeps, Raw raw) {
  RecordingBuilder builder(header);
  for (std::uint32_t s = 0; s < sweeps; ++s) {
    std::vector<std::uint8_t> bytes(header.binCount);
    for (std::uint32_t b = 0; b < header.binCount; ++b) bytes[b] = raw(b, s);
    builder.Sweep(kStart + s / 10, s % 10 * 100000, bytes);
  }
  return builder.Bytes();
}

// A noisy floor (raw 40..79) the same for every run.
std::uint8_t Floor(std::uint32_t bin, std::uint32_t sweep) {
  std::uint32_t h = bin * 2654435761u ^ (sweep + 0x9E3779B9u) * 40503u;
  h ^= h >> 15;
  return static_cast<std::uint8_t>(40 + h % 40);
}

// The floor with one carrier bin and one burst sweep at raw 230.
std::vector<unsigned char> CarrierAndBurst(std::uint32_t bins, std::uint32_t sweeps, std::uint32_t carrier,
                                           std::uint32_t burst) {
  return Recording(Header(bins), sweeps, [&](std::uint32_t b, std::uint32_t s) {
    return b == carrier || s == burst ? std::uint8_t{230} : Floor(b, s);
  });
}

struct Rendered {
  RenderResult result;
  std::vector<unsigned char> bytes;
  DecodedPng png;
};

// Renders from memory; knownSize false reads as from a pipe, the length unknown.
Rendered Render(const std::vector<unsigned char>& recording, RenderOptions options, bool knownSize = true) {
  MemorySource source(recording);
  if (knownSize) options.inputSize = recording.size();
  Rendered r;
  r.result = RenderWaterfall(source, options, r.bytes);
  r.png = test::DecodePng(r.bytes);
  return r;
}

RecordingScan Scan(const std::vector<unsigned char>& recording, ScanOptions options, bool knownSize = true) {
  MemorySource source(recording);
  if (knownSize) options.inputSize = recording.size();
  return ScanRecording(source, options);
}

const Rgb kTop = MakePalette(Colormap::Viridis)[kLevels - 1];
const Rgb kEmpty = MakePalette(Colormap::Viridis)[kNoData];

TEST(RenderWaterfall, PeakHoldKeepsACarrierAndABurstThatAMeanDilutes) {
  constexpr std::uint32_t kCarrier = 37, kBurst = 64;
  const auto recording = CarrierAndBurst(100, 100, kCarrier, kBurst);
  struct Case {
    const char* name;
    std::uint32_t size;  // plot area, square
    Reduction reduction;
    bool knownSize;
    bool top;  // carrier column and burst row in the top colour
  } cases[] = {
      {"full size, max", 100, Reduction::Max, true, true},
      {"full size, mean", 100, Reduction::Mean, true, true},
      {"1/10, max", 10, Reduction::Max, true, true},
      {"1/10, mean", 10, Reduction::Mean, true, false},
      {"1/10, max, length unknown", 10, Reduction::Max, false, true},
      {"1/10, mean, length unknown", 10, Reduction::Mean, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderOptions options;
    options.width = options.height = c.size;
    options.reduction = c.reduction;
    options.labels = false;
    const Rendered r = Render(recording, options, c.knownSize);
    ASSERT_TRUE(r.result.Succeeded()) << r.result.error.message();
    ASSERT_EQ(r.png.width, c.size);
    ASSERT_EQ(r.png.height, c.size);
    const std::uint32_t column = kCarrier * c.size / 100, row = kBurst * c.size / 100;
    for (std::uint32_t i = 0; i < c.size; ++i) {
      // Where carrier and burst meet, a mean holds both: the top of what the pixels show.
      if (!c.top && (i == row || i == column)) continue;
      EXPECT_EQ(r.png.At(column, i) == kTop, c.top) << "carrier, row " << i;
      EXPECT_EQ(r.png.At(i, row) == kTop, c.top) << "burst, column " << i;
    }
    // The floor never reaches the top.
    EXPECT_NE(r.png.At(column + 1, row + 2), kTop);
  }
}

// With --no-labels pixel (x, y) covers bins floor(x N / W) .. and sweeps floor(y S / H) ..:
// raw bytes that grow (or shrink) with bin and sweep put the cell's last (or first) ones on top.
TEST(ScanRecording, CellsCoverTheDocumentedBinsAndSweeps) {
  struct Case {
    std::uint32_t bins, sweeps, width, height;
    bool knownSize;
  } cases[] = {
      {7, 11, 3, 4, true},       {7, 11, 7, 11, true},      {7, 11, 100, 100, true},
      {1000, 37, 333, 5, true},  {7, 11, 3, 8, false},      {7, 11, 2, 11, false},
      {300, 40, 299, 39, true},  {1, 1, 1, 1, true},
  };
  for (const Case& c : cases) {
    for (const bool growing : {true, false}) {
      SCOPED_TRACE(std::to_string(c.bins) + " bins x " + std::to_string(c.sweeps) + " sweeps into " +
                   std::to_string(c.width) + "x" + std::to_string(c.height) + (c.knownSize ? "" : ", unknown length") +
                   (growing ? ", growing" : ", shrinking"));
      const auto raw = [&](std::uint32_t b, std::uint32_t s) {
        // Distinct per cell corner in both directions (b < 1000, s < 40).
        const std::uint32_t v = (b * 255 / std::max(c.bins - 1, 1u) + s * 255 / std::max(c.sweeps - 1, 1u)) / 2;
        return static_cast<std::uint8_t>(growing ? v : 255 - v);
      };
      const auto recording = Recording(Header(c.bins), c.sweeps, raw);
      const RecordingScan scan = Scan(recording, {Reduction::Max, c.width, c.height, {}, {}, {}, {}, {}}, c.knownSize);
      ASSERT_FALSE(scan.error);
      const Waterfall& w = scan.waterfall;
      ASSERT_EQ(w.columns, std::min(c.width, c.bins));
      ASSERT_EQ(w.rows, std::min(c.height, c.sweeps));
      for (std::uint32_t y = 0; y < w.rows; ++y) {
        for (std::uint32_t x = 0; x < w.columns; ++x) {
          const std::uint32_t bin = growing ? (x + 1) * c.bins / w.columns - 1 : x * c.bins / w.columns;
          const std::uint32_t sweep = growing ? (y + 1) * c.sweeps / w.rows - 1 : y * c.sweeps / w.rows;
          ASSERT_EQ(w.At(y, x), AmplitudeValue(ScaledAmplitude(Header(1).ampOffset, 500, raw(bin, sweep))))
              << "cell " << x << ", " << y;
        }
        EXPECT_EQ(w.rowTimes[y], std::int64_t{kStart} * 1000000 + std::int64_t{y * c.sweeps / w.rows} * 100000);
      }
    }
  }
}

TEST(ScanRecording, MeanAveragesLinearPowerNotDecibels) {
  // Raw 40 is -100, raw 80 is -80 in the amplitude unit.
  const auto recording = Recording(Header(2), 2, [](std::uint32_t, std::uint32_t s) {
    return std::uint8_t(s == 0 ? 40 : 80);
  });
  const double mean = 10 * std::log10((1e-10 + 1e-8) / 2);  // -82.967..., not -90
  for (const bool knownSize : {true, false}) {
    SCOPED_TRACE(knownSize ? "length known" : "length unknown");
    const RecordingScan meanScan = Scan(recording, {Reduction::Mean, 1, 1, {}, {}, {}, {}, {}}, knownSize);
    EXPECT_NEAR(meanScan.waterfall.At(0, 0), mean, 1e-3);
    const RecordingScan maxScan = Scan(recording, {Reduction::Max, 1, 1, {}, {}, {}, {}, {}}, knownSize);
    EXPECT_EQ(maxScan.waterfall.At(0, 0), -80.0f);
  }
}

// Each cell shows, to the bit of its float, the mean of the linear powers of
// its bins and sweeps: each bin's summed sweep by sweep, then the column's
// bins; with rows of an odd and an even number of sweeps (folded in pairs),
// a scale read backwards and a cut last sweep.
TEST(ScanRecording, MeanIsTheSumOfThePowersInTheOrderOfTheSweeps) {
  constexpr std::uint32_t kBins = 37, kSweeps = 61, kColumns = 5, kRows = 9;
  const auto noisy = [](std::uint32_t b, std::uint32_t s) {
    return static_cast<std::uint8_t>((b * 131 + s * 71 + (b * s) % 29) % 256);
  };
  struct Case {
    const char* name;
    std::int32_t step;
    std::size_t cut;  // bytes cut off the end
  };
  const Case cases[] = {{"whole", 500, 0}, {"backwards", -350, 0}, {"a cut last sweep", 500, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> recording = Recording(Header(kBins, -120000, c.step), kSweeps, noisy);
    recording.resize(recording.size() - c.cut);
    const RecordingScan scan = Scan(recording, {Reduction::Mean, kColumns, kRows, {}, {}, {}, {}, {}});
    ASSERT_FALSE(scan.error);
    const Waterfall& w = scan.waterfall;
    ASSERT_EQ(w.rows, kRows);
    const std::uint32_t lastBins = c.cut ? kBins - static_cast<std::uint32_t>(c.cut) : kBins;
    for (std::uint32_t y = 0; y < w.rows; ++y) {
      const std::uint32_t first = y * kSweeps / kRows, end = (y + 1) * kSweeps / kRows;
      for (std::uint32_t x = 0; x < w.columns; ++x) {
        double sum = 0;
        std::uint64_t count = 0;
        for (std::uint32_t b = w.columnStart[x]; b < w.columnStart[x + 1]; ++b) {
          double power = 0;
          for (std::uint32_t sweep = first; sweep < end; ++sweep) {
            if (sweep + 1 == kSweeps && b >= lastBins) continue;
            power += scan.scale.RelativePower(scan.scale.Rank(noisy(b, sweep)));
            ++count;
          }
          sum += power;
        }
        const float want = MeanPowerValue(scan.scale.Highest(), sum / static_cast<double>(count));
        SCOPED_TRACE("row " + std::to_string(y) + ", column " + std::to_string(x));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(w.At(y, x)), std::bit_cast<std::uint32_t>(want));
      }
    }
  }
}

// The floor of a cell is the lowest amplitude of its bins and sweeps, exactly when the length
// is known; and in every way of reading (a pipe's merged rows, parts on threads, a cut last
// sweep, a scale read backwards) it is the peak hold of the same recording on the negated
// scale, negated: one fold of ranks, in either order.
TEST(ScanRecording, MinIsTheLowestAmplitudeAndPeakHoldTurnedOver) {
  constexpr std::uint32_t kBins = 41, kSweeps = 700;
  const auto noisy = [](std::uint32_t b, std::uint32_t s) {
    return static_cast<std::uint8_t>((b * 131 + s * 71 + (b * s) % 29) % 256);
  };
  struct Case {
    const char* name;
    std::int32_t offset, step;
    std::size_t cut;  // bytes cut off the end
    std::uint32_t width, height;
  };
  const Case cases[] = {{"blocks", -120000, 500, 0, 7, 9},
                        {"backwards, one cell a sweep", 5000, -350, 0, 41, 700},
                        {"a cut last sweep", -120000, 500, 20, 6, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> recording = Recording(Header(kBins, c.offset, c.step), kSweeps, noisy);
    std::vector<unsigned char> turned = Recording(Header(kBins, -c.offset, -c.step), kSweeps, noisy);
    recording.resize(recording.size() - c.cut);
    turned.resize(turned.size() - c.cut);
    const std::uint32_t lastBins = c.cut ? kBins - static_cast<std::uint32_t>(c.cut) : kBins;
    const RecordingScan exact = Scan(recording, {Reduction::Min, c.width, c.height, {}, {}, {}, {}, {}});
    ASSERT_FALSE(exact.error);
    const Waterfall& w = exact.waterfall;
    for (std::uint32_t y = 0; y < w.rows; ++y) {
      const std::uint32_t first = y * kSweeps / w.rows, end = (y + 1) * kSweeps / w.rows;
      for (std::uint32_t x = 0; x < w.columns; ++x) {
        float low = std::numeric_limits<float>::infinity();
        for (std::uint32_t b = w.columnStart[x]; b < w.columnStart[x + 1]; ++b) {
          for (std::uint32_t sweep = first; sweep < end; ++sweep) {
            if (sweep + 1 == kSweeps && b >= lastBins) continue;
            low = std::min(low, AmplitudeValue(ScaledAmplitude(static_cast<std::uint32_t>(c.offset),
                                                               static_cast<std::uint32_t>(c.step), noisy(b, sweep))));
          }
        }
        ASSERT_EQ(w.At(y, x), low) << "row " << y << ", column " << x;
      }
    }
    for (const int way : {0, 1, 2}) {
      SCOPED_TRACE(way == 0 ? "known length" : way == 1 ? "a pipe" : "parts on threads");
      const auto scan = [&](const std::vector<unsigned char>& bytes, Reduction reduction) {
        ScanOptions options{reduction, c.width, c.height, {}, {}, {}, {}, {}};
        if (way < 2) return Scan(bytes, options, way == 0);
        MemorySource positions(bytes);
        options.inputSize = bytes.size();
        options.positions = &positions;
        options.splitFrom = 1;
        options.threads = 3;
        PositionalStream stream(positions);
        return ScanRecording(stream, options);
      };
      const RecordingScan min = scan(recording, Reduction::Min), max = scan(turned, Reduction::Max);
      ASSERT_FALSE(min.error);
      ASSERT_FALSE(max.error);
      ASSERT_EQ(min.waterfall.rows, max.waterfall.rows);
      ASSERT_EQ(min.waterfall.columns, max.waterfall.columns);
      if (way == 0) {
        EXPECT_EQ(min.waterfall.ranks.size(), w.ranks.size());
      }
      for (std::uint32_t y = 0; y < min.waterfall.rows; ++y) {
        for (std::uint32_t x = 0; x < min.waterfall.columns; ++x) {
          const float a = min.waterfall.At(y, x), b = max.waterfall.At(y, x);
          ASSERT_TRUE(std::isnan(a) ? std::isnan(b) : a == -b) << "row " << y << ", column " << x;
          if (way == 0) {
            ASSERT_EQ(a, w.At(y, x));
          }
        }
      }
    }
  }
}

// Merging rows as a pipe's recording grows keeps the mean a mean of all sweeps.
TEST(ScanRecording, MeanOfAnUnknownLengthWeighsEverySweepAlike) {
  const std::uint32_t sweeps = 1000;
  const auto recording = Recording(Header(1), sweeps, [](std::uint32_t, std::uint32_t s) {
    return std::uint8_t(s % 3 == 0 ? 80 : 40);
  });
  double power = 0;
  for (std::uint32_t s = 0; s < sweeps; ++s) power += s % 3 == 0 ? 1e-8 : 1e-10;
  const RecordingScan scan = Scan(recording, {Reduction::Mean, 1, 1, {}, {}, {}, {}, {}}, false);
  EXPECT_NEAR(scan.waterfall.At(0, 0), 10 * std::log10(power / sweeps), 1e-3);
}

// Nearest rank: the k-th smallest value the pixels show, k = ceil(p / 100 * n), at least 1.
// A grid of the recording's own size shows every amplitude once.
TEST(Percentiles, MatchASortedCopyOfTheValuesShown) {
  struct Scale {
    std::int32_t offset, step;
    bool mean;  // a span of amplitudes whose powers a double holds
  } scales[] = {{-120000, 500, true}, {0, -700, true}, {5000, 0, true}, {2147483647, 1, false}, {-85300, 333, true}};
  std::mt19937 random(7);
  std::vector<std::uint8_t> raw(257 * 41 + 100);
  // Skewed towards low bytes, with a long tail: the percentiles are not evenly spaced.
  for (auto& r : raw) r = static_cast<std::uint8_t>(std::pow(std::uniform_real_distribution<>(0, 1)(random), 3) * 256);
  for (const Scale& scale : scales) {
    for (const Reduction reduction : {Reduction::Max, Reduction::Mean}) {
      if (reduction == Reduction::Mean && !scale.mean) continue;
      SCOPED_TRACE(std::to_string(scale.offset) + " + raw * " + std::to_string(scale.step) +
                   (reduction == Reduction::Max ? ", max" : ", mean"));
      // 41 whole sweeps of 257 bins and a last one cut after 100 bins: its bins count too.
      RecordingBuilder builder(Header(257, scale.offset, scale.step));
      for (std::size_t s = 0; s * 257 < raw.size(); ++s) {
        builder.Field(kStart, 4).Field(0, 4);
        for (std::size_t b = s * 257; b < std::min(raw.size(), (s + 1) * 257); ++b) builder.Field(raw[b], 1);
      }
      const RecordingScan scan = Scan(builder.Bytes(), {reduction, 257, 42, {}, {}, {}, {}, {}});
      ASSERT_FALSE(scan.error);
      std::vector<float> sorted;
      for (const auto r : raw) {
        sorted.push_back(AmplitudeValue(ScaledAmplitude(static_cast<std::uint32_t>(scale.offset),
                                                        static_cast<std::uint32_t>(scale.step), r)));
      }
      std::sort(sorted.begin(), sorted.end());
      // The cells' own values, exactly: the selection neither rounds nor loses one.
      std::vector<float> cells;
      for (std::uint32_t y = 0; y < scan.waterfall.rows; ++y) {
        for (std::uint32_t x = 0; x < scan.waterfall.columns; ++x) {
          if (std::isfinite(scan.waterfall.At(y, x))) cells.push_back(scan.waterfall.At(y, x));
        }
      }
      std::sort(cells.begin(), cells.end());
      ASSERT_EQ(cells.size(), sorted.size());
      for (const double p : {0.0, 1.0, 10.0, 50.0, 99.0, 99.5, 99.99, 100.0}) {
        SCOPED_TRACE(p);
        const auto milli = static_cast<std::uint64_t>(std::llround(p * 1000));
        const std::uint64_t k = std::max<std::uint64_t>(1, (milli * sorted.size() + 99999) / 100000);
        const auto [low, high] = Percentiles(scan.waterfall, p, 100 - p);
        // A mean of one sweep is the amplitude again, to float precision.
        EXPECT_NEAR(low, sorted[k - 1], std::fabs(sorted[k - 1]) * 1e-6);
        const std::uint64_t kHigh = std::max<std::uint64_t>(1, ((100000 - milli) * sorted.size() + 99999) / 100000);
        EXPECT_NEAR(high, sorted[kHigh - 1], std::fabs(sorted[kHigh - 1]) * 1e-6);
        EXPECT_EQ(low, cells[k - 1]);
        EXPECT_EQ(high, cells[kHigh - 1]);
      }
    }
  }
}

// A recording read by position, as it is at the time of reading: it may hold
// more or fewer bytes than the size it had when opened, and fail from an offset.
class ChangedRecording final : public RandomAccessSource {
 public:
  ChangedRecording(std::span<const unsigned char> bytes, std::uint64_t failFrom)
      : m_bytes(bytes), m_failFrom(failFrom) {}
  std::uint64_t Size() const override { return m_bytes.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size, std::error_code& ec) override {
    ec.clear();
    const std::uint64_t end = std::min<std::uint64_t>(m_bytes.size(), m_failFrom);
    const std::size_t n = offset < end ? static_cast<std::size_t>(std::min<std::uint64_t>(size, end - offset)) : 0;
    if (n) std::memcpy(data, m_bytes.data() + offset, n);
    if (n < size && m_failFrom < m_bytes.size()) ec = std::make_error_code(std::errc::io_error);
    return n;
  }

 private:
  std::span<const unsigned char> m_bytes;
  std::uint64_t m_failFrom;
};

// The sweeps of a span are counted from their stamps, read a piece of many
// records at a time when records are short and one stamp at a time when they
// are long; a recording that shrank since it was opened is an error.
TEST(CountSweepsInSpan, CountsEveryStampOfTheSpan) {
  struct Case {
    const char* name;
    std::uint32_t bins;
    std::uint32_t sweeps;
    std::uint64_t lost;  // bytes gone since the index was made
  };
  const Case cases[] = {
      {"short records, many pieces", 100, 25000, 0},
      {"records longer than a page", 5000, 300, 0},
      {"short records, shrunk", 100, 25000, 1},
      {"long records, the last stamp cut", 5000, 300, 5001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Times that go back now and then, as a recorder's clock may.
    const auto secondOf = [](std::uint32_t s) { return kStart + s / 10 - (s % 997 == 5 ? 3600 : 0); };
    RecordingBuilder builder(Header(c.bins));
    for (std::uint32_t s = 0; s < c.sweeps; ++s) builder.Sweep(secondOf(s), s % 10 * 100000, std::vector<std::uint8_t>(c.bins, 7));
    const std::vector<unsigned char> bytes = builder.Bytes();
    const vlk::TimeSpan window{(std::int64_t{kStart} + 100) * 1000000, (std::int64_t{kStart} + 1900) * 1000000 + 500000};
    const RecordingWindow bins{0, 0, 0, c.bins};
    std::uint64_t want = 0;
    for (std::uint32_t s = 0; s < c.sweeps; ++s) {
      const std::int64_t t = std::int64_t{secondOf(s)} * 1000000 + s % 10 * 100000;
      want += t >= window.fromUs && t < window.toUs;
    }
    std::uint64_t count = 0;
    if (c.lost == 0) {
      MemorySource whole(bytes);
      RecordingIndex index(whole);
      ASSERT_FALSE(CountSweepsInSpan(index, window, bins, count));
      EXPECT_EQ(count, want);
    } else {
      // The index of the recording as it was opened, read as it is now.
      struct Shrunk final : RandomAccessSource {
        const std::vector<unsigned char>* bytes;
        std::uint64_t lost;
        std::uint64_t Size() const override { return bytes->size(); }
        std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size, std::error_code& ec) override {
          ec.clear();
          const std::uint64_t end = bytes->size() - lost;
          const std::size_t n = offset < end ? static_cast<std::size_t>(std::min<std::uint64_t>(size, end - offset)) : 0;
          if (n) std::memcpy(data, bytes->data() + offset, n);
          return n;
        }
      } shrunk;
      shrunk.bytes = &bytes;
      shrunk.lost = c.lost;
      RecordingIndex shrinking(shrunk);
      EXPECT_EQ(CountSweepsInSpan(shrinking, window, bins, count), std::errc::io_error);
    }
  }
}

// A count asked to stop (a dialog closed, another span typed) gives up, for
// short and long records alike; unasked, the same count goes through.
TEST(CountSweepsInSpan, GivesUpWhenAskedToStop) {
  for (const std::uint32_t bins : {100u, 5000u}) {
    SCOPED_TRACE(bins);
    RecordingBuilder builder(Header(bins));
    for (std::uint32_t s = 0; s < 2000; ++s) builder.Sweep(kStart + s, 0, std::vector<std::uint8_t>(bins, 7));
    const std::vector<unsigned char> bytes = builder.Bytes();
    MemorySource whole(bytes);
    RecordingIndex index(whole);
    const vlk::TimeSpan window{std::int64_t{kStart} * 1000000, (std::int64_t{kStart} + 1000) * 1000000};
    const RecordingWindow all{0, 0, 0, bins};
    std::atomic<bool> stop{true};
    std::uint64_t count = 0;
    EXPECT_EQ(CountSweepsInSpan(index, window, all, count, &stop), std::errc::operation_canceled);
    stop = false;
    ASSERT_FALSE(CountSweepsInSpan(index, window, all, count, &stop));
    EXPECT_EQ(count, 1000u);
    EXPECT_EQ(SpanCountBytes(index), 2000u * std::min<std::uint64_t>(index.RecordSize(), 4096));
  }
}

// Two to four threads, each folding its part of the rows, make the grid of one
// pass to the bit, whatever the recording does: a cut last sweep, a scale read
// backwards, growth or shrinking since it was opened, a failing read in any part.
TEST(ScanRecording, ThreadsEachWithAPartMakeTheGridOfOnePass) {
  constexpr std::uint32_t kBins = 300, kSweeps = 1000;
  const std::size_t record = kTimeStampSize + kBins;
  const auto noisy = [](std::uint32_t b, std::uint32_t s) {
    return b == 70 || s == 613 ? std::uint8_t{230} : Floor(b, s);
  };
  const std::vector<unsigned char> plain = Recording(Header(kBins), kSweeps, noisy);
  const std::vector<unsigned char> backwards = Recording(Header(kBins, 0, -500), kSweeps, noisy);
  const std::uint64_t whole = plain.size(), middle = kHeaderSize + 500 * record;
  struct Case {
    const char* name;
    const std::vector<unsigned char>* bytes;
    Reduction reduction;
    std::uint64_t fmin;        // Hz; 0 for every bin
    std::uint64_t cut;         // bytes of the recording served
    std::uint64_t sizeOpened;  // its size when opened
    std::uint64_t failFrom;    // reads fail from this offset on
  };
  constexpr std::uint64_t kNever = UINT64_MAX;
  const Case cases[] = {
      {"peak hold", &plain, Reduction::Max, 0, whole, whole, kNever},
      {"mean", &plain, Reduction::Mean, 0, whole, whole, kNever},
      {"a band", &plain, Reduction::Mean, 2400000000 + 100 * 100000, whole, whole, kNever},
      {"a scale read backwards", &backwards, Reduction::Max, 0, whole, whole, kNever},
      {"a cut last sweep", &plain, Reduction::Mean, 0, whole - 100, whole - 100, kNever},
      {"a cut last sweep without the band", &plain, Reduction::Max, 2400000000 + 250 * 100000,
       whole - record + 100, whole - record + 100, kNever},
      {"grown since it was opened", &plain, Reduction::Mean, 0, whole, whole - 10 * record, kNever},
      {"shrunk in the last part", &plain, Reduction::Mean, 0, whole - 50 * record - 20, whole, kNever},
      {"shrunk before the middle", &plain, Reduction::Max, 0, middle - 3 * record, whole, kNever},
      {"shrunk to the start of the middle part", &plain, Reduction::Mean, 0, middle, whole, kNever},
      {"shrunk in the first part", &plain, Reduction::Mean, 0, kHeaderSize + 100 * record + 7, whole, kNever},
      {"a read fails after the middle", &plain, Reduction::Max, 0, whole, whole, middle + 100 * record},
      {"a read fails before the middle", &plain, Reduction::Mean, 0, whole, whole, middle - 100 * record},
      {"a read fails in the first part", &plain, Reduction::Max, 0, whole, whole, kHeaderSize + 100 * record},
  };
  for (const std::uint32_t threads : {2u, 3u, 4u})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
    ChangedRecording changed({c.bytes->data(), static_cast<std::size_t>(c.cut)}, c.failFrom);
    ScanOptions options;
    options.reduction = c.reduction;
    options.width = 120;
    options.height = 64;
    options.inputSize = c.sizeOpened;
    if (c.fmin > 0) options.band = FrequencyBand{c.fmin, UINT64_MAX};
    // One pass by position on one thread (a recording that shrank is read again as it remains).
    options.positions = &changed;
    options.splitFrom = 1;
    options.threads = 1;
    PositionalStream stream(changed);
    const RecordingScan one = ScanRecording(stream, options);
    options.threads = threads;
    PositionalStream unused(changed);
    const RecordingScan two = ScanRecording(unused, options);

    EXPECT_EQ(two.error, one.error);
    EXPECT_EQ(two.bytesRead, one.bytesRead);
    EXPECT_EQ(two.cutBytes, one.cutBytes);
    EXPECT_EQ(two.lastSweepCut, one.lastSweepCut);
    test::ExpectSameWaterfall(two.waterfall, one.waterfall);
  }
}

// One pass that folds several reductions gives each the grid of a pass of its
// own, to the bit: read as a stream or by position, in parts on threads, over a
// window by index, a span or a band, a cut last sweep, a scale read backwards.
TEST(ScanRecording, OnePassFoldsSeveralReductionsAsOnePassEach) {
  constexpr std::uint32_t kBins = 300, kSweeps = 1000;
  const std::size_t record = kTimeStampSize + kBins;
  const auto noisy = [](std::uint32_t b, std::uint32_t s) {
    return b == 70 || s == 613 ? std::uint8_t{230} : Floor(b, s);
  };
  const std::vector<unsigned char> plain = Recording(Header(kBins), kSweeps, noisy);
  const std::vector<unsigned char> backwards = Recording(Header(kBins, 0, -500), kSweeps, noisy);
  const std::vector<Reduction> maxMinMean{Reduction::Max, Reduction::Min, Reduction::Mean};
  const std::vector<Reduction> meanMax{Reduction::Mean, Reduction::Max};
  const std::vector<Reduction> minMax{Reduction::Min, Reduction::Max};
  const struct {
    const char* name;
    const std::vector<unsigned char>* bytes;
    std::vector<Reduction> reductions;
    std::uint64_t cut;                 // bytes of the recording served
    bool byPosition;
    std::uint32_t threads;
    std::optional<RecordingWindow> window;
    bool span;
    bool band;
  } cases[] = {
      {"a stream", &plain, maxMinMean, plain.size(), false, 1, {}, false, false},
      {"by position, one thread", &plain, maxMinMean, plain.size(), true, 1, {}, false, false},
      {"in parts on four threads", &plain, maxMinMean, plain.size(), true, 4, {}, false, false},
      {"mean first, in parts", &plain, meanMax, plain.size(), true, 3, {}, false, false},
      {"min first, in parts", &plain, minMax, plain.size(), true, 3, {}, false, false},
      {"a window by index in parts", &plain, maxMinMean, plain.size(), true, 3, RecordingWindow{101, 777, 13, 200}, false, false},
      {"a window by index of a stream", &plain, maxMinMean, plain.size(), false, 1, RecordingWindow{101, 777, 13, 200}, false, false},
      {"a span and a band", &plain, maxMinMean, plain.size(), true, 4, {}, true, true},
      {"a cut last sweep in parts", &plain, maxMinMean, plain.size() - record + 100, true, 4, {}, false, false},
      {"a scale read backwards in parts", &backwards, maxMinMean, backwards.size(), true, 4, {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChangedRecording source({c.bytes->data(), static_cast<std::size_t>(c.cut)}, UINT64_MAX);
    ScanOptions options;
    options.width = 120;
    options.height = 64;
    options.inputSize = c.cut;
    if (c.byPosition) options.positions = &source;
    options.splitFrom = 1;
    options.window = c.window;
    if (c.span) {
      options.span = vlk::TimeSpan{std::int64_t{kStart} * 1000000 + 100000, INT64_MAX};  // from the second sweep
      options.windowSweeps = kSweeps - 1;
    }
    if (c.band) options.band = FrequencyBand{2400000000 + 100 * 100000, 2400000000 + 200 * 100000};
    options.reduction = c.reductions[0];
    options.also.assign(c.reductions.begin() + 1, c.reductions.end());
    options.threads = c.threads;
    PositionalStream stream(source);
    const RecordingScan all = ScanRecording(stream, options);
    ASSERT_FALSE(all.error);
    ASSERT_EQ(all.also.size(), c.reductions.size() - 1);
    for (std::size_t k = 0; k < c.reductions.size(); ++k) {
      SCOPED_TRACE(static_cast<int>(c.reductions[k]));
      options.reduction = c.reductions[k];
      options.also.clear();
      options.threads = 1;
      PositionalStream alone(source);
      const RecordingScan one = ScanRecording(alone, options);
      ASSERT_FALSE(one.error);
      test::ExpectSameWaterfall(k == 0 ? all.waterfall : all.also[k - 1], one.waterfall);
    }
    EXPECT_EQ(all.cutBytes, c.window ? 0u : c.cut == c.bytes->size() ? 0u : 100u);
  }
}

// A recording that shrank while it was read is drawn as what remained, as if
// it had been opened at that size: every row holds sweeps, none is left in the
// no-data colour for sweeps that are gone; the times of its rows are those of
// its own sweeps. Through threads or not, with a time window or not.
TEST(ScanRecording, AShrunkRecordingIsDrawnAsWhatRemains) {
  constexpr std::uint32_t kBins = 300, kSweeps = 1000;
  const std::size_t record = kTimeStampSize + kBins;
  const std::vector<unsigned char> bytes =
      Recording(Header(kBins), kSweeps, [](std::uint32_t b, std::uint32_t s) { return Floor(b, s); });
  const struct {
    const char* name;
    std::uint64_t remains;  // bytes left when it is read
    std::uint32_t threads;
    bool window;
  } cases[] = {
      {"to a quarter, one thread", kHeaderSize + 250 * record, 1, false},
      {"to a quarter and a cut sweep, four threads", kHeaderSize + 250 * record + 40, 4, false},
      {"to a half, a time window", kHeaderSize + 500 * record, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChangedRecording shrunk({bytes.data(), static_cast<std::size_t>(c.remains)}, UINT64_MAX);
    ScanOptions options;
    options.reduction = Reduction::Mean;
    options.width = 120;
    options.height = 64;
    options.positions = &shrunk;
    options.splitFrom = 1;
    options.threads = c.threads;
    if (c.window) {
      options.span = vlk::TimeSpan{std::int64_t{kStart} * 1000000 + 100000, INT64_MAX};  // from the second sweep
      options.windowSweeps = kSweeps - 1;
    } else {
      options.inputSize = bytes.size();
    }
    PositionalStream unused(shrunk);
    const RecordingScan drawn = ScanRecording(unused, options);
    // The same bytes, opened at the size they have.
    ChangedRecording remaining({bytes.data(), static_cast<std::size_t>(c.remains)}, UINT64_MAX);
    if (c.window) {
      options.windowSweeps = (c.remains - kHeaderSize) / record - 1;
    } else {
      options.inputSize = c.remains;
    }
    options.positions = &remaining;
    PositionalStream unusedToo(remaining);
    const RecordingScan expected = ScanRecording(unusedToo, options);
    ASSERT_FALSE(drawn.error);
    EXPECT_TRUE(drawn.shrank);
    EXPECT_FALSE(expected.shrank);
    const Waterfall &a = expected.waterfall, &b = drawn.waterfall;
    EXPECT_EQ(b.sweeps, a.sweeps);
    EXPECT_EQ(b.rows, 64u);
    EXPECT_EQ(b.rowTimes, a.rowTimes);
    EXPECT_EQ(b.rowPresent, a.rowPresent);
    EXPECT_EQ(std::count(b.rowPresent.begin(), b.rowPresent.end(), 0u), 0);
    ASSERT_EQ(b.means.size(), a.means.size());
    EXPECT_EQ(std::memcmp(b.means.data(), a.means.data(), a.means.size() * sizeof(float)), 0);
  }
}

// The edges of the format, with and without labels: always a PNG, never a crash.
TEST(RenderWaterfall, EdgeCasesOfTheRecording) {
  const auto floor = [](std::uint32_t b, std::uint32_t s) { return Floor(b, s); };
  const auto cutAfter = [&](std::uint32_t bins, std::uint32_t sweeps, std::size_t keep) {
    auto bytes = Recording(Header(bins), sweeps, floor);
    bytes.resize(bytes.size() - (kTimeStampSize + bins) + keep);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<unsigned char> recording;
    std::uint64_t sweeps;      // sweeps drawn
    std::uint32_t columns;     // plot area a pixel per cell, 0 when there is nothing to draw
    std::uint32_t rows;
    std::uint32_t blockColumns;  // plot area with cells as blocks filling 1200 x 800
    std::uint32_t blockRows;
  } cases[] = {
      {"no bins", Recording(Header(0), 5, floor), 5, 0, 0, 0, 0},
      {"no sweeps", Recording(Header(16), 0, floor), 0, 0, 0, 0, 0},
      {"last record cut after 5 bins", cutAfter(16, 4, kTimeStampSize + 5), 4, 16, 4, 1200, 800},
      {"last record cut in its time stamp", cutAfter(16, 4, 5), 3, 16, 3, 1200, 798},
      {"last record cut after its time stamp", cutAfter(16, 4, kTimeStampSize), 3, 16, 3, 1200, 798},
      {"65535 bins", Recording(Header(65535), 3, floor), 3, 1200, 3, 1200, 798},
      {"one sweep", Recording(Header(300), 1, floor), 1, 300, 1, 1200, 800},
      {"ampRes 0", Recording(Header(16, -50000, 0), 9, floor), 9, 16, 9, 1200, 792},
      {"ampRes negative", Recording(Header(16, 0, -500), 9, floor), 9, 16, 9, 1200, 792},
      {"one bin, many sweeps", Recording(Header(1), 5000, floor), 5000, 1, 800, 1200, 800},
  };
  for (const Case& c : cases) {
    for (const bool labels : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (labels ? ", labels" : ", no labels"));
      RenderOptions options;
      options.labels = labels;
      options.blocks = labels;
      options.name = "edge.vlk";
      const Rendered r = Render(c.recording, options);
      ASSERT_TRUE(r.result.Succeeded()) << r.result.error.message();
      EXPECT_EQ(r.result.sweeps, c.sweeps);
      EXPECT_EQ(r.result.columns, labels ? c.blockColumns : c.columns);
      EXPECT_EQ(r.result.rows, labels ? c.blockRows : c.rows);
      ASSERT_EQ(r.png.width, r.result.imageWidth);
      ASSERT_EQ(r.png.height, r.result.imageHeight);
      EXPECT_EQ(r.png.colorType, test::kPngPalette);
      if (labels) {
        // The plot area and its labels.
        EXPECT_GT(r.png.width, c.blockColumns + 100);
        EXPECT_GT(r.png.height, c.blockRows + 60);
      } else if (c.rows > 0) {
        EXPECT_EQ(r.png.width, c.columns);
        EXPECT_EQ(r.png.height, c.rows);
      } else {
        // Nothing to draw: one row of the no-data colour.
        EXPECT_EQ(r.png.height, 1u);
        EXPECT_EQ(r.png.At(0, 0), kEmpty);
      }
    }
  }
}

TEST(RenderWaterfall, ACutLastSweepDrawsTheBinsItHolds) {
  auto recording = Recording(Header(16), 4, [](std::uint32_t b, std::uint32_t s) { return Floor(b, s); });
  recording.resize(recording.size() - 11);  // the last sweep keeps 5 of its 16 bins
  RenderOptions options;
  options.labels = false;
  options.blocks = false;
  const Rendered r = Render(recording, options);
  ASSERT_TRUE(r.result.Succeeded());
  EXPECT_EQ(r.result.cutBytes, kTimeStampSize + 5);
  for (std::uint32_t x = 0; x < 16; ++x) {
    EXPECT_EQ(r.png.At(x, 3) == kEmpty, x >= 5) << x;
    EXPECT_NE(r.png.At(x, 2), kEmpty) << x;
  }
}

// The picture of a window is the picture of the recording cut to it: the bins of the band
// (with the frequency of the first as the offset) and the sweeps of the span, nothing else.
TEST(RenderWaterfall, AWindowDrawsTheRecordingCutToIt) {
  constexpr std::uint32_t kBins = 40, kSweeps = 300;
  const auto raw = [](std::uint32_t b, std::uint32_t s) {
    return b == 17 || s == 123 ? std::uint8_t{230} : Floor(b, s);
  };
  const RecordingHeader header = Header(kBins);
  const auto hz = [&](std::uint32_t bin) { return header.ColumnFrequency(bin); };
  const std::int64_t start = std::int64_t{kStart} * 1000000;
  struct Case {
    const char* name;
    std::uint64_t minHz, maxHz;
    std::int64_t fromUs, toUs;
    std::size_t cut;  // bins cut off the end of the recording
    Reduction reduction;
    std::uint32_t width, height;
    bool labels;
  } cases[] = {
      {"band", hz(5), hz(24), INT64_MIN, INT64_MAX, 0, Reduction::Max, 30, 20, true},
      {"band between bins", hz(5) - 1, hz(24) + 1, INT64_MIN, INT64_MAX, 0, Reduction::Max, 30, 20, true},
      {"span", 0, UINT64_MAX, start + 3000000, start + 17350000, 0, Reduction::Max, 30, 20, true},
      {"both, mean, blocks", hz(10), hz(19), start + 12000000, start + 13000000, 0, Reduction::Mean, 200, 100, true},
      {"both, no labels", hz(1), hz(38), start + 1000000, start + 29000000, 0, Reduction::Max, 25, 40, false},
      {"a cut last sweep in the band", hz(2), hz(30), start + 20000000, INT64_MAX, 12, Reduction::Max, 30, 20, true},
      {"a cut last sweep before the band", hz(32), UINT64_MAX, INT64_MIN, INT64_MAX, 12, Reduction::Max, 30, 20, true},
      {"no bin in the band", hz(39) + 1, UINT64_MAX, INT64_MIN, INT64_MAX, 0, Reduction::Max, 30, 20, true},
      {"no sweep in the span", 0, UINT64_MAX, start - 5000000, start, 0, Reduction::Max, 30, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CsvOptions window;
    window.minHz = c.minHz;
    window.maxHz = c.maxHz;
    window.fromUs = c.fromUs;
    window.toUs = c.toUs;
    auto recording = Recording(header, kSweeps, raw);
    recording.resize(recording.size() - c.cut);
    const std::uint32_t lastPresent = kBins - static_cast<std::uint32_t>(c.cut);

    // The same sweeps and bins as a recording of their own.
    std::uint32_t first = 0, count = 0;
    for (std::uint32_t b = 0; b < kBins; ++b) {
      if (hz(b) < c.minHz) first = b + 1;
      else if (hz(b) <= c.maxHz) ++count;
    }
    RecordingHeader cutHeader = header;
    cutHeader.binCount = count;
    cutHeader.frequencyOffsetKHz = static_cast<std::uint32_t>(hz(first) / 1000);
    RecordingBuilder builder(cutHeader);
    for (std::uint32_t s = 0; s < kSweeps; ++s) {
      const std::int64_t t = start + s / 10 * 1000000 + s % 10 * 100000;
      const std::uint32_t present = s + 1 == kSweeps ? lastPresent : kBins;
      const std::uint32_t inBand = present <= first ? 0 : std::min(present - first, count);
      if (t < c.fromUs || t >= c.toUs || (present < kBins && inBand == 0)) continue;
      std::vector<std::uint8_t> bytes(count);
      for (std::uint32_t b = 0; b < count; ++b) bytes[b] = raw(first + b, s);
      builder.Sweep(kStart + s / 10, s % 10 * 100000, bytes);
      builder.Cut(count - inBand);
    }

    RenderOptions options;
    options.reduction = c.reduction;
    options.width = c.width;
    options.height = c.height;
    options.labels = c.labels;
    options.name = "run.vlk";
    const Rendered whole = Render(builder.Bytes(), options);
    if (window.HasFrequencyWindow()) options.band = FrequencyBand{window.minHz, window.maxHz};
    if (window.HasTimeWindow()) {
      options.span = vlk::TimeSpan{window.fromUs, window.toUs};
      MemorySource positions(recording);
      RecordingIndex index(positions);
      std::uint64_t sweeps = 0;
      ASSERT_FALSE(CountSweepsInSpan(index, *options.span, WindowOfBand(header, window.minHz, window.maxHz), sweeps));
      options.windowSweeps = sweeps;
      EXPECT_EQ(sweeps, whole.result.sweeps);
    }
    const Rendered windowed = Render(recording, options);
    ASSERT_TRUE(windowed.result.Succeeded());
    ASSERT_TRUE(whole.result.Succeeded());
    EXPECT_EQ(windowed.result.bins, count);
    EXPECT_EQ(windowed.result.sweeps, whole.result.sweeps);
    ASSERT_GT(windowed.png.width, 0u);
    EXPECT_EQ(windowed.png.width, whole.png.width);
    EXPECT_EQ(windowed.png.height, whole.png.height);
    EXPECT_TRUE(windowed.png.pixels == whole.png.pixels);
  }
}

// A window by index (a viewer's view) folds exactly its sweeps and bins, as a recording of
// them alone would be folded, however it is read: from a pipe, a stream of known length, by
// position from its first sweep on, or in parts on threads; a window past the end holds what
// is there, a cut last sweep when it holds a bin of the window.
TEST(ScanRecording, AWindowByIndexFoldsExactlyItsSweepsAndBins) {
  constexpr std::uint32_t kBins = 40, kSweeps = 300, kCutBins = 12;  // the last sweep lacks its last 12 bins
  const auto raw = [](std::uint32_t b, std::uint32_t s) { return b == 17 || s == 123 ? std::uint8_t{230} : Floor(b, s); };
  const RecordingHeader header = Header(kBins);
  std::vector<unsigned char> recording = Recording(header, kSweeps, raw);
  recording.resize(recording.size() - kCutBins);
  struct Case {
    const char* name;
    RecordingWindow window;
    Reduction reduction;
    std::uint32_t width, height;
  } cases[] = {
      {"the whole records", {0, kSweeps - 1, 0, kBins}, Reduction::Max, 30, 20},
      {"a middle part", {50, 120, 5, 20}, Reduction::Mean, 30, 20},
      {"a few cells as blocks", {1, 3, 37, 3}, Reduction::Min, 200, 100},
      {"past the end, with the cut sweep", {200, 500, 0, kBins}, Reduction::Mean, 30, 20},
      {"to the end, the cut sweep without a bin of it", {290, 10, 30, 10}, Reduction::Max, 30, 20},
  };
  enum class Read { Pipe, KnownLength, ByPosition, InParts };
  for (const Case& c : cases)
  for (const Read read : {Read::Pipe, Read::KnownLength, Read::ByPosition, Read::InParts}) {
    SCOPED_TRACE(std::string(c.name) + ", read " + std::to_string(static_cast<int>(read)));
    // A pipe's length is unknown: its rows are laid out for the sweeps the window says it holds.
    if (read == Read::Pipe && c.window.firstSweep + c.window.sweeps >= kSweeps) continue;
    // The same sweeps and bins as a recording of their own.
    RecordingHeader cutHeader = header;
    cutHeader.binCount = c.window.bins;
    cutHeader.frequencyOffsetKHz = static_cast<std::uint32_t>(header.ColumnFrequency(c.window.firstBin) / 1000);
    RecordingBuilder builder(cutHeader);
    for (std::uint64_t s = c.window.firstSweep; s < std::min<std::uint64_t>(c.window.firstSweep + c.window.sweeps, kSweeps); ++s) {
      const std::uint32_t present = s + 1 == kSweeps ? kBins - kCutBins : kBins;
      const std::uint32_t inBand =
          present <= c.window.firstBin ? 0 : std::min(present - c.window.firstBin, c.window.bins);
      if (inBand == 0) continue;
      std::vector<std::uint8_t> bytes(c.window.bins);
      for (std::uint32_t b = 0; b < c.window.bins; ++b) bytes[b] = raw(c.window.firstBin + b, static_cast<std::uint32_t>(s));
      builder.Sweep(kStart + static_cast<std::uint32_t>(s / 10), static_cast<std::uint32_t>(s % 10 * 100000), bytes);
      builder.Cut(c.window.bins - inBand);
    }
    ScanOptions options;
    options.reduction = c.reduction;
    options.width = c.width;
    options.height = c.height;
    const RecordingScan want = Scan(builder.Bytes(), options);

    options.window = c.window;
    MemorySource positions(recording);
    if (read == Read::ByPosition || read == Read::InParts) options.positions = &positions;
    if (read == Read::InParts) options.splitFrom = 1, options.threads = 3;
    const RecordingScan got = Scan(recording, options, read != Read::Pipe);
    ASSERT_FALSE(got.error);
    EXPECT_EQ(got.firstBin, c.window.firstBin);
    EXPECT_FALSE(got.shrank);
    test::ExpectSameWaterfall(got.waterfall, want.waterfall);
  }
}

// The colour scale grows with the amplitude whatever the sign of ampRes.
TEST(RenderWaterfall, TheTopColourIsTheHighestAmplitude) {
  struct Case {
    std::int32_t offset, step;
    std::uint8_t carrier, floor;  // raw bytes of the carrier (the highest amplitude) and the floor
  } cases[] = {{-120000, 500, 230, 60}, {0, -500, 0, 200}, {2147483647, 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " + raw * " + std::to_string(c.step));
    const auto recording = Recording(Header(8, c.offset, c.step), 4, [&](std::uint32_t b, std::uint32_t) {
      return b == 3 ? c.carrier : c.floor;
    });
    RenderOptions options;
    options.labels = false;
    options.blocks = false;
    const Rendered r = Render(recording, options);
    ASSERT_TRUE(r.result.Succeeded());
    EXPECT_LT(r.result.range.low, r.result.range.high);
    for (std::uint32_t y = 0; y < 4; ++y) {
      EXPECT_EQ(r.png.At(3, y), kTop);
      EXPECT_EQ(r.png.At(0, y), MakePalette(Colormap::Viridis)[0]);
    }
  }
}

TEST(RenderWaterfall, AFixedRangeAndEveryColourTable) {
  const auto recording = Recording(Header(3), 2, [](std::uint32_t b, std::uint32_t) {
    return std::uint8_t(20 + b * 60);  // -110, -80, -50
  });
  for (const Colormap map : {Colormap::Viridis, Colormap::Inferno, Colormap::Gray}) {
    SCOPED_TRACE(std::string(ColormapName(map)));
    RenderOptions options;
    options.labels = false;
    options.colormap = map;
    options.blocks = false;
    options.range = AmplitudeRange{-100, -60};
    const Rendered r = Render(recording, options);
    ASSERT_TRUE(r.result.Succeeded());
    const std::vector<Rgb> palette = MakePalette(map);
    EXPECT_EQ(r.png.At(0, 0), palette[0]);                // below the range
    EXPECT_EQ(r.png.At(1, 0), palette[kLevels * 1 / 2]);  // the middle
    EXPECT_EQ(r.png.At(2, 0), palette[kLevels - 1]);      // above the range
  }
}

// Whatever the header's fields and the bytes after it, a recording gives a PNG
// of the size reported (or is refused), with any options.
TEST(RenderWaterfall, AnyFieldsAndBytesGiveAnImage) {
  std::mt19937_64 random(11);
  const auto pick = [&](std::uint64_t n) { return static_cast<std::uint32_t>(random() % n); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    RecordingHeader h;
    h.fileVersion = 3;
    h.binCount = pick(4) == 0 ? pick(65536) : pick(40);
    h.frequencyOffsetKHz = pick(3) == 0 ? 0 : static_cast<std::uint32_t>(random());
    h.frequencyResHz = pick(3) == 0 ? 0 : static_cast<std::uint32_t>(random());
    h.ampOffset = pick(3) == 0 ? 0x7FFFFFFFu + pick(3) : static_cast<std::uint32_t>(random());
    h.ampRes = pick(3) == 0 ? pick(3) : static_cast<std::uint32_t>(random());
    RecordingBuilder builder(h);
    const std::uint32_t bytes = pick(3) == 0 ? pick(200000) : pick(2000);
    for (std::uint32_t i = 0; i < bytes; ++i) builder.Field(pick(256), 1);
    RenderOptions options;
    options.width = 1 + pick(pick(2) ? 50 : 2000);
    options.height = 1 + pick(pick(2) ? 50 : 2000);
    options.reduction = pick(2) ? Reduction::Max : Reduction::Mean;
    options.labels = pick(2) == 0;
    options.name = "random.vlk";
    if (pick(4) == 0) {
      const double low = std::ldexp(static_cast<double>(random() % 2001) - 1000, static_cast<int>(pick(80)) - 40);
      options.range = AmplitudeRange{low, low + std::ldexp(1 + pick(1000), static_cast<int>(pick(80)) - 40)};
    }
    const Rendered r = Render(builder.Bytes(), options, pick(2) == 0);
    ASSERT_TRUE(r.result.Succeeded()) << r.result.error.message();
    ASSERT_EQ(r.png.width, r.result.imageWidth);
    ASSERT_EQ(r.png.height, r.result.imageHeight);
    EXPECT_LE(r.result.columns, options.width);
    EXPECT_LE(r.result.rows, options.height);
  }
}

// The colour level of a pixel as decoded: its index in the palette (-1: not a level).
int LevelAt(const DecodedPng& png, std::uint32_t x, std::uint32_t y, Colormap map = Colormap::Viridis) {
  static const std::vector<Rgb> palette = MakePalette(map);
  const Rgb colour = png.At(x, y);
  for (int level = 0; level < kLevels; ++level) {
    if (palette[static_cast<std::size_t>(level)] == colour) return level;
  }
  return -1;
}

// A uniform number in [0, 1), the same for every run and standard library.
double Uniform(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
}

enum class Noise {
  Gaussian,  // the floor's amplitude normal around -100, 1.5 apart (a deviation of 3 raw steps)
  Rayleigh,  // the floor's power exponential around -100 (its amplitude Rayleigh): deep fades, rare peaks
};

constexpr std::uint32_t kNoisyBins = 1000, kNoisySweeps = 4000, kCarrierBin = 400, kBurstFirst = 600,
                        kBurstEnd = 700;
constexpr std::uint32_t kBursts[] = {1000, 2501, 3333};

// 1000 bins x 4000 sweeps: a floor at -100 with the given noise, a steady carrier 30 above it
// at bin 400 and bursts of one sweep 30 above it over bins 600..699. Each cell is the sum of the
// floor's power and the signal's, in steps of 0.5.
std::vector<unsigned char> NoisyRecording(Noise noise) {
  std::uint64_t state = noise == Noise::Gaussian ? 1 : 2;
  RecordingBuilder builder(Header(kNoisyBins));
  std::vector<std::uint8_t> raw(kNoisyBins);
  for (std::uint32_t s = 0; s < kNoisySweeps; ++s) {
    const bool burst = std::find(std::begin(kBursts), std::end(kBursts), s) != std::end(kBursts);
    for (std::uint32_t b = 0; b < kNoisyBins; ++b) {
      double floorDb = -100;
      if (noise == Noise::Gaussian) {
        double sum = 0;
        for (int i = 0; i < 4; ++i) sum += Uniform(state);
        floorDb += (sum - 2.0) * 1.7320508075688772 * 1.5;
      } else {
        floorDb += 10 * std::log10(-std::log(1 - Uniform(state)) + 1e-30);
      }
      const bool signal = b == kCarrierBin || (burst && b >= kBurstFirst && b < kBurstEnd);
      const double power = std::pow(10.0, floorDb / 10) + (signal ? 1e-7 : 0.0);
      raw[b] = static_cast<std::uint8_t>(std::clamp(std::lround((10 * std::log10(power) + 120) * 2), 0L, 255L));
    }
    builder.Sweep(kStart + s / 10, s % 10 * 100000, raw);
  }
  return builder.Bytes();
}

// Without --range the colours come from what the pixels show: a floor whose peaks fill
// every pixel of peak hold sits low in the scale, and a carrier and bursts of one sweep
// stand out at the top; a mean keeps the carrier at the top too.
TEST(RenderWaterfall, TheAutomaticRangeShowsACarrierAndBurstsOverANoisyFloor) {
  struct Case {
    const char* name;
    Noise noise;
    Reduction reduction;
    std::uint32_t width, height;
  } cases[] = {
      {"normal floor, max, 5 bins x 40 sweeps a pixel", Noise::Gaussian, Reduction::Max, 200, 100},
      {"Rayleigh floor, max, 5 bins x 40 sweeps a pixel", Noise::Rayleigh, Reduction::Max, 200, 100},
      {"Rayleigh floor, max, 1 bin x 10 sweeps a pixel", Noise::Rayleigh, Reduction::Max, 1000, 400},
      {"normal floor, mean", Noise::Gaussian, Reduction::Mean, 200, 100},
      {"Rayleigh floor, mean", Noise::Rayleigh, Reduction::Mean, 200, 100},
  };
  const std::vector<unsigned char> recordings[] = {NoisyRecording(Noise::Gaussian), NoisyRecording(Noise::Rayleigh)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderOptions options;
    options.width = c.width;
    options.height = c.height;
    options.reduction = c.reduction;
    options.labels = false;
    const Rendered r = Render(recordings[static_cast<int>(c.noise)], options);
    ASSERT_TRUE(r.result.Succeeded());
    ASSERT_EQ(r.png.width, c.width);
    ASSERT_EQ(r.png.height, c.height);
    const std::uint32_t binsPer = kNoisyBins / c.width, sweepsPer = kNoisySweeps / c.height;
    const std::uint32_t carrierColumn = kCarrierBin / binsPer;
    const auto isBurstRow = [&](std::uint32_t y) {
      return std::any_of(std::begin(kBursts), std::end(kBursts), [&](std::uint32_t s) { return s / sweepsPer == y; });
    };
    const int topTenth = (kLevels - 1) * 9 / 10;
    std::vector<int> floorLevels;
    for (std::uint32_t y = 0; y < c.height; ++y) {
      EXPECT_GE(LevelAt(r.png, carrierColumn, y), topTenth) << "carrier, row " << y;
      for (std::uint32_t x = 0; x < c.width; ++x) {
        const bool burst = isBurstRow(y) && x >= kBurstFirst / binsPer && x < kBurstEnd / binsPer;
        if (burst && c.reduction == Reduction::Max) {
          EXPECT_GE(LevelAt(r.png, x, y), topTenth) << "burst, pixel " << x << ", " << y;
        }
        if (!burst && x != carrierColumn) floorLevels.push_back(LevelAt(r.png, x, y));
      }
    }
    std::sort(floorLevels.begin(), floorLevels.end());
    EXPECT_LT(floorLevels[floorLevels.size() / 2], kLevels / 2) << "the median of the floor";
    // Hardly a pixel of the floor is lost in the top colour.
    const auto top = std::count(floorLevels.begin(), floorLevels.end(), kLevels - 1);
    EXPECT_LT(static_cast<double>(top), 0.001 * static_cast<double>(floorLevels.size()));
  }
}

// Cells whose levels are a pattern of their row and column, none without data.
class PatternCells final : public PlotCells {
 public:
  PatternCells(std::uint32_t rows, std::uint32_t columns) : m_rows(rows), m_columns(columns) {}
  std::uint32_t Rows() const noexcept override { return m_rows; }
  std::uint32_t Columns() const noexcept override { return m_columns; }
  void RowLevels(std::uint32_t row, const AmplitudeRange&, std::uint8_t* levels) const override {
    for (std::uint32_t c = 0; c < m_columns; ++c) levels[c] = Level(row, c);
  }
  static std::uint8_t Level(std::uint32_t row, std::uint32_t column) {
    return static_cast<std::uint8_t>((row * 7 + column * 13) % kLevels);
  }

 private:
  std::uint32_t m_rows, m_columns;
};

// The one drawer in every layout it is given, a picture file's (fitted to its labels) and a
// window's (with side plots or without, down to a window too small for its margins): each
// cell is a block of whole pixels at its place, and a cell's colour is drawn nowhere but on
// the plot and the colour bar, always inside the picture.
TEST(DrawPicture, EveryLayoutDrawsEachCellAsABlockOfWholePixels) {
  enum class Kind { File, Window, WindowWithSidePlots };
  const struct Case {
    Kind kind;
    std::uint32_t columns, rows;
    std::uint32_t width, height;  // a file's plot at most, a window's size
  } cases[] = {
      {Kind::File, 300, 200, 1200, 800},    {Kind::File, 7, 3, 1200, 800},      {Kind::File, 1, 1, 50, 10},
      {Kind::Window, 300, 200, 1460, 910},  {Kind::Window, 7, 3, 700, 500},     {Kind::Window, 64, 50, 100, 400},
      {Kind::WindowWithSidePlots, 30, 20, 900, 700}, {Kind::WindowWithSidePlots, 64, 50, 60, 600},
      {Kind::Window, 64, 50, 1, 1},
  };
  const AmplitudeRange range{-110, -10};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << ": " << c.columns << "x" << c.rows << " cells in "
                                    << c.width << "x" << c.height);
    const PatternCells cells(c.rows, c.columns);
    const std::vector<std::uint32_t> columnStart = ColumnStarts(c.columns, c.columns);
    std::vector<std::int64_t> rowTimes(c.rows);
    for (std::uint32_t r = 0; r < c.rows; ++r) rowTimes[r] = (std::int64_t{kStart} + r) * 1000000;
    PictureContent content;
    content.title = "pattern.vlk";
    content.cells = &cells;
    content.startHz = 2.4e9;
    content.stepHz = 1e5;
    content.columnStart = columnStart;
    content.rowTimes = rowTimes;
    content.lastTime = rowTimes.back();
    content.sweeps = c.rows;
    ViewLayout layout;
    if (c.kind == Kind::File) {
      layout = FitPictureLayout(content, range, std::max(c.width / c.columns, 1u), std::max(c.height / c.rows, 1u));
    } else {
      layout = FitLayoutToCells(LayOutView(c.width, c.height, c.kind == Kind::WindowWithSidePlots), c.columns, c.rows);
    }
    const IndexedImage image = DrawPicture(layout, content, range, Colormap::Gray);
    ASSERT_EQ(image.width, layout.width);
    ASSERT_EQ(image.height, layout.height);
    ASSERT_EQ(image.pixels.size(), std::size_t{image.width} * image.height);
    const std::uint32_t blockWidth = layout.plotWidth / c.columns, blockHeight = layout.plotHeight / c.rows;
    ASSERT_EQ(layout.plotWidth, c.columns * blockWidth);
    ASSERT_EQ(layout.plotHeight, c.rows * blockHeight);
    for (std::uint32_t y = 0; y < image.height; ++y) {
      for (std::uint32_t x = 0; x < image.width; ++x) {
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        if (layout.InPlot(px, py)) {
          const std::uint32_t column = (x - static_cast<std::uint32_t>(layout.plotLeft)) / blockWidth;
          const std::uint32_t row = (y - static_cast<std::uint32_t>(layout.plotTop)) / blockHeight;
          ASSERT_EQ(image.At(x, y), PatternCells::Level(row, column)) << x << "," << y;
        } else if (image.At(x, y) < kPaper) {
          const bool onBar = px >= layout.barLeft && px < layout.barLeft + layout.barWidth && py >= layout.plotTop &&
                             py < layout.plotTop + layout.barHeight;
          ASSERT_TRUE(onBar) << "a cell's colour at " << x << "," << y;
        }
      }
    }
  }
}

// A recording with fewer bins or sweeps than the plot: each cell a block of whole
// pixels, the largest that fits, so the plot fills more than half of each side.
TEST(RenderWaterfall, FewCellsAreDrawnAsBlocksOfWholePixels) {
  struct Case {
    std::uint32_t bins, sweeps, width, height;
    std::uint32_t blockWidth, blockHeight;
  } cases[] = {
      {64, 10, 1200, 800, 18, 80},  {7, 11, 100, 100, 14, 9},   {1000, 10, 1200, 800, 1, 80},
      {5000, 3, 1200, 800, 1, 266}, {1, 1, 300, 200, 300, 200}, {601, 401, 1200, 800, 1, 1},
      {600, 400, 1200, 800, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bins) + " bins x " + std::to_string(c.sweeps) + " sweeps into " +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto recording = Recording(Header(c.bins), c.sweeps, [](std::uint32_t b, std::uint32_t s) {
      return static_cast<std::uint8_t>(b * 7 + s * 13);
    });
    RenderOptions options;
    options.width = c.width;
    options.height = c.height;
    options.labels = false;
    options.blocks = false;
    const Rendered cells = Render(recording, options);
    options.blocks = true;
    const Rendered blocks = Render(recording, options);
    ASSERT_TRUE(blocks.result.Succeeded());
    const std::uint32_t columns = cells.png.width, rows = cells.png.height;
    ASSERT_EQ(blocks.png.width, columns * c.blockWidth);
    ASSERT_EQ(blocks.png.height, rows * c.blockHeight);
    EXPECT_EQ(blocks.result.columns, blocks.png.width);
    EXPECT_EQ(blocks.result.rows, blocks.png.height);
    EXPECT_LE(blocks.png.width, c.width);
    EXPECT_GT(2 * blocks.png.width, c.width);
    EXPECT_LE(blocks.png.height, c.height);
    EXPECT_GT(2 * blocks.png.height, std::min(c.height, 2 * rows - 1));
    // The same range (the same values shown), and nothing interpolated.
    EXPECT_EQ(blocks.result.range.low, cells.result.range.low);
    EXPECT_EQ(blocks.result.range.high, cells.result.range.high);
    for (std::uint32_t y = 0; y < blocks.png.height; ++y) {
      for (std::uint32_t x = 0; x < blocks.png.width; ++x) {
        ASSERT_EQ(blocks.png.At(x, y), cells.png.At(x / c.blockWidth, y / c.blockHeight)) << x << ", " << y;
      }
    }
  }
}

// The plot's frame in a labelled image: the first row with a black line one pixel
// wider than the plot on either side.
struct PlotFrame {
  std::uint32_t left = 0, top = 0;
};
PlotFrame FindPlot(const DecodedPng& png, std::uint32_t plotWidth) {
  const Rgb black = MakePalette(Colormap::Viridis)[kBlack];
  for (std::uint32_t y = 0; y < png.height; ++y) {
    std::uint32_t run = 0;
    for (std::uint32_t x = 0; x < png.width; ++x) {
      run = png.At(x, y) == black ? run + 1 : 0;
      if (run == plotWidth + 2) return {x - plotWidth, y + 1};
    }
  }
  ADD_FAILURE() << "no frame";
  return {};
}

// A tick marks the middle pixel of the column (row) of cells that holds its frequency (time):
// the tick at 100 MHz stands on the column a carrier in the bin of 100 MHz is drawn in,
// the tick at 00:01:00 on the row of a burst in the sweep of 00:01:00.
TEST(RenderWaterfall, TicksStandOnThePixelsOfTheirBinAndSweep) {
  struct Case {
    const char* name;
    std::uint32_t bins, resHz, startKHz;  // the carrier's bin holds 100 MHz
    std::uint32_t sweeps, intervalUs;     // the burst's sweep is at 00:01:00
    std::uint32_t width, height;
  } cases[] = {
      {"a pixel per bin and sweep", 1000, 10000, 95000, 800, 100000, 1000, 800},
      {"several bins and sweeps a pixel", 1000, 10000, 95000, 2100, 100000, 300, 300},
      {"uneven bins a pixel", 997, 10000, 95010, 2100, 70000, 301, 299},
      {"blocks of pixels per bin and sweep", 50, 100000, 97500, 100, 1000000, 1200, 800},
      {"blocks of odd size", 33, 100000, 98400, 70, 1000000, 1000, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHeader h = Header(c.bins);
    h.frequencyOffsetKHz = c.startKHz;
    h.frequencyResHz = c.resHz;
    const std::uint32_t carrier = (100000 - c.startKHz) * 1000 / c.resHz;
    const std::uint32_t burst = 60000000 / c.intervalUs;
    RecordingBuilder builder(h);
    for (std::uint32_t s = 0; s < c.sweeps; ++s) {
      std::vector<std::uint8_t> raw(c.bins, 40);
      if (s == burst) std::fill(raw.begin(), raw.end(), std::uint8_t{200});
      raw[carrier] = 200;
      const std::uint64_t us = std::uint64_t{s} * c.intervalUs;
      builder.Sweep(static_cast<std::uint32_t>(kStart + us / 1000000), static_cast<std::uint32_t>(us % 1000000), raw);
    }
    RenderOptions options;
    options.width = c.width;
    options.height = c.height;
    options.name = "ticks.vlk";
    const Rendered r = Render(builder.Bytes(), options);
    ASSERT_TRUE(r.result.Succeeded());
    const PlotFrame plot = FindPlot(r.png, r.result.columns);
    const Rgb black = MakePalette(Colormap::Viridis)[kBlack];

    // The carrier's pixels across, the burst's down: every pixel of them in the top colour.
    std::vector<std::uint32_t> carrierColumns, burstRows;
    for (std::uint32_t x = 0; x < r.result.columns; ++x) {
      if (r.png.At(plot.left + x, plot.top) == kTop) carrierColumns.push_back(x);
    }
    for (std::uint32_t y = 0; y < r.result.rows; ++y) {
      if (r.png.At(plot.left, plot.top + y) == kTop) burstRows.push_back(y);
    }
    ASSERT_FALSE(carrierColumns.empty());
    ASSERT_FALSE(burstRows.empty());
    ASSERT_EQ(carrierColumns.back() - carrierColumns.front() + 1, carrierColumns.size());
    ASSERT_EQ(burstRows.back() - burstRows.front() + 1, burstRows.size());

    // Tick marks below the frame (one row down) and left of it (two columns left).
    std::vector<std::uint32_t> frequencyTicks, timeTicks;
    for (std::uint32_t x = 0; x < r.result.columns; ++x) {
      if (r.png.At(plot.left + x, plot.top + r.result.rows + 2) == black) frequencyTicks.push_back(x);
    }
    for (std::uint32_t y = 0; y < r.result.rows; ++y) {
      if (r.png.At(plot.left - 3, plot.top + y) == black) timeTicks.push_back(y);
    }
    const std::uint32_t carrierMiddle = carrierColumns[(carrierColumns.size() - 1) / 2];
    const std::uint32_t burstMiddle = burstRows[(burstRows.size() - 1) / 2];
    EXPECT_NE(std::find(frequencyTicks.begin(), frequencyTicks.end(), carrierMiddle), frequencyTicks.end())
        << "carrier in column " << carrierMiddle << ", ticks " << testing::PrintToString(frequencyTicks);
    EXPECT_NE(std::find(timeTicks.begin(), timeTicks.end(), burstMiddle), timeTicks.end())
        << "burst in row " << burstMiddle << ", ticks " << testing::PrintToString(timeTicks);
  }
}

// A source that fails once it has served some bytes.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::vector<unsigned char> bytes, std::size_t failAt) : m_bytes(std::move(bytes)), m_failAt(failAt) {}
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override {
    ec.clear();
    const std::size_t n = std::min(size, std::min(m_failAt, m_bytes.size()) - m_at);
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), n, static_cast<unsigned char*>(data));
    m_at += n;
    if (n < size && m_at == m_failAt) ec = std::make_error_code(std::errc::io_error);
    return n;
  }

 private:
  std::vector<unsigned char> m_bytes;
  std::size_t m_failAt;
  std::size_t m_at = 0;
};

TEST(RenderWaterfall, RefusedOrUnreadableRecordingsMakeNoPng) {
  auto badVersion = Recording(Header(4), 3, [](std::uint32_t, std::uint32_t) { return std::uint8_t{1}; });
  badVersion[3] = 2;
  const auto good = Recording(Header(4), 300, [](std::uint32_t, std::uint32_t) { return std::uint8_t{1}; });
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    std::size_t failAt;  // a read error after this many bytes
    std::error_code error;
    Reduction reduction = Reduction::Max;
  } cases[] = {
      {"version 2", badVersion, SIZE_MAX, ConversionErrc::BadVersion},
      {"two bytes", {0, 0}, SIZE_MAX, ConversionErrc::ShortHeader},
      {"header cut", std::vector<unsigned char>(good.begin(), good.begin() + 20), SIZE_MAX, ConversionErrc::ShortHeader},
      {"read error in the header", good, 10, std::make_error_code(std::errc::io_error)},
      {"read error among the sweeps", good, 1000, std::make_error_code(std::errc::io_error)},
  };
  for (const Case& c : cases) {
    // Of known size or not (rows fixed in advance or merged as they fill), the outcome is the same.
    for (const bool knownSize : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (knownSize ? ", size known" : ""));
      FailingSource source(c.bytes, std::min(c.failAt, c.bytes.size() + 1));
      std::vector<unsigned char> png = {'o', 'l', 'd'};
      RenderOptions options;
      options.reduction = c.reduction;
      if (knownSize) options.inputSize = c.bytes.size();
      const RenderResult result = RenderWaterfall(source, options, png);
      EXPECT_EQ(result.error, c.error);
      EXPECT_EQ(png, (std::vector<unsigned char>{'o', 'l', 'd'}));
    }
  }
}

}  // namespace
}  // namespace vlk::render
