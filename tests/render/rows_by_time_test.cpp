// Rows by time in the picture files: over the gap corpus every sweep is drawn
// in its segment's rows where its time puts it, each break a band of the
// no-data colour with its label, and no two time labels overlap; a picture
// without a break is the one drawn by index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/memory_stream.h"
#include "conversion/time_segments.h"
#include "render/label_text.h"
#include "render/recording_scan.h"
#include "render/view_image.h"
#include "render/view_model.h"
#include "render/waterfall.h"
#include "tests/support/gap_corpus.h"
#include "tests/support/decoded_png.h"
#include "tests/support/test_support.h"

namespace vlk::render {
namespace {

using namespace vlk::test::gaps;
using test::DecodedPng;

constexpr std::uint32_t kBins = 8;
constexpr std::uint8_t kBurst = 230;

// A recording of the stamps: a floor of raw 40..59, and raw kBurst in every bin of sweep `burst`.
std::vector<unsigned char> RecordingOf(const std::vector<std::int64_t>& times, std::uint64_t burst = UINT64_MAX) {
  RecordingHeader h = test::WorkedHeader();
  h.binCount = kBins;
  test::RecordingBuilder builder(h);
  for (std::uint64_t s = 0; s < times.size(); ++s) {
    std::vector<std::uint8_t> raw(kBins);
    for (std::uint32_t b = 0; b < kBins; ++b) {
      raw[b] = s == burst ? kBurst : static_cast<std::uint8_t>(40 + (b * 7 + s) % 20);
    }
    builder.Sweep(static_cast<std::uint32_t>(times[s] / kSecond), static_cast<std::uint32_t>(times[s] % kSecond), raw);
  }
  return builder.Bytes();
}

struct Drawn {
  RenderResult result;
  DecodedPng png;
};

// Draws a recording read by position, as vlk2png draws a file.
Drawn Draw(const std::vector<unsigned char>& recording, RenderOptions options) {
  MemorySource source(recording), positions(recording);
  options.inputSize = recording.size();
  options.positions = &positions;
  std::vector<unsigned char> png;
  Drawn d;
  d.result = RenderWaterfall(source, options, png);
  if (d.result.Succeeded()) d.png = test::DecodePng(png);
  return d;
}

RenderOptions PlotOnly(std::uint32_t height) {
  RenderOptions options;
  options.width = kBins;
  options.height = height;
  options.labels = false;
  options.blocks = true;
  // The automatic range: its top is the burst's, the highest value shown.
  return options;
}

const Rgb kTop = MakePalette(Colormap::Viridis)[kLevels - 1];
const Rgb kEmpty = MakePalette(Colormap::Viridis)[kNoData];

// The sweeps each segment is probed at: its first, middle and last.
std::vector<std::uint64_t> Probes(const TimeSegments& segments) {
  std::vector<std::uint64_t> probes;
  for (std::size_t i = 0; i < segments.SegmentCount(); ++i) {
    if (i == 3 && segments.SegmentCount() > 4) i = segments.SegmentCount() - 1;  // the first three and the last
    const TimeSegment s = segments.Segment(i);
    for (const std::uint64_t k : {std::uint64_t{0}, s.sweepCount / 2, s.sweepCount - 1}) {
      probes.push_back(s.firstSweep + k);
    }
  }
  probes.erase(std::unique(probes.begin(), probes.end()), probes.end());
  return probes;
}

TEST(RowsByTime, EverySweepInItsSegmentsRowsAndBandsBetween) {
  for (const CorpusCase& c : Corpus()) {
    SCOPED_TRACE(c.what);
    const std::vector<std::int64_t>& times = c.stamps.Times();
    const TimeSegments segments = SegmentsOf(times);
    const double median = static_cast<double>(segments.MedianIntervalUs().value_or(0));
    for (const std::uint32_t height : {60u, 400u, 997u}) {
      SCOPED_TRACE(::testing::Message() << "height " << height);
      for (const std::uint64_t probe : Probes(segments)) {
        SCOPED_TRACE(::testing::Message() << "sweep " << probe);
        const Drawn d = Draw(RecordingOf(times, probe), PlotOnly(height));
        ASSERT_TRUE(d.result.Succeeded());
        ASSERT_EQ(d.result.sweeps, times.size());
        if (c.breaks == 0 || d.result.rows <= 1) {
          EXPECT_FALSE(d.result.time) << "no break, rows by index";
          continue;
        }
        ASSERT_TRUE(d.result.time);
        const TimeLayout& layout = *d.result.time;
        ASSERT_EQ(d.png.height, static_cast<std::uint32_t>(layout.height));
        // Every band all of the no-data colour, and no sweep's colour.
        for (const BreakBand& b : layout.bands) {
          for (int y = b.top; y < b.top + layout.bandHeight; ++y) {
            for (std::uint32_t x = 0; x < d.png.width; ++x) {
              ASSERT_EQ(d.png.At(x, static_cast<std::uint32_t>(y)), kEmpty);
            }
          }
        }
        if (height == 400 && c.breaks <= 3) {
          ASSERT_EQ(layout.bands.size(), c.breaks);
        }
        // The burst's rows: one row of its segment, within a row of the line through the segment's time.
        std::vector<int> burst;
        for (std::uint32_t y = 0; y < d.png.height; ++y) {
          if (d.png.At(0, y) == kTop) burst.push_back(static_cast<int>(y));
        }
        ASSERT_FALSE(burst.empty());
        const int rowHeight = static_cast<int>(layout.rowHeight);
        ASSERT_EQ(static_cast<int>(burst.size()), rowHeight);
        const SegmentRows& s = layout.segments[layout.SegmentOf(probe)];
        const int row = (burst.front() - s.top) / rowHeight;
        ASSERT_GE(row, 0);
        ASSERT_LT(row, static_cast<int>(s.rows));
        const bool allShown = layout.bands.size() == c.breaks;
        const double span = static_cast<double>(s.segment.lastUs - s.segment.firstUs) + median;
        const double linear = allShown && median > 0
                                  ? static_cast<double>(times[probe] - s.segment.firstUs) / span * s.rows
                                  : static_cast<double>(probe - s.segment.firstSweep) * s.rows /
                                        static_cast<double>(s.segment.sweepCount);
        EXPECT_LE(std::abs(row - linear), 1.0);
      }
    }
  }
}

void ExpectLabelsApart(const RenderResult& r) {
  const int plotHeight = static_cast<int>(r.rows);
  for (std::size_t i = 0; i < r.timeTicks.ticks.size(); ++i) {
    const Tick& a = r.timeTicks.ticks[i];
    ASSERT_GE(a.position, 0);
    ASSERT_LT(a.position, plotHeight);
    const LabelSpan sa = TimeLabelSpan(a, plotHeight);
    for (std::size_t j = i + 1; j < r.timeTicks.ticks.size(); ++j) {
      const LabelSpan sb = TimeLabelSpan(r.timeTicks.ticks[j], plotHeight);
      ASSERT_FALSE(sa.top < sb.bottom && sb.top < sa.bottom)
          << "\"" << a.label << "\" and \"" << r.timeTicks.ticks[j].label << "\"";
    }
  }
}

// The labels drawn, at every size: apart from each other, and each break
// labelled unless another band's label is within a line of it.
TEST(RowsByTime, LabelsNeverOverlapAndSayTheBreaks) {
  const int line = Metrics(FontStyle::Regular).lineHeight;
  for (const CorpusCase& c : Corpus()) {
    SCOPED_TRACE(c.what);
    const std::vector<unsigned char> recording = RecordingOf(c.stamps.Times());
    for (std::uint32_t height = 1; height <= 1300; height += height < 60 ? 7 : 113) {
      SCOPED_TRACE(::testing::Message() << "height " << height);
      RenderOptions options;
      options.width = 64;
      options.height = height;
      const Drawn d = Draw(recording, options);
      ASSERT_TRUE(d.result.Succeeded());
      ExpectLabelsApart(d.result);
      if (!d.result.time) continue;
      for (const BreakBand& b : d.result.time->bands) {
        bool labelled = false, crowded = false;
        for (const Tick& t : d.result.timeTicks.ticks) labelled |= t.label == b.label;
        for (const BreakBand& other : d.result.time->bands) {
          crowded |= &other != &b && std::abs(other.top - b.top) < line;
        }
        if (!crowded) {
          EXPECT_TRUE(labelled) << b.label;
        }
      }
    }
  }
}

// The recording: two of 1000 sweeps an hour apart, joined. The hour
// shows as a band and its label; the labels either side of it stand apart.
TEST(RowsByTime, TwoRecordingsJoinedShowTheHourBetween) {
  const std::vector<std::int64_t> times =
      Stamps().Run(1000, kMs100).Jump(3600 * kSecond - 1000 * kMs100).Run(1000, kMs100).Times();
  RenderOptions options;
  options.width = 256;
  options.height = 800;
  const Drawn d = Draw(RecordingOf(times), options);
  ASSERT_TRUE(d.result.Succeeded());
  ASSERT_TRUE(d.result.time);
  ASSERT_EQ(d.result.time->bands.size(), 1u);
  EXPECT_EQ(d.result.time->bands[0].label, "+58 min 20 s");
  EXPECT_EQ(d.result.rows, 800u);
  ExpectLabelsApart(d.result);
  std::vector<std::string> labels;
  for (const Tick& t : d.result.timeTicks.ticks) labels.push_back(t.label);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "+58 min 20 s"), labels.end());
  EXPECT_NE(std::find_if(labels.begin(), labels.end(), [](const std::string& l) { return l.starts_with("01:00"); }),
            labels.end());
}

// A window or a span shows the breaks among its sweeps; the picture of sweeps
// without one (a window that ends before it) is byte for byte the one drawn by index.
TEST(RowsByTime, AWindowDrawsTheBreaksInsideIt) {
  const std::vector<std::int64_t> times = Stamps().Run(500, kMs100).Jump(600 * kSecond).Run(500, kMs100).Times();
  const std::vector<unsigned char> recording = RecordingOf(times);
  RenderOptions across;
  across.window = RecordingWindow{300, 400, 2, 5};
  const Drawn d = Draw(recording, across);
  ASSERT_TRUE(d.result.Succeeded());
  ASSERT_TRUE(d.result.time);
  ASSERT_EQ(d.result.time->bands.size(), 1u);
  EXPECT_EQ(d.result.time->bands[0].at.sweep, 200u) << "counted from the window's first sweep";
  EXPECT_EQ(d.result.bins, 5u);

  // A span across it, as --from and --to give: the picture of the window of its sweeps.
  for (const bool counted : {true, false}) {
    RenderOptions span;
    span.span = vlk::TimeSpan{times[300], times[700]};
    if (counted) span.windowSweeps = 400;
    const Drawn spanned = Draw(recording, span);
    ASSERT_TRUE(spanned.result.time);
    RenderOptions window;
    window.window = RecordingWindow{300, 400, 0, kBins};
    EXPECT_EQ(spanned.png.pixels, Draw(recording, window).png.pixels);
  }

  RenderOptions before;
  before.window = RecordingWindow{0, 500, 0, kBins};
  const Drawn inside = Draw(recording, before);
  ASSERT_TRUE(inside.result.Succeeded());
  EXPECT_FALSE(inside.result.time);
  // The same sweeps as a recording of their own, drawn by index.
  std::vector<std::int64_t> first(times.begin(), times.begin() + 500);
  RenderOptions whole;
  const Drawn alone = Draw(RecordingOf(first), whole);
  EXPECT_EQ(inside.png.pixels, alone.png.pixels);
}

// What the fold notes as stamps pass says "may break" for every run with a
// break, and the same for a run cut into parts on threads and joined.
TEST(StampSteps, MayBreakWheneverThereIsABreakAndJoinsAsOnePass) {
  std::vector<CorpusCase> corpus = Corpus();
  corpus.push_back(
      {"a gap just over the threshold", Stamps().Run(100, kMs100).Jump(4 * kMs100 + 1).Run(100, kMs100), 1});
  corpus.push_back({"jitter under it", Stamps().Run(100, kMs100).Run(100, kMs100 / 5).Run(100, kMs100), 0});
  for (const CorpusCase& c : corpus) {
    SCOPED_TRACE(c.what);
    const std::vector<std::int64_t>& times = c.stamps.Times();
    ASSERT_EQ(SegmentsOf(times).Breaks().size(), c.breaks);
    StampSteps whole;
    for (const std::int64_t t : times) whole.Add(t);
    if (c.breaks > 0) {
      EXPECT_TRUE(whole.MayBreak());
    }
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, times.size() / 3, times.size() - 1, times.size()}) {
      StampSteps first, second;
      for (std::size_t i = 0; i < times.size(); ++i) (i < cut ? first : second).Add(times[i]);
      first.Join(second);
      EXPECT_EQ(first.any, whole.any);
      EXPECT_EQ(first.firstUs, whole.firstUs);
      EXPECT_EQ(first.lastUs, whole.lastUs);
      EXPECT_EQ(first.shortestForwardUs, whole.shortestForwardUs);
      EXPECT_EQ(first.longestForwardUs, whole.longestForwardUs);
      EXPECT_EQ(first.stepBack, whole.stepBack);
    }
  }
  StampSteps steady;
  const Stamps steadyStamps = Stamps().Run(1000, kMs100);  // kept: the loop reads into it
  for (const std::int64_t t : steadyStamps.Times()) steady.Add(t);
  EXPECT_FALSE(steady.MayBreak()) << "a steady recording is not read again";
}

// A clock that only goes back, a step at every sweep: more breaks than any
// plot shows are not kept; the picture is drawn by index, as one segment.
TEST(RowsByTime, AHostileClockIsDrawnByIndex) {
  std::vector<std::int64_t> times;
  for (std::int64_t s = 0; s < 70000; ++s) times.push_back(kStart - s * kMs100);
  const Drawn d = Draw(RecordingOf(times), PlotOnly(300));
  ASSERT_TRUE(d.result.Succeeded());
  EXPECT_FALSE(d.result.time);
  EXPECT_EQ(d.result.rows, 300u);
}

// The viewer's picture by time, each segment folded exactly over its own window and
// joined with the bands' rows, is vlk2png's picture of the same plot pixel for pixel,
// over the gap corpus; each band's pixels show no sweep, the rows either side of it the
// sweeps either side of its break.
TEST(RowsByTime, TheViewersPictureIsTheFilesOverTheGapCorpus) {
  for (const CorpusCase& c : Corpus()) {
    SCOPED_TRACE(c.what);
    const std::vector<unsigned char> recording = RecordingOf(c.stamps.Times());
    const TimeSegments segments = SegmentsOf(c.stamps.Times());
    const ViewLayout frame = LayOutView(500, 420);
    RenderOptions options = PlotOnly(frame.plotHeight);
    options.width = frame.plotWidth;
    options.range = AmplitudeRange{-120, -60};
    const Drawn file = Draw(recording, options);
    ASSERT_TRUE(file.result.Succeeded());

    MemorySource source(recording);
    RecordingIndex index(source);
    const RecordingHeader& h = index.Header().header;
    const AmplitudeScale scale(h.ampOffset, h.ampRes);
    const ViewRect rect{0, index.SweepCount(), 0, kBins};
    const std::vector<std::int64_t>& times = c.stamps.Times();
    const WindowSegments window = SegmentsInWindow(segments, 0, rect.sweeps, times.front(), times.back());
    const TimeLayout time = LayoutTime(window, static_cast<int>(frame.plotHeight), true);
    const bool byTime = time.segments.size() > 1;
    ASSERT_EQ(byTime, file.result.time.has_value());
    ViewGrid grid;
    std::vector<std::int64_t> rowTimes;
    std::int64_t lastTime = 0;
    if (byTime) {
      std::vector<ViewGrid> parts;
      for (const ViewPiece& piece : PiecesOfView(rect, frame.plotHeight, &time)) {
        ViewGrid part;
        ASSERT_FALSE(FoldExact(index, scale, piece.rect, frame.plotWidth, time.segments[parts.size()].rows, false, part));
        parts.push_back(std::move(part));
      }
      grid = JoinSegmentGrids(rect, time, parts);
      ASSERT_FALSE(TimeRowTimes(index, rect, time, rowTimes, lastTime));
    } else {
      ASSERT_FALSE(FoldExact(index, scale, rect, frame.plotWidth, frame.plotHeight, false, grid));
      ASSERT_FALSE(PixelRowTimes(index, rect, grid.rows, rowTimes, lastTime));
    }
    ASSERT_GT(grid.rows, 0u);
    EXPECT_TRUE(grid.exact);
    const ViewLayout fitted = FitLayoutToGrid(frame, grid, byTime ? &time : nullptr);
    ViewLabels labels{"corpus.vlk", h, rect.sweeps, Reduction::Max};
    const IndexedImage view = DrawView(fitted, grid, scale, *options.range, Colormap::Viridis, labels, rowTimes, lastTime,
                                       byTime ? &time : nullptr);
    ASSERT_EQ(file.png.width, fitted.plotWidth);
    ASSERT_EQ(file.png.height, fitted.plotHeight);
    int differing = 0;
    for (std::uint32_t y = 0; y < fitted.plotHeight; ++y) {
      for (std::uint32_t x = 0; x < fitted.plotWidth; ++x) {
        const Rgb a = view.palette[view.At(static_cast<std::uint32_t>(fitted.plotLeft) + x, static_cast<std::uint32_t>(fitted.plotTop) + y)];
        const Rgb b = file.png.At(x, y);
        differing += a.r != b.r || a.g != b.g || a.b != b.b;
      }
    }
    EXPECT_EQ(differing, 0);

    // Pixels to sweeps: none in a band, the sweeps either side of a break either side of its band.
    const std::vector<ViewPiece> pieces = PiecesOfView(rect, fitted.plotHeight, byTime ? &time : nullptr);
    for (const BreakBand& band : time.bands) {
      if (!byTime) break;
      for (int y = band.top; y < band.top + time.bandHeight; ++y) EXPECT_EQ(PieceAtPixel(pieces, y), nullptr);
      const ViewPiece* above = PieceAtPixel(pieces, band.top - 1);
      const ViewPiece* below = PieceAtPixel(pieces, band.top + time.bandHeight);
      ASSERT_TRUE(above != nullptr && below != nullptr);
      EXPECT_EQ(above->rect.firstSweep + above->rect.sweeps, band.at.sweep);
      EXPECT_EQ(below->rect.firstSweep, band.at.sweep);
      EXPECT_EQ(ItemsOfPixel(below->rect.firstSweep, below->rect.sweeps, 0, below->height).first, band.at.sweep);
    }
    EXPECT_NE(PieceAtPixel(pieces, 0), nullptr);
    EXPECT_EQ(PieceAtPixel(pieces, static_cast<int>(fitted.plotHeight)), nullptr);
  }
}

}  // namespace
}  // namespace vlk::render
