#include "render/waterfall.h"

#include <algorithm>
#include <cmath>

#include "conversion/sweep_reader.h"
#include "conversion/time_segments.h"
#include "render/png_encoder.h"
#include "render/recording_scan.h"
#include "render/time_layout.h"

namespace vlk::render {

AmplitudeRange AutomaticRange(const Waterfall& grid, double lowPercentile, double highPercentile) {
  const auto [low, high] = Percentiles(grid, lowPercentile, highPercentile);
  if (std::isnan(low)) return {};
  AmplitudeRange range{low, high};
  if (!(range.high > range.low)) {
    // One amplitude only: it takes the middle colour.
    range.low -= 0.5;
    range.high += 0.5;
  }
  return range;
}

namespace {

// The segments of the window of sweeps [first, first + count) a scan folded,
// from their stamps read by position; none where the recording cannot be
// read so or has too many breaks.
std::optional<WindowSegments> SegmentsOfWindow(RandomAccessSource& positions, const RecordingScan& scan,
                                               std::uint64_t first, std::uint64_t count) {
  RecordingIndex index(positions);
  if (index.Header().error || count == 0) return std::nullopt;
  const std::uint64_t end = first + count;
  TimeSegmentBuilder builder;
  // A piece at a time, to give up on a hostile clock before its breaks fill memory.
  while (builder.Sweeps() < std::min(end, index.SweepCount())) {
    if (AddStampsAt(index, builder, std::min(builder.Sweeps() + kStampPiece, end))) return std::nullopt;
    if (builder.Summary().breaks > kMostBreaks) return std::nullopt;
  }
  if (builder.Sweeps() < end) {
    // The window ends with the cut last sweep the scan folded.
    if (builder.Sweeps() + 1 != end || index.CutBytes() == 0) return std::nullopt;
    std::vector<unsigned char> buffer(index.RecordSize());
    Sweep cut;
    if (index.ReadCutSweep(buffer, cut)) return std::nullopt;
    builder.Add(cut.time);
  }
  return SegmentsInWindow(builder.Segments(), first, count, scan.waterfall.firstTime, scan.waterfall.lastTime);
}

// The grid of rows by time: each segment of the layout folded as a window of
// its own into its rows, the rows of a band between two without data. False
// where a segment's fold does not give the rows laid out (the recording
// changed in between).
bool FoldSegments(ByteSource& source, const ScanOptions& options, const RecordingScan& whole,
                  const TimeLayout& layout, std::uint64_t firstSweep, RecordingScan& folded) {
  const Waterfall& grid = whole.waterfall;
  const std::uint32_t bandRows = layout.BandRows();
  Waterfall rows = NoRowsLike(grid);
  folded = RecordingScan{};
  for (std::size_t i = 0; i < layout.segments.size(); ++i) {
    const SegmentRows& s = layout.segments[i];
    ScanOptions part = options;
    part.band.reset();
    part.span.reset();
    part.windowSweeps.reset();
    part.window = RecordingWindow{firstSweep + s.segment.firstSweep, s.segment.sweepCount, whole.firstBin, grid.bins};
    part.height = s.rows;
    RecordingScan scan = ScanRecording(source, part);
    if (scan.error) {
      folded = std::move(scan);
      return true;
    }
    const Waterfall& g = scan.waterfall;
    if (g.rows != s.rows || g.columns != grid.columns || g.sweeps != s.segment.sweepCount) return false;
    AppendSegmentRows(rows, g);
    // A band: rows no sweep reached.
    if (i + 1 < layout.segments.size()) AppendBandRows(rows, bandRows, layout.bands[i].at.afterUs);
    folded.cutBytes = scan.cutBytes;
    folded.lastSweepCut = scan.lastSweepCut;
    folded.shrank = folded.shrank || scan.shrank;
  }
  folded.header = whole.header;
  folded.bytesRead = whole.bytesRead;
  folded.scale = whole.scale;
  folded.firstBin = whole.firstBin;
  folded.steps = whole.steps;
  folded.waterfall = std::move(rows);
  return true;
}

}  // namespace

RenderResult RenderWaterfall(ByteSource& source, const RenderOptions& options, std::vector<unsigned char>& png) {
  ScanOptions scanOptions;
  scanOptions.reduction = options.reduction;
  scanOptions.width = std::clamp<std::uint32_t>(options.width, 1, kMaxSide);
  scanOptions.height = std::clamp<std::uint32_t>(options.height, 1, kMaxSide);
  scanOptions.inputSize = options.inputSize;
  scanOptions.band = options.band;
  scanOptions.span = options.span;
  scanOptions.window = options.window;
  scanOptions.windowSweeps = options.windowSweeps;
  scanOptions.positions = options.positions;
  scanOptions.keepGoing = options.keepGoing;
  RecordingScan scan = ScanRecording(source, scanOptions);

  RenderResult result;
  result.header = scan.header;
  result.bytesRead = scan.bytesRead;
  if ((result.error = scan.error)) return result;

  // Rows by time where the sweeps drawn have breaks: the stamps are read again
  // by position only where those the fold saw pass may hold one (or the window
  // leaves out sweeps whose intervals set the gap threshold). A span is drawn
  // so as the window of its sweeps when they follow each other (a clock that
  // went back into it mixes them with others: by index).
  std::optional<TimeLayout> time;
  std::optional<std::uint64_t> firstSweep = options.window ? options.window->firstSweep : 0;
  if (options.span) firstSweep = scan.consecutiveFrom;
  const bool wholeRecording =
      !options.span && (!options.window || (firstSweep == 0 && scan.waterfall.sweeps < options.window->sweeps));
  if (options.rowsByTime && options.positions && firstSweep && scan.waterfall.rows > 1 &&
      (scan.steps.MayBreak() || !wholeRecording)) {
    const std::optional<WindowSegments> window =
        SegmentsOfWindow(*options.positions, scan, *firstSweep, scan.waterfall.sweeps);
    if (window && !window->breaks.empty()) {
      TimeLayout layout = LayoutTime(*window, static_cast<int>(scanOptions.height), options.blocks);
      RecordingScan byTime;
      if (layout.segments.size() > 1 && FoldSegments(source, scanOptions, scan, layout, *firstSweep, byTime)) {
        if ((result.error = byTime.error)) {
          result.bytesRead = byTime.bytesRead;
          return result;
        }
        scan = std::move(byTime);
        time = std::move(layout);
      }
    }
  }

  const Waterfall& grid = scan.waterfall;
  result.bins = grid.bins;
  result.sweeps = grid.sweeps;
  result.cutBytes = scan.cutBytes;
  result.inputShrank = scan.shrank;
  CellBlock block = options.blocks ? BlockToFill(grid, scanOptions.width, scanOptions.height) : CellBlock{};
  if (time) block.height = time->rowHeight;
  result.columns = grid.rows > 0 ? grid.columns * block.width : 0;
  result.rows = grid.columns > 0 ? grid.rows * block.height : 0;
  result.range = options.range ? *options.range
                               : AutomaticRange(grid, options.lowPercentile, options.highPercentile);

  IndexedImage image;
  if (options.labels) {
    const RecordingHeader& h = scan.header.header;
    ImageLabels labels;
    labels.name = options.name;
    labels.startHz = static_cast<double>(h.ColumnFrequency(scan.firstBin));
    labels.stepHz = h.frequencyResHz;
    labels.reduction = options.reduction;
    labels.lastSweepCut = scan.lastSweepCut;
    labels.time = time ? &*time : nullptr;
    image = LabelledImage(grid, result.range, options.colormap, labels, block, &result.timeTicks);
  } else {
    image = PlotImage(grid, result.range, options.colormap, block);
  }
  result.time = std::move(time);
  result.imageWidth = image.width;
  result.imageHeight = image.height;
  const std::size_t before = png.size();
  if ((result.error = EncodePng(image, png))) png.resize(before);
  return result;
}

}  // namespace vlk::render
