#include "render/waterfall_image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/axis_ticks.h"
#include "render/label_text.h"
#include "render/plot_frame.h"

namespace vlk::render {
namespace {

constexpr int kBarHeight = 160;   // the colour bar at least, however few rows the plot has
constexpr int kEmptyWidth = 320;  // the frame of a grid without cells
constexpr int kEmptyHeight = 100;

// The cells from (left, top) on, each a block of pixels: a row of the grid is
// drawn once, then copied down its block.
void DrawCells(IndexedImage& image, int left, int top, const Waterfall& grid, const AmplitudeRange& range,
               CellBlock block) {
  std::array<std::uint8_t, 256> rankLevel{};
  for (std::size_t r = 0; r < 256; ++r) rankLevel[r] = LevelOf(grid.rankValues[r], range.low, range.high);
  const std::size_t width = std::size_t{grid.columns} * block.width;
  for (std::uint32_t y = 0; y < grid.rows; ++y) {
    std::uint8_t* row = image.pixels.data() + (static_cast<std::size_t>(top) + std::size_t{y} * block.height) *
                                                  image.width + static_cast<std::size_t>(left);
    const std::size_t cells = std::size_t{y} * grid.columns;
    for (std::uint32_t x = 0; x < grid.columns; ++x) {
      std::uint8_t level;
      if (grid.columnStart[x] >= grid.rowPresent[y]) {
        level = kNoData;
      } else if (grid.reduction != Reduction::Mean) {
        level = rankLevel[grid.ranks[cells + x]];
      } else {
        level = LevelOf(grid.means[cells + x], range.low, range.high);
      }
      if (block.width == 1) {
        row[x] = level;
      } else {
        std::fill_n(row + std::size_t{x} * block.width, block.width, level);
      }
    }
    for (std::uint32_t k = 1; k < block.height; ++k) std::copy_n(row, width, row + k * std::size_t{image.width});
  }
}

// "run1.vlk   1024 bins x 600 sweeps   max of 1 bin x 2 sweeps per pixel"
std::string Title(const Waterfall& grid, const ImageLabels& labels) {
  std::string title = labels.name + "   " + CountedText(grid.bins, "bin", "bins") + " x " +
                      CountedText(grid.sweeps, "sweep", "sweeps");
  if (labels.lastSweepCut) title += " (the last one cut)";
  if (grid.columns == 0 || grid.rows == 0) return title;
  // "up to" where the cells do not all hold the same number.
  const auto per = [](std::uint64_t n, std::uint32_t cells, const char* one, const char* many) {
    return (n % cells == 0 ? "" : "up to ") + CountedText((n + cells - 1) / cells, one, many);
  };
  title += "   ";
  title += ReductionWord(labels.reduction);
  title += per(grid.bins, grid.columns, "bin", "bins") + " x " + per(grid.sweeps, grid.rows, "sweep", "sweeps") +
           " per pixel";
  return title;
}

int WidestLabel(const Axis& axis) {
  int widest = 0;
  for (const Tick& t : axis.ticks) {
    widest = std::max({widest, TextWidth(t.label, FontStyle::Regular), TextWidth(t.date, FontStyle::Regular)});
  }
  return widest;
}

}  // namespace

CellBlock BlockToFill(const Waterfall& grid, std::uint32_t width, std::uint32_t height) noexcept {
  if (grid.columns == 0 || grid.rows == 0) return {};
  return {std::max<std::uint32_t>(width / grid.columns, 1), std::max<std::uint32_t>(height / grid.rows, 1)};
}

IndexedImage PlotImage(const Waterfall& grid, const AmplitudeRange& range, Colormap colormap, CellBlock block) {
  IndexedImage image(std::max<std::uint32_t>(grid.columns * block.width, 1),
                     std::max<std::uint32_t>(grid.rows * block.height, 1), kNoData);
  image.palette = MakePalette(colormap);
  DrawCells(image, 0, 0, grid, range, block);
  return image;
}

IndexedImage LabelledImage(const Waterfall& grid, const AmplitudeRange& range, Colormap colormap,
                           const ImageLabels& labels, CellBlock block) {
  const FontMetrics text = Metrics(FontStyle::Regular);
  const FontMetrics bold = Metrics(FontStyle::Bold);
  const bool hasCells = grid.columns > 0 && grid.rows > 0;
  const int plotWidth = hasCells ? static_cast<int>(grid.columns * block.width)
                                 : std::max(static_cast<int>(grid.columns), kEmptyWidth);
  const int plotHeight = hasCells ? static_cast<int>(grid.rows * block.height) : kEmptyHeight;

  // An empty frame spreads the bins over its width in whole pixels each, as far as they go.
  const std::uint32_t frequencyBlock =
      hasCells || grid.columns == 0 ? block.width : std::max<std::uint32_t>(kEmptyWidth / grid.columns, 1);
  const Axis frequency = FittedFrequencyAxis(labels.startHz, labels.stepHz, grid.columnStart, frequencyBlock);
  const Axis time =
      hasCells ? TimeAxis(grid.rowTimes, grid.lastTime, grid.sweeps, block.height, 3.0 * text.lineHeight) : Axis{};
  const int barHeight = std::max(plotHeight, kBarHeight);
  const Axis amplitude = hasCells ? AmplitudeAxis(range.low, range.high, barHeight, 2.5 * text.lineHeight) : Axis{};

  // Rows from the top: title, captions, the date of the first time tick, the plot.
  const std::string title = Title(grid, labels);
  const int titleBaseline = kMargin + bold.ascent;
  const int captionBaseline = kMargin + bold.lineHeight + 8 + text.ascent;
  const int plotTop = captionBaseline + (text.lineHeight - text.ascent) + 2 + text.ascent + text.lineHeight -
                      text.capHeight / 2;
  const int plotLeft = kMargin + std::max(WidestLabel(time), 0) + kGap + kTick + 1;
  const int plotRight = plotLeft + plotWidth, plotBottom = plotTop + plotHeight;

  // Below the plot: frequency ticks, their labels, the caption.
  const int frequencyBaseline = plotBottom + 1 + kTick + kGap + text.ascent;
  const int frequencyCaption = frequencyBaseline + text.lineHeight + 4;
  const std::string frequencyTitle = "Frequency (" + frequency.unit + ")";

  // Right of the plot: the colour bar, clear of the frequency labels and caption
  // (which reach beyond a narrow plot).
  int frequencyRight = grid.bins > 0 ? plotLeft + (plotWidth + TextWidth(frequencyTitle, FontStyle::Regular)) / 2 : 0;
  for (const Tick& t : frequency.ticks) {
    frequencyRight =
        std::max(frequencyRight, plotLeft + TickPixel(t, plotWidth) + TextWidth(t.label, FontStyle::Regular) / 2);
  }
  const int barLeft = std::max(plotRight + 1 + 24, frequencyRight + 16);
  const int barRight = barLeft + kBarWidth;
  const int barLabels = barRight + 1 + kTick + kGap;
  const std::string amplitudeTitle = "Amplitude";

  int width = std::max({kMargin + TextWidth(title, FontStyle::Bold), plotRight + 1, frequencyRight});
  if (hasCells) {
    width = std::max({width, barLabels + WidestLabel(amplitude),
                      (barLeft + barRight + TextWidth(amplitudeTitle, FontStyle::Regular)) / 2});
  }
  width += kMargin;
  int height = grid.bins > 0 ? frequencyCaption + text.lineHeight - text.ascent : plotBottom + 1;
  if (hasCells) height = std::max(height, plotTop + barHeight + text.capHeight);
  height += kMargin;

  IndexedImage image(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), kPaper);
  image.palette = MakePalette(colormap);
  DrawText(image, kMargin, titleBaseline, title, FontStyle::Bold);

  image.Outline(plotLeft, plotTop, plotRight, plotBottom, kBlack);
  if (hasCells) {
    DrawCells(image, plotLeft, plotTop, grid, range, block);
  } else {
    const std::string note = grid.bins == 0 ? "No bins in this recording" : "No sweeps in this recording";
    DrawText(image, plotLeft + (plotWidth - TextWidth(note, FontStyle::Regular)) / 2,
             plotTop + (plotHeight + text.capHeight) / 2, note, FontStyle::Regular);
  }

  DrawFrequencyTicks(image, frequency, plotLeft, plotWidth, plotBottom, frequencyBaseline);
  if (grid.bins > 0) {
    const int captionWidth = TextWidth(frequencyTitle, FontStyle::Regular);
    DrawText(image, std::max(plotLeft + (plotWidth - captionWidth) / 2, kMargin), frequencyCaption,
             frequencyTitle, FontStyle::Regular);
  }
  if (!hasCells) return image;

  DrawText(image, kMargin, captionBaseline, "Time (UTC)", FontStyle::Regular);
  DrawTimeTicks(image, time, plotLeft, plotTop, plotHeight);
  DrawText(image, (barLeft + barRight - TextWidth(amplitudeTitle, FontStyle::Regular)) / 2, captionBaseline,
           amplitudeTitle, FontStyle::Regular);
  DrawColourBar(image, range, amplitude, barLeft, plotTop, barHeight);
  return image;
}

}  // namespace vlk::render
