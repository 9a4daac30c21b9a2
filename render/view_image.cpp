#include "render/view_image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/axis_ticks.h"
#include "render/label_text.h"
#include "render/plot_frame.h"

namespace vlk::render {
namespace {

constexpr int kBarLabels = 64;  // room for the colour bar's labels
constexpr int kSideSize = 110;  // depth of a side plot
constexpr int kSideGap = 8;     // between the plot and a side plot

// "run1.vlk   1024 bins x 600 sweeps   max of 1 bin x 2 sweeps per pixel", or for a zoomed view
// "...   bins 10-40 x sweeps 100-180   1 bin x 1 sweep per 8 x 4 pixels".
std::string Title(const ViewGrid& grid, const ViewLabels& labels, const ViewLayout& layout) {
  const ViewRect& r = grid.rect;
  std::string title = labels.name + "   " + CountedText(labels.header.binCount, "bin", "bins") + " x " +
                      CountedText(labels.sweeps, "sweep", "sweeps");
  if (grid.rows == 0 || grid.columns == 0) return title;
  if (r.firstBin != 0 || r.bins != labels.header.binCount || r.firstSweep != 0 || r.sweeps != labels.sweeps) {
    title += "   bins " + std::to_string(r.firstBin) + "-" + std::to_string(r.firstBin + r.bins - 1) + " x sweeps " +
             std::to_string(r.firstSweep) + "-" + std::to_string(r.firstSweep + r.sweeps - 1);
  }
  const auto per = [](std::uint64_t n, std::uint32_t cells, const char* one, const char* many) {
    return (n % cells == 0 ? "" : "up to ") + CountedText((n + cells - 1) / cells, one, many);
  };
  title += std::string("   ") + ReductionWord(labels.reduction) + per(r.bins, grid.columns, "bin", "bins") + " x " +
           per(r.sweeps, grid.rows, "sweep", "sweeps") + " per cell";
  if (grid.columns < layout.plotWidth || grid.rows < layout.plotHeight) {
    title += " (" + std::to_string(layout.plotWidth / grid.columns) + " x " +
             std::to_string(layout.plotHeight / grid.rows) + " pixels)";
  }
  return title;
}

int TimeLabelWidth() {
  return std::max(TextWidth("00:00:00.000000", FontStyle::Regular), TextWidth("0000-00-00", FontStyle::Regular));
}

}  // namespace

ViewLayout LayOutView(std::uint32_t width, std::uint32_t height, bool sidePlots) {
  const FontMetrics text = Metrics(FontStyle::Regular);
  const FontMetrics bold = Metrics(FontStyle::Bold);
  ViewLayout layout;
  layout.width = width;
  layout.height = height;
  const int captionBaseline = kMargin + bold.lineHeight + 8 + text.ascent;
  layout.plotTop = captionBaseline + (text.lineHeight - text.ascent) + 2 + text.ascent + text.lineHeight -
                   text.capHeight / 2;
  layout.plotLeft = kMargin + TimeLabelWidth() + kGap + kTick + 1;
  const int bottom = 1 + kTick + kGap + text.ascent + text.lineHeight + 4 + text.lineHeight - text.ascent + kMargin;
  layout.barWidth = kBarWidth;
  if (sidePlots) {
    layout.sideSize = kSideSize;
    layout.sideGap = kSideGap;
  }
  const int side = sidePlots ? kSideSize + kSideGap : 0;
  const int right = side + 24 + kBarWidth + 1 + kTick + kGap + kBarLabels + kMargin;
  layout.plotWidth = static_cast<std::uint32_t>(std::max(static_cast<int>(width) - layout.plotLeft - right, 1));
  layout.plotHeight = static_cast<std::uint32_t>(std::max(static_cast<int>(height) - layout.plotTop - bottom - side, 1));
  layout.barLeft = layout.plotLeft + static_cast<int>(layout.plotWidth) + side + 1 + 24;
  return layout;
}

std::pair<std::uint32_t, std::uint32_t> MinimumViewSize(std::uint32_t plot) {
  // The margins around the plot are the same at every size that leaves it room.
  constexpr std::uint32_t kRoomy = 4096;
  const ViewLayout roomy = LayOutView(kRoomy, kRoomy, true);
  return {kRoomy - roomy.plotWidth + plot, kRoomy - roomy.plotHeight + plot};
}

ViewLayout FitLayoutToGrid(const ViewLayout& layout, const ViewGrid& grid) {
  ViewLayout fitted = layout;
  if (grid.columns > 0 && grid.rows > 0) {
    fitted.plotWidth = grid.columns * std::max(layout.plotWidth / grid.columns, 1u);
    fitted.plotHeight = grid.rows * std::max(layout.plotHeight / grid.rows, 1u);
  }
  const int side = layout.sideSize > 0 ? layout.sideSize + layout.sideGap : 0;
  fitted.barLeft = fitted.plotLeft + static_cast<int>(fitted.plotWidth) + side + 1 + 24;
  return fitted;
}

std::error_code PixelRowTimes(RecordingIndex& index, const ViewRect& rect, std::uint32_t pixels,
                              std::vector<std::int64_t>& times, std::int64_t& lastTime) {
  times.assign(pixels, 0);
  lastTime = 0;
  if (rect.sweeps == 0 || pixels == 0) return {};
  std::int64_t cachedSweep = -1, cachedTime = 0;
  const auto timeOf = [&](std::uint64_t s, std::int64_t& t) -> std::error_code {
    if (static_cast<std::int64_t>(s) == cachedSweep) {
      t = cachedTime;
      return {};
    }
    SweepTime stamp;
    if (auto ec = index.ReadTime(s, stamp)) return ec;
    cachedSweep = static_cast<std::int64_t>(s);
    cachedTime = t = SweepTimeUs(stamp);
    return {};
  };
  const std::uint64_t last = rect.firstSweep + rect.sweeps - 1;
  std::int64_t first = 0;
  if (auto ec = timeOf(rect.firstSweep, first)) return ec;
  if (auto ec = timeOf(last, lastTime)) return ec;
  const std::int64_t interval = rect.sweeps > 1 ? (lastTime - first) / static_cast<std::int64_t>(rect.sweeps - 1) : 0;
  for (std::uint32_t y = 0; y < pixels; ++y) {
    // The row's top edge at sweep position y * sweeps / pixels, a whole sweep and a fraction.
    const std::uint64_t whole = CellStart(rect.sweeps, pixels, y);
    const std::uint64_t remainder = y * (rect.sweeps % pixels) % pixels;  // of y * sweeps over pixels
    const double fraction = static_cast<double>(remainder) / pixels;
    std::int64_t t = 0;
    if (auto ec = timeOf(rect.firstSweep + whole, t)) return ec;
    if (fraction > 0) {
      std::int64_t next = t + interval;
      if (rect.firstSweep + whole + 1 < index.SweepCount()) {
        if (auto ec = timeOf(rect.firstSweep + whole + 1, next)) return ec;
      }
      t += static_cast<std::int64_t>(std::floor(fraction * static_cast<double>(next - t)));
    }
    times[y] = t;
  }
  return {};
}

void DrawSidePlots(IndexedImage& image, const ViewLayout& layout, const ViewGrid& grid, const AmplitudeScale& scale,
                   Reduction reduction, const AmplitudeRange& range, std::uint32_t row, std::uint32_t column) {
  if (layout.sideSize <= 0) return;
  const int size = layout.sideSize;
  const int plotRight = layout.plotLeft + static_cast<int>(layout.plotWidth);
  const int plotBottom = layout.plotTop + static_cast<int>(layout.plotHeight);
  const int spectrumTop = plotBottom + layout.sideGap, historyLeft = plotRight + layout.sideGap;
  image.Fill(layout.plotLeft, spectrumTop, plotRight, spectrumTop + size, kPaper);
  image.Fill(historyLeft, layout.plotTop, historyLeft + size, plotBottom, kPaper);
  image.Outline(layout.plotLeft, spectrumTop, plotRight, spectrumTop + size, kBlack);
  image.Outline(historyLeft, layout.plotTop, historyLeft + size, plotBottom, kBlack);
  // How far along a side plot's depth a value lies: 0 at the low end, size - 1 at the high end.
  const auto depth = [&](float v) {
    const double f = (static_cast<double>(v) - range.low) / (range.high - range.low);
    return static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * (size - 1)));
  };
  const std::uint8_t ink = kPaper + 12;
  if (row < grid.rows) {
    int previous = -1;
    for (std::uint32_t x = 0; x < layout.plotWidth; ++x) {
      const float v = grid.Value(scale, reduction, row, CellOfPixel(x, layout.plotWidth, grid.columns));
      if (std::isnan(v)) {
        previous = -1;
        continue;
      }
      const int y = spectrumTop + size - 1 - depth(v);
      const int from = previous < 0 ? y : previous;
      image.Fill(layout.plotLeft + static_cast<int>(x), std::min(from, y), layout.plotLeft + static_cast<int>(x) + 1,
                 std::max(from, y) + 1, ink);
      previous = y;
    }
  }
  if (column < grid.columns) {
    int previous = -1;
    for (std::uint32_t y = 0; y < layout.plotHeight; ++y) {
      const float v = grid.Value(scale, reduction, CellOfPixel(y, layout.plotHeight, grid.rows), column);
      if (std::isnan(v)) {
        previous = -1;
        continue;
      }
      const int x = historyLeft + depth(v);
      const int from = previous < 0 ? x : previous;
      image.Fill(std::min(from, x), layout.plotTop + static_cast<int>(y), std::max(from, x) + 1,
                 layout.plotTop + static_cast<int>(y) + 1, ink);
      previous = x;
    }
  }
}

void DrawMarkers(IndexedImage& image, const ViewLayout& layout, const ViewRect& rect, const std::vector<Marker>& markers,
                 const std::vector<MarkerRow>& rows) {
  const int left = layout.plotLeft, top = layout.plotTop;
  const int right = left + static_cast<int>(layout.plotWidth), bottom = top + static_cast<int>(layout.plotHeight);
  const auto fill = [&](int x0, int y0, int x1, int y1, std::uint8_t index) {
    image.Fill(std::max(x0, left), std::max(y0, top), std::min(x1, right), std::min(y1, bottom), index);
  };
  const FontMetrics text = Metrics(FontStyle::Regular);
  constexpr int kArm = 7, kHole = 2;  // the cross's arms leave the cell itself in sight
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const auto pixel = MarkerPixel(rect, layout.plotWidth, layout.plotHeight, markers[i]);
    if (!pixel) continue;
    const int x = left + pixel->first, y = top + pixel->second;
    // Black arms on a paper rim, seen on every colour.
    for (const auto& [grow, index] : {std::pair{1, kPaper}, std::pair{0, kBlack}}) {
      fill(x - kArm - grow, y - grow, x - kHole + grow, y + 1 + grow, index);
      fill(x + kHole + 1 - grow, y - grow, x + kArm + 1 + grow, y + 1 + grow, index);
      fill(x - grow, y - kArm - grow, x + 1 + grow, y - kHole + grow, index);
      fill(x - grow, y + kHole + 1 - grow, x + 1 + grow, y + kArm + 1 + grow, index);
    }
    const std::string number = std::to_string(i + 1);
    const int nx = x + kHole + 2, baseline = y - kHole - 2;
    if (nx >= left && baseline - text.capHeight - 1 >= top && nx + TextWidth(number, FontStyle::Regular) + 1 < right) {
      fill(nx - 1, baseline - text.capHeight - 1, nx + TextWidth(number, FontStyle::Regular) + 1, baseline + 2, kPaper);
      DrawText(image, nx, baseline, number, FontStyle::Regular);
    }
  }
  if (rows.empty()) return;

  // The table: a heading and a line per marker, in columns as wide as their widest text.
  std::vector<std::array<std::string, 7>> lines;
  lines.push_back({"#", "Time (UTC)", "Frequency (Hz)", "Amplitude", "dt (s)", "df (Hz)", "dAmplitude"});
  for (const MarkerRow& row : rows) {
    lines.push_back({std::to_string(row.number), row.time, std::to_string(row.frequencyHz), row.amplitude,
                     row.deltaSeconds, row.deltaHz, row.deltaAmplitude});
  }
  constexpr int kPad = 4, kColumnGap = 10;
  std::array<int, 7> widths{};
  for (const auto& line : lines) {
    for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], TextWidth(line[c], FontStyle::Regular));
  }
  int tableWidth = 2 * kPad - kColumnGap;
  for (int w : widths) tableWidth += w + kColumnGap;
  const int tableHeight = 2 * kPad + static_cast<int>(lines.size()) * text.lineHeight;
  // A plot narrower than the table lends it the room on its right (the colour bar) rather than cut columns off.
  const int x0 = left + kPad, y0 = std::max(bottom - kPad - tableHeight, top);
  const int tableRight = std::min(x0 + tableWidth, static_cast<int>(image.width) - 1);
  image.Fill(x0, y0, tableRight, std::min(y0 + tableHeight, bottom), kPaper);
  image.Outline(x0, y0, tableRight, std::min(y0 + tableHeight, bottom - 1), kBlack);
  int baseline = y0 + kPad + text.ascent;
  for (const auto& line : lines) {
    int x = x0 + kPad;
    for (std::size_t c = 0; c < line.size(); ++c) {
      // Numbers and their headings line up on the right, the times on the left.
      const int w = TextWidth(line[c], FontStyle::Regular);
      const bool alignRight = c != 1;
      if (x + widths[c] <= tableRight) DrawText(image, alignRight ? x + widths[c] - w : x, baseline, line[c], FontStyle::Regular);
      x += widths[c] + kColumnGap;
    }
    baseline += text.lineHeight;
  }
}

double BarValue(const ViewLayout& layout, const AmplitudeRange& range, int y) noexcept {
  const double h = layout.plotHeight;
  return range.high - (static_cast<double>(y - layout.plotTop) + 0.5) / h * (range.high - range.low);
}

IndexedImage DrawView(const ViewLayout& layout, const ViewGrid& grid, const AmplitudeScale& scale,
                      const AmplitudeRange& range, Colormap colormap, const ViewLabels& labels,
                      const std::vector<std::int64_t>& rowTimes, std::int64_t lastTime) {
  const FontMetrics text = Metrics(FontStyle::Regular);
  const FontMetrics bold = Metrics(FontStyle::Bold);
  IndexedImage image(layout.width, layout.height, kPaper);
  image.palette = MakePalette(colormap);
  const int left = layout.plotLeft, top = layout.plotTop;
  const int plotWidth = static_cast<int>(layout.plotWidth), plotHeight = static_cast<int>(layout.plotHeight);
  const bool hasCells = grid.rows > 0 && grid.columns > 0;

  // A title wider than the window (a narrow window, a large DPI) ends in "..." rather than at the edge.
  std::string title = Title(grid, labels, layout);
  const int room = static_cast<int>(layout.width) - 2 * kMargin;
  if (TextWidth(title, FontStyle::Bold) > room) {
    while (!title.empty() && TextWidth(title + "...", FontStyle::Bold) > room) title.pop_back();
    title += "...";
  }
  DrawText(image, kMargin, kMargin + bold.ascent, title, FontStyle::Bold);
  image.Outline(left, top, left + plotWidth, top + plotHeight, kBlack);
  if (!hasCells) {
    const std::string note = labels.header.binCount == 0 ? "No bins in this recording" : "No sweeps in this recording";
    DrawText(image, left + (plotWidth - TextWidth(note, FontStyle::Regular)) / 2,
             top + (plotHeight + text.capHeight) / 2, note, FontStyle::Regular);
    return image;
  }

  // The cells: a level per cell, then each pixel row copies the row of its cell, clipped to the
  // picture (a window too small for its margins keeps a plot of a pixel past its edge).
  const auto inside = [](int start, std::uint32_t length, std::uint32_t size) {
    return start >= static_cast<int>(size) ? 0u : std::min(length, size - static_cast<std::uint32_t>(start));
  };
  const std::uint32_t shownWidth = inside(left, layout.plotWidth, image.width);
  const std::uint32_t shownHeight = inside(top, layout.plotHeight, image.height);
  std::vector<std::uint8_t> cellLevels(grid.columns);
  std::vector<std::uint32_t> columnOf(shownWidth);
  for (std::uint32_t x = 0; x < shownWidth; ++x) columnOf[x] = CellOfPixel(x, layout.plotWidth, grid.columns);
  std::uint32_t levelsRow = UINT32_MAX;
  for (std::uint32_t y = 0; y < shownHeight; ++y) {
    const std::uint32_t row = CellOfPixel(y, layout.plotHeight, grid.rows);
    if (row != levelsRow) {
      for (std::uint32_t c = 0; c < grid.columns; ++c) {
        cellLevels[c] = LevelOf(grid.Value(scale, labels.reduction, row, c), range.low, range.high);
      }
      levelsRow = row;
    }
    std::uint8_t* out = image.pixels.data() + (static_cast<std::size_t>(top) + y) * image.width + left;
    for (std::uint32_t x = 0; x < shownWidth; ++x) out[x] = cellLevels[columnOf[x]];
  }

  // Frequency ticks and caption below.
  const double startHz = static_cast<double>(labels.header.ColumnFrequency(grid.rect.firstBin));
  std::vector<std::uint32_t> columnStart(std::size_t{grid.columns} + 1);
  for (std::uint32_t c = 0; c <= grid.columns; ++c) {
    columnStart[c] = static_cast<std::uint32_t>(CellStart(grid.rect.bins, grid.columns, c));
  }
  const std::uint32_t blockWidth = layout.plotWidth / grid.columns, blockHeight = layout.plotHeight / grid.rows;
  const Axis frequency = FittedFrequencyAxis(startHz, labels.header.frequencyResHz, columnStart, blockWidth);
  // The frequency axis goes below the spectrum when the side plots are on.
  const int bottom = top + plotHeight + (layout.sideSize > 0 ? layout.sideSize + layout.sideGap : 0);
  const int frequencyBaseline = bottom + 1 + kTick + kGap + text.ascent;
  DrawFrequencyTicks(image, frequency, left, plotWidth, bottom, frequencyBaseline);
  const std::string frequencyTitle = "Frequency (" + frequency.unit + ")";
  DrawText(image, left + (plotWidth - TextWidth(frequencyTitle, FontStyle::Regular)) / 2,
           frequencyBaseline + text.lineHeight + 4, frequencyTitle, FontStyle::Regular);

  // Time ticks on the left.
  const int captionBaseline = kMargin + bold.lineHeight + 8 + text.ascent;
  DrawText(image, kMargin, captionBaseline, "Time (UTC)", FontStyle::Regular);
  const Axis time = TimeAxis(rowTimes, lastTime, grid.rect.sweeps, blockHeight, 3.0 * text.lineHeight);
  DrawTimeTicks(image, time, left, top, plotHeight);

  // The colour bar on the right, as tall as the plot.
  const int barLeft = layout.barLeft, barRight = barLeft + layout.barWidth;
  const std::string amplitudeTitle = "Amplitude";
  DrawText(image, (barLeft + barRight - TextWidth(amplitudeTitle, FontStyle::Regular)) / 2, captionBaseline,
           amplitudeTitle, FontStyle::Regular);
  DrawColourBar(image, range, AmplitudeAxis(range.low, range.high, plotHeight, 2.5 * text.lineHeight), barLeft, top,
                plotHeight);
  return image;
}

}  // namespace vlk::render
