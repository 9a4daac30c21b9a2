// The PNG writer: every pixel comes back through a decoder of its own, and the
// image data is one zlib stream whose checksum holds, whatever the image's shape.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/png_encoder.h"
#include "tests/support/decoded_png.h"

namespace vlk::render {
namespace {

// The image data of a PNG file: its IDAT chunks joined.
std::vector<unsigned char> ImageData(const std::vector<unsigned char>& png) {
  std::vector<unsigned char> data;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                               std::size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
      data.insert(data.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                  png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    at += 12 + length;
  }
  return data;
}

// Large images are deflated in two to four parts of rows: each must follow
// the one before in one stream, with one checksum over all.
TEST(EncodePng, EveryPixelComesBackWhateverItsShape) {
  struct Case {
    std::uint32_t width, height;
  };
  const Case cases[] = {{1, 1}, {5, 1}, {1, 3}, {300, 200}, {512, 512}, {1201, 877}, {2, 131072}, {262144, 1},
                        {131073, 2}, {640, 640}, {4, 262144}, {131073, 3}};
  std::vector<Rgb> palette;
  for (int i = 0; i < 256; ++i) {
    palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    IndexedImage image(c.width, c.height, 0);
    image.palette = palette;
    // Noise, runs and rows that repeat far apart, so that matches reach back over the middle.
    std::uint32_t h = 12345;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      h = h * 1103515245u + 12345u;
      const std::size_t y = i / c.width;
      image.pixels[i] = y % 3 == 0 ? static_cast<std::uint8_t>(h >> 24) : static_cast<std::uint8_t>(i % c.width % 200);
    }
    std::vector<unsigned char> png = {'o', 'l', 'd'};
    ASSERT_FALSE(EncodePng(image, png));
    ASSERT_EQ(std::string(png.begin(), png.begin() + 3), "old");  // appended
    png.erase(png.begin(), png.begin() + 3);

    const test::DecodedPng decoded = test::DecodePng(png);
    ASSERT_EQ(decoded.width, c.width);
    ASSERT_EQ(decoded.height, c.height);
    EXPECT_EQ(decoded.colorType, test::kPngPalette);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      const Rgb want = palette[image.pixels[i]], got = decoded.pixels[i];
      wrong += want.r != got.r || want.g != got.g || want.b != got.b;
    }
    EXPECT_EQ(wrong, 0u);

    // zlib itself checks the stream's checksum.
    const std::vector<unsigned char> data = ImageData(png);
    std::vector<unsigned char> rows((std::size_t{c.width} + 1) * c.height + 1);
    uLongf size = static_cast<uLongf>(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    EXPECT_EQ(size, rows.size() - 1);
  }
}

TEST(EncodePng, AnImageAPngCannotHoldIsRefused) {
  struct Case {
    const char* name;
    IndexedImage image;
  };
  IndexedImage noPalette(4, 4, 0);
  IndexedImage tooManyColours(4, 4, 0);
  tooManyColours.palette.assign(257, Rgb{});
  IndexedImage empty;
  empty.palette.assign(1, Rgb{});
  IndexedImage shortPixels(4, 4, 0);
  shortPixels.palette.assign(1, Rgb{});
  shortPixels.pixels.pop_back();
  const Case cases[] = {{"no palette", noPalette}, {"257 colours", tooManyColours}, {"no pixels", empty},
                        {"fewer pixels than its size", shortPixels}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> png;
    const std::error_code ec = EncodePng(c.image, png);
    EXPECT_EQ(&ec.category(), &PngCategory());
    EXPECT_TRUE(png.empty());
  }
}

}  // namespace
}  // namespace vlk::render
