#include "tests/support/decoded_png.h"

#include <cstring>
#include <limits>
#include <memory>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace vlk::test {

DecodedPng DecodePng(const void* data, std::size_t size) {
  DecodedPng png;
  // The colour type is the tenth byte of IHDR, after the 8-byte signature and the chunk's 8-byte lead.
  constexpr std::size_t kColorTypeAt = 8 + 8 + 9;
  if (size <= kColorTypeAt || size > std::numeric_limits<int>::max()) return png;
  int width = 0, height = 0, channels = 0;
  const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &width, &height, &channels, 3),
      stbi_image_free);
  if (!pixels) return png;
  png.width = static_cast<std::uint32_t>(width);
  png.height = static_cast<std::uint32_t>(height);
  png.colorType = static_cast<const std::uint8_t*>(data)[kColorTypeAt];
  static_assert(sizeof(render::Rgb) == 3);
  png.pixels.resize(std::size_t{png.width} * png.height);
  std::memcpy(png.pixels.data(), pixels.get(), png.pixels.size() * 3);
  return png;
}

}  // namespace vlk::test
