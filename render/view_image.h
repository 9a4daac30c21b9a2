// The viewer's picture: a plot area of a given size showing a folded view, each
// cell a block of whole pixels, drawn by the one drawer of every picture
// (render/plot_frame.h) in a layout that fills a window.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "conversion/amplitude_scale.h"
#include "conversion/csv_options.h"
#include "conversion/sweep_reader.h"
#include "render/indexed_image.h"
#include "render/markers.h"
#include "render/palette.h"
#include "render/plot_frame.h"
#include "render/time_layout.h"
#include "render/view_model.h"
#include "render/waterfall_image.h"

namespace vlk::render {

// The window's layout (LayOutView) with its plot area cut to whole blocks of pixels per cell of
// grid (as vlk2png draws few cells), the side plots and the colour bar moved up to it; with
// rows by time, the plot as high as the time layout's rows and bands.
ViewLayout FitLayoutToGrid(const ViewLayout& layout, const ViewGrid& grid, const TimeLayout* time = nullptr);

// What the labels say of the recording and the view.
struct ViewLabels {
  std::string name;                       // the recording's name, first in the title
  RecordingHeader header;                 // its frequencies
  std::uint64_t sweeps = 0;               // sweeps in the whole recording
  Reduction reduction = Reduction::Max;   // how cells fold their sweeps and bins
};

// The time of the top edge of each of `pixels` rows down a view, read from the
// sweeps' time stamps (interpolated where a row starts inside a sweep: more rows
// than sweeps), and the time of the view's last sweep. With pixels = the grid's
// rows: each row's first sweep, as a picture file's rows have them.
std::error_code PixelRowTimes(RecordingIndex& index, const ViewRect& rect, std::uint32_t pixels,
                              std::vector<std::int64_t>& times, std::int64_t& lastTime);

// A run of a view's sweeps that the plot draws in proportion down its pixels: the whole view
// by index, or one segment of rows by time.
struct ViewPiece {
  ViewRect rect;             // its sweeps (of the recording) over the view's bins
  int top = 0;               // its first pixel down the plot
  std::uint32_t height = 0;  // its pixels down
};
// The pieces of a view drawn plotHeight pixels high: the view itself, or each segment of time.
std::vector<ViewPiece> PiecesOfView(const ViewRect& rect, std::uint32_t plotHeight, const TimeLayout* time);
// The piece that pixel y down the plot lies in; none in a band or below the pieces.
const ViewPiece* PieceAtPixel(std::span<const ViewPiece> pieces, int y) noexcept;
// The piece nearest to pixel y down the plot (the one it lies in, else the next one up or down).
const ViewPiece& NearestPiece(std::span<const ViewPiece> pieces, int y) noexcept;
// The pixel of a plot plotWidth wide at the middle of a marker's cell; empty when no piece shows it.
std::optional<std::pair<int, int>> MarkerPixelOf(std::span<const ViewPiece> pieces, std::uint32_t plotWidth,
                                                 const Marker& marker) noexcept;

// The grid of a view's rows by time: each segment's grid (folded over its piece's rect into the
// rows the layout gives it) in order, the rows of a band between two; empty (no rows) where a
// segment's grid has other rows or columns than the first's.
ViewGrid JoinSegmentGrids(const ViewRect& rect, const TimeLayout& layout, const std::vector<ViewGrid>& segments);

// The time of each row of a view's rows by time (each segment's rows as PixelRowTimes gives
// them, a band's the time after its break) and the time of the view's last sweep.
std::error_code TimeRowTimes(RecordingIndex& index, const ViewRect& rect, const TimeLayout& layout,
                             std::vector<std::int64_t>& times, std::int64_t& lastTime);

// The picture of a folded view laid out by a layout fitted to its grid: pixel
// (x, y) of the plot shows cell (CellOfPixel(x), CellOfPixel(y)) of the grid;
// rowTimes holds the time of each grid row (PixelRowTimes over grid.rows, or
// TimeRowTimes with time: rows by time, the grid JoinSegmentGrids').
IndexedImage DrawView(const ViewLayout& layout, const ViewGrid& grid, const AmplitudeScale& scale,
                      const AmplitudeRange& range, Colormap colormap, const ViewLabels& labels,
                      const std::vector<std::int64_t>& rowTimes, std::int64_t lastTime,
                      const TimeLayout* time = nullptr);

// Draws the side plots of a layout that has them: the spectrum of the grid's row `row`
// below the plot, the history of its column `column` right of it, as lines of the
// amplitude against the colour range; rows or columns past the grid leave them empty.
void DrawSidePlots(IndexedImage& image, const ViewLayout& layout, const ViewGrid& grid, const AmplitudeScale& scale,
                   Reduction reduction, const AmplitudeRange& range, std::uint32_t row, std::uint32_t column);

// Draws each marker that the plot shows as a numbered cross on its cell, clipped to the plot, and,
// when there are rows, the marker table in the plot's lower left corner (reaching over the colour
// bar when the plot is narrower than the table).
void DrawMarkers(IndexedImage& image, const ViewLayout& layout, const ViewRect& rect, const std::vector<Marker>& markers,
                 const std::vector<MarkerRow>& rows, const TimeLayout* time = nullptr);

// The amplitude at a height of the colour bar (0 the top of the plot area).
double BarValue(const ViewLayout& layout, const AmplitudeRange& range, int y) noexcept;

}  // namespace vlk::render
