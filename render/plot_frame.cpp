/*
 * Works out where the parts of a picture go and then paints them. A layout comes either from a
 * window's size (LayOutView, then FitLayoutToCells for whole blocks) or from the content's labels
 * (FitPictureLayout), and DrawPicture takes it together with the content. AxesOf builds the ticks
 * both when a file's layout is measured and again when it is drawn, so both calls need the same
 * content and range for the labels to fit. Nothing is kept between calls. The vertical distances
 * below the plot are summed separately in LayOutView, FitPictureLayout and DrawPicture and have to
 * change together.
 */
#include "render/plot_frame.h"

#include <algorithm>
#include <vector>

#include "render/label_text.h"

namespace vlk::render {
namespace {

constexpr int kBarHeight = 160;   // a picture file's colour bar at least, however few rows its plot has
constexpr int kEmptyWidth = 320;  // a picture file's frame without cells
constexpr int kEmptyHeight = 100;
constexpr int kBarLabels = 64;    // a window's room for the colour bar's labels
constexpr int kSideSize = 110;    // depth of a side plot
constexpr int kSideGap = 8;       // between the plot and a side plot
constexpr int kBarClearance = 24; // between the plot (or its side plot) and the colour bar

// The baseline of the captions above the plot ("Time (UTC)", "Amplitude").
int CaptionBaseline() {
  // The title fills one bold line from kMargin down, then come 8 pixels of paper; adding the
  // ascent turns the top of the caption line into its baseline.
  return kMargin + Metrics(FontStyle::Bold).lineHeight + 8 + Metrics(FontStyle::Regular).ascent;
}

// The plot's top: below the title, the captions and the date of the first time tick.
int PlotTop() {
  const FontMetrics text = Metrics(FontStyle::Regular);
  // Adds up to the baseline of the first date, then one line more to the baseline of its time
  // label, then back up half a digit because the label is centred on its tick. With ascent 12,
  // line height 16 and digits 9 high, the plot starts 4 + 2 + 12 + 16 - 4 = 30 pixels below the
  // caption's baseline.
  return CaptionBaseline() + (text.lineHeight - text.ascent) + 2 + text.ascent + text.lineHeight - text.capHeight / 2;
}

// A null grid and one without rows or columns count alike. Code that dereferences cells or divides
// by Rows() relies on this test coming first.
bool HasCells(const PictureContent& content) {
  return content.cells != nullptr && content.cells->Rows() > 0 && content.cells->Columns() > 0;
}

// An axis that AxesOf has no data for stays as default-constructed.
struct PictureAxes {
  Axis frequency, time, amplitude;
};

// The axes of a picture whose plot is plotWidth x plotHeight and colour bar barHeight pixels.
PictureAxes AxesOf(const PictureContent& content, const AmplitudeRange& range, std::uint32_t plotWidth,
                   std::uint32_t plotHeight, int barHeight) {
  const FontMetrics text = Metrics(FontStyle::Regular);
  PictureAxes axes;
  // columnStart holds one entry more than there are columns, so two entries are the least that
  // describe a column; this also keeps the division below from dividing by zero.
  if (content.columnStart.size() >= 2) {
    const auto columns = static_cast<std::uint32_t>(content.columnStart.size() - 1);
    // The last argument is whole pixels per column, 2 for 800 pixels and 300 columns, and is held
    // at 1 where the plot has fewer pixels than columns.
    axes.frequency = FittedFrequencyAxis(content.startHz, content.stepHz, content.columnStart,
                                         std::max<std::uint32_t>(plotWidth / columns, 1));
  }
  if (HasCells(content)) {
    axes.time = PictureTimeAxis(content, plotHeight);
    axes.amplitude = AmplitudeAxis(range.low, range.high, barHeight, 2.5 * text.lineHeight);
  }
  return axes;
}

// A date stands on its own line above its label, so the wider of the two counts, not their sum. An
// empty date measures 0 and changes nothing.
int WidestLabel(const Axis& axis) {
  int widest = 0;
  for (const Tick& t : axis.ticks) {
    widest = std::max({widest, TextWidth(t.label, FontStyle::Regular), TextWidth(t.date, FontStyle::Regular)});
  }
  return widest;
}

// Measures sample texts instead of real labels, so LayOutView can place the plot without knowing
// the content.
int TimeLabelWidth() {
  return std::max(TextWidth("00:00:00.000000", FontStyle::Regular), TextWidth("0000-00-00", FontStyle::Regular));
}

// Used for measuring and for drawing alike, so the room reserved matches the text painted.
std::string FrequencyTitle(const Axis& frequency) { return "Frequency (" + frequency.unit + ")"; }

const std::string kTimeTitle = "Time (UTC)";
const std::string kAmplitudeTitle = "Amplitude";

}  // namespace

Axis PictureTimeAxis(const PictureContent& content, std::uint32_t plotHeight) {
  if (!HasCells(content)) return {};
  const double minSpacing = 3.0 * Metrics(FontStyle::Regular).lineHeight;
  // Without a time layout all rows form one run, and each is as many whole pixels high as fit, at
  // least 1.
  if (content.time == nullptr) {
    return TimeAxis(content.rowTimes, content.lastTime, content.sweeps,
                    std::max<std::uint32_t>(plotHeight / content.cells->Rows(), 1), minSpacing);
  }
  // Each segment's own axis over its rows, then the labels of all placed apart.
  const TimeLayout& time = *content.time;
  std::vector<Axis> segmentAxes;
  for (const SegmentRows& s : time.segments) {
    // A segment's top is in pixels, so dividing by the row height gives its first row: top 120
    // with rows 4 pixels high is row 30.
    const std::size_t firstRow = static_cast<std::size_t>(s.top) / time.rowHeight;
    // subspan past the end is undefined, so a segment whose rows are not all covered by rowTimes
    // gets an empty span.
    const std::span<const std::int64_t> rowTimes = firstRow + s.rows <= content.rowTimes.size()
                                                       ? content.rowTimes.subspan(firstRow, s.rows)
                                                       : std::span<const std::int64_t>();
    // An axis is pushed for every segment, even with an empty span, so entry i of segmentAxes
    // belongs to segment i.
    segmentAxes.push_back(TimeAxis(rowTimes, s.segment.lastUs, s.segment.sweepCount, time.rowHeight, minSpacing));
  }
  return TimeLabels(time, segmentAxes, static_cast<int>(plotHeight));
}

ViewLayout LayOutView(std::uint32_t width, std::uint32_t height, bool sidePlots) {
  const FontMetrics text = Metrics(FontStyle::Regular);
  ViewLayout layout;
  layout.width = width;
  layout.height = height;
  layout.plotTop = PlotTop();
  // The last pixel is for the frame line, which Outline draws just outside the plot.
  layout.plotLeft = kMargin + TimeLabelWidth() + kGap + kTick + 1;
  // From the plot's edge down: frame line, tick, gap, the tick labels' baseline, the caption's
  // baseline one line and 4 pixels lower, the caption's descent and the margin.
  const int bottom = 1 + kTick + kGap + text.ascent + text.lineHeight + 4 + text.lineHeight - text.ascent + kMargin;
  layout.barWidth = kBarWidth;
  if (sidePlots) {
    layout.sideSize = kSideSize;
    layout.sideGap = kSideGap;
  }
  const int side = sidePlots ? kSideSize + kSideGap : 0;
  // Comes to 128 pixels without side plots and 246 with them; the history plot takes its depth
  // from the width as the spectrum does from the height.
  const int right = side + kBarClearance + kBarWidth + 1 + kTick + kGap + kBarLabels + kMargin;
  // The subtraction is done in int and held at 1 before the cast, since a negative remainder from
  // a tiny window would turn into a huge unsigned width.
  layout.plotWidth = static_cast<std::uint32_t>(std::max(static_cast<int>(width) - layout.plotLeft - right, 1));
  layout.plotHeight = static_cast<std::uint32_t>(std::max(static_cast<int>(height) - layout.plotTop - bottom - side, 1));
  layout.barLeft = layout.plotLeft + static_cast<int>(layout.plotWidth) + side + 1 + kBarClearance;
  layout.barHeight = static_cast<int>(layout.plotHeight);
  return layout;
}

std::pair<std::uint32_t, std::uint32_t> MinimumViewSize(std::uint32_t plot) {
  // The margins around the plot are the same at every size that leaves it room.
  constexpr std::uint32_t kRoomy = 4096;
  const ViewLayout roomy = LayOutView(kRoomy, kRoomy, true);
  // Whatever the roomy layout does not give to its plot is margin: a plot 3700 wide leaves 396, so
  // a plot of 200 needs a window 596 wide.
  return {kRoomy - roomy.plotWidth + plot, kRoomy - roomy.plotHeight + plot};
}

ViewLayout FitLayoutToCells(const ViewLayout& layout, std::uint32_t columns, std::uint32_t rows) {
  ViewLayout fitted = layout;
  if (columns > 0 && rows > 0) {
    // 1000 pixels for 300 columns give blocks of 3 and a plot of 900. With more columns than
    // pixels a block stays at 1 pixel and the plot becomes as wide as the column count.
    fitted.plotWidth = columns * std::max(layout.plotWidth / columns, 1u);
    fitted.plotHeight = rows * std::max(layout.plotHeight / rows, 1u);
  }
  const int side = layout.sideSize > 0 ? layout.sideSize + layout.sideGap : 0;
  // The picture's own width and height stay as they were, so pixels cut from the plot become paper
  // at the right and bottom.
  fitted.barLeft = fitted.plotLeft + static_cast<int>(fitted.plotWidth) + side + 1 + kBarClearance;
  fitted.barHeight = static_cast<int>(fitted.plotHeight);
  return fitted;
}

std::string PictureTitle(const TitleFacts& f) {
  std::string title = f.name + "   " + CountedText(f.bins, "bin", "bins") + " x " + CountedText(f.sweeps, "sweep", "sweeps");
  if (f.lastSweepCut) title += " (the last one cut)";
  // Returning here also keeps the divisions by columns and rows below from dividing by zero.
  if (f.columns == 0 || f.rows == 0) return title;
  if (f.namesRange) {
    // Both ends are inclusive: first bin 10 with 31 bins shown reads "bins 10-40".
    title += "   bins " + std::to_string(f.firstBin) + "-" + std::to_string(f.firstBin + f.shownBins - 1) +
             " x sweeps " + std::to_string(f.firstSweep) + "-" + std::to_string(f.firstSweep + f.shownSweeps - 1);
  }
  // "up to" where the cells do not all hold the same number.
  const auto per = [](std::uint64_t n, std::uint32_t cells, const char* one, const char* many) {
    // Rounds up to the fullest cell: 600 sweeps over 400 rows give "up to 2 sweeps", 800 give "2
    // sweeps".
    return (n % cells == 0 ? "" : "up to ") + CountedText((n + cells - 1) / cells, one, many);
  };
  // Rows by time hold uneven numbers of sweeps, so the counted extremes replace the division:
  // least 3 and most 5 read "up to 5 sweeps".
  const std::string sweepsPerRow =
      f.rowSweepsMost == 0 ? per(f.shownSweeps, f.rows, "sweep", "sweeps")
                           : (f.rowSweepsLeast == f.rowSweepsMost ? "" : "up to ") +
                                 CountedText(f.rowSweepsMost, "sweep", "sweeps");
  title += std::string("   ") + ReductionWord(f.reduction) + per(f.shownBins, f.columns, "bin", "bins") + " x " +
           sweepsPerRow + (f.perCell ? " per cell" : " per pixel");
  if (f.perCell && (f.blockWidth > 1 || f.blockHeight > 1)) {
    title += " (" + std::to_string(f.blockWidth) + " x " + std::to_string(f.blockHeight) + " pixels)";
  }
  return title;
}

ViewLayout FitPictureLayout(const PictureContent& content, const AmplitudeRange& range, std::uint32_t blockWidth,
                            std::uint32_t blockHeight) {
  const FontMetrics text = Metrics(FontStyle::Regular);
  const bool hasCells = HasCells(content);
  const std::uint32_t columns = content.cells != nullptr ? content.cells->Columns() : 0;
  ViewLayout layout;
  // A recording with columns but no rows still gets a frame of at least one pixel per column, for
  // its frequency axis; the block size plays no part then.
  layout.plotWidth = hasCells ? columns * blockWidth : std::max<std::uint32_t>(columns, kEmptyWidth);
  layout.plotHeight = hasCells ? content.cells->Rows() * blockHeight : kEmptyHeight;
  layout.barWidth = kBarWidth;
  layout.barHeight = std::max(static_cast<int>(layout.plotHeight), kBarHeight);
  // The order matters: the axes need the plot's size, and the left margin below needs the width of
  // the time labels.
  const PictureAxes axes = AxesOf(content, range, layout.plotWidth, layout.plotHeight, layout.barHeight);
  const int plotWidth = static_cast<int>(layout.plotWidth), plotHeight = static_cast<int>(layout.plotHeight);

  layout.plotTop = PlotTop();
  layout.plotLeft = kMargin + WidestLabel(axes.time) + kGap + kTick + 1;
  const int plotRight = layout.plotLeft + plotWidth, plotBottom = layout.plotTop + plotHeight;
  const bool hasFrequency = content.columnStart.size() >= 2;

  // Right of the plot: the colour bar, clear of the frequency labels and caption (which reach
  // beyond a narrow plot).
  int frequencyRight =
      hasFrequency ? layout.plotLeft + (plotWidth + TextWidth(FrequencyTitle(axes.frequency), FontStyle::Regular)) / 2
                   : 0;
  // Labels are centred on their ticks, so one near the right edge reaches half its width beyond
  // the plot.
  for (const Tick& t : axes.frequency.ticks) {
    frequencyRight = std::max(frequencyRight, layout.plotLeft + TickPixel(t, plotWidth) +
                                                  TextWidth(t.label, FontStyle::Regular) / 2);
  }
  layout.barLeft = std::max(plotRight + 1 + kBarClearance, frequencyRight + 16);
  const int barRight = layout.barLeft + kBarWidth;
  const int barLabels = barRight + 1 + kTick + kGap;

  int width = std::max({kMargin + TextWidth(content.title, FontStyle::Bold), plotRight + 1, frequencyRight});
  if (hasCells) {
    // The caption is centred on the bar, so this is its right end: a bar from 500 to 518 with a
    // caption 70 wide ends at 544.
    width = std::max({width, barLabels + WidestLabel(axes.amplitude),
                      (layout.barLeft + barRight + TextWidth(kAmplitudeTitle, FontStyle::Regular)) / 2});
  }
  width += kMargin;
  const int frequencyCaption = plotBottom + 1 + kTick + kGap + text.ascent + text.lineHeight + 4;
  int height = hasFrequency ? frequencyCaption + text.lineHeight - text.ascent : plotBottom + 1;
  // The bar can be taller than the plot, as with 40 rows beside a bar of 160 pixels; the digit
  // height leaves room for a label centred on its lower end.
  if (hasCells) height = std::max(height, layout.plotTop + layout.barHeight + text.capHeight);
  height += kMargin;
  layout.width = static_cast<std::uint32_t>(width);
  layout.height = static_cast<std::uint32_t>(height);
  return layout;
}

IndexedImage DrawPicture(const ViewLayout& layout, const PictureContent& content, const AmplitudeRange& range,
                         Colormap colormap) {
  const FontMetrics text = Metrics(FontStyle::Regular);
  const FontMetrics bold = Metrics(FontStyle::Bold);
  // Starting from kPaper matters for the text: DrawText only ever raises a pixel's index, and
  // paper is the lowest shade of ink.
  IndexedImage image(layout.width, layout.height, kPaper);
  image.palette = MakePalette(colormap);
  const int left = layout.plotLeft, top = layout.plotTop;
  const int plotWidth = static_cast<int>(layout.plotWidth), plotHeight = static_cast<int>(layout.plotHeight);
  const bool hasCells = HasCells(content);
  const PictureAxes axes = AxesOf(content, range, layout.plotWidth, layout.plotHeight, layout.barHeight);

  // A title wider than the picture (a narrow window, a large DPI) ends in "..." rather than at the edge.
  std::string title = content.title;
  const int room = static_cast<int>(layout.width) - 2 * kMargin;
  // Drops bytes, not characters. A UTF-8 sequence cut short still measures and draws as one '?',
  // and where nothing fits the title shrinks to "..." alone.
  if (TextWidth(title, FontStyle::Bold) > room) {
    while (!title.empty() && TextWidth(title + "...", FontStyle::Bold) > room) title.pop_back();
    title += "...";
  }
  DrawText(image, kMargin, kMargin + bold.ascent, title, FontStyle::Bold);

  image.Outline(left, top, left + plotWidth, top + plotHeight, kBlack);
  if (hasCells) {
    DrawCells(image, left, top, layout.plotWidth, layout.plotHeight, *content.cells, range);
  } else {
    const std::string note = content.noBins ? "No bins in this recording" : "No sweeps in this recording";
    // Half the digit height below the middle puts the text's centre on it: in a frame 100 high
    // with digits of 10 the baseline is at 55.
    DrawText(image, left + (plotWidth - TextWidth(note, FontStyle::Regular)) / 2,
             top + (plotHeight + text.capHeight) / 2, note, FontStyle::Regular);
  }

  // Frequency ticks and caption below, below the spectrum when the side plots are on.
  if (content.columnStart.size() >= 2) {
    const int bottom = top + plotHeight + (layout.sideSize > 0 ? layout.sideSize + layout.sideGap : 0);
    const int frequencyBaseline = bottom + 1 + kTick + kGap + text.ascent;
    DrawFrequencyTicks(image, axes.frequency, left, plotWidth, bottom, frequencyBaseline);
    const std::string frequencyTitle = FrequencyTitle(axes.frequency);
    // A caption wider than a narrow plot would start left of the margin, so it is held there and
    // runs on to the right.
    DrawText(image, std::max(left + (plotWidth - TextWidth(frequencyTitle, FontStyle::Regular)) / 2, kMargin),
             frequencyBaseline + text.lineHeight + 4, frequencyTitle, FontStyle::Regular);
  }
  if (!hasCells) return image;

  // Time ticks on the left, the colour bar on the right.
  const int captionBaseline = CaptionBaseline();
  DrawText(image, kMargin, captionBaseline, kTimeTitle, FontStyle::Regular);
  DrawTimeTicks(image, axes.time, left, top, plotHeight);
  // The caption is centred using layout.barWidth while DrawColourBar paints kBarWidth, so a layout
  // must keep the two equal, as LayOutView and FitPictureLayout do.
  const int barLeft = layout.barLeft, barRight = barLeft + layout.barWidth;
  DrawText(image, (barLeft + barRight - TextWidth(kAmplitudeTitle, FontStyle::Regular)) / 2, captionBaseline,
           kAmplitudeTitle, FontStyle::Regular);
  DrawColourBar(image, range, axes.amplitude, barLeft, top, layout.barHeight);
  return image;
}

void DrawCells(IndexedImage& image, int left, int top, std::uint32_t width, std::uint32_t height,
               const PlotCells& cells, const AmplitudeRange& range) {
  const std::uint32_t rows = cells.Rows(), columns = cells.Columns();
  // Rejects empty grids before the divisions and negative origins before the casts to unsigned
  // below.
  if (rows == 0 || columns == 0 || left < 0 || top < 0) return;
  const std::uint32_t blockWidth = std::max<std::uint32_t>(width / columns, 1);
  const std::uint32_t blockHeight = std::max<std::uint32_t>(height / rows, 1);
  // Clipped to the picture: a window too small for its margins keeps a plot of a pixel past its edge.
  const auto inside = [](int start, std::uint32_t length, std::uint32_t size) {
    // A start of 90 and length of 30 in a size of 100 leaves 10. The comparison comes first
    // because size - start would wrap for a start past the edge.
    return start >= static_cast<int>(size) ? 0u : std::min(length, size - static_cast<std::uint32_t>(start));
  };
  const std::uint32_t shownWidth = inside(left, std::min(width, columns * blockWidth), image.width);
  const std::uint32_t shownHeight = inside(top, std::min(height, rows * blockHeight), image.height);
  // No such test is needed for the height, since the loop stops at its first row when shownHeight
  // is 0.
  if (shownWidth == 0) return;
  std::vector<std::uint8_t> levels;
  for (std::uint32_t row = 0; row < rows; ++row) {
    const std::size_t y = std::size_t{row} * blockHeight;
    if (y >= shownHeight) break;
    std::uint8_t* out = image.pixels.data() + (static_cast<std::size_t>(top) + y) * image.width +
                        static_cast<std::size_t>(left);
    // RowLevels writes Columns() levels, so it may write straight into the image only when each
    // column is one pixel and none is clipped; otherwise it would run past the visible part of the
    // row.
    if (blockWidth == 1 && shownWidth == columns) {
      cells.RowLevels(row, range, out);
    } else {
      // A row of the grid is drawn once, then copied down its block.
      levels.resize(columns);
      cells.RowLevels(row, range, levels.data());
      for (std::uint32_t x = 0; x < columns && std::size_t{x} * blockWidth < shownWidth; ++x) {
        const std::size_t from = std::size_t{x} * blockWidth;
        // The last block may be cut: with 10 columns of 3 pixels and 28 shown, block 9 starts at
        // 27 and gets 1 pixel.
        std::fill_n(out + from, std::min<std::size_t>(blockWidth, shownWidth - from), levels[x]);
      }
    }
    // Starts at 1 because the block's first line is already painted, and stops at the clipped
    // height when the bottom block is cut.
    for (std::uint32_t k = 1; k < blockHeight && y + k < shownHeight; ++k) {
      std::copy_n(out, shownWidth, out + k * std::size_t{image.width});
    }
  }
}

void DrawTimeTicks(IndexedImage& image, const Axis& time, int plotLeft, int plotTop, int plotHeight) {
  const FontMetrics text = Metrics(FontStyle::Regular);
  const int right = plotLeft - 1 - kTick - kGap;
  for (const Tick& t : time.ticks) {
    const int y = plotTop + TickPixel(t, plotHeight);
    // Ends before column plotLeft - 1, which belongs to the frame line.
    image.Fill(plotLeft - 1 - kTick, y, plotLeft - 1, y + 1, kBlack);
    // Where TimeLabels measured it.
    const int baseline = plotTop + TimeLabelSpan(t, plotHeight).baseline;
    DrawText(image, right - TextWidth(t.label, FontStyle::Regular), baseline, t.label, FontStyle::Regular);
    if (!t.date.empty()) {
      DrawText(image, right - TextWidth(t.date, FontStyle::Regular), baseline - text.lineHeight, t.date,
               FontStyle::Regular);
    }
  }
}

void DrawFrequencyTicks(IndexedImage& image, const Axis& frequency, int plotLeft, int plotWidth, int axisY,
                        int baseline) {
  for (const Tick& t : frequency.ticks) {
    const int x = plotLeft + TickPixel(t, plotWidth);
    // Starts one pixel below axisY, where the frame line lies.
    image.Fill(x, axisY + 1, x + 1, axisY + 1 + kTick, kBlack);
    const int labelWidth = TextWidth(t.label, FontStyle::Regular);
    // Near the left edge a centred label would begin outside the image and lose its first
    // characters, so it is shifted right to 0.
    DrawText(image, std::max(x - labelWidth / 2, 0), baseline, t.label, FontStyle::Regular);
  }
}

void DrawColourBar(IndexedImage& image, const AmplitudeRange& range, const Axis& amplitude, int left, int top,
                   int height) {
  const int right = left + kBarWidth;
  for (int y = 0; y < height; ++y) {
    // Takes the amplitude at the middle of each pixel row: for -110 to -40 over 160 rows the top
    // row is about -40.22 and the bottom one about -109.78. The 0.5 also makes the division a
    // floating-point one.
    const double value = range.high - (y + 0.5) / height * (range.high - range.low);
    image.Fill(left, top + y, right, top + y + 1, LevelOf(value, range.low, range.high));
  }
  image.Outline(left, top, right, top + height, kBlack);
  const int capHeight = Metrics(FontStyle::Regular).capHeight;
  for (const Tick& t : amplitude.ticks) {
    const int y = top + TickPixel(t, height);
    image.Fill(right + 1, y, right + 1 + kTick, y + 1, kBlack);
    // The baseline lies half a digit's height below the tick, which centres the label on it.
    DrawText(image, right + 1 + kTick + kGap, y + capHeight / 2, t.label, FontStyle::Regular);
  }
}

}  // namespace vlk::render
