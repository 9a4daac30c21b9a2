// PNG files decoded back to RGB with libspng, so tests check what a viewer shows.
#pragma once

#include <spng.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "render/indexed_image.h"

namespace vlk::test {

// A decoded image: pixels row by row, empty when the bytes are no valid PNG.
struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t colorType = 0;
  std::vector<render::Rgb> pixels;

  // The colour at (x, y).
  render::Rgb At(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

// Decodes PNG bytes to 8-bit RGB.
inline DecodedPng DecodePng(const void* data, std::size_t size) {
  DecodedPng png;
  const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  spng_ihdr ihdr{};
  std::size_t length = 0;
  if (spng_set_png_buffer(ctx.get(), data, size) || spng_get_ihdr(ctx.get(), &ihdr) ||
      spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &length)) {
    return png;
  }
  std::vector<render::Rgb> pixels(length / 3);
  if (spng_decode_image(ctx.get(), pixels.data(), length, SPNG_FMT_RGB8, 0)) return png;
  png.width = ihdr.width;
  png.height = ihdr.height;
  png.colorType = ihdr.color_type;
  png.pixels = std::move(pixels);
  return png;
}

// Decodes PNG bytes held in a container of chars or bytes.
template <typename Bytes>
DecodedPng DecodePng(const Bytes& bytes) {
  return DecodePng(bytes.data(), bytes.size());
}

}  // namespace vlk::test
