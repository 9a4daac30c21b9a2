/*
 * Draws a folded view of a recording, with its markers and side plots, and finds the times and
 * pixels that go with it. In a picture by time, JoinSegmentGrids stacks the segments' grids with
 * band rows between them, and TimeRowTimes lists a time for each of those rows in the same order.
 * FitLayoutToGrid sizes the frame to the grid, and DrawView hands cells, title and times to
 * DrawPicture. Markers and pixel lookups go through the pieces of PiecesOfView, which tie a range
 * of sweeps to a range of pixels. A null TimeLayout means one piece by index, without bands.
 */
#include "render/view_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "render/label_text.h"
#include "render/plot_frame.h"

namespace vlk::render {
namespace {

// A folded view's cells by a reduction as a picture draws them.
class ViewCells final : public PlotCells {
 public:
  // Grid and scale are held by reference, so both must outlive this object.
  ViewCells(const ViewGrid& grid, const AmplitudeScale& scale, Reduction reduction)
      : m_grid(grid), m_scale(scale), m_reduction(reduction) {}
  std::uint32_t Rows() const noexcept override { return m_grid.rows; }
  std::uint32_t Columns() const noexcept override { return m_grid.columns; }
  // The caller provides room for Columns() levels. Each value is scaled between the low and high
  // end of the range it passes in.
  void RowLevels(std::uint32_t row, const AmplitudeRange& range, std::uint8_t* levels) const override {
    for (std::uint32_t c = 0; c < m_grid.columns; ++c) {
      levels[c] = LevelOf(m_grid.Value(m_scale, m_reduction, row, c), range.low, range.high);
    }
  }

 private:
  const ViewGrid& m_grid;
  const AmplitudeScale& m_scale;
  Reduction m_reduction;
};

}  // namespace

ViewLayout FitLayoutToGrid(const ViewLayout& layout, const ViewGrid& grid, const TimeLayout* time) {
  if (time == nullptr) return FitLayoutToCells(layout, grid.columns, grid.rows);
  ViewLayout frame = layout;
  // Starts from the pixels the time layout really uses. These are a whole number of grid rows,
  // since a band is as high as several rows, so every row gets the same height.
  frame.plotHeight = static_cast<std::uint32_t>(time->height);
  return FitLayoutToCells(frame, grid.columns, grid.rows);
}

std::error_code PixelRowTimes(RecordingIndex& index, const ViewRect& rect, std::uint32_t pixels,
                              std::vector<std::int64_t>& times, std::int64_t& lastTime) {
  // The size is set before anything is read: after a failed read the rows not reached hold 0.
  times.assign(pixels, 0);
  lastTime = 0;
  if (rect.sweeps == 0 || pixels == 0) return {};
  // The last stamp read is kept; -1 matches no sweep. It saves a read when a row starts at the
  // sweep that was just read as the neighbour of the row above.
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
  // The mean interval of the view stands in for the step after the recording's last sweep. A
  // single sweep gives 0 instead of a division by zero.
  const std::int64_t interval = rect.sweeps > 1 ? (lastTime - first) / static_cast<std::int64_t>(rect.sweeps - 1) : 0;
  for (std::uint32_t y = 0; y < pixels; ++y) {
    // The row's top edge at sweep position y * sweeps / pixels, a whole sweep and a fraction;
    // rows no more than the sweeps each start at a whole one, as a row of cells holds whole sweeps.
    const std::uint64_t whole = CellStart(rect.sweeps, pixels, y);
    // Reducing sweeps first leaves the remainder unchanged and keeps the product within 64 bits.
    // For 3 sweeps over 4 pixels, y = 3 lies at 9 / 4: whole sweep 2, remainder 3 * 3 % 4 = 1,
    // fraction 0.25.
    const std::uint64_t remainder = y * (rect.sweeps % pixels) % pixels;  // of y * sweeps over pixels
    const double fraction = pixels > rect.sweeps ? static_cast<double>(remainder) / pixels : 0.0;
    std::int64_t t = 0;
    if (auto ec = timeOf(rect.firstSweep + whole, t)) return ec;
    if (fraction > 0) {
      std::int64_t next = t + interval;
      // The neighbour may lie below the view as long as the recording has it; otherwise next stays
      // one mean interval on.
      if (rect.firstSweep + whole + 1 < index.SweepCount()) {
        if (auto ec = timeOf(rect.firstSweep + whole + 1, next)) return ec;
      }
      // Floor rounds towards the earlier time even where the clock steps back and next - t is
      // negative; a plain cast would round towards t there.
      t += static_cast<std::int64_t>(std::floor(fraction * static_cast<double>(next - t)));
    }
    times[y] = t;
  }
  return {};
}

std::vector<ViewPiece> PiecesOfView(const ViewRect& rect, std::uint32_t plotHeight, const TimeLayout* time) {
  if (time == nullptr || time->segments.empty()) return {{rect, 0, plotHeight}};
  std::vector<ViewPiece> pieces;
  for (const SegmentRows& s : time->segments) {
    // Segments count sweeps from the view's first, pieces from the recording's, hence the added
    // firstSweep. The height covers the segment's rows alone, so a band's pixels belong to no
    // piece.
    pieces.push_back({{rect.firstSweep + s.segment.firstSweep, s.segment.sweepCount, rect.firstBin, rect.bins}, s.top,
                      s.rows * time->rowHeight});
  }
  return pieces;
}

// Null on a band or outside the pieces. The pointer leads into the caller's span and is valid as
// long as that is.
const ViewPiece* PieceAtPixel(std::span<const ViewPiece> pieces, int y) noexcept {
  for (const ViewPiece& p : pieces) {
    if (y >= p.top && y < p.top + static_cast<int>(p.height)) return &p;
  }
  return nullptr;
}

// Needs at least one piece, as front() is taken unchecked.
const ViewPiece& NearestPiece(std::span<const ViewPiece> pieces, int y) noexcept {
  const ViewPiece* nearest = &pieces.front();
  int distance = INT32_MAX;
  for (const ViewPiece& p : pieces) {
    // The + 1 makes the first pixel below a piece as far away as the last one above it. Between a
    // piece ending before pixel 10 and one starting at 15, pixel 12 is 3 from both, and the strict
    // comparison keeps the upper one.
    const int d = y < p.top ? p.top - y : y >= p.top + static_cast<int>(p.height) ? y - (p.top + static_cast<int>(p.height)) + 1 : 0;
    if (d < distance) {
      distance = d;
      nearest = &p;
    }
  }
  return *nearest;
}

std::optional<std::pair<int, int>> MarkerPixelOf(std::span<const ViewPiece> pieces, std::uint32_t plotWidth,
                                                 const Marker& marker) noexcept {
  for (const ViewPiece& p : pieces) {
    // The first test guards the unsigned subtraction in the second, which would wrap for a marker
    // before the piece.
    if (marker.sweep < p.rect.firstSweep || marker.sweep - p.rect.firstSweep >= p.rect.sweeps) continue;
    auto pixel = MarkerPixel(p.rect, plotWidth, p.height, marker);
    // MarkerPixel counts from the top of the piece; the result counts from the top of the plot.
    if (pixel) pixel->second += p.top;
    return pixel;
  }
  return std::nullopt;
}

ViewGrid JoinSegmentGrids(const ViewRect& rect, const TimeLayout& layout, const std::vector<ViewGrid>& segments) {
  ViewGrid joined;
  // Without a grid for each segment of the layout the result is an empty grid, which a caller can
  // tell by its 0 rows.
  if (segments.empty() || segments.size() != layout.segments.size()) return joined;
  const ViewGrid& first = segments.front();
  const std::uint32_t bandRows = layout.BandRows();
  joined.rect = rect;
  joined.columns = first.columns;
  joined.max = NoRowsLike(first.max);
  joined.min = NoRowsLike(first.min);
  joined.mean = NoRowsLike(first.mean);
  // Starts true and is then combined with each segment: one inexact segment makes the whole
  // inexact, and one preview makes it a preview.
  joined.exact = true;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const ViewGrid& g = segments[i];
    // A segment folded to another shape would shift the cells after it, and one without a mean
    // would leave that plane short of rows, so the whole join is given up.
    if (g.rows != layout.segments[i].rows || g.columns != first.columns || g.HasMean() != first.HasMean()) return {};
    for (auto [into, from] : {std::pair{&joined.max, &g.max}, std::pair{&joined.min, &g.min}, std::pair{&joined.mean, &g.mean}}) {
      // A plane without rows, such as a mean that was not folded, stays empty and gets no band
      // rows either.
      if (from->rows == 0) continue;
      AppendSegmentRows(*into, *from);
      if (i + 1 < segments.size()) AppendBandRows(*into, bandRows, layout.bands[i].at.afterUs);
    }
    // Counted once per segment, outside the loop over the planes, as these run in parallel.
    joined.rows += g.rows + (i + 1 < segments.size() ? bandRows : 0);
    joined.exact = joined.exact && g.exact;
    joined.preview = joined.preview || g.preview;
  }
  return joined;
}

std::error_code TimeRowTimes(RecordingIndex& index, const ViewRect& rect, const TimeLayout& layout,
                             std::vector<std::int64_t>& times, std::int64_t& lastTime) {
  times.clear();
  lastTime = 0;
  const std::uint32_t bandRows = layout.BandRows();
  std::vector<std::int64_t> rows;
  for (std::size_t i = 0; i < layout.segments.size(); ++i) {
    const SegmentRows& s = layout.segments[i];
    const ViewRect part{rect.firstSweep + s.segment.firstSweep, s.segment.sweepCount, rect.firstBin, rect.bins};
    // Asks for a time per row, not per pixel. A segment has at most as many rows as sweeps, so
    // each row starts at a whole sweep. lastTime is overwritten each time, and the last segment's
    // stays.
    if (auto ec = PixelRowTimes(index, part, s.rows, rows, lastTime)) return ec;
    times.insert(times.end(), rows.begin(), rows.end());
    // Must add as many rows, with the same time, as JoinSegmentGrids does, or the times below
    // would slip against the cells.
    if (i + 1 < layout.segments.size()) times.insert(times.end(), bandRows, layout.bands[i].at.afterUs);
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
    // Values outside the range are clamped to the plot's edge. With size 101 and a range of -100
    // to 0, a value of -25 gives 0.75 * 100 = 75.
    const double f = (static_cast<double>(v) - range.low) / (range.high - range.low);
    return static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * (size - 1)));
  };
  const std::uint8_t ink = kPaper + 12;
  if (row < grid.rows) {
    // -1 means there is no point to join to: at the start, and after a cell without a value, so
    // the curve breaks there instead of bridging the hole.
    int previous = -1;
    for (std::uint32_t x = 0; x < layout.plotWidth; ++x) {
      const float v = grid.Value(scale, reduction, row, CellOfPixel(x, layout.plotWidth, grid.columns));
      if (std::isnan(v)) {
        previous = -1;
        continue;
      }
      // Pixels count downwards, so the depth is taken from the bottom to put high values on top.
      const int y = spectrumTop + size - 1 - depth(v);
      const int from = previous < 0 ? y : previous;
      // Fills the column from the previous point's height to this one, which keeps steep steps
      // connected.
      image.Fill(layout.plotLeft + static_cast<int>(x), std::min(from, y), layout.plotLeft + static_cast<int>(x) + 1,
                 std::max(from, y) + 1, ink);
      previous = y;
    }
  }
  // The same curve turned on its side: time runs down and the amplitude to the right. Band rows
  // have no value and interrupt it.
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
                 const std::vector<MarkerRow>& rows, const TimeLayout* time) {
  const std::vector<ViewPiece> pieces = PiecesOfView(rect, layout.plotHeight, time);
  const int left = layout.plotLeft, top = layout.plotTop;
  const int right = left + static_cast<int>(layout.plotWidth), bottom = top + static_cast<int>(layout.plotHeight);
  // Clips to the plot, so a marker near an edge does not paint over the frame or the labels.
  const auto fill = [&](int x0, int y0, int x1, int y1, std::uint8_t index) {
    image.Fill(std::max(x0, left), std::max(y0, top), std::min(x1, right), std::min(y1, bottom), index);
  };
  const FontMetrics text = Metrics(FontStyle::Regular);
  constexpr int kArm = 7, kHole = 2;  // the cross's arms leave the cell itself in sight
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const auto pixel = MarkerPixelOf(pieces, layout.plotWidth, markers[i]);
    if (!pixel) continue;
    const int x = left + pixel->first, y = top + pixel->second;
    // Black arms on a paper rim, seen on every colour.
    for (const auto& [grow, index] : {std::pair{1, kPaper}, std::pair{0, kBlack}}) {
      // The paper pass must come first, as the black one is drawn over it. The left arm covers x -
      // 7 to x - 3 and the right one x + 3 to x + 7, leaving 2 pixels free on either side of the
      // centre; the rim adds one pixel all round.
      fill(x - kArm - grow, y - grow, x - kHole + grow, y + 1 + grow, index);
      fill(x + kHole + 1 - grow, y - grow, x + kArm + 1 + grow, y + 1 + grow, index);
      fill(x - grow, y - kArm - grow, x + 1 + grow, y - kHole + grow, index);
      fill(x - grow, y + kHole + 1 - grow, x + 1 + grow, y + kArm + 1 + grow, index);
    }
    // Numbered by place in the list, so a marker outside the view is skipped without renumbering
    // the others.
    const std::string number = std::to_string(i + 1);
    const int nx = x + kHole + 2, baseline = y - kHole - 2;
    // The number is drawn whole or not at all, because DrawText does not go through the clipping
    // fill.
    if (nx >= left && baseline - text.capHeight - 1 >= top && nx + TextWidth(number, FontStyle::Regular) + 1 < right) {
      fill(nx - 1, baseline - text.capHeight - 1, nx + TextWidth(number, FontStyle::Regular) + 1, baseline + 2, kPaper);
      DrawText(image, nx, baseline, number, FontStyle::Regular);
    }
  }
  if (rows.empty()) return;

  // The table: a heading and a line per marker, in columns as wide as their widest text.
  std::vector<std::array<std::string, 7>> lines;
  // The headings must keep the order of the fields pushed below.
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
  // The loop adds a gap after every column, one more than lie between them, so one is taken off in
  // advance: seven columns get 2 * 4 + 6 * 10 = 68 pixels beside their widths.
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
      // A column that would cross the table's right edge is left out whole, while x still moves on
      // by its width.
      if (x + widths[c] <= tableRight) DrawText(image, alignRight ? x + widths[c] - w : x, baseline, line[c], FontStyle::Regular);
      x += widths[c] + kColumnGap;
    }
    baseline += text.lineHeight;
  }
}

double BarValue(const ViewLayout& layout, const AmplitudeRange& range, int y) noexcept {
  const double h = layout.plotHeight;
  // The 0.5 takes the middle of the pixel: over 100 pixels from 0 down to -100, the top one reads
  // -0.5 and the bottom one -99.5. A y outside the plot is extrapolated, not clamped.
  return range.high - (static_cast<double>(y - layout.plotTop) + 0.5) / h * (range.high - range.low);
}

IndexedImage DrawView(const ViewLayout& layout, const ViewGrid& grid, const AmplitudeScale& scale,
                      const AmplitudeRange& range, Colormap colormap, const ViewLabels& labels,
                      const std::vector<std::int64_t>& rowTimes, std::int64_t lastTime, const TimeLayout* time) {
  const ViewRect& r = grid.rect;
  const bool hasCells = grid.rows > 0 && grid.columns > 0;
  const ViewCells cells(grid, scale, labels.reduction);
  TitleFacts title;
  title.name = labels.name;
  title.bins = labels.header.binCount;
  title.sweeps = labels.sweeps;
  // True when the view leaves out bins or sweeps of the recording.
  title.namesRange = r.firstBin != 0 || r.bins != labels.header.binCount || r.firstSweep != 0 || r.sweeps != labels.sweeps;
  title.firstBin = r.firstBin;
  title.shownBins = r.bins;
  title.firstSweep = r.firstSweep;
  title.shownSweeps = r.sweeps;
  title.columns = grid.columns;
  title.rows = grid.rows;
  title.reduction = labels.reduction;
  title.perCell = true;
  if (time != nullptr) {
    // As a picture file by time says its rows.
    title.rows = time->Rows();
    // The title counts rows that hold sweeps, whereas grid.rows includes the bands' rows.
    std::tie(title.rowSweepsLeast, title.rowSweepsMost) = time->RowSweeps();
  }
  if (hasCells) {
    // Guarded by hasCells, as an empty grid would divide by zero.
    title.blockWidth = layout.plotWidth / grid.columns;
    title.blockHeight = layout.plotHeight / grid.rows;
  }
  std::vector<std::uint32_t> columnStart;
  if (hasCells) {
    // One entry more than columns, so that the last column has an end too. The bins count from the
    // view's first bin, matching startHz below.
    columnStart.resize(std::size_t{grid.columns} + 1);
    for (std::uint32_t c = 0; c <= grid.columns; ++c) {
      columnStart[c] = static_cast<std::uint32_t>(CellStart(r.bins, grid.columns, c));
    }
  }
  PictureContent content;
  content.title = PictureTitle(title);
  // A pointer to a local, good only because DrawPicture runs before this function returns.
  content.cells = &cells;
  content.startHz = static_cast<double>(labels.header.ColumnFrequency(r.firstBin));
  content.stepHz = labels.header.frequencyResHz;
  content.columnStart = columnStart;
  content.rowTimes = rowTimes;
  content.lastTime = lastTime;
  content.sweeps = r.sweeps;
  content.noBins = labels.header.binCount == 0;
  content.time = time;
  return DrawPicture(layout, content, range, colormap);
}

}  // namespace vlk::render
