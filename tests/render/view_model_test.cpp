// The viewer's model without a window: pixels to sweeps and bins, exact folds
// against a direct computation, the peak cache from preview to exact, growth,
// the readout and the default range.
#include "render/view_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "conversion/conversion_error.h"
#include "conversion/memory_stream.h"
#include "render/label_text.h"
#include "render/markers.h"
#include "render/recording_scan.h"
#include "render/view_image.h"
#include "render/waterfall.h"
#include "tests/support/decoded_png.h"
#include "tests/support/same_waterfall.h"
#include "tools/vlkgen/samples.h"

namespace vlk::render {
namespace {

// Only the bin count differs from the worked header, so the amplitude offset and resolution are
// the same for each bin count. Tests can therefore build their scale from Header(bins) and know
// that it matches what RandomRecording wrote.
RecordingHeader Header(std::uint32_t bins) {
  RecordingHeader header = gen::WorkedHeader();
  header.binCount = bins;
  return header;
}

// A recording of random amplitudes, one sweep every 0.1 s.
std::vector<unsigned char> RandomRecording(std::uint32_t bins, std::uint32_t sweeps, unsigned seed = 7) {
  gen::RecordingBuilder builder(Header(bins));
  std::mt19937 random(seed);
  std::vector<std::uint8_t> raw(bins);
  for (std::uint32_t s = 0; s < sweeps; ++s) {
    for (auto& r : raw) r = static_cast<std::uint8_t>(random() % 200);
    // The tenth of a second is split into whole seconds and microseconds: sweep 13 gets second
    // 1262304001 and 300000 microseconds.
    builder.Sweep(1262304000 + s / 10, (s % 10) * 100000, raw);
  }
  return builder.Bytes();
}

// A source whose size can grow, as a file being recorded.
class GrowingSource final : public RandomAccessSource {
 public:
  explicit GrowingSource(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
  std::uint64_t Size() const override {
    std::lock_guard lock(m_mutex);
    return m_size;
  }
  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size, std::error_code& ec) override {
    // The read goes to a view of the visible prefix only, so a read beyond the current size ends
    // as it would at the end of a shorter file. Size() takes the lock itself, and the mutex is not
    // recursive, so this method must not hold it here. The bytes never change and need no lock.
    MemorySource memory({m_bytes.data(), static_cast<std::size_t>(Size())});
    return memory.ReadAt(offset, data, size, ec);
  }
  void SetSize(std::uint64_t size) {
    std::lock_guard lock(m_mutex);
    m_size = size;
  }

 private:
  const std::vector<unsigned char>& m_bytes;
  mutable std::mutex m_mutex;
  std::uint64_t m_size = 0;
};

// The cell over sweeps [s0, s1) and bins [b0, b1), computed directly.
struct DirectCell {
  // The starting values are the neutral ones: the first rank folded in replaces both, whatever it
  // is.
  std::uint8_t max = 0, min = 255;
  double meanPower = 0;
};
// The reference for the folding code: it indexes the raw bytes and shares only the amplitude scale
// with what it checks. Both ranges must be non-empty, because the mean divides by the number of
// amplitudes, and must lie inside the recording, because nothing checks the offset.
DirectCell Direct(const std::vector<unsigned char>& bytes, std::uint32_t bins, std::uint64_t s0, std::uint64_t s1,
                  std::uint64_t b0, std::uint64_t b1) {
  const AmplitudeScale scale(Header(bins).ampOffset, Header(bins).ampRes);
  DirectCell cell;
  double sum = 0;
  for (std::uint64_t s = s0; s < s1; ++s) {
    for (std::uint64_t b = b0; b < b1; ++b) {
      // Each record is a time stamp followed by one byte per bin, so the time stamp's size is
      // counted once for each earlier sweep and once more for this one.
      const std::uint8_t rank = scale.Rank(bytes[kHeaderSize + s * (kTimeStampSize + bins) + kTimeStampSize + b]);
      cell.max = std::max(cell.max, rank);
      cell.min = std::min(cell.min, rank);
      // The mean is taken over power, not over ranks, so each rank is converted before it is
      // summed.
      sum += scale.RelativePower(rank);
    }
  }
  cell.meanPower = sum / static_cast<double>((s1 - s0) * (b1 - b0));
  return cell;
}

// The mean of a direct cell as a grid shows it: a level in the amplitude unit.
float MeanLevel(const DirectCell& cell, std::uint32_t bins) {
  const AmplitudeScale scale(Header(bins).ampOffset, Header(bins).ampRes);
  return MeanPowerValue(scale.Highest(), cell.meanPower);
}

// Whether some sweep reached each row of a grid.
std::vector<bool> RowsPresent(const ViewGrid& grid) {
  std::vector<bool> present(grid.rows);
  for (std::uint32_t r = 0; r < grid.rows; ++r) present[r] = grid.RowPresent(r);
  return present;
}

TEST(ViewModelTest, PixelsShowSweepsAndBinsAtEveryZoom) {
  struct Case {
    std::uint64_t first, n;
    std::uint32_t pixel, pixels;
    std::uint64_t expectFirst, expectEnd;
  };
  const Case cases[] = {
      {0, 1000, 0, 100, 0, 10},     // ten items per pixel
      {0, 1000, 99, 100, 990, 1000},
      {50, 1000, 3, 100, 80, 90},   // from an offset
      {0, 1001, 99, 100, 990, 1001},  // the last pixel takes the remainder
      {0, 4, 0, 100, 0, 1},         // blocks of 25 pixels per item
      {0, 4, 24, 100, 0, 1},
      {0, 4, 25, 100, 1, 2},
      {0, 4, 99, 100, 3, 4},
      {10, 3, 50, 100, 11, 12},     // 3 items over 100 pixels: 0-33, 34-66, 67-99
      {0, 100, 37, 100, 37, 38},    // one each
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "+" << c.n << " pixel " << c.pixel << "/" << c.pixels);
    const ItemSpan span = ItemsOfPixel(c.first, c.n, c.pixel, c.pixels);
    EXPECT_EQ(span.first, c.expectFirst);
    EXPECT_EQ(span.end, c.expectEnd);
    // The cell of the pixel in a grid of min(n, pixels) cells starts at the same item.
    const auto cells = static_cast<std::uint32_t>(std::min<std::uint64_t>(c.n, c.pixels));
    // The two ways from pixel to item must agree, or a picture drawn from a grid would be shifted
    // against the readout. For 4 items on 100 pixels, pixel 25 falls in cell 1 of 4, and CellStart
    // gives item 1, as ItemsOfPixel does.
    EXPECT_EQ(c.first + CellStart(c.n, cells, CellOfPixel(c.pixel, c.pixels, cells)), c.expectFirst);
  }
  // No overflow for a recording of many sweeps.
  EXPECT_EQ(CellStart(std::uint64_t{1} << 60, 8192, 8191), (std::uint64_t{1} << 60) / 8192 * 8191);
}

TEST(ViewModelTest, ZoomKeepsTheAnchorAndStaysInside) {
  struct Case {
    ViewSpan span;
    double factor, anchor;
    std::uint64_t total;
    ViewSpan expect;
  };
  // The anchor is a fraction of the span. In the fourth case it is item 300; the new span has 100
  // items, of which 30 lie before the anchor, so it starts at 270. In the seventh the anchor is
  // item 990 and the new start would be 990 - 360 = 630, but 630 + 400 passes 1000, so the start
  // moves back to 600.
  const Case cases[] = {
      {{0, 1000}, 0.5, 0.5, 1000, {250, 500}},   // in around the middle
      {{0, 1000}, 0.5, 0.0, 1000, {0, 500}},     // around the first edge
      {{0, 1000}, 0.5, 1.0, 1000, {500, 500}},   // around the last
      {{0, 1000}, 0.1, 0.3, 1000, {270, 100}},   // the item at 30 % stays at 30 %
      {{100, 10}, 0.01, 0.5, 1000, {104, 3}},    // no fewer than three items
      {{0, 2}, 0.5, 0.5, 2, {0, 2}},             // or all there are
      {{900, 100}, 4.0, 0.9, 1000, {600, 400}},  // out: pushed back inside
      {{10, 100}, 100.0, 0.5, 1000, {0, 1000}},  // never more than all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.span.first << "+" << c.span.count << " x" << c.factor << " at " << c.anchor);
    EXPECT_EQ(ZoomSpan(c.span, c.factor, c.anchor, c.total), c.expect);
  }
  // Panning keeps the count and limits the start. In the last of the three, 980 + 50 would pass
  // 1000, so the span stops at 950 instead of getting shorter.
  EXPECT_EQ(PanSpan({100, 50}, -30, 1000), (ViewSpan{70, 50}));
  EXPECT_EQ(PanSpan({10, 50}, -30, 1000), (ViewSpan{0, 50}));
  EXPECT_EQ(PanSpan({900, 50}, 80, 1000), (ViewSpan{950, 50}));
}

TEST(ViewModelTest, ExactFoldMatchesTheSweepsAtSeveralZooms) {
  constexpr std::uint32_t kBins = 37, kSweeps = 301;
  const std::vector<unsigned char> bytes = RandomRecording(kBins, kSweeps);
  MemorySource source(bytes);
  RecordingIndex index(source);
  const AmplitudeScale scale(index.Header().header.ampOffset, index.Header().header.ampRes);
  struct Case {
    ViewRect rect;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {{0, kSweeps, 0, kBins}, 10, 20},   // the whole recording, several per cell
      {{0, kSweeps, 0, kBins}, 100, 400},  // one per cell
      {{17, 5, 3, 4}, 100, 100},          // zoomed in: blocks of pixels
      {{290, 11, 36, 1}, 7, 3},           // the last sweeps and bin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.firstSweep << "+" << c.rect.sweeps << ", " << c.rect.firstBin << "+"
                                    << c.rect.bins << " in " << c.width << "x" << c.height);
    ViewGrid grid;
    ASSERT_FALSE(FoldExact(index, scale, c.rect, c.width, c.height, true, grid));
    EXPECT_TRUE(grid.exact);
    EXPECT_EQ(grid.rows, std::min<std::uint64_t>(c.rect.sweeps, c.height));
    EXPECT_EQ(grid.columns, std::min(c.rect.bins, c.width));
    for (std::uint32_t r = 0; r < grid.rows; ++r) {
      for (std::uint32_t col = 0; col < grid.columns; ++col) {
        const ItemSpan s = ItemsOfPixel(c.rect.firstSweep, c.rect.sweeps, r, grid.rows);
        const ItemSpan b = ItemsOfPixel(c.rect.firstBin, c.rect.bins, col, grid.columns);
        const DirectCell want = Direct(bytes, kBins, s.first, s.end, b.first, b.end);
        const std::size_t i = std::size_t{r} * grid.columns + col;
        ASSERT_EQ(grid.max.ranks[i], want.max) << r << "," << col;
        ASSERT_EQ(grid.min.ranks[i], want.min) << r << "," << col;
        ASSERT_NEAR(grid.mean.means[i], MeanLevel(want, kBins), 1e-4) << r << "," << col;
      }
    }
  }
  ViewGrid grid;
  EXPECT_EQ(FoldExact(index, scale, {kSweeps - 1, 2, 0, kBins}, 10, 10, false, grid),
            std::make_error_code(std::errc::invalid_argument));
}

// The whole view, read exactly, is the grid vlk2png folds of the recording at the plot's size, for
// every reduction: so the screen shows vlk2png's picture. Long enough to be folded in parts on threads.
TEST(ViewModelTest, TheWholeViewIsTheGridVlk2pngFolds) {
  constexpr std::uint32_t kBins = 512, kSweeps = 20011;
  RecordingHeader backwards = Header(kBins);
  backwards.ampOffset = 0;
  backwards.ampRes = static_cast<std::uint32_t>(-500);  // ranks are not the raw bytes
  const struct {
    const char* name;
    RecordingHeader header;
  } recordings[] = {{"plain", Header(kBins)}, {"a scale read backwards", backwards}};
  const struct {
    std::uint32_t width, height;
  } sizes[] = {{1199, 778}, {333, 211}, {512, 20011}, {2000, 30000}, {7, 3}, {1, 1}};
  for (const auto& recording : recordings) {
    gen::RecordingBuilder builder(recording.header);
    std::mt19937 random(11);
    std::vector<std::uint8_t> raw(kBins);
    for (std::uint32_t s = 0; s < kSweeps; ++s) {
      for (auto& r : raw) r = static_cast<std::uint8_t>(random() % 200);
      builder.Sweep(1262304000 + s / 10, (s % 10) * 100000, raw);
    }
    const std::vector<unsigned char> bytes = builder.Bytes();
    MemorySource source(bytes);
    RecordingIndex index(source);
    const AmplitudeScale scale(recording.header.ampOffset, recording.header.ampRes);
    for (const auto& size : sizes) {
      ViewGrid view;
      ASSERT_FALSE(FoldExact(index, scale, {0, kSweeps, 0, kBins}, size.width, size.height, true, view));
      for (const Reduction reduction : {Reduction::Max, Reduction::Min, Reduction::Mean}) {
        SCOPED_TRACE(testing::Message() << recording.name << ", " << size.width << "x" << size.height << ", "
                                        << static_cast<int>(reduction));
        ScanOptions options;
        options.reduction = reduction;
        options.width = size.width;
        options.height = size.height;
        options.inputSize = bytes.size();
        options.positions = &source;
        PositionalStream unused(source);
        const RecordingScan png = ScanRecording(unused, options);
        ASSERT_FALSE(png.error);
        test::ExpectSameWaterfall(view.Plane(reduction), png.waterfall);
        const AmplitudeRange range = DefaultViewRange(view, scale, reduction);
        const RenderOptions defaults;
        const AmplitudeRange pngRange = AutomaticRange(png.waterfall, defaults.lowPercentile, defaults.highPercentile);
        EXPECT_EQ(range.low, pngRange.low);
        EXPECT_EQ(range.high, pngRange.high);
      }
    }
  }
}

TEST(ViewModelTest, PeakCacheGoesFromPreviewToExact) {
  constexpr std::uint32_t kBins = 16, kSweeps = 1000;
  const std::vector<unsigned char> bytes = RandomRecording(kBins, kSweeps);
  const AmplitudeScale scale(Header(kBins).ampOffset, Header(kBins).ampRes);
  PeakCache cache(scale, kBins, kSweeps, 64, 8);
  EXPECT_EQ(cache.Shift(), 4u);  // 1000 sweeps in at most 64 buckets of 16
  EXPECT_EQ(cache.Rows(), 63u);
  EXPECT_EQ(cache.Columns(), 8u);
  const ViewRect whole{0, kSweeps, 0, kBins};
  EXPECT_EQ(RowsPresent(cache.Draw(whole, 8, 8)), std::vector<bool>(8, false));  // nothing yet

  // A preview: one sampled sweep per bucket.
  const std::size_t record = kTimeStampSize + kBins;
  std::vector<std::uint8_t> ranks(kBins);
  for (std::uint64_t s = 8; s < kSweeps; s += 16) {
    scale.ToRanks(bytes.data() + kHeaderSize + s * record + kTimeStampSize, ranks.data(), kBins);
    cache.Sample(s, ranks.data());
  }
  ViewGrid preview = cache.Draw(whole, 8, 8);
  EXPECT_TRUE(preview.preview);
  EXPECT_FALSE(preview.exact);
  EXPECT_EQ(RowsPresent(preview), std::vector<bool>(8, true));

  // The pass, in two pieces: after the first the rest is still a preview.
  cache.AddSweeps(0, SweepRun(std::span(bytes).subspan(SweepOffset(Header(kBins), 0)), 500, Header(kBins)));
  EXPECT_EQ(cache.ExactSweeps(), 500u);
  EXPECT_FALSE(cache.Complete());
  EXPECT_TRUE(cache.Draw(whole, 8, 8).preview);
  EXPECT_FALSE(cache.Draw({0, 496, 0, kBins}, 8, 8).preview);  // whole buckets of the part done
  cache.AddSweeps(500, SweepRun(std::span(bytes).subspan(SweepOffset(Header(kBins), 500)), 500, Header(kBins)));
  EXPECT_TRUE(cache.Complete());

  // Drawn on bucket and group bounds, the cache gives the exact cells.
  const ViewGrid drawn = cache.Draw({0, 992, 0, kBins}, 8, 62);
  EXPECT_FALSE(drawn.preview);
  for (std::uint32_t r = 0; r < drawn.rows; ++r) {
    for (std::uint32_t c = 0; c < drawn.columns; ++c) {
      const DirectCell want = Direct(bytes, kBins, r * 16, r * 16 + 16, c * 2, c * 2 + 2);
      ASSERT_EQ(drawn.max.ranks[r * 8 + c], want.max);
      ASSERT_EQ(drawn.min.ranks[r * 8 + c], want.min);
      ASSERT_NEAR(drawn.mean.means[r * 8 + c], MeanLevel(want, kBins), 1e-4);
    }
  }
}

TEST(ViewModelTest, PeakCacheMergesBucketsAsTheRecordingGrows) {
  constexpr std::uint32_t kBins = 4, kSweeps = 1000;
  const std::vector<unsigned char> bytes = RandomRecording(kBins, kSweeps, 3);
  const AmplitudeScale scale(Header(kBins).ampOffset, Header(kBins).ampRes);
  PeakCache cache(scale, kBins, 10, 16, 4);
  EXPECT_EQ(cache.Shift(), 0u);
  for (std::uint64_t done = 0; done < kSweeps;) {
    const std::uint64_t n = std::min<std::uint64_t>(37, kSweeps - done);
    cache.Grow(done + n);
    const std::span<const unsigned char> records = std::span(bytes).subspan(SweepOffset(Header(kBins), done));
    cache.AddSweeps(done, SweepRun(records, static_cast<std::size_t>(n), Header(kBins)));
    done += n;
  }
  EXPECT_EQ(cache.Sweeps(), kSweeps);
  EXPECT_TRUE(cache.Complete());
  EXPECT_EQ(cache.Shift(), 6u);  // 1000 sweeps in at most 16 buckets of 64
  EXPECT_EQ(cache.Rows(), 16u);
  const ViewGrid all = cache.Draw({0, kSweeps, 0, kBins}, kBins, 1);
  for (std::uint32_t b = 0; b < kBins; ++b) {
    const DirectCell want = Direct(bytes, kBins, 0, kSweeps, b, b + 1);
    EXPECT_EQ(all.max.ranks[b], want.max);
    EXPECT_EQ(all.min.ranks[b], want.min);
    EXPECT_NEAR(all.mean.means[b], MeanLevel(want, kBins), 1e-4);
  }
}

// Sampled sweeps wait in the buckets the pass has not reached; a recording
// that grows past them halves the buckets only once the pass has passed every
// sample: the views stay previews until then and exact after, the samples gone.
TEST(ViewModelTest, PeakCacheSamplesGiveWayToThePassAcrossAHalving) {
  constexpr std::uint32_t kBins = 16, kSweeps = 3000, kOpened = 1000;
  const std::vector<unsigned char> bytes = RandomRecording(kBins, kSweeps, 5);
  const AmplitudeScale scale(Header(kBins).ampOffset, Header(kBins).ampRes);
  PeakCache cache(scale, kBins, kOpened, 64, 8);
  ASSERT_EQ(cache.Shift(), 4u);
  const std::size_t record = kTimeStampSize + kBins;
  std::vector<std::uint8_t> ranks(kBins);
  for (std::uint64_t s = 8; s < kOpened; s += 16) {
    scale.ToRanks(bytes.data() + kHeaderSize + s * record + kTimeStampSize, ranks.data(), kBins);
    cache.Sample(s, ranks.data());
  }
  const auto fold = [&](std::uint64_t first, std::uint64_t count) {
    cache.AddSweeps(first, SweepRun(std::span(bytes).subspan(SweepOffset(Header(kBins), first)),
                                    static_cast<std::size_t>(count), Header(kBins)));
  };
  fold(0, 300);
  EXPECT_FALSE(cache.Draw({0, 288, 0, kBins}, 8, 18).preview);
  const ViewGrid waiting = cache.Draw({320, 640, 0, kBins}, 8, 40);
  EXPECT_TRUE(waiting.preview);
  EXPECT_EQ(RowsPresent(waiting), std::vector<bool>(40, true));  // a sample in every bucket not reached
  cache.Grow(kSweeps);
  fold(300, 1000);  // past the samples: the buckets halve
  EXPECT_EQ(cache.Shift(), 5u);
  // Beyond the pass nothing was sampled: no sample of the old buckets shows there.
  EXPECT_EQ(RowsPresent(cache.Draw({1408, 512, 0, kBins}, 8, 16)), std::vector<bool>(16, false));
  for (std::uint64_t done = 1300; done < kSweeps; done += 500) fold(done, std::min<std::uint64_t>(500, kSweeps - done));
  ASSERT_TRUE(cache.Complete());
  EXPECT_EQ(cache.Shift(), 6u);  // 3000 sweeps in at most 64 buckets of 64
  const ViewGrid drawn = cache.Draw({0, 2944, 0, kBins}, 8, 46);
  EXPECT_FALSE(drawn.preview);
  for (std::uint32_t r = 0; r < drawn.rows; ++r) {
    for (std::uint32_t c = 0; c < drawn.columns; ++c) {
      const DirectCell want = Direct(bytes, kBins, r * 64, r * 64 + 64, c * 2, c * 2 + 2);
      ASSERT_EQ(drawn.max.ranks[r * 8 + c], want.max) << r << "," << c;
      ASSERT_EQ(drawn.min.ranks[r * 8 + c], want.min) << r << "," << c;
      ASSERT_NEAR(drawn.mean.means[r * 8 + c], MeanLevel(want, kBins), 1e-4) << r << "," << c;
    }
  }
}

TEST(ViewModelTest, WorkerFillsTheCacheFollowsGrowthAndFoldsWideViews) {
  constexpr std::uint32_t kBins = 8, kSweeps = 3000;
  const std::vector<unsigned char> bytes = RandomRecording(kBins, kSweeps);
  const std::size_t record = kTimeStampSize + kBins;
  GrowingSource source(bytes);
  source.SetSize(kHeaderSize + 1000 * record + 3);  // a sweep being written
  const AmplitudeScale scale(Header(kBins).ampOffset, Header(kBins).ampRes);
  auto cache = std::make_shared<PeakCache>(scale, kBins, 1000, 64, 64);
  std::mutex mutex;
  std::condition_variable told;
  int notices = 0;
  OverviewWorker worker(source, Header(kBins), cache, [&] {
    std::lock_guard lock(mutex);
    ++notices;
    told.notify_all();
  });
  const auto waitFor = [&](auto done) {
    std::unique_lock lock(mutex);
    return told.wait_for(lock, std::chrono::seconds(10), done);
  };
  EXPECT_TRUE(waitFor([&] { return cache->Complete(); }));
  EXPECT_EQ(cache->ExactSweeps(), 1000u);

  source.SetSize(bytes.size());
  worker.Grow(kSweeps);
  EXPECT_TRUE(waitFor([&] { return cache->Complete(); }));
  EXPECT_EQ(cache->ExactSweeps(), kSweeps);

  const ViewRect rect{100, 2500, 2, 5};
  worker.RequestExact(rect, 5, 10, true);
  std::optional<ViewGrid> exact;
  EXPECT_TRUE(waitFor([&] { return (exact = worker.TakeExact()).has_value(); }));
  ASSERT_TRUE(exact);
  EXPECT_TRUE(exact->exact);
  EXPECT_EQ(exact->rect, rect);
  const DirectCell want = Direct(bytes, kBins, 100, 350, 2, 3);
  EXPECT_EQ(exact->max.ranks[0], want.max);
  EXPECT_FALSE(worker.Error());

  // A fold asked for and cancelled is never handed out, however far it got.
  const int before = [&] {
    std::lock_guard lock(mutex);
    return notices;
  }();
  worker.RequestExact({0, kSweeps, 0, kBins}, 8, 8, true);
  worker.CancelExact();
  worker.RequestExact({0, 10, 0, kBins}, 8, 8, false);
  EXPECT_TRUE(waitFor([&] { return notices > before; }));
  EXPECT_TRUE(waitFor([&] { return (exact = worker.TakeExact()).has_value(); }));
  EXPECT_EQ(exact->rect, (ViewRect{0, 10, 0, kBins}));
  worker.CancelExact();
  EXPECT_FALSE(worker.TakeExact().has_value());
}

// A recording written in place of the one the cache was made for (cat other.vlk > shown.vlk) is
// another recording: the worker folds none of its records into the old layout, and says so.
TEST(ViewModelTest, WorkerFoldsNothingOfARecordingWrittenInItsPlace) {
  constexpr std::uint32_t kBins = 64, kSweeps = 2000;
  const RecordingHeader opened = Header(kBins);
  RecordingHeader otherScale = opened;
  otherScale.ampRes += 1;
  const struct {
    const char* name;
    RecordingHeader header;
  } cases[] = {
      {"fewer bins", Header(16)},
      {"more bins", Header(256)},
      {"the same bins, another scale", otherScale},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gen::RecordingBuilder builder(c.header);
    const std::vector<std::uint8_t> raw(c.header.binCount, 90);
    for (std::uint32_t s = 0; s < 3 * kSweeps; ++s) builder.Sweep(1262304000 + s, 0, raw);
    const std::vector<unsigned char> written = builder.Bytes();
    GrowingSource source(written);
    source.SetSize(written.size());
    const AmplitudeScale scale(opened.ampOffset, opened.ampRes);
    auto cache = std::make_shared<PeakCache>(scale, kBins, kSweeps, 64, 64);
    std::mutex mutex;
    std::condition_variable told;
    int notices = 0;
    OverviewWorker worker(source, opened, cache, [&] {
      std::lock_guard lock(mutex);
      ++notices;
      told.notify_all();
    });
    const auto waitFor = [&](auto done) {
      std::unique_lock lock(mutex);
      return told.wait_for(lock, std::chrono::seconds(10), done);
    };
    EXPECT_TRUE(waitFor([&] { return worker.Error() == ConversionErrc::HeaderChanged; }));
    // Neither growth nor an exact fold takes anything from it: the request is answered by the same news.
    worker.Grow(3 * kSweeps);
    const int before = [&] {
      std::lock_guard lock(mutex);
      return notices;
    }();
    worker.RequestExact({0, kSweeps, 0, kBins}, 8, 8, true);
    EXPECT_TRUE(waitFor([&] { return notices > before; }));
    EXPECT_FALSE(worker.TakeExact().has_value());
    EXPECT_EQ(cache->ExactSweeps(), 0u);
    EXPECT_EQ(worker.Error(), ConversionErrc::HeaderChanged);
  }
}

TEST(ViewModelTest, ReadoutAsTheCsvWritesIt) {
  const std::vector<unsigned char> bytes = gen::WorkedRecording();
  MemorySource source(bytes);
  RecordingIndex index(source);
  struct Case {
    std::uint64_t sweep;
    std::uint32_t bin;
    const char* time;
    std::uint64_t hz;
    const char* amplitude;
  };
  const Case cases[] = {
      {0, 0, "2010-01-01T00:00:00.123456Z", 2400000000, "-110"},
      {0, 2, "2010-01-01T00:00:00.123456Z", 2401000000, "-84.5"},
      {1, 1, "2010-01-01T00:00:01.999999Z", 2400500000, "-109.8000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sweep << "," << c.bin);
    CellReadout readout;
    ASSERT_FALSE(ReadCell(index, c.sweep, c.bin, readout));
    EXPECT_EQ(readout.sweep, c.sweep);
    EXPECT_EQ(readout.time, c.time);
    EXPECT_EQ(readout.bin, c.bin);
    EXPECT_EQ(readout.frequencyHz, c.hz);
    // Amplitudes are compared as text, so the number of decimals counts as well: "-109.8" would
    // not pass for "-109.8000".
    EXPECT_EQ(readout.amplitude, c.amplitude);
  }
  CellReadout readout;
  // The recording has two sweeps of three bins, so sweep 2 and bin 3 are each the first index past
  // the end.
  EXPECT_TRUE(ReadCell(index, 2, 0, readout));
  EXPECT_TRUE(ReadCell(index, 0, 3, readout));
}

TEST(ViewModelTest, DefaultRangeComesFromTheCellsShown) {
  const AmplitudeScale scale(static_cast<std::uint32_t>(-120000), 500);  // -120 + 0.5 * raw
  ViewGrid grid;
  grid.rect = {0, 2, 0, 100};
  grid.rows = 2;
  grid.columns = 100;
  grid.max = EmptyWaterfall(scale, Reduction::Max, 100, 100, 2);
  grid.min = EmptyWaterfall(scale, Reduction::Min, 100, 100, 2);
  grid.max.rowPresent = grid.min.rowPresent = {100, 100};
  std::fill(grid.min.ranks.begin(), grid.min.ranks.end(), std::uint8_t{0});
  for (std::size_t i = 0; i < 200; ++i) grid.max.ranks[i] = static_cast<std::uint8_t>(i % 100);
  struct Case {
    Reduction reduction;
    double low, high;
  };
  const Case cases[] = {
      {Reduction::Max, -120.0, -120 + 0.5 * 99},  // ranks 0..99: vlk2png's percentiles
      {Reduction::Min, -120.5, -119.5},           // one amplitude: it takes the middle colour
  };
  for (const Case& c : cases) {
    const AmplitudeRange range = DefaultViewRange(grid, scale, c.reduction);
    EXPECT_DOUBLE_EQ(range.low, c.low);
    EXPECT_DOUBLE_EQ(range.high, c.high);
  }
  grid.max.rowPresent = {0, 100};  // rows without data do not count
  for (std::size_t i = 0; i < 100; ++i) grid.max.ranks[i] = 255;
  EXPECT_LT(DefaultViewRange(grid, scale, Reduction::Max).high, -70);
}

TEST(ViewModelTest, RowTimesRiseInsideTheBlocksOfAZoomedView) {
  const std::vector<unsigned char> bytes = RandomRecording(4, 20);  // one sweep every 0.1 s
  MemorySource source(bytes);
  RecordingIndex index(source);
  std::vector<std::int64_t> times;
  std::int64_t last = 0;
  // Four sweeps over 8 rows give two rows per sweep. The second row of each block lies half a
  // sweep later, 50000 microseconds, so times rise from row to row and do not repeat. The final
  // row runs past the last sweep, while last stays at that sweep's own time.
  ASSERT_FALSE(PixelRowTimes(index, {2, 4, 0, 4}, 8, times, last));
  const std::int64_t t0 = 1262304000LL * 1000000 + 200000;
  EXPECT_EQ(times, (std::vector<std::int64_t>{t0, t0 + 50000, t0 + 100000, t0 + 150000, t0 + 200000, t0 + 250000,
                                              t0 + 300000, t0 + 350000}));
  EXPECT_EQ(last, t0 + 300000);
}

TEST(ViewModelTest, PictureCellsAreBlocksOfWholePixels) {
  const std::vector<unsigned char> bytes = RandomRecording(3, 2);
  MemorySource source(bytes);
  RecordingIndex index(source);
  const AmplitudeScale scale(index.Header().header.ampOffset, index.Header().header.ampRes);
  const ViewLayout frame = LayOutView(600, 400);
  ViewGrid grid;
  ASSERT_FALSE(FoldExact(index, scale, {0, 2, 0, 3}, frame.plotWidth, frame.plotHeight, false, grid));
  // The plot shrinks to whole blocks: three columns of equal width, two rows of equal height.
  const ViewLayout layout = FitLayoutToGrid(frame, grid);
  EXPECT_EQ(layout.plotWidth, frame.plotWidth / 3 * 3);
  EXPECT_EQ(layout.plotHeight, frame.plotHeight / 2 * 2);
  ViewLabels labels{"x.vlk", index.Header().header, 2, Reduction::Max};
  std::vector<std::int64_t> times;
  std::int64_t last = 0;
  ASSERT_FALSE(PixelRowTimes(index, grid.rect, grid.rows, times, last));
  const IndexedImage image = DrawView(layout, grid, scale, {-110, -10}, Colormap::Gray, labels, times, last);
  ASSERT_EQ(image.width, 600u);
  ASSERT_EQ(image.height, 400u);
  for (std::uint32_t y = 0; y < layout.plotHeight; ++y) {
    for (std::uint32_t x = 0; x < layout.plotWidth; ++x) {
      // The division gives a valid cell only because the plot was cut to whole blocks. A plot 500
      // pixels wide with three columns would have blocks of 166, and pixel 498 would land in a
      // fourth column.
      const std::uint32_t r = y / (layout.plotHeight / 2), c = x / (layout.plotWidth / 3);
      ASSERT_EQ(image.At(static_cast<std::uint32_t>(layout.plotLeft) + x, static_cast<std::uint32_t>(layout.plotTop) + y),
                LevelOf(grid.Value(scale, Reduction::Max, r, c), -110, -10));
    }
  }
}

// A window too narrow for the title: it ends in "..." inside the picture, never at its edge.
TEST(ViewModelTest, ATitleWiderThanTheWindowEndsInsideIt) {
  const std::vector<unsigned char> bytes = RandomRecording(64, 50);
  MemorySource source(bytes);
  RecordingIndex index(source);
  const AmplitudeScale scale(index.Header().header.ampOffset, index.Header().header.ampRes);
  for (const std::uint32_t width : {260u, 400u, 1200u}) {
    SCOPED_TRACE(width);
    const ViewLayout frame = LayOutView(width, 300);
    ViewGrid grid;
    ASSERT_FALSE(FoldExact(index, scale, {0, 50, 0, 64}, frame.plotWidth, frame.plotHeight, false, grid));
    const ViewLayout layout = FitLayoutToGrid(frame, grid);
    ViewLabels labels{"a-rather-long-recording-name-of-a-station.vlk", index.Header().header, 50, Reduction::Max};
    std::vector<std::int64_t> times;
    std::int64_t last = 0;
    ASSERT_FALSE(PixelRowTimes(index, grid.rect, grid.rows, times, last));
    const IndexedImage image = DrawView(layout, grid, scale, {-110, -10}, Colormap::Gray, labels, times, last);
    // The title's rows: nothing drawn in the right-hand margin.
    const std::uint32_t margin = 8;
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(layout.plotTop) / 2; ++y) {
      // The top left corner serves as the background, so the test does not depend on which palette
      // index that is.
      for (std::uint32_t x = image.width - margin; x < image.width; ++x) ASSERT_EQ(image.At(x, y), image.At(0, 0)) << x << "," << y;
    }
  }
}

// A window too small for the picture's margins (the plot kept at a pixel past the picture's edge):
// everything is drawn inside the picture, and the colours of cells only on the plot and the colour bar.
TEST(ViewModelTest, ATinyViewIsDrawnInsideItsPicture) {
  const std::vector<unsigned char> bytes = RandomRecording(64, 50);
  MemorySource source(bytes);
  RecordingIndex index(source);
  const AmplitudeScale scale(index.Header().header.ampOffset, index.Header().header.ampRes);
  const struct {
    std::uint32_t width, height;
    bool sidePlots;
  } cases[] = {{600, 60, false}, {500, 60, true}, {100, 400, false}, {60, 600, true}, {1, 1, false}, {250, 120, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.sidePlots ? " with side plots" : ""));
    const ViewLayout frame = LayOutView(c.width, c.height, c.sidePlots);
    ViewGrid grid;
    ASSERT_FALSE(FoldExact(index, scale, {0, 50, 0, 64}, frame.plotWidth, frame.plotHeight, false, grid));
    const ViewLayout layout = FitLayoutToGrid(frame, grid);
    ViewLabels labels{"tiny.vlk", index.Header().header, 50, Reduction::Max};
    std::vector<std::int64_t> times;
    std::int64_t last = 0;
    ASSERT_FALSE(PixelRowTimes(index, grid.rect, grid.rows, times, last));
    IndexedImage image = DrawView(layout, grid, scale, {-110, -10}, Colormap::Gray, labels, times, last);
    DrawSidePlots(image, layout, grid, scale, Reduction::Max, {-110, -10}, 0, 0);
    const std::vector<Marker> markers{{10, 10}, {40, 60}};
    std::vector<MarkerRow> rows;
    ASSERT_FALSE(MarkerTable(index, markers, rows));
    DrawMarkers(image, layout, grid.rect, markers, rows);
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    ASSERT_EQ(image.pixels.size(), std::size_t{c.width} * c.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
      for (std::uint32_t x = 0; x < image.width; ++x) {
        if (image.At(x, y) >= kPaper) continue;
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        const bool onBar = px >= layout.barLeft && px < layout.barLeft + layout.barWidth && py >= layout.plotTop &&
                           py < layout.plotTop + static_cast<int>(layout.plotHeight);
        ASSERT_TRUE(layout.InPlot(px, py) || onBar) << "a cell's colour at " << x << "," << y;
      }
    }
  }
  // The least size a window keeps gives the plot its pixels, with the side plots or without.
  const auto [width, height] = MinimumViewSize(64);
  for (const bool sidePlots : {true, false}) {
    const ViewLayout layout = LayOutView(width, height, sidePlots);
    EXPECT_GE(layout.plotWidth, 64u);
    EXPECT_GE(layout.plotHeight, 64u);
    EXPECT_LE(layout.barLeft + layout.barWidth, static_cast<int>(width));
  }
  EXPECT_EQ(LayOutView(width, height, true).plotWidth, 64u);
}

}  // namespace
}  // namespace vlk::render

namespace vlk::render {
namespace {

// A dragged rectangle becomes whole sweeps and bins: every item a pixel of it shows, none other;
// drawn back, it covers exactly the pixels that show those items.
TEST(Selection, SnapsToWholeSweepsAndBins) {
  struct Case {
    const char* name;
    ViewRect view;
    std::uint32_t width, height;
    int x0, y0, x1, y1;
    ViewRect items;
  } cases[] = {
      {"many items per pixel", {1000, 10000, 100, 1000}, 100, 100, 10, 20, 19, 29, {3000, 1000, 200, 100}},
      {"corners in any order", {1000, 10000, 100, 1000}, 100, 100, 19, 29, 10, 20, {3000, 1000, 200, 100}},
      {"uneven shares", {0, 10, 0, 10}, 3, 3, 0, 1, 0, 2, {3, 7, 0, 3}},
      {"blocks of pixels", {5, 4, 7, 3}, 30, 40, 9, 10, 10, 19, {6, 1, 7, 2}},
      {"a click: one pixel", {0, 7, 0, 5}, 5, 7, 2, 3, 2, 3, {3, 1, 2, 1}},
      {"off the plot", {0, 100, 0, 50}, 50, 100, -5, -3, 400, 700, {0, 100, 0, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewRect items = ItemsOfPixels(c.view, c.width, c.height, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(items, c.items);
    const PixelBox box = PixelsOfItems(c.view, c.width, c.height, items);
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_EQ(ItemsOfPixels(c.view, c.width, c.height, box.left, box.top, box.right - 1, box.bottom - 1), items);
    // Each pixel just outside the box shows none of the items.
    if (box.left > 0) {
      EXPECT_LT(ItemsOfPixels(c.view, c.width, c.height, box.left - 1, box.top, box.left - 1, box.top).firstBin + 0u,
                items.firstBin);
    }
    if (box.bottom < static_cast<int>(c.height)) {
      EXPECT_GE(ItemsOfPixels(c.view, c.width, c.height, box.left, box.bottom, box.left, box.bottom).firstSweep,
                items.firstSweep + items.sweeps);
    }
  }
  EXPECT_TRUE(PixelsOfItems({0, 10, 0, 10}, 5, 5, {20, 3, 0, 10}).IsEmpty());
}


TEST(MarkerTest, TableAsTheCsvWritesItAgainstMarkerOne) {
  const std::vector<unsigned char> bytes = gen::WorkedRecording();
  MemorySource source(bytes);
  RecordingIndex index(source);
  struct Row {
    const char* time;
    std::uint64_t hz;
    const char* amplitude;
    const char* dt;
    const char* df;
    const char* da;
  };
  struct Case {
    std::vector<Marker> markers;
    std::vector<Row> rows;
  };
  // Differences are this marker minus marker 1, as signed text: 1.999999 - 0.123456 gives
  // "+1.876543". Marker 1's own row leaves them empty. A zero time still has its sign and six
  // decimals, while a zero frequency or amplitude is a plain "0".
  const Case cases[] = {
      {{{0, 0}, {1, 2}, {0, 2}, {1, 1}},
       {{"2010-01-01T00:00:00.123456Z", 2400000000, "-110", "", "", ""},
        {"2010-01-01T00:00:01.999999Z", 2401000000, "-109.7000", "+1.876543", "+1000000", "+0.3"},
        {"2010-01-01T00:00:00.123456Z", 2401000000, "-84.5", "+0.000000", "+1000000", "+25.5"},
        {"2010-01-01T00:00:01.999999Z", 2400500000, "-109.8000", "+1.876543", "+500000", "+0.2"}}},
      // Marker 1 later, higher and stronger: the differences are negative; a marker on marker 1's cell is zero.
      {{{1, 2}, {0, 0}, {1, 2}},
       {{"2010-01-01T00:00:01.999999Z", 2401000000, "-109.7000", "", "", ""},
        {"2010-01-01T00:00:00.123456Z", 2400000000, "-110", "-1.876543", "-1000000", "-0.3"},
        {"2010-01-01T00:00:01.999999Z", 2401000000, "-109.7000", "+0.000000", "0", "0"}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.markers.size() << " markers");
    std::vector<MarkerRow> rows;
    ASSERT_FALSE(MarkerTable(index, c.markers, rows));
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(rows[i].number, i + 1);
      EXPECT_EQ(rows[i].time, c.rows[i].time);
      EXPECT_EQ(rows[i].frequencyHz, c.rows[i].hz);
      EXPECT_EQ(rows[i].amplitude, c.rows[i].amplitude);
      EXPECT_EQ(rows[i].deltaSeconds, c.rows[i].dt);
      EXPECT_EQ(rows[i].deltaHz, c.rows[i].df);
      EXPECT_EQ(rows[i].deltaAmplitude, c.rows[i].da);
    }
  }
  // A marker past the recording is a read error, and no table.
  std::vector<MarkerRow> rows;
  // The first marker can be read and only the second fails, so the empty table shows that no
  // partial rows are left behind.
  EXPECT_TRUE(MarkerTable(index, {{0, 0}, {2, 0}}, rows));
  EXPECT_TRUE(rows.empty());
}

TEST(MarkerTest, EightAtMostAndANinthRefused) {
  std::vector<Marker> markers;
  for (std::uint32_t i = 0; i < kMaxMarkers; ++i) EXPECT_TRUE(AddMarker(markers, {i, i}));
  EXPECT_FALSE(AddMarker(markers, {99, 99}));
  ASSERT_EQ(markers.size(), kMaxMarkers);
  // The last marker is still the eighth, so the refused one replaced nothing.
  EXPECT_EQ(markers.back(), (Marker{7, 7}));
}

TEST(MarkerTest, DrawnAndFoundOnTheirCellAtEveryZoom) {
  // 10 x 10 cells on 100 x 100 pixels: sweep 3, bin 5 covers x 50..59, y 30..39, its middle (54, 34).
  const ViewRect close{0, 10, 0, 10};
  // A marker is given as sweep then bin, but its pixel comes back as x then y, so the order is
  // reversed.
  EXPECT_EQ(MarkerPixel(close, 100, 100, {3, 5}), (std::pair{54, 34}));
  // 1000 sweeps on 100 rows: sweep 500 is in row 50; zoomed in on it, in the middle of its block.
  EXPECT_EQ(MarkerPixel({0, 1000, 0, 10}, 100, 100, {500, 5}), (std::pair{54, 50}));
  EXPECT_EQ(MarkerPixel({495, 10, 0, 10}, 100, 100, {500, 5}), (std::pair{54, 54}));
  EXPECT_FALSE(MarkerPixel({0, 10, 0, 10}, 100, 100, {10, 5}));  // a later sweep
  EXPECT_FALSE(MarkerPixel({0, 10, 6, 4}, 100, 100, {3, 5}));    // a lower bin

  // The first two markers are drawn at (54, 34) and (64, 34), ten pixels apart. The third is on
  // sweep 20, outside the view, and has no pixel.
  const std::vector<Marker> markers{{3, 5}, {3, 6}, {20, 0}};
  struct Case {
    int x, y;
    std::optional<std::size_t> found;
  };
  const Case cases[] = {
      {54, 34, 0}, {48, 28, 0},           // on it, and 6 pixels away across and down
      {47, 34, std::nullopt},             // 7 pixels away
      {60, 34, 1}, {58, 34, 0}, {60, 40, 1},  // the nearer of two neighbours
      {54, 60, std::nullopt},             // nowhere near; the marker out of view is never found
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(MarkerNear(markers, close, 100, 100, c.x, c.y, 6), c.found);
  }
}

}  // namespace
}  // namespace vlk::render

namespace vlk::render {
namespace {

// Where a picture's plot area begins: the corner inside the black outline whose top edge runs
// width + 2 pixels along row top - 1 (text never draws such a run), searched from x = from on.
int PlotLeftIn(const test::DecodedPng& png, int top, std::uint32_t width, int from) {
  const Rgb black = MakePalette(Colormap::Viridis)[kBlack];
  for (int x = std::max(from, 1); x + static_cast<int>(width) + 1 <= static_cast<int>(png.width); ++x) {
    bool run = true;
    for (int k = -1; k <= static_cast<int>(width) && run; ++k) {
      run = png.At(static_cast<std::uint32_t>(x + k), static_cast<std::uint32_t>(top - 1)) == black;
    }
    if (run) return x;
  }
  return -1;
}

// The screen is the export: the viewer's window drawing a view (an exact fold at the plot's size,
// as the window folds one it can read at once) and the picture its Ctrl+S writes of the same view
// at that plot size (a window by index through RenderWaterfall, as vlk2png draws) show the same
// pixels of the plot, the same time ticks and labels left of it, the same frequency ticks and
// labels below it (below the spectrum when the side plots are on) and the same colour bar, each
// where the one drawer puts it beside the plot. Only the title and the layout's margins differ.
TEST(ViewModelTest, TheScreenIsItsExportedPicture) {
  const std::vector<unsigned char> bytes = RandomRecording(300, 3000);
  MemorySource source(bytes);
  RecordingIndex index(source);
  const RecordingHeader& header = index.Header().header;
  const AmplitudeScale scale(header.ampOffset, header.ampRes);
  const struct Case {
    const char* name;
    ViewRect rect;
    std::uint32_t plotWidth, plotHeight;
    Reduction reduction;
    bool sidePlots;
  } cases[] = {
      {"the whole recording", {0, 3000, 0, 300}, 900, 600, Reduction::Max, false},
      {"zoomed, mean", {1000, 1500, 60, 150}, 700, 500, Reduction::Mean, false},
      {"rows of one and two sweeps", {1312, 750, 0, 300}, 900, 648, Reduction::Max, false},
      {"zoomed, min, side plots", {1000, 1500, 60, 150}, 700, 500, Reduction::Min, true},
      {"few cells as blocks", {100, 40, 10, 30}, 600, 400, Reduction::Max, false},
      {"blocks, mean, side plots", {2990, 10, 297, 3}, 300, 200, Reduction::Mean, true},
  };
  const FontMetrics text = Metrics(FontStyle::Regular);
  const FontMetrics bold = Metrics(FontStyle::Bold);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The screen: a window whose plot area is the size asked, drawn as the window draws it.
    const ViewLayout roomy = LayOutView(4096, 4096, c.sidePlots);
    const ViewLayout frame =
        LayOutView(4096 - roomy.plotWidth + c.plotWidth, 4096 - roomy.plotHeight + c.plotHeight, c.sidePlots);
    ASSERT_EQ(frame.plotWidth, c.plotWidth);
    ASSERT_EQ(frame.plotHeight, c.plotHeight);
    ViewGrid grid;
    ASSERT_FALSE(FoldExact(index, scale, c.rect, frame.plotWidth, frame.plotHeight, c.reduction == Reduction::Mean, grid));
    const ViewLayout layout = FitLayoutToGrid(frame, grid);
    std::vector<std::int64_t> times;
    std::int64_t last = 0;
    ASSERT_FALSE(PixelRowTimes(index, grid.rect, grid.rows, times, last));
    const AmplitudeRange range = DefaultViewRange(grid, scale, c.reduction);
    const ViewLabels labels{"screen.vlk", header, index.SweepCount(), c.reduction};
    const IndexedImage screen = DrawView(layout, grid, scale, range, Colormap::Viridis, labels, times, last);

    // The export: the view as the picture's window, the plot area's size as its size.
    RenderOptions options;
    options.width = c.plotWidth;
    options.height = c.plotHeight;
    options.reduction = c.reduction;
    options.name = "screen.vlk";
    options.window = c.rect;
    options.inputSize = bytes.size();
    options.positions = &source;
    MemorySource stream(bytes);
    std::vector<unsigned char> png;
    const RenderResult result = RenderWaterfall(stream, options, png);
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(result.range.low, range.low);
    EXPECT_EQ(result.range.high, range.high);
    ASSERT_EQ(result.columns, layout.plotWidth);
    ASSERT_EQ(result.rows, layout.plotHeight);
    const test::DecodedPng exported = test::DecodePng(png);
    ASSERT_EQ(exported.width, result.imageWidth);
    const int top = layout.plotTop;
    const int left = PlotLeftIn(exported, top, layout.plotWidth, 0);
    ASSERT_GT(left, kMargin);
    const int right = left + static_cast<int>(layout.plotWidth);
    const int barLeft = PlotLeftIn(exported, top, kBarWidth, right + 1);
    ASSERT_GT(barLeft, right);

    // Each region of the export at (ex, ey) is the screen's at (ex + dx, ey + dy).
    const auto same = [&](const char* what, int x0, int y0, int x1, int y1, int dx, int dy) {
      SCOPED_TRACE(what);
      ASSERT_LE(x1 + dx, static_cast<int>(screen.width));
      ASSERT_LE(x1, static_cast<int>(exported.width));
      std::size_t differing = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const Rgb a = screen.palette[screen.At(static_cast<std::uint32_t>(x + dx), static_cast<std::uint32_t>(y + dy))];
          differing += !(a == exported.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
        }
      }
      EXPECT_EQ(differing, 0u);
    };
    const int dx = layout.plotLeft - left;
    const int bottom = top + static_cast<int>(layout.plotHeight);
    // The plot with its outline and the time labels left of it, from below the captions.
    const int captionBottom = kMargin + bold.lineHeight + 8 + text.ascent + (text.lineHeight - text.ascent) + 1;
    same("the plot and its time axis", kMargin, captionBottom, right + 20, bottom + 1, dx, 0);
    // The frequency ticks, their labels and the caption below the plot (or the spectrum).
    const int side = layout.sideSize > 0 ? layout.sideSize + layout.sideGap : 0;
    const int depth = 1 + kTick + kGap + text.ascent + text.lineHeight + 4 + text.lineHeight - text.ascent;
    same("the frequency axis", kMargin, bottom + 1, right + 20, bottom + depth, dx, side);
    // The colour bar with its ticks and labels.
    same("the colour bar", barLeft - 1, top - text.ascent, barLeft + kBarWidth + 1 + kTick + kGap + 40,
         bottom + text.ascent, layout.barLeft - barLeft, 0);
  }
}

}  // namespace
}  // namespace vlk::render
