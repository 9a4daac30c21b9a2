#include "render/palette.h"

#include <algorithm>
#include <cmath>

namespace vlk::render {
namespace {

#include "render/colormap_tables.inc"

// Light grey-blue: in none of the tables, so empty cells never pass for data.
constexpr Rgb kNoDataColour{208, 216, 232};

}  // namespace

std::vector<Rgb> MakePalette(Colormap colormap) {
  std::vector<Rgb> palette(256);
  for (int level = 0; level < kLevels; ++level) {
    // Spread the levels over the whole table, both ends included.
    const int step = (level * 255 + (kLevels - 1) / 2) / (kLevels - 1);
    const auto grey = static_cast<std::uint8_t>(step);
    palette[static_cast<std::size_t>(level)] = colormap == Colormap::Viridis   ? kViridisTable[step]
                                               : colormap == Colormap::Inferno ? kInfernoTable[step]
                                                                               : Rgb{grey, grey, grey};
  }
  palette[kNoData] = kNoDataColour;
  for (int shade = 0; shade < 16; ++shade) {
    const auto v = static_cast<std::uint8_t>(255 - shade * 17);
    palette[static_cast<std::size_t>(kPaper + shade)] = {v, v, v};
  }
  return palette;
}

std::uint8_t LevelOf(double value, double low, double high) noexcept {
  if (std::isnan(value)) return kNoData;
  if (!(value > low)) return 0;
  if (value >= high) return kLevels - 1;
  const double level = std::floor((value - low) / (high - low) * kLevels);
  return static_cast<std::uint8_t>(std::min(level, double{kLevels - 1}));
}

std::string_view ColormapName(Colormap colormap) noexcept {
  switch (colormap) {
    case Colormap::Viridis:
      return "viridis";
    case Colormap::Inferno:
      return "inferno";
    case Colormap::Gray:
      return "gray";
  }
  return "viridis";
}

}  // namespace vlk::render
