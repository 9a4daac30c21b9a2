#include "render/waterfall_image.h"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include "render/plot_frame.h"

namespace vlk::render {
namespace {

// A folded recording's cells as a picture draws them.
class WaterfallCells final : public PlotCells {
 public:
  explicit WaterfallCells(const Waterfall& grid) : m_grid(grid) {}
  std::uint32_t Rows() const noexcept override { return m_grid.rows; }
  std::uint32_t Columns() const noexcept override { return m_grid.columns; }
  void RowLevels(std::uint32_t y, const AmplitudeRange& range, std::uint8_t* levels) const override {
    const Waterfall& grid = m_grid;
    if (grid.reduction != Reduction::Mean && !(m_rankRange && m_rankRange->low == range.low &&
                                               m_rankRange->high == range.high)) {
      for (std::size_t r = 0; r < 256; ++r) m_rankLevel[r] = LevelOf(grid.rankValues[r], range.low, range.high);
      m_rankRange = range;
    }
    // Held in locals: a store through levels could alias the vectors' own fields.
    const std::uint32_t columns = grid.columns, present = grid.rowPresent[y];
    const std::uint32_t* columnStart = grid.columnStart.data();
    const std::size_t cells = std::size_t{y} * columns;
    if (grid.reduction != Reduction::Mean) {
      const std::uint8_t* ranks = grid.ranks.data() + cells;
      const std::uint8_t* rankLevel = m_rankLevel.data();
      for (std::uint32_t x = 0; x < columns; ++x) levels[x] = columnStart[x] >= present ? kNoData : rankLevel[ranks[x]];
    } else {
      const float* means = grid.means.data() + cells;
      for (std::uint32_t x = 0; x < columns; ++x) {
        levels[x] = columnStart[x] >= present ? kNoData : LevelOf(means[x], range.low, range.high);
      }
    }
  }

 private:
  const Waterfall& m_grid;
  mutable std::array<std::uint8_t, 256> m_rankLevel{};  // the level of each rank, for m_rankRange
  mutable std::optional<AmplitudeRange> m_rankRange;
};

}  // namespace

CellBlock BlockToFill(const Waterfall& grid, std::uint32_t width, std::uint32_t height) noexcept {
  if (grid.columns == 0 || grid.rows == 0) return {};
  return {std::max<std::uint32_t>(width / grid.columns, 1), std::max<std::uint32_t>(height / grid.rows, 1)};
}

IndexedImage PlotImage(const Waterfall& grid, const AmplitudeRange& range, Colormap colormap, CellBlock block) {
  IndexedImage image(std::max<std::uint32_t>(grid.columns * block.width, 1),
                     std::max<std::uint32_t>(grid.rows * block.height, 1), kNoData);
  image.palette = MakePalette(colormap);
  DrawCells(image, 0, 0, grid.columns * block.width, grid.rows * block.height, WaterfallCells(grid), range);
  return image;
}

IndexedImage LabelledImage(const Waterfall& grid, const AmplitudeRange& range, Colormap colormap,
                           const ImageLabels& labels, CellBlock block, Axis* timeTicks) {
  const WaterfallCells cells(grid);
  TitleFacts title;
  title.name = labels.name;
  title.bins = title.shownBins = grid.bins;
  title.sweeps = title.shownSweeps = grid.sweeps;
  title.lastSweepCut = labels.lastSweepCut;
  title.columns = grid.columns;
  title.rows = grid.rows;
  if (labels.time != nullptr) {
    // Segments share the rows by duration: the rows' sweeps differ between them.
    title.rows = labels.time->Rows();
    std::tie(title.rowSweepsLeast, title.rowSweepsMost) = labels.time->RowSweeps();
  }
  title.reduction = labels.reduction;
  PictureContent content;
  content.title = PictureTitle(title);
  content.cells = &cells;
  content.startHz = labels.startHz;
  content.stepHz = labels.stepHz;
  if (grid.bins > 0) content.columnStart = grid.columnStart;
  content.rowTimes = grid.rowTimes;
  content.lastTime = grid.lastTime;
  content.sweeps = grid.sweeps;
  content.time = labels.time;
  content.noBins = grid.bins == 0;
  const ViewLayout layout = FitPictureLayout(content, range, block.width, block.height);
  if (timeTicks != nullptr) *timeTicks = PictureTimeAxis(content, layout.plotHeight);
  return DrawPicture(layout, content, range, colormap);
}

}  // namespace vlk::render
