// PNG files decoded back to RGB by a decoder of their own, so tests check what a viewer shows.
#pragma once

#include <cstdint>
#include <vector>

#include "render/indexed_image.h"

namespace vlk::test {

// A decoded image: pixels row by row, empty when the bytes are no valid PNG.
struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t colorType = 0;  // as the file's header says (3: palette)
  std::vector<render::Rgb> pixels;

  // The colour at (x, y).
  render::Rgb At(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

// The colour type of a PNG file whose pixels are palette indices.
inline constexpr std::uint8_t kPngPalette = 3;

// Decodes PNG bytes to 8-bit RGB.
DecodedPng DecodePng(const void* data, std::size_t size);

// Decodes PNG bytes held in a container of chars or bytes.
template <typename Bytes>
DecodedPng DecodePng(const Bytes& bytes) {
  return DecodePng(bytes.data(), bytes.size());
}

}  // namespace vlk::test
