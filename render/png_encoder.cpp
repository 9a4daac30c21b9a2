#include "render/png_encoder.h"

#include <zlib.h>

#include "compress/deflate.h"
#include "render/parts_on_threads.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

namespace vlk::render {
namespace {

class PngErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "vlk.png"; }
  std::string message(int value) const override {
    if (value == kNoPngImage) return "no image a PNG file can hold (size or palette)";
    return compress::ZlibStatusText(value);
  }
  static constexpr int kNoPngImage = 1000;
};

std::error_code PngError(int value) { return {value, PngCategory()}; }

void PutU32(std::vector<unsigned char>& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value >> 24));
  out.push_back(static_cast<unsigned char>(value >> 16));
  out.push_back(static_cast<unsigned char>(value >> 8));
  out.push_back(static_cast<unsigned char>(value));
}

// Opens a chunk of type; the length is filled in by EndChunk.
std::size_t BeginChunk(std::vector<unsigned char>& out, const char (&type)[5]) {
  const std::size_t start = out.size();
  PutU32(out, 0);
  out.insert(out.end(), type, type + 4);
  return start;
}

// Closes the chunk opened at start: its length before the type, its CRC (type and data) after.
void EndChunk(std::vector<unsigned char>& out, std::size_t start) {
  const std::size_t length = out.size() - start - 8;
  for (int i = 0; i < 4; ++i) out[start + static_cast<std::size_t>(i)] = static_cast<unsigned char>(length >> (24 - 8 * i));
  PutU32(out, compress::Crc32(0, out.data() + start + 4, length + 4));
}

// Each row of the image data is led by its filter type; filters do not help
// palette images, so no row has one.
constexpr unsigned char kNoFilter = 0;

// Images of two parts' pixels and more are deflated in parts of rows, each on
// a thread of its own, up to the size whose parts' checksums zlib can join
// everywhere. How many parts depends on the image alone, so that the file is
// the same on every machine.
constexpr std::size_t kSplitPixelsAtMost = std::size_t{1} << 30;
constexpr std::size_t kPartPixels = std::size_t{1} << 17;  // a part holds at least these
constexpr std::size_t kMostParts = 4;

std::size_t PartsOf(const IndexedImage& image) noexcept {
  const std::size_t pixels = image.pixels.size();
  if (pixels > kSplitPixelsAtMost) return 1;
  return std::max<std::size_t>(1, std::min({kMostParts, std::size_t{image.height}, pixels / kPartPixels}));
}

// Part of the image data, rows [first, end), deflated without a zlib wrapper.
struct DeflatedRows {
  std::vector<unsigned char> bytes;
  std::uint32_t adler = 1;  // of the data before deflating
  std::size_t size = 0;                  // bytes of that data
  int status = Z_OK;
};

// Deflates rows [first, end) with the data before them as the dictionary. A
// part that does not end the image ends on a byte boundary, in a block that is
// not the last, so that the next part's blocks follow it in one stream.
DeflatedRows DeflateRows(const IndexedImage& image, std::uint32_t first, std::uint32_t end) {
  DeflatedRows part;
  compress::Deflater stream;
  if ((part.status = stream.Status()) != Z_OK) return part;
  const std::size_t stride = std::size_t{image.width} + 1;
  if (first > 0) {
    const std::size_t window = std::size_t{1} << MAX_WBITS;
    const std::uint32_t from = first - static_cast<std::uint32_t>(std::min<std::size_t>(first, (window + stride - 1) / stride));
    std::vector<unsigned char> before;
    for (std::uint32_t y = from; y < first; ++y) {
      before.push_back(kNoFilter);
      const unsigned char* row = image.pixels.data() + std::size_t{y} * image.width;
      before.insert(before.end(), row, row + image.width);
    }
    if ((part.status = stream.SetDictionary(before.data(), before.size())) != Z_OK) return part;
  }
  const bool last = end == image.height;
  const auto put = [&](const unsigned char* data, std::size_t size, compress::Flush flush) {
    part.adler = compress::Adler32(part.adler, data, size);
    part.size += size;
    return stream.Put(data, size, flush, part.bytes);
  };
  for (std::uint32_t y = first; y < end && part.status == Z_OK; ++y) {
    part.status = put(&kNoFilter, 1, compress::Flush::None);
    if (part.status == Z_OK) {
      part.status = put(image.pixels.data() + std::size_t{y} * image.width, image.width, compress::Flush::None);
    }
  }
  if (part.status == Z_OK) part.status = put(nullptr, 0, last ? compress::Flush::Finish : compress::Flush::Sync);
  return part;
}

}  // namespace

const std::error_category& PngCategory() noexcept {
  static const PngErrorCategory category;
  return category;
}

std::error_code EncodePng(const IndexedImage& image, std::vector<unsigned char>& out) {
  constexpr std::uint32_t kMaxDimension = std::numeric_limits<std::int32_t>::max();
  if (image.width == 0 || image.height == 0 || image.width > kMaxDimension || image.height > kMaxDimension ||
      image.palette.empty() || image.palette.size() > 256 ||
      image.pixels.size() != std::size_t{image.width} * image.height) {
    return PngError(PngErrorCategory::kNoPngImage);
  }
  static constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), kSignature.begin(), kSignature.end());

  std::size_t chunk = BeginChunk(out, "IHDR");
  PutU32(out, image.width);
  PutU32(out, image.height);
  // 8 bits per index, colour type 3 (palette), deflate, adaptive filtering, no interlace.
  out.insert(out.end(), {8, 3, 0, 0, 0});
  EndChunk(out, chunk);

  chunk = BeginChunk(out, "PLTE");
  for (const Rgb& colour : image.palette) out.insert(out.end(), {colour.r, colour.g, colour.b});
  EndChunk(out, chunk);

  // The image data as one zlib stream: its header, the parts' blocks one after
  // the other, and the Adler-32 of all the data.
  const std::size_t count = PartsOf(image);
  std::vector<DeflatedRows> parts(count);
  const auto firstRow = [&](std::size_t k) { return static_cast<std::uint32_t>(k * image.height / count); };
  RunPartsOnThreads(count, [&](std::size_t k) { parts[k] = DeflateRows(image, firstRow(k), firstRow(k + 1)); });
  for (const DeflatedRows& part : parts) {
    if (part.status != Z_OK) return PngError(part.status);
  }
  std::uint32_t adler = parts[0].adler;
  for (std::size_t k = 1; k < count; ++k) adler = compress::Adler32Combine(adler, parts[k].adler, parts[k].size);
  // CMF: deflate with a 32 KiB window; FLG: the fastest level, and a check that makes CMF FLG a multiple of 31.
  static constexpr unsigned char kZlibHeader[2] = {0x78, 0x01};
  std::vector<unsigned char> data(kZlibHeader, kZlibHeader + 2);
  for (const DeflatedRows& part : parts) data.insert(data.end(), part.bytes.begin(), part.bytes.end());
  for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<unsigned char>(adler >> shift));
  constexpr std::size_t kChunkBytes = std::size_t{1} << 18;
  for (std::size_t at = 0; at < data.size(); at += kChunkBytes) {
    const std::size_t idat = BeginChunk(out, "IDAT");
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + kChunkBytes)));
    EndChunk(out, idat);
  }

  EndChunk(out, BeginChunk(out, "IEND"));
  return {};
}

}  // namespace vlk::render
