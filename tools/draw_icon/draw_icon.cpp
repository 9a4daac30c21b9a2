// Draws the application icon in 16 colours at 32 x 32 and 16 x 16: a spectrum
// trace on a dark screen, an arrow, and a table. Writes the two sizes as PNG
// (for Qt and the icon theme) and both together as an ICO (for Windows).
// Usage: vlkconv-draw-icon <output folder>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The 16 colours of the standard palette, in palette order.
constexpr std::array<std::uint32_t, 16> kPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

enum Colour : std::uint8_t {
  kBlack = 0, kGreen = 2, kOlive = 3, kNavy = 4, kPurple = 5, kSilver = 7, kGrey = 8,
  kLime = 10, kYellow = 11, kBlue = 12, kWhite = 15,
};
// Purple is not drawn with; its pixels are the transparent ones.
constexpr std::uint8_t kClear = kPurple;

struct Image {
  int size;
  std::vector<std::uint8_t> pixels;  // palette indexes, row by row from the top

  explicit Image(int n) : size(n), pixels(static_cast<std::size_t>(n * n), kClear) {}
  void Put(int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < size && y < size) pixels[static_cast<std::size_t>(y * size + x)] = c;
  }
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * size + x)]; }
  void Fill(int x0, int y0, int x1, int y1, std::uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Put(x, y, c);
  }
  // A trace through one height per column, joined by vertical runs.
  void Trace(int x0, const std::vector<int>& heights, std::uint8_t c) {
    for (std::size_t i = 0; i < heights.size(); ++i) {
      const int x = x0 + static_cast<int>(i);
      const int from = heights[i];
      const int to = i + 1 < heights.size() ? heights[i + 1] : from;
      for (int y = std::min(from, to); y <= std::max(from, to); ++y) {
        if (y == from || y < std::max(from, to)) Put(x, y, c);
      }
    }
  }
};

Image Draw32() {
  Image m(32);
  // Screen: silver frame with a grey shadow, black face, dark green graticule.
  m.Fill(1, 2, 26, 22, kGrey);
  m.Fill(0, 1, 25, 21, kSilver);
  m.Fill(2, 3, 23, 19, kBlack);
  for (int x = 5; x <= 21; x += 4)
    for (int y = 6; y <= 18; y += 4) m.Put(x, y, kGreen);
  m.Trace(2, {17, 18, 17, 17, 16, 17, 12, 6, 4, 7, 13, 17, 18, 17, 16, 17, 13, 9, 13, 17, 18, 17}, kLime);
  // Arrow from the screen down and into the table, yellow with an olive edge.
  m.Fill(4, 22, 8, 29, kOlive);
  m.Fill(4, 25, 10, 29, kOlive);
  for (int i = 0; i <= 3; ++i) m.Fill(10 + i, 23 + i, 10 + i, 31 - i, kOlive);
  m.Fill(5, 22, 7, 28, kYellow);
  m.Fill(5, 26, 10, 28, kYellow);
  for (int i = 0; i <= 2; ++i) m.Fill(10 + i, 24 + i, 10 + i, 30 - i, kYellow);
  // Table: navy ruling, blue heading row, grey figures.
  m.Fill(14, 15, 31, 31, kNavy);
  m.Fill(15, 16, 30, 30, kWhite);
  m.Fill(15, 16, 30, 18, kBlue);
  for (int y : {19, 23, 27}) m.Fill(15, y, 30, y, kNavy);
  for (int x : {20, 25}) m.Fill(x, 16, x, 30, kNavy);
  for (int y : {21, 25, 29})
    for (int x : {16, 21, 26}) m.Fill(x, y, x + 2, y, kGrey);
  for (int x : {16, 21, 26}) m.Fill(x, 17, x + 2, 17, kWhite);
  return m;
}

Image Draw16() {
  Image m(16);
  m.Fill(1, 1, 12, 10, kGrey);
  m.Fill(0, 0, 11, 9, kSilver);
  m.Fill(1, 1, 10, 8, kBlack);
  m.Trace(1, {7, 7, 6, 3, 1, 4, 7, 7, 5, 7}, kLime);
  m.Fill(1, 10, 4, 15, kOlive);
  m.Fill(1, 11, 6, 14, kOlive);
  m.Fill(6, 10, 6, 15, kOlive);
  m.Fill(7, 11, 7, 14, kOlive);
  m.Fill(2, 10, 3, 13, kYellow);
  m.Fill(2, 12, 6, 13, kYellow);
  m.Fill(6, 11, 6, 14, kYellow);
  m.Fill(7, 12, 7, 13, kYellow);
  m.Fill(8, 6, 15, 15, kNavy);
  m.Fill(9, 7, 14, 14, kWhite);
  m.Fill(9, 7, 14, 8, kBlue);
  m.Fill(11, 7, 11, 14, kNavy);
  m.Fill(12, 10, 14, 10, kGrey);
  m.Fill(9, 10, 10, 10, kGrey);
  m.Fill(12, 12, 14, 12, kGrey);
  m.Fill(9, 12, 10, 12, kGrey);
  m.Fill(9, 14, 10, 14, kGrey);
  m.Fill(12, 14, 14, 14, kGrey);
  return m;
}

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint32_t v) {  // little-endian
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutBig32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t Crc32(const Bytes& data, std::size_t from) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < data.size(); ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void Chunk(Bytes& png, const char* type, const Bytes& body) {
  PutBig32(png, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  PutBig32(png, Crc32(png, start));
}

// A 4-bit palette PNG; the image data is zlib with stored (uncompressed) blocks.
Bytes Png(const Image& m) {
  Bytes raw;
  for (int y = 0; y < m.size; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < m.size; x += 2)
      raw.push_back(static_cast<std::uint8_t>(m.At(x, y) << 4 | m.At(x + 1, y)));
  }
  Bytes z{0x78, 0x01};
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    Put16(z, static_cast<std::uint32_t>(n));
    Put16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(z, b << 16 | a);

  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBig32(header, static_cast<std::uint32_t>(m.size));
  PutBig32(header, static_cast<std::uint32_t>(m.size));
  header.insert(header.end(), {4, 3, 0, 0, 0});  // 4 bits, palette, deflate, no filter, no interlace
  Chunk(png, "IHDR", header);
  Bytes palette, alpha;
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    palette.insert(palette.end(), {static_cast<std::uint8_t>(kPalette[i] >> 16),
                                   static_cast<std::uint8_t>(kPalette[i] >> 8),
                                   static_cast<std::uint8_t>(kPalette[i])});
    alpha.push_back(i == kClear ? 0 : 255);
  }
  Chunk(png, "PLTE", palette);
  Chunk(png, "tRNS", alpha);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

// One ICO image: a 4-bit bitmap (bottom-up) and its transparency mask.
Bytes IcoImage(const Image& m) {
  Bytes b;
  const int xorRow = ((m.size * 4 + 31) / 32) * 4;
  const int andRow = ((m.size + 31) / 32) * 4;
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(m.size));
  Put32(b, static_cast<std::uint32_t>(2 * m.size));
  Put16(b, 1);
  Put16(b, 4);
  Put32(b, 0);
  Put32(b, static_cast<std::uint32_t>((xorRow + andRow) * m.size));
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  for (std::uint32_t rgb : kPalette) Put32(b, rgb);  // B, G, R, 0 in little-endian order
  for (int y = m.size - 1; y >= 0; --y) {
    Bytes row(static_cast<std::size_t>(xorRow), 0);
    for (int x = 0; x < m.size; ++x) {
      const std::uint8_t c = m.At(x, y) == kClear ? std::uint8_t{kBlack} : m.At(x, y);
      row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 ? c : c << 4);
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  for (int y = m.size - 1; y >= 0; --y) {
    Bytes row(static_cast<std::size_t>(andRow), 0);
    for (int x = 0; x < m.size; ++x) {
      if (m.At(x, y) == kClear) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

Bytes Ico(const std::vector<Image>& images) {
  Bytes ico;
  Put16(ico, 0);
  Put16(ico, 1);
  Put16(ico, static_cast<std::uint32_t>(images.size()));
  std::vector<Bytes> bodies;
  for (const Image& m : images) bodies.push_back(IcoImage(m));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    ico.push_back(static_cast<std::uint8_t>(images[i].size));
    ico.push_back(static_cast<std::uint8_t>(images[i].size));
    ico.push_back(16);  // colours
    ico.push_back(0);
    Put16(ico, 1);
    Put16(ico, 4);
    Put32(ico, static_cast<std::uint32_t>(bodies[i].size()));
    Put32(ico, offset);
    offset += static_cast<std::uint32_t>(bodies[i].size());
  }
  for (const Bytes& body : bodies) ico.insert(ico.end(), body.begin(), body.end());
  return ico;
}

bool Save(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vlkconv-draw-icon <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const Image big = Draw32();
  const Image small = Draw16();
  const bool ok = Save(folder + "/vlkconv-32.png", Png(big)) && Save(folder + "/vlkconv-16.png", Png(small)) &&
                  Save(folder + "/vlkconv.ico", Ico({big, small}));
  return ok ? 0 : 1;
}
