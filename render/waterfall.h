// Waterfall images of VLK recordings: frequency across, time down, colour for
// amplitude. One streaming pass over the recording, in memory that depends on
// the image's size and never on the recording's length; PNG bytes out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/byte_stream.h"
#include "conversion/recording_format.h"
#include "conversion/recording_window.h"
#include "conversion/sweep_reader.h"
#include "render/palette.h"
#include "render/sweep_grid.h"
#include "render/time_layout.h"
#include "render/waterfall_image.h"

namespace vlk::render {

// The largest plot area a rendering accepts, pixels a side.
inline constexpr std::uint32_t kMaxSide = 8192;

// Everything a rendering takes besides the recording.
struct RenderOptions {
  std::uint32_t width = 1200;   // columns of the plot area at most (1 .. kMaxSide)
  std::uint32_t height = 800;   // rows of the plot area at most (1 .. kMaxSide)
  Reduction reduction = Reduction::Max;  // how cells fold their sweeps and bins
  Colormap colormap = Colormap::Viridis;
  std::optional<AmplitudeRange> range;  // a fixed colour range; else the percentiles below
  double lowPercentile = 1.0;           // automatic range: percentile of the values the pixels show at the bottom
  double highPercentile = 99.99;        // and at the top
  bool blocks = true;                   // fewer bins or sweeps than the plot: each cell a block of whole pixels
  bool labels = true;                   // title, axes and colour bar around the plot area
  std::string name;                     // the recording's name in the title
  std::optional<std::uint64_t> inputSize;  // bytes of the recording, when known before reading
  // The part of the recording drawn (all of it by default): the bins of a band and the sweeps of a
  // span, as a table cuts them (vlk2png's --fmin, --fmax, --from, --to), or a window by index (a view).
  std::optional<FrequencyBand> band;        // the bins whose heading frequency lies in it (WindowOfBand)
  std::optional<vlk::TimeSpan> span;        // the sweeps whose time lies in it
  std::optional<RecordingWindow> window;    // these sweeps and bins, with neither band nor span
  std::optional<std::uint64_t> windowSweeps;  // sweeps in the span, when counted in advance (CountSweepsInSpan)
  RandomAccessSource* positions = nullptr;  // the same recording by position, read through this (ScanOptions)
  KeepGoing keepGoing = {};  // asked between pieces of the pass, from its threads at once; false stops it (ScanOptions)
  bool rowsByTime = true;  // through positions: rows by time where the sweeps drawn have breaks (render/time_layout.h)
};

// What a rendering did.
struct RenderResult {
  std::error_code error;         // the header's refusal, a read error, or a PNG error (PngCategory())
  HeaderRead header;             // the header as read
  std::uint64_t bytesRead = 0;   // bytes taken from the source
  std::uint32_t bins = 0;        // bins drawn (those of the band)
  std::uint64_t sweeps = 0;      // sweeps drawn (a cut last one with bins included)
  std::uint64_t cutBytes = 0;    // bytes of a last record cut short (0: none)
  std::uint32_t columns = 0;     // plot area in pixels (0 without bins or sweeps)
  std::uint32_t rows = 0;
  std::uint32_t imageWidth = 0;  // the whole PNG
  std::uint32_t imageHeight = 0;
  AmplitudeRange range;          // the colour range used
  bool inputShrank = false;      // the recording shrank while it was read: what remained is drawn
  std::optional<TimeLayout> time;  // rows by time: the segments' rows and the bands between (none: no break drawn)
  Axis timeTicks;                // the time ticks drawn (with labels), from the plot's top

  // True when a PNG was made.
  bool Succeeded() const noexcept { return !error; }
};

// The colour range a rendering picks without a fixed one: from the low to the
// high percentile of the values the pixels show (peak hold's maxima, or the
// means), so that a floor whose peaks fill every pixel still sits low in the
// colour scale. One value only gives that value +-0.5 (the middle colour), no
// value at all 0 to 1.
AmplitudeRange AutomaticRange(const Waterfall& grid, double lowPercentile, double highPercentile);

// Reads the recording once and appends its waterfall PNG to png: the picture of the
// recording cut to the band and span (or the window), as if only those bins and sweeps were in it. On any error
// png is left as it was: nothing is made of a refused or unreadable recording.
RenderResult RenderWaterfall(ByteSource& source, const RenderOptions& options, std::vector<unsigned char>& png);

}  // namespace vlk::render
