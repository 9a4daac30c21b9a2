// The palette of a waterfall image: the colour levels of the amplitude scale,
// a colour for cells without data and the shades of the labels' ink.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "render/indexed_image.h"

namespace vlk::render {

// The colour tables for amplitudes.
enum class Colormap {
  Viridis,  // blue to yellow, perceptually uniform
  Inferno,  // black through red to pale yellow, perceptually uniform
  Gray,     // black to white
};

// Indices 0 .. kLevels - 1: the colour levels, lowest amplitude first.
inline constexpr int kLevels = 239;
// The index of cells no sweep reached.
inline constexpr std::uint8_t kNoData = 239;
// Indices kPaper .. kPaper + 15: ink shades from white paper (0) to black (15).
inline constexpr std::uint8_t kPaper = 240;
// Black ink: frames, ticks and fully covered text pixels.
inline constexpr std::uint8_t kBlack = kPaper + 15;

// The 256 colours of an image in the given colour table.
std::vector<Rgb> MakePalette(Colormap colormap);

// The colour range: amplitudes at or below low take the lowest colour, at or above high the top one.
struct AmplitudeRange {
  double low = 0;
  double high = 1;
};

// The colour level of an amplitude: 0 at or below low, kLevels - 1 at or above high, kNoData for NaN.
std::uint8_t LevelOf(double value, double low, double high) noexcept;

// The name of a colour table as the command line spells it.
std::string_view ColormapName(Colormap colormap) noexcept;

}  // namespace vlk::render
