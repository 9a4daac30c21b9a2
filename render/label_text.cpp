#include "render/label_text.h"

#include <algorithm>

#include "render/palette.h"

namespace vlk::render {
namespace {

// One glyph of a face: its box relative to the pen and where its coverage starts.
struct LabelGlyph {
  std::int16_t left;      // from the pen to the box's left edge
  std::int16_t top;       // from the baseline to the box's top edge (negative: above)
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t advance;  // pen movement in 1/64 pixel
  std::uint32_t offset;   // first coverage digit of the box, rows top to bottom
};

// A face: its vertical metrics and the glyphs of ASCII 32..126.
struct LabelFace {
  int ascent;
  int lineHeight;
  const LabelGlyph* glyphs;
  const char* coverage;  // one hexadecimal digit of coverage per pixel
};

#include "render/label_font.inc"

constexpr char kFirst = ' ';
constexpr char kLast = '~';

const LabelFace& FaceOf(FontStyle style) noexcept {
  return style == FontStyle::Bold ? kBoldFace : kRegularFace;
}

// Calls draw(glyph, penX in 1/64 pixel) for each character; UTF-8 sequences count as one '?'.
template <typename Draw>
int Walk(std::string_view text, FontStyle style, Draw draw) {
  const LabelFace& face = FaceOf(style);
  int pen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
      c = '?';
    } else if (c < kFirst || c > kLast) {
      c = '?';
    }
    const LabelGlyph& glyph = face.glyphs[c - kFirst];
    draw(glyph, pen);
    pen += glyph.advance;
  }
  return (pen + 32) / 64;
}

int Shade(char digit) noexcept { return digit <= '9' ? digit - '0' : digit - 'a' + 10; }

}  // namespace

FontMetrics Metrics(FontStyle style) noexcept {
  const LabelFace& face = FaceOf(style);
  const LabelGlyph& zero = face.glyphs['0' - kFirst];
  return {face.ascent, face.lineHeight, -zero.top};
}

int TextWidth(std::string_view text, FontStyle style) noexcept {
  return Walk(text, style, [](const LabelGlyph&, int) {});
}

void DrawText(IndexedImage& image, int x, int baseline, std::string_view text, FontStyle style) {
  const LabelFace& face = FaceOf(style);
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  Walk(text, style, [&](const LabelGlyph& glyph, int pen) {
    const int left = x + (pen + 32) / 64 + glyph.left, top = baseline + glyph.top;
    for (int gy = 0; gy < glyph.height; ++gy) {
      const int py = top + gy;
      if (py < 0 || py >= h) continue;
      for (int gx = 0; gx < glyph.width; ++gx) {
        const int px = left + gx;
        if (px < 0 || px >= w) continue;
        const int shade = Shade(face.coverage[glyph.offset + static_cast<std::uint32_t>(gy * glyph.width + gx)]);
        if (shade == 0) continue;
        std::uint8_t& pixel = image.pixels[static_cast<std::size_t>(py) * image.width + static_cast<std::size_t>(px)];
        const int ink = kPaper + shade;
        if (pixel < ink) pixel = static_cast<std::uint8_t>(ink);
      }
    }
  });
}

std::string CountedText(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* ReductionWord(Reduction reduction) noexcept {
  switch (reduction) {
    case Reduction::Max: return "max of ";
    case Reduction::Mean: return "mean power of ";
    case Reduction::Min: return "min of ";
  }
  return "";
}

}  // namespace vlk::render
