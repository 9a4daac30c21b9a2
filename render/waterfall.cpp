#include "render/waterfall.h"

#include <algorithm>

#include "render/png_encoder.h"
#include "render/recording_scan.h"

namespace vlk::render {
namespace {

AmplitudeRange AutomaticRange(const RecordingScan& scan, const RenderOptions& options) {
  if (scan.histogram.Total() == 0) return {};
  AmplitudeRange range{scan.scale.Value(scan.histogram.Percentile(options.lowPercentile)),
                       scan.scale.Value(scan.histogram.Percentile(options.highPercentile))};
  if (!(range.high > range.low)) {
    // One amplitude only: it takes the middle colour.
    range.low -= 0.5;
    range.high += 0.5;
  }
  return range;
}

}  // namespace

RenderResult RenderWaterfall(ByteSource& source, const RenderOptions& options, std::vector<unsigned char>& png) {
  ScanOptions scanOptions;
  scanOptions.reduction = options.reduction;
  scanOptions.width = std::clamp<std::uint32_t>(options.width, 1, kMaxSide);
  scanOptions.height = std::clamp<std::uint32_t>(options.height, 1, kMaxSide);
  scanOptions.inputSize = options.inputSize;
  const RecordingScan scan = ScanRecording(source, scanOptions);

  RenderResult result;
  result.header = scan.header;
  result.bytesRead = scan.bytesRead;
  if ((result.error = scan.error)) return result;
  const Waterfall& grid = scan.waterfall;
  result.sweeps = grid.sweeps;
  result.cutBytes = scan.cutBytes;
  result.columns = grid.rows > 0 ? grid.columns : 0;
  result.rows = grid.columns > 0 ? grid.rows : 0;
  result.range = options.range ? *options.range : AutomaticRange(scan, options);

  IndexedImage image;
  if (options.labels) {
    const RecordingHeader& h = scan.header.header;
    ImageLabels labels;
    labels.name = options.name;
    labels.startHz = static_cast<double>(h.frequencyOffsetKHz) * 1000.0;
    labels.stepHz = h.frequencyResHz;
    labels.reduction = options.reduction;
    labels.lastSweepCut = scan.cutBytes > 0;
    image = LabelledImage(grid, result.range, options.colormap, labels);
  } else {
    image = PlotImage(grid, result.range, options.colormap);
  }
  result.imageWidth = image.width;
  result.imageHeight = image.height;
  const std::size_t before = png.size();
  if ((result.error = EncodePng(image, png))) png.resize(before);
  return result;
}

}  // namespace vlk::render
