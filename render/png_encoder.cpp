#include "render/png_encoder.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace vlk::render {
namespace {

class PngErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "vlk.png"; }
  std::string message(int value) const override {
    if (value == kNoPngImage) return "no image a PNG file can hold (size or palette)";
    return zError(value);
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
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32_z(crc, out.data() + start + 4, length + 4);
  PutU32(out, static_cast<std::uint32_t>(crc));
}

struct DeflateEnd {
  z_stream* stream;
  ~DeflateEnd() { deflateEnd(stream); }
};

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

  // The fastest deflate level: a third of the time of the default level for a
  // file a sixth larger, on noisy waterfalls.
  z_stream stream{};
  if (const int error = deflateInit(&stream, 1); error != Z_OK) return PngError(error);
  const DeflateEnd end{&stream};
  // Deflates data and writes what comes out as IDAT chunks of at most a buffer each.
  std::array<unsigned char, 64 * 1024> buffer;
  const auto deflateInto = [&](const unsigned char* data, std::size_t size, int flush) {
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) return status;
      const std::size_t produced = buffer.size() - stream.avail_out;
      if (produced != 0) {
        const std::size_t idat = BeginChunk(out, "IDAT");
        out.insert(out.end(), buffer.data(), buffer.data() + produced);
        EndChunk(out, idat);
      }
    } while (flush == Z_FINISH ? status != Z_STREAM_END : stream.avail_in != 0 || stream.avail_out == 0);
    return Z_OK;
  };
  // Each row is led by its filter type; filters do not help palette images, so no row has one.
  static constexpr unsigned char kNoFilter = 0;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const unsigned char* row = image.pixels.data() + std::size_t{y} * image.width;
    int status = deflateInto(&kNoFilter, 1, Z_NO_FLUSH);
    if (status == Z_OK) status = deflateInto(row, image.width, Z_NO_FLUSH);
    if (status != Z_OK) return PngError(status);
  }
  if (const int status = deflateInto(nullptr, 0, Z_FINISH); status != Z_OK) return PngError(status);

  EndChunk(out, BeginChunk(out, "IEND"));
  return {};
}

}  // namespace vlk::render
