// The viewer's picture: a plot area of a given size showing a folded view, each
// cell a block of whole pixels, drawn by the one drawer of every picture
// (render/plot_frame.h) in a layout that fills a window.
#pragma once

#include <cstdint>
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
#include "render/view_model.h"
#include "render/waterfall_image.h"

namespace vlk::render {

// The window's layout (LayOutView) with its plot area cut to whole blocks of pixels per cell of
// grid (as vlk2png draws few cells), the side plots and the colour bar moved up to it.
ViewLayout FitLayoutToGrid(const ViewLayout& layout, const ViewGrid& grid);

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

// The picture of a folded view laid out by a layout fitted to its grid: pixel
// (x, y) of the plot shows cell (CellOfPixel(x), CellOfPixel(y)) of the grid;
// rowTimes holds the time of each grid row (PixelRowTimes over grid.rows).
IndexedImage DrawView(const ViewLayout& layout, const ViewGrid& grid, const AmplitudeScale& scale,
                      const AmplitudeRange& range, Colormap colormap, const ViewLabels& labels,
                      const std::vector<std::int64_t>& rowTimes, std::int64_t lastTime);

// Draws the side plots of a layout that has them: the spectrum of the grid's row `row`
// below the plot, the history of its column `column` right of it, as lines of the
// amplitude against the colour range; rows or columns past the grid leave them empty.
void DrawSidePlots(IndexedImage& image, const ViewLayout& layout, const ViewGrid& grid, const AmplitudeScale& scale,
                   Reduction reduction, const AmplitudeRange& range, std::uint32_t row, std::uint32_t column);

// Draws each marker that the plot shows as a numbered cross on its cell, clipped to the plot, and,
// when there are rows, the marker table in the plot's lower left corner (reaching over the colour
// bar when the plot is narrower than the table).
void DrawMarkers(IndexedImage& image, const ViewLayout& layout, const ViewRect& rect, const std::vector<Marker>& markers,
                 const std::vector<MarkerRow>& rows);

// The amplitude at a height of the colour bar (0 the top of the plot area).
double BarValue(const ViewLayout& layout, const AmplitudeRange& range, int y) noexcept;

}  // namespace vlk::render
