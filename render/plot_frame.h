// The one drawer of every picture, the exported one and the viewer's window:
// a layout (where the plot, the colour bar and the side plots go, fitted to
// the labels for a file or sized to a window), the cells through PlotCells
// whatever grid folded them, and around them the title, the time and
// frequency ticks with their labels, and the colour bar with its ticks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "conversion/csv_options.h"
#include "render/axis_ticks.h"
#include "render/indexed_image.h"
#include "render/palette.h"
#include "render/time_layout.h"

namespace vlk::render {

inline constexpr int kMargin = 12;    // paper around everything
inline constexpr int kTick = 5;       // length of a tick mark
inline constexpr int kGap = 4;        // between a tick mark and its label
inline constexpr int kBarWidth = 18;  // the colour bar

// Where the parts of a picture go, in pixels from its top left.
struct ViewLayout {
  std::uint32_t width = 0;   // the whole picture
  std::uint32_t height = 0;
  int plotLeft = 0;          // the plot area
  int plotTop = 0;
  std::uint32_t plotWidth = 0;
  std::uint32_t plotHeight = 0;
  int barLeft = 0;           // the colour bar, from the plot's top
  int barWidth = 0;
  int barHeight = 0;
  int sideSize = 0;          // the side plots' depth: the spectrum below the plot, the history right of it (0: none)
  int sideGap = 0;           // between the plot and each side plot

  // True when (x, y) lies on the plot area.
  bool InPlot(int x, int y) const noexcept {
    return x >= plotLeft && y >= plotTop && x < plotLeft + static_cast<int>(plotWidth) &&
           y < plotTop + static_cast<int>(plotHeight);
  }
  // True when (x, y) lies on the colour bar or its labels.
  bool InBar(int x, int y) const noexcept {
    return x >= barLeft && x < static_cast<int>(width) && y >= plotTop && y < plotTop + barHeight;
  }
};

// The layout of a window of width x height pixels (a plot area of at least one pixel), with
// room for the side plots when asked: the viewer's, whatever the labels say.
ViewLayout LayOutView(std::uint32_t width, std::uint32_t height, bool sidePlots = false);

// The least size of a window (side plots included) whose plot area is plot x plot pixels.
std::pair<std::uint32_t, std::uint32_t> MinimumViewSize(std::uint32_t plot);

// The window's layout with its plot area cut to whole blocks of pixels per cell of columns x rows
// cells, the side plots and the colour bar moved up to it.
ViewLayout FitLayoutToCells(const ViewLayout& layout, std::uint32_t columns, std::uint32_t rows);

// The cells of a picture, whatever grid folded them: rows down, columns across.
class PlotCells {
 public:
  virtual ~PlotCells() = default;
  // Cells down.
  virtual std::uint32_t Rows() const noexcept = 0;
  // Cells across.
  virtual std::uint32_t Columns() const noexcept = 0;
  // The colour levels (LevelOf over range) of the Columns() cells of a row, kNoData where no sweep reached one.
  virtual void RowLevels(std::uint32_t row, const AmplitudeRange& range, std::uint8_t* levels) const = 0;
};

// What a picture shows besides its layout.
struct PictureContent {
  std::string title;                         // the first line, in the bold face
  const PlotCells* cells = nullptr;          // the plot's cells
  double startHz = 0;                        // frequency of the first column's first bin
  double stepHz = 0;                         // distance between bins
  std::span<const std::uint32_t> columnStart;  // first bin of each column, then the bins (empty: no frequency axis)
  std::span<const std::int64_t> rowTimes;    // time of each row's top edge, µs since the epoch
  std::int64_t lastTime = 0;                 // time of the last sweep shown
  std::uint64_t sweeps = 0;                  // sweeps shown
  const TimeLayout* time = nullptr;          // rows by time: the segments' rows and bands (the rows' times above
                                             // for every row, a band's included); none: one segment, row by row
  bool noBins = false;                       // an empty frame says there are no bins rather than no sweeps
};

// What the title tells of a picture: "run1.vlk   1024 bins x 600 sweeps   max of 1 bin x 2 sweeps per pixel";
// a part of a recording names its range ("bins 10-40 x sweeps 100-180") when asked.
struct TitleFacts {
  std::string name;                   // the recording's name, first
  std::uint32_t bins = 0;             // the counts said first
  std::uint64_t sweeps = 0;
  bool lastSweepCut = false;          // the recording ends inside a sweep
  bool namesRange = false;            // name the range below after the counts
  std::uint32_t firstBin = 0;         // the bins and sweeps the cells hold
  std::uint32_t shownBins = 0;
  std::uint64_t firstSweep = 0;
  std::uint64_t shownSweeps = 0;
  std::uint32_t columns = 0;          // the cells
  std::uint32_t rows = 0;             // the cells that hold sweeps
  std::uint64_t rowSweepsLeast = 0;   // rows by time: the fewest and the most sweeps a row holds
  std::uint64_t rowSweepsMost = 0;    // (0: shownSweeps shared by rows)
  Reduction reduction = Reduction::Max;
  bool perCell = false;               // "per cell (W x H pixels)" where cells are blocks, rather than "per pixel"
  std::uint32_t blockWidth = 1;       // pixels per cell
  std::uint32_t blockHeight = 1;
};
// The title of a picture.
std::string PictureTitle(const TitleFacts& facts);

// The time ticks of a picture whose plot is plotHeight pixels high: over its rows, or TimeLabels over
// the segments of rows by time (none without cells).
Axis PictureTimeAxis(const PictureContent& content, std::uint32_t plotHeight);

// The layout of a picture file: a plot of whole blocks of `block` pixels per cell (an empty frame
// without cells), the picture as large as its labels need.
ViewLayout FitPictureLayout(const PictureContent& content, const AmplitudeRange& range, std::uint32_t blockWidth,
                            std::uint32_t blockHeight);

// The picture of content in a layout whose plot holds whole blocks of pixels per cell, on white
// paper: the cells, the title (ended in "..." where wider than the picture), the axes and the
// colour bar; without cells an empty frame with a note and the frequency axis if it has columns.
IndexedImage DrawPicture(const ViewLayout& layout, const PictureContent& content, const AmplitudeRange& range,
                         Colormap colormap);

// Paints the cells into the plot area at (left, top) of width x height pixels, each a block of
// whole pixels, clipped to the image.
void DrawCells(IndexedImage& image, int left, int top, std::uint32_t width, std::uint32_t height,
               const PlotCells& cells, const AmplitudeRange& range);

// Time ticks left of a plot, each label right-aligned and centred on its tick, its date (if any)
// on the line above.
void DrawTimeTicks(IndexedImage& image, const Axis& time, int plotLeft, int plotTop, int plotHeight);

// Frequency ticks below the line at axisY (the plot's or a side plot's bottom edge), each label
// centred under its tick on the baseline given.
void DrawFrequencyTicks(IndexedImage& image, const Axis& frequency, int plotLeft, int plotWidth, int axisY,
                        int baseline);

// The colour bar of kBarWidth at (left, top), the top level at the top and each row the level of
// its amplitude, outlined, with its ticks and labels on the right.
void DrawColourBar(IndexedImage& image, const AmplitudeRange& range, const Axis& amplitude, int left, int top,
                   int height);

}  // namespace vlk::render
