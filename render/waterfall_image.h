// The picture of a folded recording: the plot area alone, or with a title,
// a frequency axis, a time axis and a colour bar around it.
#pragma once

#include <cstdint>
#include <string>

#include "render/axis_ticks.h"
#include "render/indexed_image.h"
#include "render/palette.h"
#include "render/sweep_grid.h"
#include "render/time_layout.h"

namespace vlk::render {

// What the labels say beside the grid itself.
struct ImageLabels {
  std::string name;            // the recording's name, first in the title
  double startHz = 0;          // frequency of bin 0
  double stepHz = 0;           // distance between bins
  Reduction reduction = Reduction::Max;
  bool lastSweepCut = false;   // the recording ends inside a sweep
  const TimeLayout* time = nullptr;  // rows by time: the grid's rows are its segments' and bands' (PictureContent)
};

// The pixels each cell of the grid is drawn as: a block of width x height.
struct CellBlock {
  std::uint32_t width = 1;   // pixels across per column of the grid
  std::uint32_t height = 1;  // pixels down per row of the grid
};

// The largest whole blocks whose plot stays within width x height pixels: a grid
// with fewer columns (rows) than that fills more than half of it. 1 x 1 for a grid without cells.
CellBlock BlockToFill(const Waterfall& grid, std::uint32_t width, std::uint32_t height) noexcept;

// The plot area alone: pixel (x, y) is cell (x / block.width, y / block.height) of the grid.
// A grid without cells gives a single row of the no-data colour, a pixel per column (one without bins).
IndexedImage PlotImage(const Waterfall& grid, const AmplitudeRange& range, Colormap colormap, CellBlock block);

// The plot area with its title, axes and colour bar, on white paper. A grid
// without cells gives the axes that apply and a note in an empty frame.
// timeTicks, when given, gets the time ticks drawn.
IndexedImage LabelledImage(const Waterfall& grid, const AmplitudeRange& range, Colormap colormap,
                           const ImageLabels& labels, CellBlock block, Axis* timeTicks = nullptr);

}  // namespace vlk::render
