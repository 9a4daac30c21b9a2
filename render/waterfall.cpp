#include "render/waterfall.h"

#include <algorithm>
#include <cmath>

#include "render/png_encoder.h"
#include "render/recording_scan.h"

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
  const RecordingScan scan = ScanRecording(source, scanOptions);

  RenderResult result;
  result.header = scan.header;
  result.bytesRead = scan.bytesRead;
  if ((result.error = scan.error)) return result;
  const Waterfall& grid = scan.waterfall;
  result.bins = grid.bins;
  result.sweeps = grid.sweeps;
  result.cutBytes = scan.cutBytes;
  result.inputShrank = scan.shrank;
  const CellBlock block = options.blocks ? BlockToFill(grid, scanOptions.width, scanOptions.height) : CellBlock{};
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
    image = LabelledImage(grid, result.range, options.colormap, labels, block);
  } else {
    image = PlotImage(grid, result.range, options.colormap, block);
  }
  result.imageWidth = image.width;
  result.imageHeight = image.height;
  const std::size_t before = png.size();
  if ((result.error = EncodePng(image, png))) png.resize(before);
  return result;
}

}  // namespace vlk::render
