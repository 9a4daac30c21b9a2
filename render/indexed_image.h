// An image of palette indices, one byte per pixel, and its palette.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vlk::render {

// A colour in 8-bit sRGB.
struct Rgb {
  std::uint8_t r = 0;  // red
  std::uint8_t g = 0;  // green
  std::uint8_t b = 0;  // blue
  // Equal when all three are.
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Pixels as palette indices, rows top to bottom.
struct IndexedImage {
  std::uint32_t width = 0;           // pixels across
  std::uint32_t height = 0;          // pixels down
  std::vector<std::uint8_t> pixels;  // width * height indices
  std::vector<Rgb> palette;          // at most 256 colours

  // A blank image of one index.
  IndexedImage(std::uint32_t w, std::uint32_t h, std::uint8_t fill)
      : width(w), height(h), pixels(std::size_t{w} * h, fill) {}
  // An empty image.
  IndexedImage() = default;

  // The index at (x, y).
  std::uint8_t At(std::uint32_t x, std::uint32_t y) const noexcept {
    return pixels[std::size_t{y} * width + x];
  }
  // Draws a line one pixel wide just outside the rectangle [x0, x1) x [y0, y1).
  void Outline(int x0, int y0, int x1, int y1, std::uint8_t index) {
    Fill(x0 - 1, y0 - 1, x1 + 1, y0, index);
    Fill(x0 - 1, y1, x1 + 1, y1 + 1, index);
    Fill(x0 - 1, y0, x0, y1, index);
    Fill(x1, y0, x1 + 1, y1, index);
  }
  // Fills the rectangle [x0, x1) x [y0, y1), clipped to the image.
  void Fill(int x0, int y0, int x1, int y1, std::uint8_t index) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, static_cast<int>(width));
    y1 = std::min(y1, static_cast<int>(height));
    if (x1 <= x0) return;
    for (int y = y0; y < y1; ++y) {
      std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width) + x0, x1 - x0, index);
    }
  }
};

}  // namespace vlk::render
